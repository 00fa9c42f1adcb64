// Data exchange (clipboard, DDE, OLE): what start-up, the scheduler, the
// frame and the shut-down ladder need. The clipboard carries cells (see
// exchange/clip/clip.h); OLE starts without servers and no link or
// conversation exists yet.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

constexpr ResTextId kTextClipFormat1 = 1804;
constexpr ResTextId kTextClipFormat2 = 1805;

// Clipboard start: the format names (texts 1804 and 1805, at most 8 bytes).
ErrCode ClipStart();
const char* ClipFormatName(int which);   // 0 or 1
// Task 3: the queued clipboard transfers and clears.
void ClipFormatTask();
void ClipRenderFormat(UINT format);
void DdeSettingsMessage(WPARAM wParam, LPARAM lParam);
// OLE 1 server registration and OLE 2 start; 0 on failure.
int OleStart(uint16_t flags);
// The ends of the normal exit.
void DragDropRevokeAll();
void OleDocClose(void* record, int how);
void DdeEndAll(int how);
// Releases what data exchange holds for a file (-1: the current one).
void XchgFileClose(int file);
// A deferred notification for the clock to deliver.
int DeferredNotifyPending();
void DeferredNotifyDeliver();
// Format ids: (bit + 1) x 2048 from a 16-bit mask; 0 when all are taken.
uint16_t FormatIdAlloc();
uint16_t* FormatIdMask();
// Help (shell service 109) for a help request record (a HelpRequest, see
// exchange/shell/help.h): the help engine's answer. Each request is noted.
intptr_t HelpService(const void* record);
uint32_t HelpServiceCalls();
const void* HelpServiceLastRecord();
void ExchangeReset();
