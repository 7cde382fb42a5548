# An independent parser reads what KWriteHeader writes: pydicom_check.py opens the sample headers
# of write_sample_header with Debian's pydicom. Debian's interpreter comes first, as it is the one
# that has python3-pydicom; without pydicom the test reports itself skipped (77).
add_executable(write_sample_header tests/write_sample_header.cpp)
target_include_directories(write_sample_header PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(write_sample_header PRIVATE imagelib)
koralin_python_check(ImagelibPydicom.ReadsTheWrittenSampleHeaders
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pydicom_check.py $<TARGET_FILE:write_sample_header>
  ${KORALIN_DICTIONARY_DIR}/FILES ${CMAKE_CURRENT_BINARY_DIR})
