// The records that describe a sheet rather than its cells, turned into the
// program's print settings: margins, header and footer with their codes
// rewritten into the program's own, printed grid lines and headings, the
// orientation and first page number, and page breaks. Row breaks go to the
// rows at once; column breaks, the print area and the print titles (the
// definitions of the built-in names) are kept and given to the program
// when it asks for the formats after the read.
#include <cstdio>
#include <cstring>

#include "translator/xlator.h"

namespace xl {

namespace {

// Property codes of the program's format property service, with their
// categories.
constexpr uint16_t kPropHeader = 0x81;
constexpr uint16_t kPropFooter = 0x82;
constexpr uint16_t kPropMarginLeft = 0x141;   // then right, top, bottom
constexpr uint16_t kPropPageStart = 0x264;
constexpr uint16_t kPropLandscape = 0x385;
constexpr uint16_t kPropTitleColumns = 0x1C1;
constexpr uint16_t kPropTitleRows = 0x1C2;
constexpr uint16_t kPropPrintArea = 0x641;
constexpr uint16_t kCatTitles = 0x3800;
constexpr uint16_t kCatPrintArea = 0x7900;
constexpr uint16_t kPropPrintHeadings = 0x481;
constexpr uint16_t kPropPrintGrid = 0x482;
constexpr uint16_t kCatText = 0x2800;
constexpr uint16_t kCatMargin = 0x4800;
constexpr uint16_t kCatFlag = 0x6800;
constexpr uint16_t kCatPageStart = 0x5808;
// A value the program does not take (a text longer than its field): the
// setting stays as the program had it, the workbook still opens.
constexpr Err kErrValueRefused = 9324;

// The program keeps at most this much of a header or footer.
constexpr uint32_t kHeaderOut = 512;
constexpr uint32_t kHeaderField = 240;

// Code texts of headers and footers: the escape, the three section codes,
// then the field codes.
constexpr uint16_t kTextEscape = 1792;
constexpr uint16_t kTextLeft = 1793;
constexpr uint16_t kTextCentre = 1794;
constexpr uint16_t kTextRight = 1795;
constexpr uint16_t kTextBold = 1796;
constexpr uint16_t kTextItalic = 1797;
constexpr uint16_t kTextDate = 1798;
constexpr uint16_t kTextTime = 1799;
constexpr uint16_t kTextFile = 1800;
constexpr uint16_t kTextPage = 1801;
constexpr uint16_t kTextFont = 1802;

constexpr uint32_t kColumnBreaksMax = 2048;

struct ColumnBreak {
    uint8_t hostSheet;
    uint8_t column;
};

// An area of a built-in name: its sheet (the foreign sheet until the
// sheets are placed), rows and columns.
struct Area {
    uint16_t firstRow, lastRow;
    uint8_t firstColumn, lastColumn;
};
struct NamedAreas {
    bool seen = false;
    bool placed = false;      // sheet is a host sheet
    uint16_t sheet = 0;
    Area areas[2] = {};
    uint8_t count = 0;
};

// The window of the sheet the workbook opens on: its zoom, whether it
// shows grid lines and in which colour (the program's nearest).
struct Window {
    bool seen = false;
    bool grid = true;
    bool gridColourSet = false;
    uint8_t gridColour = 0;
    bool zoomSeen = false;
    uint16_t zoom = 100;
};

// What outlives the read until the program asks for the formats.
struct Kept {
    ColumnBreak breaks[kColumnBreaksMax];
    uint32_t breakCount = 0;
    NamedAreas printArea;
    NamedAreas titles;
    Window window;
    bool sheetRead = false;   // the first sheet is behind
};

struct SheetPage {
    uint16_t base = 0;
    uint16_t count = 1;
    bool margins[4] = {};
    // The print scale or the pages to fit on (SETUP), and whether fitting
    // is asked for (WSBOOL), wherever the two records come.
    bool setupSeen = false;
    uint16_t scale = 100;
    uint16_t fitWide = 1;
    uint16_t fitTall = 1;
    bool fit = false;
    bool protect = false;
    // The program's margin unit per inch.
    double marginFactor = 1;
};

Kept& K() {
    static Kept k;
    return k;
}

SheetPage& P() {
    static SheetPage p;
    return p;
}

uint16_t FileFirstSheet() { return static_cast<uint16_t>(Host(499, {static_cast<uint16_t>(Host(503, {}))})); }

Err SelectHostSheet(uint16_t hostSheet) {
    uint16_t absolute = static_cast<uint16_t>(FileFirstSheet() + hostSheet);
    return Host(364, {absolute}) != 0 ? kErrMemory : kOk;
}

Err Property(uint16_t code, uint16_t category, AddinFar value) {
    uint32_t key = (static_cast<uint32_t>(code) << 16) | category;
    Err e = static_cast<Err>(Host(627, {Lo(key), Hi(key), Lo(value), Hi(value)}));
    return e == kErrValueRefused ? kOk : e;
}

Err PropertyWord(uint16_t code, uint16_t category, uint16_t v) {
    AbiPutU16(DataBytes() + kDataNumber, v);
    return Property(code, category, DataFar() + kDataNumber);
}

// Inches in the unit the program reads margins in: its left-margin text
// ends in "mm" or "cm" when it shows lengths metric, and a plain number is
// taken in that unit.
double MarginFactor() {
    uint8_t* d = DataBytes() + kDataText;
    std::memset(d, 0, 64);
    uint32_t key = (static_cast<uint32_t>(kPropMarginLeft) << 16) | kCatMargin;
    AddinFar far = DataFar() + kDataText;
    if (Host(626, {Lo(key), Hi(key), Lo(far), Hi(far), 0}) != 0) return 1;
    size_t n = strnlen(reinterpret_cast<const char*>(d), 63);
    if (n < 2 || (d[n - 1] | 0x20) != 'm') return 1;
    switch (d[n - 2] | 0x20) {
    case 'm': return 25.4;
    case 'c': return 2.54;
    default: return 1;
    }
}

Err PropertyReal(uint16_t code, uint16_t category, double v) {
    std::memcpy(DataBytes() + kDataNumber, &v, sizeof v);
    return Property(code, category, DataFar() + kDataNumber);
}

// Each setting goes to every host sheet of the sheet being read.
template <typename F>
Err OnSheets(F set) {
    for (uint16_t h = 0; h < P().count; ++h) {
        if (Err e = SelectHostSheet(static_cast<uint16_t>(P().base + h))) return e;
        if (Err e = set()) return e;
    }
    return kOk;
}

char CodeText(uint16_t number) { return XlatorText(number)[0]; }

Err HeaderFooter(uint16_t code, const Body& b) {
    uint32_t length = b.U8(0);
    if (!b.Has(1, length)) return kOk;
    uint8_t out[kHeaderOut + 1];
    uint32_t n = HeaderTranslate(b.p + 1, length, out, kHeaderOut);
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    uint32_t internal = TextToInternal(out, n, far, d + kDataNote, kHeaderOut);
    internal = TextCutAtCharacter(far, internal, kHeaderField);
    d[kDataNote + internal] = 0;
    return OnSheets([&] { return Property(code, kCatText, far); });
}

double MarginValue(double inches) { return inches * P().marginFactor; }

Err Margin(uint16_t n, const Body& b) {
    if (!b.Has(0, 8)) return kOk;
    P().margins[n] = true;
    double v = MarginValue(b.F64(0));
    return OnSheets([&] { return PropertyReal(static_cast<uint16_t>(kPropMarginLeft + n), kCatMargin, v); });
}

Err Setup(const Body& b) {
    if (!b.Has(0, 12)) return kOk;
    P().setupSeen = true;
    P().scale = b.U16(2);
    P().fitWide = b.U16(6);
    P().fitTall = b.U16(8);
    uint16_t pageStart = b.U16(4);
    uint16_t options = b.U16(10);
    // Landscape only where the sheet's printer settings are valid and
    // portrait is not asked for.
    uint16_t landscape = (options & 0x04) == 0 && (options & 0x02) == 0 ? 1 : 0;
    return OnSheets([&] {
        if (Err e = PropertyWord(kPropPageStart, kCatPageStart, pageStart)) return e;
        return PropertyWord(kPropLandscape, kCatFlag, landscape);
    });
}

Err RowBreaks(const Body& b) {
    uint32_t n = b.U16(0);
    if (!b.Has(2, 2 * n)) return kOk;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t row = b.U16(2 + 2 * i);
        if (row >= static_cast<uint32_t>(P().count) * kHostRows) continue;
        uint32_t cell = CellPack(row, 0, static_cast<uint8_t>(P().base));
        Host(363, {Lo(cell), Hi(cell), 0x4000});
    }
    return kOk;
}

void ColumnBreaks(const Body& b) {
    uint32_t n = b.U16(0);
    if (!b.Has(2, 2 * n)) return;
    Kept& k = K();
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t column = b.U16(2 + 2 * i);
        if (column == 0 || column > 255) continue;
        for (uint16_t h = 0; h < P().count && k.breakCount < kColumnBreaksMax; ++h)
            k.breaks[k.breakCount++] = ColumnBreak{static_cast<uint8_t>(P().base + h), static_cast<uint8_t>(column)};
    }
}

// WINDOW2: grid lines shown (version 2: a byte of their own) and, unless
// the automatic colour is asked for, their colour as red, green, blue.
void WindowRecord(const Body& b) {
    Window& w = K().window;
    if (K().sheetRead || w.seen) return;
    const bool v2 = R().version == 2;
    if (!b.Has(0, v2 ? 14 : 10)) return;
    w.seen = true;
    w.grid = v2 ? b.U8(1) != 0 : (b.U16(0) & 0x02) != 0;
    bool automatic = v2 ? b.U8(9) != 0 : (b.U16(0) & 0x20) != 0;
    if (automatic) return;
    uint32_t at = v2 ? 10 : 6;
    uint32_t rgb = static_cast<uint32_t>(b.U8(at)) | (static_cast<uint32_t>(b.U8(at + 1)) << 8) |
                   (static_cast<uint32_t>(b.U8(at + 2)) << 16);
    w.gridColourSet = true;
    w.gridColour = static_cast<uint8_t>(Host(433, {Lo(rgb), Hi(rgb)}));
}

// SCL: the zoom as a fraction; the program shows 10% to 400%.
void ZoomRecord(const Body& b) {
    Window& w = K().window;
    if (K().sheetRead || w.zoomSeen || !b.Has(0, 4) || b.U16(2) == 0) return;
    uint32_t zoom = static_cast<uint32_t>(b.U16(0)) * 100 / b.U16(2);
    w.zoomSeen = true;
    w.zoom = static_cast<uint16_t>(zoom < 10 ? 10 : zoom > 400 ? 400 : zoom);
}

constexpr uint16_t kPropZoom = 0x26E;
constexpr uint16_t kCatZoom = 0x5812;
constexpr uint16_t kPropGridShown = 0x489;
constexpr uint16_t kPropGridColour = 0x271;
constexpr uint16_t kCatGridColour = 0x580B;

Err WindowApply() {
    // Without the records the other program shows a sheet whole, with
    // its grid.
    const Window& w = K().window;
    if (Err e = PropertyWord(kPropZoom, kCatZoom, w.zoom)) return e;
    if (Err e = PropertyWord(kPropGridShown, kCatFlag, w.grid ? 1 : 0)) return e;
    if (w.gridColourSet) {
        if (Err e = PropertyWord(kPropGridColour, kCatGridColour, w.gridColour)) return e;
    }
    return kOk;
}

constexpr uint8_t kBuiltInPrintArea = 6;
constexpr uint8_t kBuiltInPrintTitles = 7;

// The areas of a definition that is one area or the union of two, on one
// sheet: false for anything else.
bool DefinitionAreas(const uint8_t* t, uint32_t n, NamedAreas* out, bool* threeD, uint16_t* sheet) {
    Body b{t, n};
    uint32_t i = 0;
    out->count = 0;
    *threeD = false;
    while (i < n) {
        uint8_t token = t[i];
        uint8_t base = static_cast<uint8_t>(token & 0x1F);
        if (token == 0x10) {              // the union
            ++i;
        } else if (base == 0x09) {        // an area's size ahead of it
            i += 3;
        } else if (base == 0x05) {        // an area
            if (!b.Has(i + 1, 6) || out->count >= 2) return false;
            out->areas[out->count++] = Area{static_cast<uint16_t>(b.U16(i + 1) & 0x3FFF),
                                            static_cast<uint16_t>(b.U16(i + 3) & 0x3FFF), b.U8(i + 5), b.U8(i + 6)};
            i += 7;
        } else if (base == 0x1B && R().version == 5) {   // an area with its sheets
            if (!b.Has(i + 1, 20) || out->count >= 2) return false;
            *threeD = true;
            *sheet = b.U16(i + 11);
            out->areas[out->count++] = Area{static_cast<uint16_t>(b.U16(i + 15) & 0x3FFF),
                                            static_cast<uint16_t>(b.U16(i + 17) & 0x3FFF), b.U8(i + 19), b.U8(i + 20)};
            i += 21;
        } else {
            return false;
        }
    }
    return out->count > 0;
}

Err AreasApply(const NamedAreas& a, bool titles) {
    if (!a.seen || !a.placed) return kOk;
    if (Err e = SelectHostSheet(a.sheet)) return e;
    uint8_t* d = DataBytes();
    uint8_t sheet = static_cast<uint8_t>(FileFirstSheet() + a.sheet);
    for (uint8_t i = 0; i < a.count; ++i) {
        const Area& r = a.areas[i];
        uint8_t* record = d + kDataNumber;
        record[0] = 15;   // a plain range
        record[1] = 0;
        // Whole columns reach the last row of the host sheet, not the next
        // sheet.
        auto row = [](uint16_t v) { return static_cast<uint16_t>(v >= kHostRows ? kHostRows - 1 : v); };
        AbiPutU32(record + 2, CellPack(row(r.firstRow), r.firstColumn, sheet));
        AbiPutU32(record + 6, CellPack(row(r.lastRow), r.lastColumn, sheet));
        uint16_t code = !titles ? kPropPrintArea : r.lastColumn == 255 ? kPropTitleRows : kPropTitleColumns;
        uint16_t category = titles ? kCatTitles : kCatPrintArea;
        if (Err e = Property(code, category, DataFar() + kDataNumber)) return e;
        if (!titles) break;   // one print area
    }
    return kOk;
}

// Whether a name's text is the text of a built-in name (case ignored, as
// the other program ignores it).
bool IsText(const uint8_t* p, uint32_t n, uint16_t number) {
    const char* t = XlatorText(number);
    if (std::strlen(t) != n || n == 0) return false;
    for (uint32_t i = 0; i < n; ++i) {
        char a = static_cast<char>(p[i]), c = t[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (a != c) return false;
    }
    return true;
}

constexpr uint16_t kTextPrintArea = 1286;
constexpr uint16_t kTextPrintTitles = 1287;

}  // namespace

void SettingsName(const uint8_t* body, uint32_t length) {
    Body b{body, length};
    const uint16_t v = R().version;
    // Version 2 has no built-in names: its print area and titles are
    // names of their texts.
    uint32_t nameLength = b.U8(3);
    uint32_t defLength = v == 2 ? b.U8(4) : b.U16(4);
    uint32_t at = v == 2 ? 5 : v == 5 ? 14 : 6;
    if (!b.Has(at, nameLength) || !b.Has(at + nameLength, defLength) || nameLength == 0) return;
    uint8_t code = 0;
    if (v != 2 && (b.U16(0) & 0x20) != 0 && nameLength == 1) {
        code = b.U8(at);
    } else if (IsText(body + at, nameLength, kTextPrintArea)) {
        code = kBuiltInPrintArea;
    } else if (IsText(body + at, nameLength, kTextPrintTitles)) {
        code = kBuiltInPrintTitles;
    }
    at += nameLength - 1;
    if (code != kBuiltInPrintArea && code != kBuiltInPrintTitles) return;
    NamedAreas& kept = code == kBuiltInPrintArea ? K().printArea : K().titles;
    // The first sheet in reading order that has one keeps it.
    if (kept.seen) return;
    NamedAreas found;
    bool threeD = false;
    uint16_t sheet = 0;
    if (!DefinitionAreas(body + at + 1, defLength, &found, &threeD, &sheet)) return;
    found.seen = true;
    if (v == 5) {
        // A workbook's name belongs to the sheet the name itself gives,
        // else to the sheet its area names.
        uint16_t own = b.U16(8);
        if (own == 0 && !threeD) return;
        found.sheet = own != 0 ? static_cast<uint16_t>(own - 1) : sheet;
        found.placed = false;
    } else {
        found.sheet = P().base;
        found.placed = true;
    }
    kept = found;
}

uint32_t HeaderTranslate(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t room) {
    const char esc = CodeText(kTextEscape);
    const char left = CodeText(kTextLeft);
    const char centre = CodeText(kTextCentre);
    const char right = CodeText(kTextRight);
    uint32_t o = 0;
    bool full = false;
    auto put = [&](char c) {
        if (o + 1 > room) {
            full = true;
            return;
        }
        out[o++] = static_cast<uint8_t>(c);
    };
    bool centreSeen = false;
    auto isSection = [&](uint8_t c) { return c == static_cast<uint8_t>(left) || c == static_cast<uint8_t>(centre) || c == static_cast<uint8_t>(right); };
    if (!(n >= 2 && in[0] == static_cast<uint8_t>(esc) && isSection(in[1]))) {
        // A text without a section code of its own is centred.
        put('|');
        centreSeen = true;
    }
    uint32_t i = 0;
    while (i < n && !full) {
        char c = static_cast<char>(in[i]);
        if (c != esc) {
            put(c);
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        char d = static_cast<char>(in[i + 1]);
        i += 2;
        if (d == left || d == CodeText(kTextBold) || d == CodeText(kTextItalic)) {
            continue;
        } else if (d == centre) {
            put('|');
            centreSeen = true;
        } else if (d == right) {
            put('|');
            if (!centreSeen) put('|');
            centreSeen = true;
        } else if (d == CodeText(kTextDate)) {
            put('@');
        } else if (d == CodeText(kTextTime)) {
            put('+');
        } else if (d == CodeText(kTextFile)) {
            put('^');
        } else if (d == CodeText(kTextPage)) {
            put('#');
        } else if (d == CodeText(kTextFont)) {
            // A font name runs to the next code of its kind.
            while (i < n && static_cast<char>(in[i]) != d) ++i;
            if (i < n) ++i;
        } else if (d == esc) {
            put(esc);
        } else if (d >= '0' && d <= '9') {
            // A font size: the digits after it go too.
            while (i < n && in[i] >= '0' && in[i] <= '9') ++i;
        }
    }
    return o;
}

void SettingsBegin() { K() = Kept{}; }

Err SettingsSheetStart(uint16_t base, uint16_t count) {
    // The sheets are placed by now: a workbook's names find their host sheet.
    for (NamedAreas* a : {&K().printArea, &K().titles}) {
        if (a->seen && !a->placed) {
            a->sheet = HostSheetOf(nullptr, a->sheet);
            a->placed = true;
        }
    }
    P() = SheetPage{};
    P().base = base;
    P().count = count;
    if (Err e = SelectHostSheet(base)) return e;
    P().marginFactor = MarginFactor();
    return kOk;
}

Err SettingsRecord(const Record& r, bool* taken) {
    Body b{r.body, r.length};
    *taken = true;
    switch (r.kind) {
    case 0x14: return HeaderFooter(kPropHeader, b);
    case 0x15: return HeaderFooter(kPropFooter, b);
    case 0x26: case 0x27: case 0x28: case 0x29:
        return Margin(static_cast<uint16_t>(r.kind - 0x26), b);
    case 0x2A:   // PRINTHEADERS
    case 0x2B: { // PRINTGRIDLINES
        if (!b.Has(0, 2)) return kOk;
        uint16_t on = b.U16(0) != 0 ? 1 : 0;
        uint16_t code = r.kind == 0x2A ? kPropPrintHeadings : kPropPrintGrid;
        return OnSheets([&] { return PropertyWord(code, kCatFlag, on); });
    }
    case 0xA1: return Setup(b);
    case 0x1B: return RowBreaks(b);
    case 0x1A:
        ColumnBreaks(b);
        return kOk;
    case 0x3E:
        WindowRecord(b);
        return kOk;
    case 0x81:   // WSBOOL: bit 8 fits the print to pages
        if (b.Has(0, 2)) P().fit = (b.U16(0) & 0x0100) != 0;
        return kOk;
    case 0x12:   // PROTECT
        if (b.Has(0, 2)) P().protect = b.U16(0) != 0;
        return kOk;
    case 0xA0:
        ZoomRecord(b);
        return kOk;
    default:
        *taken = false;
        return kOk;
    }
}

constexpr uint16_t kPropScale = 0x265;
constexpr uint16_t kPropFit = 0x384;
constexpr uint16_t kCatPage = 0x5000;
constexpr uint16_t kFitAll = 1, kFitColumns = 2, kFitRows = 3, kFitNone = 4;
constexpr uint16_t kItemFitPages = 3207;
constexpr uint16_t kSheetDefaultSet = 410;

// The print scale, or the fit: the program fits a sheet on one page, its
// columns on the width of a page or its rows on the height of one; other
// counts of pages fit on one, and the log says so.
Err ScaleAndFit() {
    const SheetPage& p = P();
    if (!p.setupSeen) return kOk;
    if (!p.fit) {
        uint16_t scale = p.scale == 0 ? 100 : p.scale < 10 ? 10 : p.scale > 400 ? 400 : p.scale;
        return OnSheets([&] {
            if (Err e = PropertyWord(kPropFit, kCatPage, kFitNone)) return e;
            return PropertyWord(kPropScale, kCatPage, scale);
        });
    }
    uint16_t mode = kFitAll;
    if (p.fitWide == 1 && p.fitTall == 0) mode = kFitColumns;
    else if (p.fitWide == 0 && p.fitTall == 1) mode = kFitRows;
    else if (p.fitWide > 1 || p.fitTall > 1) {
        char pages[16];
        std::snprintf(pages, sizeof pages, "%ux%u", static_cast<unsigned>(p.fitWide), static_cast<unsigned>(p.fitTall));
        LogItem(kItemFitPages, pages);
    }
    return OnSheets([&] { return PropertyWord(kPropFit, kCatPage, mode); });
}

// A protected sheet: the default word's protection bit of each host sheet.
Err Protect() {
    if (!P().protect) return kOk;
    for (uint16_t h = 0; h < P().count; ++h) {
        uint16_t sheet = static_cast<uint16_t>(P().base + h);
        if (Host(kSheetDefaultSet, {sheet, 0x80, 0, 0x80, 0}) != 0) return kErrMemory;
    }
    return kOk;
}

Err SettingsSheetEnd() {
    K().sheetRead = true;
    if (Err e = ScaleAndFit()) return e;
    if (Err e = Protect()) return e;
    // Margins the sheet did not give are the other program's defaults.
    static const double kDefaults[4] = {0.75, 0.75, 1.0, 1.0};
    for (uint16_t n = 0; n < 4; ++n) {
        if (P().margins[n]) continue;
        double v = MarginValue(kDefaults[n]);
        if (Err e = OnSheets([&] { return PropertyReal(static_cast<uint16_t>(kPropMarginLeft + n), kCatMargin, v); }))
            return e;
    }
    return kOk;
}

Err SettingsApplyKept() {
    Kept& k = K();
    if (k.breakCount > 0) {
        for (uint32_t i = 0; i < k.breakCount; ++i) {
            if (Err e = SelectHostSheet(k.breaks[i].hostSheet)) return e;
            Host(441, {k.breaks[i].column});
        }
        if (Err e = SelectHostSheet(0)) return e;
        Host(441, {0xFFFF});
        k.breakCount = 0;
    }
    if (Err e = SelectHostSheet(0)) return e;
    if (Err e = WindowApply()) return e;
    if (Err e = AreasApply(k.printArea, false)) return e;
    if (Err e = AreasApply(k.titles, true)) return e;
    ViewSwitchesApply();
    return kOk;
}

}  // namespace xl
