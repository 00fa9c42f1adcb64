/*
 * Carries out the commands on range names and the lookups behind dialogs, macros and add-ins. A
 * command runs its body through Bracketed, which takes an undo mark, and the body finds the name,
 * checks that its file may be changed and then calls the range-name functions. Commands that touch
 * many names first collect the nodes in a walk and change them afterwards. The note commands work
 * on a name set beforehand with RangeNameCmdContext, and RangeNameNoteCopy on the one
 * RangeNameFindForAddin found last. Both are kept in one static Context.
 */
#include "model/names/namecmds.h"

#include <cstring>

#include "calc/engine/valstack.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/structure/bracket.h"

namespace {

// A command between its event's notifications; what it changed before an
// error is taken back.
template <typename Fn>
ErrCode Bracketed(uint16_t event, const void* args, Fn body) {
    return EventBracketed(event, args, [&]() -> ErrCode {
        // The mark is taken before the body runs, so a rollback reaches back to the command's own
        // first change and no further.
        void* mark = UndoHead();
        ErrCode err = body();
        // Without undo recording there is nothing to roll back to, and steps made before the error
        // stay.
        if (err && UndoIsRecording()) UndoRollBackTo(mark);
        return err;
    });
}

// When no file is current, the file that owns sheet 0 is used.
int16_t CurrentFile() {
    int16_t f = FileCurrent();
    return f < 0 ? FileOfSheet(0) : f;
}

// A negative file number passes as writable, so this check alone does not prove that there is a
// file.
ErrCode Writable(int16_t file) { return file >= 0 && FileIsLocked(file) ? kErrFileSealed : kErrOk; }

// The name a command names: "$" and "!" as a reference would have them.
ErrCode FindForCommand(const char* text, FarAddr* out) {
    if (!text) return kErrBadRef;
    while (*text == ' ') ++text;
    // At most one "!" and then one "$" are dropped, in that order: "  !$SALES" looks up SALES,
    // while "$!SALES" looks up "!SALES".
    if (*text == '!') ++text;
    if (*text == '$') ++text;
    FarAddr n = RangeNameFind(text, CurrentFile());
    if (!n) return kErrBadRef;
    *out = n;
    return kErrOk;
}

// The note commands' name is kept as text and looked up at each use, so a name deleted in the
// meantime is simply not found. lastFound is a node and has to be checked before use.
struct Context {
    std::string text;
    int16_t file = -1;
    FarAddr lastFound = 0;  // the name the add-ins' lookup found last
};
Context& Ctx() {
    static Context c;
    return c;
}

FarAddr ContextName() { return Ctx().text.empty() ? 0 : RangeNameFind(Ctx().text.c_str(), Ctx().file); }

ErrCode DeleteName(FarAddr n) {
    // The note goes first; if that fails, the name itself is left in place.
    if (RangeNameNoteText(n)) {
        if (ErrCode e = RangeNameSetNote(n, nullptr)) return e;
    }
    return RangeNameDelete(n);
}

// The name text a label gives: at most 15 bytes, cut at a character.
std::string LabelName(const char* label) {
    size_t n = std::strlen(label);
    if (n <= kRangeNameUserMax) return label;
    // A character that straddles the limit is dropped whole, so the name may be shorter than the
    // limit but never ends in half a character.
    const char* cut = TmbcsCharStart(label, label + kRangeNameUserMax);
    return std::string(label, static_cast<size_t>(cut - label));
}

std::string RangeText(FarAddr name, int16_t file) {
    // A collection has no single range, so it is asked for its own text first. A name whose range
    // cannot be had gives an empty text.
    if (RangeNameKind(name) == kNodeCollection) return RangeNameCollectionText(name);
    RangeRecord r;
    if (RangeNameRange(name, &r)) return std::string();
    char buf[400];
    RangeFormatText(r, kAddrNone, file, buf, sizeof buf, 0);
    return buf;
}

}  // namespace

namespace {

// Takes the outcome of resolving the reference instead of failing earlier, so a bad reference
// still runs inside the event bracket. Faults in the text are reported before faults in the
// reference, and r is read only once resolved is known to be 0.
ErrCode CreateFromRange(const char* text, ErrCode resolved, const RangeRecord& r) {
    return Bracketed(kEventNameCreate, text, [&]() -> ErrCode {
        if (!text || !*text) return kErrBadRef;
        if (text[0] == '<' && text[1] == '<') return kErrNameWithPrefix;
        if (std::strlen(text) > kRangeNameUserMax) return kErrFileTooLong;
        // A collection keeps its own message; any other failure to resolve becomes kErrNotARange.
        if (resolved == kErrCollection) return resolved;
        if (resolved) return kErrNotARange;
        if (ErrCode w = Writable(FileOfSheet(AddrSheet(r.start)))) return w;
        // Of the reference's flags only kAssignRangeForm is passed on. kAssignRedefine lets a name
        // that already exists take the new range.
        uint8_t flags = static_cast<uint8_t>(kAssignRedefine | (r.flags & kAssignRangeForm));
        return RangeNameAssign(text, r.start, r.end, flags);
    });
}

}  // namespace

ErrCode RangeNameCreateCmd(const char* text, FarAddr reference) {
    RangeRecord r;
    ErrCode e = RefNodeToRange(reference, &r, kResolveNoLinked);
    return CreateFromRange(text, e, r);
}

ErrCode RangeNameCreateCmdText(const char* text, const char* reference) {
    RangeRecord r;
    // The error is held back here, because a collection's name also fails to resolve and deserves
    // its own message. The lookup below is made only after such a failure and not for a null
    // reference.
    ErrCode e = RefParseAndResolve(reference, CurrentFile(), &r, 0);
    // A collection names ranges, but is none.
    FarAddr named = e && reference ? RangeNameFind(reference, CurrentFile()) : 0;
    if (named && RangeNameKind(named) == kNodeCollection) e = kErrCollection;
    return CreateFromRange(text, e, r);
}

ErrCode RangeNameDeleteCmd(const char* text) {
    return Bracketed(kEventNameDelete, text, [&]() -> ErrCode {
        FarAddr n = 0;
        if (ErrCode e = FindForCommand(text, &n)) return e;
        // The lock that counts is that of the file owning the name.
        if (ErrCode w = Writable(RangeNameOwner(n))) return w;
        return DeleteName(n);
    });
}

ErrCode RangeNameUndefineCmd(const char* text) {
    return Bracketed(kEventNameUndefine, text, [&]() -> ErrCode {
        FarAddr n = 0;
        if (ErrCode e = FindForCommand(text, &n)) return e;
        if (ErrCode w = Writable(RangeNameOwner(n))) return w;
        return RangeNameUndefine(n);
    });
}

ErrCode RangeNameResetCmd() {
    return Bracketed(kEventNameReset, nullptr, []() -> ErrCode {
        int16_t file = CurrentFile();
        if (ErrCode w = Writable(file)) return w;
        // The nodes are gathered first, since deleting inside the walk would change the very thing
        // being walked.
        std::vector<FarAddr> names;
        RangeNameWalk(file, [](FarAddr n, void* c) {
            // Only nodes of kind kNodeName are taken; collections and undefined names stay.
            if (RangeNameKind(n) == kNodeName) static_cast<std::vector<FarAddr>*>(c)->push_back(n);
            return 0;
        }, &names);
        for (FarAddr n : names) {
            if (ErrCode e = DeleteName(n)) return e;
        }
        return kErrOk;
    });
}

void RangeNameCmdContext(const char* text, int16_t file) {
    // The text is copied, so the caller's buffer need not last. A null text clears the context,
    // and the note commands then answer kErrBadRef.
    Ctx().text = text ? text : "";
    Ctx().file = file;
}

ErrCode RangeNameNoteCreateCmd(const char* note) {
    return Bracketed(kEventNoteCreate, note, [&]() -> ErrCode {
        FarAddr n = ContextName();
        if (!n) return kErrBadRef;
        // A null or empty note removes the note the name has.
        return RangeNameSetNote(n, note && *note ? note : nullptr);
    });
}

ErrCode RangeNameNoteDeleteCmd() {
    return Bracketed(kEventNoteDelete, nullptr, []() -> ErrCode {
        FarAddr n = ContextName();
        if (!n) return kErrBadRef;
        return RangeNameSetNote(n, nullptr);
    });
}

ErrCode RangeNameNoteResetCmd() {
    return Bracketed(kEventNoteReset, nullptr, []() -> ErrCode {
        std::vector<FarAddr> names;
        RangeNameWalk(CurrentFile(), [](FarAddr n, void* c) {
            // Any kind of node that carries a note is taken here, unlike the name reset, which
            // goes by kind.
            if (RangeNameNoteText(n)) static_cast<std::vector<FarAddr>*>(c)->push_back(n);
            return 0;
        }, &names);
        for (FarAddr n : names) {
            if (ErrCode e = RangeNameSetNote(n, nullptr)) return e;
        }
        return kErrOk;
    });
}

ErrCode RangeNameLabelsCmd(const RangeRecord& labels, uint16_t event) {
    return Bracketed(event, &labels, [&]() -> ErrCode {
        if (labels.start == kAddrNone) return kErrLabelsNotRange;
        RangeRecord r = labels;
        if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
        // The event picks the step from label to named cell. With kEventLabelsRight a label in
        // column 1, row 4 names column 2, row 4.
        int dc = event == kEventLabelsLeft ? -1 : event == kEventLabelsRight ? 1 : 0;
        int dr = event == kEventLabelsDown ? 1 : event == kEventLabelsUp ? -1 : 0;
        RangeIter it;
        RangeIterInitCorners(r.start, r.end, 0x800, 0, &it);
        while (RangeIterNext(&it)) {
            const char* label = TextCellAt(it.current);
            // Cells without text, or with an empty one, are passed over and are no error.
            if (!label || !*label) continue;
            int column = AddrColumn(it.current) + dc;
            int row = AddrRow(it.current) + dr;
            // Neighbours beyond the sheet's edges are passed over.
            if (column < 0 || column > kMaxColumn || row < 0 || row > kMaxRow) continue;
            // This comes after the edge check, so a label with "<<" whose neighbour is off the
            // sheet does not stop the command. One that does stop it takes back the names already
            // given.
            if (label[0] == '<' && label[1] == '<') return kErrNameWithPrefix;
            std::string name = LabelName(label);
            int16_t file = FileOfSheet(AddrSheet(it.current));
            FarAddr existing = RangeNameFind(name.c_str(), file);
            // An ordinary name of the same text is redefined, but a collection is not overwritten.
            // Of two labels that shorten to the same name, the later one decides the cell.
            if (existing && RangeNameKind(existing) == kNodeCollection) return kErrCollection;
            CellAddr target = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), AddrSheet(it.current));
            if (ErrCode e = RangeNameAssign(name.c_str(), target, target, kAssignRedefine | kAssignRangeForm)) return e;
        }
        return kErrOk;
    });
}

ErrCode RangeNameTableWrite(CellAddr start, int columns) {
    std::vector<RangeNameItem> items;
    if (ErrCode e = RangeNameListBuild(&items, columns == 3 ? kListWithNotes : 0)) return e;
    uint32_t row = AddrRow(start);
    uint32_t column = AddrColumn(start);
    uint32_t sheet = AddrSheet(start);
    // The width is checked before any cell is written. Three columns starting in column 253 end in
    // 255; starting in 254 they would need 256.
    if (column + static_cast<uint32_t>(columns) - 1 > kMaxColumn) return kErrBadRef;
    auto store = [&](uint32_t c, const std::string& text) -> ErrCode {
        CellAddr a = AddrMake(column + c, row, sheet);
        // An empty text erases the cell, so nothing old shows through in the note column or in the
        // closing row.
        if (text.empty()) return CellErase(a);
        return CellStoreText(a, text.c_str(), '\'');
    };
    // The loop runs one step past the last item to write the closing row of blanks, so n names
    // need n + 1 rows and the row check covers that row too.
    for (size_t i = 0; i <= items.size(); ++i) {
        if (row > kMaxRow) return kErrBadRef;
        bool blank = i == items.size();
        const char* note = blank ? nullptr : RangeNameNoteText(items[i].node);
        std::string texts[3] = {blank ? "" : items[i].text, blank ? "" : RangeNameItemText(items[i]),
                                note ? note : ""};
        // texts has three entries, so columns must not be more than 3.
        for (int c = 0; c < columns; ++c) {
            if (ErrCode e = store(static_cast<uint32_t>(c), texts[c])) return e;
        }
        ++row;
    }
    return kErrOk;
}

ErrCode RangeNameListBuild(std::vector<RangeNameItem>* list, uint16_t options) {
    list->clear();
    // The walk's callback captures nothing and gets a single pointer, so the list and the options
    // travel together in this struct.
    struct Walk {
        std::vector<RangeNameItem>* list;
        uint16_t options;
    } w{list, options};
    RangeNameWalk(CurrentFile(), [](FarAddr n, void* c) {
        Walk* x = static_cast<Walk*>(c);
        uint8_t kind = RangeNameKind(n);
        bool user = kind == kNodeName || kind == kNodeCollection;
        if (x->options & kListCollectionsOnly) user = kind == kNodeCollection;
        // Set together with kListCollectionsOnly, this option wins, as it is applied last.
        if (x->options & kListRangesOnly) user = kind == kNodeName;
        // A note overrides the kind filter: with kListRangesOnly and kListWithNotes, a collection
        // that has a note is still listed.
        if (!user && !((x->options & kListWithNotes) && RangeNameNoteText(n))) return 0;
        RangeNameItem item;
        item.text = RangeNameText(n);
        item.node = n;
        item.file = RangeNameOwner(n);
        x->list->push_back(item);
        return 0;
    }, &w);
    if (options & kListOtherFiles) {
        int16_t current = CurrentFile();
        for (int i = 0; i < FileCount(); ++i) {
            int16_t f = FileNumberAt(i);
            if (f == current) continue;
            RangeNameItem item;
            item.kind = kItemFile;
            item.file = f;
            std::string path = FileGetPath(f);
            item.text = path.substr(0, 17);
            list->push_back(item);
        }
    }
    return kErrOk;
}

std::string RangeNameItemText(const RangeNameItem& item) {
    switch (item.kind) {
    case kItemName:
        return RangeText(item.node, item.file);
    case kItemFile: {
        std::string path = FileGetPath(item.file);
        // The path is cut at kFilePrefixMax here, while the item's own text was cut at 17 bytes.
        return path.substr(0, kFilePrefixMax);
    }
    default:
        return std::string();
    }
}

// Pushes two values, or three with the note, in the order name, range, note. A node that is no
// name pushes nothing.
ErrCode RangeNameValuePush(bool withNote, FarAddr name) {
    if (!RefNodeIsNameNode(name)) return kErrBadRef;
    ValPushString(RangeNameText(name));
    int16_t owner = RangeNameOwner(name);
    // More than one open file: the range says which file it is in.
    RangeRecord r;
    // A name without a usable range still pushes an empty string, so the caller can count on the
    // number of values.
    std::string range = RangeNameCollectionText(name);
    if (range.empty() && RangeNameRange(name, &r) == kErrOk) {
        char buf[400];
        RangeFormatText(r, kAddrNone, owner, buf, sizeof buf, FileCount() > 1 ? kFmtPrefix : 0);
        range = buf;
    }
    ValPushString(range.c_str());
    if (withNote) {
        const char* note = RangeNameNoteText(name);
        if (note) ValPushString(note);
        else ValPushBlank();
    }
    return kErrOk;
}

ErrCode RangeNameFindForAddin(const char* text, FarAddr* out) {
    ErrCode e = FindForCommand(text, out);
    if (e == kErrBadRef) return kErrRangeBeyondSheets;
    // A failed lookup leaves the name found before in place, and RangeNameNoteCopy goes on
    // answering for that one.
    if (e == kErrOk) Ctx().lastFound = *out;
    return e;
}

size_t RangeNameNoteCopy(char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    FarAddr n = Ctx().lastFound;
    // The name may have been deleted since it was found, so the node is tested before its note is
    // read.
    const char* note = RefNodeIsNameNode(n) ? RangeNameNoteText(n) : nullptr;
    size_t len = note ? std::strlen(note) : 0;
    // One byte is kept for the closing zero: a note of 10 bytes in a buffer of 8 gives 7 bytes,
    // and 7 is the answer, not the full length.
    if (len >= size) len = size - 1;
    if (len) std::memcpy(buffer, note, len);
    buffer[len] = '\0';
    return len;
}

namespace {
RangeNameSettingHooks& SettingHooks() {
    static RangeNameSettingHooks h;
    return h;
}
ErrCode SettingDrop() { return SettingHooks().drop ? SettingHooks().drop() : kErrOk; }
}  // namespace

void RangeNameSetSettingHooks(const RangeNameSettingHooks& hooks) { SettingHooks() = hooks; }

int RangeNameTextCheckFor(const char* text, bool checkOnly, bool mustExist, FarAddr* found) {
    if (found) *found = 0;
    if (!text) text = "";
    const char* p = text;
    FileSpec spec;
    // The parser moves p past a prefix it accepts. The code takes 0 to mean that there was one, 3
    // a bad path and other answers no prefix.
    int prefix = RefParseFilePrefix(&p, &spec);
    if (prefix == 3) return kErrFileBadPath;
    int16_t file = CurrentFile();
    if (prefix == 0) {
        FileId link = 0;
        if (LinkFindOrAdd(&link, &spec) != kErrOk) return kErrFileBadPath;
        if (!*p) {
            // A prefix alone names a file.
            if (!checkOnly) {
                if (ErrCode e = SettingDrop()) return e;
            }
            return LinkIdIsOpen(link) ? 2 : -1;
        }
        // A closed file has no names to search here, so the file becomes -1 and the lookup below
        // is left out.
        file = LinkIdIsOpen(link) ? LinkResolveId(link) : -1;
    }
    if (std::strlen(p) > kRangeNameUserMax) return kErrFileTooLong;
    FarAddr n = file >= 0 || prefix != 0 ? RangeNameFind(p, file) : 0;
    // An undefined name counts as missing: an error when the name must exist, otherwise the
    // setting is emptied.
    if (!n || RangeNameKind(n) == kNodeUndefinedName) {
        if (mustExist) return kErrRangeBeyondSheets;
        return checkOnly ? kErrOk : SettingDrop();
    }
    // A collection leaves *found at 0 and the setting as it was, even in apply mode.
    if (RangeNameKind(n) == kNodeCollection) return 0;
    if (found) *found = n;
    if (checkOnly) return -1;
    // A name of another file is not linked into the setting: the setting
    // is left without a range of its own.
    if (prefix == 0) return SettingDrop();
    return SettingHooks().link ? SettingHooks().link(n) : -1;
}
