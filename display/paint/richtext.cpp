/*
 * Turns label text with embedded attribute codes into runs of one look each and works out where
 * the runs go. RichTextSplit walks the bytes with a current look, a stack of scripts in force and
 * a Pending; SequenceItem changes these three, and the next character written out opens a new run
 * when they call for one. RichTextPlace then takes the runs in order, since a run's start depends
 * on the advance, line and last character of those before it. The byte walks go forward by whole
 * characters of one, two or three bytes.
 */
#include "display/paint/richtext.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "model/attrs/fonttable.h"

namespace {

constexpr unsigned char kCommand = 1;        // first byte of a two-byte code
constexpr unsigned char kSequence = 30;      // 1, 30: an attribute sequence
constexpr unsigned char kCellLook = 31;      // 1, 31: back to the cell's look
constexpr unsigned char kStepBack = 27;      // 1, 27: back over the last character
// Bytes 16..23 start the three-byte characters of the multi-byte set.
bool ThreeByteLead(unsigned char c) { return c >= 16 && c <= 23; }

// What a run about to start takes with it besides its look.
struct Pending {
    bool lineStart = false;
    int linesDown = 0;
    TextRunLook downLook;
    bool script = false;   // a sub- or superscript began or ended
    int stepsBack = 0;
};

// The size in points of the font a look draws in.
int LookSize(const TextRunLook& look) {
    // Numbered fonts count from 1 but font ids from 0, so look.font 3 means id 2.
    int id = look.font > 0 ? look.font - 1 : look.baseFont;
    return FmtFontSize(id < kFontBuiltinCount ? (id & 7) : id);
}

// The numbered font (1..8) whose size is nearest two thirds of the size;
// of two as near, the smaller one; of equal sizes, the lowest number.
int ScriptFontNumber(int size) {
    // Two thirds, rounded to the nearest point: size 10 gives 21 / 3 = 7 and size 12 gives 25 / 3
    // = 8.
    int target = (size * 2 + 1) / 3, best = 0, bestSize = 0;
    for (int k = 1; k <= 8; ++k) {
        int s = FmtFontSize(k - 1);
        int distance = std::abs(s - target), bestDistance = std::abs(bestSize - target);
        // With a target of 7, a best of 8 gives way to a later 6, while a best of 6 stays when an
        // 8 follows. The test for 0 lets the first font in, because bestSize is no real size until
        // then.
        if (best == 0 || distance < bestDistance || (distance == bestDistance && s < target && bestSize > target))
            best = k, bestSize = s;
    }
    return best;
}

// Parses one item after the code 1, 30; answers the bytes used.
int SequenceItem(const unsigned char* p, int n, const TextRunLook& cell, TextRunLook* look, TextRun* scripts,
                 Pending* pending) {
    int i = 0;
    bool minus = false;
    if (i < n && p[i] == '-') minus = true, ++i;
    int value = 1;
    bool digits = false;
    // The value stops growing at 9999, so a long row of digits cannot overflow, yet its digits are
    // all consumed.
    if (i < n && std::isdigit(p[i])) {
        value = 0;
        while (i < n && std::isdigit(p[i])) value = std::min(9999, value * 10 + (p[i++] - '0'));
        digits = true;
    }
    if (minus) value = -value;
    // A byte that cannot be a command is left for the caller, which treats it as text: after 1, 30
    // the bytes "5 x" lose the 5 and keep the space.
    if (i >= n || p[i] < 33 || p[i] > 127) return i;
    unsigned char c = p[i++];
    if (c >= 0x40 && c <= 0x48) {
        // Digits win over the letter: "C" picks font 3, "5C" font 5 and "12C" is held to 8.
        look->font = std::clamp(digits ? value : c - 0x40, 0, 8);
        return i;
    }
    switch (c) {
        case '|':
        case '!':
            pending->lineStart = true;
            if (c == '!') pending->linesDown++, pending->downLook = *look;
            break;
        case 'd':
        case 'u':
            if (value == 0) {
                if (scripts->shifts == 0) break;
                // Only the font comes back; bold, colour or underline changed inside the script
                // stay in force.
                look->font = scripts->shift[--scripts->shifts].before.font;
                pending->script = true;
            } else if (scripts->shifts < kScriptDepthMax) {
                // The look is stored before its font shrinks, because RichTextPlace takes the unit
                // from that line height. Up is kept as negative, so "2u" stores -2 and "-1d"
                // raises by 1. Beyond kScriptDepthMax a new script is ignored.
                scripts->shift[scripts->shifts++] = ScriptShift{c == 'd' ? value : -value, *look};
                look->font = ScriptFontNumber(LookSize(*look));
                pending->script = true;
            }
            break;
        // The value 0 goes back to the cell's own weight, so it cannot turn bold off in a bold
        // cell; italic works the same way.
        case 'b': look->bold = value != 0 || cell.bold; break;
        case 'i': look->italic = value != 0 || cell.italic; break;
        case 'c': look->colour = RichTextColour(value); break;
        case '_': look->underline = std::clamp(value, 0, 7); break;
        default: break;
    }
    return i;
}

// Where the last character of n bytes starts (n when there is none).
int LastCharStart(const char* text, int n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int last = n;
    // The scan has to start at the front, since a byte inside a two- or three-byte character can
    // look like a character of its own.
    for (int i = 0; i < n;) {
        last = i;
        i += ThreeByteLead(p[i]) ? 3 : p[i] < 32 ? 2 : 1;
    }
    return last;
}

// baseFont is not compared: all looks of one split start from the same cell, and no code changes
// it.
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
            // Reached only at the start of a character, so a 1 inside a longer character is not
            // taken for a code.
            if (p[i] == kCommand && i + 1 < n &&
                (p[i + 1] == kSequence || p[i + 1] == kCellLook || p[i + 1] == kStepBack))
                return true;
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
    out->trailingStepsBack = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    TextRunLook look = cell;
    // Serves as the template each new run is copied from; only its shifts and shift members are
    // ever changed.
    TextRun scripts;   // the sub- and superscripts in force
    Pending pending;
    auto put = [&](const unsigned char* bytes, int count) {
        // A character that does not fit is dropped whole, which also keeps the last byte of the
        // buffer free for the terminator.
        if (out->length + count > kNumTextMax) return;
        // These force a new run even when the look is the same, since the position changes and one
        // run has one place.
        bool breaks = pending.lineStart || pending.script || pending.stepsBack > 0;
        if (out->runs.empty() || breaks || !SameLook(out->runs.back().look, look)) {
            TextRun run = scripts;
            run.start = out->length;
            run.length = 0;
            run.look = look;
            run.lineStart = pending.lineStart;
            run.linesDown = pending.linesDown;
            run.downLook = pending.downLook;
            run.stepsBack = pending.stepsBack;
            out->runs.push_back(run);
            // Cleared once a run has taken it, so a break or step back counts once and not again
            // for the next run.
            pending = Pending{};
        }
        std::copy(bytes, bytes + count, out->bytes + out->length);
        out->length += count;
        out->runs.back().length += count;
    };
    for (int i = 0; i < n && p[i] != 0;) {
        int size = ThreeByteLead(p[i]) ? 3 : p[i] < 32 ? 2 : 1;
        // A character cut off by the end of the text stops the split; this also makes p[i + 1]
        // below readable.
        if (i + size > n) break;
        if (p[i] == kCommand && p[i + 1] >= 20 && p[i + 1] <= 31) {
            const unsigned char code = p[i + 1];
            i += 2;
            if (code == kSequence) i += SequenceItem(p + i, n - i, cell, &look, &scripts, &pending);
            if (code == kStepBack) pending.stepsBack = std::min(pending.stepsBack + 1, kNumTextMax);
            if (code == kCellLook) {
                // The cell's own look has no sub- or superscript either.
                pending.script = pending.script || scripts.shifts > 0;
                scripts.shifts = 0;
                look = cell;
            }
            continue;
        }
        put(p + i, size);
        i += size;
    }
    out->bytes[out->length] = 0;
    out->trailingStepsBack = pending.stepsBack;
}

TextRunLook RichTextCellLook(const CellDisplay& d) {
    TextRunLook look;
    look.bold = d.bold;
    look.italic = d.italic;
    look.underline = d.underline;
    look.baseFont = d.fontId;
    return look;
}

int RichTextRunFont(const TextRunLook& look, const CellDisplay& d) {
    int base = look.font > 0 ? look.font - 1 : d.fontId;
    // Ids past the built-in ones are returned as they are, because the style bits have a meaning
    // only in built-in ids.
    if (base >= kFontBuiltinCount) return base;
    return (base & 7) | ((look.bold || (base & kFontBoldBit)) ? kFontBoldBit : 0) |
           ((look.italic || (base & kFontItalicBit)) ? kFontItalicBit : 0);
}

int RichTextPlace(const RichText& rich, const CellDisplay& d, int pixelsPer100Points, std::vector<RunPlace>* places,
                  int* lines) {
    auto lineHeight = [&](const TextRunLook& look) {
        return FontCacheSelect(RichTextRunFont(look, d), pixelsPer100Points)->height;
    };
    if (places != nullptr) places->clear();
    int x = 0, y = 0, widest = 0, count = 1;
    int lastAdvance = 0;   // of the character last placed on the line
    for (const TextRun& run : rich.runs) {
        if (run.lineStart) {
            // The line just ended may be the widest, so it is recorded before x starts again.
            widest = std::max(widest, x);
            x = 0;
            ++count;
            y += run.linesDown * lineHeight(run.downLook);
            lastAdvance = 0;
        }
        // With a last advance of 8, two step-backs start the run 16 pixels further left.
        x -= run.stepsBack * lastAdvance;
        // A whole line per unit would take the text out of its row; a third
        // keeps a sub- or superscript beside the text it belongs to.
        int shift = 0;
        // Nested scripts add up, each in its own unit: 1 down at line height 18 gives 6, then 1 up
        // at height 12 gives -4, together 2 down.
        for (int k = 0; k < run.shifts; ++k) shift += run.shift[k].value * lineHeight(run.shift[k].before) / 3;
        // The shift goes into the place but not into y, so text after the script returns to its
        // line.
        RunPlace place{x, y + shift, RichTextRunFont(run.look, d)};
        const FontMetricsCache* m = FontCacheSelect(place.font, pixelsPer100Points);
        x += TextWidth(m, rich.bytes + run.start, run.length);
        int last = LastCharStart(rich.bytes + run.start, run.length);
        if (last < run.length) lastAdvance = TextWidth(m, rich.bytes + run.start + last, run.length - last);
        if (places != nullptr) places->push_back(place);
    }
    x -= rich.trailingStepsBack * lastAdvance;
    if (lines != nullptr) *lines = count;
    return std::max(widest, x);
}

int RichTextWidth(const RichText& rich, const CellDisplay& d, int pixelsPer100Points) {
    return RichTextPlace(rich, d, pixelsPer100Points, nullptr);
}

int RichTextPlain(char* text, int n) {
    if (!RichTextHasCodes(text, n)) return n;
    RichText plain;
    RichTextSplit(text, n, TextRunLook{}, &plain);
    std::copy(plain.bytes, plain.bytes + plain.length, text);
    // At least the two bytes of one code are gone here, so the terminator falls inside the
    // original n bytes.
    text[plain.length] = 0;
    return plain.length;
}
