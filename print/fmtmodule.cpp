#include "print/fmtmodule.h"

#include "print/journal.h"

FmtModuleServices PrintFmtServices() {
    FmtModuleServices s;
    // --- undo and memory ---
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
