/*
 * Keeps the links through which cells take data from other programs. Each LinkConv pairs an
 * application with a topic and owns its LinkItems; an item belongs to an open file through that
 * file's key and finds its target cells through a hidden range name. LinkCreate, LinkCreateAt and
 * LinkFromFormula make links, and these end in ItemCreate, as do undo replays and records read
 * from a file. Changes write undo records for the replay functions, which LinksInit must have
 * registered. Item pointers handed out hold until the item is deleted or its file's record goes.
 */
#include "exchange/links/links.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "calc/engine/valstack.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "files/records/held.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/names/rangenames.h"

namespace {

constexpr ResTextId kTextOwnApplication = 4064;
constexpr ResTextId kTextOwnApplicationOther = 4057;
constexpr ResTextId kTextLinkFunction = 5612;
constexpr ResTextId kTextOpen = 5137;
constexpr ResTextId kTextClose = 5142;
constexpr ResTextId kTextFormatText = 9984;
constexpr ResTextId kTextLinkNamePrefix = 3392;
constexpr char kHiddenMark = 25;

// Link conversations, newest first. The list outlives every file record,
// whose release may still reach it at the program's end.
std::vector<std::unique_ptr<LinkConv>>& Convs() {
    static auto* convs = new std::vector<std::unique_ptr<LinkConv>>;
    return *convs;
}

// Each open file with links carries a mark of its own in its record; the
// mark goes with the record, and the file's links with it.
struct FileMark {
    uint32_t key;
};
// Starts at 1 because 0 means no key. Keys are handed out in sequence and not per file number, so
// a file opened later under the same number doesn't inherit old links.
uint32_t g_nextKey = 1;

void ReleaseItemsOf(uint32_t key);
// Runs when the file's record lets go of its mark; the items go first, while the key can still be
// read.
void MarkRelease(void* data) {
    auto* mark = static_cast<FileMark*>(data);
    ReleaseItemsOf(mark->key);
    delete mark;
}

// The key of an open file (0 when it has none and create is false, or it
// is not open).
uint32_t FileKey(FileId file, bool create) {
    auto* mark = static_cast<FileMark*>(FileExtGet(file, kFileExtLinks));
    if (mark != nullptr) return mark->key;
    if (!create || !FileIsOpenNumber(file)) return 0;
    // The release function is set before the mark is stored, so a stored mark always has one that
    // frees it.
    FileExtReleaseSet(kFileExtLinks, MarkRelease);
    mark = new FileMark{g_nextKey++};
    if (!FileExtSet(file, kFileExtLinks, mark)) {
        delete mark;
        return 0;
    }
    return mark->key;
}
bool OfFile(const LinkItem& item, FileId file) {
    uint32_t key = FileKey(file, false);
    // An open file without links has key 0; the test keeps it from matching anything.
    return key != 0 && item.fileKey == key;
}

// A resource text that is missing or empty gives way to the fallback.
std::string Text(ResTextId id, const char* fallback) {
    const char* t = ResTextById(id);
    return t != nullptr && t[0] != 0 ? std::string(t) : std::string(fallback);
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool ContainsNoCase(const std::string& hay, const std::string& needle) {
    // An empty needle would be found in every text. LinkCreate looks for the program's own names
    // with an empty fallback, so without this line a missing resource text would make it refuse
    // every application.
    if (needle.empty()) return false;
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it != hay.end();
}

std::string ToWindows(const std::string& text, size_t limit) {
    if (text.empty()) return text;
    // Leaves room for each byte to become two, plus the closing zero; the size passed on is capped
    // because the parameter has 16 bits.
    std::string out(text.size() * 2 + 1, '\0');
    TmbcsToHost(text.c_str(), out.data(), static_cast<uint16_t>(out.size() < 0xFFFF ? out.size() : 0xFFFF));
    out.resize(std::strlen(out.c_str()));
    // The limit counts bytes after the conversion, so a long text is cut and not refused.
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::string FormulaHead() { return "@" + Text(kTextLinkFunction, "LINKDATA") + Text(kTextOpen, "("); }

// An empty format counts as text.
bool IsTextFormat(const std::string& format) { return format.empty() || SameText(format, Text(kTextFormatText, "Tekst")); }

int16_t Owner(FileId file) { return static_cast<int16_t>(file); }

// Gives 0 when the name doesn't exist. Letter 'D' stands for the target range, 'M' for the macro
// range.
FarAddr HiddenNode(const LinkItem& item, char letter) {
    FarAddr node = 0;
    return RangeNameLookup(LinkHiddenName(item.id, letter).c_str(), Owner(LinkItemFile(item)), &node) ? node : 0;
}

// Deletes an item's hidden name as a change of its own (undone by the
// names' own record); during a replay the names' records put them right.
void HiddenNameDrop(const LinkItem& item, char letter) {
    if (UndoIsReplaying()) return;
    FarAddr node = RangeNameFind(LinkHiddenName(item.id, letter).c_str(), Owner(LinkItemFile(item)));
    if (node != 0) RangeNameDelete(node);
}

// Inclusive on columns, rows and sheets, so one shared cell is enough. Both ranges need ordered
// corners, which is why TargetAssign and LinkCreateAt order theirs first.
bool RangesMeet(const RangeRecord& a, const RangeRecord& b) {
    return AddrColumn(a.start) <= AddrColumn(b.end) && AddrColumn(b.start) <= AddrColumn(a.end) &&
           AddrRow(a.start) <= AddrRow(b.end) && AddrRow(b.start) <= AddrRow(a.end) &&
           AddrSheet(a.start) <= AddrSheet(b.end) && AddrSheet(b.start) <= AddrSheet(a.end);
}

// ---- undo records ----

void PutU16(std::vector<uint8_t>* p, uint16_t v) {
    p->push_back(static_cast<uint8_t>(v));
    p->push_back(static_cast<uint8_t>(v >> 8));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

ErrCode RecordPair(uint16_t type, uint16_t first, uint16_t second) {
    std::vector<uint8_t> p;
    PutU16(&p, first);
    PutU16(&p, second);
    ErrCode e = UndoRecordBytes(type, p.data(), static_cast<uint16_t>(p.size()));
    // With undo off the change still goes ahead, so "not recording" counts as success; other
    // errors stop the caller.
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// The paste flags go along because ReplayTargetRemoved has to set the target again with them.
ErrCode RecordTargetRemoved(const LinkItem& item) {
    std::vector<uint8_t> p;
    PutU16(&p, item.id);
    PutU16(&p, static_cast<uint16_t>(LinkItemFile(item)));
    PutU16(&p, item.pasteFlags);
    ErrCode e = UndoRecordBytes(kUndoLinkTargetRemoved, p.data(), static_cast<uint16_t>(p.size()));
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// File id, options, item id, then five offsets (from the payload's start)
// of the texts that follow: link name, application, topic, item, format.
ErrCode RecordDeleted(const LinkConv& conv, const LinkItem& item) {
    std::vector<uint8_t> p;
    PutU16(&p, static_cast<uint16_t>(LinkItemFile(item)));
    PutU16(&p, item.options);
    PutU16(&p, item.id);
    const std::string* texts[5] = {&item.name, &conv.application, &conv.topic, &item.item, &item.format};
    // Six bytes of head and ten of offsets put the first text at 16. A link name of 8 letters with
    // its zero ends at 24, so the application starts at 25.
    size_t at = p.size() + 10;
    for (const std::string* t : texts) {
        PutU16(&p, static_cast<uint16_t>(at));
        at += t->size() + 1;
    }
    for (const std::string* t : texts) p.insert(p.end(), t->c_str(), t->c_str() + t->size() + 1);
    // Checked after the offsets were narrowed to 16 bits: a payload that passes is small enough
    // for all of them to be exact.
    if (p.size() > 0xFFF0) return kErrMemFull;
    ErrCode e = UndoRecordBytes(kUndoLinkDeleted, p.data(), static_cast<uint16_t>(p.size()));
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// ---- items ----

LinkConv* ConvFindOrCreate(const std::string& application, const std::string& topic, bool* created) {
    *created = false;
    // Conversations that carry commands are kept apart, so a link never joins one.
    if (LinkConv* c = LinkConvFind(application, topic, false)) return c;
    auto conv = std::make_unique<LinkConv>();
    conv->application = application;
    conv->topic = topic;
    // Put in front to keep the list newest first. The records are held by pointer, so the others
    // keep their addresses.
    Convs().insert(Convs().begin(), std::move(conv));
    *created = true;
    return Convs().front().get();
}

// After this the caller's pointer may be dead; ItemDelete doesn't touch it again.
void ConvFreeIfEmpty(LinkConv* conv) {
    if (!conv->items.empty()) return;
    for (auto it = Convs().begin(); it != Convs().end(); ++it) {
        if (it->get() == conv) {
            Convs().erase(it);
            return;
        }
    }
}

// The item record under its partner, with undo; no checks.
ErrCode ItemCreate(uint16_t id, const std::string& name, const std::string& application, const std::string& topic,
                   const std::string& itemText, const std::string& format, FileId file, uint16_t options,
                   LinkItem** out) {
    // The key is created here if this is the file's first link; without one the item could not be
    // found again by file.
    uint32_t key = FileKey(file, true);
    if (key == 0) return kErrMemFull;
    bool created = false;
    LinkConv* conv = ConvFindOrCreate(application, topic, &created);
    auto item = std::make_unique<LinkItem>();
    item->id = id;
    item->fileKey = key;
    item->name = name;
    item->item = itemText;
    item->format = format;
    item->options = options;
    item->flags = kLinkDeleteOnEntry;
    // The undo record comes before the item joins the list. If it fails, only a conversation made
    // for this call has to be taken away again.
    if (ErrCode e = RecordPair(kUndoLinkCreated, static_cast<uint16_t>(file), id)) {
        if (created) ConvFreeIfEmpty(conv);
        return e;
    }
    conv->items.push_back(std::move(item));
    if (out != nullptr) *out = conv->items.back().get();
    return kErrOk;
}

// Forgets the target (the cells keep their contents); with dropName the
// hidden name goes too.
ErrCode TargetRemove(LinkItem* item, bool dropName) {
    // Nothing set means nothing to do and no undo record; LinkTargetRemoveByName makes an error of
    // that case before it calls.
    if (!(item->flags & kLinkTargetSet)) return kErrOk;
    // Recorded before the flags change, so a failure leaves the target as it was.
    if (ErrCode e = RecordTargetRemoved(*item)) return e;
    item->flags &= static_cast<uint8_t>(~(kLinkTargetSet | kLinkTargetValid));
    if (dropName) HiddenNameDrop(*item, 'D');
    return kErrOk;
}

ErrCode ItemDelete(LinkConv* conv, LinkItem* item, bool undo) {
    if (undo) {
        // The order serves undo, which goes back from the newest record: the item is made again
        // first, then its names return, and then ReplayTargetRemoved can find both the item and
        // its range.
        if (ErrCode e = TargetRemove(item, true)) return e;
        HiddenNameDrop(*item, 'M');
        if (ErrCode e = RecordDeleted(*conv, *item)) return e;
    }
    auto& items = conv->items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->get() == item) {
            // The item is destroyed here, and the conversation perhaps right after, so callers
            // must not use either pointer again. LinkFromFormula copies the name out first for
            // this reason.
            items.erase(it);
            break;
        }
    }
    ConvFreeIfEmpty(conv);
    return kErrOk;
}

ErrCode TargetSet(LinkItem* item, uint16_t pasteFlags, bool writeFormula);

// Whether the range may become a target of the file beside the item (null:
// a link not made yet): it meets no other link's target and no protected
// cell.
ErrCode TargetFree(const LinkItem* item, FileId file, const RangeRecord& target) {
    // Leaving out the item itself lets a link be checked against the others alone; with null every
    // link of the file counts.
    for (LinkItem* other : LinksOfFile(file)) {
        RangeRecord r;
        if (other != item && (other->flags & kLinkTargetSet) && LinkTargetRange(*other, &r) && RangesMeet(r, target))
            return kErrLinkTargetTaken;
    }
    return RangeCheckProtected(target);
}

// Gives an item its target over the range (a hidden name of its file).
ErrCode TargetAssign(LinkItem* item, FileId file, const RangeRecord& given, bool writeFormula) {
    // A link has one target at a time: the old one must be removed before another is assigned.
    if (item->flags & kLinkTargetSet) return kErrLinkTargetTaken;
    RangeRecord target = given;
    RangeOrderCorners(&target);
    // Checked before the hidden name is assigned, so a refused range leaves no name behind.
    if (ErrCode e = TargetFree(item, file, target)) return e;
    if (ErrCode e = RangeNameHiddenAssign(LinkHiddenName(item->id, 'D').c_str(), target.start, target.end, Owner(file)))
        return e;
    return TargetSet(item, kLinkPasteContents, writeFormula);
}

// Makes the item's hidden name its target.
ErrCode TargetSet(LinkItem* item, uint16_t pasteFlags, bool writeFormula) {
    // The hidden name has to exist already: it holds the range, while the item keeps only flags.
    RangeRecord r;
    if (!LinkTargetRange(*item, &r)) return kErrLinkNoTarget;
    item->flags |= kLinkTargetSet | kLinkTargetValid;
    item->pasteFlags = pasteFlags;
    FileId file = LinkItemFile(*item);
    if (ErrCode e = RecordPair(kUndoLinkTargetSet, item->id, static_cast<uint16_t>(file))) return e;
    // Replays skip the formula because cell contents aren't theirs to change, and LinkFromFormula
    // skips it because the cell already has one.
    if (!writeFormula) return kErrOk;
    LinkConv* conv = nullptr;
    LinkItemById(item->id, file, &conv);
    // Both corners belong to the range, hence the one added: rows 3 to 5 make 3 rows.
    int rows = AddrRow(r.end) - AddrRow(r.start) + 1;
    int columns = AddrColumn(r.end) - AddrColumn(r.start) + 1;
    int sheets = AddrSheet(r.end) - AddrSheet(r.start) + 1;
    std::string formula;
    if (ErrCode e = LinkFormulaText(conv->application, conv->topic, item->item, item->format, rows, columns, sheets,
                                    &formula))
        return e;
    size_t consumed = 0;
    // The formula goes into the first cell alone. A positive result is an error code; zero and
    // below count as stored.
    int result = CellStoreFormulaText(r.start, formula.c_str(), &consumed);
    return result > 0 ? static_cast<ErrCode>(result) : kErrOk;
}

// ---- undo replays ----

void ReplayTargetSet(void* payload, uint16_t size) {
    if (size < 4) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    // The payload has the item id first, then the file. The hidden name is kept here because its
    // own undo record deals with it.
    if (LinkItem* item = LinkItemById(GetU16(p), static_cast<FileId>(GetU16(p + 2)))) TargetRemove(item, false);
}

void ReplayTargetRemoved(void* payload, uint16_t size) {
    if (size < 6) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    // TargetSet fails when the hidden name isn't back yet, and then no data are asked for.
    if (LinkItem* item = LinkItemById(GetU16(p), static_cast<FileId>(GetU16(p + 2)))) {
        if (TargetSet(item, GetU16(p + 4), false) == kErrOk) LinkItemUpdate(item);
    }
}

void ReplayDeleted(void* payload, uint16_t size) {
    // 16 bytes are the fixed part: three values and five offsets.
    if (size < 16) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    std::string texts[5];
    for (int i = 0; i < 5; ++i) {
        uint16_t at = GetU16(p + 6 + 2 * i);
        // Each offset must lie inside the payload and its text must end in a zero before the
        // payload does. All five are read before anything is created, so a damaged record makes no
        // half link.
        if (at >= size) return;
        const void* end = std::memchr(p + at, 0, size - at);
        if (end == nullptr) return;
        texts[i].assign(reinterpret_cast<const char*>(p + at), static_cast<const uint8_t*>(end) - (p + at));
    }
    // RecordDeleted wrote the texts in the order ItemCreate takes them: name, application, topic,
    // item, format. The file comes from offset 0, the options from 2 and the id from 4.
    ItemCreate(GetU16(p + 4), texts[0], texts[1], texts[2], texts[3], texts[4], static_cast<FileId>(GetU16(p)),
               GetU16(p + 2), nullptr);
}

void ReplayCreated(void* payload, uint16_t size) {
    if (size < 4) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    LinkConv* conv = nullptr;
    // Here the file comes first and the id second, the other way round from the target records.
    // The item goes without new undo records.
    if (LinkItem* item = LinkItemById(GetU16(p + 2), static_cast<FileId>(GetU16(p)), &conv))
        ItemDelete(conv, item, false);
}

// ---- file records ----

struct RecordReader {
    const uint8_t* data;
    uint16_t length;
    uint16_t at;
    bool U16(uint16_t* v) {
        // The position never passes the length, so the difference can't be negative.
        if (length - at < 2) return false;
        *v = GetU16(data + at);
        at = static_cast<uint16_t>(at + 2);
        return true;
    }
    // A counted text: its size (length plus one), the text and its zero.
    bool Counted(std::string* out) {
        uint16_t size = 0;
        // The size includes the closing zero, so 0 is invalid; a size beyond the bytes left is
        // refused before any of them is read.
        if (!U16(&size) || size == 0 || size > length - at) return false;
        const uint8_t* t = data + at;
        // The zero must be the last byte and the only one: "abc" has size 4, and a zero among the
        // first three bytes would mean that size and text disagree.
        if (t[size - 1] != 0 || std::memchr(t, 0, size - 1) != nullptr) return false;
        out->assign(reinterpret_cast<const char*>(t), size - 1u);
        at = static_cast<uint16_t>(at + size);
        return true;
    }
};

// The counterpart of RecordReader::Counted: "abc" becomes 04 00, the three letters and a zero.
void PutCounted(std::vector<uint8_t>* p, const std::string& s) {
    PutU16(p, static_cast<uint16_t>(s.size() + 1));
    p->insert(p->end(), s.c_str(), s.c_str() + s.size() + 1);
}

ErrCode ReadHook(FileId n, const uint8_t* data, uint16_t length) { return LinkRecordRead(n, data, length); }
ErrCode WriteHook(FileId n, std::vector<std::vector<uint8_t>>* out) { return LinksFileRecords(n, out); }

}  // namespace

// Must run before a link change is undone or a file with link records is read or written, since
// both reach this code only through what is registered here.
void LinksInit() {
    UndoRegisterType(kUndoLinkTargetSet, ReplayTargetSet);
    UndoRegisterType(kUndoLinkTargetRemoved, ReplayTargetRemoved);
    UndoRegisterType(kUndoLinkDeleted, ReplayDeleted);
    UndoRegisterType(kUndoLinkCreated, ReplayCreated);
    LinkRecordHooks hooks;
    hooks.read = ReadHook;
    hooks.write = WriteHook;
    LinkRecordHooksSet(hooks);
}

// Drops every conversation without undo. The marks in open files stay, and releasing them later
// finds no items.
void LinksReset() { Convs().clear(); }

ErrCode LinkFormulaText(const std::string& application, const std::string& topic, const std::string& item,
                        const std::string& format, int rows, int columns, int sheets, std::string* out) {
    // A quote inside an argument would end its text early, and the formula would name another
    // item.
    for (const std::string* t : {&application, &topic, &item})
        if (t->find('"') != std::string::npos) return kErrLinkPartnerBad;
    auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    std::string f = FormulaHead() + quoted(application) + ";" + quoted(topic) + ";" + quoted(item);
    bool block = rows * columns * sheets > 1;
    // Arguments go by position, so a block has to state the format even when it is text. With the
    // fallback texts, one text cell gives @LINKDATA("App";"Topic";"Item"), while 2 rows by 3
    // columns on one sheet add ;"Tekst";2;3;1 before the bracket.
    if (block || !IsTextFormat(format))
        f += ";" + quoted(IsTextFormat(format) ? Text(kTextFormatText, "Tekst") : format);
    if (block) f += ";" + std::to_string(rows) + ";" + std::to_string(columns) + ";" + std::to_string(sheets);
    f += Text(kTextClose, ")");
    if (f.size() > kLinkFormulaMax) return kErrLinkPartnerBad;
    *out = f;
    return kErrOk;
}

bool LinkFormulaIs(CellAddr cell) {
    char text[513] = {};
    if (CellFormulaDecompile(cell, text, sizeof text, 0) == 0) return false;
    std::string f(text);
    // At most 20 bytes of the head are compared, in any letter case.
    std::string head = FormulaHead().substr(0, 20);
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    std::string u = upper(f), h = upper(head);
    size_t first = u.find(h);
    if (first == std::string::npos) return false;
    // The head may stand anywhere in the formula, not just at its start. A second one found 20
    // bytes or more after the first makes the answer false.
    return first + 20 >= u.size() || u.find(h, first + 20) == std::string::npos;
}

// Application and topic compare without regard to letter case, so two spellings share one
// conversation.
LinkConv* LinkConvFind(const std::string& application, const std::string& topic, bool command) {
    for (auto& c : Convs())
        if (c->command == command && SameText(c->application, application) && SameText(c->topic, topic)) return c.get();
    return nullptr;
}

// Names are unique within a file and may recur in another. The conversation is written on a hit
// only, so callers preset it to null.
LinkItem* LinkFindItem(const std::string& name, FileId file, LinkConv** conv) {
    for (auto& c : Convs()) {
        if (c->command) continue;
        for (auto& i : c->items) {
            if (OfFile(*i, file) && SameText(i->name, name)) {
                if (conv != nullptr) *conv = c.get();
                return i.get();
            }
        }
    }
    return nullptr;
}

// Ids count per file, so the id alone doesn't identify an item. Items of command conversations are
// never returned.
LinkItem* LinkItemById(uint16_t id, FileId file, LinkConv** conv) {
    for (auto& c : Convs()) {
        if (c->command) continue;
        for (auto& i : c->items) {
            if (OfFile(*i, file) && i->id == id) {
                if (conv != nullptr) *conv = c.get();
                return i.get();
            }
        }
    }
    return nullptr;
}

// The lowest free id, so gaps are filled: with 1, 2 and 4 in use the answer is 3. Counting starts
// at 1 because LinkRecordRead refuses id 0.
uint16_t LinkNewId(FileId file) {
    for (uint16_t id = 1;; ++id)
        if (LinkItemById(id, file) == nullptr) return id;
}

// Tries the prefix with 1, 2 and so on until no link of the file has the name, for example
// "Kopling1".
std::string LinkNameNew(FileId file) {
    std::string prefix = Text(kTextLinkNamePrefix, "Kopling");
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (LinkFindItem(name, file) == nullptr) return name;
    }
}

// Id 0x002A with letter 'D' gives byte 25 and then "DDED002A". The letter 'S' must stay free: the
// names LinkBindingName makes have the same form with it.
std::string LinkHiddenName(uint16_t id, char letter) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s(1, kHiddenMark);
    s += "DDE";
    s += letter;
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(id >> shift) & 15];
    return s;
}

// The range is read from the hidden name each time and never stored, so it follows the cells when
// they move. This doesn't test kLinkTargetSet; callers that care about the flag test it
// themselves.
bool LinkTargetRange(const LinkItem& item, RangeRecord* out) {
    FarAddr node = HiddenNode(item, 'D');
    return node != 0 && RangeNameRange(node, out) == kErrOk;
}

ErrCode LinkItemUpdate(LinkItem* item) {
    LinkConv* conv = nullptr;
    // Looks the item up for its conversation; an item no longer on the lists is no error.
    if (LinkItemById(item->id, LinkItemFile(*item), &conv) == nullptr) return kErrOk;
    // No partner can answer yet: the conversation stays unconnected.
    conv->connectFailed = true;
    item->flags |= kLinkLastRequestFailed;
    return kErrDdeNoServer;
}

ErrCode LinkCreate(const std::string& givenName, const std::string& application, const std::string& topic,
                   const std::string& itemText, const std::string& format, FileId file, const RangeRecord* macro,
                   LinkItem** out) {
    // The checks come first and the names, records and items after them, so a refused link leaves
    // nothing behind.
    std::string name = givenName.empty() ? LinkNameNew(file) : givenName;
    if (LinkFindItem(name, file) != nullptr || name.size() > kLinkNameMax) return kErrLinkNameBad;
    if (application.empty() || topic.empty() || itemText.empty()) return kErrLinkPartnerBad;
    // Looks for the program's own names anywhere in the application text, in any letter case, so a
    // longer text that contains one is refused too.
    if (ContainsNoCase(application, Text(kTextOwnApplication, "")) ||
        ContainsNoCase(application, Text(kTextOwnApplicationOther, "")))
        return kErrLinkPartnerBad;
    std::string app = ToWindows(application, kLinkApplicationMax);
    std::string top = ToWindows(topic, kLinkTopicMax);
    std::string it = ToWindows(itemText, kLinkTopicMax);
    // An empty format is stored as the text format's name, so later comparisons and the saved
    // record have one form.
    std::string fmt = IsTextFormat(format) ? Text(kTextFormatText, "Tekst") : format;
    // The formula must be able to name the item as it is.
    std::string formula;
    // Tried for a single cell, the shortest form; the result itself is thrown away.
    if (ErrCode e = LinkFormulaText(app, top, it, fmt, 1, 1, 1, &formula)) return e;
    uint16_t id = LinkNewId(file);
    if (macro != nullptr) {
        if (ErrCode e = RangeNameHiddenAssign(LinkHiddenName(id, 'M').c_str(), macro->start, macro->end, Owner(file)))
            return e;
    }
    LinkItem* item = nullptr;
    if (ErrCode e = ItemCreate(id, name, app, top, it, fmt, file, 0, &item)) return e;
    if (macro != nullptr) item->flags |= kLinkMacroSet | kLinkMacroValid;
    // The result is dropped on purpose: a link whose partner doesn't answer is still made, with
    // the failure kept in its flags.
    LinkItemUpdate(item);
    if (out != nullptr) *out = item;
    return kErrOk;
}

ErrCode LinkTargetAssign(const std::string& name, FileId file, const RangeRecord& given, bool writeFormula) {
    LinkItem* item = LinkFindItem(name, file);
    if (item == nullptr) return kErrLinkNameBad;
    return TargetAssign(item, file, given, writeFormula);
}

ErrCode LinkTargetRemoveByName(const std::string& name, FileId file) {
    LinkItem* item = LinkFindItem(name, file);
    if (item == nullptr) return kErrLinkNameBad;
    // A named link without a target is an error here, whereas TargetRemove lets it pass.
    if (!(item->flags & kLinkTargetSet)) return kErrLinkNoTarget;
    return TargetRemove(item, true);
}

ErrCode LinkDeleteByName(const std::string& name, FileId file) {
    LinkConv* conv = nullptr;
    LinkItem* item = LinkFindItem(name, file, &conv);
    if (item == nullptr) return kErrLinkNameBad;
    return ItemDelete(conv, item, true);
}

ErrCode LinkCreateAt(const std::string& name, const std::string& application, const std::string& topic,
                     const std::string& itemText, const std::string& format, const RangeRecord& target,
                     bool explicitTarget, LinkItem** out) {
    // The link belongs to the file that holds the sheet of the target's first corner.
    FileId file = -1;
    if (!FileOfSheetOut(AddrSheet(target.start), &file)) return kErrNotARange;
    // A target that cannot be had refuses the link before it is made: a
    // link left without its target would be kept and saved for nothing.
    RangeRecord ordered = target;
    RangeOrderCorners(&ordered);
    if (ErrCode e = TargetFree(nullptr, file, ordered)) return e;
    LinkItem* item = nullptr;
    if (ErrCode e = LinkCreate(name, application, topic, itemText, format, file, nullptr, &item)) return e;
    if (explicitTarget) item->flags |= kLinkPasteAsItStands;
    else item->flags &= static_cast<uint8_t>(~kLinkPasteAsItStands);
    // Uses the item's own name, since the one passed in may be empty and replaced by LinkNameNew.
    if (ErrCode e = LinkTargetAssign(item->name, file, target, true)) return e;
    if (out != nullptr) *out = item;
    return kErrOk;
}

std::vector<LinkItem*> LinksOfFile(FileId file) {
    std::vector<LinkItem*> out;
    for (auto& c : Convs()) {
        if (c->command) continue;
        for (auto& i : c->items)
            if (OfFile(*i, file)) out.push_back(i.get());
    }
    // Conversations are listed newest first, so the items come out of order; sorting by id gives
    // the file records and the searches a fixed sequence.
    std::sort(out.begin(), out.end(), [](const LinkItem* a, const LinkItem* b) { return a->id < b->id; });
    return out;
}

namespace {

// A file's record went: its links go, without undo (they live on in the
// file's own records).
void ReleaseItemsOf(uint32_t key) {
    // The index moves on only when nothing was erased, because the next conversation slides into
    // the freed place. Command conversations stay even without items.
    for (size_t c = 0; c < Convs().size();) {
        LinkConv* conv = Convs()[c].get();
        auto& items = conv->items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [key](const std::unique_ptr<LinkItem>& i) { return i->fileKey == key; }),
                    items.end());
        if (items.empty() && !conv->command) Convs().erase(Convs().begin() + static_cast<long>(c));
        else ++c;
    }
}

}  // namespace

FileId LinkItemFile(const LinkItem& item) {
    // Compares keys and creates none, so asking doesn't mark files that have no links. An unmarked
    // file answers 0, which no item carries.
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        if (FileKey(n, false) == item.fileKey) return n;
    }
    return -1;
}

ErrCode LinksFileRecords(FileId file, std::vector<std::vector<uint8_t>>* out) {
    for (LinkItem* item : LinksOfFile(file)) {
        LinkConv* conv = nullptr;
        LinkItemById(item->id, file, &conv);
        std::vector<uint8_t> r;
        // The fields go out in the order LinkRecordRead takes them: tag, id, options and five
        // counted texts.
        PutU16(&r, kExtTagLinkItem);
        PutU16(&r, item->id);
        PutU16(&r, item->options);
        for (const std::string* t : {&item->name, &conv->application, &conv->topic, &item->item, &item->format})
            PutCounted(&r, *t);
        // The limit covers the whole record, tag included; one link beyond it stops the writing of
        // all that follow.
        if (r.size() > 2048) return kErrMemFull;
        out->push_back(std::move(r));
        RangeRecord target;
        // The target's record follows its link's, because reading it needs the item. It carries no
        // corners: the range comes back with the hidden name.
        if ((item->flags & kLinkTargetSet) && LinkTargetRange(*item, &target)) {
            std::vector<uint8_t> t;
            PutU16(&t, kExtTagLinkTarget);
            PutU16(&t, item->id);
            PutU16(&t, item->pasteFlags);
            out->push_back(std::move(t));
        }
    }
    return kErrOk;
}

ErrCode LinkRecordRead(FileId file, const uint8_t* data, uint16_t length) {
    RecordReader in{data, length, 0};
    uint16_t tag = 0, id = 0;
    // Id 0 is never handed out, so it marks a damaged record.
    if (!in.U16(&tag) || !in.U16(&id) || id == 0) return kErrContainerRead;
    if (tag == kExtTagLinkTarget) {
        uint16_t pasteFlags = 0;
        if (!in.U16(&pasteFlags)) return kErrContainerRead;
        // The link's own record must have been read before its target's.
        LinkItem* item = LinkItemById(id, file);
        if (item == nullptr) return kErrContainerRead;
        // A target whose name the file lost stays unset.
        RangeRecord r;
        if (!LinkTargetRange(*item, &r)) return kErrOk;
        // The flags are set directly and not through TargetSet, which would write an undo record
        // for something the user didn't do.
        item->flags |= kLinkTargetSet | kLinkTargetValid;
        item->pasteFlags = pasteFlags;
        return kErrOk;
    }
    uint16_t options = 0;
    std::string texts[5];
    if (!in.U16(&options)) return kErrContainerRead;
    for (std::string& t : texts)
        if (!in.Counted(&t)) return kErrContainerRead;
    // A second link with the same id or name would be unreachable by lookup, so the record is
    // refused.
    if (LinkItemById(id, file) != nullptr || texts[0].size() > kLinkNameMax || LinkFindItem(texts[0], file) != nullptr)
        return kErrContainerRead;
    return ItemCreate(id, texts[0], texts[1], texts[2], texts[3], texts[4], file, options, nullptr);
}

ErrCode LinkCommandCreate(const RangeRecord& target, const char* application, const char* topic, const char* item,
                          const char* format, bool picture) {
    // Pictures arrive through objects of the drawing layer, which links
    // cannot place yet.
    if (picture) return kErrClipFormatUnknown;
    // Null texts become empty, and LinkCreateAt then refuses the link unless application, topic
    // and item are all given. The empty name asks for a generated one.
    return LinkCreateAt("", application ? application : "", topic ? topic : "", item ? item : "",
                        format ? format : "", target, true, nullptr);
}

ErrCode LinkFromFormula(const std::string& application, const std::string& topic, const std::string& itemText,
                        const std::string* format, CellAddr cell, int rows, int columns, int sheets,
                        LinkItem** out, bool* existing) {
    *existing = false;
    FileId file = -1;
    if (!FileOfSheetOut(AddrSheet(cell), &file)) return kErrNotARange;
    LinkConv* conv = nullptr;
    LinkItem* found = nullptr;
    // Looks for the link whose target covers the formula's cell; targets of one file don't overlap
    // when assigned, so the first hit will do.
    for (LinkItem* i : LinksOfFile(file)) {
        RangeRecord r;
        if ((i->flags & kLinkTargetSet) && LinkTargetRange(*i, &r) && AddrInRange(cell, r.start, r.end)) {
            found = i;
            LinkItemById(i->id, file, &conv);
            break;
        }
    }
    std::string app = ToWindows(application, kLinkTopicMax), top = ToWindows(topic, kLinkTopicMax);
    std::string it = ToWindows(itemText, kLinkTopicMax);
    // Stored texts are in the Windows character set, so the arguments are converted before they
    // are compared. A null format accepts whatever the link has.
    if (found != nullptr && SameText(conv->application, app) && SameText(conv->topic, top) &&
        SameText(found->item, it) &&
        (format == nullptr || SameText(found->format, IsTextFormat(*format) ? Text(kTextFormatText, "Tekst") : *format))) {
        // Without an answer the old value is forgotten, and LinkDataFunction then shows "not
        // available" instead of stale data.
        if (LinkItemUpdate(found) != kErrOk) found->captured.clear();
        *existing = true;
        *out = found;
        return kErrOk;
    }
    std::string name;
    if (found != nullptr) {
        // The formula now names another partner: the old link goes and the new one takes over its
        // name. The copy is needed because ItemDelete destroys the item.
        name = found->name;
        if (ErrCode e = ItemDelete(conv, found, true)) return e;
    }
    LinkItem* item = nullptr;
    if (ErrCode e = LinkCreate(name, application, topic, itemText, format != nullptr ? *format : "", file, nullptr,
                               &item))
        return e;
    bool explicitTarget = rows * columns * sheets > 1;
    if (explicitTarget) item->flags |= kLinkPasteAsItStands;
    // The cell itself counts, hence the minus one: 3 rows from row 5 end in row 7.
    CellAddr end = AddrMake(AddrColumn(cell) + static_cast<uint32_t>(columns - 1),
                            AddrRow(cell) + static_cast<uint32_t>(rows - 1),
                            AddrSheet(cell) + static_cast<uint32_t>(sheets - 1));
    if (!AddrValid(AddrColumn(cell) + columns - 1u, AddrRow(cell) + rows - 1u, AddrSheet(cell) + sheets - 1u))
        return kErrStylePoolFull;
    // The cell holds its formula already.
    if (ErrCode e = TargetAssign(item, file, RangeMake(cell, end), false)) return e;
    *out = item;
    return kErrOk;
}

void LinkDataFunction(int n, CellAddr at) {
    // Arguments are counted from the top of the stack, where the last one lies: with n = 3 the
    // application (k = 0) is at depth 2 and the item at depth 0.
    auto text = [n](int k, std::string* out) {
        if (!(ValTagAt(n - 1 - k) & kTagStringMask)) return false;
        *out = ValStringAt(n - 1 - k);
        return true;
    };
    auto whole = [n](int k, int* out) {
        if (ValTagAt(n - 1 - k) != kTagNumber) return false;
        long double v = ValNumberAt(n - 1 - k);
        // Takes whole numbers from 1 to 8192; the range test comes first so that the conversion to
        // int can't overflow.
        if (v < 1 || v > 8192 || v != static_cast<int>(v)) return false;
        *out = static_cast<int>(v);
        return true;
    };
    std::string application, topic, item, format;
    int dims[3] = {1, 1, 1};
    // Valid counts are 3, 4 and 7: the three dimensions come together or not at all. This is
    // tested first, so text() never reaches below the arguments.
    bool ok = n >= 3 && n != 5 && n != 6 && n <= 7 && text(0, &application) && text(1, &topic) && text(2, &item);
    if (ok && n >= 4) ok = text(3, &format);
    for (int k = 0; ok && n == 7 && k < 3; ++k) ok = whole(4 + k, &dims[k]);
    LinkItem* link = nullptr;
    bool existing = false;
    if (ok) {
        ok = LinkFromFormula(application, topic, item, n >= 4 ? &format : nullptr, at, dims[0], dims[1], dims[2],
                             &link, &existing) == kErrOk;
    }
    if (!ok) {
        // Each way out drops the n arguments and leaves one result on the stack.
        ValDropNPushErr(n);
        return;
    }
    ValDropN(n);
    // An empty capture means that no data have arrived.
    if (link->captured.empty()) ValPushNa();
    else ValPushString(link->captured.c_str());
}

// Refuses a range that cuts through a link's target. With targets in rows 2 to 5 and the same
// columns and sheet, rows 4 to 9 meet it without holding it and give the error; rows 1 to 9 hold
// all of it and pass, as do rows 7 to 9, which miss it.
ErrCode LinksCutOverlap(const RangeRecord& r) {
    const int file = FileOfSheet(AddrSheet(r.start));
    if (file < 0) return kErrOk;
    auto inside = [](uint32_t lo, uint32_t hi, uint32_t a, uint32_t b) { return a >= lo && b <= hi; };
    auto meets = [](uint32_t lo, uint32_t hi, uint32_t a, uint32_t b) { return a <= hi && b >= lo; };
    for (LinkItem* item : LinksOfFile(static_cast<FileId>(file))) {
        RangeRecord t;
        if (!LinkTargetRange(*item, &t)) continue;
        RangeRecordNormalize(&t);
        const uint32_t lo[3] = {AddrRow(r.start), AddrColumn(r.start), AddrSheet(r.start)};
        const uint32_t hi[3] = {AddrRow(r.end), AddrColumn(r.end), AddrSheet(r.end)};
        const uint32_t a[3] = {AddrRow(t.start), AddrColumn(t.start), AddrSheet(t.start)};
        const uint32_t b[3] = {AddrRow(t.end), AddrColumn(t.end), AddrSheet(t.end)};
        bool overlap = true, whole = true;
        // Both answers need all three axes: one axis apart means no overlap, and one axis sticking
        // out means the target isn't held whole.
        for (int ax = 0; ax < 3; ++ax) {
            overlap = overlap && meets(lo[ax], hi[ax], a[ax], b[ax]);
            whole = whole && inside(lo[ax], hi[ax], a[ax], b[ax]);
        }
        if (overlap && !whole) return kErrLinkRangeCut;
    }
    return kErrOk;
}
