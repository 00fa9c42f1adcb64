#include "print/fmtmodule.h"

#include "print/journal.h"
#include "print/fmthelpers.h"
#include "print/fmtfile.h"
#include "print/breaks.h"
#include "print/fmtundo.h"
#include "print/fontmap.h"
#include "print/formats.h"
#include "print/graphics.h"
#include "print/hostchannel.h"
#include "print/printclass.h"
#include "print/printers.h"
#include "print/printjob.h"
#include "print/rangefmt.h"

namespace {

void* GraphicCreate(const char* name, int unique) { return FmtGraphicNew(name, unique); }

}  // namespace

FmtModuleServices PrintFmtServices() {
    FmtModuleServices s;
    // --- undo and memory ---
    s.allocUndo = FmtAllocUndoBlock;
    s.copyUndo = FmtCopyUndoBytes;
    s.undoSaveBytes = FmtUndoSaveBytesAt;
    s.undoRecord = FmtUndoRecordRaw;
    s.setPtrUndo = FmtSetPtrUndoField;
    s.strCopyIfDiffers = FmtStrCopyIfDiffersField;
    s.blockFree = FmtBlockGiveBack;
    s.undoRecordData = FmtUndoRecordViewData;
    s.fontUndoRecord = FmtFontUndoRecordFont;
    s.ptrTableFree = FmtPtrTableFreeAll;
    s.text = FmtTextById;
    s.textFileLoaded = FmtTextsLoaded;
    s.measureParse = FmtLengthParse;
    s.measureText = FmtLengthText;
    s.graphicCreate = GraphicCreate;
    s.graphicDelete = FmtGraphicRemove;
    s.formatsLoad = FmtFormatsLoadRun;
    s.rangeApply = FmtRangeApplyCode;
    s.rangePrompt = FmtRangePromptRun;
    s.hostRequest = FmtHostRequestRun;
    s.rangeFormatCommand = FmtRangeFormatRun;
    s.rangeCommandWith = FmtRangeCommandWithRun;
    s.rangeAllSheets = FmtRangeWidenToFile;
    s.formatRange = []() -> RangeRect* { return &FmtFormattingRange(); };
    s.pendingAnswers = []() -> int { return FmtPendingAnswerCount(); };
    s.pendingAnswersClear = []() { FmtPendingAnswerCount() = 0; };
    s.fileGroupMode = FmtSheetFileGrouped;
    s.printerList = PrinterNames;
    s.printerSelect = PrinterSelectByName;
    s.printerSettingGet = PrinterSettingText;
    s.fileReadByte = FmtFileReadByte;
    s.fileReadWord = FmtFileReadWord;
    s.fileRead = [](uint8_t* buffer, int n) { return FmtFileRead(buffer, n); };
    s.fileSkip = FmtFileSkip;
    // --- end undo and memory ---
    // --- device and journal ---
    s.journalWrite = JournalMemWrite;
    s.pageBegin = JournalPageBegin;
    s.pageNext = JournalPageNext;
    s.pageEnd = JournalPageEnd;
    // --- end device and journal ---
    // --- pfonts ---
    s.deviceFont = FmtDeviceFont;
    // --- end pfonts ---
    // --- layer link and drawn objects ---
    // --- end layer link and drawn objects ---
    // --- format properties ---
    // --- end format properties ---
    // --- classic menus and commands ---
    // --- end classic menus and commands ---
    // --- classic records and host services ---
    // --- end classic records and host services ---
    // --- pdlg ---
    s.printerSetup = [](const char* name, uint16_t) { return PrinterSetupDialog(name); };
    // --- end pdlg ---
    // --- pdev ---
    s.printPaintRequest = PrintPaintRequest;
    // --- end pdev ---
    // --- pbreaks ---
    s.printBreakKind = PrintBreakKind;
    s.pageBreaksWalk = PrintPageBreaksWalk;
    s.repaginateAll = PrintRepaginateAll;
    // --- end pbreaks ---
    // --- pjob ---
    s.printJobRun = [](uint16_t destination, uint16_t options, uint16_t subject, uint16_t mask,
                       uint16_t chartMode) -> int16_t {
        return PrintJobRun(static_cast<int16_t>(destination), options, subject, mask, chartMode);
    };
    // --- end pjob ---
    return s;
}
