// The user's operations on range names: create, delete, undefine and reset
// names, set and delete notes, name cells from the labels beside them,
// write the table of names into the sheet, the lists behind the name
// dialogs and a name's value for macros. Each command runs between its
// event's before and after notifications and answers 0 or a message number;
// the first error stops it, and what it changed before is rolled back by
// the command's undo mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/cells/cellheap.h"

// Events of the commands.
constexpr uint16_t kEventNameCreate = 96;
constexpr uint16_t kEventNameDelete = 104;
constexpr uint16_t kEventNameUndefine = 105;
constexpr uint16_t kEventNameReset = 112;
constexpr uint16_t kEventNoteCreate = 120;
constexpr uint16_t kEventNoteDelete = 90;
constexpr uint16_t kEventNoteReset = 113;
constexpr uint16_t kEventLabelsDown = 84;
constexpr uint16_t kEventLabelsLeft = 85;
constexpr uint16_t kEventLabelsRight = 86;
constexpr uint16_t kEventLabelsUp = 87;

// Names `reference` (a range node) with the text in the file of its start.
// 9322 a file prefix, 9333 more than 15 bytes, 9313 no range, 9484 a
// collection, 9361 a file that may not be changed.
ErrCode RangeNameCreateCmd(const char* text, FarAddr reference);
// The same with the reference given as text, read in the current file.
ErrCode RangeNameCreateCmdText(const char* text, const char* reference);
ErrCode RangeNameDeleteCmd(const char* text);
ErrCode RangeNameUndefineCmd(const char* text);
// Deletes every user name of the current file.
ErrCode RangeNameResetCmd();

// The name the note commands work on (a name of a file).
void RangeNameCmdContext(const char* text, int16_t file);
ErrCode RangeNameNoteCreateCmd(const char* note);
ErrCode RangeNameNoteDeleteCmd();
ErrCode RangeNameNoteResetCmd();

// Names the neighbour (one row down for event 84, one column left 85,
// right 86, up 87) of every label of the range with the label's text.
ErrCode RangeNameLabelsCmd(const RangeRecord& labels, uint16_t event);

// The table of names from `start` down: name, range and (columns 3) note,
// one row each, then a row of blanks. 9305 when it runs past the last row.
ErrCode RangeNameTableWrite(CellAddr start, int columns);

// One line of a name list.
enum RangeNameItemKind : uint16_t { kItemName = 0, kItemFile = 1, kItemChart = 2, kItemEmpty = 3 };
struct RangeNameItem {
    std::string text;       // the name (at most 17 bytes shown)
    uint16_t kind = kItemName;
    FarAddr node = 0;       // a name's node
    int16_t file = -1;      // an open file's number
};
// Options of the lists.
constexpr uint16_t kListWithNotes = 1;     // also names that only carry a note
constexpr uint16_t kListCollectionsOnly = 2;
constexpr uint16_t kListRangesOnly = 4;
constexpr uint16_t kListOtherFiles = 8;    // one line for each other open file
ErrCode RangeNameListBuild(std::vector<RangeNameItem>* list, uint16_t options);
// What a line shows beside the name: the range, or the file's name.
std::string RangeNameItemText(const RangeNameItem& item);

// A command setting that holds a range name (a hidden name of the edit
// line's settings) is reached through these slots, which the edit line
// installs; empty slots answer 0.
struct RangeNameSettingHooks {
    ErrCode (*drop)() = nullptr;              // the setting holds no range
    ErrCode (*link)(FarAddr name) = nullptr;  // the setting stands for the name
};
void RangeNameSetSettingHooks(const RangeNameSettingHooks& hooks);
// Checks (and unless checkOnly applies) a text typed where a range name is
// expected: -1 a name was found (*found; in apply mode the setting links to
// it and the link's answer comes back), 2 a file prefix alone naming an
// open file (-1 a closed one), 0 a collection, or 9304, 9333, 9248.
int RangeNameTextCheckFor(const char* text, bool checkOnly, bool mustExist, FarAddr* found = nullptr);

// The commands' lookup of a name for add-ins: 9248 where the commands say
// 9305; the note of the name found last, copied (its length).
ErrCode RangeNameFindForAddin(const char* text, FarAddr* out);
size_t RangeNameNoteCopy(char* buffer, size_t size);

// Pushes the name's text, its range text and, when asked, its note (a
// blank when it has none) as strings.
ErrCode RangeNameValuePush(bool withNote, FarAddr name);
