#include "exchange/clip/clip.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "exchange/clip/cliptext.h"
#include "exchange/clip/paste.h"
#include "frame/frame.h"
#include "frame/modes/engine.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

constexpr ResTextId kTextFormatText = 9984;   // the name of the text format
// The marker format: its data is the serial of the copy that put the text,
// so a paste knows the text is the program's own.
constexpr const char* kMarkerFormatName = "CalcoraCellSource";

enum class Kind { Copy, Paste, Clear, CopyFile, PasteFile };

struct Request {
    Kind kind = Kind::Copy;
    RangeRecord range{};
    uint16_t parts = 0;
    uint16_t operation = 0;
    bool selectionGiven = false;
    std::string file;
};

struct OwnCopy {
    int mode = 0;   // 0 none, 1 copy, 2 cut
    RangeRecord range{};
    int file = -1;
    uint32_t serial = 0;
    uint64_t fingerprint = 0;
};

struct ClipState {
    std::deque<Request> queue;
    OwnCopy own;
    uint32_t serial = 0;
    ErrCode lastError = 0;
    UINT retryTimer = 0;
};
ClipState g;

constexpr UINT kRetryMilliseconds = 110;

void RetryLater(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    g.retryTimer = 0;
    TaskRequest(kTaskClipFormats);
}

UINT MarkerFormat() { return RegisterClipboardFormat(kMarkerFormatName); }

RangeRecord Ordered(const RangeRecord& r) {
    RangeRecord n = r;
    RangeRecordNormalize(&n);
    return n;
}

bool Locked(const RangeRecord& r) {
    int file = FileOfSheet(AddrSheet(r.start));
    return file >= 0 && FileIsLocked(static_cast<FileId>(file));
}

// The serial of the marker on the clipboard, 0 when there is none.
uint32_t MarkerOnClipboard() {
    uint32_t serial = 0;
    if (!OpenClipboard(0)) return 0;
    if (HANDLE h = GetClipboardData(MarkerFormat())) {
        if (const auto* p = static_cast<const uint8_t*>(GlobalLock(h))) {
            serial = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return serial;
}

bool TextOnClipboard() { return IsClipboardFormatAvailable(CF_TEXT) != 0; }

HGLOBAL BlockOf(const void* data, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(n));
    if (h == 0) return 0;
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return 0;
    }
    std::memcpy(p, data, n);
    GlobalUnlock(h);
    return h;
}

// The clipboard gets the text and the marker of a new own copy.
ErrCode ClipboardPut(const std::string& text, uint32_t serial) {
    HGLOBAL textBlock = BlockOf(text.c_str(), text.size() + 1);
    const uint8_t marker[4] = {static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                               static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24)};
    HGLOBAL markerBlock = BlockOf(marker, sizeof marker);
    if (textBlock == 0 || markerBlock == 0 || !OpenClipboard(0)) {
        if (textBlock) GlobalFree(textBlock);
        if (markerBlock) GlobalFree(markerBlock);
        return textBlock == 0 || markerBlock == 0 ? kErrMemFull : kErrClipboardBusy;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_TEXT, textBlock) != 0;
    ok = SetClipboardData(MarkerFormat(), markerBlock) != 0 && ok;
    CloseClipboard();
    return ok ? kErrOk : kErrClipboardBusy;
}

bool ClipboardText(std::string* out) {
    if (!OpenClipboard(0)) return false;
    bool got = false;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            out->assign(p);
            got = true;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return got;
}

// ---- running the requests ------------------------------------------------------------

ErrCode RunCopy(const Request& q) {
    RangeRecord source = ClipCopyRangeTrim(Ordered(q.range));
    std::string text;
    if (ErrCode e = ClipRangeText(source, &text)) return e;
    uint32_t serial = ++g.serial;
    if (ErrCode e = ClipboardPut(text, serial)) return e;
    g.own = OwnCopy{(q.parts & kClipPartCut) != 0 ? 2 : 1, source, FileOfSheet(AddrSheet(source.start)), serial,
                    ClipRangeFingerprint(source)};
    return kErrOk;
}

ErrCode RunPaste(const Request& q) {
    RangeRecord dest = Ordered(q.range);
    if (ClipOwnCopyLive()) {
        if (g.own.mode == 2) {
            RangeRecord moved;
            ErrCode e = ClipMoveCells(g.own.range, dest, q.parts, &moved);
            if (e == kErrOk) {
                // What was cut now stands at its new place: a further paste
                // copies it from there.
                g.own.mode = 1;
                g.own.range = moved;
                g.own.fingerprint = ClipRangeFingerprint(moved);
            }
            return e;
        }
        return ClipCopyCells(g.own.range, dest, q.parts, q.selectionGiven);
    }
    std::string text;
    if (!ClipboardText(&text)) return kErrClipEmpty;
    return ClipPasteText(text, dest, q.parts, q.selectionGiven);
}

ErrCode Run(const Request& q) {
    switch (q.kind) {
    case Kind::Copy: return RunCopy(q);
    case Kind::Paste: return RunPaste(q);
    case Kind::Clear: return ClipClearRange(Ordered(q.range), q.operation);
    case Kind::CopyFile: return ClipRangeToFile(ClipCopyRangeTrim(Ordered(q.range)), q.file);
    case Kind::PasteFile: return ClipFileToRange(q.file, Ordered(q.range), q.parts, q.selectionGiven);
    }
    return kErrOk;
}

// The destination a paste of the own copy or the clipboard text will fill,
// for the checks made when it is queued.
ErrCode PasteExtent(const RangeRecord& target, bool selectionGiven, RangeRecord* block) {
    int rows = 1, columns = 1, sheets = 1;
    if (ClipOwnCopyLive()) {
        RangeRecord s = g.own.range;
        rows = AddrRow(s.end) - AddrRow(s.start) + 1;
        columns = AddrColumn(s.end) - AddrColumn(s.start) + 1;
        sheets = AddrSheet(s.end) - AddrSheet(s.start) + 1;
    } else {
        std::string text;
        if (ClipboardText(&text)) ClipTextExtent(text, &rows, &columns, &sheets);
    }
    return ClipPasteBlock(Ordered(target), rows, columns, sheets, selectionGiven, block);
}

}  // namespace

bool ClipOwnCopyLive() {
    if (g.own.mode == 0 || g.own.serial == 0) return false;
    if (FileOfSheet(AddrSheet(g.own.range.start)) != g.own.file) return false;
    if (MarkerOnClipboard() != g.own.serial) return false;
    return ClipRangeFingerprint(g.own.range) == g.own.fingerprint;
}

uint16_t LinkTargetCaps(const RangeRecord* target) {
    uint16_t caps = kCapCut | kCapCopy | kCapClear;
    if (target == nullptr) {
        RangeRecord r;
        // Several ranges cannot go on the clipboard as one block.
        if (SelListCount() > 1) caps = kCapClear;
        if (SelListCurrent(&r, true) == 0) r = RangeMake(CellPointerGet(), CellPointerGet());
        if (r.start == kAddrNone) return 0;
    }
    bool own = ClipOwnCopyLive();
    if (own || TextOnClipboard()) caps |= kCapPaste | (own ? kCapPasteSpecialCells : kCapPasteSpecialText);
    return caps;
}

uint16_t LinkSelectionCaps() { return LinkTargetCaps(nullptr); }

ErrCode ClipTransferQueue(const RangeRecord& target, uint16_t mode, uint16_t parts, uint16_t,
                          int selectionGiven, const char* format, int) {
    if (target.start == kAddrNone) return kErrNotARange;
    bool fileForm = mode == kClipModeCopyFile || mode == kClipModePasteFile;
    if (format != nullptr && *format != 0 && !fileForm &&
        TmbcsCompareNoCase(format, ResTextById(kTextFormatText)) != 0) {
        return kErrClipFormatUnknown;
    }
    Request q;
    q.range = Ordered(target);
    q.parts = parts;
    q.selectionGiven = selectionGiven != 0;
    if (fileForm) {
        if (format == nullptr || TmbcsCompareNoCase(format, ResTextById(kTextClipFileFormat)) != 0) {
            return kErrClipFormatUnknown;
        }
        q.file = ClipTransferFileName();
        if (q.file.empty()) return kErrFileBadPath;
    }
    switch (mode) {
    case kClipModeCopy:
        q.kind = Kind::Copy;
        if ((parts & kClipPartCut) != 0) {
            if (ErrCode e = RangeCheckProtected(q.range)) return e;
        }
        break;
    case kClipModeCopyFile:
        q.kind = Kind::CopyFile;
        break;
    case kClipModePaste:
    case kClipModePasteFile: {
        q.kind = mode == kClipModePaste ? Kind::Paste : Kind::PasteFile;
        if ((parts & kClipPartObjects) != 0 && Locked(q.range)) return kErrFileSealed;
        if (mode == kClipModePaste && !ClipOwnCopyLive() && !TextOnClipboard()) return kErrClipEmpty;
        if (mode == kClipModePaste) {
            RangeRecord block;
            if (ErrCode e = PasteExtent(q.range, q.selectionGiven, &block)) return e;
            if ((parts & kClipPartContents) != 0) {
                if (ErrCode e = RangeCheckProtected(block)) return e;
            }
        }
        break;
    }
    default:
        return kErrClipCopyRefused;   // charts and drawn objects have no copy yet
    }
    g.queue.push_back(std::move(q));
    TaskRequest(kTaskClipFormats);
    return kErrOk;
}

ErrCode ClipRequestQueue(const RangeRecord& range, uint16_t operation, uint16_t, uint16_t) {
    if (range.start == kAddrNone) return kErrNotARange;
    RangeRecord r = Ordered(range);
    if ((operation & kClearNothing) != 0) return kErrOk;
    if ((operation & kClearContents) != 0) {
        if (ErrCode e = RangeCheckProtected(r)) return e;
    }
    if ((operation & kClearFormats) != 0 && Locked(r)) return kErrFileSealed;
    Request q;
    q.kind = Kind::Clear;
    q.range = r;
    q.operation = operation;
    g.queue.push_back(std::move(q));
    TaskRequest(kTaskClipFormats);
    return kErrOk;
}

void ClipQueueRun() {
    g.lastError = kErrOk;
    // A request runs after the screen was brought up to date for the key
    // that queued it: the screen follows once more. With manual
    // recalculation nothing else would ask, and a cleared cell would still
    // show its value.
    struct ScreenFollows {
        bool ran = false;
        ~ScreenFollows() {
            if (ran) TaskRequest(kTaskScreenUpdate);
        }
    } screen;
    while (!g.queue.empty()) {
        // Never in the middle of an entry, a prompt or a menu: the task is
        // asked for again a little later, until the interaction is back at
        // its base.
        if (EditLevelIsBase() == 0) {
            if (g.retryTimer == 0) g.retryTimer = SetTimer(0, 0, kRetryMilliseconds, RetryLater);
            return;
        }
        Request q = std::move(g.queue.front());
        g.queue.pop_front();
        screen.ran = true;
        ErrCode e = Run(q);
        if (e != kErrOk) {
            // The requests behind a failed one were made on its account.
            g.queue.clear();
            g.lastError = e;
            ModePendingErrorSet(e);
            TaskRequestPrompt();
            return;
        }
    }
}

bool ClipQueueEmpty() { return g.queue.empty(); }
ErrCode ClipLastRunError() { return g.lastError; }

void ClipSourceFileClosed(int file) {
    // The text on the clipboard outlives the file; the cells do not.
    if (file == -1 || file == g.own.file) g.own = OwnCopy{};
}

void ClipReset() {
    if (g.retryTimer != 0) KillTimer(0, g.retryTimer);
    g.retryTimer = 0;
    g.queue.clear();
    g.own = OwnCopy{};
    g.lastError = kErrOk;
    ClipTransferFileSet(nullptr);
}
