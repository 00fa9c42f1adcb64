// The desktop kept in memory: input comes from tests, pixels are read back.
#include "platform/screen/testapi.h"

#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "platform/screen/backend.h"

namespace {

// Serves the desktop without touching a display: most entries of the backend table do nothing,
// while the others record into one shared state or turn a request at once into an event or a new
// surface size. Test input takes the opposite path, as posting functions build events and put them
// in the desktop's queue. Tests read pixels from the desktop's surface, and the title, pointer,
// window requests and presented area from the shared state. The ScreenRemember functions fill that
// state from outside the table, so SetTitle, SetCursor and SetCursorImage can stay empty.
struct HeadlessState {
    std::string title;
    uint16_t cursorShape = 0;
    ScreenCursorImage cursorImage;
    HeadlessWindowAsked asked;
    POINT position{};
    RECT presented{};
};

HeadlessState& H() {
    static HeadlessState h;
    return h;
}

// Leaves width and height untouched, so the size asked for is the size granted.
bool Open(int*, int*) { return true; }
void Close() {}
void Present(const GdiSurface&, const RECT& dirty) {
    RECT& p = H().presented;
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return;
    // An empty box is replaced, not merged: joining {50,50,60,60} to the zeroed RECT would stretch
    // it to {0,0,60,60}.
    if (p.right <= p.left || p.bottom <= p.top) {
        p = dirty;
        return;
    }
    // Keeps one bounding box, which may cover pixels nobody presented: {0,0,10,10} and
    // {20,5,30,15} give {0,0,30,15}.
    p = RECT{std::min(p.left, dirty.left), std::min(p.top, dirty.top), std::max(p.right, dirty.right),
             std::max(p.bottom, dirty.bottom)};
}
void Pump() {}

bool Wait(int timeoutMs, const int* fds, int count) {
    // One usable descriptor is enough to pass on the whole array, since ScreenPollFds skips those
    // below 0 itself.
    for (int i = 0; i < count; ++i) {
        if (fds[i] >= 0) {
            return ScreenPollFds(fds, count, timeoutMs);
        }
    }
    // With nothing to poll, a positive timeout is slept out in full, and zero falls through and
    // returns at once.
    if (timeoutMs > 0) {
        usleep(static_cast<useconds_t>(timeoutMs) * 1000u);
    } else if (timeoutMs < 0) {
        // Nothing can arrive: only the test posts input, and it is waiting here.
        pause();
    }
    return false;
}

void SetTitle(const char*) {}
void SetCursor(uint16_t) {}
void SetCursorImage(const ScreenCursorImage&) {}
void Raise() {}
void Show(bool) {}

// The headless window manager does at once what it is asked.
void SetState(ScreenWindowState state) {
    // Asking for the state already held queues nothing, so a repeated request brings no second
    // State event.
    if (state != ScreenWindowStateNow()) {
        ScreenQueueState(state);
    }
}

POINT Position() { return H().position; }

void Move(int x, int y, int width, int height) {
    H().position = POINT{x, y};
    ScreenResizeSurface(width, height);
}

void SetMinSize(int, int) {}
void SetIcon(int, int, const uint32_t*) {}

// The entries are matched by position and must follow ScreenBackend's order; Close, Pump and Raise
// share a signature, so swapping them would still compile.
const ScreenBackend kHeadless{"headless", Open,     Close, Present,  Pump,       Wait,   SetTitle,
                              SetCursor,  SetCursorImage, Raise, Show, SetState, Position, Move,
                              SetMinSize, SetIcon};

void Post(ScreenEvent e) {
    ScreenOpen();
    ScreenQueueEvent(e);
}

}  // namespace

const ScreenBackend* ScreenHeadlessBackend() { return &kHeadless; }

void HeadlessPostKey(uint16_t vk, bool down, uint8_t ch, uint16_t scan) {
    ScreenEvent e;
    e.kind = down ? ScreenEventKind::KeyDown : ScreenEventKind::KeyUp;
    e.vk = vk;
    e.scan = scan;
    e.ch = ch;
    Post(e);
}

void HeadlessPressKey(uint16_t vk, uint8_t ch) {
    HeadlessPostKey(vk, true, ch);
    HeadlessPostKey(vk, false, 0);
}

// The Alt key goes down first and comes up last, around the key itself; only the key-down event
// carries the character and the altGr mark.
void HeadlessPressAltGrKey(uint16_t vk, uint8_t ch) {
    HeadlessPostKey(0x12, true);  // VK_MENU
    ScreenEvent e;
    e.kind = ScreenEventKind::KeyDown;
    e.vk = vk;
    e.ch = ch;
    e.altGr = true;
    Post(e);
    HeadlessPostKey(vk, false);
    HeadlessPostKey(0x12, false);
}

void HeadlessPostFocusLostKeyUp(uint16_t vk) {
    ScreenEvent e;
    e.kind = ScreenEventKind::KeyUp;
    e.vk = vk;
    e.focusLost = true;
    Post(e);
}

void HeadlessPostChar(uint8_t ch) {
    ScreenEvent e;
    e.kind = ScreenEventKind::Char;
    e.ch = ch;
    Post(e);
}

void HeadlessPostMouseMove(int x, int y) {
    ScreenEvent e;
    e.kind = ScreenEventKind::MouseMove;
    e.x = x;
    e.y = y;
    Post(e);
}

void HeadlessPostMouseButton(uint8_t button, bool down, int x, int y) {
    ScreenEvent e;
    e.kind = down ? ScreenEventKind::MouseDown : ScreenEventKind::MouseUp;
    e.button = button;
    e.x = x;
    e.y = y;
    Post(e);
}

void HeadlessPostWheel(int steps, int x, int y) {
    ScreenEvent e;
    e.kind = ScreenEventKind::MouseWheel;
    e.wheel = steps;
    e.x = x;
    e.y = y;
    Post(e);
}

void HeadlessResize(int width, int height) {
    ScreenOpen();
    ScreenResizeSurface(width, height);
}

void HeadlessPostClose() {
    ScreenEvent e;
    e.kind = ScreenEventKind::Close;
    Post(e);
}

void HeadlessPostWindowState(ScreenWindowState state) {
    ScreenOpen();
    ScreenQueueState(state);
}

void HeadlessPostDrop(const std::vector<std::string>& paths, int x, int y) {
    ScreenQueueDrop(paths, x, y);
}

// Outside the surface the answer is 0xFFFFFFFF, which no real pixel can equal because their top
// byte is masked off. The stride counts pixels here, not bytes.
uint32_t HeadlessPixel(int x, int y) {
    GdiSurface* s = ScreenSurface();
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) {
        return 0xFFFFFFFFu;
    }
    return s->pixels[static_cast<size_t>(y) * s->stride + x] & 0x00FFFFFFu;
}

// The right and bottom edges are excluded, and parts of the rectangle beyond the surface never
// match. The top byte of rgb is ignored, so 0xFF112233 finds 0x112233.
int HeadlessCountPixels(const RECT& r, uint32_t rgb) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (HeadlessPixel(x, y) == (rgb & 0x00FFFFFFu)) {
                ++n;
            }
        }
    }
    return n;
}

bool HeadlessWritePng(const char* path) {
    GdiSurface* s = ScreenSurface();
    // Cairo draws on the surface's own pixels without copying them, and wants its stride in bytes,
    // hence the factor of 4.
    cairo_surface_t* cs = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s->pixels),
                                                              CAIRO_FORMAT_RGB24, s->width, s->height,
                                                              s->stride * 4);
    if (cairo_surface_status(cs) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface, not a null pointer, so this path
        // destroys it too.
        cairo_surface_destroy(cs);
        return false;
    }
    bool ok = cairo_surface_write_to_png(cs, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(cs);
    return ok;
}

std::string HeadlessTitle() { return H().title; }

// What the program asked of the Linux window is kept for every backend.
HeadlessWindowAsked& ScreenAsked();
HeadlessWindowAsked& ScreenAsked() { return H().asked; }
const HeadlessWindowAsked& HeadlessWindow() { return H().asked; }

namespace {
// Lives outside HeadlessState and is never reset here, so a test should compare counts from before
// and after.
int g_raises = 0;
}
int HeadlessRaiseCount() { return g_raises; }
void ScreenRememberRaise();
void ScreenRememberRaise() { ++g_raises; }

// The title is kept for every backend, so a test can read it.
void ScreenRememberTitle(const char* text);
void ScreenRememberTitle(const char* text) { H().title = text != nullptr ? text : ""; }

// The pointer is kept for every backend, so a test can ask for it.
void ScreenRememberCursorShape(uint16_t idc);
void ScreenRememberCursorShape(uint16_t idc) {
    H().cursorShape = idc;
    // Dropping the image along with the shape makes the same image count as new when it is set
    // again later.
    H().cursorImage = ScreenCursorImage{};
}
// Answers false when the image is the one shown already.
bool ScreenRememberCursorImage(const ScreenCursorImage& image);
bool ScreenRememberCursorImage(const ScreenCursorImage& image) {
    HeadlessState& h = H();
    const ScreenCursorImage& c = h.cursorImage;
    if (h.cursorShape == HEADLESS_CURSOR_IMAGE && c.width == image.width && c.height == image.height &&
        c.hotX == image.hotX && c.hotY == image.hotY && c.pixels == image.pixels) {
        return false;
    }
    h.cursorShape = HEADLESS_CURSOR_IMAGE;
    h.cursorImage = image;
    return true;
}

uint16_t HeadlessCursorShape() { return H().cursorShape; }
const ScreenCursorImage& HeadlessCursorImage() { return H().cursorImage; }

// Reading empties the box, so each call covers only what was presented since the previous one.
RECT HeadlessTakePresented() {
    RECT r = H().presented;
    H().presented = RECT{};
    return r;
}
