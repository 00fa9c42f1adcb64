// The connection edit, its list and the credential fields of the external
// data dialogs. The edit holds the connection path (driver, database or
// directory, table: blank-separated words in stage order) and the name the
// table is given; it runs the connect steps of the connection layer, and
// its partner list shows the choices of the stage reached. The credential
// fields read what the edit that called their page needs and hand the
// typed text back to it.
//
// A user id or password lives only from its entry to the next step: the
// edit's copies, the request's buffers and the masked field's text are
// wiped (overwritten, then emptied) as soon as the step is done, and none
// of them is ever shown, answered as a text or recorded.
#include <cstring>
#include <map>
#include <string>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kMsgSetText = 12;
constexpr uint16_t kNoticeSelection = 7;
constexpr uint16_t kIdLabel = 101;
// Buffer sizes here include the terminating zero: 514 bytes hold 513 characters, and an item's 81
// bytes hold 80.
constexpr uint16_t kTextBytes = 514;
constexpr uint16_t kItemBytes = 81;
constexpr uint16_t kEventNeedsCredentials = 11, kEventDone = 12;
// All four bits share ConnRec::flags. The first two record what the last step asked for, and
// kListed keeps the first listing from running twice.
constexpr uint8_t kNeedsUser = 0x01, kNeedsPassword = 0x02, kPending = 0x08, kListed = 0x10;
// Written into the answer low byte first, so the text gets 0x12 and then 0x18.
constexpr uint16_t kEnterCode = 0x1812;
constexpr uint32_t kUserField = 0x4000, kPasswordField = 0x8000;

// The state of one connection edit, kept from its creation until it closes. The stage counts the
// path words already settled: 0 asks for a driver, 1 for a database or directory, 2 for a table,
// while 3 asks for the table's name.
struct ConnRec {
    std::string name;          // the name record's text (internal set)
    bool disconnect = false;
    // finalStage is the target Continue steps to; finalReport replaces it as the report target in
    // that request.
    uint16_t stage = 0, finalStage = 2, finalReport = 1;
    // Row last passed on by the partner list. At a stage above 0, row 0 is the row that leads
    // back.
    uint16_t chosen = 0;
    std::string userId, password;
    uint8_t flags = 0;
    bool createTable = false;
    uint16_t mode = 0;
    // Stays 0 until the first listing finds the label; LabelUpdate does nothing before that.
    DlgFar label = 0;
};
// A std::map keeps references to its records valid while others are added or erased. Step and
// Choose depend on this, as they hold a record across calls that come back into the class
// procedures.
std::map<DlgFar, ConnRec> g_recs;
ConnServices g_services;

// The characters are overwritten first because clear() only resets the length and leaves them in
// the buffer.
void Wipe(std::string* s) {
    for (char& c : *s) c = 0;
    s->clear();
}

HINSTANCE ModuleOf(DlgFar o) { return static_cast<HINSTANCE>(DlgRd16(DlgPageOf(o), kPageModule)); }

// The limit counts characters and LoadString counts the zero too, hence the + 1: a limit of 50
// asks for 51 bytes. It must not exceed 99, the room in the buffer. A missing or empty resource
// gives the fallback.
std::string ResString(DlgFar o, uint16_t id, const char* fallback, int limit) {
    char b[100] = {};
    if (HINSTANCE m = ModuleOf(o); m != 0 && LoadString(m, id, b, limit + 1) > 0) return b;
    return fallback;
}
// Both the placeholder shown to the user and the value compared against: a name equal to it counts
// as no name given, so it must be built the same way everywhere.
std::string NewTable(DlgFar o) { return ResString(o, 234, "[Ny tabell]", 50); }

// The edit's internal-set text, and setting it (selected from `from`).
std::string EditText(DlgFar o) {
    const DlgEditRecord* r = EditRecordOf(o);
    return r != nullptr && r->text != nullptr ? std::string(r->text, r->textLength) : std::string();
}
void EditSet(DlgFar o, const std::string& internal, int from) {
    char host[kTextBytes] = {};
    TmbcsToHost(internal.c_str(), host, sizeof host);
    char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(host) + 1)));
    if (b == nullptr) return;
    std::strcpy(b, host);
    EditClassProc(o, 0, kMsgSetText, 0, 0, MemFarOf(b));
    MemFreeBlock(b);
    // Done after the text is set, because hostLength must be that of the new text. A negative
    // `from` leaves the selection alone; 0 selects everything.
    if (DlgEditRecord* r = EditRecordOf(o); r != nullptr && from >= 0) {
        r->anchor = static_cast<uint16_t>(std::min<int>(from, r->hostLength));
        r->caret = r->hostLength;
    }
    // The refresh acts on this state bit, so it is set first.
    DlgStateSet(o, kStateCreated);
    EditClassProc(o, 0, kDlgMsgRefresh, 0, 0, 0);
}

// While this holds the edit displays a name, and the path must be read from and written to
// g_pathAside instead. Path and PathSet ask it anew on each call, so changing the stage changes
// where the path is looked for.
bool NameShown(const ConnRec& c) { return c.disconnect || c.stage == 3; }

// The path: the edit's text while it shows the path, else kept aside.
std::string g_pathAside;
std::string Path(DlgFar o, const ConnRec& c) { return NameShown(c) ? g_pathAside : EditText(o); }
// The selection start `from` matters only while the path is in the edit.
void PathSet(DlgFar o, ConnRec& c, const std::string& path, int from) {
    if (NameShown(c)) {
        g_pathAside = path;
    } else {
        EditSet(o, path, from);
    }
}

// The position after `words` blank-separated words (and their blanks).
size_t SkipWords(const std::string& t, uint16_t words) {
    // For "a bb c", one word gives 2, two give 5 and three give 6. With fewer words than asked
    // for, the answer is the text's length.
    size_t at = 0;
    while (at < t.size() && t[at] == ' ') ++at;
    for (uint16_t w = 0; w < words && at < t.size(); ++w) {
        while (at < t.size() && t[at] != ' ') ++at;
        while (at < t.size() && t[at] == ' ') ++at;
    }
    return at;
}

// Replaces everything from the current stage's word onwards. At stage 1, "a bb cc" with the text
// "x" becomes "a x", and selecting starts at position 2.
void SetComponent(DlgFar o, ConnRec& c, const std::string& text, bool select) {
    std::string path = Path(o, c);
    size_t at = SkipWords(path, c.stage);
    // A path that ends right after its last word needs a blank before the next: at stage 1, "a"
    // with "x" becomes "a x", and the start moves from 1 to 2. An empty text adds no blank.
    if (at > 0 && at == path.size() && path.back() != ' ' && !text.empty()) path += ' ', ++at;
    PathSet(o, c, path.substr(0, at) + text, select ? static_cast<int>(at) : -1);
}

void LabelUpdate(DlgFar o, const ConnRec& c) {
    if (c.label == 0) return;
    std::string t;
    // Disconnecting overrides the stage. Table creation changes the wording at stage 2 only.
    if (c.disconnect) t = ResString(o, 230, "&Frakople:", 50);
    else if (c.stage == 0) t = ResString(o, 225, "&Velg en driver:", 50);
    else if (c.stage == 1) t = ResString(o, 226, "&Velg en database eller katalog:", 50);
    else if (c.stage == 2 && c.createTable) t = ResString(o, 235, "Oppgi tabellnavn:", 50);
    else if (c.stage == 2) t = ResString(o, 227, "&Velg en tabell:", 50);
    else if (c.stage == 3) t = ResString(o, 228, "Oppgi tabellnavn:", 50);
    else t = ResString(o, 229, "Tilko&ple:", 50);
    char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(t.size() + 1)));
    if (b == nullptr) return;
    std::strcpy(b, t.c_str());
    DlgSend(c.label, 0, kMsgSetText, 0, 0, MemFarOf(b));
    DlgStateSet(c.label, kStateCreated);
    DlgSend(c.label, 0, kDlgMsgRefresh, 0, 0, 0);
    MemFreeBlock(b);
}

// The link word is read the same way from either side: the edit finds its list and the list finds
// its edit. A zero word means there is no partner.
DlgFar Partner(DlgFar o) {
    const uint16_t at = CtlLinkWord(o, 0);
    return at != 0 ? DlgAt(o, at) : 0;
}

// The high word of the far address is the selector, from which GlobalHandle yields the handle in
// its low word. An address that belongs to no global block is left alone.
void BlockListFree(uint32_t far) {
    if (far == 0) return;
    const DWORD h = GlobalHandle(static_cast<WORD>(far >> 16));
    if (LOWORD(h) == 0) return;
    GlobalUnlock(static_cast<HGLOBAL>(LOWORD(h)));
    GlobalFree(static_cast<HGLOBAL>(LOWORD(h)));
}

// A copy in a toolkit block of `size` bytes (text cut to fit), or null.
char* Copy(const std::string& s, uint16_t size) {
    char* b = static_cast<char*>(MemAllocBlock(size));
    if (b == nullptr) return nullptr;
    // The zero fill terminates the copy, since at most size - 1 characters follow: a size of 514
    // keeps 513. The size must therefore be at least 1.
    std::memset(b, 0, size);
    std::memcpy(b, s.data(), std::min<size_t>(s.size(), size - 1u));
    return b;
}
// The size must be the one the block was allocated with. Null is accepted, so callers can pass an
// allocation that failed or was not needed.
void WipeFree(char* b, uint16_t size) {
    if (b == nullptr) return;
    std::memset(b, 0, size);
    MemFreeBlock(b);
}

int16_t Step(DlgFar o, uint16_t target);

// Runs from Step with the filled request still allocated, because the path and name are read from
// its buffers.
int16_t ShowStage(DlgFar o, uint16_t stage, uint32_t request) {
    ConnRec& c = g_recs[o];
    // Taken before the stage changes, since the stage decides whether the path is in the edit or
    // kept aside.
    const std::string pathBefore = Path(o, c);
    c.stage = stage;
    DlgStateSet(o, kStateCreated);
    const bool reached = DlgRd16(request, kConnReqReached) != 0;
    std::string path = pathBefore;
    // A step that reached its target keeps the path as it stood; otherwise the request's path
    // replaces it.
    if (!reached) {
        const char* p = static_cast<const char*>(FarPtr(DlgRd32(request, kConnReqPath)));
        path = p != nullptr ? p : "";
    }
    // From here the edit holds the name, so the path moves aside. The name comes from the request,
    // or is the placeholder when that is empty, and is selected whole so that typing replaces it.
    if (!c.disconnect && stage == 3) {
        const char* n = static_cast<const char*>(FarPtr(DlgRd32(request, kConnReqName)));
        g_pathAside = path;
        c.name = n != nullptr && *n != 0 ? n : NewTable(o);
        EditSet(o, c.name, 0);
        return 0;
    }
    PathSet(o, c, path, -1);
    // When creating a table, the placeholder takes the table word's place, selected for
    // overtyping. Step strips it again if it is left unchanged.
    if (c.createTable && stage == 2 && !reached) SetComponent(o, c, NewTable(o), true);
    return 0;
}

// Runs one connect step: fills a request from the record, calls the view service, then sorts its
// status into a need for credentials, an error or a new stage to show. The request's buffers are
// wiped and freed at the end, on failure too.
int16_t Step(DlgFar o, uint16_t target) {
    ConnRec& c = g_recs[o];
    DlgStateSet(o, kStateCreated | kStateBit1);
    // Dropped at the start, so that afterwards the bits tell what this step asked for and not an
    // earlier one.
    c.flags = static_cast<uint8_t>(c.flags & ~(kNeedsUser | kNeedsPassword));
    std::string path = Path(o, c);
    std::string name;
    if (c.stage >= 3) {
        // An untouched placeholder is sent as an empty name.
        name = c.name == NewTable(o) ? std::string() : c.name;
    } else if (c.stage == 2) {
        const size_t at = SkipWords(path, 2);
        // The placeholder contains a blank itself, so it is compared as the whole rest of the path
        // rather than as one word. "a b [Ny tabell]" has it at 4 and is cut to 3, which drops the
        // blank before it too.
        if (path.compare(at, std::string::npos, NewTable(o)) == 0 && at < path.size()) path.resize(at > 0 ? at - 1 : 0);
    }
    auto* request = static_cast<uint8_t*>(MemAllocBlock(kConnReqSize));
    char* pathBuf = Copy(path, kTextBytes);
    char* nameBuf = Copy(name, kTextBytes);
    // A missing user id or password goes out as a zero address, not as an empty string. The block
    // is sized to the text, so nothing is cut.
    char* user = c.userId.empty() ? nullptr : Copy(c.userId, static_cast<uint16_t>(c.userId.size() + 1));
    char* pass = c.password.empty() ? nullptr : Copy(c.password, static_cast<uint16_t>(c.password.size() + 1));
    int16_t status = kDlgErrMemory;
    uint32_t req = 0;
    if (request != nullptr && pathBuf != nullptr && nameBuf != nullptr) {
        std::memset(request, 0, kConnReqSize);
        req = MemFarOf(request);
        DlgWr32(req, kConnReqPath, MemFarOf(pathBuf));
        DlgWr32(req, kConnReqUser, user != nullptr ? MemFarOf(user) : 0);
        DlgWr32(req, kConnReqPassword, pass != nullptr ? MemFarOf(pass) : 0);
        DlgWr32(req, kConnReqName, MemFarOf(nameBuf));
        DlgWr16(req, kConnReqTarget, target);
        // A final step has its own report stage: in the default mode target 2 reports 1, and in
        // mode 1 target 4 reports 2. Earlier targets report themselves.
        DlgWr16(req, kConnReqTargetReport, target == c.finalStage ? c.finalReport : target);
        DlgWr16(req, kConnReqCreate, c.createTable ? 1 : 0);
        const DlgHooks& h = DlgHooksGet();
        if (h.cursorSetKind != nullptr) h.cursorSetKind(0);
        status = g_services.viewService != nullptr ? g_services.viewService(11, req) : kErrMemFull;
        if (h.cursorSetKind != nullptr) h.cursorSetKind(1);
    }
    // The credentials were for this step only.
    WipeFree(user, static_cast<uint16_t>(c.userId.size() + 1));
    // The size comes from the record's string, so both blocks must be wiped before the strings are
    // emptied below.
    WipeFree(pass, static_cast<uint16_t>(c.password.size() + 1));
    Wipe(&c.userId);
    Wipe(&c.password);
    if (req != 0) {
        // The request is still passed to the edit and the list further down, and must not carry
        // the addresses of freed blocks.
        DlgWr32(req, kConnReqUser, 0);
        DlgWr32(req, kConnReqPassword, 0);
    }
    // Codes above 100 are stored as the current error, and the caller gets the code saying an
    // error is already set.
    if (status > 100) {
        ErrSetCurrent(status, nullptr);
        status = kDlgErrAlreadySet;
    }
    const uint16_t reported = req != 0 ? DlgRd16(req, kConnReqReported) : c.stage;
    // 65 asks for the user id, 66 for the password and 67 for both; 68 counts as success.
    if (status == 65) c.flags |= kNeedsUser;
    if (status == 66) c.flags |= kNeedsPassword;
    if (status == 67) c.flags |= kNeedsUser | kNeedsPassword;
    if (status == 68) status = 0;
    if (status != 0 && (c.flags & (kNeedsUser | kNeedsPassword)) == 0 && !NameShown(c)) {
        const std::string p = EditText(o);
        const size_t at = SkipWords(p, reported);
        // After another failure, the path is selected from the reported stage's word to the end,
        // ready for correction. With stage 1 reported and "a bb" in the edit, the anchor goes to 2
        // and the caret to 4.
        if (at < p.size()) {
            if (DlgEditRecord* r = EditRecordOf(o)) {
                r->anchor = static_cast<uint16_t>(std::min<size_t>(at, r->hostLength));
                r->caret = r->hostLength;
            }
        }
    }
    int16_t answer = 0;
    uint32_t choices = req != 0 ? DlgRd32(req, kConnReqChoices) : 0;
    if ((c.flags & (kNeedsUser | kNeedsPassword)) != 0) {
        // The stage moves before the trigger fires, and the need bits stay set, so that credential
        // fields opened by it can ask for them through kConnNeeds.
        c.stage = reported;
        if (DlgRd8(o, kObjTriggerCount) != 0) TriggerFire(o, kEventNeedsCredentials);
        answer = status;
    } else if (status >= 65 && status <= 79) {
        // Only 69 to 79 come here, since 65 to 67 set a need bit and 68 became 0. They are
        // answered as no error, and the stage display is left unchanged.
        answer = 0;
    } else if (status != 0) {
        answer = status;
    } else {
        const bool reached = target >= c.finalStage && DlgRd16(req, kConnReqReached) != 0;
        // In mode 4 at stage 1 the edit and the list keep what they show, though the triggers and
        // the label are still handled.
        if (!(c.mode == 4 && c.stage == 1)) {
            // The edit goes first: the list ends its own display by passing its selected row to
            // the edit, which interprets it by the stage set here.
            ConnEditClassProc(o, 0, kConnShowStage, 0, reported, req);
            if (DlgFar list = Partner(o)) DlgSend(list, 0, kConnShowStage, 0, reported, req);
        }
        if ((reached || c.stage == 3) && DlgRd8(o, kObjTriggerCount) != 0) TriggerFire(o, kEventDone);
        LabelUpdate(o, c);
    }
    // The choices belong to this step and are freed only now, after the list has read the names
    // out of them.
    BlockListFree(choices);
    WipeFree(pathBuf, kTextBytes);
    WipeFree(nameBuf, kTextBytes);
    if (request != nullptr) WipeFree(reinterpret_cast<char*>(request), kConnReqSize);
    return answer;
}

int16_t Choose(DlgFar o, uint16_t index, const std::string& text, bool go) {
    ConnRec& c = g_recs[o];
    c.chosen = index;
    // Row 0 above stage 0 is the back row, not a choice. When disconnecting the list has no such
    // row, so 0 is then an ordinary entry.
    if (!c.disconnect && index == 0 && c.stage > 0) {
        if (go) {
            Wipe(&c.userId);
            Wipe(&c.password);
            // Must precede the decrement: at stage 3 the path is kept aside, but from stage 2 down
            // Step reads it from the edit.
            if (NameShown(c)) EditSet(o, g_pathAside, -1);
            --c.stage;
            return Step(o, c.stage);
        }
        // Merely selecting the back row empties the current word or name; the stage stays until
        // Continue.
        if (!NameShown(c)) {
            SetComponent(o, c, "", false);
        } else {
            c.name.clear();
            EditSet(o, "", -1);
        }
        return 0;
    }
    DlgStateSet(o, kStateCreated | kStateBit1);
    if (NameShown(c)) {
        c.name = text;
        EditSet(o, text, go ? -1 : 0);
        if (go && !c.disconnect) c.flags |= kPending;
    } else if (!(c.createTable && c.stage == 2)) {
        // Not reached while creating a table at stage 2, where picking an existing table must not
        // overwrite the new table's name.
        SetComponent(o, c, text, true);
        if (go) c.flags |= kPending;
    }
    return 0;
}

int16_t Continue(DlgFar o) {
    ConnRec& c = g_recs[o];
    // With the back row chosen, continuing goes one stage back: from stage 2 it steps to 1.
    // Otherwise it aims straight at the final stage.
    if (c.stage > 0 && c.chosen == 0) {
        return Choose(o, 0, "", true);
    }
    c.flags |= kPending;
    if ((c.flags & (kNeedsUser | kNeedsPassword | kPending)) == 0) return 0;
    c.flags = static_cast<uint8_t>(c.flags & ~kPending);
    return Step(o, c.finalStage);
}

// Composes the answer as the path, the two code bytes and the name; the code bytes and name are
// added only when the final stage is 4. Path "a b c" with name "n" answers 5 + 2 + 1 = 8. When
// disconnecting it is the name alone.
int16_t AnswerText(DlgFar o, uint32_t l) {
    ConnRec& c = g_recs[o];
    std::string out;
    if (!c.disconnect) out = Path(o, c);
    if (c.finalStage == 4) {
        if (!c.disconnect) {
            out += static_cast<char>(kEnterCode & 0xFF);
            out += static_cast<char>(kEnterCode >> 8);
        }
        if (c.name != NewTable(o)) out += c.name;
    }
    // Cut to 512 characters, so text and zero fit the caller's 514-byte buffer. The length is
    // answered even when there is no buffer to fill.
    if (out.size() > kTextBytes - 2) out.resize(kTextBytes - 2);
    if (char* b = static_cast<char*>(FarPtr(l))) {
        std::memcpy(b, out.data(), out.size());
        b[out.size()] = 0;
    }
    return static_cast<int16_t>(out.size());
}

int16_t Create(DlgFar o, HWND window, uint16_t w1, uint16_t w2, uint32_t l) {
    const int16_t e = EditClassProc(o, window, kDlgMsgCreated, w1, w2, l);
    // No record is made when the base edit fails, so later messages for this object go to the
    // plain edit class.
    if (e != 0) return e;
    ConnRec c;
    // Bits 8 to 10 of the behaviour word: 0x0300 gives mode 3, which creates a table. Modes 0, 4,
    // 6 and 7 take the default stages.
    c.mode = static_cast<uint16_t>((DlgRd32(o, kObjBehaviour) >> 8) & 0x7);
    switch (c.mode) {
        case 1: c.finalStage = 4; c.finalReport = 2; break;
        case 2: case 5: c.disconnect = true; c.finalStage = 4; c.finalReport = 4; break;
        case 3: c.finalStage = 4; c.finalReport = 2; c.createTable = true; break;
        default: c.finalStage = 2; c.finalReport = 1; break;
    }
    g_recs[o] = c;
    // The kept-aside path is shared by all connection edits, so creating one empties it.
    g_pathAside.clear();
    DlgStateSet(o, kStateCreated);
    return 0;
}

// The first listing, once the page's objects are all there.
int16_t FirstListing(DlgFar o) {
    ConnRec& c = g_recs[o];
    if ((c.flags & kListed) != 0) return 0;
    // Marked before the work starts, so a listing that fails is not repeated.
    c.flags |= kListed;
    DlgFar page = DlgPageOf(o);
    DlgFar cell = DlgScratchCell(2);
    // Zeroed first, so a page without a matching label leaves 0, which LabelUpdate takes as no
    // label.
    DlgWr32(cell, 0, 0);
    DlgBroadcast(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount), 0, kDlgMsgFindId, 0,
                 kIdLabel, cell);
    c.label = DlgRd32(cell, 0);
    LabelUpdate(o, c);
    if (!c.disconnect) return Step(o, 0);
    if (g_services.viewService == nullptr) return 0;
    auto* slot = static_cast<uint8_t*>(MemAllocBlock(4));
    if (slot == nullptr) return kDlgErrMemory;
    std::memset(slot, 0, 4);
    // A disconnecting edit lists the open connections through service 12 instead of stepping. The
    // service leaves the list's address in the slot, which is read before the slot is freed.
    int16_t status = g_services.viewService(12, MemFarOf(slot));
    const uint32_t list = DlgRd32(MemFarOf(slot), 0);
    MemFreeBlock(slot);
    if (status > 100) {
        ErrSetCurrent(status, nullptr);
        status = kDlgErrAlreadySet;
    }
    if (status == 0 && list != 0) {
        ConnEditClassProc(o, 0, kConnShowOpen, 0, 0, list);
        if (DlgFar partner = Partner(o)) DlgSend(partner, 0, kConnShowOpen, 0, 0, list);
    }
    // Freed whatever the status; a zero address is ignored.
    BlockListFree(list);
    return status;
}

// The names of a block list: u16 count, then entries of name and
// description (each cut to an item's size).
template <typename F>
void ForEachName(uint32_t list, F f) {
    const auto* p = static_cast<const uint8_t*>(FarPtr(list));
    if (p == nullptr) return;
    const uint16_t count = static_cast<uint16_t>(p[0] | (p[1] << 8));
    for (uint16_t i = 0; i < count; ++i) {
        // Entries have a fixed size and start after the two count bytes, so entry i lies at 2 + i
        // * kConnEntryBytes. strnlen keeps a name without a terminator inside its entry. The
        // description is not passed on.
        const char* e = reinterpret_cast<const char*>(p + 2 + static_cast<size_t>(i) * kConnEntryBytes);
        std::string name(e, strnlen(e, kConnEntryBytes));
        if (name.size() > kItemBytes - 1) name.resize(kItemBytes - 1);
        f(name);
    }
}

int16_t ListAdd(DlgFar list, const std::string& internal) {
    char host[kTextBytes] = {};
    // The conversion is limited to an item's 81 bytes, so a row holds at most 80 characters.
    TmbcsToHost(internal.c_str(), host, kItemBytes);
    char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(host) + 1)));
    if (b == nullptr) return kDlgErrMemory;
    std::strcpy(b, host);
    const int16_t r = ListClassProc(list, 0, LB_ADDSTRING, 0, 0, MemFarOf(b));
    MemFreeBlock(b);
    return r;
}

// Hands the selected row to the partner edit as index and text. The index matters as much as the
// text, since the edit tells the back row by its 0. No selection answers 0 and leaves the edit as
// it was.
int16_t PassChoice(DlgFar list) {
    const int16_t current = ListClassProc(list, 0, LB_GETCURSEL, 0, 0, 0);
    if (current < 0) return 0;
    char b[kTextBytes] = {};
    char* far = static_cast<char*>(MemAllocBlock(kTextBytes));
    if (far == nullptr) return kDlgErrMemory;
    far[0] = 0;
    ListClassProc(list, 0, LB_GETTEXT, 0, static_cast<uint16_t>(current), MemFarOf(far));
    // Ends the row's text at an item's size before conversion. The same block then carries the
    // internal-set text to the edit.
    far[kItemBytes - 1] = 0;
    TmbcsFromHost(far, b, sizeof b);
    std::strcpy(far, b);
    int16_t r = 0;
    if (far[0] != 0) {
        if (DlgFar edit = Partner(list)) r = DlgSend(edit, 0, kConnChoose, 0, static_cast<uint16_t>(current), MemFarOf(far));
    }
    MemFreeBlock(far);
    return r;
}

}  // namespace

void ConnServicesSet(const ConnServices& services) { g_services = services; }
const ConnServices& ConnServicesGet() { return g_services; }

int16_t ConnEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgCreated) return Create(o, window, w1, w2, l);
    auto it = g_recs.find(o);
    // Objects without a record, which means not yet created or already closed, behave as plain
    // edits.
    if (it == g_recs.end()) return EditClassProc(o, window, message, w1, w2, l);
    ConnRec& c = it->second;
    switch (message) {
        case kDlgMsgClosed:
            Wipe(&c.userId);
            Wipe(&c.password);
            // The reference c points into the erased record and must not be used after this; the
            // credentials are wiped before it.
            g_recs.erase(it);
            return EditClassProc(o, window, message, w1, w2, l);
        case kDlgMsgCreated2: {
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            // Runs after the base class has handled the message. An error from the listing takes
            // precedence over the base's answer.
            const int16_t e = FirstListing(o);
            return e != 0 ? e : r;
        }
        case kDlgMsgErrorText:
            return AnswerText(o, l);
        case kDlgMsgKeyUnhandled: {
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            // Typing while the name is shown must reach the record, because Step and AnswerText
            // take the name from there and not from the edit.
            if (NameShown(c)) c.name = EditText(o);
            return r;
        }
        case kConnShowStage:
            return ShowStage(o, w2, l);
        case kConnShowOpen:
            c.name.clear();
            EditSet(o, "", -1);
            return 0;
        case kConnChoose: {
            const char* t = static_cast<const char*>(FarPtr(l));
            // Selecting a row only notes it and fills in the text; the step itself waits for
            // kConnContinue.
            return Choose(o, w2, t != nullptr ? t : "", false);
        }
        case kConnNeeds:
            return static_cast<int16_t>(c.flags & (kNeedsUser | kNeedsPassword));
        case kConnNeedsClear:
            c.flags = static_cast<uint8_t>(c.flags & ~(kNeedsUser | kNeedsPassword));
            return 0;
        case kConnUserId: case kConnPassword: {
            const char* t = static_cast<const char*>(FarPtr(l));
            std::string& slot = message == kConnUserId ? c.userId : c.password;
            // Wiped before the new value arrives, so a null text simply clears it. The conversion
            // buffer is overwritten afterwards for the same reason.
            Wipe(&slot);
            if (t != nullptr) {
                char internal[kTextBytes] = {};
                TmbcsFromHost(t, internal, sizeof internal);
                slot = internal;
                std::memset(internal, 0, sizeof internal);
            }
            return 0;
        }
        case kConnContinue:
            return Continue(o);
        case kConnStage:
            return static_cast<int16_t>(c.stage);
        default:
            break;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}

int16_t ConnListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgNotify:
            if (w2 == kNoticeSelection) return PassChoice(o);
            break;
        case kConnShowStage: {
            ListClassProc(o, 0, LB_RESETCONTENT, 0, 0, 0);
            // From stage 1 on, row 0 is the way back and the choices start at row 1; Choose relies
            // on this numbering.
            const bool back = w2 >= 1;
            if (back) {
                const uint16_t id = w2 == 1 ? 231 : w2 == 2 ? 232 : 233;
                const char* fallback = w2 == 1 ? "[Vis drivere]" : w2 == 2 ? "[Vis databaser]" : "[Vis tabeller]";
                char b[kItemBytes] = {};
                HINSTANCE m = ModuleOf(o);
                std::string t = m != 0 && LoadString(m, id, b, kItemBytes) > 0 ? std::string(b) : std::string(fallback);
                char internal[kTextBytes] = {};
                TmbcsFromHost(t.c_str(), internal, sizeof internal);
                if (ListAdd(o, internal) < 0) {
                    ErrReport(kDlgErrMemory);
                    return kDlgErrMemory;
                }
            }
            DlgFar edit = Partner(o);
            // The count is checked first, because indexing a std::map with an unknown key would
            // create a record.
            const bool create = edit != 0 && g_recs.count(edit) != 0 && g_recs[edit].createTable;
            if (w2 == 3) {
                const char* n = static_cast<const char*>(FarPtr(DlgRd32(l, kConnReqName)));
                if (n != nullptr && *n != 0) ListAdd(o, n);
                // 0xFFFF is -1, no selection, so the PassChoice below sends nothing and the edit
                // keeps the name it has just shown.
                ListClassProc(o, 0, LB_SETCURSEL, 0, 0xFFFF, 0);
            } else {
                int added = 0;
                bool failed = false;
                ForEachName(DlgRd32(l, kConnReqChoices), [&](const std::string& name) {
                    // After one failed addition the remaining names are only counted, and the
                    // failure is reported once the walk is over.
                    if (!failed && ListAdd(o, name) < 0) failed = true;
                    ++added;
                });
                if (failed) {
                    ErrReport(kDlgErrMemory);
                    return kDlgErrMemory;
                }
                // Preselects the first real choice: row 1 behind a back row, row 0 at stage 0.
                // When creating a table at stage 2 nothing is selected, which leaves the
                // placeholder in the edit.
                if (added > 0 && !(w2 == 2 && create)) ListClassProc(o, 0, LB_SETCURSEL, 0, back ? 1 : 0, 0);
            }
            DlgStateSet(o, kStateCreated);
            ListClassProc(o, 0, kDlgMsgRefresh, 0, 0, 0);
            return PassChoice(o);
        }
        // Open connections are listed without a back row, so the first name is row 0 and is
        // selected at once.
        case kConnShowOpen: {
            ListClassProc(o, 0, LB_RESETCONTENT, 0, 0, 0);
            int added = 0;
            ForEachName(l, [&](const std::string& name) {
                ListAdd(o, name);
                ++added;
            });
            DlgStateSet(o, kStateCreated);
            if (added > 0) {
                ListClassProc(o, 0, LB_SETCURSEL, 0, 0, 0);
                return PassChoice(o);
            }
            return 0;
        }
        default:
            break;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}

int16_t CredEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    DlgFar page = DlgPageOf(o);
    // Finds the edit that called this page: the page's caller, then the object its word at offset
    // 14 refers to. A zero anywhere along the way gives no caller, and the needs below are then 0.
    DlgFar callAction = page != 0 ? DlgRd32(page, kPageCaller) : 0;
    const uint16_t argument = callAction != 0 ? DlgRd16(callAction, 14) : 0;
    DlgFar caller = argument != 0 ? DlgAt(callAction, argument) : 0;
    const uint32_t behaviour = DlgRd32(o, kObjBehaviour);
    const bool userField = (behaviour & kUserField) != 0;
    const bool masked = (behaviour & kPasswordField) != 0;
    const int16_t needs = caller != 0 ? DlgSend(caller, 0, kConnNeeds, 0, 0, 0) : 0;
    switch (message) {
        case kDlgMsgCreated: {
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            // The field is enabled only if the last step asked for its credential.
            const bool on = userField ? (needs & kNeedsUser) != 0 : (needs & kNeedsPassword) != 0;
            DlgSend(o, 0, kDlgMsgEnable, 0, on ? 1 : 0, 0);
            return r;
        }
        case kDlgMsgRefresh: {
            HWND w = static_cast<HWND>(DlgRd16(o, kObjWindow));
            DlgEditRecord* r = EditRecordOf(o);
            // A masked field with a window does not go to the base refresh, so its text is drawn
            // here as one asterisk per character.
            if (!masked || w == 0 || r == nullptr) return EditClassProc(o, window, message, w1, w2, l);
            if ((DlgStateOf(o) & kStateCreated) != 0) {
                DlgStateClear(o, kStateCreated);
                std::string stars(r->hostLength, '*');
                SetWindowText(w, stars.c_str());
                // The caret may lie before the anchor, so the two are ordered: anchor 5 and caret
                // 2 select 2 to 5.
                const uint16_t lo = std::min(r->anchor, r->caret), hi = std::max(r->anchor, r->caret);
                SendMessage(w, EM_SETSEL, 0, MAKELONG(lo, hi));
            }
            return 0;
        }
        case kDlgMsgKeyUnhandled: {
            HWND w = static_cast<HWND>(DlgRd16(o, kObjWindow));
            if (!masked || w == 0) return EditClassProc(o, window, message, w1, w2, l);
            // Drawing is off while the edit class handles the key, so no typed character shows
            // before the asterisks replace it.
            SendMessage(w, WM_SETREDRAW, FALSE, 0);
            const int16_t r = EditClassProc(o, window, message, w1, w2, l);
            SendMessage(w, WM_SETREDRAW, TRUE, 0);
            DlgStateSet(o, kStateCreated);
            CredEditClassProc(o, window, kDlgMsgRefresh, 0, 0, 0);
            return r;
        }
        case kDlgMsgInitialFocus: {
            // Each field claims the focus only when the other one's credential is not asked for.
            // With both needed, neither claims it.
            const bool claims = userField ? (needs & kNeedsPassword) == 0 : (needs & kNeedsUser) == 0;
            if (!claims) return 0;
            if (l != 0) DlgWr32(l, 0, o);
            return kDlgNotHandled;
        }
        case kConnNeedsClear:
            if (caller != 0) DlgSend(caller, 0, kConnNeedsClear, 0, 0, 0);
            return 0;
        case kConnUserId: case kConnPassword: {
            // Nothing is handed over when the state query answers nonzero or there is no caller,
            // and the field's text is then left as it is.
            if (DlgSend(o, 0, kDlgMsgQueryState, 0, 0, 0) != 0 || caller == 0) return 0;
            DlgEditRecord* r = EditRecordOf(o);
            if (r == nullptr || r->host == nullptr) return 0;
            char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(r->hostLength + 1)));
            if (b == nullptr) return kDlgErrMemory;
            // Copied by length with its own zero, into a block that is wiped as soon as the caller
            // has taken the text.
            std::memcpy(b, r->host, r->hostLength);
            b[r->hostLength] = 0;
            DlgSend(caller, 0, message, 0, 0, MemFarOf(b));
            WipeFree(b, static_cast<uint16_t>(r->hostLength + 1));
            // The field's own copy goes as well: nothing of it stays behind.
            std::memset(r->host, 0, r->hostLength);
            if (r->text != nullptr) std::memset(r->text, 0, r->textLength);
            EditClassProc(o, 0, 771, 0, 0, 1);
            return 0;
        }
        default:
            break;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}
