// What the mouse code of the drawing layer asks of the layer's other
// parts (moving and arranging, buttons and text blocks, charts and add-in
// objects): the program's wiring fills the table. An empty slot does
// nothing.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"

struct LayerMouseHooks {
    // A press on a selected object: wait for a move of 5 pixels, then
    // move or resize (the handle under the pointer, 0 none).
    void (*startDrag)(int handle, DrawObject* handleObject) = nullptr;
    // The layer commands 300-307.
    void (*command)(int code, int flag) = nullptr;
    // The command state of the selection (low word, high word) for the
    // flags of DrawLayerCommandState.
    uint32_t (*commandState)(int flags) = nullptr;
    // The properties of the selection: a query of a selector (id in the
    // high word, item in the low word) into out (0, or -1 not
    // applicable), and a change of an id from its sources.
    int (*propertyQuery)(uint32_t selector, void* out) = nullptr;
    int (*propertyApply)(int id, const void* source, const void* second) = nullptr;
    // Activation of the single selected object by kind (1 by a click).
    void (*activate)(DrawObject* object, int byClick) = nullptr;
    // Ends an in-place editing on another object than this one (null:
    // whatever is being edited).
    void (*editEnd)(DrawObject* except) = nullptr;
    // A chart's element or in-chart editing takes the press: 1 taken.
    int (*chartPress)() = nullptr;
    // The recorder's line of a selection by mouse.
    void (*recordSelection)(DrawObject* object, int mode) = nullptr;
    // The selection's default command (double click, a new button).
    void (*defaultCommand)() = nullptr;
    // The recorder's line of an object a tool made.
    void (*recordMade)(DrawObject* object) = nullptr;
    // The chart-frame tool's press (the prepared chart framed by
    // dragging) and its release; the placing tool's press and release.
    void (*chartFrame)() = nullptr;
    void (*chartRelease)() = nullptr;
    void (*placeObject)(int interactive) = nullptr;
    void (*placeRelease)() = nullptr;
    // The transform being tracked: built for a layer point, a point
    // through it, and whether an object follows it.
    void (*transformFromPoint)(int x, int y) = nullptr;
    void (*transformPoint)(int x, int y, int* outX, int* outY) = nullptr;
    bool (*takesTransform)(const DrawObject* object) = nullptr;
    uint8_t (*transformKind)() = nullptr;
};
void LayerMouseHooksSet(const LayerMouseHooks& hooks);
const LayerMouseHooks& LayerMouseHooksGet();
