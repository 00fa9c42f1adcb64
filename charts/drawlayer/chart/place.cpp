/*
 * Puts graphics on sheets by pairing each with a drawn companion object, and keeps names,
 * selection and redrawing in step with that pair. Placing by mouse, over a range or from a create
 * block runs the same course: CompanionNew makes and links the object, its frame is set, then
 * Register inserts it into the sheet's list and asks for redrawing. The link runs both ways,
 * through graphic->object and through the object's fields. While a graphic has no companion, its
 * range and fill can be remembered in its own records. The refresh functions mark graphics for
 * rebuilding, release their display lists and announce the cells underneath.
 */
#include "charts/drawlayer/chart/place.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/elements.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/chart/needs_layer.h"
#include "charts/drawlayer/core/context.h"
#include "charts/model/names.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"
#include "print/graphics.h"

namespace {

// Held in a sheet header's flags. While it is set, DrawLayerRedrawRequest does not walk the
// objects to mark their handles again.
constexpr uint8_t kLayerRedrawPending = 0x40;
constexpr uint8_t kStateRedrawHandles = 0x80;
// Candidates run from no suffix to .1023. The longest suffix has five characters, which leaves ten
// for the base name.
constexpr int kNameAttempts = 1024;
// The fill a graphic remembers while it has no frame: none.
constexpr uint16_t kNoColour = 0xFFFF;

// Used until a tracking loop is installed. The empty rectangle at the press point counts as a tiny
// drag, so DrawChartPlace gives it the standard size.
int DefaultTrack(int pressX, int pressY, RECT16* out) {
    *out = RECT16{static_cast<int16_t>(pressX), static_cast<int16_t>(pressY), static_cast<int16_t>(pressX),
                  static_cast<int16_t>(pressY)};
    // Any result but 12 lets the placing go on.
    return 11;
}

ChartFrameTrackFn g_track = DefaultTrack;

bool IsPicture(uint16_t type) { return type >= 5 && type <= 7; }

// The companion's fill from the graphic: its remembered background, or no
// fill (and the graphic marked to show the cells through) when it has none.
void FillFromGraphic(DrawObject* o, FmtGraphic* graphic, GraphicFields* gf, uint8_t pattern) {
    // The whole state is replaced here, not just one bit added: a graphic without a remembered
    // fill loses its other state bits too.
    if (graphic->companionColour == kNoColour) {
        o->fillPattern = 0;
        graphic->flags = 0;
        gf->state = kGraphicTransparent;
    } else {
        o->fillBackground = static_cast<uint8_t>(graphic->companionColour);
        o->fillPattern = pattern;
    }
    // The remembered fill is spent once. DrawChartToRange stores it again when the graphic goes
    // back to a range.
    graphic->companionColour = kNoColour;
}

// A new chart object for the graphic, linked both ways; null when memory
// runs out (nothing is left behind).
DrawObject* CompanionNew(FmtGraphic* graphic, GraphicFields* gf, uint8_t pattern) {
    // The fill is taken last, after both steps that can fail, so a failure leaves the graphic's
    // remembered colour in place for another attempt. The caller still has to set a frame and call
    // Register; until then graphic->object does not point at the new object.
    DrawObject* o = DrawObjectNew(kChartObjectBytes);
    if (o == nullptr) return nullptr;
    // Dropping before making ensures that the object starts with no earlier fields.
    ChartObjectFieldsDrop(o);
    o->kind = kDrawKindChart;
    if (ChartObjectFieldsMake(o, graphic) != kErrOk) {
        DrawObjectFree(o);
        return nullptr;
    }
    FillFromGraphic(o, graphic, gf, pattern);
    return o;
}

// Completes what CompanionNew began. The frame must be set beforehand, because the object enters
// the sheet's list here and may be drawn from then on.
void Register(DrawObject* o, FmtGraphic* graphic, int sheet, uint8_t state) {
    graphic->object = o;
    // The new object's handles are marked directly: the pending flag set below would keep
    // DrawLayerRedrawRequest from marking them.
    o->state |= kStateRedrawHandles;
    FmtSheetSelect(sheet);
    DrawObjectLink(o, kChartObjectSubtype, 0);
    DrawObjectInsert(o, state);
    if (SheetObjectHeader* h = SheetObjectList(sheet)) {
        h->flags |= kLayerRedrawPending;
        SheetObjectsChanged(h, 1);
    }
    // Only the active sheet is on view, so a companion made on another sheet invalidates nothing.
    if (sheet == NeedsActiveSheet()) LayerAreaInvalidate(nullptr);
}

// Case is ignored, so Sales and SALES count as one name and cannot both be given out by
// GraphicNamedUnique.
FmtGraphic* GraphicFind(const char* name) {
    for (void* e = FmtGraphicFirst(); !FmtGraphicListEnd(e); e = FmtGraphicNext(e)) {
        auto* g = static_cast<FmtGraphic*>(e);
        if (strcasecmp(g->name, name) == 0) return g;
    }
    return nullptr;
}

// Builds a name of at most 15 characters, cutting the base and never the suffix. QuarterlyRevenue
// gives QuarterlyRevenu for 0 and QuarterlyRev.12 for 12, where the three-character suffix leaves
// 12 for the base.
void Candidate(const char* base, int i, char* out) {
    if (i == 0) std::snprintf(out, kFmtGraphicNameBytes, "%.15s", base);
    else {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%d", i);
        const int keep = std::max(0, 15 - static_cast<int>(std::strlen(suffix)));
        std::snprintf(out, kFmtGraphicNameBytes, "%.*s%s", keep, base, suffix);
    }
}

// The file-name part of a path.
const char* FilePart(const char* path) {
    // The last separator wins: C:\PICS\LOGO.PIC gives LOGO.PIC. A path that ends in a separator
    // gives an empty name, and one without separators is returned whole.
    const char* p = path;
    for (const char* q = path; *q != 0; ++q)
        if (*q == '\\' || *q == '/' || *q == ':') p = q + 1;
    return p;
}

// A graphic taken over goes to the end of its file's list, as a new one
// would.
void GraphicToListEnd(FmtGraphic* g) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    // The list is a ring whose head is layer->graphics, so a record whose next is the head is
    // already last and nothing moves.
    if (layer == nullptr || g->link.next == &layer->graphics) return;
    g->link.prev->next = g->link.next;
    g->link.next->prev = g->link.prev;
    g->link.prev = layer->graphics.prev;
    g->link.next = &layer->graphics;
    // The old last record is reached through the head's prev, so it must be linked before that
    // pointer is overwritten.
    layer->graphics.prev->next = &g->link;
    layer->graphics.prev = &g->link;
}

void ClearTransient(FmtGraphic* g) {
    g->flags &= static_cast<uint8_t>(~kGraphicRebuildBits);
}

}  // namespace

// Null brings back the default, so g_track can be called without a test.
void ChartFrameTrackSet(ChartFrameTrackFn track) { g_track = track != nullptr ? track : DefaultTrack; }

FmtGraphic* GraphicOfObject(const DrawObject* object) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    return f != nullptr ? f->graphic : nullptr;
}

DrawObject* ObjectOfGraphic(const FmtGraphic* graphic) { return graphic != nullptr ? graphic->object : nullptr; }

// Charts get a dragged frame and are inserted with state 1; pictures skip the tracking, take the
// selected object's box if there is one, and are inserted with state 0.
int DrawChartPlace(FmtGraphic* graphic, int pressX, int pressY) {
    GraphicFields* gf = GraphicFieldsOf(graphic);
    if (gf == nullptr) return -1;
    const int sheet = NeedsActiveSheet();
    SheetObjectHeader* header = SheetObjectList(sheet);
    if (header == nullptr) return -1;
    DrawObject* over = nullptr;
    // The selected object must be found before NeedsDeselectAll clears the bit that identifies it.
    // With several selected, the first in the list is used.
    if (IsPicture(graphic->kind)) {
        for (DrawObject* o = header->first; o != nullptr && over == nullptr; o = o->next)
            if (o->state & 1) over = o;
    }
    NeedsDeselectAll(header);
    RECT16 r{static_cast<int16_t>(pressX), static_cast<int16_t>(pressY), static_cast<int16_t>(pressX),
             static_cast<int16_t>(pressY)};
    if (!IsPicture(graphic->kind)) {
        // Nothing has been made yet, so a cancelled drag leaves no companion. The earlier
        // selection is cleared all the same.
        if (g_track(pressX, pressY, &r) == 12) {
                return -2;
        }
        // A drag up or to the left gives its edges in reverse. They are ordered first, since the
        // size test below would see negative lengths.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        // A click or a tiny drag gives the frame a size to show a chart in.
        if ((r.right - r.left) + (r.bottom - r.top) <= kChartFrameSmall) {
            r.left = static_cast<int16_t>(pressX);
            r.top = static_cast<int16_t>(pressY);
            r.right = static_cast<int16_t>(pressX + kChartFrameWidth);
            r.bottom = static_cast<int16_t>(pressY + kChartFrameHeight);
        }
    }
    DrawObject* o = CompanionNew(graphic, gf, 2);
    if (o == nullptr) {
        return -1;
    }
    // A picture goes over the object that was selected.
    if (over != nullptr) r = RECT16{over->layerBox[0], over->layerBox[1], over->layerBox[2], over->layerBox[3]};
    FmtSheetSelect(sheet);
    ChartObjectFrameSet(o, r.left, r.top, r.right - r.left, r.bottom - r.top);
    Register(o, graphic, sheet, IsPicture(graphic->kind) ? 0 : 1);
    return 0;
}

// Turns a graphic that is remembered as a range into one with a companion over those cells. Having
// no range, or having a companion already, is not an error and returns 0; only missing fields, a
// missing sheet list or lack of memory give -1.
int DrawChartFromRange(FmtGraphic* graphic) {
    GraphicFields* gf = GraphicFieldsOf(graphic);
    if (gf == nullptr || RangeRectIsNone(gf->range) || graphic->object != nullptr) return gf != nullptr ? 0 : -1;
    const RangeRect range = gf->range;
    SheetObjectHeader* header = SheetObjectList(range.startSheet);
    if (header == nullptr) return -1;
    // The range is cleared because the frame takes over its role, and it is put back if no
    // companion can be made. DrawChartToRange relies on this: it stores a range only where none is
    // held.
    gf->range = RangeRect{};
    DrawObject* o = CompanionNew(graphic, gf, 2);
    if (o == nullptr) {
        gf->range = range;
        return -1;
    }
    ChartObjectFrameOverRange(o, range, 1);
    Register(o, graphic, range.startSheet, 0);
    return 0;
}

// The reverse of DrawChartFromRange as far as the graphic's records go: it stores the cells under
// the frame and the fill. The companion itself is neither unlinked nor freed here.
int DrawChartToRange(FmtGraphic* graphic) {
    GraphicFields* gf = GraphicFieldsOf(graphic);
    if (gf == nullptr || !RangeRectIsNone(gf->range) || graphic->object == nullptr) return 0;
    gf->range = DrawObjectCellRange(graphic->object);
    const DrawObject* o = graphic->object;
    // Only the colour is remembered. The pattern is not: a later DrawChartFromRange uses pattern 2
    // for any filled companion.
    graphic->companionColour = o->fillPattern != 0 ? o->fillBackground : kNoColour;
    gf->state &= static_cast<uint8_t>(~(kGraphicReplace | kGraphicTransparent));
    return 0;
}

void DrawChartReanchor(DrawObject* object, const RangeRect& range) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) return;
    // The old transform is reset before the frame is laid over the new range, so it does not carry
    // over.
    object->transform = DrawTransform{};
    ChartObjectFrameOverRange(object, range, 1);
    object->state |= kStateRedrawHandles;
    // A list built for the old frame is released, so that the next drawing builds one for the new
    // size.
    if (f->list != 0) ChartElementPicturesRelease(f->graphic);
    if (SheetObjectHeader* h = SheetObjectList(range.startSheet)) {
        h->flags |= kLayerRedrawPending;
        SheetObjectsChanged(h, 1);
    }
}

// Walks the candidates until one is free or may be taken over. A reused graphic keeps its fields,
// so callers must reset what they do not want; DrawGraphicCreate clears the range for this reason.
// Null means that all 1,024 candidates were taken or that a record could not be made.
FmtGraphic* GraphicNamedUnique(const char* base, uint16_t type, bool reuse, bool) {
    char candidate[kFmtGraphicNameBytes];
    for (int i = 0; i < kNameAttempts; ++i) {
        Candidate(base, i, candidate);
        if (FmtGraphic* existing = GraphicFind(candidate)) {
            const GraphicFields* ef = GraphicFieldsOf(existing);
            if (reuse && ef != nullptr && existing->kind == type && existing->object == nullptr) {
                GraphicToListEnd(existing);
                return existing;
            }
            continue;
        }
        FmtGraphic* g = FmtGraphicNew(candidate, 1);
        if (g == nullptr) {
            // Error 1 moves on to the next suffix; any other error would not be helped by another
            // name and ends the search.
            if (FmtGraphicError() == 1) continue;
            return nullptr;
        }
        // A new record may sit where a freed one was: its fields start afresh.
        GraphicFieldsDrop(g);
        if (GraphicFields* gf = GraphicFieldsOf(g)) {
            g->kind = static_cast<uint8_t>(type);
            gf->attempt = static_cast<uint16_t>(i);
        }
        return g;
    }
    return nullptr;
}

// Makes a graphic and its companion in one call. The frame covers the block's range or, when that
// is empty, sits inside the visible area of the active sheet. On success the companion is handed
// back in block->made, which the list goes on using.
int DrawGraphicCreate(GraphicCreateBlock* block) {
    if (block == nullptr) return -1;
    const bool inRange = !RangeRectIsNone(block->range);
    const int sheet = inRange ? block->range.startSheet : NeedsActiveSheet();
    FmtSheetSelect(sheet);
    // A named chart is called after the chart in its source text, other types after the file part
    // of their path.
    const char* base = block->type == kGraphicNamedChart ? GraphicSourceName(block->text) : FilePart(block->text);
    FmtGraphic* g = GraphicNamedUnique(base, block->type, true, false);
    if (g == nullptr) return -1;
    GraphicFields* gf = GraphicFieldsOf(g);
    if (gf == nullptr) return -1;
    gf->range = RangeRect{};
    g->kind = block->type;
    std::memset(g->path, 0, sizeof g->path);
    std::snprintf(g->path, sizeof g->path, "%.65s", block->text);
    // Selecting applies only on the active sheet. The caller's block is changed, and both the
    // deselection and the insert state below follow it.
    if (sheet != NeedsActiveSheet()) block->select = 0;
    SheetObjectHeader* header = SheetObjectList(sheet);
    if (header == nullptr) return -1;
    if (block->select) NeedsDeselectAll(header);
    DrawObject* o = CompanionNew(g, gf, 2);
    if (o == nullptr) {
        return -1;
    }
    FmtSheetSelect(sheet);
    if (inRange) {
        ChartObjectFrameOverRange(o, block->range, 0);
    } else {
        int l, t, r, b;
        NeedsVisibleArea(&l, &t, &r, &b);
        // Margins of 80 at the sides and 40 above and below: a 640 by 400 area gives 80, 40 to
        // 560, 360. An area of 180 by 100 leaves 20 by 20, a sum of 40, so the frame becomes 300
        // by 200 from 80, 40.
        int x0 = l + 80, y0 = t + 40, x1 = r - 80, y1 = b - 40;
        if ((x1 - x0) + (y1 - y0) <= kChartFrameSmall) {
            x1 = x0 + kChartFrameWidth;
            y1 = y0 + kChartFrameHeight;
        }
        ChartObjectFrameSet(o, x0, y0, x1 - x0, y1 - y0);
    }
    Register(o, g, sheet, block->select ? 1 : 0);
    block->made = o;
    DrawGraphicAnnounce(g);
    return 0;
}

// Gives the graphics of a renamed chart names built on the new one and rewrites their source
// paths. Returns 1 for a null block or when no candidate is free, in which case graphics handled
// earlier in the loop keep their new names.
int DrawChartRename(ChartRenameBlock* block) {
    if (block == nullptr) return 1;
    uint8_t* chart = nullptr;
    if (ChartNameLookupIn(block->file, block->name, &chart) != kErrOk) chart = nullptr;
    const char* newName = GraphicSourceName(block->newName);
    for (void* e = FmtGraphicFirst(); !FmtGraphicListEnd(e); e = FmtGraphicNext(e)) {
        auto* g = static_cast<FmtGraphic*>(e);
        GraphicFields* gf = GraphicFieldsOf(g);
        if (gf == nullptr || g->kind != kGraphicNamedChart) continue;
        uint8_t* shown = ChartOfGraphic(g);
        if (shown != chart && shown != nullptr) continue;
        char candidate[kFmtGraphicNameBytes];
        int i = 0;
        for (; i < kNameAttempts; ++i) {
            Candidate(newName, i, candidate);
            FmtGraphic* holder = GraphicFind(candidate);
            // A graphic does not block itself. If SALES belongs to another graphic and this one is
            // already SALES.1, it keeps SALES.1 instead of moving on to SALES.2.
            if (holder == nullptr || holder == g) break;
        }
        if (i == kNameAttempts) return 1;
        std::memcpy(g->name, candidate, sizeof candidate);
        gf->attempt = static_cast<uint16_t>(i);
        // A chart in the graphic's own file is named alone; one from another file carries that
        // file's path in double angle brackets before the name.
        if (block->file == g->file) {
            std::snprintf(g->path, sizeof g->path, "%s", newName);
        } else {
            std::snprintf(g->path, sizeof g->path, "<<%s>>%s", FileGetPath(block->file), newName);
        }
    }
    return 0;
}

// Finds an object by name, or takes a whole category on one sheet, then reports its cells and
// changes the selection. The result starts empty, so a return of 0 with an empty range means that
// nothing was found by name. A return of -1 can still come with the range filled in: the object
// exists but could not be selected as asked.
int DrawObjSelectByName(SelectByNameBlock* block) {
    if (block == nullptr) return -1;
    block->result = RangeRect{};
    const bool bySheet = (block->flags & 8) != 0;
    DrawObject* match = nullptr;
    int matchSheet = -1;
    if (!bySheet) {
        if (block->name[0] == 0) return 0;
        int first = 0, last = 0;
        FmtFileSheetRange(&first, &last);
        for (int s = first; s <= last && match == nullptr; ++s) {
            SheetObjectHeader* h = SheetObjectList(s);
            if (h == nullptr) continue;
            for (DrawObject* o = h->first; o != nullptr; o = o->next) {
                const bool chart = o->kind == kDrawKindChart;
                // Objects are split only into charts and the rest, so categories 2 and 3 search
                // the same objects.
                if ((block->category == 1) != chart) continue;
                const FmtGraphic* g = GraphicOfObject(o);
                const char* name = g != nullptr ? g->name : o->chartName;
                if (strcasecmp(name, block->name) == 0) {
                    match = o;
                    matchSheet = s;
                    break;
                }
            }
        }
        if (match == nullptr && block->category == 1) {
            // A chart that exists only as a definition gets its companion
            // in the visible area.
            uint8_t* chart = nullptr;
            if (ChartNameLookup(block->name, &chart) == kErrOk && chart != nullptr) {
                GraphicCreateBlock create;
                create.type = kGraphicNamedChart;
                // Selection is left to the steps below, which follow the block's own flags.
                create.select = 0;
                std::snprintf(create.text, sizeof create.text, "%s", block->name);
                if (DrawGraphicCreate(&create) == 0 && create.made != nullptr) {
                    match = create.made;
                    matchSheet = match->sheet;
                }
            }
        }
        if (match == nullptr) return 0;
        if (block->item[0] != 0) {
            if (match->kind != kDrawKindChart) return 0;
            // Flag 1 only looks for the element, so an unknown item ends the call before any
            // selection has changed.
            if (ChartPictureSelectElement(match, block->item, 1) == 0) return 0;
        }
        block->result = DrawObjectCellRange(match);
        if (block->flags & 1) return 0;
        // Without the replace bit the selection is only added to, which works on the given sheet
        // and for whole objects. A match on sheet 3 with block->sheet 2 gives -1, with the range
        // already set.
        if ((block->flags & 4) == 0 && (matchSheet != block->sheet || block->item[0] != 0)) return -1;
    } else if (block->item[0] != 0) {
        return -1;
    }
    const int sheet = bySheet ? block->sheet : matchSheet;
    SheetObjectHeader* h = SheetObjectList(sheet);
    if (h == nullptr) return 0;
    if (block->flags & 4) NeedsDeselectAll(h);
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        if (bySheet) {
            // By sheet, every object of the category is selected whatever bit 1 says; by name, bit
            // 1 decides whether the match is selected or deselected.
            if ((block->category == 1) == (o->kind == kDrawKindChart)) o->state |= 1;
        } else if (o == match) {
            if (block->flags & 2) o->state |= 1;
            else o->state &= static_cast<uint8_t>(~1);
        }
    }
    // The element is selected last, after its object's own selection has been settled.
    if (!bySheet && block->item[0] != 0) ChartPictureSelectElement(match, block->item, 0);
    SheetObjectsChanged(h, 1);
    return 0;
}

// Gives a name only when exactly one object is selected. None or several return 0 with both names
// empty; 1 means that the active sheet has no objects to ask about, or that out is null.
int DrawSelectedName(SelectedNameBlock* out) {
    if (out == nullptr) return 1;
    out->name[0] = out->item[0] = 0;
    SheetObjectHeader* h = SheetObjectList(NeedsActiveSheet());
    if (h == nullptr || h->first == nullptr) return 1;
    DrawObject* one = nullptr;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        if ((o->state & 1) == 0) continue;
        if (one != nullptr) return 0;
        one = o;
    }
    if (one == nullptr) return 0;
    const FmtGraphic* g = GraphicOfObject(one);
    std::snprintf(out->name, sizeof out->name, "%s", g != nullptr ? g->name : one->chartName);
    // The element selection is shared by all charts, so its name is given only when it belongs to
    // the object reported.
    if (ChartElemSel().shape != nullptr && ActiveChartObject() == one)
        std::snprintf(out->item, sizeof out->item, "%s", ChartElemName(ChartElemSel().shape));
    return 0;
}

// ---- refresh ----

void DrawGraphicRefresh(FmtGraphic* graphic, int flags) {
    // While refreshing is suppressed the graphic is not even marked, so the caller must refresh it
    // again later.
    if (GraphicRefreshSuppressed()) return;
    GraphicFields* gf = GraphicFieldsOf(graphic);
    if (gf == nullptr) return;
    graphic->flags &= static_cast<uint8_t>(~kGraphicRebuildBits);
    gf->state |= kGraphicReplace;
    // A hidden graphic has been marked by now but is not redrawn.
    if (gf->state & kGraphicHidden) return;
    // Bit 1 releases the display lists and bit 0 redraws. The release comes first so that the
    // redraw builds new lists.
    if (flags & 2) ChartElementPicturesRelease(graphic);
    if (flags & 1) {
        DrawLayerRedrawRequest(graphic);
        DrawGraphicAnnounce(graphic);
    }
}

// Goes through the graphics of all open files. A null chart means every graphic of the type.
void DrawGraphicsRefreshByType(uint16_t type, const uint8_t* chart, const char*, int flags) {
    for (int i = 0; i < FileCount(); ++i) {
        const FileId file = FileNumberAt(i);
        for (int n = 0;; ++n) {
            FmtGraphic* g = FmtGraphicAt(file, n);
            if (g == nullptr) break;
            GraphicFields* gf = GraphicFieldsOf(g);
            if (gf == nullptr) continue;
            // The marking comes before the type and chart tests, so graphics that do not match are
            // marked as well; only matching ones are released and redrawn.
            ClearTransient(g);
            gf->state |= kGraphicReplace;
            if ((gf->state & kGraphicHidden) || g->kind != type) continue;
            // A graphic whose chart cannot be found passes this test and is refreshed too.
            if (chart != nullptr && type <= kGraphicNamedChart && ChartOfGraphic(g) != chart &&
                ChartOfGraphic(g) != nullptr)
                continue;
            if (flags & 2) ChartElementPicturesRelease(g);
            if (flags & 1) {
                DrawLayerRedrawRequest(g);
                DrawGraphicAnnounce(g);
            }
        }
    }
}

// A negative n names a sheet as -n - 1, so -1 is sheet 0 and -4 is sheet 3, and limits the work to
// the file that holds it, though to all of that file's graphics. Zero takes the charts of every
// file, and a positive n takes the other kinds too.
void DrawObjRefreshSheets(int n) {
    for (int i = 0; i < FileCount(); ++i) {
        const FileId file = FileNumberAt(i);
        int first = FileFirstSheet(file), last = FileLastSheetIndex(file);
        if (n < 0 && (-n - 1 < first || -n - 1 > last)) continue;
        for (int k = 0;; ++k) {
            FmtGraphic* g = FmtGraphicAt(file, k);
            if (g == nullptr) break;
            GraphicFields* gf = GraphicFieldsOf(g);
            if (gf == nullptr) continue;
            g->flags &= static_cast<uint8_t>(~kGraphicRebuildBits);
            gf->state |= kGraphicReplace;
            if ((gf->state & kGraphicHidden) || (n == 0 && g->kind > kGraphicNamedChart)) continue;
            DrawGraphicAnnounce(g);
            ChartElementPicturesRelease(g);
        }
    }
}

void DrawChartRefreshAll(const uint8_t* chart) {
    for (int i = 0; i < FileCount(); ++i) {
        const FileId file = FileNumberAt(i);
        for (int k = 0;; ++k) {
            FmtGraphic* g = FmtGraphicAt(file, k);
            if (g == nullptr) break;
            // The null test matters: a graphic whose chart cannot be found would otherwise equal a
            // null chart and be refreshed.
            if (ChartOfGraphic(g) == chart && chart != nullptr) DrawGraphicRefresh(g, 3);
        }
    }
}

// Groups are followed down to their members at any depth. Only bit 0 has an effect, and it
// releases lists without asking for a redraw.
void DrawObjRefresh(void* layer, DrawObject* object, int flags) {
    if (object == nullptr) return;
    if (object->kind == kDrawKindGroup) {
        for (DrawObject* m = object->members; m != nullptr; m = m->next) DrawObjRefresh(layer, m, flags);
        return;
    }
    if (object->kind == kDrawKindChart && (flags & 1)) ChartElementPicturesRelease(GraphicOfObject(object));
}

// The frame's cells are marked as changed so that the screen update covers them. Without a
// companion there are no cells to mark.
void DrawGraphicAnnounce(FmtGraphic* graphic) {
    if (graphic == nullptr || graphic->object == nullptr) return;
    RangeRect extent = DrawObjectCellRange(graphic->object);
    RangeMarkChanged(extent);
    TaskRequestUnlessMacro(kTaskScreenUpdate);
}

void DrawLayerRedrawRequest(FmtGraphic* graphic) {
    if (graphic == nullptr || graphic->object == nullptr) return;
    const int sheet = graphic->object->sheet;
    if (sheet != NeedsActiveSheet()) return;
    SheetObjectHeader* h = SheetObjectList(sheet);
    if (h == nullptr || h->first == nullptr) return;
    DrawPaneRepaintAll();
    // Handles are marked once until the pending flag is cleared, so refreshing many graphics in a
    // row walks the sheet's list a single time.
    if ((h->flags & kLayerRedrawPending) == 0) {
        for (DrawObject* o = h->first; o != nullptr; o = o->next) o->state |= kStateRedrawHandles;
        h->flags |= kLayerRedrawPending;
    }
}

void DrawPaneRepaintAll() {
    if (SheetObjectHeader* h = SheetObjectList(NeedsActiveSheet())) SheetObjectsChanged(h, 1);
    LayerAreaInvalidate(nullptr);
    TaskRequestUnlessMacro(kTaskScreenUpdate);
}

void DrawFileGraphicsRefresh(int16_t file) {
    for (int i = 0; i < FileCount(); ++i) {
        const FileId owner = FileNumberAt(i);
        for (int k = 0;; ++k) {
            FmtGraphic* g = FmtGraphicAt(owner, k);
            if (g == nullptr) break;
            const GraphicFields* gf = GraphicFieldsOf(g);
            // The owner is the file that holds the graphic, while the comparison is with the file
            // its chart comes from; the two differ for a chart shown from another file.
            if (gf == nullptr || g->kind > kGraphicNamedChart || ChartFileOfGraphic(g) != file) continue;
            DrawGraphicRefresh(g, 3);
        }
    }
}

int DrawObjMarkFonts(int firstSheet, int lastSheet) { return NeedsLayerFontsMarkUsed(firstSheet, lastSheet); }
