// The list half of the layout tests' fixture.
#include "charts/builder/elements.h"
#include "charts/render/dlist.h"

namespace chart_tests {

// The head and flags are set after the reset, so that it cannot clear them. The head is returned
// unchecked; the caller tests it.
uint8_t* LayoutListBegin(bool valueTable, bool threeD) {
    ChartDlW() = ChartDlWriter{};
    ChartElementsReset();
    uint8_t* head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
    ChartElements().head = head;
    ChartElements().valueTable = valueTable;
    ChartElements().threeD = threeD;
    return head;
}

void LayoutListEnd(uint8_t* head) {
    ChartDlFreeAll(head);
    // Leaves the element table no pointer to the freed block.
    ChartElements().head = nullptr;
}

}  // namespace chart_tests
