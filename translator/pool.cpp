// Named pools of the host's allocator and growable arrays whose blocks live
// in them. Closing a pool frees everything allocated in it at once: that is
// how a sheet, a workbook and a whole run are cleaned up, on the fatal path
// too. Block sizes are 32 bits, so a joined record or a long array never
// wraps.
//
// Each block carries its far address in front of what the caller sees, so
// that the caller keeps native pointers and the host still gets the far
// address it handed out.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel/memory.h"
#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint16_t kOwnerTag = 20;
constexpr uint32_t kHeader = 8;

uint8_t* FromFar(AddinFar far) {
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    if (p == nullptr) return nullptr;
    AbiPutU32(p, far);
    return p + kHeader;
}

}  // namespace

AddinFar XlatorFarOf(const void* block) {
    if (block == nullptr) return 0;
    return AbiGetU32(static_cast<const uint8_t*>(block) - kHeader);
}

Err XlatorPoolOpen(const char* name, XlatorPool** out) {
    *out = nullptr;
    uint8_t* d = DataBytes();
    if (d == nullptr) return XlatorFatal(kErrMemory);
    std::strncpy(reinterpret_cast<char*>(d + kDataIo), name, 31);
    AddinFar nameFar = DataFar() + kDataIo;
    uint16_t word = static_cast<uint16_t>(Host(662, {0, 0, Lo(nameFar), Hi(nameFar)}));
    if (word == 0) return XlatorFatal(kErrMemory);
    AddinFar far = Host(664, {word, static_cast<uint16_t>(sizeof(XlatorPool) + kHeader), 0, kOwnerTag});
    uint8_t* block = FromFar(far);
    if (block == nullptr) {
        Host(663, {word});
        return XlatorFatal(kErrMemory);
    }
    auto* pool = new (block) XlatorPool;
    pool->pool = word;
    pool->name = name;
    pool->bytes = sizeof(XlatorPool);
    pool->blocks = 1;
    *out = pool;
    return kOk;
}

void XlatorPoolClose(XlatorPool** pool) {
    if (pool == nullptr || *pool == nullptr) return;
    uint16_t word = (*pool)->pool;
    (*pool)->bytes = 0xCCCCCCCCu;
    (*pool)->blocks = 0xCCCC;
    if (word != 0) Host(663, {word});
    *pool = nullptr;
}

Err XlatorAlloc(XlatorPool* pool, uint32_t size, uint8_t** out) {
    *out = nullptr;
    if (size == 0) return kOk;
    if (size > 0xFFFFFFFFu - kHeader) return XlatorFatal(kErrMemory);
    uint32_t whole = size + kHeader;
    AddinFar far = Host(664, {pool->pool, Lo(whole), Hi(whole), kOwnerTag});
    uint8_t* block = FromFar(far);
    if (block == nullptr) return XlatorFatal(kErrMemory);
    pool->bytes += size;
    ++pool->blocks;
    *out = block;
    return kOk;
}

Err XlatorRealloc(XlatorPool* pool, uint8_t* block, uint32_t size, uint8_t** out) {
    *out = nullptr;
    pool->bytes += size;
    ++pool->blocks;
    if (block == nullptr) return kOk;
    if (size > 0xFFFFFFFFu - kHeader) return XlatorFatal(kErrMemory);
    uint32_t whole = size + kHeader;
    AddinFar old = XlatorFarOf(block);
    AddinFar far = Host(669, {Lo(old), Hi(old), Lo(whole), Hi(whole)});
    uint8_t* moved = FromFar(far);
    if (moved == nullptr) return XlatorFatal(kErrMemory);
    *out = moved;
    return kOk;
}

void XlatorFree(XlatorPool*, uint8_t* block) {
    if (block == nullptr) return;
    AddinFar far = XlatorFarOf(block);
    Host(665, {Lo(far), Hi(far)});
}

uint32_t XlatorBlockSize(uint8_t* block) {
    if (block == nullptr) return 0;
    AddinFar far = XlatorFarOf(block);
    uint32_t size = Host(670, {Lo(far), Hi(far)});
    return size >= kHeader ? size - kHeader : 0;
}

// ---- Growable arrays ----------------------------------------------------------------

void XlatorArrayInit(XlatorPool* pool, XlatorGrowArray* a, uint16_t elementSize, uint16_t growStep) {
    *a = XlatorGrowArray{};
    a->elementSize = elementSize;
    a->growStep = growStep == 0 ? 1 : growStep;
    a->pool = pool;
}

Err XlatorArrayEnsure(XlatorGrowArray* a, uint16_t n) {
    if (a->capacity < n) {
        // A multiple of the step still gets one spare step.
        uint32_t steps = n / a->growStep + 1u;
        uint32_t capacity = steps * a->growStep;
        if (capacity > 0xFFFF) capacity = 0xFFFF;
        uint32_t bytes = capacity * a->elementSize;
        uint8_t* data = nullptr;
        Err e = a->data == nullptr ? XlatorAlloc(a->pool, bytes, &data) : XlatorRealloc(a->pool, a->data, bytes, &data);
        if (e) return e;
        a->data = data;
        a->steps = static_cast<uint16_t>(steps);
        a->capacity = static_cast<uint16_t>(capacity);
    }
    if (a->count < n) a->count = n;
    a->sorted = 0;
    return kOk;
}

Err XlatorArraySetCount(XlatorGrowArray* a, uint16_t n, uint8_t** last) {
    uint16_t old = a->count;
    if (Err e = XlatorArrayEnsure(a, n)) return e;
    a->count = n;
    if (old > n) std::memset(a->data + static_cast<uint32_t>(n) * a->elementSize, 0,
                             static_cast<uint32_t>(old - n) * a->elementSize);
    if (last) *last = n == 0 ? nullptr : a->data + static_cast<uint32_t>(n - 1) * a->elementSize;
    return kOk;
}

void XlatorArrayRelease(XlatorGrowArray* a) {
    if (a->data) XlatorFree(a->pool, a->data);
    a->data = nullptr;
}

uint8_t* XlatorArrayAt(const XlatorGrowArray* a, uint16_t i) {
    return i < a->count ? a->data + static_cast<uint32_t>(i) * a->elementSize : nullptr;
}

int16_t XlatorArrayFind(const void* key, const XlatorGrowArray* a) {
    if (a->compare == nullptr || a->count == 0) return -1;
    if (a->sorted == 1) {
        int lo = 0;
        int hi = a->count - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = a->compare(key, XlatorArrayAt(a, static_cast<uint16_t>(mid)));
            if (c == 0) {
                // The first of equal elements.
                while (mid > 0 && a->compare(key, XlatorArrayAt(a, static_cast<uint16_t>(mid - 1))) == 0) --mid;
                return static_cast<int16_t>(mid);
            }
            if (c < 0) hi = mid - 1;
            else lo = mid + 1;
        }
        return -1;
    }
    for (uint16_t i = 0; i < a->count; ++i) {
        if (a->compare(key, XlatorArrayAt(a, i)) == 0) return static_cast<int16_t>(i);
    }
    return -1;
}

Err XlatorArrayFindOrAdd(const void* key, XlatorGrowArray* a, uint16_t* index) {
    int16_t found = XlatorArrayFind(key, a);
    if (found >= 0) {
        *index = static_cast<uint16_t>(found);
        return kOk;
    }
    uint8_t* last = nullptr;
    if (Err e = XlatorArraySetCount(a, static_cast<uint16_t>(a->count + 1), &last)) return e;
    a->sorted = 0;
    if (a->initialise) a->initialise(key, last);
    *index = static_cast<uint16_t>(a->count - 1);
    return kOk;
}

namespace {
XlatorCompare g_sortCompare = nullptr;
int SortThunk(const void* x, const void* y) { return g_sortCompare(x, y); }
}  // namespace

void XlatorArraySort(XlatorGrowArray* a) {
    if (a->compare && a->count > 1) {
        g_sortCompare = a->compare;
        std::qsort(a->data, a->count, a->elementSize, SortThunk);
    }
    a->sorted = 1;
}

Err XlatorArraySortUnique(XlatorGrowArray* a) {
    XlatorArraySort(a);
    if (a->count > 1) {
        uint16_t write = 1;
        uint16_t kept = 0;
        for (uint16_t i = 1; i < a->count; ++i) {
            if (a->compare(XlatorArrayAt(a, i), XlatorArrayAt(a, kept)) != 0) {
                if (write != i) std::memcpy(XlatorArrayAt(a, write), XlatorArrayAt(a, i), a->elementSize);
                kept = write;
                ++write;
            }
        }
        if (Err e = XlatorArraySetCount(a, write, nullptr)) return e;
    }
    a->sorted = 1;
    return kOk;
}

}  // namespace xl
