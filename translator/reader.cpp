// The reader driver: the version and kind of the file from its first
// record, the substreams of a workbook (the global part, then each
// worksheet onto one host sheet, or two when its rows pass the host's
// 8,192), and the records of each sheet turned into the program's own.
// Embedded charts and chart or macro sheets are passed over whole.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint16_t kBof = 0x09;
constexpr uint16_t kEof = 0x0A;
constexpr uint16_t kIndex = 0x0B;
constexpr uint16_t kFilepass = 0x2F;
constexpr uint16_t kWriteProt = 0x86;
constexpr uint16_t kBoundSheet = 0x85;
constexpr uint16_t kBundleHeader = 0x8F;
constexpr uint16_t kDimensions = 0x00;
constexpr uint16_t kRow = 0x08;
constexpr uint16_t kPalette = 0x92;
constexpr uint16_t kHiddenSheets = 0x22;
constexpr uint16_t k1904 = 0x22;
constexpr int kHostSheetsMax = 256;
constexpr Err kErrNameLong = 9333;
constexpr Err kErrNameRefused = 9616;
constexpr uint16_t kTextNotePrefix = 1290;
constexpr uint32_t kNameMax = 15;       // a host sheet name
constexpr uint32_t kPairNameMax = 12;   // inside "[...]A"

constexpr uint16_t kKindWorksheet = 1;
constexpr uint16_t kKindWorkspace = 2;
constexpr uint16_t kKindMacro = 3;
constexpr uint16_t kKindChart = 4;
constexpr uint16_t kKindInBook = 5;
constexpr uint16_t kKindGlobals = 6;

struct SheetEntry {
    char name[40];            // in the Windows set, as the file holds it
    uint8_t nameLength;
    uint32_t offset;          // of its BOF; 0 when it is not read
    uint16_t hostOffset;
    uint16_t hostCount;       // 0, 1 or 2
    uint16_t hidden;
    uint32_t bundleAt;        // of its BUNDLEHEADER, which its INDEX counts from
};

// The horizontal alignment of each cell format, by its number: a label's
// prefix. Version 5 keeps them for the workbook, the others per sheet.
constexpr uint16_t kFormatsMax = 4050;

struct ReadState {
    bool date1904 = false;
    uint8_t align[kFormatsMax] = {};
    uint16_t formats = 0;
    XlatorGrowArray entries;
    uint16_t hostSheets = 0;
    bool hiddenSheets = false;
    // The other program's scroll bars (1), status bar (2) and formula bar
    // (4) as its workspace left them, 0 off; shown again when the program
    // asks for the formats.
    uint16_t viewSwitches[5] = {2, 1, 1, 1, 1};
};

ReadState& W() {
    static ReadState w;
    return w;
}

constexpr uint16_t kItemWorkspaceText = 3121;

// The workspace records of versions 2 to 4 the program has a like of: the
// display switches, kept for later; a workspace text is a loss of the log.
// False for any other record.
bool WorkspaceRecord(const Record& r) {
    Body b{r.body, r.length};
    if (R().version > 4) return false;
    switch (r.kind) {
    case 0x46: // the scroll bars
    case 0x48: // the status bar
    case 0x47: // the formula bar
        if (b.Has(0, 2)) W().viewSwitches[r.kind == 0x46 ? 1 : r.kind == 0x48 ? 2 : 4] = b.U16(0);
        return true;
    case 0xA3: {
        uint32_t n = b.U8(2);
        if (R().version != 4 || !b.Has(3, n) || b.U8(0) != 0) return true;
        char text[300];
        AddinFar far = DataFar() + kDataNote;
        uint32_t m = TextToInternal(r.body + 3, n, far, DataBytes() + kDataNote, sizeof text - 1);
        std::memcpy(text, DataBytes() + kDataNote, m);
        text[m] = 0;
        LogItem(kItemWorkspaceText, text);
        return true;
    }
    default:
        return false;
    }
}

// Reads the BOF at the reader's position and answers its kind.
Err ReadBof(uint16_t* kind) {
    Record r;
    bool more = false;
    if (Err e = RecordNext(&r, &more)) return e;
    if (!more || r.kind != kBof) return kErrDamaged;
    uint16_t version = R().version;
    BiffDetectVersion(r.number, r.length, r.body, &version, kind);
    return kOk;
}

// From the reader's position (just after a BOF) up to its first ROW or
// EOF: the sheet's last row + 1 from its DIMENSIONS, 0 without one.
Err MeasureRows(uint32_t* rows) {
    *rows = 0;
    for (;;) {
        Record r;
        bool more = false;
        if (Err e = RecordNext(&r, &more)) return e;
        if (!more) return kErrDamaged;
        if (r.kind == kEof || r.kind == kRow || r.kind == kBof) return kOk;
        if (r.kind == kDimensions) {
            // First row, then the last row + 1, in every version.
            *rows = Body{r.body, r.length}.U16(2);
            return kOk;
        }
    }
}

// The palette changes the colours of the formats before it: it is read
// ahead, from the reader's position to the end of the part (or, in a sheet,
// to its first cells), and the reader goes back.
Err PreloadPalette() {
    const uint32_t back = RecordTell();
    Err result = kOk;
    for (;;) {
        Record r;
        bool more = false;
        if ((result = RecordNext(&r, &more)) || !more) break;
        if (r.kind == kEof || r.kind == kBof || r.kind == kDimensions || r.kind == kRow) break;
        if (r.kind == kPalette) {
            result = PaletteRecord(Body{r.body, r.length});
            break;
        }
    }
    // A damaged record ahead is met again, and reported, in its place.
    if (result == kErrDamaged) result = kOk;
    if (Err e = RecordSeek(back)) return e;
    return result;
}

// Passes over a substream whose BOF was just read, nested ones included.
Err SkipSubstream() {
    int depth = 1;
    while (depth > 0) {
        Record r;
        bool more = false;
        if (Err e = RecordNext(&r, &more)) return e;
        if (!more) return kErrDamaged;
        if (r.kind == kBof) ++depth;
        else if (r.kind == kEof) --depth;
    }
    return kOk;
}

Err EmitFirst(uint16_t lastSheet) {
    uint8_t body[26];
    NativeFirstBody(body, 0, static_cast<uint32_t>(8191) | (static_cast<uint32_t>(lastSheet) << 16) | (255u << 24));
    return NativeEmit(0x00, body, sizeof body);
}

// The current file's first sheet in the program's numbering.
uint16_t FileFirst() { return static_cast<uint16_t>(Host(499, {static_cast<uint16_t>(Host(503, {}))})); }

Err SheetRename(uint16_t hostSheet, const uint8_t* name, uint32_t length, const char* pairLetter) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataName;
    uint8_t* into = d + kDataName;
    uint32_t n = 0;
    if (pairLetter) {
        into[0] = '[';
        AddinFar inner = far + 1;
        n = TextToInternal(name, length, inner, into + 1, 30);
        n = TextCutAtCharacter(inner, n, kPairNameMax);
        into[1 + n] = ']';
        into[2 + n] = static_cast<uint8_t>(pairLetter[0]);
        into[3 + n] = 0;
    } else {
        n = TextToInternal(name, length, far, into, 38);
        n = TextCutAtCharacter(far, n, kNameMax);
        into[n] = 0;
    }
    uint16_t absolute = static_cast<uint16_t>(FileFirst() + hostSheet);
    Err e = static_cast<Err>(Host(1099, {absolute, Lo(far), Hi(far)}));
    // A name the program cannot take (one that reads as a cell address,
    // say) leaves the sheet its own name.
    if (e == kErrNameRefused || e == kErrNameLong) {
        char shown[40];
        std::memcpy(shown, into, sizeof shown - 1);
        shown[sizeof shown - 1] = 0;
        LogItem(kItemSheetName, shown);
        return kOk;
    }
    return e;
}

// A cell's packed address on the sheet's host sheets; rows past what the
// sheet declared are damage.
Err Cell(uint16_t row, uint16_t column, uint16_t base, uint16_t count, uint32_t* cell) {
    if (column > 255 || row >= static_cast<uint32_t>(count) * kHostRows) return kErrDamaged;
    *cell = CellPack(row, static_cast<uint8_t>(column), static_cast<uint8_t>(base));
    return kOk;
}

double RkValue(uint32_t rk) {
    double v = 0;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100.0 : v;
}

struct SheetRead {
    uint16_t base = 0;
    uint16_t count = 1;
    // Recalculation as the sheet sets it, given to the program at its end.
    bool recalcSeen = false;
    uint16_t automatic = 1;
    uint16_t iterations = 1;
    // A formula whose value is a text waits for the STRING record after it.
    bool stringPending = false;
    uint32_t stringCell = 0;
    // The sheet's extent from its DIMENSIONS (last row and column + 1).
    bool extent = false;
    uint16_t firstColumn = 0;
    uint16_t columnsEnd = 0;
    uint16_t rowsEnd = 0;
};

// A width in 1/256 characters as the program's whole characters.
uint8_t ColumnWidth(uint16_t w) {
    if (w == 0) return 0;
    uint32_t chars = (w & 0xFF) == 0xB6 ? (w >> 8) : (static_cast<uint32_t>(w) + 73) / 256;
    if (chars < 1) chars = 1;
    if (chars > 240) chars = 240;
    return static_cast<uint8_t>(chars);
}

// Widths or hidden columns for a range of columns on each host sheet of
// the sheet being read.
Err Columns(const SheetRead& s, uint16_t first, uint16_t last, uint8_t width) {
    if (first > 255) return kOk;
    if (last > 255) last = 255;
    if (last < first) return kOk;
    for (uint16_t h = 0; h < s.count; ++h) {
        uint8_t body[4 + 512];
        body[0] = static_cast<uint8_t>(s.base + h);
        body[1] = 0;
        uint32_t n = 4;
        if (width != 0) {
            AbiPutU16(body + 2, 1);
            for (uint16_t c = first; c <= last; ++c) {
                body[n++] = static_cast<uint8_t>(c);
                body[n++] = width;
            }
            if (Err e = NativeEmit(0x07, body, n)) return e;
        } else {
            AbiPutU16(body + 2, 0);
            for (uint16_t c = first; c <= last; ++c) body[n++] = static_cast<uint8_t>(c);
            if (Err e = NativeEmit(0x08, body, n)) return e;
        }
    }
    return kOk;
}

Err DefaultWidth(const SheetRead& s, uint16_t chars) {
    if (chars == 8) chars = 9;
    if (chars < 1) chars = 1;
    if (chars > 240) chars = 240;
    for (uint16_t h = 0; h < s.count; ++h) {
        uint8_t body[5] = {static_cast<uint8_t>(s.base + h), 0, 0, 0, static_cast<uint8_t>(chars)};
        if (Err e = NativeEmit(0x06, body, sizeof body)) return e;
    }
    return kOk;
}

// A cell format record: its horizontal alignment, in the order the file
// numbers them.
// A cell format record: its horizontal alignment, number format,
// protection and font, in the order the file numbers them.
Err CellFormatRecord(const Body& b) {
    ReadState& w = W();
    if (w.formats >= kFormatsMax) return kOk;
    uint16_t v = R().version;
    uint32_t at = v == 5 ? 6 : v == 2 ? 3 : 4;
    uint32_t size = v == 5 ? 16 : v == 2 ? 4 : 12;
    if (!b.Has(0, size)) return kOk;
    w.align[w.formats++] = static_cast<uint8_t>(b.U8(at) & 7);
    return CellFormatRead(b);
}

// The attribute word of a cell from the format index of its record (from
// version 3) or its attribute bytes (version 2: protection in the first,
// the number format and font in the second). False when the file has no
// cell formats: the cell keeps the program's.
Err CellLookWord(const Body& b, uint32_t at, uint32_t* word, bool* looked) {
    *looked = false;
    if (R().version == 2) {
        if (!b.Has(at, 3)) return kOk;
        *looked = true;
        return Version2Word(b.p + at, word);
    }
    *looked = CellFormatWord(b.U16(at), word);
    return kOk;
}

Err CellLook(const Body& b, uint32_t cell, uint32_t at = 4) {
    uint32_t word = 0;
    bool looked = false;
    if (Err e = CellLookWord(b, at, &word, &looked)) return e;
    return looked ? CellAttribute(cell, word) : kOk;
}

// A cell stored, then given its look.
Err Looked(Err stored, const Body& b, uint32_t cell) { return stored ? stored : CellLook(b, cell); }

// Days from 1 January 1900 to 1 January 1904 in the day numbers both
// programs count.
constexpr double kDays1904 = 1462;

bool IsDateCode(uint32_t word) {
    uint32_t code = word & 0x7F;
    return code == 0x72 || code == 0x73 || code == 0x74 || code == 0x79 || code == 0x7A;
}

// A number cell: in a workbook that counts its dates from 1904, a number
// shown as a date becomes the program's day number of that date.
Err NumberCell(const Body& b, uint32_t cell, double v, uint32_t at = 4) {
    uint32_t word = 0;
    bool looked = false;
    if (Err e = CellLookWord(b, at, &word, &looked)) return e;
    if (looked && W().date1904 && IsDateCode(word)) v += kDays1904;
    if (Err e = NativeNumber(cell, v)) return e;
    return looked ? CellAttribute(cell, word) : kOk;
}

// The prefix of a label by its cell's format (version 2: the cell's own
// attribute bytes).
char LabelPrefix(const Body& b) {
    uint8_t align = 0;
    if (R().version == 2) {
        align = b.U8(6) & 7;
    } else {
        uint16_t xf = b.U16(4);
        if (xf < W().formats) align = W().align[xf];
    }
    switch (align) {
    case 2: return '^';
    case 3: return '"';
    case 4: return '\\';
    default: return '\'';
    }
}

// The sheet's default label prefix from the alignment of cell format 15,
// the look of cells without a format of their own: labels typed later
// align as the file's do.
Err DefaultPrefix(const SheetRead& s) {
    constexpr uint16_t kDefaultXf = 15;
    constexpr uint16_t kPrefixSet = 1180;
    if (W().formats <= kDefaultXf) return kOk;
    char prefix = '\'';
    switch (W().align[kDefaultXf]) {
    case 2: case 6: prefix = '^'; break;
    case 3: prefix = '"'; break;
    // A filled default fills as the program's own fill prefix does ("|"
    // would make every label typed there one that is never printed).
    case 4: prefix = '\\'; break;
    default: return kOk;
    }
    for (uint16_t h = 0; h < s.count; ++h) {
        if (Err e = static_cast<Err>(Host(kPrefixSet, {static_cast<uint16_t>(s.base + h), static_cast<uint16_t>(prefix)})))
            return e;
    }
    return kOk;
}

// A comment of a cell: a range name on the cell (the translator's prefix
// and a running number) whose note is the comment's text. The records
// that continue a long comment add nothing of their own.
uint16_t g_notes = 0;

Err Note(const Body& b, uint32_t cell) {
    uint32_t length = b.U16(4);
    if (!b.Has(6, length)) return kOk;
    uint8_t* d = DataBytes();
    char name[40];
    std::snprintf(name, sizeof name, "%s%u", XlatorText(kTextNotePrefix), static_cast<unsigned>(g_notes++));
    std::memcpy(d + kDataName, name, std::strlen(name) + 1);
    AddinFar nameFar = DataFar() + kDataName;
    // The text in the program's set.
    AddinFar textFar = DataFar() + kDataNote;
    uint32_t n = TextToInternal(b.p + 6, length, textFar, d + kDataNote, kDataTextBytes - 1);
    n = TextCutAtCharacter(textFar, n, kDataTextBytes - 2);
    d[kDataNote + n] = 0;
    Err e = static_cast<Err>(
        Host(718, {Lo(nameFar), Hi(nameFar), Lo(cell), Hi(cell), Lo(cell), Hi(cell), Lo(textFar), Hi(textFar), 0}));
    // A name the file cannot hold loses the comment, not the workbook.
    if (e == kErrNameLong) {
        LogItem(kItemSheetName, name);
        return kOk;
    }
    return e;
}

// A row's height in twips as the program's points.
uint16_t RowPoints(uint32_t twips) {
    uint32_t points = twips / 20 + (twips % 20 > 9 ? 1 : 0);
    if (points == 0) points = 1;
    return static_cast<uint16_t>(points > 255 ? 255 : points);
}

// ROW: a hidden row or one of its own height gets that height (0 hides).
Err Row(const SheetRead& s, const Body& b) {
    if (!b.Has(0, 8)) return kOk;
    uint16_t row = b.U16(0);
    uint16_t height = b.U16(6);
    bool hidden = false;
    bool custom = false;
    if (R().version == 2) {
        hidden = (height & 0x7FFF) == 0;
        custom = hidden || (height & 0x8000) == 0;
        height &= 0x7FFF;
    } else {
        uint16_t flags = b.U16(12);
        hidden = height == 0 || (flags & 0x20) != 0;
        custom = hidden || (flags & 0x40) != 0;
    }
    if (!custom) return kOk;
    uint32_t cell = 0;
    if (Err e = Cell(row, 0, s.base, s.count, &cell)) return e;
    uint16_t word = static_cast<uint16_t>(0x8000 | (hidden ? 0 : RowPoints(height)));
    return static_cast<Err>(Host(363, {Lo(cell), Hi(cell), word}));
}

// A row's default format over its 256 columns.
Err RowLook(const SheetRead& s, const Body& b) {
    uint32_t word = 0;
    bool looked = false;
    if (R().version == 2) {
        if (b.U8(10) == 0 || !b.Has(13, 3)) return kOk;
        if (Err e = Version2Word(b.p + 13, &word)) return e;
        looked = true;
    } else {
        if (!b.Has(0, 16) || (b.U16(12) & 0x80) == 0) return kOk;
        looked = CellFormatWord(b.U16(14) & 0x0FFF, &word);
    }
    uint32_t first = 0;
    if (!looked || Cell(b.U16(0), 0, s.base, s.count, &first)) return kOk;
    return RangeAttribute(first, first | (255u << 24), word);
}

// A column range's format over the rows of the sheet's extent, on each of
// its host sheets; format 15 (the default) leaves the columns alone.
Err ColumnLook(const SheetRead& s, uint16_t first, uint16_t last, uint32_t word) {
    if (!s.extent || s.columnsEnd == 0 || s.rowsEnd == 0) return kOk;
    uint16_t lastColumn = static_cast<uint16_t>(s.columnsEnd - 1);
    if (last > lastColumn) last = lastColumn;
    if (last > 255) last = 255;
    if (first < s.firstColumn) first = s.firstColumn;
    if (first > last) first = last;
    for (uint16_t h = 0; h < s.count; ++h) {
        uint32_t rowsBefore = static_cast<uint32_t>(h) * kHostRows;
        if (s.rowsEnd <= rowsBefore) break;
        uint32_t lastRow = s.rowsEnd - 1 - rowsBefore;
        if (lastRow >= kHostRows) lastRow = kHostRows - 1;
        uint32_t from = CellPack(0, static_cast<uint8_t>(first), static_cast<uint8_t>(s.base + h));
        uint32_t to = CellPack(static_cast<uint16_t>(lastRow), static_cast<uint8_t>(last), static_cast<uint8_t>(s.base + h));
        if (Err e = RangeAttribute(from, to, word)) return e;
    }
    return kOk;
}

Err ColumnInfoLook(const SheetRead& s, const Body& b) {
    uint16_t xf = b.U16(6);
    uint32_t word = 0;
    if (xf == 15 || !CellFormatWord(xf, &word)) return kOk;
    return ColumnLook(s, b.U16(0), b.U16(2), word);
}

Err BoolErr(uint32_t cell, uint8_t value, uint8_t isError) {
    if (!isError) return NativeInteger(cell, value ? 1 : 0);
    return value == 0x2A ? NativeNa(cell) : NativeError(cell);
}

// One record of a worksheet. A record too short for its fields is passed
// over as a record of no interest is.
Err SheetRecord(SheetRead& s, const Record& r) {
    Body b{r.body, r.length};
    const bool v2 = R().version == 2;
    const uint32_t valueAt = v2 ? 7 : 6;
    uint32_t cell = 0;
    if (r.kind != 0x07) s.stringPending = false;
    switch (r.kind) {
    case 0x02:   // INTEGER (version 2)
        if (!v2 || !b.Has(0, 9)) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return NumberCell(b, cell, b.U16(7));
    case 0x03:   // NUMBER
        if (!b.Has(0, valueAt + 8)) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return NumberCell(b, cell, b.F64(valueAt));
    case 0x7E:   // RK
        if (!b.Has(0, 10)) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return NumberCell(b, cell, RkValue(b.U32(6)));
    case 0xBD: { // MULRK: row, first column, (format, rk) each, last column
        if (r.length < 6 || (r.length - 6) % 6 != 0) return kOk;
        uint16_t row = b.U16(0);
        uint16_t first = b.U16(2);
        uint32_t n = (r.length - 6) / 6;
        if (b.U16(r.length - 2) != first + n - 1) return kOk;
        for (uint32_t i = 0; i < n; ++i) {
            if (Err e = Cell(row, static_cast<uint16_t>(first + i), s.base, s.count, &cell)) return e;
            if (Err e = NumberCell(b, cell, RkValue(b.U32(4 + 6 * i + 2)), 4 + 6 * i)) return e;
        }
        return kOk;
    }
    case 0x04:   // LABEL
    case 0xD6: { // RSTRING: the text, then its runs of fonts
        uint32_t lengthAt = valueAt;
        uint32_t length = v2 ? b.U8(lengthAt) : b.U16(lengthAt);
        uint32_t textAt = lengthAt + (v2 ? 1 : 2);
        if (!b.Has(textAt, length)) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return Looked(NativeLabel(cell, r.body + textAt, length, LabelPrefix(b)), b, cell);
    }
    case 0x43:   // XF (versions 2 to 4)
    case 0xE0:   // XF (version 5)
        return CellFormatRecord(b);
    case 0x31:   // FONT
        return FontRecord(b);
    case 0x93:   // STYLE
        return StyleRecord(b);
    case 0x05:   // BOOLERR
        if (!b.Has(0, valueAt + 2)) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return Looked(BoolErr(cell, b.U8(valueAt), b.U8(valueAt + 1)), b, cell);
    case 0x06: { // FORMULA: translated, then given its look
        // The translation may read on (a text value's STRING record), and
        // the body with it: the look is taken first.
        uint32_t word = 0;
        bool looked = false;
        if (b.Has(0, v2 ? 7 : 6) && Cell(b.U16(0), b.U16(2), s.base, s.count, &cell) == kOk) {
            if (Err e = CellLookWord(b, 4, &word, &looked)) return e;
        }
        if (Err e = FormulaRecord(r.kind, r.body, r.length)) return e;
        return looked ? CellAttribute(cell, word) : kOk;
    }
    case 0x01:   // BLANK: only a look
        if (!b.Has(0, v2 ? 7 : 6)) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return CellLook(b, cell);
    case 0xBE: { // MULBLANK: row, first column, a format each, last column
        if (r.length < 6 || (r.length - 6) % 2 != 0) return kOk;
        uint16_t first = b.U16(2);
        uint32_t n = (r.length - 6) / 2;
        if (b.U16(r.length - 2) != first + n - 1) return kOk;
        for (uint32_t i = 0; i < n; ++i) {
            if (Err e = Cell(b.U16(0), static_cast<uint16_t>(first + i), s.base, s.count, &cell)) return e;
            if (Err e = CellLook(b, cell, 4 + 2 * i)) return e;
        }
        return kOk;
    }
    case 0x1E:   // FORMAT
        return FormatRecord(b);
    case 0x21:   // ARRAY, TABLE, TABLE2: the formulas translate them
    case 0x36:
    case 0x37:
        return FormulaRecord(r.kind, r.body, r.length);
    case 0x08:   // ROW
        if (Err e = Row(s, b)) return e;
        return RowLook(s, b);
    case 0x00:   // DIMENSIONS
        if (!b.Has(0, 8)) return kOk;
        s.extent = true;
        s.rowsEnd = b.U16(2);
        s.firstColumn = b.U16(4);
        s.columnsEnd = b.U16(6);
        return kOk;
    case 0x18:   // NAME
        SettingsName(r.body, r.length);
        if (Err e = NameRecord(r.body, r.length, s.base)) return e;
        return FormulasName(r.body, r.length);
    case 0x16:   // EXTERNCOUNT
        FormulasExternCount();
        return kOk;
    case 0x17:   // EXTERNSHEET
        FormulasExternSheet(r.body, r.length);
        return kOk;
    case 0x23:   // EXTERNNAME
        FormulasExternName(r.body, r.length);
        return kOk;
    case 0x1C:   // NOTE: a continuation (row 0xFFFF) makes no name
        if (!b.Has(0, 6) || b.U16(0) == 0xFFFF) return kOk;
        if (Err e = Cell(b.U16(0), b.U16(2), s.base, s.count, &cell)) return e;
        return Note(b, cell);
    case 0x5D: { // OBJ: a chart's substream follows (and is logged there);
                 // other drawn objects have no like here
        constexpr uint16_t kObjChart = 5;
        constexpr uint16_t kItemDrawnObject = 3210;
        if (!b.Has(0, 6)) return kOk;
        if (b.U16(4) != kObjChart) {
            char type[8];
            std::snprintf(type, sizeof type, "%u", static_cast<unsigned>(b.U16(4)));
            LogItem(kItemDrawnObject, type);
        }
        return kOk;
    }
    case 0x20: { // COLUMNDEFAULT (version 2): first column, last + 1, then
                 // the attribute bytes of each column
        if (!v2 || !b.Has(0, 7)) return kOk;
        uint16_t first = b.U16(0);
        uint16_t end = b.U16(2);
        uint16_t last = end >= 1 && end <= 256 ? static_cast<uint16_t>(end - 1) : 255;
        for (uint16_t c = first, i = 0; c <= last && c <= 255; ++c, ++i) {
            uint32_t at = 4 + 3u * i;
            if (!b.Has(at, 3)) at = 4;   // one set for every column
            uint32_t word = 0;
            if (Err e = Version2Word(b.p + at, &word)) return e;
            if (Err e = ColumnLook(s, c, c, word)) return e;
        }
        return kOk;
    }
    case 0x24:   // COLWIDTH (version 2)
        if (!b.Has(0, 4)) return kOk;
        return Columns(s, b.U8(0), b.U8(1), ColumnWidth(b.U16(2)));
    case 0x7D:   // COLINFO: a hidden range has width 0
        if (!b.Has(0, 10)) return kOk;
        if (Err e = Columns(s, b.U16(0), b.U16(2), (b.U16(8) & 1) ? 0 : ColumnWidth(b.U16(4)))) return e;
        return ColumnInfoLook(s, b);
    case 0x0D:   // CALCMODE: 0 by hand, anything else automatic
        if (!b.Has(0, 2)) return kOk;
        s.recalcSeen = true;
        s.automatic = b.U16(0) != 0 ? 1 : 0;
        return kOk;
    case 0x0C: { // CALCCOUNT: 1 to 50 iterations
        if (!b.Has(0, 2)) return kOk;
        uint16_t n = b.U16(0);
        s.recalcSeen = true;
        s.iterations = n == 0 ? 1 : n > 50 ? 50 : n;
        return kOk;
    }
    case 0x55:   // DEFCOLWIDTH
        if (!b.Has(0, 2)) return kOk;
        return DefaultWidth(s, b.U16(0));
    case 0x07: { // STRING: the text value of the formula before it
        if (!s.stringPending) return kOk;
        s.stringPending = false;
        uint32_t length = v2 ? b.U8(0) : b.U16(0);
        uint32_t textAt = v2 ? 1 : 2;
        if (!b.Has(textAt, length)) return kOk;
        return NativeLabel(s.stringCell, r.body + textAt, length, '\'');
    }
    default:
        WorkspaceRecord(r);
        return kOk;
    }
}

// The records of a sheet after its BOF, up to and including its EOF.
Err ReadSheetBody(uint16_t base, uint16_t count) {
    if (R().version < 5) {
        // Names and formats of the older versions belong to their sheet.
        W().formats = 0;
        FormatsReset(false);
        FormulasNamesClear();
        NamesReadSheetStart();
    }
    FormulasSheet(base);
    if (R().version < 5) {
        if (Err e = PreloadPalette()) return e;
    }
    if (Err e = SettingsSheetStart(base, count)) return e;
    SheetRead s;
    s.base = base;
    s.count = count;
    XlatorPool* sheetPool = nullptr;
    if (Err e = XlatorPoolOpen("SheetMemory", &sheetPool)) return e;
    R().sheet = sheetPool;
    Err result = kOk;
    for (;;) {
        Record r;
        bool more = false;
        if ((result = RecordNext(&r, &more))) break;
        if (!more) {
            result = kErrDamaged;   // a sheet without its end
            break;
        }
        if (r.kind == kEof) {
            if ((result = CellAttributesEnd())) break;
            if ((result = SettingsSheetEnd())) break;
            if ((result = DefaultPrefix(s))) break;
            FormulasSheetEnd();
            if (s.recalcSeen) {
                uint8_t body[6];
                AbiPutU16(body, s.automatic);
                AbiPutU16(body + 2, 0);
                AbiPutU16(body + 4, s.iterations);
                result = NativeEmit(0x03, body, sizeof body);
            }
            break;
        }
        if (r.kind == kBof) {
            // An embedded chart's substream.
            LogItem(kItemEmbeddedChart, nullptr);
            if ((result = SkipSubstream())) break;
            continue;
        }
        if (r.kind == k1904) {
            if (Body{r.body, r.length}.U16(0) == 1 && !W().date1904) {
                W().date1904 = true;
                LogItem(kItem1904, nullptr);
            }
            continue;
        }
        if (r.kind == kFilepass) {
            result = kErrProtected;
            break;
        }
        bool taken = false;
        if ((result = SettingsRecord(r, &taken))) break;
        if (!taken && (result = SheetRecord(s, r))) break;
    }
    XlatorPoolClose(&R().sheet);
    return result;
}

Err EntryAdd(const uint8_t* name, uint32_t length, uint32_t offset, uint16_t hidden) {
    uint8_t* last = nullptr;
    ReadState& w = W();
    if (Err e = XlatorArraySetCount(&w.entries, static_cast<uint16_t>(w.entries.count + 1), &last)) return e;
    auto* entry = reinterpret_cast<SheetEntry*>(last);
    std::memset(entry, 0, sizeof *entry);
    if (length > sizeof entry->name - 1) length = sizeof entry->name - 1;
    std::memcpy(entry->name, name, length);
    entry->nameLength = static_cast<uint8_t>(length);
    entry->offset = offset;
    entry->hidden = hidden;
    return kOk;
}

// A foreign name in the program's set, for the log.
void InternalName(const uint8_t* name, uint32_t length, char* out, size_t size) {
    AddinFar far = DataFar() + kDataName;
    uint32_t n = TextToInternal(name, length, far, DataBytes() + kDataName, 38);
    if (n >= size) n = static_cast<uint32_t>(size - 1);
    std::memcpy(out, DataBytes() + kDataName, n);
    out[n] = 0;
}

void LogSheetItem(uint16_t item, const SheetEntry* entry) {
    char name[40];
    InternalName(reinterpret_cast<const uint8_t*>(entry->name), entry->nameLength, name, sizeof name);
    LogItem(item, name);
}

SheetEntry* EntryAt(uint16_t i) { return reinterpret_cast<SheetEntry*>(XlatorArrayAt(&W().entries, i)); }

// Measures the sheet at an entry's offset: no host sheet for a chart or a
// macro sheet, two for more than 8,192 rows.
Err EntryMeasure(SheetEntry* entry) {
    if (Err e = RecordSeek(entry->offset)) return e;
    uint16_t kind = 0;
    if (Err e = ReadBof(&kind)) return e;
    if (kind != kKindInBook && kind != kKindWorksheet) {
        // Chart and macro sheets are not read: the log says so.
        if (kind == kKindChart || kind == 0) LogSheetItem(kItemChartSheet, entry);
        else LogSheetItem(kItemMacroSheet, entry);
        entry->offset = 0;
        entry->hostCount = 0;
        return kOk;
    }
    uint32_t rows = 0;
    if (Err e = MeasureRows(&rows)) return e;
    if (rows > 2u * kHostRows) return kErrDamaged;
    entry->hostCount = rows > kHostRows ? 2 : 1;
    return kOk;
}

// Places the located sheets onto host sheets: counts, refuses more than the
// program holds before anything is loaded, inserts, names and hides.
Err SheetsPlace() {
    ReadState& w = W();
    uint32_t total = 0;
    for (uint16_t i = 0; i < w.entries.count; ++i) {
        SheetEntry* entry = EntryAt(i);
        entry->hostOffset = static_cast<uint16_t>(total);
        total += entry->hostCount;
    }
    if (total > kHostSheetsMax) return kErrTooManySheets;
    if (total == 0) return kErrDamaged;   // a workbook without a worksheet
    if (total > 1) {
        if (Err e = static_cast<Err>(Host(1116, {static_cast<uint16_t>(total - 1), 0, 0, 0}))) return e;
    }
    w.hostSheets = static_cast<uint16_t>(total);
    if (Err e = EmitFirst(static_cast<uint16_t>(total - 1))) return e;
    for (uint16_t i = 0; i < w.entries.count; ++i) {
        SheetEntry* entry = EntryAt(i);
        const auto* name = reinterpret_cast<const uint8_t*>(entry->name);
        if (entry->hostCount == 1) {
            if (Err e = SheetRename(entry->hostOffset, name, entry->nameLength, nullptr)) return e;
        } else if (entry->hostCount == 2) {
            if (Err e = SheetRename(entry->hostOffset, name, entry->nameLength, "A")) return e;
            if (Err e = SheetRename(static_cast<uint16_t>(entry->hostOffset + 1), name, entry->nameLength, "B")) return e;
        }
    }
    if (w.hiddenSheets) {
        uint8_t list[kHostSheetsMax];
        uint32_t n = 0;
        for (uint16_t i = 0; i < w.entries.count; ++i) {
            SheetEntry* entry = EntryAt(i);
            if (!entry->hidden) continue;
            for (uint16_t j = 0; j < entry->hostCount; ++j) list[n++] = static_cast<uint8_t>(entry->hostOffset + j);
        }
        if (n > 0) {
            if (Err e = NativeEmit(kHiddenSheets, list, n)) return e;
        }
    }
    return kOk;
}

Err SheetsRead() {
    ReadState& w = W();
    for (uint16_t i = 0; i < w.entries.count; ++i) {
        SheetEntry* entry = EntryAt(i);
        if (entry->hostCount == 0) continue;
        if (Err e = RecordSeek(entry->offset)) return e;
        uint16_t kind = 0;
        if (Err e = ReadBof(&kind)) return e;
        char name[40];
        InternalName(reinterpret_cast<const uint8_t*>(entry->name), entry->nameLength, name, sizeof name);
        LogSheetStart(name);
        if (Err e = ReadSheetBody(entry->hostOffset, entry->hostCount)) return e;
    }
    return kOk;
}

// The global part of a version-5 workbook: its sheet list and its
// protection, up to and including its EOF.
Err GlobalsOfVersion5() {
    if (Err e = PreloadPalette()) return e;
    for (;;) {
        Record r;
        bool more = false;
        if (Err e = RecordNext(&r, &more)) return e;
        if (!more) return kErrDamaged;
        Body b{r.body, r.length};
        if (r.kind == kEof) return kOk;
        if (r.kind == kFilepass || r.kind == kWriteProt) return kErrProtected;
        if (r.kind == k1904) {
            if (b.U16(0) == 1 && !W().date1904) {
                W().date1904 = true;
                LogItem(kItem1904, nullptr);
            }
            continue;
        }
        if (r.kind == 0xE0) {
            if (Err e = CellFormatRecord(b)) return e;
            continue;
        }
        if (r.kind == 0x31) {
            if (Err e = FontRecord(b)) return e;
            continue;
        }
        if (r.kind == 0x93) {
            if (Err e = StyleRecord(b)) return e;
            continue;
        }
        if (r.kind == 0x1E) {
            if (Err e = FormatRecord(b)) return e;
            continue;
        }
        if (r.kind == 0x18) {
            SettingsName(r.body, r.length);
            if (Err e = NameRecord(r.body, r.length, 0)) return e;
            if (Err e = FormulasName(r.body, r.length)) return e;
            continue;
        }
        if (r.kind == 0x16) {
            FormulasExternCount();
            continue;
        }
        if (r.kind == 0x17) {
            FormulasExternSheet(r.body, r.length);
            continue;
        }
        if (r.kind == 0x23) {
            FormulasExternName(r.body, r.length);
            continue;
        }
        if (r.kind == kBoundSheet) {
            uint32_t length = b.U8(6);
            if (!b.Has(7, length)) continue;   // too short: passed over
            uint16_t state = b.U8(4);
            uint16_t hidden = state == 1 || state == 2;
            if (b.U32(0) >= StreamSize()) return kErrDamaged;
            if (hidden) W().hiddenSheets = true;
            if (Err e = EntryAdd(r.body + 7, length, b.U32(0), hidden)) return e;
        }
    }
}

// The global part of a version-4 bundle, up to its first BUNDLEHEADER,
// then the chain of sheets each BUNDLEHEADER opens.
Err BundleLocate() {
    for (;;) {
        uint16_t number = 0;
        uint16_t length = 0;
        bool more = false;
        if (Err e = RecordPeek(&number, &length, &more)) return e;
        if (!more) return kErrDamaged;
        if ((number & kMask) == kBundleHeader) break;
        Record r;
        if (Err e = RecordNext(&r, &more)) return e;
        if (r.kind == kFilepass || r.kind == kWriteProt) return kErrProtected;
        // The offsets of an INDEX count from the bundle's sheet, which no
        // BUNDLEHEADER has opened yet.
        if (r.kind == kIndex) return kErrDamaged;
        if (r.kind == kEof) return kErrDamaged;
        WorkspaceRecord(r);
    }
    for (;;) {
        uint16_t number = 0;
        uint16_t length = 0;
        bool more = false;
        if (Err e = RecordPeek(&number, &length, &more)) return e;
        if (!more || (number & kMask) != kBundleHeader) return kOk;
        uint32_t at = RecordTell();
        Record r;
        if (Err e = RecordNext(&r, &more)) return e;
        Body b{r.body, r.length};
        uint32_t distance = b.U32(0);
        uint32_t nameLength = b.U8(4);
        if (!b.Has(5, nameLength)) return kErrDamaged;
        uint32_t sheetAt = RecordTell();
        if (Err e = EntryAdd(r.body + 5, nameLength, sheetAt, 0)) return e;
        EntryAt(static_cast<uint16_t>(W().entries.count - 1))->bundleAt = at;
        if (Err e = EntryMeasure(EntryAt(static_cast<uint16_t>(W().entries.count - 1)))) return e;
        uint64_t next = static_cast<uint64_t>(at) + 4 + length + distance;
        if (distance == 0 || next >= StreamSize()) return kOk;
        if (Err e = RecordSeek(static_cast<uint32_t>(next))) return e;
    }
}

Err WorkbookPath(uint16_t kind) {
    ReadState& w = W();
    if (Err e = XlatorPoolOpen("WorkbookMemory", &R().workbook)) return e;
    XlatorArrayInit(R().workbook, &w.entries, sizeof(SheetEntry), 16);
    w.hiddenSheets = false;
    w.formats = 0;
    if (Err e = RecordSeek(0)) return e;
    uint16_t firstKind = 0;
    if (Err e = ReadBof(&firstKind)) return e;
    if (kind == kKindWorkspace) {
        if (Err e = BundleLocate()) return e;
    } else {
        if (Err e = GlobalsOfVersion5()) return e;
        for (uint16_t i = 0; i < w.entries.count; ++i) {
            if (Err e = EntryMeasure(EntryAt(i))) return e;
        }
    }
    if (Err e = SheetsPlace()) return e;
    if (Err e = NamesSheetsPlaced()) return e;
    if (Err e = SheetsRead()) return e;
    XlatorPoolClose(&R().workbook);
    return kOk;
}

Err SingleSheetPath() {
    if (Err e = RecordSeek(0)) return e;
    uint16_t kind = 0;
    if (Err e = ReadBof(&kind)) return e;
    uint32_t rows = 0;
    if (Err e = MeasureRows(&rows)) return e;
    if (rows > 2u * kHostRows) return kErrDamaged;
    uint16_t count = rows > kHostRows ? 2 : 1;
    if (count == 2) {
        if (Err e = static_cast<Err>(Host(1116, {1, 0, 0, 0}))) return e;
    }
    if (Err e = EmitFirst(static_cast<uint16_t>(count - 1))) return e;
    if (Err e = RecordSeek(0)) return e;
    if (Err e = ReadBof(&kind)) return e;
    LogSheetStart("");
    return ReadSheetBody(0, count);
}

}  // namespace

void BiffDetectVersion(uint16_t number, uint32_t length, const uint8_t* body, uint16_t* version, uint16_t* kind) {
    *kind = 0;
    if ((number & kMask) != kBof) return;
    uint16_t v = 0;
    bool loose = false;
    if (number == 0x0009 && length == 4) v = 2;
    else if (number == 0x0209 && length == 6) v = 3;
    else if (number == 0x0409 && length == 6) v = 4;
    else if (number == 0x0809 && length == 8) v = 5;
    else if (length == 6) v = 4, loose = true;
    else if (length == 8) v = 5, loose = true;
    else return;
    *version = v;
    uint16_t type = Body{body, length}.U16(2);
    if (loose) {
        *kind = type == 0x0010 ? kKindInBook : 0;
        return;
    }
    switch (type) {
    case 0x0005: *kind = kKindGlobals; break;
    case 0x0010: *kind = kKindWorksheet; break;
    case 0x0020: *kind = kKindChart; break;
    case 0x0040: *kind = kKindMacro; break;
    case 0x0100: *kind = kKindWorkspace; break;
    default: *kind = 0; break;
    }
}

Err ProbePass(uint8_t* area26) {
    RecordsReset();
    Record r;
    bool more = false;
    if (Err e = RecordNext(&r, &more)) return e;
    if (!more) return kErrDamaged;
    uint16_t number = 0;
    uint16_t length = 0;
    if (Err e = RecordPeek(&number, &length, &more)) return e;
    if (more && (number & kMask) == 0x87) return kErrDamaged;
    if (more && ((number & kMask) == kWriteProt || (number & kMask) == kFilepass)) return kErrProtected;
    uint32_t rows = 0;
    if (R().kind == kKindWorksheet) {
        if (Err e = MeasureRows(&rows)) return e;
    }
    uint16_t lastRow = rows == 0 ? 0 : rows > kHostRows ? kHostRows - 1 : static_cast<uint16_t>(rows - 1);
    uint16_t lastSheet = rows > kHostRows ? 1 : 0;
    NativeFirstBody(area26, 0, static_cast<uint32_t>(lastRow) | (static_cast<uint32_t>(lastSheet) << 16) | (255u << 24));
    return kOk;
}

// The first host sheet of a foreign sheet of the workbook (its place in
// the sheet list).
uint16_t HostSheetOf(void*, uint16_t foreign) {
    const SheetEntry* entry = foreign < W().entries.count ? EntryAt(foreign) : nullptr;
    return entry ? entry->hostOffset : foreign;
}

void ViewSwitchesApply() {
    uint16_t* on = W().viewSwitches;
    if (on[1] == 0) Host(1124, {0});
    if (on[2] == 0) Host(1123, {0, 0});
    if (on[4] == 0) Host(1126, {0, 1});
    for (int i = 0; i < 5; ++i) on[i] = 1;
}

bool XlatorSheetPlace(uint16_t hostSheet, uint32_t* bof, uint32_t* base, uint16_t* firstHost) {
    for (uint16_t i = 0; i < W().entries.count; ++i) {
        const SheetEntry* entry = EntryAt(i);
        if (entry->hostCount == 0 || hostSheet < entry->hostOffset || hostSheet >= entry->hostOffset + entry->hostCount)
            continue;
        *bof = entry->offset;
        *base = entry->bundleAt;
        *firstHost = entry->hostOffset;
        return true;
    }
    return false;
}

bool XlatorSheetNamed(const std::string& name, uint16_t* hostSheet) {
    for (uint16_t i = 0; i < W().entries.count; ++i) {
        const SheetEntry* entry = EntryAt(i);
        if (entry->hostCount == 0 || name.size() != entry->nameLength) continue;
        if (name.compare(0, name.size(), entry->name, entry->nameLength) != 0) continue;
        *hostSheet = entry->hostOffset;
        return true;
    }
    return false;
}

Err XlatorReadWorkbook() {
    RecordsReset();
    g_notes = 0;
    FormatsRunStart();
    FormatsReset(R().version == 5);
    SettingsBegin();
    NamesReadBegin();
    W().date1904 = false;
    for (uint16_t& on : W().viewSwitches) on = 1;
    // The sheet list of an earlier run lived in that run's pool.
    W().entries = XlatorGrowArray{};
    FormulasBegin(R().version, HostSheetOf, nullptr);
    if (Err e = NativeBegin()) return e;
    Err e = kOk;
    bool workbook = !(R().kind == kKindWorksheet && R().version < 5);
    if (workbook && (R().kind == kKindWorkspace || R().kind == kKindGlobals)) {
        e = WorkbookPath(R().kind);
    } else {
        e = SingleSheetPath();
    }
    if (!e) e = NativeEmit(0x01, nullptr, 0);
    NativeEnd();
    FormulasEnd();
    return e;
}

}  // namespace xl
