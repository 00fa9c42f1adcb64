/*
 * Converts lengths to and from text, writes formatted text and boxes to the panel, and asks the
 * user for texts, ranges, keys and graphic names. A prompt is packed into a request block, sent
 * through FmtHostRequest, and its result is read from the answer block that comes back, with null
 * taken as no answer. Two values outlast a call: the unit setting, which parsing a length can
 * change and writing one obeys, and the text collected from panel output. The graphic prompt is
 * built on the text prompt, then checks and looks up the name typed.
 */
#include "print/fmtprompts.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "frame/panel/classicgrid.h"
#include "model/attrs/fonttable.h"
#include "model/numbers/intl.h"
#include "print/graphics.h"
#include "print/hostchannel.h"

namespace {

// Stands for a result outside the signed 16-bit range, and for a division by zero.
constexpr int kTooLarge = 0x7FFF;
// The unit for lengths typed without one. A length typed with a unit changes it, so later lengths
// are read and written in that unit.
bool g_metric = false;
// Gathers what Emit writes, restarted by each FmtPanelPrintf call. Box lines go straight to the
// panel and do not appear here.
std::string g_panelLast;

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// ---- prompts through the host channel ----

// A pooled copy of a text, so that the request can name it by far address.
class FarText {
public:
    explicit FarText(const char* text) {
        // A null or empty text takes no memory, and Far() then answers 0, as it also does when the
        // allocation fails.
        if (text == nullptr || *text == 0) return;
        n_ = static_cast<uint32_t>(std::strlen(text)) + 1;
        p_ = static_cast<char*>(MemAlloc(n_));
        if (p_ != nullptr) std::memcpy(p_, text, n_);
    }
    ~FarText() {
        if (p_ != nullptr) MemFree(p_, n_);
    }
    // The object owns its block; a copy would free the same memory a second time.
    FarText(const FarText&) = delete;
    FarText& operator=(const FarText&) = delete;
    uint32_t Far() const { return p_ != nullptr ? MemFarOf(p_) : 0; }

private:
    char* p_ = nullptr;
    uint32_t n_ = 0;
};

// A corner takes four bytes: the row as a word, then the sheet, then the column.
void PutCorner(uint8_t* p, uint16_t row, uint8_t sheet, uint8_t column) {
    MemWr16(p, row);
    p[2] = sheet;
    p[3] = column;
}

// Builds and sends a text or range request: its kind at 0, the prompt's far address at 10, and
// from 18 on either the longest text wanted or the two corners of the default range.
const uint8_t* Ask(uint16_t request, const char* prompt, const RangeRect* range, uint16_t maximum) {
    uint8_t block[kFmtHostRequestBytes] = {};
    MemWr16(block, request);
    // Must stay a named local: its memory is freed when this function returns, and the block holds
    // only its address while the request runs.
    FarText text(prompt);
    MemWr32(block + 10, text.Far());
    if (request == kFmtHostText) MemWr16(block + 18, maximum);
    if (request == kFmtHostRange) {
        if (range != nullptr && !RangeRectIsNone(*range)) {
            PutCorner(block + 18, range->startRow, range->startSheet, range->startColumn);
            PutCorner(block + 22, range->endRow, range->endSheet, range->endColumn);
        } else {
            // All bits set in both corners marks a request without a default range.
            PutCorner(block + 18, 0xFFFF, 0xFF, 0xFF);
            PutCorner(block + 22, 0xFFFF, 0xFF, 0xFF);
        }
    }
    return FmtHostRequest(block);
}

// The start row is bounded as well, since it may not pass the end row.
bool RangeUsable(const RangeRect& r) {
    return !RangeRectIsNone(r) && r.startColumn <= r.endColumn && r.startRow <= r.endRow &&
           r.startSheet <= r.endSheet && r.endRow <= 8191;
}

bool SameName(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // Both names must end together, so "PIE" does not match "PIE2".
    return *a == 0 && *b == 0;
}

// The file part of a path without its extension.
std::string BaseName(const char* path) {
    std::string s = path != nullptr ? path : "";
    size_t slash = s.find_last_of("\\/:");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    // The first dot ends the name, so "A.B.C" gives "A". Cutting the directories off beforehand
    // keeps a dot in one of them from counting.
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return s;
}

// ---- panel output ----

void Emit(const char* text) {
    PanelTextWrite(text);
    g_panelLast += text;
}
void EmitChar(char c) {
    const char t[2] = {c, 0};
    Emit(t);
}

}  // namespace

// ---- lengths ----

int FmtMulDivHalfDown(int a, int b, int c) {
    if (c == 0) return kTooLarge;
    // The product is taken in 64 bits, since two int factors can pass 32.
    int64_t n = int64_t{a} * b;
    int64_t d = c;
    // The sign moves to the numerator, because the rounding below expects a positive divisor.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t q = n / d, r = n % d;
    // C++ division truncates toward zero. This turns it into a floor with a remainder from 0 to d
    // - 1, so one test serves both signs.
    if (r < 0) {
        --q;
        r += d;
    }
    // An exact half stays at the floor: 5 / 2 gives 2, and -5 / 2 gives -3.
    if (2 * r > d) ++q;
    if (q < -32768 || q > 32767) return kTooLarge;
    return static_cast<int>(q);
}

bool FmtUnitMetric() { return g_metric; }
void FmtUnitMetricSet(bool metric) { g_metric = metric; }

// Reads leading digits and stops at the first other character; null or a text without digits gives
// 0. The bound in the loop allows at most 999,999,999, which fits an int.
int FmtParseInt(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    int v = 0;
    while (std::isdigit(static_cast<unsigned char>(*text)) && v < 100000000) v = v * 10 + (*text++ - '0');
    return v;
}

// Answers thousandths of an inch, -1 for a bad unit, or kTooLarge. The digits are held as value /
// divisor, so "1.25" is 125 / 100 and gives 1250 in inches. An empty text gives 0, not -1.
int FmtMeasureParse(const char* text) {
    if (text == nullptr) return -1;
    int32_t value = 0, divisor = 1;
    bool fraction = false;
    const char* p = text;
    for (; *p != 0; ++p) {
        if (*p == '.' || *p == ',') {
            fraction = true;
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            // Digits beyond three decimals, or after value has reached 3200, are skipped without
            // ending the number. This keeps value at or below 31,999.
            if (divisor < 1000 && value < 3200) {
                value = value * 10 + (*p - '0');
                if (fraction) divisor *= 10;
            }
        } else {
            break;
        }
    }
    while (*p == ' ') ++p;
    bool metric = g_metric;
    if (*p != 0) {
        const char* after = p + 2;
        // A single character is no unit. The test must come before the loop below, which would
        // otherwise read past the terminator.
        if (p[1] == 0) return -1;
        while (*after == ' ') ++after;
        if (*after != 0) return -1;
        const int a = Lower(p[0]), b = Lower(p[1]);
        if (a == 'i' && b == 'n') {
            metric = false;
        } else if (a == 'm' && b == 'm') {
            metric = true;
        } else if (a == 'c' && b == 'm') {
            metric = true;
            // Centimetres become millimetres by a larger value or, where value is already high, a
            // smaller divisor. "2.5cm" goes from 25 / 10 to 250 / 10, that is 25 mm.
            if (value < 3200) value *= 10;
            else if (divisor == 1) return -1;
            else divisor /= 10;
        } else {
            return -1;
        }
        // Reached only with a known unit, so a text refused for its unit leaves the setting alone.
        // A length found too large further down has already changed it.
        g_metric = metric;
    }
    if (!metric) {
        const int64_t whole = int64_t{value} * 1000 / divisor;
        if (whole > 32767) return kTooLarge;
        return FmtMulDivHalfDown(value, 1000, divisor);
    }
    if (int64_t{value} * 10 / divisor > 32767) return kTooLarge;
    // Metric lengths are rounded to tenths of a millimetre first, then converted: 25 mm is 250
    // tenths, and 250 * 10000 / 2540 gives 984.
    const int tenths = FmtMulDivHalfDown(value, 10, divisor);
    // 8300 tenths convert to 32,677, so what passes here stays within the 16-bit range.
    if (tenths > 8300) return kTooLarge;
    return FmtMulDivHalfDown(tenths, 10000, 2540);
}

// Writes in the current unit: whole millimetres when metric, so 984 becomes "25mm", else inches
// with up to three decimals. The buffer must hold 16 bytes.
char* FmtLengthText(int length, char* buffer, bool withUnit) {
    if (buffer == nullptr) return buffer;
    if (g_metric) {
        std::snprintf(buffer, 16, "%d%s", FmtMulDivHalfDown(length, 254, 10000), withUnit ? "mm" : "");
        return buffer;
    }
    const char separator = IntlBlockCur.decimal != 0 ? IntlBlockCur.decimal : '.';
    const bool negative = length < 0;
    // Widened before the sign changes, so that the lowest int has a positive counterpart.
    const int64_t magnitude = negative ? -static_cast<int64_t>(length) : length;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%s%lld%c%03lld", negative ? "-" : "",
                  static_cast<long long>(magnitude / 1000), separator, static_cast<long long>(magnitude % 1000));
    // Trailing zeros go first, then a separator left bare: "1.500" becomes "1.5" and "2.000"
    // becomes "2". The separator stops the loop before it can reach zeros of the whole part.
    size_t n = std::strlen(digits);
    while (n > 0 && digits[n - 1] == '0') --n;
    if (n > 0 && digits[n - 1] == separator) --n;
    digits[n] = 0;
    // The caller's buffer holds 16 bytes: the text and its unit always fit.
    std::snprintf(buffer, 16, "%.13s%s", digits, withUnit ? "in" : "");
    return buffer;
}

// ---- panel output ----

int FmtPanelChar(const char* text) {
    // Writes one unit of the text and answers how many bytes it took, so the caller can step on; 0
    // means the text has ended.
    if (text == nullptr || *text == 0) return 0;
    const auto b = static_cast<unsigned char>(*text);
    // Bytes 16 to 23 open a unit of three bytes, and other bytes below 32 one of two. A unit goes
    // out in a single write so that its bytes stay together.
    if (b >= 16 && b <= 23) {
        // A unit cut short by the end of the text is not written. The answer covers the bytes
        // left, which puts the caller on the terminator.
        if (text[1] == 0 || text[2] == 0) return static_cast<int>(std::strlen(text));
        std::string unit(text, 3);
        Emit(unit.c_str());
        return 3;
    }
    if (b >= 32) {
        EmitChar(static_cast<char>(b));
        return 1;
    }
    if (text[1] == 0) return 1;
    std::string unit(text, 2);
    Emit(unit.c_str());
    return 2;
}

// Each argument fills one entry of args, whatever its type. Directives take entries in order, and
// those past count read as 0.
void FmtPanelPrintf(const char* format, const uintptr_t* args, int count) {
    g_panelLast.clear();
    if (format == nullptr) return;
    int next = 0;
    auto arg = [&]() -> uintptr_t { return next < count && args != nullptr ? args[next++] : 0; };
    int line = 0;
    for (const char* p = format; *p != 0; ++p) {
        if (*p == '\n') {
            ++line;
            // A line break moves to column 0 of the next line, counted from 0 or from the line
            // last set by an '@' directive.
            PanelTextGoto(0, line);
            g_panelLast += '\n';
            continue;
        }
        if (*p != '%') {
            // One less than the bytes taken, because the loop's own ++p adds the last.
            p += FmtPanelChar(p) - 1;
            continue;
        }
        bool ellipsis = false, back = false, dots = false, noZero = false, far = false, second = false;
        int width = 0, width2 = 0;
        char letter = 0;
        // Flags, width and second number may come in any order; the first character that is none
        // of these is the directive. A '*' takes its number from the arguments, and digits after
        // '.' go to the second number.
        for (++p; *p != 0; ++p) {
            const char c = *p;
            if (c == '~') ellipsis = true;
            else if (c == '-') back = true;
            else if (c == '_') dots = true;
            else if (c == 'z') noZero = true;
            else if (c == 'f') far = true;
            else if (c == '.') second = true;
            else if (c == '*') (second ? width2 : width) = static_cast<int>(arg());
            else if (std::isdigit(static_cast<unsigned char>(c))) (second ? width2 : width) = (second ? width2 : width) * 10 + (c - '0');
            else {
                letter = c;
                break;
            }
        }
        // The format ended inside a directive, so there is nothing more to write.
        if (letter == 0) break;
        (void)back;
        char number[24];
        switch (letter) {
        case 'c': EmitChar(static_cast<char>(arg())); break;
        case 'd':
        case 'u': {
            const uintptr_t v = arg();
            // Only the low 16 bits count: 0xFFFF prints as -1 with 'd' and as 65535 with 'u'.
            const int value = letter == 'd' ? static_cast<int16_t>(v) : static_cast<uint16_t>(v);
            if (noZero && value == 0) break;
            std::snprintf(number, sizeof number, "%d", value);
            Emit(number);
            break;
        }
        case 'l': {
            const auto v = static_cast<int32_t>(arg());
            // The character after 'l' belongs to the directive, so "%ld" does not print a 'd'.
            if (p[1] != 0) ++p;
            if (noZero && v == 0) break;
            std::snprintf(number, sizeof number, "%ld", static_cast<long>(v));
            Emit(number);
            break;
        }
        case 's': {
            const uintptr_t v = arg();
            // With 'f' the argument is a pointer to the text; without it, the low 16 bits are the
            // number of one of the module's texts.
            const char* text = far ? reinterpret_cast<const char*>(v) : FmtText(static_cast<int>(v & 0xFFFF));
            if (text == nullptr) text = "";
            const int n = static_cast<int>(std::strlen(text));
            // A text wider than the field is replaced whole by the three dots, not shortened.
            if (ellipsis && width > 0 && n > width) {
                Emit("...");
                break;
            }
            Emit(text);
            if (dots)
                for (int i = n; i < width; ++i) EmitChar('.');
            break;
        }
        case 'w': {
            const char c = static_cast<char>(arg());
            for (int i = 0; i < width; ++i) EmitChar(c);
            break;
        }
        case '$': {
            // The text whose number stands `width` words on, then past the
            // second number's words.
            int at = next + width;
            // Looks ahead without taking the argument; only the second number moves the position.
            // For "%2.3$" with next at 1, the text number comes from args[3] and next becomes 4.
            const int id = at < count && args != nullptr ? static_cast<int>(args[at] & 0xFFFF) : 0;
            Emit(FmtText(id));
            next += width2;
            break;
        }
        case '@':
            PanelTextGoto(width, width2);
            line = width2;
            break;
        case 'a': PanelTextAttributeSet(static_cast<uint16_t>(width)); break;
        case 'k': break;
        // An unknown letter prints as itself and takes no argument, which is how "%%" gives a
        // percent sign.
        default: EmitChar(letter); break;
        }
        width = width2 = 0;
    }
}

// The pointer holds only until more panel text is emitted, since that can move or clear the
// string.
const char* FmtPanelLast() { return g_panelLast.c_str(); }

void FmtPanelBoxLine(int column, int line, int width, const char* edges) {
    // edges gives the left end, the fill and the right end: "[-]" at width 5 writes "[---]". Below
    // width 2 there is no room for both ends, and nothing is written.
    if (edges == nullptr || std::strlen(edges) < 3 || width < 2) return;
    PanelTextGoto(column, line);
    std::string s(1, edges[0]);
    s.append(static_cast<size_t>(width - 2), edges[1]);
    s += edges[2];
    PanelTextWrite(s.c_str());
}

void FmtPanelBox(int column, int line, int width, int height, int flags, int attribute) {
    // Single and double box characters of the OEM set.
    static const char kSingle[3][4] = {"\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"};
    static const char kDouble[3][4] = {"\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"};
    // Bit 0 of flags chooses the double lines.
    const auto& set = (flags & 1) ? kDouble : kSingle;
    PanelTextAttributeSet(static_cast<uint16_t>(attribute));
    FmtPanelBoxLine(column, line, width, set[0]);
    // The sides fill the lines between the edges: height 4 puts them on line + 1 and line + 2, and
    // the bottom on line + 3. A height of 1 or less draws the top edge alone.
    for (int i = 1; i + 1 < height; ++i) FmtPanelBoxLine(column, line + i, width, set[1]);
    if (height > 1) FmtPanelBoxLine(column, line + height - 1, width, set[2]);
    PanelTextFinish();
}

// ---- prompts ----

int FmtPromptText(const char* prompt, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Cleared before asking, so the buffer holds an empty text when no answer comes. The result is
    // 0 then too, the same as for an empty entry.
    buffer[0] = 0;
    const uint8_t* answer = Ask(kFmtHostText, prompt, nullptr, static_cast<uint16_t>(size - 1));
    if (answer == nullptr) return 0;
    // The answer carries the far address of the text at 8. The loop below copies it in upper case
    // and stops at the buffer's size, even if the text is longer than was asked for.
    const char* text = static_cast<const char*>(MemNearOf(MemRd32(answer + 8)));
    int n = 0;
    if (text != nullptr)
        for (; text[n] != 0 && n < size - 1; ++n) buffer[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
    buffer[n] = 0;
    return n;
}

int FmtPromptRange(const char* prompt, const RangeRect* defaultRange, RangeRect* out) {
    const uint8_t* answer = Ask(kFmtHostRange, prompt, defaultRange, 0);
    // out keeps its old contents when there is no answer.
    if (answer == nullptr) return -2;
    RangeRect r;
    // The corners have the same four-byte form as in the request, but start at 12 and 16 here
    // instead of 18 and 22.
    r.startRow = MemRd16(answer + 12);
    r.startSheet = answer[14];
    r.startColumn = answer[15];
    r.endRow = MemRd16(answer + 16);
    r.endSheet = answer[18];
    r.endColumn = answer[19];
    if (out != nullptr) *out = r;
    return 0;
}

int FmtPromptRangeStrict(int flags, const char* prompt, const RangeRect* defaultRange, RangeRect* out) {
    bool first = true;
    for (;;) {
        RangeRect r;
        if (FmtPromptRange(prompt, defaultRange, &r) != 0) return -2;
        // With flag 2 the first answer is returned as it stands, usable or not. Without it the
        // prompt comes back until the range is usable or no answer arrives.
        if (((flags & 2) && first) || RangeUsable(r)) {
            if (out != nullptr) *out = r;
            return 0;
        }
        first = false;
    }
}

// Answers 0 to go on and -2 to stop.
int FmtConfirm(int textNumber) {
    uint8_t block[kFmtHostRequestBytes] = {};
    MemWr16(block, kFmtHostKey);
    FarText text(FmtText(textNumber));
    MemWr32(block + 10, text.Far());
    const uint8_t* answer = FmtHostRequest(block);
    // A nonzero first word in the answer counts as a refusal, like a missing answer.
    if (answer == nullptr || static_cast<int16_t>(MemRd16(answer)) != 0) return -2;
    const uint32_t key = MemRd32(answer + 8);
    // Only N refuses; any other key counts as consent.
    return (key == 'N' || key == 'n') ? -2 : 0;
}

// Answers the first graphic in list order whose name matches in any case, or null.
FmtGraphic* FmtGraphicFind(const char* name) {
    if (name == nullptr || *name == 0) return nullptr;
    for (void* p = FmtGraphicFirst(); !FmtGraphicListEnd(p); p = FmtGraphicNext(p)) {
        auto* g = static_cast<FmtGraphic*>(p);
        if (SameName(g->name, name)) return g;
    }
    return nullptr;
}

int FmtGraphicRangeByName(const char* name, RangeRecord* out) {
    const FmtGraphic* g = FmtGraphicFind(name);
    // Fails for a graphic with no drawn object yet, as for an unknown name. out may be null when
    // only the test is wanted.
    if (g == nullptr || g->object == nullptr) return 0;
    if (out != nullptr) *out = RangeRecordFromRect(DrawObjectCellRange(g->object));
    return 1;
}

// Answers 0 when the name belongs to an existing graphic, else 1. A name may carry its file in
// front, as in "<<SALES>>PIE".
int FmtGraphicNameValidate(const char* typed) {
    if (typed == nullptr) return 1;
    const char* name = typed;
    if (typed[0] == '<' && typed[1] == '<') {
        const char* end = std::strstr(typed + 2, ">>");
        if (end == nullptr) return 1;
        const std::string prefix(typed + 2, static_cast<size_t>(end - typed - 2));
        const FmtLayerRecord* layer = FmtLayerCurrent();
        if (layer == nullptr) return 1;
        const std::string current = BaseName(FileGetPath(static_cast<FileId>(layer->file)));
        // Only the current layer's file is accepted as prefix. Both sides are cut to their base
        // names, so directory and extension do not matter.
        if (!SameName(BaseName(prefix.c_str()).c_str(), current.c_str())) return 1;
        name = end + 2;
    }
    return FmtGraphicFind(name) != nullptr ? 0 : 1;
}

FmtGraphic* FmtPromptGraphicOrRange(const char* prompt, int) {
    for (;;) {
        char typed[kFmtHostTextMax + 1];
        // An empty entry or a missing answer is the way out of the loop; an unknown name asks
        // again.
        if (FmtPromptText(prompt, typed, sizeof typed) == 0) return nullptr;
        if (FmtGraphicNameValidate(typed) != 0) continue;
        // The check above only answers yes or no, so the file prefix is split off once more before
        // the lookup.
        const char* end = std::strstr(typed, ">>");
        return FmtGraphicFind(end != nullptr && typed[0] == '<' ? end + 2 : typed);
    }
}
