/*
 * Keeps a few process-wide values behind functions that return references, so callers read and
 * write the same variable, and tidies ranges by emptying, clamping and ordering their corners.
 */
#include "display/records/standins.h"

#include <map>
#include <utility>
#include <memory>

#include "core/files/openfiles.h"
#include "model/attrs/layer.h"

namespace {

uint8_t g_busy = 0;
// One print range record per layer, owned here until the layer link keeps
// its own.

}  // namespace

uint8_t& StandinLayerBusyFlags() { return g_busy; }

int& StandinCharCellWidth() {
    static int width = 8;
    return width;
}
uint16_t& StandinKeyTypeAheadCount() {
    static uint16_t count = 0;
    return count;
}
uint8_t& StandinKeyProgramQueued() {
    static uint8_t queued = 0;
    return queued;
}
uint8_t& StandinPromptRefreshMark() {
    static uint8_t mark = 0;
    return mark;
}
int& StandinCharCellHeight() {
    static int height = 8;
    return height;
}

void StandinRangeTidy(RangeRect* r) {
    if (r == nullptr || RangeRectIsNone(*r)) return;
    if (r->startRow > kMaxRow || r->endRow > kMaxRow) {
        *r = RangeRect{};
        return;
    }
    // Sheets are clamped when there is a current sheet whose file has a known span: with sheets 2
    // to 5, sheet 7 becomes 5. Without one they keep their numbers and are just put in order
    // below.
    int sheet = FmtCurrentSheet();
    FileId file = sheet >= 0 ? FileOfSheet(sheet) : -1;
    int first = 0, last = 0;
    if (file >= 0 && FileSheetRange(file, &first, &last)) {
        auto hold = [&](uint8_t s) { return static_cast<uint8_t>(s < first ? first : s > last ? last : s); };
        r->startSheet = hold(r->startSheet);
        r->endSheet = hold(r->endSheet);
    }
    if (r->startColumn > r->endColumn) std::swap(r->startColumn, r->endColumn);
    if (r->startSheet > r->endSheet) std::swap(r->startSheet, r->endSheet);
    if (r->startRow > r->endRow) std::swap(r->startRow, r->endRow);
}

void StandinTextConvert(char*, int) {}
