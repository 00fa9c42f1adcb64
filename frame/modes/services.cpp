// The services table of the mode engine, as the program installed it.
#include "frame/modes/services.h"

namespace {
ModeServices g_services;
}

void ModeServicesSet(const ModeServices& services) { g_services = services; }
const ModeServices& ModeServicesGet() { return g_services; }
