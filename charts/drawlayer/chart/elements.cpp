/*
 * Finds, marks and changes the elements of one captured chart picture. Hit-testing walks the
 * picture's shape list and picks one shape; static family tables then mark the shapes that belong
 * with it, and a partner frame is looked up by kind. The result sits in one shared selection
 * record, which the cursor, handle, property, name and macro functions read. Moves and resizes
 * shift the captured shapes and write the result to the chart's settings. A picture must be set
 * before anything can be found, and old marks must be cleared before a new selection is made.
 */
#include "charts/drawlayer/chart/elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charts/drawlayer/chart/inchart.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "commands/macro/recorder.h"
#include "display/layer/fmtmodule.h"
#include "core/memory/farmem.h"
#include "platform/kernel/memory.h"

namespace {

constexpr int kKeywordSelect = 3797;
constexpr int kTextChartIdentity = 7446;

// Its shape pointers point into g_picture's shape list, so the selection is valid only for that
// picture.
ChartElemSelection g_sel;
ChartPicture* g_picture = nullptr;

uint8_t Type(const uint8_t* s) { return s[kShapeOffType]; }
int Kind(const uint8_t* s) { return static_cast<int16_t>(MemRd16(s + kShapeOffPart)); }
int Index(const uint8_t* s) { return static_cast<int16_t>(MemRd16(s + kShapeOffIndex)); }
int16_t Bound(const uint8_t* s, int i) { return static_cast<int16_t>(MemRd16(s + kShapeOffBounds + 2 * i)); }
void BoundSet(uint8_t* s, int i, int v) { MemWr16(s + kShapeOffBounds + 2 * i, static_cast<uint16_t>(v)); }
// Reads the type-specific data: a line keeps its two end points in words 0-3, a rect four points
// in words 0-7, a slice its middle angle in word 4.
int16_t Word(const uint8_t* s, int i) { return static_cast<int16_t>(MemRd16(s + kShapeOffData + 2 * i)); }

// kSame demands the clicked shape's index; kAny accepts every index.
constexpr uint8_t kSame = 255, kAny = 254;
// A type of 255 makes ChartElemSelectFamily skip the row, so a clicked kind 40 ends up standing
// for itself.
struct FamilyRow {
    int clicked, marked, type, rule;
};
// Selecting a shape of the clicked kind marks every shape of the marked
// kind and type with the same index (or any index), so that the parts of
// one element highlight together.
constexpr FamilyRow kLineRows[] = {{10, 10, 2, kSame}, {10, 10, 3, kSame}, {0, 0, 1, kSame},  {6, 6, 4, kSame},
                                   {35, 35, 1, kSame}, {4, 4, 1, kSame},   {36, 36, 1, kSame}, {41, 41, 1, kSame},
                                   {42, 42, 1, kSame}, {11, 11, 1, kSame}, {7, 7, 1, kSame},   {28, 0, 1, kSame},
                                   {28, 28, 1, kSame}, {40, 0, 255, kSame}};
// A clicked 28 marks the 0 and 6 shapes of its index and then the 28 rects; the order matters
// because the last match becomes the representative.
constexpr FamilyRow kRectRows[] = {{10, 10, 2, kSame}, {0, 0, 2, kSame},   {28, 0, 3, kSame},
                                   {28, 0, 2, kSame},  {28, 6, 4, kSame},  {28, 28, 2, kSame},
                                   {27, 27, 2, kSame}, {23, 23, 2, kSame}, {25, 25, 2, kSame}, {40, 0, 255, kSame}};
// A clicked 33 has no row marking 33 itself, so a kind 0 shape of the same index takes over as the
// selected shape when there is one.
constexpr FamilyRow kPolygonRows[] = {{10, 10, 3, kSame}, {0, 0, 3, kSame}, {33, 0, 2, kSame},
                                      {33, 0, 3, kSame},  {6, 6, 4, kSame}, {40, 0, 255, kSame}};
constexpr FamilyRow kArcRows[] = {{6, 6, 4, kSame}, {40, 0, 255, kSame}};
// Kind 29 is the one kind whose texts highlight together whatever their index.
constexpr FamilyRow kTextRows[] = {{24, 24, 6, kSame}, {26, 26, 6, kSame}, {29, 29, 6, kAny}, {3, 3, 6, kSame},
                                   {9, 9, 6, kSame},   {30, 30, 6, kSame}, {31, 31, 6, kSame}, {1, 1, 6, kSame},
                                   {40, 0, 255, kSame}};
constexpr FamilyRow kMarkerRows[] = {{0, 0, 7, kSame}, {28, 0, 7, kSame}, {28, 28, 7, kSame}, {40, 0, 255, kSame}};

struct FamilyTable {
    const FamilyRow* rows;
    size_t count;
};
// Takes the row count from the array type, so a table can grow without a separate count to keep in
// step.
template <size_t N>
constexpr FamilyTable Table(const FamilyRow (&rows)[N]) {
    return FamilyTable{rows, N};
}
// A type without a table gets a count of 0, which makes the family loop run no rows and leaves the
// shape to stand for itself.
FamilyTable FamilyOf(uint8_t type) {
    switch (type) {
        case kShapeLine: return Table(kLineRows);
        case kShapeRect: return Table(kRectRows);
        case kShapePolygon: return Table(kPolygonRows);
        case kShapeOpenArc:
        case kShapeSector: return Table(kArcRows);
        case kShapeText: return Table(kTextRows);
        case kShapeMarker: return Table(kMarkerRows);
        default: return FamilyTable{nullptr, 0};
    }
}

// Kinds 23, 25 and 27 name themselves as partner, so a frame can be its own partner and callers
// must compare the two before handling both. -1 means no partner.
int PartnerKind(int kind) {
    switch (kind) {
        case 0: case 1: case 3: case 4: case 7: case 9: case 10: case 11: case 30: case 31: case 33: case 35:
        case 36: case 41: case 42: return 32;
        case 6: return 37;
        case 23: case 24: return 23;
        case 25: case 26: return 25;
        case 27: case 28: case 29: return 27;
        default: return -1;
    }
}

// With first at kAnyIndex, last is not looked at and one text serves every index.
struct NameRow {
    int kind, type, first, last, text;
};
constexpr int kAnyIndex = -1;
// Element names: the text of the first row matching the shape's kind,
// type (254 any) and index range (-1 any), formatted with its index.
constexpr NameRow kNames[] = {
    {6, 4, kAnyIndex, 0, 3931},  {1, 6, kAnyIndex, 0, 3932},   {0, 254, kAnyIndex, 0, 3933}, {28, 254, kAnyIndex, 0, 3933},
    {10, 3, 0, 0, 3934},         {10, 2, 1, 1, 3935},          {10, 3, 2, 2, 3936},          {4, 1, 0, 2, 3937},
    {36, 1, 0, 2, 3940},         {41, 1, 0, 2, 3943},          {42, 1, 0, 2, 3946},          {11, 1, 0, 2, 3949},
    {7, 1, 0, 2, 3952},          {3, 6, 0, 2, 3955},           {9, 6, 0, 0, 3955},           {30, 6, 0, 2, 3958},
    {31, 6, 0, 2, 3961},         {35, 1, 0, 2, 3964},          {24, 6, 0, 1, 3967},          {26, 6, 0, 1, 3969},
    {29, 6, kAnyIndex, 0, 3971}, {23, 2, 0, 0, 3972},          {25, 2, 0, 0, 3973},          {27, 2, 0, 0, 3974},
};

bool NameRowMatches(const NameRow& r, int kind, int type, int index) {
    if (r.kind != kind || (r.type != 254 && r.type != type)) return false;
    return r.first == kAnyIndex || (index >= r.first && index <= r.last);
}
// Ranged rows use consecutive texts: for kind 4 the base is 3937 at index 0, so index 2 gives
// 3939.
int NameText(const NameRow& r, int index) { return r.first == kAnyIndex ? r.text : r.text + (index - r.first); }

// One buffer serves every name, so a returned name lasts only until the next call that builds one;
// copy it to keep it.
char g_name[80];

const char* FormatName(int text, int index) {
    const char* t = FmtText(text);
    if (t == nullptr) t = "";
    // The text takes the element's number (1 first) where it asks for one.
    const char* at = std::strstr(t, "%d");
    if (at == nullptr) {
        std::snprintf(g_name, sizeof g_name, "%s", t);
    } else {
        // The number is spliced in by hand, so the text is never used as a format string and other
        // percent signs in it stay as they are. at + 2 skips the "%d"; index 0 prints as 1.
        std::snprintf(g_name, sizeof g_name, "%.*s%d%s", static_cast<int>(at - t), t, index + 1, at + 2);
    }
    return g_name;
}

// Halves the segment 16 times, each time dropping the end farther from p, and measures as |dx| +
// |dy|. For (0,0)-(100,0) and p (30,0) the ends go to 0-50, 25-50, 25-37 and on until one lands on
// 30, giving 0.
int SegmentDistance(POINT p, int ax, int ay, int bx, int by) {
    auto gap = [&](long x, long y) { return static_cast<int>(std::labs(p.x - x) + std::labs(p.y - y)); };
    for (int i = 0; i < 16; ++i) {
        int mx = (ax + bx) / 2, my = (ay + by) / 2;
        if (gap(ax, ay) < gap(bx, by)) bx = mx, by = my;
        else ax = mx, ay = my;
    }
    // Integer halving can leave the ends one unit apart, so the nearer of the two is taken.
    return std::min(gap(ax, ay), gap(bx, by));
}

// A slice's mid-angle direction from its stored end vectors (radians,
// y down in chart space).
double SliceDirection(const uint8_t* s) {
    // The stored angle is in tenths of a degree: 900 becomes pi / 2.
    const int mid = Word(s, 4);
    return mid * M_PI / 1800.0;
}

}  // namespace

ChartElemSelection& ChartElemSel() { return g_sel; }
// A different picture drops the selection, whose pointers belong to the old shape list; setting
// the same picture again keeps it.
void ChartElemPictureSet(ChartPicture* picture) {
    if (picture != g_picture) g_sel = ChartElemSelection{};
    g_picture = picture;
}
ChartPicture* ChartElemPicture() { return g_picture; }

// Null starts the walk. Without a picture the start is null too, so loops over the shapes simply
// do not run.
uint8_t* ChartElemNext(uint8_t* shape) {
    if (shape == nullptr) return g_picture != nullptr ? g_picture->shapes : nullptr;
    return ChartShapeNext(shape);
}

uint8_t* ChartElemNextSelected(uint8_t* shape) {
    if (shape == nullptr) return g_sel.shape;
    if (shape == g_sel.shape && g_sel.partner != nullptr && g_sel.partner != g_sel.shape) return g_sel.partner;
    return nullptr;
}

// The result is meant to be compared with best: a larger value rejects the shape, an equal one
// accepts it. The box gap comes first as a cheap rejection: for a box 10-20 in x and y, the point
// (25,12) has a gap of 5 and fails against a best of 3.
int ChartElemHit(POINT p, const uint8_t* s, int best) {
    if (s == nullptr) return kChartHitNone;
    const int x0 = Bound(s, 0), y0 = Bound(s, 1), x1 = Bound(s, 2), y1 = Bound(s, 3);
    int gx = p.x < x0 ? x0 - p.x : (p.x > x1 ? p.x - x1 : 0);
    int gy = p.y < y0 ? y0 - p.y : (p.y > y1 ? p.y - y1 : 0);
    if (gx + gy > best) return gx + gy;
    // A line's box can be mostly empty space, so the distance to the segment itself decides.
    if (Type(s) == kShapeLine) return SegmentDistance(p, Word(s, 0), Word(s, 1), Word(s, 2), Word(s, 3));
    // A box with no width or height cannot contain an area, so being within best of it counts as a
    // hit.
    if (x0 == x1 || y0 == y1) return best;
    // Returning best rather than 0 makes a tie: the filled shape wins over earlier ones, yet a
    // later line within the same distance can still win over it.
    if ((s[kShapeOffFlags] & kShapeFilled) && gx + gy == 0) return best;
    return kChartHitNone;
}

uint8_t* ChartElemSelectAt(POINT p, int flags, int* cursor) {
    uint8_t* found = nullptr;
    int best = kChartHitLimit;
    for (uint8_t* s = ChartElemNext(nullptr); s != nullptr; s = ChartElemNext(s)) {
        int d = ChartElemHit(p, s, best);
        // The <= lets the later shape in the list win a tie, which the filled shapes in
        // ChartElemHit rely on.
        if (d <= best) {
            best = d;
            found = s;
        }
    }
    // This path only asks for the cursor; the selection and the marks stay untouched.
    if (flags & 0x20) {
        if (cursor != nullptr) *cursor = ChartElemCursor(found);
        return found;
    }
    // Clearing happens even when nothing was found, so picking an empty spot ends the selection.
    ChartElemDeselectAll();
    if (found != nullptr) ChartElemSelect(found, 2);
    return found;
}

// Values of how other than 2 and 3 do nothing. Existing marks are not cleared here, so callers run
// ChartElemDeselectAll first. The partner is looked up last because ChartElemSelectFamily may
// replace g_sel.shape.
void ChartElemSelect(uint8_t* shape, int how) {
    if (shape == nullptr || (how != 2 && how != 3)) return;
    g_sel.shape = shape;
    ChartElemSelectFamily(shape, 1);
    g_sel.partner = ChartElemPartner(g_sel.shape);
}

// Clears both mark bits of every shape. The selection's type, kind and index keep their last
// values, so a null g_sel.shape is what tells the state and property functions that nothing is
// selected.
void ChartElemDeselectAll() {
    for (uint8_t* s = ChartElemNext(nullptr); s != nullptr; s = ChartElemNext(s))
        s[kShapeOffState] &= static_cast<uint8_t>(~0x03);
    g_sel.shape = nullptr;
    g_sel.partner = nullptr;
}

// State bit 0 means selected; bit 1 is set on the family members other than the representative,
// which is the last match of the last matching row. With mark 0 bit 0 is left alone and g_sel does
// not change.
uint8_t* ChartElemSelectFamily(uint8_t* shape, int mark) {
    if (shape == nullptr) return nullptr;
    const int kind = Kind(shape), index = Index(shape);
    FamilyTable t = FamilyOf(Type(shape));
    uint8_t* representative = nullptr;
    for (size_t r = 0; r < t.count; ++r) {
        const FamilyRow& row = t.rows[r];
        if (row.clicked != kind || row.type == 255) continue;
        for (uint8_t* s = ChartElemNext(nullptr); s != nullptr; s = ChartElemNext(s)) {
            if (Kind(s) != row.marked || Type(s) != row.type) continue;
            if (row.rule == kSame && Index(s) != index) continue;
            s[kShapeOffState] |= static_cast<uint8_t>((mark ? 1 : 0) | 2);
            representative = s;
        }
    }
    if (representative == nullptr) {
        // A shape without a family row stands for itself.
        if (mark) shape[kShapeOffState] |= 1;
        representative = shape;
    }
    // The representative was given bit 1 with the others in the loop; removing it here sets it
    // apart from them.
    representative[kShapeOffState] &= static_cast<uint8_t>(~2);
    if (mark) {
        // The clicked shape stays selected if its own family marked it; otherwise the
        // representative replaces it. Type, kind and index are then read from whichever shape won.
        if (g_sel.shape == nullptr || (g_sel.shape[kShapeOffState] & 1) == 0) g_sel.shape = representative;
        g_sel.type = Type(g_sel.shape);
        g_sel.kind = static_cast<int16_t>(Kind(g_sel.shape));
        g_sel.index = static_cast<int16_t>(Index(g_sel.shape));
    }
    return representative;
}

// Returns the last shape of the partner kind, which may be the shape passed in, or null when the
// picture has none.
uint8_t* ChartElemPartner(const uint8_t* shape) {
    if (shape == nullptr) return nullptr;
    const int want = PartnerKind(Kind(shape));
    if (want < 0) return nullptr;
    uint8_t* last = nullptr;
    for (uint8_t* s = ChartElemNext(nullptr); s != nullptr; s = ChartElemNext(s))
        if (Kind(s) == want) last = s;
    return last;
}

int ChartElemCursor(const uint8_t* s) {
    if (s == nullptr) return 37;
    const int k = Kind(s);
    switch (Type(s)) {
        case kShapeLine:
            if (k == 0) return 41;
            if (k == 4 || k == 7 || k == 11 || k == 35 || k == 36 || k == 41 || k == 42) return 46;
            return 37;
        case kShapeRect:
            if (k == 28) return 45;
            if (k == 0) return 42;
            if (k == 23 || k == 25 || k == 27) return 48;
            return 37;
        case kShapePolygon: return k == 0 || k == 33 ? 43 : 37;
        case kShapeOpenArc:
        case kShapeSector: return 44;
        case kShapeText:
            return k == 1 || k == 3 || k == 9 || k == 24 || k == 26 || k == 29 || k == 30 || k == 31 ? 47 : 37;
        case kShapeMarker: return 45;
        default: return 37;
    }
}

// Only selected shapes of four frame kinds have handles. Corners are converted to device space
// before measuring, so the tolerance of 5 does not depend on the chart's scale.
int ChartElemHandleAt(uint8_t* shape, POINT device) {
    if (shape == nullptr || (shape[kShapeOffState] & 1) == 0) return 0;
    const int k = Kind(shape);
    if (k != 10 && k != 23 && k != 25 && k != 27) return 0;
    const POINT corners[4] = {{Bound(shape, 0), Bound(shape, 1)},
                              {Bound(shape, 2), Bound(shape, 1)},
                              {Bound(shape, 2), Bound(shape, 3)},
                              {Bound(shape, 0), Bound(shape, 3)}};
    for (int i = 0; i < 4; ++i) {
        POINT d = ChartSpaceToDevice(corners[i]);
        if (std::abs(d.x - device.x) + std::abs(d.y - device.y) <= 5) {
            // Corners 0-3 become the odd codes 1, 3, 5 and 7, so the (x1, y1) corner gives 5.
            // Without a hit the remembered handle is left as it was.
            ChartEdit().handle = 2 * i + 1;
            return 32;
        }
    }
    return 0;
}

// For kinds 0 and 1 a rect must be the selected shape or its partner. The other closed shapes,
// texts and markers take only a move, and only when selected; lines take none.
bool ChartElemMovable(const uint8_t* s, int transformKind) {
    if (s == nullptr) return false;
    switch (Type(s)) {
        case kShapeRect: return transformKind >= 2 || s == g_sel.shape || s == g_sel.partner;
        case kShapePolygon:
        case kShapeOpenArc:
        case kShapeSector:
        case kShapeText:
        case kShapeMarker: return transformKind >= 2 || (transformKind == 0 && s == g_sel.shape);
        case kShapeLine: return false;
        default: return true;
    }
}

namespace {

// Moves a shape's box (and its points) by dx, dy, kept within chart space.
void ShapeShift(uint8_t* s, int dx, int dy) {
    // Even positions are x and odd ones y, in the bounds and in the data words alike.
    for (int i = 0; i < 4; ++i)
        BoundSet(s, i, std::clamp(Bound(s, i) + ((i & 1) ? dy : dx), 0, kChartSpace - 1));
    // Only a rect's data words are shifted as points; in other types they can hold something else,
    // such as a slice's angle.
    if (Type(s) == kShapeRect) {
        for (int i = 0; i < 8; ++i) {
            int v = Word(s, i) + ((i & 1) ? dy : dx);
            MemWr16(s + kShapeOffData + 2 * i, static_cast<uint16_t>(std::clamp(v, 0, kChartSpace - 1)));
        }
    }
}

// A chart-space box in the chart's units: x times 16, y as -16 y - 2.
void PlacementOf(const int16_t* box, uint8_t* out8) {
    // The corners may arrive in either order, so they are sorted first. The box (10, 20, 50, 60)
    // gives 160, -322, 800, -962.
    const int x0 = std::min(box[0], box[2]), x1 = std::max(box[0], box[2]);
    const int y0 = std::min(box[1], box[3]), y1 = std::max(box[1], box[3]);
    MemWr16(out8, static_cast<uint16_t>(x0 * 16));
    MemWr16(out8 + 2, static_cast<uint16_t>(-16 * y0 - 2));
    MemWr16(out8 + 4, static_cast<uint16_t>(x1 * 16));
    MemWr16(out8 + 6, static_cast<uint16_t>(-16 * y1 - 2));
}

// Writes one shape's change into the chart. Kind 6 changes its explosion and kinds 23, 25, 27 and
// 32 their placement; other kinds write nothing, so a selected kind 10 takes effect through its
// partner of kind 32.
void Apply(uint8_t* s, int kind, int dx, int dy, const int16_t* newBox) {
    const int k = Kind(s);
    int item = -1;
    if (k == 32) item = 3;
    else if (k == 23) item = 0;
    else if (k == 25) item = 1;
    else if (k == 27) item = 2;
    if (k == 6) {
        // The explosion is the slice's displacement from the pie's centre
        // along its own middle direction; a drag inwards stops at 0.
        // Chart space runs y down in 1/16 of the chart's units; the slice's
        // angle is the chart's, y up.
        const double a = SliceDirection(s);
        // Projects the drag on the slice's direction: at angle 0 a dx of 5 adds 80, and at 90
        // degrees a dy of -5, upwards, adds 80 as well.
        const double along = 16.0 * (dx * std::cos(a) - dy * std::sin(a));
        const int current = ChartKeyedValueGet(Index(s));
        // The value is stored in 16 unsigned bits, so both ends are clamped before the cast: 100
        // with a drag of -160 gives 0, not a wrapped number.
        const int explosion = std::clamp(static_cast<int>(std::lround(current + along)), 0, 0xFFFF);
        ChartKeyedValueSet(Index(s), static_cast<uint16_t>(explosion));
        return;
    }
    if (item < 0) return;
    int16_t box[4] = {Bound(s, 0), Bound(s, 1), Bound(s, 2), Bound(s, 3)};
    // A move has shifted the shape already; a resize gives its new box.
    if (kind == 1 && newBox != nullptr) std::copy(newBox, newBox + 4, box);
    for (int i = 0; i < 4; ++i) box[i] = static_cast<int16_t>(std::clamp<int>(box[i], 0, kChartSpace - 1));
    // Keeps the captured shape in step with the placement being written, so later hit tests see
    // the new box.
    for (int i = 0; i < 4; ++i) BoundSet(s, i, box[i]);
    uint8_t params[8];
    PlacementOf(box, params);
    // The second argument tells a resize (32) from a move (16).
    ChartPlacementSet(item, kind == 1 ? 32 : 16, params);
}

}  // namespace

void ChartElemsApply(int kind, int dx, int dy, const int16_t* newBox) {
    uint8_t* shape = g_sel.shape;
    if (shape == nullptr) return;
    uint8_t* partner = g_sel.partner;
    if (ChartElemMovable(shape, kind)) {
        // The shift must come first, since Apply reads a move's result from the shape's bounds. A
        // slice is left in place because Apply needs only dx and dy for it.
        if (kind == 0 && Kind(shape) != 6) ShapeShift(shape, dx, dy);
        Apply(shape, kind, dx, dy, newBox);
    } else if (Kind(shape) == 6) {
        // Reached when a slice is not movable for this transform, such as a resize: the drag still
        // changes its explosion.
        Apply(shape, kind, dx, dy, newBox);
    }
    // The comparison keeps a frame that is its own partner from being moved twice.
    if (partner != nullptr && partner != shape && ChartElemMovable(partner, kind)) {
        if (kind == 0) ShapeShift(partner, dx, dy);
        Apply(partner, kind, dx, dy, newBox);
    }
}

void ChartElemDelete() {
    // Kind and index are copied first, as the selection is taken apart before the part is deleted.
    // The final reset puts kind back to -1, so a second call does nothing.
    const int kind = g_sel.kind, index = g_sel.index;
    ChartElemDeselectAll();
    if (kind < 0) return;
    ChartPartDelete(static_cast<uint16_t>(kind), static_cast<uint16_t>(index));
    g_sel = ChartElemSelection{};
}

// Flags bit 1 returns the low word, bit 0 the high word. The low word is worked out in either case
// because the high word's font (8) and style (0x10) bits are derived from it.
uint32_t ChartElemState(int flags) {
    if (g_sel.shape == nullptr) return 0;
    const int type = g_sel.type, k = g_sel.kind, i = g_sel.index;
    uint32_t low = 0;
    // Stores index + 1 in bits 13 and 14: index 1 adds 0x4000, and an index outside 0-2 adds
    // nothing.
    auto indexBits = [&](uint32_t b) { return b + (i == 0 ? 0x2000u : i == 1 ? 0x4000u : i == 2 ? 0x6000u : 0u); };
    {
        uint32_t b;
        if (type == kShapeLine || type == kShapeMarker) b = (k == 0 || k == 28) ? 3 : 1;
        else if (type == kShapeText) b = 0x50;
        else b = 5;
        // A rect of these kinds goes from 5 to 0x5D, which includes the font bit 0x10 and the
        // pattern bit 8, so it answers for font, line, fill and pattern.
        if (k == 23 || k == 25 || k == 27) b += 0x58;
        switch (k) {
            case 0: case 33: b += 0x800; break;
            case 28: b += 0x800 + 0x100; break;
            case 1: b += 4096; break;
            case 3: b = indexBits(b + 0x20); break;
            case 4: case 30: case 31: case 36: b = indexBits(b); break;
            case 9: b += 0x2000; break;
            case 6: b += 0x8800; break;
            case 10: b += 512; break;
            case 11: case 35: b = indexBits(b + 1024 + 0x20); break;
            case 24: case 26: b += 0x80; break;
            case 23: case 25: b += 0x80; break;
            case 27: case 29: b += 0x100; break;
            case 41: case 42: b += 1024; break;
            default: break;
        }
        low = b & 0xFFFF;
    }
    uint32_t high = 0;
    if (flags & 1) {
        high = (k == 3 || k == 6 || k == 10 || k == 11 || k == 35) ? 1 : 0x2001;
        // Low bit 0x10 stands for a font; 0x0D covers line (1), fill (4) and pattern (8), any of
        // which makes the style settable.
        if (low & 0x10) high |= 8;
        if (low & 0x0D) high |= 0x10;
    }
    return ((flags & 2) ? low : 0) | (high << 16);
}

int ChartElemPropertyGet(int id, int item, uint16_t* out, uint8_t* block10) {
    if (g_sel.shape == nullptr) return 0;
    const uint32_t low = ChartElemState(2) & 0xFFFF;
    if (id == 400) {
        if ((low & 0x10) == 0 || out == nullptr) return 0;
        return ChartPartFontQuery(g_sel.kind, g_sel.index, item, out) == 1 ? 1 : 0;
    }
    if (id != 401 || block10 == nullptr) return 0;
    // Which style positions the element has: its line (1, 2), its fill
    // (3-5) and its pattern colours (6, 7).
    const uint32_t need = item == 1 || item == 2 ? 0x01 : item >= 3 && item <= 5 ? 0x04 : item == 6 || item == 7 ? 0x08 : 0;
    // A selected line has bit 1 but not 4, so items 1 and 2 are answered and 3-5 refused. Items
    // outside 1-7 need no bit and go on to the query.
    if (need != 0 && (low & need) == 0) return 0;
    return ChartPartStyleQuery(g_sel.kind, g_sel.index, item, block10) == 1 ? 1 : 0;
}

int ChartElemPropertySet(int id, const uint8_t* mask, const uint8_t* value) {
    if (g_sel.shape == nullptr || mask == nullptr || value == nullptr) return 1;
    // The test here is for the property as a whole, not for each style position as in
    // ChartElemPropertyGet.
    const uint32_t high = ChartElemState(1) >> 16;
    if (id == 400 && (high & 8)) return ChartPartFontSet(g_sel.kind, g_sel.index, mask, value);
    if (id == 401 && (high & 0x10)) return ChartPartStyleSet(g_sel.kind, g_sel.index, mask, value);
    return 1;
}

const char* ChartElemName(const uint8_t* s) {
    g_name[0] = 0;
    if (s == nullptr) return g_name;
    for (const NameRow& r : kNames)
        if (NameRowMatches(r, Kind(s), Type(s), Index(s))) return FormatName(NameText(r, Index(s)), Index(s));
    return g_name;
}

// Rows are the outer loop, so where kinds share a text the earlier row wins: a kind 0 shape is
// found before a kind 28 one of the same name, wherever they stand in the list. Case is ignored.
int ChartElemSelectByName(int flags, const char* item) {
    if (item == nullptr) return 0;
    for (const NameRow& r : kNames) {
        for (uint8_t* s = ChartElemNext(nullptr); s != nullptr; s = ChartElemNext(s)) {
            if (!NameRowMatches(r, Kind(s), Type(s), Index(s))) continue;
            if (strcasecmp(FormatName(NameText(r, Index(s)), Index(s)), item) != 0) continue;
            if ((flags & 1) == 0) {
                s[kShapeOffState] &= static_cast<uint8_t>(~1);
                if (flags & 2) {
                    // ChartElemSelect only adds marks, so the old ones have to go first.
                    ChartElemDeselectAll();
                    ChartElemSelect(s, 3);
                }
            }
            return 1;
        }
    }
    return 0;
}

// Each name is cut to 40 characters by its buffer. The element name is copied out of the shared
// name buffer before the line is recorded.
void ChartElemRecordSelection(int how, const uint8_t* shape, const char* objectName) {
    if (how != 2 || shape == nullptr) return;
    char object[41] = {}, element[41] = {};
    std::snprintf(object, sizeof object, "%s", objectName != nullptr ? objectName : "");
    std::snprintf(element, sizeof element, "%s", ChartElemName(shape));
    MacroRecordLine("{%m \"%s\";\"%s\";\"%c\"}", 0, kKeywordSelect, object, element, kTextChartIdentity);
}

int32_t ChartElemSelectedId() {
    if (g_sel.shape == nullptr) return -1;
    // The index is cut to 16 bits before joining, so a negative one cannot spill into the kind.
    // Kind 6 with index 2 gives 0x00060002.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(g_sel.kind)) << 16) |
                                static_cast<uint16_t>(g_sel.index));
}
