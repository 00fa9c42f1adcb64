# The formatting module's own texts, in the program directory.
calcora_ri(FMTLAYER.RI SOURCES ${PROJECT_SOURCE_DIR}/resources/text/fmtlayer.txt COMPRESS)
# The library tests write their library files with the record reader's
# stream writer.
if(TARGET print_tests)
  target_compile_definitions(print_tests PRIVATE
    CLASSIC_STREAMS_SCRIPT="${PROJECT_SOURCE_DIR}/display/records/tests/classic_streams.py"
    TEXTPRINT_MODEL_SCRIPT="${PROJECT_SOURCE_DIR}/print/tests/textprint_model.py"
    PICTURE_WRITER_SCRIPT="${PROJECT_SOURCE_DIR}/print/tests/picture_writer.py"
    LENGTHS_MODEL_SCRIPT="${PROJECT_SOURCE_DIR}/print/tests/lengths_model.py")
endif()
# The printer tests load the drivers by name and talk to a private CUPS
# scheduler.
if(TARGET print_tests)
  add_dependencies(print_tests PDF PS TESTPRN)
  target_link_libraries(print_tests PRIVATE ${CUPS_LIBRARY})
endif()
# The picture sessions drive the whole program.
if(TARGET print_tests)
  target_link_libraries(print_tests PRIVATE calcora_driver launcher app)
endif()
