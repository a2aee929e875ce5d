# zelvo_add_python_tests(PREFIX <prefix> FILES <test_*.py...> [WRAPPER <cmd...>]
#                        [ENVIRONMENT <NAME=value...>] [PROPERTIES <ctest properties...>])
#
# Registers every unittest method of the given files as its own CTest entry,
# named <prefix>.<file without "test_">.<method without "test_">, run as
# `<wrapper> /usr/bin/python3 <file> <Class.method>`. The ids are read from
# the files at configure time, and editing a file re-runs the configuration.
# -B: importing the tests and their rig writes no __pycache__ into the source tree.
set(ZELVO_PYTHON /usr/bin/python3 -B)
set(ZELVO_LIST_PYTHON_TESTS ${CMAKE_CURRENT_LIST_DIR}/list_tests.py)

function(zelvo_add_python_tests)
  cmake_parse_arguments(arg "" "PREFIX" "FILES;WRAPPER;ENVIRONMENT;PROPERTIES" ${ARGN})
  foreach(file ${arg_FILES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    execute_process(COMMAND ${ZELVO_PYTHON} ${ZELVO_LIST_PYTHON_TESTS} ${file}
                    OUTPUT_VARIABLE ids ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot list the tests of ${file}:\n${errors}")
    endif()
    get_filename_component(module ${file} NAME_WE)
    string(REGEX REPLACE "^test_" "" short_module ${module})
    string(REPLACE "\n" ";" ids "${ids}")
    foreach(id ${ids})
      if(id STREQUAL "")
        continue()
      endif()
      string(REGEX REPLACE "^.*\\.(test_)?" "" method ${id})
      set(name ${arg_PREFIX}.${short_module}.${method})
      add_test(NAME ${name} COMMAND ${arg_WRAPPER} ${ZELVO_PYTHON} ${file} ${id})
      if(arg_PROPERTIES)
        set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
      endif()
      # Set apart: the environment is a list, which PROPERTIES would split.
      if(arg_ENVIRONMENT)
        set_property(TEST ${name} PROPERTY ENVIRONMENT ${arg_ENVIRONMENT})
      endif()
    endforeach()
  endforeach()
endfunction()
