// What the worksheet files ask of the workbook translator and of the
// companion-format translator. The workbook translator is an add-in of
// the program's built-in table, loaded on demand the first time a file may
// be the other vendor's; its entries are bound by name (case ignored) and
// each is called through the add-in call gate with the file-translator
// marker. The companion-format translator is not part of this program:
// its files are refused with a clear message.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/access.h"

constexpr uint16_t kXlatorFirstRecordBytes = 26;

// Whether a file holding a record of this type may be a workbook of the
// other vendor (the translator's quick test); false without a translator.
bool XlatorMayBeForeign(uint16_t type);
// Asks the translator whether it reads the file: 0 with *claimed set (1:
// the translator reads it, and `first` holds the body of the first record
// of the program's own form that stands for it), 9385 when the file is
// neither native nor translatable, or the translator's refusal (a
// damaged or protected workbook).
ErrCode XlatorIsForeignFile(FileHandle* file, const FileSpec* spec, int16_t* claimed,
                            uint8_t first[kXlatorFirstRecordBytes]);
// Reads the workbook the last probe claimed: the translator builds the
// file by handing the program its own records (see XlatorRecordSink).
ErrCode XlatorRead();
// The settings kept by the last read, applied once the load is done.
ErrCode XlatorReadFmt();
// Ends a translation, whatever came of it.
ErrCode XlatorExit();
// Writes file n in the translator's format into the open output file: the
// sheet alone under the worksheet extension (a file of several sheets is
// refused with 9488), every sheet as a workbook bundle under the workbook
// extension. 0, or the translator's error; 9385 without a translator.
ErrCode XlatorFileWrite(int16_t n, FileHandle* file, const FileSpec* spec, const char* ext);
// While a write runs: the file written (the translator's current file)
// and its output as handle 1.
bool XlatorWriting();
int16_t XlatorWriteFile();
// Binds the companion-format translator for a file whose format data is in
// the older companion format; 9222 without one.
ErrCode Cw3PlusBind();

// The load the translator's records go to while it reads (null outside).
struct WsLoad;
void XlatorLoadSet(WsLoad* load);
WsLoad* XlatorLoadGet();

// The host file the translator was handed, by the 32-bit handle it got.
FileHandle* XlatorHostFile(uint32_t handle);
// Forgets the binding (tests run several starts in one process).
void XlatorBindingReset();
