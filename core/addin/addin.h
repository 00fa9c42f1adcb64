// The add-in host: the vector of host entry slots handed to every add-in and
// the host application record it points back from, set up once at start-up
// (state 60); the add-ins marked for start, started once the frame is shown;
// and their end in the shut-down ladder. The add-in manager that marks
// add-ins and loads their drivers comes later; until then no add-in is
// marked, so starting and ending them does nothing.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr int kHostVectorSlots = 37;

// The vector of far entry slots handed to each add-in at its start.
struct HostServiceVector {
    void* slots[kHostVectorSlots];
};

// The host application record: the vector stores its address, and the
// record the vector's.
struct HostAppRecord {
    HostServiceVector* vector;
    uint16_t dataSelector;     // host service 255
    uint16_t stackSelector;    // host service 256
};

// Sets the host up: the record and the vector point at each other. 0 on
// success (start-up ends with fatal 9730 otherwise).
ErrCode AddinHostSetUp();
bool AddinHostReady();
const HostAppRecord* AddinHostRecord();
const HostServiceVector* AddinHostVector();

// Starts the add-ins marked for start, in order. 0, or the first failure's
// code with the add-in's name in *failedName (start-up shows it as the
// caption of fatal 9222).
ErrCode AddinStartMarked(const char** failedName);
int AddinStartedCount();

// Ladder row 120: the add-in client library's end call and its release,
// then the release of the built-in add-ins.
void AddinsEnd();

// Forgets everything (tests run several starts in one process).
void AddinReset();
