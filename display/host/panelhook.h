// The formatting module's hook in the control panel's text interface: once
// the program announces that interface, the module's display notes it
// (bit 2 of the display option byte) and puts an entry of its own in
// place of the interface's second routine, which passes every call on to
// the routine it replaced. The module's shutdown puts that routine back.
#pragma once

#include <cstdint>

using PanelTextRoutine = uint32_t (*)(uint32_t a, uint32_t b, uint8_t c);

struct PanelTextInterface {
    PanelTextRoutine routines[4] = {nullptr, nullptr, nullptr, nullptr};
};
// The program's control-panel text interface (null until the panel gives
// it).
void PanelTextInterfaceSet(PanelTextInterface* table);
PanelTextInterface* PanelTextInterfaceGet();

// Keeps the interface's second routine and puts PanelTextHookEntry in its
// place (once: a second install keeps the first kept routine).
void PanelTextHookInstall();
// The kept routine back in its place.
void PanelTextHookRemove();
// The kept routine with the same arguments; 0 when none is kept.
uint32_t PanelTextHookEntry(uint32_t a, uint32_t b, uint8_t c);
// A table the program announces: when it is the control-panel text
// interface, the display option bit and the hook.
void PanelTextTableNotify(const void* table);
