/*
 * Converts packed cell addresses and ranges to and from text, 10-byte records, rectangles and
 * separate row, column and sheet numbers. Text parsing runs from RangeParseText or AddrParseText
 * into AddrParseIn, with a ParseContext carrying the sheet limits between corners. Formatting runs
 * through RangeCornersFormatText, which assembles an optional file prefix and one or two corners
 * in a local buffer. The argument separator and the two sheet-name callbacks are shared state, so
 * they must be set before text that depends on them is handled. Range flags hold the start
 * corner's relative bits in the low three bits and the end corner's in the next three.
 */
#include "base/addr.h"

#include <cstring>

#include "core/files/links.h"
#include "core/files/openfiles.h"

namespace {

// Used only while no separator source is bound.
char gArgSeparator = ',';
// While null, a sheet can be given only by letters and a sheet name fails to parse.
SheetNameLookupFn gSheetNameLookup = nullptr;
// While null, sheets are written as letters.
SheetNameTextFn gSheetNameText = nullptr;

// Sheet limits for one parse. Sheet letters are added to firstSheet, and a result past lastSheet
// sets overflow. The parser never clears overflow, so after two corners it tells whether either
// one went too far.
struct ParseContext {
    int firstSheet = 0;
    int lastSheet = 255;
    bool overflow = false;
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { char u = Upper(c); return u >= 'A' && u <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [$]digits -> row; sets kRelRow when no "$". -1 when bad.
int RowParse(const char** cursor, uint8_t* flags) {
    const char* p = *cursor;
    bool abs = false;
    if (*p == '$') {
        abs = true;
        ++p;
    }
    if (!IsDigit(*p)) return -1;
    uint32_t v = 0;
    while (IsDigit(*p)) {
        // Further digits are consumed but not added once v reaches 100000, so a long digit string
        // cannot wrap around to a valid row.
        if (v < 100000) v = v * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    // Testing v < 1 first keeps v - 1 from wrapping when the text says row 0.
    if (v < 1 || v - 1 > kMaxRow) return -1;
    if (!abs) *flags |= kRelRow;
    *cursor = p;
    // Text rows count from 1 and stored rows from 0, so "A1" gives row 0.
    return static_cast<int>(v - 1);
}

// The open file a file id stands for: the file itself, or the open file of
// a link; -1 when none.
FileId OpenFileOf(int16_t fileId) {
    if (fileId >= 0) return fileId;
    if (!LinkIdIsLink(fileId) || !LinkIdIsOpen(fileId)) return -1;
    return LinkEntryOpenFile(LinkIndexOf(fileId));
}

// Falls back to sheets 0 to 255 when no open file stands behind the id or its sheet range cannot
// be had.
void ContextFor(ParseContext* ctx, int16_t fileId) {
    ctx->overflow = false;
    int first = 0, last = 255;
    const FileId open = OpenFileOf(fileId);
    if (open >= 0 && FileSheetRange(open, &first, &last)) {
        ctx->firstSheet = first;
        ctx->lastSheet = last;
    } else {
        ctx->firstSheet = 0;
        ctx->lastSheet = 255;
    }
}

// Tries three readings in turn: sheet letters before ":", a plain cell such as "B7", then a sheet
// name before ":". The outputs and the cursor are written only on success. A sheet out of range is
// still a success here and is reported through ctx->overflow.
int AddrParseIn(ParseContext* ctx, int defaultSheet, int16_t fileId, CellAddr* out, uint8_t* relFlags,
                const char** cursor) {
    const char* start = *cursor;
    const char* p = start;
    uint8_t flags = 0;
    int sheet = -1;
    bool sheetForm = false;
    if (*p == '$') {
        ++p;
    } else {
        // A leading "$" may belong to the sheet or to the column; which one is known only after
        // the letters, when ":" or a row follows.
        flags = kRelSheet;  // provisional
    }
    int letters = ColumnLettersParse(&p);
    if (letters >= 0 && *p == ':') {
        // Letters count from the file's own first sheet: in a file starting at sheet 3, "B:" is 1
        // + 3 = sheet 4.
        sheet = letters + ctx->firstSheet;
        ++p;
        sheetForm = true;
    } else if (letters >= 0) {
        bool colAbs = (*start == '$');
        int row = RowParse(&p, &flags);
        if (row >= 0) {
            if (!colAbs) {
                flags |= kRelColumn;
            } else if (flags & kRelRow) {
                // With no sheet part, the sheet is absolute only if both column and row are.
                // "$A$5" has an absolute sheet, while "$A5" gets the relative bit here and "A5"
                // has it from the provisional value.
                flags |= kRelSheet;
            }
            // "." is checked apart from the terminators because it begins the dots between two
            // corners. Any other following character means this was not a cell, so "Q1x:A1" goes
            // on to the sheet name reading.
            if (*p == '.' || CharIsRefTerminator(*p)) {
                *out = AddrMake(static_cast<uint32_t>(letters), static_cast<uint32_t>(row),
                                static_cast<uint32_t>(defaultSheet < 0 ? 0 : defaultSheet));
                *relFlags = flags;
                *cursor = p;
                return kParseCell;
            }
        }
    }
    if (!sheetForm) {
        // A sheet name up to ":" (1 to 15 characters, no terminator).
        if (!gSheetNameLookup || fileId == -1 || fileId == -2) return kParseBad;
        p = start;
        // The failed cell reading may have left row and column bits in flags, so they are set
        // afresh.
        flags = kRelSheet;
        if (*p == '$') {
            flags = 0;
            ++p;
        }
        const char* nameStart = p;
        while (*p && *p != ':' && !CharIsRefTerminator(*p) && p - nameStart <= 15) ++p;
        size_t len = static_cast<size_t>(p - nameStart);
        // The scan stops after 16 characters at the latest, so a name that is too long shows up as
        // length 16 and is refused.
        if (*p != ':' || len < 1 || len > 15) return kParseBad;
        sheet = gSheetNameLookup(fileId, nameStart, len);
        // A value of 256 also exceeds the widest limit of 255, so an unknown name takes the
        // overflow path below.
        if (sheet < 0) sheet = 256;  // beyond every file
        ++p;
    }
    if (sheet > ctx->lastSheet) {
        // Clamped to 255, the highest sheet ContextFor allows by default; a smaller sheet past the
        // file's end keeps its number.
        sheet = sheet > 255 ? 255 : sheet;
        ctx->overflow = true;
    }
    // Text ending right after the sheet part yields column 0, row 0 on that sheet, with only the
    // sheet's relative bit possible.
    if (*p == '\0') {
        *out = AddrMake(0, 0, static_cast<uint32_t>(sheet));
        *relFlags = flags;
        *cursor = p;
        return kParseSheetOnly;
    }
    flags &= kRelSheet;
    bool colAbs = false;
    if (*p == '$') {
        colAbs = true;
        ++p;
    }
    int column = ColumnLettersParse(&p);
    if (column < 0) return kParseBad;
    if (!colAbs) flags |= kRelColumn;
    int row = RowParse(&p, &flags);
    if (row < 0) return kParseBad;
    *out = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    *relFlags = flags;
    *cursor = p;
    return kParseCell;
}

}  // namespace

// Each output pointer may be null when that part is not wanted; the sheet is also the return
// value.
uint16_t AddrSplit(CellAddr a, uint16_t* column, uint16_t* row, uint16_t* sheet) {
    if (column) *column = AddrColumn(a);
    if (row) *row = AddrRow(a);
    if (sheet) *sheet = AddrSheet(a);
    return AddrSheet(a);
}

AddrUnpacked AddrUnpack(CellAddr a) { return AddrUnpacked{AddrRow(a), AddrColumn(a), AddrSheet(a)}; }
CellAddr AddrPack(const AddrUnpacked& u) { return AddrMake(u.column, u.row, u.sheet); }
bool AddrValid(uint32_t column, uint32_t row, uint32_t sheet) {
    return column <= kMaxColumn && row <= kMaxRow && sheet <= kMaxSheet;
}

// Writes exactly 10 bytes: kind, flags, then start and end with the lowest byte first. Shifting
// instead of copying memory keeps the layout the same on every host.
void RangeRecordWrite(const RangeRecord& r, uint8_t* out) {
    out[0] = r.kind;
    out[1] = r.flags;
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<uint8_t>(r.start >> (8 * i));
    for (int i = 0; i < 4; ++i) out[6 + i] = static_cast<uint8_t>(r.end >> (8 * i));
}

// Reverses RangeRecordWrite and needs 10 readable bytes; no field is checked.
RangeRecord RangeRecordRead(const uint8_t* in) {
    RangeRecord r;
    r.kind = in[0];
    r.flags = in[1];
    r.start = 0;
    r.end = 0;
    for (int i = 0; i < 4; ++i) r.start |= static_cast<CellAddr>(in[2 + i]) << (8 * i);
    for (int i = 0; i < 4; ++i) r.end |= static_cast<CellAddr>(in[6 + i]) << (8 * i);
    return r;
}

RangeRecord RangeMake(CellAddr start, CellAddr end) {
    RangeRecord r;
    r.kind = kRangeKindPlain;
    // Sets every flag bit, so all three parts of both corners count as relative.
    r.flags = 0xFF;
    r.start = start;
    r.end = end;
    return r;
}

RangeRect RangeRectFromRecord(const RangeRecord& r) {
    RangeRect rect;
    // An empty range leaves the rectangle at its default values.
    if (r.start == kAddrNone) return rect;
    rect.startColumn = AddrColumn(r.start);
    rect.startSheet = AddrSheet(r.start);
    rect.startRow = AddrRow(r.start);
    rect.endColumn = AddrColumn(r.end);
    rect.endSheet = AddrSheet(r.end);
    rect.endRow = AddrRow(r.end);
    return rect;
}

// Only the full pattern counts as none; a rectangle with a single field at its maximum is still a
// real one.
bool RangeRectIsNone(const RangeRect& r) {
    return r.startColumn == 0xFF && r.startSheet == 0xFF && r.startRow == 0xFFFF && r.endColumn == 0xFF &&
           r.endSheet == 0xFF && r.endRow == 0xFFFF;
}

RangeRecord RangeRecordFromRect(const RangeRect& r) {
    if (RangeRectIsNone(r)) return RangeEmpty();
    return RangeMake(AddrMake(r.startColumn, r.startRow, r.startSheet), AddrMake(r.endColumn, r.endRow, r.endSheet));
}

// Both ends are inclusive on each axis. The corners must already be in order, since a reversed
// axis matches nothing.
bool AddrInRange(CellAddr a, CellAddr start, CellAddr end) {
    return AddrRow(a) >= AddrRow(start) && AddrRow(a) <= AddrRow(end) && AddrColumn(a) >= AddrColumn(start) &&
           AddrColumn(a) <= AddrColumn(end) && AddrSheet(a) >= AddrSheet(start) && AddrSheet(a) <= AddrSheet(end);
}

bool RangeCornersOrdered(CellAddr start, CellAddr end) {
    return AddrRow(start) <= AddrRow(end) && AddrColumn(start) <= AddrColumn(end) && AddrSheet(start) <= AddrSheet(end);
}

// Sorts each axis on its own, so the new corners may be ones neither input had: B1 and A5 become
// A1 and B5. The returned mask has the start and end flag bits of each swapped axis, here 0x09 for
// the column.
uint8_t AddrOrderCorners(CellAddr* start, CellAddr* end) {
    uint32_t sr = AddrRow(*start), er = AddrRow(*end);
    uint32_t sc = AddrColumn(*start), ec = AddrColumn(*end);
    uint32_t ss = AddrSheet(*start), es = AddrSheet(*end);
    uint8_t mask = 0;
    if (sr > er) { std::swap(sr, er); mask |= 0x12; }
    if (sc > ec) { std::swap(sc, ec); mask |= 0x09; }
    if (ss > es) { std::swap(ss, es); mask |= 0x24; }
    *start = AddrMake(sc, sr, ss);
    *end = AddrMake(ec, er, es);
    return mask;
}

// Exchanges the start and end relative bits of the axes in mask, so "$" stays with the coordinate
// it was written for. With mask 0x09 and only the start column relative (0x01), the result is
// 0x08.
uint8_t RangeFlagsSwap(uint8_t flags, uint8_t mask) {
    uint8_t out = flags;
    for (int axis = 0; axis < 3; ++axis) {
        uint8_t s = static_cast<uint8_t>(1 << axis), e = static_cast<uint8_t>(8 << axis);
        if ((mask & s) && (mask & e)) {
            // Reads from flags, not out, so both old values are known before either bit is
            // rewritten.
            bool sv = flags & s, ev = flags & e;
            out = static_cast<uint8_t>((out & ~(s | e)) | (ev ? s : 0) | (sv ? e : 0));
        }
    }
    return out;
}

void RangeOrderCorners(RangeRecord* r) {
    uint8_t mask = AddrOrderCorners(&r->start, &r->end);
    r->flags = static_cast<uint8_t>(RangeFlagsSwap(r->flags, mask) | kRangeInOrder);
}

// An empty range stays empty, and a range with no end becomes the single cell at its start before
// sorting.
void RangeRecordNormalize(RangeRecord* r) {
    if (r->start == kAddrNone) return;
    if (r->end == kAddrNone) r->end = r->start;
    RangeOrderCorners(r);
}

void AddrSetSheetNameLookup(SheetNameLookupFn fn) { gSheetNameLookup = fn; }
void AddrSetSheetNameText(SheetNameTextFn fn) { gSheetNameText = fn; }
// Once the international settings are bound, the separator is read from
// their block, so undoing a punctuation change (which restores the block)
// also restores what formulas are parsed with.
const char* gArgSeparatorSource = nullptr;
// Reads through the bound pointer on every call, so the source must outlive the binding.
char ArgSeparatorChar() { return gArgSeparatorSource ? *gArgSeparatorSource : gArgSeparator; }
// Drops any binding first; otherwise the bound source would keep overriding the new value.
void ArgSeparatorSet(char c) {
    gArgSeparatorSource = nullptr;
    gArgSeparator = c;
}
void ArgSeparatorBind(const char* source) { gArgSeparatorSource = source; }

// The end of the string counts as a terminator, so a reference may close the text.
bool CharIsRefTerminator(char c) {
    if (c == ArgSeparatorChar()) return true;
    switch (c) {
    case ';': case ')': case '+': case '-': case '*': case '/': case '^': case '#':
    case '<': case '>': case '=': case '&': case '\0': case '(':
        return true;
    default:
        return false;
    }
}

// Reads one or two letters in either case; a third stays at the cursor for the caller to reject.
// The same numbering serves columns and sheets.
int ColumnLettersParse(const char** cursor) {
    const char* p = *cursor;
    if (!IsLetter(*p)) return -1;
    int v = Upper(*p) - 'A';
    ++p;
    if (IsLetter(*p)) {
        // The added 26 skips the one-letter values: "AA" is 0 + 0 + 26 = 26, and "IV" is 208 + 21
        // + 26 = 255, the last one accepted.
        v = v * 26 + (Upper(*p) - 'A') + 26;
        ++p;
    }
    if (v > 255) return -1;
    *cursor = p;
    return v;
}

int AddrParseText(int defaultSheet, int16_t fileId, CellAddr* out, uint8_t* relFlags, const char** cursor) {
    ParseContext ctx;
    ContextFor(&ctx, fileId);
    const char* p = *cursor;
    int st = AddrParseIn(&ctx, defaultSheet, fileId, out, relFlags, &p);
    if (st == kParseCell || st == kParseSheetOnly) *cursor = p;
    return st;
}

// Parses one cell or two corners joined by dots. The result code tells how far it got, and out is
// filled in even on failure, so callers must check the code before using it.
int RangeParseText(const char** cursor, int defaultSheet, RangeRecord* out, int16_t fileId) {
    ParseContext ctx;
    // Sheet letters count within the file the text names: an open linked
    // file's letters are its own sheets, as an open file's are; a closed
    // link, or any file, has its own numbering from 0.
    const bool link = LinkIdIsLink(fileId);
    bool anyFile = defaultSheet == -1 || fileId == kFileAny || (link && OpenFileOf(fileId) < 0) ||
                   (fileId < 0 && !link && fileId != -1);
    if (anyFile) {
        ctx.firstSheet = 0;
        ctx.lastSheet = 255;
        defaultSheet = 0;
    } else {
        ContextFor(&ctx, fileId);
        // A plain cell in an open linked file falls on that file's first sheet instead of the
        // caller's sheet.
        if (link) defaultSheet = ctx.firstSheet;
    }
    const char* p = *cursor;
    bool bang = false;
    // A leading "!" makes even a single cell count as a range: "!A1" returns kParseRange with
    // kRangeForm set.
    if (*p == '!') {
        bang = true;
        ++p;
    }
    out->kind = kRangeKindPlain;
    out->flags = 0;
    CellAddr start = kAddrNone;
    uint8_t sf = 0;
    int st = AddrParseIn(&ctx, defaultSheet, fileId, &start, &sf, &p);
    if (st != kParseCell) {
        // A sheet outside the file gives no usable address, so a sheet-only result is emptied.
        if (ctx.overflow) start = kAddrNone;
        out->start = start;
        out->end = start;
        out->flags = static_cast<uint8_t>(sf | kRangeInOrder);
        if (st == kParseSheetOnly) *cursor = p;
        return st;
    }
    int dots = 0;
    while (p[dots] == '.') ++dots;
    // With "." as the separator, one dot ends the reference, so "A1.B2" stops after A1 and a range
    // needs at least two dots. With another separator, one dot is enough.
    if (dots == 0 || (dots == 1 && ArgSeparatorChar() == '.')) {
        out->start = start;
        out->end = start;
        out->flags = static_cast<uint8_t>(sf | (sf << 3) | kRangeInOrder | (bang ? kRangeForm : 0));
        *cursor = p;
        if (ctx.overflow) return kParseSheetOverflow;
        return bang ? kParseRange : kParseCell;
    }
    p += dots;
    out->start = start;
    out->end = start;
    if (*p == '\0') {
        *cursor = p;
        return kParseEndAfterDots;
    }
    CellAddr end = kAddrNone;
    uint8_t ef = 0;
    // An end corner without a sheet part takes the start's sheet, so "B:A1..C3" stays on one
    // sheet.
    st = AddrParseIn(&ctx, AddrSheet(start), fileId, &end, &ef, &p);
    if (st != kParseCell) {
        *cursor = p;
        return kParseBadSecond;
    }
    out->end = end;
    out->flags = static_cast<uint8_t>(sf | (ef << 3) | kRangeForm);
    // Corners keep the order they were typed in; only the flag records whether they are sorted.
    // RangeOrderCorners does the sorting.
    if (RangeCornersOrdered(start, end)) out->flags |= kRangeInOrder;
    *cursor = p;
    return ctx.overflow ? kParseSheetOverflow : kParseRange;
}

// Accepts text only if the whole of it is one cell or range; sheet names and sheets past the limit
// fail. out may be null and is written only on success.
bool RangeTextIsValid(const char* text, RangeRecord* out) {
    const char* p = text;
    RangeRecord r;
    int st = RangeParseText(&p, 0, &r, -1);
    if ((st == kParseRange || st == kParseCell) && *p == '\0') {
        if (out) *out = r;
        return true;
    }
    return false;
}

// Checks only the shape, letters then digits, with no limits on column or row: "ZZZ99999" passes
// and "$A1" does not.
bool AddrTextIsCell(const char* text) {
    const char* p = text;
    if (!IsLetter(*p)) return false;
    while (IsLetter(*p)) ++p;
    if (!IsDigit(*p)) return false;
    while (IsDigit(*p)) ++p;
    return *p == '\0';
}

// Collects digits from the lowest up and copies them back in reverse. Like the other Put helpers,
// it adds no terminating zero and returns the new write position.
char* TextPutUnsigned(char* out, uint32_t v) {
    char buf[12];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *out++ = buf[--n];
    return out;
}

char* TextPutSigned(char* out, int32_t v) {
    if (v < 0) {
        *out++ = '-';
        // Widening before negating matters for the lowest int32_t, whose positive value does not
        // fit in 32 bits.
        return TextPutUnsigned(out, static_cast<uint32_t>(-static_cast<int64_t>(v)));
    }
    return TextPutUnsigned(out, static_cast<uint32_t>(v));
}

// Mirrors ColumnLettersParse: 255 gives 255 / 26 - 1 = 8, "I", and 255 % 26 = 21, "V". The mask
// keeps the result to two letters.
char* ColumnLettersPut(char* out, uint32_t column) {
    column &= 0xFF;
    if (column < 26) {
        *out++ = static_cast<char>('A' + column);
    } else {
        *out++ = static_cast<char>(column / 26 - 1 + 'A');
        *out++ = static_cast<char>(column % 26 + 'A');
    }
    return out;
}

char* SheetLettersPut(char* out, uint32_t sheetIndex, bool relative) {
    if (!relative) *out++ = '$';
    out = ColumnLettersPut(out, sheetIndex);
    *out++ = ':';
    return out;
}

// Writes the path between "<<" and ">>"; an id that is neither a link nor a file gives "<<>>".
char* FilePrefixFormat(int16_t fileId, char* out) {
    char path[kFilePrefixMax + 1];
    size_t n = 0;
    if (LinkIdIsLink(fileId)) {
        n = static_cast<size_t>(LinkPathText(LinkIndexOf(fileId), path, sizeof path));
    } else {
        const char* p = fileId >= 0 ? FileGetPath(fileId) : "";
        n = std::strlen(p);
        if (n > kFilePrefixMax) n = kFilePrefixMax;
        std::memcpy(path, p, n);
    }
    *out++ = '<';
    *out++ = '<';
    std::memcpy(out, path, n);
    out += n;
    *out++ = '>';
    *out++ = '>';
    return out;
}

namespace {

// One corner; a sheet part names the sheet when sheetName is given.
char* CornerPut(char* out, uint8_t rel, uint16_t options, CellAddr corner, int sheetIndex, const char* sheetName) {
    bool colRel = rel & kRelColumn, rowRel = rel & kRelRow, sheetRel = rel & kRelSheet;
    // Without a sheet part the parser makes the sheet relative unless both
    // column and row are absolute; write the sheet whenever that would differ.
    if ((options & kFmtSheet) || sheetRel != (colRel || rowRel)) {
        if (sheetName) {
            if (!sheetRel) *out++ = '$';
            for (const char* q = sheetName; *q; ++q) *out++ = *q;
            *out++ = ':';
        } else {
            out = SheetLettersPut(out, static_cast<uint32_t>(sheetIndex < 0 ? 0 : sheetIndex), sheetRel);
        }
    }
    if (!colRel) *out++ = '$';
    out = ColumnLettersPut(out, AddrColumn(corner));
    if (!rowRel) *out++ = '$';
    // Adds back the 1 that RowParse took off.
    out = TextPutUnsigned(out, AddrRow(corner) + 1u);
    return out;
}

// The name the writers put for a sheet: only a sheet of an open file (a
// link's sheets count within the linked file) and at most 15 bytes.
const char* NameForSheet(uint16_t options, bool link, CellAddr corner) {
    if (!(options & kFmtSheetNames) || link || !gSheetNameText) return nullptr;
    const char* name = gSheetNameText(AddrSheet(corner));
    // The limit of 15 matches the parser's, so a longer name falls back to sheet letters that can
    // be read again.
    return name && *name && std::strlen(name) <= 15 ? name : nullptr;
}

}  // namespace

char* AddrFormatTextPart(char* out, uint8_t rel, uint16_t options, CellAddr corner, int sheetIndex) {
    return CornerPut(out, rel, options, corner, sheetIndex, nullptr);
}

// Turns the relative parts into distances from base, wrapped to 13 bits for rows and 8 for
// columns. Row 3 seen from row 5 becomes -2, stored as 8190. Absolute parts and the sheet stay as
// they are.
CellAddr AddrToOffset(uint8_t rel, CellAddr a, CellAddr base) {
    uint32_t row = AddrRow(a), col = AddrColumn(a);
    if (rel & kRelRow) row = (row - AddrRow(base)) & 0x1FFF;
    if (rel & kRelColumn) col = (col - AddrColumn(base)) & 0xFF;
    return AddrMake(col, row, AddrSheet(a));
}

size_t RangeCornersFormatText(CellAddr start, CellAddr end, uint8_t flags, CellAddr base, int16_t fileId, char* out,
                              size_t size, uint16_t options) {
    if (size == 0) return 0;
    char buf[400];
    char* p = buf;
    uint8_t sf = flags & 7, ef = (flags >> 3) & 7;
    if (options & kFmtAbsolute) sf = ef = 0;
    const bool link = LinkIdIsLink(fileId);
    if (link) options |= kFmtPrefix;
    // A prefix requested by the caller or forced by a link always brings both corners and their
    // sheets with it.
    if (options & kFmtPrefix) options |= kFmtPrefix | kFmtBothCorners | kFmtSheet;
    // A link's ranges count their sheets within the linked file already.
    int16_t sheetFile = fileId >= 0 ? fileId : link ? fileId : FileOfSheet(AddrSheet(start));
    // Subtracted from each sheet number so that letters count within the file, the reverse of what
    // AddrParseIn adds.
    int first = sheetFile >= 0 ? FileFirstSheet(sheetFile) : 0;
    if (first < 0) first = 0;
    uint16_t startOpts = options, endOpts = options;
    if (sheetFile >= 0 && base != kAddrNone) {
        // With a base in the same file, a corner names its sheet only if it differs from the
        // base's. With a base in another file, the prefix and sheets are added, but a single cell
        // still prints one corner.
        if (FileOfSheet(AddrSheet(base)) == sheetFile) {
            if (AddrSheet(start) != AddrSheet(base)) startOpts |= kFmtSheet;
            if (AddrSheet(end) != AddrSheet(base)) endOpts |= kFmtSheet;
        } else {
            startOpts |= kFmtSheet | kFmtPrefix;
            endOpts |= kFmtSheet | kFmtPrefix;
            options |= kFmtPrefix;
        }
    }
    if (options & kFmtPrefix) p = FilePrefixFormat(sheetFile, p);
    // Compared before the offsets are applied, because equal corners with different relative bits
    // would then turn into different values.
    const bool single = end == start;
    const char* startName = NameForSheet(options, link, start);
    const char* endName = NameForSheet(options, link, end);
    if ((options & kFmtOffsets) && base != kAddrNone) {
        start = AddrToOffset(sf, start, base);
        end = AddrToOffset(ef, end, base);
    }
    p = CornerPut(p, sf, startOpts, start, AddrSheet(start) - first, startName);
    if ((options & kFmtBothCorners) || !single) {
        *p++ = '.';
        *p++ = '.';
        p = CornerPut(p, ef, endOpts, end, AddrSheet(end) - first, endName);
    }
    size_t len = static_cast<size_t>(p - buf);
    // Text that is too long is cut to fit; the output is still terminated and the return value is
    // the length after cutting.
    if (len >= size) len = size - 1;
    std::memcpy(out, buf, len);
    out[len] = '\0';
    return len;
}

size_t RangeFormatText(const RangeRecord& r, CellAddr base, int16_t fileId, char* out, size_t size,
                       uint16_t options) {
    return RangeCornersFormatText(r.start, r.end, r.flags, base, fileId, out, size, options);
}

size_t RangeFormatTextIn(const RangeRecord& r, CellAddr base, char* out, size_t size, uint16_t options) {
    int16_t file = r.start == kAddrNone ? -1 : FileOfSheet(AddrSheet(r.start));
    return RangeFormatText(r, base, file, out, size, options);
}

size_t AddrFormatText(CellAddr a, uint8_t relFlags, CellAddr base, char* out, size_t size, uint16_t options) {
    RangeRecord r;
    r.start = r.end = a;
    // Both corners get the same relative bits, so the cell reads alike if the options ask for both
    // corners.
    r.flags = static_cast<uint8_t>(relFlags | (relFlags << 3) | kRangeInOrder);
    return RangeFormatText(r, base, FileOfSheet(AddrSheet(a)), out, size, options);
}
