/*
 * Carries out the classic graph menus: a command asks for a graphic, a range or a text through the
 * installed prompt hooks, then changes the graphics and their drawn companions and has them
 * repainted. A prompt that is not answered ends the command before any graphic is changed. Adding
 * and replacing share one type menu and one handler, and g_replace tells the handler which of the
 * two is meant. Searches by range share the single walk kept in g_iter, so a new one must not
 * start while another is still going on. The menu tables at the end tie the commands together,
 * passing each handler its argument as an integer.
 */
#include "charts/drawlayer/chart/classicgraph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "charts/builder/view.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/chart/place.h"
#include "charts/window/binding.h"
#include "display/device/device.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "print/graphics.h"

namespace {

constexpr int kPromptChartName = 3854;
constexpr int kPromptFileName = 3853;
constexpr int kPromptRange = 3855;
constexpr int kPromptReplace = 3858;
constexpr int kPromptRemove = 3850;
constexpr int kPromptGoto = 3846;
constexpr int kPromptMove = 3849;
constexpr int kPromptMoveTarget = 3856;
constexpr int kPromptSetRange = 3851;
constexpr int kPromptTransparent = 3843;
constexpr int kPromptFlag100 = 3845;
constexpr int kPromptBit7 = 3844;
constexpr int kPromptZoom = 3852;
constexpr int kPromptEdit = 3857;
constexpr int kContextGoto = 7953;
constexpr int kContextEdit = 7955;
constexpr int kTextCurrentChart = 3847;
constexpr int kTextBlank = 3848;
constexpr int kMsgNameTooLong = 4412;
constexpr int kMsgCannotCreate = 4356;
constexpr int kMsgNoGraphic = 4388;
constexpr int kErrMoveOutside = 9623;
constexpr int kTitleZoom = 3453;
constexpr int kTitleView = 3452;
constexpr int kSourceBytes = kFmtGraphicPathBytes;

GraphPromptHooks g_prompts;
// Set only while GraphReplace runs the type menu; GraphicAddOfType takes a value here as the order
// to replace.
FmtGraphic* g_replace = nullptr;
FmtGraphic* g_zoom = nullptr;
int g_viewKind = 0;
char g_viewFile[kSourceBytes] = {};
// The state of the one walk over a file's graphics; next is the index to be looked at by the
// following call.
struct InRange {
    RangeRect range;
    bool active = false;
    int next = 0;
} g_iter;

// Like the two prompts below, answers -2 when no hook is installed, so callers treat a missing
// prompt as one that was not answered.
int AskGraphic(int prompt, int context, FmtGraphic** out) {
    *out = nullptr;
    return g_prompts.graphic != nullptr ? g_prompts.graphic(prompt, context, out) : -2;
}
int AskRange(int prompt, RangeRect* out) { return g_prompts.range != nullptr ? g_prompts.range(prompt, out) : -2; }
int AskText(int prompt, const char* ext, char* out, int size) {
    return g_prompts.text != nullptr ? g_prompts.text(prompt, ext, out, size) : -2;
}
void Message(int id) {
    if (g_prompts.message != nullptr) g_prompts.message(id);
}

const char* Text(int id) {
    const char* t = FmtText(id);
    // An empty string stands in for a missing text because the results go straight to "%s" and to
    // the view's title.
    return t != nullptr ? t : "";
}

// The cells a graphic covers: its placement range, or its companion's.
RangeRect GraphicCells(FmtGraphic* g) {
    const GraphicFields* gf = GraphicFieldsOf(g);
    if (gf != nullptr && !RangeRectIsNone(gf->range)) return gf->range;
    // A graphic with neither a range nor a companion gives a default-made range; GraphicInRange
    // tests for an empty one before comparing.
    return g->object != nullptr ? DrawObjectCellRange(g->object) : RangeRect{};
}

// Both ends count as part of a range, so a range lies within itself.
bool Within(const RangeRect& inner, const RangeRect& outer) {
    return inner.startColumn >= outer.startColumn && inner.endColumn <= outer.endColumn &&
           inner.startRow >= outer.startRow && inner.endRow <= outer.endRow && inner.startSheet >= outer.startSheet &&
           inner.endSheet <= outer.endSheet;
}

bool Contains(const RangeRect& r, int column, int row, int sheet) {
    return column >= r.startColumn && column <= r.endColumn && row >= r.startRow && row <= r.endRow &&
           sheet >= r.startSheet && sheet <= r.endSheet;
}

// Applies fn to the graphics lying in a range the user gives and refreshes each one. The walk goes
// on by index after fn returns, so fn must neither remove graphics nor start a walk of its own.
template <typename Fn>
int ForGraphicsAsked(int prompt, Fn fn) {
    RangeRect range;
    if (AskRange(prompt, &range) != 0) return -2;
    for (FmtGraphic* g = GraphicInRange(&range, 0); g != nullptr; g = GraphicInRange(nullptr, 0)) {
        fn(g);
        GraphicRefresh(g);
    }
    return 0;
}

// The window the frame opened for the view.
HWND ViewWindow() {
    const ChartViewFrameHooks& frame = ChartViewFrameHooksGet();
    return frame.window != nullptr ? frame.window() : 0;
}

void ZoomDraw() {
    if (g_zoom == nullptr || g_zoom->object == nullptr) return;
    ViewWindowBinding device;
    // The window is bound anew for each drawing, so the chart fills whatever size it has at that
    // time.
    if (!device.Bind(ViewWindow())) return;
    ChartObjectPaint(g_zoom->object, 0, 0, device.width(), device.height());
}
void ZoomRepaint() { ZoomDraw(); }
void Nothing() {}

GraphFilePlayFn g_play = nullptr;

void FileDraw() {
    ViewWindowBinding device;
    if (!device.Bind(ViewWindow()) || g_play == nullptr) return;
    g_play(g_viewKind, g_viewFile, device.width() + 1, device.height() + 1);
}

int ViewRun(int title, void (*repaint)(), void (*redraw)()) {
    const ChartViewFrameHooks& frame = ChartViewFrameHooksGet();
    if (frame.open == nullptr) return -1;
    // The record is a local whose address goes to the frame, so it must outlive the view: the
    // close comes before the return.
    ChartGraphViewRecord record;
    record.title = Text(title);
    record.repaint = repaint;
    record.redraw = redraw;
    record.close = Nothing;
    record.flags[2] = record.flags[3] = 1;
    if (frame.open(&record) != 0) return -1;
    // The first drawing is made here, once the frame is open; the callbacks in the record serve
    // the later ones.
    redraw();
    ChartTrackKey();
    if (frame.close != nullptr) frame.close();
    return 0;
}

}  // namespace

void GraphPromptHooksSet(const GraphPromptHooks& hooks) { g_prompts = hooks; }
void GraphFilePlaySet(GraphFilePlayFn play) { g_play = play; }
FmtGraphic*& GraphReplaceTarget() { return g_replace; }

// Fills in the source and a proposed name for a graphic type. The source needs room for
// kSourceBytes and the name for kFmtGraphicNameBytes. Both are emptied first; the answer is 1 for
// an unknown type or an unanswered prompt.
int GraphicTypeSource(int type, char* source, char* name) {
    source[0] = name[0] = 0;
    switch (type) {
        case kGraphicCurrentChart: std::snprintf(name, kFmtGraphicNameBytes, "%s", Text(kTextCurrentChart)); return 0;
        case kGraphicBlank: std::snprintf(name, kFmtGraphicNameBytes, "%s", Text(kTextBlank)); return 0;
        case 5:
        case 6:
        // The texts follow each other in type order: type 5 takes 3863, type 6 takes 3864 and type
        // 7 takes 3865.
        case 7: std::snprintf(name, kFmtGraphicNameBytes, "%s", Text(3863 + type - 5)); return 0;
        case kGraphicNamedChart: {
            if (AskText(kPromptChartName, nullptr, source, kSourceBytes) != 0) return 1;
            std::snprintf(name, kFmtGraphicNameBytes, "%s", GraphicSourceName(source));
            return 0;
        }
        case kGraphicPic:
        case kGraphicCgm: {
            for (;;) {
                char typed[256] = {};
                if (AskText(kPromptFileName, type == kGraphicPic ? "PIC" : "CGM", typed, sizeof typed) != 0) return 1;
                // A name exactly as long as the source is refused too, since its terminator would
                // not fit. The user is asked again, and source stays empty until a name has
                // passed.
                if (std::strlen(typed) >= static_cast<size_t>(kSourceBytes)) {
                    Message(kMsgNameTooLong);
                    continue;
                }
                // With slashes turned round, the search for the last part needs to know only the
                // backslash and the colon.
                std::replace(typed, typed + std::strlen(typed), '/', '\\');
                std::memcpy(source, typed, std::strlen(typed) + 1);
                const char* part = source;
                for (const char* p = source; *p != 0; ++p)
                    if (*p == '\\' || *p == ':') part = p + 1;
                // The name is the last part, cut to 15 characters and then at its first dot:
                // C:\ART\LOGO.PIC gives LOGO, and A.B.PIC gives A.
                std::snprintf(name, kFmtGraphicNameBytes, "%.15s", part);
                if (char* dot = std::strchr(name, '.')) *dot = 0;
                return 0;
            }
        }
        default: return 1;
    }
}

// Adds a graphic of the type the menu entry carries, or puts it in place of g_replace. Source,
// name and range are settled first, so leaving a prompt creates nothing.
int16_t GraphicAddOfType(uintptr_t typeArg) {
    const int type = static_cast<int>(typeArg);
    char source[kSourceBytes], name[kFmtGraphicNameBytes + 8];
    if (GraphicTypeSource(type, source, name) != 0) return kMenuLeft;
    const bool replacing = g_replace != nullptr;
    RangeRect range;
    // A range already pointed out saves the prompt. A replacement needs none, as it takes over the
    // old graphic's range.
    if (g_prompts.pointMode == nullptr || !g_prompts.pointMode(&range)) {
        if (!replacing && AskRange(kPromptRange, &range) != 0) return kMenuLeft;
    }
    if (!replacing && !RangeRectIsNone(range)) FmtSheetSelect(range.startSheet);
    FmtGraphic* g = GraphicNamedUnique(name, static_cast<uint16_t>(type), !replacing, replacing);
    if (g == nullptr) {
        Message(FmtGraphicError() == -1 ? kMsgCannotCreate : kMsgNoGraphic);
        return 0;
    }
    GraphicFields* gf = GraphicFieldsOf(g);
    if (gf == nullptr) return 0;
    g->kind = static_cast<uint8_t>(type);
    // The whole path is cleared first so that no bytes of a longer earlier one remain behind the
    // terminator.
    std::memset(g->path, 0, sizeof g->path);
    std::snprintf(g->path, sizeof g->path, "%s", source);
    if (replacing) {
        // The new graphic takes the old one's place and its drawn companion.
        FmtGraphic* old = g_replace;
        GraphicFields* of = GraphicFieldsOf(old);
        ChartElementPicturesRelease(old);
        if (of != nullptr) gf->range = of->range;
        g->object = old->object;
        // The companion is detached from the old graphic before that one is removed, so the
        // removal cannot reach it through this pointer. The companion's fields must name the new
        // graphic as well, or they would point at the removed one.
        old->object = nullptr;
        if (ChartObjectFieldsOf(g->object) != nullptr) {
            ChartObjectFieldsOf(g->object)->graphic = g;
        }
        GraphicFieldsDrop(old);
        FmtGraphicRemove(old, 3);
        g_replace = nullptr;
    } else {
        gf->range = range;
        // When the graphic cannot be placed it is taken back out. Its fields go first, while the
        // pointer they are found by is still valid.
        if (DrawChartFromRange(g) != 0) {
            GraphicFieldsDrop(g);
            FmtGraphicRemove(g, 3);
            Message(kMsgCannotCreate);
            return 0;
        }
    }
    DrawPaneRepaintAll();
    GraphicRefresh(g);
    return 0;
}

int16_t GraphAdd(uintptr_t) {
    // Clears any replacement target, so the type menu's entries add.
    g_replace = nullptr;
    return ClassicMenuRun(g_graphTypeMenu);
}

int16_t GraphReplace(uintptr_t) {
    // Leaving the type menu goes back to the question which graphic to replace. The loop ends when
    // that question is left or the menu gives another result.
    for (;;) {
        FmtGraphic* g = nullptr;
        if (AskGraphic(kPromptReplace, 0, &g) != 0 || g == nullptr) return kMenuLeft;
        g_replace = g;
        int16_t r = ClassicMenuRun(g_graphTypeMenu);
        g_replace = nullptr;
        if (r != kMenuLeft) return r;
    }
}

int16_t GraphRemove(uintptr_t) {
    RangeRect range;
    if (AskRange(kPromptRemove, &range) != 0) return kMenuLeft;
    // The graphics are gathered before any is deleted, because the walk goes by index and a
    // deletion could shift the ones still to come. One call takes at most 256.
    FmtGraphic* found[256];
    int n = 0;
    for (FmtGraphic* g = GraphicInRange(&range, 0); g != nullptr && n < 256; g = GraphicInRange(nullptr, 0))
        found[n++] = g;
    for (int i = 0; i < n; ++i) {
        GraphicFieldsDrop(found[i]);
        FmtGraphicDelete(found[i], 3);
    }
    DrawPaneRepaintAll();
    return 0;
}

int16_t GraphGoto(uintptr_t) {
    FmtGraphic* g = nullptr;
    if (AskGraphic(kPromptGoto, kContextGoto, &g) != 0 || g == nullptr) return kMenuLeft;
    return 0;
}

int16_t GraphMove(uintptr_t) {
    FmtGraphic* g = nullptr;
    if (AskGraphic(kPromptMove, 0, &g) != 0 || g == nullptr) return kMenuLeft;
    RangeRect target;
    if (AskRange(kPromptMoveTarget, &target) != 0) return kMenuLeft;
    const RangeRect from = GraphicCells(g);
    // Only the start of the target counts; the graphic keeps its size. Columns 1 to 3 have an
    // extent of 2, so a target column of 253 ends at 255 and fits, while 254 would reach 256 and
    // is refused. The test is made in int, before the casts below could wrap 256 to 0.
    const int columns = from.endColumn - from.startColumn, rows = from.endRow - from.startRow;
    if (target.startColumn + columns > 255 || target.startRow + rows > 8191) {
        Message(kErrMoveOutside);
        return kMenuLeft;
    }
    RangeRect to;
    to.startColumn = target.startColumn;
    to.endColumn = static_cast<uint8_t>(target.startColumn + columns);
    to.startRow = target.startRow;
    to.endRow = static_cast<uint16_t>(target.startRow + rows);
    // The moved graphic ends up on one sheet, the first of the target.
    to.startSheet = to.endSheet = target.startSheet;
    GraphicFields* gf = GraphicFieldsOf(g);
    // A graphic without a range of its own is placed by its companion, so its empty range is left
    // empty and the anchor alone moves.
    if (gf != nullptr && !RangeRectIsNone(gf->range)) gf->range = to;
    if (g->object != nullptr) DrawChartReanchor(g->object, to);
    return GraphicRefresh(g);
}

int16_t GraphSetRange(uintptr_t) {
    FmtGraphic* g = nullptr;
    if (AskGraphic(kPromptSetRange, 0, &g) != 0 || g == nullptr) return kMenuLeft;
    RangeRect range;
    if (AskRange(kPromptRange, &range) != 0) return kMenuLeft;
    GraphicFields* gf = GraphicFieldsOf(g);
    // Here the answered range is taken whole, so the graphic can change its size, unlike in
    // GraphMove.
    if (gf != nullptr && !RangeRectIsNone(gf->range)) gf->range = range;
    if (g->object != nullptr) DrawChartReanchor(g->object, range);
    return GraphicRefresh(g);
}

int16_t GraphSetTransparent(uintptr_t mode) {
    return static_cast<int16_t>(ForGraphicsAsked(kPromptTransparent, [&](FmtGraphic* g) {
        GraphicFields* gf = GraphicFieldsOf(g);
        ChartObjectFields* cf = ChartObjectFieldsOf(g->object);
        if (gf == nullptr) return;
        if (mode == kGraphicTransparentWord) gf->state |= kGraphicTransparent;
        else gf->state &= static_cast<uint8_t>(~kGraphicTransparent);
        // ChartObjectFieldsOf answers null for a null object, so this test also guards the access
        // to g->object.
        if (cf != nullptr) g->object->fillPattern = mode == kGraphicTransparentWord ? 0 : 2;
    }));
}

int16_t GraphSetFlag100(uintptr_t bits) {
    return static_cast<int16_t>(ForGraphicsAsked(kPromptFlag100, [&](FmtGraphic* g) {
        // Shown again first, then hidden when the choice says so.
        GraphicFields* gf = GraphicFieldsOf(g);
        if (gf == nullptr) return;
        // The argument packs two bytes, the high one for the fields' state and the low one for the
        // graphic's flags. The menu's 0x100 puts 1 into the state and adds no flag; 0 only clears
        // the hidden bit.
        gf->state = static_cast<uint8_t>((gf->state & ~kGraphicHidden) | ((bits >> 8) & 0xFF));
        g->flags = static_cast<uint8_t>(g->flags | (bits & 0xFF));
    }));
}

int16_t GraphSetBit7(uintptr_t bit) {
    return static_cast<int16_t>(ForGraphicsAsked(kPromptBit7, [&](FmtGraphic* g) {
        // Any nonzero argument sets the placeholder bit, and the other flags are kept.
        g->flags = static_cast<uint8_t>((g->flags & ~kGraphicPlaceholder) | (bit ? kGraphicPlaceholder : 0));
    }));
}

int16_t GraphCompute(uintptr_t) {
    DrawObjRefreshSheets(1);
    DrawPaneRepaintAll();
    return 0;
}

int16_t GraphZoom(uintptr_t) {
    FmtGraphic* g = nullptr;
    if (AskGraphic(kPromptZoom, 0, &g) != 0 || g == nullptr) return kMenuLeft;
    // The drawing callbacks take no arguments, so the graphic is handed to them through g_zoom,
    // which must stay set until the view has closed.
    g_zoom = g;
    ViewRun(kTitleZoom, ZoomRepaint, ZoomDraw);
    g_zoom = nullptr;
    return 0;
}

int16_t GraphView(uintptr_t extension) {
    const char* ext = reinterpret_cast<const char*>(extension);
    if (AskText(kPromptFileName, ext, g_viewFile, sizeof g_viewFile) != 0) return kMenuLeft;
    // An extension other than CGM, or none at all, gives kind 1.
    g_viewKind = ext != nullptr && std::strcmp(ext, "CGM") == 0 ? 2 : 1;
    ViewRun(kTitleView, FileDraw, FileDraw);
    return 0;
}

int16_t GraphEdit(uintptr_t) {
    FmtGraphic* g = nullptr;
    if (AskGraphic(kPromptEdit, kContextEdit, &g) != 0 || g == nullptr) return kMenuLeft;
    if (g->object != nullptr) ChartObjectActivate(g->object, 0);
    return 0;
}

// A range starts a new walk, and null goes on with the running one. A graphic is returned as soon
// as it matches, and nothing is returned when the file's list ends.
FmtGraphic* GraphicInRange(const RangeRect* range, int keep) {
    if (range != nullptr) {
        g_iter.range = *range;
        g_iter.active = true;
        g_iter.next = 0;
    }
    if (!g_iter.active) return nullptr;
    // One cell finds the graphics covering it, while a larger range finds only those wholly
    // inside. A graphic on columns 1 to 3 and rows 1 to 9 is found from cell 2, 5 and from columns
    // 0 to 5 with rows 0 to 20, but not from columns 0 to 2.
    const bool single = g_iter.range.startColumn == g_iter.range.endColumn &&
                        g_iter.range.startRow == g_iter.range.endRow;
    // Only the file of the range's first sheet is searched.
    const FileId file = FileOfSheet(g_iter.range.startSheet);
    for (;;) {
        // The index moves on before the test, so the next call resumes behind the graphic returned
        // here.
        FmtGraphic* g = FmtGraphicAt(file, g_iter.next++);
        if (g == nullptr) break;
        const RangeRect cells = GraphicCells(g);
        if (RangeRectIsNone(cells)) continue;
        if (single ? Contains(cells, g_iter.range.startColumn, g_iter.range.startRow, g_iter.range.startSheet)
                   : Within(cells, g_iter.range))
            return g;
    }
    // Unless keep is set, the end of the list closes the walk, and further calls with null give
    // null until a new range is passed.
    if (!keep) g_iter = InRange{};
    return nullptr;
}

FmtGraphic* GraphicAtCell(int column, int row) {
    const int sheet = FmtCurrentSheet();
    const FileId file = FileOfSheet(sheet);
    for (int n = 0;; ++n) {
        FmtGraphic* g = FmtGraphicAt(file, n);
        if (g == nullptr) return nullptr;
        // Where graphics overlap, the one with the lowest index is returned.
        if (Contains(GraphicCells(g), column, row, sheet)) return g;
    }
}

int16_t GraphicRefresh(FmtGraphic* graphic) {
    DrawGraphicRefresh(graphic, 3);
    DrawPaneRepaintAll();
    return 0;
}

// The number before the last field is the type GraphicAddOfType receives. The types do not run in
// row order, 4 standing before 3, so a row has to move together with its number. The row of zeros
// closes the table.
ClassicMenuItem g_graphTypeMenu[] = {
    {nullptr, 1046, nullptr, 1047, GraphicAddOfType, 0, nullptr},
    {nullptr, 1048, nullptr, 1049, GraphicAddOfType, 1, nullptr},
    {nullptr, 1050, nullptr, 1051, GraphicAddOfType, 2, nullptr},
    {nullptr, 1052, nullptr, 1053, GraphicAddOfType, 4, nullptr},
    {nullptr, 1054, nullptr, 1055, GraphicAddOfType, 3, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

namespace {
// The arguments are the packed bytes that GraphSetFlag100 splits, not plain on and off values.
ClassicMenuItem g_flag100Menu[] = {
    {nullptr, 1081, nullptr, 1082, GraphSetFlag100, 0, nullptr},
    {nullptr, 1083, nullptr, 1084, GraphSetFlag100, 0x100, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};
ClassicMenuItem g_bit7Menu[] = {
    {nullptr, 1086, nullptr, 1087, GraphSetBit7, 0, nullptr},
    {nullptr, 1088, nullptr, 1089, GraphSetBit7, 0x80, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};
// GraphSetTransparent compares the argument with kGraphicTransparentWord, so a value that differs
// from it turns transparency off.
ClassicMenuItem g_transparentMenu[] = {
    {nullptr, 1091, nullptr, 1092, GraphSetTransparent, 0, nullptr},
    {nullptr, 1093, nullptr, 1094, GraphSetTransparent, 0x400, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};
}  // namespace

// Submenus travel as table addresses cast to integers, so the tables they name must stay in static
// storage. The row with -3 has no handler, only the number.
ClassicMenuItem g_graphSettingsMenu[] = {
    {nullptr, 1057, nullptr, 1058, GraphReplace, 0, nullptr},
    {nullptr, 1059, nullptr, 1060, GraphSetRange, 0, nullptr},
    {nullptr, 1061, nullptr, 1062, ClassicMenuRunEntry, reinterpret_cast<uintptr_t>(g_flag100Menu), nullptr},
    {nullptr, 1063, nullptr, 1064, ClassicMenuRunEntry, reinterpret_cast<uintptr_t>(g_bit7Menu), nullptr},
    {nullptr, 1065, nullptr, 1066, ClassicMenuRunEntry, reinterpret_cast<uintptr_t>(g_transparentMenu), nullptr},
    {nullptr, 1067, nullptr, 1068, nullptr, static_cast<uintptr_t>(-3), nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

// GraphView casts the argument back to a string and also passes it to the file prompt; string
// literals last for the whole run.
ClassicMenuItem g_graphViewMenu[] = {
    {nullptr, 1096, nullptr, 1097, GraphView, reinterpret_cast<uintptr_t>("PIC"), nullptr},
    {nullptr, 1098, nullptr, 1099, GraphView, reinterpret_cast<uintptr_t>("CGM"), nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

// The top menu; its settings and view rows open the two tables above through ClassicMenuRunEntry,
// while the other rows with a handler run a command directly.
ClassicMenuItem g_graphMenu[] = {
    {nullptr, 1025, nullptr, 1026, GraphAdd, 0, nullptr},
    {nullptr, 1027, nullptr, 1028, GraphRemove, 0, nullptr},
    {nullptr, 1029, nullptr, 1030, GraphGoto, 0, nullptr},
    {nullptr, 1031, nullptr, 1032, ClassicMenuRunEntry, reinterpret_cast<uintptr_t>(g_graphSettingsMenu), nullptr},
    {nullptr, 1033, nullptr, 1034, GraphMove, 0, nullptr},
    {nullptr, 1035, nullptr, 1036, GraphZoom, 0, nullptr},
    {nullptr, 1037, nullptr, 1038, GraphCompute, 0, nullptr},
    {nullptr, 1039, nullptr, 1040, ClassicMenuRunEntry, reinterpret_cast<uintptr_t>(g_graphViewMenu), nullptr},
    {nullptr, 1041, nullptr, 2137, GraphEdit, 0, nullptr},
    {nullptr, 1043, nullptr, 1044, nullptr, static_cast<uintptr_t>(-3), nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};
