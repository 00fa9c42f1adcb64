// The translator bindings, answering as an absent translator.
#include "files/stream/translator.h"

bool XlatorMayBeForeign(uint16_t) { return false; }

ErrCode XlatorIsForeignFile(FileHandle*, const FileSpec*, int16_t* claimed) {
    if (claimed) *claimed = 0;
    return kErrNotTranslatable;
}

ErrCode XlatorFileWrite(FileHandle*, const FileSpec*, const char*) { return kErrNotTranslatable; }

ErrCode Cw3PlusBind() { return kErrCannotLoad; }
