// The frame window's method.
#include "commands/glue/framemethod.h"

#include "commands/glue/framesheet.h"
#include "commands/glue/textmacro.h"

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
        default:
            // Menu, dialog and palette actions, list data, class-5 controls
            // and menu macros belong to the Parts that act on them; until
            // then the toolkit's default method answers.
            return Forward(window, query, argument, pointer);
    }
}
