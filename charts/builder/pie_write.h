// What the pie and radar steps share while they write: the list has one
// writer, but these steps fill several chunks at once (a series' lines and
// its markers and labels, a pie's slices and their labels), so each chunk
// keeps its own place and the writer is moved between them. A chunk that
// grows moves; the place follows it because the writer hands it back.
#pragma once

#include <cstdint>

#include "charts/builder/elements.h"
#include "charts/model/record.h"
#include "charts/render/dlist.h"

struct ChartChunkPlace {
    uint8_t* data = nullptr;    // null: the element has no chunk
    uint32_t pos = 0;
    uint8_t* owner = nullptr;
};

// Begins the chunk of an element and answers its place (data null when
// there is nothing to draw into).
inline ChartChunkPlace ChartChunkBegin(uint16_t code, int sizeClass, const ChartEstimateInput& in) {
    ChartChunkPlace place;
    if (ChartElementBegin(code, sizeClass, in) == nullptr) return place;
    const ChartDlWriter& w = ChartDlW();
    place.data = w.data;
    place.pos = w.pos;
    place.owner = w.owner;
    return place;
}

// Moves the writer to a chunk's place; false when it has none.
inline bool ChartChunkUse(const ChartChunkPlace& place) {
    if (place.data == nullptr) return false;
    ChartDlWriteChunk(place.data, place.pos, place.owner);
    return true;
}

// Takes the writer's place back into the chunk's record.
inline void ChartChunkKeep(ChartChunkPlace* place) {
    if (place->data == nullptr) return;
    const ChartDlWriter& w = ChartDlW();
    place->data = w.data;
    place->pos = w.pos;
    place->owner = w.owner;
}

// The model's current chart is the one being built while a step reads its
// options, part styles and keyed values through it.
class ChartCurrentDuring {
public:
    explicit ChartCurrentDuring(uint8_t* chart) : saved_(ChartCurrent()) { ChartCurrentSet(chart); }
    ~ChartCurrentDuring() { ChartCurrentSet(saved_); }
    ChartCurrentDuring(const ChartCurrentDuring&) = delete;
    ChartCurrentDuring& operator=(const ChartCurrentDuring&) = delete;

private:
    uint8_t* saved_;
};
