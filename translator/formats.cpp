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
constexpr uint16_t kDefaultFontSet = 1183;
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
// The 4-bit colour codes borders take, by the same indexes.
constexpr uint8_t kBorderCodes4[32] = {
    1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 8, 8, 8, 8, 8, 255,
};
constexpr uint8_t kBorderCodes5[66] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 12, 1, 14, 12, 15, 13, 14,
    10, 6, 5, 7, 12, 8, 13, 4, 7, 7, 1, 1, 14, 14, 14, 1, 4, 14, 11, 15, 15, 15, 15, 15, 10, 13, 9, 8, 8, 12, 12, 15,
    0, 1,
};
constexpr uint16_t kColourAutomatic = 0x7FFF;

uint8_t FixedColour(uint16_t index) {
    if (R().version == 5) return kColours5[index < 66 ? index : 14];
    return kColours4[index < 32 ? index : 14];
}

}  // namespace

uint8_t ForeignColourHost(uint16_t index) { return FixedColour(index); }

namespace {

struct FormatEntry {
    uint8_t code;
    uint8_t flags;       // bit 0: negatives in red
    uint16_t index;      // the FORMAT record's (version 5)
};

// A cell format in file order, as converted.
struct CellFormat {
    uint16_t format;
    uint8_t locked;
    uint16_t style;      // the style pool's record, 0 for none
    uint16_t parent;     // the style format it derives from
    uint8_t align;       // the file's horizontal alignment code
    uint8_t orientation;
    uint8_t plain;       // takes every attribute from its parent style
    uint8_t isStyle;
};

// A font in the program's font table: its number, underline style and
// the description it was found by (a turned copy is looked up from it).
struct FontEntry {
    uint16_t id;
    uint8_t underline;
};
constexpr uint16_t kFontsMax = 512;
constexpr uint32_t kFontDescBytes = 49;
constexpr uint32_t kFontFaceMax = 31;
constexpr uint32_t kFontEscapement = 4;
constexpr uint32_t kFontOrientation = 6;
constexpr uint32_t kFontOrientationCode = 8;

// Colour indexes: 8 fixed ones and up to 120 of a palette.
constexpr uint16_t kColoursMax = 128;
constexpr uint16_t kPaletteFirst = 8;

// A user style and the cell formats that take it whole.
struct StyleUse {
    uint16_t xf;
    uint16_t uses;
    uint32_t word;       // of the named style made for it, 0 until then
};
constexpr uint16_t kStyleUsesMax = 256;
constexpr uint16_t kNamedStylesMax = 16;

// A version-2 cell's look by its font and alignment byte.
constexpr uint16_t kVersion2Looks = 4 * 128;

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
    uint8_t fontDescs[kFontsMax][kFontDescBytes];
    uint16_t fontCount = 0;
    uint16_t colours[kColoursMax];     // host colour, border code above
    uint16_t colourCount = 0;
    StyleUse uses[kStyleUsesMax];
    uint16_t useCount = 0;
    bool stylesChosen = false;
    uint16_t namedStyles = 0;
    uint16_t version2Styles[kVersion2Looks] = {};
    Pending pending;
    // The pieces, loaded once a run (upper case, as the texts are given).
    char pieces[21][16];
    char general[16];
    char markerA[16];
    char markerB[16];
    char colours8[8][16];
    char hidden[16];
    char components[3][4][16];
    bool loaded = false;
    // The run's first font is the workbook's default font, which cells
    // and rows without a look of their own show.
    bool defaultFontSet = false;
    // The date patterns, the international ones as the country shows them
    // (taken once a run).
    uint8_t patterns[5][7];
    bool patternsLoaded = false;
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
    for (int c = 0; c < 8; ++c) Load(f.colours8[c], static_cast<uint16_t>(kTextColours + c));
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
                if (!At(p, f.colours8[c])) continue;
                *colour = true;
                p += std::strlen(f.colours8[c]);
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

// Places: 1-based in the order of the offsets, absent ones (-1) first.
void PlacesOf(const int position[3], uint8_t place[3]) {
    int absent = 0;
    for (int i = 0; i < 3; ++i) absent += position[i] < 0;
    for (int i = 0; i < 3; ++i) {
        place[i] = 0;
        if (position[i] < 0) continue;
        int before = absent;
        for (int j = 0; j < 3; ++j) {
            if (j == i || position[j] < 0) continue;
            if (position[j] < position[i] || (position[j] == position[i] && j < i)) ++before;
        }
        place[i] = static_cast<uint8_t>(before + 1);
    }
}

// The places of day, month and year in the program's own international
// dates (0x79, 0x7A) as the country settings in use show them: the
// program's sample of 31 December 1993 in each. The fixed places are the
// month-first form's, so a file saved here in a day-first form would
// otherwise reopen with dates of another format.
bool InternationalPlaces(uint8_t code, uint8_t place[3]) {
    constexpr double kSample = 34334.0;   // 31 December 1993
    constexpr uint16_t kWidth = 35;
    uint8_t* d = DataBytes();
    AddinFar number = DataFar() + kDataNumber;
    uint64_t bits = 0;
    std::memcpy(&bits, &kSample, sizeof bits);
    for (int i = 0; i < 8; ++i) d[kDataNumber + i] = static_cast<uint8_t>(bits >> (8 * i));
    Host(910, {Lo(number), Hi(number)});
    AddinFar out = DataFar() + kDataText;
    d[kDataText] = 0;
    uint32_t n = Host(412, {0, 0, code, 0, kWidth, Lo(out), Hi(out), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    if (n > kWidth) n = kWidth;
    const std::string shown(reinterpret_cast<const char*>(d + kDataText), strnlen(reinterpret_cast<const char*>(d + kDataText), n));
    const char* parts[3] = {"31", "12", "93"};
    int position[3];
    for (int i = 0; i < 3; ++i) {
        size_t at = shown.find(parts[i]);
        position[i] = at == std::string::npos ? -1 : static_cast<int>(at);
    }
    // Day and month are in both; a year only in the long one.
    if (position[0] < 0 || position[1] < 0 || (code == 0x79) != (position[2] >= 0)) return false;
    PlacesOf(position, place);
    return true;
}

uint8_t DateCode(const char* text) {
    Formats& f = F();
    if (!f.patternsLoaded) {
        f.patternsLoaded = true;
        std::memcpy(f.patterns, kDatePatterns, sizeof f.patterns);
        for (auto& row : f.patterns) {
            if (row[0] != 0x79 && row[0] != 0x7A) continue;
            uint8_t place[3];
            if (InternationalPlaces(row[0], place)) std::memcpy(row + 1, place, 3);
        }
    }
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
    uint8_t place[3];
    PlacesOf(position, place);
    uint8_t best = f.patterns[0][0];
    int bestScore = 0;
    for (const auto& row : f.patterns) {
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

namespace {

// The colour table of the version, before a palette changes it.
void ColoursReset() {
    Formats& f = F();
    const bool v5 = R().version == 5;
    f.colourCount = v5 ? 66 : 32;
    for (uint16_t i = 0; i < f.colourCount; ++i) {
        uint8_t code = v5 ? kBorderCodes5[i] : kBorderCodes4[i];
        f.colours[i] = static_cast<uint16_t>(FixedColour(i) | (code << 8));
    }
}

// An index past the table is read as 14.
uint16_t ColourEntry(uint16_t index) {
    const Formats& f = F();
    return f.colours[index < f.colourCount ? index : 14];
}
uint8_t HostColour(uint16_t index) { return static_cast<uint8_t>(ColourEntry(index)); }
uint8_t BorderColour(uint16_t index) { return static_cast<uint8_t>((ColourEntry(index) >> 8) & 0x1F); }

}  // namespace

void FormatsReset(bool workbookOfVersion5) {
    Formats& f = F();
    f.count = 0;
    f.cellCount = 0;
    f.fontCount = 0;
    f.useCount = 0;
    f.stylesChosen = false;
    f.namedStyles = 0;
    for (uint16_t& style : f.version2Styles) style = 0xFFFF;
    f.pending.open = false;
    ColoursReset();
    if (workbookOfVersion5) {
        for (uint16_t i = 0; i < kVersion5Builtins; ++i) {
            Append(static_cast<uint8_t>(kBuiltins5[i] & 0x7F), static_cast<uint8_t>(kBuiltins5[i] >> 8), i);
        }
    }
}

void FormatsRunStart() {
    F().loaded = false;
    F().patternsLoaded = false;
    F().defaultFontSet = false;
}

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
    if (!f.defaultFontSet) {
        // Before any font is looked up: the fonts equal to it are then the
        // program's default font, as they are the file's. A font the
        // program cannot make its default leaves its own.
        f.defaultFontSet = true;
        Host(kDefaultFontSet, {Lo(far), Hi(far)});
    }
    uint16_t id = Lo(Host(435, {Lo(far), Hi(far), 1}));
    if (id == 0xFFFF) return kErrMemory;
    std::memcpy(f.fontDescs[f.fontCount], desc, kFontDescBytes);
    f.fonts[f.fontCount++] = FontEntry{id, underline};
    return kOk;
}

namespace {

// A cell format of any version, field by field.
struct Xf {
    uint16_t font = 0;
    uint16_t format = 0;
    bool locked = true;
    bool isStyle = false;
    uint16_t parent = 0;
    uint8_t align = 0;
    uint8_t wrap = 0;
    uint8_t vertical = 2;
    uint8_t orientation = 0;
    uint8_t used = 0;          // the six attribute-used flags
    uint8_t pattern = 0;
    uint16_t fore = 0;
    uint16_t back = 0;
    // Top, left, bottom, right.
    uint8_t lines[4] = {};
    uint16_t lineColours[4] = {};
};
enum Side { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

uint16_t AutomaticFore() { return R().version == 5 ? 64 : 24; }
uint16_t AutomaticBack() { return R().version == 5 ? 65 : 25; }

Xf XfDefaults() {
    Xf x;
    x.fore = AutomaticFore();
    x.back = AutomaticBack();
    for (uint16_t& c : x.lineColours) c = AutomaticFore();
    return x;
}

// Word 6 of versions 3 and 4: pattern and its two colours; words 8 and 10
// the borders, a style and a colour each.
void PatternAndBorders34(const Body& b, Xf* x) {
    uint16_t w6 = b.U16(6), w8 = b.U16(8), w10 = b.U16(10);
    x->pattern = w6 & 0x3F;
    x->fore = (w6 >> 6) & 0x1F;
    x->back = (w6 >> 11) & 0x1F;
    x->lines[kTop] = w8 & 7;
    x->lineColours[kTop] = (w8 >> 3) & 0x1F;
    x->lines[kLeft] = (w8 >> 8) & 7;
    x->lineColours[kLeft] = (w8 >> 11) & 0x1F;
    x->lines[kBottom] = w10 & 7;
    x->lineColours[kBottom] = (w10 >> 3) & 0x1F;
    x->lines[kRight] = (w10 >> 8) & 7;
    x->lineColours[kRight] = (w10 >> 11) & 0x1F;
}

// False when the record is too short for its version's fields.
bool XfRead(const Body& b, Xf* x) {
    *x = XfDefaults();
    switch (R().version) {
    case 2: {
        if (!b.Has(0, 4)) return false;
        x->font = b.U8(0);
        x->format = b.U8(2) & 0x3F;
        x->locked = (b.U8(2) & 0x40) != 0;
        uint8_t a = b.U8(3);
        x->align = a & 7;
        // Borders are thin lines; the shading has no like here.
        x->lines[kLeft] = (a & 0x08) ? 1 : 0;
        x->lines[kRight] = (a & 0x10) ? 1 : 0;
        x->lines[kTop] = (a & 0x20) ? 1 : 0;
        x->lines[kBottom] = (a & 0x40) ? 1 : 0;
        x->used = 0x3F;
        return true;
    }
    case 3: {
        if (!b.Has(0, 12)) return false;
        x->font = b.U8(0);
        x->format = b.U8(1);
        uint16_t w2 = b.U16(2), w4 = b.U16(4);
        x->locked = (w2 & 1) != 0;
        x->isStyle = (w2 & 4) != 0;
        x->used = static_cast<uint8_t>(w2 >> 10);
        x->align = w4 & 7;
        x->wrap = (w4 >> 3) & 1;
        x->parent = w4 >> 4;
        PatternAndBorders34(b, x);
        return true;
    }
    case 4: {
        if (!b.Has(0, 12)) return false;
        x->font = b.U8(0);
        x->format = b.U8(1);
        uint16_t w2 = b.U16(2), w4 = b.U16(4);
        x->locked = (w2 & 1) != 0;
        x->isStyle = (w2 & 4) != 0;
        x->parent = w2 >> 4;
        x->align = w4 & 7;
        x->wrap = (w4 >> 3) & 1;
        x->vertical = (w4 >> 4) & 3;
        x->orientation = (w4 >> 6) & 3;
        x->used = static_cast<uint8_t>(w4 >> 10);
        PatternAndBorders34(b, x);
        return true;
    }
    default: {
        if (!b.Has(0, 16)) return false;
        x->font = b.U16(0);
        x->format = b.U16(2);
        uint16_t w4 = b.U16(4), w6 = b.U16(6), w8 = b.U16(8), w10 = b.U16(10), w12 = b.U16(12), w14 = b.U16(14);
        x->locked = (w4 & 1) != 0;
        x->isStyle = (w4 & 4) != 0;
        x->parent = w4 >> 4;
        x->align = w6 & 7;
        x->wrap = (w6 >> 3) & 1;
        x->vertical = (w6 >> 4) & 7;
        x->orientation = (w6 >> 8) & 3;
        x->used = static_cast<uint8_t>(w6 >> 10);
        x->fore = w8 & 0x7F;
        // The background's seventh bit is the one above its six: the
        // automatic background, 65, sets it.
        x->back = (w8 >> 7) & 0x7F;
        x->pattern = w10 & 0x3F;
        x->lines[kBottom] = (w10 >> 6) & 7;
        x->lineColours[kBottom] = (w10 >> 9) & 0x7F;
        x->lines[kTop] = w12 & 7;
        x->lines[kLeft] = (w12 >> 3) & 7;
        x->lines[kRight] = (w12 >> 6) & 7;
        x->lineColours[kTop] = (w12 >> 9) & 0x7F;
        x->lineColours[kLeft] = w14 & 0x7F;
        x->lineColours[kRight] = (w14 >> 7) & 0x7F;
        return true;
    }
    }
}

// The program's patterns of the file's 19 fills (larger ones are read
// as fill 6), its horizontal codes of the file's alignments, and its line
// styles of the file's border styles.
constexpr uint8_t kPatterns[19] = {2, 1, 27, 26, 28, 49, 53, 54, 55, 46, 57, 16, 10, 56, 7, 21, 17, 30, 31};
constexpr uint8_t kHorizontal[7] = {0, 1, 3, 2, 5, 1, 3};
constexpr uint8_t kLines[8] = {0, 1, 3, 6, 5, 3, 2, 4};
constexpr uint8_t kFillNone = 0;
constexpr uint8_t kFillSolid = 1;
constexpr uint8_t kAlignJustify = 5;
constexpr uint8_t kAlignAcross = 6;

uint8_t LineStyle(uint8_t file) { return file < 8 ? kLines[file] : 3; }

// The font number a cell format's font index stands for, turned when the
// format turns its text.
Err FontOf(uint16_t font, uint8_t orientation, uint16_t* id, uint8_t* underline) {
    Formats& f = F();
    *id = 0;
    *underline = 0;
    if (f.fontCount == 0) return kOk;   // the program's fonts stay
    if (font > 4) --font;               // the files have no font 4
    uint16_t i = font < f.fontCount ? font : 0;
    *id = f.fonts[i].id;
    *underline = f.fonts[i].underline;
    if (orientation == 0 || orientation > 3) return kOk;
    uint8_t* desc = DataBytes() + kDataNote;
    std::memcpy(desc, f.fontDescs[i], kFontDescBytes);
    desc[kFontOrientationCode] = static_cast<uint8_t>(desc[kFontOrientationCode] | (orientation << 5));
    int16_t angle = orientation == 2 ? 900 : orientation == 3 ? 2700 : 0;
    AbiPutU16(desc + kFontEscapement, static_cast<uint16_t>(angle));
    AbiPutU16(desc + kFontOrientation, static_cast<uint16_t>(angle));
    AddinFar far = DataFar() + kDataNote;
    uint16_t turned = Lo(Host(435, {Lo(far), Hi(far), 1}));
    if (turned == 0xFFFF) return kErrMemory;
    *id = turned;
    return kOk;
}

// The 14-byte style record of a cell format.
Err StyleBytes(const Xf& x, uint8_t* s) {
    std::memset(s, 0, 14);
    uint16_t id = 0;
    uint8_t underline = 0;
    if (Err e = FontOf(x.font, x.orientation, &id, &underline)) return e;
    uint16_t w0 = static_cast<uint16_t>((id & 0x0FFF) | (underline << 13));
    uint16_t w4 = 0, w6 = 0, w8 = 0, w10 = 0;
    s[2] = HostColour(x.fore);
    s[3] = HostColour(x.back);
    if (x.pattern == kFillSolid) {
        // A solid fill shows its pattern colour; the program shows a cell
        // without a pattern in its background colour.
        s[3] = s[2];
        w4 |= 3;
        w4 = static_cast<uint16_t>(w4 | (kPatterns[0] << 2));
    } else if (x.pattern != kFillNone) {
        if (x.fore != AutomaticFore()) w4 |= 2;
        if (x.back != AutomaticBack()) w4 |= 1;
        w4 = static_cast<uint16_t>(w4 | (kPatterns[x.pattern <= 18 ? x.pattern : 6] << 2));
    } else {
        // Without a fill the colours show nowhere.
        w4 = static_cast<uint16_t>(w4 | (kPatterns[0] << 2));
    }
    uint8_t a = x.align;
    if (a == 0 && x.orientation == 1) a = 2;
    if (a == 0 && x.orientation == 2) a = 3;
    if (a == kAlignJustify) {
        w4 = static_cast<uint16_t>(w4 | (1 << 8) | (1 << 10));
        w6 |= 1;
    } else {
        w4 = static_cast<uint16_t>(w4 | (kHorizontal[a < 7 ? a : 0] << 10));
        uint8_t vertical = x.vertical == 0 ? 2 : x.vertical == 1 ? 1 : x.vertical == 2 ? 0 : 2;
        w4 = static_cast<uint16_t>(w4 | (vertical << 8));
        w6 = static_cast<uint16_t>(w6 | (x.wrap & 1));
    }
    if (a == kAlignAcross) w6 |= 8;
    w6 = static_cast<uint16_t>(w6 | (BorderColour(x.lineColours[kBottom]) << 5) | (BorderColour(x.lineColours[kTop]) << 10));
    w8 = static_cast<uint16_t>(BorderColour(x.lineColours[kRight]) | (BorderColour(x.lineColours[kLeft]) << 5));
    w8 = static_cast<uint16_t>(w8 | (LineStyle(x.lines[kBottom]) << 10));
    w10 = static_cast<uint16_t>(LineStyle(x.lines[kTop]) | (LineStyle(x.lines[kRight]) << 4) | (LineStyle(x.lines[kLeft]) << 8));
    AbiPutU16(s, w0);
    AbiPutU16(s + 4, w4);
    AbiPutU16(s + 6, w6);
    AbiPutU16(s + 8, w8);
    AbiPutU16(s + 10, w10);
    return kOk;
}

// The style pool's index of a cell format's look.
Err StyleOf(const Xf& x, uint16_t* style) {
    *style = 0;
    uint8_t* record = DataBytes() + kDataNote + 64;
    if (Err e = StyleBytes(x, record)) return e;
    if (F().fontCount == 0) {
        // Without fonts of its own a format of the plain look keeps the
        // program's.
        uint8_t plain[14];
        if (Err e = StyleBytes(XfDefaults(), plain)) return e;
        if (std::memcmp(plain, record, 14) == 0) return kOk;
    }
    AddinFar far = DataFar() + kDataNote + 64;
    AddinFar out = DataFar() + kDataWord;
    if (Host(442, {0, 0, Lo(far), Hi(far), Lo(out), Hi(out)})) return kErrMemory;
    *style = AbiGetU16(DataBytes() + kDataWord);
    return kOk;
}

// One more cell format that takes user style xf whole.
void StyleUsed(uint16_t xf) {
    Formats& f = F();
    for (uint16_t i = 0; i < f.useCount; ++i) {
        if (f.uses[i].xf == xf) {
            ++f.uses[i].uses;
            return;
        }
    }
    if (f.useCount >= kStyleUsesMax) return;
    uint16_t at = f.useCount;
    while (at > 0 && f.uses[at - 1].xf > xf) {
        f.uses[at] = f.uses[at - 1];
        --at;
    }
    f.uses[at] = StyleUse{xf, 1, 0};
    ++f.useCount;
}

Err CellFormatStore(const Xf& x) {
    Formats& f = F();
    if (f.cellCount >= kCellFormatsMax) return kOk;
    uint16_t style = 0;
    if (Err e = StyleOf(x, &style)) return e;
    CellFormat c{};
    c.format = x.format;
    c.locked = x.locked ? 1 : 0;
    c.style = style;
    c.parent = x.parent;
    c.align = x.align;
    c.orientation = x.orientation;
    c.isStyle = x.isStyle ? 1 : 0;
    bool parentPlain = x.parent < f.cellCount ? f.cells[x.parent].plain != 0 : true;
    c.plain = x.used == 0 && (x.isStyle || parentPlain) ? 1 : 0;
    if (!x.isStyle && x.used == 0 && x.parent >= 15 && x.parent != 0x0FFF) StyleUsed(x.parent);
    f.cells[f.cellCount++] = c;
    return kOk;
}

}  // namespace

Err CellFormatRead(const Body& b) {
    Xf x;
    if (!XfRead(b, &x)) return kOk;   // too short: passed over
    return CellFormatStore(x);
}

Err CellFormatAdd(uint16_t format, bool locked, uint16_t font) {
    Xf x = XfDefaults();
    x.format = format;
    x.locked = locked;
    x.font = font;
    return CellFormatStore(x);
}

uint32_t WithStyle(uint32_t word, uint16_t style) {
    return style == 0 ? word : word | (static_cast<uint32_t>(style) << 14) | 0x40000000u;
}

// Version 2's three attribute bytes: protection in the first, number format
// and font in the second, alignment and borders in the third.
Err Version2Word(const uint8_t* bytes, uint32_t* word) {
    Formats& f = F();
    uint16_t font = bytes[1] >> 6;
    uint16_t look = static_cast<uint16_t>(font * 128 + (bytes[2] & 0x7F));
    if (f.version2Styles[look] == 0xFFFF) {
        Xf x = XfDefaults();
        x.font = font;
        x.align = bytes[2] & 7;
        x.lines[kLeft] = (bytes[2] & 0x08) ? 1 : 0;
        x.lines[kRight] = (bytes[2] & 0x10) ? 1 : 0;
        x.lines[kTop] = (bytes[2] & 0x20) ? 1 : 0;
        x.lines[kBottom] = (bytes[2] & 0x40) ? 1 : 0;
        if (Err e = StyleOf(x, &f.version2Styles[look])) return e;
    }
    *word = WithStyle(FormatWord(bytes[1] & 0x3F, (bytes[0] & 0x40) != 0), f.version2Styles[look]);
    return kOk;
}

Err PaletteRecord(const Body& b) {
    Formats& f = F();
    uint32_t n = b.U16(0);
    if (!b.Has(2, 4 * n)) return kOk;
    if (n > kColoursMax - kPaletteFirst) n = kColoursMax - kPaletteFirst;
    if (f.colourCount < kPaletteFirst + n) {
        for (uint16_t i = f.colourCount; i < kPaletteFirst + n; ++i) f.colours[i] = ColourEntry(14);
        f.colourCount = static_cast<uint16_t>(kPaletteFirst + n);
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rgb = static_cast<uint32_t>(b.U8(2 + 4 * i)) | (static_cast<uint32_t>(b.U8(3 + 4 * i)) << 8) |
                       (static_cast<uint32_t>(b.U8(4 + 4 * i)) << 16);
        uint8_t host = static_cast<uint8_t>(Host(433, {Lo(rgb), Hi(rgb)}));
        uint8_t code = static_cast<uint8_t>(Host(434, {Lo(rgb), Hi(rgb)}) & 0x0F);
        f.colours[kPaletteFirst + i] = static_cast<uint16_t>(host | (code << 8));
    }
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

namespace {

// The named style made for a user style, 0 when it has none.
uint32_t NamedWordOf(uint16_t xf) {
    const Formats& f = F();
    for (uint16_t i = 0; i < f.useCount; ++i) {
        if (f.uses[i].xf == xf) return f.uses[i].word;
    }
    return 0;
}

// At most 16 user styles become named styles: those most cell formats
// take whole, kept in the order of their formats.
void StylesChoose() {
    Formats& f = F();
    f.stylesChosen = true;
    if (f.useCount <= kNamedStylesMax) return;
    StyleUse kept[kNamedStylesMax];
    for (uint16_t k = 0; k < kNamedStylesMax; ++k) {
        uint16_t best = 0;
        for (uint16_t i = 1; i < f.useCount; ++i) {
            if (f.uses[i].uses > f.uses[best].uses) best = i;
        }
        kept[k] = f.uses[best];
        f.uses[best].uses = 0;
        f.uses[best].xf = 0xFFFF;
    }
    for (uint16_t a = 1; a < kNamedStylesMax; ++a) {
        for (uint16_t b = a; b > 0 && kept[b - 1].xf > kept[b].xf; --b) {
            StyleUse t = kept[b];
            kept[b] = kept[b - 1];
            kept[b - 1] = t;
        }
    }
    std::memcpy(f.uses, kept, sizeof kept);
    f.useCount = kNamedStylesMax;
}

constexpr uint16_t kTextStyleComma = 546;       // built-in styles 3, 4 and 5
constexpr uint16_t kTextStyleDescription = 549;
constexpr uint32_t kStyleNameMax = 7;
constexpr uint32_t kStyleDescriptionMax = 37;
constexpr uint16_t kStyleDefine = 438;

}  // namespace

Err StyleRecord(const Body& b) {
    Formats& f = F();
    if (!f.stylesChosen) StylesChoose();
    if (!b.Has(0, 2)) return kOk;
    uint16_t word = b.U16(0);
    uint16_t xf = word & 0x0FFF;
    StyleUse* use = nullptr;
    for (uint16_t i = 0; i < f.useCount; ++i) {
        if (f.uses[i].xf == xf) use = &f.uses[i];
    }
    if (use == nullptr || use->word != 0 || f.namedStyles >= kNamedStylesMax || xf >= f.cellCount) return kOk;
    // The name, then the description, in the program's set.
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    uint32_t n = 0;
    if (word & 0x8000) {
        uint8_t id = b.U8(2);
        if (!b.Has(2, 2) || id < 3 || id > 5) return kOk;
        const char* t = XlatorText(static_cast<uint16_t>(kTextStyleComma + id - 3));
        n = TextToInternal(reinterpret_cast<const uint8_t*>(t), static_cast<uint32_t>(strnlen(t, 64)), far, d + kDataNote, 64);
    } else {
        uint32_t length = b.U8(2);
        if (!b.Has(3, length)) return kOk;
        n = TextToInternal(b.p + 3, length, far, d + kDataNote, 64);
    }
    n = TextCutAtCharacter(far, n, kStyleNameMax);
    d[kDataNote + n] = 0;
    AddinFar described = far + n + 1;
    const char* t = XlatorText(kTextStyleDescription);
    uint32_t m = TextToInternal(reinterpret_cast<const uint8_t*>(t), static_cast<uint32_t>(strnlen(t, 64)), described,
                                d + kDataNote + n + 1, 64);
    m = TextCutAtCharacter(described, m, kStyleDescriptionMax);
    d[kDataNote + n + 1 + m] = 0;
    const CellFormat& c = f.cells[xf];
    uint32_t look = WithStyle(FormatWord(c.format, c.locked != 0), c.style);
    uint16_t number = static_cast<uint16_t>(f.namedStyles + 1);
    if (Host(kStyleDefine, {number, Lo(look), Hi(look), Lo(far), Hi(far)}) != 0) return kErrMemory;
    ++f.namedStyles;
    use->word = (look & 0x7FF) | (static_cast<uint32_t>(number) << 14) | 0x40000000u;
    return kOk;
}

bool CellFormatWord(uint16_t xf, uint32_t* word) {
    Formats& f = F();
    if (f.cellCount == 0) return false;
    // An index past the table takes XF 15, or the last when there are fewer.
    if (xf >= f.cellCount) xf = f.cellCount > 15 ? 15 : static_cast<uint16_t>(f.cellCount - 1);
    const CellFormat& c = f.cells[xf];
    uint32_t named = c.plain && !c.isStyle ? NamedWordOf(c.parent) : 0;
    if (named != 0) {
        // The named style's look, with the cell's own protection.
        *word = (named & ~0x80u) | (c.locked ? 0x80u : 0u);
        return true;
    }
    *word = WithStyle(FormatWord(c.format, c.locked != 0), c.style);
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
