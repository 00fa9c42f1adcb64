// The add-in host's face to the program: the vector of host entry slots
// handed to every add-in and the host application record it points back
// from, set up once at start-up (state 60); the add-ins of the autoload list,
// attached once the frame is shown; and their end in the shut-down ladder.
// The vector's binary form is in abi.h; the host's parts in host.h.
#pragma once

#include <cstdint>

#include "core/addin/abi.h"
#include "core/errcode.h"

// The host application record: the vector stores its address, and the
// record the vector's.
struct HostAppRecord {
    HostServiceVector* vector;
    uint16_t dataSelector;     // host service 255
    uint16_t stackSelector;    // host service 256
};

// Sets the host up: the record and the vector point at each other, the
// service table holds the host's routines. 0 on success (start-up ends
// with fatal 9730 otherwise).
ErrCode AddinHostSetUp();
bool AddinHostReady();
const HostAppRecord* AddinHostRecord();
const HostServiceVector* AddinHostVector();

// Attaches the add-ins of the configuration's autoload list. 0, or the
// first failure's code with the add-in's name in *failedName.
ErrCode AddinStartMarked(const char** failedName);
int AddinStartedCount();

// The help topic of a message that no table of the program knows (an
// add-in's own): 0, no topic; the code asked last is noted.
uint16_t AddinHelpOfCode(uint16_t code);
uint16_t AddinHelpAsked();

// Ladder row 120: every add-in ends and goes, then the client library.
void AddinsEnd();

// Forgets everything (tests run several starts in one process).
void AddinReset();
