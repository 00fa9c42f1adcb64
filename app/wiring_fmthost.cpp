// The wiring of the formatting module's host services: the answers of its
// prompts are released by the prompt layer that gave them, the host service
// table carries the entry that the module's shutdown calls, and the host's
// calls reach the classic menus, the drawing device, the format layer and
// the commands' text runs.
#include "app/wiring_parts.h"

#include <cstdlib>

#include "commands/glue/textmacro.h"
#include "display/classic/commands.h"
#include "display/classic/glue.h"
#include "display/classic/menus.h"
#include "display/device/device.h"
#include "display/host/calls.h"
#include "display/host/fmtkeys.h"
#include "display/host/redisplay.h"
#include "display/layer/layerlink.h"
#include "display/host/hoststate.h"
#include "frame/keys/hooks.h"
#include "frame/modes/addinprompt.h"

namespace wiring {

namespace {

void FmtHostServicesInstall() {
    // 1151: nothing to do at the module's shutdown; 0.
    HostServiceInstall(1151, [](const uint16_t*) -> uint32_t { return 0; }, 0);
}

// A text list runs as a command sequence: the first kind through the
// sheet glue, any other through the program's own. A run takes the block
// over; one refused at full depth leaves it here, so it is released here.
int TextListSheetGlue(char* block, uint32_t) {
    bool full = GuiSheetGlueDepth() >= kTextMacroDepth;
    GuiSheetGlueRun(block);
    if (full) std::free(block);
    return 0;
}
int TextListUserGlue(char* block, uint32_t) {
    bool full = MacroRunTextDepth() >= kTextMacroDepth;
    MacroRunText(block, 0, nullptr, nullptr);
    if (full) std::free(block);
    return 0;
}

void FmtHostCallsInstall() {
    FmtHostCalls& c = FmtHostCallsGet();
    c.classicMenuNesting = [] { return static_cast<int>(MenuRunner().nesting); };
    c.menuLinesDraw = MenuLinesDraw;
    c.classicMainMenuRun = [] { return static_cast<int>(ClassicMainMenuRun()); };
    c.viewUpdatesCatchUp = ViewUpdatesCatchUp;
    // The display's device start fails only for want of memory.
    c.displayStartup = [] { return DeviceStartup() == kErrOk ? 0 : 1; };
    c.screenSelect = [] { GfxDeviceScreen(); };
    c.screenRectangle = [](int left, int top, int right, int bottom, int fill) {
        if (GfxDevice().rectangle != nullptr) GfxDevice().rectangle(DevPt(left, top), DevPt(right, bottom), fill);
    };
    c.layerRequest = [](int request, int event) {
        FmtRequestBlock block;
        block.kind = static_cast<uint16_t>(request);
        block.w1 = static_cast<uint16_t>(event);
        return FmtLayerRequest(block);
    };
    // Without charts the current sheet's drawn objects need no placing of
    // their own: they are drawn again with the sheet.
    c.drawLayerRefreshCurrent = [](int flag) {
        if (flag != 0) DisplayRedrawLater();
    };
    c.drawObjRefreshSheets = [](int) { DisplayRedrawLater(); };
    c.textListFirst = TextListSheetGlue;
    c.textListSecond = TextListUserGlue;
}

}  // namespace

void WireFormatHost() {
    FmtHostCallsInstall();
    g_fmtModule.answerRelease = PromptAnswerRelease;
    FmtModuleServicesSet(g_fmtModule);
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        FmtHostServicesInstall();
    };
    FmtHostServicesInstall();
    // The module's keys come before the keyboard's, and the keys read are
    // passed through its filters once its display has started.
    KeyHooks keys = KeyHooksGet();
    keys.hostKeyRead = FmtKeyPathRead;
    keys.hostKeyFilter = FmtKeyPathFilter;
    KeyHooksSet(keys);
    // A mouse event waits while a macro runs outside a command sequence.
    FmtHost().macroRunning = MacroIsRunning;
}

}  // namespace wiring
