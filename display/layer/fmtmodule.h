// What the display asks of the formatting module. The module lives with
// printing, above the display, so the program's wiring fills this one table
// at start-up from the module's own routines. Every call below goes through
// a wrapper that keeps the display usable while a slot is empty: copies
// still copy (nothing is recorded for undo), prompts answer "cancelled",
// texts are empty, the journal and the printer list stay empty.
//
// Each area of the display adds the slots it needs in its own section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

struct FmtModuleServices {
    // ---- undo and memory ----
    // A new zeroed block whose allocation an undo takes back; null when
    // memory is exhausted.
    void* (*allocUndo)(uint32_t bytes) = nullptr;
    // Copies n bytes to dest after saving the old ones for undo.
    ErrCode (*copyUndo)(void* dest, const void* src, uint32_t n) = nullptr;
    // Saves n bytes at address for undo before the caller changes them.
    ErrCode (*undoSaveBytes)(void* address, uint32_t n) = nullptr;
    // Appends a formatting undo record (its first byte is the tag).
    ErrCode (*undoRecord)(const uint8_t* record, uint16_t length) = nullptr;
    // Stores a pointer field, saving the old value for undo when it differs.
    void* (*setPtrUndo)(void** field, void* value) = nullptr;
    // Copies a text into a field of fieldBytes, saving the old text for
    // undo when they differ; the text is cut to fit the field.
    ErrCode (*strCopyIfDiffers)(char* field, size_t fieldBytes, const char* text) = nullptr;
    // Gives back a block of allocUndo (kept until the undo log lets go).
    void (*blockFree)(void* block) = nullptr;
    // Records the old bytes of the view fields (record offsets) of the
    // window that shows file, so that an undo puts them back.
    ErrCode (*undoRecordData)(int file, uint16_t offset, uint16_t count, const uint8_t* bytes) = nullptr;
    // Saves numbered font n (0-7) of the current layer before a change.
    ErrCode (*fontUndoRecord)(int n) = nullptr;
    // Frees every set entry of a 256-entry pointer table with undo.
    void (*ptrTableFree)(void** table) = nullptr;

    // ---- texts of the module's own text file ----
    const char* (*text)(int id) = nullptr;
    int (*textFileLoaded)() = nullptr;

    // ---- lengths, as typed and shown (thousandths of an inch) ----
    // -1 when the text is not a length; the unit by default inches, or
    // centimetres when metric.
    int (*measureParse)(const char* text, bool metric) = nullptr;
    char* (*measureText)(int thousandths, char* out, bool metric) = nullptr;   // out: 16 bytes

    // ---- graphics and libraries ----
    // A named graphic on the current format-layer sheet; null when none can be made.
    void* (*graphicCreate)(const char* name, int unique) = nullptr;
    // Flag 1 unlinks it from its file's list, flag 2 releases its parts.
    int (*graphicDelete)(void* graphic, int flags) = nullptr;
    // Resets (mode 0) or loads (mode 1) the numbered fonts (flag 1) or the
    // page layout (flag 0): 0, -2 when cancelled, 1 after an error message.
    int (*formatsLoad)(int flag, int mode) = nullptr;

    // ---- ranges ----
    // Applies a formatting attribute code (high byte kind, low byte value).
    ErrCode (*rangeApply)(uint16_t code, const RangeRect& range) = nullptr;
    // Prompts for the formatting range; nonzero when cancelled.
    int (*rangePrompt)() = nullptr;
    // Prompts for ranges and applies the code to each; -2 when cancelled.
    int (*rangeFormatCommand)(uint16_t code) = nullptr;
    // The same; with code 0 the routine rewrites each cell's display
    // attribute word instead.
    int (*rangeCommandWith)(uint16_t code, uint32_t (*rewrite)(uint32_t word)) = nullptr;
    // Widens a range's sheets to its whole file when the file is in group mode.
    void (*rangeAllSheets)(RangeRect* range) = nullptr;
    int (*fileGroupMode)(int sheet) = nullptr;

    // ---- the host channel ----
    // Passes a request block to the host's prompt routine; the answer
    // block, null when nothing was answered.
    const uint8_t* (*hostRequest)(const uint8_t* block) = nullptr;

    // ---- device and journal ----
    ErrCode (*journalWrite)(int opcode, uint16_t bytes, const uint8_t* args) = nullptr;
    // The print engine's page routines behind the device's page slots; the
    // end answers the job's stop status (-2 to -4) or 0.
    int (*pageBegin)(const int16_t* metrics) = nullptr;
    int (*pageNext)() = nullptr;
    int (*pageEnd)() = nullptr;

    // ---- printers ----
    // The installed printers as zero-terminated names; bytes used, 0 when
    // memory is exhausted, -1 when none is installed.
    int (*printerList)(char* buffer, int size) = nullptr;
    // Makes the named printer current (empty: the default); 0 when it cannot be.
    int (*printerSelect)(const char* name) = nullptr;
    // The current printer's setting for a request word as text; its length,
    // -1 when there is none.
    int (*printerSettingGet)(int request, char* out, int size) = nullptr;
    // Shows the named printer's driver set-up over the owner window (the
    // driver keeps what is chosen); 1 after OK, 0 when it was cancelled or
    // the printer has no set-up.
    int (*printerSetup)(const char* name, uint16_t owner) = nullptr;

    // ---- the format stream being read ----
    int (*fileReadByte)() = nullptr;           // -1 at the end
    int (*fileReadWord)() = nullptr;           // -1 at the end
    int (*fileRead)(uint8_t* buffer, int n) = nullptr;   // bytes read
    void (*fileSkip)(int n) = nullptr;

    // ---- fonts of printed and previewed text ----
    // The font the device's text slot draws with on a printer DC or while
    // the preview draws: font number, style bits, angle in tenths of a
    // degree, the device's pixels for 7,200 page units down (0: no scale).
    // 0 for other drawing: the display's own fonts serve.
    HFONT (*deviceFont)(HDC dc, int fontId, int style, int angle, int pixelsPer100Inches) = nullptr;

    // ---- layer link and drawn objects ----
    // The page-break kind 1-6 at a cell from the print module's two break
    // lists (0: none).
    int (*printBreakKind)(CellAddr cell) = nullptr;
    // Hands each page break of a sheet inside a window of rows and columns
    // to line: vertical for a column break, its row or column and its span
    // clipped to the window.
    void (*pageBreaksWalk)(int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
                           void (*line)(void* context, bool vertical, int position, int first, int last),
                           void* context) = nullptr;

    // ---- format properties ----

    // ---- classic menus and commands ----
    // The formatting range that the range prompt fills and the commands
    // apply their codes to.
    RangeRect* (*formatRange)() = nullptr;
    // Ranges still waiting in the answer of a multi-range prompt; the
    // clear releases them (a command that stops takes no more).
    int (*pendingAnswers)() = nullptr;
    void (*pendingAnswersClear)() = nullptr;
    // The formatting mode byte (2 leaves drop shadows alone).
    uint8_t (*formatMode)() = nullptr;
    // Marks a rectangle of cells for repainting.
    void (*rectInvalidate)(const RangeRect& range) = nullptr;
    // Draws the box of a list on the panel's lower lines; 0 or 9218.
    ErrCode (*panelBox)(int firstLine, int width, int lines) = nullptr;
    // Recomputes the pages of every file.
    void (*repaginateAll)() = nullptr;
    // Plays a picture or a CGM graphic; runs a print job.
    int16_t (*picturePlay)(uint32_t value, uint16_t c, uint16_t d) = nullptr;
    int16_t (*cgmPlay)(uint32_t value, uint16_t c, uint16_t d) = nullptr;
    int16_t (*printJobRun)(uint16_t c, uint16_t attribute, uint16_t count, uint16_t extra, uint16_t variant) = nullptr;

    // ---- classic records and host services ----
    // Makes a graphic on the current format-layer sheet that shows the
    // picture file at path over range (none: not placed), with its drawn
    // companion; nonzero when none was made (nothing is left behind).
    int (*classicGraphicAdd)(const char* name, const char* path, const RangeRect& range) = nullptr;
    // Whether the module's print job runs (bit 0 of byte 10 of its job
    // record).
    int (*jobRunning)() = nullptr;
    // Frees what the host's last prompt answer holds, once it is read.
    void (*answerRelease)() = nullptr;

    // ---- printer devices ----
    // A sheet area's paint request while a job prints on the printer: 1
    // when the printer answered it (the area goes white and is painted
    // again once the job ends), 0 to paint as always.
    int (*printPaintRequest)(HWND window) = nullptr;
};
void FmtModuleServicesSet(const FmtModuleServices& services);
const FmtModuleServices& FmtModuleServicesGet();

// ---- wrappers ----
void* FmtAllocUndo(uint32_t bytes);
ErrCode FmtCopyUndo(void* dest, const void* src, uint32_t n);
ErrCode FmtUndoSaveBytes(void* address, uint32_t n);
ErrCode FmtUndoRecord(const uint8_t* record, uint16_t length);
void* FmtSetPtrUndo(void** field, void* value);
ErrCode FmtStrCopyIfDiffers(char* field, size_t fieldBytes, const char* text);
void FmtBlockFree(void* block);
ErrCode FmtUndoRecordData(int file, uint16_t offset, uint16_t count, const uint8_t* bytes);
ErrCode FmtFontUndoRecord(int n);
void FmtPtrTableFree(void** table);
const char* FmtText(int id);   // "" when the module has no such text
int FmtTextFileLoaded();
// A text the caller holds, or else the module's text of that id.
const char* FmtTextRef(const char* text, int id);
int FmtMeasureParse(const char* text, bool metric);
char* FmtMeasureText(int thousandths, char* out, bool metric);
void* FmtGraphicCreate(const char* name, int unique);
int FmtGraphicDelete(void* graphic, int flags);
int FmtFormatsLoad(int flag, int mode);
int FmtRangeFormatCommand(uint16_t code);
int FmtRangeCommandWith(uint16_t code, uint32_t (*rewrite)(uint32_t word));
void FmtRangeAllSheets(RangeRect* range);
int FmtFileGroupMode(int sheet);
int PrinterSelect(const char* name);
int PrinterSettingGet(int request, char* out, int size);
ErrCode FmtRangeApply(uint16_t code, const RangeRect& range);
int FmtRangePrompt();
const uint8_t* FmtHostRequest(const uint8_t* block);
ErrCode JournalWrite(int opcode, uint16_t bytes, const uint8_t* args);
int PrintPageBegin(const int16_t* metrics);   // 0 without a print engine
int PrintPageNext();
int PrintPageEnd();
int PrinterList(char* buffer, int size);
int PrinterDriverSetup(const char* name, uint16_t owner);   // 0 without the module
int FmtModuleReadByte();
int FmtModuleReadWord();
int FmtModuleRead(uint8_t* buffer, int n);
void FmtModuleSkip(int n);
int FmtClassicGraphicAdd(const char* name, const char* path, const RangeRect& range);   // 1: none made
void FmtRepaginateAll();
int FmtJobRunning();   // 0 when no job runs
int FmtPrintPaintRequest(HWND window);   // 0: paint as always
void FmtPromptAnswerRelease();
// ---- classic menus and commands ----
RangeRect* FmtFormatRange();
int FmtPendingAnswers();
void FmtPendingAnswersClear();
uint8_t FmtFormatMode();
void FmtRectInvalidate(const RangeRect& range);
ErrCode FmtPanelBox(int firstLine, int width, int lines);
int16_t FmtPicturePlay(uint32_t value, uint16_t c, uint16_t d);   // 0 without the module
int16_t FmtCgmPlay(uint32_t value, uint16_t c, uint16_t d);
int16_t FmtPrintJobRun(uint16_t c, uint16_t attribute, uint16_t count, uint16_t extra, uint16_t variant);
int FmtPrintBreakKind(CellAddr cell);   // 0 without the print module
HFONT FmtPrintFont(HDC dc, int fontId, int style, int angle, int pixelsPer100Inches);   // 0 without the module
// Nothing without the print module.
void FmtPageBreaksWalk(int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
                       void (*line)(void* context, bool vertical, int position, int first, int last), void* context);
