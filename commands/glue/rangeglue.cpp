// The ranges the edit and range dialogs work on, and the find glue.
#include "commands/glue/rangeglue.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/errors.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "frame/modes/services.h"
#include "model/find/find.h"

namespace {

// Both callers test start against kAddrNone before using the range, since the pointer may name no
// cell.
RangeRecord PointerCell() {
    CellAddr a = CellPointerGet();
    return RangeMake(a, a);
}

}  // namespace

std::string RangeDlgText(TriggerControls& c, int i, size_t size) {
    if (i >= c.Count()) return std::string();
    // One zeroed byte more than GetText is told of, so the text still ends in a NUL when all size
    // bytes are filled.
    std::vector<char> buffer(size + 1, 0);
    if (!c.GetText(i, buffer.data(), size)) return std::string();
    return buffer.data();
}

int RangeDlgValue(TriggerControls& c, int i) { return i < c.Count() ? c.GetValue(i) : 0; }

ErrCode RangeDlgParse(const std::string& text, RangeRecord* out) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        // Only an answer of 1 counts as a selection; otherwise the pointer's cell overwrites out.
        if (SelListCurrent(out, true) == 1) return kErrOk;
        *out = PointerCell();
        return out->start == kAddrNone ? kErrBadRef : kErrOk;
    }
    const ModeServices& s = ModeServicesGet();
    if (s.rangeParse == nullptr) return kErrBadRef;
    // Leading blanks are skipped here, but trailing ones reach the parser.
    return s.rangeParse(text.c_str() + first, out);
}

ErrCode RangeDlgForEachSelected(RangeDlgEachFn fn, void* arg) {
    RangeRecord r;
    SelIter it;
    bool any = false;
    // The first call, with true, starts the walk; later calls pass false and go on from the
    // position kept in it.
    for (int more = SelListNext(true, &r, &it, true); more == 1; more = SelListNext(false, &r, &it, true)) {
        any = true;
        // An error ends the walk at once, and ranges already handled are not undone here.
        if (ErrCode e = fn(r, arg)) return e;
    }
    if (any) return kErrOk;
    r = PointerCell();
    return r.start == kAddrNone ? kErrBadRef : fn(r, arg);
}

int32_t FindReplaceRun(const char* rangeText, const char* search, const char* replacement, bool labels,
                       bool formulas, bool replace, bool replaceAll) {
    // The model's scope bits name the only scope searched; both or neither
    // search both.
    uint16_t flags = 0;
    if (labels != formulas) flags = labels ? kFindLabelsOnly : kFindFormulasOnly;
    if (replaceAll) flags |= kReplaceAllFlag;
    std::string range = rangeText != nullptr ? rangeText : "";
    const char* find = search != nullptr ? search : "";
    RangeRecord r;
    const RangeRecord* scope = nullptr;
    ErrCode e = kErrOk;
    // A blank text must not reach RangeDlgParse, which would turn it into the selection; scope
    // stays null instead, and the model goes on with its last search.
    if (range.find_first_not_of(' ') != std::string::npos) {
        e = RangeDlgParse(range, &r);
        scope = &r;
    }
    if (e == kErrOk) {
        e = replace ? ReplaceCmd(flags, scope, find, replacement != nullptr ? replacement : "")
                    : FindCmd(flags, scope, find);
    }
    if (e == kErrOk) return 0;
    // Told at once, as the other range pages tell theirs: a search that
    // found nothing, or a replacement the formula compiler refused, must not
    // look like a search that did its work.
    ErrReportText(e, nullptr, 0);
    ErrSetCurrent(e, nullptr);
    return e == kErrFindNoMore ? kFindAnswerNothing : kFrameMethodErrorCurrent;
}

void FindStateClear() { FindHighlightClear(); }

int32_t RangeDlgShown(ErrCode e) {
    if (e != kErrOk) {
        ErrReportText(e, nullptr, 0);
    } else if (const ModeServices& s = ModeServicesGet(); s.viewUpdate != nullptr) {
        s.viewUpdate();
    }
    return 0;
}

ErrCode RangeDlgWholeNumber(const std::string& text, int low, int high, int* out) {
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    char* end = nullptr;
    // With no digits strtol leaves end at p. "12 " ends on the NUL once blanks are skipped and
    // gives 12, while "12x" stops at the x and is refused.
    long v = std::strtol(p, &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    if (end == p || end == nullptr || *end != '\0') return kErrNotWholeNumber;
    // A number too big for long comes back clamped to LONG_MIN or LONG_MAX, so a narrower low or
    // high still refuses it. On any error out keeps the caller's value.
    if (v < low) return kErrValueBelowMinimum;
    if (v > high) return kErrValueAboveMaximum;
    *out = static_cast<int>(v);
    return kErrOk;
}
