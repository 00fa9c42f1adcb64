/*
 * Holds the one shared table of host calls, initially empty.
 */
#include "display/host/calls.h"

namespace {

FmtHostCalls g_calls;

}  // namespace

FmtHostCalls& FmtHostCallsGet() { return g_calls; }
