// The frame window's method.
#include "commands/glue/framemethod.h"

#include "commands/glue/framesheet.h"
#include "commands/glue/textmacro.h"
#include "commands/glue/triggers.h"

namespace {

FrameDefaultMethod g_default = nullptr;

int32_t Forward(void* window, uint16_t query, uint32_t argument, void* pointer) {
    return g_default != nullptr ? g_default(window, query, argument, pointer) : 0;
}

char* TextOf(uint32_t argument, void* pointer) {
    // A text comes as the pointer argument; the 32-bit argument cannot hold
    // a native pointer.
    (void)argument;
    return static_cast<char*>(pointer);
}

// A menu item's id travels as the pointer argument (no pointer).
uint16_t MenuIdOf(void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace

void FrameDefaultMethodSet(FrameDefaultMethod method) { g_default = method; }

int32_t FrameMethod(void* window, uint16_t query, uint32_t argument, void* pointer) {
    switch (query) {
        case kFrameQueryGuiText:
        case kFrameQueryTriggerText:
        case kFrameQueryButtonText:
            GuiSheetGlueRun(TextOf(argument, pointer));
            return 0;
        case kFrameQueryEntryStore: {
            auto* record = static_cast<FrameEntryRecord*>(pointer);
            if (record == nullptr || record->text == nullptr) return Forward(window, query, argument, pointer);
            return PanelEntryStore(record->text, &record->errorPos);
        }
        case kFrameQueryPopupUpdate:
            // The popups whose items follow the program's state have no
            // update routine of their own yet; the others change nothing.
            return 0;
        case kFrameQueryIdleAfterDialog:
            // The only deferred work is the map add-in's start, which no
            // dialog action asks for yet.
            return 0;
        case kFrameQueryRunQuiet:
        case kFrameQueryRunQuietOther:
            MacroRunText(TextOf(argument, pointer), 1, nullptr, nullptr);
            return 0;
        case kFrameQueryUsesIcons:
            return 1;
        case kFrameQueryRunText:
            MacroRunText(TextOf(argument, pointer), 0, nullptr, nullptr);
            return 0;
        case kFrameQueryMenuAction: {
            int32_t r = FrameMenuAction(static_cast<uint16_t>(argument), MenuIdOf(pointer));
            return r != kFrameActionUnknown ? r : Forward(window, query, argument, pointer);
        }
        case kFrameQueryDialogAction: {
            auto* controls = static_cast<TriggerControls*>(pointer);
            if (controls == nullptr) return Forward(window, query, argument, pointer);
            return FrameDialogAction(static_cast<uint16_t>(argument), *controls);
        }
        case kFrameQueryPaletteAction:
            return FramePaletteAction(static_cast<uint16_t>(argument));
        default:
            // List data, class-5 controls and menu macros belong to the
            // subsystems that fill and run them; until then the toolkit's
            // default method answers.
            return Forward(window, query, argument, pointer);
    }
}
