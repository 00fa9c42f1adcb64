// The edit line: a line of typed text with its cursor, the editing keys
// applied to it, and the cell entry that turns a finished text into a
// label, a number or a formula. The text is in the internal character set;
// length counts the terminator, so an empty text has length 1. The record
// carries the few flag bits that decide what a key means: a first entry
// hands its arrow keys on (they finish it), editing mode (F2) moves the
// cursor with them instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

constexpr uint16_t kEditCapacityCell = 513;
constexpr int kEditBufferSize = 514;

// Flag bits of an edit record.
constexpr uint16_t kEditActive = 0x0001;
constexpr uint16_t kEditPrefilled = 0x0002;   // the first typed character replaces the text
constexpr uint16_t kEditModeEditing = 0x0004;
constexpr uint16_t kEditCellEntry = 0x0008;

// Mode indicators the entry asks the display for.
constexpr uint16_t kIndicatorReady = 1;
constexpr uint16_t kIndicatorLabel = 2;
constexpr uint16_t kIndicatorValue = 4;
constexpr uint16_t kIndicatorEdit = 6;

struct EditRecord {
    uint16_t flags = 0;
    uint16_t capacity = kEditCapacityCell;
    uint16_t length = 1;
    uint16_t cursor = 0;
    int16_t previousCursor = -1;
    uint16_t changed = 0;
    uint8_t masked = 0;   // shown as one '*' per character (passwords)
    // Bytes right after the cursor shown selected: a placeholder (an
    // inserted @function's first argument) that the next typed character,
    // Delete, Backspace or a pointed reference replaces; any other key
    // leaves it as text.
    uint16_t selected = 0;
    char text[kEditBufferSize] = {};
};

// Empties the record and gives it a capacity (at most kEditBufferSize).
void EditRecordReset(EditRecord& r, uint16_t capacity, uint16_t flags);
// Replaces the text; the cursor goes to the end. False when it does not fit.
bool EditTextSet(EditRecord& r, const char* text);
// Inserts text at the cursor, which goes to its end, and selects the
// selectFrom..selectTo bytes of it (none when they are equal). False when
// it does not fit.
bool EditTextInsert(EditRecord& r, const char* text, uint16_t selectFrom, uint16_t selectTo);
// Replaces length bytes from start by n bytes of with; the cursor goes
// after them. False (nothing changed) when the text would not fit.
bool EditTextReplace(EditRecord& r, uint16_t start, uint16_t length, const char* with, size_t n);
// Removes the selected bytes; false when none were selected.
bool EditSelectionErase(EditRecord& r);

// ---- Cell entry ---------------------------------------------------------------

// What the edit line needs of the worksheet, installed by the program at
// start-up. The parse slot leaves its value pending (used length > 0) until
// parsedStore or parsedDrop takes it.
struct EditLineServices {
    CellAddr (*pointerCell)();
    ErrCode (*cellProtected)(CellAddr a);            // 0 or the protection error
    uint8_t (*cellFormat)(CellAddr a);               // resolved format code, 0..0x7F
    uint8_t (*sheetDefaultFormat)(CellAddr a);       // of the cell's sheet, 0..0x7F
    bool (*startsValue)(char c);
    bool (*specialWord)(const char* text);
    // Bytes of text read as a number, date or time (0: none); the recognised
    // format and currency. context is kAddrNone unless the cell is offered.
    int (*parseValue)(const char* text, int length, CellAddr context, uint32_t* format, int* currency);
    void (*parsedDrop)();
    ErrCode (*parsedStore)(CellAddr a);
    ErrCode (*formatApply)(CellAddr a, uint32_t format, int currency);
    // 0 stored, -1 not a formula (*errorPos: where the compiler stopped), or an ErrCode.
    int (*formulaStore)(CellAddr a, const char* text, int* errorPos);
    ErrCode (*labelStore)(CellAddr a, const char* text, char prefix);
    char (*labelPrefix)(CellAddr a);                 // from the alignment or the sheet
    // The entry text of a cell: its length, 0 for a blank cell, -1 when the
    // text cannot be given.
    int (*cellText)(CellAddr a, char* buffer, int size);
    // A number cell's value in scientific form: its length, -1 when none.
    int (*numberScientific)(CellAddr a, char* buffer, int size);
    // The text of a text's value, computed at the cell pointer (the
    // calculate key): 1 done, 0 empty text, -1 not a value or a formula
    // that does not compile (*errorPos: where the compiler stopped).
    int (*evaluateText)(char* text, uint16_t size, int* errorPos);
    // After a typed entry was stored in a cell (rows that follow their
    // fonts fit the new text).
    void (*entryStored)(CellAddr a);
};
void EditLineServicesSet(const EditLineServices& services);
const EditLineServices& EditLineServicesGet();

// Classifies and stores a text: 0 when handled (the outcome is in the
// entry error), -1 when it looked like a formula and did not compile
// (nothing stored; the entry error position says where it stopped) or no
// worksheet is installed.
int EntryStore(CellAddr a, const char* text);
ErrCode EntryErrorTake();
ErrCode EntryError();
int EntryErrorPosition();
// The entry text of a cell for editing: a number whose General text would
// be asterisks comes in scientific form so that storing it again keeps it.
// False when the cell's text cannot be given (the buffer is then empty).
bool CellEntryTextForEdit(CellAddr a, char* buffer, int size);

// ---- The edit line of the worksheet window -------------------------------------

enum class EditLineAnswer {
    NotMine,   // no entry runs and the key starts none
    Used,      // the entry took the key (its text may have changed)
    HandOn,    // the entry finished; the key goes on (it moves the pointer)
};

bool EditLineActive();
const EditRecord& EditLineRecord();
// The main edit record: the cell entry's, which the text prompts share.
EditRecord& MainEditRecord();
// The calculate key in the edit line: the text becomes the text of its
// value (then editing begins); a text that is no value beeps and the cursor
// goes where it stopped. False when nothing was evaluated.
bool EditLineEvaluate();
uint16_t EditLineIndicator();
// The error of the entry as the panel shows it: 0 none, -1 a formula the
// compiler refused (the text stays, the cursor where it stopped), or the
// ErrCode of the last store.
int EditLineErrorShown();
// Ends any entry without storing it.
void EditLineReset();

// ---- References typed by hand ---------------------------------------------------
// The absolute-reference key on the token that ends at the cursor: the
// replacement of a reference (its '$' markers stepped on, written relative
// to base) or of a range name (its leading '$' toggled) in out, with the
// token's place; answers the scanner's token class (0 none, 1 and 2 tokens
// that are not replaced, 4 a reference, 5 a name).
int EditRefTokenRewrite(const EditRecord& r, CellAddr base, char* out, size_t size, int* start, int* length);
// Rewrites the token in the record: true when the key was used (a token
// replaced, or a beep where there is none), false for @function names and
// macro commands.
bool EditRefTokenEdit(EditRecord& r, CellAddr base);
// The name key on a reference that ends at the cursor: when exactly one
// range name of its file covers it, the reference becomes that name (true,
// also when the name would not fit and only beeped); false otherwise.
bool EditRefTokenToName(EditRecord& r);

// ---- The mouse while an entry is typed ------------------------------------------
// A press in the sheet may leave the entry when it points: while pointing,
// or where a reference may follow the cursor (pointing begins then). False
// when the entry must be stored before the press moves the pointer.
bool EditLineClickPoints();
// After the press moved the pointer: the pointed reference follows it.
void EditLinePointFollow();
// A click into window refused while an entry is typed: an entry that
// cannot point takes clicks only into the active sheet window (activeChild)
// and its direct children; pointing entries refuse none.
bool EditLineClickRefused(HWND window, HWND activeChild);
