#include "model/cells/cellheap.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cellheap_detail {
uint8_t** gSegBase = nullptr;
uint8_t* gSegTag = nullptr;
}

namespace {

constexpr uint32_t kSegBytes = 0x10000;
// Selector 0 is null, and from 0x8000 up a cell word reads as a compact
// real or an immediate cell number: 32,767 segments, 2 GB of cell data.
constexpr uint32_t kMaxSelectors = 0x8000;
constexpr uint32_t kMinBlock = 4;  // room for the free-list link

// Where one tag's blocks are carved from, and its free lists by block size.
struct TagArena {
    uint32_t curSel = 0;
    uint32_t curUsed = kSegBytes;  // no current segment yet
    std::vector<FarAddr> freeHeads;  // grown on the first free of a size
};

struct Heap {
    std::vector<uint8_t*> segs;   // index = selector
    std::vector<uint8_t> segTag;  // index = selector
    std::array<TagArena, 256> arenas;
    size_t inUse = 0;
    uint32_t limit = 0;

    Heap() { Clear(); }
    ~Heap() {
        for (auto* s : segs) std::free(s);
    }
    void Publish() {
        cellheap_detail::gSegBase = segs.data();
        cellheap_detail::gSegTag = segTag.data();
    }
    void Clear() {
        for (auto* s : segs) std::free(s);
        segs.assign(1, nullptr);
        segTag.assign(1, 0);
        for (auto& a : arenas) a = TagArena{};
        inUse = 0;
        Publish();
    }
    // A fresh segment for `tag`; false when the selectors, the cap or memory
    // run out.
    bool NewSegment(uint8_t tag) {
        if (segs.size() >= kMaxSelectors) return false;
        if (limit && segs.size() - 1 >= limit) return false;
        auto* seg = static_cast<uint8_t*>(std::malloc(kSegBytes));
        if (!seg) return false;
        segs.push_back(seg);
        segTag.push_back(tag);
        Publish();
        TagArena& a = arenas[tag];
        a.curSel = static_cast<uint32_t>(segs.size() - 1);
        a.curUsed = 0;
        return true;
    }
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

uint32_t BlockSize(uint32_t size) { return size < kMinBlock ? kMinBlock : size; }

}  // namespace

FarAddr CellHeapAlloc(uint8_t tag, uint32_t size) {
    Heap& h = TheHeap();
    uint32_t total = BlockSize(size);
    if (total > kSegBytes) return 0;
    TagArena& a = h.arenas[tag];
    FarAddr far = total < a.freeHeads.size() ? a.freeHeads[total] : 0;
    if (far) {
        std::memcpy(&a.freeHeads[total], CellFarPtr(far), 4);
    } else {
        if (a.curUsed + total > kSegBytes && !h.NewSegment(tag)) return 0;
        // The selector is never 0, so even offset 0 gives a nonzero address.
        far = (a.curSel << 16) | a.curUsed;
        a.curUsed += total;
    }
    h.inUse += total;
    return far;
}

void CellHeapFree(FarAddr far, uint32_t size) {
    if (!far) return;
    Heap& h = TheHeap();
    uint32_t total = BlockSize(size);
    TagArena& a = h.arenas[CellHeapTag(far)];
    if (a.freeHeads.size() <= total) a.freeHeads.resize(total + 1, 0);
    std::memcpy(CellFarPtr(far), &a.freeHeads[total], 4);
    a.freeHeads[total] = far;
    h.inUse -= total;
}

bool CellHeapHolds(FarAddr far) {
    const uint32_t sel = far >> 16;
    return far != 0 && sel < TheHeap().segs.size() && TheHeap().segs[sel] != nullptr;
}

size_t CellHeapBytesInUse() { return TheHeap().inUse; }
size_t CellHeapBytesHeld() { return (TheHeap().segs.size() - 1) * static_cast<size_t>(kSegBytes); }
void CellHeapReset() { TheHeap().Clear(); }
void CellHeapSetSegmentLimit(uint32_t segments) { TheHeap().limit = segments; }
