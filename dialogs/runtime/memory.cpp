// Toolkit memory blocks, lists with a cursor and growable arrays.
#include <cstring>

#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "dialogs/runtime/runtime.h"

namespace {
// A block starts with its size word and a word that says how far the data
// lies from the start of the pooled memory. The data is 8-aligned, so a
// block may hold native records; the pool itself only keeps 2-byte order,
// so up to 6 bytes of room are taken for the alignment.
constexpr uint32_t kBlockHeader = 4;
// With 2-byte order the pool's address modulo 8 is 0, 2, 4 or 6, which puts the data 8, 6, 4 or 10
// bytes in. The worst case, 10, is the 4-byte header plus these 6.
constexpr uint32_t kAlignSlack = 6;
constexpr uint32_t kBlockOverhead = kBlockHeader + kAlignSlack;
}

void* MemAllocBlock(uint16_t size) {
    uint32_t total = static_cast<uint32_t>(size) + kBlockOverhead;
    // The largest size accepted is 65525, which with 10 bytes of overhead gives 65535.
    if (total > 0xFFFF) {
        return nullptr;   // the header's size would wrap
    }
    auto* raw = static_cast<uint8_t*>(MemAlloc(total));
    if (raw == nullptr) {
        return nullptr;
    }
    std::memset(raw, 0, total);
    // Room for the header is added before rounding up, so the two words always fit in front of the
    // data. A raw address ending in 6 gives 6 + 4 + 7 = 17, rounded down to 16, so the data lies
    // 10 bytes in.
    uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kBlockHeader + 7) & ~static_cast<uintptr_t>(7);
    auto* data = reinterpret_cast<uint8_t*>(at);
    MemWr16(data - 4, static_cast<uint16_t>(total));
    MemWr16(data - 2, static_cast<uint16_t>(data - raw));
    return data;
}

void MemFreeBlock(void* block) {
    if (block == nullptr) {
        return;
    }
    auto* data = static_cast<uint8_t*>(block);
    // Both header words are needed: one leads back to the address the pool gave, the other is the
    // full size it was asked for. Writing below the data pointer would therefore corrupt the free.
    MemFree(data - MemRd16(data - 2), MemRd16(data - 4));
}

uint16_t MemBlockSize(const void* block) {
    if (block == nullptr) {
        return 0;
    }
    return static_cast<uint16_t>(MemRd16(static_cast<const uint8_t*>(block) - 4) - kBlockOverhead);
}

// The data moves on every call, even when shrinking, so old pointers into the block are dead after
// success. On failure the old block is untouched and still the caller's. Bytes beyond the old size
// are zero.
void* MemReallocBlock(void* block, uint16_t newSize) {
    void* fresh = MemAllocBlock(newSize);
    if (fresh == nullptr) {
        return nullptr;
    }
    if (block != nullptr) {
        uint16_t old = MemBlockSize(block);
        std::memcpy(fresh, block, old < newSize ? old : newSize);
        MemFreeBlock(block);
    }
    return fresh;
}

// Only the head is reset; the nodes are neither freed nor unlinked from each other.
void ListClear(DlgListHead* head) { *head = DlgListHead{}; }

DlgListNode* ListFirst(DlgListHead* head) { return head->cursor = head->first; }

DlgListNode* ListLast(DlgListHead* head) { return head->cursor = head->last; }

// At the last node the answer is null but the cursor stays there, so a following ListInsertAfter
// appends.
DlgListNode* ListNext(DlgListHead* head) {
    if (head->cursor == nullptr || head->cursor->next == nullptr) {
        return nullptr;
    }
    return head->cursor = head->cursor->next;
}

void ListSetCursor(DlgListHead* head, DlgListNode* node) { head->cursor = node; }

void ListInsertBefore(DlgListHead* head, DlgListNode* node) {
    DlgListNode* at = head->cursor;
    // A null cursor is taken to mean an empty list, and the node becomes the whole of it. On a
    // list with nodes, set the cursor first or they drop out of the head.
    if (at == nullptr) {
        node->prev = node->next = nullptr;
        head->first = head->last = head->cursor = node;
        return;
    }
    node->next = at;
    node->prev = at->prev;
    if (at->prev != nullptr) {
        at->prev->next = node;
    }
    at->prev = node;
    // Inserting N at cursor A in the list A, B gives N, A, B, so first has to move to N. The new
    // node becomes the cursor.
    if (head->first == at) {
        head->first = node;
    }
    head->cursor = node;
}

void ListInsertAfter(DlgListHead* head, DlgListNode* node) {
    DlgListNode* at = head->cursor;
    if (at == nullptr) {
        node->prev = node->next = nullptr;
        head->first = head->last = head->cursor = node;
        return;
    }
    node->prev = at;
    node->next = at->next;
    if (at->next != nullptr) {
        at->next->prev = node;
    }
    at->next = node;
    if (head->last == at) {
        head->last = node;
    }
    head->cursor = node;
}

// The caller keeps ownership of the node. The cursor moves only if it stood on this node: to the
// next one, else to the previous one, else to null when the list is now empty. Its links are
// cleared last, since the steps before read them.
DlgListNode* ListUnlink(DlgListHead* head, DlgListNode* node) {
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else if (head->first == node) {
        head->first = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    } else if (head->last == node) {
        head->last = node->prev;
    }
    if (head->cursor == node) {
        head->cursor = node->next != nullptr ? node->next : node->prev;
    }
    node->prev = node->next = nullptr;
    return head->cursor;
}

// No memory is taken until the first push. The step must not be 0, or a full array would not grow.
int16_t DlgGrowArrayInit(DlgGrowArray* array, uint16_t elementSize, uint16_t step) {
    *array = DlgGrowArray{};
    array->elementSize = elementSize;
    array->step = step;
    return 0;
}

int16_t DlgGrowArrayPush(DlgGrowArray* array, const void* element) {
    if (array->count == array->capacity) {
        // Growth is by a fixed step: with 4-byte elements and a step of 8, the first push takes 32
        // bytes and the ninth 64. Addresses of elements do not survive it.
        uint32_t capacity = static_cast<uint32_t>(array->capacity) + array->step;
        uint32_t bytes = capacity * array->elementSize;
        void* data = bytes > 0xFFFF ? nullptr : MemReallocBlock(array->data, static_cast<uint16_t>(bytes));
        // The array is updated only after the new block is there, so a failed push leaves its
        // contents usable.
        if (data == nullptr) {
            ErrReport(kDlgErrMemory);
            return kDlgErrMemory;
        }
        array->data = static_cast<uint8_t*>(data);
        array->capacity = static_cast<uint16_t>(capacity);
    }
    std::memcpy(array->data + static_cast<uint32_t>(array->count) * array->elementSize, element,
                array->elementSize);
    ++array->count;
    return 0;
}

// An empty array reports and returns -16 without writing to the destination. Popping keeps the
// capacity for later pushes.
int16_t DlgGrowArrayPop(DlgGrowArray* array, void* destination) {
    if (array->count == 0) {
        ErrReport(-16);
        return -16;
    }
    --array->count;
    std::memcpy(destination, array->data + static_cast<uint32_t>(array->count) * array->elementSize,
                array->elementSize);
    return 0;
}

// Element size and step are cleared as well, so DlgGrowArrayInit must come before the next push.
void DlgGrowArrayFree(DlgGrowArray* array) {
    MemFreeBlock(array->data);
    *array = DlgGrowArray{};
}
