#include "model/find/find.h"

#include <cstring>
#include <string>

#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "base/cellref.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/selection.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/numbers/numfmt.h"

namespace {

constexpr size_t kTextMax = 512;
constexpr size_t kFormulaTextBuffer = 513;
constexpr uint16_t kFilterStoredCells = 2;

// The search state: kept between commands and recorded for undo as it is
// before each replacement, so it is plain data.
struct FindState {
    uint16_t offset;      // of the current match in the cell's text
    uint16_t foundInCell; // the next search in the cell starts one character on
    uint16_t length;
    uint16_t haveCell;    // the iterator stands on a cell still to be searched
    RangeIter it;
    ErrCode result;       // 9357 until the first match, then 9528
    uint16_t replaceAll;
    uint16_t scope;       // 0 both, 1 formulas, 2 labels
    uint16_t started;
};

struct Texts {
    char search[kTextMax + 1];
    char replacement[kTextMax + 1];
};

FindState& St() {
    static FindState s{};
    return s;
}
Texts& Tx() {
    static Texts t{};
    return t;
}

FindHighlightFn& Highlight() {
    static FindHighlightFn fn = nullptr;
    return fn;
}

void Show(CellAddr cell, uint16_t offset, uint16_t length) {
    if (Highlight()) Highlight()(cell, offset, length);
}

bool Recorded(ErrCode e) { return e == kErrOk || e == kErrUndoNotRecording; }

uint16_t ScopeOf(uint16_t flags) {
    uint16_t s = flags & 3;
    return s == 3 ? 0 : s;
}

// The text a cell is searched in: a label with its prefix, a formula as
// decompiled. 1 label, 3 formula, 0 a cell the scope passes over.
int CellText(CellAddr a, std::string* out) {
    uint8_t kind = CellKind(CellRefGet(a));
    uint16_t scope = St().scope;
    if (kind == kCellLabel && scope != kFindFormulasOnly) {
        const char* t = TextCellAt(a);
        char prefix = LabelPrefixAt(a);
        *out = prefix ? std::string(1, prefix) : std::string();
        *out += t ? t : "";
        return kCellLabel;
    }
    if (kind == kCellFormula && scope != kFindLabelsOnly) {
        char buf[kFormulaTextBuffer];
        CellFormulaDecompile(a, buf, sizeof buf, kDecompileNames);
        *out = buf;
        return kCellFormula;
    }
    return 0;
}

// A match counts only where the pointer may go and the text may be seen.
bool Acceptable(CellAddr a) {
    if (CellCheckReachable(a)) return false;
    AttrWord w = 0;
    CellAttrResolve(a, &w, nullptr);
    if ((w & kAttrProtected) && (w & kAttrFormatMask) == kFmtHidden && CellCheckProtected(a)) return false;
    RefGotoRange(RangeMake(a, a));
    return true;
}

// The search text in `text` from `from`; the offset and length of the hit.
bool Search(const std::string& text, size_t from, uint16_t* offset, uint16_t* length) {
    if (from > text.size() || !Tx().search[0]) return false;
    const char* start = text.c_str();
    const char* p = start + from;
    if (!TmbcsFindNoCase(p, Tx().search)) return false;
    const char* q = p;
    TmbcsMatchNoCase(Tx().search, q);
    *offset = static_cast<uint16_t>(p - start);
    *length = static_cast<uint16_t>(q - p);
    return true;
}

void ClearIfShown() {
    if (St().result == kErrFindNoMore) Show(St().it.current, 0, 0);
}

ErrCode StoreText(char* dest, const char* text) {
    if (!text) text = "";
    if (std::strlen(text) > kTextMax) return kErrTextTooLong;
    if (UndoIsRecording() && !Recorded(UndoRecordGlobal(dest, kTextMax + 1))) return kErrMemFull;
    std::memset(dest, 0, kTextMax + 1);
    std::memcpy(dest, text, std::strlen(text));
    return kErrOk;
}

// Where the old text's tail begins again in the new text: both ends are
// aligned and walked forward until the tails agree.
uint16_t Realign(const std::string& before, size_t beforeOffset, const std::string& after) {
    size_t tail = before.size() - beforeOffset;
    if (tail > after.size()) return static_cast<uint16_t>(after.size());
    size_t at = after.size() - tail;
    size_t b = beforeOffset;
    while (at < after.size() && after.compare(at, std::string::npos, before, b, std::string::npos) != 0) {
        ++at;
        ++b;
    }
    return static_cast<uint16_t>(at);
}

}  // namespace

ErrCode FindStart(const RangeRecord& range, const char* text) {
    FindState& s = St();
    if (text && text != Tx().search) {
        if (ErrCode e = StoreText(Tx().search, text)) return e;
    }
    if (range.start == kAddrNone || range.kind != kRangeKindPlain) return kErrFindRangeBad;
    RangeRecord r = range;
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    RangeIter it;
    if (!RangeIterInitCorners(r.start, r.end, kFilterStoredCells, 0, &it)) return kErrFindRangeBad;
    s.it = it;
    s.offset = 0;
    s.foundInCell = 0;
    s.length = 0;
    s.haveCell = 0;
    s.result = kErrFindNone;
    s.replaceAll = 0;
    s.started = 1;
    return FindNext();
}

ErrCode FindNext() {
    FindState& s = St();
    if (!s.started) return kErrFindNone;
    for (;;) {
        if (!s.haveCell) {
            if (!RangeIterNext(&s.it)) break;
            s.haveCell = 1;
            s.offset = 0;
            s.foundInCell = 0;
        }
        std::string text;
        if (CellText(s.it.current, &text)) {
            size_t from = s.offset;
            if (s.foundInCell && from < text.size()) from += static_cast<size_t>(TmbcsCharLenAt(text.c_str() + from));
            uint16_t offset = 0, length = 0;
            if (Search(text, from, &offset, &length) && Acceptable(s.it.current)) {
                s.offset = offset;
                s.length = length;
                s.foundInCell = 1;
                if (!s.replaceAll) Show(s.it.current, offset, length);
                s.result = kErrFindNoMore;
                return kErrOk;
            }
        }
        s.haveCell = 0;
        s.offset = 0;
        s.foundInCell = 0;
    }
    ClearIfShown();
    return s.result;
}

ErrCode ReplaceOne() {
    FindState& s = St();
    if (!s.started || !s.haveCell || !s.foundInCell) return s.started ? s.result : kErrFindNone;
    if (UndoIsRecording() && !Recorded(UndoRecordGlobal(&s, sizeof s))) return kErrMemFull;
    CellAddr a = s.it.current;
    ErrCode err = kErrOk;
    if (CellCheckProtected(a)) err = kErrProtectedCell;
    std::string text;
    int kind = err ? 0 : CellText(a, &text);
    if (!err && !kind) err = kErrFindNoMore;
    const std::string repl = Tx().replacement;
    if (!err) {
        size_t offset = s.offset;
        size_t length = s.length;
        for (;;) {
            if (offset + length > text.size()) break;
            if (text.size() - length + repl.size() > kTextMax) {
                err = kErrTextTooLong;
                break;
            }
            text.replace(offset, length, repl);
            offset += repl.size();
            if (!s.replaceAll) break;
            uint16_t o = 0, l = 0;
            if (!Search(text, offset, &o, &l)) break;
            offset = o;
            length = l;
        }
        if (!err && kind == kCellLabel) {
            char c = text.empty() ? 0 : text[0];
            bool prefixed = c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|';
            if (!prefixed) {
                text.insert(0, 1, '\'');
                ++offset;
            }
            err = CellStoreText(a, text.c_str() + 1, text[0]);
            s.offset = static_cast<uint16_t>(offset);
        } else if (!err) {
            size_t consumed = 0;
            int r = CellStoreFormulaText(a, text.c_str(), &consumed);
            if (r) {
                // The compiler's own refusal, with a message the user can
                // act on: a syntax error has no message number of its own.
                err = r < 0 ? kErrFormulaSyntax : static_cast<ErrCode>(r);
            } else {
                std::string after;
                CellText(a, &after);
                s.offset = Realign(text, offset, after);
            }
        }
    }
    if (err) {
        ClearIfShown();
        return err;
    }
    // The next search starts behind the replacement, not one character on.
    s.foundInCell = 0;
    return FindNext();
}

ErrCode ReplaceAll() {
    St().replaceAll = 1;
    ErrCode e;
    while ((e = ReplaceOne()) == kErrOk) {
    }
    St().replaceAll = 0;
    return e == kErrFindNoMore ? kErrOk : e;
}

namespace {

// The range a command searches. Without one it goes on with the last
// search, unless the user asks for another text: the match in hand (and,
// after an undo took the stored text back, the text itself) belongs to the
// old one, so the search starts afresh over the last search's range.
const RangeRecord* SearchRange(const RangeRecord* range, const char* text, RangeRecord* last) {
    const FindState& s = St();
    if (range || !text || !*text || !s.started || TmbcsCompareNoCase(text, Tx().search) == 0) return range;
    *last = RangeMake(s.it.start, s.it.end);
    return last;
}

}  // namespace

ErrCode FindCmd(uint16_t flags, const RangeRecord* range, const char* text) {
    St().scope = ScopeOf(flags);
    RangeRecord last;
    range = SearchRange(range, text, &last);
    if (!range) return FindNext();
    return FindStart(*range, text);
}

ErrCode ReplaceCmd(uint16_t flags, const RangeRecord* range, const char* text, const char* replacement) {
    St().scope = ScopeOf(flags);
    if (ErrCode e = StoreText(Tx().replacement, replacement)) return e;
    RangeRecord last;
    range = SearchRange(range, text, &last);
    if (range) {
        ErrCode e = FindStart(*range, text);
        if (e) return e;
    }
    return (flags & kReplaceAllFlag) ? ReplaceAll() : ReplaceOne();
}

namespace {
size_t CopyOut(const char* text, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}
}  // namespace

size_t FindTextGet(char* buffer, size_t size) { return CopyOut(Tx().search, buffer, size); }
size_t ReplaceTextGet(char* buffer, size_t size) { return CopyOut(Tx().replacement, buffer, size); }

void FindHighlightClear() {
    if (St().result == kErrFindNoMore) {
        St().offset = 0;
        St().length = 0;
        Show(St().it.current, 0, 0);
    }
}

FindMatch FindCurrentMatch() {
    FindMatch m;
    const FindState& s = St();
    if (s.started && s.haveCell && s.foundInCell) {
        m.cell = s.it.current;
        m.offset = s.offset;
        m.length = s.length;
    }
    return m;
}

void FindSetHighlight(FindHighlightFn fn) { Highlight() = fn; }

void FindReset() {
    St() = FindState{};
    Tx() = Texts{};
}
