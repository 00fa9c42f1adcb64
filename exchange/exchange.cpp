// Data exchange entry points.
#include "exchange/exchange.h"

#include "core/app/restext.h"
#include "exchange/clip/clip.h"
#include "exchange/clipformats.h"
#include "exchange/shell/help.h"
#include "exchange/shell/registry.h"

namespace {

char g_formatNames[2][9] = {};
// Bit n set means the id (n + 1) x 2048 is taken.
uint16_t g_formatMask = 0;
uint32_t g_helpCalls = 0;
const void* g_helpRecord = nullptr;

}  // namespace

ErrCode ClipStart() {
    ResTextCopy(kTextClipFormat1, g_formatNames[0], sizeof g_formatNames[0]);
    ResTextCopy(kTextClipFormat2, g_formatNames[1], sizeof g_formatNames[1]);
    return ClipFormatsStart();
}

// Any index but 0 or 1 gets an empty text, so the result is never null. The pointer leads into the
// static buffer that ClipStart fills and ExchangeReset empties.
const char* ClipFormatName(int which) { return which == 0 || which == 1 ? g_formatNames[which] : ""; }

void ClipFormatTask() { ClipQueueRun(); }
void ClipRenderFormat(UINT format) { ClipRenderDelayed(format); }
void DdeSettingsMessage(WPARAM, LPARAM) {}
int OleStart(uint16_t) { return 1; }
void DragDropRevokeAll() {}
void OleDocClose(void*, int) {}
void DdeEndAll(int) {}
void XchgFileClose(int file) { ClipSourceFileClosed(file); }
int DeferredNotifyPending() { return 0; }
void DeferredNotifyDeliver() {}

// Takes the lowest clear bit: with mask 0x0003 bits 0 and 1 are gone, so bit 2 is set and the id
// is 3 x 2048 = 6144. The highest, from bit 15, is 32768 and still fits 16 bits.
uint16_t FormatIdAlloc() {
    for (int bit = 0; bit < 16; ++bit) {
        if ((g_formatMask & (1u << bit)) == 0) {
            g_formatMask = static_cast<uint16_t>(g_formatMask | (1u << bit));
            return static_cast<uint16_t>((bit + 1) * 2048);
        }
    }
    return 0;
}

uint16_t* FormatIdMask() { return &g_formatMask; }

// Notes the pointer and not a copy, so HelpServiceLastRecord can be read through only while the
// caller's record lives.
intptr_t HelpService(const void* record) {
    ++g_helpCalls;
    g_helpRecord = record;
    return HelpCall(static_cast<const HelpRequest*>(record));
}

uint32_t HelpServiceCalls() { return g_helpCalls; }
const void* HelpServiceLastRecord() { return g_helpRecord; }

void ExchangeReset() {
    ClipReset();
    ClipFormatsReset();
    g_helpCalls = 0;
    g_helpRecord = nullptr;
    HelpReset();
    RegClassReset();
    g_formatNames[0][0] = 0;
    g_formatNames[1][0] = 0;
    g_formatMask = 0;
}
