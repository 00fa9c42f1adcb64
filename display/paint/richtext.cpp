#include "display/paint/richtext.h"

#include <algorithm>
#include <cctype>

#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "model/attrs/fonttable.h"

namespace {

constexpr unsigned char kCommand = 1;        // first byte of a two-byte code
constexpr unsigned char kSequence = 30;      // 1, 30: an attribute sequence
constexpr unsigned char kCellLook = 31;      // 1, 31: back to the cell's look
// Bytes 16..23 start the three-byte characters of the multi-byte set.
bool ThreeByteLead(unsigned char c) { return c >= 16 && c <= 23; }

// Parses one item after the code 1, 30; answers the bytes used.
int SequenceItem(const unsigned char* p, int n, const TextRunLook& cell, TextRunLook* look) {
    int i = 0;
    bool minus = false;
    if (i < n && p[i] == '-') minus = true, ++i;
    int value = 1;
    bool digits = false;
    if (i < n && std::isdigit(p[i])) {
        value = 0;
        while (i < n && std::isdigit(p[i])) value = std::min(9999, value * 10 + (p[i++] - '0'));
        digits = true;
    }
    if (minus) value = -value;
    if (i >= n || p[i] < 33 || p[i] > 127) return i;
    unsigned char c = p[i++];
    if (c >= 0x40 && c <= 0x48) {
        look->font = std::clamp(digits ? value : c - 0x40, 0, 8);
        return i;
    }
    switch (c) {
        case 'b': look->bold = value != 0 || cell.bold; break;
        case 'i': look->italic = value != 0 || cell.italic; break;
        case 'c': look->colour = RichTextColour(value); break;
        case '_': look->underline = std::clamp(value, 0, 7); break;
        default: break;   // line breaks, sub- and superscript: one line here
    }
    return i;
}

bool SameLook(const TextRunLook& a, const TextRunLook& b) {
    return a.font == b.font && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.colour == b.colour;
}

}  // namespace

int RichTextColour(int code) {
    // Red, green, blue, cyan, yellow, magenta.
    static const int kColours[6] = {129, 68, 168, 70, 50, 124};
    return code >= 2 && code <= 7 ? kColours[code - 2] : -1;
}

bool RichTextHasCodes(const char* text, int n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n && p[i] != 0;) {
        if (ThreeByteLead(p[i])) {
            i += 3;
        } else if (p[i] < 32) {
            if (p[i] == kCommand && i + 1 < n && (p[i + 1] == kSequence || p[i + 1] == kCellLook)) return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

void RichTextSplit(const char* text, int n, const TextRunLook& cell, RichText* out) {
    out->length = 0;
    out->runs.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    TextRunLook look = cell;
    auto put = [&](const unsigned char* bytes, int count) {
        if (out->length + count > kNumTextMax) return;
        if (out->runs.empty() || !SameLook(out->runs.back().look, look)) out->runs.push_back(TextRun{out->length, 0, look});
        std::copy(bytes, bytes + count, out->bytes + out->length);
        out->length += count;
        out->runs.back().length += count;
    };
    for (int i = 0; i < n && p[i] != 0;) {
        int size = ThreeByteLead(p[i]) ? 3 : p[i] < 32 ? 2 : 1;
        if (i + size > n) break;
        if (p[i] == kCommand && p[i + 1] >= 20 && p[i + 1] <= 31) {
            const unsigned char code = p[i + 1];
            i += 2;
            if (code == kSequence) i += SequenceItem(p + i, n - i, cell, &look);
            if (code == kCellLook) look = cell;
            continue;
        }
        put(p + i, size);
        i += size;
    }
    out->bytes[out->length] = 0;
}

TextRunLook RichTextCellLook(const CellDisplay& d) {
    TextRunLook look;
    look.bold = d.bold;
    look.italic = d.italic;
    look.underline = d.underline;
    return look;
}

int RichTextRunFont(const TextRunLook& look, const CellDisplay& d) {
    int base = look.font > 0 ? look.font - 1 : d.fontId;
    if (base >= kFontBuiltinCount) return base;
    return (base & 7) | ((look.bold || (base & kFontBoldBit)) ? kFontBoldBit : 0) |
           ((look.italic || (base & kFontItalicBit)) ? kFontItalicBit : 0);
}

int RichTextWidth(const RichText& rich, const CellDisplay& d, int pixelsPer100Points) {
    int width = 0;
    for (const TextRun& run : rich.runs) {
        width += TextWidth(FontCacheSelect(RichTextRunFont(run.look, d), pixelsPer100Points), rich.bytes + run.start,
                           run.length);
    }
    return width;
}
