/*
 * Plays a binary CGM file on the graphics device. CgmPlay makes a Player and puts it in g_p, which
 * the helpers share; ElementsRun then reads a header, lets ElementRun act on it and skips the
 * parameters left over. Reading is layered: RawByte fills the buffer, ParamByte follows an element
 * across its partitions, and the Read functions make values by the precisions set so far.
 * Attribute elements store into Picture and raise a changed flag in Derived; drawing elements
 * bring the derived values up to date first and then draw through GfxDevice().
 */
#include "print/cgm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "print/fmtfile.h"
#include "print/scale.h"

namespace {

constexpr int kBufferBytes = 4096;
constexpr int kTextMax = 384;
constexpr int kColours = 16;
constexpr double kPi = 3.14159265358979323846;

// Why playback ended.
constexpr int kEndFile = 0;
// Playback that ends for this or the next reason still makes CgmPlay return 0; the caller learns
// of it from CgmLastEnd.
constexpr int kEndNotMetafile = 1;
constexpr int kEndPrecision = 2;

// A colour as an element gave it: an index or three components.
struct Colour {
    bool direct = false;
    uint16_t index = 1;
    uint32_t rgb[3] = {};
};

// What the picture being played has set, replaced as a whole when a picture begins. Scaled widths
// and sizes carry 7 fraction bits, so the default of 128 is 1.0. The extent and the clip rectangle
// are held as x, y, x, y.
struct Picture {
    int scalingMode = 0;
    int colourMode = 0;   // 0 indexed, 1 direct
    int lineWidthMode = 1, markerSizeMode = 1, edgeWidthMode = 1;   // 1 scaled, 0 absolute
    int vdc[4] = {0, 0, 32767, 32767};
    int transparency = 1;
    int clip[4] = {0, 0, 32767, 32767};
    int clipIndicator = 0;
    int lineBundle = 1, lineType = 1, lineWidth = 128;
    Colour lineColour;
    int markerBundle = 1, markerType = 3, markerSize = 128;
    Colour markerColour;
    int textBundle = 1, textFont = 1, textPrecision = 0, charExpansion = 128, charSpacing = 0;
    Colour textColour;
    int charHeight = 327;
    int orientation[4] = {0, 327, 327, 0};   // up x, up y, base x, base y
    int textPath = 0;
    int alignH = 0, alignV = 0;
    int fillBundle = 1, interior = 0;
    Colour fillColour;
    int hatch = 1, pattern = 1;
    int edgeBundle = 1, edgeType = 1, edgeWidth = 128;
    Colour edgeColour;
    int edgeVisible = 0;
    int patternSize[4] = {};
    // Non-zero takes the attribute from its bundle, zero from its own value. Slots 0-2 serve
    // lines, 3 and 5 markers, 10 text, 11-13 fills and 15-17 edges.
    uint8_t asf[18] = {};
};

// The device attributes an attribute group comes to.
struct Derived {
    int lineColour = 0, lineStyle = 1, lineWidth = 0;
    int markerType = 1, markerColour = 0, markerSize = 0;
    int textColour = 0;
    int interior = 0, fillColour = 0, hatchPattern = 1;
    int edgeColour = 0, edgeStyle = 1, edgeWidth = 0, edgeVisible = 0;
    // Each flag covers one group and is cleared by the function that works that group out. Edges
    // belong to the fill group.
    bool lineChanged = true, markerChanged = true, textChanged = true, fillChanged = true;
};

struct Player {
    // Reading.
    int handle = -1;
    // Allocated and freed by CgmPlay; the player only reads through it.
    uint8_t* buffer = nullptr;
    int pos = 0, end = 0;
    uint32_t remaining = 0;   // parameter bytes left in this partition
    bool more = false;        // another partition follows
    bool odd = false;         // this partition's length is odd: a pad byte follows
    bool stop = false;        // a precision that cannot be read
    // Descriptor.
    int vdcType = 0;
    int intPrecision = 16;
    int realForm = 1, realWhole = 16, realFraction = 16;
    int indexPrecision = 16;
    int colourPrecision = 8;
    int colourIndexPrecision = 8;
    int maxColourIndex = 16;
    uint32_t valueMin[3] = {0, 0, 0}, valueMax[3] = {100, 100, 100};
    uint32_t tableMin[3] = {0, 0, 0}, tableMax[3] = {100, 100, 100};
    uint32_t table[kColours][3] = {};
    int cache[kColours] = {};
    bool cacheValid = false;
    bool dark = false;
    uint32_t largest = 0;
    // Picture.
    Picture pic;
    Derived dv;
    int vdcIntPrecision = 16;
    int vdcRealForm = 1, vdcRealWhole = 16, vdcRealFraction = 16;
    int vdcShift = 0;
    double vdcRealScale = 1;
    bool extentSeen = false;
    bool backgroundPending = false;
    int backgroundPalette = 0;
    int destWidth = 0, destHeight = 0;
    // Width and height of the extent with their signs. The height is negative when y runs upward
    // in the file, and that turns the picture over for a device whose y runs down.
    int devWidth = 32767, devHeight = -32767;
    // Text.
    int textX = 0, textY = 0;
    char text[kTextMax + 1] = {};
    int textLength = 0;
    uint32_t context = 0;
};

// The helpers in this namespace use it without a test, so they may run only while CgmPlay has a
// player set.
Player* g_p = nullptr;
CgmHooks g_hooks;
int g_lastEnd = kEndFile;

const uint32_t kDefaultTable[kColours][3] = {
    {0, 0, 0},     {0, 0, 0},    {0, 0, 63},  {0, 63, 0},    {87, 0, 0},  {100, 45, 6}, {48, 8, 5},  {48, 5, 76},
    {5, 95, 100},  {100, 87, 5}, {67, 5, 45}, {0, 0, 0},     {0, 0, 63},  {10, 63, 35}, {67, 0, 76}, {100, 100, 100},
};

// ---- bytes ----

int RawByte() {
    Player& p = *g_p;
    if (p.pos >= p.end) {
        const int n = FmtDosRead(p.handle, p.buffer, kBufferBytes);
        // The end of the file and a failed read both end the data here; callers see -1 and cannot
        // tell them apart.
        if (n <= 0) return -1;
        p.pos = 0;
        p.end = n;
    }
    return p.buffer[p.pos++];
}

int RawWord() {
    const int high = RawByte();
    if (high < 0) return -1;
    const int low = RawByte();
    if (low < 0) return -1;
    return (high << 8) | low;
}

// A parameter byte of the current element, across partitions; -1 at its end.
int ParamByte() {
    Player& p = *g_p;
    // A loop because a partition may be empty. After an odd partition comes a pad byte that its
    // length does not count, and it has to be read before the next partition's length word.
    while (p.remaining == 0) {
        if (p.odd) {
            RawByte();
            p.odd = false;
        }
        if (!p.more) return -1;
        const int w = RawWord();
        if (w < 0) {
            p.more = false;
            return -1;
        }
        p.more = (w & 0x8000) != 0;
        p.remaining = static_cast<uint32_t>(w & 0x7FFF);
        p.odd = (p.remaining & 1) != 0;
    }
    const int b = RawByte();
    if (b < 0) {
        // With the file at its end the whole element is given up, so later calls return -1 without
        // trying for another partition.
        p.remaining = 0;
        p.more = false;
        p.odd = false;
        return -1;
    }
    --p.remaining;
    return b;
}

// True also when only a further partition is announced, and that one may be empty; the loops that
// use it therefore test the read itself as well.
bool ParamsLeft() { return g_p->remaining > 0 || g_p->more; }

// Needed even after an element whose parameters were read in full: the pad byte of an odd length
// may still be waiting, and without taking it the next header would be read one byte off.
void ElementSkipRest() {
    while (ParamByte() >= 0) {
    }
    if (g_p->odd) {
        RawByte();
        g_p->odd = false;
    }
}

bool ElementHeader(int* cls, int* id) {
    Player& p = *g_p;
    const int w = RawWord();
    if (w < 0) return false;
    *cls = w >> 12;
    *id = (w >> 5) & 0x7F;
    // The word holds 4 bits of class, 7 of element and 5 of length: 0x4028 is class 4, element 1,
    // 8 bytes, a polyline of two points at 16 bits.
    int length = w & 31;
    p.more = false;
    // Length 31 means the real length follows in a word of its own, 15 bits of it, with the top
    // bit saying that another partition comes after.
    if (length == 31) {
        const int w2 = RawWord();
        if (w2 < 0) return false;
        p.more = (w2 & 0x8000) != 0;
        length = w2 & 0x7FFF;
    }
    p.remaining = static_cast<uint32_t>(length);
    p.odd = (length & 1) != 0;
    return true;
}

// ---- values ----

bool PrecisionKnown(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// An integer of `bits` (8, 16, 24, 32) bits, big-endian.
bool ReadBits(int bits, bool isSigned, int64_t* out) {
    if (!PrecisionKnown(bits)) {
        // The size of the value is unknown, so the rest of the file could not be followed;
        // ElementsRun ends playback when it sees this.
        g_p->stop = true;
        return false;
    }
    uint32_t v = 0;
    for (int i = 0; i < bits / 8; ++i) {
        const int b = ParamByte();
        if (b < 0) return false;
        v = (v << 8) | static_cast<uint32_t>(b);
    }
    // Two's complement at the width read: the byte 0xFE is 254, and 254 - 256 gives -2. At 32 bits
    // the cast below does the same.
    if (isSigned && bits < 32 && (v & (1u << (bits - 1))) != 0) {
        *out = static_cast<int64_t>(v) - (int64_t{1} << bits);
    } else if (isSigned && bits == 32) {
        *out = static_cast<int32_t>(v);
    } else {
        *out = v;
    }
    return true;
}

// The range is symmetric, so a value can change its sign and still fit 16 bits; -32768 becomes
// -32767.
int Sat16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -32767, 32767)); }
int Sat16d(double v) {
    // Clamping leaves a NaN as it is, and converting that to int is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -32767.0, 32767.0));
}

// Enumerations take 16 bits whatever integer precision the file has set.
bool ReadE(int* out) {
    int64_t v;
    if (!ReadBits(16, true, &v)) return false;
    *out = static_cast<int>(v);
    return true;
}
bool ReadI(int* out) {
    int64_t v;
    if (!ReadBits(g_p->intPrecision, true, &v)) return false;
    *out = Sat16(v);
    return true;
}
bool ReadX(int* out) {
    int64_t v;
    if (!ReadBits(g_p->indexPrecision, true, &v)) return false;
    *out = Sat16(v);
    return true;
}
bool ReadCI(uint16_t* out) {
    int64_t v;
    if (!ReadBits(g_p->colourIndexPrecision, false, &v)) return false;
    *out = static_cast<uint16_t>(v);
    return true;
}
bool ReadDirect(uint32_t rgb[3]) {
    for (int i = 0; i < 3; ++i) {
        int64_t v;
        if (!ReadBits(g_p->colourPrecision, false, &v)) return false;
        rgb[i] = static_cast<uint32_t>(v);
    }
    return true;
}
bool ReadColour(Colour* c) {
    // Filled apart and copied only when complete, so an element that ends too early leaves the old
    // colour in force.
    Colour n;
    n.direct = g_p->pic.colourMode == 1;
    if (n.direct ? !ReadDirect(n.rgb) : !ReadCI(&n.index)) return false;
    *c = n;
    return true;
}

bool RealFormKnown(int form, int whole, int fraction) {
    // Form 1 is fixed point, form 0 floating point. For floating point only the sum matters here,
    // since it selects the 4-byte or the 8-byte format.
    if (form == 1) return (whole == 16 && fraction == 16) || (whole == 32 && fraction == 32);
    if (form == 0) return whole + fraction == 32 || whole + fraction == 64;
    return false;
}

bool ReadRealAs(int form, int whole, int fraction, double* out) {
    if (!RealFormKnown(form, whole, fraction)) {
        g_p->stop = true;
        return false;
    }
    if (form == 1) {
        // The whole part is signed and the fraction is added to it: -1.5 is stored as whole -2 and
        // fraction 0x8000, which gives -2 + 0.5.
        int64_t w, f;
        if (!ReadBits(whole, true, &w) || !ReadBits(fraction, false, &f)) return false;
        *out = static_cast<double>(w) + static_cast<double>(f) / std::ldexp(1.0, fraction);
        return true;
    }
    const int bytes = (whole + fraction) / 8;
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) {
        const int b = ParamByte();
        if (b < 0) return false;
        bits = (bits << 8) | static_cast<uint64_t>(b);
    }
    // The bytes were gathered high byte first into an integer, so copying its bits gives the right
    // value on either byte order.
    if (bytes == 4) {
        float f;
        const uint32_t b32 = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b32, sizeof f);
        *out = f;
    } else {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        *out = d;
    }
    return true;
}

bool ReadReal(double* out) { return ReadRealAs(g_p->realForm, g_p->realWhole, g_p->realFraction, out); }

// A real held in 16 bits with 7 fraction bits.
bool ReadR(int* out) {
    // A scale of 1.0 becomes 128 and 2.5 becomes 320.
    double v;
    if (!ReadReal(&v)) return false;
    *out = Sat16d(v * 128.0);
    return true;
}

bool ReadV(int* out) {
    Player& p = *g_p;
    if (p.vdcType == 0) {
        int64_t v;
        // Coordinates go through the shift VdcExtent chose, so points and extent stay in the same
        // reduced units. The real branch below does this with vdcRealScale.
        if (!ReadBits(p.vdcIntPrecision, true, &v)) return false;
        *out = Sat16(v >> p.vdcShift);
        return true;
    }
    double v;
    if (!ReadRealAs(p.vdcRealForm, p.vdcRealWhole, p.vdcRealFraction, &v)) return false;
    *out = Sat16d(std::round(v * p.vdcRealScale));
    return true;
}

bool ReadP(int* x, int* y) { return ReadV(x) && ReadV(y); }

// A width or size: a real when its mode is scaled, a VDC when absolute.
bool ReadWidth(int mode, int* out) { return mode == 1 ? ReadR(out) : ReadV(out); }

// ---- colours ----

// The reduced colours as the program's own 16 colours, for a player whose
// graph job lends no map: 0 black, 1 blue, 2 and 10 green, 3 cyan, 4 and
// 12 red, 5 and 13 magenta, 6 yellow, 7 light grey, 8 olive, 9 blue,
// 11 dark cyan, 14 dark grey, 15 white.
const uint8_t kReducedToProgram[16] = {0, 4, 3, 7, 2, 12, 5, 14, 11, 4, 3, 13, 2, 6, 15, 1};

int Palette(int index16) {
    index16 &= 15;
    // On a dark background indexes 0 and 7 change places, so that what was drawn in black does not
    // vanish. The swap comes before the map, which therefore gets the index to be shown.
    if (g_p->dark && (index16 == 0 || index16 == 7)) index16 = 7 - index16;
    if (g_hooks.paletteMap != nullptr) return g_hooks.paletteMap[index16];
    return ColorIndex4ToPalette(kReducedToProgram[index16]);
}

void CacheBuild() {
    Player& p = *g_p;
    bool hue = false;
    for (int i = 0; i < kColours; ++i) {
        p.cache[i] = CgmColourToIndex(p.table[i], p.tableMin, p.tableMax);
        if (p.cache[i] != 0 && p.cache[i] != 7) hue = true;
    }
    // A table whose 16 entries come to nothing but 0 and 7 is replaced by the default one. That
    // table is in per cent, so the limits have to become 0 and 100 along with it, and the cache is
    // built again.
    if (!hue) {
        std::memcpy(p.table, kDefaultTable, sizeof p.table);
        for (int i = 0; i < 3; ++i) {
            p.tableMin[i] = 0;
            p.tableMax[i] = 100;
        }
        for (int i = 0; i < kColours; ++i) p.cache[i] = CgmColourToIndex(p.table[i], p.tableMin, p.tableMax);
    }
    p.cacheValid = true;
}

// The 16-colour index of a colour, before the dark swap and the map.
int IndexOf(const Colour& c) {
    Player& p = *g_p;
    // Direct components are measured against the file's colour value limits, table entries against
    // the table's own, which ColourTable and CacheBuild may have changed.
    if (c.direct) return CgmColourToIndex(c.rgb, p.valueMin, p.valueMax);
    if (!p.cacheValid) CacheBuild();
    // Masked to the 16 entries held: index 17 uses entry 1.
    return p.cache[c.index & 15];
}

int PaletteOf(const Colour& c) { return Palette(IndexOf(c)); }

// ---- attribute groups ----

int Bundle(int index) { return ((index % 5) + 5) % 5; }

const int kStyles[8] = {1, 1, 3, 6, 4, 5, 0, 7};

// Keeps the index inside kStyles: a type past last counts as 0 and a negative one as 2. No caller
// may pass a last above 7.
int LineStyleOf(int type, int last) {
    if (type > last) type = 0;
    if (type < 0) type = 2;
    return kStyles[type];
}

int AbsVdcHeight() { return std::abs(g_p->devHeight); }

int WidthOf(int width, int mode) {
    Player& p = *g_p;
    int v;
    // A scaled 1.0 is a thousandth of the destination height; the value is then brought back to
    // file units and capped at 4. For a height of 1000 and an extent of 32767, 128 gives 1, then 1
    // x 3276 / 1000 = 3.
    if (mode == 1) {
        v = ScaleMulDiv(width, p.destHeight, 1000) >> 7;
    } else {
        if (width == 1) return 0;
        v = ScaleMulDiv(width, p.destHeight / 4, AbsVdcHeight());
    }
    v = ScaleMulDiv(v, AbsVdcHeight() / 10, p.destHeight);
    return std::min(v, 4);
}

int SizeOf(int size, int mode) {
    Player& p = *g_p;
    // A scaled 1.0 is a hundredth of the destination height; an absolute size is converted from
    // file units by the ratio of the two heights.
    const int v = mode == 1 ? ScaleMulDiv(size, p.destHeight, 100) >> 7 : ScaleMulDiv(size, p.destHeight, AbsVdcHeight());
    return ScaleMulDiv(std::abs(v), 448, 95);
}

void LinesUpToDate() {
    Player& p = *g_p;
    // Worked out only on first use after a change, so a run of attribute elements costs nothing
    // until something is drawn.
    if (!p.dv.lineChanged) return;
    const int k = Bundle(p.pic.lineBundle);
    const uint8_t* asf = p.pic.asf;
    p.dv.lineColour = asf[2] ? Palette(k + 1) : PaletteOf(p.pic.lineColour);
    p.dv.lineStyle = LineStyleOf(asf[0] ? k + 1 : p.pic.lineType, 6);
    p.dv.lineWidth = asf[1] ? 0 : WidthOf(p.pic.lineWidth, p.pic.lineWidthMode);
    p.dv.lineChanged = false;
}

void MarkersUpToDate() {
    Player& p = *g_p;
    if (!p.dv.markerChanged) return;
    static const int kMarkers[13] = {0, 7, 17, 16, 5, 6, 4, 2, 1, 3, 13, 18, 19};
    const int k = Bundle(p.pic.markerBundle);
    const uint8_t* asf = p.pic.asf;
    // The doubled remainder keeps negative and large types inside the table of 13: type 14 uses
    // entry 1 and type -1 entry 12.
    p.dv.markerType = asf[3] ? k + 1 : kMarkers[((p.pic.markerType % 13) + 13) % 13];
    p.dv.markerColour = asf[5] ? Palette(k + 1) : PaletteOf(p.pic.markerColour);
    const int size = SizeOf(p.pic.markerSize, p.pic.markerSizeMode);
    p.dv.markerSize = ScaleMulDiv(size, ScaleMulDiv(AbsVdcHeight(), 16, 2311), 240);
    p.dv.markerChanged = false;
}

void TextUpToDate() {
    Player& p = *g_p;
    if (!p.dv.textChanged) return;
    const int k = Bundle(p.pic.textBundle);
    p.dv.textColour = p.pic.asf[10] ? Palette(k + 1) : PaletteOf(p.pic.textColour);
    p.dv.textChanged = false;
}

void FillUpToDate() {
    Player& p = *g_p;
    // One flag for fill and edge: whoever draws an edge must have come through here first, which
    // FillSelect sees to.
    if (!p.dv.fillChanged) return;
    static const int kFill[5][4] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 1}, {3, 3, 1, 0}, {3, 3, 2, 0}};
    static const int kHatch[16] = {2, 22, 6, 5, 55, 21, 18, 1, 1, 1, 51, 50, 27, 17, 20, 1};
    const uint8_t* asf = p.pic.asf;
    const int k = Bundle(p.pic.fillBundle);
    p.dv.interior = asf[11] ? kFill[k][0] : p.pic.interior;
    p.dv.fillColour = asf[12] ? Palette(kFill[k][1]) : PaletteOf(p.pic.fillColour);
    const int hatch = asf[13] ? kFill[k][2] : p.pic.hatch;
    // Wrapped into the 16 entries, so hatch -1 uses entry 15.
    p.dv.hatchPattern = kHatch[((hatch % 16) + 16) % 16];
    const int e = Bundle(p.pic.edgeBundle);
    p.dv.edgeStyle = LineStyleOf(asf[15] ? e + 1 : p.pic.edgeType, 7);
    p.dv.edgeWidth = asf[16] ? 0 : WidthOf(p.pic.edgeWidth, p.pic.edgeWidthMode);
    p.dv.edgeColour = asf[17] ? Palette(e + 1) : PaletteOf(p.pic.edgeColour);
    p.dv.edgeVisible = p.pic.edgeVisible;
    p.dv.fillChanged = false;
}

void AllChanged() {
    Derived& d = g_p->dv;
    d.lineChanged = d.markerChanged = d.textChanged = d.fillChanged = true;
}

// ---- figures ----

// A figure of straight and curved pieces, kept so that it can be filled
// and then outlined.
struct Piece {
    uint8_t kind;   // 0 move, 1 line, 2 curve
    // Packed device points. A move or line uses only a; a curve has its two control points in a
    // and b and its end in c.
    uint32_t a, b, c;
};
using Figure = std::vector<Piece>;

// Rounded first, then limited, so that curve points beyond the 16-bit range are pulled to its edge
// before they are packed.
uint32_t Pt(double x, double y) { return DevPt(Sat16d(std::lround(x)), Sat16d(std::lround(y))); }

void Replay(const Figure& f) {
    GfxDeviceVector& d = GfxDevice();
    uint32_t start = 0;
    bool open = false;
    for (const Piece& p : f) {
        if (p.kind == 0) {
            // A new move first closes the figure before it, so figures with several parts need no
            // closing piece of their own; the last part is closed after the loop.
            if (open) d.lineTo(start);
            start = p.a;
            d.moveTo(p.a);
            open = true;
        } else if (p.kind == 1) {
            d.lineTo(p.a);
        } else {
            d.bezier(p.a, p.b, p.c);
        }
    }
    if (open) d.lineTo(start);
}

void LinePen() {
    GfxDeviceVector& d = GfxDevice();
    d.lineColour(g_p->dv.lineColour);
    d.lineStyle(g_p->dv.lineStyle);
    d.lineWidth(g_p->dv.lineWidth);
}

void EdgePen() {
    GfxDeviceVector& d = GfxDevice();
    d.lineColour(g_p->dv.edgeColour);
    d.lineStyle(g_p->dv.edgeStyle);
    d.lineWidth(g_p->dv.edgeWidth);
}

// Gives the device the fill of the current interior (solid, or the hatch
// for interior 3); false for the hollow and empty interiors, which fill
// nothing.
bool FillSelect() {
    FillUpToDate();
    const Derived& dv = g_p->dv;
    // The derived values are current even when this returns false, so the callers may go on to use
    // the edge values.
    if (dv.interior == 0 || dv.interior == 4) return false;
    GfxDeviceVector& d = GfxDevice();
    d.fillBackground(Palette(15));
    d.fillColour(dv.fillColour);
    d.fillPattern(dv.interior == 3 ? dv.hatchPattern : 1);
    return true;
}

// Fills and outlines a closed figure as POLYGON does.
void Paint(const Figure& f) {
    if (f.empty()) return;
    GfxDeviceVector& d = GfxDevice();
    const Derived& dv = g_p->dv;
    // Has to come before edgeVisible is read below: dv is a reference, and this call may work its
    // values out anew.
    const bool filled = FillSelect();
    if (filled) {
        d.pathBegin();
        Replay(f);
        d.pathEnd(0, 1);
    }
    // A figure that is not filled gets its outline even with edges switched off, otherwise nothing
    // of it would show.
    if (!filled || dv.edgeVisible != 0) {
        EdgePen();
        Replay(f);
    }
}

// Quarter pieces of an elliptical arc, counter-clockwise from a0 to a1
// (radians, a1 > a0), y up; the caller is at the arc's start.
void ArcAppend(Figure& f, double cx, double cy, double rx, double ry, double a0, double a1) {
    // At most a quarter turn per curve. The small allowance keeps rounding from adding a piece
    // when the sweep is an exact number of quarters: a full turn takes 4.
    const int pieces = std::max(1, static_cast<int>(std::ceil((a1 - a0) / (kPi / 2) - 1e-9)));
    const double step = (a1 - a0) / pieces;
    // The control distance for a circular arc of this sweep, about 0.5523 for a quarter. On a
    // circle of radius 100 around 0,0 the first quarter runs from 100,0 by 100,55 and 55,100 to
    // 0,100.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double s = a0 + step * i, e = s + step;
        const double x0 = cx + rx * std::cos(s), y0 = cy + ry * std::sin(s);
        const double x3 = cx + rx * std::cos(e), y3 = cy + ry * std::sin(e);
        const double x1 = x0 - k * rx * std::sin(s), y1 = y0 + k * ry * std::cos(s);
        const double x2 = x3 + k * rx * std::sin(e), y2 = y3 - k * ry * std::cos(e);
        f.push_back(Piece{2, Pt(x1, y1), Pt(x2, y2), Pt(x3, y3)});
    }
}

// An arc from angle a0 counter-clockwise to a1, as an open line or a closed
// figure (close 0 pie, 1 chord; -1 open).
void Arc(double cx, double cy, double rx, double ry, double a0, double a1, int close) {
    while (a1 <= a0) a1 += 2 * kPi;
    Figure f;
    // The end angle has been raised by full turns until it lies past the start, so equal angles
    // would draw a full turn; the callers turn away equal vectors.
    f.push_back(Piece{0, Pt(cx + rx * std::cos(a0), cy + ry * std::sin(a0)), 0, 0});
    ArcAppend(f, cx, cy, rx, ry, a0, a1);
    // An open arc is a line: it uses the line attributes and skips Paint, whose replay would join
    // its end to its start.
    if (close < 0) {
        LinesUpToDate();
        LinePen();
        GfxDeviceVector& d = GfxDevice();
        for (const Piece& p : f) {
            if (p.kind == 0) d.moveTo(p.a);
            else d.bezier(p.a, p.b, p.c);
        }
        return;
    }
    // A pie goes by way of the centre. A chord needs no piece, since the closing line of Replay is
    // the chord.
    if (close == 0) f.push_back(Piece{1, Pt(cx, cy), 0, 0});
    Paint(f);
}

void Ellipse(int cx, int cy, int rx, int ry) {
    Figure f;
    f.push_back(Piece{0, Pt(cx + rx, cy), 0, 0});
    ArcAppend(f, cx, cy, rx, ry, 0, 2 * kPi);
    Paint(f);
}

// ---- elements ----

void Polyline(bool disjoint) {
    LinesUpToDate();
    LinePen();
    GfxDeviceVector& d = GfxDevice();
    int n = 0, x, y;
    while (ParamsLeft() && ReadP(&x, &y)) {
        // Disjoint lines take the points in pairs, so points 0, 2 and 4 move and points 1, 3 and 5
        // draw; otherwise only the first point moves.
        if (disjoint ? (n % 2 == 0) : n == 0) d.moveTo(DevPt(x, y));
        else d.lineTo(DevPt(x, y));
        ++n;
    }
}

void Polymarker() {
    MarkersUpToDate();
    GfxDeviceVector& d = GfxDevice();
    d.lineColour(g_p->dv.markerColour);
    d.fillBackground(g_p->dv.markerColour);
    int x, y;
    while (ParamsLeft() && ReadP(&x, &y)) {
        const int16_t s = static_cast<int16_t>(g_p->dv.markerSize);
        // The position fits 16 bits because ReadV limits coordinates to 32767 either way. The size
        // is given twice, for width and height.
        const int16_t words[5] = {static_cast<int16_t>(x), static_cast<int16_t>(y), s, s,
                                  static_cast<int16_t>(g_p->dv.markerType)};
        d.marker(words);
    }
}

void Polygon(bool set) {
    Figure f;
    bool startNext = true;
    int x, y;
    while (ParamsLeft() && ReadP(&x, &y)) {
        int flag = 0;
        // In a polygon set a flag follows each point; a point whose flag is missing is dropped and
        // the figure ends with the one before.
        if (set && !ReadE(&flag)) break;
        f.push_back(Piece{static_cast<uint8_t>(startNext ? 0 : 1), DevPt(x, y), 0, 0});
        // Edge flag bit 1: this point closes its figure.
        startNext = set && (flag & 2) != 0;
    }
    Paint(f);
}

void Rectangle() {
    int x1, y1, x2, y2;
    if (!ReadP(&x1, &y1) || !ReadP(&x2, &y2)) return;
    GfxDeviceVector& d = GfxDevice();
    const Derived& dv = g_p->dv;
    // Also brings the edge values up to date for the test further down. A hollow rectangle draws
    // nothing unless its edge is visible.
    const bool filled = FillSelect();
    if (filled) {
        d.rectangle(DevPt(x1, y1), DevPt(x2, y2), 1);
    }
    if (dv.edgeVisible != 0) {
        EdgePen();
        d.rectangle(DevPt(x1, y1), DevPt(x2, y2), 7);
    }
}

double Angle(int dx, int dy) { return std::atan2(static_cast<double>(dy), static_cast<double>(dx)); }

void ArcCentre(bool close) {
    int cx, cy, sx, sy, ex, ey, r, type = 1;
    if (!ReadP(&cx, &cy) || !ReadV(&sx) || !ReadV(&sy) || !ReadV(&ex) || !ReadV(&ey) || !ReadV(&r)) return;
    if (close && !ReadE(&type)) return;
    // Equal vectors give no sweep and a radius below 1 nothing to see; the element is dropped.
    if ((sx == ex && sy == ey) || r < 1) return;
    Arc(cx, cy, r, r, Angle(sx, sy), Angle(ex, ey), close ? (type == 1 ? 1 : 0) : -1);
}

void Arc3Point(bool close) {
    int x1, y1, x2, y2, x3, y3, type = 0;
    if (!ReadP(&x1, &y1) || !ReadP(&x2, &y2) || !ReadP(&x3, &y3)) return;
    if (close && !ReadE(&type)) return;
    // The centre where the perpendicular bisectors of start-middle and
    // middle-end meet; collinear points have none.
    const int64_t ax = x2 - x1, ay = y2 - y1, bx = x3 - x2, by = y3 - y2;
    // Differences of coordinates reach 65534, so their products need 64 bits. For 100,0, 0,100 and
    // -100,0 this is 20000, both constants below are 0, and the centre is 0,0.
    const int64_t det = ax * by - ay * bx;
    if (det == 0) return;
    const double c1 = (double(x2) * x2 - double(x1) * x1 + double(y2) * y2 - double(y1) * y1) / 2;
    const double c2 = (double(x3) * x3 - double(x2) * x2 + double(y3) * y3 - double(y2) * y2) / 2;
    const double cx = (c1 * by - c2 * ay) / double(det);
    const double cy = (ax * c2 - bx * c1) / double(det);
    // Three points almost in a line put the centre far outside the coordinate range; such an arc
    // is not drawn.
    if (std::fabs(cx) > 32767 || std::fabs(cy) > 32767) return;
    const double r = std::hypot(x1 - cx, y1 - cy);
    if (r < 1) return;
    double a0 = std::atan2(y1 - cy, x1 - cx), a1 = std::atan2(y3 - cy, x3 - cx);
    // Counter-clockwise through the middle: turning left from start to end
    // keeps the order, turning right swaps the ends.
    if (det < 0) std::swap(a0, a1);
    Arc(cx, cy, r, r, a0, a1, close ? (type == 0 ? 0 : 1) : -1);
}

// The result stays parallel to the axes. With diameter ends on the axes the sums are the half-axes
// in either order: centre 0,0 with 200,0 and 0,100 gives 200 and 100.
bool EllipseRadii(int cx, int cy, int d1x, int d1y, int d2x, int d2y, int* rx, int* ry) {
    *rx = std::abs(d1x - cx) + std::abs(d2x - cx);
    *ry = std::abs(d1y - cy) + std::abs(d2y - cy);
    return *rx != 0 && *ry != 0;
}

void EllipseElement() {
    int cx, cy, d1x, d1y, d2x, d2y, rx, ry;
    if (!ReadP(&cx, &cy) || !ReadP(&d1x, &d1y) || !ReadP(&d2x, &d2y)) return;
    EllipseRadii(cx, cy, d1x, d1y, d2x, d2y, &rx, &ry);
    Ellipse(cx, cy, rx, ry);
}

void EllipticalArc(bool close) {
    int cx, cy, d1x, d1y, d2x, d2y, sx, sy, ex, ey, rx, ry, type = 1;
    if (!ReadP(&cx, &cy) || !ReadP(&d1x, &d1y) || !ReadP(&d2x, &d2y)) return;
    if (!ReadV(&sx) || !ReadV(&sy) || !ReadV(&ex) || !ReadV(&ey)) return;
    if (close && !ReadE(&type)) return;
    // A zero radius has to be turned away here because the angles below divide by both. Dividing
    // gives the angle the curve formula expects: for radii 200 and 100 the vector 200,100 becomes
    // 45 degrees and still meets the ellipse in its own direction.
    if (!EllipseRadii(cx, cy, d1x, d1y, d2x, d2y, &rx, &ry) || (sx == ex && sy == ey)) return;
    // The vectors' angles on the ellipse.
    const double a0 = std::atan2(double(sy) / ry, double(sx) / rx);
    const double a1 = std::atan2(double(ey) / ry, double(ex) / rx);
    Arc(cx, cy, rx, ry, a0, a1, close ? (type == 1 ? 1 : 0) : -1);
}

// The string of a text element appended to the text so far.
void StringAppend() {
    Player& p = *g_p;
    int n = ParamByte();
    if (n < 0) return;
    // A first byte of 255 announces a long string, whose length is in the low 15 bits of the next
    // two bytes.
    if (n == 255) {
        const int high = ParamByte(), low = ParamByte();
        if (high < 0 || low < 0) return;
        n = ((high << 8) | low) & 0x7FFF;
    }
    for (int i = 0; i < n; ++i) {
        const int b = ParamByte();
        if (b < 0) break;
        // Characters past the limit are still read, so the parameters stay in step, but they are
        // dropped.
        if (p.textLength < kTextMax) p.text[p.textLength++] = static_cast<char>(b);
    }
    p.text[p.textLength] = 0;
}

int16_t TextAlign() {
    const Picture& pic = g_p->pic;
    // Values outside the tables count as 0, the normal setting, which follows the text path.
    const int path = pic.textPath >= 0 && pic.textPath <= 3 ? pic.textPath : 0;
    const int h = pic.alignH >= 0 && pic.alignH <= 4 ? pic.alignH : 0;
    const int v = pic.alignV >= 0 && pic.alignV <= 6 ? pic.alignV : 0;
    static const int kHByPath[4] = {4, 5, 1, 1};
    static const int kH[4] = {4, 1, 5, 1};
    static const int kVByPath[4] = {2, 2, 2, 132};
    static const int kV[6] = {132, 0, 134, 2, 133, 1};
    // Path 0 with normal alignment gives 4 and 2, which is left and baseline. The two lines after
    // the lookup turn these codes into the device's flags.
    const int hc = h == 0 ? kHByPath[path] : kH[h - 1];
    const int vc = v == 0 ? kVByPath[path] : kV[v - 1];
    const UINT ha = hc == 1 ? TA_CENTER : hc == 5 ? TA_RIGHT : TA_LEFT;
    const UINT va = (vc == 132 || vc == 0) ? TA_TOP : vc == 133 ? TA_BOTTOM : TA_BASELINE;
    return static_cast<int16_t>(ha | va);
}

void TextDraw() {
    Player& p = *g_p;
    TextUpToDate();
    char shown[kTextMax + 1];
    std::memcpy(shown, p.text, sizeof shown);
    // The hook may change the text to be shown. It gets a separate copy, so the player's own text
    // stays intact, and the end mark is set again in case the hook filled the buffer.
    if (g_hooks.text != nullptr) {
        char copy[kTextMax + 1];
        std::memcpy(copy, p.text, sizeof copy);
        g_hooks.text(p.context, shown, copy, kTextMax);
        shown[kTextMax] = 0;
    }
    // The base and up vectors of the character orientation, brought to a
    // unit of 256; text space runs down the lines, against the up vector.
    auto unit = [](int x, int y, int* ox, int* oy) {
        const double l = std::hypot(double(x), double(y));
        if (l < 1) return false;
        *ox = static_cast<int>(std::lround(x * 256.0 / l));
        *oy = static_cast<int>(std::lround(y * 256.0 / l));
        return true;
    };
    int bx = 256, by = 0, ux = 0, uy = 256;
    if (!unit(p.pic.orientation[2], p.pic.orientation[3], &bx, &by)) bx = 256, by = 0;
    if (!unit(p.pic.orientation[0], p.pic.orientation[1], &ux, &uy)) ux = 0, uy = 256;
    GfxDeviceVector& d = GfxDevice();
    d.save();
    d.textMatrix(std::max(1, std::abs(p.pic.charHeight)), bx, by, -ux, -uy);
    DevTextAttrs a;
    a.font = -1;
    a.colour = static_cast<int16_t>(p.dv.textColour);
    a.align = TextAlign();
    d.text(DevPt(p.textX, p.textY), &a, shown);
    d.restore();
}

void TextElement(int kind) {
    Player& p = *g_p;
    int final = 0;
    // Kind 6 goes on with the string and position already begun; the other kinds start a new one.
    // Kind 5 also carries a width and a height, which are read only to reach the position.
    if (kind != 6) {
        if (kind == 5) {
            int dx, dy;
            if (!ReadV(&dx) || !ReadV(&dy)) return;
        }
        int x, y;
        if (!ReadP(&x, &y)) return;
        p.textX = x;
        p.textY = y;
        p.textLength = 0;
        p.text[0] = 0;
    }
    if (!ReadE(&final)) return;
    StringAppend();
    // Until the final flag is 1 the text only gathers, so a string spread over several elements is
    // drawn once, with the attributes then in force.
    if (final == 1) TextDraw();
}

void VdcExtent() {
    Player& p = *g_p;
    int c[4];
    if (p.vdcType == 0) {
        int64_t v[4];
        for (int64_t& x : v)
            if (!ReadBits(p.vdcIntPrecision, true, &x)) return;
        // The full signed 16-bit range is taken as 0..32767, so only the quarter with positive
        // coordinates fills the destination.
        if (v[0] == -32768 && v[1] == -32768 && v[2] == 32767 && v[3] == 32767) {
            v[0] = v[1] = 0;
        }
        // The smallest shift that brings all four values within 32767. An upper corner of 100000
        // gives 50000 after one step and 25000 after two, so points are shifted by 2.
        int shift = 0;
        auto fits = [&]() {
            for (int64_t x : v)
                if ((x >> shift) > 32767 || (x >> shift) < -32767) return false;
            return true;
        };
        while (!fits() && shift < 32) ++shift;
        p.vdcShift = shift;
        for (int i = 0; i < 4; ++i) c[i] = static_cast<int>(v[i] >> shift);
    } else {
        double v[4];
        for (double& x : v)
            if (!ReadRealAs(p.vdcRealForm, p.vdcRealWhole, p.vdcRealFraction, &x)) return;
        // The largest binary exponent decides the scale, so that the biggest corner uses the
        // 16-bit range without passing it. For an extent of 0 to 1 the exponent is 1 and the scale
        // 2 to the 14th, which puts 1.0 at 16384.
        int exponent = -1000;
        for (double x : v) {
            int e = 0;
            std::frexp(x, &e);
            if (x != 0) exponent = std::max(exponent, e);
        }
        if (exponent == -1000) exponent = 0;
        p.vdcRealScale = std::ldexp(1.0, 15 - exponent);
        for (int i = 0; i < 4; ++i) c[i] = Sat16d(std::round(v[i] * p.vdcRealScale));
    }
    std::memcpy(p.pic.vdc, c, sizeof c);
    GfxDeviceVector& d = GfxDevice();
    // Drops the scale of an earlier extent and saves again, so there is still one saved state for
    // the end of the picture to restore.
    d.restore();
    d.save();
    p.devWidth = c[2] - c[0];
    // Lower minus upper y, so the upper edge falls on device row 0 after the translation and the
    // lower edge on destHeight.
    p.devHeight = c[1] - c[3];
    d.scale(DevPt(p.destWidth, p.destHeight), p.devWidth, p.devHeight);
    d.translate(-c[0], -c[3]);
    p.extentSeen = true;
    // Widths and marker sizes depend on the height of the extent and have to be worked out again.
    AllChanged();
}

void BackgroundRectangle() {
    Player& p = *g_p;
    GfxDeviceVector& d = GfxDevice();
    d.fillColour(p.backgroundPalette);
    d.fillBackground(p.backgroundPalette);
    const int* v = p.pic.vdc;
    d.rectangle(DevPt(v[0], v[3]), DevPt(v[0] + p.devWidth, v[3] + p.devHeight), 1);
    p.backgroundPending = false;
}

void Background() {
    Player& p = *g_p;
    uint32_t rgb[3];
    if (!ReadDirect(rgb)) return;
    const bool direct = p.pic.colourMode == 1;
    const int index = CgmColourToIndex(rgb, direct ? p.valueMin : p.tableMin, direct ? p.valueMax : p.tableMax);
    // Looked up before dark is set below; afterwards index 0 would be swapped to 7 and a black
    // background would not stay black.
    p.backgroundPalette = Palette(index);
    if (index == 0) {
        p.dark = true;
        // With a dark background table entry 0 becomes the darkest value and entry 1 the
        // brightest.
        std::memcpy(p.table[0], p.valueMin, sizeof p.table[0]);
        std::memcpy(p.table[1], p.valueMax, sizeof p.table[1]);
        p.cacheValid = false;
        AllChanged();
    }
    // Over the picture's extent, once the extent is known.
    p.backgroundPending = true;
    if (p.extentSeen) BackgroundRectangle();
}

void ColourTable() {
    Player& p = *g_p;
    // CacheBuild may have left the limits of the default table here; the new entries are measured
    // by the file's own.
    std::memcpy(p.tableMin, p.valueMin, sizeof p.tableMin);
    std::memcpy(p.tableMax, p.valueMax, sizeof p.tableMax);
    uint16_t start;
    if (!ReadCI(&start)) return;
    for (int i = start; i < kColours && ParamsLeft(); ++i) {
        uint32_t rgb[3];
        if (!ReadDirect(rgb)) break;
        std::memcpy(p.table[i], rgb, sizeof rgb);
        for (uint32_t c : rgb) p.largest = std::max(p.largest, c);
        // Once entry 1 gets a colour other than zero, all five attribute colours are set to table
        // index 0.
        if (i == 1 && (rgb[0] | rgb[1] | rgb[2]) != 0) {
            p.pic.lineColour = p.pic.markerColour = p.pic.textColour = p.pic.fillColour = p.pic.edgeColour = Colour{false, 0, {}};
        }
    }
    if (p.largest != 0) {
        for (uint32_t& m : p.tableMax) {
            if (m < p.largest) m = p.largest;
            // Fits the upper limit to the components really used. With a limit of 255 and a
            // largest component of 63 the ratio is 267, so the limit drops to 63; with 200 it is
            // 84 and 255 stays.
            const uint64_t ratio = (uint64_t{m} * 66 + p.largest / 2) / p.largest;
            if (ratio > 100) m = p.largest;
        }
    }
    p.cacheValid = false;
    AllChanged();
}

void AspectFlags() {
    Player& p = *g_p;
    int aspect, value;
    while (ParamsLeft() && ReadE(&aspect) && ReadE(&value)) {
        // A pair that names an attribute outside the 18 is read and ignored.
        if (aspect >= 0 && aspect < 18) p.pic.asf[aspect] = static_cast<uint8_t>(value);
    }
}

bool Precision(int* field) {
    int v;
    if (!ReadI(&v)) return false;
    // An unsupported precision stops playback as soon as it is declared, and the old one stays in
    // the field.
    if (!PrecisionKnown(v)) {
        g_p->stop = true;
        return false;
    }
    *field = v;
    return true;
}

bool RealPrecision(int* form, int* whole, int* fraction) {
    int f, w, fr;
    if (!ReadE(&f) || !ReadI(&w) || !ReadI(&fr)) return false;
    // The three parts are checked and stored together, since a mix of old and new ones would not
    // be a readable form.
    if (!RealFormKnown(f, w, fr)) {
        g_p->stop = true;
        return false;
    }
    *form = f;
    *whole = w;
    *fraction = fr;
    return true;
}

void Class0(int id) {
    Player& p = *g_p;
    GfxDeviceVector& d = GfxDevice();
    switch (id) {
    case 3:
        // Picture settings go back to their defaults, while the precisions, the colour table and
        // the dark setting carry over from one picture to the next.
        p.pic = Picture{};
        p.dv = Derived{};
        p.vdcShift = 0;
        p.vdcRealScale = 1;
        p.extentSeen = false;
        p.backgroundPending = false;
        p.devWidth = 32767;
        p.devHeight = -32767;
        AllChanged();
        // Matched by the restore at element 5; VdcExtent swaps this saved state for a fresh one
        // and keeps the pairing.
        d.save();
        break;
    case 4:
        // A background colour that came before the extent could not be painted then; it goes down
        // here, before the elements of the body cover it.
        if (p.backgroundPending) BackgroundRectangle();
        break;
    case 5:
        d.restore();
        break;
    default:
        break;
    }
}

void Class1(int id) {
    Player& p = *g_p;
    switch (id) {
    case 3: ReadE(&p.vdcType); break;
    case 4: Precision(&p.intPrecision); break;
    case 5: RealPrecision(&p.realForm, &p.realWhole, &p.realFraction); break;
    case 6: Precision(&p.indexPrecision); break;
    case 7: Precision(&p.colourPrecision); break;
    case 8: Precision(&p.colourIndexPrecision); break;
    case 9: {
        uint16_t v;
        if (ReadCI(&v)) p.maxColourIndex = v;
        break;
    }
    case 10: {
        uint32_t lo[3], hi[3];
        // Both limits are read before either is stored, so an element that breaks off changes
        // nothing.
        if (ReadDirect(lo) && ReadDirect(hi)) {
            std::memcpy(p.valueMin, lo, sizeof lo);
            std::memcpy(p.valueMax, hi, sizeof hi);
            std::memcpy(p.tableMin, lo, sizeof lo);
            std::memcpy(p.tableMax, hi, sizeof hi);
            p.cacheValid = false;
            AllChanged();
        }
        break;
    }
    default: break;
    }
}

void Class2(int id) {
    Picture& pic = g_p->pic;
    switch (id) {
    case 1: ReadE(&pic.scalingMode); break;
    // The mode decides how later colour elements are read; a colour already stored keeps the form
    // it came in.
    case 2: ReadE(&pic.colourMode); AllChanged(); break;
    case 3: ReadE(&pic.lineWidthMode); break;
    case 4: ReadE(&pic.markerSizeMode); break;
    case 5: ReadE(&pic.edgeWidthMode); break;
    case 6: VdcExtent(); break;
    case 7: Background(); break;
    default: break;
    }
}

void Class3(int id) {
    Player& p = *g_p;
    switch (id) {
    case 1: Precision(&p.vdcIntPrecision); break;
    case 2: RealPrecision(&p.vdcRealForm, &p.vdcRealWhole, &p.vdcRealFraction); break;
    case 4: ReadE(&p.pic.transparency); break;
    case 5: ReadP(&p.pic.clip[0], &p.pic.clip[1]) && ReadP(&p.pic.clip[2], &p.pic.clip[3]); break;
    case 6: ReadE(&p.pic.clipIndicator); break;
    default: break;
    }
}

void Class4(int id) {
    switch (id) {
    case 1: Polyline(false); break;
    case 2: Polyline(true); break;
    case 3: Polymarker(); break;
    case 4: TextElement(4); break;
    case 5: TextElement(5); break;
    case 6: TextElement(6); break;
    case 7: Polygon(false); break;
    case 8: Polygon(true); break;
    case 11: Rectangle(); break;
    case 12: {
        int cx, cy, r;
        if (ReadP(&cx, &cy) && ReadV(&r)) Ellipse(cx, cy, r, r);
        break;
    }
    case 13: Arc3Point(false); break;
    case 14: Arc3Point(true); break;
    case 15: ArcCentre(false); break;
    case 16: ArcCentre(true); break;
    case 17: EllipseElement(); break;
    case 18: EllipticalArc(false); break;
    case 19: EllipticalArc(true); break;
    default: break;
    }
}

void Class5(int id) {
    Player& p = *g_p;
    Picture& pic = p.pic;
    Derived& d = p.dv;
    switch (id) {
    case 1: ReadX(&pic.lineBundle); d.lineChanged = true; break;
    case 2: ReadX(&pic.lineType); d.lineChanged = true; break;
    case 3: ReadWidth(pic.lineWidthMode, &pic.lineWidth); d.lineChanged = true; break;
    case 4: ReadColour(&pic.lineColour); d.lineChanged = true; break;
    case 5: ReadX(&pic.markerBundle); d.markerChanged = true; break;
    case 6: ReadX(&pic.markerType); d.markerChanged = true; break;
    case 7: ReadWidth(pic.markerSizeMode, &pic.markerSize); d.markerChanged = true; break;
    case 8: ReadColour(&pic.markerColour); d.markerChanged = true; break;
    case 9: ReadX(&pic.textBundle); d.textChanged = true; break;
    case 10: ReadX(&pic.textFont); d.textChanged = true; break;
    case 11: ReadE(&pic.textPrecision); d.textChanged = true; break;
    case 12: ReadR(&pic.charExpansion); d.textChanged = true; break;
    case 13: ReadR(&pic.charSpacing); d.textChanged = true; break;
    case 14: ReadColour(&pic.textColour); d.textChanged = true; break;
    case 15: ReadV(&pic.charHeight); d.textChanged = true; break;
    case 16:
        ReadP(&pic.orientation[0], &pic.orientation[1]) && ReadP(&pic.orientation[2], &pic.orientation[3]);
        d.textChanged = true;
        break;
    case 17: ReadE(&pic.textPath); d.textChanged = true; break;
    // Raises no flag because TextAlign reads these values afresh for every string.
    case 18: ReadE(&pic.alignH) && ReadE(&pic.alignV); break;
    case 21: ReadX(&pic.fillBundle); d.fillChanged = true; break;
    case 22: ReadE(&pic.interior); d.fillChanged = true; break;
    case 23: ReadColour(&pic.fillColour); d.fillChanged = true; break;
    case 24: ReadX(&pic.hatch); d.fillChanged = true; break;
    case 25: ReadX(&pic.pattern); d.fillChanged = true; break;
    case 26: ReadX(&pic.edgeBundle); d.fillChanged = true; break;
    case 27: ReadX(&pic.edgeType); d.fillChanged = true; break;
    case 28: ReadWidth(pic.edgeWidthMode, &pic.edgeWidth); d.fillChanged = true; break;
    case 29: ReadColour(&pic.edgeColour); d.fillChanged = true; break;
    case 30: ReadE(&pic.edgeVisible); d.fillChanged = true; break;
    case 33:
        ReadP(&pic.patternSize[0], &pic.patternSize[1]) && ReadP(&pic.patternSize[2], &pic.patternSize[3]);
        break;
    case 34: ColourTable(); break;
    case 35: AspectFlags(); break;
    default: break;
    }
}

void ElementRun(int cls, int id) {
    static const int kCounts[8] = {6, 16, 8, 7, 20, 36, 2, 3};
    // The counts are exclusive limits, so element 35 is the last of class 5. Whatever is not known
    // falls through, and ElementsRun then skips its parameters.
    if (cls >= 8 || id >= kCounts[cls]) return;
    switch (cls) {
    case 0: Class0(id); break;
    case 1: Class1(id); break;
    case 2: Class2(id); break;
    case 3: Class3(id); break;
    case 4: Class4(id); break;
    case 5: Class5(id); break;
    default: break;   // escapes, messages and application data
    }
}

void ElementsRun() {
    int cls, id;
    // A metafile has to open with class 0, element 1; anything else is refused before the device
    // is touched.
    if (!ElementHeader(&cls, &id) || cls != 0 || id != 1) {
        g_lastEnd = kEndNotMetafile;
        return;
    }
    ElementSkipRest();
    // Runs until no further header can be read, and g_lastEnd then keeps the value CgmPlay gave
    // it.
    while (ElementHeader(&cls, &id)) {
        ElementRun(cls, id);
        if (g_p->stop) {
            g_lastEnd = kEndPrecision;
            return;
        }
        ElementSkipRest();
    }
}

}  // namespace

// The structure is copied, but what its pointers lead to has to live as long as playback uses it.
void CgmHooksSet(const CgmHooks& hooks) { g_hooks = hooks; }

int CgmLastEnd() { return g_lastEnd; }

int CgmPercent(uint32_t value, uint32_t minimum, uint32_t maximum) {
    const int64_t d = int64_t{value} - int64_t{minimum};
    const int64_t e = int64_t{maximum} - int64_t{minimum};
    // With equal limits no share can be formed; the largest value is returned, so the component
    // counts as full.
    if (e == 0) return 32767;
    const int64_t product = d * 100;
    int64_t q = product / e;
    const int64_t r = product % e;
    // Rounds to the nearest, exact halves toward zero: 2 of 3 gives 66 with remainder 2 and
    // becomes 67, while 1 of 8 stays at 12. The signs are compared because the limits may run
    // downward.
    if (std::llabs(r) > std::llabs(e) / 2) q += ((product < 0) != (e < 0)) ? -1 : 1;
    return static_cast<int>(std::clamp<int64_t>(q, -32768, 32767));
}

int CgmColourToIndex(const uint32_t rgb[3], const uint32_t minimum[3], const uint32_t maximum[3]) {
    int pc[3];
    for (int i = 0; i < 3; ++i) pc[i] = CgmPercent(rgb[i], minimum[i], maximum[i]);
    const int t = std::min({pc[0], pc[1], pc[2]});
    const int u = std::max({pc[0], pc[1], pc[2]});
    // Dark, light and grey colours are settled first. After these tests the largest share exceeds
    // the smallest, so the division below is by more than zero.
    if (u <= 15) return 0;
    if (t > 84) return 15;
    if (u == t) return 7;
    int bits[3];
    // A component counts as on when it lies at least three quarters of the way from the smallest
    // to the largest. The largest is therefore on and the smallest off, and w falls in 1..6.
    for (int i = 0; i < 3; ++i) bits[i] = std::clamp((pc[i] - t) * 8 / (6 * (u - t)), 0, 1);
    int w = 4 * bits[0] + 2 * bits[1] + bits[2];
    static const int kClass[8] = {-1, 0, 1, 1, 0, 0, 1, 0};
    static const int kOther[8] = {0, 9, 10, 1, 12, 13, 8, 15};
    // Each hue has a dark and a bright index, and the table tells which of them w is. Shares of
    // 100, 45 and 6 give w = 4; their sum of 151 is bright while 4 is the dark one, so the result
    // is 12.
    const int bright = pc[0] + pc[1] + pc[2] >= 120 ? 1 : 0;
    if (kClass[w] == -1 || kClass[w] == bright) return w;
    return kOther[w];
}

void CgmDescriptorReset() {
    // Does nothing outside playback, as there is no player to reset.
    if (g_p == nullptr) return;
    Player& p = *g_p;
    p.vdcType = 0;
    p.intPrecision = 16;
    p.realForm = 1;
    p.realWhole = p.realFraction = 16;
    p.indexPrecision = 16;
    p.colourPrecision = 8;
    p.colourIndexPrecision = 8;
    p.maxColourIndex = 16;
    for (int i = 0; i < 3; ++i) {
        p.valueMin[i] = p.tableMin[i] = 0;
        p.valueMax[i] = p.tableMax[i] = 100;
    }
    // The player's table starts as zeros, so this copy is what gives a file without a colour table
    // its colours.
    std::memcpy(p.table, kDefaultTable, sizeof p.table);
    p.cacheValid = false;
    p.dark = false;
    p.largest = 0;
}

int CgmPlay(const char* fileName, int destinationWidth, int destinationHeight) {
    g_lastEnd = kEndFile;
    if (fileName == nullptr) return -3;
    const int handle = FmtDosOpen(fileName, kFmtOpenRead);
    if (handle < 0) return -3;
    auto* buffer = static_cast<uint8_t*>(std::malloc(kBufferBytes));
    auto* player = buffer != nullptr ? new (std::nothrow) Player : nullptr;
    if (player == nullptr) {
        std::free(buffer);
        FmtDosClose(handle);
        return -3;
    }
    player->handle = handle;
    player->buffer = buffer;
    // The largest coordinate rather than the count: 640 wide runs from 0 to 639.
    player->destWidth = destinationWidth - 1;
    player->destHeight = destinationHeight - 1;
    // Kept and put back below, so a playback started from within another one does not lose the
    // outer player.
    Player* outer = g_p;
    g_p = player;
    CgmDescriptorReset();
    // Asked for after g_p is set and before any element runs; TextDraw hands the value on to the
    // text hook.
    player->context = g_hooks.context != nullptr ? g_hooks.context() : 0;
    ElementsRun();
    g_p = outer;
    FmtDosClose(handle);
    std::free(buffer);
    delete player;
    return 0;
}
