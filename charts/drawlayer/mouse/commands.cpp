// The drawing layer's tool and command entry points.
#include "charts/drawlayer/mouse/commands.h"

#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/select.h"
#include "charts/drawlayer/mouse/tools.h"
#include "core/app/errors.h"
#include "display/state/state.h"

namespace {

// Handed to DrawLayerCommandBegin and again to DrawLayerCommandEnd, so that both ends of a bracket
// name the same checks.
constexpr uint16_t kBracketAllChecks = 31;
constexpr int kPromptSelectRect = 3913;
// The frame's actions of the drawing tools (menu commands 607-617 in
// their order) and of the arranging commands (567-575).
constexpr uint16_t kActionToolFirst = 1661;
constexpr uint16_t kActionToolLast = 1671;
// Indexed by action minus kActionToolFirst: 1663 gives entry 2, kToolArrow. The eleven entries
// must match the range 1661 to 1671, since the lookup has no other bound.
constexpr uint8_t kMenuTools[] = {kToolLine,    kToolPolyline, kToolArrow,   kToolRectangle,
                                  kToolRounded, kToolArc,      kToolEllipse, kToolPolygon,
                                  kToolFreehand, kToolTextBlock, kToolButton};

// The text id of the prompt in force; 0 means none.
int g_prompt = 0;
uint8_t g_placementPending = 0;

// Packs two 16-bit halves into one answer. One unlocked group selected gives low 0x0001 and high
// 0x0001 + 0x0004 + 0x8000, that is 0x80050001; an empty selection gives 0x00010000.
uint32_t SelectionState() {
    uint32_t low = 0, high = 0x0001;
    int count = 0, locked = 0, groups = 0, texts = 0;
    // The flag is raised for this walk only, which has to count locked objects too. The whole flag
    // word is put back afterwards so that later walks are not affected.
    uint8_t saved = Layer().flags;
    Layer().flags |= LayerFlag::kIterateLocked;
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr; o = LayerNextSelected(o)) {
        ++count;
        if (o->state & 0x08) ++locked;
        if (o->kind == kDrawKindGroup) ++groups;
        if (o->kind == kDrawKindRangeMarker) ++texts;
    }
    Layer().flags = saved;
    if (count > 0) low |= 0x0001;
    if (texts > 0) low |= 0x0010;
    if (count > 1 || groups > 0) high |= 0x0004;
    // Set only when every selected object is locked. Without the test of count an empty selection
    // would pass, as 0 equals 0.
    if (count > 0 && locked == count) high |= 0x4000;
    if (count == 1 && groups == 1) high |= 0x8000;
    return low | (high << 16);
}

}  // namespace

// Codes without a prompt answer 0, which DrawToolSelect takes as a sign to leave the current
// prompt standing.
int DrawToolPrompt(int code) {
    switch (code) {
        case kToolLine: return 3899;
        case kToolPolyline: return 3903;
        case kToolPolygon: return 3905;
        case kToolFreehand: return 3902;
        case kToolArrowFirst: case kToolArrow: case kToolDoubleArrow: return 3900;
        case kToolRectangle: return 3907;
        case kToolRounded: return 3908;
        case kToolEllipse: return 3909;
        case kToolArc: return 3901;
        case kToolChartFrame: return 3912;
        case kToolButton: return 3910;
        case kToolTextBlock: return 3911;
        case kToolPlaceMouse: return 3914;
        case kToolSelectRect: return kPromptSelectRect;
        default: return 0;
    }
}

void DrawPromptShow(int textId) { g_prompt = textId; }
void DrawPromptClear() { g_prompt = 0; }
int DrawPromptCurrent() { return g_prompt; }

void DrawToolEnd(int redraw) {
    DrawPromptClear();
    if (redraw) LayerSelectionRefresh(0);
    DrawTrackReset();
}

// Answers 1 when the opening bracket refuses and 0 otherwise, also for codes outside 100 to 120,
// which change nothing between the brackets.
int DrawToolSelect(int code, uint32_t argument) {
    // A refused begin returns at once without the matching end; the other commands here keep the
    // same rule.
    if (DrawLayerCommandBegin(kBracketAllChecks) != 0) return 1;
    if (code >= 100 && code <= 120) {
        switch (code) {
            case kToolChartFrame:
                PendingDrawTool() = kToolChartFrame;
                g_placementPending = 1;
                LayerToolBusy() = 1;
                break;
            case kToolPlaceNow:
            case 117:
            case 118:
            case 119:
                // Placing at once belongs to the clipboard's objects.
                break;
            case kToolPlaceMouse:
                PendingDrawTool() = kToolPlaceMouse;
                g_placementPending = 1;
                LayerToolBusy() = 1;
                (void)argument;
                break;
            case 112:
            case 113:
                break;
            default:
                // The range test above keeps the code within 100 to 120, so it fits the byte.
                PendingDrawTool() = static_cast<uint8_t>(code);
                break;
        }
        if (code != 112 && code != 113) {
            // The prompt follows the pending tool, not the code. Codes such as 117 leave the
            // pending tool alone, so the prompt of the tool already waiting is shown.
            if (int prompt = DrawToolPrompt(PendingDrawTool())) DrawPromptShow(prompt);
        }
    }
    DrawLayerCommandEnd(0, kBracketAllChecks);
    return 0;
}

int DrawSelectionCommand(int code) {
    if (DrawLayerCommandBegin(kBracketAllChecks) != 0) return 1;
    switch (code) {
        // 200 and 201 select at once and differ only in bit 0x0001 of the mask; 202 merely arms
        // the rectangle tool and selects nothing yet.
        case 200: LayerSelectAll(0x8001 | 0x4000); break;
        case 201: LayerSelectAll(0x8000 | 0x4000); break;
        case 202:
            PendingDrawTool() = kToolSelectRect;
            DrawPromptShow(kPromptSelectRect);
            break;
        default: break;
    }
    DrawLayerCommandEnd(0, kBracketAllChecks);
    return 0;
}

int DrawLayerCommand(int code, int flag) {
    if (DrawLayerCommandBegin(kBracketAllChecks) != 0) return 1;
    if (code >= 300 && code <= 307) {
        // The work itself belongs to a hook that may be absent. The command then still refreshes
        // the selection and answers 0.
        if (auto run = LayerMouseHooksGet().command) run(code, flag);
    }
    LayerSelectionRefresh(1);
    DrawLayerCommandEnd(0, kBracketAllChecks);
    return 0;
}

uint32_t DrawLayerCommandState(int sheet, int flags) {
    SheetObjectHeader* list = SheetObjectList(sheet);
    if (list == nullptr) return 0;
    DrawLayerBeginUpdate(list, 0, 0x100);
    const LayerMouseHooks& hooks = LayerMouseHooksGet();
    // An installed hook replaces SelectionState entirely; the two are not combined.
    uint32_t state = hooks.commandState != nullptr ? hooks.commandState(flags) : SelectionState();
    DrawLayerEndUpdate(0, 0x100);
    // On a hidden layer the bit that SelectionState sets even for an empty selection is taken out,
    // whichever source answered. Other bits stay.
    if (list->flags & kObjHeaderHidden) state &= ~0x00010000u;
    return state;
}

int DrawPropertyGet(uint32_t selector, void* out) {
    // The checks, but no message: the property pages ask often.
    constexpr uint16_t kQuietChecks = 7;
    if (DrawLayerCommandBegin(kQuietChecks) != 0) return 1;
    // The id sits in the upper half: 0x01910002 gives 401. The hook still receives the whole
    // selector, lower half included.
    int id = static_cast<int>(selector >> 16);
    // Stays -1 when the id is outside 400 to 403, out is null or no hook is installed. A refused
    // bracket answers 1 instead.
    int answer = -1;
    if (id >= 400 && id <= 403 && out != nullptr) {
        if (auto query = LayerMouseHooksGet().propertyQuery) answer = query(selector, out);
    }
    DrawLayerCommandEnd(0, kQuietChecks);
    return answer;
}

// Takes the plain id, not the packed selector of DrawPropertyGet, and answers 0 even when no hook
// applied anything.
int DrawPropertySet(int id, const void* source, const void* second) {
    if (DrawLayerCommandBegin(kBracketAllChecks) != 0) return 1;
    if (id >= 400 && id <= 403) {
        if (auto apply = LayerMouseHooksGet().propertyApply) apply(id, source, second);
    }
    LayerSelectionRefresh(0);
    DrawLayerCommandEnd(0, kBracketAllChecks);
    return 0;
}

// Answers 0 when the command was let through, 1 when its bracket refused, and -1 for an action
// that does not belong here, so callers can tell refused from unknown.
int32_t DrawMenuAction(uint16_t action) {
    int32_t refused = 0;
    if (action >= kActionToolFirst && action <= kActionToolLast) {
        refused = DrawToolSelect(kMenuTools[action - kActionToolFirst], 0);
    } else {
        switch (action) {
            case 1672: refused = DrawLayerCommand(300, 1); break;   // Plasser foran
            case 1673: refused = DrawLayerCommand(300, 0); break;   // Plasser bak
            case 1674: refused = DrawLayerCommand(301, 1); break;   // Snu horisontalt
            case 1675: refused = DrawLayerCommand(301, 0); break;   // Snu vertikalt
            case 1676: refused = DrawLayerCommand(302, 0); break;   // Roter
            case 1677: refused = DrawLayerCommand(304, 1); break;   // Grupper
            // Actions 1682 and 1683 are out of numeric order because each stands beside its
            // opposite: same command code, flag 0 instead of 1.
            case 1682: refused = DrawLayerCommand(304, 0); break;   // Oppløs gruppe
            case 1678: refused = DrawLayerCommand(305, 1); break;   // Lås
            case 1683: refused = DrawLayerCommand(305, 0); break;   // Lås opp
            default: return -1;
        }
    }
    return refused;
}
