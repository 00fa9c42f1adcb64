// The jump actions of a page's logic: they move the current window's
// program counter and do nothing else. Class 0 names a definition of the
// module being run and an offset in it (the definition is loaded when it
// is not); class 10 names an offset of its own definition. The target must
// lie inside its definition: a definition that points past its end is
// damaged, and the jump is refused and reported rather than run into
// whatever follows.
#include "core/app/errors.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/windows/windows.h"

namespace {

constexpr uint16_t kJumpDefinition = 2;
constexpr uint16_t kJumpOffset = 4;
constexpr uint16_t kLocalJumpOffset = 2;

// A definition of unknown size (none the cache loaded) is taken as it is.
bool Inside(DlgFar definition, uint16_t offset) {
    if (definition == 0 || offset == 0) return false;
    const uint32_t size = DlgDefinitionSize(definition);
    return size == 0 || offset < size;
}

int16_t Refused() {
    ErrReport(kJumpOutside);
    return kJumpOutside;
}

}  // namespace

int16_t JumpActionProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep) return 0;
    DlgWindowRecord* w = DlgCtx().current;
    if (w == nullptr || w->kind == nullptr) return 0;
    DlgWindowKind* k = w->kind;
    const DlgFar counter = k->counter;
    const HINSTANCE module = k->currentModule;
    const uint16_t offset = DlgRd16(action, kJumpOffset);
    int16_t r = DlgPageGoto(w, module, DlgRd16(action, kJumpDefinition), static_cast<int16_t>(offset), 0);
    if (r != 0) {
        ErrReport(r);
        return r;
    }
    // 0xFFFF asks for the definition's entry.
    if (offset != 0xFFFF && !Inside(DlgDefinitionOf(k->counter), offset)) {
        k->counter = counter;
        k->currentModule = module;
        return Refused();
    }
    return 0;
}

int16_t LocalJumpActionProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep) return 0;
    const uint16_t offset = DlgRd16(action, kLocalJumpOffset);
    const DlgFar definition = DlgDefinitionOf(action);
    if (!Inside(definition, offset)) return Refused();
    DlgSetCurrent(DlgCtx().current, DlgAt(definition, offset));
    return 0;
}
