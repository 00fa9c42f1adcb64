// A drawing device for the tests that records the path calls the geometry
// makes (in the order made) instead of drawing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/device/device.h"

namespace geotest {

// One recorded device call; which fields count depends on kind. A rectangle or area fill keeps its
// second corner in c1x and c1y, flags holds the alignment for a text and the height for a text
// matrix, and words[0] is a text's font.
struct Call {
    explicit Call(char k = 0) : kind(k) {}
    char kind;   // 'b' begin, 'e' end, 'c' close, 'm' move, 'l' line, 'z' curve, 'r' rectangle,
                 // 'k' marker, 'a' frame, 't' text, 'x' text matrix
    int x = 0, y = 0;          // point (the end point of a curve)
    int c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    int flags = 0;
    int16_t words[5] = {};
    std::string text;
};

// One list for the whole program: the recording lambdas capture nothing, so they need a store they
// can reach without an object.
inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

// While it lives, the global device table points at recording routines. Construction empties the
// list, so two alive at once would share it; destruction puts the old table back but keeps the
// calls.
class Recorder {
public:
    // The table is copied in the initialiser list, before the body overwrites it.
    Recorder() : saved_(GfxDevice()) {
        Calls().clear();
        // Starting from the screen table leaves the entries not replaced below on the screen's own
        // routines.
        GfxDevice() = GfxScreenTable();
        GfxDeviceVector& d = GfxDevice();
        d.pathBegin = [] { return Push(Call('b')); };
        d.pathEnd = [](int, int flags) {
            Call c('e');
            c.flags = flags;
            return Push(c);
        };
        d.pathClose = [] { return Push(Call('c')); };
        d.moveTo = [](uint32_t p) { return Push(Pt('m', p)); };
        d.lineTo = [](uint32_t p) { return Push(Pt('l', p)); };
        d.bezier = [](uint32_t a, uint32_t b, uint32_t e) {
            Call c = Pt('z', e);
            c.c1x = DevPtX(a), c.c1y = DevPtY(a), c.c2x = DevPtX(b), c.c2y = DevPtY(b);
            return Push(c);
        };
        d.rectangle = [](uint32_t a, uint32_t b, int flags) {
            Call c = Pt('r', a);
            c.c1x = DevPtX(b), c.c1y = DevPtY(b), c.flags = flags;
            return Push(c);
        };
        d.marker = [](const int16_t w[5]) {
            Call c('k');
            for (int i = 0; i < 5; ++i) c.words[i] = w[i];
            return Push(c);
        };
        d.text = [](uint32_t p, const DevTextAttrs* a, const char* t) {
            Call c = Pt('t', p);
            // A -1 marks missing attributes, and a null text is recorded as empty.
            c.flags = a != nullptr ? a->align : -1;
            c.words[0] = a != nullptr ? a->font : -1;
            c.text = t != nullptr ? t : "";
            return Push(c);
        };
        d.textMatrix = [](int height, int x1, int y1, int x2, int y2) {
            Call c('x');
            c.flags = height;
            c.words[0] = static_cast<int16_t>(x1), c.words[1] = static_cast<int16_t>(y1);
            c.words[2] = static_cast<int16_t>(x2), c.words[3] = static_cast<int16_t>(y2);
            return Push(c);
        };
        d.areaFill = [](int code, uint32_t a, uint32_t b) {
            Call c = Pt('a', a);
            c.c1x = DevPtX(b), c.c1y = DevPtY(b), c.flags = code;
            return Push(c);
        };
    }
    ~Recorder() { GfxDevice() = saved_; }
    static int Count(char kind) {
        int n = 0;
        for (const Call& c : Calls()) n += c.kind == kind;
        return n;
    }

private:
    // The 0 is what each recorded routine returns to its caller.
    static int Push(const Call& c) {
        Calls().push_back(c);
        return 0;
    }
    static Call Pt(char kind, uint32_t p) {
        Call c(kind);
        c.x = DevPtX(p), c.y = DevPtY(p);
        return c;
    }
    GfxDeviceVector saved_;
};

}  // namespace geotest
