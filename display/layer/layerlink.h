// The link between the display and each open file's format layer: the
// request dispatchers through which the display and the command code reach
// the formatting module, the document events that keep the layer in step
// with files and sheets as they open, close, come and go, the resets that
// give a new file its defaults, and a few range helpers the layer's readers
// and writers share.
//
// The per-sheet layer records belong to the layer: they are made when a
// file's sheets are attached or inserted and freed when their sheets are
// deleted or their file closes. Every change to the program-wide table of
// them is recorded for undo, and a record taken out of the table is freed
// only when the undo log lets go of it, so that no undo record ever writes
// into a freed record and an undone deletion brings the very records back.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "model/attrs/layer.h"

struct FileSpec;

// ---- the link's program-wide state ----
// Busy bits shared with the worksheet files and the graphics code.
constexpr uint8_t kFmtBusyFileOp = 0x01;    // a file operation runs
constexpr uint8_t kFmtBusyAttach = 0x08;    // an attach runs
constexpr uint8_t kFmtBusyGraphics = 0x10;  // graphics work of other subsystems
constexpr uint8_t kFmtBusyReading = 0x40;   // layer data are being read

constexpr int kFmtSheetScanBound = 256;
constexpr int kFmtLoadNameBytes = 157;

struct FmtLinkState {
    int loadFirst = -1;            // the span of the file being loaded or saved
    int loadLast = -1;
    bool hasLoadName = false;
    char loadName[kFmtLoadNameBytes] = {};
    uint16_t loadType = 0;
    uint8_t busy = 0;
    bool attachFix = false;        // creating sheet records also shifts stored sheet references
    bool windowUpdateDue = false;
    int scanBound = kFmtSheetScanBound;
    RangeRect pending;             // the range of a pending row or column change
    RangeRect target;              // and the sheet it applies to
    bool containerStream = false;  // format data come from the worksheet's container
    FileId opFile = -1;            // the file current when a file operation began
    uint16_t companionVersion = 0; // the version of the companion data being read
};
FmtLinkState& FmtLink();
// Back to the state of a fresh start (tests, start-up).
void FmtLinkReset();

// The undo records and releases of the link, registered with the undo log
// once at start-up (tests call it after UndoInit).
void FmtLayerLinkRegister();


// ---- request dispatchers ----
// {kind, w1, w2, w3}; kind 4 also hands the event's arguments on.
struct FmtDocArgs;
struct FmtRequestBlock {
    uint16_t kind = 0;
    uint16_t w1 = 0;
    uint16_t w2 = 0;
    uint16_t w3 = 0;
    const FmtDocArgs* args = nullptr;
};
// 1 companion load, 3 formats load over the current sheet's file from it,
// 4 layer events, 5 rows or columns changed; other kinds 0.
int FmtLayerRequest(const FmtRequestBlock& block);

struct FmtFileRequestBlock {
    uint16_t kind = 0;
    FileId file = -1;
    const FileSpec* spec = nullptr;   // kind 5: the file's FileSpec
    uint16_t fileType = 0;
    uint16_t flag = 0;
    uint16_t words[3] = {};
};
// 1 companion save, 2 module shut-down, 3 library save, 4 companion write,
// 5 companion check (flag 0) or delete (flag set, type 0); other kinds 0.
int FmtFileRequest(const FmtFileRequestBlock& block);

// ---- document events ----
// The arguments of a document event: up to four 32-bit values of which the
// low words are used, and for the file events (24-29) the file's spec and
// type word.
struct FmtDocArgs {
    uint32_t words[4] = {};
    const FileSpec* spec = nullptr;
    uint16_t fileType = 0;
};
constexpr uint16_t kFmtEventReattach = 0;
constexpr uint16_t kFmtEventCompanion = 24;
constexpr uint16_t kFmtEventOpenLoad = 25;
constexpr uint16_t kFmtEventAttachPlain = 26;
constexpr uint16_t kFmtEventAttachPlainFix = 27;
constexpr uint16_t kFmtEventAttachLoad = 28;
constexpr uint16_t kFmtEventAttachLoadFix = 29;
constexpr uint16_t kFmtEventColumnsInserted = 144;
constexpr uint16_t kFmtEventRowsInserted = 145;
constexpr uint16_t kFmtEventColumnsDeleted = 146;
constexpr uint16_t kFmtEventRowsDeleted = 147;
constexpr uint16_t kFmtEventSheetsDeleted = 148;
constexpr uint16_t kFmtEventClearAll = 160;
constexpr uint16_t kFmtEventBreaksSpread = 162;
constexpr uint16_t kFmtEventFileClosed = 368;
constexpr uint16_t kFmtEventSheetsInserted = 496;

// The display's entry for file and sheet events.
int DisplayDocEvent(uint16_t event, uint16_t phase, uint16_t skip, const FmtDocArgs& args);
int FmtCompanionEvent(uint16_t phase, const FmtDocArgs& args);
int FmtLayerEvents(uint16_t event, const FmtDocArgs& args);

// The entry for row, column and group changes: the range operand and the
// word that follows it.
struct FmtEditArgs {
    RangeRecord range;
    uint16_t word = 0;
};
int DisplayEditEvent(uint16_t event, uint16_t phase, uint16_t skip, const FmtEditArgs& args);
int FmtEditEvent(uint16_t event, uint16_t phase, const FmtEditArgs& args);
// The formatting module's suspension of edit events.
void FmtEditEventsSuspend(bool on);

// ---- attaching sheets ----
// The companion name of a file name: a copy of it whose extension is
// ".CW3", unless it is ".CW1" or ".CS1", or the type is 4096 or 4098, or
// plain (events 26 and 27) asks for the name as it stands. The name handed
// in is never changed.
void FmtCompanionNameOf(const char* name, uint16_t type, bool plain, char* out, int size);
ErrCode FmtLayerAttach(uint16_t event, int first, int count);
// Layer records for sheets first .. first + count - 1; 9218 when any could
// not be made (the others are). A null layer also gives each new sheet the
// style defaults.
ErrCode FmtSheetLayersCreate(int first, int count, FmtLayerRecord* layer);

// ---- page breaks ----
void FmtPageBreaksCopy(const RangeRect& destination, const RangeRect& source);
void FmtPageBreaksSpread(int first, int count, int sourceSheet);
bool FmtPageBreakAt(int sheet, int column);
ErrCode FmtPageBreakSet(int sheet, int column, bool on);

// ---- resets ----
ErrCode FmtLayerInit(FmtLayerRecord* layer);
void FmtLayerRangesClear();
void FmtNamedStylesReset();
void FmtPrintSettingsReset(bool apply);
void FmtLayerFontsReset();
void FmtLayerDefaultsLoad();
// The formatting module's chain of work blocks: each block begins with the
// pointer to the next.
void FmtBlockChainPush(void* block);
void FmtBlockChainFree();
void** FmtBlockChainHead();
// The program-wide copy of the current layer's page numbers.
uint16_t* FmtPageNumbersWorking();

// ---- range helpers ----
constexpr uint16_t kFmtCompanionCurrent = 0x8007;
int FmtRangeValidate(RangeRect* range);
void FmtRangeClampToFile(RangeRect* range);
void FmtRangeRebase(RangeRect* range);
void FmtLayerRangeDescribe(const uint8_t* placement, RangeRect* out);
void FmtFileSheetRange(int* first, int* last);
void FmtRangeEmpty(RangeRect* range);

// ---- file operations bracketed with the display ----
void FileOpBegin(uint16_t event);
int FileOpEnd(uint16_t event, bool sameFileCheck, const FmtDocArgs& args, int result);
int FileSaveFormats(const FileSpec* spec, int first, int last, bool skip);

// ---- the worksheet files' services on the layer ----
// The format companion files and the shift of the layer's ranges after
// inserting and deleting belong to the worksheet files, which sit above the
// display; they fill this table at start-up. While a slot is empty the
// routine below it keeps the layer sound on its own.
struct FmtCompanionHooks {
    // The companion of the worksheet being loaded (or an explicit one,
    // name != 0) read into the layer; flags select the record groups.
    int (*load)(uint32_t name, uint16_t flags) = nullptr;
    // The companion of the worksheet spec written (name: an explicit
    // companion name, or null): 0, 1, 9610 or -1.
    int (*save)(const FileSpec* spec, const char* name) = nullptr;
    // Phase 2 of the companion event: the worksheet's companion checked
    // (flag 0) or deleted (flag 1).
    int (*check)(const FileSpec* spec, uint16_t fileType, uint16_t flag) = nullptr;
    // The rows or columns of the pending change moved (operation 4, 8, 64
    // or 128); moveFlag when only the range's own cells moved.
    ErrCode (*rowsColsChanged)(uint16_t moveFlag, uint16_t operation) = nullptr;
    // Sheets leaving: their records taken out (FmtSheetLayersRemove) and
    // the later sheets' ranges and objects moved down; flag: a whole file's.
    ErrCode (*sheetsRemoved)(int first, int count, uint16_t flag) = nullptr;
    // Sheets whose records are gone already: the references move down.
    ErrCode (*sheetsDeleted)(int first, int count) = nullptr;
    // Sheets inserted (count > 0) at first, their records made: the stored
    // references follow.
    ErrCode (*sheetsInserted)(int first, int count) = nullptr;
    // Every record anew (FmtSheetLayersClear) and the layers' cached state.
    ErrCode (*clearAll)() = nullptr;
};
void FmtCompanionHooksSet(const FmtCompanionHooks& hooks);
const FmtCompanionHooks& FmtCompanionHooksGet();

int FmtCompanionLoad(uint32_t name, uint16_t selection);
// Sheets leaving: their layer records go (the later ones move down), and
// through the worksheet files the layer's ranges and drawn objects follow;
// with the file flag the sheets were a whole file's.
ErrCode FmtSheetsRemove(int first, int count, bool file);
// Through the worksheet files, the layers' stored sheet references follow
// count sheets inserted (count > 0) or removed (count < 0) at first.
ErrCode FmtSheetsShiftFix(int first, int count);
// Through the worksheet files, the layer follows the pending row or column
// change (code 4 or 8 inserted, 64 or 128 deleted; within: only the
// range's own cells moved).
ErrCode FmtLayerRowsColsChanged(uint16_t code, uint16_t within);
// Through the worksheet files, every layer starts afresh; without them
// only the sheet records do.
ErrCode FmtLayerEventClearAll();
// The layer-table side of the above, each recorded for undo: the records
// of count sheets from first taken out (the later ones move down), and
// every record freed with one fresh record for sheet 0.
ErrCode FmtSheetLayersRemove(int first, int count);
ErrCode FmtSheetLayersClear();
// A new print range at the end of the current layer's list (at most 255);
// 0 when refused or out of memory, else 1.
int FmtPrintRangeAdd(const RangeRect& range);
// The current layer's print range list emptied (undoably).
void FmtPrintRangesClear();
// Entry index of the layer's print range list taken out (undoably), the
// later ones closing up.
ErrCode FmtPrintRangeRemove(FmtLayerRecord* layer, int index);
int FmtPrintRangeCount(const FmtLayerRecord* layer);

// Every sheet's layer record freed at once, nothing recorded (shut-down
// and tests).
void FmtSheetLayersFreeAll();

// A new open-file record's layer: fonts, defaults, and the records of its
// sheets (the file list's data-init step).
ErrCode FmtFileDataInit(FileId n);
