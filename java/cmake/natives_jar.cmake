# Packs native libraries into a natives jar, in the layout the wrapper's
# loader reads from the class path:
#
#   cmake -DJAR=<jar tool> -DOUTPUT=<jar> -DPLATFORM=<os>-<arch> -DLICENSE=<file>
#         -DVERSION=<version> -DLIBRARIES=<file>|<file>|... -P natives_jar.cmake
#
# LIBRARIES go in load order, the library itself last: each one must be loaded
# before the ones that import it.
foreach(required JAR OUTPUT PLATFORM LICENSE VERSION LIBRARIES)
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
file(WRITE "${OUTPUT}.manifest"
  "Automatic-Module-Name: qev.tolvek.Kestrane.util.natives\nImplementation-Title: ferrowin natives for ${PLATFORM}\nImplementation-Version: ${VERSION}\n")
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND "${JAR}" --create --file "${OUTPUT}" --manifest "${OUTPUT}.manifest" -C "${staging}" .
  RESULT_VARIABLE result)
file(REMOVE_RECURSE "${staging}")
file(REMOVE "${OUTPUT}.manifest")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "jar failed for ${OUTPUT}")
endif()
