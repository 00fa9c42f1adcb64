#include "print/render.h"

// Least forms until the page renderer lands.
int PrintBlockRender(int, int, int pageState, int, int, int, int) { return pageState; }
void ChartPagePlace(int, int, int) {}
const uint8_t* PrintColourTable() {
    static const uint8_t table[256 * 4] = {};
    return table;
}
const uint8_t* PrintGreyTable() { return PrintColourTable(); }
