// Item buffers: the items of lists and combos in one block with its header,
// the texts in a text block the buffer owns. A growth that fails leaves the
// buffer as it was, so a list never loses its items to a failed add.
#include <cstring>

#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/runtime/runtime.h"

namespace {

// Keeps a growable array of equal-sized item slots behind a header, with owned texts in a second
// block that items refer to by offset. An insert first secures a slot, then stores the text, and
// only then shifts items and raises the counts, so a refusal at either step leaves the items as
// they were. Growing can move both blocks, which is why the functions that may grow take the
// address of the caller's pointer and why texts are not held as pointers. Sorting is put off: an
// insert only marks the buffer, and DlgItemsSort does the work later.
enum : uint16_t {
    kHFlags = 24,
    kHTextBlock = 30,
    kHFreeSlots = 34,
    kHAllocated = 36,
    kHTextAllocated = 38,
    kHTextFree = 40,
    kHTextNext = 42,
    kHNextSlot = 44,
    kHItemSize = 46,
    kHCount = 48,
};
// Offsets inside one item: a state word, a 32-bit data value and a 32-bit text word. Together they
// take 10 bytes, the 10 that DlgItemsCreate adds to the payload. State bit 0x4 marks a selected
// item.
enum : uint16_t { kIState = 0, kIData = 2, kIText = 6 };

uint16_t R16(const uint8_t* b, uint16_t at) { return MemRd16(b + at); }
uint32_t R32(const uint8_t* b, uint16_t at) { return MemRd32(b + at); }
void W16(uint8_t* b, uint16_t at, uint16_t v) { MemWr16(b + at, v); }
void W32(uint8_t* b, uint16_t at, uint32_t v) {
    MemWr16(b + at, static_cast<uint16_t>(v));
    MemWr16(b + at + 2, static_cast<uint16_t>(v >> 16));
}
// Does no range check. An index equal to the count is allowed as an address, which the shifts in
// insert and delete rely on. With 10-byte items, index 3 lies 30 bytes past the header.
uint8_t* Item(const uint8_t* b, uint16_t i) {
    return const_cast<uint8_t*>(b) + kItemsHeader + static_cast<uint32_t>(i) * R16(b, kHItemSize);
}
char* TextBlock(const uint8_t* b) { return static_cast<char*>(FarPtr(R32(b, kHTextBlock))); }

// Room for one more item slot; false (buffer unchanged) when it cannot grow.
bool GrowSlots(uint8_t** buffer) {
    uint8_t* b = *buffer;
    if (R16(b, kHFreeSlots) > 0) {
        return true;
    }
    // Grows by 16 slots at a time, 160 bytes for items without payload. The sum is made in 32 bits
    // so that passing the 16-bit block size is noticed instead of wrapping round.
    uint32_t size = R16(b, kHAllocated) + 16u * R16(b, kHItemSize);
    if (size > 0xFFF0u) {
        return false;
    }
    // The block may move, so the caller's pointer is replaced only after success; on failure the
    // old block and its header still stand.
    auto* grown = static_cast<uint8_t*>(MemReallocBlock(b, static_cast<uint16_t>(size)));
    if (grown == nullptr) {
        return false;
    }
    W16(grown, kHAllocated, static_cast<uint16_t>(size));
    // Set, not added to: this point is reached only when no free slot was left.
    W16(grown, kHFreeSlots, 16);
    *buffer = grown;
    return true;
}

// Copies a text into the text block; its offset, or -1 when it cannot grow.
int32_t StoreText(uint8_t* b, const char* text) {
    uint32_t need = static_cast<uint32_t>(std::strlen(text)) + 1;
    if (need > R16(b, kHTextFree)) {
        // Takes at least 256 bytes so that short texts do not each cost a reallocation. A text of
        // 300 characters needs 301 bytes and adds 302.
        uint32_t add = need + 1 > 256 ? need + 1 : 256;
        uint32_t size = R16(b, kHTextAllocated) + add;
        if (size > 0xFFF0u) {
            return -1;
        }
        char* old = TextBlock(b);
        char* grown = static_cast<char*>(old == nullptr ? MemAllocBlock(static_cast<uint16_t>(size))
                                                        : MemReallocBlock(old, static_cast<uint16_t>(size)));
        if (grown == nullptr) {
            return -1;
        }
        W32(b, kHTextBlock, MemFarOf(grown));
        W16(b, kHTextAllocated, static_cast<uint16_t>(size));
        // The unused tail of the old block joins the new room. With 5 bytes free and 11 needed,
        // 256 are added, giving 261, and 250 remain after the copy.
        W16(b, kHTextFree, static_cast<uint16_t>(R16(b, kHTextFree) + add));
    }
    // The offset stays valid when a later growth moves the text block; a pointer would not.
    uint16_t at = R16(b, kHTextNext);
    std::memcpy(TextBlock(b) + at, text, need);
    W16(b, kHTextNext, static_cast<uint16_t>(at + need));
    W16(b, kHTextFree, static_cast<uint16_t>(R16(b, kHTextFree) - need));
    return at;
}

}  // namespace

// Drops what the buffer held, then makes a header with no slots; the first insert allocates them.
// The count, the free slots and the text fields are not written here, so the block has to come
// zeroed from MemAllocBlock.
int16_t DlgItemsCreate(uint8_t** buffer, uint16_t payload, bool ownTexts) {
    DlgItemsRelease(buffer, false);
    auto* b = static_cast<uint8_t*>(MemAllocBlock(kItemsHeader));
    if (b == nullptr) {
        return kDlgErrMemory;
    }
    W16(b, kHAllocated, kItemsHeader);
    W16(b, kHNextSlot, kItemsHeader);
    W16(b, kHItemSize, static_cast<uint16_t>(payload + 10));
    W32(b, kHFlags, ownTexts ? static_cast<uint32_t>(kItemsOwnTexts) : 0u);
    *buffer = b;
    return 0;
}

// Returns the index used, or -1 when the index lies past the end or memory runs out. A missing
// buffer is created as one that owns its texts. The caller's count, if given, is raised only on
// success.
int16_t DlgItemsInsert(uint8_t** buffer, uint16_t index, uint32_t text, uint16_t* count, bool sorted) {
    if (*buffer == nullptr && DlgItemsCreate(buffer, 0, true) != 0) {
        return -1;
    }
    uint16_t n = R16(*buffer, kHCount);
    if (index > n || !GrowSlots(buffer)) {
        return -1;
    }
    // Read again after GrowSlots, which may have moved the block.
    uint8_t* b = *buffer;
    uint32_t flags = R32(b, kHFlags);
    uint32_t stored = text;
    // A buffer without kItemsOwnTexts stores the 32-bit word as given, be it a far pointer or a
    // plain value. An owning one copies the text, taking null as an empty text.
    if ((flags & kItemsOwnTexts) != 0) {
        const char* s = static_cast<const char*>(FarPtr(text));
        int32_t at = StoreText(b, s != nullptr ? s : "");
        if (at < 0) {
            return -1;
        }
        stored = static_cast<uint32_t>(at);
    }
    uint16_t size = R16(b, kHItemSize);
    // The ranges overlap, hence memmove. At index equal to n nothing is moved and the insert is an
    // append.
    std::memmove(Item(b, index + 1), Item(b, index), static_cast<size_t>(n - index) * size);
    std::memset(Item(b, index), 0, size);
    W16(Item(b, index), kIState, 0x1);
    W32(Item(b, index), kIText, stored);
    W16(b, kHCount, static_cast<uint16_t>(n + 1));
    W16(b, kHFreeSlots, static_cast<uint16_t>(R16(b, kHFreeSlots) - 1));
    W16(b, kHNextSlot, static_cast<uint16_t>(R16(b, kHNextSlot) + size));
    // Only notes that the order is stale; the item stays where it was put until DlgItemsSort runs.
    if (sorted) {
        W32(b, kHFlags, flags | kItemsUnsorted);
    }
    if (count != nullptr) {
        ++*count;
    }
    return static_cast<int16_t>(index);
}

int16_t DlgItemsAppend(uint8_t** buffer, uint32_t text, uint16_t* count, bool sorted) {
    return DlgItemsInsert(buffer, DlgItemsCount(*buffer), text, count, sorted);
}

// Returns the new count, but also 0 for an index out of range, so callers that store the result
// must check the index first. The deleted item's text keeps its room in the text block until the
// whole buffer is released.
uint16_t DlgItemsDelete(uint8_t* b, uint16_t index) {
    uint16_t n = DlgItemsCount(b);
    if (index >= n) {
        return 0;
    }
    uint16_t size = R16(b, kHItemSize);
    std::memmove(Item(b, index), Item(b, index + 1), static_cast<size_t>(n - index - 1) * size);
    W16(b, kHCount, static_cast<uint16_t>(n - 1));
    W16(b, kHFreeSlots, static_cast<uint16_t>(R16(b, kHFreeSlots) + 1));
    W16(b, kHNextSlot, static_cast<uint16_t>(R16(b, kHNextSlot) - size));
    return static_cast<uint16_t>(n - 1);
}

// Leaves a null or kItemsStatic buffer alone. With keep, an empty buffer of the same payload and
// text ownership takes its place; if that allocation fails the pointer stays null.
void DlgItemsRelease(uint8_t** buffer, bool keep) {
    uint8_t* b = *buffer;
    if (b == nullptr || (R32(b, kHFlags) & kItemsStatic) != 0) {
        return;
    }
    // Flags and payload are read before the block is freed, because the new buffer is made from
    // them.
    uint32_t flags = R32(b, kHFlags);
    uint16_t payload = static_cast<uint16_t>(R16(b, kHItemSize) - 10);
    if (TextBlock(b) != nullptr && (flags & kItemsBorrowed) == 0) {
        MemFreeBlock(TextBlock(b));
    }
    MemFreeBlock(b);
    *buffer = nullptr;
    if (keep) {
        DlgItemsCreate(buffer, payload, (flags & kItemsOwnTexts) != 0);
    }
}

uint16_t DlgItemsCount(const uint8_t* b) { return b == nullptr ? 0 : R16(b, kHCount); }

// For owned texts the pointer leads into the text block, so it must not be held across an insert
// that may move that block.
const char* DlgItemsText(const uint8_t* b, uint16_t index) {
    if (index >= DlgItemsCount(b)) {
        return nullptr;
    }
    uint32_t t = R32(Item(b, index), kIText);
    if ((R32(b, kHFlags) & kItemsOwnTexts) != 0) {
        return TextBlock(b) + static_cast<uint16_t>(t);
    }
    return static_cast<const char*>(FarPtr(t));
}

// The raw text word: a value or far pointer as inserted, or an offset when the buffer owns its
// texts. An index out of range gives 0, which a stored value can be too.
uint32_t DlgItemsValue(const uint8_t* b, uint16_t index) {
    return index < DlgItemsCount(b) ? R32(Item(b, index), kIText) : 0;
}

// Cuts the text to size - 1 bytes, adds the zero and returns the length copied. Returns -1 for a
// missing item or no room, leaving the output untouched.
int16_t DlgItemsGetText(const uint8_t* b, uint16_t index, char* out, uint16_t size) {
    const char* t = DlgItemsText(b, index);
    if (t == nullptr || out == nullptr || size == 0) {
        return -1;
    }
    size_t n = std::strlen(t);
    if (n >= size) {
        n = size - 1u;
    }
    std::memcpy(out, t, n);
    out[n] = 0;
    return static_cast<int16_t>(n);
}

uint32_t DlgItemsGetData(const uint8_t* b, uint16_t index) {
    return index < DlgItemsCount(b) ? R32(Item(b, index), kIData) : 0;
}

void DlgItemsSetData(uint8_t* b, uint16_t index, uint32_t value) {
    if (index < DlgItemsCount(b)) {
        W32(Item(b, index), kIData, value);
        // The selected bit stays: the window still shows the item selected.
        W16(Item(b, index), kIState, static_cast<uint16_t>(R16(Item(b, index), kIState) | 0x1));
    }
}

// Looks at each item once, ignoring case, and writes the index only on a hit. A start outside the
// list counts as 0.
bool DlgItemsFind(const uint8_t* b, int16_t start, const char* key, int16_t* index, bool prefix) {
    uint16_t n = DlgItemsCount(b);
    if (n == 0 || key == nullptr) {
        return false;
    }
    uint16_t from = start < 0 || start >= n ? 0 : static_cast<uint16_t>(start);
    size_t keyLength = std::strlen(key);
    for (uint16_t k = 0; k < n; ++k) {
        // Wraps past the end: with 5 items and start 3 the order is 3, 4, 0, 1, 2.
        uint16_t i = static_cast<uint16_t>((from + k) % n);
        const char* t = DlgItemsText(b, i);
        if (t == nullptr) {
            continue;
        }
        bool hit = prefix ? strncasecmp(t, key, keyLength) == 0 : strcasecmp(t, key) == 0;
        if (hit) {
            *index = static_cast<int16_t>(i);
            return true;
        }
    }
    return false;
}

// A shell sort by text, ignoring case, run only when an insert marked the buffer. Whole slots are
// swapped, so data, selection and payload travel with their text, and the current index follows
// its item.
void DlgItemsSort(uint8_t* b, int16_t* current) {
    if (b == nullptr || (R32(b, kHFlags) & kItemsUnsorted) == 0) {
        return;
    }
    uint16_t n = DlgItemsCount(b);
    uint16_t size = R16(b, kHItemSize);
    // Room for one slot during a swap. Larger items are left unsorted and the mark stays set.
    uint8_t tmp[256];
    if (size > sizeof tmp) {
        return;
    }
    int16_t cur = current != nullptr ? *current : -1;
    // The gap halves each round; 10 items give gaps of 5, 2 and 1.
    for (uint16_t gap = n / 2; gap > 0; gap /= 2) {
        for (uint16_t i = gap; i < n; ++i) {
            for (int j = i - gap; j >= 0 && strcasecmp(DlgItemsText(b, static_cast<uint16_t>(j)),
                                                       DlgItemsText(b, static_cast<uint16_t>(j + gap))) > 0;
                 j -= gap) {
                std::memcpy(tmp, Item(b, static_cast<uint16_t>(j)), size);
                std::memcpy(Item(b, static_cast<uint16_t>(j)), Item(b, static_cast<uint16_t>(j + gap)), size);
                std::memcpy(Item(b, static_cast<uint16_t>(j + gap)), tmp, size);
                if (cur == j) {
                    cur = static_cast<int16_t>(j + gap);
                } else if (cur == j + gap) {
                    cur = static_cast<int16_t>(j);
                }
            }
        }
    }
    if (current != nullptr && *current >= 0) {
        *current = cur;
    }
    W32(b, kHFlags, R32(b, kHFlags) & ~kItemsUnsorted);
}

bool DlgItemsIsSelected(const uint8_t* b, uint16_t index) {
    return index < DlgItemsCount(b) && (R16(Item(b, index), kIState) & 0x4) != 0;
}

// A negative index means all items; an index past the end changes nothing.
void DlgItemsSetSelected(uint8_t* b, int16_t index, bool on) {
    uint16_t n = DlgItemsCount(b);
    for (uint16_t i = 0; i < n; ++i) {
        if (index >= 0 && i != index) {
            continue;
        }
        uint16_t s = R16(Item(b, i), kIState);
        W16(Item(b, i), kIState, static_cast<uint16_t>(on ? (s | 0x4) : (s & ~0x4)));
    }
}

// Writes the selected indexes in ascending order and stops at the capacity, so the result can be
// less than the number selected.
uint16_t DlgItemsSelectedList(const uint8_t* b, uint16_t capacity, int16_t* out) {
    uint16_t k = 0;
    for (uint16_t i = 0; i < DlgItemsCount(b) && k < capacity; ++i) {
        if (DlgItemsIsSelected(b, i)) {
            out[k++] = static_cast<int16_t>(i);
        }
    }
    return k;
}
