/*
 * Sets, clears, queries, restyles and copies the frames kept at the head of a sheet's object list.
 * Each block operation widens its range with Span and takes the sheets one by one, finding the
 * exact frame with FrameOf or testing the extents itself. The walks that stop at the first object
 * of another kind rely on the frames staying in one leading run. FrameNew adds a frame inside an
 * update bracket, and MarkChanged has the cells around a new, altered or cleared frame painted
 * again.
 */
#include "charts/drawlayer/core/rangeframe.h"

#include <algorithm>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/core/kinds.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"

namespace {

RangeRect OnSheet(const RangeRect& r, int sheet) {
    RangeRect s = r;
    s.startSheet = s.endSheet = static_cast<uint8_t>(sheet);
    return s;
}

// Compares rows and columns only; the sheets are left out, so callers must already have picked the
// right sheet's list.
bool SameCells(const RangeRect& a, const RangeRect& b) {
    return a.startRow == b.startRow && a.endRow == b.endRow && a.startColumn == b.startColumn && a.endColumn == b.endColumn;
}

bool Within(const RangeRect& inner, const RangeRect& outer) {
    return inner.startRow >= outer.startRow && inner.endRow <= outer.endRow && inner.startColumn >= outer.startColumn &&
           inner.endColumn <= outer.endColumn;
}

// The range with its sheets widened to the whole file in group mode.
RangeRect Span(const RangeRect& range) {
    RangeRect r = range;
    FmtRangeAllSheets(&r);
    // An end sheet below the start is taken as one sheet, so the loops over the span run at least
    // once.
    if (r.endSheet < r.startSheet) r.endSheet = r.startSheet;
    return r;
}

// The first frame of the sheet's leading run whose cells are exactly the
// range.
DrawObject* FrameOf(SheetObjectHeader* list, const RangeRect& range) {
    // A null list and an empty one both end the walk at once, so callers may pass
    // SheetObjectList's result untested.
    for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr && o->kind == kDrawKindRangeFrame; o = o->next) {
        RangeRect e;
        DrawObjCellExtent(&e, o);
        if (SameCells(e, range)) return o;
    }
    return nullptr;
}

// The cells under and around a frame, 5 rows above and below, are painted
// again.
void MarkChanged(DrawObject* frame) {
    // The extent is read from the frame's anchors, so a new frame must be anchored before it comes
    // here. The row margin is held to the sheet: rows 2 to 4 become 0 to 9, and an end row of 8190
    // becomes 8191.
    RangeRect e;
    DrawObjCellExtent(&e, frame);
    e.startRow = static_cast<uint16_t>(std::max(0, e.startRow - 5));
    e.endRow = static_cast<uint16_t>(std::min(8191, e.endRow + 5));
    RangeMarkChanged(e);
}

// A new frame over the range on sheet s, linked after the leading frames
// and registered; null when memory is exhausted.
DrawObject* FrameNew(const RangeRect& range, int s, uint8_t colour, uint8_t style) {
    // Null is also the answer when the sheet has no list. The bracket is closed and the previous
    // sheet selected again even if the object could not be created, so a failure leaves neither
    // behind.
    SheetObjectHeader* list = SheetObjectList(s);
    if (list == nullptr) return nullptr;
    const int previous = FmtCurrentSheet();
    FmtSheetSelect(s);
    const int32_t bracket = DrawLayerBeginUpdate(list, 0, 0);
    DrawObject* o = DrawObjCreate(kDrawKindRangeFrame);
    if (o != nullptr) {
        o->frameColour = colour;
        o->frameStyle = style;
        DrawObjAnchorToRange(OnSheet(range, s), o, 0);
        // Sheet s is selected once more so that linking and registering run on it whatever the
        // anchoring left current.
        FmtSheetSelect(s);
        DrawObjectLink(o, DrawSubtype::kRangeFrame, 0);
        DrawObjectInsert(o, 0);
        MarkChanged(o);
    }
    DrawLayerEndUpdate(bracket, 0);
    FmtSheetSelect(previous);
    return o;
}

}  // namespace

// Restyles the exact frame where a sheet has one and creates it elsewhere, which keeps one frame
// to a range. Returns -1 as soon as a frame cannot be made; sheets already done keep theirs, so a
// failure on sheet 2 of 0 to 2 leaves 0 and 1 framed.
int RangeFrameSet(RangeFrameBlock* block) {
    if (block == nullptr || RangeRectIsNone(block->range)) return 0;
    const RangeRect span = Span(block->range);
    for (int s = span.startSheet; s <= span.endSheet; ++s) {
        SheetObjectHeader* list = SheetObjectList(s);
        if (list == nullptr) continue;
        const RangeRect range = OnSheet(span, s);
        if (DrawObject* frame = FrameOf(list, range)) {
            // The journal call comes first, while the frame still has its old style and colour.
            DrawObjJournal(frame);
            frame->frameStyle = block->style;
            frame->frameColour = block->colour;
            MarkChanged(frame);
            SheetObjectsChanged(list, 0);
        } else if (FrameNew(range, s, block->colour, block->style) == nullptr) {
            return -1;
        }
    }
    return 0;
}

int RangeFrameClear(RangeFrameBlock* block) {
    if (block == nullptr || RangeRectIsNone(block->range)) return 0;
    const RangeRect span = Span(block->range);
    // Here colour is a mode: 0 clears the one exact frame, anything else clears every frame lying
    // within the range. A block left at its default colour of 255 therefore clears in the inside
    // mode.
    const bool inside = block->colour != 0;
    for (int s = span.startSheet; s <= span.endSheet; ++s) {
        SheetObjectHeader* list = SheetObjectList(s);
        if (list == nullptr) continue;
        const RangeRect range = OnSheet(span, s);
        for (DrawObject* o = list->first; o != nullptr && o->kind == kDrawKindRangeFrame; o = o->next) {
            RangeRect e;
            DrawObjCellExtent(&e, o);
            if (inside ? !Within(e, range) : !SameCells(e, range)) continue;
            // Frames are only marked during the walk and deleted after it, since deleting here
            // would pull o->next from under the loop.
            o->state |= DrawState::kDeleting;
            MarkChanged(o);
            if (!inside) break;
        }
        DrawObjDeleteMarked(list, DrawState::kDeleting);
    }
    return 0;
}

// Returns 0 with colour 255, style 0 and count 0 when no sheet is framed, and -1 when the sheets
// disagree. Only the attribute named by which is compared; the other comes from the first frame
// found. On -1 the block keeps the reset values, as results are stored only at the end.
int RangeFrameQuery(RangeFrameBlock* block, int which) {
    if (block == nullptr) return -1;
    block->colour = 255;
    block->style = 0;
    block->count = 0;
    if (RangeRectIsNone(block->range)) return 0;
    const RangeRect span = Span(block->range);
    uint8_t colour = 255, style = 0;
    int seen = 0, framed = 0;
    for (int s = span.startSheet; s <= span.endSheet; ++s) {
        ++seen;
        DrawObject* frame = FrameOf(SheetObjectList(s), OnSheet(span, s));
        if (frame != nullptr) {
            if (framed == 0) {
                colour = frame->frameColour;
                style = frame->frameStyle;
            } else if ((which == kRangeFrameColour && frame->frameColour != colour) ||
                       (which == kRangeFrameStyle && frame->frameStyle != style)) {
                return -1;
            }
            ++framed;
        }
        // Either all sheets so far are framed or none is. Framed, framed, bare gives 2 against 3
        // at the third sheet, and bare, framed gives 1 against 2 at the second; both return -1.
        if (framed > 0 && framed != seen) return -1;
    }
    block->colour = colour;
    block->style = style;
    block->count = static_cast<uint8_t>(framed);
    return 0;
}

// Changes only frames that exist and creates none. A frame found means its list is not null, so
// the list needs no test of its own.
int RangeFrameSetAttribute(RangeFrameBlock* block, int which) {
    if (block == nullptr || RangeRectIsNone(block->range)) return 0;
    const RangeRect span = Span(block->range);
    for (int s = span.startSheet; s <= span.endSheet; ++s) {
        SheetObjectHeader* list = SheetObjectList(s);
        DrawObject* frame = FrameOf(list, OnSheet(span, s));
        if (frame == nullptr) continue;
        DrawObjJournal(frame);
        if (which == kRangeFrameColour) frame->frameColour = block->colour;
        else if (which == kRangeFrameStyle) frame->frameStyle = block->style;
        MarkChanged(frame);
        SheetObjectsChanged(list, 0);
    }
    return 0;
}

void RangeFrameStyleWithin(RangeFrameBlock* block) {
    if (block == nullptr) return;
    uint8_t style = 0;
    if (!RangeRectIsNone(block->range)) {
        const RangeRect span = Span(block->range);
        for (int s = span.startSheet; s <= span.endSheet; ++s) {
            SheetObjectHeader* list = SheetObjectList(s);
            // Walks the whole list, not just the leading run, because add-in objects count too and
            // may stand after other kinds. The last match wins, over later sheets as well: styles
            // 2 then 5 give 5, and no match gives 0.
            for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr; o = o->next) {
                if (o->kind != kDrawKindRangeFrame && o->kind != kDrawKindAddin) continue;
                RangeRect e;
                DrawObjCellExtent(&e, o);
                if (Within(e, OnSheet(span, s))) style = o->frameStyle;
            }
        }
    }
    block->style = style;
}

// Replaces the frames of each target sheet with those of the source. An empty source just clears
// the targets. When memory runs out, the target at hand keeps the frames copied so far.
ErrCode RangeFrameCopySheets(int sheet, int first, int last) {
    SheetObjectHeader* source = SheetObjectList(sheet);
    for (int t = first; t <= last; ++t) {
        // The source must be skipped, or its own frames would be deleted before they could be
        // copied.
        if (t == sheet) continue;
        SheetObjectHeader* target = SheetObjectList(t);
        if (target == nullptr) continue;
        for (DrawObject* o = target->first; o != nullptr && o->kind == kDrawKindRangeFrame; o = o->next)
            o->state |= DrawState::kDeleting;
        DrawObjDeleteMarked(target, DrawState::kDeleting);
        if (source == nullptr || source->first == nullptr) continue;
        for (DrawObject* o = source->first; o != nullptr && o->kind == kDrawKindRangeFrame; o = o->next) {
            RangeRect e;
            DrawObjCellExtent(&e, o);
            // FrameNew puts the target's sheet number into the range, so the extent read on the
            // source can be passed as it is.
            if (FrameNew(e, t, o->frameColour, o->frameStyle) == nullptr) return kErrMemFull;
        }
    }
    return kErrOk;
}
