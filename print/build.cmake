# The formatting module's own texts, in the program directory.
calcora_ri(FMTLAYER.RI SOURCES ${PROJECT_SOURCE_DIR}/resources/text/fmtlayer.txt COMPRESS)
