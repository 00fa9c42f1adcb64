/*
 * Keeps a chart's drawing in one chunk per element, each hung from a fixed slot in the head block
 * of g_list. ChartElementBegin notifies the event, turns a code into a slot through
 * ChartElementEntry, sizes the block with ChartElementEstimate and links slot to chunk and chunk
 * back to the next slot, so following the links visits the slots in order. ChartElementFind goes
 * through the same mapping, so g_list.order must not change between the two. Marks gathered while
 * chunks are begun are applied later by ChartElementsWrap, which hides or wraps finished chunks.
 */
#include "charts/builder/elements.h"

#include <cstring>

#include "charts/render/dlist.h"
#include "core/app/hooks.h"
#include "core/memory/farmem.h"

namespace {

ChartElementList g_list;
// Set 0 takes codes whose event answer was 1, set 1 any other answer. The high bits pick the word
// and the low four the bit: code 93 is word 5, bit 13.
uint16_t g_marks[2][16];
// Lasts for one ChartElementBegin, which clears it even when the event is suppressed or there is
// no head block.
bool g_markFlag = false;
bool g_marksMade = false;
bool g_eventSuppressed = false;

// Null means no head block or a code without an entry; ChunkInEntry does not test for it, so its
// callers must.
uint8_t* EntryPtr(uint16_t entry) {
    return g_list.head != nullptr && entry < kElementCodes ? g_list.head + entry * kDlLinkBytes : nullptr;
}

// The chunk data an entry links, or null.
uint8_t* Linked(const uint8_t* link) {
    if (link == nullptr || link[0] != kDlLink || !(link[1] & kDlFlagTaken)) return nullptr;
    return ChartDlNearOf(MemRd32(link + 2));
}

// The 4 equals the number of target bytes that follow the two leading bytes, and is written even
// when flags is 0.
void LinkSet(uint8_t* link, uint8_t flags, FARADDR target) {
    link[0] = kDlLink;
    link[1] = static_cast<uint8_t>(flags | 4);
    MemWr32(link + 2, target);
}

bool IsWrapper(const uint8_t* chunk) { return chunk != nullptr && chunk[0] == kDlMarker && chunk[6] == 0xA0; }

// Codes 92 to 137 come in pairs per series and 138 to 160 singly, so 97 and 140 both give series
// 2. Data label codes from 161 up give -1, which keeps them out of the refiling in
// ChartElementBegin.
int SeriesOfSeriesCode(uint16_t code) {
    if (code >= 92 && code < 138) return (code - 92) / 2;
    if (code >= 138 && code < 161) return code - 138;
    return -1;
}

// Frees the chunk an entry links (and what a wrapper wraps) and resets it.
void FreeEntry(uint8_t* link) {
    // Read the target before the entry is reset, since LinkSet overwrites it.
    uint8_t* chunk = Linked(link);
    if (link == nullptr) return;
    LinkSet(link, 0, 0);
    if (chunk == nullptr) return;
    if (IsWrapper(chunk)) {
        // ChartElementsWrap puts the inner link at byte 22 and aims it 4 bytes into the wrapped
        // chunk, so 4 comes off again to reach the start of its block.
        uint8_t* inner = Linked(chunk + 22);
        if (inner != nullptr) ChartDlBlockFree(inner - 4);
    }
    ChartDlBlockFree(chunk);
}

// A new chunk of n data bytes in the entry, its link back to the next entry.
uint8_t* ChunkInEntry(uint16_t entry, uint32_t n) {
    // The entry is touched only once the block exists. The back link fills the last kDlLinkBytes
    // of the block, so n must count it as well as the records.
    uint8_t* data = ChartDlBlockAlloc(n, 0);
    if (data == nullptr) return nullptr;
    uint8_t* link = EntryPtr(entry);
    LinkSet(data + n - kDlLinkBytes, kDlFlagsVisible, ChartDlFarOf(link + kDlLinkBytes));
    LinkSet(link, kDlFlagsVisible, ChartDlFarOf(data));
    return data;
}

void MarkSet(int set, uint16_t code) { g_marks[set][(code >> 4) & 15] |= static_cast<uint16_t>(1u << (code & 15)); }

}  // namespace

// The tests run in ascending order, so most need only an upper bound. From 23 to 91 each series
// has three codes: 27 is 4 past 23, giving part 33 of series 1. Codes no test matches, such as 249
// to 255, end as part 0, index 0.
ChartPartRef ChartElementIdentify(uint16_t c) {
    auto r = [](int part, int index) { return ChartPartRef{static_cast<uint16_t>(part), static_cast<uint16_t>(index)}; };
    if (c & 0x8000) return r(6, c & 0x7FFF);
    if (c == 0) return r(32, 0);
    if (c == 1) return r(40, 0);
    if (c <= 3) return r(10, 0);
    if (c == 4) return r(37, 0);
    if (c <= 7) return r(3, c - 5);
    if (c <= 10) return r(41, c - 8);
    if (c <= 13) return r(42, c - 11);
    if (c <= 16) return r(4, c - 14);
    if (c <= 19) return r(36, c - 17);
    if (c <= 22) return r(11, c - 20);
    if (c <= 91) {
        static const int kParts[3] = {40, 33, 0};
        return r(kParts[(c - 23) % 3], (c - 23) / 3);
    }
    if (c <= 137) return r(0, (c - 92) / 2);
    if (c <= 160) return r(0, c - 138);
    if (c <= 183) return r(1, c - 161);
    if (c <= 186) return r(7, c - 184);
    if (c == 187) return r(35, 1);
    if (c == 188) return r(3, 1);
    if (c <= 191) return r(31, c - 189);
    if (c <= 194) return r(30, c - 192);
    if (c == 195) return r(9, 0);
    if (c == 196) return r(27, 0);
    if (c <= 219) return r(29, c - 197);
    if (c <= 242) return r(28, c - 220);
    if (c == 243) return r(23, 0);
    if (c <= 245) return r(24, c - 244);
    if (c == 246) return r(25, 0);
    if (c <= 248) return r(26, c - 247);
    if (c >= 256 && c <= 258) return r(35, c - 256);
    if (c >= 259 && c <= 261) return r(10, c - 259);
    if (c >= 262 && c <= 307) return r((c & 1) ? 33 : 0, (c - 262) / 2);
    return r(0, 0);
}

uint16_t ChartSeriesElementCode(int s, int p) {
    switch (p) {
        case 0: return static_cast<uint16_t>(93 + 2 * s);
        case 1: return static_cast<uint16_t>(161 + s);
        case 2: return static_cast<uint16_t>(138 + s);
        default: return static_cast<uint16_t>(92 + 2 * s);
    }
}

// Holds for 92 to 137 only, where both codes of a pair agree: 96 and 97 give series 2.
int ChartSeriesOfCode(uint16_t code) { return (code - 92) / 2; }

ChartElementList& ChartElements() { return g_list; }

void ChartElementsReset() {
    for (int s = 0; s < kChartMaxSeries; ++s) {
        g_list.order[s] = static_cast<uint8_t>(s);
        g_list.slotKind[s] = 0;
    }
    g_list.valueTable = g_list.threeD = false;
    std::memset(g_marks, 0, sizeof g_marks);
    g_markFlag = g_marksMade = g_eventSuppressed = false;
}

// Both marks codes of a series share the odd entry, so 96 and 97 land in 93 when order[2] is 0.
// The triples from 23 keep their place within the triple: with order[1] at 4, code 28 goes to 2 +
// 12 + 23 = 37. Marker and data label codes are not reordered.
uint16_t ChartElementEntry(uint16_t code) {
    auto order = [](int s) { return s < kChartMaxSeries ? g_list.order[s] % kChartMaxSeries : s; };
    if (code >= 92 && code < 138) return static_cast<uint16_t>(93 + 2 * order((code - 92) / 2));
    if (code >= 23 && code < 92) return static_cast<uint16_t>((code - 23) % 3 + 3 * order((code - 23) / 3) + 23);
    return code < kElementCodes ? code : kElementCodes;
}

// Bytes for the records alone; ChartElementBegin adds kDlChunkExtra. Too low a figure leaves less
// space before the back link than the records need, so a change to what a class writes must be
// matched here.
uint32_t ChartElementEstimate(int sizeClass, const ChartEstimateInput& in) {
    const uint32_t n = in.count;
    const bool d3 = g_list.threeD;
    switch (sizeClass) {
        case 6: return 34;
        case 7: return 61;
        case 8: return 22;
        case 9: return in.buildKind == 8 ? 22 * n : 12 * n + 10;
        case 10: return d3 ? 252 : 164;
        case 11: case 14: return 19;
        case 13: return 28;
        case 15: return 47;
        case 17: return 18;
        case 18: return 4;
        case 20: return 19 * in.categories;
        case 21: return 12 * (in.seriesCount + 1) + 10;
        case 22: return 43;
        case 32: return 10;
        case 37: return 6;
        case 38: case 39: return 19 * in.seriesCount * in.categories;
        case 1: return 22 * n;
        case 2:
            if (d3 && in.drawingCategory) return 20 * n + 18;
            if (in.oneStyle && in.drawMode != 8) return 6 * n + 13;
            return 19 * n;
        case 3: return 12 * (n + 1) + 10;
        case 4: return 10 * n + 9;
        case 36: return 10 * n * in.minorCount + 9;
        case 41: return (d3 ? 20 : 10) * n + 9;
        case 42: return 10 * n * in.minorCount * (d3 ? 2 : 1) + 9;
        // With 3 series, 4 categories and both optional texts there are 3 + 4 + 2 + 1 + 1 = 11
        // items, or 119 bytes.
        case 19: {
            uint32_t items = in.seriesCount + in.categories + 2 + (in.categoryLabels ? 1 : 0) + (in.legendTexts ? 1 : 0);
            return 10 * items + 9;
        }
        case 0: {
            uint32_t per, fixed;
            if (in.pie) per = d3 ? 294 : 34, fixed = 26;
            else if (in.drawMode == 8) per = d3 ? 88 : 60, fixed = 26;
            else if (d3 && in.drawingCategory) per = 86, fixed = 26;
            else if (d3) per = 38, fixed = 10;
            else per = 28, fixed = 0;
            // One shared style saves 18 bytes per value: a flat chart at 28 bytes drops to 10, so
            // 12 values take 120 instead of 336.
            if (in.oneStyle && per > 18) per -= 18;
            return per * n + fixed;
        }
        default: return 1;
    }
}

uint8_t* ChartElementBegin(uint16_t code, int sizeClass, const ChartEstimateInput& in) {
    // The event goes out before the head block is checked, so it is sent even when nothing can be
    // built.
    if (!g_eventSuppressed) {
        uint16_t word = code;
        uint16_t answer = EventNotify(kEventChartElement, &word);
        if (g_markFlag) {
            g_marksMade = true;
            if (code < 256) MarkSet(answer == 1 ? 0 : 1, code);
        }
    }
    g_markFlag = false;
    if (g_list.head == nullptr) return nullptr;
    // This frees the code's own entry, which is not the one used below when the series is refiled.
    if (sizeClass == 8 || sizeClass == 9 || sizeClass == 17 || sizeClass == 22 || sizeClass == 32) {
        ChartElementFree(code);
    }
    uint16_t filed = code;
    int s = SeriesOfSeriesCode(code);
    // A kind 4 series spreads over its triple from 23 + 3s: class 0 takes the third place, class 2
    // the second, others the first. Series 2 in class 0 is filed under 31. ChartElementFind must
    // keep the same arithmetic.
    if (s >= 0 && g_list.slotKind[s] == 4) {
        int g = sizeClass == 0 ? 2 : sizeClass == 2 ? 1 : 0;
        if (sizeClass == 2 && !g_list.threeD) return nullptr;
        filed = static_cast<uint16_t>(23 + 3 * s + g);
    }
    uint16_t entry = ChartElementEntry(filed);
    if (entry >= kElementCodes) return nullptr;
    // A chunk already in the entry (the other marks code of the series, or
    // a redraw) is replaced, not leaked.
    FreeEntry(EntryPtr(entry));
    uint32_t n = ChartElementEstimate(sizeClass, in) + kDlChunkExtra;
    uint8_t* data = ChunkInEntry(entry, n);
    if (data == nullptr) return nullptr;
    // Only the code written in the record becomes 1; the chunk stays in the entry of its filed
    // code.
    bool asTable = (g_list.valueTable && ((filed >= 195 && filed <= 242) || filed == 192)) ||
                   (g_list.threeD && sizeClass == 11);
    data[0] = kDlElement;
    data[1] = 0xA2;
    MemWr16(data + 2, asTable ? 1 : filed);
    ChartDlWriteChunk(data, 4, EntryPtr(entry));
    return data + 4;
}

// An empty entry of a marks or marker code may mean the series was filed in three parts, so the
// matching triple code is tried next: 97 gives 25 + 6 = 31.
uint8_t* ChartElementFind(uint16_t code) {
    uint8_t* chunk = Linked(EntryPtr(ChartElementEntry(code)));
    if (chunk == nullptr) {
        int s = SeriesOfSeriesCode(code);
        if (s < 0) return nullptr;
        uint16_t refiled = code >= 138 ? static_cast<uint16_t>(24 + 3 * s)
                           : (code & 1) ? static_cast<uint16_t>(25 + 3 * s)
                                        : static_cast<uint16_t>(23 + 3 * s);
        chunk = Linked(EntryPtr(ChartElementEntry(refiled)));
    }
    return chunk != nullptr ? chunk + 4 : nullptr;
}

// Looks at the code's own entry only, without the second try of ChartElementFind; parts of a kind
// 4 series are freed by their codes from 23 + 3s.
void ChartElementFree(uint16_t code) { FreeEntry(EntryPtr(ChartElementEntry(code))); }

// Forgets the link without freeing the chunk, so the caller must still hold or have freed that
// block.
void ChartElementReset(uint16_t code) {
    if (uint8_t* link = EntryPtr(ChartElementEntry(code))) LinkSet(link, 0, 0);
}

// EntryPtr works on g_list.head, so the list to free is swapped in for the loop. The former head
// returns afterwards, unless it is the one just freed.
void ChartDlFreeAll(uint8_t* head) {
    uint8_t* saved = g_list.head;
    g_list.head = head;
    for (uint16_t entry = 0; entry < kElementCodes; ++entry) FreeEntry(EntryPtr(entry));
    ChartDlBlockFree(head);
    g_list.head = saved == head ? nullptr : saved;
}

bool ChartSeriesHasChunk(int s) { return ChartElementFind(static_cast<uint16_t>(93 + 2 * s)) != nullptr; }

void ChartElementMarkOn() { g_markFlag = true; }
bool ChartElementMarksMade() { return g_marksMade; }
bool ChartElementMarked(int set, uint16_t code) {
    return set >= 0 && set < 2 && code < 256 && (g_marks[set][code >> 4] >> (code & 15)) & 1;
}

void ChartElementsWrap() {
    g_eventSuppressed = true;
    for (int group = 0; group < 16; ++group) {
        for (int set = 0; set < 2; ++set) {
            for (int bit = 0; bit < 16; ++bit) {
                uint16_t code = static_cast<uint16_t>(group * 16 + bit);
                if (!((g_marks[set][group] >> bit) & 1)) continue;
                uint16_t entry = ChartElementEntry(code);
                uint8_t* link = EntryPtr(entry);
                uint8_t* chunk = Linked(link);
                // Codes 92 and 93 share an entry, so with both marked the second meets the wrapper
                // made for the first. FreeEntry undoes one level only, so a wrapper must not be
                // wrapped again.
                if (IsWrapper(chunk)) break;   // the rest of this set and group stays marked
                g_marks[set][group] &= static_cast<uint16_t>(~(1u << bit));
                if (link == nullptr) continue;
                if (set == 0) {
                    FreeEntry(link);
                    uint8_t* hidden = ChunkInEntry(entry, 10 + kDlChunkExtra);
                    if (hidden == nullptr) continue;
                    hidden[6] = 0xA0;
                    hidden[7] = 0xA2;
                    MemWr16(hidden + 8, code);
                } else if (chunk == nullptr) {
                    LinkSet(link, 0, 0);
                } else {
                    // The 28 bytes are 22 of records and the link at byte 22. If this fails, the
                    // chunk stays linked and unwrapped though its mark is already cleared.
                    uint8_t* w = ChartDlBlockAlloc(28 + kDlChunkExtra, 0);
                    if (w == nullptr) continue;
                    const uint8_t records[22] = {kDlMarker, 0x04, 0, 0, 0, 0, 0xA0, 0xA2,
                                                 static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                                                 kDlLink, 0x04, 0, 0, 0, 0, kDlMarker, 0xA4, 0, 0, 0, 0};
                    std::memcpy(w, records, sizeof records);
                    // Skips the chunk's own element record, since the wrapper carries the code in
                    // bytes 8 and 9. The chunk's back link still leads to the next entry.
                    LinkSet(w + 22, kDlFlagsVisible, ChartDlFarOf(chunk + 4));
                    LinkSet(link, kDlFlagsVisible, ChartDlFarOf(w));
                }
            }
        }
    }
    g_marksMade = false;
    g_eventSuppressed = false;
}
