// What the classic menus and commands ask of the subsystems above the
// display (worksheet files, drawings, the command glue, the model's format
// copy) and of display areas that are still to come. The program's wiring
// installs them; an empty slot does the least: a request answers 0 and
// changes nothing, the glue is not running.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "frame/keys/keycodes.h"

struct ClassicMenuHooks {
    // Request routines of the worksheet files' classic menus (family 1-4)
    // and of the drawing layer: words[0] the request, words[1] the argument.
    int16_t (*fileMenuRequest)(int family, const uint16_t* words) = nullptr;
    int16_t (*drawMenuRequest)(const uint16_t* words) = nullptr;
    void (*panelAreaRefresh)() = nullptr;
    // Nonzero while a command sequence of the command glue runs.
    int (*inGlueCommand)() = nullptr;
    // Drawing device, layer link and format-file requests of the display.
    int16_t (*deviceRequest)(const uint16_t* words) = nullptr;
    void (*deviceReset)() = nullptr;
    int16_t (*fileRequest)(const uint16_t* words) = nullptr;
    int16_t (*layerRequest)(const uint16_t* words) = nullptr;
    // Copies the formats of a range onto another (clearing the source's
    // when moving); 0 or an error.
    ErrCode (*formatsCopy)(const RangeRecord& source, const RangeRecord& target, int move) = nullptr;
    // The sheets from this one to its file's last.
    int (*sheetsFrom)(int sheet) = nullptr;
};
void ClassicMenuHooksSet(const ClassicMenuHooks& hooks);
const ClassicMenuHooks& ClassicMenuHooksGet();

int InGlueCommand();
