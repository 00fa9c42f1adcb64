/*
 * Keeps a name and a tab colour for each of 256 sheets in one static table and finds sheets by
 * name for open files, linked files and the reference parser. A name or colour is set in a fixed
 * order: check the input, record the old value for undo, change the table, mark the sheet as
 * changed. Undo replays unpack the bytes that the record functions pack and write the table
 * directly, so both sides must agree on the layout. The highest used sheet is refreshed with the
 * table and bounds searches that are not tied to a file.
 */
#include "model/names/sheetnames.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/addr.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"

namespace {

constexpr uint16_t kUndoSheetName = 61;
constexpr uint16_t kUndoTabColor = 101;
constexpr size_t kSheetNameMax = 15;
constexpr int kSheets = 256;

// Copying an entry copies only the name pointer, so code that moves an entry must empty the
// source, and code that drops one must free the name first.
struct Extras {
    char* name = nullptr;  // malloc'd
    uint16_t colour = 0;
};

struct State {
    Extras sheets[kSheets];
    int highest = -1;
    bool undoSuppressed = false;
};

State& S() {
    static State s;
    return s;
}

bool HasExtras(int sheet) { return S().sheets[sheet].name || S().sheets[sheet].colour; }

// Call after the sheet's entry was written. Emptying an entry matters only when it was the
// highest; the walk then goes down to the next filled one. With entries on 2 and 7, emptying 7
// gives 2, and emptying 2 as well gives -1.
void HighestFollow(int sheet) {
    State& s = S();
    if (HasExtras(sheet)) {
        if (sheet > s.highest) s.highest = sheet;
        return;
    }
    if (sheet != s.highest) return;
    while (s.highest >= 0 && !HasExtras(s.highest)) --s.highest;
}

bool Recording() { return !S().undoSuppressed && UndoIsRecording(); }

// The name as the sheet's entry keeps it; a null text clears it.
void PutName(int sheet, const char* text) {
    Extras& e = S().sheets[sheet];
    std::free(e.name);
    e.name = text && *text ? strdup(text) : nullptr;
    HighestFollow(sheet);
}

void PutColour(int sheet, uint16_t colour) {
    S().sheets[sheet].colour = colour;
    HighestFollow(sheet);
}

bool IsDelimiter(char c) { return c == ':' || (c != '\0' && CharIsRefTerminator(c)); }

// The sheet letters of a text that is nothing else (A..IV); -1 otherwise.
int SheetLetters(const char* text) {
    const char* p = text;
    int v = ColumnLettersParse(&p);
    return v >= 0 && *p == '\0' ? v : -1;
}

// Sheet letters give -1 here, so only names that sheets carry are found. SheetFindByName counts
// from the file's first sheet, and the result is turned back into a program-wide number: index 2
// in a file starting at sheet 10 gives 12. For a link the index within the linked file is
// returned.
int LookupForParser(int16_t fileId, const char* name, size_t length) {
    std::string text(name, length);
    if (LinkIdIsLink(fileId)) return SheetLetters(text.c_str()) >= 0 ? -1 : SheetFindByName(text.c_str(), fileId);
    int first = fileId >= 0 ? FileFirstSheet(fileId) : 0;
    int found = SheetFindByName(text.c_str(), fileId);
    if (found < 0 || SheetLetters(text.c_str()) >= 0) return -1;
    return fileId >= 0 ? found + (first < 0 ? 0 : first) : found;
}

void ApplyName(void* payload, uint16_t size) {
    // Two bytes of sheet number, low byte first, and at least the name's end mark. An empty name
    // clears the entry, which restores a sheet that had none.
    if (size < 3) return;
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    int sheet = p[0] | (p[1] << 8);
    if (sheet >= kSheets) return;
    PutName(sheet, reinterpret_cast<const char*>(p + 2));
    SheetChangedBitSet(sheet);
    SheetBitSet(sheet);   // the file has a change to save
}

void ApplyColour(void* payload, uint16_t size) {
    if (size < 4) return;
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    int sheet = p[0] | (p[1] << 8);
    if (sheet >= kSheets) return;
    PutColour(sheet, static_cast<uint16_t>(p[2] | (p[3] << 8)));
    SheetChangedBitSet(sheet);
    SheetBitSet(sheet);   // the file has a change to save
}

// Reads the old name from the table, so it must run before PutName. Sheet 3 named Q1 packs into
// five bytes: 3, 0, Q, 1, 0. Not recording counts as success; any other error makes SheetNameSet
// stop with the name unchanged.
ErrCode RecordName(int sheet) {
    if (!Recording()) return kErrOk;
    const char* old = S().sheets[sheet].name;
    std::string t = old ? old : "";
    std::string payload;
    payload += static_cast<char>(sheet & 0xFF);
    payload += static_cast<char>(sheet >> 8);
    payload += t;
    payload += '\0';
    ErrCode e = UndoRecordBytes(kUndoSheetName, payload.data(), static_cast<uint16_t>(payload.size()));
    return e == kErrUndoNotRecording ? kErrOk : e;
}

ErrCode RecordColour(int sheet) {
    if (!Recording()) return kErrOk;
    uint16_t c = S().sheets[sheet].colour;
    uint8_t payload[4] = {static_cast<uint8_t>(sheet), static_cast<uint8_t>(sheet >> 8), static_cast<uint8_t>(c),
                          static_cast<uint8_t>(c >> 8)};
    ErrCode e = UndoRecordBytes(kUndoTabColor, payload, sizeof payload);
    return e == kErrUndoNotRecording ? kErrOk : e;
}

bool ValidSheet(int sheet) { return sheet >= 0 && sheet < kSheets; }

}  // namespace

ErrCode SheetNameSet(int sheet, const char* text) {
    if (!ValidSheet(sheet)) return kErrBadRef;
    if (!text) text = "";
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    if (n > kSheetNameMax) return kErrFileTooLong;
    if (n > 0) {
        if (text[0] == '@' || text[0] == '!' || text[0] == '$') return kErrSheetNameBad;
        for (size_t i = 0; i < n; ++i) {
            if (IsDelimiter(text[i])) return kErrSheetNameBad;
        }
        // A name that reads as a cell, or as sheet letters, would change
        // what references say.
        if (AddrTextIsCell(text) || SheetLetters(text) >= 0) return kErrSheetNameBad;
    }
    if (ErrCode e = RecordName(sheet)) return e;
    PutName(sheet, text);
    SheetChangedBitSet(sheet);
    SheetBitSet(sheet);   // the file has a change to save
    return kErrOk;
}

// The pointer is the table's own storage: the caller must not free it, and it goes stale once that
// name is replaced or cleared.
const char* SheetNameGet(int sheet) { return ValidSheet(sheet) ? S().sheets[sheet].name : nullptr; }

int SheetFindByName(const char* text, int16_t file) {
    if (!text) return -1;
    while (*text == ' ') ++text;
    if (!*text) return -1;
    int first = 0, last = S().highest;
    if (file >= 0) {
        if (!FileSheetRange(file, &first, &last)) return -1;
    } else if (LinkIdIsLink(file)) {
        // A linked file's sheets by the names its cached copy keeps.
        int letters = SheetLetters(text);
        // Letters need no cached names, so they are answered before the copy is asked and no names
        // are loaded for them.
        if (letters >= 0) return letters;
        // A copy that knows no sheets yet reads the file's names first; the
        // walk stops at the last sheet the copy knows (each sheet without a
        // name there makes it read the names again).
        int lastSheet = -1;
        LinkSheetRange(file, &lastSheet);
        if (lastSheet < 0) {
            LinkNamesLoad(file);
            LinkSheetRange(file, &lastSheet);
        }
        for (int i = 0; i <= lastSheet && i < kSheets; ++i) {
            const char* n = LinkSheetName(static_cast<uint8_t>(i), file);
            if (n && *n && TmbcsCompareNoCase(n, text) == 0) return i;
        }
        return -1;
    }
    int letters = SheetLetters(text);
    if (letters >= 0) {
        // In a file on sheets 10 to 12, D is index 3, and 10 + 3 lies past 12, so nothing is
        // found.
        if (file >= 0 && first + letters > last) return -1;
        return letters;
    }
    // If two sheets carry the same name, the lower one is found.
    for (int s = first; s <= last && s < kSheets; ++s) {
        const char* n = S().sheets[s].name;
        if (n && TmbcsCompareNoCase(n, text) == 0) return file >= 0 ? s - first : s;
    }
    return -1;
}

ErrCode SheetTabColorSet(int sheet, uint16_t colour) {
    if (!ValidSheet(sheet)) return kErrBadRef;
    if (ErrCode e = RecordColour(sheet)) return e;
    PutColour(sheet, colour);
    SheetChangedBitSet(sheet);
    SheetBitSet(sheet);   // the file has a change to save
    return kErrOk;
}

uint16_t SheetTabColor(int sheet) { return ValidSheet(sheet) ? S().sheets[sheet].colour : 0; }

// Writes no undo record and does not mark the sheet as changed.
void SheetExtrasClear(int sheet) {
    if (!ValidSheet(sheet)) return;
    PutColour(sheet, 0);
    PutName(sheet, nullptr);
}

void SheetExtrasShift(int start, int count) {
    State& s = S();
    if (start < 0 || start >= kSheets || count == 0) return;
    if (count > 0) {
        // The sheets pushed past the last number lose what they had.
        for (int i = kSheets - count; i < kSheets; ++i) {
            if (i >= start && i >= 0) {
                std::free(s.sheets[i].name);
                s.sheets[i] = Extras{};
            }
        }
        // Runs from the top down so that each entry is moved before its place is filled. With
        // start 3 and count 2, 255 takes 253 and so on until 5 takes 3, which leaves 3 and 4
        // empty.
        for (int i = kSheets - 1; i >= start + count; --i) {
            s.sheets[i] = s.sheets[i - count];
            s.sheets[i - count] = Extras{};
        }
    } else {
        int n = -count;
        for (int i = start; i < start + n && i < kSheets; ++i) {
            std::free(s.sheets[i].name);
            s.sheets[i] = Extras{};
        }
        // Runs upwards for the same reason: with start 3 and two sheets removed, 3 takes 5, then 4
        // takes 6, and 254 and 255 end up empty.
        for (int i = start; i + n < kSheets; ++i) {
            s.sheets[i] = s.sheets[i + n];
            s.sheets[i + n] = Extras{};
        }
    }
    // Many entries moved at once, so the highest is searched again from the last sheet;
    // HighestFollow handles a change to one sheet only.
    s.highest = kSheets - 1;
    while (s.highest >= 0 && !HasExtras(s.highest)) --s.highest;
}

int SheetExtrasHighest() { return S().highest; }

// A plain flag, not a count: the first call with false ends the suppression, however many calls
// with true came before.
void SheetNameUndoSuppress(bool suppress) { S().undoSuppressed = suppress; }

void SheetNamesUndoRegister() {
    UndoRegisterType(kUndoSheetName, ApplyName);
    UndoRegisterType(kUndoTabColor, ApplyColour);
}

void SheetNamesReset() {
    State& s = S();
    for (Extras& e : s.sheets) {
        std::free(e.name);
        e = Extras{};
    }
    s.highest = -1;
}

void SheetNamesInstall() {
    AddrSetSheetNameLookup(LookupForParser);
    AddrSetSheetNameText(SheetNameGet);
}
