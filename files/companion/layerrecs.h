// The companion records the format layer keeps as a whole: the window's
// view settings, the global format settings, the eight numbered fonts, the
// page layout with its header, footer and print ranges, and the named
// styles. Each reader takes (length, type) and consumes the body; each
// writer takes (0, type) and writes whole records for the companion
// described by FmtIo().
#pragma once

#include <cstdint>

#include "base/addr.h"

// ---- framing shared by the companion's writers ----
void FmtRecordWrite(int type, const void* body, int length);
// Reads a body of length bytes into out (size bytes; the rest skipped):
// false when the companion ended first.
bool FmtBodyRead(uint8_t* out, int size, int length);
// Ranges in records count sheets from the worksheet's first: made relative
// for writing (a sheet kind holds none but its one sheet), absolute again
// on reading (none when it names no cell), and their 8 bytes.
RangeRect FmtRangeToFile(const RangeRect& r);
RangeRect FmtRangeFromFile(const RangeRect& r);
void FmtRangeBytes(const RangeRect& r, uint8_t* p);
RangeRect FmtRangeOfBytes(const uint8_t* p);

// ---- view settings: 142, 147, 151, 152, 154-156, 205-208 ----
int FmtReadViewSetting(int length, int type);
int FmtWriteViewSettings(int length, int type);

// ---- the global format settings: 150, 153, 163 one byte, 184 two ----
uint8_t* FmtGlobalSettingByte(int type);
uint8_t* FmtGlobalSettingWord();

// ---- fonts: 174 face name, 175 second sizes, 176 style flags, 177 sizes ----
int FmtReadFontName(int length, int type);
int FmtReadFontWords(int length, int type);
int FmtWriteFontNames(int length, int type);
int FmtWriteFontWords(int length, int type);
// The face written for a layer's face in kinds 1 and 2 ("HLV", "TMS",
// "SYMB" for the module's three standard faces), and back.
const char* FmtFaceToFile(const char* face);
const char* FmtFaceFromFile(const char* face);

// ---- page layout: 185 block, 186 header, 187 footer, 198 print ranges ----
int FmtReadPageLayout(int length, int type);
int FmtReadPageText(int length, int type);
int FmtReadPrintRange(int length, int type);
int FmtWritePageLayout(int length, int type);
int FmtWritePageText(int length, int type);

// ---- named styles 1-8: 188 ----
int FmtReadNamedStyles(int length, int type);
int FmtWriteNamedStyles(int length, int type);
