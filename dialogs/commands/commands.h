// Command actions and macro-text templates.
//
// A dialog page or a bound menu command ends its logic in an action that
// turns the user's choices into work: a numbered dialog command run by the
// window kind, or macro text built from a stored template and the page's
// controls and handed to the command glue, or the same template spelt out as
// readable text for the macro transcript. One template serves both forms, so
// what is recorded is what was run.
//
// Whatever a user typed reaches macro text only quoted as the macro language
// reads it: inside a brace command as a double-quoted argument, outside as
// keys where the three characters that would start a command or press Enter
// are typed by their one-character brace commands. The text one code writes
// is formed in a work buffer of kMacroWorkSize bytes; a longer result is an
// error (kCtlTooLong), never an overflow.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

// Class slots of the four action classes.
enum : uint16_t {
    kSlotMenuCommandAction = 2,
    kSlotMenuRecordAction = 3,
    kSlotPageCommandAction = 6,
    kSlotPageRecordAction = 7,
};

// Template kinds (the mode of MacroTemplateExpand).
enum : int16_t {
    kTemplateRun = -1,
    kTemplateRunChanged = -2,
    kTemplateRecord = -3,
    kTemplateRecordChanged = -4,
    kTemplateMenu = -5,
};

// The bytes one code may write, its terminating zero included.
constexpr uint16_t kMacroWorkSize = 512;
// Resource texts of the macro keywords start here (keyword id 0).
constexpr uint16_t kMacroKeywordBase = 3584;

// A growable block of macro text: zero-terminated lines ended by an empty
// line. Two zero bytes always follow the used part.
struct DlgMacroText {
    char* data = nullptr;       // a toolkit memory block
    uint16_t used = 0;
    uint16_t capacity = 0;
};
// Appends bytes; kDlgErrMemory when the block cannot grow (it is unchanged).
int16_t MacroTextAppend(DlgMacroText* block, const char* bytes, uint16_t length);
void MacroTextFree(DlgMacroText* block);

// Expands the template at `tmpl` over the control list at `list` (listLength
// u16 words in the template's segment; 0 or a list whose first word is 0
// means none). 1: produced, appended to the block; 0: not produced, the block
// as it was; negative: an error (the block as it was).
int16_t MacroTemplateExpand(DlgFar tmpl, int16_t mode, DlgFar list, uint8_t listLength, DlgMacroText* block);

// Copies `source` (internal set, multi-byte characters whole) to `dest` of
// `size` bytes with each {, } and ~ written as its one-character brace
// command. The copied length, or kCtlTooLong when it does not fit.
int16_t MacroTextQuoteBraces(const char* source, char* dest, uint16_t size);

// Refills the list bindings named by the done entries of a page action and
// clears their done bits.
void PageListsRefill(DlgFar page, DlgFar action);
int16_t ChangedMarkClear(DlgFar object, uint16_t, uint16_t);

int16_t MenuCommandActionProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t MenuRecordActionProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t PageCommandActionProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t PageRecordActionProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);

// Plugs the four action classes into their slots (toolkit start-up).
void DlgCommandActionsInstall();
