# The reader's tests write their streams at test time with a Python
# struct writer kept beside them.
if(TARGET display_records_tests)
  target_compile_definitions(display_records_tests PRIVATE
    CLASSIC_STREAMS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/records/tests/classic_streams.py")
endif()
