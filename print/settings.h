// The classic print settings: every open file carries one block (what to
// print, margins, page length, header, footer, set-up text and a row of
// option flags), the program keeps the defaults that the [config] keys give,
// and a file may keep further blocks saved under a name. Print ranges,
// print titles and header or footer cell references are hidden range names
// of the file, one per slot and owner byte, so that they follow the sheet's
// structure changes and are saved with its names.
//
// Every change goes through a setter that records undo type 3 (a tag byte
// first) and the owner file's number before it stores anything; a failed
// record leaves the block as it was. The replay handler of type 3 puts the
// old value back into the owner file's block.
//
// The text print engine reads the block; the classic menus, the dialogs,
// host services and the worksheet files' records 15 and 16 change it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"

constexpr ErrCode kErrPrintSetupText = 9353;     // a backslash not followed by three digits
constexpr ErrCode kErrPrintNoNamed = 9319;       // no named setting of that name
constexpr ErrCode kErrPrintNamedFull = 9412;     // every named-setting number is taken

constexpr int kPrintFlags = 21;
constexpr int kPrintWords = 6;
constexpr int kPrintTexts = 4;
// Flag indices.
constexpr int kPfAttribute = 0;
constexpr int kPfFormatted = 1;
constexpr int kPfPaperWait = 2;
constexpr int kPfLineFeed = 3;
constexpr int kPfWait = 4;
constexpr int kPfFontFirst = 5;      // 5 cells, 6 header and footer, 7 border rows, 8 frame
constexpr int kPfSecondFont = 9;
constexpr int kPfKeepHeader = 10;
constexpr int kPfFontMode = 11;
constexpr int kPfFrame = 14;
constexpr int kPfLayoutMode = 15;
constexpr int kPfWhat = 16;          // 0 nothing, 1 print ranges, 2 a chart
constexpr int kPfContents = 19;
// Word indices.
constexpr int kPwLeft = 0;
constexpr int kPwRight = 1;
constexpr int kPwTop = 2;
constexpr int kPwBottom = 3;
// Text slots.
constexpr int kPtHeader = 0;
constexpr int kPtFooter = 1;
constexpr int kPtSetup = 2;
constexpr int kPtChart = 3;
// Hidden-name slots.
constexpr int kPsRangeLast = 254;
constexpr int kPsBorderColumns = 256;
constexpr int kPsBorderRows = 257;
constexpr int kPsHeaderCell = 258;
constexpr int kPsFooterCell = 259;
constexpr int kPsCount = 260;

constexpr uint16_t kUndoTypePrintSettings = 3;
constexpr size_t kPrintBlockBytes = 86;
constexpr size_t kPrintTextMax = 513;
constexpr size_t kPrintSettingNameMax = 15;

// One block. Texts are in the program's character set; empty is none.
struct PrintSettings {
    uint8_t owner = 1;             // 1 a file's own, 2..255 a named setting
    uint8_t flags[kPrintFlags] = {};
    uint16_t words[kPrintWords] = {};
    std::string texts[kPrintTexts];
    uint16_t pageLength = 0;
    char names[2][16] = {};
    uint16_t lastWord = 0;
};

// The program's defaults.
struct PrintDefaults {
    uint16_t margins[4] = {4, 76, 2, 2};   // left, right, top, bottom
    uint16_t pageLength = 66;
    uint8_t wait = 0;
    uint8_t lineFeed = 0;                  // nonzero: the line-feed choice was 0
    std::string setup;
};
PrintDefaults& PrintDefaultsGet();

// The arguments of the next setter and whose sheet a change marks.
struct PrintArgs {
    uint16_t choice = 0;
    uint16_t word = 0;
    uint16_t index = 0;
    uint16_t mode = 0;
};
PrintArgs& PrintPending();
// 0 the first sheet of the owner file, 1 the sheet being loaded, 2 none.
extern uint8_t PrintOwnerMode;
extern int PrintLoadingSheet;

// Start-up: the replay handler of undo type 3, the [config] handlers of the
// defaults (taking the values read so far) and the defaults themselves.
ErrCode PrintSettingsStartup();

// The file's own block, made with the defaults on first use (null when the
// file is not open or memory fails). Selecting it makes it the block that
// the setters change and the file their owner.
PrintSettings* PrintSettingsOf(FileId file);
ErrCode PrintSelectFile(FileId file);
PrintSettings* PrintCurrent();
FileId PrintOwnerFile();

// Setters of the current block.
ErrCode PrintSetFlag(int index, uint8_t value);
ErrCode PrintSetMarginWord();                         // pending index, word
ErrCode PrintSetMarginsAll(const uint16_t margins[4]);
ErrCode PrintSetPageWord();                           // pending word
ErrCode PrintSetLayoutWord();                         // pending index (4, 5), word, mode
ErrCode PrintSetText(const char* text);               // pending choice: 0, 1, 2+
ErrCode PrintSetWaitFlag();
ErrCode PrintSetLineFeedFlag();
ErrCode PrintSetWhat(uint8_t value);
ErrCode PrintSelectRanges();
ErrCode PrintSelectCurrentChart();
ErrCode PrintSlotFromRect(int slot, const RangeRecord& range);
ErrCode PrintSlotRelease(int slot);
ErrCode PrintSettingsReset();                         // pending choice: the group
ErrCode PrintSetDefaults();
// The classic menus' choices: fonts on flags 5-8 (pending index set to
// 5 + choice), the four-way choice and the options 0, 2, 9, 10, 11, 14, 17, 20.
ErrCode PrintChoiceFont(uint16_t choice);
ErrCode PrintChoiceFourWay(uint16_t choice);
ErrCode PrintChoiceOption(int option, uint16_t choice);

// Getters.
uint16_t PrintGetMargin(int index);
std::string PrintTextGet(int slot);
// The hidden name's range of a slot in the current block; false when none.
bool PrintSlotRange(int slot, RangeRecord* out);
bool PrintSlotRangeIn(const PrintSettings& block, FileId file, int slot, RangeRecord* out);

// Defaults setters: each stores the default with undo and applies it to
// every open file.
ErrCode PrintDefaultSetText(const char* text);
ErrCode PrintDefaultSetPageLength(uint16_t value);
ErrCode PrintDefaultSetMargin(int index, uint16_t value);
ErrCode PrintDefaultSetWait(uint8_t choice);
ErrCode PrintDefaultSetLineFeed(uint8_t choice);

// The hidden name of a slot under an owner byte.
std::string PrintSlotName(int slot, uint8_t owner);
std::string HiddenNameBuild(uint8_t owner, int n, uint8_t letter);
// Whether a range name's text is one of these.
bool PrintSlotNameIs(const char* text);

// Named settings of the owner file.
ErrCode NamedPrintSave(const char* name);
ErrCode NamedPrintRetrieve(const char* name);
ErrCode NamedPrintDelete(const char* name);
ErrCode NamedPrintDeleteAll(FileId file);
std::vector<std::string> NamedPrintNames(FileId file);
PrintSettings* NamedPrintFind(FileId file, const char* name);
ErrCode PrintSettingsCopy(PrintSettings* to, const PrintSettings& from, FileId file);

// ---- the worksheet file's records ----
constexpr uint16_t kRecPrintBlock = 15;
constexpr uint16_t kRecPrintText = 16;
using PrintRecordWriter = ErrCode (*)(void* context, uint16_t type, const uint8_t* data, uint16_t length);
// The file's own block first, then every named setting, each followed by
// its texts.
ErrCode PrintSettingsWriteAll(FileId file, PrintRecordWriter writer, void* context);
// The readers of a load of the file: a kind-15 record selects the block its
// kind-16 records fill. A kind-16 record for a slot of 4 or more, a kind-15
// record with owner byte 0, or a named setting with owner byte 1 or one
// already read is a damaged file (9287).
struct PrintLoadState {
    FileId file = -1;
    PrintSettings* block = nullptr;
    std::vector<uint8_t> ownersSeen;
};
ErrCode PrintSettingsReadBlock(PrintLoadState& load, const uint8_t* data, uint16_t length);
ErrCode PrintSettingsReadText(PrintLoadState& load, const uint8_t* data, uint16_t length);

// ---- the older file format: one print range, no named settings ----
// Each export sets *warning to 9539 when the block holds what the format
// cannot keep.
bool PrintOlderRange(FileId file, uint8_t out[8], uint16_t* warning);
uint8_t PrintOlderFlagByte(FileId file);
std::string PrintOlderText(FileId file, int slot, uint16_t* warning);
void PrintOlderMargins(FileId file, uint8_t out[10], uint16_t* warning);
void PrintOlderTitles(FileId file, uint8_t out[16]);
ErrCode PrintOlderImportText(FileId file, int slot, const char* text);
ErrCode PrintOlderImportMargins(FileId file, const uint8_t in[10]);
ErrCode PrintOlderImportFlagByte(FileId file, uint8_t byte);
ErrCode PrintOlderImportRange(FileId file, int slot, CellAddr start, CellAddr end);
