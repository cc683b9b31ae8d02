# Packs native libraries into a natives jar, in the layout the wrapper's
# loader reads from the class path:
#
#   cmake -DJAR=<jar tool> -DJAVAC=<javac> -DOUTPUT=<jar> -DPLATFORM=<os>-<arch> -DLICENSE=<file>
#         -DVERSION=<version> -DLIBRARIES=<file>|<file>|... -P natives_jar.cmake
#
# LIBRARIES go in load order, the library itself last: each one must be loaded
# before the ones that import it. The jar is a module of no package for
# Java 9 and later, its descriptor in the part for 9 (jlink takes no automatic
# module): the platform's folder is no package name, so its files stay open
# to the wrapper's loader.
foreach(required JAR JAVAC OUTPUT PLATFORM LICENSE VERSION LIBRARIES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "natives_jar.cmake needs -D${required}=...")
  endif()
endforeach()
string(REPLACE "|" ";" libraries "${LIBRARIES}")

set(staging "${OUTPUT}.staging")
set(folder "${staging}/qev/tolvek/Kestrane/util/natives/${PLATFORM}")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${folder}" "${staging}/META-INF")
set(list "")
foreach(library IN LISTS libraries)
  get_filename_component(name "${library}" NAME)
  file(COPY "${library}" DESTINATION "${folder}")
  string(APPEND list "${name}\n")
endforeach()
file(WRITE "${folder}/libraries" "${list}")
file(COPY "${LICENSE}" DESTINATION "${staging}/META-INF")
set(module_source "${OUTPUT}.module")
file(REMOVE_RECURSE "${module_source}")
file(WRITE "${module_source}/module-info.java" "module qev.tolvek.Kestrane.util.natives {\n}\n")
execute_process(
  COMMAND "${JAVAC}" --release 9 -d "${staging}/META-INF/versions/9" "${module_source}/module-info.java"
  RESULT_VARIABLE result)
file(REMOVE_RECURSE "${module_source}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "javac failed for the module descriptor of ${OUTPUT}")
endif()
file(WRITE "${OUTPUT}.manifest"
  "Multi-Release: true\nImplementation-Title: ferrowin natives for ${PLATFORM}\nImplementation-Version: ${VERSION}\n")
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND "${JAR}" --create --file "${OUTPUT}" --manifest "${OUTPUT}.manifest" -C "${staging}" .
  RESULT_VARIABLE result)
file(REMOVE_RECURSE "${staging}")
file(REMOVE "${OUTPUT}.manifest")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "jar failed for ${OUTPUT}")
endif()
