// The desktop shown in one Linux window through SDL2.
#include "platform/screen/backend.h"

#include <string>

#ifdef CALCORA_HAVE_SDL
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(CALCORA_HAVE_X11)
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <vector>

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_texW = 0;
int g_texH = 0;
SDL_Cursor* g_cursor = nullptr;
// The key of the newest key-down queued, and the modifiers held with it:
// the text input that follows may be that key's character.
SDL_Keycode g_downSym = 0;
Uint16 g_downMod = 0;
bool g_downQueued = false;  // false when the newest key-down had no virtual key
// Another client took the keyboard since the newest key-down.
bool g_keysTaken = false;
bool g_shown = false;       // the program showed the window (and has not hidden it since)

// SDL's own minimise, maximise and restore events do not say what the
// window manager shows: an unmap (the program's own hide among them) comes
// as a minimise, a maximised window that is minimised is reported maximised
// again, a restore comes between, and what the program asked for itself
// comes as no event at all. On X the state is read where the window manager
// keeps it, the window's properties, whenever they or the mapping change.
#if defined(SDL_VIDEO_DRIVER_X11) && defined(CALCORA_HAVE_X11)
struct WmProperties {
    Display* display = nullptr;
    ::Window window = 0;
    Atom netState = 0;
    Atom hidden = 0;
    Atom maxVert = 0;
    Atom maxHorz = 0;
    Atom wmState = 0;
};
WmProperties g_wm;
bool g_firstIconic = false;     // the window is to be first mapped as an icon
bool g_iconicHintLeft = false;  // and its hint still says so for a later map

void FindWmProperties() {
    g_wm = WmProperties{};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(g_window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    g_wm.display = info.info.x11.display;
    g_wm.window = info.info.x11.window;
    g_wm.netState = XInternAtom(g_wm.display, "_NET_WM_STATE", False);
    g_wm.hidden = XInternAtom(g_wm.display, "_NET_WM_STATE_HIDDEN", False);
    g_wm.maxVert = XInternAtom(g_wm.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    g_wm.maxHorz = XInternAtom(g_wm.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    g_wm.wmState = XInternAtom(g_wm.display, "WM_STATE", False);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool KnowsWmProperties() { return g_wm.display != nullptr; }
void ForgetWmProperties() {
    g_wm = WmProperties{};
    g_firstIconic = false;
    g_iconicHintLeft = false;
}

// Whether an X event may have changed what the window manager shows.
bool ChangesWmState(const SDL_SysWMmsg* msg) {
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11 || g_wm.display == nullptr) {
        return false;
    }
    const XEvent& xe = msg->msg.x11.event;
    switch (xe.type) {
        case PropertyNotify:
            return xe.xproperty.window == g_wm.window &&
                   (xe.xproperty.atom == g_wm.netState || xe.xproperty.atom == g_wm.wmState);
        case MapNotify: return xe.xmap.window == g_wm.window;
        case UnmapNotify: return xe.xunmap.window == g_wm.window;
        default: return false;
    }
}

// Whether an X event says that another client (the window manager, for
// Alt+Tab or Alt+Space) took the keyboard while keys were held: what SDL
// then reports released was never released here.
bool TakesKeyboard(const SDL_SysWMmsg* msg) {
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11 || g_wm.display == nullptr) {
        return false;
    }
    const XEvent& xe = msg->msg.x11.event;
    return xe.type == FocusOut && xe.xfocus.mode == NotifyGrab && xe.xfocus.window == g_wm.window;
}

ScreenWindowState WmState() {
    bool hidden = false;
    bool maxVert = false;
    bool maxHorz = false;
    bool iconic = false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(g_wm.display, g_wm.window, g_wm.netState, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);  // format 32 comes as longs
        for (unsigned long i = 0; i < count; ++i) {
            hidden = hidden || atoms[i] == g_wm.hidden;
            maxVert = maxVert || atoms[i] == g_wm.maxVert;
            maxHorz = maxHorz || atoms[i] == g_wm.maxHorz;
        }
    }
    if (data != nullptr) {
        XFree(data);
        data = nullptr;
    }
    if (XGetWindowProperty(g_wm.display, g_wm.window, g_wm.wmState, 0, 2, False, g_wm.wmState, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type == g_wm.wmState && format == 32 && count >= 1) {
        iconic = reinterpret_cast<const long*>(data)[0] == 3;  // IconicState
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (hidden || iconic) {
        return ScreenWindowState::Minimized;
    }
    return maxVert && maxHorz ? ScreenWindowState::Maximized : ScreenWindowState::Normal;
}

// SDL decides from its own flags whether a minimise, maximise or restore
// is needed, and they are wrong after the window manager changed the state
// (a maximised window the user minimised counts as maximised, so a
// maximise does nothing): on X the window manager is asked directly.
void AskNetState(bool add) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = g_wm.window;
    e.xclient.message_type = g_wm.netState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    e.xclient.data.l[1] = static_cast<long>(g_wm.maxVert);
    e.xclient.data.l[2] = static_cast<long>(g_wm.maxHorz);
    e.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(g_wm.display, DefaultRootWindow(g_wm.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Mapping an iconic window brings it back in the state it had.
void Deiconify() {
    if (WmState() == ScreenWindowState::Minimized) {
        XMapRaised(g_wm.display, g_wm.window);
    }
}

// The state a window not yet shown is first mapped in: an icon, or a
// normal window (which SDL's maximise then marks in its properties).
void FirstMapIconic(bool iconic) {
    XWMHints* hints = XGetWMHints(g_wm.display, g_wm.window);
    XWMHints fresh{};
    XWMHints* h = hints != nullptr ? hints : &fresh;
    h->flags |= StateHint;
    h->initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(g_wm.display, g_wm.window, h);
    if (hints != nullptr) {
        XFree(hints);
    }
    g_firstIconic = iconic;
}

// Once the window manager has shown the window as an icon, a later show
// (after a hide) is a normal one again.
void ForgetIconicHint() {
    if (g_iconicHintLeft) {
        g_iconicHintLeft = false;
        FirstMapIconic(false);
    }
}

// SDL's show waits until the window is mapped, which a window shown as an
// icon never is, and its hide does nothing to a window it never saw shown:
// those are done here.
bool ShowByX(bool show) {
    if (g_wm.display == nullptr) {
        return false;
    }
    if (show && g_firstIconic) {
        g_firstIconic = false;
        g_iconicHintLeft = true;
        XMapWindow(g_wm.display, g_wm.window);
        XFlush(g_wm.display);
        return true;
    }
    if (!show && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) == 0) {
        ForgetIconicHint();
        XWithdrawWindow(g_wm.display, g_wm.window, DefaultScreen(g_wm.display));
        XFlush(g_wm.display);
        return true;
    }
    return false;
}

bool AskWmState(ScreenWindowState state) {
    if (g_wm.display == nullptr) {
        return false;
    }
    if (!g_shown) {
        // The window manager reads how to show a window when it is first
        // mapped; asking it to iconify a window it does not yet manage does
        // nothing.
        FirstMapIconic(state == ScreenWindowState::Minimized);
        return state == ScreenWindowState::Minimized;
    }
    switch (state) {
        case ScreenWindowState::Minimized:
            XIconifyWindow(g_wm.display, g_wm.window, DefaultScreen(g_wm.display));
            break;
        case ScreenWindowState::Maximized:
            Deiconify();
            AskNetState(true);
            break;
        case ScreenWindowState::Normal:
            Deiconify();
            AskNetState(false);
            break;
    }
    XFlush(g_wm.display);
    return true;
}

bool RaiseIconic() {
    if (g_wm.display == nullptr || !g_shown) {
        return false;
    }
    Deiconify();
    XFlush(g_wm.display);
    return true;
}
#else
void FindWmProperties() {}
bool KnowsWmProperties() { return false; }
void ForgetWmProperties() {}
bool ChangesWmState(const SDL_SysWMmsg*) { return false; }
bool TakesKeyboard(const SDL_SysWMmsg*) { return false; }
ScreenWindowState WmState() { return ScreenWindowState::Normal; }
bool AskWmState(ScreenWindowState) { return false; }
bool ShowByX(bool) { return false; }
void ForgetIconicHint() {}
bool RaiseIconic() { return false; }
#endif

// Elsewhere SDL's flags, taken after all its events of the moment.
ScreenWindowState FlagState() {
    Uint32 flags = SDL_GetWindowFlags(g_window);
    if ((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) {
        return ScreenWindowState::Minimized;
    }
    return (flags & SDL_WINDOW_MAXIMIZED) != 0 ? ScreenWindowState::Maximized : ScreenWindowState::Normal;
}

// Queues a State event when what the window manager shows differs from
// what was last reported. A window the program hid is not minimised.
void ReportState() {
    if (g_window == nullptr || !g_shown) {
        return;
    }
    ScreenWindowState now = KnowsWmProperties() ? WmState() : FlagState();
    if (now == ScreenWindowState::Minimized) {
        ForgetIconicHint();
    }
    if (now != ScreenWindowStateNow()) {
        ScreenQueueState(now);
    }
}

uint16_t VkOf(SDL_Keycode k, SDL_Scancode sc) {
    if (k >= 'a' && k <= 'z') {
        return static_cast<uint16_t>(k - 'a' + 'A');
    }
    if (k >= '0' && k <= '9') {
        return static_cast<uint16_t>(k);
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        return static_cast<uint16_t>(0x70 + (k - SDLK_F1));
    }
    switch (k) {
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_PRINTSCREEN: return 0x2C;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        case SDLK_KP_0: return 0x60;
        case SDLK_KP_1: return 0x61;
        case SDLK_KP_2: return 0x62;
        case SDLK_KP_3: return 0x63;
        case SDLK_KP_4: return 0x64;
        case SDLK_KP_5: return 0x65;
        case SDLK_KP_6: return 0x66;
        case SDLK_KP_7: return 0x67;
        case SDLK_KP_8: return 0x68;
        case SDLK_KP_9: return 0x69;
        case SDLK_KP_MULTIPLY: return 0x6A;
        case SDLK_KP_PLUS: return 0x6B;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_NUMLOCKCLEAR: return 0x90;
        case SDLK_SCROLLLOCK: return 0x91;
        default: break;
    }
    // Punctuation by position, so that the virtual key does not depend on
    // the layout's character.
    switch (sc) {
        case SDL_SCANCODE_SEMICOLON: return 0xBA;
        case SDL_SCANCODE_EQUALS: return 0xBB;
        case SDL_SCANCODE_COMMA: return 0xBC;
        case SDL_SCANCODE_MINUS: return 0xBD;
        case SDL_SCANCODE_PERIOD: return 0xBE;
        case SDL_SCANCODE_SLASH: return 0xBF;
        case SDL_SCANCODE_GRAVE: return 0xC0;
        case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
        case SDL_SCANCODE_BACKSLASH: return 0xDC;
        case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
        case SDL_SCANCODE_APOSTROPHE: return 0xDE;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
        default: break;
    }
    return 0;
}

bool Open(int* width, int* height) {
    // Closing the window is the program's question (it may ask to save,
    // or refuse while a dialog is open): the window manager's close comes
    // as the window's close event alone, never as a quit of SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    if (*width <= 0 || *height <= 0) {
        SDL_Rect usable{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w < 320 || usable.h < 240) {
            usable = SDL_Rect{0, 0, 1024, 768};
        }
        *width = usable.w * 3 / 4;
        *height = usable.h * 3 / 4;
    }
    // Hidden until the program shows its window: a start that shows no
    // window (an embedding start) leaves nothing on the Linux desktop.
    g_window = SDL_CreateWindow("Calcora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, *width, *height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (g_window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_renderer = SDL_CreateRenderer(g_window, -1, 0);
    if (g_renderer == nullptr) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GetWindowSize(g_window, width, height);
    SDL_StartTextInput();
    g_shown = false;
    FindWmProperties();
    return true;
}

void Close() {
    ForgetWmProperties();  // the connection goes with SDL's video
    g_shown = false;
    if (g_cursor != nullptr) {
        SDL_FreeCursor(g_cursor);
        g_cursor = nullptr;
    }
    if (g_texture != nullptr) {
        SDL_DestroyTexture(g_texture);
        g_texture = nullptr;
    }
    if (g_renderer != nullptr) {
        SDL_DestroyRenderer(g_renderer);
        g_renderer = nullptr;
    }
    if (g_window != nullptr) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Present(const GdiSurface& s, const RECT& dirty) {
    if (g_renderer == nullptr) {
        return;
    }
    if (g_texture == nullptr || g_texW != s.width || g_texH != s.height) {
        if (g_texture != nullptr) {
            SDL_DestroyTexture(g_texture);
        }
        g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, s.width,
                                      s.height);
        g_texW = s.width;
        g_texH = s.height;
        SDL_UpdateTexture(g_texture, nullptr, s.pixels, s.stride * 4);
    } else {
        SDL_Rect r{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
        SDL_UpdateTexture(g_texture, &r, s.pixels + static_cast<size_t>(dirty.top) * s.stride + dirty.left,
                          s.stride * 4);
    }
    if (g_texture == nullptr) {
        return;
    }
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
}

uint8_t ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_RIGHT: return SCREEN_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE: return SCREEN_BUTTON_MIDDLE;
        default: return SCREEN_BUTTON_LEFT;
    }
}

uint8_t ControlChar(uint16_t vk, uint16_t mod) {
    switch (vk) {
        case 0x08: return 0x08;
        case 0x09: return 0x09;
        case 0x0D: return 0x0D;
        case 0x1B: return 0x1B;
        default: break;
    }
    if ((mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0 && vk >= 'A' && vk <= 'Z') {
        return static_cast<uint8_t>(vk - 'A' + 1);
    }
    return 0;
}

// Lowercase of a code-page-1252 letter (the keys' own symbols are lowercase).
uint32_t Lower1252(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 32u;
    }
    return c;
}

// Whether the layout made ch from the key because AltGr was held: Right
// Alt (or the mode switch) down without Ctrl or Left Alt, and a character
// other than the key's own. A layout whose Right Alt is a plain Alt gives
// the key's own character, and Alt+key stays a menu or command key.
bool MadeWithAltGr(uint8_t ch) {
    if ((g_downMod & (KMOD_RALT | KMOD_MODE)) == 0 || (g_downMod & (KMOD_CTRL | KMOD_LALT)) != 0) {
        return false;
    }
    return g_downSym <= 0 || g_downSym >= 0x100 || Lower1252(ch) != static_cast<uint32_t>(g_downSym);
}

// The paths of the drop under way: SDL brings one event for each file
// between the drop's begin and complete.
std::vector<std::string> g_dropPaths;
bool g_dropOpen = false;

// Where the pointer is over the window now: during a drag from another
// program SDL's own mouse state is not kept up to date.
void DropPoint(int* x, int* y) {
    int gx = 0;
    int gy = 0;
    int wx = 0;
    int wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(g_window, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
}

void Pump() {
    SDL_Event ev;
    bool stateMayChange = false;
    while (SDL_PollEvent(&ev) != 0) {
        ScreenEvent e;
        switch (ev.type) {
            case SDL_QUIT:  // a quit signal to the process: the user's close as well
                e.kind = ScreenEventKind::Close;
                ScreenQueueEvent(e);
                break;
            case SDL_SYSWMEVENT:
                stateMayChange = stateMayChange || ChangesWmState(ev.syswm.msg);
                g_keysTaken = g_keysTaken || TakesKeyboard(ev.syswm.msg);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        e.kind = ScreenEventKind::Close;
                        ScreenQueueEvent(e);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        ScreenResizeSurface(ev.window.data1, ev.window.data2);
                        stateMayChange = true;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        stateMayChange = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: {
                        GdiSurface* s = ScreenSurface();
                        Present(*s, RECT{0, 0, s->width, s->height});
                        break;
                    }
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                uint16_t vk = VkOf(ev.key.keysym.sym, ev.key.keysym.scancode);
                if (vk == 0) {
                    if (ev.type == SDL_KEYDOWN) {
                        g_downQueued = false;
                    }
                    break;
                }
                e.kind = ev.type == SDL_KEYDOWN ? ScreenEventKind::KeyDown : ScreenEventKind::KeyUp;
                e.vk = vk;
                e.scan = static_cast<uint16_t>(ev.key.keysym.scancode);
                e.repeat = ev.key.repeat != 0;
                if (ev.type == SDL_KEYDOWN) {
                    e.ch = ControlChar(vk, ev.key.keysym.mod);
                    g_downSym = ev.key.keysym.sym;
                    g_downMod = ev.key.keysym.mod;
                    g_downQueued = true;
                } else if (g_keysTaken || SDL_GetKeyboardFocus() != g_window) {
                    // The keyboard was taken from the window while the key
                    // was held (the window manager's Alt+Tab or Alt+Space,
                    // or the window lost the focus): no key was released
                    // here.
                    e.focusLost = true;
                }
                if (ev.type == SDL_KEYDOWN) {
                    g_keysTaken = false;
                }
                ScreenQueueEvent(e);
                break;
            }
            case SDL_TEXTINPUT: {
                const char* p = ev.text.text;
                while (*p != 0) {
                    uint8_t ch = ScreenUtf8ToCp1252(&p);
                    if (ch == 0) {
                        continue;
                    }
                    ScreenEvent* last = ScreenLastQueuedEvent();
                    // Only the key just pressed brings it; text after a key
                    // without a virtual key (an input method's, a compose
                    // sequence's) is a character of its own.
                    if (g_downQueued && last != nullptr && last->kind == ScreenEventKind::KeyDown && last->ch == 0) {
                        last->ch = ch;  // the character of the key just pressed
                        last->altGr = MadeWithAltGr(ch);
                        continue;
                    }
                    ScreenEvent c;
                    c.kind = ScreenEventKind::Char;
                    c.ch = ch;
                    ScreenQueueEvent(c);
                }
                break;
            }
            case SDL_MOUSEMOTION:
                e.kind = ScreenEventKind::MouseMove;
                e.x = ev.motion.x;
                e.y = ev.motion.y;
                ScreenQueueEvent(e);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? ScreenEventKind::MouseDown : ScreenEventKind::MouseUp;
                e.button = ButtonOf(ev.button.button);
                e.x = ev.button.x;
                e.y = ev.button.y;
                ScreenQueueEvent(e);
                break;
            case SDL_MOUSEWHEEL: {
                int mx = 0;
                int my = 0;
                SDL_GetMouseState(&mx, &my);
                e.kind = ScreenEventKind::MouseWheel;
                e.wheel = ev.wheel.y;
                e.x = mx;
                e.y = my;
                ScreenQueueEvent(e);
                break;
            }
            case SDL_DROPBEGIN:
                g_dropPaths.clear();
                g_dropOpen = true;
                break;
            case SDL_DROPFILE: {
                if (ev.drop.file != nullptr) {
                    g_dropPaths.emplace_back(ev.drop.file);
                    SDL_free(ev.drop.file);
                }
                if (!g_dropOpen) {  // a drop that came without a begin holds this one file
                    int x = 0;
                    int y = 0;
                    DropPoint(&x, &y);
                    ScreenQueueDrop(g_dropPaths, x, y);
                    g_dropPaths.clear();
                }
                break;
            }
            case SDL_DROPTEXT:
                SDL_free(ev.drop.file);
                break;
            case SDL_DROPCOMPLETE: {
                int x = 0;
                int y = 0;
                DropPoint(&x, &y);
                ScreenQueueDrop(g_dropPaths, x, y);
                g_dropPaths.clear();
                g_dropOpen = false;
                break;
            }
            default:
                break;
        }
    }
    if (stateMayChange) {
        ReportState();  // once all of the moment's events are in
    }
}

bool Wait(int timeoutMs, const int* fds, int count) {
    // SDL cannot wait on a descriptor of ours: look at both in short steps.
    int waited = 0;
    for (;;) {
        if (SDL_PollEvent(nullptr) != 0) {
            return true;
        }
        int step = 10;
        if (timeoutMs >= 0) {
            step = std::min(step, timeoutMs - waited);
            if (step <= 0) {
                return false;
            }
        }
        bool any = false;
        for (int i = 0; i < count; ++i) {
            any = any || fds[i] >= 0;
        }
        if (any) {
            if (ScreenPollFds(fds, count, step)) {
                return true;
            }
        } else {
            SDL_Delay(static_cast<Uint32>(step));
        }
        waited += step;
    }
}

void SetTitle(const char* utf8) {
    if (g_window != nullptr) {
        SDL_SetWindowTitle(g_window, *utf8 != 0 ? utf8 : "Calcora");
    }
}

void SetCursor(uint16_t idc) {
    if (g_window == nullptr) {
        return;
    }
    if (idc == 0) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
    switch (idc) {
        case 32513: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: kind = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32640: case 32646: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32642: kind = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case 32643: kind = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case 32644: kind = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case 32645: kind = SDL_SYSTEM_CURSOR_SIZENS; break;
        default: break;
    }
    SDL_Cursor* c = SDL_CreateSystemCursor(kind);
    if (c != nullptr) {
        SDL_SetCursor(c);
        if (g_cursor != nullptr) {
            SDL_FreeCursor(g_cursor);
        }
        g_cursor = c;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

// A pointer of the program's own: an SDL colour cursor from the pixels.
void SetCursorImage(const ScreenCursorImage& image) {
    if (g_window == nullptr) {
        return;
    }
    std::vector<uint32_t> pixels = image.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return;
    }
    int hotX = std::clamp(image.hotX, 0, image.width - 1);
    int hotY = std::clamp(image.hotY, 0, image.height - 1);
    SDL_Cursor* c = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (c == nullptr) {
        return;
    }
    SDL_SetCursor(c);
    if (g_cursor != nullptr) {
        SDL_FreeCursor(g_cursor);
    }
    g_cursor = c;
    SDL_ShowCursor(SDL_ENABLE);
}

void Raise() {
    if (g_window != nullptr) {
        if (!RaiseIconic() && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) != 0) {
            SDL_RestoreWindow(g_window);
        }
        SDL_RaiseWindow(g_window);
    }
}

void Show(bool show) {
    if (g_window == nullptr) {
        return;
    }
    g_shown = show;
    if (ShowByX(show)) {
        return;
    }
    if (show) {
        SDL_ShowWindow(g_window);
    } else {
        SDL_HideWindow(g_window);
    }
}

void SetState(ScreenWindowState state) {
    if (g_window == nullptr || AskWmState(state)) {
        return;
    }
    switch (state) {
        case ScreenWindowState::Minimized: SDL_MinimizeWindow(g_window); break;
        case ScreenWindowState::Maximized: SDL_MaximizeWindow(g_window); break;
        case ScreenWindowState::Normal: SDL_RestoreWindow(g_window); break;
    }
}

POINT Position() {
    int x = 0;
    int y = 0;
    if (g_window != nullptr) {
        SDL_GetWindowPosition(g_window, &x, &y);
    }
    return POINT{x, y};
}

void Move(int x, int y, int width, int height) {
    if (g_window == nullptr) {
        return;
    }
    SDL_SetWindowPosition(g_window, x, y);
    SDL_SetWindowSize(g_window, width, height);
}

void SetMinSize(int width, int height) {
    if (g_window != nullptr) {
        SDL_SetWindowMinimumSize(g_window, std::max(width, 1), std::max(height, 1));
    }
}

void SetIcon(int width, int height, const uint32_t* argb) {
    if (g_window == nullptr) {
        return;
    }
    std::vector<uint32_t> pixels(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(g_window, surface);  // SDL copies the pixels
        SDL_FreeSurface(surface);
    }
}

const ScreenBackend kSdl{"sdl",     Open,           Close, Present, Pump,     Wait,     SetTitle,
                         SetCursor, SetCursorImage, Raise, Show,    SetState, Position, Move,
                         SetMinSize, SetIcon};

}  // namespace

const ScreenBackend* ScreenSdlBackend() { return &kSdl; }

#else

const ScreenBackend* ScreenSdlBackend() { return nullptr; }

#endif
