/*
 * Replaces a text that starts with a backslash by what the cell it refers to shows. The reference
 * is resolved against the current sheet's file, and other texts or failed references come back as
 * the caller's own pointer.
 */
#include "display/host/cellref.h"

#include <cstring>

#include "base/cellref.h"
#include "core/files/openfiles.h"
#include "display/paint/celltext.h"
#include "display/views.h"
#include "model/attrs/fonttable.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/store.h"

namespace {

// Shared by all calls: the next resolved label or number overwrites it, so a caller must copy what
// it keeps.
char g_answer[kNumTextMax + 1];

const char* Shown(const char* text) { return text[0] == '|' ? text + 1 : text; }

}  // namespace

const char* CellRefTextResolve(const char* text) {
    if (text == nullptr || text[0] != '\\') return text;
    int previous = FmtCurrentSheet();
    FileId file = previous >= 0 ? FileOfSheet(previous) : -1;
    RangeRecord r;
    if (RefParseAndResolve(text + 1, static_cast<int16_t>(file), &r, 0) != kErrOk || r.start == kAddrNone) {
        return text;
    }
    CellAddr a = r.start;
    // The target's sheet is selected while the cell is read, so no return may come before the
    // selection is put back below.
    FmtSheetSelect(AddrSheet(a));
    const char* answer = text;
    CellRef ref = CellRefGet(a);
    uint8_t kind = CellKind(ref);
    if (CellRefIsEmpty(ref) || kind == kCellErr || kind == kCellNa) {
        answer = "";
    } else if (const char* label = TextCellAt(a)) {
        std::strncpy(g_answer, label, kNumTextMax);
        g_answer[kNumTextMax] = 0;
        answer = g_answer;
    } else if (kind == kCellNumber || kind == kCellFormula) {
        CellText t;
        if (CellTextGet(a, ColWidthSum(AddrSheet(a), AddrColumn(a), 1), 0, &t)) {
            std::memcpy(g_answer, t.text, static_cast<size_t>(t.length));
            g_answer[t.length] = 0;
            answer = g_answer;
        } else {
            answer = "";
        }
    }
    if (previous >= 0) FmtSheetSelect(previous);
    return Shown(answer);
}
