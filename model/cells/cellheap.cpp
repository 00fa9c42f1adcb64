#include "model/cells/cellheap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace cellheap_detail {
uint8_t** gSegBase = nullptr;
}

namespace {

constexpr uint32_t kSegBytes = 0x10000;
// Selector 0 is null and selector 0xFFFF would read as an immediate cell
// number, so neither is handed out.
constexpr uint32_t kMaxSelectors = 0xFFFE;
constexpr uint32_t kMinBlock = 5;  // room for a free-list link behind the tag

struct Heap {
    std::vector<uint8_t*> segs;  // index = selector
    std::vector<FarAddr> freeHeads;  // by total block size (tag included)
    uint32_t curSel = 0;
    uint32_t curUsed = kSegBytes;
    size_t inUse = 0;
    uint32_t limit = 0;

    Heap() : segs(1, nullptr), freeHeads(kSegBytes + 1, 0) { cellheap_detail::gSegBase = segs.data(); }
    ~Heap() { Clear(); }
    void Clear() {
        for (auto* s : segs) std::free(s);
        segs.assign(1, nullptr);
        std::fill(freeHeads.begin(), freeHeads.end(), 0);
        curSel = 0;
        curUsed = kSegBytes;
        inUse = 0;
        cellheap_detail::gSegBase = segs.data();
    }
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

uint32_t BlockSize(uint32_t size) {
    uint32_t total = size + 1;
    return total < kMinBlock ? kMinBlock : total;
}

}  // namespace

FarAddr CellHeapAlloc(uint8_t tag, uint32_t size) {
    Heap& h = TheHeap();
    uint32_t total = BlockSize(size);
    if (total > kSegBytes - 1) return 0;
    FarAddr far = h.freeHeads[total];
    if (far) {
        uint8_t* p = CellFarPtr(far);
        FarAddr next;
        std::memcpy(&next, p, 4);
        h.freeHeads[total] = next;
    } else {
        // Offset 0 of a segment is never a data address (the tag sits there),
        // so a data address is never selector:0000 — it cannot be null.
        if (h.curUsed + total > kSegBytes) {
            if (h.segs.size() >= kMaxSelectors) return 0;
            if (h.limit && h.segs.size() - 1 >= h.limit) return 0;
            auto* seg = static_cast<uint8_t*>(std::malloc(kSegBytes));
            if (!seg) return 0;
            h.segs.push_back(seg);
            cellheap_detail::gSegBase = h.segs.data();
            h.curSel = static_cast<uint32_t>(h.segs.size() - 1);
            h.curUsed = 0;
        }
        far = (h.curSel << 16) | (h.curUsed + 1);
        h.curUsed += total;
    }
    uint8_t* p = CellFarPtr(far);
    p[-1] = tag;
    h.inUse += total;
    return far;
}

void CellHeapFree(FarAddr far, uint32_t size) {
    if (!far) return;
    Heap& h = TheHeap();
    uint32_t total = BlockSize(size);
    uint8_t* p = CellFarPtr(far);
    p[-1] = 0;
    std::memcpy(p, &h.freeHeads[total], 4);
    h.freeHeads[total] = far;
    h.inUse -= total;
}

size_t CellHeapBytesInUse() { return TheHeap().inUse; }
size_t CellHeapBytesHeld() { return (TheHeap().segs.size() - 1) * static_cast<size_t>(kSegBytes); }
void CellHeapReset() { TheHeap().Clear(); }
void CellHeapSetSegmentLimit(uint32_t segments) { TheHeap().limit = segments; }
