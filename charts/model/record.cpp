// The chart record's defaults and the small readers every chart routine uses.
#include "charts/model/record.h"

#include <cstring>

#include "core/memory/farmem.h"
#include "core/memory/pool.h"

// Supplies the fixed style tables, the defaults of a new chart record and the lookups that read a
// record by byte offset. Pointer fields pass through ChartPtrGet and ChartPtrSet, which turn far
// addresses into near ones and back. Series, keyed values and keyed styles are found by a linear
// search in pooled lists whose counts stand in the record. Some readers take a record, while
// others work on the one shared current chart, which must be set first. Missing data mostly gives
// 0 or null instead of an error.
const uint8_t kChartTextSizePoints[9] = {8, 10, 12, 14, 16, 18, 24, 36, 48};
const uint8_t kChartTextGroupDefaultPoints[kChartTextGroups] = {18, 10, 9};
const uint8_t kChartTextColourPalette[8] = {0xFF, 0x81, 0x44, 0xA8, 0x32, 0x9D, 0x68, 0x7C};
const uint8_t kChartSeriesPalette[24] = {0xFF, 0x81, 0x44, 0xA8, 0x32, 0x7C, 0x46, 0xAE,
                                         0x84, 0xBA, 0x83, 0xAC, 0x76, 0x9F, 0x5F, 0x81,
                                         0x44, 0xA8, 0x32, 0x7C, 0x46, 0xAE, 0x84, 0xBA};
const uint8_t kChartSeriesPatterns[8] = {0x02, 0x11, 0x03, 0x04, 0x12, 0x05, 0x06, 0x01};

namespace {

// Only borrowed: nothing here frees it, so whoever releases the record must also see that it is no
// longer current.
uint8_t* g_current = nullptr;

}  // namespace

// Element 12 alone is group 0, elements 0, 9-11 and 13 are group 1, and the rest, series labels
// 17-39 included, are group 2.
int ChartTextElementGroup(int element) {
    if (element < 0 || element >= kChartTextElements) {
        return -1;
    }
    if (element == 12) {
        return 0;
    }
    if (element == 13 || element == 0 || (element >= 9 && element <= 11)) {
        return 1;
    }
    return 2;
}

uint8_t* ChartPtrGet(const uint8_t* record, uint32_t offset) {
    return static_cast<uint8_t*>(MemNearOf(MemRd32(record + offset)));
}

void ChartPtrSet(uint8_t* record, uint32_t offset, const void* block) {
    MemWr32(record + offset, MemFarOf(block));
}

// Word 4 lies at 275 + 8 = 283, the chart id. An index outside 0-8 reads as 0, but the record
// itself must not be null.
uint16_t ChartWordGet(const uint8_t* record, int n) {
    return n >= 0 && n < kChartWords ? MemRd16(record + kChartOffWords + 2 * n) : 0;
}

const char* ChartTextGet(const uint8_t* record, int n) {
    if (record == nullptr || n < 0 || n >= kChartTexts) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(ChartPtrGet(record, kChartOffTexts + 4 * n));
}

uint8_t* ChartCurrent() { return g_current; }

void ChartCurrentSet(uint8_t* record) { g_current = record; }

// Through this address the current chart can change without ChartCurrentSet, so nothing may rely
// on the setter being called.
uint8_t** ChartCurrentAddr() { return &g_current; }

void ChartRecordInit(uint8_t* record) {
    if (record == nullptr) {
        return;
    }
    uint8_t kind = record[kChartOffKind];
    // The file id, watch count and watch list must survive, since the watches stay registered and
    // their handles still point at this record.
    uint8_t kept[kChartKeptBytes];
    std::memcpy(kept, record + kChartOffFileId, sizeof kept);
    uint8_t id[2] = {record[kChartOffId], record[kChartOffId + 1]};

    // This also wipes the addresses of texts, series and style blocks without freeing them, so a
    // caller that owns such blocks must release them beforehand.
    std::memset(record, 0, kChartRecordBytes);
    for (int i = 0; i < kChartRecordSeries; ++i) {
        record[kChartOffSeriesAxis + i] = 1;
    }
    const uint8_t placement[4] = {1, 2, 4, 1};
    std::memcpy(record + kChartOffPlacement, placement, sizeof placement);
    for (int i = 0; i < kChartAxes; ++i) {
        record[kChartOffAxisFlags + i] = kChartDefaultAxisFlags;
        // Only the low byte of each four-byte field is written; the others stay zero from the
        // clearing above.
        record[kChartOffNumberFormat + 4 * i] = kChartDefaultNumberFormat;
    }
    MemWr16(record + kChartOffWords, 1);
    for (int i = 1; i <= 3; ++i) {
        MemWr16(record + kChartOffWords + 2 * i, kChartDefaultAxisWord);
    }

    record[kChartOffKind] = kind;
    std::memcpy(record + kChartOffFileId, kept, sizeof kept);
    // The id is chart word 4, outside the eight kept bytes, so it is carried over on its own.
    record[kChartOffId] = id[0];
    record[kChartOffId + 1] = id[1];
}

// A null record answers 0, which is also kChartLine, so the two cannot be told apart here.
uint8_t ChartType(const uint8_t* record) { return record != nullptr ? record[kChartOffType] : 0; }

int ChartSeriesCount(const uint8_t* record) {
    return record != nullptr ? MemRd16(record + kChartOffSeriesCount) : 0;
}

// The index word decides, not the place in the list, so entries may stand in any order and some
// series may have none. The result points into the pooled list and lasts only as long as that
// block.
uint8_t* ChartSeriesFind(const uint8_t* record, int index) {
    if (record == nullptr) {
        return nullptr;
    }
    uint8_t* list = ChartPtrGet(record, kChartOffSeriesList);
    int count = ChartSeriesCount(record);
    if (list == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = list + i * kChartSeriesEntryBytes;
        if (MemRd16(entry + kSeriesOffIndex) == index) {
            return entry;
        }
    }
    return nullptr;
}

int ChartSeriesBarLikeIn(const uint8_t* record, int series) {
    switch (ChartType(record)) {
    case kChartBar:
    case kChartStackedBar:
    case kChartBarVariant:
        return 1;
    case kChartMixed:
        return series <= 2 ? 1 : 0;
    default:
        return 0;
    }
}

int ChartSeriesBarLike(int series) { return ChartSeriesBarLikeIn(g_current, series); }

int ChartSeriesStyleKind(const uint8_t* record, int format, int series) {
    uint8_t type = ChartType(record);
    switch (type) {
    case kChartBar:
    case kChartStackedBar:
    case kChartBarVariant:
        return 2;
    case kChartMixed: {
        const uint8_t* entry = ChartSeriesFind(record, series);
        // The entry's own format decides when there is one; otherwise series 0-2 count as bars.
        // Series 1 with an area entry is therefore no bar and falls through to the format
        // argument.
        if (entry != nullptr ? entry[kSeriesOffFormat] == kSeriesFormatBar
                             : ChartSeriesBarLikeIn(record, series) != 0) {
            return 2;
        }
        break;
    }
    case kChartHLCO:
    case kChartHLCOVariant:
        // Must come before the 0-3 test, which would otherwise answer 0 for series 2 and 3 of this
        // type too.
        if (type == kChartHLCOVariant && (series == 2 || series == 3)) {
            return 2;
        }
        if (series >= 0 && series <= 3) {
            return 0;
        }
        if (series == 4) {
            return 2;
        }
        break;
    default:
        break;
    }
    // Reached by the remaining types and by series that no case settled, such as series 5 of
    // kChartHLCO.
    return format == kSeriesFormatArea ? 1 : 0;
}

uint16_t ChartTextFontGet(const uint8_t* record, int element) {
    if (record == nullptr || element < 0 || element >= kChartTextElements) {
        return 0;
    }
    if (element < kChartTextFontWords) {
        const uint8_t* fonts = ChartPtrGet(record, kChartOffTextFonts);
        return fonts != nullptr ? MemRd16(fonts + 2 * element) : 0;
    }
    // Elements from 17 on are series labels kept in the series entries: element 20 is series 20 -
    // 17 = 3.
    const uint8_t* entry = ChartSeriesFind(record, element - kChartTextFontWords);
    return entry != nullptr ? MemRd16(entry + kSeriesOffFont) : 0;
}

// A missing key and a stored value of 0 give the same answer. When a key occurs twice, the first
// entry wins.
uint16_t ChartKeyedValueGet(int key) {
    if (g_current == nullptr) {
        return 0;
    }
    const uint8_t* list = ChartPtrGet(g_current, kChartOffKeyedValues);
    int count = MemRd16(g_current + kChartOffKeyedValuesCount);
    for (int i = 0; list != nullptr && i < count; ++i) {
        if (MemRd16(list + i * kChartKeyedValueBytes) == key) {
            return MemRd16(list + i * kChartKeyedValueBytes + 2);
        }
    }
    return 0;
}

uint8_t* ChartKeyedStyleFind(int key) {
    if (g_current == nullptr) {
        return nullptr;
    }
    uint8_t* list = ChartPtrGet(g_current, kChartOffKeyedStyles);
    int count = MemRd16(g_current + kChartOffKeyedStylesCount);
    for (int i = 0; list != nullptr && i < count; ++i) {
        if (MemRd16(list + i * kChartKeyedStyleBytes) == key) {
            // Skips the two key bytes, so the caller gets the six style bytes in place and a write
            // through the pointer changes the chart itself.
            return list + i * kChartKeyedStyleBytes + 2;
        }
    }
    return nullptr;
}
