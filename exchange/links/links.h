// Links of the open files to items of other programs. A link ties a range
// of a worksheet (its target) to an item (application, topic, item) so that
// the target follows the item's value. The links of all open files hang
// under one record per partner (application and topic, shared by every
// file); each item keeps its link name, item text and format, and marks its
// target and optional macro range by hidden range names of its file, so
// that inserts, deletes and moves carry them along as they carry any name.
// A target's first cell holds the link formula that names the item.
//
// Every change writes its undo record first (created, deleted, target set,
// target removed); a file keeps its links in two record kinds of its own
// (an item; its target), rewritten whole by every save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"

// A link name holds at most this many characters; the partner texts are
// kept in the Windows character set within these bounds.
constexpr size_t kLinkNameMax = 15;
constexpr size_t kLinkApplicationMax = 50;
constexpr size_t kLinkTopicMax = 256;
constexpr size_t kLinkFormulaMax = 510;

// Undo record types.
constexpr uint16_t kUndoLinkTargetSet = 85;
constexpr uint16_t kUndoLinkTargetRemoved = 86;
constexpr uint16_t kUndoLinkDeleted = 87;
constexpr uint16_t kUndoLinkCreated = 88;

// Item flags.
constexpr uint8_t kLinkLastRequestFailed = 0x01;
constexpr uint8_t kLinkMacroSet = 0x02;
constexpr uint8_t kLinkMacroValid = 0x04;
constexpr uint8_t kLinkTargetSet = 0x08;
constexpr uint8_t kLinkTargetValid = 0x10;
constexpr uint8_t kLinkDeleteOnEntry = 0x20;
constexpr uint8_t kLinkPasteAsItStands = 0x40;
// Item options.
constexpr uint16_t kLinkManual = 0x0001;
// Paste flags: arriving data replaces the contents.
constexpr uint16_t kLinkPasteContents = 0x0001;

struct LinkItem {
    uint16_t id = 0;
    // The file's own mark, which follows it when other files close and
    // lets its links go with its record.
    uint32_t fileKey = 0;
    std::string name;
    std::string item;
    std::string format;   // "" for text
    uint16_t options = 0;
    uint16_t pasteFlags = 0;
    uint8_t flags = 0;
    std::string captured;   // the last text received
};

struct LinkConv {
    std::string application;
    std::string topic;
    bool command = false;   // opened by a macro command: never found by the link lookups
    bool connectFailed = false;
    std::vector<std::unique_ptr<LinkItem>> items;
};

// Start-up: registers the undo replays and the file records' slots.
void LinksInit();
// Forgets every link (tests, shut-down).
void LinksReset();

// The link formula of an item over a target of rows x columns x sheets
// (1 x 1 x 1: one cell) in a format ("" or the text format's name: text).
// 9556 when application, topic or item holds a double quote (a formula
// string cannot hold one) or when the formula would pass 510 bytes: an
// item cut to fit would no longer match its link.
ErrCode LinkFormulaText(const std::string& application, const std::string& topic, const std::string& item,
                        const std::string& format, int rows, int columns, int sheets, std::string* out);
// True when the cell holds a link formula (once).
bool LinkFormulaIs(CellAddr cell);

// Creates a link item of a file: the checks (a name taken or longer than 15
// characters 9561; an empty partner text or one naming this program 9556,
// as above for a double quote), a new id, the macro range's hidden name
// when a source range is given, undo; the item starts unconnected. An
// empty name gets a new one. 9218 when memory is short.
ErrCode LinkCreate(const std::string& name, const std::string& application, const std::string& topic,
                   const std::string& item, const std::string& format, FileId file, const RangeRecord* macro,
                   LinkItem** out);
// Gives a link its target in its file: 9561 unknown, 9580 a target already
// or one that meets another link's target, 9284 a protected cell. The
// target's hidden name is defined and, with writeFormula, the link formula
// written into its first cell.
ErrCode LinkTargetAssign(const std::string& name, FileId file, const RangeRecord& target, bool writeFormula);
// Removes a link's target (9561 unknown, 9589 none); the target's cells
// keep what they hold.
ErrCode LinkTargetRemoveByName(const std::string& name, FileId file);
// Deletes a link with its target and macro names (9561 unknown).
ErrCode LinkDeleteByName(const std::string& name, FileId file);
// A link over a target made in one step (Paste Link and the link command):
// the target is the range given, or the cell pointer's cell; the link
// formula goes into its first cell. explicitTarget: data arriving later is
// pasted into the target as it stands.
ErrCode LinkCreateAt(const std::string& name, const std::string& application, const std::string& topic,
                     const std::string& item, const std::string& format, const RangeRecord& target,
                     bool explicitTarget, LinkItem** out);

// The open file whose sheet holds the item's target (-1 when it is not open).
FileId LinkItemFile(const LinkItem& item);

// A link formula was evaluated in a cell: the link of the cell's file whose
// target holds the cell stays when it names the same item (and format,
// when one is given) and is asked for its value; otherwise it goes (its
// name passes on) and a link is made over the cell, or over the block of
// the formula's dimensions from it. *existing tells which.
ErrCode LinkFromFormula(const std::string& application, const std::string& topic, const std::string& item,
                        const std::string* format, CellAddr cell, int rows, int columns, int sheets,
                        LinkItem** out, bool* existing);
// The link @function: its n arguments on the value stack (application,
// topic, item[, format[, rows, columns, sheets]]) give way to the text last
// received, or NA while none was; ERR for arguments that name no link.
void LinkDataFunction(int n, CellAddr at);

// Look-ups (command conversations are skipped).
LinkItem* LinkFindItem(const std::string& name, FileId file, LinkConv** conv = nullptr);
LinkItem* LinkItemById(uint16_t id, FileId file, LinkConv** conv = nullptr);
LinkConv* LinkConvFind(const std::string& application, const std::string& topic, bool command);
// The smallest id from 1 up and the first free "<text 3392>n" name.
uint16_t LinkNewId(FileId file);
std::string LinkNameNew(FileId file);
// The hidden name of an item's target ('D') or macro range ('M').
std::string LinkHiddenName(uint16_t id, char letter);
// The target range as its hidden name has it now; false when none.
bool LinkTargetRange(const LinkItem& item, RangeRecord* out);
// Asks the partner for the item's value now. Until the conversation with
// other programs exists no partner answers: 9554, and the link stays.
ErrCode LinkItemUpdate(LinkItem* item);

// A cut of the range would take part of a link's target (the link could
// follow neither the cells that go nor those that stay): 9479; 0 when it
// takes no target or whole ones.
ErrCode LinksCutOverlap(const RangeRecord& ordered);

// The links of a file: every item, in list order.
std::vector<LinkItem*> LinksOfFile(FileId file);
// The file's records (tag word first), and one record read at open: 9236
// for a bad length, a text past the record, an id in use or a target of an
// unknown item.
ErrCode LinksFileRecords(FileId file, std::vector<std::vector<uint8_t>>* out);
ErrCode LinkRecordRead(FileId file, const uint8_t* data, uint16_t length);

// The link command of the macro commands (flags 528): a link at the target
// to application, topic and item in the named format.
ErrCode LinkCommandCreate(const RangeRecord& target, const char* application, const char* topic, const char* item,
                          const char* format, bool picture);
