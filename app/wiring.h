// The wiring of the program: every table of function pointers through which
// a lower layer calls up is filled here, and only here. Start-up calls
// AppInstallHooks once, at its task step, before any subsystem starts; the
// error box's three slots follow the resource library (installed when it is
// loaded, emptied when it goes), and the frame operations are installed by
// the program's main before start-up, since tests substitute their own.
//
// Each slot is described in a table (AppWiringSlots): installed, or left
// empty and waiting for the subsystem that will implement it. A start-up
// test walks the list, so a slot forgotten here or newly added to a table
// shows up.
#pragma once

#include <cstddef>
#include <vector>

// Fills every table whose implementation exists.
void AppInstallHooks();
// The error box's resource-library slots (string loading, owner, dialog):
// on when the library is loaded, off when it goes.
void AppWireErrorBox(bool on);
// Start-up's frame operations: loading the resource library and creating
// the frame, the initial show and the frame's end.
void AppInstallFrameOps();

struct WiringSlot {
    const char* table;
    const char* slot;
    bool installed;          // the slot holds a routine now
    const char* waitsFor;    // the subsystem that will fill an empty slot; null when none is declared
};
struct WiringTable {
    const char* table;
    size_t pointers;         // function pointers in the table's type
};
// Every slot of every table, as it stands now.
std::vector<WiringSlot> AppWiringSlots();
// Every table with the number of function pointers its type holds.
std::vector<WiringTable> AppWiringTables();
