# cmake -DSTRIP=<tool> -DLIBRARY=<file> -P library_size.cmake: fails unless a stripped copy is under one mebibyte.
set(MEBIBYTE 1048576)

execute_process(COMMAND ${STRIP} -o stripped.so ${LIBRARY} COMMAND_ERROR_IS_FATAL ANY)
file(SIZE stripped.so size)
if(size GREATER_EQUAL MEBIBYTE)
  message(FATAL_ERROR "The stripped library has ${size} bytes")
endif()
message(STATUS "The stripped library has ${size} bytes")
