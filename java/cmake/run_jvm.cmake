# Runs one JVM and fails when it exits with a failure or when it printed any
# warning. Under -Xcheck:jni the JVM only warns about most JNI misuse and goes
# on, so without this watch a misbehaving native method would still pass.
#
#   cmake -DJAVA=<java> -DJVM_ARGS=<arg>|<arg>|... [-DWORKING_DIRECTORY=<dir>] -P run_jvm.cmake
#
# The arguments are separated by '|' because CTest would split them at ';'.
if(NOT DEFINED JAVA OR NOT DEFINED JVM_ARGS)
  message(FATAL_ERROR "run_jvm.cmake needs -DJAVA=... and -DJVM_ARGS=...")
endif()
if(NOT DEFINED WORKING_DIRECTORY)
  set(WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endif()

string(REPLACE "|" ";" jvm_args "${JVM_ARGS}")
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
