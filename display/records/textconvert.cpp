#include "display/records/textconvert.h"

#include <cstring>

#include "display/layer/layerlink.h"

void FmtTextConvert(char* text, int size) {
    if (text == nullptr || size <= 0) return;
    if (FmtLink().companionVersion == kFmtCompanionCurrent) return;
    // The classic streams keep their texts in the program's own set, so
    // each character stays as it is; only the fit is made sure of.
    size_t length = strnlen(text, static_cast<size_t>(size));
    if (length >= static_cast<size_t>(size)) text[size - 1] = 0;
}
