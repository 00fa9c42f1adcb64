#include "print/fmtmodule.h"

#include "print/journal.h"
#include "print/fmtundo.h"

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
    // --- end undo and memory ---
    // --- device and journal ---
    s.journalWrite = JournalMemWrite;
    s.pageBegin = JournalPageBegin;
    s.pageNext = JournalPageNext;
    s.pageEnd = JournalPageEnd;
    // --- end device and journal ---
    // --- layer link and drawn objects ---
    // --- end layer link and drawn objects ---
    // --- format properties ---
    // --- end format properties ---
    // --- classic menus and commands ---
    // --- end classic menus and commands ---
    // --- classic records and host services ---
    // --- end classic records and host services ---
    return s;
}
