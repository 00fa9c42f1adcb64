// The clipboard manager the clipboard tests hand their data to (kept apart
// from the tests: the X headers and the test framework clash in names).
#include "platform/user/tests/clipboard_manager.h"

#ifdef CALCORA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The owner's answer for one target, waited for a few seconds at most: an
// owner that went away meanwhile never answers, and the manager must not
// hang on it. Other events stay queued.
constexpr int kAnswerWaitMs = 5000;

// Queued answers are drained before poll sleeps, since Xlib may already have read an event off the
// socket, and poll would not report it again. An answer for another target, such as a late one, is
// dropped. The deadline is fixed at the start, so dropped answers do not lengthen the wait.
bool AnswerFor(Display* d, ::Window w, Atom target, XEvent* out) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    for (;;) {
        // When nothing matches, this call also flushes the output buffer, which sends the caller's
        // XConvertSelection before poll sleeps.
        while (XCheckTypedWindowEvent(d, w, SelectionNotify, out)) {
            if (out->xselection.target == target) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

// A small clipboard manager in a process of its own: it takes the targets a
// program asks it to save (SAVE_TARGETS), then owns the clipboard and gives
// them to whoever asks, until it is stopped.
void RunClipboardManager(const char* displayName, int readyFd) {
    Display* d = XOpenDisplay(displayName);
    // The exit codes tell the failures apart: 2 for a display that does not open, 3 for an INCR
    // transfer.
    if (d == nullptr) _exit(2);
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    Atom save = XInternAtom(d, "SAVE_TARGETS", False);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom targetsAtom = XInternAtom(d, "TARGETS", False);
    Atom incr = XInternAtom(d, "INCR", False);
    Atom prop = XInternAtom(d, "KEPT", False);
    XSetSelectionOwner(d, manager, w, CurrentTime);
    // The server has handled the ownership request before the ready byte is written, so whoever
    // waits for the byte finds a manager in place.
    XSync(d, False);
    (void)!write(readyFd, "r", 1);
    std::vector<std::pair<Atom, std::string>> kept;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest) continue;
        XSelectionRequestEvent r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        // None is the refusal in a selection answer. It stays unless a branch below has stored
        // data in the requestor's property.
        reply.xselection.property = None;
        if (r.selection == manager && r.target == save) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* raw = nullptr;
            // The requestor lists the atoms to save in the property its request names. The length
            // counts 32-bit units, so up to 1024 atoms are read; Xlib hands format 32 data over as
            // an array of long, which is why the cast to Atom fits.
            XGetWindowProperty(d, r.requestor, r.property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                               &raw);
            std::vector<Atom> want(reinterpret_cast<Atom*>(raw), reinterpret_cast<Atom*>(raw) + count);
            if (raw != nullptr) XFree(raw);
            for (Atom t : want) {
                XConvertSelection(d, clipboard, t, prop, w, CurrentTime);
                XEvent n;
                // One silent target ends the saving, so an owner that died costs one timeout and
                // not one per target. What was kept before still counts.
                if (!AnswerFor(d, w, t, &n)) {
                    char* name = XGetAtomName(d, t);
                    std::fprintf(stderr, "clipboard manager: the owner gave no answer for %s within %d ms\n",
                                 name != nullptr ? name : "?", kAnswerWaitMs);
                    if (name != nullptr) XFree(name);
                    break;
                }
                // The owner refuses this target; the remaining ones are still asked for.
                if (n.xselection.property == None) continue;
                // Delete is True: the property goes away once it is read whole, so the next target
                // can reuse the same atom.
                XGetWindowProperty(d, w, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                                   &raw);
                std::string data(reinterpret_cast<char*>(raw), count);
                XFree(raw);
                if (type == incr) _exit(3);  // not asked for here
                kept.emplace_back(t, data);
            }
            // Nothing kept is a refusal: the program learns that its data
            // did not stay.
            reply.xselection.property = kept.empty() ? None : r.property;
            XSendEvent(d, r.requestor, False, 0, &reply);
            // The clipboard is taken over only when there is something to give; after a refusal
            // the old owner keeps it.
            if (!kept.empty()) XSetSelectionOwner(d, clipboard, w, CurrentTime);
            XSync(d, False);
            continue;
        }
        if (r.selection == clipboard) {
            if (r.target == targetsAtom) {
                // Xlib takes format 32 data as an array of long even where long has 64 bits, so
                // the atoms are not packed into 32-bit integers.
                std::vector<long> list;
                for (auto& k : kept) list.push_back(static_cast<long>(k.first));
                XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.xselection.property = r.property;
            }
            for (auto& k : kept) {
                if (k.first == r.target) {
                    XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(k.second.data()),
                                    static_cast<int>(k.second.size()));
                    reply.xselection.property = r.property;
                }
            }
        }
        XSendEvent(d, r.requestor, False, 0, &reply);
        XFlush(d);
    }
}

#endif

// Opens a connection of its own for the question and closes it again. XGetSelectionOwner gives
// None, which is 0, when nobody owns the clipboard; a display that does not open gives the same 0.
unsigned long ClipboardOwnerNow(const char* displayName) {
#ifdef CALCORA_HAVE_X11
    Display* d = XOpenDisplay(displayName);
    if (d == nullptr) return 0;
    ::Window w = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
    XCloseDisplay(d);
    return w;
#else
    (void)displayName;
    return 0;
#endif
}

// Answers TARGETS and skips other requests without even a refusal, so a program asking for the
// listed text runs into its own timeout, as AnswerFor does. With X11 the loop ends only with the
// process; without X11 the function returns at once.
void RunSilentOwner(const char* displayName, int readyFd) {
#ifdef CALCORA_HAVE_X11
    Display* d = XOpenDisplay(displayName);
    if (d == nullptr) _exit(2);
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom targets = XInternAtom(d, "TARGETS", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    (void)!write(readyFd, "r", 1);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest || e.xselectionrequest.target != targets) continue;
        XSelectionRequestEvent r = e.xselectionrequest;
        long list[2] = {static_cast<long>(targets), static_cast<long>(utf8)};
        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 2);
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = r.property;
        XSendEvent(d, r.requestor, False, 0, &reply);
        XFlush(d);
    }
#else
    (void)displayName;
    (void)readyFd;
#endif
}
