// The cell formats of a sheet being written: the distinct attribute words
// (with the label prefix a label's alignment comes from) numbered as XF
// records from 15, the number formats they use as FORMAT records, and the
// fonts, styles and palette the format's readers expect.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "translator/wstate.h"

namespace xl {

namespace {

constexpr uint16_t kXfFirst = 15;
constexpr uint16_t kFormatRecord = 0x041E;
constexpr uint16_t kBuiltinFmtCount = 0x0056;
constexpr uint16_t kXfRecord = 0x0443;
constexpr uint16_t kStyleRecord = 0x0293;
constexpr uint16_t kPaletteRecord = 0x0092;
constexpr uint16_t kFontRecord = 0x0231;
constexpr uint32_t kDefaultWord = 0xFF;
constexpr uint16_t kParentNone = 0xFFF;
// Pattern colours: automatic foreground and background.
constexpr uint16_t kPatternAutomatic = (24u << 6) | (25u << 11);

constexpr uint16_t kPaletteSize = 16;
constexpr uint16_t kPaletteFirst = 8;
constexpr uint16_t kColourAutomatic = 0x7FFF;
constexpr uint32_t kStyleBytes = 14;
// A named style in an attribute word: its number from bit 14, and bit 30
// set; the program keeps 16.
constexpr uint32_t kWordStyleShift = 14;
constexpr uint32_t kWordStyleMask = 0x3FFFC000u;
constexpr uint32_t kWordStyleSet = 0x40000000u;
constexpr uint16_t kNamedStyles = 16;
// The property of a named style's name ("3:Penger"), the style's number
// in the category.
constexpr uint16_t kStyleName = 80;
constexpr uint16_t kCatStyle = 0x5000;
// The texts of the comma, currency and percent styles' names, and the
// numbers of those built-in styles.
constexpr uint16_t kTextStyleComma = 546;
constexpr uint8_t kBuiltInComma = 3;

uint16_t StyleOfWord(uint32_t word) {
    if (!(word & kWordStyleSet)) return 0;
    const uint32_t n = (word & kWordStyleMask) >> kWordStyleShift;
    return n >= 1 && n <= kNamedStyles ? static_cast<uint16_t>(n) : 0;
}

// A font as the FONT record carries it.
struct WFont {
    uint16_t twips = 200;
    uint16_t options = 0;
    uint16_t colour = kColourAutomatic;
    std::string face = "Arial";
    bool operator==(const WFont& o) const {
        return twips == o.twips && options == o.options && colour == o.colour && face == o.face;
    }
};

// What a cell XF takes from the style record of its entry.
struct WLook {
    uint16_t align = 0x0020;         // horizontal, wrap, vertical (bottom)
    uint16_t used = 0;               // alignment, border and pattern used
    uint16_t pattern = kPatternAutomatic;
    uint32_t borders = 0;
};

struct Fonts {
    std::vector<WFont> list;
    std::vector<uint8_t> ofFormat;   // per format-use entry
    std::vector<WLook> looks;        // per format-use entry
    std::vector<uint16_t> formatOf;  // per format-use entry: its FORMAT number
    uint32_t palette[kPaletteSize] = {};
    bool paletteMade = false;
};
Fonts g_fonts;

// The host's colours of the palette's 16 entries, as RGB.
void PaletteMake() {
    if (g_fonts.paletteMade) return;
    for (uint16_t i = 0; i < kPaletteSize; ++i) {
        uint32_t ref = Host(1182, {ForeignColourHost(static_cast<uint16_t>(i + kPaletteFirst))});
        // The host answers 0x00BBGGRR.
        g_fonts.palette[i] = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    }
    g_fonts.paletteMade = true;
}

uint16_t NearestColour(uint8_t hostColour) {
    PaletteMake();
    uint32_t ref = Host(1182, {hostColour});
    int r = static_cast<int>(ref & 0xFF), g = static_cast<int>((ref >> 8) & 0xFF), b = static_cast<int>((ref >> 16) & 0xFF);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < kPaletteSize; ++i) {
        uint32_t p = g_fonts.palette[i];
        int d = std::abs(r - static_cast<int>(p >> 16)) + std::abs(g - static_cast<int>((p >> 8) & 0xFF)) +
                std::abs(b - static_cast<int>(p & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint16_t>(best + kPaletteFirst);
}

constexpr uint8_t kPatterns[64] = {0,  1,  0,  14, 14, 14, 14, 14, 14, 6,  12, 13, 7,  13, 13, 11,
                                   11, 10, 16, 10, 9,  15, 9,  9,  15, 2,  2,  3,  4,  17, 17, 18,
                                   18, 18, 18, 4,  9,  16, 16, 9,  16, 16, 16, 10, 9,  16, 10, 16,
                                   9,  5,  10, 2,  9,  12, 7,  8,  13, 10, 9,  9,  5,  6,  11, 12};
constexpr uint8_t kLines[10] = {0, 1, 6, 5, 7, 4, 4, 3, 4, 7};

uint16_t BorderColour(uint16_t code) {
    uint32_t ref = Host(1181, {static_cast<uint16_t>(code & 15)});
    // The nearest palette entry of the RGB the host paints the code in.
    PaletteMake();
    int r = static_cast<int>(ref & 0xFF), g = static_cast<int>((ref >> 8) & 0xFF), b = static_cast<int>((ref >> 16) & 0xFF);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < kPaletteSize; ++i) {
        uint32_t p = g_fonts.palette[i];
        int dist = std::abs(r - static_cast<int>(p >> 16)) + std::abs(g - static_cast<int>((p >> 8) & 0xFF)) +
                   std::abs(b - static_cast<int>(p & 0xFF));
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
    }
    return static_cast<uint16_t>(best + kPaletteFirst);
}

// Alignment, borders and pattern of a style record, as an XF has them.
WLook LookOf(const uint8_t* st) {
    auto word = [&](int at) { return static_cast<uint16_t>(st[at] | (st[at + 1] << 8)); };
    WLook l;
    uint16_t w4 = word(4), w6 = word(6), w8 = word(8), w10 = word(10);
    unsigned h = (w4 >> 10) & 7;
    if (h > 5) h = 0;
    static const uint8_t kHorizontal[6] = {0, 1, 3, 2, 0, 2};
    unsigned horizontal = kHorizontal[h];
    if ((h == 3 || h == 5) && (w6 & 0x08)) horizontal = 6;
    static const uint8_t kVertical[4] = {2, 1, 0, 2};
    unsigned vertical = kVertical[(w4 >> 8) & 3];
    l.align = static_cast<uint16_t>(horizontal | ((w6 & 1) ? 0x08 : 0) | (vertical << 4));
    if ((w6 & 1) || (w6 & 0x08) || h != 0) l.used |= 1u << 12;
    unsigned top = (w10 & 15), left = (w10 >> 8) & 15, bottom = (w8 >> 10) & 15, right = (w10 >> 4) & 15;
    auto line = [](unsigned v) { return v > 9 ? 0u : kLines[v]; };
    uint32_t b = 0;
    if (line(top)) b |= line(top) | (static_cast<uint32_t>(BorderColour((w6 >> 10) & 31)) << 3);
    if (line(left)) b |= (line(left) << 8) | (static_cast<uint32_t>(BorderColour((w8 >> 5) & 31)) << 11);
    if (line(bottom)) b |= (line(bottom) << 16) | (static_cast<uint32_t>(BorderColour((w6 >> 5) & 31)) << 19);
    if (line(right)) b |= (line(right) << 24) | (static_cast<uint32_t>(BorderColour(w8 & 31)) << 27);
    l.borders = b;
    if (b) l.used |= 1u << 13;
    if (st[4] != 0) {
        unsigned pattern = kPatterns[(w4 >> 2) & 63];
        unsigned fore = (w4 & 2) ? NearestColour(st[2]) : 24;
        unsigned back = (w4 & 1) ? NearestColour(st[3]) : 25;
        uint8_t native = st[4];
        if (native <= 3 || (native >= 8 && native <= 11)) {
            unsigned f = back == 25 ? 24 : back;
            unsigned bk = fore == 24 ? 25 : fore;
            fore = f;
            back = bk;
            pattern = fore != 24 ? 1 : 0;
        }
        l.pattern = static_cast<uint16_t>(pattern | (fore << 6) | (back << 11));
        l.used |= 1u << 14;
    }
    return l;
}

WLook g_look;
uint8_t g_currency = 0;

WFont FontOfWord(uint32_t word) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    std::memset(d + kDataNote, 0, 64);
    Host(443, {W().abs, Lo(word), Hi(word), Lo(far), Hi(far)});
    uint8_t style[kStyleBytes];
    std::memcpy(style, d + kDataNote, kStyleBytes);
    const uint8_t* font = d + kDataNote + kStyleBytes;
    WFont f;
    int16_t points = static_cast<int16_t>(font[0] | (font[1] << 8));
    if (points > 0 && points < 410) f.twips = static_cast<uint16_t>(points * 20);
    uint8_t styles = font[12];
    if (styles & 0x01) f.options |= 0x01;
    if (styles & 0x02) f.options |= 0x02;
    if (styles & 0x04) f.options |= 0x04;
    if (styles & 0x10) f.options |= 0x10;
    if (styles & 0x20) f.options |= 0x20;
    if ((font[9] & 1) && font[16] != 0xFF) f.colour = NearestColour(font[16]);
    const char* face = reinterpret_cast<const char*>(font + 17);
    size_t n = strnlen(face, 31);
    if (n) f.face = ToWindows(std::string(face, n));
    // The look after the font: its colours go through the same buffer.
    g_look = LookOf(style);
    g_currency = style[12];
    return f;
}

// The FONT number of a font list position: the format has no font 4.
uint8_t FontNumber(size_t position) { return static_cast<uint8_t>(position >= 4 ? position + 1 : position); }

struct Cache {
    bool valid = false;
    FormatUse key;
    uint16_t xf = kXfFirst;
};
Cache g_cache;

// The number-format word an attribute word shows: its low 14 bits, with
// the sheet's default in place of "default".
uint16_t FormatWordOf(uint32_t word) {
    uint16_t f = static_cast<uint16_t>(word & 0x37F);
    if ((f & 0x7F) == 0x7F) f = static_cast<uint16_t>((W().defaultWord & 0x37F) | (f & 0x80));
    return static_cast<uint16_t>(f & 0x37F);
}

// The FORMAT number of a format word with its cells' currency.
uint16_t FormatNumberOf(uint32_t word, uint8_t currency) {
    NumberFormat f;
    f.word = static_cast<uint16_t>(FormatWordOf(word) & ~0x80u);
    // Only a currency format shows its currency.
    const uint16_t shown = static_cast<uint16_t>(f.word & 0x7F);
    f.currency = shown >= 0x20 && shown < 0x30 ? currency : 0;
    auto& list = W().numberFormats;
    auto it = std::find(list.begin(), list.end(), f);
    if (it != list.end()) return static_cast<uint16_t>(it - list.begin());
    list.push_back(f);
    return static_cast<uint16_t>(list.size() - 1);
}

// Translator texts of the number-format texts the writer builds.
constexpr uint16_t kTextSection = 527, kTextQuote = 528;
constexpr uint16_t kTextTimeSamples = 550, kTextTimeFormats = 574, kTimePairs = 10;
constexpr uint16_t kTextDateSamples = 561, kTextDateFormats = 585, kDatePairs = 11;
constexpr uint16_t kTextRed = 597, kTextOpen = 598, kTextClose = 599, kTextCloseRoom = 600, kTextMinus = 601,
                   kTextGeneral = 602, kTextDigit = 603, kTextFixed2 = 604, kTextComma = 605, kTextComma2 = 606,
                   kTextPercent = 615, kTextPercent2 = 616, kTextScientific2 = 617, kTextScientific = 631,
                   kTextDecimals = 632, kTextDecimalStart = 633, kTextHidden = 635;
// What the dates and times are shown at: 31 December 1993 and 23:59:59.
constexpr double kDateSample = 34334.0;
constexpr double kTimeSample = 99998843.0 / 100000000.0;
constexpr uint16_t kSampleWidth = 35;
// The country settings' bytes the texts use.
constexpr uint32_t kIntlBytes = 38, kIntlNegative = 4;
constexpr uint16_t kFlagRed = 0x100, kFlagParentheses = 0x200;

std::string Text(uint16_t number) { return XlatorText(number); }

std::string Repeated(uint16_t number, unsigned count) {
    std::string piece = Text(number), out;
    for (unsigned i = 0; i < count; ++i) out += piece;
    return out;
}

// What the program shows of a value in a format word, as it would show it
// in a cell 35 characters wide.
std::string HostShows(double value, uint16_t word, uint8_t currency) {
    uint8_t* d = DataBytes();
    AddinFar number = DataFar() + kDataNumber;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) d[kDataNumber + i] = static_cast<uint8_t>(bits >> (8 * i));
    Host(910, {Lo(number), Hi(number)});
    AddinFar out = DataFar() + kDataText;
    d[kDataText] = 0;
    uint32_t n = Host(412, {0, currency, word, 0, kSampleWidth, Lo(out), Hi(out), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    if (n > kSampleWidth) n = kSampleWidth;
    return std::string(reinterpret_cast<const char*>(d + kDataText), strnlen(reinterpret_cast<const char*>(d + kDataText), n));
}

// The other program's text of a date or time format: the program's own
// sample of it found among the pairs, or, for a sample with a four-digit
// year, the two-digit one.
std::string SampleFormat(double value, uint16_t word, uint16_t samples, uint16_t formats, uint16_t pairs) {
    std::string shown = HostShows(value, word, 0);
    auto lookUp = [&](const std::string& sample, std::string* text) {
        for (uint16_t i = 0; i < pairs; ++i) {
            if (Text(static_cast<uint16_t>(samples + i)) != sample) continue;
            *text = Text(static_cast<uint16_t>(formats + i));
            return true;
        }
        return false;
    };
    std::string text;
    if (lookUp(shown, &text)) return text;
    const size_t year = shown.find("1993");
    if (shown.size() < 4 || year == std::string::npos) return std::string();
    shown.replace(year, 4, "93");
    if (lookUp(shown, &text)) return text;
    return "dd-mmm-yy";
}

// Whether the country shows negative numbers in parentheses.
bool NegativeInParentheses() {
    uint8_t* d = DataBytes();
    std::memset(d + kDataNote, 0, kIntlBytes);
    AddinFar far = DataFar() + kDataNote;
    Host(408, {Lo(far), Hi(far)});
    return d[kDataNote + kIntlNegative] == 0;
}

// The symbol of a currency and whether it goes first, as the program
// shows them: what stands beside the 1 it shows of one unit of that
// currency. The country's own currency string is not always the one the
// program shows, and the other currencies have symbols too.
bool CurrencySymbol(uint8_t currency, std::string* symbol, bool* first) {
    const std::string one = HostShows(1.0, 0x20, currency);
    const size_t at = one.find('1');
    if (at == std::string::npos || one.find('1', at + 1) != std::string::npos) return false;
    *first = at > 0;
    *symbol = *first ? one.substr(0, at) : one.substr(at + 1);
    return !symbol->empty() && symbol->find('"') == std::string::npos;
}

// The format text of a number-format word and the currency of its cells.
std::string FormatText(const NumberFormat& entry) {
    uint16_t f = entry.word;
    if ((f & 0x7F) == 0x7F) f = static_cast<uint16_t>((W().defaultWord & 0x37F) | (f & 0x80));
    const unsigned code = f & 0x7F;
    const bool red = (f & kFlagRed) != 0;
    const bool parens = (f & kFlagParentheses) != 0;
    const uint16_t plain = static_cast<uint16_t>(f & ~kFlagParentheses);
    auto enclosed = [&](const std::string& text) { return parens ? Text(kTextOpen) + text + Text(kTextClose) : text; };
    switch (code) {
    case 0x72: case 0x73: case 0x74: case 0x79: case 0x7A:
        return enclosed(SampleFormat(kDateSample, plain, kTextDateSamples, kTextDateFormats, kDatePairs));
    case 0x77: case 0x78: case 0x7B: case 0x7C:
        return enclosed(SampleFormat(kTimeSample, plain, kTextTimeSamples, kTextTimeFormats, kTimePairs));
    case 0x76: return Text(kTextHidden);
    default: break;
    }
    const unsigned type = (code >> 4) & 7;
    const unsigned d = code & 0x0F;
    const bool special = code >= 0x50;
    std::string body;
    bool currency = false, comma = false;
    if (special) {
        body = Text(kTextGeneral);
    } else {
        currency = type == 2;
        comma = type == 2 || type == 4;
        const std::string decimals = d == 0 ? std::string() : Text(kTextDecimals) + Repeated(kTextDigit, d - 1 > 15 ? 15 : d - 1);
        const std::string lead = d >= 1 ? Text(kTextDecimalStart) + (d >= 3 ? Repeated(kTextDigit, d - 1 > 14 ? 14 : d - 1) : std::string())
                                        : std::string();
        switch (type) {
        case 0: body = d == 2 ? Text(kTextFixed2) : Text(kTextDigit) + decimals; break;
        case 1: body = d == 2 ? Text(kTextScientific2) : lead + Text(kTextScientific); break;
        case 2: case 4: body = d == 2 ? Text(kTextComma2) : Text(kTextComma) + decimals; break;
        case 3: body = d == 2 ? Text(kTextPercent2) : lead + Text(kTextPercent); break;
        default: body = Text(kTextGeneral); break;
        }
    }
    std::string symbol;
    bool first = true;
    if (currency && CurrencySymbol(entry.currency, &symbol, &first)) {
        symbol = Text(kTextQuote) + ToWindows(symbol) + Text(kTextQuote);
        body = first ? symbol + body : body + symbol;
    }
    const bool rule = comma && NegativeInParentheses();
    std::string out = parens ? Text(kTextOpen) : std::string();
    out += body;
    if (rule && !parens) out += Text(kTextCloseRoom);
    if (parens) out += Text(kTextClose);
    if (red || parens || rule) {
        out += Text(kTextSection);
        if (red) out += Text(kTextRed);
        if (parens) out += Text(kTextOpen);
        out += rule ? Text(kTextOpen) : Text(kTextMinus);
        out += body;
        if (rule) out += Text(kTextClose);
        if (parens) out += Text(kTextClose);
    }
    return out;
}

uint16_t Alignment(const FormatUse& u) {
    if (!u.prefixFlag) return 0;
    switch (u.prefix) {
    case '"': return 3;
    case '\\': return 4;
    case '^': return 2;
    default: return 0;
    }
}

}  // namespace

uint32_t PaletteNearestRgb(uint8_t hostColour) {
    uint16_t index = NearestColour(hostColour);
    uint32_t rgb = g_fonts.palette[index - kPaletteFirst];
    // As the records hold it: red, green, blue, 0.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

void FormatsBegin() {
    WriteState& w = W();
    g_fonts.paletteMade = false;
    w.formats.clear();
    w.numberFormats.clear();
    g_cache = Cache{};
    FormatUse def;
    def.word = kDefaultWord;
    w.formats.push_back(def);
    // The file's named styles: each a style XF of its own.
    w.styles.clear();
    for (uint16_t n = 1; n <= kNamedStyles; ++n) {
        std::string name = PropertyTextGet(kStyleName, static_cast<uint16_t>(kCatStyle | n));
        // The name without the number the program puts in front.
        const size_t colon = name.find(':');
        if (colon != std::string::npos && colon <= 2) name.erase(0, colon + 1);
        if (name.empty()) continue;
        w.styles.push_back({n, ToWindows(name)});
        FormatUse style;
        style.word = kDefaultWord | (static_cast<uint32_t>(n) << kWordStyleShift) | kWordStyleSet;
        style.styleFlag = 1;
        w.formats.push_back(style);
    }
}

void FormatsCollect(const WCell& cell) {
    FormatUse u;
    u.word = cell.word;
    if (cell.kind == 1 && cell.prefix && cell.prefix != '\'') {
        u.prefixFlag = 1;
        u.prefix = cell.prefix;
    }
    // Neighbouring cells mostly share their format: one entry for a run.
    auto& f = W().formats;
    if (!(f.back() == u)) f.push_back(u);
}

void FormatsEnd() {
    auto& f = W().formats;
    // The default entry stays first.
    std::sort(f.begin() + 1, f.end());
    f.erase(std::unique(f.begin() + 1, f.end()), f.end());
    FormatUse def;
    def.word = kDefaultWord;
    auto dup = std::find(f.begin() + 1, f.end(), def);
    if (dup != f.end()) f.erase(dup);
    // The fonts, the default entry's first, and the number formats.
    g_fonts.list.clear();
    g_fonts.ofFormat.clear();
    g_fonts.looks.clear();
    g_fonts.formatOf.clear();
    for (const FormatUse& u : f) {
        WFont font = FontOfWord(u.word);
        g_fonts.looks.push_back(g_look);
        g_fonts.formatOf.push_back(FormatNumberOf(u.word, g_currency));
        auto it = std::find(g_fonts.list.begin(), g_fonts.list.end(), font);
        size_t at = static_cast<size_t>(it - g_fonts.list.begin());
        if (it == g_fonts.list.end()) g_fonts.list.push_back(font);
        g_fonts.ofFormat.push_back(FontNumber(at));
    }
}

uint16_t Find(const FormatUse& key) {
    if (g_cache.valid && g_cache.key == key) return g_cache.xf;
    const auto& f = W().formats;
    uint16_t xf = kXfFirst;
    if (!(key == f[0])) {
        auto it = std::lower_bound(f.begin() + 1, f.end(), key);
        xf = it != f.end() && *it == key ? static_cast<uint16_t>(kXfFirst + (it - f.begin())) : kXfFirst;
    }
    g_cache.valid = true;
    g_cache.key = key;
    g_cache.xf = xf;
    return xf;
}

uint16_t CellXf(const WCell& cell) {
    FormatUse u;
    u.word = cell.word;
    if (cell.kind == 1 && cell.prefix && cell.prefix != '\'') {
        u.prefixFlag = 1;
        u.prefix = cell.prefix;
    }
    return Find(u);
}

uint16_t WordXf(uint32_t word) {
    FormatUse u;
    u.word = word;
    return Find(u);
}

Err FontsWrite() {
    for (const WFont& f : g_fonts.list) {
        BodyOut b;
        b.U16(f.twips);
        b.U16(f.options);
        b.U16(f.colour);
        b.Text8(f.face);
        if (Err e = Put(kFontRecord, b)) return e;
    }
    return kOk;
}

Err NumberFormatsWrite() {
    BodyOut count;
    count.U16(0);
    if (Err e = Put(kBuiltinFmtCount, count)) return e;
    for (const NumberFormat& f : W().numberFormats) {
        BodyOut b;
        b.U16(0);
        b.Text8(FormatText(f));
        if (Err e = Put(kFormatRecord, b)) return e;
    }
    return kOk;
}

namespace {

Err Xf(uint8_t font, uint8_t format, uint16_t protection, uint16_t align, uint16_t pattern, uint32_t borders = 0) {
    BodyOut b;
    b.U8(font);
    b.U8(format);
    b.U16(protection);
    b.U16(align);
    b.U16(pattern);
    b.U32(borders);
    return Put(kXfRecord, b);
}

}  // namespace

Err XfsWrite() {
    WriteState& w = W();
    const auto& f = w.formats;
    // XF 0: the default entry as the Normal style.
    uint8_t defaultFormat = static_cast<uint8_t>(g_fonts.formatOf.empty() ? 0 : g_fonts.formatOf[0]);
    if (Err e = Xf(0, defaultFormat, static_cast<uint16_t>(0x0001 | 0x0004 | (kParentNone << 4)), 0x0020,
                   kPatternAutomatic))
        return e;
    // XFs 1-14: the fixed style formats.
    for (int i = 1; i < 15; ++i) {
        uint16_t used = static_cast<uint16_t>((1u << 10) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15));
        if (Err e = Xf(0, 0, static_cast<uint16_t>(0x0001 | 0x0004 | (kParentNone << 4)),
                       static_cast<uint16_t>(0x0020 | used), kPatternAutomatic))
            return e;
    }
    uint16_t sheetFormat = static_cast<uint16_t>(w.defaultWord & 0x37F);
    // The style XF of each named style, by its number.
    uint16_t styleXf[kNamedStyles + 1] = {};
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].styleFlag) styleXf[StyleOfWord(f[i].word)] = static_cast<uint16_t>(kXfFirst + i);
    for (size_t i = 0; i < f.size(); ++i) {
        const FormatUse& u = f[i];
        uint8_t font = i < g_fonts.ofFormat.size() ? g_fonts.ofFormat[i] : 0;
        uint16_t format = i < g_fonts.formatOf.size() ? g_fonts.formatOf[i] : 0;
        const WLook look = i < g_fonts.looks.size() ? g_fonts.looks[i] : WLook{};
        if (u.styleFlag) {
            // A named style: locked, every attribute its own.
            if (Err e = Xf(font, static_cast<uint8_t>(format), static_cast<uint16_t>(0x0001 | 0x0004 | (kParentNone << 4)),
                           look.align, look.pattern, look.borders))
                return e;
            continue;
        }
        const uint16_t parent = styleXf[StyleOfWord(u.word)];
        uint16_t protection = static_cast<uint16_t>(((u.word & 0x80) ? 1 : 0) | (parent << 4));
        // A label's prefix gives its alignment; otherwise the style's.
        uint16_t align = u.prefixFlag ? static_cast<uint16_t>(Alignment(u) | (look.align & ~7u)) : look.align;
        uint16_t used = look.used;
        if (parent == 0) {
            if ((u.word & 0x37F) != sheetFormat && (u.word & 0x7F) != 0x7F) used |= 1u << 10;
            if (u.prefixFlag && u.prefix != w.defaultPrefix) used |= 1u << 12;
            if (font != 0) used |= 1u << 11;
        } else {
            // What the cell has of its own beyond its style: the lines.
            used = static_cast<uint16_t>(used & (1u << 13));
        }
        if (Err e = Xf(font, static_cast<uint8_t>(format), protection, static_cast<uint16_t>(align | used), look.pattern,
                       look.borders))
            return e;
    }
    return kOk;
}

Err StylesWrite() {
    BodyOut b;
    b.U16(0x8000);
    b.U8(0);
    b.U8(0xFF);
    if (Err e = Put(kStyleRecord, b)) return e;
    // Each named style as a user style of its name, for its style XF.
    const auto& f = W().formats;
    for (size_t i = 0; i < f.size(); ++i) {
        if (!f[i].styleFlag) continue;
        const uint16_t n = StyleOfWord(f[i].word);
        for (const NamedStyle& style : W().styles) {
            if (style.number != n) continue;
            const uint16_t xf = static_cast<uint16_t>((kXfFirst + i) & 0xFFF);
            // The names the format's own comma, currency and percent styles
            // have here go as those built-in styles.
            uint8_t builtIn = 0;
            for (uint16_t k = 0; k < 3; ++k) {
                const char* text = XlatorText(static_cast<uint16_t>(kTextStyleComma + k));
                if (text && style.name == text) builtIn = static_cast<uint8_t>(kBuiltInComma + k);
            }
            BodyOut u;
            if (builtIn) {
                u.U16(static_cast<uint16_t>(xf | 0x8000));
                u.U8(builtIn);
                u.U8(0xFF);
            } else {
                u.U16(xf);
                u.Text8(style.name);
            }
            if (Err e = Put(kStyleRecord, u)) return e;
        }
    }
    return kOk;
}

Err PaletteWrite() {
    PaletteMake();
    BodyOut b;
    b.U16(kPaletteSize);
    for (uint32_t rgb : g_fonts.palette) {
        b.U8(rgb >> 16);
        b.U8(rgb >> 8);
        b.U8(rgb);
        b.U8(0);
    }
    return Put(kPaletteRecord, b);
}

}  // namespace xl
