// The host services of the screen: the display state and its updates, the
// cursor kind, the sheet window and its tabs, the paint colours, the
// control panel's queries and mode text, pointing, the dialog toolkit's
// windows and pages, the edit line's entry store, the key pipeline and the
// status messages, as add-ins reach them through the host service table.
//
// Each service adapts its routine to the calling form of the table: words
// in order, a far address as two words (offset, then selector), a native
// entry point of an add-in as four words. Records of the toolkit that live
// in memory as C++ records cross as their tags. Texts that an add-in hands
// over are read no further than the memory behind their far address.
#pragma once

#include <cstdint>

// Enters the services into the host service table; the table is set up
// afresh whenever the add-in host starts, so this runs each time with the
// other services of the layers above core.
void HostServicesOfTheScreenInstall();

// Forgets the update handlers add-ins installed (the program's end, tests).
void HostServicesOfTheScreenReset();
