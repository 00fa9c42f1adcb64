// Least form until the chart view is written: a fixed cell of 1/40 of the
// run by 1/25 of the cross for every font.
#include "charts/builder/view.h"

namespace {

constexpr uint32_t kCellW = 65536 / 40, kCellH = 65536 / 25;

}  // namespace

int ChartViewBegin(int) { return -1; }
void ChartViewEnd(int) {}
void ChartViewBuildBegin() {}
void ChartViewBuildEnd() {}
void ChartViewFontSet(uint16_t, bool) {}
int ChartTextCellSize(uint16_t, uint32_t* width, uint32_t* height) {
    *width = kCellW;
    *height = kCellH;
    return 0;
}
int32_t ChartTextWidth(int length, const char*) {
    uint64_t w = static_cast<uint64_t>(length > 0 ? length : 0) * kCellW;
    if (w >= 65536) return -1;
    return w > 0 ? static_cast<int32_t>(w) : 1;
}
int32_t ChartTextFit(int length, const char* text, uint32_t size, int* count) {
    int n = 0;
    while (n < length && static_cast<uint64_t>(n + 1) * kCellW < size) ++n;
    *count = n;
    return ChartTextWidth(n, text);
}
