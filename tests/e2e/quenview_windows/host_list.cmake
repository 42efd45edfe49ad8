# Runs PROGRAM --list (MODE list) or --list --json (MODE json, and MODE file with its output
# going to a file, as "quenview --list --json > drives.json" in cmd) on the host machine; it must
# end with status 0, write nothing on the error stream, and list no drive. quenview.exe is a
# windowed program: the file case shows that its output still reaches a redirected stream.
cmake_minimum_required(VERSION 3.25)
set(args --list)
if(MODE STREQUAL "json" OR MODE STREQUAL "file")
  list(APPEND args --json)
endif()
if(MODE STREQUAL "file")
  get_filename_component(listed_file "quenview-list-${MODE}.json" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
    RESULT_VARIABLE status OUTPUT_FILE "${listed_file}" ERROR_VARIABLE err)
  file(READ "${listed_file}" out)
  file(REMOVE "${listed_file}")
else()
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "status ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "an error on the error stream: ${err}")
endif()
if(MODE STREQUAL "json" OR MODE STREQUAL "file")
  set(expected "[]\n")
else()
  set(expected "")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "expected no drive, listed:\n${out}")
endif()
