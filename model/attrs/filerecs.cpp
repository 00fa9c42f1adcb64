/*
 * Turns worksheet file records into cell attributes, fonts and styles, and writes them back.
 * WsAttrLoadBegin sets the load's options; then WsAttrRecordRead and WsExtRecordRead take one
 * record at a time, and in mode 0 store it in the tables, in mode 1 queue it for a combine.
 * WsAttrLoadDone ends a load by filling the blocks that share another block's rows. A combine runs
 * from WsCombineBegin through the mode 1 reads and WsCombineApplyCell to WsCombineEnd. The load
 * and the combine live in file-wide variables, so one of each can be in progress at a time.
 */
#include "model/attrs/filerecs.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/app/config.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"
#include "model/numbers/intl.h"

namespace {

// A record that cannot be what it says is a damaged file, and the user is
// told so; a plain "file error" would send them looking at the disk.
constexpr ErrCode kErrDamagedRecord = kErrLinkNotWorksheet;

// The readers change this as they go: a style page sets an option bit and WsAttrRecordRead sets
// the first sheet, so later records depend on earlier ones.
WsAttrLoad g_load;
// By file number: the fonts with their description bytes and full face names as read.
// WsAttrRecordsWrite falls back on them when the file has no font layer.
std::map<int, std::vector<WsFont>> g_fonts;
// By file number: extended records this code does not interpret, stored whole with a four-byte
// header of type and length, to be written back on saving.
std::map<int, std::vector<std::vector<uint8_t>>> g_kept;

// Shared block references of the file being read: (sheet, slot) -> source.
struct BlockRef {
    int sheet;
    int slot;
    int source;
};
// Held until WsAttrLoadDone, so that the source block's rows are complete whatever the order of
// records in the file.
std::vector<BlockRef> g_blockRefs;

// The combine in progress: queued run lists by source (sheet, row), the
// source's style pool and the offset from source to target.
struct Combine {
    // Set last in WsCombineBegin, once the allocations have succeeded; the mode 1 readers and
    // WsCombineApplyCell do nothing without it.
    bool active = false;
    int targetFile = 0;
    CellAddr srcStart = 0, srcEnd = 0, target = 0;
    bool keepStyles = false;
    bool sameFile = false;
    StylePool* pool = nullptr;
    // The source's fonts: its style records name fonts by the source's own
    // numbers, which mean other fonts (or nothing) in the target.
    FmtLayerRecord* fonts = nullptr;
    // Source font number -> target font number, by target file, so that a
    // large combine searches the target's table once per font.
    std::map<uint32_t, uint16_t> fontMap;
    std::map<uint32_t, std::vector<uint8_t>> rows;   // (rel sheet << 16 | row) -> record
    std::map<uint32_t, int> blockRefs;                // (rel sheet << 8 | block) -> source block
};
// Owns its pool and fonts, but has no destructor to free them: WsCombineEnd must do that before
// the struct is overwritten.
Combine g_combine;

// Low byte first, as MemRd16 reads it: 0x0FF0 becomes F0 0F.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 17 description bytes of record 4080 are the first 17 bytes of a
// font description: four u16, then nine bytes.
FmtFontDesc FontFromRecord(const uint8_t* d17, const char* face) {
    FmtFontDesc f;
    f.size = static_cast<int16_t>(MemRd16(d17));
    f.lineSize = static_cast<int16_t>(MemRd16(d17 + 2));
    f.escapement = static_cast<int16_t>(MemRd16(d17 + 4));
    f.orientation = static_cast<int16_t>(MemRd16(d17 + 6));
    f.orientationCode = d17[8];
    f.colourFlags = d17[9];
    f.charset = d17[10];
    f.pitchFamily = d17[11];
    f.styleFlags = d17[12];
    f.underlineKind = d17[13];
    f.spare = d17[14];
    f.familyCode = d17[15];
    f.textColour = d17[16];
    size_t n = strnlen(face, sizeof f.face - 1);
    std::memcpy(f.face, face, n);
    f.face[n] = 0;
    return f;
}

// The exact reverse of FontFromRecord, so the field order must change in both together. The
// closing zero is needed because ReadFont rejects a face without one.
void FontToRecord(const FmtFontDesc& f, std::vector<uint8_t>& b) {
    Put16(b, static_cast<uint16_t>(f.size));
    Put16(b, static_cast<uint16_t>(f.lineSize));
    Put16(b, static_cast<uint16_t>(f.escapement));
    Put16(b, static_cast<uint16_t>(f.orientation));
    for (uint8_t x : {f.orientationCode, f.colourFlags, f.charset, f.pitchFamily, f.styleFlags, f.underlineKind, f.spare,
                      f.familyCode, f.textColour})
        b.push_back(x);
    size_t n = strnlen(f.face, sizeof f.face);
    b.insert(b.end(), f.face, f.face + n);
    b.push_back(0);
}

// The pool bit is set when ReadStylePage meets a style page. Unless it was set beforehand, words
// read ahead of the first style page lose their style bits.
bool StylesKept() { return !(g_load.options & kLoadIgnoreStyles) && (g_load.options & kLoadHasStylePool); }
bool CurrencyExempt() { return g_load.formatByte == 30 || g_load.formatByte == 32; }

// A word read from a file: masked by the load options, its style index
// checked against the pool's limits. In a run list bit 31 marks a repeated
// item; a word that stands alone (sheet default, named style) keeps it.
bool ReadWord(uint32_t raw, uint32_t* out, bool alone = false) {
    uint32_t w = alone ? raw : raw & 0x7FFFFFFFu;
    // Without kept styles, bit 31 and the low 11 bits are what remains of a word.
    if (!StylesKept()) w &= 0x800007FFu;
    if (AttrStyleIndex(w) > 0x0FFF) return false;
    *out = w;
    return true;
}

// Turns a sheet number relative to the file into an absolute one; false means the sheet is outside
// the file or past the last table slot, 255.
bool SheetOfFile(int rel, int* sheet) {
    if (rel < 0 || rel >= g_load.sheetCount) return false;
    *sheet = g_load.firstSheet + rel;
    return *sheet <= 255;
}

// Decodes four-byte items, each one word for one column, or with bit 31 set a word followed by a
// byte holding the repeat count less one. The bytes 71 00 00 80 04 thus give 0x71 to five columns.
// The whole list is checked before the row is stored.
ErrCode ReadRunList(const uint8_t* d, uint16_t len, int sheet, int row) {
    uint32_t words[kColumns];
    // The writer leaves out trailing initial words, so columns the list does not reach must start
    // with this value.
    for (uint32_t& w : words) w = kAttrInitial;
    int col = 0;
    uint16_t p = 4;
    while (p < len) {
        if (len - p < 4) return kErrDamagedRecord;
        uint32_t item = MemRd32(d + p);
        p += 4;
        int count = 1;
        if (item & 0x80000000u) {
            if (p >= len) return kErrDamagedRecord;
            count = d[p++] + 1;
        }
        uint32_t w = 0;
        if (!ReadWord(item & 0x7FFFFFFFu, &w)) return kErrDamagedRecord;
        // Tested before the copy, since a damaged count would otherwise write past the end of
        // words.
        if (col + count > kColumns) return kErrDamagedRecord;
        for (int k = 0; k < count; ++k) words[col++] = w;
    }
    // Files of the two exempt formats keep their currency words as written
    // when their styles are read; every other currency word needs a currency.
    if (!(StylesKept() && CurrencyExempt())) {
        for (uint32_t& w : words)
            if (ErrCode e = AttrWordCurrencyStyle(sheet, &w)) return e;
    }
    RowHeader h;
    // Read for the header alone: storing the row must keep the heights that a row height record
    // may already have set. The old words are discarded.
    AttrWord old[kColumns];
    RowAttrExpand(sheet, row, old, &h);
    return RowAttrWordsSet(sheet, row, words, h);
}

// The record holds the default word at offset 4, the label prefix at 8, the label's length at 10
// and its bytes from 12. Lengths are checked before anything changes.
ErrCode ReadSheetDefaults(const uint8_t* d, uint16_t len, int sheet) {
    if (len < 12) return kErrDamagedRecord;
    uint32_t word = 0;
    if (!ReadWord(MemRd32(d + 4), &word, true)) return kErrDamagedRecord;
    uint16_t prefix = MemRd16(d + 8);
    uint16_t labelLen = MemRd16(d + 10);
    if (prefix > 0xFF || labelLen > 513 || labelLen > len - 12) return kErrDamagedRecord;
    // A file in group mode keeps one record for all its sheets: the first
    // sheet defaults read make it.
    int file = FileOfSheet(sheet);
    // A group that already exists is not made again, and a file of one sheet has nothing to share.
    // Grouping comes before the defaults are set, so that they land in the shared record.
    if (file >= 0 && FileGetWord8(static_cast<FileId>(file)) != 0 && !SheetAttrsGrouped(sheet)) {
        int first = 0, last = -1;
        if (FileSheetRange(static_cast<FileId>(file), &first, &last) && first < last)
            if (ErrCode e = SheetAttrsGroup(first, last, sheet)) return e;
    }
    // The AUTO_FORMAT setting, not the file, decides between 0x71 and 0x7E in the low seven bits.
    // With the setting on, 0x71 becomes 0x7E and the higher bits stay; other formats are not
    // touched.
    bool autoFormat = IniGetInt(kCfgSection, "AUTO_FORMAT", 0) != 0;
    if (autoFormat && (word & 0x7F) == 0x71) word = (word & ~0x7Fu) | 0x7E;
    if (!autoFormat && (word & 0x7F) == 0x7E) word = (word & ~0x7Fu) | 0x71;
    if (ErrCode e = SheetDefaultSet(sheet, 0xFFFFFFFFu, word)) return e;
    if (ErrCode e = SheetLabelPrefixSet(sheet, static_cast<char>(prefix))) return e;
    if (labelLen) {
        // The label ends at its length or at a zero byte, in the file's set.
        std::string host(reinterpret_cast<const char*>(d + 12), labelLen);
        char label[1100] = {};
        TmbcsFromHost(host.c_str(), label, 513);
        // Limits the label to 512 bytes whatever the conversion produced.
        label[512] = 0;
        if (ErrCode e = SheetAttrTextSet(sheet, label)) return e;
    }
    return kErrOk;
}

// After a four-byte header come entries of eight bytes: row, height, second height, flags and
// extra. They are collected first and stored after the loop, so a damaged entry leaves the rows
// unchanged.
ErrCode ReadRowHeights(const uint8_t* d, uint16_t len) {
    if (len < 4 || (len - 4) % 8 != 0) return kErrDamagedRecord;
    int sheet = 0;
    bool inFile = SheetOfFile(d[2], &sheet);
    struct Entry {
        int row;
        RowHeader h;
    };
    std::vector<Entry> entries;
    for (uint16_t p = 4; p < len; p += 8) {
        uint16_t row = MemRd16(d + p);
        uint16_t h = MemRd16(d + p + 2), h2 = MemRd16(d + p + 4);
        if (row > kMaxRow) return kErrDamagedRecord;
        RowHeader hd;
        // The file counts heights in 32nds, so 448 means 14. The value 0xFFFF marks the default
        // height and must pass unshifted.
        hd.height = h == 0xFFFF ? 0xFFFF : static_cast<uint16_t>(h >> 5);
        if (h2 == 0xFFFF) {
            hd.height2 = 0xFFFF;
        } else if (g_load.options & kLoadAbsoluteHeights) {
            hd.height2 = static_cast<uint16_t>(h2 >> 5);
        } else {
            // A row of the default height (0xFFFF) has its second height as
            // the difference from the file's 0xFFFF.
            int second = h == 0xFFFF ? static_cast<uint16_t>(h - h2) >> 5 : (h >> 5) - (h2 >> 5);
            if (second < 0) return kErrDamagedRecord;
            hd.height2 = static_cast<uint16_t>(second);
        }
        hd.flags = d[p + 6];
        hd.extra = d[p + 7];
        entries.push_back({row, hd});
    }
    if (!inFile || g_load.mode != 0) return kErrOk;
    // The row's words are read and stored again unchanged, because a row is set with words and
    // header together.
    for (const Entry& e : entries) {
        AttrWord w[kColumns];
        RowHeader old;
        RowAttrExpand(sheet, e.row, w, &old);
        if (ErrCode r = RowAttrWordsSet(sheet, e.row, w, e.h)) return r;
    }
    return kErrOk;
}

ErrCode ReadSheetStyle(const uint8_t* d, uint16_t len) {
    if (len < 16) return kErrDamagedRecord;
    int sheet = MemRd16(d + 2);
    // The sheet number is absolute; one outside the file being read would
    // change another file's sheet, so it is ignored.
    if (sheet < g_load.firstSheet || sheet >= g_load.firstSheet + g_load.sheetCount || sheet > 255) return kErrOk;
    // Pairs of the kind given to SheetDefaultStyleSet and the position of its value in the record:
    // {8, 3} reads the u16 at offset 10.
    const int kinds[5][2] = {{0, 1}, {33, 0}, {8, 3}, {4, 2}, {16, 4}};
    for (const auto& k : kinds)
        if (ErrCode e = SheetDefaultStyleSet(sheet, k[0], MemRd16(d + 4 + 2 * k[1]))) return e;
    return kErrOk;
}

// The header is 12 bytes from format version 7 on and 10 before, the difference being a reserved
// u16 after the slot count. Then come items of a slot byte and a style record, and the length must
// hold a whole number of them.
ErrCode ReadStylePage(const uint8_t* d, uint16_t len) {
    bool reservedField = g_load.formatVersion >= 7;
    uint16_t header = reservedField ? 12 : 10;
    if (len < header) return kErrDamagedRecord;
    uint16_t pageCount = MemRd16(d + 2);
    uint16_t slots = MemRd16(d + 4);
    uint16_t p = 6;
    if (reservedField) p += 2;
    uint16_t recordSize = MemRd16(d + p);
    uint16_t page = MemRd16(d + p + 2);
    if (pageCount == 0 || pageCount > kStylePages || slots != kStyleSlots || recordSize != kStyleRecordSize ||
        page >= kStylePages || (len - header) % (1 + kStyleRecordSize) != 0)
        return kErrDamagedRecord;
    // Set as soon as the header proves valid, even for a page without items, so that the words
    // that follow keep their style bits.
    g_load.options |= kLoadHasStylePool;
    StylePool* pool = g_load.mode == 1 ? g_combine.pool : FileStylePool(g_load.file);
    // A combine that does not keep styles has no pool to take them.
    if (g_load.mode == 1 && (!g_combine.active || !g_combine.keepStyles)) return kErrOk;
    if (!pool) return kErrMemFull;
    for (uint16_t q = header; q < len; q += 1 + kStyleRecordSize) {
        // The index joins page and slot: page 2, slot 5 is style 0x0205.
        uint16_t index = static_cast<uint16_t>(page << 8 | d[q]);
        if (ErrCode e = StyleRecordStore(pool, index, d + q + 1)) return e;
    }
    return kErrOk;
}

// The record holds the font's number at offset 2, 17 description bytes from 4 and the face from
// 21. The face must end inside the record, because it is used as a C string below.
ErrCode ReadFont(const uint8_t* d, uint16_t len) {
    constexpr uint16_t kHeader = 2 + 2 + 17;
    if (len < kHeader + 1) return kErrDamagedRecord;
    const uint8_t* face = d + kHeader;
    const void* end = std::memchr(face, 0, len - kHeader);
    if (!end) return kErrDamagedRecord;
    uint16_t index = MemRd16(d + 2);
    if (index > 0x0FFF) return kErrDamagedRecord;
    if (g_load.mode == 1) {
        // The combine's table keeps the source's own numbers; CombineFontTranslate maps them to
        // the target's when a cell needs one. The table is null when styles are not kept.
        if (!g_combine.active || g_combine.fonts == nullptr) return kErrOk;
        FmtFontDesc desc = FontFromRecord(d + 4, reinterpret_cast<const char*>(face));
        return FmtFontSetAt(g_combine.fonts, index, &desc) < 0 ? kErrMemFull : kErrOk;
    }
    if (g_load.mode != 0) return kErrOk;
    WsFont f;
    f.index = index;
    std::memcpy(f.description, d + 4, sizeof f.description);
    f.face = reinterpret_cast<const char*>(face);
    std::vector<WsFont>& fonts = g_fonts[g_load.file];
    auto same = std::find_if(fonts.begin(), fonts.end(), [&](const WsFont& x) { return x.index == index; });
    if (same != fonts.end()) {
        *same = f;   // a number given twice: the later font holds
    } else {
        fonts.push_back(f);
    }
    // The file's font table takes it at its number.
    if (FmtLayerRecord* layer = FmtLayerOfFile(g_load.file)) {
        FmtFontDesc desc = FontFromRecord(d + 4, f.face.c_str());
        if (FmtFontSetAt(layer, index, &desc) < 0) return kErrMemFull;
    }
    return kErrOk;
}

// Bytes 3 to 6 are the first block, the number of blocks, the sheet within the file and the source
// block. A block named as its own source has no rows to take and counts as damage.
ErrCode ReadSharedBlocks(const uint8_t* d, uint16_t len) {
    if (len != 7) return kErrOk;   // records of another length are ignored
    int first = d[3], count = d[4], source = d[6];
    int sheet = 0;
    if (first + count > kBlocksPerSheet || source >= kBlocksPerSheet) return kErrDamagedRecord;
    for (int k = 0; k < count; ++k) {
        if (first + k == source) return kErrDamagedRecord;
    }
    if (g_load.mode == 1) {
        // Queued: the rows of these blocks are the source block's rows.
        if (!g_combine.active || d[5] >= g_load.sheetCount) return kErrOk;
        // The key packs sheet and block: sheet 1, block 3 is 0x103. CombineSourceWord builds the
        // same key.
        for (int k = 0; k < count; ++k) g_combine.blockRefs[static_cast<uint32_t>(d[5]) << 8 | (first + k)] = source;
        return kErrOk;
    }
    if (!SheetOfFile(d[5], &sheet) || g_load.mode != 0) return kErrOk;
    for (int k = 0; k < count; ++k) g_blockRefs.push_back({sheet, first + k, source});
    return kErrOk;
}

// The style's number, 1 to 16, is at offset 2, its word at 4, 16 bytes of name at 8 and a
// zero-ended description from 24. The word is resolved before the layer is touched, so an error
// there leaves the old style in place.
ErrCode ReadNamedStyle(const uint8_t* d, uint16_t len) {
    constexpr uint16_t kHeader = 2 + 2 + 4 + 16;
    if (len < kHeader + 1) return kErrDamagedRecord;
    uint16_t n = MemRd16(d + 2);
    if (n < 1 || n > 16) return kErrDamagedRecord;
    const uint8_t* desc = d + kHeader;
    if (!std::memchr(desc, 0, len - kHeader)) return kErrDamagedRecord;
    uint32_t word = 0;
    if (!ReadWord(MemRd32(d + 4), &word, true)) return kErrDamagedRecord;
    // The style belongs to the file, but the pool is reached through a sheet, so the file's first
    // sheet serves.
    if (StylesKept() && !CurrencyExempt() && g_load.sheetCount > 0)
        if (ErrCode e = AttrWordCurrencyStyle(g_load.firstSheet, &word)) return e;
    FmtLayerRecord* layer = FmtLayerOfFile(g_load.file);
    if (layer == nullptr) return kErrMemFull;
    // The record keeps up to 16 bytes of name; the layer's field holds "n:"
    // and seven characters of it.
    char bare[kFmtStyleNameBytes - 2] = {};
    size_t nl = strnlen(reinterpret_cast<const char*>(d + 8), 16);
    std::memcpy(bare, d + 8, nl > sizeof bare - 1 ? sizeof bare - 1 : nl);
    // An empty name clears the field; composing it would leave a bare "n:" that looks like a name.
    if (bare[0] != 0) FmtStyleNameCompose(n, bare, layer->styleNames[n - 1]);
    else std::memset(layer->styleNames[n - 1], 0, kFmtStyleNameBytes);
    char* description = layer->styleDescriptions[n - 1];
    // Cleared first, and the copy stops one byte short, so the description stays zero-ended when
    // it is cut.
    std::memset(description, 0, kFmtStyleDescriptionBytes);
    size_t dl = std::strlen(reinterpret_cast<const char*>(desc));
    std::memcpy(description, desc, dl > kFmtStyleDescriptionBytes - 1 ? kFmtStyleDescriptionBytes - 1 : dl);
    layer->styleWords[n - 1] = word;
    return kErrOk;
}

// Stored in the layout WsAttrRecordsWrite takes apart again: type, length, then the bytes as read.
ErrCode Keep(const uint8_t* d, uint16_t len) {
    std::vector<uint8_t> rec;
    Put16(rec, kRecExtended);
    Put16(rec, len);
    rec.insert(rec.end(), d, d + len);
    g_kept[g_load.file].push_back(std::move(rec));
    return kErrOk;
}

// The size is passed as a u16, so a record built by the callers must stay below 65536 bytes.
ErrCode Emit(WsRecordWriter writer, void* ctx, uint16_t type, const std::vector<uint8_t>& b) {
    return writer(ctx, type, static_cast<uint16_t>(b.size()), b.data());
}

}  // namespace

// Must come before the records of a load. It also drops block references left by a load that
// failed before WsAttrLoadDone cleared them.
void WsAttrLoadBegin(const WsAttrLoad& load) {
    g_load = load;
    g_blockRefs.clear();
    // A file opened has the fonts it reads, none of a file that had its
    // number before.
    if (load.mode == 0) g_fonts.erase(load.file);
}
// Gives a reference to the live settings, so a change made through it affects the records read
// next.
WsAttrLoad& WsAttrLoadCurrent() { return g_load; }

// Asking for a file without fonts creates an empty list for it; the reference holds until
// WsKeptRecordsFree or a new load of that file erases the entry.
std::vector<WsFont>& FileFonts(int file) { return g_fonts[file]; }
std::vector<std::vector<uint8_t>>& FileKeptRecords(int file) { return g_kept[file]; }
void WsKeptRecordsFree(int file) {
    g_kept.erase(file);
    g_fonts.erase(file);
}

// Makes sure a word whose low seven bits are 0x20 to 0x2F names a style with a currency. If byte
// 12 of its style record is zero, a copy with the default currency goes into the sheet's pool and
// the word gets that index. The old record stays as it is, since other words may use it.
ErrCode AttrWordCurrencyStyle(int sheet, uint32_t* word) {
    uint32_t w = *word;
    if ((w & 0x7F) >= 0x70 || (w & 0x70) != 0x20) return kErrOk;
    uint16_t idx = AttrStyleIndex(w);
    // These are the numbers ReadNamedStyle accepts; words using them are left alone.
    if (idx >= 1 && idx <= 16) return kErrOk;
    StylePool* pool = SheetStylePool(sheet);
    if (!pool) return kErrMemFull;
    // A word without a style, or whose record is missing, starts from an all-zero record, so byte
    // 12 is zero and gets filled in.
    uint8_t rec[kStyleRecordSize] = {};
    if (idx) {
        const uint8_t* p = StyleRecordPtr(pool, idx);
        if (p) std::memcpy(rec, p, kStyleRecordSize);
    }
    if (rec[12]) return kErrOk;
    rec[12] = static_cast<uint8_t>(IntlDefaultCurrency());
    uint16_t ni = 0;
    if (ErrCode e = StylePoolAdd(pool, rec, &ni)) return e;
    *word = AttrWithStyle(w, ni);
    return kErrOk;
}

// Byte 0 is the sheet within the file, byte 1 the kind and bytes 2 and 3 the row. Kind 0 is a run
// list, 1 the sheet defaults, 2 a repeat of the row named by sheet byte 4 and row bytes 6 and 7.
ErrCode WsAttrRecordRead(const uint8_t* d, uint16_t len, int firstSheet) {
    if (d == nullptr || len < 4) return kErrDamagedRecord;
    if (g_load.mode != 0 && g_load.mode != 1) return kErrOk;
    // SheetOfFile adds this to the record's sheet byte, so it must be set before the first call.
    g_load.firstSheet = firstSheet;
    uint8_t kind = d[1];
    uint16_t row = MemRd16(d + 2);
    if (kind > 2 || row > kMaxRow) return kErrDamagedRecord;
    int sheet = 0;
    bool inFile = SheetOfFile(d[0], &sheet);
    if (kind == 2 && (len < 8 || MemRd16(d + 6) > kMaxRow || d[4] >= g_load.sheetCount)) return kErrDamagedRecord;
    if (g_load.mode == 1) {
        if (!g_combine.active) return kErrOk;
        uint32_t key = static_cast<uint32_t>(d[0]) << 16 | row;
        if (kind == 2) {
            // The source row must have been queued already. The copy keeps the source's four
            // header bytes, which does no harm because CombineSourceWord starts reading after
            // them.
            auto it = g_combine.rows.find(static_cast<uint32_t>(d[4]) << 16 | MemRd16(d + 6));
            if (it == g_combine.rows.end()) return kErrNumberOutOfRange;
            std::vector<uint8_t> copy = it->second;
            g_combine.rows[key] = std::move(copy);
            return kErrOk;
        }
        if (kind == 0) {
            // Checked now, decoded when a target cell asks.
            for (uint16_t p = 4; p < len;) {
                // These checks let CombineSourceWord read a count byte without testing for the end
                // of the record.
                if (len - p < 4) return kErrDamagedRecord;
                uint32_t item = MemRd32(d + p);
                p += 4;
                if (item & 0x80000000u) {
                    if (p >= len) return kErrDamagedRecord;
                    ++p;
                }
                if (AttrStyleIndex(item & 0x7FFFFFFFu) > 0x0FFF) return kErrDamagedRecord;
            }
            g_combine.rows[key] = std::vector<uint8_t>(d, d + len);
        }
        return kErrOk;
    }
    if (!inFile) return kErrOk;
    switch (kind) {
        case 0: return ReadRunList(d, len, sheet, row);
        case 1: return ReadSheetDefaults(d, len, sheet);
        default: {
            int srcSheet = 0;
            if (!SheetOfFile(d[4], &srcSheet)) return kErrOk;
            // Takes the row as it stands now, words and heights, so the source row must come
            // earlier in the file.
            AttrWord w[kColumns];
            RowHeader h;
            RowAttrExpand(srcSheet, MemRd16(d + 6), w, &h);
            return RowAttrWordsSet(sheet, row, w, h);
        }
    }
}

// Sorts sub-types into three groups: those read here, those ignored and the rest, which are kept
// unread for saving.
ErrCode WsExtRecordRead(const uint8_t* d, uint16_t len) {
    if (d == nullptr || len < 2) return kErrDamagedRecord;
    uint16_t sub = MemRd16(d);
    if (g_load.mode == 2 || g_load.mode == 3) return kErrOk;
    bool owned = sub == kExtRowHeights || sub == kExtSheetStyle || sub == kExtStylePage || sub == kExtFont ||
                 sub == kExtSharedBlocks || sub == kExtNamedStyle;
    // Neither read nor kept: saving does not put these back from g_kept.
    bool others = sub == 14000 || sub == 14001 || sub == 19000 || sub == 19001 || sub == 25001 ||
                  (sub >= 10800 && sub <= 10810);
    // A combine needs just these three. Leaving here also stops it from adding unknown records to
    // the kept list.
    if (g_load.mode == 1 && sub != kExtStylePage && sub != kExtFont && sub != kExtSharedBlocks) return kErrOk;
    if (others) return kErrOk;
    if (!owned) return Keep(d, len);
    switch (sub) {
        case kExtRowHeights: return ReadRowHeights(d, len);
        case kExtSheetStyle: return ReadSheetStyle(d, len);
        case kExtStylePage: return ReadStylePage(d, len);
        case kExtFont: return ReadFont(d, len);
        case kExtSharedBlocks: return ReadSharedBlocks(d, len);
        default: return ReadNamedStyle(d, len);
    }
}

// Call after the last record. References are copied in the order read, so a source block that is
// itself a reference must have been filled by an earlier one.
ErrCode WsAttrLoadDone(int file) {
    for (const BlockRef& r : g_blockRefs) {
        for (int row = 0; row < kRowsPerBlock; ++row) {
            AttrWord w[kColumns];
            RowHeader h;
            RowAttrExpand(r.sheet, r.source * kRowsPerBlock + row, w, &h);
            if (ErrCode e = RowAttrWordsSet(r.sheet, r.slot * kRowsPerBlock + row, w, h)) return e;
        }
    }
    g_blockRefs.clear();
    int first = 0, last = -1;
    if (FileSheetRange(static_cast<FileId>(file), &first, &last))
        for (int sh = first; sh <= last; ++sh) SheetDefaultRowHeightUpdate(sh);
    // Comes last because the block copies above may still create row records.
    AttrMemoryCompact();
    return kErrOk;
}

// The source corners must carry sheet numbers counted from the source file's first sheet, as the
// queued rows are keyed by the record's own sheet byte.
ErrCode WsCombineBegin(int targetFile, CellAddr sourceStart, CellAddr sourceEnd, CellAddr targetStart, bool keepStyles,
                       bool sameFile) {
    // Frees a combine that was not ended and resets the fields, so rows queued for it cannot show
    // up in this one.
    WsCombineEnd();
    g_combine.targetFile = targetFile;
    g_combine.srcStart = sourceStart;
    g_combine.srcEnd = sourceEnd;
    // Offsets are measured from the first corner, so it must be the lowest in column, row and
    // sheet.
    AddrOrderCorners(&g_combine.srcStart, &g_combine.srcEnd);
    g_combine.target = targetStart;
    g_combine.keepStyles = keepStyles;
    g_combine.sameFile = sameFile;
    if (keepStyles) {
        g_combine.pool = StylePoolNew();
        g_combine.fonts = FmtLayerNewDetached();
        if (!g_combine.pool || !g_combine.fonts) {
            WsCombineEnd();
            return kErrMemFull;
        }
    }
    g_combine.active = true;
    return kErrOk;
}

// WsCombineBegin calls this before anything is allocated and after a failed allocation, so either
// pointer may be null here.
void WsCombineEnd() {
    StylePoolFree(g_combine.pool);
    FmtLayerDeleteDetached(g_combine.fonts);
    g_combine = Combine{};
}

namespace {
// The source word for a target cell (0xFF when none).
uint32_t CombineSourceWord(CellAddr target) {
    // The cell's offset from the target corner is applied to the source corner: with source B2 and
    // target D5, cell E5 reads C2. Cells outside the source range get the initial word.
    int dc = AddrColumn(target) - AddrColumn(g_combine.target);
    int dr = AddrRow(target) - AddrRow(g_combine.target);
    int ds = AddrSheet(target) - AddrSheet(g_combine.target);
    int sc = AddrColumn(g_combine.srcStart) + dc, sr = AddrRow(g_combine.srcStart) + dr,
        ss = AddrSheet(g_combine.srcStart) + ds;
    if (dc < 0 || dr < 0 || ds < 0 || sc > AddrColumn(g_combine.srcEnd) || sr > AddrRow(g_combine.srcEnd) ||
        ss > AddrSheet(g_combine.srcEnd))
        return kAttrInitial;
    auto ref = g_combine.blockRefs.find(static_cast<uint32_t>(ss) << 8 | static_cast<uint32_t>(sr / kRowsPerBlock));
    // Keeps the row's position within its block and changes the block. The reference is followed
    // once, so a source that is itself a reference is not traced further.
    if (ref != g_combine.blockRefs.end()) sr = ref->second * kRowsPerBlock + sr % kRowsPerBlock;
    auto it = g_combine.rows.find(static_cast<uint32_t>(ss) << 16 | static_cast<uint32_t>(sr));
    if (it == g_combine.rows.end()) return kAttrInitial;
    const std::vector<uint8_t>& d = it->second;
    int col = 0;
    for (size_t p = 4; p + 4 <= d.size();) {
        uint32_t item = MemRd32(d.data() + p);
        p += 4;
        int count = 1;
        if (item & 0x80000000u) count = d[p++] + 1;
        // col is the first column of the current run: after a run of five, column 5 fails 5 < 5
        // and falls into the next run. Bit 31 is the repeat mark, not part of the word, and is
        // removed.
        if (sc < col + count) return item & 0x7FFFFFFFu;
        col += count;
    }
    return kAttrInitial;
}

// A source style record's font number made the number of the same font in
// the target file's table (found there, or added). Built-in numbers are the
// same in every file and stay; a number the source never defined falls back
// to the sheet's default font rather than naming whatever the target has
// there.
ErrCode CombineFontTranslate(int targetSheet, uint8_t* rec) {
    uint16_t id = StyleFontId(rec);
    if (id < kFontBuiltinCount || g_combine.fonts == nullptr) return kErrOk;
    if (FmtFontEntryOf(g_combine.fonts, id) == nullptr) {
        StyleFontIdSet(rec, 0);
        return kErrOk;
    }
    int file = FileOfSheet(targetSheet);
    // The target file is part of the key because the same source font can have different numbers
    // in different files.
    uint32_t key = static_cast<uint32_t>(file) << 16 | id;
    auto known = g_combine.fontMap.find(key);
    if (known != g_combine.fontMap.end()) {
        StyleFontIdSet(rec, known->second);
        return kErrOk;
    }
    FmtLayerRecord* target = file >= 0 ? FmtLayerOfFile(file) : nullptr;
    if (target == nullptr) return kErrMemFull;
    int n = 0;
    if (ErrCode e = FmtFontCopy(g_combine.fonts, id, target, &n)) return e;
    g_combine.fontMap[key] = static_cast<uint16_t>(n);
    StyleFontIdSet(rec, static_cast<uint16_t>(n));
    return kErrOk;
}
}  // namespace

// Within the same file the style index already fits the pool and the word is used as it is. From
// another file, the style is either stripped or its record is carried into the target sheet's pool
// under a new index.
ErrCode WsCombineApplyCell(CellAddr target) {
    if (!g_combine.active) return kErrOk;
    uint32_t w = CombineSourceWord(target);
    if (!g_combine.sameFile) {
        if (!g_combine.keepStyles || !(w & kAttrStyleSet)) {
            w &= g_combine.keepStyles ? 0xFFFFFFFFu : 0x800007FFu;
        } else {
            uint16_t idx = AttrStyleIndex(w);
            // Indexes up to 16 keep their number and are then looked up in the target.
            if (idx > 16) {
                uint8_t rec[kStyleRecordSize] = {};
                const uint8_t* p = StyleRecordPtr(g_combine.pool, idx);
                if (p) std::memcpy(rec, p, kStyleRecordSize);
                // The font number must be translated before the record is added, since the pool
                // returns an index for these exact bytes.
                if (ErrCode e = CombineFontTranslate(AddrSheet(target), rec)) return e;
                uint16_t ni = 0;
                if (ErrCode e = StylePoolAdd(SheetStylePool(AddrSheet(target)), rec, &ni)) return e;
                w = AttrWithStyle(w, ni);
            }
        }
        // Done after the index has become the target's, because the record is looked up in the
        // target sheet's pool.
        if (g_combine.keepStyles)
            if (ErrCode e = AttrWordCurrencyStyle(AddrSheet(target), &w)) return e;
    }
    return CellAttrSet(target, w);
}

// Columns beyond kMaxColumn are left out. An error stops the row with the cells before it already
// set.
ErrCode WsCombineApplyRange(CellAddr targetRow, int first, int last) {
    for (int c = first; c <= last && c <= kMaxColumn; ++c)
        if (ErrCode e = WsCombineApplyCell(AddrMake(c, AddrRow(targetRow), AddrSheet(targetRow)))) return e;
    return kErrOk;
}

// Each byte becomes a word with its upper bits zero, so no style index comes with it.
ErrCode RowFormatBytesSet(uint32_t address, const uint8_t* bytes, int n) {
    if (!bytes || n <= 0) return kErrOk;
    std::vector<AttrWord> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = bytes[i];
    return CellAttrWordsSet(address, n, w.data(), 0);
}

// Writes fonts, style pages, named styles and kept records, in that order. These should precede
// the output of WsRowAttrRecordsWrite, because a reader that has not yet met a style page drops
// the style bits of words. Without keepStyles, the kept records are all that is written.
ErrCode WsAttrRecordsWrite(int file, bool keepStyles, WsRecordWriter writer, void* ctx) {
    if (keepStyles) {
        FmtLayerRecord* layer = FmtLayerOfFile(file);
        StylePool* pool = FileStylePool(file);
        // Marks: the style records and fonts the cells use.
        if (layer && FileFontLayerSelect(file)) FmtFontMarksClear();
        if (pool) {
            StylePoolClearMarks(pool);
            // Fonts are collected here during the walk and marked once afterwards, when the file's
            // font layer has been selected again.
            std::vector<bool> fontUsed(kFontTableMax, false);
            int first = 0, last = -1;
            if (FileSheetRange(static_cast<FileId>(file), &first, &last)) {
                for (int sh = first; sh <= last; ++sh) {
                    for (int row = 0; row <= kMaxRow; ++row) {
                        if ((row & 63) == 0 && SheetBlockIsEmpty(sh, row >> 6)) {
                            // With the loop's own increment this lands on the next block: 64
                            // becomes 127, then 128.
                            row += 63;
                            continue;
                        }
                        AttrWord w[kColumns];
                        RowAttrExpand(sh, row, w, nullptr);
                        for (AttrWord x : w) {
                            if (!(x & kAttrStyleSet)) continue;
                            StylePoolMarkUsed(pool, AttrStyleIndex(x));
                            if (const uint8_t* rec = StyleRecordPtr(pool, AttrStyleIndex(x)))
                                fontUsed[StyleFontId(rec)] = true;
                        }
                    }
                }
            }
            if (layer && FileFontLayerSelect(file))
                for (int n = 0; n < kFontTableMax; ++n)
                    if (fontUsed[static_cast<size_t>(n)]) FmtFontMarkUsed(n);
        }
        if (layer) {
            for (int n = FmtFontNextMarked(layer, -1); n >= 0; n = FmtFontNextMarked(layer, n)) {
                const FmtFontDesc* f = FmtFontEntryOf(layer, n);
                if (!f) continue;
                std::vector<uint8_t> b;
                Put16(b, kExtFont);
                Put16(b, static_cast<uint16_t>(n));
                FontToRecord(*f, b);
                if (ErrCode e = Emit(writer, ctx, kRecExtended, b)) return e;
            }
        } else {
            // Without a layer the fonts go out as they were read, with description bytes
            // unchanged.
            for (const WsFont& f : FileFonts(file)) {
                std::vector<uint8_t> b;
                Put16(b, kExtFont);
                Put16(b, f.index);
                b.insert(b.end(), f.description, f.description + sizeof f.description);
                b.insert(b.end(), f.face.begin(), f.face.end());
                b.push_back(0);
                if (ErrCode e = Emit(writer, ctx, kRecExtended, b)) return e;
            }
        }
        if (pool) {
            // Builds the 12-byte header with the reserved field, the form ReadStylePage expects
            // from format version 7 on.
            auto header = [&](int page) {
                std::vector<uint8_t> b;
                Put16(b, kExtStylePage);
                Put16(b, pool->pageCount);
                Put16(b, pool->slotsPerPage);
                Put16(b, pool->reserved);
                Put16(b, pool->recordSize);
                Put16(b, static_cast<uint16_t>(page));
                return b;
            };
            for (int page = 0; page < kStylePages; ++page) {
                if (!pool->pages[page]) continue;
                std::vector<uint8_t> b = header(page);
                for (int slot = 0; slot < kStyleSlots; ++slot) {
                    uint16_t idx = static_cast<uint16_t>(page << 8 | slot);
                    if (!StylePoolIsMarked(pool, idx)) continue;
                    // A record holds at most 2034 bytes. When the next item would not fit, the
                    // record is sent and a new one starts with the same page header, so either can
                    // be read without the other.
                    if (b.size() + 1 + kStyleRecordSize > 2034) {
                        if (ErrCode e = Emit(writer, ctx, kRecExtended, b)) return e;
                        b = header(page);
                    }
                    b.push_back(static_cast<uint8_t>(slot));
                    const uint8_t* r = StyleRecordPtr(pool, idx);
                    b.insert(b.end(), r, r + kStyleRecordSize);
                }
                // Every page ends with a record, one without items too: a
                // file with style pool records keeps all bits of its words
                // when read.
                if (ErrCode e = Emit(writer, ctx, kRecExtended, b)) return e;
            }
        }
        const FmtLayerRecord* styles = layer;
        bool any = false;
        for (int n = 0; styles != nullptr && n < kFmtStyleCount; ++n) any |= styles->styleWords[n] != 0;
        // One style with a nonzero word causes the whole set to be written, unused numbers
        // included; otherwise none is.
        for (int n = 0; any && n < kFmtStyleCount; ++n) {
            std::vector<uint8_t> b;
            Put16(b, kExtNamedStyle);
            Put16(b, static_cast<uint16_t>(n + 1));
            Put32(b, styles->styleWords[n]);
            // The name field has a fixed 16 bytes, so a short name is padded with zeros.
            uint8_t name[16] = {};
            const char* bare = FmtStyleBareName(styles, n + 1);
            std::memcpy(name, bare, strnlen(bare, kFmtStyleNameBytes - 3));
            b.insert(b.end(), name, name + 16);
            const char* described = styles->styleDescriptions[n];
            size_t dl = strnlen(described, kFmtStyleDescriptionBytes - 1);
            b.insert(b.end(), described, described + dl);
            b.push_back(0);
            if (ErrCode e = Emit(writer, ctx, kRecExtended, b)) return e;
        }
    }
    // The first four stored bytes are the type and length; the writer gets them as arguments and
    // the rest as data.
    for (const std::vector<uint8_t>& rec : FileKeptRecords(file))
        if (ErrCode e = writer(ctx, MemRd16(rec.data()), static_cast<uint16_t>(rec.size() - 4), rec.data() + 4)) return e;
    return kErrOk;
}

// For each sheet, writes its defaults unless it uses the default record, then its rows, then one
// record of heights.
ErrCode WsRowAttrRecordsWrite(int file, WsRecordWriter writer, void* ctx) {
    int first = 0, last = -1;
    if (!FileSheetRange(static_cast<FileId>(file), &first, &last)) return kErrOk;
    for (int sh = first; sh <= last; ++sh) {
        uint8_t rel = static_cast<uint8_t>(sh - first);
        if (!SheetUsesDefaultRecord(sh)) {
            std::vector<uint8_t> b = {rel, 1, 0, 0};
            Put32(b, SheetAttrDefault(sh));
            // Cast through uint8_t so that a prefix above 0x7F is not sign-extended;
            // ReadSheetDefaults rejects values over 0xFF.
            Put16(b, static_cast<uint8_t>(SheetLabelPrefix(sh)));
            char label[600];
            bool has = SheetAttrTextGet(sh, label, sizeof label);
            size_t ll = has ? std::strlen(label) : 0;
            Put16(b, static_cast<uint16_t>(ll));
            b.insert(b.end(), label, label + ll);
            if (ErrCode e = Emit(writer, ctx, kRecAttrRow, b)) return e;
        }
        // Comparing pointers is enough to find a repeated row when equal rows share a record. An
        // empty row or block resets it, and the next row is written in full.
        const RowAttrRecord* prev = nullptr;
        int prevRow = -1;
        std::vector<uint8_t> heights = {static_cast<uint8_t>(kExtRowHeights & 0xFF), static_cast<uint8_t>(kExtRowHeights >> 8),
                                        rel, 0};
        for (int row = 0; row <= kMaxRow; ++row) {
            if ((row & 63) == 0 && SheetBlockIsEmpty(sh, row >> 6)) {
                row += 63;
                prev = nullptr;
                continue;
            }
            const RowAttrRecord* r = AttrRowRecord(sh, row);
            if (r == AttrEmptyRowRecord()) {
                prev = nullptr;
                continue;
            }
            RowHeader h = AttrRowHeader(r);
            // Rows with a default header are left out, so they keep their default heights on
            // reading.
            if (!(h == RowHeader{})) {
                Put16(heights, static_cast<uint16_t>(row));
                uint16_t height = h.height == 0xFFFF ? 0xFFFF : static_cast<uint16_t>(h.height << 5);
                Put16(heights, height);
                uint16_t second = 0xFFFF;
                if (h.height2 != 0xFFFF)
                    second = h.height == 0xFFFF ? static_cast<uint16_t>(0xFFFF - (h.height2 << 5))
                                                : static_cast<uint16_t>((h.height - h.height2) << 5);
                Put16(heights, second);
                heights.push_back(h.flags);
                heights.push_back(h.extra);
            }
            std::vector<uint8_t> b = {rel, 0, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8)};
            // prevRow is the last row written in full, so if rows 5, 6 and 7 are alike, both 6 and
            // 7 refer to 5.
            if (r == prev) {
                b[1] = 2;
                b.push_back(rel);
                b.push_back(0);
                Put16(b, static_cast<uint16_t>(prevRow));
            } else {
                AttrWord w[kColumns];
                RowAttrExpand(sh, row, w, nullptr);
                // Trailing initial words are dropped because ReadRunList fills them in. A row with
                // nothing but a header becomes a record without items.
                int end = kColumns;
                while (end > 0 && w[end - 1] == kAttrInitial) --end;
                int c = 0;
                while (c < end) {
                    // A run stops at 256 columns, since its length less one must fit in a byte.
                    int n = 1;
                    while (c + n < end && n < 256 && w[c + n] == w[c]) ++n;
                    if (n == 1) {
                        // Bit 31 must be clear here, or the reader would take the next byte for a
                        // repeat count.
                        Put32(b, w[c] & 0x7FFFFFFFu);
                    } else {
                        Put32(b, (w[c] & 0x7FFFFFFFu) | 0x80000000u);
                        b.push_back(static_cast<uint8_t>(n - 1));
                    }
                    c += n;
                }
                prev = r;
                prevRow = row;
            }
            if (ErrCode e = Emit(writer, ctx, kRecAttrRow, b)) return e;
        }
        // Four bytes are the header alone, meaning that no row of the sheet has its own heights.
        if (heights.size() > 4)
            if (ErrCode e = Emit(writer, ctx, kRecExtended, heights)) return e;
    }
    return kErrOk;
}
