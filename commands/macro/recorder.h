// The macro recorder: while recording is on, what the user does is written
// as macro text into the transcript, one line per action. Dialogs and menu
// commands record whole lines through a small format language; the edit
// line records typed keys; selections are recorded as the selection
// command. Consecutive recordings of the same action merge into one line,
// so ten arrow presses or ten selection changes leave one line.
//
// Format directives: %m command id (its keyword; marks the line as that
// command's), %i and %c a resource text (%c is also the line's identity for
// merging), %d a decimal, %s a text, %q a null-terminated list of texts
// each quoted and joined by ';', %r a range, %R a range that names its
// sheet even on the base's own. Arguments are passed as int for %m %i %c
// %d, const char* for %s, const char* const* for %q and const RangeRecord*
// for %r and %R. A %s or %q text always stays one argument:
// its quotes are doubled, and a %s text outside quotes that holds a quote,
// brace or separator is quoted, so that a name can never start a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kRecorderOff = 0x0001;
constexpr uint16_t kRecorderSuspended = 0x0002;
constexpr uint16_t kRecorderClosed = 0x0004;
constexpr uint16_t kRecorderErrorBox = 0x0008;

constexpr int kRecordNoMemory = -1;
constexpr int kRecordFormatError = -45;
constexpr size_t kTranscriptLimit = 8192;
constexpr size_t kTranscriptTrimAt = 2048;

// The transcript's text and the merge state the recorder keeps in it.
struct TranscriptState {
    std::string text;
    int32_t pendingInsert = -1;
    uint32_t lastLineStart = 0;
    uint32_t endPosition = 0;
    int32_t groupStart = -1;
    uint32_t lastKey = 0;
    uint16_t repeat = 0;
    uint16_t lastCommand = 0;
    int32_t lastIdentity = -1;
    uint16_t lineFlags = 0;
    const char* lastFormat = nullptr;
    // The last appended item (with the line end put before it) and the line
    // flags it replaced, so that a merge can take it back.
    uint32_t lastItemStart = 0;
    uint16_t lineFlagsBefore = 0;
};

// The transcript state, created on first need (the transcript window keeps it).
TranscriptState& Transcript();
bool TranscriptExists();
void TranscriptCreate();
void TranscriptDestroy();

uint16_t MacroRecordSuspended();
bool RecorderActive();
void RecorderSwitchOn();
void RecorderSwitchOff();
void RecorderSuspend();
void RecorderResume();
void RecorderClose();
void RecorderReset();            // the merge state
void RecorderRelativeSet(bool on);

int MacroRecordLine(const char* format, int merge, ...);
// Formats into a growable block (first 1024 bytes; two zero bytes follow
// the text). *block may be null at first; the caller frees it with free().
int MacroTextFormat(const char* format, char** block, size_t* used, size_t* capacity, ...);
void MacroRecordSelection(const RangeRecord& selection, CellAddr pointer);
// The cell pointer sent from one cell to another (Gå til): the cell with
// its sheet, since a bare cell would play back on whatever sheet is
// current, or the move when recording is relative.
void MacroRecordGoto(CellAddr from, CellAddr to);
// Typed keys (internal-set text of key codes); flag 1 starts a new line.
void RecordKeys(int flag, const char* keys);
void RecordTypedEntryBegins();
void RecordCountedCommand(uint16_t id, uint16_t count, int merge);
void RecordAddinLine(uint16_t id, const char* text, int merge);
// Macro text of the user interface: appended as pending lines (a sequence
// of zero-terminated lines ended by an empty one unless lineFlag). Without
// a text, lineFlag 1 says the recording command is complete (its lines are
// kept); otherwise, with insert 0 or no text, the pending text is taken back.
void TranscriptInsertText(int lineFlag, int insert, const char* text);
void TranscriptPendingEnd();
void TranscriptAppendLine(const char* text);
int TranscriptAppend(uint16_t kind, const char* text);
void TranscriptTrim(size_t incoming);

// Who shows the transcript (the transcript window): told after every
// change of the text. Null: nobody.
using TranscriptViewFn = void (*)();
void TranscriptViewSet(TranscriptViewFn view);
void TranscriptChanged();

// The previous cell-pointer position relative selections are measured
// from (the application core remembers it; the display sets it).
void RecorderPreviousPointerSet(CellAddr a);
void RecorderResetAll();
