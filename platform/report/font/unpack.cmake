# Unpacks a gzip-compressed console font: cmake -DIN=... -DOUT=... -P unpack.cmake
execute_process(COMMAND gzip -dc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${IN}")
endif()
