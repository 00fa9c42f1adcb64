// The classic print settings, their undo and their file records.
#include "print/settings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/app/config.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/cells/rangeiter.h"
#include "model/cells/store.h"
#include "model/analysis/common.h"
#include "model/names/rangenames.h"

// Decides what MarkChanged does: 0 marks the first sheet of the owner file, 1 marks
// PrintLoadingSheet, and any other value marks nothing. Code that switches it saves the old value
// and puts it back.
uint8_t PrintOwnerMode = 0;
// Read only while PrintOwnerMode is 1; Loading sets it to the first sheet of the file being read,
// or to 0 when that file has none.
int PrintLoadingSheet = 0;

namespace {

constexpr uint8_t kDefaultFlags[kPrintFlags] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint16_t kLayout4 = 66;
constexpr uint16_t kLayout5 = 76;
// The hidden name of the print-range setting of the classic print
// commands; its second byte carries the slot number + 1.
constexpr char kPrintRangeSetting[] = "\x19\x01PRN";

// Undo tags.
enum : uint8_t {
    // The tag is byte 0 of every payload passed to Record, and Replay chooses the layout of the
    // remaining bytes by it, so a setter and its Replay case must change together.
    kTagFlag = 0,
    kTagMargin = 1,
    kTagPage = 2,
    kTagSetup = 3,
    kTagLayout = 4,
    kTagSlot = 5,
    kTagNamedImage = 7,
    kTagOwnImage = 8,
    kTagOwner = 9,
    // Marks the birth of a named entry: the payload is just the 16-byte name field, and replaying
    // it removes the entry instead of restoring a value.
    kTagNamedCreated = 100,
};

struct NamedPrint {
    std::string name;   // upper-cased
    PrintSettings block;
};

// Everything print-related that hangs on one open file. The own block has owner byte 1 and named
// blocks have 2 to 255. Named blocks live inside the vector, so a pointer to one is good only
// until an entry is added or erased.
struct FileData {
    PrintSettings own;
    std::vector<NamedPrint> named;
};

PrintDefaults g_defaults;
PrintArgs g_args;
PrintSettings* g_current = nullptr;
int16_t g_ownerFile = -1;   // a word of its own: undo restores it

// A log that is not recording is no reason to refuse a change, so that one code becomes success;
// any other error still stops the setter before it stores anything.
ErrCode Ok(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

void ReleaseData(void* p) { delete static_cast<FileData*>(p); }

// Writes the defaults straight into the block, with no undo record and no changed mark. That fits
// only a block just being built; PrintSetDefaults does the same job through the setters for a
// block in use.
void ApplyDefaultsDirect(PrintSettings& b) {
    b.pageLength = g_defaults.pageLength;
    b.flags[kPfWait] = g_defaults.wait;
    b.flags[kPfLineFeed] = g_defaults.lineFeed ? 1 : 0;
    for (int i = 0; i < 4; ++i) b.words[i] = g_defaults.margins[i];
    b.texts[kPtSetup] = g_defaults.setup;
}

// Starts from an empty block and adds the built-in flags and layout words. The user's defaults are
// not applied here; DataOf does that next, and they override some of these flags.
void BlockInit(PrintSettings& b, uint8_t owner) {
    b = PrintSettings{};
    b.owner = owner;
    std::memcpy(b.flags, kDefaultFlags, sizeof b.flags);
    b.words[4] = kLayout4;
    b.words[5] = kLayout5;
}

// Finds the data attached to a file, or builds and attaches it when create is true. Returns null
// when nothing is attached and create is false, when the file number is not open, or when memory
// runs out. Pure queries pass false so that asking does not create settings.
FileData* DataOf(FileId file, bool create) {
    auto* d = static_cast<FileData*>(FileExtGet(file, kFileExtPrintSettings));
    if (d || !create || !FileIsOpenNumber(file)) return d;
    FileExtReleaseSet(kFileExtPrintSettings, ReleaseData);
    d = new (std::nothrow) FileData;
    if (!d) return nullptr;
    BlockInit(d->own, 1);
    ApplyDefaultsDirect(d->own);
    // Until the attach succeeds the new object still belongs to this function, so a failure has to
    // delete it here; afterwards ReleaseData is the one to free it.
    if (!FileExtSet(file, kFileExtPrintSettings, d)) {
        delete d;
        return nullptr;
    }
    return d;
}

// The block still belongs to an open file: a closed file takes its blocks
// with it, and the setters go on with the current file's.
bool Held(const PrintSettings* b) {
    // Only addresses are compared and b itself is never read, so the test also works for a pointer
    // whose block is already gone. It searches only the data of g_ownerFile, which is why that
    // word and g_current must be changed as a pair.
    FileData* d = static_cast<FileData*>(FileExtGet(g_ownerFile, kFileExtPrintSettings));
    if (!d) return false;
    if (b == &d->own) return true;
    for (const NamedPrint& n : d->named)
        if (b == &n.block) return true;
    return false;
}

// Gives the block the setters work on. A remembered block that is no longer held is dropped, then
// the own block of the owner file is taken, or of the current file when the owner is closed. Null
// means the data could not be had, and callers turn that into kErrMemFull.
PrintSettings* Current() {
    if (g_current != nullptr && !Held(g_current)) g_current = nullptr;
    if (g_current == nullptr) {
        FileId f = FileIsOpenNumber(g_ownerFile) ? g_ownerFile : FileCurrent();
        if (f < 0) f = 0;
        if (FileData* d = DataOf(f, true)) {
            g_current = &d->own;
            g_ownerFile = f;
        }
    }
    return g_current;
}

// Uses g_ownerFile, so setters call Current first to have that word settled.
void MarkChanged() {
    if (PrintOwnerMode == 0) {
        int sheet = FileFirstSheet(g_ownerFile);
        if (sheet >= 0) SheetChangedBitSet(sheet);
    } else if (PrintOwnerMode == 1) {
        SheetChangedBitSet(PrintLoadingSheet);
    }
}

// A type-3 record and the owner word after it: replay runs newest first,
// so the owner comes back before the value goes into its block.
ErrCode Record(const std::vector<uint8_t>& payload) {
    // The length is passed on as 16 bits, so a larger payload is refused before the cast could cut
    // it. Nothing has been recorded at this point, and the caller leaves its value unchanged.
    if (payload.size() > 0xFFF0) return kErrMemFull;
    ErrCode e = Ok(UndoRecordBytes(kUndoTypePrintSettings, payload.data(), static_cast<uint16_t>(payload.size())));
    if (!e) e = Ok(UndoRecordGlobal(&g_ownerFile, sizeof g_ownerFile));
    return e;
}

// Stores the low byte first: 300 becomes 2C 01. Replay and ImageRead take these words back with
// MemRd16.
void PutU16(std::vector<uint8_t>& v, uint16_t w) {
    v.push_back(static_cast<uint8_t>(w));
    v.push_back(static_cast<uint8_t>(w >> 8));
}
void PutText(std::vector<uint8_t>& v, const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}

// The block image of tags 7 and 8: flags, words, the two 16-byte texts,
// owner, last word, page length; then the four texts.
std::vector<uint8_t> Image(const PrintSettings& b) {
    std::vector<uint8_t> v(b.flags, b.flags + kPrintFlags);
    for (uint16_t w : b.words) PutU16(v, w);
    v.insert(v.end(), b.names[0], b.names[0] + 16);
    v.insert(v.end(), b.names[1], b.names[1] + 16);
    v.push_back(b.owner);
    PutU16(v, b.lastWord);
    PutU16(v, b.pageLength);
    for (const std::string& t : b.texts) PutText(v, t);
    return v;
}

// Reads the fields in exactly the order Image writes them. An image shorter than the fixed part is
// refused with b untouched; a missing text terminator is noticed only after the fixed fields have
// been stored.
bool ImageRead(const uint8_t* p, size_t n, PrintSettings* b) {
    // Besides flags and words this counts 32 bytes for the two names, 1 for the owner and 4 for
    // the last word and page length. A field added to Image has to be added here too.
    constexpr size_t kFixed = kPrintFlags + 2 * kPrintWords + 32 + 1 + 4;
    if (n < kFixed) return false;
    std::memcpy(b->flags, p, kPrintFlags);
    p += kPrintFlags;
    for (uint16_t& w : b->words) {
        w = MemRd16(p);
        p += 2;
    }
    std::memcpy(b->names[0], p, 16);
    std::memcpy(b->names[1], p + 16, 16);
    p += 32;
    b->owner = *p++;
    b->lastWord = MemRd16(p);
    b->pageLength = MemRd16(p + 2);
    p += 4;
    n -= kFixed;
    for (std::string& t : b->texts) {
        const void* end = std::memchr(p, 0, n);
        // The search is limited to the n bytes left, so a text without its zero ends the read
        // instead of running past the image.
        if (!end) return false;
        size_t len = static_cast<size_t>(static_cast<const uint8_t*>(end) - p);
        t.assign(reinterpret_cast<const char*>(p), len);
        p += len + 1;
        n -= len + 1;
    }
    return true;
}

// Changes only the ASCII letters a to z, byte for byte, so the length and all positions stay the
// same. A null name gives an empty string.
std::string Upper(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Compares exactly, so the caller passes a name already put through Upper. A null d is accepted
// and finds nothing, which lets callers pass the result of DataOf unchecked.
NamedPrint* NamedOf(FileData* d, const std::string& upper) {
    if (!d) return nullptr;
    for (NamedPrint& n : d->named)
        if (n.name == upper) return &n;
    return nullptr;
}

// Accepts a backslash only when doubled or followed by three decimal digits of at most 255. So
// \027 passes as 27, while \256 and \27 at the end of the text are refused.
ErrCode SetupTextCheck(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p != '\\') continue;
        if (p[1] == '\\') {
            ++p;
            continue;
        }
        // The digits are tested one at a time and the first bad one returns, so the terminating
        // zero, which is below '0', stops the test before anything behind it is read.
        for (int i = 1; i <= 3; ++i)
            if (p[i] < '0' || p[i] > '9') return kErrPrintSetupText;
        int v = (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
        if (v > 255) return kErrPrintSetupText;
        // Moves to the last digit; the loop's own step then goes on to the character behind it.
        p += 3;
    }
    return kErrOk;
}

// A slot's range is not kept in the block but as a hidden range name in the file, built from the
// slot and the block's owner byte. Zero means the slot is not bound.
FarAddr SlotNode(const PrintSettings& b, FileId file, int slot) {
    return RangeNameFind(PrintSlotName(slot, b.owner).c_str(), file);
}

// An unbound slot counts as success, so the resets can run over all slots without asking first.
ErrCode SlotDrop(const PrintSettings& b, FileId file, int slot) {
    FarAddr node = SlotNode(b, file, slot);
    return node ? RangeNameDelete(node) : kErrOk;
}

ErrCode SlotBind(const PrintSettings& b, FileId file, int slot, const RangeRecord& r) {
    return RangeNameHiddenAssign(PrintSlotName(slot, b.owner).c_str(), r.start, r.end, file);
}

// Records the old text before storing the new one, so a failed record leaves the block as it was.
// It works on the block Current returns and does not check the slot number.
ErrCode TextSlotSet(int slot, const std::string& text) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    std::vector<uint8_t> p{kTagSlot, static_cast<uint8_t>(slot)};
    PutText(p, b->texts[slot]);
    if (ErrCode e = Record(p)) return e;
    b->texts[slot] = text;
    return kErrOk;
}

// A header or footer: a text, or after a backslash the reference of a cell
// whose content is printed in its place.
ErrCode HeaderTextSet(const char* text, int slot) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    int nameSlot = slot == kPtHeader ? kPsHeaderCell : kPsFooterCell;
    if (text[0] == '\\') {
        std::string ref = text + 1;
        // A reference may start with a file in double angle brackets. The closing pair must be
        // there, and the file part may not hold the wildcards ? or *.
        if (ref.compare(0, 2, "<<") == 0) {
            size_t close = ref.find(">>");
            if (close == std::string::npos) return kErrBadRef;
            std::string prefix = ref.substr(2, close - 2);
            if (prefix.find_first_of("?*") != std::string::npos) return kErrBadRef;
        }
        if (ref.size() > 40) {
            // Cut at byte 40, never inside a character.
            size_t cut = 0;
            while (cut < ref.size()) {
                // The length is forced to at least 1 so that the loop always moves on.
                size_t len = static_cast<size_t>(std::max(1, TmbcsCharLenAt(ref.c_str() + cut)));
                // A two-byte character starting at byte 39 would end at 41, so it is left out
                // whole and the text is cut to 39 bytes.
                if (cut + len > 40) break;
                cut += len;
            }
            ref.resize(cut);
            while (!ref.empty() && ref.back() == ' ') ref.pop_back();
        }
        const char* cursor = ref.c_str();
        RangeRecord r;
        FarAddr node = 0;
        ErrCode e = RefParseText(&node, &cursor, g_ownerFile, &r, kRefParseTerminated);
        if (e) return e;
        // A cell of another file cannot be bound as a range of this one, so the reference text
        // itself is kept under the slot's hidden name. A cell of the owner file is bound by its
        // address.
        if (FileOfSheet(AddrSheet(r.start)) != g_ownerFile) {
            FarAddr ext = 0;
            e = RangeNameExternalNew(PrintSlotName(nameSlot, b->owner).c_str(), ref.c_str(), g_ownerFile, &ext);
        } else {
            e = SlotBind(*b, g_ownerFile, nameSlot, r);
        }
        if (e) return e;
        // PrintTextGet prefers a literal text over the cell, so an old text must go or it would
        // hide the new reference. An empty one is left alone, which saves an undo record.
        return b->texts[slot].empty() ? kErrOk : TextSlotSet(slot, "");
    }
    // The reverse case: a literal text replaces the cell, so the slot's hidden name is dropped
    // before the text is stored.
    if (ErrCode e = SlotDrop(*b, g_ownerFile, nameSlot)) return e;
    return TextSlotSet(slot, text);
}

ErrCode ReleaseBlock(PrintSettings& b, FileId file, bool own) {
    for (int slot = 0; slot < kPrintTexts; ++slot) {
        if (b.texts[slot].empty()) continue;
        if (own) {
            if (ErrCode e = TextSlotSet(slot, "")) return e;
        } else {
            // Cleared without a record of its own, because NamedPrintDelete has already recorded
            // an image of the whole named block.
            b.texts[slot].clear();
        }
    }
    for (int slot = 0; slot < kPsCount; ++slot)
        if (ErrCode e = SlotDrop(b, file, slot)) return e;
    return kErrOk;
}

// Runs a setter on a file's own block with the owner word recorded around.
template <typename Fn>
ErrCode WithFile(FileId file, Fn fn) {
    // Both words are saved before the switch and put back on success and on failure, so the user's
    // selected block is the same afterwards. If the file's data cannot be had, neither has been
    // touched yet.
    PrintSettings* savedBlock = g_current;
    int16_t savedOwner = g_ownerFile;
    FileData* d = DataOf(file, true);
    if (!d) return kErrMemFull;
    // Recorded before the setter runs, so undo reaches it after the setter's own records: the
    // values first go back into this file's block, then the former owner is selected again.
    std::vector<uint8_t> p{kTagOwner};
    PutU16(p, static_cast<uint16_t>(g_ownerFile));
    ErrCode e = Record(p);
    if (!e) {
        g_current = &d->own;
        g_ownerFile = file;
        MarkChanged();
        e = fn();
    }
    g_current = savedBlock;
    g_ownerFile = savedOwner;
    return e;
}

// Runs one setter on the own block of each open file. Mode 2 keeps a change of the defaults from
// marking the files as changed. The first error ends the loop, and files already handled keep
// their new value.
ErrCode ApplyToAll(ErrCode (*fn)()) {
    std::vector<FileId> files;
    // The file numbers are collected before the first setter runs, so the loop does not depend on
    // the file list while it works.
    for (int i = 0; i < FileCount(); ++i) files.push_back(FileNumberAt(i));
    uint8_t mode = PrintOwnerMode;
    PrintOwnerMode = 2;
    ErrCode e = kErrOk;
    for (FileId f : files) {
        e = WithFile(f, fn);
        if (e) break;
    }
    PrintOwnerMode = mode;
    return e;
}

// Undo handler for the payloads built by Record. The owner word recorded after the payload has
// already been restored, so DataOf(g_ownerFile) is the file the value came from. Each case checks
// size and index before it reads or stores, and a payload too short for its case is ignored.
void Replay(void* payload, uint16_t size) {
    if (size == 0) return;
    // Works on its own copy, so nothing below depends on the buffer of the undo log.
    std::vector<uint8_t> p(size);
    std::memcpy(p.data(), payload, size);
    uint8_t mode = PrintOwnerMode;
    PrintOwnerMode = 2;
    FileData* d = DataOf(g_ownerFile, true);
    PrintSettings* b = d ? &d->own : nullptr;
    // Reads a text up to its zero or the end of the payload, whichever comes first. A start at or
    // behind the end gives an empty string.
    auto text = [&](size_t from) {
        size_t end = from;
        while (end < p.size() && p[end]) ++end;
        return std::string(reinterpret_cast<const char*>(p.data()) + std::min(from, p.size()), end - std::min(from, end));
    };
    switch (p[0]) {
    case kTagFlag:
        if (b && size >= 3 && p[1] < kPrintFlags && p[1] != 13) b->flags[p[1]] = p[2];
        break;
    case kTagMargin:
        if (b && size >= 4 && p[1] < 4) b->words[p[1]] = MemRd16(&p[2]);
        // Index 4 is no margin but the sign for all four in one record: tag, index and four words
        // make 10 bytes. PrintSetMarginsAll writes this form.
        if (b && size >= 10 && p[1] == 4)
            for (int i = 0; i < 4; ++i) b->words[i] = MemRd16(&p[2 + 2 * i]);
        break;
    case kTagPage:
        if (b && size >= 3) b->pageLength = MemRd16(&p[1]);
        break;
    case kTagSetup:
        if (size >= 2) {
            // Byte 1 tells whose setup string it is: 0 for the default, as PrintDefaultSetText
            // writes it, otherwise the one in the file's block.
            if (p[1] == 0) g_defaults.setup = text(2);
            else if (b) b->texts[kPtSetup] = text(2);
        }
        break;
    case kTagLayout:
        if (b && size >= 4 && p[1] < kPrintWords) b->words[p[1]] = MemRd16(&p[2]);
        break;
    case kTagSlot:
        if (b && size >= 2 && p[1] < kPrintTexts) b->texts[p[1]] = text(2);
        break;
    case kTagOwnImage:
        if (b) ImageRead(p.data() + 1, p.size() - 1, b);
        break;
    case kTagNamedImage:
        // Tag and name field take 17 bytes, so the image starts at offset 17; a payload with
        // nothing behind the name is ignored.
        if (d && size > 17) {
            std::string name(reinterpret_cast<const char*>(&p[1]), strnlen(reinterpret_cast<const char*>(&p[1]), 16));
            NamedPrint* n = NamedOf(d, name);
            // After a deletion the entry no longer exists, so undo adds it again under its name
            // before the image fills it.
            if (!n) {
                d->named.push_back(NamedPrint{name, {}});
                n = &d->named.back();
            }
            ImageRead(p.data() + 17, p.size() - 17, &n->block);
        }
        break;
    case kTagOwner:
        if (size >= 3) {
            // Block and owner word are set together, as the record from WithFile asks; this is
            // also why this tag is left out of the reselection at the end.
            g_ownerFile = static_cast<int16_t>(MemRd16(&p[1]));
            if (FileData* o = DataOf(g_ownerFile, true)) g_current = &o->own;
        }
        break;
    case kTagNamedCreated:
        if (d && size >= 17) {
            std::string name(reinterpret_cast<const char*>(&p[1]), strnlen(reinterpret_cast<const char*>(&p[1]), 16));
            d->named.erase(std::remove_if(d->named.begin(), d->named.end(),
                                          [&](const NamedPrint& n) { return n.name == name; }),
                           d->named.end());
        }
        break;
    default:
        break;
    }
    // The own block is the one the setters work on after an undo.
    if (p[0] != kTagOwner && d) g_current = &d->own;
    PrintOwnerMode = mode;
}

// The [config] handlers of the defaults.
intptr_t CfgMargin(int index, int action, intptr_t value) {
    // Action 1 stores the value; any other action only reads. Both return the margin now in force.
    if (action == 1) g_defaults.margins[index] = static_cast<uint16_t>(value);
    return g_defaults.margins[index];
}

}  // namespace

PrintDefaults& PrintDefaultsGet() { return g_defaults; }
PrintArgs& PrintPending() { return g_args; }
PrintSettings* PrintCurrent() { return Current(); }
FileId PrintOwnerFile() {
    // Called for its effect: it replaces an owner whose file has been closed, so the word returned
    // below is up to date.
    Current();
    return g_ownerFile;
}

// Reaches a file's own block without selecting it, unlike PrintSelectFile, so the setters stay on
// the block they had.
PrintSettings* PrintSettingsOf(FileId file) {
    FileData* d = DataOf(file, true);
    return d ? &d->own : nullptr;
}

// Makes the file's own block the target of later setters. If its data cannot be had, the former
// selection stays.
ErrCode PrintSelectFile(FileId file) {
    FileData* d = DataOf(file, true);
    if (!d) return kErrMemFull;
    g_current = &d->own;
    g_ownerFile = file;
    return kErrOk;
}

// The order matters: the defaults are reset first, then overwritten with the configuration values
// already read, and only then do the handlers take over, so that later reads and writes go to
// g_defaults.
ErrCode PrintSettingsStartup() {
    UndoRegisterType(kUndoTypePrintSettings, Replay);
    g_current = nullptr;
    g_ownerFile = -1;
    g_defaults = PrintDefaults{};
    // Take what the table read so far, then keep the values here.
    const char* keys[4] = {"LEFT_MARGIN", "RIGHT_MARGIN", "TOP_MARGIN", "BOTTOM_MARGIN"};
    for (int i = 0; i < 4; ++i) {
        int row = CfgRowFind(keys[i]);
        // A missing row or a negative value leaves the built-in margin in place; 0 is a valid
        // margin.
        if (row >= 0 && CfgValues.ints[row] >= 0) g_defaults.margins[i] = static_cast<uint16_t>(CfgValues.ints[row]);
    }
    int page = CfgRowFind("PAGE_LENGTH");
    // Unlike a margin, a page length of 0 is not taken, and the built-in one stays.
    if (page >= 0 && CfgValues.ints[page] > 0) g_defaults.pageLength = static_cast<uint16_t>(CfgValues.ints[page]);
    if (CfgValues.hasSetupString) g_defaults.setup = CfgValues.setupString.c_str();
    CfgSetHandler(CfgRowFind("LEFT_MARGIN"), [](int a, intptr_t v) { return CfgMargin(0, a, v); });
    CfgSetHandler(CfgRowFind("RIGHT_MARGIN"), [](int a, intptr_t v) { return CfgMargin(1, a, v); });
    CfgSetHandler(CfgRowFind("TOP_MARGIN"), [](int a, intptr_t v) { return CfgMargin(2, a, v); });
    CfgSetHandler(CfgRowFind("BOTTOM_MARGIN"), [](int a, intptr_t v) { return CfgMargin(3, a, v); });
    CfgSetHandler(CfgRowFind("PAGE_LENGTH"), [](int a, intptr_t v) -> intptr_t {
        if (a == 1) g_defaults.pageLength = static_cast<uint16_t>(v);
        return g_defaults.pageLength;
    });
    CfgSetHandler(CfgRowFind("SETUP_STRING"), [](int a, intptr_t v) -> intptr_t {
        if (a == 1) {
            // For a store, v is the length of the text, not the text. The string is sized to it
            // and its buffer returned for the caller to fill.
            g_defaults.setup.assign(static_cast<size_t>(v), '\0');
            return reinterpret_cast<intptr_t>(g_defaults.setup.data());
        }
        // An empty setup string is reported as 0; otherwise the pointer leads into g_defaults and
        // holds only until that string changes.
        return g_defaults.setup.empty() ? 0 : reinterpret_cast<intptr_t>(g_defaults.setup.c_str());
    });
    return kErrOk;
}

// ---- setters ----

ErrCode PrintSetFlag(int index, uint8_t value) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    // An index out of range is ignored with success, before anything is marked or recorded.
    if (index < 0 || index >= kPrintFlags) return kErrOk;
    MarkChanged();
    // The old value is recorded before the new one is stored. The other setters keep the same
    // order, so a failed record leaves the block unchanged.
    if (ErrCode e = Record({kTagFlag, static_cast<uint8_t>(index), b->flags[index]})) return e;
    b->flags[index] = value;
    return kErrOk;
}

// Takes its input from g_args: index chooses the margin, 0 to 3, and word is the new value. Both
// must be set before the call, and a higher index is ignored.
ErrCode PrintSetMarginWord() {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    int k = g_args.index;
    if (k > 3) return kErrOk;
    MarkChanged();
    std::vector<uint8_t> p{kTagMargin, static_cast<uint8_t>(k)};
    PutU16(p, b->words[k]);
    if (ErrCode e = Record(p)) return e;
    b->words[k] = g_args.word;
    return kErrOk;
}

ErrCode PrintSetMarginsAll(const uint16_t margins[4]) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    MarkChanged();
    // One record for all four, marked with index 4, which PrintSetMarginWord can never write
    // because it stops at 3.
    std::vector<uint8_t> p{kTagMargin, 4};
    for (int i = 0; i < 4; ++i) PutU16(p, b->words[i]);
    if (ErrCode e = Record(p)) return e;
    for (int i = 0; i < 4; ++i) b->words[i] = margins[i];
    return kErrOk;
}

ErrCode PrintSetPageWord() {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    MarkChanged();
    std::vector<uint8_t> p{kTagPage};
    PutU16(p, b->pageLength);
    if (ErrCode e = Record(p)) return e;
    b->pageLength = g_args.word;
    return kErrOk;
}

// Accepts only words 4 and 5, since the margins have their own setter. For word 4 the layout mode
// flag follows from g_args.mode, so a caller has to set mode as well as index and word.
ErrCode PrintSetLayoutWord() {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    int k = g_args.index;
    if (k != 4 && k != 5) return kErrOk;
    MarkChanged();
    std::vector<uint8_t> p{kTagLayout, static_cast<uint8_t>(k)};
    PutU16(p, b->words[k]);
    if (ErrCode e = Record(p)) return e;
    b->words[k] = g_args.word;
    if (k == 4) return PrintSetFlag(kPfLayoutMode, static_cast<uint8_t>(g_args.mode));
    return kErrOk;
}

// g_args.choice selects the target: 0 the header, 1 the footer, 2 and above the setup string. A
// null text is taken as empty, which clears the target.
ErrCode PrintSetText(const char* text) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    if (!text) text = "";
    MarkChanged();
    if (g_args.choice >= 2) {
        // Checked before recording, so a malformed setup string leaves the old one and adds no
        // undo record.
        if (ErrCode e = SetupTextCheck(text)) return e;
        std::vector<uint8_t> p{kTagSetup, 1};
        PutText(p, b->texts[kPtSetup]);
        if (ErrCode e = Record(p)) return e;
        b->texts[kPtSetup] = text;
        return kErrOk;
    }
    return HeaderTextSet(text, g_args.choice == 0 ? kPtHeader : kPtFooter);
}

ErrCode PrintSetWaitFlag() { return PrintSetFlag(kPfWait, static_cast<uint8_t>(g_args.choice)); }
// The choice is inverted: the first entry, 0, turns the flag on, and any other turns it off.
ErrCode PrintSetLineFeedFlag() { return PrintSetFlag(kPfLineFeed, g_args.choice == 0 ? 1 : 0); }
ErrCode PrintSetWhat(uint8_t value) { return PrintSetFlag(kPfWhat, value); }

// Sets the What flag to 1 for ranges and then checks the slots. The flag is set first, so it stays
// 1 even when kErrCollection comes back.
ErrCode PrintSelectRanges() {
    if (ErrCode e = PrintSetWhat(1)) return e;
    // Needs no null test, because the PrintSetWhat call above has just worked on the same block.
    PrintSettings* b = Current();
    for (int slot = 0; slot <= kPsRangeLast; ++slot) {
        FarAddr node = SlotNode(*b, g_ownerFile, slot);
        // The range slots are read from 0 up to the first unbound one; slots behind a gap are not
        // looked at.
        if (!node) break;
        if (RangeNameKind(node) == 11) return kErrCollection;
    }
    return kErrOk;
}

// Value 2 stands for a chart, and an empty chart name for the current one, so a name left from an
// earlier choice is cleared.
ErrCode PrintSelectCurrentChart() {
    if (ErrCode e = PrintSetWhat(2)) return e;
    return Current()->texts[kPtChart].empty() ? kErrOk : TextSlotSet(kPtChart, "");
}

ErrCode PrintSlotFromRect(int slot, const RangeRecord& range) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    if (slot < 0 || slot >= kPsCount) return kErrBadRef;
    MarkChanged();
    if (ErrCode e = SlotBind(*b, g_ownerFile, slot, range)) return e;
    // Binding slot 0, the first print range, also switches printing to ranges; the other slots
    // leave the What flag alone.
    return slot == 0 ? PrintSetWhat(1) : kErrOk;
}

ErrCode PrintSlotRelease(int slot) {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    return SlotDrop(*b, g_ownerFile, slot);
}

// Goes through the setters so that each value can be undone, with mode 2 so that nothing is
// marked. It overwrites word and index in g_args; only choice is put back.
ErrCode PrintSetDefaults() {
    uint8_t mode = PrintOwnerMode;
    PrintOwnerMode = 2;
    ErrCode e = kErrOk;
    g_args.word = g_defaults.pageLength;
    e = PrintSetPageWord();
    if (!e) e = PrintSetFlag(kPfWait, g_defaults.wait);
    if (!e) e = PrintSetFlag(kPfLineFeed, g_defaults.lineFeed ? 1 : 0);
    for (int i = 0; i < 4 && !e; ++i) {
        g_args.index = static_cast<uint16_t>(i);
        g_args.word = g_defaults.margins[i];
        e = PrintSetMarginWord();
    }
    if (!e) {
        uint16_t choice = g_args.choice;
        // The value 2 makes PrintSetText take the setup string branch instead of the header.
        g_args.choice = 2;
        e = PrintSetText(g_defaults.setup.c_str());
        g_args.choice = choice;
    }
    PrintOwnerMode = mode;
    return e;
}

namespace {

// Puts both layout words back through the setter and leaves index, word and mode of g_args
// changed. Word 4 also sets the layout mode flag, here to 0.
ErrCode LayoutDefaults() {
    g_args.index = 5;
    g_args.word = kLayout5;
    ErrCode e = PrintSetLayoutWord();
    if (!e) {
        g_args.index = 4;
        g_args.word = kLayout4;
        g_args.mode = 0;
        e = PrintSetLayoutWord();
    }
    return e;
}

}  // namespace

// Resets one group, chosen by g_args.choice: 0 everything, 1 the print ranges, 2 the borders and
// the frame, 3 layout, options, margins and setup, 4 the chart. Another value resets nothing. Each
// step runs only if the one before it succeeded.
ErrCode PrintSettingsReset() {
    PrintSettings* b = Current();
    if (!b) return kErrMemFull;
    MarkChanged();
    UndoFlushPending();
    // Kept apart because case 3 sets choice to 2 for the setup string; the caller's value is put
    // back at the end, also after an error.
    uint16_t group = g_args.choice;
    ErrCode e = kErrOk;
    switch (group) {
    case 0:
        for (int slot = 0; slot < kPrintTexts && !e; ++slot)
            if (!b->texts[slot].empty()) e = TextSlotSet(slot, "");
        for (int slot = 0; slot < kPsCount && !e; ++slot) e = SlotDrop(*b, g_ownerFile, slot);
        for (int i = 0; i < kPrintFlags && !e; ++i) e = PrintSetFlag(i, kDefaultFlags[i]);
        if (!e) e = LayoutDefaults();
        // Must come after the flag loop: the loop stores the built-in wait and line feed flags,
        // and this replaces them with the user's defaults.
        if (!e) e = PrintSetDefaults();
        break;
    case 1:
        for (int slot = 0; slot <= kPsRangeLast && !e; ++slot) e = SlotDrop(*b, g_ownerFile, slot);
        // Only a choice of ranges is taken back. If a chart is selected, value 2, dropping the
        // ranges does not concern it.
        if (!e && b->flags[kPfWhat] == 1) e = PrintSetFlag(kPfWhat, 0);
        break;
    case 2:
        e = SlotDrop(*b, g_ownerFile, kPsBorderRows);
        if (!e) e = SlotDrop(*b, g_ownerFile, kPsBorderColumns);
        if (!e) e = PrintSetFlag(kPfFrame, 0);
        break;
    case 3: {
        e = LayoutDefaults();
        for (int k : {17, 20, 2, 0, 11, 5, 6, 7, 8, 9})
            if (!e) e = PrintSetFlag(k, 0);
        for (int i = 0; i < 4 && !e; ++i) {
            g_args.index = static_cast<uint16_t>(i);
            g_args.word = g_defaults.margins[i];
            e = PrintSetMarginWord();
        }
        if (!e) {
            g_args.word = g_defaults.pageLength;
            e = PrintSetPageWord();
        }
        if (!e) {
            g_args.choice = 2;
            e = PrintSetText(g_defaults.setup.c_str());
        }
        break;
    }
    case 4:
        if (!b->texts[kPtChart].empty()) e = TextSlotSet(kPtChart, "");
        // Likewise, the What flag is cleared only if it pointed to a chart; a choice of ranges
        // stays.
        if (!e && b->flags[kPfWhat] == 2) e = PrintSetFlag(kPfWhat, 0);
        break;
    default:
        break;
    }
    g_args.choice = group;
    return e;
}

// The parameter selects which font flag is set, while g_args.choice selects the font, stored plus
// one: choice 0 is kept as 1. An index above 8 is ignored.
ErrCode PrintChoiceFont(uint16_t choice) {
    g_args.index = static_cast<uint16_t>(kPfFontFirst + choice);
    if (g_args.index > 8) return kErrOk;
    return PrintSetFlag(g_args.index, static_cast<uint8_t>(g_args.choice + 1));
}

ErrCode PrintChoiceFourWay(uint16_t choice) {
    // Choices 0 and 1 store 0 and 1 in the contents flag; 2 and 3 store 1 and 0 in the formatted
    // flag, so the second pair runs the other way round.
    static constexpr uint8_t kValues[4] = {0, 1, 1, 0};
    if (choice > 3) return kErrOk;
    return PrintSetFlag(choice < 2 ? kPfContents : kPfFormatted, kValues[choice]);
}

ErrCode PrintChoiceOption(int option, uint16_t choice) {
    // The numbers are flag indexes, and only those listed can be set this way. Most take the
    // choice as it is; 9 stores it plus one, so 0 becomes 1, and 14 is 1 only for choice 2.
    switch (option) {
    case 0: case 2: case 10: case 11: case 17: case 20:
        return PrintSetFlag(option, static_cast<uint8_t>(choice));
    case 9:
        return PrintSetFlag(option, static_cast<uint8_t>(choice + 1));
    case 14:
        return PrintSetFlag(option, choice == 2 ? 1 : 0);
    default:
        return kErrOk;
    }
}

// ---- getters ----

uint16_t PrintGetMargin(int index) {
    PrintSettings* b = Current();
    return b && index >= 0 && index < 4 ? b->words[index] : 0;
}

// False when the slot is unbound, its name gives no range or the range is not set; out is then
// untouched. A null out only tests, as PrintOlderRange does.
bool PrintSlotRangeIn(const PrintSettings& block, FileId file, int slot, RangeRecord* out) {
    FarAddr node = SlotNode(block, file, slot);
    if (!node) return false;
    RangeRecord r;
    if (RangeNameRange(node, &r) != kErrOk || !RangeIsSet(r)) return false;
    if (out) *out = r;
    return true;
}

bool PrintSlotRange(int slot, RangeRecord* out) {
    PrintSettings* b = Current();
    return b && PrintSlotRangeIn(*b, g_ownerFile, slot, out);
}

// Returns a header or footer in the form HeaderTextSet accepts: the literal text, or a backslash
// and the cell reference. A literal text wins, and slots behind the footer have only that.
std::string PrintTextGet(int slot) {
    PrintSettings* b = Current();
    if (!b || slot < 0 || slot >= kPrintTexts) return {};
    if (!b->texts[slot].empty() || slot > kPtFooter) return b->texts[slot];
    FarAddr node = SlotNode(*b, g_ownerFile, slot == kPtHeader ? kPsHeaderCell : kPsFooterCell);
    if (!node) return {};
    // Asked first, because a reference to another file is kept as text and not as a range.
    if (const char* ext = RangeNameExternalText(node)) return std::string("\\") + ext;
    RangeRecord r;
    if (RangeNameRange(node, &r) != kErrOk) return {};
    char text[200];
    // A single cell is written as one address; both corners are asked for only when start and end
    // differ.
    RangeFormatTextIn(r, r.start, text, sizeof text, r.start == r.end ? 0 : kFmtBothCorners);
    return std::string("\\") + text;
}

// ---- defaults ----

namespace {

// ApplyToAll takes a plain function without arguments, so the kind of default travels in this
// variable: 0 setup string, 1 page length, 2 margin, 3 wait, 4 line feed. It must be set before
// that call.
uint16_t g_pendingKind = 0;

ErrCode ApplyPending() {
    switch (g_pendingKind) {
    case 0: {
        uint16_t choice = g_args.choice;
        g_args.choice = 2;
        ErrCode e = PrintSetText(g_defaults.setup.c_str());
        g_args.choice = choice;
        return e;
    }
    case 1:
        g_args.word = g_defaults.pageLength;
        return PrintSetPageWord();
    case 2:
        // Reads g_args.index afresh for each file, which works because PrintSetMarginWord leaves
        // the index as it found it.
        g_args.word = g_defaults.margins[g_args.index];
        return PrintSetMarginWord();
    case 3:
        return PrintSetFlag(kPfWait, g_defaults.wait);
    default:
        return PrintSetFlag(kPfLineFeed, g_defaults.lineFeed ? 1 : 0);
    }
}

}  // namespace

ErrCode PrintDefaultSetText(const char* text) {
    if (!text) text = "";
    // Refuses a malformed string before the default or any file has changed.
    if (ErrCode e = SetupTextCheck(text)) return e;
    std::vector<uint8_t> p{kTagSetup, 0};
    PutText(p, g_defaults.setup);
    if (ErrCode e = Record(p)) return e;
    g_defaults.setup = text;
    g_pendingKind = 0;
    return ApplyToAll(ApplyPending);
}

// An unchanged value needs no undo record, but is still applied to all open files, since a file
// may have a page length of its own.
ErrCode PrintDefaultSetPageLength(uint16_t value) {
    if (value != g_defaults.pageLength) {
        if (ErrCode e = Ok(UndoRecordGlobal(&g_defaults.pageLength, sizeof g_defaults.pageLength))) return e;
        g_defaults.pageLength = value;
    }
    g_pendingKind = 1;
    return ApplyToAll(ApplyPending);
}

ErrCode PrintDefaultSetMargin(int index, uint16_t value) {
    if (index < 0 || index > 3) return kErrOk;
    if (value != g_defaults.margins[index]) {
        if (ErrCode e = Ok(UndoRecordGlobal(&g_defaults.margins[index], sizeof(uint16_t)))) return e;
        g_defaults.margins[index] = value;
    }
    // ApplyPending takes the margin number from here, so it has to be set before the files are
    // visited.
    g_args.index = static_cast<uint16_t>(index);
    g_pendingKind = 2;
    return ApplyToAll(ApplyPending);
}

ErrCode PrintDefaultSetWait(uint8_t choice) {
    if (ErrCode e = Ok(UndoRecordGlobal(&g_defaults.wait, 1))) return e;
    g_defaults.wait = choice;
    g_pendingKind = 3;
    return ApplyToAll(ApplyPending);
}

ErrCode PrintDefaultSetLineFeed(uint8_t choice) {
    if (ErrCode e = Ok(UndoRecordGlobal(&g_defaults.lineFeed, 1))) return e;
    // Inverted like the choice in PrintSetLineFeedFlag: 0 turns line feed on.
    g_defaults.lineFeed = choice == 0 ? 1 : 0;
    g_pendingKind = 4;
    return ApplyToAll(ApplyPending);
}

// ---- hidden names ----

std::string HiddenNameBuild(uint8_t owner, int n, uint8_t letter) {
    // The name is byte 0x19, the owner, a letter and a number part. Below 64 the number is one
    // byte, n + 32. From 64 on it is two: 70 gives the letter plus 70 / 64 - 1, so the letter
    // again, then 70 % 64 + 32 = 38.
    std::string s{'\x19', static_cast<char>(owner), static_cast<char>(letter)};
    if (letter == 0x19) {
        s += static_cast<char>(n + 1);
    } else if (n < 64) {
        s += static_cast<char>(n + 32);
    } else {
        s += static_cast<char>(letter + n / 64 - 1);
        s += static_cast<char>(n % 64 + 32);
    }
    return s;
}

std::string PrintSlotName(int slot, uint8_t owner) {
    // The file's own slots use the fixed setting name with slot + 1 in its second byte. The plus
    // one keeps slot 0 from writing a zero that would end the string early, and the limit keeps
    // the sum within 255.
    if (owner == 1 && slot < 255) {
        std::string s = kPrintRangeSetting;
        s[1] = static_cast<char>(slot + 1);
        return s;
    }
    uint8_t letter;
    int n;
    if (slot <= 255) {
        // Each letter covers 63 slots, so slot 70 gets Q with n = 70 % 63 = 7. With the final P
        // the name is again 5 bytes long, as PrintSlotNameIs expects.
        letter = slot <= 62 ? 'P' : slot <= 125 ? 'Q' : slot <= 188 ? 'S' : slot <= 251 ? 'T' : 'R';
        n = slot % 63;
    } else {
        letter = 'R';
        n = slot % 90 - 32;
    }
    return HiddenNameBuild(owner, n, letter) + "P";
}

bool PrintSlotNameIs(const char* text) {
    // The length test comes before the letter test: with exactly 5 bytes text[2] is not zero, so
    // strchr cannot match its own terminator.
    if (!text || text[0] != '\x19' || std::strlen(text) != 5 || text[1] == 0) return false;
    if (std::strcmp(text + 2, kPrintRangeSetting + 2) == 0) return true;
    return text[4] == 'P' && std::strchr("PQSTR", text[2]) != nullptr;
}

// ---- named settings ----

std::vector<std::string> NamedPrintNames(FileId file) {
    std::vector<std::string> names;
    // Looks without creating, so a file that has no print settings gives an empty list and stays
    // without them.
    if (FileData* d = DataOf(file, false))
        for (const NamedPrint& n : d->named) names.push_back(n.name);
    std::sort(names.begin(), names.end());
    return names;
}

PrintSettings* NamedPrintFind(FileId file, const char* name) {
    NamedPrint* n = NamedOf(DataOf(file, false), Upper(name));
    return n ? &n->block : nullptr;
}

namespace {

// Records a whole block: the file's own one for a null name, otherwise a named one. The name goes
// into a 16-byte field, at most 15 characters and a zero, so the image starts where Replay expects
// it.
ErrCode UndoBlock(const std::string* name, const PrintSettings& b) {
    std::vector<uint8_t> p{name ? kTagNamedImage : kTagOwnImage};
    if (name) {
        char field[16] = {};
        std::memcpy(field, name->data(), std::min<size_t>(name->size(), 15));
        p.insert(p.end(), field, field + 16);
    }
    std::vector<uint8_t> image = Image(b);
    p.insert(p.end(), image.begin(), image.end());
    return Record(p);
}

ErrCode NameCheck(const std::string& upper) {
    if (upper.empty()) return kErrBadRef;
    if (upper.size() > kPrintSettingNameMax) return kErrFileTooLong;
    return kErrOk;
}

// Returns the entry of that name, adding it if needed; the name must have passed NameCheck, since
// it is copied into a fixed field. An existing entry is recorded first, as it is about to be
// overwritten. Null means failure, with the reason in err.
NamedPrint* Create(FileData* d, const std::string& upper, ErrCode* err) {
    if (NamedPrint* n = NamedOf(d, upper)) {
        *err = UndoBlock(&n->name, n->block);
        return *err ? nullptr : n;
    }
    // One mark per owner byte from 2 to 255. The lowest free one is taken: with 2 and 4 in use the
    // new block gets 3. When all 254 are used the entry is refused, because a shared owner would
    // mean shared hidden names.
    bool used[254] = {};
    for (const NamedPrint& n : d->named)
        if (n.block.owner >= 2) used[n.block.owner - 2] = true;
    int free = -1;
    for (int i = 0; i < 254 && free < 0; ++i)
        if (!used[i]) free = i;
    if (free < 0) {
        *err = kErrPrintNamedFull;
        return nullptr;
    }
    std::vector<uint8_t> p{kTagNamedCreated};
    char field[16] = {};
    std::memcpy(field, upper.data(), upper.size());
    p.insert(p.end(), field, field + 16);
    if ((*err = Record(p))) return nullptr;
    NamedPrint entry;
    entry.name = upper;
    entry.block = PrintSettings{};
    entry.block.owner = static_cast<uint8_t>(free + 2);
    d->named.push_back(std::move(entry));
    return &d->named.back();
}

}  // namespace

ErrCode PrintSettingsCopy(PrintSettings* to, const PrintSettings& from, FileId file) {
    // The target keeps its own owner byte, since its hidden names are built from it. The old names
    // are dropped first, then the values copied, then the ranges of the source bound again under
    // the target's names. The values are stored without an undo record, so both callers use
    // UndoBlock beforehand.
    uint8_t owner = to->owner;
    for (int slot = 0; slot < kPsCount; ++slot)
        if (ErrCode e = SlotDrop(*to, file, slot)) return e;
    PrintSettings copy = from;
    copy.owner = owner;
    *to = copy;
    for (int slot = 0; slot < kPsCount; ++slot) {
        RangeRecord r;
        if (PrintSlotRangeIn(from, file, slot, &r))
            if (ErrCode e = SlotBind(*to, file, slot, r)) return e;
    }
    return kErrOk;
}

ErrCode NamedPrintSave(const char* name) {
    Current();
    std::string upper = Upper(name);
    FileId file = g_ownerFile;
    // A name may start with an open file in double angle brackets. For <<A>>draft the closing pair
    // is at 3, the path is A and the name left over is DRAFT. The path comes from the original
    // text, so its case is kept; the positions match because Upper keeps the length.
    if (upper.compare(0, 2, "<<") == 0) {
        size_t close = upper.find(">>");
        if (close == std::string::npos) return kErrFileBadPath;
        FileId other = -1;
        if (!FileFindOpenPath(std::string(name).substr(2, close - 2).c_str(), &other)) return kErrFileBadPath;
        file = other;
        upper = upper.substr(close + 2);
    }
    if (ErrCode e = NameCheck(upper)) return e;
    if (FileIsLocked(file)) return kErrFileSealed;
    FileData* d = DataOf(file, true);
    if (!d) return kErrMemFull;
    ErrCode e = kErrOk;
    NamedPrint* n = Create(d, upper, &e);
    if (!n) return e;
    if ((e = UndoBlock(&n->name, n->block))) return e;
    return PrintSettingsCopy(&n->block, d->own, file);
}

ErrCode NamedPrintRetrieve(const char* name) {
    Current();
    FileData* d = DataOf(g_ownerFile, true);
    // If the file's data cannot be had, NamedOf finds nothing, and that case too ends as
    // kErrPrintNoNamed.
    NamedPrint* n = NamedOf(d, Upper(name));
    if (!n) return kErrPrintNoNamed;
    // The whole own block is recorded before the reset, as PrintSettingsCopy later stores its
    // values without a record.
    if (ErrCode e = UndoBlock(nullptr, d->own)) return e;
    uint16_t choice = g_args.choice;
    // Group 0 resets everything, so that nothing of the former settings remains beside the
    // retrieved ones. The caller's choice is put back even if the reset fails.
    g_args.choice = 0;
    ErrCode e = PrintSettingsReset();
    g_args.choice = choice;
    if (e) return e;
    // The reset may have flushed the log and moved the entries: look again.
    n = NamedOf(d, Upper(name));
    return n ? PrintSettingsCopy(&d->own, n->block, g_ownerFile) : kErrPrintNoNamed;
}

ErrCode NamedPrintDelete(const char* name) {
    Current();
    FileId file = g_ownerFile;
    if (FileIsLocked(file)) return kErrFileSealed;
    FileData* d = DataOf(file, true);
    NamedPrint* n = NamedOf(d, Upper(name));
    if (!n) return kErrPrintNoNamed;
    MarkChanged();
    // Recorded while the texts are still there; ReleaseBlock empties them next, and undo could not
    // bring them back otherwise.
    if (ErrCode e = UndoBlock(&n->name, n->block)) return e;
    if (ErrCode e = ReleaseBlock(n->block, file, false)) return e;
    // A copy is needed: remove_if moves entries over one another, so n->name could change while it
    // is being compared.
    std::string upper = n->name;
    d->named.erase(std::remove_if(d->named.begin(), d->named.end(),
                                  [&](const NamedPrint& x) { return x.name == upper; }),
                   d->named.end());
    return kErrOk;
}

ErrCode NamedPrintDeleteAll(FileId file) {
    FileData* d = DataOf(file, false);
    if (!d) return kErrOk;
    FileId saved = g_ownerFile;
    PrintSettings* savedBlock = g_current;
    // NamedPrintDelete works on the owner file, so this file is selected for the time of the loop;
    // owner and block are put back afterwards, also after an error.
    g_ownerFile = file;
    g_current = &d->own;
    ErrCode e = kErrOk;
    while (!d->named.empty() && !e) {
        // Copied because the deletion erases the entry that holds the string.
        std::string name = d->named.front().name;
        e = NamedPrintDelete(name.c_str());
    }
    g_ownerFile = saved;
    g_current = savedBlock;
    return e;
}

// ---- records ----

namespace {

void BlockRecord(const PrintSettings& b, const std::string& name, uint8_t out[kPrintBlockBytes]) {
    // Clearing the record first leaves zeros behind the name and in any byte not set below. The
    // name gets at most 15 characters, so its 16-byte field always ends in a zero. The offsets
    // must match PrintSettingsReadBlock.
    std::memset(out, 0, kPrintBlockBytes);
    out[0] = b.owner;
    std::memcpy(out + 1, name.data(), std::min<size_t>(name.size(), 15));
    std::memcpy(out + 17, b.names[0], 16);
    std::memcpy(out + 33, b.names[1], 16);
    std::memcpy(out + 49, b.flags, kPrintFlags);
    for (int i = 0; i < kPrintWords; ++i) MemWr16(out + 70 + 2 * i, b.words[i]);
    MemWr16(out + 82, b.pageLength);
    MemWr16(out + 84, b.lastWord);
}

// The block record goes first and its texts follow, because the reader puts a text into the block
// it read last. Empty texts are left out; the reader has cleared them all.
ErrCode WriteBlock(const PrintSettings& b, const std::string& name, PrintRecordWriter writer, void* context) {
    uint8_t rec[kPrintBlockBytes];
    BlockRecord(b, name, rec);
    if (ErrCode e = writer(context, kRecPrintBlock, rec, kPrintBlockBytes)) return e;
    for (int slot = 0; slot < kPrintTexts; ++slot) {
        const std::string& t = b.texts[slot];
        if (t.empty()) continue;
        // Cut to the same limit the reader checks, since it would refuse a longer text as damaged.
        size_t len = std::min(t.size(), kPrintTextMax);
        std::vector<uint8_t> r{b.owner, static_cast<uint8_t>(slot)};
        r.insert(r.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(len));
        r.push_back(0);
        if (ErrCode e = writer(context, kRecPrintText, r.data(), static_cast<uint16_t>(r.size()))) return e;
    }
    return kErrOk;
}

}  // namespace

ErrCode PrintSettingsWriteAll(FileId file, PrintRecordWriter writer, void* context) {
    FileData* d = DataOf(file, false);
    if (!d) return kErrOk;
    if (ErrCode e = WriteBlock(d->own, std::string(), writer, context)) return e;
    for (const NamedPrint& n : d->named)
        if (ErrCode e = WriteBlock(n.block, n.name, writer, context)) return e;
    return kErrOk;
}

ErrCode PrintSettingsReadBlock(PrintLoadState& load, const uint8_t* data, uint16_t length) {
    constexpr ErrCode kDamaged = kErrLinkNotWorksheet;
    if (length < kPrintBlockBytes) return kDamaged;
    uint8_t owner = data[0];
    // One byte longer than the field, so the name ends in a zero even if all 16 bytes of the
    // record are filled.
    char nameField[17] = {};
    std::memcpy(nameField, data + 1, 16);
    std::string name = Upper(nameField);
    // Every block has its own owner byte: two blocks of one owner would
    // share their hidden names.
    if (owner == 0 || (owner == 1) != name.empty() || name.size() > kPrintSettingNameMax) return kDamaged;
    if (std::find(load.ownersSeen.begin(), load.ownersSeen.end(), owner) != load.ownersSeen.end()) return kDamaged;
    load.ownersSeen.push_back(owner);
    FileData* d = DataOf(load.file, true);
    if (!d) return kErrMemFull;
    PrintSettings* b = &d->own;
    if (owner != 1) {
        // Two entries of one name could not be told apart by NamedOf, so the second is refused
        // before it is added.
        if (NamedOf(d, name)) return kDamaged;
        d->named.push_back(NamedPrint{name, {}});
        b = &d->named.back().block;
    }
    b->owner = owner;
    std::memcpy(b->names[0], data + 17, 16);
    std::memcpy(b->names[1], data + 33, 16);
    // The last byte of both names is forced to zero, whatever the record holds there.
    b->names[0][15] = 0;
    b->names[1][15] = 0;
    std::memcpy(b->flags, data + 49, kPrintFlags);
    for (int i = 0; i < kPrintWords; ++i) b->words[i] = MemRd16(data + 70 + 2 * i);
    b->pageLength = MemRd16(data + 82);
    b->lastWord = MemRd16(data + 84);
    for (std::string& t : b->texts) t.clear();
    // Points into the vector for a named block. Adding a later entry can move the older ones, but
    // this is then set anew before the next text is read.
    load.block = b;
    return kErrOk;
}

ErrCode PrintSettingsReadText(PrintLoadState& load, const uint8_t* data, uint16_t length) {
    constexpr ErrCode kDamaged = kErrLinkNotWorksheet;
    // The shortest record is owner, slot and the zero of an empty text, which makes 3 bytes.
    if (length < 3 || data[1] >= kPrintTexts) return kDamaged;
    const void* end = std::memchr(data + 2, 0, length - 2u);
    if (!end) return kDamaged;
    size_t len = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + 2));
    if (len > kPrintTextMax) return kDamaged;
    if (!load.block) return kErrOk;
    // A text must carry the owner byte of the block before it; with no block read yet, the text is
    // skipped without an error.
    if (data[0] != load.block->owner) return kDamaged;
    load.block->texts[data[1]].assign(reinterpret_cast<const char*>(data + 2), len);
    return kErrOk;
}

// ---- the older file format ----

bool PrintOlderRange(FileId file, uint8_t out[8], uint16_t* warning) {
    FileData* d = DataOf(file, true);
    if (!d) return false;
    const PrintSettings& b = d->own;
    // Tells whether the file holds settings this format cannot carry: named settings, a second
    // print range, one of the two names, or flags that differ from their defaults. The warning is
    // only ever set here, never cleared, so several calls can share one variable.
    bool lost = !d->named.empty() || PrintSlotRangeIn(b, file, 1, nullptr) || b.names[0][0] || b.names[1][0];
    for (int i = 0; i < kPrintFlags && !lost; ++i) {
        if (i == 1 || i == 3 || i == 4) continue;
        if (i == kPfWhat) lost = b.flags[i] > 1;
        else lost = b.flags[i] != kDefaultFlags[i];
    }
    if (lost && warning) *warning = kErrSaveDropped;
    RangeRecord r;
    // These words stand for no range and are written to out even when the result is false.
    uint16_t words[4] = {0xFFFF, 0, 0xFFFF, 0};
    bool any = PrintSlotRangeIn(b, file, 0, &r);
    if (any) {
        words[0] = static_cast<uint16_t>(AddrColumn(r.start));
        words[1] = static_cast<uint16_t>(AddrRow(r.start));
        words[2] = static_cast<uint16_t>(AddrColumn(r.end));
        words[3] = static_cast<uint16_t>(AddrRow(r.end));
    }
    for (int i = 0; i < 4; ++i) MemWr16(out + 2 * i, words[i]);
    return any;
}

uint8_t PrintOlderFlagByte(FileId file) {
    PrintSettings* b = PrintSettingsOf(file);
    // The flag is inverted: 0 is written as FF and any other value as 0. PrintOlderImportFlagByte
    // turns it back.
    return b && b->flags[kPfFormatted] == 0 ? 0xFF : 0;
}

std::string PrintOlderText(FileId file, int slot, uint16_t* warning) {
    FileData* d = DataOf(file, true);
    if (!d || slot < 0 || slot > kPtSetup) return {};
    std::string t = d->own.texts[slot];
    // Longer texts are cut to these lengths, 39 for the setup string and 240 for header and
    // footer, and the loss is reported through the warning.
    size_t max = slot == kPtSetup ? 39 : 240;
    if (t.size() > max) {
        t.resize(max);
        if (warning) *warning = kErrSaveDropped;
    }
    // Only the literal text is returned, so a header or footer taken from a cell is reported as
    // dropped.
    if (slot <= kPtFooter && SlotNode(d->own, file, slot == kPtHeader ? kPsHeaderCell : kPsFooterCell) && warning)
        *warning = kErrSaveDropped;
    return t;
}

void PrintOlderMargins(FileId file, uint8_t out[10], uint16_t* warning) {
    PrintSettings* b = PrintSettingsOf(file);
    uint16_t v[5] = {};
    // Limits in the order of the words: left, right, page length, top, bottom. A left margin of
    // 300 is written as 240 and sets the warning. Without settings all five words are 0.
    uint16_t limit[5] = {240, 240, 100, 32, 32};
    if (b) {
        v[0] = b->words[kPwLeft];
        v[1] = b->words[kPwRight];
        v[2] = b->pageLength;
        v[3] = b->words[kPwTop];
        v[4] = b->words[kPwBottom];
    }
    for (int i = 0; i < 5; ++i) {
        if (v[i] > limit[i]) {
            v[i] = limit[i];
            if (warning) *warning = kErrSaveDropped;
        }
        MemWr16(out + 2 * i, v[i]);
    }
}

void PrintOlderTitles(FileId file, uint8_t out[16]) {
    PrintSettings* b = PrintSettingsOf(file);
    // Rows go to bytes 0 to 7 and columns to 8 to 15, each as column and row of both corners. An
    // unbound slot keeps FFFF, 0, FFFF, 0.
    int slots[2] = {kPsBorderRows, kPsBorderColumns};
    for (int k = 0; k < 2; ++k) {
        RangeRecord r;
        uint16_t w[4] = {0xFFFF, 0, 0xFFFF, 0};
        if (b && PrintSlotRangeIn(*b, file, slots[k], &r)) {
            w[0] = static_cast<uint16_t>(AddrColumn(r.start));
            w[1] = static_cast<uint16_t>(AddrRow(r.start));
            w[2] = static_cast<uint16_t>(AddrColumn(r.end));
            w[3] = static_cast<uint16_t>(AddrRow(r.end));
        }
        for (int i = 0; i < 4; ++i) MemWr16(out + 8 * k + 2 * i, w[i]);
    }
}

namespace {

// Runs an import through the normal setters with the given file selected. Mode 1 makes them mark
// the sheet being loaded. Selection and mode are put back afterwards, also when the file cannot be
// selected and fn does not run.
template <typename Fn>
ErrCode Loading(FileId file, Fn fn) {
    uint8_t mode = PrintOwnerMode;
    PrintOwnerMode = 1;
    PrintLoadingSheet = std::max(0, FileFirstSheet(file));
    PrintSettings* savedBlock = g_current;
    int16_t savedOwner = g_ownerFile;
    ErrCode e = PrintSelectFile(file);
    if (!e) e = fn();
    g_current = savedBlock;
    g_ownerFile = savedOwner;
    PrintOwnerMode = mode;
    return e;
}

}  // namespace

ErrCode PrintOlderImportText(FileId file, int slot, const char* text) {
    return Loading(file, [&] {
        uint16_t choice = g_args.choice;
        // The slot serves as the choice of PrintSetText: 0 header, 1 footer, 2 and above the setup
        // string.
        g_args.choice = static_cast<uint16_t>(slot);
        ErrCode e = PrintSetText(text);
        g_args.choice = choice;
        return e;
    });
}

ErrCode PrintOlderImportMargins(FileId file, const uint8_t in[10]) {
    return Loading(file, [&] {
        // The five words say nothing about wait and line feed, so these two come from the
        // defaults.
        ErrCode e = PrintSetFlag(kPfWait, g_defaults.wait);
        if (!e) e = PrintSetFlag(kPfLineFeed, g_defaults.lineFeed ? 1 : 0);
        // The third word is the page length and not a margin; -1 sends it to PrintSetPageWord. The
        // order is the one PrintOlderMargins writes.
        int index[5] = {kPwLeft, kPwRight, -1, kPwTop, kPwBottom};
        for (int i = 0; i < 5 && !e; ++i) {
            g_args.word = MemRd16(in + 2 * i);
            if (index[i] < 0) {
                e = PrintSetPageWord();
            } else {
                g_args.index = static_cast<uint16_t>(index[i]);
                e = PrintSetMarginWord();
            }
        }
        return e;
    });
}

ErrCode PrintOlderImportFlagByte(FileId file, uint8_t byte) {
    return Loading(file, [&] { return PrintSetFlag(kPfFormatted, byte == 0 ? 1 : 0); });
}

ErrCode PrintOlderImportRange(FileId file, int slot, CellAddr start, CellAddr end) {
    // Importing slot 0 also switches printing to ranges, as PrintSlotFromRect does for any caller.
    return Loading(file, [&] { return PrintSlotFromRect(slot, RangeMake(start, end)); });
}
