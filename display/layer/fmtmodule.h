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

    // ---- texts of the module's own text file ----
    const char* (*text)(int id) = nullptr;
    int (*textFileLoaded)() = nullptr;

    // ---- ranges ----
    // Applies a formatting attribute code (high byte kind, low byte value).
    ErrCode (*rangeApply)(uint16_t code, const RangeRect& range) = nullptr;
    // Prompts for the formatting range; nonzero when cancelled.
    int (*rangePrompt)() = nullptr;

    // ---- the host channel ----
    // Passes a request block to the host's prompt routine; the answer
    // block, null when nothing was answered.
    const uint8_t* (*hostRequest)(const uint8_t* block) = nullptr;

    // ---- device and journal ----
    ErrCode (*journalWrite)(int opcode, uint16_t bytes, const uint8_t* args) = nullptr;

    // ---- printers ----
    // The installed printers as zero-terminated names; bytes used, 0 when
    // memory is exhausted, -1 when none is installed.
    int (*printerList)(char* buffer, int size) = nullptr;

    // ---- the format stream being read ----
    int (*fileReadByte)() = nullptr;           // -1 at the end
    int (*fileReadWord)() = nullptr;           // -1 at the end
    int (*fileRead)(uint8_t* buffer, int n) = nullptr;   // bytes read
    void (*fileSkip)(int n) = nullptr;

    // ---- layer link and drawn objects ----
    // The page-break kind 1-6 at a cell from the print module's two break
    // lists (0: none).
    int (*printBreakKind)(CellAddr cell) = nullptr;

    // ---- format properties ----

    // ---- classic menus and commands ----

    // ---- classic records and host services ----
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
const char* FmtText(int id);   // "" when the module has no such text
int FmtTextFileLoaded();
ErrCode FmtRangeApply(uint16_t code, const RangeRect& range);
int FmtRangePrompt();
const uint8_t* FmtHostRequest(const uint8_t* block);
ErrCode JournalWrite(int opcode, uint16_t bytes, const uint8_t* args);
int PrinterList(char* buffer, int size);
int FmtFileReadByte();
int FmtFileReadWord();
int FmtFileRead(uint8_t* buffer, int n);
void FmtFileSkip(int n);
int FmtPrintBreakKind(CellAddr cell);   // 0 without the print module
