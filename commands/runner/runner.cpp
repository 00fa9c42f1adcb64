// The command runner and the typed argument parser.
#include "commands/runner/runner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calc/engine/valstack.h"
#include "commands/macro/bodies.h"
#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/runner/argeval.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/views.h"
#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "model/cells/refnode.h"
#include "model/formula/keywords.h"
#include "model/names/rangenames.h"

namespace {

CommandArgBlock g_args;
CommandState g_state;
ErrCode g_result = 0;
const char* g_cursor = nullptr;
RunnerHooks g_hooks;
// Indexed from the first command after the keystroke commands, so an id loses both kCmdIdFirst and
// kCmdKeystrokeCount to reach its entry. Keystroke commands have no entry, because CmdExecute
// sends them to CmdKeystroke.
CmdBody g_bodies[kCmdCount - kCmdKeystrokeCount] = {};

constexpr uint16_t kEventBeforeCommand = 296;
constexpr uint16_t kHelpTopicUnknown = 7909;
constexpr int kCmdAllCells = 3707 - kCmdIdFirst;

// The keyword table: the 441 keyword texts in upper case, hashed.
struct Keywords {
    // Cleared by CmdKeywordsReset; the next lookup then fills texts, names and table again
    // together.
    bool built = false;
    std::string texts[kCmdCount];
    // Points into texts, so those strings must not change while the table is in use.
    const char* names[kCmdCount] = {};
    int16_t table[kCmdCount + kCmdCount / 10] = {};
};
Keywords g_keywords;
// A tenth more slots than keywords: 441 + 44 = 485. Build and lookup must both be given this same
// size.
constexpr uint32_t kKeywordSlots = kCmdCount + kCmdCount / 10;

void KeywordsBuild() {
    if (g_keywords.built) return;
    for (int n = 0; n < kCmdCount; ++n) {
        std::string& t = g_keywords.texts[n];
        t = ResTextById(static_cast<ResTextId>(kCmdIdFirst + n));
        t.push_back(0);   // room for a longer upper-case form is not needed for ASCII
        TmbcsConvertCase(t.data(), kTmbcsUpperMode, static_cast<int>(t.size()));
        // Cuts the string at its first zero, which removes the one added for the conversion. The
        // pointer stored next is taken only now, as resizing may alter the string.
        t.resize(std::strlen(t.c_str()));
        g_keywords.names[n] = t.c_str();
    }
    KeywordTableBuild(g_keywords.names, kCmdCount, g_keywords.table, kKeywordSlots);
    g_keywords.built = true;
}

bool IsTerminator(char c) {
    for (char t : g_state.terminators) {
        if (c == t) return true;
    }
    return false;
}

// ---- Reading argument texts (first pass) ------------------------------------

// Appends bytes to the argument text buffer; false when it is full.
bool TextPut(const char* p, size_t n) {
    // The extra byte is for the closing zero, which is written but not counted, so the next append
    // overwrites it. With 1028 bytes and 1020 used, 7 more fit and 8 do not.
    if (g_args.textUsed + n + 1 > g_args.textSize) return false;
    std::memcpy(g_args.text + g_args.textUsed, p, n);
    g_args.textUsed += n;
    g_args.text[g_args.textUsed] = 0;
    return true;
}
void TextEnd() {
    // Counts the closing zero as used, so the next argument starts behind it and this one stays a
    // separate string.
    if (g_args.textUsed < g_args.textSize) g_args.text[g_args.textUsed++] = 0;
}

// A quoted argument: a doubled quote stands for one quote. The cursor ends
// on the terminator, which is returned (0 on error).
char ReadQuoted(ErrCode* err) {
    ++g_cursor;
    for (;;) {
        char c = *g_cursor;
        if (c == 0) {
            *err = kErrMacroSyntax;
            return 0;
        }
        if (c == '"') {
            // Looks one byte ahead to tell a doubled quote from the closing one: "a""b" gives a"b.
            if (g_cursor[1] == '"') {
                TextPut("\"", 1);
                g_cursor += 2;
                continue;
            }
            ++g_cursor;
            break;
        }
        // Copies whole characters, so that a later byte of a multi-byte character is not compared
        // with the quote.
        int n = TmbcsCharLenAt(g_cursor);
        if (!TextPut(g_cursor, static_cast<size_t>(n))) {
            *err = kErrMemFull;
            return 0;
        }
        g_cursor += n;
    }
    char t = *g_cursor;
    // The closing quote must be followed directly by a terminator; even a blank there is a syntax
    // error.
    if (!IsTerminator(t) || t == 0) {
        *err = kErrMacroSyntax;
        return 0;
    }
    return t;
}

// An unquoted argument up to the next terminator outside quotes and
// parentheses; ".." is a range operator, never a terminator.
char ReadScan(ErrCode* err) {
    // The text is copied as written, with its quotes and parentheses, for the evaluator to read
    // later. In @SUM(A1,B2),5 the first comma lies at depth 1 and is passed over; the scan stops
    // at the second.
    bool quoted = false;
    int depth = 0;
    const char* start = g_cursor;
    for (;;) {
        char c = *g_cursor;
        if (c == 0) {
            *err = kErrMacroSyntax;
            return 0;
        }
        if (quoted) {
            if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) {
                *err = kErrMacroSyntax;
                return 0;
            }
            --depth;
        } else if (c == '<' && g_cursor[1] == '<') {
            // A <<...>> part is skipped whole, since it may hold terminators such as ':' itself.
            // This applies inside parentheses too, but not inside quotes.
            const char* close = std::strstr(g_cursor + 2, ">>");
            if (close == nullptr) {
                *err = kErrMacroSyntax;
                return 0;
            }
            g_cursor = close + 2;
            // Tested before the terminators, because the argument separator can be set to another
            // character: were it '.', A1..B2 would otherwise break after A1.
            continue;
        } else if (depth == 0 && c == '.' && g_cursor[1] == '.') {
            while (*g_cursor == '.') ++g_cursor;
            continue;
        } else if (depth == 0 && IsTerminator(c)) {
            break;
        }
        g_cursor += TmbcsCharLenAt(g_cursor);
    }
    if (!TextPut(start, static_cast<size_t>(g_cursor - start))) {
        *err = kErrMemFull;
        return 0;
    }
    return *g_cursor;
}

// True when a number is the only kind the argument takes; the width, stack and forced bits are
// ignored. A type that also allows a text or a range does not pass.
bool PlainNumberType(uint16_t t) { return (t & ~(kArgInt16 | kArgInt32 | kArgOnStack | kArgForced)) == kArgNumber; }

// The first pass over one argument: its text into the buffer, its
// preliminary type into the slot. The terminator read is in *term.
ErrCode ArgRead(uint16_t t, ArgSlot& slot, char* term) {
    // A keyword's type word is not a set of kind bits, so the checks below treat a keyword
    // argument as a text.
    uint16_t readAs = ArgIsKeyword(t) ? kArgText : t;
    size_t begin = g_args.textUsed;
    ErrCode err = 0;
    bool quoted = *g_cursor == '"';
    bool leadingBlank = *g_cursor == ' ';
    char c = quoted ? ReadQuoted(&err) : ReadScan(&err);
    if (err != 0) return err;
    uint16_t literal = 0;
    // A quoted text, or one that starts with a blank, is taken literally where a text is allowed.
    // A pure range argument keeps its declared type, so a quoted address is still parsed as a
    // reference.
    if (quoted || leadingBlank) {
        if (PlainNumberType(readAs)) return kErrFontNotSet;   // a literal text for a number
        if (readAs == 0 || (readAs & (kArgText | kArgRangeOrText)) != 0) {
            literal = static_cast<uint16_t>((t & kArgOnStack) | kArgLiteral);
        }
    }
    // A type letter after ':' forces the kind; any other piece after ':'
    // belongs to the argument (a sheet-qualified address).
    uint16_t forced = 0;
    while (c == ':') {
        ++g_cursor;
        if (*g_cursor == '"') return kErrMacroSyntax;
        // The piece is written over the zero that closed the text so far, so pieceAt marks both
        // the end of the earlier text and the start of the piece.
        size_t pieceAt = g_args.textUsed;
        c = ReadScan(&err);
        if (err != 0) return err;
        const char* piece = g_args.text + pieceAt;
        char letter = static_cast<char>(TmbcsUpperCode(static_cast<uint8_t>(piece[0])));
        bool isLetter = std::strlen(piece) == 1 && (letter == kTypeLetterNumber || letter == kTypeLetterText);
        if (isLetter && quoted) {
            // A quoted text is a text: forced to a number it is refused.
            if (letter == kTypeLetterNumber) return kErrMacroNeedsText;
            // The letter T adds nothing to a quoted text, so it is only cut off again.
            g_args.textUsed = pieceAt;
            g_args.text[pieceAt] = 0;
            continue;
        }
        if (isLetter) {
            std::string before(g_args.text + begin, pieceAt - begin);
            // Takes the letter back out of the buffer, leaving just the expression before it: A1:V
            // is stored as A1 with a forced number type.
            g_args.textUsed = pieceAt;
            g_args.text[pieceAt] = 0;
            if (!MacroTextIsExpression(before.c_str(), MacroOwnCell())) return kErrMacroTypeLetter;
            if (letter == kTypeLetterText) {
                if (PlainNumberType(readAs)) return kErrFontNotSet;
                // A single-cell argument keeps its own bits and gains the text bit. Any other kind
                // becomes a forced literal, which ArgConvert takes over without evaluating it.
                if ((t & kArgSingleCell) != 0) {
                    forced = static_cast<uint16_t>(t | kArgText);
                } else {
                    forced = static_cast<uint16_t>((t & kArgOnStack) | kArgLiteral | kArgForced);
                }
            } else {
                if ((t & kArgSingleCell) != 0) {
                    forced = static_cast<uint16_t>(t | kArgNumber);
                } else if ((t & kArgNumber) != 0 || t == 0) {
                    // Without the text and range bits, and with kArgForced set, ArgConvert goes
                    // past its reference step and evaluates the text.
                    forced = static_cast<uint16_t>((t & ~(kArgText | kArgRangeOrText | kArgRange)) | kArgNumber | kArgForced);
                } else {
                    return kErrMacroTypeLetter;
                }
            }
            continue;
        }
        // Rejoin: the piece stays part of the argument, with its ':'.
        std::string rest(piece);
        g_args.textUsed = pieceAt;
        if (!TextPut(":", 1) || !TextPut(rest.c_str(), rest.size())) return kErrMemFull;
    }
    *term = c;
    if (*g_cursor != 0) ++g_cursor;   // past the terminator
    // Must be measured before TextEnd counts the zero. An empty pair of quotes is a given, empty
    // text, while nothing between two terminators is an omitted argument.
    bool empty = g_args.textUsed == begin;
    TextEnd();
    if (empty && !quoted) {
        slot.type = kArgOmitted;
    } else if (forced != 0) {
        slot.type = forced;
    } else if (ArgIsKeyword(t)) {
        // The literal bits tell ArgKeyword to match the word as it stands instead of evaluating it
        // first.
        slot.type = static_cast<uint16_t>(t | (literal != 0 ? kArgLiteral : 0));
    } else {
        slot.type = literal != 0 ? literal : t;
    }
    slot.type = static_cast<uint16_t>(slot.type | (t & kArgOnStack));
    return kErrOk;
}

// The rest of a command's arguments, beyond its maximum, up to the '}'.
ErrCode SkipRest() {
    char term = 0;
    while (term != '}') {
        ArgSlot scratch;
        size_t used = g_args.textUsed;
        // Type 0 demands no particular kind, but a malformed surplus argument still fails the
        // command. Restoring textUsed afterwards drops the text, so surplus arguments do not add
        // up in the buffer.
        ErrCode err = ArgRead(0, scratch, &term);
        g_args.textUsed = used;
        if (err != 0) return err;
    }
    return kErrOk;
}

// ---- Converting (second pass) ------------------------------------------------

ErrCode StoreNumber(ArgSlot& slot, uint16_t t, long double v, uint8_t tag) {
    // ERR and NA are passed on as slot types with success, which leaves it to the command body to
    // accept or refuse them.
    if (tag & kTagErr) {
        slot.type = kArgErrValue;
        return kErrOk;
    }
    if (tag & kTagNa) {
        slot.type = kArgNaValue;
        return kErrOk;
    }
    if ((t & kArgOnStack) != 0) {
        ValPushLongDouble(v);
        return kErrOk;
    }
    // Integers are rounded; one out of range is the conversion's overflow
    // marker, which stands for 0.
    long double r = std::fabs(v) < 9.0e18L ? static_cast<long double>(std::llroundl(v)) : 9.0e18L;
    if ((t & kArgInt16) != 0) {
        slot.i16 = (r > 32767 || r < -32768) ? 0 : static_cast<int16_t>(r);
    } else if ((t & kArgInt32) != 0) {
        slot.i32 = (r > 2147483647.0L || r < -2147483648.0L) ? 0 : static_cast<int32_t>(r);
    }
    // The unrounded value is kept beside the integer: 40000 for a 16-bit argument leaves i16 at 0
    // and real at 40000.
    slot.real = v;
    slot.type = static_cast<uint16_t>(t & ~kArgForced);
    // An argument that could also have been a text or a range is narrowed to a number here, so the
    // type word names the field that was filled.
    if ((slot.type & (kArgText | kArgRangeOrText | kArgRange)) != 0 || slot.type == 0) {
        slot.type = static_cast<uint16_t>(kArgNumber | (t & (kArgInt16 | kArgInt32)));
    }
    return kErrOk;
}

// The copy comes from malloc because CmdArgsRelease gives it back with free. Null means no memory
// was left.
char* OwnedCopy(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// On failure neither the slot nor the value stack has been touched here, so ArgConvert can go on
// to try another reading of the same text.
ErrCode ArgReference(const char* text, uint16_t t, ArgSlot& slot) {
    RangeRecord r;
    ErrCode err = MacroRefParse(text, (t & kArgRelative) == kArgRelative, &r);
    if (err != 0) return err;
    if ((t & kArgOnStack) != 0) {
        ValPushRange(r);
        return kErrOk;
    }
    if ((t & kArgSingleCell) != 0) {
        // Only the start of a range counts for a single cell: B2..D5 gives B2.
        slot.cell = r.start;
        slot.type = t;
        return kErrOk;
    }
    slot.range = r;
    slot.type = static_cast<uint16_t>(t & ~kArgText);
    return kErrOk;
}

// A value that is no value of its kind: a text argument takes the text as
// written; any other kind fails by its kind.
ErrCode AsWritten(ArgSlot& slot, uint16_t t, const char* text) {
    if ((t & kArgText) != 0) {
        if ((t & kArgOnStack) != 0) {
            ValPushString(text);
        } else {
            // Literal, because the text still points into the argument buffer; type exactly
            // kArgText would make CmdArgsRelease free it.
            slot.type = kArgLiteral;
        }
        return kErrOk;
    }
    if (t & (kArgRange | kArgRangeOrText)) return kErrInputNotShown;
    if (t & kArgNumber) return kErrFontNotSet;
    return t == 0 ? kErrMacroNeedsText : kErrMacroArgValue;
}

// Tries the readings in a fixed order: empty, literal, reference, then evaluation. An evaluated
// text can in turn name a range. On success the slot or the value stack holds the result, and the
// type word is adjusted to match.
ErrCode ArgConvert(ArgSlot& slot, const char* text) {
    uint16_t t = slot.type;
    slot.text = text;
    if (t == kArgOmitted || *text == 0) {
        if ((t & kArgOnStack) != 0) ValPushNa();
        // An empty text must not keep type exactly kArgText, which marks memory to be freed, while
        // this one lies in the argument buffer.
        if (t == kArgText) slot.type = kArgLiteral;
        return kErrOk;
    }
    uint16_t bare = static_cast<uint16_t>(t & ~(kArgOnStack | 0x0800));
    if (bare == kArgLiteral || bare == 0x0208 || (bare & ~kArgForced) == kArgLiteral) {
        if ((t & kArgOnStack) != 0) {
            ValPushString(text);
        } else {
            slot.type = kArgLiteral;
        }
        return kErrOk;
    }
    if (t == 0) return kErrOk;
    if ((t & (kArgRange | kArgRangeOrText)) != 0 && (t & kArgForced) == 0) {
        if (ArgReference(text, t, slot) == 0) return kErrOk;
        // A name that stands for a reference of no range (an outside
        // table) reaches the body by its name.
        if ((t & kArgOnStack) == 0) {
            FarAddr name = RangeNameFind(text, FileCurrent());
            if (name != 0 && RangeNameKind(name) == kNodeDoubleRef) {
                slot.type = kArgLiteral;
                return kErrOk;
            }
        }
        // What is no reference goes on as a plain text argument: it is evaluated below, and the
        // result is not tried as a reference again.
        if ((t & kArgRangeOrText) != 0) {
            t = kArgText;
            slot.type = t;
        }
    }
    // The depth shows whether the evaluation left a value at all; success without a new value is
    // treated like a failure. Relative arguments are evaluated from the macro's own cell, others
    // from the cell pointer.
    int depth = ValDepth();
    bool relative = (t & kArgRelative) == kArgRelative;
    if (MacroEvaluate(text, relative ? MacroOwnCell() : CellPointerGet()) != 0 || ValDepth() == depth) {
        return AsWritten(slot, t, text);
    }
    uint8_t tag = ValTopTag();
    if (tag & kTagStringMask) {
        if (PlainNumberType(t) && (t & kArgForced) == 0) {
            ValDrop();
            return kErrFontNotSet;
        }
        // The string is already where an on-stack argument belongs. A range argument still has to
        // be turned from the text into a range, so its string is popped first.
        if ((t & kArgOnStack) != 0 && (t & kArgRange) == 0) return kErrOk;
        std::string s;
        MacroPopString(&s);
        // The text may be the address itself: a cell that holds B2..C3 supplies that range. If it
        // is none, only an argument that also allows text goes on.
        if ((t & (kArgRange | kArgRangeOrText)) != 0 && (t & kArgForced) == 0) {
            if (ArgReference(s.c_str(), t, slot) == 0) return kErrOk;
            if ((t & kArgText) == 0) return kErrInputNotShown;
        }
        if ((t & kArgNumber) != 0 && (t & kArgText) == 0 && (t & kArgForced) != 0) {
            // A forced number that evaluated to text is taken as the text.
        }
        // The evaluated string ends with this function, so the slot gets its own copy. Type
        // exactly kArgText records that ownership.
        char* copy = OwnedCopy(s);
        if (copy == nullptr) return kErrMemFull;
        slot.text = copy;
        slot.type = kArgText;
        return kErrOk;
    }
    if (tag & (kTagErr | kTagNa)) {
        ValDrop();
        if ((t & kArgText) != 0 && (t & kArgNumber) == 0) return kErrMacroNeedsText;
        if ((t & kArgRange) != 0 && (t & kArgInt32) == 0) return kErrInputNotShown;
        return StoreNumber(slot, t, 0, tag);
    }
    if (tag & (kTagNumber | kTagBlank)) {
        // A blank counts as 0. The number is read before ValDrop, which removes the entry it sits
        // in.
        long double v = (tag & kTagNumber) ? g_valStack.num[g_valStack.sp] : 0;
        ValDrop();
        // A pure text argument refuses a number unless its type was forced: an unquoted 12 fails
        // here, while a quoted "12" was already taken as a literal.
        if ((t & kArgText) != 0 && (t & kArgNumber) == 0 && (t & kArgForced) == 0) return kErrMacroNeedsText;
        if ((t & kArgNumber) != 0) return StoreNumber(slot, t, v, kTagNumber);
        if ((t & (kArgRange | kArgRangeOrText)) != 0) return kErrInputNotShown;
        return kErrMacroNeedsText;
    }
    ValDrop();
    return AsWritten(slot, t, text);
}

// The set-information command's setting names 18 and 19 stand for lists
// of settings; "NAME[n]" picks element n of the list (1 when no bracket is
// written). The index must be a signed whole number closed by ']' before
// a blank, '}' or the end of the text.
constexpr int kKeywordRunInfo = 82;
constexpr int kInfoListFirst = 18;
constexpr int kInfoListSecond = 19;
constexpr uint16_t kCmdInfoSet = 3900;
int16_t g_infoElement = 1;

// Cuts the index off the word: NAME[-3] leaves NAME and sets element to -3. Without a bracket it
// succeeds and leaves both outputs alone, so the caller must preset them.
bool ElementIndexCut(std::string* word, int* element, bool* bracketed) {
    size_t open = word->find('[');
    if (open == std::string::npos) return true;
    size_t close = word->find(']', open);
    size_t stop = word->find_first_of(" }", open);
    if (close == std::string::npos || (stop != std::string::npos && stop < close)) return false;
    std::string digits = word->substr(open + 1, close - open - 1);
    size_t at = digits.empty() || (digits[0] != '-' && digits[0] != '+') ? 0 : 1;
    // At least one digit and at most five after the sign, so strtol cannot overflow; 99999 passes
    // here and is refused by the 16-bit range check.
    if (at == digits.size() || digits.size() - at > 5) return false;
    for (size_t i = at; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    long v = std::strtol(digits.c_str(), nullptr, 10);
    if (v < -32768 || v > 32767) return false;
    *element = static_cast<int>(v);
    *bracketed = true;
    word->resize(open);
    return true;
}

// Turns a word into its index in the keyword list that the type names. The word may come from an
// expression, such as a cell holding the keyword; a number or a blank is refused.
ErrCode ArgKeyword(ArgSlot& slot, const char* text) {
    std::string word = text;
    if ((slot.type & kArgLiteral) != kArgLiteral) {
        int depth = ValDepth();
        if (MacroEvaluate(text, MacroOwnCell()) == 0 && ValDepth() > depth) {
            uint8_t tag = ValTopTag();
            // A word that is no name of a cell evaluates to ERR: the word
            // itself is meant then.
            if (tag & kTagStringMask) {
                MacroPopString(&word);
            } else if (tag & (kTagNumber | kTagBlank)) {
                ValDrop();
                return kErrFontNotSet;
            } else {
                ValDrop();
            }
        }
    }
    int list = ArgKeywordList(slot.type);
    bool elementForm = list == kKeywordRunInfo && g_state.commandId == kCmdInfoSet;
    int element = 0;
    bool bracketed = false;
    if (elementForm) {
        // The bracket must be off before the match, which is made on the bare setting name.
        if (!ElementIndexCut(&word, &element, &bracketed)) return kErrFontNotSet;
    }
    int index = KeywordRunMatch(word.c_str(), list);
    if (index < 0) {
        if (list == kKeywordRunHidden) HiddenKeywordCheck(word.c_str());
        return kErrFontNotSet;
    }
    if (elementForm) {
        // Only the two list settings take an index; a bracket after any other setting is refused.
        if (index == kInfoListFirst || index == kInfoListSecond) {
            g_infoElement = static_cast<int16_t>(bracketed ? element : 1);
        } else if (bracketed) {
            return kErrFontNotSet;
        }
    }
    // In list 0, entries two apart mean the same: indexes 1 and 3 both give 1, and 0 and 2 both
    // give 0.
    if (list == 0) index %= 2;
    if ((slot.type & kArgOnStack) != 0) {
        ValPushInt(static_cast<int16_t>(index));
        return kErrOk;
    }
    slot.type = kArgKeyword;
    slot.keyword = static_cast<uint16_t>(index);
    return kErrOk;
}

// The set-information command's value is parsed as the setting named by
// its first argument needs; the keyword is matched on a copy of that
// argument, which stays to be converted with the rest. A keyword that
// names no setting leaves the value a text.
uint16_t InfoSetValueType() {
    // Argument 0 must already be read and closed with its zero. The original slot has to keep its
    // keyword type, since converting it here would hide it from the keyword step of the second
    // pass.
    ArgSlot copy = g_args.slots[0];
    if (copy.type == kArgOmitted) return kArgText;
    if (ArgKeyword(copy, g_args.text + g_args.offsets[0]) != 0) return kArgText;
    return InfoValueArgKind(copy.keyword);
}

uint16_t DescriptorTypeWord(const CommandDescriptor& d) {
    // The flags form the high byte: flags 0x08 with selector 0x12 give 0x0812. The masks in
    // CmdArgTypeOf therefore test flag bits.
    return static_cast<uint16_t>((d.flags << 8) | d.typeSelector);
}

// Runs once a command was taken: context, protection, then the body.
ErrCode ContextCheck(const CommandDescriptor& d) {
    int kind = g_hooks.windowKind != nullptr ? g_hooks.windowKind() : 0;
    // One mask bit for each window kind, so kind 2 tests the value 4. The range test comes first
    // because -1, no window, cannot be a shift count.
    bool allowed = kind >= 0 && kind <= 4 && (d.contextMask & (1u << kind)) != 0;
    // A command that is given its target as an argument can run in another window. argNumber
    // counts from 1, and the arguments must have been parsed before this check.
    if (!allowed && (d.contextMask & kCmdContextArgLets) != 0 && d.argNumber > 0 &&
        MacroArgPresent(d.argNumber - 1)) {
        allowed = true;
    }
    return allowed ? kErrOk : kErrMacroWrongWindow;
}

ErrCode ProtectionCheck(const CommandDescriptor& d) {
    int kind = g_hooks.windowKind != nullptr ? g_hooks.windowKind() : 0;
    // Protection matters only on a worksheet, and only when the command works on the selection;
    // naming the target in an argument skips the test.
    if (kind != 0 || (d.contextMask & kCmdContextProtected) == 0) return kErrOk;
    if (d.argNumber > 0 && MacroArgPresent(d.argNumber - 1)) return kErrOk;
    uint16_t bits = g_hooks.selectionProtection != nullptr ? g_hooks.selectionProtection() : 0;
    return (bits & 0x80) != 0 ? kErrMacroProtectedSelection : kErrOk;
}

}  // namespace

CommandArgBlock& CmdArgs() { return g_args; }
CommandState& CmdState() { return g_state; }
ErrCode& CmdResult() { return g_result; }
const char*& CmdArgCursor() { return g_cursor; }

void CmdBodySet(uint16_t id, CmdBody body) {
    if (id >= kCmdIdFirst + kCmdKeystrokeCount && id <= kCmdIdLast) {
        g_bodies[id - kCmdIdFirst - kCmdKeystrokeCount] = body;
    }
}
CmdBody CmdBodyFor(uint16_t id) {
    // Must come before the lookup, so that the bodies are registered by then. Null is the answer
    // for a keystroke command, an id out of range or a command without a body.
    CommandBodiesEnsure();
    if (id >= kCmdIdFirst + kCmdKeystrokeCount && id <= kCmdIdLast) {
        return g_bodies[id - kCmdIdFirst - kCmdKeystrokeCount];
    }
    return nullptr;
}

void RunnerHooksSet(const RunnerHooks& hooks) { g_hooks = hooks; }

// The type comes from the declared list, unless flag 0x0400 selects the fixed word. The on-stack
// request is taken out first and added back at the end, so it applies to either source.
uint16_t CmdArgTypeOf(const CommandDescriptor& d, int i) {
    uint16_t t = DescriptorTypeWord(d);
    uint16_t extra = (t & 0x0800) != 0 ? kArgOnStack : 0;
    t = static_cast<uint16_t>(t & ~(0x0800 | 0x0200));
    uint16_t type;
    if ((t & 0x0400) != 0) {
        type = 0x005C;   // add-in arguments without a declared list
    } else {
        type = CmdDeclaredType(d, i);
    }
    return static_cast<uint16_t>(type | extra);
}

// Two passes: all arguments are read first, then converted, so a missing argument or bad syntax is
// found before the conversions begin. The caller must have supplied the slots, offsets and text
// buffer and set commandId; texts are added from textUsed as it stands.
ErrCode CmdArgsParse(int required, int maximum, const CommandDescriptor& d) {
    g_args.count = 0;
    char term = 0;
    ErrCode err = 0;
    int limit = maximum < g_args.capacity ? maximum : g_args.capacity;
    for (int i = 0; i < limit && term != '}'; ++i) {
        // Taken before ArgRead moves textUsed; the second pass finds the argument's text through
        // it.
        g_args.offsets[i] = static_cast<uint16_t>(g_args.textUsed);
        g_args.slots[i] = ArgSlot{};
        uint16_t type = i == 1 && g_state.commandId == kCmdInfoSet ? InfoSetValueType() : CmdArgTypeOf(d, i);
        err = ArgRead(type, g_args.slots[i], &term);
        if (err != 0) break;
        if (i < required && g_args.slots[i].type == kArgOmitted) {
            err = kErrMacroArgsMissing;
            break;
        }
        ++g_args.count;
    }
    if (err == 0 && g_args.count < required) err = kErrMacroArgsMissing;
    // Arguments beyond the limit are read and dropped, which brings the cursor past the closing
    // brace.
    if (err == 0 && term != '}') err = SkipRest();
    if (err != 0) {
        // Nothing has been converted yet, so no slot owns memory and clearing is enough.
        for (int i = 0; i < g_args.count; ++i) g_args.slots[i] = ArgSlot{};
        g_args.count = 0;
        return err;
    }
    // A subroutine call keeps its arguments unconverted, with their preliminary types; their texts
    // are reached through the offsets.
    if (g_state.commandId == kCmdIdSubroutine) return kErrOk;
    for (int k = 0; k < g_args.count; ++k) {
        ArgSlot& slot = g_args.slots[k];
        const char* text = g_args.text + g_args.offsets[k];
        err = ArgIsKeyword(slot.type) ? ArgKeyword(slot, text) : ArgConvert(slot, text);
        if (err != 0) {
            // Only the slots before k are released. Slot k may already have type kArgText while
            // its text still points into the buffer, and freeing that would corrupt the heap.
            CmdArgsRelease(k, g_args.slots);
            for (int j = k; j < g_args.count; ++j) g_args.slots[j] = ArgSlot{};
            g_args.slots[k].type = kArgErrValue;
            return err;
        }
    }
    return kErrOk;
}

int CmdRunByNumber(char mode, int number) {
    // During a dialog sequence, a command in this group ends the sequence and is not taken: the
    // answer is 0 and nothing is parsed or run.
    if ((g_macroState.modeB & kMacroDialogSequence) != 0 && (number <= 367 || number == 440)) {
        g_macroState.modeB &= static_cast<uint16_t>(~kMacroDialogSequence);
        return 0;
    }
    if (number < 0 || number >= kCmdCount) return 0;   // no add-in registers commands here
    const CommandDescriptor& d = CmdDescriptorFor(number);
    int required = CmdRequiredCount(d);
    int maximum = CmdMaximumCount(d);
    // Inside a dialog sequence every argument may be left out.
    if ((g_macroState.modeB & kMacroDialogSequence) != 0) required = 0;
    // Set before parsing, because the parser chooses some argument types and skips the second pass
    // by this id.
    g_state.commandId = static_cast<uint16_t>(number + kCmdIdFirst);
    g_args.count = 0;
    if (g_state.commandId == kCmdInfoSet) g_infoElement = 1;
    if (mode == ' ') {
        g_result = CmdArgsParse(required, maximum, d);
    } else if (required > 0) {
        g_result = kErrMacroArgsMissing;
        return 1;
    } else {
        g_result = 0;
    }
    // These bits are set even when parsing failed, as the error is tested only after them.
    if ((d.flags & kCmdFlagSuspends) != 0) g_macroState.modeA |= kMacroSuspended;
    g_macroState.modeA |= kMacroCommandBusy;
    if (g_result != 0) return 1;
    ErrCode err = ContextCheck(d);
    if (err == 0) err = ProtectionCheck(d);
    if (err != 0) {
        // The body will not run and CmdExecute is not reached, so the converted texts are freed
        // here.
        CmdArgsRelease(g_args.count, g_args.slots);
        g_result = err;
        return 1;
    }
    g_result = CmdExecute(number, (g_macroState.modeA & kMacroParseOnly) != 0 ? 1 : 0, 0);
    return 1;
}

ErrCode CmdExecute(int number, int parseOnly, ErrCode prior) {
    ErrCode result = prior;
    bool run = true;
    if (prior == 0 && EventBeforeBit(kEventBeforeCommand)) {
        struct {
            ArgSlot* slots;
            uint16_t number;
            uint16_t zero;
            uint16_t count;
            uint16_t zero2;
        } args{g_args.slots, static_cast<uint16_t>(number), 0, g_args.count, 0};
        uint16_t answer = EventNotify(kEventBeforeCommand, &args);
        if (answer != 0) {
            // Answer 1 means the command was dealt with and counts as success; any other non-zero
            // answer becomes the command's error. Either way the command itself is not run.
            result = answer == 1 ? 0 : answer;
            run = false;
        }
    }
    if (run) {
        // Parse-only mode holds back the bodies but not the keystroke commands, which go to
        // CmdKeystroke in both modes.
        if (number < kCmdKeystrokeCount) {
            result = CmdKeystroke(number, g_state.commandId);
        } else if (parseOnly != 0) {
            result = prior;
        } else {
            CmdBody body = CmdBodyFor(static_cast<uint16_t>(number + kCmdIdFirst));
            result = body != nullptr ? body() : kErrMacroUnknownCommand;
        }
    }
    // Frees the texts whether the command ran, was answered by the event or was only parsed.
    // Command 3707 is the exception: its arguments are left as they are.
    if (number != kCmdAllCells) CmdArgsRelease(g_args.count, g_args.slots);
    return result;
}

ErrCode CmdKeystroke(int number, uint16_t id) {
    KeyCode key = CmdKeyCodeFor(number);
    int count = 1;
    if (MacroArgPresent(0) && (g_args.slots[0].type & kArgNumber) != 0) {
        // The sign is dropped, so -3 plays the key three times, and 0 plays nothing and succeeds.
        // Held as int, since 32768, the opposite of -32768, does not fit in 16 bits.
        count = g_args.slots[0].i16;
        if (count < 0) count = -count;
        if (count == 0) return kErrOk;
    }
    if (id == 3648 || id == 3649) return kErrMacroKeyRefused;
    // The selection keys work on the sheet, never inside an entry. With a
    // count they extend the selection in one move by that many cells: the
    // same key played again and again would anchor anew at the pointer
    // each time and leave only the last step selected.
    const bool selects = (id >= 3651 && id <= 3655) || (id >= 3657 && id <= 3663);
    if (selects || id == 3656) {
        if (EditLineActive()) return kErrMacroEditLevel;
    }
    if (selects) {
        // The count goes to the move itself and the key is then played once. Id 3656 is barred
        // from an entry too, but it repeats in the ordinary way.
        MoveRepeatCount() = static_cast<uint32_t>(count);
        count = 1;
    }
    KeyCode prefix = 0;
    if (id == 3597 || id == 3636) prefix = 0x1803;
    if (id >= 3627 && id <= 3634) prefix = 0x1822;
    if (prefix != 0) {
        // A prefixed key is refused in parse-only mode, while a plain key is still played.
        if ((g_macroState.modeA & kMacroParseOnly) != 0) return kErrMacroUnknownCommand;
        MacroKeystrokePrefixed(prefix, key, static_cast<uint16_t>(count));
        return kErrOk;
    }
    MacroKeystrokePlay(key, static_cast<uint16_t>(count));
    return kErrOk;
}

void CmdArgsRelease(int count, ArgSlot* slots) {
    for (int i = 0; i < count && slots != nullptr; ++i) {
        ArgSlot& s = slots[i];
        if ((s.type & kArgOnStack) != 0) continue;
        // Only type exactly kArgText owns its text; literals point into the argument buffer. The
        // slot is then emptied and made a literal, so a second release does not free it again.
        if (s.type == kArgText && s.text != nullptr) {
            std::free(const_cast<char*>(s.text));
            s.text = nullptr;
            s.type = kArgLiteral;
        }
    }
}

int MacroArgPresent(int i) {
    // An index of -1 or one past the count is simply absent, so callers may pass an argument
    // number less one without checking it.
    return i >= 0 && i < g_args.count && g_args.slots != nullptr && g_args.slots[i].type != kArgOmitted ? 1 : 0;
}

int CmdKeywordFind(const char* upperKeyword, size_t length) {
    // The table must exist before the search. The keyword has to be in upper case already, as the
    // stored texts are.
    KeywordsBuild();
    if (length == 0) return -1;
    return KeywordFind(upperKeyword, length, g_keywords.table, kKeywordSlots, g_keywords.names);
}

void CmdKeywordsReset() { g_keywords = Keywords{}; }

uint16_t CmdHelpTopicForText(const char* text, size_t length) {
    if (length > 512) length = 512;
    // A copy, because the conversion works in place and the caller's text may lack a closing zero.
    // At most 512 bytes are looked at.
    std::string upper(text, length);
    upper.push_back(0);
    TmbcsConvertCase(upper.data(), kTmbcsUpperMode, static_cast<int>(upper.size()));
    int n = CmdKeywordFind(upper.c_str(), std::strlen(upper.c_str()));
    return n < 0 ? kHelpTopicUnknown : CmdDescriptorFor(n).helpTopic;
}

ErrCode CommandMenuId(uint16_t id, int16_t* menuId) {
    int16_t v = CmdMenuTableEntry(id);
    // An omitted argument counts as 0, so command 3985 without its second argument takes the
    // branch below 3 and answers 580.
    auto arg = [](int i) -> int { return MacroArgPresent(i) ? g_args.slots[i].i16 : 0; };
    switch (id) {
    case 3985: v = arg(1) < 3 ? 580 : static_cast<int16_t>(0x8245); break;
    case 3996: v = 533; break;
    case 3997: {
        int a = arg(1);
        // Arguments 0 to 2 give 0x8241 to 0x8243; any other value keeps the table's entry. The
        // cast keeps the 16 bits, so ids from 0x8000 up come out negative.
        if (a >= 0 && a <= 2) v = static_cast<int16_t>(0x8241 + a);
        break;
    }
    case 3998: {
        int a = arg(1);
        if (a == 0) v = static_cast<int16_t>(0x82A8);
        if (a == 1) v = static_cast<int16_t>(0x82A7);
        break;
    }
    case 4012:
    case 4021: v = static_cast<int16_t>(0x820A); break;
    case 4015: v = static_cast<int16_t>(0x820F); break;
    case 4022:
        // Returns before menuId is written, so the caller's variable keeps its old value.
        if (!MacroArgPresent(2)) return kErrMacroArgsMissing;
        v = 742;
        break;
    default: break;
    }
    *menuId = v;
    return kErrOk;
}

int16_t CmdInfoElementIndex() { return g_infoElement; }

void RunnerReset() {
    g_infoElement = 1;
    // Only forgets the storage: owned argument texts must have been released before, and the
    // caller has to supply slots and buffers again before the next parse. Hooks and registered
    // bodies stay.
    g_args = CommandArgBlock{};
    g_state = CommandState{};
    g_result = 0;
    g_cursor = nullptr;
    CmdKeywordsReset();
}
