/*
 * Builds the display names of drawn objects, formats and parses such names, and writes the macro
 * lines that refer to objects by them. A name is put together in one shared buffer from the
 * object's own name or its subtype word and number, then converted to the host character set in a
 * local copy before it goes into a recorded line. The recording functions return 0 without writing
 * anything while the recorder is inactive.
 */
#include "charts/drawlayer/edit/names.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "charts/drawlayer/edit/editobj.h"
#include "commands/macro/recorder.h"
#include "core/text/tmbcs.h"
#include "display/layer/fmtmodule.h"

namespace {

// Shared by every call of DrawObjDisplayName: the next call overwrites the name, so a caller that
// needs two at once must copy the first.
char g_name[kDrawNameBytes];

// The Windows-set form of a name for a macro line: at most 40 bytes.
struct HostName {
    char text[kDrawNameBytes + 1];
    explicit HostName(const char* name) {
        text[0] = 0;
        if (name != nullptr) TmbcsToHost(name, text, kDrawNameBytes + 1);
    }
};

// Both case helpers change ASCII letters only, whatever the locale, so bytes of multi-byte
// characters pass through unaltered.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends one whole character (1-3 bytes) of s when it fits before the
// terminator; false when it does not.
bool PutChar(char* out, int size, int* at, const char* s) {
    int n = TmbcsCharLenAt(s);
    if (n < 1) n = 1;
    for (int i = 0; i < n; ++i) {
        if (s[i] == 0) return true;
    }
    // One byte stays free for the terminator. With size 8 and 5 bytes used, a 2-byte character
    // fits and a 3-byte one is refused whole, never split.
    if (*at + n >= size) return false;
    std::memcpy(out + *at, s, static_cast<size_t>(n));
    *at += n;
    return true;
}

}  // namespace

// The text ids run on without gaps although the subtypes do not: 11 gives 3926 and 13 gives 3927.
// A subtype without a word gives "", which callers test for.
const char* DrawSubtypeWord(int subtype) {
    int id = 0;
    if (subtype >= 0 && subtype <= 11) id = 3915 + subtype;
    else if (subtype == 13) id = 3927;
    else if (subtype == 14) id = 3928;
    else if (subtype == 17) id = 3929;
    return id == 0 ? "" : FmtText(id);
}

// Knows %s, %u and %c in either case; another character after the percent sign is written as
// itself in upper case, so %% gives one percent sign. Returns the byte length without the
// terminator.
int DrawNameFormat(char* out, int size, const char* format, ...) {
    if (out == nullptr || size <= 0) return 0;
    va_list ap;
    va_start(ap, format);
    int at = 0;
    const char* f = format != nullptr ? format : "";
    while (*f != 0) {
        if (f[0] == '%' && f[1] != 0) {
            char d = Upper(f[1]);
            f += 2;
            if (d == 'S') {
                const char* s = va_arg(ap, const char*);
                if (s == nullptr) s = "";
                while (*s != 0) {
                    // Only this string ends here. The rest of the format still runs, so a narrower
                    // character may yet fill the room left over.
                    if (!PutChar(out, size, &at, s)) break;
                    s += TmbcsCharLenAt(s) < 1 ? 1 : TmbcsCharLenAt(s);
                }
            } else if (d == 'U') {
                char digits[8];
                // The value is cut to 16 bits, so at most five digits are needed; -1 prints as
                // 65535.
                std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(static_cast<uint16_t>(va_arg(ap, int))));
                for (const char* p = digits; *p != 0; ++p) PutChar(out, size, &at, p);
            } else if (d == 'C') {
                int v = va_arg(ap, int);
                // 0 to 25 become A to Z; a value outside that range prints as A.
                char letter[2] = {static_cast<char>('A' + (v >= 0 && v < 26 ? v : 0)), 0};
                PutChar(out, size, &at, letter);
            } else {
                char lit[2] = {d, 0};
                PutChar(out, size, &at, lit);
            }
            continue;
        }
        if (!PutChar(out, size, &at, f)) break;
        f += TmbcsCharLenAt(f) < 1 ? 1 : TmbcsCharLenAt(f);
    }
    out[at] = 0;
    va_end(ap);
    return at;
}

// Returns 0 when the whole text matches and 1 otherwise. Outputs are stored as they are matched,
// so a failed parse may already have set the earlier ones; a null output pointer skips the store.
int DrawNameParse(const char* text, const char* format, ...) {
    if (text == nullptr || format == nullptr) return 1;
    va_list ap;
    va_start(ap, format);
    const char* t = text;
    const char* f = format;
    int result = 0;
    while (*f != 0) {
        if (f[0] == '%' && f[1] != 0) {
            char d = Upper(f[1]);
            f += 2;
            if (d == 'C') {
                int* out = va_arg(ap, int*);
                char c = Upper(*t);
                if (c < 'A' || c > 'Z') { result = 1; break; }
                if (out != nullptr) *out = c - 'A';
                ++t;
            } else if (d == 'U') {
                int* out = va_arg(ap, int*);
                unsigned long v = 0;
                while (*t >= '0' && *t <= '9') {
                    v = v * 10 + static_cast<unsigned long>(*t - '0');
                    // Pins an excessive value at 65536. Each further digit exceeds the limit
                    // again, so a long run of digits cannot wrap round to a valid number.
                    if (v > 0xFFFF) v = 0x10000;
                    ++t;
                }
                // Zero also stands for no digits at all, so numbers start at 1; "007" is accepted
                // as 7.
                if (v == 0 || v > 0xFFFF) { result = 1; break; }
                if (out != nullptr) *out = static_cast<int>(v);
            } else {
                result = 1;
                break;
            }
            continue;
        }
        int n = TmbcsCharLenAt(f);
        if (n <= 1) {
            // At the end of the text this compares against the terminator and fails, so t does not
            // run past it.
            if (Lower(*f) != Lower(*t)) { result = 1; break; }
            ++f;
            ++t;
        } else {
            if (std::strncmp(f, t, static_cast<size_t>(n)) != 0) { result = 1; break; }
            f += n;
            t += n;
        }
    }
    va_end(ap);
    if (result == 0 && *t != 0) result = 1;
    return result;
}

const char* DrawObjDisplayName(const DrawObject* obj) {
    g_name[0] = 0;
    if (obj == nullptr) {
        DrawNameFormat(g_name, sizeof g_name, "%s", DrawSubtypeWord(0));
        return g_name;
    }
    uint8_t kind = EditObjKind(obj);
    uint8_t subtype = EditObjSubtype(obj);
    if (kind == kEditKindPicture) {
        const char* own = EditObjOwnName(obj);
        // Tested before bit 7, so a subtype byte of 0x92 (18 with bit 7 set) gives the bare name
        // without a number.
        if (subtype == 18) {
            DrawNameFormat(g_name, sizeof g_name, "%s", own);
            return g_name;
        }
        if ((EditObjSubtypeByte(obj) & 0x80) != 0) {
            DrawNameFormat(g_name, sizeof g_name, "%s %u", own, EditObjNumber(obj));
            return g_name;
        }
    }
    if (kind == kEditKindChart) {
        DrawNameFormat(g_name, sizeof g_name, "%s", EditObjGraphicName(obj));
        return g_name;
    }
    if (kind == kEditKindAddin) {
        // An add-in object with an empty name falls through to the subtype word and number.
        const char* own = EditObjOwnName(obj);
        if (own[0] != 0) {
            DrawNameFormat(g_name, sizeof g_name, "%s", own);
            return g_name;
        }
    }
    const char* word = DrawSubtypeWord(subtype);
    if (word[0] != 0) DrawNameFormat(g_name, sizeof g_name, "%s %u", word, EditObjNumber(obj));
    return g_name;
}

// The result fills the %c field of a recorded selection line. A chart that cannot be opened counts
// as other.
int DrawObjKindWord(const DrawObject* obj) {
    if (obj == nullptr) return kDrawKindWordOther;
    uint8_t kind = EditObjKind(obj);
    if (kind == kEditKindAddin) return kDrawKindWordAddin;
    if (kind == kEditKindChart && EditObjChartOpenable(obj)) return kDrawKindWordChart;
    return kDrawKindWordOther;
}

// ---- recorded lines ----

namespace {

int RecordFirst(const DrawObject* obj) {
    HostName name(DrawObjDisplayName(obj));
    return MacroRecordLine("{%m \"%s\";;\"%c\"}", 0, DrawMacroWord::kSelect, name.text, DrawObjKindWord(obj));
}

int RecordWord(int word, const DrawObject* obj) {
    HostName name(DrawObjDisplayName(obj));
    return MacroRecordLine("{%m \"%s\"}", 0, word, name.text);
}

}  // namespace

int LayerRecordCreated(const DrawObject* obj) {
    if (obj == nullptr || !RecorderActive()) return 0;
    return RecordFirst(obj);
}

int LayerRecordAddinItem(const DrawObject* obj, const char* item) {
    if (obj == nullptr || !RecorderActive()) return 0;
    HostName name(DrawObjDisplayName(obj));
    // A null item is recorded as an empty string between the quotes.
    HostName text(item);
    return MacroRecordLine("{%m \"%s\";\"%s\";\"%c\"}", 0, DrawMacroWord::kSelect, name.text, text.text,
                           kDrawKindWordAddin);
}

int LayerRecordChartFrame(const RangeRecord& range) {
    if (!RecorderActive()) return 0;
    return MacroRecordLine("{%m %r}", 0, DrawMacroWord::kChartFrame, &range);
}

int LayerRecordPlaced(const RangeRecord& range, const char* name) {
    if (!RecorderActive()) return 0;
    HostName text(name);
    return MacroRecordLine("{%m %r;\"%s\"}", 0, DrawMacroWord::kPlaceObject, &range, text.text);
}

int LayerRecordOpenEmbedded() {
    if (!RecorderActive()) return 0;
    return MacroRecordLine("{%m}", 0, DrawMacroWord::kOpenEmbedded);
}

int LayerRecordSelection(const DrawObject* obj, uint16_t mode) {
    // Runs before the recorder test because it has to take effect whether or not a macro is being
    // recorded.
    EditEnforceFramedAddinAlone();
    if (!RecorderActive()) return 0;
    // The top two bits are flags, of which only 0x8000 is read here: mode 0x8002 is plain mode 2,
    // extending.
    uint16_t plain = static_cast<uint16_t>(mode & 0x3FFF);
    bool extending = (mode & 0x8000) != 0;
    if (plain >= 2) {
        if (plain != 2 || obj == nullptr || EditMouseDoubleClick()) return 0;
        if (EditClickWasTextObject()) return 0;
        // One line for the clicked object is enough while several remain selected. If a click
        // leaves just one of two selected, the code falls through and records the remaining object
        // as a new selection.
        if (extending && EditSelectedCount(true) > 1) {
            return RecordWord(EditObjSelected(obj) ? DrawMacroWord::kSelectMore : DrawMacroWord::kDeselect, obj);
        }
    }
    int result = 0;
    bool first = true;
    // The first object starts the selection and the others add to it. The result is that of the
    // last line, or 0 when nothing is selected.
    EditForEachSelected(true, [&](DrawObject* o) {
        result = first ? RecordFirst(o) : RecordWord(DrawMacroWord::kSelectMore, o);
        first = false;
    });
    return result;
}
