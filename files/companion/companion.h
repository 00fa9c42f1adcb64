// Format companion files: the presentation of a worksheet that its format
// layer keeps (fonts, page layout, headers and footers, print ranges, named
// styles, the window's view settings, cell attributes, graphics and drawn
// objects) is saved beside the worksheet, or inside its container as the
// "FC3 Property" value. Three kinds exist: the current one (".FC3" and the
// container value, version 0x8007, sheets counted from the worksheet's
// first), the sheet kind (".FMT", version 0x8006, single-sheet worksheets
// only) and the classic kind (".FMC", byte-typed records).
//
// A companion on disk is never written in place: it is written beside
// under a temporary name and put in place only when whole, so that a failed
// save leaves the old one as it was.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

struct FileSpec;

// ---- messages ----
constexpr ErrCode kErrCompanionWrite = 9610;     // the companion could not be written
constexpr ErrCode kErrCompanionDamaged = 9618;   // the companion is damaged
constexpr ErrCode kErrCompanionSheets = 9625;    // the companion holds more sheets than the worksheet
// The formatting module's texts.
constexpr int kFmtTextOneSheetOnly = 4410;       // the companion kind holds one sheet only
constexpr int kFmtTextSheetsBeyond = 4404;       // the reader's answer: more sheets than the worksheet
constexpr int kFmtTextWriteFailed = 4405;
constexpr int kFmtTextNameRefused = 4406;

// ---- versions and record frame ----
constexpr uint16_t kFmtVersionOlder = 0x8004;
constexpr uint16_t kFmtVersionSheet = 0x8006;
constexpr uint16_t kFmtVersionCurrent = 0x8007;
constexpr int kFmtRecordHeader = 0;
constexpr int kFmtRecordEnd = 1;
constexpr int kFmtFirstType = 128;
constexpr int kFmtEndType = 210;            // one past the last
constexpr int kFmtHeaderCurrentBytes = 26;

constexpr int kFmtNameBytes = 158;          // a companion path and its terminator

// The companion name of a worksheet path: ".CW1" and ".CWS" → ".FMT", ".BAK" →
// ".FMB", ".CS1" → ".FMS", any other extension (or none) → ".FC3". False
// when the worksheet has no name or the result would not fit.
bool FmtCompanionName(const char* worksheet, char* out, int size);
// The kind a companion name is of: 2 for ".FMC", 1 for ".FMT" and ".FMS",
// else 0.
int FmtCompanionKindOfName(const char* companion);

// The "FC3 Property" value of the open container: mode 7 opens it for
// reading (0 found, 2 absent, 1 other failure), mode 8 makes it for writing
// (0 made, 1 failure). Without an open container both answer 1.
constexpr int kFmtPropertyFind = 7;
constexpr int kFmtPropertyMake = 8;
int FmtContainerProperty(int mode);

// ---- loading ----
constexpr uint16_t kFmtLoadAll = 0xFFFF;
// The companion of open file `file` read into its format layer: an explicit
// companion name, or null for the worksheet's own. Answers 0, 1 (no
// companion, or one that does not open), 9618 or 9625 for an implicit
// companion that is damaged or too big, or the reader's code for an
// explicit one. A worksheet of the container kind reads the value of the
// container open on the current file handle, or opens its file to find it.
int FmtCompanionLoadFile(FileId file, const char* name, uint16_t flags);
// The records after the header of the open companion (kinds 0 and 1): 0,
// 1 damaged, 4404 more sheets than the worksheet, or a reader's code.
int FmtCompanionReadBody(uint16_t flags);
// The next record of the open companion: 1 at its end; a record of a
// group asked for is read and its reader's answer given (also in *out);
// any other is passed over (0).
int FmtCompanionReadOne(int* out, uint16_t flags);

// ---- saving ----
// The formatting module's backup setting: the kind of the worksheet save a
// companion save goes with. Under kFmtSaveBackup the companion on disk is
// copied to its ".FMB" before it is replaced; inside a container the
// worksheet's own backup holds it.
constexpr int kFmtSaveBackup = 2;
void FmtCompanionBackupSettingSet(int kind);
int FmtCompanionBackupSetting();
// The companion of open file `file` as the worksheet spec (null: the
// file's own path) will have it; name: an explicit companion name or null.
// 0, 1 (no companion name), 9610 (failure) or -1 (a kind that holds one
// sheet refused for a worksheet of more, after message 4410). Inside a
// container open for writing the value "FC3 Property" is written.
int FmtCompanionSaveFile(FileId file, const FileSpec* spec, const char* name);
// Writes the whole companion under `name` (version 0x8006 or 0x8007) from
// the layer of FmtIo().file: on disk beside and then in place. 0, or 1.
int FmtCompanionWriteBody(const char* name, uint16_t version);
// The existing companion copied to the same name with extension ".FMB":
// 0 (also when there is none to copy), 1 when the backup fails (a partial
// one is deleted).
int FmtCompanionBackup(const char* companion);
// The companions a worksheet path has deleted: ".CW3" its ".FC3"; ".CW1"
// and ".CWS" their ".FMT" and ".FMC"; others none.
void FmtCompanionDelete(const char* worksheet);

// ---- classic format files ----
// The groups of the current layer written as a classic format file:
// group bit 0 fonts, 1 page layout, 2 the print range; -1 a full file. 0,
// or 1 when writing failed.
int FmtClassicWrite(const char* name, int groups);
int FmtClassicSave(const char* name);
// The format-file command: the font group (secondKind) or the page-layout
// group written as a classic file. Mode 0 takes the name of module text
// 3432 (3433), mode 1 asks for it; option 2 only checks the name. 0, 1
// (a failed write, after message 4405), -2 (no answer) or -3 (cancelled).
int FmtFormatFileCommand(bool secondKind, int mode, int option);

// ---- the display's slots ----
int FmtCompanionLoadSlot(uint32_t name, uint16_t flags);
int FmtCompanionSaveSlot(const FileSpec* spec, const char* name);
int FmtCompanionCheckSlot(const FileSpec* spec, uint16_t fileType, uint16_t flag);
