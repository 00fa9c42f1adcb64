/*
 * Turns drawing calls into journal records, an opcode followed by packed argument bytes, which all
 * leave through JournalWrite. Routines that change geometry, clip, font, path or attributes write
 * their record first and then run the matching screen routine, so later calls work from the right
 * state. Routines that only put down marks, such as rectangles, text and pictures, record the call
 * and draw nothing. Two caches, one for six fill and line attributes and one for text attributes,
 * hold back records that would repeat the last value. Both must be forgotten wherever earlier
 * records can no longer be relied on, as at a reset or a new page.
 */
#include "display/device/journaltable.h"

#include <cstring>
#include <vector>

#include "display/device/screen.h"
#include "display/layer/fmtmodule.h"
#include "platform/kernel/memory.h"

namespace {

// Argument bytes of one record.
struct Args {
    // Appending checks no bounds, so each record must fit by construction. The longest built here
    // is a text: 4 bytes of position, at most 240 characters and the terminator, 245 in all.
    uint8_t b[256];
    uint16_t n = 0;
    // Appends the low 16 bits of v, low byte first; higher bits are dropped.
    Args& W(int v) {
        b[n++] = static_cast<uint8_t>(v);
        b[n++] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
    // The low word goes first, so a point is stored y before x: DevPt(1, 2) is 0x00010002 and
    // becomes the bytes 02 00 01 00.
    Args& D(uint32_t v) { return W(static_cast<int>(v & 0xFFFF)).W(static_cast<int>(v >> 16)); }
};

void Rec(int opcode, const Args& a) { JournalWrite(opcode, a.n, a.b); }
void Rec(int opcode) { JournalWrite(opcode, 0, nullptr); }

// The six attributes last recorded; unknown after a text or a reset.
struct LastAttrs {
    // A separate flag is needed because any int, 0 included, can be a real attribute value.
    bool known[6] = {};
    int value[6] = {};
};
LastAttrs g_last;
DevTextAttrs g_lastText;
bool g_textKnown = false;

// Stores v as well as testing it, so a caller that gets true must write the record, or the cache
// claims a value the journal lacks.
bool AttrChanged(int which, int v) {
    if (g_last.known[which] && g_last.value[which] == v) return false;
    g_last.known[which] = true;
    g_last.value[which] = v;
    return true;
}

int JReset() {
    Rec(kJrReset);
    JournalAttrsForget();
    return DevReset();
}
// Leaves no record; only the live state takes the new resolution.
int JResolution(uint32_t value, int w, int h) { return DevResolution(value, w, h); }
int JIdentity(int keep) {
    Rec(kJrIdentity, Args{}.W(keep));
    return DevIdentity(keep);
}
int JSave() {
    Rec(kJrSave);
    return DevSave();
}
int JRestore() {
    Rec(kJrRestore);
    return DevRestore();
}
int JViewport(int l, int t, int r, int b, int flags) {
    Rec(kJrViewport, Args{}.W(l).W(t).W(r).W(b).W(flags));
    return DevViewport(l, t, r, b, flags);
}
int JClassify() {
    Rec(kJrClassify);
    return DevClassify();
}
int JTranslate(int dx, int dy) {
    Rec(kJrTranslate, Args{}.W(dx).W(dy));
    return DevTranslate(dx, dy);
}
int JScale(uint32_t num, int xd, int yd) {
    Rec(kJrScale, Args{}.D(num).W(xd).W(yd));
    return DevScale(num, xd, yd);
}
int JMatrix(const DevMatrixRecord* m, int kind) {
    // A null matrix leaves neither a record nor a state change.
    if (m == nullptr) return 0;
    Args a;
    for (int i = 0; i < 6; ++i) a.D(static_cast<uint32_t>(m->m[i]));
    Rec(kJrMatrix, a);
    return DevMatrix(m, kind);
}
int JClipApply() {
    Rec(kJrClipApply);
    return DevClipApply();
}
int JClipSet(int l, int t, int r, int b) {
    Rec(kJrClipSet, Args{}.W(l).W(t).W(r).W(b));
    return DevClipSet(l, t, r, b);
}
int JMarker(const int16_t w[5]) {
    Args a;
    // A null pointer is recorded as five zero words, which keeps the record at 10 bytes.
    for (int i = 0; i < 5; ++i) a.W(w != nullptr ? w[i] : 0);
    Rec(kJrMarker, a);
    return 0;
}
int JRectangle(uint32_t c1, uint32_t c2, int flags) {
    Rec(kJrRectangle, Args{}.D(c1).D(c2).W(flags));
    return 0;
}
int JArrowhead(int size, uint32_t tail, uint32_t head) {
    Rec(kJrArrowhead, Args{}.W(size).D(tail).D(head));
    return 0;
}
int JPoint(uint32_t p) {
    Rec(kJrPoint, Args{}.D(p));
    return 0;
}
int JBezier(uint32_t c1, uint32_t c2, uint32_t end) {
    Rec(kJrBezier, Args{}.D(c1).D(c2).D(end));
    return 0;
}
int JFontSelect(int sx, int sy) {
    Rec(kJrFontSelect, Args{}.W(sx).W(sy));
    return DevFontSelect(sx, sy);
}
int JFontReset() {
    Rec(kJrFontReset);
    return DevFontReset();
}
int JCursorOrBitmap(uint32_t p, int id, int mode) {
    Rec(kJrCursorOrBitmap, Args{}.D(p).W(id).W(mode));
    return 0;
}
int JText(uint32_t position, const DevTextAttrs* attrs, const char* text) {
    DevTextAttrs t = attrs != nullptr ? *attrs : DevTextAttrs{};
    // The struct is six 16-bit words without padding, so comparing bytes compares exactly the
    // attributes. A second text with equal attributes writes just its own record.
    if (!g_textKnown || std::memcmp(&t, &g_lastText, sizeof t) != 0) {
        Rec(kJrTextAttrs, Args{}.W(t.font).W(t.style).W(t.colour).W(t.align).W(t.width).W(t.spare));
        g_lastText = t;
        g_textKnown = true;
    }
    Args a;
    a.D(position);
    // Longer texts are cut to 240 characters; "abc" gives a record of 4 + 3 + 1 = 8 bytes.
    size_t n = text != nullptr ? strnlen(text, 240) : 0;
    std::memcpy(a.b + a.n, text, n);
    a.n = static_cast<uint16_t>(a.n + n);
    a.b[a.n++] = 0;
    Rec(kJrText, a);
    // Playing the text may change the attributes behind the journal's back.
    for (bool& k : g_last.known) k = false;
    return 0;
}
int JPageBegin(const int16_t*) {
    // The memory journal is always open: a page begins where the last ended.
    JournalAttrsForget();
    return 0;
}
int JPageNext() {
    Rec(kJrPageNext);
    return 0;
}
int JPageEnd() {
    Rec(kJrPageEnd);
    return 0;
}
int JPathBegin() {
    Rec(kJrPathBegin);
    return DevPathBegin();
}
int JPathEnd(int, int flags) {
    Rec(kJrPathEnd, Args{}.W(flags));
    // The state follows the path's end; its fill and outline are the
    // journal's to draw.
    return DevPathClose();
}
int JPathClose() {
    Rec(kJrPathClose);
    return DevPathClose();
}
int JMoveTo(uint32_t p) {
    Rec(kJrMoveTo, Args{}.D(p));
    return DevMoveTo(p);
}
int JLineTo(uint32_t p) {
    Rec(kJrLineTo, Args{}.D(p));
    return DevLineTo(p);
}
// Only the record is skipped for a repeated value; the screen routine runs each time. Setting line
// width 3 twice in a row writes one record but calls DevLineWidth twice.
int JAttr(int which, int opcode, int v, int (*screen)(int)) {
    if (AttrChanged(which, v)) Rec(opcode, Args{}.W(v));
    return screen(v);
}
int JFillColour(int v) { return JAttr(0, kJrFillColour, v, DevFillColour); }
int JFillBackground(int v) { return JAttr(1, kJrFillBackground, v, DevFillBackground); }
int JFillPattern(int v) { return JAttr(2, kJrFillPattern, v, DevFillPattern); }
int JLineColour(int v) { return JAttr(3, kJrLineColour, v, DevLineColour); }
// Kept apart from JAttr because a negative style is recorded but must not reach the screen
// routine; it answers 0.
int JLineStyle(int v) {
    if (AttrChanged(4, v)) Rec(kJrLineStyle, Args{}.W(v));
    return v < 0 ? 0 : DevLineStyle(v);
}
int JLineWidth(int v) { return JAttr(5, kJrLineWidth, v, DevLineWidth); }
int JMapping(int kind) { return DevMapping(kind); }
int JTextMatrix(int h, int x1, int y1, int x2, int y2) {
    Rec(kJrTextMatrix, Args{}.W(h).W(x1).W(y1).W(x2).W(y2));
    return DevTextMatrix(h, x1, y1, x2, y2);
}
int JTextHeight(int h) {
    Rec(kJrTextHeight, Args{}.W(h));
    return DevTextHeight(h);
}
int JNoOp(const int16_t*) { return 0; }
int JPicture(int kind, HGLOBAL handle) {
    if (handle == 0) return -3;
    auto* bytes = static_cast<const uint8_t*>(GlobalLock(handle));
    uint32_t size = GlobalSize(handle);
    int result = 0;
    // The null test comes first so that DibCheck never sees a failed lock; kind 5 skips that
    // check. The record length is 16 bits and includes the kind word, so 65533 picture bytes are
    // the most that fit.
    if (bytes == nullptr || (kind != 5 && DibCheck(bytes, size) != 0) || size > 0xFFFF - 2) {
        result = -3;
    } else {
        // Kind word and the picture's bytes as one record.
        std::vector<uint8_t> record(size + 2);
        record[0] = static_cast<uint8_t>(kind);
        record[1] = static_cast<uint8_t>(kind >> 8);
        std::memcpy(record.data() + 2, bytes, size);
        JournalWrite(kJrPicture, static_cast<uint16_t>(size + 2), record.data());
    }
    // Reached on the refusal path too, so a successful lock is always paired with an unlock.
    if (bytes != nullptr) GlobalUnlock(handle);
    return result;
}
int JAreaFill(int code, uint32_t c1, uint32_t c2) {
    // The zero word after the code places the corners at bytes 4 and 8 of a 12-byte record.
    Rec(kJrAreaFill, Args{}.W(code).W(0).D(c1).D(c2));
    return 0;
}
int JObjectPicture(void*, const int16_t*) { return 0; }

}  // namespace

// After this the next attribute or text call writes its record even if the value is unchanged. The
// live screen state is not touched.
void JournalAttrsForget() {
    g_last = LastAttrs{};
    g_textKnown = false;
}

const GfxDeviceVector& GfxJournalTable() {
    // Entries are matched to slots by position alone and must follow the order of GfxDeviceVector.
    // Many slots share a signature, so swapping JFillColour and JLineColour, for instance, would
    // still compile.
    static const GfxDeviceVector table = {
        JReset,       JResolution,     JIdentity,    JSave,       JRestore,      JViewport,       JClassify,
        JTranslate,   JScale,          JMatrix,      JClipApply,  JClipSet,      JMarker,         JRectangle,
        JArrowhead,   JPoint,          JBezier,      JFontSelect, JFontReset,    JCursorOrBitmap, JText,
        JPageBegin,   JPageNext,       JPageEnd,     JPathBegin,  JPathEnd,      JPathClose,      JMoveTo,
        JLineTo,      JFillColour,     JFillBackground, JFillPattern, JLineColour, JLineStyle,   JLineWidth,
        JMapping,     JTextMatrix,     JTextHeight,  JNoOp,       JPicture,      JAreaFill,       JObjectPicture,
    };
    return table;
}
