// The desktop surface, its input queue and the choice of backend.
#include "platform/screen/screen.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/backend.h"
#include "platform/screen/testapi.h"

namespace {

// Keeps one process-wide desktop: a pixel surface, a queue of input events and the backend that
// shows the one and supplies the other. ScreenOpen chooses the backend and allocates the surface;
// the calls that need a backend go through it first, so no explicit open is required. Input flows
// from the backend's pump through ScreenQueueEvent into the queue, which ScreenPeekEvent and
// ScreenPollEvent read. Requests about the window go the other way, noted in a record before the
// backend gets them. Dropped paths wait beside the queue under a number that their event carries.
struct Desktop {
    bool open = false;
    const ScreenBackend* backend = nullptr;
    GdiSurface surface;
    std::vector<uint32_t> pixels;
    std::deque<ScreenEvent> events;
    POINT mouse{};
    uint64_t clockStart = 0;
    bool shown = false;
    ScreenWindowState state = ScreenWindowState::Normal;
};

// Built at the first call, and never moved afterwards, so pointers to its surface object stay good
// across close and reopen.
Desktop& D() {
    static Desktop d;
    return d;
}

// The paths of drops whose events are not yet taken. A drop nobody takes
// (the queue was cleared) must not keep its paths for the rest of the run.
constexpr size_t kDropsKept = 32;
std::map<uint32_t, std::vector<std::string>> g_drops;
// The last number given out; 0 is what an event without a drop carries.
uint32_t g_nextDrop = 0;

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// Leaves *w and *h alone unless the variable holds two numbers joined by x or X, each from 64 to
// 8192. "1280x720" is taken; "1280" alone or "32x32" keeps the caller's defaults.
void ParseSize(int* w, int* h) {
    const char* s = std::getenv("CALCORA_SCREEN_SIZE");
    if (s == nullptr) {
        return;
    }
    int pw = 0;
    int ph = 0;
    char x = 0;
    if (std::sscanf(s, "%d%c%d", &pw, &x, &ph) == 3 && (x == 'x' || x == 'X') && pw >= 64 && ph >= 64 &&
        pw <= 8192 && ph <= 8192) {
        *w = pw;
        *h = ph;
    }
}

// A non-empty CALCORA_SCREEN decides alone: exactly "sdl" means SDL and any other value means
// headless, even when a display exists. An empty variable counts as unset, here and for the two
// display variables.
bool WantSdl() {
    const char* choice = std::getenv("CALCORA_SCREEN");
    if (choice != nullptr && *choice != 0) {
        return std::strcmp(choice, "sdl") == 0;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != 0) || (wl != nullptr && *wl != 0);
}

// Keeps the part of the old picture that fits, anchored at the top left, and fills the rest with
// the background value. Going from 640x480 to 800x400 copies 640 pixels in each of 400 rows.
void AllocSurface(int width, int height) {
    Desktop& d = D();
    std::vector<uint32_t> fresh(static_cast<size_t>(width) * static_cast<size_t>(height), 0x008080u);
    if (!d.pixels.empty()) {
        int cw = std::min(width, d.surface.width);
        int ch = std::min(height, d.surface.height);
        for (int y = 0; y < ch; ++y) {
            std::memcpy(&fresh[static_cast<size_t>(y) * width], &d.pixels[static_cast<size_t>(y) * d.surface.stride],
                        static_cast<size_t>(cw) * sizeof(uint32_t));
        }
    }
    // The storage changes here, so the surface must take the new pointer, and a pixel pointer read
    // from the surface before a resize is dead once this returns.
    d.pixels.swap(fresh);
    d.surface.pixels = d.pixels.data();
    d.surface.width = width;
    d.surface.height = height;
    d.surface.stride = width;
}

}  // namespace

bool ScreenOpen(int width, int height) {
    Desktop& d = D();
    if (d.open) {
        return true;
    }
    d.clockStart = MonotonicMs();
    const ScreenBackend* backend = nullptr;
    if (WantSdl()) {
        backend = ScreenSdlBackend();
    }
    int w = width;
    int h = height;
    // One missing dimension replaces both, and only then is CALCORA_SCREEN_SIZE read: an explicit
    // size from the caller wins over it.
    if (w <= 0 || h <= 0) {
        // 0 x 0 lets the SDL backend take 3/4 of the display's usable area.
        w = backend != nullptr ? 0 : 640;
        h = backend != nullptr ? 0 : 480;
        ParseSize(&w, &h);
    }
    // The backend may change w and h, and the surface is allocated from what it leaves there. With
    // 0 x 0 and a usable area of 1920x1080, SDL asks for a window of 1440x810.
    if (backend != nullptr && !backend->open(&w, &h)) {
        backend = nullptr;  // no display after all: keep the desktop in memory
    }
    if (backend == nullptr) {
        backend = ScreenHeadlessBackend();
        backend->open(&w, &h);
    }
    d.backend = backend;
    AllocSurface(w, h);
    d.open = true;
    return true;
}

// Does nothing when already closed. Drop numbers go on counting, so a number from before the close
// does not name a later drop. The next ScreenOpen reads the environment and picks a backend again.
void ScreenClose() {
    Desktop& d = D();
    if (!d.open) {
        return;
    }
    d.backend->close();
    d.open = false;
    d.shown = false;
    d.state = ScreenWindowState::Normal;
    d.events.clear();
    g_drops.clear();
    // Empty pixels tell AllocSurface that there is no old picture to carry over when the desktop
    // is opened again.
    d.pixels.clear();
    d.surface = GdiSurface{};
}

bool ScreenIsOpen() { return D().open; }

bool ScreenIsHeadless() {
    ScreenOpen();
    return D().backend == ScreenHeadlessBackend();
}

const char* ScreenBackendName() {
    ScreenOpen();
    return D().backend->name;
}

GdiSurface* ScreenSurface() {
    ScreenOpen();
    return &D().surface;
}

int ScreenWidth() { return ScreenSurface()->width; }
int ScreenHeight() { return ScreenSurface()->height; }

// Clips to the surface, since the SDL backend computes its source address from left and top
// without a check. On a 640-wide surface, -10..700 becomes 0..640; a rectangle with nothing left
// is not passed on.
void ScreenPresent(const RECT& dirty) {
    ScreenOpen();
    Desktop& d = D();
    RECT r{std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, d.surface.width),
           std::min(dirty.bottom, d.surface.height)};
    if (r.left >= r.right || r.top >= r.bottom) {
        return;
    }
    d.backend->present(d.surface, r);
}

// Backends deliver input here. A time of 0 means not yet stamped and is replaced by the current
// tick.
void ScreenQueueEvent(const ScreenEvent& e) {
    Desktop& d = D();
    ScreenEvent ev = e;
    if (ev.time == 0) {
        ev.time = ScreenTickCount();
    }
    switch (ev.kind) {
        case ScreenEventKind::State:
            // Recorded on queueing, not when the event is taken: the SDL backend compares against
            // it and would otherwise report the same change again while the first report still
            // waits.
            d.state = ev.state;
            break;
        case ScreenEventKind::MouseMove:
        case ScreenEventKind::MouseDown:
        case ScreenEventKind::MouseUp:
        case ScreenEventKind::MouseWheel:
            // ScreenMousePos therefore gives the newest queued position, which can be ahead of the
            // event the program is handling.
            d.mouse = POINT{ev.x, ev.y};
            break;
        default:
            break;
    }
    // Consecutive moves only matter by their last position.
    if (ev.kind == ScreenEventKind::MouseMove && !d.events.empty() &&
        d.events.back().kind == ScreenEventKind::MouseMove) {
        // Only the tail is replaced, so moves on either side of a button event stay separate and a
        // click keeps its place in the order.
        d.events.back() = ev;
        return;
    }
    d.events.push_back(ev);
}

// Lets the SDL backend add the typed character to a key-down still in the queue. The pointer is
// good only until that event is popped or the queue is cleared.
ScreenEvent* ScreenLastQueuedEvent() {
    Desktop& d = D();
    return d.events.empty() ? nullptr : &d.events.back();
}

void ScreenResizeSurface(int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        return;
    }
    Desktop& d = D();
    if (width == d.surface.width && height == d.surface.height) {
        return;
    }
    AllocSurface(width, height);
    ScreenEvent e;
    // A Resize carries the new width and height in x and y, not a position.
    e.kind = ScreenEventKind::Resize;
    e.x = width;
    e.y = height;
    ScreenQueueEvent(e);
}


// Pumps the backend only when the queue is empty, so waiting events are used up before new input
// is fetched. A null out just asks whether there is one.
bool ScreenPeekEvent(ScreenEvent* out) {
    ScreenOpen();
    Desktop& d = D();
    if (d.events.empty()) {
        d.backend->pump();
    }
    if (d.events.empty()) {
        return false;
    }
    if (out != nullptr) {
        *out = d.events.front();
    }
    return true;
}

bool ScreenHasEvent() { return ScreenPeekEvent(nullptr); }

bool ScreenPollEvent(ScreenEvent* out) {
    if (!ScreenPeekEvent(out)) {
        return false;
    }
    D().events.pop_front();
    return true;
}

// Looks at no more than the first four descriptors that are not negative. With none it returns
// false at once without sleeping, so a caller that wants the delay must sleep itself, as the SDL
// backend's Wait does. An interrupted or failed poll also counts as not ready.
bool ScreenPollFds(const int* fds, int count, int timeoutMs) {
    pollfd p[4] = {};
    nfds_t n = 0;
    for (int i = 0; i < count && n < 4; ++i) {
        if (fds[i] >= 0) {
            p[n++] = pollfd{fds[i], POLLIN, 0};
        }
    }
    return n > 0 && poll(p, n, timeoutMs) > 0;
}

bool ScreenWait(int timeoutMs, int extraFd) { return ScreenWaitFds(timeoutMs, &extraFd, 1); }

bool ScreenWaitFds(int timeoutMs, const int* fds, int count) {
    ScreenOpen();
    Desktop& d = D();
    // Events already queued must be seen first: the backend's wait looks at its own sources, not
    // at this queue.
    if (ScreenHasEvent()) {
        return true;
    }
    bool ready = d.backend->wait(timeoutMs, fds, count);
    // True does not promise an event: a descriptor may be ready, or the backend's input may turn
    // into no event. Callers must accept a false from ScreenPollEvent afterwards.
    return ready || ScreenHasEvent();
}

POINT ScreenMousePos() { return D().mouse; }

namespace {
uint32_t g_advance = 0;
}

// The added 1 keeps a fresh clock off 0, which ScreenQueueEvent reads as unstamped. Started at
// 5000 and read at 5250 with 100 ms advanced, it gives 351. The 32-bit count wraps after about 49
// days, so compare times by unsigned difference.
uint32_t ScreenTickCount() {
    Desktop& d = D();
    if (d.clockStart == 0) {
        d.clockStart = MonotonicMs();
    }
    return static_cast<uint32_t>(MonotonicMs() - d.clockStart) + g_advance + 1;
}

void HeadlessAdvanceTime(uint32_t ms) { g_advance += ms; }

void ScreenRememberTitle(const char* text);

void ScreenSetTitle(const char* text) {
    ScreenOpen();
    ScreenRememberTitle(text);
    char utf8[512];
    // A title too long for the buffer is cut between characters, never inside one.
    ScreenCp1252ToUtf8(text != nullptr ? text : "", utf8, sizeof utf8);
    D().backend->setTitle(utf8);
}

void ScreenRememberRaise();

void ScreenRaise() {
    ScreenOpen();
    ScreenRememberRaise();
    D().backend->raise();
}

void ScreenQueueState(ScreenWindowState state) {
    ScreenEvent e;
    e.kind = ScreenEventKind::State;
    e.state = state;
    ScreenQueueEvent(e);
}

HeadlessWindowAsked& ScreenAsked();

void ScreenShowWindow(bool show) {
    ScreenOpen();
    Desktop& d = D();
    ScreenAsked().shown = show;
    // Only a change reaches the backend, while the record above notes each request.
    if (d.shown != show) {
        d.shown = show;
        d.backend->show(show);
    }
}

bool ScreenWindowShown() { return D().open && D().shown; }

// Does not touch the stored state; that changes only when a State event is queued.
void ScreenSetWindowState(ScreenWindowState state) {
    ScreenOpen();
    HeadlessWindowAsked& a = ScreenAsked();
    ++a.stateRequests;
    a.requested = state;
    D().backend->setState(state);
}

ScreenWindowState ScreenWindowStateNow() { return D().state; }

RECT ScreenWindowPlacement() {
    ScreenOpen();
    POINT p = D().backend->position();
    return RECT{p.x, p.y, p.x + D().surface.width, p.y + D().surface.height};
}

// The surface keeps its size here; with SDL the new size comes back through the pump to
// ScreenResizeSurface, which has the same limits. A size out of range cancels the move as well.
void ScreenMoveWindow(int x, int y, int width, int height) {
    ScreenOpen();
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        return;
    }
    ScreenAsked().position = POINT{x, y};
    D().backend->move(x, y, width, height);
}

void ScreenSetMinSize(int width, int height) {
    ScreenOpen();
    HeadlessWindowAsked& a = ScreenAsked();
    a.minWidth = std::max(width, 0);
    a.minHeight = std::max(height, 0);
    D().backend->setMinSize(a.minWidth, a.minHeight);
}

void ScreenSetIcon(int width, int height, const std::vector<uint32_t>& argb) {
    ScreenOpen();
    // The backend receives a bare pointer and reads width x height pixels from it, so the count
    // must match exactly: 32 x 32 needs 1024. A bad icon leaves the previous one in place.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
        argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return;
    }
    HeadlessWindowAsked& a = ScreenAsked();
    a.iconWidth = width;
    a.iconHeight = height;
    a.icon = argb;
    D().backend->setIcon(width, height, argb.data());
}

void ScreenRememberCursorShape(uint16_t idc);
bool ScreenRememberCursorImage(const ScreenCursorImage& image);

void ScreenSetCursorShape(uint16_t idc) {
    ScreenOpen();
    ScreenRememberCursorShape(idc);
    D().backend->setCursor(idc);
}

void ScreenSetCursorImage(const ScreenCursorImage& image) {
    ScreenOpen();
    if (image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        ScreenSetCursorShape(32512);  // not an image: the arrow
        return;
    }
    // The pointer is set again at every mouse move: only a new image is
    // handed to the backend.
    if (ScreenRememberCursorImage(image)) {
        D().backend->setCursorImage(image);
    }
}

// ---- code page 1252 ----

namespace {
// 0x80..0x9F; 0 where the code page has no character.
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// Returns the bytes written without the terminator; in must not be null. Byte 0xE9 becomes C3 A9,
// and 0x80 goes through the table to E2 82 AC. Three bytes are enough, as no code in the table
// exceeds 0xFFFF.
int ScreenCp1252ToUtf8(const char* in, char* out, int outSize) {
    if (outSize <= 0) {
        return 0;
    }
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p != 0; ++p) {
        uint32_t cp = *p;
        if (cp >= 0x80 && cp < 0xA0) {
            cp = kCp1252High[cp - 0x80];
            if (cp == 0) {
                cp = '?';
            }
        }
        char buf[3];
        int len = 0;
        if (cp < 0x80) {
            buf[len++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            buf[len++] = static_cast<char>(0xC0 | (cp >> 6));
            buf[len++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            buf[len++] = static_cast<char>(0xE0 | (cp >> 12));
            buf[len++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buf[len++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Keeps room for the terminator and never splits a character: the euro sign needs an
        // outSize of 4, and with 3 the result is empty.
        if (n + len >= outSize) {
            break;
        }
        std::memcpy(out + n, buf, static_cast<size_t>(len));
        n += len;
    }
    out[n] = 0;
    return n;
}

// Returns 0 at the end of the text without advancing, and 0 for an unmappable character after
// stepping over it, so loops must test **s rather than the result. Each continuation byte is
// checked before the next is read, which stops a cut-off sequence at the terminator.
uint8_t ScreenUtf8ToCp1252(const char** s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*s);
    if (*p == 0) {
        return 0;
    }
    uint32_t cp = 0;
    int len = 1;
    if (p[0] < 0x80) {
        cp = p[0];
    } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
        cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        len = 2;
    } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        len = 3;
    } else if ((p[0] & 0xF8) == 0xF0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80) {
        cp = 0x10000;  // outside the code page
        len = 4;
    } else {
        cp = 0x10000;  // broken sequence: skip one byte
    }
    *s += len;
    // Codes 0x80 to 0x9F are left out because those bytes mean other characters in this code page;
    // they match nothing in the table and give 0.
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
        return static_cast<uint8_t>(cp);
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp) {
            return static_cast<uint8_t>(0x80 + i);
        }
    }
    return 0;
}

void ScreenQueueDrop(const std::vector<std::string>& paths, int x, int y) {
    if (paths.empty()) {
        return;
    }
    // Skips 0 when the counter wraps, since 0 means no drop.
    if (++g_nextDrop == 0) {
        g_nextDrop = 1;
    }
    // Gives up the lowest number, normally the oldest drop: the 33rd untaken drop pushes out the
    // first. The event of that drop may still be queued, and ScreenTakeDrop then returns false for
    // it.
    while (g_drops.size() >= kDropsKept) {
        g_drops.erase(g_drops.begin());
    }
    g_drops[g_nextDrop] = paths;
    ScreenEvent e;
    e.kind = ScreenEventKind::Drop;
    e.x = x;
    e.y = y;
    e.drop = g_nextDrop;
    ScreenQueueEvent(e);
}

// A null paths discards the drop, and its number is used up all the same.
bool ScreenTakeDrop(uint32_t drop, std::vector<std::string>* paths) {
    auto it = g_drops.find(drop);
    if (it == g_drops.end()) {
        return false;
    }
    if (paths != nullptr) {
        *paths = std::move(it->second);
    }
    g_drops.erase(it);
    return true;
}
