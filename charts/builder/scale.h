// Axis scales. Each value axis of a chart turns its smallest and largest
// plotted value (or the user's manual limits), its scale type and a wanted
// interval count into a low bound, a high bound, a major and a minor step
// and a number of major intervals. Every input gives a scale; nothing here
// can fail. The numbers are 10-byte reals, kept where the caller points
// (the builder's layout record); on a logarithmic axis the bounds come out
// as decade exponents and the major step in decades.
#pragma once

#include <cstdint>

constexpr uint16_t kChartScaleLinear = 0;
constexpr uint16_t kChartScaleLog = 1;
constexpr uint16_t kChartScalePercent = 2;

// Filled by the caller before each ChartScaleCompute. The four pointers
// each address a 10-byte real; the step and minor step are read when
// their manual flag is set and always written.
struct ChartScaleRequest {
    uint8_t* lowOut = nullptr;
    uint8_t* highOut = nullptr;
    uint8_t* majorStep = nullptr;
    uint8_t* minorStep = nullptr;
    uint16_t manualLow = 0;
    uint16_t manualHigh = 0;
    uint16_t manualStep = 0;
    uint16_t manualMinor = 0;
    uint16_t result = 0;     // the logarithmic step routine's answer (0)
    uint16_t scaleType = kChartScaleLinear;
};

// The number of major intervals. includeOrigin asks that the axis reach
// the origin (0, or 1 on a logarithmic axis); requested below 1 lets the
// scale choose. dataLow and dataHigh hold the data minimum and maximum, or
// the manual limit where the matching flag is set; they are rewritten with
// the working bounds.
uint16_t ChartScaleCompute(uint16_t includeOrigin, int16_t requested, uint8_t* dataLow, uint8_t* dataHigh,
                           ChartScaleRequest* request);

// The interval count the span table gives for the span hi - lo.
uint16_t ChartScaleTickCount(long double lo, long double hi);

// 10-byte reals in records.
long double ChartRealGet(const uint8_t* p10);
void ChartRealSet(uint8_t* p10, long double v);
