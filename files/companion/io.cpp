/*
 * Keeps the one companion state, handed out by reference to its callers.
 */
#include "files/companion/records.h"

namespace {
FmtCompanionIo g_io;
}  // namespace

FmtCompanionIo& FmtIo() { return g_io; }
