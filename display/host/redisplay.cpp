/*
 * Carries out the formatting module's redraw requests by setting display flags, requesting tasks
 * and calling into the table from FmtHostCallsGet. The entries of that table may be null, so each
 * is tested before its call and a missing one is skipped. TextListSend differs in that it also
 * hands over memory: the receiver gets a block of its own to keep.
 */
#include "display/host/redisplay.h"

#include <cstdlib>
#include <cstring>

#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "display/display.h"
#include "display/host/hoststate.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/services/paneview.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"

namespace {

// Error of a text list that found no memory for its block.
constexpr ErrCode kTextListNoMemory = 9605;

}  // namespace

void DisplayRedrawLater() {
    DisplayStateLive().viewFlags |= kVfRedrawWhole;
    TaskRequest(kTaskScreenUpdate);
}

int FmtRedisplayAll() {
    DisplayRedrawLater();
    if (FmtHostCallsGet().extentsLater != nullptr) FmtHostCallsGet().extentsLater();
    if (FmtHostCallsGet().extentsNow != nullptr) FmtHostCallsGet().extentsNow();
    PromptRefreshMarkByte() = 255;
    if (FmtHostCallsGet().drawObjRefreshSheets != nullptr) FmtHostCallsGet().drawObjRefreshSheets(1);
    if (FmtHostCallsGet().drawLayerRefreshCurrent != nullptr) FmtHostCallsGet().drawLayerRefreshCurrent(1);
    return 0;
}

void FileLinksRefresh() {
    if (FmtHostCallsGet().drawObjRefreshLinks == nullptr) return;
    // The active pane has to be selected before its geometry is read for the sheet. When that
    // sheet belongs to no file, control falls through to the current file below.
    if (WindowCurrent() != nullptr) {
        PaneGeometrySelectActive();
        FileId file = FileOfSheet(PaneGeometryCurrent().sheet);
        if (file >= 0) {
            FmtHostCallsGet().drawObjRefreshLinks(3, file, FileGetPath(file));
            return;
        }
    }
    FmtHostCallsGet().drawObjRefreshLinks(3, FileCurrent(), nullptr);
}

int ScreenClearAll() {
    if (FmtHostCallsGet().screenSelect != nullptr) FmtHostCallsGet().screenSelect();
    if (FmtHostCallsGet().screenRectangle != nullptr) FmtHostCallsGet().screenRectangle(0, 0, 4095, 4095, 1);
    return 0;
}

int TextListSend(const FmtTextListRequest& request) {
    if (request.texts == nullptr) return 0;
    // The list must end, with its empty text, inside what may be read.
    uint32_t used = 0;
    for (;;) {
        // For "ab", "c" and the empty text, used goes 3, 5, 6 and the loop ends. If only 5 bytes
        // may be read, the list has no end and 0 is returned before anything is allocated.
        const void* end = std::memchr(request.texts + used, 0, request.bytes - used);
        if (end == nullptr) return 0;
        uint32_t length = static_cast<uint32_t>(static_cast<const char*>(end) - (request.texts + used));
        used += length + 1;
        if (length == 0) break;
        if (used >= request.bytes) return 0;
    }
    char* block = static_cast<char*>(std::malloc(used));
    if (block == nullptr) {
        PanelErrorPost(kTextListNoMemory);
        TaskRequest(kTaskScreenUpdate);
        return 0;
    }
    std::memcpy(block, request.texts, used);
    // Kind 0 goes to the first receiver and every other kind to the second.
    auto receiver = request.kind == 0 ? FmtHostCallsGet().textListFirst : FmtHostCallsGet().textListSecond;
    int result = 0;
    if (receiver != nullptr) {
        // The block now belongs to the receiver and is not freed here; without a receiver it is
        // freed at once.
        result = receiver(block, used);
    } else {
        std::free(block);
    }
    CursorSetKind(65);
    CursorSetKind(129);
    TaskRequestUnlessMacro(kTaskPrompt);
    return result;
}

uint16_t CursorSetShapeBusy() {
    // The old flags are read before the busy bit is set, so the answer shows the state from before
    // the call. A previous cursor of 0x41 with flags 2 gives 0x4102.
    uint8_t old = FmtLink().busy;
    int bit = FmtBusyBitSet(1);
    uint16_t previous = CursorSetKind(0);
    FmtBusyBitSet(bit);
    return static_cast<uint16_t>((previous & 0xFF) << 8 | old);
}
