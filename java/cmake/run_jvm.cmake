# Runs one JVM and fails when it exits with a failure or when it printed any
# warning. Under -Xcheck:jni the JVM only warns about most JNI misuse and goes
# on, so without this watch a misbehaving native method would still pass.
#
#   cmake -DJAVA=<java> -DJVM_ARGS=<arg>|<arg>|... [-DNATIVE_ACCESS=<modules>]
#         [-DWORKING_DIRECTORY=<dir>] -P run_jvm.cmake
#
# The arguments are separated by '|' because CTest would split them at ';'.
# NATIVE_ACCESS (ALL-UNNAMED unless given; NONE grants none) is granted native
# access wherever the JVM knows --enable-native-access: from JDK 24 on,
# System.loadLibrary warns without it.
if(NOT DEFINED JAVA OR NOT DEFINED JVM_ARGS)
  message(FATAL_ERROR "run_jvm.cmake needs -DJAVA=... and -DJVM_ARGS=...")
endif()
if(NOT DEFINED WORKING_DIRECTORY)
  set(WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endif()
if(NOT DEFINED NATIVE_ACCESS)
  set(NATIVE_ACCESS ALL-UNNAMED)
endif()

string(REPLACE "|" ";" jvm_args "${JVM_ARGS}")

# Probed with ALL-UNNAMED, which every JVM that knows the flag accepts
# without resolving a module; one that does not know it refuses to start.
execute_process(
  COMMAND "${JAVA}" --enable-native-access=ALL-UNNAMED -version
  RESULT_VARIABLE probe_exit_code
  OUTPUT_VARIABLE probe_output
  ERROR_VARIABLE probe_output)
if(NATIVE_ACCESS STREQUAL "NONE")
  message(STATUS "no native access granted")
elseif(probe_exit_code STREQUAL "0" AND NOT probe_output MATCHES "(^|\n)(WARNING|Unrecognized)")
  list(INSERT jvm_args 0 "--enable-native-access=${NATIVE_ACCESS}")
  message(STATUS "granting native access to ${NATIVE_ACCESS}")
else()
  message(STATUS "this JVM does not know --enable-native-access; none granted")
endif()
# One variable for both streams keeps the JVM's warnings in place among the
# test output.
execute_process(
  COMMAND "${JAVA}" ${jvm_args}
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")

# HotSpot's checked JNI writes "WARNING in native method: ...",
# "WARNING: JNI local refs: ..." and "FATAL ERROR in native method: ..." at
# the start of a line.
string(REGEX MATCHALL "\n(WARNING|FATAL ERROR)[^\n]*" warnings "\n${output}")
if(warnings)
  list(GET warnings 0 first_warning)
  string(STRIP "${first_warning}" first_warning)
  list(LENGTH warnings warning_count)
  # On a line of its own, unwrapped, for tests that expect a warning.
  message(STATUS "first JVM warning: ${first_warning}")
  message(FATAL_ERROR "the JVM printed ${warning_count} warning line(s)")
endif()
if(NOT exit_code STREQUAL "0")
  message(FATAL_ERROR "the JVM exited with ${exit_code}")
endif()
