// The exchange request queue. Clipboard and (later) DDE work is never done
// where it is asked for: a command appends a request here and asks for
// task 3, whose routine runs the requests one by one when the edit line is
// at its base, so an exchange never cuts into a half-typed entry, a prompt
// or a dialog. Each kind has one handler in the table below; a handler's
// error is reported once through the prompt task, and the requests queued
// behind a failed one stay for the next turn of the task.
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"

enum XchgKind : uint16_t {
    kXchgPrepare = 0,        // prepare a target range (clear, remove what a cut took)
    kXchgDeferredError = 1,  // report the request's error word
    kXchgCopy = 2,
    kXchgPaste = 3,
    kXchgPoke = 4,
    kXchgServer5 = 5,
    kXchgServer6 = 6,
    kXchgCopyFile = 7,       // the file forms of copy and paste
    kXchgPasteFile = 8,
    kXchgLinkData = 9,
    kXchgServer10 = 10,
    kXchgLinkUpdate = 11,
    kXchgServer12 = 12,
    kXchgLinkDelete = 13,
    kXchgKindCount = 14,
};

// One queued request. The clipboard kinds use the range and the flag words;
// the strings belong to the request and go with it.
struct XchgRequest {
    XchgRequest* next = nullptr;
    uint16_t kind = 0;
    std::string strings[3];
    RangeRecord range{};
    uint32_t rangeNode = 0;    // far address of a reference node that replaces the range
    std::string format;        // format name or link text
    uint16_t formatId = 0;
    uint16_t explicitRange = 0;
    uint16_t cutFlags = 0;
    uint16_t pasteFlags = 0;
    uint16_t objectKind = 0;
    uint32_t chunkMask = 0;
    uint16_t error = 0;
    uint16_t copyType = 0;     // 1 copy, 2 cut
    // The payload of the clipboard requests of this program that the
    // record above has no word for.
    uint16_t parts = 0;
    uint16_t operation = 0;
    std::string file;
};

using XchgHandler = ErrCode (*)(XchgRequest& request);

// A new zero-filled request at the end of the queue (null when memory is
// short: the caller answers 9218). The caller fills it and asks for task 3.
XchgRequest* XchgRequestAdd();
// Unlinks the first request and frees it with its strings.
void XchgRequestDiscard();
XchgRequest* XchgQueueFirst();
bool XchgQueueIsEmpty();
// Task 3: runs the requests in order (see above).
void XchgQueueRun();
// The handler of a kind; a kind whose subsystem is not there answers that
// it is not available.
void XchgHandlerSet(uint16_t kind, XchgHandler handler);
// The error of the last request that failed in the last run (0 when none).
ErrCode XchgLastRunError();
// Empties the queue and the table's own state (a new session, tests).
void XchgQueueReset();
