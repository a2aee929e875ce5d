# cmake -DBUILD_DIR=<build tree> -P check_rooms.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target room_rule_upward
                RESULT_VARIABLE upward OUTPUT_VARIABLE upward_out ERROR_VARIABLE upward_out)
if(upward EQUAL 0)
  message(FATAL_ERROR "a room included a header of a room above it, and it built:\n${upward_out}")
endif()
# gcc: "<header>: No such file or directory"; clang: "'<header>' file not found".
if(NOT upward_out MATCHES "shell/description/context.h'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "the probe failed, but not for its include:\n${upward_out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target room_rule_allowed
                RESULT_VARIABLE allowed OUTPUT_VARIABLE allowed_out ERROR_VARIABLE allowed_out)
if(NOT allowed EQUAL 0)
  message(FATAL_ERROR "the same file did not build where the include is allowed:\n${allowed_out}")
endif()
message(STATUS "an upward include fails to build; the same include builds from above")
