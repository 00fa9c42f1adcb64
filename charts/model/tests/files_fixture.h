// What the chart file tests share: a chart filled with a recognisable value
// in every field a file carries, and a chart described as text lines (its
// bytes, then what each pointer field points at) so that two charts compare
// after a save and a reopen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/real80.h"
#include "charts/model/filerec.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "files/tests/workbook_fixture.h"
#include "model/numbers/intl.h"

namespace charttest {

inline std::string Hex(const uint8_t* p, uint32_t n) {
    std::string s;
    char b[4];
    for (uint32_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

inline void Real(uint8_t* chart, uint32_t offset, long double v) { X80ToBytes(X80FromLd(v), chart + offset); }

inline uint8_t* Block(uint32_t bytes) {
    auto* p = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, bytes, kTagChart));
    std::memset(p, 0, bytes);
    return p;
}

inline void TextPut(uint8_t* chart, int n, const char* text) {
    ChartPtrSet(chart, kChartOffTexts + 4u * static_cast<uint32_t>(n), ChartPooledText(text));
}

// A chart's fields that a file carries, as lines; what only lives in memory
// (the file number, the range watches, the builder's computed scales) and
// where the blocks happen to lie is left out.
inline std::vector<std::string> Describe(const uint8_t* chart) {
    std::vector<std::string> out;
    if (chart == nullptr) return {"no chart"};
    out.push_back("bytes 0-198 " + Hex(chart, kChartOffTexts));
    out.push_back("bytes 263-331 " + Hex(chart + kChartOffNumberFormat, kChartOffFileId - kChartOffNumberFormat));
    for (int n = 0; n < kChartTexts; ++n)
        if (const char* t = ChartTextGet(chart, n)) out.push_back("text " + std::to_string(n) + " " + t);
    for (int index = 0; index < kChartMaxSeries; ++index) {
        const uint8_t* e = ChartSeriesFind(chart, index);
        if (e == nullptr) continue;
        std::string line = "series " + std::to_string(index) + " " + Hex(e + 4, kChartSeriesEntryBytes - 4);
        if (const char* legend = static_cast<const char*>(MemNearOf(MemRd32(e + kSeriesOffLegend))))
            line += std::string(" legend ") + legend;
        out.push_back(line);
    }
    if (const uint8_t* f = ChartPtrGet(chart, kChartOffTextFonts)) out.push_back("fonts " + Hex(f, kChartTextFontsBytes));
    if (const uint8_t* s = ChartPtrGet(chart, kChartOffStyleBlock)) out.push_back("styles " + Hex(s, kChartStyleBlockBytes));
    if (const uint8_t* k = ChartPtrGet(chart, kChartOffKeyedValues))
        out.push_back("keyed values " + Hex(k, MemRd16(chart + kChartOffKeyedValuesCount) * kChartKeyedValueBytes));
    if (const uint8_t* k = ChartPtrGet(chart, kChartOffKeyedStyles))
        out.push_back("keyed styles " + Hex(k, MemRd16(chart + kChartOffKeyedStylesCount) * kChartKeyedStyleBytes));
    return out;
}

// Sets every field a file carries to something other than its default,
// keeping the couplings a reader rebuilds (the manual bits follow the
// manual-scale bytes, the grid bits the grid choice): chart type `type`,
// texts literal, the text-font and style blocks and both keyed lists.
inline void Fill(uint8_t* chart, uint8_t type) {
    ChartRecordInit(chart);
    for (uint32_t i = 0; i < 25; ++i) chart[i] = static_cast<uint8_t>(1 + i % 7);
    chart[kChartOffGridChoice] = 3;
    chart[kChartOffColourMode] = 2;
    chart[kChartOffType] = type;
    chart[kChartOffManualScale] = 0xFF;
    chart[kChartOffManualScale + 1] = 0;
    chart[kChartOffManualScale + 2] = 0xFF;
    for (uint32_t i = 31; i < 61; ++i) chart[i] = static_cast<uint8_t>(i % 5);
    chart[kChartOffSecondAxisMode] = 2;
    chart[kChartOffOrientation] = 1;
    for (uint32_t i = 63; i < 71; ++i) chart[i] = static_cast<uint8_t>(i % 3);
    const uint8_t placement[8] = {2, 0xC3, 5, 3, 0x53, 0x50, 0x93, 4};
    std::memcpy(chart + kChartOffPlacement, placement, sizeof placement);
    for (int i = 0; i < 12; ++i) Real(chart, kChartOffManualLow + 10u * static_cast<uint32_t>(i), 1.25L * (i - 3));
    const auto currency = static_cast<uint8_t>(IntlDefaultCurrency());
    for (uint32_t axis = 0; axis < 3; ++axis) {
        uint8_t* word = chart + kChartOffNumberFormat + 4 * axis;
        word[0] = static_cast<uint8_t>(0x72 + axis);
        word[1] = static_cast<uint8_t>(axis);
        word[2] = 0;
        word[3] = currency;
    }
    for (int w = 0; w < kChartWords; ++w)
        MemWr16(chart + kChartOffWords + 2 * w, static_cast<uint16_t>(w == 4 ? 0x0207 : 30 + w));
    for (uint32_t i = kChartOffExtension; i < kChartOffKind; ++i) chart[i] = static_cast<uint8_t>(i * 7);
    TextPut(chart, 12, "Sales \x9B 1999");
    TextPut(chart, 9, "Months");
    TextPut(chart, 15, std::string(200, 'w').c_str());
    uint8_t* fonts = Block(kChartTextFontsBytes);
    for (int i = 0; i < kChartTextFontWords; ++i) MemWr16(fonts + 2 * i, static_cast<uint16_t>(100 + i));
    ChartPtrSet(chart, kChartOffTextFonts, fonts);
    uint8_t* styles = Block(kChartStyleBlockBytes);
    for (uint32_t i = 0; i < kChartStyleBlockBytes; ++i) styles[i] = static_cast<uint8_t>(255 - i);
    ChartPtrSet(chart, kChartOffStyleBlock, styles);
    // More keyed entries than one record holds.
    uint8_t* values = Block(70 * kChartKeyedValueBytes);
    for (uint16_t i = 0; i < 70; ++i) {
        MemWr16(values + 4 * i, static_cast<uint16_t>(1000 + i));
        MemWr16(values + 4 * i + 2, static_cast<uint16_t>(i * 3));
    }
    ChartPtrSet(chart, kChartOffKeyedValues, values);
    MemWr16(chart + kChartOffKeyedValuesCount, 70);
    uint8_t* keyedStyles = Block(2 * kChartKeyedStyleBytes);
    for (uint32_t i = 0; i < 2 * kChartKeyedStyleBytes; ++i) keyedStyles[i] = static_cast<uint8_t>(i + 1);
    ChartPtrSet(chart, kChartOffKeyedStyles, keyedStyles);
    MemWr16(chart + kChartOffKeyedStylesCount, 2);
}

// The whole program with a folder of worksheet files; the charts' range
// watches, which outlive a program's run, go with it.
class ChartFilesTest : public wstest::WorkbookTest {
protected:
    void TearDown() override {
        ChartUnwatchEverything();
        wstest::WorkbookTest::TearDown();
    }
};

}  // namespace charttest
