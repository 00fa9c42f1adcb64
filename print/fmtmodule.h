// The formatting module as the host sees it: linked into the program, it
// still keeps a descriptor of its own in the form of an add-in record named
// "fmtlayer", reports its start-up failures through the host's error text,
// reads its texts from FMTLAYER.RI in the program's directory, and ends
// like an add-in. Beside
// it, the module's answers to the display: the table the program's wiring
// hands to the display at start-up, each area of the module filling its
// own slots.
#pragma once

#include <cstdint>

#include "core/addin/abi.h"
#include "display/layer/fmtmodule.h"

struct HostServiceVector;

FmtModuleServices PrintFmtServices();

// ---- start-up and end ----
// Builds the module's paths from the program's directory: FMTLAYER.DLW as
// the module's path text, and opens FMTLAYER.RI. 1 when the texts were
// loaded, else 0.
int FmtModuleTextsOpen();
// The name of the texts' file (tests); null: "FMTLAYER.RI".
void FmtModuleTextsNameSet(const char* name);
// Fills the descriptor. Without the texts an error text
// beginning with "Cannot load " goes into the descriptor and to the host's
// error-text slot, and the module stays unloaded (1). Otherwise the
// module's display starts; a failure there is reported the same way and
// ends the module (1). 0 once loaded.
int FmtModuleStart(HostServiceVector* host);
// Messages 0-3 clear one state word and update the format layer; 4 and 5
// do nothing; others update.
int FmtModuleMessage(int message);
// Closes the texts, frees the descriptor, clears the loaded flag.
void FmtModuleEnd();
bool FmtModuleLoaded();
// The descriptor's error text ("" none), the module's id (0: the host has
// given none).
const char* FmtModuleErrorText();
uint16_t FmtModuleId();
AddinFar FmtModuleDescriptor();
const char* FmtModulePath();
