/*
 * Plays a scripted animation in a popup laid over a window. CreditsPlay opens it with CreditsOpen,
 * runs a message loop until a quit message comes, and cleans up with CreditsClose. Each timer
 * message calls Tick, which gives each thread one ThreadStep; when a thread's countdown runs out,
 * Interpret reads its script of 16-bit words, which moves sprites, shows text panes and starts,
 * follows or cuts other threads by id. All of them share the State that g_states ties to the
 * popup. The show ends by itself once as many threads have finished as were started.
 */
#include "frame/credits/credits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel/resource.h"
#include "platform/win.h"

namespace {

constexpr const char* kShowClass = "QzrR4EasterEgg";
constexpr const char* kTextClass = "QzrR4TextInfo";
constexpr UINT kTimerId = 1;
constexpr UINT kTickMs = 100;
constexpr int kScrollStep = 4;
// A script that jumps back without ever ending its tick is stopped here.
constexpr int kInstructionsPerTick = 1024;

// These bits share Thread::flags with kCreditsHidden, kCreditsFinished and kCreditsError, so a new
// bit must not collide with those either.
constexpr uint8_t kMovingToPoint = 0x02;
constexpr uint8_t kSpriteDrawn = 0x04;
constexpr uint8_t kPaneActive = 0x20;
constexpr uint8_t kMovingToThread = 0x40;
constexpr uint8_t kLoopActive = 0x80;

// The operation is the high byte of an instruction's first word; the low byte is the length in
// words, that word included. 0x0402 is a wait of two words: the instruction and its ticks.
enum Op : uint16_t {
    kOpEnd = 0x00,
    kOpPlace = 0x01,
    kOpSprite = 0x02,
    kOpOffset = 0x03,
    kOpWait = 0x04,
    kOpMove = 0x05,
    kOpHide = 0x06,
    kOpShow = 0x07,
    kOpText = 0x08,
    kOpStart = 0x09,
    kOpFollow = 0x0A,
    kOpLoop = 0x0B,
    kOpRestart = 0x0C,
    kOpJump = 0x0D,
    kOpCut = 0x0E,
};

// The frames stand below each other in one bitmap, so frame k starts at row k * height. The bitmap
// stays selected into dc for the sprite's whole life.
struct Sprite {
    uint16_t id = 0;
    int frames = 1;
    int delay = 1;
    int delayCount = 1;
    int frame = 0;
    int previous = 0;
    int width = 0;
    int height = 0;   // of one frame
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HBITMAP replaced = 0;
    ~Sprite() {
        if (dc != 0) {
            // GDI does not delete a bitmap that is selected into a device context, so the old one
            // goes back first.
            SelectObject(dc, replaced);
            DeleteDC(dc);
        }
        if (bitmap != 0) DeleteObject(bitmap);
    }
};

// The text is a marker byte, then lines that each end in 0, with an empty line as the close. next
// is the index of the next line not yet shown.
struct Pane {
    HWND window = 0;
    RECT client{};
    int lineHeight = 1;
    int descent = 0;
    int scrolled = 0;
    int lastBottom = 0;
    RECT band{};
    std::vector<uint8_t> text;
    size_t next = 1;   // the first line starts after the marker byte
    // When the popup closes, this runs inside its WM_DESTROY, which the system sends before it
    // destroys the child windows, so the handle is still valid.
    ~Pane() {
        if (window != 0) DestroyWindow(window);
    }
};

// x and y are the place in whole pixels. During a move mx and my hold it with a fraction, so that
// rounding does not add up from tick to tick.
struct Thread {
    uint16_t id = 0;
    int countdown = 1;
    int steps = 0;
    std::vector<uint16_t> script;
    // Stays on a move, follow or text instruction until that is done, so the same instruction is
    // run again tick after tick.
    size_t pc = 0;   // in words
    std::unique_ptr<Sprite> sprite;
    int x = 0;
    int y = 0;
    int32_t mx = 0;   // 16.16
    int32_t my = 0;
    int32_t sx = 0;
    int32_t sy = 0;
    int offsetX = 0;
    int offsetY = 0;
    std::unique_ptr<Pane> pane;
    int loop = 0;
    uint8_t flags = 0;
};

struct State {
    CreditsSource source;
    HWND popup = 0;
    // Threads are held by pointer because a script can start another one while Interpret holds a
    // reference to its own; the list may grow without moving them. Finished threads stay in it
    // until the show closes.
    std::vector<std::unique_ptr<Thread>> threads;
    int width = 0;
    int height = 0;
    int started = 0;
    int finished = 0;
    bool done = false;
    HWND disabled = 0;   // the caller's top-level window, enabled again at the end
};

// The state of each open show, by its popup (a show at a time, in practice).
std::vector<std::pair<HWND, State*>> g_states;

// Null before WM_CREATE has entered the state and after WM_DESTROY has removed it, so callers must
// test the answer.
State* StateOf(HWND popup) {
    for (const auto& e : g_states) {
        if (e.first == popup) return e.second;
    }
    return nullptr;
}

void StateForget(HWND popup) {
    for (auto it = g_states.begin(); it != g_states.end(); ++it) {
        if (it->first == popup) {
            delete it->second;
            g_states.erase(it);
            return;
        }
    }
}

HINSTANCE InstanceOf(HWND hwnd) { return static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)); }

const uint8_t* Find(const CreditsSource& s, const char* type, uint16_t id, uint32_t* size) {
    *size = 0;
    // A find function in the source takes the place of the module's resources altogether; the
    // module is not tried after it.
    if (s.find != nullptr) return s.find(type, id, size);
    if (s.module == 0) return nullptr;
    HRSRC r = FindResource(s.module, MAKEINTRESOURCE(id), type);
    if (r == 0) return nullptr;
    DWORD n = 0;
    const uint8_t* bytes = KrnResourceBytes(s.module, r, &n);
    *size = n;
    return bytes;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A pair (n, d) of a script: n parts of the client size split d ways.
int Scaled(int n, int d, int size) {
    if (d == 0) return 0;
    // The division comes first and drops the remainder: 3 parts of 4 of a width of 650 are 3 * 162
    // = 486, not 487. The order decides where things stand on the screen.
    return n * (size / d);
}

bool StartThread(State& st, uint16_t id) {
    uint32_t size = 0;
    const uint8_t* bytes = Find(st.source, "THREAD", id, &size);
    if (bytes == nullptr || size < 2) return false;
    auto t = std::make_unique<Thread>();
    t->id = id;
    // The words are low byte first; an odd last byte is ignored.
    for (uint32_t i = 0; i + 1 < size; i += 2) t->script.push_back(Word(bytes + i));
    t->script.push_back(0);   // a script that runs off its end stops there
    st.threads.push_back(std::move(t));
    ++st.started;
    return true;
}

Thread* ThreadById(State& st, uint16_t id) {
    for (auto& t : st.threads) {
        // The first match wins. If a script was started twice, the earlier thread is found, even
        // when it has finished.
        if (t->id == id) return t.get();
    }
    return nullptr;
}

void FillWhite(HDC dc, int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// Draws the sprite's current frame at (x, y); when it moved from the
// thread's drawn place, the old and new rectangles are composed off screen
// so that the old image goes without flicker.
void DrawSprite(State& st, Thread& t, int x, int y) {
    Sprite* s = t.sprite.get();
    if (s == nullptr) return;
    HDC dc = GetDC(st.popup);
    int sy = s->frame * s->height;
    bool drawn = (t.flags & kSpriteDrawn) != 0;
    // Nothing old has to go when the sprite is not on the screen or stays in place, so the frame
    // is copied straight over.
    if (!drawn || (x == t.x && y == t.y)) {
        BitBlt(dc, x, y, s->width, s->height, s->dc, 0, sy, SRCCOPY);
    } else {
        // The smallest rectangle around both places. A sprite 32 wide going from x 10 to x 14
        // gives left 10 and width 14 + 32 - 10 = 36. Both places use the present sprite's size, so
        // a sprite must be erased before it is replaced.
        int left = std::min(x, t.x);
        int top = std::min(y, t.y);
        int w = std::max(x, t.x) + s->width - left;
        int h = std::max(y, t.y) + s->height - top;
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(mem, bmp);
        FillWhite(mem, 0, 0, w, h);
        BitBlt(mem, x - left, y - top, s->width, s->height, s->dc, 0, sy, SRCCOPY);
        BitBlt(dc, left, top, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
    ReleaseDC(st.popup, dc);
    t.flags |= kSpriteDrawn;
}

void EraseSprite(State& st, Thread& t) {
    // With the drawn bit cleared afterwards, the next DrawSprite copies plainly and does not wipe
    // the old place again.
    if (t.sprite == nullptr || (t.flags & kSpriteDrawn) == 0) return;
    HDC dc = GetDC(st.popup);
    FillWhite(dc, t.x, t.y, t.sprite->width, t.sprite->height);
    ReleaseDC(st.popup, dc);
    t.flags &= static_cast<uint8_t>(~kSpriteDrawn);
}

// Moves the thread to (x, y), redrawing its sprite there unless hidden.
void MoveTo(State& st, Thread& t, int x, int y) {
    // The drawing must come before x and y change, since DrawSprite takes the old place from them.
    // A hidden thread still changes its place.
    if (t.sprite != nullptr && (t.flags & kCreditsHidden) == 0) DrawSprite(st, t, x, y);
    t.x = x;
    t.y = y;
}

bool LoadSprite(State& st, Thread& t, uint16_t id, int frames, int delay) {
    uint32_t size = 0;
    const uint8_t* bytes = Find(st.source, "SPM", id, &size);
    // The bitmap data starts after 20 bytes, and its info header takes 40 more. That puts the
    // bitmap's width at 20 + 4 = 24 and its height at 20 + 8 = 28.
    if (bytes == nullptr || size < 20 + 40) return false;
    auto s = std::make_unique<Sprite>();
    s->id = id;
    s->height = Word(bytes + 2);
    s->width = Word(bytes + 4);
    s->frames = frames < 1 ? 1 : frames;
    s->delay = delay < 1 ? 1 : delay;
    s->delayCount = s->delay;
    // The strip must hold every frame the script asks for.
    int32_t stripWidth = static_cast<int32_t>(Word(bytes + 24) | (Word(bytes + 26) << 16));
    int32_t stripHeight = static_cast<int32_t>(Word(bytes + 28) | (Word(bytes + 30) << 16));
    // A bitmap stored from the top down has a negative height.
    if (stripHeight < 0) stripHeight = -stripHeight;
    if (s->height == 0 || s->width == 0 || stripWidth < s->width ||
        static_cast<int64_t>(stripHeight) < static_cast<int64_t>(s->height) * s->frames) {
        return false;
    }
    s->bitmap = GdiCreateBitmapFromDib(bytes + 20, size - 20);
    if (s->bitmap == 0) return false;
    HDC screen = GetDC(st.popup);
    s->dc = CreateCompatibleDC(screen);
    ReleaseDC(st.popup, screen);
    if (s->dc == 0) return false;
    s->replaced = static_cast<HBITMAP>(SelectObject(s->dc, s->bitmap));
    // The old sprite is wiped while its size is still known. Each failure above returns before
    // this, so the thread then keeps its old sprite.
    EraseSprite(st, t);
    t.sprite = std::move(s);
    if ((t.flags & kCreditsHidden) == 0) DrawSprite(st, t, t.x, t.y);
    return true;
}

// ---- Text panes ----

LRESULT TextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A pane has its own window procedure, so Escape and the right button must end the show from
    // here too. The quit message reaches the same loop in CreditsPlay.
    if ((message == WM_CHAR && wParam == 27) || message == WM_RBUTTONUP) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The next line of the pane's text; false when the text is exhausted.
bool NextLine(Pane& p, std::string* line) {
    // An empty line closes the text, so a blank line within it needs at least one blank. At the
    // close next stays put, and further calls answer false again.
    if (p.next >= p.text.size() || p.text[p.next] == 0) return false;
    const uint8_t* start = p.text.data() + p.next;
    size_t n = 0;
    while (p.next + n < p.text.size() && start[n] != 0) ++n;
    line->assign(reinterpret_cast<const char*>(start), n);
    p.next += n + 1;
    return true;
}

bool OpenPane(State& st, Thread& t, const uint16_t* a) {
    // The pane of an earlier text instruction stays on the screen until here, as the end of its
    // text does not close it.
    t.pane.reset();
    uint32_t size = 0;
    const uint8_t* bytes = Find(st.source, "KORBIX", a[8], &size);
    if (bytes == nullptr || size < 2) return false;
    auto p = std::make_unique<Pane>();
    p->text.assign(bytes, bytes + size);
    // The text is a copy, so the source's bytes stay as they are. The first byte doubles as the
    // sign that the text is scrambled.
    if (p->text[0] == kCreditsTextKey) CreditsTextUnscramble(p->text.data(), p->text.size());
    // A text that lost its closing empty line still ends.
    p->text.push_back(0);
    p->text.push_back(0);
    int left = Scaled(a[0], a[1], st.width);
    int top = Scaled(a[2], a[3], st.height);
    int right = Scaled(a[4], a[5], st.width);
    int bottom = Scaled(a[6], a[7], st.height);
    p->window = CreateWindow(kTextClass, "", WS_CHILD | WS_VISIBLE, left, top, right - left, bottom - top, st.popup,
                             0, InstanceOf(st.popup), nullptr);
    if (p->window == 0) return false;
    UpdateWindow(p->window);
    GetClientRect(p->window, &p->client);
    HDC dc = GetDC(p->window);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(p->window, dc);
    p->descent = tm.tmDescent;
    p->lineHeight = std::max(1, static_cast<int>(tm.tmHeight + tm.tmDescent + tm.tmExternalLeading));
    // The strip where scrolled lines are drawn: one line high, and the font's descent above the
    // bottom edge.
    p->band = RECT{0, p->client.bottom - p->lineHeight - p->descent, p->client.right, p->client.bottom - p->descent};
    // One step short of a whole line, so that the first scroll step draws the first line at once.
    // With a line height of 20 it starts at 16, and 16 + 4 reaches 20.
    p->scrolled = p->lineHeight - kScrollStep;
    p->lastBottom = p->client.bottom;
    t.pane = std::move(p);
    return true;
}

void DrawPage(Pane& p, const std::string& line) {
    HDC dc = GetDC(p.window);
    FillRect(dc, &p.client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT measure = p.client;
    // DT_CALCRECT only measures. The measured height then centres the text: 60 pixels in a pane of
    // 200 give a top of 70 and a bottom of 130.
    DrawText(dc, line.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    int height = measure.bottom - measure.top;
    RECT r = p.client;
    r.top = (p.client.bottom - height) / 2;
    r.bottom = r.top + height;
    DrawText(dc, line.c_str(), -1, &r, DT_CENTER | DT_WORDBREAK);
    ReleaseDC(p.window, dc);
}

// One step of a text instruction: true when the text is exhausted and the
// script passes on.
bool TextStep(Thread& t, uint16_t pageTicks) {
    Pane& p = *t.pane;
    std::string line;
    if (pageTicks > 0) {
        // The end is noticed when the next page is asked for, so the last page also stays for its
        // full pageTicks.
        if (!NextLine(p, &line)) return true;
        DrawPage(p, line);
        t.countdown = pageTicks;
        return false;
    }
    ScrollWindow(p.window, 0, -kScrollStep, nullptr, nullptr);
    UpdateWindow(p.window);
    p.scrolled += kScrollStep;
    p.lastBottom -= kScrollStep;
    bool more = true;
    if (p.scrolled >= p.lineHeight) {
        // The surplus is kept. With a line height of 18 the count goes from 0 by fours to 20, 2
        // stay over, and the new line is drawn 2 pixels higher.
        p.scrolled -= p.lineHeight;
        more = NextLine(p, &line);
        if (more) {
            HDC dc = GetDC(p.window);
            FillRect(dc, &p.band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // The scroll steps need not add up to a line: what went beyond
            // it moves the new line up, so that lines keep an even spacing.
            RECT r = p.band;
            OffsetRect(&r, 0, -p.scrolled);
            DrawText(dc, line.c_str(), -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
            ReleaseDC(p.window, dc);
            p.lastBottom = r.bottom;
        }
    } else if (p.next >= p.text.size() || p.text[p.next] == 0) {
        more = false;
    }
    // After the last line was drawn the pane scrolls on until the bottom of that line has left at
    // the top; only then does the script pass on.
    return !more && p.lastBottom <= 0;
}

// ---- Motion ----

int32_t Step(int from, int to, int ticks) {
    int distance = to - from;
    if (distance == 0 || ticks <= 0) return 0;
    // The step is in 1/65536 pixel, and the 8 outweighs what the division cuts off. 10 pixels in 3
    // ticks give 655360 / 3 = 218453, stored as 218461, a little over a third instead of under.
    // The 64-bit product keeps long distances from overflowing.
    int32_t step = static_cast<int32_t>((static_cast<int64_t>(std::abs(distance)) * 65536) / ticks) + 8;
    return distance < 0 ? -step : step;
}

// The point a follow instruction aims at: the other thread's place plus
// its sprite offset.
bool FollowTarget(State& st, uint16_t id, int* x, int* y) {
    Thread* other = ThreadById(st, id);
    if (other == nullptr) return false;
    *x = other->x + other->offsetX;
    *y = other->y + other->offsetY;
    return true;
}

// One tick of a move; true on arrival.
bool MoveStep(State& st, Thread& t, int tx, int ty, uint8_t flag, bool reaim) {
    // The first tick only sets the start and the step and moves nothing. The flag tells the later
    // ticks that this has been done.
    if ((t.flags & flag) == 0) {
        int ticks = std::max(1, static_cast<int>(t.steps));
        t.mx = t.x * 65536;
        t.my = t.y * 65536;
        t.sx = Step(t.x, tx, ticks);
        t.sy = Step(t.y, ty, ticks);
        if (t.steps > 1) --t.steps;
        t.flags |= flag;
        return false;
    }
    // The followed thread may itself be moving, so the step is worked out anew from the distance
    // and the steps that are left.
    if (reaim) {
        t.sx = Step(t.mx >> 16, tx, std::max(1, t.steps));
        t.sy = Step(t.my >> 16, ty, std::max(1, t.steps));
    }
    t.mx += t.sx;
    t.my += t.sy;
    MoveTo(st, t, t.mx >> 16, t.my >> 16);
    // A move to a point ends by its count alone. A follow also ends early when it stands exactly
    // on its target.
    bool arrived = t.steps <= 1 || (reaim && t.x == tx && t.y == ty);
    --t.steps;
    if (arrived) t.flags &= static_cast<uint8_t>(~flag);
    return arrived;
}

void Finish(State& st, Thread& t) {
    // A thread may be counted once only, because Tick ends the show by comparing finished with
    // started.
    if ((t.flags & kCreditsFinished) != 0) return;
    t.flags |= kCreditsFinished;
    ++st.finished;
}

// Only marks the thread. ThreadStep then finishes it, so that a broken script does not keep the
// show open.
void Fail(Thread& t) { t.flags |= kCreditsError; }

// Interprets instructions from the current one until one ends the tick.
void Interpret(State& st, Thread& t) {
    // The default is to run again at the next tick; a wait or a text page sets a longer time
    // below.
    t.countdown = 1;
    for (int guard = 0; guard < kInstructionsPerTick; ++guard) {
        // The closing 0 normally stops a script first. But kOpCut moves another thread's pc by a
        // length it does not check, so pc can stand past the end.
        if (t.pc >= t.script.size()) {
            Finish(st, t);
            return;
        }
        uint16_t op = t.script[t.pc];
        if (op == 0) {
            Finish(st, t);
            return;
        }
        size_t length = op & 0xFF;
        // A length of 0 would stay on the same word, and one past the end would let the operands
        // be read outside the script.
        if (length == 0 || t.pc + length > t.script.size()) {
            Fail(t);
            return;
        }
        const uint16_t* a = t.script.data() + t.pc + 1;
        // Reads an operand as signed, so that a place can lie left of or above the window: 0xFFFF
        // is -1 part. Ids and the loop count are taken unsigned from a.
        auto sa = [a](int i) { return static_cast<int>(static_cast<int16_t>(a[i])); };
        size_t next = t.pc + length;
        // How a case leaves matters: continue reads the next instruction in the same tick, return
        // ends the tick, and break falls to the Fail below the switch.
        switch (op >> 8) {
        case kOpPlace:
            if (length != 5) break;
            MoveTo(st, t, Scaled(sa(0), sa(1), st.width), Scaled(sa(2), sa(3), st.height));
            t.pc = next;
            continue;
        case kOpSprite:
            if (length != 4) break;
            if (!LoadSprite(st, t, a[0], sa(1), sa(2))) {
                Fail(t);
                return;
            }
            t.pc = next;
            continue;
        case kOpOffset:
            if (length != 5) break;
            // The offset is measured in parts of the sprite, so the sprite must be loaded first;
            // without one the instruction changes nothing. The pair 1, 2 on a sprite 40 wide gives
            // 20.
            if (t.sprite != nullptr) {
                t.offsetX = Scaled(sa(0), sa(1), t.sprite->width);
                t.offsetY = Scaled(sa(2), sa(3), t.sprite->height);
            }
            t.pc = next;
            continue;
        case kOpWait:
            if (length != 2) break;
            // pc already stands on the next instruction, which runs when the countdown is over. A
            // count below 1 waits one tick.
            t.countdown = std::max(1, sa(0));
            t.pc = next;
            return;
        case kOpMove: {
            if (length != 6) break;
            // The step count is loaded on the first tick only. Loading it each time would start
            // the count over and the move would not end.
            if ((t.flags & kMovingToPoint) == 0) t.steps = sa(4);
            // The sprite's offset point, not its top left corner, is aimed at the target.
            int tx = Scaled(sa(0), sa(1), st.width) - t.offsetX;
            int ty = Scaled(sa(2), sa(3), st.height) - t.offsetY;
            if (MoveStep(st, t, tx, ty, kMovingToPoint, false)) t.pc = next;
            return;
        }
        case kOpHide:
            if (length != 1) break;
            EraseSprite(st, t);
            // The thread goes on moving and changing frames while hidden, so kOpShow brings it out
            // at the place it has by then.
            t.flags |= kCreditsHidden;
            t.pc = next;
            continue;
        case kOpShow:
            if (length != 1) break;
            t.flags &= static_cast<uint8_t>(~kCreditsHidden);
            // Nothing of the sprite is on the screen now, so the drawn bit must be off for MoveTo
            // to copy it plainly.
            t.flags &= static_cast<uint8_t>(~kSpriteDrawn);
            MoveTo(st, t, t.x, t.y);
            t.pc = next;
            continue;
        case kOpText:
            if (length != 11) break;
            // The pane is opened on the first tick of the instruction; opening it each tick would
            // start the text over.
            if ((t.flags & kPaneActive) == 0) {
                if (!OpenPane(st, t, a)) {
                    Fail(t);
                    return;
                }
                t.flags |= kPaneActive;
            }
            // Operand 9 is the number of ticks for each page; 0 scrolls the text line by line
            // instead.
            if (TextStep(t, a[9])) {
                t.flags &= static_cast<uint8_t>(~kPaneActive);
                t.pc = next;
                continue;
            }
            return;
        case kOpStart:
            if (length != 2) break;
            // A missing script puts the error on the thread that asked for it, and ThreadStep
            // finishes that thread in the same tick.
            if (!StartThread(st, a[0])) Fail(t);
            t.pc = next;
            return;
        case kOpFollow: {
            if (length != 3) break;
            int tx = 0;
            int ty = 0;
            if (!FollowTarget(st, a[0], &tx, &ty)) {
                Fail(t);
                return;
            }
            if ((t.flags & kMovingToThread) == 0) t.steps = sa(1);
            if (MoveStep(st, t, tx, ty, kMovingToThread, true)) t.pc = next;
            return;
        }
        case kOpLoop:
            if (length != 2) break;
            // A count of 0 repeats without end.
            if (a[0] == 0) {
                t.pc = 0;
                continue;
            }
            // The flag tells the first arrival from the later ones. With a count of 2 the script
            // goes back at 2 and at 1 and passes on at 0, so the part before the loop runs three
            // times. There is one counter to a thread, and the jump goes to the script's start.
            if ((t.flags & kLoopActive) == 0) {
                t.flags |= kLoopActive;
                t.loop = a[0];
            }
            if (t.loop > 0) {
                --t.loop;
                t.pc = 0;
            } else {
                t.flags &= static_cast<uint8_t>(~kLoopActive);
                t.pc = next;
            }
            continue;
        case kOpRestart:
            if (length != 1) break;
            t.pc = 0;
            continue;
        case kOpJump: {
            if (length != 2) break;
            int tx = 0;
            int ty = 0;
            if (!FollowTarget(st, a[0], &tx, &ty)) {
                Fail(t);
                return;
            }
            MoveTo(st, t, tx, ty);
            t.pc = next;
            continue;
        }
        case kOpCut: {
            if (length != 2) break;
            Thread* other = ThreadById(st, a[0]);
            // Skips the instruction the other thread stands on, unless its script is at the end.
            // The motion bits must go too, or its next move would run on with the old steps; a
            // countdown of 1 lets it go on at its next turn.
            if (other != nullptr && other->pc < other->script.size() && other->script[other->pc] != 0) {
                other->pc += other->script[other->pc] & 0xFF;
                other->flags &= static_cast<uint8_t>(~(kMovingToPoint | kMovingToThread));
                other->countdown = 1;
            }
            t.pc = next;
            continue;
        }
        default:
            break;
        }
        // An unknown operation, or a known one of the wrong length.
        Fail(t);
        return;
    }
    // A script that keeps jumping back without ending its tick.
    Fail(t);
}

void ThreadStep(State& st, Thread& t) {
    if ((t.flags & kCreditsFinished) != 0) return;
    if ((t.flags & kCreditsError) != 0) {
        Finish(st, t);
        return;
    }
    bool frameChanged = false;
    if (Sprite* s = t.sprite.get()) {
        // Frames change on their own clock, also while the script waits: with a delay of 3, at
        // each third tick.
        if (--s->delayCount <= 0) {
            s->previous = s->frame;
            s->frame = (s->frame + 1) % s->frames;
            s->delayCount = s->delay;
            frameChanged = true;
        }
    }
    // The script runs on the tick that finds 1. After a wait of 5 that is the fifth tick from
    // then.
    int was = t.countdown--;
    if (was != 1) {
        if (frameChanged && (t.flags & kCreditsHidden) == 0) DrawSprite(st, t, t.x, t.y);
        return;
    }
    Interpret(st, t);
    if ((t.flags & kCreditsError) != 0) Finish(st, t);
}

// One tick of the show; true once every started thread has finished.
bool Tick(State& st) {
    // The count is taken before the loop, so a thread started during this tick has its first turn
    // at the next one.
    size_t count = st.threads.size();
    for (size_t i = 0; i < count; ++i) ThreadStep(st, *st.threads[i]);
    // An empty thread list ends the show at the first tick, as 0 of 0 have finished.
    if (st.finished >= st.started) st.done = true;
    return st.done;
}

LRESULT ShowWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The state belongs to this pointer until g_states takes it over. An answer of -1 makes
        // CreateWindow fail, and the state is freed on the way out.
        auto st = std::make_unique<State>();
        st->source = *static_cast<const CreditsSource*>(cs->lpCreateParams);
        st->popup = hwnd;
        st->width = cs->cx;
        st->height = cs->cy;
        uint32_t size = 0;
        const uint8_t* list = Find(st->source, "TLIST", 1, &size);
        if (list == nullptr) return -1;
        // The list is a row of script ids that ends with a 0 or with the data.
        for (uint32_t i = 0; i + 1 < size; i += 2) {
            uint16_t id = Word(list + i);
            if (id == 0) break;
            if (!StartThread(*st, id)) return -1;
        }
        g_states.emplace_back(hwnd, st.release());
        return 0;
    }
    case WM_SIZE:
        if (State* st = StateOf(hwnd)) {
            // Pairs read from now on are scaled to the new size; what already stands on the screen
            // is not moved.
            st->width = LOWORD(lParam);
            st->height = HIWORD(lParam);
        }
        return 0;
    case WM_TIMER:
        if (State* st = StateOf(hwnd); st != nullptr && Tick(*st)) PostQuitMessage(0);
        return 0;
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        PostQuitMessage(0);
        return 0;
    case WM_SYSCOMMAND:
        // CreditsOpen sends this command itself, so it must not end the show as other system
        // commands do. The low four bits are masked because the system uses them internally.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE) break;
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        StateForget(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool RegisterClasses(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNWINDOW;
    wc.cbWndExtra = 4;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hInstance = instance;
    wc.lpfnWndProc = ShowWndProc;
    wc.lpszClassName = kShowClass;
    if (RegisterClass(&wc) == 0) return false;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TextWndProc;
    wc.lpszClassName = kTextClass;
    if (RegisterClass(&wc) == 0) {
        // A class left behind would make the next registration fail.
        UnregisterClass(kShowClass, instance);
        return false;
    }
    return true;
}

void UnregisterClasses(HINSTANCE instance) {
    UnregisterClass(kTextClass, instance);
    UnregisterClass(kShowClass, instance);
}

HWND TopLevel(HWND window) {
    HWND top = window;
    while (top != 0 && GetParent(top) != 0) top = GetParent(top);
    return top;
}

}  // namespace

void CreditsTextUnscramble(uint8_t* text, size_t size) {
    bool previousWasKey = false;
    for (size_t i = 0; i < size; ++i) {
        // Must be read before the XOR changes the byte. A key byte turns into 0, so two in a row
        // are the closing empty line, and the bytes behind them are left alone.
        bool isKey = text[i] == kCreditsTextKey;
        text[i] ^= kCreditsTextKey;
        if (isKey && previousWasKey) break;
        previousWasKey = isKey;
    }
}

HWND CreditsOpen(const CreditsSource& source, HWND window) {
    HINSTANCE instance = window != 0 ? InstanceOf(window) : 0;
    // RegisterClass refuses a name that is still registered, so a second show for the same
    // instance answers 0 until the first is closed.
    if (!RegisterClasses(instance)) return 0;
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    // A popup is placed in screen coordinates, so the corner of the client area has to be
    // converted.
    ClientToScreen(window, &corner);
    CreditsSource copy = source;
    // WM_CREATE arrives before CreateWindow returns and copies the source into the state, so a
    // pointer to a local is enough.
    HWND popup = CreateWindow(kShowClass, "", WS_POPUP | WS_CLIPCHILDREN, corner.x, corner.y, client.right,
                              client.bottom, 0, 0, instance, &copy);
    if (popup == 0) {
        UnregisterClasses(instance);
        return 0;
    }
    HWND top = TopLevel(window);
    if (State* st = StateOf(popup)) st->disabled = top;
    EnableWindow(top, FALSE);
    // Sent after the state is entered, so that the WM_SIZE it causes stores the enlarged size
    // before the first tick.
    SendMessage(popup, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowWindow(popup, SW_SHOW);
    UpdateWindow(popup);
    SetFocus(popup);
    return popup;
}

bool CreditsTick(HWND popup) {
    State* st = StateOf(popup);
    // A popup without a state counts as finished, so a caller that ticks in a loop comes to an
    // end.
    return st == nullptr || Tick(*st);
}

void CreditsClose(HWND popup) {
    if (popup == 0) return;
    HINSTANCE instance = InstanceOf(popup);
    KillTimer(popup, kTimerId);
    // Must come before DestroyWindow: that deletes the state, and with its window still disabled
    // the caller could not be activated when the popup goes.
    if (State* st = StateOf(popup); st != nullptr && st->disabled != 0) EnableWindow(st->disabled, TRUE);
    DestroyWindow(popup);
    // A class can be unregistered only when none of its windows is left, so this follows the
    // destroy.
    UnregisterClasses(instance);
}

std::vector<CreditsThreadView> CreditsThreads(HWND popup) {
    std::vector<CreditsThreadView> out;
    if (State* st = StateOf(popup)) {
        // Finished and failed threads are listed too, in the order they were started. The views
        // are copies and do not follow later ticks.
        for (const auto& t : st->threads) {
            CreditsThreadView v;
            v.id = t->id;
            v.x = t->x;
            v.y = t->y;
            v.flags = t->flags;
            v.frame = t->sprite != nullptr ? t->sprite->frame : 0;
            v.pane = t->pane != nullptr ? t->pane->window : 0;
            out.push_back(v);
        }
    }
    return out;
}

int CreditsStarted(HWND popup) {
    State* st = StateOf(popup);
    return st != nullptr ? st->started : 0;
}

int CreditsFinished(HWND popup) {
    State* st = StateOf(popup);
    return st != nullptr ? st->finished : 0;
}

void CreditsShow(HINSTANCE module, HWND window) {
    CreditsSource source;
    source.module = module;
    CreditsPlay(source, window);
}

void CreditsPlay(const CreditsSource& source, HWND window) {
    DWORD version = GetVersion();
    // GetVersion has the major number in the low byte and the minor in the next: 0x0A03 is 3.10,
    // the lowest version that plays the show.
    int major = version & 0xFF;
    int minor = (version >> 8) & 0xFF;
    if (major < 3 || (major == 3 && minor < 10)) return;
    HWND popup = CreditsOpen(source, window);
    if (popup == 0) return;
    // Without a timer nothing would tick, so the loop is skipped and the show is closed at once.
    if (SetTimer(popup, kTimerId, kTickMs, nullptr) != 0) {
        MSG msg;
        // Ends on the quit message that the window procedures post. The message is used up here,
        // so the caller's own message loop goes on.
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    CreditsClose(popup);
}
