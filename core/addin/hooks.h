// What the add-in host needs from the layers above core: the value stack
// for the @function bridge, the status line for command results, the add-in
// menus, the edit line's pop-up prompt for the key menus and the prompts
// add-ins ask for, the cells of a range for name lists, and the host
// services that those layers bring. app/ fills the table at start-up; an
// empty slot behaves as if the subsystem were absent (the bridge answers
// ERR, results are not shown, no key menu or prompt waits, a range cannot
// be filled).
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Kinds of a value as the bridge sees it.
constexpr int kAddinValueNone = 0;
constexpr int kAddinValueNumber = 1;
constexpr int kAddinValueString = 2;    // label, string value or constant
constexpr int kAddinValueOther = 3;

struct AddinHostHooks {
    int (*valueKind)(int depth) = nullptr;           // depth 0 is the top
    long double (*valueNumber)(int depth) = nullptr;
    const char* (*valueString)(int depth) = nullptr;
    void (*valueDrop)(int n) = nullptr;
    void (*pushNumber)(long double v) = nullptr;
    void (*pushString)(const char* s) = nullptr;
    void (*pushErr)() = nullptr;
    // Shows a command's result in the status line.
    void (*statusShow)(ErrCode code) = nullptr;
    // The add-in menu state after the attached add-ins changed.
    void (*menusChanged)() = nullptr;
    // Starts a pop-up menu of the items through the edit line's prompt;
    // done gets the chosen item's index, or -1 when it is cancelled. 0 when
    // the menu waits for the user.
    int (*menuPrompt)(const char* const* items, int count, void (*done)(int choice)) = nullptr;
    // Starts the prompt of an add-in's request record (far address): 0 when
    // it waits for the user, -1 refused (another is pending, or no such
    // kind), else the error of its set-up. The answer goes to the routine
    // whose handle is at +6 of the record.
    int (*promptRequest)(uint32_t request) = nullptr;
    // Frees what the last answer block holds.
    void (*promptAnswerRelease)() = nullptr;
    // Writes the texts into successive cells of the range of a reference
    // node (far address): 0, or 9330 when it cannot be walked.
    ErrCode (*rangeFillTexts)(uint32_t node, const char* const* texts, int count) = nullptr;
    // Enters the host services of the layers above core (the value stack's
    // and the like) into the service table each time it is set up.
    void (*installServices)() = nullptr;
};
extern AddinHostHooks g_addinHooks;
