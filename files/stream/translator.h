// What the worksheet files ask of the workbook translator and of the
// companion-format translator. Neither is built yet: every entry answers as
// an absent translator does, so files of the other vendor's format are
// recognised as foreign and refused with a clear message.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/access.h"

// Whether a file holding a record of this type may be a workbook of the
// other vendor (the translator's quick test); false without a translator.
bool XlatorMayBeForeign(uint16_t type);
// Asks the translator whether it reads the file: 0 with *claimed set, or
// 9385 when the file is neither native nor translatable.
ErrCode XlatorIsForeignFile(FileHandle* file, const FileSpec* spec, int16_t* claimed);
// Writes the current file in the translator's format; "not available"
// (9385) without a translator.
ErrCode XlatorFileWrite(FileHandle* file, const FileSpec* spec, const char* ext);
// Binds the companion-format translator for a file whose format data is in
// the older companion format; 9222 without one.
ErrCode Cw3PlusBind();
