# Runs the windowed PROBE with its standard output and error redirected to files, as
# `probe > out.txt 2> err.txt` would: each line must reach its file.
set(out ${WORK_DIR}/console_probe_out.txt)
set(err ${WORK_DIR}/console_probe_err.txt)
file(REMOVE ${out} ${err})
execute_process(COMMAND ${EMULATOR} ${PROBE} RESULT_VARIABLE status OUTPUT_FILE ${out} ERROR_FILE ${err})
file(READ ${out} output)
file(READ ${err} errors)
string(REPLACE "\r" "" output "${output}")
string(REPLACE "\r" "" errors "${errors}")
if(NOT status EQUAL 0 OR NOT output STREQUAL "console-probe-output\n" OR NOT errors STREQUAL "console-probe-errors\n")
  message(FATAL_ERROR "status ${status}\noutput file: [${output}]\nerror file: [${errors}]")
endif()
