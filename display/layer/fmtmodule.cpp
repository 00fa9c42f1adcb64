/*
 * Forwards the display's requests through one table of function pointers and supplies an answer of
 * its own where a pointer is null. Slots are tested at the time of the call, so a partly filled
 * table works and a new table takes effect at once. The memory and copy fallbacks do the plain
 * work without undo; the others mostly return a fixed value. That value follows each call's own
 * convention, so 0, 1, -1, -2 and null are not interchangeable.
 */
#include "display/layer/fmtmodule.h"

#include <cstdlib>
#include <cstring>

namespace {

// All slots start as null, so the wrappers can be called before any table is set.
FmtModuleServices g_services;

}  // namespace

// The whole table is replaced, so a slot left null in the argument empties one that was filled
// before. To change a single slot, copy the current table, alter the copy and set that.
void FmtModuleServicesSet(const FmtModuleServices& services) { g_services = services; }
const FmtModuleServices& FmtModuleServicesGet() { return g_services; }

void* FmtAllocUndo(uint32_t bytes) {
    if (g_services.allocUndo) return g_services.allocUndo(bytes);
    // A request for 0 bytes still asks for one, so a null result means only that memory ran out.
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

ErrCode FmtCopyUndo(void* dest, const void* src, uint32_t n) {
    if (g_services.copyUndo) return g_services.copyUndo(dest, src, n);
    // The two areas may overlap. A null pointer or a zero count copies nothing and still counts as
    // success.
    if (dest != nullptr && src != nullptr && n > 0) std::memmove(dest, src, n);
    return kErrOk;
}

ErrCode FmtUndoSaveBytes(void* address, uint32_t n) {
    // Success is reported although nothing was saved, so the caller goes ahead with its change and
    // no undo exists for it.
    return g_services.undoSaveBytes ? g_services.undoSaveBytes(address, n) : kErrOk;
}

ErrCode FmtUndoRecord(const uint8_t* record, uint16_t length) {
    return g_services.undoRecord ? g_services.undoRecord(record, length) : kErrOk;
}

void* FmtSetPtrUndo(void** field, void* value) {
    if (g_services.setPtrUndo) return g_services.setPtrUndo(field, value);
    if (field != nullptr) *field = value;
    // The result is the new value, not the one that was replaced.
    return value;
}

ErrCode FmtStrCopyIfDiffers(char* field, size_t fieldBytes, const char* text) {
    if (g_services.strCopyIfDiffers) return g_services.strCopyIfDiffers(field, fieldBytes, text);
    if (field == nullptr || fieldBytes == 0) return kErrOk;
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    // One byte is kept for the terminator: "Wingdings" in an 8-byte field becomes "Wingdin". A
    // null text empties the field, and bytes after the terminator keep their old contents.
    if (n >= fieldBytes) n = fieldBytes - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
    return kErrOk;
}

// Must match FmtAllocUndo: std::free suits only blocks from the calloc fallback, so the two slots
// belong together, filled or empty.
void FmtBlockFree(void* block) {
    if (g_services.blockFree) g_services.blockFree(block);
    else std::free(block);
}

ErrCode FmtUndoRecordData(int file, uint16_t offset, uint16_t count, const uint8_t* bytes) {
    return g_services.undoRecordData ? g_services.undoRecordData(file, offset, count, bytes) : kErrOk;
}

ErrCode FmtFontUndoRecord(int n) { return g_services.fontUndoRecord ? g_services.fontUndoRecord(n) : kErrOk; }

void FmtPtrTableFree(void** table) {
    if (g_services.ptrTableFree) {
        g_services.ptrTableFree(table);
        return;
    }
    if (table == nullptr) return;
    // The table must really have 256 entries. They are cleared as they are freed, so a second call
    // does no harm; the table itself stays with the caller.
    for (int i = 0; i < 256; ++i) {
        std::free(table[i]);
        table[i] = nullptr;
    }
}

const char* FmtText(int id) {
    const char* t = g_services.text ? g_services.text(id) : nullptr;
    // Callers may rely on a non-null text; Item in celldesc.cpp builds a std::string from it
    // without a test.
    return t != nullptr ? t : "";
}

int FmtTextFileLoaded() { return g_services.textFileLoaded ? g_services.textFileLoaded() : 0; }

// Only null falls back to the module's text. An empty text the caller holds is kept.
const char* FmtTextRef(const char* text, int id) { return text != nullptr ? text : FmtText(id); }

int FmtMeasureParse(const char* text, bool metric) {
    // The fallback is -1 because 0 could be taken for a measured length.
    return g_services.measureParse ? g_services.measureParse(text, metric) : -1;
}

char* FmtMeasureText(int thousandths, char* out, bool metric) {
    if (g_services.measureText) return g_services.measureText(thousandths, out, metric);
    if (out != nullptr) out[0] = 0;
    return out;
}

void* FmtGraphicCreate(const char* name, int unique) {
    return g_services.graphicCreate ? g_services.graphicCreate(name, unique) : nullptr;
}

int FmtGraphicDelete(void* graphic, int flags) {
    return g_services.graphicDelete ? g_services.graphicDelete(graphic, flags) : 0;
}

int FmtFormatsLoad(int flag, int mode) { return g_services.formatsLoad ? g_services.formatsLoad(flag, mode) : 0; }

void FmtRangeAllSheets(RangeRect* range) {
    if (g_services.rangeAllSheets) g_services.rangeAllSheets(range);
}

int FmtFileGroupMode(int sheet) { return g_services.fileGroupMode ? g_services.fileGroupMode(sheet) : 0; }

int PrinterSelect(const char* name) { return g_services.printerSelect ? g_services.printerSelect(name) : 0; }

int PrinterSettingGet(int request, char* out, int size) {
    // Cleared before the slot is tried, so the caller finds an empty text even when the answer is
    // -1.
    if (out != nullptr && size > 0) out[0] = 0;
    return g_services.printerSettingGet ? g_services.printerSettingGet(request, out, size) : -1;
}

ErrCode FmtRangeApply(uint16_t code, const RangeRect& range) {
    return g_services.rangeApply ? g_services.rangeApply(code, range) : kErrOk;
}

// Nonzero means cancelled. A 0 here would let FmtRangeFormatCommand apply its code to a range
// nobody chose.
int FmtRangePrompt() { return g_services.rangePrompt ? g_services.rangePrompt() : 1; }

const uint8_t* FmtHostRequest(const uint8_t* block) {
    return g_services.hostRequest ? g_services.hostRequest(block) : nullptr;
}

ErrCode JournalWrite(int opcode, uint16_t bytes, const uint8_t* args) {
    return g_services.journalWrite ? g_services.journalWrite(opcode, bytes, args) : kErrOk;
}

int PrintPageBegin(const int16_t* metrics) { return g_services.pageBegin ? g_services.pageBegin(metrics) : 0; }
int PrintPageNext() { return g_services.pageNext ? g_services.pageNext() : 0; }
int PrintPageEnd() { return g_services.pageEnd ? g_services.pageEnd() : 0; }

int PrinterList(char* buffer, int size) {
    // Says that no printer is installed; 0 would report exhausted memory instead.
    return g_services.printerList ? g_services.printerList(buffer, size) : -1;
}

int PrinterDriverSetup(const char* name, uint16_t owner) {
    return g_services.printerSetup ? g_services.printerSetup(name, owner) : 0;
}

// The empty slot looks like the end of the stream, so a loop that reads until -1 stops at once.
int FmtModuleReadByte() { return g_services.fileReadByte ? g_services.fileReadByte() : -1; }
int FmtModuleReadWord() { return g_services.fileReadWord ? g_services.fileReadWord() : -1; }
int FmtModuleRead(uint8_t* buffer, int n) { return g_services.fileRead ? g_services.fileRead(buffer, n) : 0; }
void FmtModuleSkip(int n) {
    if (g_services.fileSkip) g_services.fileSkip(n);
}

int FmtClassicGraphicAdd(const char* name, const char* path, const RangeRect& range) {
    // Here nonzero is the failure, so 1 tells the caller that there is no graphic.
    return g_services.classicGraphicAdd ? g_services.classicGraphicAdd(name, path, range) : 1;
}

// ---- classic menus and commands ----

RangeRect* FmtFormatRange() {
    // Static, so the pointer stays valid after the return and what one caller writes is seen by
    // the next.
    static RangeRect own;
    return g_services.formatRange ? g_services.formatRange() : &own;
}

int FmtPendingAnswers() { return g_services.pendingAnswers ? g_services.pendingAnswers() : 0; }

void FmtPendingAnswersClear() {
    if (g_services.pendingAnswersClear) g_services.pendingAnswersClear();
}

uint8_t FmtFormatMode() { return g_services.formatMode ? g_services.formatMode() : 0; }

int FmtRangeFormatCommand(uint16_t code) {
    if (g_services.rangeFormatCommand) return g_services.rangeFormatCommand(code);
    // Without the module's own command: prompt and apply, range by range.
    do {
        // With two ranges in one answer the loop prompts, applies, finds one pending, then prompts
        // and applies again before returning 0. A cancel at the second prompt returns -2, but the
        // first range keeps its new format.
        if (FmtRangePrompt() != 0) return -2;
        ErrCode r = FmtRangeApply(code, *FmtFormatRange());
        if (r != kErrOk) return r;
    } while (FmtPendingAnswers() != 0);
    return 0;
}

int FmtRangeCommandWith(uint16_t code, uint32_t (*perCell)(uint32_t)) {
    // Reported as cancelled; perCell is not called and no cell changes.
    return g_services.rangeCommandWith ? g_services.rangeCommandWith(code, perCell) : -2;
}

void FmtRectInvalidate(const RangeRect& range) {
    if (g_services.rectInvalidate) g_services.rectInvalidate(range);
}

ErrCode FmtPanelBox(int firstLine, int width, int lines) {
    return g_services.panelBox ? g_services.panelBox(firstLine, width, lines) : kErrOk;
}

void FmtRepaginateAll() {
    if (g_services.repaginateAll) g_services.repaginateAll();
}

int FmtJobRunning() { return g_services.jobRunning ? g_services.jobRunning() : 0; }

int FmtPrintPaintRequest(HWND window) {
    return g_services.printPaintRequest ? g_services.printPaintRequest(window) : 0;
}

void FmtPromptAnswerRelease() {
    if (g_services.answerRelease) g_services.answerRelease();
}

int16_t FmtPicturePlay(uint32_t value, uint16_t c, uint16_t d) {
    return g_services.picturePlay ? g_services.picturePlay(value, c, d) : 0;
}

int16_t FmtCgmPlay(uint32_t value, uint16_t c, uint16_t d) {
    return g_services.cgmPlay ? g_services.cgmPlay(value, c, d) : 0;
}

int16_t FmtPrintJobRun(uint16_t c, uint16_t attribute, uint16_t count, uint16_t extra, uint16_t variant) {
    return g_services.printJobRun ? g_services.printJobRun(c, attribute, count, extra, variant) : 0;
}
// With 0, PanelCellFormatText leaves the page-break item out.
int FmtPrintBreakKind(CellAddr cell) { return g_services.printBreakKind ? g_services.printBreakKind(cell) : 0; }

HFONT FmtPrintFont(HDC dc, int fontId, int style, int angle, int pixelsPer100Inches) {
    return g_services.deviceFont ? g_services.deviceFont(dc, fontId, style, angle, pixelsPer100Inches) : 0;
}

void FmtPageBreaksWalk(int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
                       void (*line)(void* context, bool vertical, int position, int first, int last), void* context) {
    // With an empty slot line is never called, so context must already hold a valid result for no
    // breaks.
    if (g_services.pageBreaksWalk) g_services.pageBreaksWalk(sheet, firstRow, lastRow, firstColumn, lastColumn, line, context);
}
