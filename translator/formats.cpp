// Number formats and cell formats of a workbook being read: FORMAT records
// classified into the program's number formats, XF records reduced to the
// format and protection a cell takes, and the attribute words of the cells
// given to the program in rectangles, so that a column or a row of cells
// of one look costs one call.
//
// The classifier works on the upper-cased format text. It cleans the first
// section (quoted literals, escapes, colours and spacing characters go) and
// then looks for the pieces that tell a date, a time or a number apart;
// the pieces are texts of the translator's text file, by number.
#include <cstring>

#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint16_t kFormatsMax = 1024;
constexpr uint16_t kCellFormatsMax = 4096;
constexpr uint16_t kVersion5Builtins = 50;
constexpr uint16_t kVersion5LastBuiltin = 48;
constexpr uint8_t kCodeDefault = 0x7F;
constexpr uint8_t kCodeHidden = 0x76;
constexpr uint32_t kWorkBytes = 512;

// Foreign index: native code, bit 7 set; 0x100 asks for red negatives.
constexpr uint16_t kBuiltins5[kVersion5Builtins] = {
    0xFF, 0x80, 0x82, 0xC0, 0xC2, 0xA0, 0x1A0, 0xA2, 0x1A2, 0xB0,    // 0-9
    0xB2, 0x92, 0xFF, 0xFF, 0xF9, 0xF2, 0xF3, 0xF4, 0xF8, 0xF7,     // 10-19
    0xFC, 0xFB, 0xF9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     // 20-29
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0x1C0, 0xC2,    // 30-39
    0x1C2, 0xC0, 0xA0, 0xC2, 0xA2, 0xFC, 0xFC, 0xFC, 0x91, 0xFF,    // 40-49
};

// The texts of the pieces, by class.
constexpr uint16_t kClassTexts[21] = {515, 516, 517, 518, 519, 520, 521, 541, 522, 523, 524,
                                      525, 526, 527, 528, 529, 530, 531, 532, 542, 543};
enum Class {
    kHour = 0, kSecondsLong = 1, kSeconds = 2, kDay = 3, kMinuteOrMonth = 4, kYear = 5,
    kCurrency = 6, kQuotedCurrency = 7, kThousands = 8, kPoint = 9, kDigitPlace = 10,
    kDigit = 11, kExponent = 12, kSectionEnd = 13, kQuote = 14, kEscape = 15,
    kOpen = 16, kClose = 17, kPercent = 18, kFraction = 19, kSpacing = 20,
};
constexpr uint16_t kTextGeneral = 512;
constexpr uint16_t kTextMarkerA = 513;
constexpr uint16_t kTextMarkerB = 514;
constexpr uint16_t kTextColours = 533;   // eight, colour numbers 0-7
constexpr uint16_t kTextHidden = 635;
constexpr uint16_t kItemFormat = 3206;

struct Component {
    uint16_t texts[4];
    uint8_t kinds[4];
    uint8_t count;
};
constexpr Component kComponents[3] = {
    {{256, 257, 258, 259}, {2, 2, 2, 2}, 4},   // day
    {{260, 261, 262, 263}, {3, 3, 2, 2}, 4},   // month
    {{264, 265, 0, 0}, {2, 2, 0, 0}, 2},       // year
};
// Native code; places of day, month, year; kinds of day, month, year.
constexpr uint8_t kDatePatterns[5][7] = {
    {0x72, 1, 2, 3, 2, 3, 2},
    {0x73, 2, 3, 0, 2, 3, 0},
    {0x74, 0, 2, 3, 0, 3, 2},
    {0x79, 2, 1, 3, 2, 2, 2},
    {0x7A, 3, 2, 0, 2, 2, 0},
};

// The program's colour of each colour index of the files, by version; an
// index past the table is read as 14.
constexpr uint8_t kColours4[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x81, 0x44, 0xA8, 0x32, 0x7C, 0x46,
    0xAE, 0x84, 0xBA, 0x83, 0xAC, 0x76, 0x5F, 0x9F, 0xFF, 0x00, 0xAE, 0xAE, 0xAE, 0xAE, 0xAE, 0xFF,
};
constexpr uint8_t kColours5[66] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x81, 0x44, 0xA8, 0x32, 0x7C, 0x46,
    0xAE, 0x84, 0xBA, 0x83, 0xAC, 0x76, 0x5F, 0x9F, 0x39, 0xFE, 0x02, 0x17, 0xAB, 0x40, 0x67, 0x19,
    0xBA, 0x7C, 0x32, 0x46, 0xAC, 0xAE, 0x76, 0xA8, 0x47, 0x26, 0x05, 0x12, 0x17, 0xED, 0x3A, 0x3F,
    0x58, 0x37, 0xF5, 0xF3, 0xF1, 0xF0, 0xF9, 0x8F, 0xB9, 0xF6, 0xA4, 0xA3, 0xD1, 0xFE, 0xF8, 0xDF,
    0xFF, 0x0F,
};
constexpr uint16_t kColourAutomatic = 0x7FFF;

uint8_t HostColour(uint16_t index) {
    if (R().version == 5) return kColours5[index < 66 ? index : 14];
    return kColours4[index < 32 ? index : 14];
}

}  // namespace

uint8_t ForeignColourHost(uint16_t index) { return HostColour(index); }

namespace {

struct FormatEntry {
    uint8_t code;
    uint8_t flags;       // bit 0: negatives in red
    uint16_t index;      // the FORMAT record's (version 5)
};

struct CellFormat {
    uint16_t format;
    uint8_t locked;
    uint16_t style;      // the style pool's record, 0 for none
};

// A font in the program's font table: its number and underline style.
struct FontEntry {
    uint16_t id;
    uint8_t underline;
};
constexpr uint16_t kFontsMax = 512;
constexpr uint32_t kFontDescBytes = 49;
constexpr uint32_t kFontFaceMax = 31;

struct Pending {
    bool open = false;
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t word = 0;
};

struct Formats {
    FormatEntry entries[kFormatsMax];
    uint16_t count = 0;
    CellFormat cells[kCellFormatsMax];
    uint16_t cellCount = 0;
    FontEntry fonts[kFontsMax];
    uint16_t fontCount = 0;
    uint16_t version2Styles[4] = {};   // by the font index of the attribute bytes
    Pending pending;
    // The pieces, loaded once a run (upper case, as the texts are given).
    char pieces[21][16];
    char general[16];
    char markerA[16];
    char markerB[16];
    char colours[8][16];
    char hidden[16];
    char components[3][4][16];
    bool loaded = false;
};

Formats& F() {
    static Formats f;
    return f;
}

void Load(char* into, uint16_t number) {
    const char* t = XlatorText(number);
    size_t n = strnlen(t, 15);
    std::memcpy(into, t, n);
    into[n] = 0;
}

void LoadTexts() {
    Formats& f = F();
    if (f.loaded) return;
    for (int k = 0; k < 21; ++k) Load(f.pieces[k], kClassTexts[k]);
    Load(f.general, kTextGeneral);
    Load(f.markerA, kTextMarkerA);
    Load(f.markerB, kTextMarkerB);
    for (int c = 0; c < 8; ++c) Load(f.colours[c], static_cast<uint16_t>(kTextColours + c));
    Load(f.hidden, kTextHidden);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < kComponents[i].count; ++j) Load(f.components[i][j], kComponents[i].texts[j]);
    }
    f.loaded = true;
}

// Whether a piece starts at p (an empty piece matches nothing).
bool At(const char* p, const char* piece) {
    size_t n = std::strlen(piece);
    return n > 0 && std::strncmp(p, piece, n) == 0;
}

// The offset of a piece's first place in the text, -1 when it has none.
int Find(const char* text, const char* piece) {
    if (!piece[0]) return -1;
    const char* hit = std::strstr(text, piece);
    return hit ? static_cast<int>(hit - text) : -1;
}

bool Has(const char* text, const char* piece) { return Find(text, piece) >= 0; }

// Scans a section from p; copies its cleaned form into out (when given),
// notes a colour, and answers where the section ended (at its end mark).
const char* Section(const char* p, char* out, uint32_t* n, bool* colour) {
    const Formats& f = F();
    auto put = [&](const char* s, size_t len) {
        if (!out) return;
        for (size_t i = 0; i < len && *n + 1 < kWorkBytes; ++i) out[(*n)++] = s[i];
    };
    while (*p) {
        if (At(p, f.pieces[kQuote])) {
            if (At(p, f.pieces[kQuotedCurrency])) put(f.pieces[kCurrency], std::strlen(f.pieces[kCurrency]));
            p += std::strlen(f.pieces[kQuote]);
            const char* end = std::strstr(p, f.pieces[kQuote]);
            p = end ? end + std::strlen(f.pieces[kQuote]) : p + std::strlen(p);
            continue;
        }
        if (At(p, f.pieces[kEscape])) {
            p += std::strlen(f.pieces[kEscape]);
            if (*p) put(p++, 1);
            continue;
        }
        if (At(p, f.pieces[kOpen])) {
            p += std::strlen(f.pieces[kOpen]);
            for (int c = 0; c < 8; ++c) {
                if (!At(p, f.colours[c])) continue;
                *colour = true;
                p += std::strlen(f.colours[c]);
                if (At(p, f.pieces[kClose])) p += std::strlen(f.pieces[kClose]);
                break;
            }
            continue;
        }
        if (At(p, f.pieces[kSpacing])) {
            put(" ", 1);
            p += std::strlen(f.pieces[kSpacing]);
            if (*p) ++p;
            continue;
        }
        if (At(p, f.pieces[kSectionEnd])) return p;
        put(p++, 1);
    }
    return p;
}

uint8_t DateCode(const char* text) {
    const Formats& f = F();
    int position[3];
    uint8_t kind[3];
    for (int i = 0; i < 3; ++i) {
        const Component& c = kComponents[i];
        position[i] = Find(text, f.components[i][c.count - 1]);
        kind[i] = c.kinds[c.count - 1];
        int earliest = -1;
        for (int j = 0; j < c.count; ++j) {
            int at = Find(text, f.components[i][j]);
            if (at >= 0 && (earliest < 0 || at < earliest)) {
                earliest = at;
                kind[i] = c.kinds[j];
            }
        }
    }
    // Places: 1-based in the order of the offsets, absent ones first.
    uint8_t place[3] = {0, 0, 0};
    int absent = 0;
    for (int i = 0; i < 3; ++i) absent += position[i] < 0;
    for (int i = 0; i < 3; ++i) {
        if (position[i] < 0) continue;
        int before = absent;
        for (int j = 0; j < 3; ++j) {
            if (j == i || position[j] < 0) continue;
            if (position[j] < position[i] || (position[j] == position[i] && j < i)) ++before;
        }
        place[i] = static_cast<uint8_t>(before + 1);
    }
    uint8_t best = kDatePatterns[0][0];
    int bestScore = 0;
    for (const auto& row : kDatePatterns) {
        int equalPlaces = 0;
        int equalKinds = 0;
        for (int i = 0; i < 3; ++i) {
            equalPlaces += row[1 + i] == place[i];
            equalKinds += row[4 + i] == kind[i];
        }
        int score = (equalPlaces == 3 ? 4 : equalPlaces) + equalKinds;
        if (score > bestScore) {
            bestScore = score;
            best = row[0];
        }
        if (score == 7) break;
    }
    return best;
}

// The first section's cleaned text decides the code.
uint8_t Classify(const char* s) {
    const Formats& f = F();
    if (At(s, f.general)) return kCodeDefault;
    bool hour = Has(s, f.pieces[kHour]);
    bool seconds = Has(s, f.pieces[kSeconds]);
    int minuteOrMonth = Find(s, f.pieces[kMinuteOrMonth]);
    int hourAt = Find(s, f.pieces[kHour]);
    if (Has(s, f.pieces[kYear]) || Has(s, f.pieces[kDay]) || (minuteOrMonth >= 0 && !seconds && !hour) ||
        (minuteOrMonth >= 0 && hourAt >= 0 && minuteOrMonth < hourAt)) {
        return DateCode(s);
    }
    if (hour || Has(s, f.pieces[kSecondsLong]) || seconds) {
        if (Has(s, f.markerA) || Has(s, f.markerB)) return seconds ? 0x77 : 0x78;
        return seconds ? 0x7B : 0x7C;
    }
    uint8_t type = 0;
    if (Has(s, f.pieces[kExponent])) type = 0x10;
    else if (Has(s, f.pieces[kPercent])) type = 0x30;
    else if (Has(s, f.pieces[kCurrency])) type = 0x20;
    else if (Has(s, f.pieces[kThousands])) type = 0x40;
    else if (!(Has(s, f.pieces[kDigit]) || (Has(s, f.pieces[kDigitPlace]) && !Has(s, f.pieces[kFraction])))) return kCodeDefault;
    uint8_t decimals = 0;
    int point = Find(s, f.pieces[kPoint]);
    if (point >= 0) {
        const char* q = s + point + std::strlen(f.pieces[kPoint]);
        while (decimals < 15 && (At(q, f.pieces[kDigit]) || At(q, f.pieces[kDigitPlace]))) {
            q += At(q, f.pieces[kDigit]) ? std::strlen(f.pieces[kDigit]) : std::strlen(f.pieces[kDigitPlace]);
            ++decimals;
        }
    }
    return static_cast<uint8_t>(type + decimals);
}

Err Append(uint8_t code, uint8_t flags, uint16_t index) {
    Formats& f = F();
    if (f.count >= kFormatsMax) return kOk;   // more than a workbook holds: passed over
    f.entries[f.count++] = FormatEntry{code, flags, index};
    return kOk;
}

// Applies the pending rectangle.
Err Flush() {
    Pending& p = F().pending;
    if (!p.open) return kOk;
    p.open = false;
    uint8_t* d = DataBytes();
    AbiPutU32(d + kDataRange, p.first);
    AbiPutU32(d + kDataRange + 4, p.last);
    AddinFar far = DataFar() + kDataRange;
    constexpr uint32_t kAll = 0x7FFFFFFF;
    uint32_t answer = Host(409, {Lo(far), Hi(far), Lo(kAll), Hi(kAll), Lo(p.word), Hi(p.word)});
    return answer ? kErrMemory : kOk;
}

uint16_t RowOf(uint32_t cell) { return static_cast<uint16_t>(cell & 0x1FFF); }
uint8_t SheetOf(uint32_t cell) { return static_cast<uint8_t>(cell >> 16); }
uint8_t ColumnOf(uint32_t cell) { return static_cast<uint8_t>(cell >> 24); }

}  // namespace

void FormatsReset(bool workbookOfVersion5) {
    Formats& f = F();
    f.count = 0;
    f.cellCount = 0;
    f.fontCount = 0;
    for (uint16_t& style : f.version2Styles) style = 0xFFFF;
    f.pending.open = false;
    if (workbookOfVersion5) {
        for (uint16_t i = 0; i < kVersion5Builtins; ++i) {
            Append(static_cast<uint8_t>(kBuiltins5[i] & 0x7F), static_cast<uint8_t>(kBuiltins5[i] >> 8), i);
        }
    }
}

void FormatsRunStart() { F().loaded = false; }

Err FormatRecord(const Body& b) {
    const uint16_t v = R().version;
    uint16_t index = F().count;
    uint32_t lengthAt = 0;
    if (v >= 4) {
        index = b.U16(0);
        lengthAt = 2;
    }
    uint32_t length = b.U8(lengthAt);
    if (!b.Has(lengthAt + 1, length)) return kOk;
    if (v == 5 && index <= kVersion5LastBuiltin) return kOk;
    LoadTexts();
    Formats& f = F();
    char text[256];
    for (uint32_t i = 0; i < length; ++i) {
        char c = static_cast<char>(b.p[lengthAt + 1 + i]);
        text[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    text[length] = 0;
    if (length == 2 && std::strcmp(text, f.hidden) == 0) return Append(kCodeHidden, 0, index);
    char work[kWorkBytes];
    uint32_t n = 0;
    bool colour = false;
    const char* rest = Section(text, work, &n, &colour);
    work[n] = 0;
    uint8_t flags = 0;
    if (*rest) {
        rest += std::strlen(f.pieces[kSectionEnd]);
        Section(rest, nullptr, &n, &colour);
        if (colour) flags = 1;
    }
    uint8_t code = Classify(work);
    if (code == kCodeDefault && !At(work, f.general)) {
        // The program has no format like it: the cells show the default.
        char shown[600];
        AddinFar far = DataFar() + kDataNote;
        uint32_t m = TextToInternal(b.p + lengthAt + 1, length, far, DataBytes() + kDataNote, sizeof shown - 1);
        std::memcpy(shown, DataBytes() + kDataNote, m);
        shown[m] = 0;
        LogItem(kItemFormat, shown);
    }
    return Append(code, flags, index);
}

Err FontRecord(const Body& b) {
    Formats& f = F();
    const uint16_t v = R().version;
    if (f.fontCount >= kFontsMax) return kOk;
    uint32_t nameAt = v == 2 ? 5 : v == 5 ? 15 : 7;
    uint32_t length = b.U8(nameAt - 1);
    if (!b.Has(nameAt, length)) return kOk;
    uint8_t* desc = DataBytes() + kDataNote;
    std::memset(desc, 0, kFontDescBytes);
    uint32_t twips = b.U16(0);
    uint32_t points = twips / 20 + (twips % 20 > 9 ? 1 : 0);
    if (points == 0) points = 1;
    AbiPutU16(desc, static_cast<uint16_t>(points));
    uint16_t option = b.U16(2);
    uint8_t flags = static_cast<uint8_t>((option & 0x02) | (option & 0x30));   // italic, outline, shadow
    uint8_t underline = 0;
    if (v == 5) {
        if (b.U16(6) >= 700) flags |= 0x01;
        uint8_t kind = b.U8(10);
        if (kind == 2 || kind == 0x22) underline = 2;
        else if (kind != 0) underline = 1;
    } else {
        flags |= option & 0x01;
        if (option & 0x04) underline = 1;
    }
    if (underline) flags |= 0x04;
    desc[12] = flags;
    desc[13] = underline;
    // The automatic colour (and index 31 before version 5) is the sheet's.
    uint16_t colour = v == 5 ? b.U16(4) : v == 2 ? 31 : (b.U16(4) & 0x1F);
    if (v == 5 && colour != kColourAutomatic) colour &= 0x3F;
    if (colour == kColourAutomatic) {
        desc[16] = HostColour(8);
    } else {
        desc[16] = HostColour(colour);
        desc[9] = (v != 5 && colour == 31) ? 0 : 1;
    }
    uint32_t face = length > kFontFaceMax ? kFontFaceMax : length;
    std::memcpy(desc + 17, b.p + nameAt, face);
    AddinFar far = DataFar() + kDataNote;
    uint16_t id = Lo(Host(435, {Lo(far), Hi(far), 1}));
    if (id == 0xFFFF) return kErrMemory;
    f.fonts[f.fontCount++] = FontEntry{id, underline};
    return kOk;
}

namespace {

// The style record of a cell format with the file's font f: the font's
// number and underline style, the automatic pattern colours, no pattern.
Err StyleOfFont(uint16_t font, uint16_t* style) {
    Formats& f = F();
    *style = 0;
    if (f.fontCount == 0) return kOk;   // the program's fonts stay
    if (font > 4) --font;               // the files have no font 4
    const FontEntry& entry = f.fonts[font < f.fontCount ? font : 0];
    uint8_t* record = DataBytes() + kDataNote + 64;
    std::memset(record, 0, 14);
    AbiPutU16(record, static_cast<uint16_t>((entry.id & 0x0FFF) | (entry.underline << 13)));
    record[2] = 0xFF;
    record[3] = R().version == 5 ? 0x0F : 0x00;
    AbiPutU16(record + 4, static_cast<uint16_t>(2 << 2));
    AddinFar far = DataFar() + kDataNote + 64;
    AddinFar out = DataFar() + kDataWord;
    if (Host(442, {0, 0, Lo(far), Hi(far), Lo(out), Hi(out)})) return kErrMemory;
    *style = AbiGetU16(DataBytes() + kDataWord);
    return kOk;
}

}  // namespace

Err CellFormatAdd(uint16_t format, bool locked, uint16_t font) {
    Formats& f = F();
    if (f.cellCount >= kCellFormatsMax) return kOk;
    uint16_t style = 0;
    if (Err e = StyleOfFont(font, &style)) return e;
    f.cells[f.cellCount++] = CellFormat{format, static_cast<uint8_t>(locked ? 1 : 0), style};
    return kOk;
}

uint32_t WithStyle(uint32_t word, uint16_t style) {
    return style == 0 ? word : word | (static_cast<uint32_t>(style) << 14) | 0x40000000u;
}

Err Version2Word(const uint8_t* bytes, uint32_t* word) {
    Formats& f = F();
    uint16_t font = bytes[1] >> 6;
    if (f.version2Styles[font] == 0xFFFF) {
        if (Err e = StyleOfFont(font, &f.version2Styles[font])) return e;
    }
    *word = WithStyle(FormatWord(bytes[1] & 0x3F, (bytes[0] & 0x40) != 0), f.version2Styles[font]);
    return kOk;
}

uint32_t FormatWord(uint16_t format, bool locked) {
    Formats& f = F();
    if (f.count == 0) Append(kCodeDefault, 0, 0);
    const FormatEntry* e = &f.entries[0];
    if (R().version == 5) {
        for (uint16_t i = 0; i < f.count; ++i) {
            if (f.entries[i].index == format) {
                e = &f.entries[i];
                break;
            }
        }
    } else if (format < f.count) {
        e = &f.entries[format];
    }
    return static_cast<uint32_t>(e->code & 0x7F) | (locked ? 0x80u : 0u) | (static_cast<uint32_t>(e->flags) << 8);
}

bool CellFormatWord(uint16_t xf, uint32_t* word) {
    Formats& f = F();
    if (f.cellCount == 0) return false;
    // An index past the table takes XF 15, or the last when there are fewer.
    if (xf >= f.cellCount) xf = f.cellCount > 15 ? 15 : static_cast<uint16_t>(f.cellCount - 1);
    *word = WithStyle(FormatWord(f.cells[xf].format, f.cells[xf].locked != 0), f.cells[xf].style);
    return true;
}

Err CellAttribute(uint32_t cell, uint32_t word) {
    Pending& p = F().pending;
    if (p.open && p.word == word && SheetOf(cell) == SheetOf(p.first)) {
        bool oneColumn = ColumnOf(p.first) == ColumnOf(p.last);
        bool oneRow = RowOf(p.first) == RowOf(p.last);
        if (oneColumn && ColumnOf(cell) == ColumnOf(p.last) && RowOf(cell) == RowOf(p.last) + 1) {
            p.last = cell;
            return kOk;
        }
        if (oneRow && RowOf(cell) == RowOf(p.last) && ColumnOf(cell) == ColumnOf(p.last) + 1) {
            p.last = cell;
            return kOk;
        }
    }
    if (Err e = Flush()) return e;
    p.open = true;
    p.first = cell;
    p.last = cell;
    p.word = word;
    return kOk;
}

Err CellAttributesEnd() { return Flush(); }

Err RangeAttribute(uint32_t first, uint32_t last, uint32_t word) {
    if (Err e = Flush()) return e;
    Pending& p = F().pending;
    p.open = true;
    p.first = first;
    p.last = last;
    p.word = word;
    return Flush();
}

}  // namespace xl
