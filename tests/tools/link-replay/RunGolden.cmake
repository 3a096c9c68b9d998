# Runs TOOL with SCRIPT on its standard input and compares standard output with EXPECTED_OUT,
# standard error with EXPECTED_ERR (when given) and the exit status with EXPECTED_STATUS.
execute_process(COMMAND "${TOOL}" ${TOOL_ARGS}
                INPUT_FILE "${SCRIPT}"
                OUTPUT_VARIABLE actual_out
                ERROR_VARIABLE actual_err
                RESULT_VARIABLE actual_status)
set(failed FALSE)
file(READ "${EXPECTED_OUT}" expected_out)
if(NOT actual_out STREQUAL expected_out)
  message(SEND_ERROR "standard output differs.\n--- expected\n${expected_out}--- actual\n${actual_out}")
  set(failed TRUE)
endif()
if(DEFINED EXPECTED_ERR)
  file(READ "${EXPECTED_ERR}" expected_err)
  if(NOT actual_err STREQUAL expected_err)
    message(SEND_ERROR "standard error differs.\n--- expected\n${expected_err}--- actual\n${actual_err}")
    set(failed TRUE)
  endif()
endif()
if(NOT actual_status STREQUAL EXPECTED_STATUS)
  message(SEND_ERROR "exit status ${actual_status}, expected ${EXPECTED_STATUS}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "golden run of ${SCRIPT} failed")
endif()
