/*
 * Prompts for a cell range and changes the look of its cells, either by an attribute code or by a
 * routine that rewrites each cell's attribute word. The prompt, the two command loops and the
 * accessors share one formatting range and one pending count. A command prompts, applies the
 * change to the shared range and repeats while the count is above zero.
 */
#include "print/rangefmt.h"

#include "display/layer/fmtmodule.h"
#include "display/paint/cellattrs.h"
#include "display/views.h"
#include "model/attrs/fontattrs.h"
#include "model/views/viewquery.h"
#include "print/fmtattrs.h"
#include "print/hostchannel.h"

namespace {

RangeRect g_range;
int g_pending = 0;

// Reversed bounds count as empty and are not swapped; a single cell, whose start equals its end,
// is not empty.
bool Empty(const RangeRect& r) {
    return RangeRectIsNone(r) || r.startColumn > r.endColumn || r.startRow > r.endRow || r.startSheet > r.endSheet;
}

}  // namespace

RangeRect& FmtFormattingRange() { return g_range; }
int& FmtPendingAnswerCount() { return g_pending; }

ErrCode FmtRangeApplyCode(uint16_t code, const RangeRect& range) {
    // The code is applied even for an empty range, so its error still reaches the caller; only the
    // repaint depends on the range.
    if (ErrCode e = FmtAttrApply(code, range)) return e;
    if (!Empty(range)) WindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
    return kErrOk;
}

int FmtRangePromptRun() {
    if (g_pending > 0) --g_pending;
    // The range prompt, its default the formatting range.
    uint8_t block[kFmtHostRequestBytes] = {};
    // Rows travel low byte first: row 300 goes out as 44 in byte 18 and 1 in byte 19. The answer
    // holds the same fields six bytes earlier, from byte 12.
    block[0] = kFmtHostRange;
    block[18] = static_cast<uint8_t>(g_range.startRow);
    block[19] = static_cast<uint8_t>(g_range.startRow >> 8);
    block[20] = g_range.startSheet;
    block[21] = g_range.startColumn;
    block[22] = static_cast<uint8_t>(g_range.endRow);
    block[23] = static_cast<uint8_t>(g_range.endRow >> 8);
    block[24] = g_range.endSheet;
    block[25] = g_range.endColumn;
    const uint8_t* answer = FmtHostRequest(block);
    // A missing answer or a nonzero leading word leaves the formatting range as it was.
    if (answer == nullptr || (answer[0] | answer[1] << 8) != 0) return 1;
    RangeRect r;
    r.startRow = static_cast<uint16_t>(answer[12] | answer[13] << 8);
    r.startSheet = answer[14];
    r.startColumn = answer[15];
    r.endRow = static_cast<uint16_t>(answer[16] | answer[17] << 8);
    r.endSheet = answer[18];
    r.endColumn = answer[19];
    g_range = r;
    return 0;
}

int FmtRangeFormatRun(uint16_t code) {
    do {
        if (FmtRangePrompt() != 0) return -2;
        if (ErrCode e = FmtRangeApply(code, g_range)) {
            // An error drops the ranges still pending, so their count does not carry into the next
            // command.
            g_pending = 0;
            return e;
        }
    } while (g_pending > 0);
    return 0;
}

ErrCode FmtRangeRewriteCells(const RangeRect& range, FmtCellRewrite rewrite) {
    if (rewrite == nullptr || Empty(range)) return kErrOk;
    const uint8_t keepNothing[kStyleRecordSize] = {};
    for (int sheet = range.startSheet; sheet <= range.endSheet; ++sheet) {
        // The int counters can pass the end of a range that reaches row 65535 or column 255;
        // counters of the fields' own width would wrap and never finish.
        for (int row = range.startRow; row <= range.endRow; ++row) {
            for (int column = range.startColumn; column <= range.endColumn; ++column) {
                uint8_t style[kStyleRecordSize] = {};
                CellStyleGet(sheet, row, column, style);
                uint32_t word = CellAttrWord(style);
                uint32_t rewritten = rewrite(word);
                // An unchanged word leaves the cell's stored style untouched, since the
                // replacement below is built from the word alone.
                if (rewritten == word) continue;
                uint8_t next[kStyleRecordSize] = {};
                FmtAttrsForCell(next, nullptr, rewritten);
                CellAddr at = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                                       static_cast<uint32_t>(sheet));
                if (ErrCode e = RangeSetStyle(RangeMake(at, at), next, keepNothing)) return e;
            }
        }
    }
    WindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
    return kErrOk;
}

int FmtRangeCommandWithRun(uint16_t code, FmtCellRewrite rewrite) {
    // A nonzero code takes precedence, and the rewrite routine is then ignored.
    if (code != 0 || rewrite == nullptr) return FmtRangeFormatRun(code);
    do {
        if (FmtRangePrompt() != 0) return -2;
        FmtSheetSelect(g_range.startSheet);
        if (ErrCode e = FmtRangeRewriteCells(g_range, rewrite)) {
            g_pending = 0;
            return e;
        }
    } while (g_pending > 0);
    return 0;
}
