/*
 * Carries out the user's edits on the transcript's text and keeps the recorder's stored byte
 * offsets in step with them. The text belongs to the recorder's state; only the selection and two
 * flags are held here. Commands that change the selected text go through one replace step, which
 * edits, moves the offsets, drops the merge state and then tells the view. Playing back and
 * handing lines to a macro button share one conversion from selected text to zero-terminated
 * lines. The selection must be set before a command that works on it.
 */
#include "commands/macro/transcript.h"

#include <cstdlib>
#include <cstring>

#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "core/app/mainloop.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

// Its selection counts bytes in the transcript text. Shift does not move it, so code that changes
// the text must place it itself.
TranscriptWindow g_window;

// The recorder's positions after an edit that replaced [from, to) by
// `length` bytes.
void Shift(uint32_t from, uint32_t to, uint32_t length) {
    // Replacing [10, 20) by 4 bytes sends position 25 to 19, position 15 to 10, and leaves 10
    // alone. For a pure insertion from equals to, and a position exactly there moves behind the
    // new bytes.
    TranscriptState& t = Transcript();
    auto move = [&](uint32_t v) -> uint32_t {
        if (v >= to) return v - (to - from) + length;
        if (v > from) return from;
        return v;
    };
    t.endPosition = move(t.endPosition);
    t.lastLineStart = move(t.lastLineStart);
    t.lastItemStart = move(t.lastItemStart);
    // A negative value means no position; the test keeps -1 from being cast to a huge offset and
    // moved.
    if (t.groupStart >= 0) t.groupStart = static_cast<int32_t>(move(static_cast<uint32_t>(t.groupStart)));
    if (t.pendingInsert >= 0) t.pendingInsert = static_cast<int32_t>(move(static_cast<uint32_t>(t.pendingInsert)));
    if (t.endPosition > t.text.size()) t.endPosition = static_cast<uint32_t>(t.text.size());
}

void Replace(uint32_t from, uint32_t to, const std::string& text) {
    TranscriptState& t = Transcript();
    // The text changes before Shift runs, because Shift limits endPosition to the new size.
    t.text.replace(from, to - from, text);
    Shift(from, to, static_cast<uint32_t>(text.size()));
    RecorderReset();
    g_window.selectionStart = g_window.selectionEnd = from + static_cast<uint32_t>(text.size());
    TranscriptChanged();
}

std::string Selected() {
    const std::string& text = Transcript().text;
    // The stored offsets can lie past a text that has since become shorter: with 10 bytes left,
    // 8..15 yields bytes 8 to 9 and 12..15 yields nothing.
    uint32_t end = g_window.selectionEnd < text.size() ? g_window.selectionEnd : static_cast<uint32_t>(text.size());
    uint32_t start = g_window.selectionStart < end ? g_window.selectionStart : end;
    return text.substr(start, end - start);
}

int ClipboardPut(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
    if (h == 0) return kErrClipboard;
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    if (!OpenClipboard(AppFrameWindow())) {
        // The block is still ours until SetClipboardData accepts it; after that the system owns it
        // and it must not be freed here.
        GlobalFree(h);
        return kErrClipboard;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_TEXT, h) != 0;
    CloseClipboard();
    return ok ? 0 : kErrClipboard;
}

int ClipboardGet(std::string* out) {
    if (!OpenClipboard(AppFrameWindow())) return kErrClipboard;
    HANDLE h = GetClipboardData(CF_TEXT);
    const char* p = h != 0 ? static_cast<const char*>(GlobalLock(h)) : nullptr;
    if (p != nullptr) {
        // The handle stays the clipboard's property, so the text is copied out before closing and
        // the handle is not freed. Without text, *out is left untouched.
        out->assign(p);
        GlobalUnlock(h);
    }
    CloseClipboard();
    return p != nullptr ? 0 : kErrClipboard;
}

}  // namespace

TranscriptWindow& TranscriptWindowRecord() { return g_window; }

void TranscriptSelect(uint32_t start, uint32_t end) {
    // Accepts the ends in either order; the paste command's unsigned subtraction relies on start
    // <= end.
    g_window.selectionStart = start < end ? start : end;
    g_window.selectionEnd = start < end ? end : start;
}

std::string TranscriptSelectedLines() {
    std::string selected = Selected();
    std::string lines;
    size_t at = 0;
    // "{NED}\r\n{OPP}" becomes "{NED}", zero, "{OPP}", zero, zero. An empty selection leaves just
    // the single closing zero.
    while (at < selected.size()) {
        size_t end = selected.find('\n', at);
        if (end == std::string::npos) end = selected.size();
        std::string line = selected.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 512) line.resize(512);
        lines += line;
        lines.push_back(0);
        at = end + 1;
    }
    lines.push_back(0);
    // Only a pending button request turns recording back on, and clearing the flag makes that
    // happen once per request.
    if (g_window.textRequested != 0) {
        g_window.textRequested = 0;
        RecorderSwitchOn();
    }
    return lines;
}

int TranscriptCommand(uint16_t command) {
    TranscriptState& t = Transcript();
    switch (command) {
    case kTranscriptCut:
    case kTranscriptCopy: {
        // Cut removes the text only after the copy has succeeded, so a clipboard error loses
        // nothing.
        int rc = ClipboardPut(Selected());
        if (rc != 0 || command == kTranscriptCopy) return rc;
        Replace(g_window.selectionStart, g_window.selectionEnd, "");
        return 0;
    }
    case kTranscriptPaste: {
        std::string text;
        int rc = ClipboardGet(&text);
        if (rc != 0) return rc;
        uint32_t cut = g_window.selectionEnd - g_window.selectionStart;
        // The replaced selection does not count: 8000 bytes with 100 selected and 300 pasted gives
        // 8200, over the limit of 8192, so older text is trimmed first.
        if (t.text.size() - cut + text.size() > kTranscriptLimit) {
            size_t before = t.text.size();
            TranscriptTrim(kTranscriptLimit);
            uint32_t lost = static_cast<uint32_t>(before - t.text.size());
            // Trimming moved the remaining text forward, so the selection follows: with 2048 bytes
            // lost, 3000..3010 becomes 952..962, and an offset inside the lost part becomes 0.
            g_window.selectionStart = g_window.selectionStart > lost ? g_window.selectionStart - lost : 0;
            g_window.selectionEnd = g_window.selectionEnd > lost ? g_window.selectionEnd - lost : 0;
        }
        Replace(g_window.selectionStart, g_window.selectionEnd, text);
        return 0;
    }
    case kTranscriptClear:
        Replace(g_window.selectionStart, g_window.selectionEnd, "");
        return 0;
    case kTranscriptClearAll:
        t.text.clear();
        t.endPosition = 0;
        t.lastLineStart = 0;
        t.lastItemStart = 0;
        t.pendingInsert = -1;
        RecorderReset();
        g_window.selectionStart = g_window.selectionEnd = 0;
        TranscriptChanged();
        return 0;
    case kTranscriptMinimizeToggle:
        g_window.minimizeWhilePlaying ^= 1;
        return 0;
    case kTranscriptPlayBack: {
        if (g_window.selectionStart == g_window.selectionEnd) return 0;
        std::string lines = TranscriptSelectedLines();
        char* block = static_cast<char*>(std::malloc(lines.size()));
        if (block == nullptr) return -1;
        // Copied by size, since the zero bytes between the lines would stop a string copy at the
        // first line.
        std::memcpy(block, lines.data(), lines.size());
        // The lines work on the sheet: its window takes the keys they play.
        if (HWND frame = AppFrameWindow(); frame != 0 && GetActiveWindow() != frame) SetActiveWindow(frame);
        MacroRunText(block, 1, nullptr, nullptr);
        MacroPlay();
        return 0;
    }
    case kTranscriptMakeButton:
        // Recording stays off until TranscriptSelectedLines answers the request.
        RecorderSwitchOff();
        g_window.textRequested = 1;
        return 0;
    default:
        return 0;
    }
}

void TranscriptFocus(int gaining) {
    if (gaining != 0) {
        RecorderSuspend();
        return;
    }
    RecorderReset();
    // The edited text may have any length by now, so the end position is set afresh before
    // recording resumes. The caller must have stored the edited text already.
    Transcript().endPosition = static_cast<uint32_t>(Transcript().text.size());
    RecorderResume();
}

void TranscriptEnterAt(uint32_t caret) {
    TranscriptState& t = Transcript();
    if (caret > t.text.size()) caret = static_cast<uint32_t>(t.text.size());
    t.text.insert(caret, "\r\n");
    Shift(caret, caret, 2);
    RecorderReset();
}

void TranscriptWindowReset() { g_window = TranscriptWindow{}; }
