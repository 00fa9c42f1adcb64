// The document steps of worksheet files: opening a file into sheets of its
// own, combining a file into the current one, saving a file in the family
// its extension asks for, closing it, erasing everything, and the automatic
// names of untitled files.
//
// A save never destroys the file it replaces: it writes a new file beside
// it and puts it in place only when every record, the container part and
// the properties are written. A failed save leaves the old file as it was.
// A failed open leaves nothing of the file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/stream/load.h"

// Events the document steps announce to the event hooks, before and after;
// a before answer of 1 ends the step with success, another nonzero answer
// ends it with that code.
constexpr uint16_t kEventEraseAll = 160;
constexpr uint16_t kEventFileOpen = 28;
constexpr uint16_t kEventFileClose = 368;
constexpr uint16_t kEventFileSave = 384;
constexpr uint16_t kEventCombineCopy = 32;    // add 33, subtract 34
constexpr uint16_t kEventRangeExtract = 40;   // values only 41
// What the listener is handed with each of them.
struct DocEventArgs {
    FileId file = -1;            // the file saved or closed (-1 none)
    const char* name = nullptr;  // the file named by the step
    uint16_t kind = 0;           // combine kind, or 1 for a save with backup
    CellAddr start = kAddrNone;  // the range of an extract or a combine's target
    CellAddr end = kAddrNone;
};

// Opens a worksheet file by name (the default extensions are tried) into
// new sheets behind the open files; an untitled empty file gives way to it.
// password: the typed password of a protected file, or null; it is wiped
// once checked. 0 and *out, 9381 when the file needs a password, 9351 for a
// wrong one, 9350 when it is open already, or the file's error.
ErrCode DocOpenFile(const char* name, char* password, FileId* out);
// What the last successful open could not do without the file failing to
// open: the message of an add-in the file names that could not be loaded
// (the add-in's failure in words is the current error text then), or 0.
ErrCode DocOpenWarning();

struct DocSaveOptions {
    bool backup = false;           // keep the replaced file under the backup extension
    bool formulas = true;          // false: formulas are saved as their values
    char* newPassword = nullptr;   // a new password (wiped once used)
    bool removePassword = false;   // save without the file's password
    uint16_t* warning = nullptr;   // receives 9539 when the format left something out
};
// Saves file n under name (null: its own name). The version follows the
// extension. 0 when the file is saved (a warning goes to options.warning;
// without one it is told to the user at once), or an error with the file
// on disk untouched.
ErrCode DocSaveFile(FileId n, const char* name, const DocSaveOptions& options);

// Writes the range start..end (of one file) to another file named `name`:
// its cells and the settings, counted from the range's first cell, in the
// family the extension asks for. The open file is not changed.
ErrCode DocExtractRange(CellAddr start, CellAddr end, const char* name, const DocSaveOptions& options);
// What the workbook translator writes while a save runs through it: the
// whole file, or an extract's range (its corners, in the program's sheet
// numbering), with formulas or with their values.
struct DocTranslatorArea {
    bool range = false;
    CellAddr start = kAddrNone;
    CellAddr end = kAddrNone;
    bool formulas = true;
};
DocTranslatorArea DocTranslatorAreaGet();

// Saves every changed file; an untitled one gets the first free automatic
// name. automatic: the save of the timer, which skips the files that the
// translator writes.
ErrCode DocSaveAll(bool automatic);

// Combines a file into the file holding `target`, its start at `target`:
// copy, add or subtract. range: a range of the source ("A:A1..B3") or the
// name of one of its named ranges; null for the whole file.
ErrCode DocCombineFile(const char* name, WsCombineKind kind, const char* range, CellAddr target);

// Looks up a named range of a file without loading it: 0 with the corners
// (in the file's own numbering), 9538 when the file has no such name.
ErrCode DocFindNamedRange(const char* name, const char* rangeName, CellAddr* start, CellAddr* end);

// A new file made from a template: the template's contents under the
// first free automatic name, so that saving the new file never writes over
// the template. 0 and *out, or the template's error (nothing is left open).
ErrCode DocNewFromTemplate(const char* name, FileId* out);
// One document-information text of a file that is not open (kind 0
// comments, 1 title ...): empty for a file without one, a file that cannot
// be read, or one that needs a password.
std::string DocInfoTextOfFile(const char* name, uint16_t kind);

// Closes file n; closing the only open file erases everything.
ErrCode DocCloseFile(FileId n);
// Erases every file and leaves one new untitled file.
ErrCode WorksheetEraseAll();

// The open file of a name (the default extensions are tried, then the name
// without its extension): 0 and *out, or 9238 (also for an empty name).
ErrCode FileFindOpenByName(const char* name, FileId* out);

// The first automatic name FILE0001..FILE9999 that neither exists nor is
// an open file's, in the default directory with the extension given (null:
// the program's own). 0 with the whole path in out, or 9238 when every
// name is taken.
ErrCode MakeUniqueNameWithExt(char* out, size_t size, const char* ext);
