// Chart property setting: every change to a chart record goes through these.
// A setter journals the old value, writes the new one, applies the couplings
// between related settings, keeps series entries in step with the record's
// per-series bytes and announces the change. All work on ChartCurrent().
// Codes, indexes, axes and groups come from cells that macros, services and
// add-ins set: one outside its field is refused (kErrNumberOutOfRange) and
// the chart stays as it was, so no setter writes into the pointer fields.
#pragma once

#include <cstdint>

#include "charts/model/record.h"
#include "core/errcode.h"

// The process-wide setter cells the menu services share.
struct ChartSetterCells {
    uint16_t code;      // property code: the byte's offset in the record
    uint8_t value;
    uint16_t index;     // group or axis index
    uint16_t word;
    uint8_t real[10];
    uint8_t choice;     // the menu choice the text group services apply
};
ChartSetterCells& ChartCells();

// The highest byte property code, word, real index and axis.
constexpr int kChartMaxPropCode = 78;
constexpr int kChartMaxWord = kChartWords - 1;
constexpr int kChartMaxReal = 11;

// Announces a change of the current chart: event 584, the active window, and
// a rebuild when a chart view is open (through the hooks app/ installs).
void ChartChanged();
// What the setters need from above (a null entry is skipped): the
// announcement, and the pending number-format change of the format commands
// applied to an axis's number-format word.
struct ChartSetterHooks {
    void (*changed)();
    uint32_t (*formatApply)(uint32_t word);
};
void ChartSetterSetHooks(const ChartSetterHooks& hooks);

// Byte property code (the cells' code) := the value cell.
ErrCode ChartPropSet();
// The same for code and value; the caller's cells are kept.
ErrCode ChartPropSetTo(int code, int value);
ErrCode ChartAxisFlagSet(int axis, uint8_t mask, int on);
int ChartAxisFlagTest(int axis, uint8_t mask);
int ChartAxisManualGet(int axis, uint8_t bit, uint8_t* out10);
int ChartOptionTest(uint8_t bits);
ErrCode ChartOptionSet(uint8_t bits, int on);
int ChartExplosionGet(uint16_t* out);
ErrCode ChartExplosionSet(int setting);
int ChartPlacementGet(int n, uint8_t* out8);
ErrCode ChartPlacementSet(int n, uint8_t code, const uint8_t* params8);
ErrCode ChartOrientationSet(int o);
int ChartOrientationGet();
ErrCode ChartWordSet(int n, uint16_t value);
ErrCode ChartRealSet(int n, const uint8_t* real10);
ErrCode ChartAxisFormatApply(int axis);
ErrCode ChartAxisFormatStore(int axis, uint32_t word);
ErrCode ChartKeyedValueSet(int key, uint16_t value);
ErrCode ChartKeyedStyleEnsure(int key, uint8_t* out6);
ErrCode ChartSeriesAdd(uint8_t* chart, int index);
ErrCode ChartSeriesRemove(uint8_t* chart, int index);
void ChartSeriesColourSet(uint8_t* entry, int choice);
void ChartSeriesPatternSet(uint8_t* entry, int choice);
ErrCode ChartSeriesPropAll(int base, int value);
// Text n (0-15) of the current chart becomes a pooled copy of text (null
// clears it), journalled.
ErrCode ChartTextSet(int n, const char* text);
