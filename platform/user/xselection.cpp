// The X side of the clipboard: ownership of CLIPBOARD, the targets our
// formats go out as, another owner's targets coming in, and the transfers
// in pieces (INCR) that large data needs. Every wait for another client is
// bounded, and while one lasts the requests for our own selection are
// still answered.
#include "platform/user/xselection.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef CALCORA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "platform/kernel/memory.h"
#include "platform/screen/screen.h"
#include "platform/user/clipconvert.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"
#endif

namespace user {

#ifdef CALCORA_HAVE_X11

namespace {

// Formats of the program's own go out under their registered names behind
// this prefix, for the program's other processes.
constexpr const char* kPrivatePrefix = "application/x-calcora-";
constexpr const char* kRichTextName = "Rich Text Format";
// The limit holds for one wait and not for a whole transfer: Receive starts a fresh 2000 ms for
// the first answer and again for each piece, so a slow owner that keeps sending is not cut off.
constexpr int kAnswerMs = 2000;          // the longest wait for another client
constexpr int kTransferIdleMs = 10000;   // an outgoing transfer nobody reads ends
// Both the threshold and the piece size: 262144 bytes still go out in one property, one byte more
// goes out through INCR.
constexpr size_t kPieceBytes = 256 * 1024;

// Indexes into g.atoms and kAtomNames alike. XInternAtoms fills the atoms by position, so a new
// entry must take the same place in both lists: aOurData is 15, and entry 15 of the names is
// CALCORA_SELECTION.
enum AtomId {
    aClipboard,
    aTargets,
    aTimestamp,
    aMultiple,
    aIncr,
    aAtomPair,
    aUtf8,
    aText,
    aPlainUtf8,
    aPlain,
    aTsv,
    aRtf,
    aPng,
    aManager,
    aSaveTargets,
    aOurData,
    aOurTime,
    aOurSave,
    aBmp,
    kAtomCount
};

const char* const kAtomNames[kAtomCount] = {
    "CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "INCR", "ATOM_PAIR", "UTF8_STRING", "TEXT",
    "text/plain;charset=utf-8", "text/plain", "text/tab-separated-values", "text/rtf", "image/png",
    "CLIPBOARD_MANAGER", "SAVE_TARGETS", "CALCORA_SELECTION", "CALCORA_TIME", "CALCORA_SAVE",
    "image/bmp",
};

// Data going out in pieces: the requestor deletes the property, we write
// the next piece, and a piece of length 0 ends it.
struct Transfer {
    ::Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::string data;
    size_t sent = 0;
    bool last = false;  // the piece of length 0 is written
    std::chrono::steady_clock::time_point touched;
};

// Everything tied to one connection. XselActive and XselDisconnect replace it as a whole, so
// whatever must outlive a connection, such as the previous error handlers, is kept outside it.
struct XState {
    Display* display = nullptr;
    ::Window window = 0;
    Atom atoms[kAtomCount] = {};
    bool failed = false;   // a connection was tried and refused (tried again a while later)
    std::chrono::steady_clock::time_point failedAt;
    // Set from the Xlib handlers, which must not tear anything down themselves; the next
    // XselActive sees it and frees the connection.
    bool dead = false;     // the server went away
    bool fixes = false;
    int fixesEvent = 0;
    bool owned = false;
    // Server time at which we took the selection. It answers TIMESTAMP, rejects requests older
    // than our ownership, and goes along when we give the selection up.
    Time ownedSince = CurrentTime;
    Time releasedAt = CurrentTime;  // when we emptied the selection ourselves
    // While set, TargetsOf and Produce work only with formats already rendered, and nothing is
    // rendered on demand.
    bool handingOver = false;
    // Above zero while XselPump runs, so that a pump reached again from a handler returns at once.
    int pumping = 0;
    std::vector<Transfer> transfers;
    // Filled by XselOffered and read by XselFetch; cleared when the owner changes, since the
    // targets belong to one owner's offer.
    std::map<UINT, Atom> foreign;  // another owner's format -> the target it comes as
    Atom foreignTextType = 0;
};

XState g;
XErrorHandler g_previousErrors = nullptr;
XIOErrorHandler g_previousIoErrors = nullptr;
bool g_exitHooked = false;

Atom A(AtomId id) { return g.atoms[id]; }

// Requests to foreign windows can fail at any moment, and Xlib's default handler would end the
// process. Errors on our display are therefore swallowed, while those of other connections go on
// to the handler that was there before.
int OnXError(Display* display, XErrorEvent* e) {
    if (display == g.display) {
        return 0;  // a requestor that went away meanwhile: its transfer ends
    }
    return g_previousErrors != nullptr ? g_previousErrors(display, e) : 0;
}

// A server that goes away leaves the clipboard in memory; the process goes
// on (the handler returns, and the exit handler ends nothing).
int OnIoError(Display* display) {
    if (display == g.display) {
        g.dead = true;
        return 0;
    }
    return g_previousIoErrors != nullptr ? g_previousIoErrors(display) : 0;
}

void OnIoExit(Display*, void*) { g.dead = true; }

// The process's end hands over; a forked child ending shares the parent's
// connection and leaves it alone.
pid_t g_connectedBy = 0;
void HandOverAtExit() {
    if (getpid() == g_connectedBy) {
        XselHandOver();
    }
}

// The variable set to "x11" forces the X clipboard on whatever the screen uses. Otherwise DISPLAY
// must be non-empty and the screen backend must be "sdl"; a null backend name counts as no.
bool Wanted() {
    const char* mode = std::getenv("CALCORA_CLIPBOARD");
    if (mode != nullptr && std::strcmp(mode, "x11") == 0) {
        return true;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        return false;
    }
    const char* backend = ScreenBackendName();
    return backend != nullptr && std::strcmp(backend, "sdl") == 0;
}

using Clock = std::chrono::steady_clock;

// Rounds down and never goes negative: 0.9 ms left already counts as 0, which WaitFor takes as
// time up.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void Dispatch(XEvent& e);

// Events until one matches (true) or the time is up; the others are
// handled on the way.
bool WaitFor(const std::function<bool(const XEvent&)>& match, XEvent* out, Clock::time_point deadline) {
    for (;;) {
        if (g.display == nullptr || g.dead) {
            return false;
        }
        while (XPending(g.display) > 0) {
            XEvent e;
            XNextEvent(g.display, &e);
            if (match(e)) {
                *out = e;
                return true;
            }
            Dispatch(e);
            // Handling an event can bring the connection down, and XPending must not be asked
            // about a display that is gone.
            if (g.display == nullptr || g.dead) {
                return false;
            }
        }
        int left = MsLeft(deadline);
        if (left == 0) {
            return false;
        }
        pollfd p{ConnectionNumber(g.display), POLLIN, 0};
        // Sleeps in slices of at most 50 ms, so the state of the connection is looked at again
        // well before a long deadline.
        poll(&p, 1, std::min(left, 50));
    }
}

// The server's time now: a property change on our window tells it.
Time ServerTime() {
    unsigned char none = 0;
    // Appending zero elements leaves the property's content as it is but still raises a
    // PropertyNotify, and that event carries the server's clock.
    XChangeProperty(g.display, g.window, A(aOurTime), XA_INTEGER, 8, PropModeAppend, &none, 0);
    XFlush(g.display);
    XEvent e;
    bool got = WaitFor(
        [](const XEvent& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == g.window && ev.xproperty.atom == A(aOurTime);
        },
        &e, Clock::now() + std::chrono::milliseconds(kAnswerMs));
    return got ? e.xproperty.time : CurrentTime;
}

// Gives an empty string for None or for an atom the server does not know. The name Xlib allocates
// is copied and freed here. Each call is a round trip to the server.
std::string AtomName(Atom a) {
    char* name = a != None ? XGetAtomName(g.display, a) : nullptr;
    std::string s = name != nullptr ? name : "";
    if (name != nullptr) {
        XFree(name);
    }
    return s;
}

std::string FormatName(UINT format) {
    char name[256] = {};
    return GetClipboardFormatName(format, name, sizeof name) > 0 ? std::string(name) : std::string();
}

// Registered formats start at 0xC000; the range test comes first so that predefined formats, which
// have no registered name, are not looked up.
bool IsRichText(UINT format) { return format >= 0xC000 && NameEq(FormatName(format), kRichTextName); }

// ---- out ----------------------------------------------------------------------------------

bool HasText(const std::vector<UINT>& formats) {
    return std::find(formats.begin(), formats.end(), CF_TEXT) != formats.end() ||
           std::find(formats.begin(), formats.end(), CF_OEMTEXT) != formats.end();
}

// Text the program put beside a format of its own is a copy of cells.
bool HoldsCells(const std::vector<UINT>& formats) {
    if (!HasText(formats)) {
        return false;
    }
    for (UINT f : formats) {
        if (f >= 0xC000) {
            return true;
        }
    }
    return false;
}

// Lists what a requestor may ask for; Produce must be able to serve each entry after the first
// three. For CF_TEXT together with CF_OEMTEXT the result is TARGETS, TIMESTAMP, MULTIPLE and the
// five text targets, eight in all, because add drops repeats.
std::vector<Atom> TargetsOf(const std::vector<UINT>& formats) {
    std::vector<Atom> out{A(aTargets), A(aTimestamp), A(aMultiple)};
    auto add = [&out](Atom a) {
        if (a != None && std::find(out.begin(), out.end(), a) == out.end()) {
            out.push_back(a);
        }
    };
    for (UINT f : formats) {
        if (f == CF_TEXT || f == CF_OEMTEXT) {
            add(A(aUtf8));
            add(A(aPlainUtf8));
            add(A(aPlain));
            add(A(aText));
            add(XA_STRING);
            if (HoldsCells(formats)) {
                add(A(aTsv));
            }
        } else if (f == CF_DIB || f == CF_BITMAP) {
            // A DIB and a bitmap held together still give a single PNG target; Produce picks the
            // source.
            add(A(aPng));
        } else if (f >= 0xC000) {
            if (IsRichText(f)) {
                add(A(aRtf));
            } else {
                std::string name = FormatName(f);
                // A format whose name cannot be had is left out, as the bare prefix would name no
                // format at the other end.
                if (!name.empty()) {
                    add(XInternAtom(g.display, (kPrivatePrefix + name).c_str(), False));
                }
            }
        }
    }
    return out;
}

// A block may be larger than what was put in it. With toNul the copy ends at the first NUL but
// never runs past the block: "abc" with its NUL in a 16-byte block gives 3 bytes with toNul and 16
// without. A handle that cannot be locked gives an empty string.
std::string HandleBytes(HANDLE h, bool toNul) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p == nullptr) {
        return std::string();
    }
    DWORD n = GlobalSize(h);
    std::string s(p, toNul ? strnlen(p, n) : n);
    GlobalUnlock(h);
    return s;
}

// The data of a target from our clipboard, and the type it goes out as.
bool Produce(Atom target, std::string* data, Atom* type) {
    // During a hand-over nothing may be rendered on demand, so both the format list and the data
    // calls are told to keep to what exists.
    const bool render = !g.handingOver;
    std::vector<UINT> formats = ClipboardFormatsHeld(g.handingOver);
    auto held = [&formats](UINT f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
    const bool text = target == A(aUtf8) || target == A(aPlainUtf8) || target == A(aPlain) ||
                      target == A(aText) || target == XA_STRING || (target == A(aTsv) && HoldsCells(formats));
    if (text) {
        if (!HasText(formats)) {
            return false;
        }
        HANDLE h = ClipboardDataFor(CF_TEXT, render);
        if (h == 0) {
            return false;
        }
        std::string cp1252 = HandleBytes(h, true);
        // STRING is Latin-1 by the X conventions; the other text targets get UTF-8.
        if (target == XA_STRING) {
            *data = ClipTextToLatin1(cp1252);
            *type = XA_STRING;
        } else {
            *data = ClipTextToUtf8(cp1252);
            *type = target == A(aText) ? A(aUtf8) : target;
        }
        return true;
    }
    if (target == A(aPng)) {
        // The DIB is tried first; if it cannot be had or turned into a PNG, a held bitmap is the
        // second chance.
        if (held(CF_DIB)) {
            if (HANDLE h = ClipboardDataFor(CF_DIB, render)) {
                std::string dib = HandleBytes(h, false);
                if (ClipDibToPng(reinterpret_cast<const BYTE*>(dib.data()), dib.size(), data)) {
                    *type = target;
                    return true;
                }
            }
        }
        if (held(CF_BITMAP)) {
            HANDLE h = ClipboardDataFor(CF_BITMAP, render);
            if (h != 0 && ClipBitmapToPng(static_cast<HBITMAP>(h), data)) {
                *type = target;
                return true;
            }
        }
        return false;
    }
    for (UINT f : formats) {
        if (f < 0xC000) {
            continue;
        }
        // Rich text answers only to text/rtf and the other registered formats only to their
        // prefixed name, matching what TargetsOf advertised.
        bool rich = IsRichText(f);
        if ((rich && target == A(aRtf)) ||
            (!rich && target != None && AtomName(target) == kPrivatePrefix + FormatName(f))) {
            HANDLE h = ClipboardDataFor(f, render);
            if (h == 0) {
                return false;
            }
            *data = HandleBytes(h, rich);  // rich text is text; the others are kept whole
            *type = target;
            return true;
        }
    }
    return false;
}

// Our event mask on a window is one for all transfers to it, so it is cleared only when the last
// of them has ended. Callers erase their transfer first; otherwise it would be found here and the
// watch would stay on.
void StopWatching(::Window requestor) {
    for (const Transfer& t : g.transfers) {
        if (t.requestor == requestor) {
            return;
        }
    }
    XSelectInput(g.display, requestor, NoEventMask);
}

// Small data is written at once. Larger data is announced with an INCR property holding the total
// size and queued, and NextPiece sends it as the requestor deletes the property. For 614400 bytes
// the pieces are 262144, 262144, 90112 and then 0.
void Put(::Window requestor, Atom property, Atom type, std::string data) {
    if (data.size() <= kPieceBytes) {
        XChangeProperty(g.display, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        return;
    }
    // Selected before the property is written and before Answer notifies the requestor, so that
    // its first deletion cannot be missed; without that event the transfer would never start.
    XSelectInput(g.display, requestor, PropertyChangeMask);
    long size = static_cast<long>(data.size());
    XChangeProperty(g.display, requestor, property, A(aIncr), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    Transfer t;
    t.requestor = requestor;
    t.property = property;
    t.type = type;
    t.data = std::move(data);
    t.touched = Clock::now();
    g.transfers.push_back(std::move(t));
}

// Writes one target into one property and reports whether that worked. Sending the notification is
// left to Answer, because ConvertMultiple runs this several times for a single reply.
bool ConvertInto(::Window requestor, Atom target, Atom property) {
    if (target == A(aTargets)) {
        std::vector<Atom> targets = TargetsOf(ClipboardFormatsHeld(g.handingOver));
        // Xlib takes format 32 data as an array of long, whatever the size of long, so atoms are
        // copied into longs before they are passed.
        std::vector<long> values(targets.begin(), targets.end());
        XChangeProperty(g.display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
        return true;
    }
    if (target == A(aTimestamp)) {
        long t = static_cast<long>(g.ownedSince);
        XChangeProperty(g.display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        return true;
    }
    std::string data;
    Atom type = None;
    if (!Produce(target, &data, &type)) {
        return false;
    }
    Put(requestor, property, type, std::move(data));
    return true;
}

// MULTIPLE: the requestor's property lists (target, property) pairs; a
// target that cannot be had is set to None in the list.
bool ConvertMultiple(::Window requestor, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // Reads at most 0x10000 units of 4 bytes, 256 KiB. A list that does not fit, or is not in
    // 32-bit units, is refused as a whole and not served in part.
    if (XGetWindowProperty(g.display, requestor, property, 0, 0x10000, False, AnyPropertyType, &type, &format,
                           &count, &after, &raw) != Success ||
        raw == nullptr || format != 32 || after != 0) {
        if (raw != nullptr) {
            XFree(raw);
        }
        return false;
    }
    std::vector<long> pairs(reinterpret_cast<const long*>(raw), reinterpret_cast<const long*>(raw) + count);
    XFree(raw);
    // An odd atom at the end has no partner and is skipped.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        Atom t = static_cast<Atom>(pairs[i]);
        Atom p = static_cast<Atom>(pairs[i + 1]);
        // MULTIPLE inside MULTIPLE is refused, which keeps the conversion from nesting.
        if (t == A(aMultiple) || p == None || !ConvertInto(requestor, t, p)) {
            pairs[i] = None;
        }
    }
    // The list goes back with its failures marked, as this is how the requestor learns which pairs
    // were served.
    XChangeProperty(g.display, requestor, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    return true;
}

// Sends a reply for each request, also for one that is refused, since the requestor would
// otherwise wait for its own timeout. A property of None in the reply is the refusal, so it is
// filled in only after the data has been written.
void Answer(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = g.display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = None;
    reply.xselection.time = r.time;
    Atom property = r.property != None ? r.property : r.target;  // as clients of old ask
    // A request dated before we took the selection was meant for the previous owner. With
    // ownedSince at 5000, one at 4990 is refused and one at 5000 is served; CurrentTime on either
    // side means the time is unknown and passes.
    bool ours = r.selection == A(aClipboard) && g.owned &&
                (r.time == CurrentTime || g.ownedSince == CurrentTime || r.time >= g.ownedSince);
    if (ours) {
        // MULTIPLE needs a real property, since the list of pairs is read from it; falling back to
        // the target's name works only for single targets.
        bool done = r.target == A(aMultiple) ? r.property != None && ConvertMultiple(r.requestor, r.property)
                                             : ConvertInto(r.requestor, r.target, property);
        if (done) {
            reply.xselection.property = property;
        }
    }
    XSendEvent(g.display, r.requestor, False, NoEventMask, &reply);
}

// Driven by the requestor's deletions: each one means that the last value was read and the
// property is free again. Window and property must both match, as one requestor may have several
// transfers running after a MULTIPLE.
void NextPiece(const XPropertyEvent& e) {
    for (size_t i = 0; i < g.transfers.size(); ++i) {
        Transfer& t = g.transfers[i];
        if (t.requestor != e.window || t.property != e.atom) {
            continue;
        }
        if (t.last) {
            ::Window requestor = t.requestor;
            g.transfers.erase(g.transfers.begin() + static_cast<long>(i));
            StopWatching(requestor);
            return;
        }
        // Once everything is sent this comes to 0, and the empty write that follows is the end
        // mark the receiver waits for. Data whose size is an exact multiple of the piece size gets
        // that extra write too.
        size_t n = std::min(kPieceBytes, t.data.size() - t.sent);
        XChangeProperty(g.display, t.requestor, t.property, t.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t.data.data() + t.sent), static_cast<int>(n));
        t.sent += n;
        t.last = n == 0;
        t.touched = Clock::now();
        if (t.last) {
            ::Window requestor = t.requestor;
            // The transfer t refers into the vector and is invalid after the erase, which is why
            // the requestor was copied before.
            g.transfers.erase(g.transfers.begin() + static_cast<long>(i));
            StopWatching(requestor);
        }
        return;
    }
}

// Run from XselPump. The age counts from the last piece written, so a long transfer lives on as
// long as its reader keeps up; a dropped one ends without the empty piece.
void DropIdleTransfers() {
    auto now = Clock::now();
    for (size_t i = 0; i < g.transfers.size();) {
        if (now - g.transfers[i].touched > std::chrono::milliseconds(kTransferIdleMs)) {
            ::Window requestor = g.transfers[i].requestor;
            g.transfers.erase(g.transfers.begin() + static_cast<long>(i));
            StopWatching(requestor);
        } else {
            ++i;
        }
    }
}

// Another program changed the clipboard. The cached targets go before the rest of the clipboard
// code is told, so that stale ones cannot be fetched.
void Lost() {
    g.owned = false;
    g.foreign.clear();
    ClipboardDesktopChanged();
}

// Handles whatever a wait or a pump did not match. Events of other kinds, such as a
// SelectionNotify that comes after its wait gave up, fall through and are dropped.
void Dispatch(XEvent& e) {
    if (e.type == SelectionRequest) {
        Answer(e.xselectionrequest);
    } else if (e.type == SelectionClear) {
        if (e.xselectionclear.selection == A(aClipboard) && g.owned) {
            // With XFixes the change is reported by a second event, and calling Lost here as well
            // would announce it twice.
            if (g.fixes) {
                g.owned = false;  // the owner change comes too, and says what
            } else {
                Lost();
            }
        }
    } else if (e.type == PropertyNotify) {
        if (e.xproperty.state == PropertyDelete) {
            NextPiece(e.xproperty);
        }
    } else if (g.fixes && e.type == g.fixesEvent + XFixesSelectionNotify) {
        const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
        // Our own changes are reported back to us too. Taking the selection shows our window as
        // owner; emptying it shows no owner, and then only the timestamp saved by XselPublish
        // tells it from another program's emptying.
        bool ours = n.owner == g.window ||
                    (n.owner == None && g.releasedAt != CurrentTime && n.selection_timestamp == g.releasedAt);
        if (n.selection == A(aClipboard) && !ours) {
            Lost();
        }
    }
}

// ---- in -----------------------------------------------------------------------------------

// Reads and deletes a property of our window; false when it is not there
// or holds more than the limit.
bool ReadOwn(Atom property, std::string* data, Atom* type, int* format, size_t limit) {
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // Lengths are asked in units of 4 bytes, with one to spare: a limit of 65536 asks for 16385
    // units. Whatever remains beyond that shows in after.
    long longs = static_cast<long>(limit / 4 + 1);
    if (XGetWindowProperty(g.display, g.window, property, 0, longs, True, AnyPropertyType, type, format, &count,
                           &after, &raw) != Success) {
        return false;
    }
    bool ok = *type != None && after == 0;
    if (ok && raw != nullptr) {
        // Xlib hands over format 32 items as longs, so where long has 8 bytes three atoms make 24
        // bytes here. XselOffered unpacks them in the same unit.
        size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
        data->assign(reinterpret_cast<const char*>(raw), count * unit);
    } else {
        data->clear();
    }
    if (raw != nullptr) {
        XFree(raw);
    }
    // The read deletes the property only when it reached the end, so one that was too large has to
    // be removed separately.
    if (!ok) {
        XDeleteProperty(g.display, g.window, property);
    }
    return ok;
}

// Another owner's data for a target, pieces and all.
bool Receive(Atom target, std::string* data, Atom* type, size_t limit) {
    if (!XselActive()) {
        return false;
    }
    Atom property = A(aOurData);
    // Clears what an earlier, abandoned transfer may have left, so that it is not taken for this
    // answer.
    XDeleteProperty(g.display, g.window, property);
    XConvertSelection(g.display, A(aClipboard), target, property, g.window, CurrentTime);
    XFlush(g.display);
    XEvent e;
    bool answered = WaitFor(
        [target](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.requestor == g.window &&
                   ev.xselection.selection == A(aClipboard) && ev.xselection.target == target;
        },
        &e, Clock::now() + std::chrono::milliseconds(kAnswerMs));
    if (!answered || e.xselection.property == None) {
        return false;
    }
    int format = 0;
    // For an INCR answer, the deletion done by this read is also the signal for the owner to write
    // the first piece.
    if (!ReadOwn(property, data, type, &format, limit)) {
        return false;
    }
    if (*type != A(aIncr)) {
        return true;
    }
    // In pieces: each new value is read and deleted, which asks for the
    // next; an empty one ends.
    std::string whole;
    for (;;) {
        bool more = WaitFor(
            [property](const XEvent& ev) {
                return ev.type == PropertyNotify && ev.xproperty.window == g.window &&
                       ev.xproperty.atom == property && ev.xproperty.state == PropertyNewValue;
            },
            &e, Clock::now() + std::chrono::milliseconds(kAnswerMs));
        if (!more) {
            return false;
        }
        std::string piece;
        Atom pieceType = None;
        // whole never exceeds the limit, thanks to the check below, so this subtraction cannot
        // wrap around.
        if (!ReadOwn(property, &piece, &pieceType, &format, limit - whole.size())) {
            if (pieceType == None) {
                continue;  // a value read already
            }
            return false;  // beyond the limit
        }
        if (whole.size() + piece.size() > limit) {
            return false;
        }
        // The type is taken from the closing piece, since the first answer only said INCR.
        if (piece.empty()) {
            *data = std::move(whole);
            *type = pieceType;
            return true;
        }
        whole += piece;
    }
}

}  // namespace

// Looks at the connection without opening one, unlike XselActive.
bool XselConnected() { return g.display != nullptr && !g.dead; }

// The gate for the calls that need a display: it clears away a dead connection and opens a new one
// if the environment asks for it. After a refusal it gives false for one second without trying, so
// that frequent clipboard calls do not each wait on a connection attempt.
bool XselActive() {
    if (g.dead) {
        XselDisconnect();
    }
    if (g.display != nullptr) {
        return true;
    }
    if (g.failed && Clock::now() - g.failedAt < std::chrono::seconds(1)) {
        return false;
    }
    if (!Wanted()) {
        return false;
    }
    // A busy server may turn a client away for a while: the clipboard is
    // kept in memory meanwhile, and the display asked again later.
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        g.failed = true;
        g.failedAt = Clock::now();
        return false;
    }
    g = XState{};
    g.display = d;
    g_connectedBy = getpid();
    XSetIOErrorExitHandler(d, OnIoExit, nullptr);
    // Xlib's handlers are process-wide. Installing them again on a reconnect would save our own
    // handler as the previous one, and it would then call itself.
    if (g_previousErrors == nullptr) {
        g_previousErrors = XSetErrorHandler(OnXError);
        g_previousIoErrors = XSetIOErrorHandler(OnIoError);
    }
    XInternAtoms(d, const_cast<char**>(kAtomNames), kAtomCount, False, g.atoms);
    // The window is not mapped; it serves as the owner of the selection, the place where data
    // arrives and the address for events.
    g.window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, g.window, PropertyChangeMask);
    int fixesError = 0;
    // Without the extension only a SelectionClear tells of a change, and that comes only to the
    // owner losing the selection; changes between other programs then pass without an event.
    if (XFixesQueryExtension(d, &g.fixesEvent, &fixesError)) {
        g.fixes = true;
        // The two further masks report an owner that vanished without giving up the selection,
        // through its window or its whole connection.
        XFixesSelectSelectionInput(d, g.window, A(aClipboard),
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    XFlush(d);
    if (!g_exitHooked) {
        g_exitHooked = true;
        std::atexit(HandOverAtExit);
    }
    return true;
}

// For a caller that polls, or -1 without a connection. Xlib may have read events into its own
// queue already, so a quiet descriptor does not prove that XselPump has nothing to do.
int XselFd() { return XselConnected() ? ConnectionNumber(g.display) : -1; }

// Handles what has arrived and does not wait for more. With sync it first makes a round trip, so
// that events caused by earlier requests are in the queue.
void XselPump(bool sync) {
    if (!XselConnected() || g.pumping > 0) {
        return;
    }
    ++g.pumping;
    if (sync) {
        XSync(g.display, False);
    }
    while (g.display != nullptr && !g.dead && XPending(g.display) > 0) {
        XEvent e;
        XNextEvent(g.display, &e);
        Dispatch(e);
    }
    if (XselConnected()) {
        DropIdleTransfers();
        XFlush(g.display);
    }
    --g.pumping;
}

// Takes the selection when the clipboard holds something and empties it otherwise. No data moves
// here; it is produced when a requestor asks.
void XselPublish(bool any) {
    if (!XselActive()) {
        return;
    }
    g.foreign.clear();
    Time now = ServerTime();
    if (!any) {
        // An emptied clipboard is empty for every program.
        if (XGetSelectionOwner(g.display, A(aClipboard)) != None) {
            // Noted before the request goes out, since Dispatch compares the resulting event with
            // this time.
            g.releasedAt = now;
            XSetSelectionOwner(g.display, A(aClipboard), None, now);
        }
        g.owned = false;
        XFlush(g.display);
        return;
    }
    XSetSelectionOwner(g.display, A(aClipboard), g.window, now);
    // The server ignores a claim dated before the last change of owner, so ownership is believed
    // only after asking back.
    g.owned = XGetSelectionOwner(g.display, A(aClipboard)) == g.window;
    g.ownedSince = now;
    XFlush(g.display);
}

// Rebuilds g.foreign, which XselFetch depends on, from the owner's TARGETS. It gives false while
// we own the selection, as our formats are then known in memory. Private formats come first in the
// list, then text, then a picture.
bool XselOffered(std::vector<UINT>* formats) {
    formats->clear();
    if (!XselActive() || g.owned) {
        return false;
    }
    g.foreign.clear();
    if (XGetSelectionOwner(g.display, A(aClipboard)) == None) {
        return false;
    }
    std::string raw;
    Atom type = None;
    if (!Receive(A(aTargets), &raw, &type, 64 * 1024) || type != XA_ATOM) {
        return false;
    }
    std::vector<Atom> targets(raw.size() / sizeof(long));
    for (size_t i = 0; i < targets.size(); ++i) {
        long v = 0;
        std::memcpy(&v, raw.data() + i * sizeof(long), sizeof v);
        targets[i] = static_cast<Atom>(v);
    }
    // Text by the best form offered: UTF-8 first, then Latin-1.
    Atom text = None;
    // The order is the preference, and the first one offered wins: with STRING and UTF8_STRING
    // both present, UTF8_STRING is taken.
    for (Atom want : {A(aUtf8), A(aPlainUtf8), XA_STRING, A(aText)}) {
        if (text == None && std::find(targets.begin(), targets.end(), want) != targets.end()) {
            text = want;
        }
    }
    const size_t prefix = std::strlen(kPrivatePrefix);
    for (Atom t : targets) {
        std::string name = AtomName(t);
        if (name.size() > prefix && name.compare(0, prefix, kPrivatePrefix) == 0) {
            UINT f = RegisterClipboardFormat(name.c_str() + prefix);
            // Rich text under the private prefix is not taken, and of two targets leading to the
            // same format the first is kept.
            if (f != 0 && !IsRichText(f) && g.foreign.count(f) == 0) {
                g.foreign[f] = t;
                formats->push_back(f);
            }
        }
    }
    if (text != None) {
        g.foreign[CF_TEXT] = text;
        formats->push_back(CF_TEXT);
    }
    // A picture as PNG, else as a BMP file.
    for (Atom want : {A(aPng), A(aBmp)}) {
        if (g.foreign.count(CF_DIB) == 0 && std::find(targets.begin(), targets.end(), want) != targets.end()) {
            g.foreign[CF_DIB] = want;
            formats->push_back(CF_DIB);
        }
    }
    return !formats->empty();
}

// Works only for formats reported by the last XselOffered; others give 0, as does a timeout, a
// refusal or a failed conversion. The handle comes back unlocked and no copy of it is kept here.
HANDLE XselFetch(UINT format) {
    auto it = g.foreign.find(format);
    if (it == g.foreign.end() || !XselActive()) {
        return 0;
    }
    std::string data;
    Atom type = None;
    if (!Receive(it->second, &data, &type, kDesktopDataMaxBytes)) {
        return 0;
    }
    std::string bytes;
    if (format == CF_TEXT) {
        // Judged by the type that arrived and not by the target asked for, because an owner may
        // answer TEXT in an encoding of its choice.
        if (type == A(aUtf8) || type == A(aPlainUtf8)) {
            bytes = ClipTextFromUtf8(data);
        } else if (type == XA_STRING) {
            bytes = ClipTextFromLatin1(data);
        } else {
            return 0;  // a form of text we do not read
        }
        // CF_TEXT data ends with a NUL, which X text does not carry; empty text thus becomes a
        // single byte.
        bytes.push_back('\0');
    } else if (format == CF_DIB) {
        bool ok = it->second == A(aBmp) ? ClipBmpToDib(data, &bytes) : ClipPngToDib(data, &bytes);
        if (!ok) {
            return 0;
        }
    } else {
        bytes = std::move(data);
    }
    // At least one byte is asked for, so empty private data still gets a block and is not mistaken
    // for a failure.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(std::max<size_t>(bytes.size(), 1)));
    void* p = h != 0 ? GlobalLock(h) : nullptr;
    if (p == nullptr) {
        if (h != 0) {
            GlobalFree(h);
        }
        return 0;
    }
    if (!bytes.empty()) {
        std::memcpy(p, bytes.data(), bytes.size());
    }
    GlobalUnlock(h);
    return h;
}

// Asks the clipboard manager to copy our data so that it outlives the process. It gives true only
// when the manager confirms; without ownership, a manager or anything to save it gives false and
// changes nothing.
bool XselHandOver() {
    if (!XselConnected() || !g.owned) {
        return false;
    }
    // Takes in events already waiting, since one of them may say that we no longer own the
    // selection.
    XselPump();
    if (!g.owned || XGetSelectionOwner(g.display, A(aManager)) == None) {
        return false;
    }
    // Only what is rendered goes: the sources of the rest are gone.
    g.handingOver = true;
    std::vector<Atom> targets = TargetsOf(ClipboardFormatsHeld(true));
    std::vector<long> save;
    for (Atom t : targets) {
        // These three describe the selection itself and hold no content to save.
        if (t != A(aTargets) && t != A(aTimestamp) && t != A(aMultiple)) {
            save.push_back(static_cast<long>(t));
        }
    }
    bool done = false;
    if (!save.empty()) {
        XChangeProperty(g.display, g.window, A(aOurSave), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(save.data()), static_cast<int>(save.size()));
        // The property names the targets to be saved. The manager then requests each of them from
        // us like any other client, and its SelectionNotify arrives when it has finished.
        XConvertSelection(g.display, A(aManager), A(aSaveTargets), A(aOurSave), g.window, g.ownedSince);
        XFlush(g.display);
        XEvent e;
        // The manager asks for each target meanwhile; each answer counts as
        // its sign of life.
        auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerMs);
        for (;;) {
            bool got = WaitFor(
                [](const XEvent& ev) {
                    return (ev.type == SelectionNotify && ev.xselection.requestor == g.window &&
                            ev.xselection.selection == A(aManager)) ||
                           ev.type == SelectionRequest;
                },
                &e, deadline);
            if (!got) {
                break;
            }
            if (e.type == SelectionRequest) {
                Answer(e.xselectionrequest);
                deadline = Clock::now() + std::chrono::milliseconds(kAnswerMs);
                continue;
            }
            done = e.xselection.property != None;
            break;
        }
        // Pieces still going out are finished while the manager reads them.
        while (done && !g.transfers.empty() && XselConnected() && Clock::now() < deadline) {
            XFlush(g.display);
            WaitFor([](const XEvent&) { return false; }, &e, Clock::now() + std::chrono::milliseconds(50));
        }
    }
    g.handingOver = false;
    return done;
}

// Drops the selection, the running transfers and the cached targets. Nothing is handed over here,
// so data that should survive needs XselHandOver first.
void XselDisconnect() {
    if (g.display != nullptr) {
        if (!g.dead) {
            if (g.owned) {
                // Dated with our own claim, so the server ignores it if another program has taken
                // the selection since.
                XSetSelectionOwner(g.display, A(aClipboard), None, g.ownedSince);
            }
            XDestroyWindow(g.display, g.window);
        }
        // A connection the server dropped is only freed: Xlib asks nothing
        // more of it.
        XCloseDisplay(g.display);
    }
    g = XState{};
}

#else

// Built without X11, these answer as if no display were there: nothing is offered or fetched, and
// the clipboard stays within the program.
bool XselActive() { return false; }
bool XselConnected() { return false; }
int XselFd() { return -1; }
void XselPump(bool) {}
void XselPublish(bool) {}
bool XselOffered(std::vector<UINT>* formats) {
    formats->clear();
    return false;
}
HANDLE XselFetch(UINT) { return 0; }
bool XselHandOver() { return false; }
void XselDisconnect() {}

#endif

}  // namespace user
