// The template expander: one walk over the template's bytes, each % code
// asking its controls and writing at most kMacroWorkSize - 1 bytes.
//
// The text of one template is gathered apart from the caller's block and
// appended only when the template counts as produced, so a template that is
// not produced, or fails, leaves the block as it was.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/restext.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/commands/commands.h"
#include "dialogs/controls/controls.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"

namespace {

// Byte 27 does two jobs. In a template it opens a three-byte token (27, high, low); in the
// expanded text it may also stand before a single character to make it a keystroke code.
constexpr uint8_t kEsc = 27;
// A pair of these bytes brackets characters that are keystrokes. The bytes themselves are never
// copied out: Walk and Affix turn what lies between them into codes, and Argument just drops them.
constexpr uint8_t kMark = 0xFF;
// Control texts are read into at least this much: a list hands out item
// texts of up to 513 bytes.
constexpr uint16_t kReadMin = 520;

// ---- The text block ------------------------------------------------------------

int16_t Reserve(DlgMacroText* block, uint32_t need) {
    if (need <= block->capacity) {
        return 0;
    }
    // The 256 spare bytes let a run of short appends share one allocation. Near the ceiling the
    // spare is given up before the request is: a need of 0xFE80 would become 0xFF80, so exactly
    // 0xFE80 is asked for.
    uint32_t capacity = need + 256u;
    if (capacity > 0xFF00u) {
        capacity = need;
    }
    if (capacity > 0xFF00u) {
        return kDlgErrMemory;
    }
    void* grown = block->data == nullptr ? MemAllocBlock(static_cast<uint16_t>(capacity))
                                         : MemReallocBlock(block->data, static_cast<uint16_t>(capacity));
    // The fields are assigned only after this test, so a failed growth leaves the block with its
    // old pointer and capacity.
    if (grown == nullptr) {
        return kDlgErrMemory;
    }
    block->data = static_cast<char*>(grown);
    block->capacity = static_cast<uint16_t>(capacity);
    return 0;
}

}  // namespace

int16_t MacroTextAppend(DlgMacroText* block, const char* bytes, uint16_t length) {
    // The sum is formed in 32 bits, so two large 16-bit lengths cannot wrap to a small need. The
    // extra 2 is room for the closing zeros, which are not counted in `used`.
    int16_t r = Reserve(block, static_cast<uint32_t>(block->used) + length + 2u);
    if (r != 0) {
        return r;
    }
    // An empty append copies nothing, so `bytes` may be null then, but it still allocates and
    // writes the two zeros. On a new block that takes 258 bytes.
    if (length != 0) {
        std::memcpy(block->data + block->used, bytes, length);
    }
    // `used` moves first, so the zeros land behind the new bytes and the next append writes over
    // them.
    block->used = static_cast<uint16_t>(block->used + length);
    block->data[block->used] = 0;
    block->data[block->used + 1] = 0;
    return 0;
}

// The fields go back to their defaults, so the block can be filled again, and a second call does
// nothing.
void MacroTextFree(DlgMacroText* block) {
    if (block->data != nullptr) {
        MemFreeBlock(block->data);
    }
    *block = DlgMacroText{};
}

int16_t MacroTextQuoteBraces(const char* source, char* dest, uint16_t size) {
    // With no room even for a terminating zero, `dest` is left untouched.
    if (size == 0) {
        return kCtlTooLong;
    }
    uint16_t n = 0;
    for (const char* p = source; *p != 0;) {
        int len = TmbcsCharLenAt(p);
        // Only single-byte characters count as special. A multi-byte character containing a byte
        // equal to one of the three is copied whole, since braces around part of it would split
        // it.
        bool special = len == 1 && (*p == '{' || *p == '}' || *p == '~');
        uint16_t need = static_cast<uint16_t>(special ? 3 : len);
        // `>=` keeps one byte for the zero: with size 6, "abcde" fits because 4 + 1 is below 6,
        // and a sixth character does not. On failure `dest` becomes an empty string, not a cut
        // one.
        if (n + need >= size) {
            dest[0] = 0;
            return kCtlTooLong;
        }
        if (special) {
            dest[n++] = '{';
            dest[n++] = *p;
            dest[n++] = '}';
        } else {
            std::memcpy(dest + n, p, static_cast<size_t>(len));
            n = static_cast<uint16_t>(n + len);
        }
        p += len;
    }
    dest[n] = 0;
    return static_cast<int16_t>(n);
}

namespace {

// ---- One expansion -----------------------------------------------------------

struct Expansion {
    const uint8_t* t = nullptr;     // the template
    // Also gives the segment: each control word in the list is an offset that is resolved against
    // this pointer.
    DlgFar list = 0;
    uint8_t listLength = 0;
    // Index of the next list word. It only moves forward, so every code must take all its words
    // even when it writes nothing, or later codes would read the wrong ones.
    uint8_t cursor = 0;
    bool hasList = false;
    // Set in the two record modes: tokens are spelt out as keyword texts and choices are written
    // without the keystroke byte.
    bool keyword = false;
    // True between a { and a } that stand in the template itself. Braces in a user's text pass
    // through Put and do not change it.
    bool brace = false;
    // Set by a / or : in the template and not cleared again, so choices later in the same template
    // are plain letters.
    bool plain = false;
    uint16_t pending = 0;           // a text id to write after the code
    // Counts the % codes met, against `produced`, which counts the codes that were satisfied. Over
    // a control list the template is produced only when the two are equal, so a code that fails
    // its condition drops the whole text.
    int seen = 0;
    int produced = 0;
    // Set when a control taken from the list carries the changed bit, whether or not its code
    // writes anything. The modes that demand a change look at this.
    bool changed = false;
    bool stopped = false;           // the expansion ended at once
    int16_t stopCode = 0;           // with: 0 not produced, or an error
    std::string out;
};

// Ends the expansion at once: not produced (0) or an error (negative).
void Halt(Expansion& x, int16_t code) {
    // The first stop wins; a later one cannot replace its code.
    if (!x.stopped) {
        x.stopped = true;
        x.stopCode = code;
    }
}

int16_t TakeWord(Expansion& x, uint16_t* word) {
    if (x.cursor >= x.listLength) {
        return kCtlNoObject;   // the template asks for more than its list holds
    }
    *word = DlgRd16(x.list, static_cast<uint16_t>(2u * x.cursor));
    ++x.cursor;
    return 0;
}

int16_t TakeControl(Expansion& x, DlgFar* control) {
    // A list word that resolves to no control is answered as an error, the same as a list that has
    // run out.
    uint16_t word = 0;
    int16_t r = TakeWord(x, &word);
    if (r != 0) {
        return r;
    }
    *control = DlgAt(x.list, word);
    if (*control == 0) {
        return kCtlNoObject;
    }
    if ((DlgStateOf(*control) & kStateBit1) != 0) {
        x.changed = true;
    }
    return 0;
}

bool Changed(DlgFar control) { return (DlgStateOf(control) & kStateBit1) != 0; }

int16_t Ask(DlgFar control, uint16_t message, uint16_t w2 = 0, uint32_t l = 0) {
    return DlgSend(control, 0, message, 0, w2, l);
}
int16_t Value(DlgFar control) { return Ask(control, kDlgMsgGetValue); }
// Combo boxes are asked for their index with a message of their own.
int16_t Index(DlgFar control) { return Ask(control, DlgClassOf(control) == kSlotCombo ? 1031 : 1033); }

// A block a control may write a text into: never smaller than the longest
// text the control says it holds.
struct ReadBuffer {
    char* p = nullptr;
    // `p` is null when the allocation failed, so users test it before handing it to a control. The
    // destructor frees the block on every way out.
    explicit ReadBuffer(uint16_t size) { p = static_cast<char*>(MemAllocBlock(size)); }
    ~ReadBuffer() {
        if (p != nullptr) {
            MemFreeBlock(p);
        }
    }
    // A copy would free the same block twice.
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
};

// The control's text (2041); the answer, or kDlgErrMemory.
int16_t ReadText(DlgFar control, std::string* text) {
    // The size is the reported length plus one for the zero, but at least kReadMin: 1500 gives
    // 1501 bytes, while 6, zero or an error answer gives 520.
    int16_t length = Ask(control, 2170);
    uint32_t size = length > 0 ? static_cast<uint32_t>(length) + 1u : 0u;
    if (size < kReadMin) {
        size = kReadMin;
    }
    ReadBuffer b(static_cast<uint16_t>(size));
    if (b.p == nullptr) {
        return kDlgErrMemory;
    }
    int16_t r = Ask(control, 2041, 0, MemFarOf(b.p));
    // The last byte is forced to zero so that the copy below stops inside the block even if the
    // control left the text unterminated.
    b.p[size - 1] = 0;
    text->assign(b.p);
    return r;
}

int16_t ReadItem(DlgFar control, uint16_t message, uint16_t index, std::string* text) {
    ReadBuffer b(kReadMin);
    if (b.p == nullptr) {
        return kDlgErrMemory;
    }
    int16_t r = Ask(control, message, index, MemFarOf(b.p));
    b.p[kReadMin - 1] = 0;
    // A negative answer gives an empty text, so nothing left in the buffer is taken for an item.
    text->assign(r >= 0 ? b.p : "");
    return r;
}

// Writes the text of one code, bounded by the work buffer.
void Put(Expansion& x, const std::string& piece) {
    // The bound is on one piece, not on the text gathered so far: 511 bytes pass, 512 stop the
    // expansion. Several codes together may write more than the work buffer holds.
    if (piece.size() >= kMacroWorkSize) {
        Halt(x, kCtlTooLong);
    }
    if (!x.stopped) {
        x.out += piece;
    }
}

void PutChoice(Expansion& x, uint8_t c) {
    // A * is a choice without text. The caller still counts it as produced.
    if (c == '*') {
        return;
    }
    // For choice 'b' this writes 27 and 'b' in open run text, but a bare 'b' when recording,
    // inside a brace command, or after / or :.
    if (!x.keyword && !x.brace && !x.plain) {
        x.out += static_cast<char>(kEsc);
    }
    x.out += static_cast<char>(c);
}

// A user's text as the macro language reads it where it stands: inside a
// brace command it is an argument, and one holding a character that ends or
// splits arguments is written between double quotes with each quote doubled;
// outside braces it is typed, and {, } and ~ are typed by their brace
// commands. `quoted` forces the double quotes (%E).
std::string QuoteUserText(const Expansion& x, const std::string& text, bool quoted) {
    // The separators ; and , are included because either would split one argument into two. The
    // set matters only inside braces.
    bool hazard = text.find_first_of("{}~;,\"") != std::string::npos;
    std::string body;
    if (x.brace) {
        // Text without such a character stays bare, so A1..B2 is written as it is while A1;B2
        // becomes "A1;B2".
        if (!quoted && !hazard) {
            return text;
        }
        for (char c : text) {
            body += c;
            if (c == '"') {
                body += '"';
            }
        }
        return "\"" + body + "\"";
    }
    // Three bytes per character at most, and the zero.
    std::string dest(text.size() * 3 + 1, '\0');
    int16_t n = MacroTextQuoteBraces(text.c_str(), dest.data(), static_cast<uint16_t>(dest.size()));
    dest.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (!quoted) {
        return dest;
    }
    // Doubling comes after the brace commands are in place; they contain no quote, so the order
    // does not disturb them.
    for (char c : dest) {
        body += c;
        if (c == '"') {
            body += '"';
        }
    }
    return "\"" + body + "\"";
}

std::string Decimal(int32_t v) {
    // The longest value, -2147483648, takes 11 characters and the zero.
    char b[16];
    std::snprintf(b, sizeof b, "%d", static_cast<int>(v));
    return b;
}

// The argument of a code: "(...)" with 0xFF markers dropped. `at` is on the
// opening parenthesis; it is left behind the closing one.
std::string Argument(const uint8_t*& at) {
    std::string a;
    // Without a parenthesis the argument is empty and `at` stays put, so the next character is
    // still read as template text.
    if (*at != '(') {
        return a;
    }
    ++at;
    // A missing closing parenthesis reads to the template's end and leaves `at` on the zero, where
    // Walk stops.
    while (*at != 0 && *at != ')') {
        // Dropping the markers keeps positions equal to choice numbers: in a marked (ab), choice 1
        // is 'b'.
        if (*at != kMark) {
            a += static_cast<char>(*at);
        }
        ++at;
    }
    if (*at == ')') {
        ++at;
    }
    return a;
}

// Stops at the first character that is not a digit. An empty argument is 0, so %c without one asks
// for item 0.
int Number(const std::string& a) {
    int v = 0;
    for (char c : a) {
        if (c < '0' || c > '9') {
            break;
        }
        v = v * 10 + (c - '0');
    }
    return v;
}

// A stored text written as a double-quoted argument.
void PutPendingText(Expansion& x) {
    if (x.pending == 0) {
        return;
    }
    const char* text = ResTextById(x.pending);
    // Cleared before the text is tested, so a missing text cannot be written by a later code. A
    // missing or empty text writes nothing, not even quotes.
    x.pending = 0;
    if (text == nullptr || *text == 0) {
        return;
    }
    std::string body;
    for (const char* p = text; *p != 0; ++p) {
        body += *p;
        if (*p == '"') {
            body += '"';
        }
    }
    Put(x, "\"" + body + "\"");
}

// A failed step ends the expansion with its error; true when it failed.
bool Failed(Expansion& x, int16_t r) {
    if (r < 0) {
        Halt(x, r);
    }
    // Answers true for an expansion that had already stopped, not only for this step's error, so
    // callers can simply return.
    return x.stopped;
}

// pre or suf of %M: plain bytes, 0xFF-marked bytes written as keystroke codes.
std::string Affix(const std::string& s) {
    std::string o;
    // Each marker flips between plain bytes and keystrokes: marker, 5, marker, ~ becomes 27, 5, ~.
    bool keys = false;
    for (char c : s) {
        if (static_cast<uint8_t>(c) == kMark) {
            keys = !keys;
        } else if (keys) {
            o += static_cast<char>(kEsc);
            o += c;
        } else {
            o += c;
        }
    }
    return o;
}

// %M[pre%suf]: every item from the first index on, each between pre and suf.
void ListItems(Expansion& x, const uint8_t*& at, DlgFar control, bool silent) {
    uint16_t first = 0;
    if (Failed(x, TakeWord(x, &first))) {
            return;
        }
    std::string pre, suf;
    // A malformed bracket part is not reported as an error; the template simply counts as not
    // produced.
    if (*at != '[') {
        Halt(x, 0);
        return;
    }
    ++at;
    while (*at != 0 && *at != '%') {
        pre += static_cast<char>(*at++);
    }
    if (*at != '%') {
        Halt(x, 0);
        return;
    }
    ++at;
    while (*at != 0 && *at != ']') {
        suf += static_cast<char>(*at++);
    }
    if (*at != ']') {
        Halt(x, 0);
        return;
    }
    ++at;
    // Tested only after the index word and the brackets have been passed, so the codes that follow
    // find their own words and text.
    if (silent) {
        ++x.produced;
        return;
    }
    int16_t count = Ask(control, 1036);
    // With nothing to list the code stays uncounted, which drops the template. Three items and a
    // first index of 3 end here.
    if (count <= static_cast<int16_t>(first)) {
        return;
    }
    for (int16_t i = static_cast<int16_t>(first); i < count; ++i) {
        std::string item;
        if (Failed(x, ReadItem(control, 1034, static_cast<uint16_t>(i), &item))) {
            return;
        }
        // One empty item drops the whole template, including the items already gathered.
        if (item.empty()) {
            Halt(x, 0);
            return;
        }
        // Each item with its two affixes is bounded by itself, so a long list may exceed the work
        // buffer.
        Put(x, Affix(pre) + item + Affix(suf));
    }
    ++x.produced;
}

// One control code; `at` is behind the code letter.
void ControlCode(Expansion& x, uint8_t code, bool q, const uint8_t*& at) {
    if (!x.hasList) {
        // Without controls a code writes its own letter.
        x.out += static_cast<char>(code);
        ++x.produced;
        return;
    }
    bool xi = code == 'X' && *at == 'i';
    // The i belongs to the code and must be passed here, or it would be copied as text.
    if (xi) {
        ++at;
    }
    DlgFar o = 0;
    // R and r take one control for each letter of their argument, so they fetch them in their own
    // loop.
    if (code != 'R' && code != 'r') {
        if (Failed(x, TakeControl(x, &o))) {
            return;
        }
    }
    // With q, a control the user left alone writes nothing: its list words
    // and its argument are passed over and the argument slot stays empty.
    bool silent = q && o != 0 && !Changed(o);
    switch (code) {
        // Only a condition: it writes nothing and adds 1 when the value is 2. The codes f, i, b
        // and n work the same way.
        case '3':
            x.produced += Value(o) == 2;
            break;
        case 'A': case 'a': {
            if (silent) {
                ++x.produced;
                break;
            }
            int16_t i = Index(o);
            if (i >= 0) {
                // The index counts from 0; 'a' writes it counted from 1, so index 2 gives 2 for A
                // and 3 for a.
                Put(x, Decimal(code == 'a' ? i + 1 : i));
                ++x.produced;
            }
            break;
        }
        case 'b': case 'n': {
            std::string text;
            int16_t r = ReadText(o, &text);
            // Of the error answers only lack of memory ends the expansion; any other is passed
            // over.
            if (Failed(x, r == kDlgErrMemory ? r : 0)) {
            return;
        }
            // True when both sides agree: b wants an empty text, n a text that is not empty.
            x.produced += (code == 'b') == text.empty();
            break;
        }
        case 'C': {
            // Counted before asking, so a control with no choice leaves an empty argument where A
            // would drop the template.
            ++x.produced;
            int16_t i = silent ? -1 : Ask(o, 1031);
            if (i >= 0) {
                Put(x, Decimal(i));
            }
            break;
        }
        case 'c': {
            std::string a = Argument(at);
            if (silent) {
                ++x.produced;
                break;
            }
            std::string item;
            int16_t r = ReadItem(o, 2095, static_cast<uint16_t>(Number(a)), &item);
            if (Failed(x, r == kDlgErrMemory ? r : 0)) {
            return;
        }
            // An empty item is not enough here: without at least one byte the code stays
            // uncounted.
            if (r >= 1) {
                Put(x, item);
                ++x.produced;
            }
            break;
        }
        case 'E': case 'e': case 'j': {
            if (silent) {
                ++x.produced;
                break;
            }
            std::string text;
            int16_t r = ReadText(o, &text);
            if (Failed(x, r == kDlgErrMemory ? r : 0)) {
            return;
        }
            if (r < 0) {
                break;
            }
            // An empty text counts as produced but writes nothing, so even %E leaves out its
            // quotes.
            ++x.produced;
            if (code == 'j' && !text.empty()) {
                char internal[257];
                // An answer of 0 is treated as a text too long for the 257 bytes.
                if (TmbcsFromHost(text.c_str(), internal, sizeof internal) == 0) {
                    Halt(x, kCtlTooLong);
                    return;
                }
                text = internal;
            }
            if (!text.empty()) {
                Put(x, QuoteUserText(x, text, code == 'E'));
            }
            break;
        }
        case 'F': {
            if (silent) {
                ++x.produced;
                break;
            }
            int16_t i = Ask(o, 1033);
            uint8_t* payload = static_cast<uint8_t*>(MemAllocBlock(4));
            if (payload == nullptr) {
                Halt(x, kDlgErrMemory);
                return;
            }
            // Without a selected index the control is not asked, and the negative answer keeps the
            // hook from being called.
            int16_t r = i >= 0 ? Ask(o, 2142, static_cast<uint16_t>(i), MemFarOf(payload)) : -1;
            uint8_t family = payload[0], set = payload[1];
            MemFreeBlock(payload);
            const DlgHooks& h = DlgHooksGet();
            char text[kMacroWorkSize] = {};
            if (r >= 0 && h.fontFamilyCharsetText != nullptr &&
                h.fontFamilyCharsetText(family, set, text, sizeof text) != 0) {
                text[sizeof text - 1] = 0;
                Put(x, text);
                ++x.produced;
            }
            break;
        }
        case 'f':
            x.produced += Value(o) == 0;
            break;
        case 'I': {
            std::string a = Argument(at);
            if (silent) {
                ++x.produced;
                break;
            }
            uint16_t d = static_cast<uint16_t>(Number(a));
            int16_t word = Ask(o, 2149, d);
            if (word >= 0) {
                // For argument 0 the value is written one lower, except that 0 stays 0: a word of
                // 5 gives 4 for %I(0) and 5 for %I(1).
                Put(x, Decimal(d == 0 && word != 0 ? word - 1 : word));
                ++x.produced;
            }
            break;
        }
        case 'i': {
            std::string a = Argument(at);
            x.produced += Index(o) == Number(a);
            break;
        }
        case 'L': {
            std::string a = Argument(at);
            uint16_t ids[32] = {};
            size_t n = a.size() < 32 ? a.size() : 32;
            // The letters of the argument only tell how many ids follow. The loop runs past the 32
            // that can be stored, so the cursor still ends behind the last one.
            for (size_t k = 0; k < a.size(); ++k) {
                uint16_t id = 0;
                if (Failed(x, TakeWord(x, &id))) {
            return;
        }
                if (k < n) {
                    ids[k] = id;
                }
            }
            if (silent) {
                ++x.produced;
                break;
            }
            int16_t k = Ask(o, 2068);
            if (k >= 0 && static_cast<size_t>(k) < n) {
                x.pending = ids[k];
                ++x.produced;
            }
            break;
        }
        case 'l': {
            std::string a = Argument(at);
            if (silent) {
                ++x.produced;
                break;
            }
            int16_t k = Ask(o, 2068);
            if (k >= 0 && static_cast<size_t>(k) < a.size()) {
                PutChoice(x, static_cast<uint8_t>(a[static_cast<size_t>(k)]));
                ++x.produced;
            }
            break;
        }
        case 'M':
            ListItems(x, at, o, silent);
            break;
        // Neither writes nor counts, which leaves `seen` one ahead.
        case 'o': case 's':
            break;
        case 'R': case 'r': {
            std::string a = Argument(at);
            // The loop goes on after a control that is on has been found, because the remaining
            // controls and ids must still be taken from the list.
            for (char choice : a) {
                DlgFar c = 0;
                if (Failed(x, TakeControl(x, &c))) {
            return;
        }
                uint16_t id = 0;
                if (code == 'R') {
                    if (Failed(x, TakeWord(x, &id))) {
            return;
        }
                }
                if (Value(c) == 0) {
                    continue;
                }
                // One control on gives the one count this code needs; with none on the template
                // falls short. An unchanged control under q is counted too, only its text is left
                // out.
                ++x.produced;
                if (q && !Changed(c)) {
                    continue;
                }
                if (code == 'R') {
                    x.pending = id;
                } else {
                    PutChoice(x, static_cast<uint8_t>(choice));
                }
            }
            break;
        }
        case 't':
            // A guard: any value but 1 ends the template at once. When it passes, `seen` is taken
            // back because the code itself adds nothing to `produced`.
            if (Value(o) != 1) {
                Halt(x, 0);
                return;
            }
            --x.seen;
            break;
        case 'X': {
            // Read only to step over it. The texts come from the next two list words, first the
            // one for on, then the one for off.
            std::string a = Argument(at);
            uint16_t on = 0, off = 0;
            if (Failed(x, TakeWord(x, &on))) {
            return;
        }
            if (Failed(x, TakeWord(x, &off))) {
            return;
        }
            if (silent) {
                ++x.produced;
                break;
            }
            int16_t v = Value(o);
            if (v == 1 || v == 0) {
                x.pending = v == 1 ? on : off;
                // Any value other than 0 or 1 has no text. X still counts it and leaves the
                // argument empty; Xi does not, and so drops the template.
                ++x.produced;
            } else if (!xi) {
                ++x.produced;
            }
            break;
        }
        case 'x': {
            std::string a = Argument(at);
            if (silent) {
                ++x.produced;
                break;
            }
            int16_t v = Value(o);
            if ((v == 1 || v == 0) && a.size() >= 2) {
                // The first letter is for on, the second for off, so %x(yn) writes y for 1 and n
                // for 0.
                PutChoice(x, static_cast<uint8_t>(a[v == 1 ? 0 : 1]));
                ++x.produced;
            }
            break;
        }
        default:
            // An unknown letter stands for itself, but over a list it has already used up one
            // control.
            x.out += static_cast<char>(code);
            ++x.produced;
            break;
    }
    // Written once the code is done, so the id chosen last is the one that appears.
    PutPendingText(x);
}

// Codes that take no control.
bool PlainCode(Expansion& x, uint8_t code, const uint8_t*& at) {
    // The answer says whether the letter belongs to this group, not whether it produced anything.
    // A true with no count can still drop a template that has a list.
    const DlgHooks& h = DlgHooksGet();
    switch (code) {
        case 'P': case 'p': {
            const char* text = h.modePropertyText != nullptr ? h.modePropertyText() : nullptr;
            if (text != nullptr) {
                Put(x, std::string(code == 'p' ? " " : "") + text);
                ++x.produced;
            }
            return true;
        }
        case 'S': {
            uint16_t id = 0;
            if (!x.hasList || TakeWord(x, &id) != 0) {
                return true;
            }
            uint32_t far = static_cast<uint32_t>(DlgMethodCall(DlgCtx().current, 32, id, 1));
            const char* text = static_cast<const char*>(FarPtr(far));
            if (far != 0 && text != nullptr) {
                Put(x, text);
                ++x.produced;
            }
            return true;
        }
        case 'Z': {
            // (ESC high low): a stored text by id, as it stands.
            if (at[0] == '(' && at[1] == kEsc && at[2] != 0 && at[3] != 0) {
                // The high byte gives its low seven bits: 28 and 97 name text 28 * 256 + 97 =
                // 7265.
                uint16_t id = static_cast<uint16_t>((at[2] & 0x7F) * 256 + at[3]);
                at += at[4] == ')' ? 5 : 4;
                const char* text = ResTextById(id);
                Put(x, text != nullptr ? text : "");
            }
            return true;
        }
        case 'g': {
            const char* name = h.chartActiveName != nullptr ? h.chartActiveName() : nullptr;
            Put(x, name != nullptr ? name : "");
            ++x.produced;
            return true;
        }
        case 'z':
            // The zero byte divides the run text into lines. The record form leaves it out, yet
            // the code counts in both.
            if (!x.keyword) {
                x.out += '\0';
            }
            ++x.produced;
            return true;
        default:
            return false;
    }
}

void Walk(Expansion& x) {
    for (const uint8_t* at = x.t; *at != 0;) {
        uint8_t b = *at;
        if (b == kEsc) {
            if (at[1] == 0 || at[2] == 0) {
                Halt(x, 0);   // a cut token
                return;
            }
            // The template ends at a zero byte, so an id with a zero low byte cannot be stored
            // directly. Bit 0x40 of the high byte says the low byte is to be read as 0, whatever
            // stands there.
            uint16_t id = static_cast<uint16_t>((at[1] & 0x3F) * 256 + ((at[1] & 0x40) != 0 ? 0 : at[2]));
            if (x.keyword) {
                // The record form looks the keyword up: id 141 is text 3584 + 141 = 3725. The run
                // form below keeps the three bytes as they are.
                const char* word = ResTextById(static_cast<ResTextId>(kMacroKeywordBase + id));
                x.out += word != nullptr ? word : "";
            } else {
                x.out.append(reinterpret_cast<const char*>(at), 3);
            }
            at += 3;
        } else if (b == kMark) {
            // Everything up to the next marker is literal, a % included. The bytes 1 and 6 become
            // 27, 1, 27, 6; without a closing marker the run reaches the template's end.
            for (++at; *at != 0 && *at != kMark; ++at) {
                x.out += static_cast<char>(kEsc);
                x.out += static_cast<char>(*at);
            }
            if (*at == kMark) {
                ++at;
            }
        } else if (b == '%') {
            ++x.seen;
            ++at;
            bool q = *at == 'q';
            if (q) {
                ++at;
            }
            uint8_t code = *at;
            // A % at the very end has been counted as seen but can produce nothing.
            if (code == 0) {
                break;
            }
            ++at;
            // Asked first, so these letters do not use up a control. A q before them has no
            // effect.
            if (!PlainCode(x, code, at)) {
                ControlCode(x, code, q, at);
            }
            if (x.stopped) {
                return;
            }
        } else {
            x.out += static_cast<char>(b);
            if (b == '/' || b == ':') {
                // A marker right after / or : keeps the keystroke form for the choices that
                // follow.
                if (at[1] != kMark) {
                    x.plain = true;
                }
            } else if (b == '{') {
                x.brace = true;
            } else if (b == '}') {
                x.brace = false;
            }
            ++at;
        }
    }
}

}  // namespace

int16_t MacroTemplateExpand(DlgFar tmpl, int16_t mode, DlgFar list, uint8_t listLength, DlgMacroText* block) {
    const uint8_t* t = static_cast<const uint8_t*>(FarPtr(tmpl));
    if (tmpl == 0 || t == nullptr) {
        return 0;
    }
    Expansion x;
    x.t = t;
    x.list = list;
    x.listLength = listLength;
    // Without a list, control codes write their own letters and the counts are not compared.
    x.hasList = list != 0 && listLength != 0 && DlgRd16(list, 0) != 0;
    x.keyword = mode == kTemplateRecord || mode == kTemplateRecordChanged;
    Walk(x);
    if (x.stopped) {
        // Only errors are reported to the user; a template that was not produced is a normal
        // outcome.
        if (x.stopCode < 0) {
            DlgReport(x.stopCode);
        }
        return x.stopCode;
    }
    // The plain run and record modes need only equal counts. The other modes also need a changed
    // control when there is a list.
    bool produced = !x.hasList || (x.produced == x.seen && (mode == kTemplateRun || mode == kTemplateRecord ||
                                                              x.changed));
    if (!produced) {
        return 0;
    }
    // Empty trailing arguments leave no separators.
    if (!x.out.empty() && x.out.back() == '}') {
        size_t end = x.out.size() - 1;
        size_t keep = end;
        while (keep > 0 && x.out[keep - 1] == ';') {
            --keep;
        }
        x.out.erase(keep, end - keep);
    }
    // Checked before the length is narrowed to 16 bits, where a longer text would look short.
    if (x.out.size() > 0xFF00u) {
        DlgReport(kCtlTooLong);
        return kCtlTooLong;
    }
    int16_t r = MacroTextAppend(block, x.out.data(), static_cast<uint16_t>(x.out.size()));
    if (r != 0) {
        DlgReport(r);
        return r;
    }
    return 1;
}
