// The chart setters: journal, write, couple, mirror, announce.
#include "charts/model/setters.h"

#include <cstring>

#include "charts/model/journal.h"
#include "charts/model/styles.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"

namespace {

// The property code and value for ChartPropSet travel in these cells instead of as parameters.
// ChartPropSetTo borrows them for a nested set and puts the previous contents back.
ChartSetterCells g_cells{};
// A null hook is tolerated: without changed, ChartChanged does nothing, and without formatApply a
// number format word stays as it is.
ChartSetterHooks g_hooks{};

// Option bits of byte 67 that are stored inverted (set = the option off).
constexpr uint8_t kOptionInverted = 0x02 | 0x10 | 0x20 | 0x40;

// On these chart types a per-series format choice does not reach the series entry, see Mirror and
// ChartSeriesPropAll.
bool BarLikeType(uint8_t type) { return type == kChartBar || type == kChartStackedBar || type == kChartBarVariant; }

// Changes made while ChartRefreshOn is false are stored silently; the caller gets no sign that the
// announcement was held back.
void AnnounceIfRefreshing() {
    if (ChartRefreshOn()) {
        ChartChanged();
    }
}

// One entry byte set with its old value journalled first.
ErrCode EntryByteSet(uint8_t* entry, uint32_t offset, uint8_t value) {
    if (ErrCode e = ChartJournalBytes(entry + offset, 1)) {
        return e;
    }
    entry[offset] = value;
    return kErrOk;
}

// The colour choice touches bytes 11-22 of the entry, the pattern choice
// bytes 20-23: each journal covers what its setter writes.
ErrCode EntryColourSet(uint8_t* entry, int choice) {
    // The span runs from the line bytes through the choice byte inclusive, hence the + 1: bytes 11
    // to 22 make 22 - 11 + 1 = 12 bytes. The fill colour that ChartSeriesColourSet also writes
    // lies inside it.
    if (ErrCode e = ChartJournalBytes(entry + kSeriesOffLine, kSeriesOffColourChoice - kSeriesOffLine + 1)) {
        return e;
    }
    ChartSeriesColourSet(entry, choice);
    return kErrOk;
}

ErrCode EntryPatternSet(uint8_t* entry, int choice) {
    // The start is the last fill byte, 15 + 5 = 20, and the length is 23 - 15 - 4 = 4, so the span
    // ends exactly on the pattern choice byte.
    if (ErrCode e = ChartJournalBytes(entry + kSeriesOffFill + 5, kSeriesOffPatternChoice - kSeriesOffFill - 4)) {
        return e;
    }
    ChartSeriesPatternSet(entry, choice);
    return kErrOk;
}

// Step 2 of a byte set: the couplings that must hold before the byte is
// written.
ErrCode CouplingsBefore(uint8_t* chart, uint32_t c, uint8_t v) {
    // Major grids follow the mode only while bit 0 of the grid choice is set. Mode 0 gives axis 1
    // a grid and axis 2 none, mode 1 does the reverse, and mode 2 gives both one. For modes 0 and
    // 1 the axis that loses its major grid loses its minor grid too.
    if (c == kChartOffSecondAxisMode) {
        if (!(chart[kChartOffGridChoice] & 1)) {
            return kErrOk;
        }
        if (ErrCode e = ChartAxisFlagSet(1, kChartAxisMajorGrid, v != 1)) {
            return e;
        }
        if (ErrCode e = ChartAxisFlagSet(2, kChartAxisMajorGrid, (v & 3) != 0)) {
            return e;
        }
        if (v == 1) {
            return ChartAxisFlagSet(1, kChartAxisMinorGrid, 0);
        }
        if (v == 0) {
            return ChartAxisFlagSet(2, kChartAxisMinorGrid, 0);
        }
        return kErrOk;
    }
    // Bit 1 of the choice drives axis 0 and bit 0 drives axes 1 and 2, the latter two still
    // filtered by the second axis mode. Choice 1 in mode 0 therefore turns on axis 1 alone.
    if (c == kChartOffGridChoice) {
        uint8_t mode = chart[kChartOffSecondAxisMode];
        if (ErrCode e = ChartAxisFlagSet(0, kChartAxisMajorGrid, (v & 2) != 0)) {
            return e;
        }
        if (ErrCode e = ChartAxisFlagSet(1, kChartAxisMajorGrid, (v & 1) != 0 && mode != 1)) {
            return e;
        }
        if (ErrCode e = ChartAxisFlagSet(2, kChartAxisMajorGrid, (v & 1) != 0 && (mode & 3) != 0)) {
            return e;
        }
        if (v == 3) {
            return kErrOk;
        }
        // Minor grids are switched off here but not on. Choice 2 clears them on axes 1 and 2,
        // choice 1 clears them on axis 0, and choice 0 clears all three.
        if (v != 2) {
            if (ErrCode e = ChartAxisFlagSet(0, kChartAxisMinorGrid, 0)) {
                return e;
            }
        }
        if (v != 1) {
            if (ErrCode e = ChartAxisFlagSet(1, kChartAxisMinorGrid, 0)) {
                return e;
            }
            return ChartAxisFlagSet(2, kChartAxisMinorGrid, 0);
        }
        return kErrOk;
    }
    // The offset from the first manual scale byte is the axis number. One non-zero byte turns on
    // both the low and the high manual flag of that axis, and zero turns both off.
    if (c >= kChartOffManualScale && c < kChartOffManualScale + kChartAxes) {
        return ChartAxisFlagSet(static_cast<int>(c - kChartOffManualScale), kChartAxisManualLow | kChartAxisManualHigh, v != 0);
    }
    return kErrOk;
}

// Step 5: a new chart type re-derives every series' format byte.
ErrCode TypeRederive(uint8_t* chart) {
    for (int s = 0; s < kChartMaxSeries; ++s) {
        uint8_t* entry = ChartSeriesFind(chart, s);
        if (entry == nullptr) {
            continue;
        }
        uint8_t format = ChartSeriesBarLikeIn(chart, s) ? kSeriesFormatBar
                         : s < kChartRecordSeries       ? chart[kChartOffSeriesFormat + s]
                                                        : chart[kChartOffDefaultFormat];
        if (ErrCode e = EntryByteSet(entry, kSeriesOffFormat, format)) {
            return e;
        }
    }
    return kErrOk;
}

// Step 6: a per-series byte of the record is mirrored into its entry.
ErrCode Mirror(uint8_t* chart, uint32_t c, uint8_t v) {
    uint32_t base = 0;
    if (c >= kChartOffLabelPlacement && c < kChartOffLabelPlacement + kChartRecordSeries) {
        base = kChartOffLabelPlacement;
    } else if (c >= kChartOffSeriesColour && c < kChartOffSeriesColour + kChartRecordSeries) {
        base = kChartOffSeriesColour;
    } else if (c >= kChartOffSeriesPattern && c < kChartOffSeriesPattern + kChartRecordSeries) {
        base = kChartOffSeriesPattern;
    } else if (c >= kChartOffSeriesAxis && c < kChartOffSeriesFormat + kChartRecordSeries) {
        base = c < kChartOffSeriesFormat ? kChartOffSeriesAxis : kChartOffSeriesFormat;
    } else {
        return kErrOk;
    }
    uint8_t* entry = ChartSeriesFind(chart, static_cast<int>(c - base));
    if (entry == nullptr) {
        return kErrOk;
    }
    switch (base) {
    case kChartOffLabelPlacement:
        return EntryByteSet(entry, kSeriesOffLabelPlacement, v);
    case kChartOffSeriesColour:
        return EntryColourSet(entry, v);
    case kChartOffSeriesPattern:
        return EntryPatternSet(entry, v);
    case kChartOffSeriesAxis:
        return EntryByteSet(entry, kSeriesOffAxis, v);
    default:
        // On a bar-like chart the chosen format stays in the record alone. TypeRederive reads it
        // from there when a later type change makes the series something other than bar-like.
        return BarLikeType(ChartType(chart)) ? kErrOk : EntryByteSet(entry, kSeriesOffFormat, v);
    }
}

// A list of a chart (series, keyed values, keyed styles) moves into a new
// block of newCount entries, the old entries copied in order without entry
// skip (-1: none). The old block goes to the undo log's deferred free, so
// that undo can bring it back.
ErrCode ListReplace(uint8_t* chart, uint32_t countOff, uint32_t listOff, uint32_t entryBytes, uint32_t newCount,
                    int skip, uint8_t** fresh) {
    uint32_t count = MemRd16(chart + countOff);
    uint8_t* old = ChartPtrGet(chart, listOff);
    uint8_t* block = nullptr;
    if (newCount != 0) {
        if (ErrCode e = ChartBlockAlloc(newCount * entryBytes, &block)) {
            return e;
        }
    }
    uint32_t kept = 0;
    // Stopping at newCount keeps the copy inside the new block. Removing position 1 of 3 copies
    // old entries 0 and 2 into slots 0 and 1. When appending, kept ends one short of newCount and
    // the last slot is left for the caller to fill.
    for (uint32_t i = 0; old != nullptr && i < count && kept < newCount; ++i) {
        if (static_cast<int>(i) != skip) {
            std::memcpy(block + kept * entryBytes, old + i * entryBytes, entryBytes);
            ++kept;
        }
    }
    if (old != nullptr && count != 0) {
        // A failure here leaves the new block to the log's own record of
        // its allocation: freeing it now would free it twice on undo.
        if (ErrCode e = UndoDeferFree(old, count * entryBytes)) {
            return e;
        }
    }
    // Pointer and count change only after the steps that can fail, so an error return leaves the
    // chart on its old list.
    ChartPtrSet(chart, listOff, block);
    MemWr16(chart + countOff, static_cast<uint16_t>(newCount));
    *fresh = block;
    return kErrOk;
}

// One entry more, after the old ones; the count and the list pointer are
// journalled first.
ErrCode ListAppend(uint8_t* chart, uint32_t countOff, uint32_t listOff, uint32_t entryBytes, uint8_t** added) {
    uint32_t count = MemRd16(chart + countOff);
    // The 6 bytes are the 16-bit count and the 4-byte list pointer, which therefore has to follow
    // the count directly in the record.
    if (ErrCode e = ChartJournalField(chart, countOff, 6)) {
        return e;
    }
    uint8_t* block = nullptr;
    // The list moves to a new block, so entry pointers obtained before an append no longer point
    // into the chart's current list.
    if (ErrCode e = ListReplace(chart, countOff, listOff, entryBytes, count + 1, -1, &block)) {
        return e;
    }
    *added = block + count * entryBytes;
    return kErrOk;
}

}  // namespace

// Hands out the live cells, so a caller can fill in code and value before calling ChartPropSet.
ChartSetterCells& ChartCells() { return g_cells; }

void ChartSetterSetHooks(const ChartSetterHooks& hooks) { g_hooks = hooks; }

void ChartChanged() {
    if (g_hooks.changed != nullptr) {
        g_hooks.changed();
    }
}

// Runs one byte set from start to end: couplings, journal, write, then the effects on series
// entries and on the percent and scale pair. The code is checked before the chart, so a bad code
// is an error even when no chart is current.
ErrCode ChartPropSet() {
    uint8_t* chart = ChartCurrent();
    int c = g_cells.code;
    uint8_t v = g_cells.value;
    if (c > kChartMaxPropCode) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    // Coupled flags go through ChartPropSetTo and are journalled ahead of this byte. They have to
    // run while the record still holds the old value of c.
    if (ErrCode e = CouplingsBefore(chart, static_cast<uint32_t>(c), v)) {
        return e;
    }
    if (ErrCode e = ChartJournalField(chart, static_cast<uint32_t>(c), 1)) {
        return e;
    }
    // An equal value skips the write and the announcement, but the journal entry, the couplings
    // and the mirroring still happen.
    if (chart[c] != v) {
        chart[c] = v;
        AnnounceIfRefreshing();
    }
    if (c == kChartOffType) {
        return TypeRederive(chart);
    }
    if (ErrCode e = Mirror(chart, static_cast<uint32_t>(c), v)) {
        return e;
    }
    // Percent on goes with scale type 2 on axes 1 and 2. Turning it on with scales 0 and 2 changes
    // axis 1 to 2 and leaves axis 2 alone; turning it off takes a scale of 2 back to 0. The nested
    // sets do not loop back: percent is already stored, so a scale set to 0 finds it 0, and one
    // set to 2 skips the branch below.
    if (c == kChartOffPercent) {
        for (int i = 1; i <= 2; ++i) {
            uint8_t scale = chart[kChartOffScaleType + i];
            ErrCode e = kErrOk;
            if (scale == 2 && v == 0) {
                e = ChartPropSetTo(kChartOffScaleType + i, 0);
            } else if (scale != 2 && v != 0) {
                e = ChartPropSetTo(kChartOffScaleType + i, 2);
            }
            if (e != kErrOk) {
                break;
            }
        }
    } else if ((c == kChartOffScaleType + 1 || c == kChartOffScaleType + 2) && v != 2 &&
               chart[kChartOffPercent] != 0) {
        if (ChartJournalField(chart, kChartOffPercent, 1) == kErrOk) {
            chart[kChartOffPercent] = 0;
        }
    }
    return kErrOk;
}

ErrCode ChartPropSetTo(int code, int value) {
    uint16_t savedCode = g_cells.code;
    uint8_t savedValue = g_cells.value;
    // The range is tested on the full int, before narrowing to 16 bits, where 65541 would turn
    // into code 5. The value has no such test and keeps its low byte, so 256 is stored as 0.
    if (code < 0 || code > kChartMaxPropCode) {
        return kErrNumberOutOfRange;
    }
    g_cells.code = static_cast<uint16_t>(code);
    g_cells.value = static_cast<uint8_t>(value);
    ErrCode e = ChartPropSet();
    // The cells are restored on failure as well, so a set that triggers another set leaves them as
    // its own caller filled them.
    g_cells.code = savedCode;
    g_cells.value = savedValue;
    return e;
}

// A read-modify-write of one flag byte. The mask may name several flags at once, and flags outside
// it keep their state. Going through ChartPropSetTo brings the journal and the announcement along.
ErrCode ChartAxisFlagSet(int axis, uint8_t mask, int on) {
    uint8_t* chart = ChartCurrent();
    if (axis < 0 || axis >= kChartAxes) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    uint8_t flags = chart[kChartOffAxisFlags + axis];
    flags = on ? static_cast<uint8_t>(flags | mask) : static_cast<uint8_t>(flags & ~mask);
    return ChartPropSetTo(kChartOffAxisFlags + axis, flags);
}

// One set flag out of the mask is enough for 1. A missing chart or a bad axis reads as flag off.
int ChartAxisFlagTest(int axis, uint8_t mask) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr || axis < 0 || axis >= kChartAxes) {
        return 0;
    }
    return (chart[kChartOffAxisFlags + axis] & mask) != 0 ? 1 : 0;
}

// Returns 1 when the flag is set and then copies the manual number belonging to it. The switch
// needs exactly one of the four manual flags; for another flag, or a combination, the result can
// be 1 with out10 untouched. On 0 it is untouched as well.
int ChartAxisManualGet(int axis, uint8_t bit, uint8_t* out10) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr || axis < 0 || axis >= kChartAxes || !(chart[kChartOffAxisFlags + axis] & bit)) {
        return 0;
    }
    uint32_t base = 0;
    switch (bit) {
    case kChartAxisManualLow:
        base = kChartOffManualLow;
        break;
    case kChartAxisManualHigh:
        base = kChartOffManualHigh;
        break;
    case kChartAxisManualMajor:
        base = kChartOffManualMajor;
        break;
    case kChartAxisManualMinor:
        base = kChartOffManualMinor;
        break;
    default:
        return 1;
    }
    if (out10 != nullptr) {
        // Each kind of manual number is an array with one real per axis, so axis 2 starts 2 *
        // kChartRealBytes after the base.
        std::memcpy(out10, chart + base + kChartRealBytes * axis, kChartRealBytes);
    }
    return 1;
}

int ChartOptionTest(uint8_t bits) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return 0;
    }
    uint8_t options = chart[kChartOffOptionBits];
    uint8_t inverted = bits & kOptionInverted;
    // Inverted options count as on when the bits asked for are all clear, whereas a single set bit
    // is enough for the plain ones. For bits 0x12, an option byte of 0 gives 1 and 0x10 gives 0.
    if (inverted != 0 && (options & inverted) == 0) {
        return 1;
    }
    return (options & bits & ~kOptionInverted) != 0 ? 1 : 0;
}

ErrCode ChartOptionSet(uint8_t bits, int on) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return kErrOk;
    }
    // On clears the inverted bits and sets the plain ones, and off does the opposite. With bits
    // 0x03 and a stored 0x02, on gives 0x01 and off gives 0x02 again. Bits not named stay as they
    // were.
    uint8_t inverted = bits & kOptionInverted;
    uint8_t plain = bits & static_cast<uint8_t>(~kOptionInverted);
    uint8_t options = chart[kChartOffOptionBits];
    if (on) {
        options = static_cast<uint8_t>((options & ~inverted) | plain);
    } else {
        options = static_cast<uint8_t>((options | inverted) & ~plain);
    }
    return ChartPropSetTo(kChartOffOptionBits, options);
}

int ChartExplosionGet(uint16_t* out) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return 0;
    }
    if (out != nullptr) {
        *out = MemRd16(chart + kChartOffExtension);
    }
    // The low two bits are stored with bit 1 flipped: stored 2 reads as 0, 3 as 1, 0 as 2 and 1 as
    // 3. A result of 0 can also mean that there is no chart, in which case out is not written.
    return (chart[kChartOffOptionBits] & 3) ^ 2;
}

ErrCode ChartExplosionSet(int setting) {
    const uint8_t* chart = ChartCurrent();
    if (setting < 0 || setting > 3) {
        return kErrNumberOutOfRange;
    }
    // Setting 3 is accepted as "leave it as it is", so a 3 read by ChartExplosionGet can be passed
    // back without changing the stored bits.
    if (setting == 3 || chart == nullptr) {
        return kErrOk;
    }
    // The same flip as in ChartExplosionGet: setting 0 stores 2, 1 stores 3 and 2 stores 0. The
    // upper six option bits are carried over.
    uint8_t options = static_cast<uint8_t>((chart[kChartOffOptionBits] & ~3) | ((setting ^ 2) & 3));
    return ChartPropSetTo(kChartOffOptionBits, options);
}

int ChartPlacementGet(int n, uint8_t* out8) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr || n < 0 || n > 3) {
        return 0;
    }
    if (out8 != nullptr) {
        std::memcpy(out8, chart + kChartOffPlacementParams + 8 * n, 8);
    }
    // The top two bits are masked off because in the first placement byte they hold the
    // orientation, see ChartOrientationSet.
    return chart[kChartOffPlacement + n] & 0x3F;
}

ErrCode ChartPlacementSet(int n, uint8_t code, const uint8_t* params8) {
    uint8_t* chart = ChartCurrent();
    if (n < 0 || n > 3) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    // Read before the set below, since the later test of 0x30 is about the placement being
    // replaced.
    uint8_t old = chart[kChartOffPlacement + n];
    // When code has neither 0x10 nor 0x20, just the top two bits of the old byte survive, so the
    // orientation in placement 0 is not lost.
    uint8_t placed = (code & 0x30) ? static_cast<uint8_t>(code | old) : static_cast<uint8_t>(code | (old & 0xC0));
    if (ErrCode e = ChartPropSetTo(kChartOffPlacement + n, placed)) {
        return e;
    }
    if (params8 != nullptr || (old & 0x30)) {
        uint32_t at = kChartOffPlacementParams + 8 * static_cast<uint32_t>(n);
        if (ErrCode e = ChartJournalField(chart, at, 8)) {
            return e;
        }
        if (params8 != nullptr) {
            std::memcpy(chart + at, params8, 8);
        }
    }
    return kErrOk;
}

ErrCode ChartOrientationSet(int o) {
    const uint8_t* chart = ChartCurrent();
    if (o < 0 || o > 2) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    // Orientation shares the byte of placement 0: 0 becomes 0x40, 1 becomes 0x80 and 2 leaves both
    // bits clear. The low six bits, the placement code, are kept.
    uint8_t bits = o == 0 ? 0x40 : o == 1 ? 0x80 : 0;
    return ChartPropSetTo(kChartOffPlacement, (chart[kChartOffPlacement] & 0x3F) | bits);
}

int ChartOrientationGet() {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return 2;
    }
    uint8_t b = chart[kChartOffPlacement];
    // Below 0x40 both orientation bits are clear, which reads as 2, the same answer as without a
    // chart. If both bits are set, 0x80 wins and the result is 1.
    if (b < 0x40) {
        return 2;
    }
    return (b & 0x80) ? 1 : 0;
}

ErrCode ChartWordSet(int n, uint16_t value) {
    uint8_t* chart = ChartCurrent();
    if (n < 0 || n > kChartMaxWord) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    uint8_t* at = chart + kChartOffWords + 2 * n;
    // The journal op carries the word's number and its two old bytes, so it has to be built before
    // the write. It is recorded even if the value turns out equal.
    uint8_t op[4] = {kChartOpWord, static_cast<uint8_t>(n), at[0], at[1]};
    if (ErrCode e = ChartJournalOps(op, sizeof op)) {
        return e;
    }
    if (MemRd16(at) != value) {
        MemWr16(at, value);
        AnnounceIfRefreshing();
    }
    return kErrOk;
}

// Numbers the reals in one run from the first manual low, so n equal to an axis is the low value
// that ChartAxisManualGet reads for it. A null real10 is reported as out of range, even without a
// chart.
ErrCode ChartRealSet(int n, const uint8_t* real10) {
    uint8_t* chart = ChartCurrent();
    if (n < 0 || n > kChartMaxReal || real10 == nullptr) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    uint8_t* at = chart + kChartOffManualLow + kChartRealBytes * n;
    uint8_t op[2 + kChartRealBytes] = {kChartOpReal, static_cast<uint8_t>(n)};
    std::memcpy(op + 2, at, kChartRealBytes);
    if (ErrCode e = ChartJournalOps(op, sizeof op)) {
        return e;
    }
    if (MemCompare(at, real10, kChartRealBytes) != 0) {
        std::memcpy(at, real10, kChartRealBytes);
        AnnounceIfRefreshing();
    }
    return kErrOk;
}

ErrCode ChartAxisFormatApply(int axis) {
    uint8_t* chart = ChartCurrent();
    if (axis < 0 || axis >= kChartAxes) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    uint8_t* at = chart + kChartOffNumberFormat + 4 * axis;
    // The four old bytes are journalled before the hook is asked for the new word. If the hook
    // returns the same word, nothing is written or announced.
    uint8_t op[6] = {kChartOpFormat, static_cast<uint8_t>(axis), at[0], at[1], at[2], at[3]};
    if (ErrCode e = ChartJournalOps(op, sizeof op)) {
        return e;
    }
    uint32_t old = MemRd32(at);
    uint32_t word = g_hooks.formatApply != nullptr ? g_hooks.formatApply(old) : old;
    if (word != old) {
        MemWr32(at, word);
        AnnounceIfRefreshing();
    }
    return kErrOk;
}

// Stores the word as given, without running the formatApply hook and without adding a journal op
// of its own.
ErrCode ChartAxisFormatStore(int axis, uint32_t word) {
    uint8_t* chart = ChartCurrent();
    if (axis < 0 || axis >= kChartAxes) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    uint8_t* at = chart + kChartOffNumberFormat + 4 * axis;
    if (MemRd32(at) != word) {
        MemWr32(at, word);
        AnnounceIfRefreshing();
    }
    return kErrOk;
}

ErrCode ChartKeyedValueSet(int key, uint16_t value) {
    uint8_t* chart = ChartCurrent();
    ChartChanged();
    if (chart == nullptr) {
        return kErrOk;
    }
    // Zero is never stored by this function: a value of 0 becomes 1, both in an existing entry and
    // in a new one.
    if (value == 0) {
        value = 1;
    }
    uint8_t* list = ChartPtrGet(chart, kChartOffKeyedValues);
    uint32_t count = MemRd16(chart + kChartOffKeyedValuesCount);
    for (uint32_t i = 0; list != nullptr && i < count; ++i) {
        uint8_t* entry = list + i * kChartKeyedValueBytes;
        if (MemRd16(entry) == key) {
            // The key stays as it is, so journalling the value word at offset 2 is enough.
            if (ErrCode e = ChartJournalBytes(entry + 2, 2)) {
                return e;
            }
            MemWr16(entry + 2, value);
            return kErrOk;
        }
    }
    uint8_t* added = nullptr;
    if (ErrCode e = ListAppend(chart, kChartOffKeyedValuesCount, kChartOffKeyedValues, kChartKeyedValueBytes, &added)) {
        return e;
    }
    // The new entry needs no journal of its own: ListAppend has journalled the count and the
    // pointer, and undoing those takes the chart back to the old block.
    MemWr16(added, static_cast<uint16_t>(key));
    MemWr16(added + 2, value);
    return kErrOk;
}

ErrCode ChartKeyedStyleEnsure(int key, uint8_t* out6) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return kErrOk;
    }
    if (uint8_t* found = ChartKeyedStyleFind(key)) {
        if (out6 != nullptr) {
            std::memcpy(out6, found, 6);
        }
        return kErrOk;
    }
    // A new slice entry starts from the first series' style.
    uint8_t style[10] = {};
    // The style is fetched before the list grows, so a failure here leaves the list unchanged. Of
    // the 10-byte buffer, the first 6 bytes go into the entry after its 2-byte key.
    if (ChartPartStyleGet(0, 0, style) == 0) {
        return kErrMemFull;
    }
    uint8_t* added = nullptr;
    if (ErrCode e = ListAppend(chart, kChartOffKeyedStylesCount, kChartOffKeyedStyles, kChartKeyedStyleBytes, &added)) {
        return e;
    }
    MemWr16(added, static_cast<uint16_t>(key));
    std::memcpy(added + 2, style, 6);
    if (out6 != nullptr) {
        std::memcpy(out6, added + 2, 6);
    }
    return kErrOk;
}

// Adding a series that already exists succeeds and leaves its entry alone. The entry goes at the
// end of the list, so list order is the order of adding, not of series numbers.
ErrCode ChartSeriesAdd(uint8_t* chart, int index) {
    if (index < 0 || index >= kChartMaxSeries) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr || ChartSeriesFind(chart, index) != nullptr) {
        return kErrOk;
    }
    if (ErrCode e = ChartStyleBlockEnsure(chart)) {
        return e;
    }
    uint8_t* entry = nullptr;
    if (ErrCode e = ListAppend(chart, kChartOffSeriesCount, kChartOffSeriesList, kChartSeriesEntryBytes, &entry)) {
        return e;
    }
    MemWr16(entry + kSeriesOffIndex, static_cast<uint16_t>(index));
    // The defaults set here, axis 1 with colour and pattern choice 0, stand for series past the
    // record's per-series bytes; lower ones are overwritten from the record just below.
    entry[kSeriesOffAxis] = 1;
    int colour = 0;
    int pattern = 0;
    if (index < kChartRecordSeries) {
        entry[kSeriesOffAxis] = chart[kChartOffSeriesAxis + index];
        colour = chart[kChartOffSeriesColour + index];
        pattern = chart[kChartOffSeriesPattern + index];
        entry[kSeriesOffOption] = chart[kChartOffSeriesOption + index];
        entry[kSeriesOffLabelPlacement] = chart[kChartOffLabelPlacement + index];
        entry[kSeriesOffFormat] = chart[kChartOffSeriesFormat + index];
    } else {
        entry[kSeriesOffFormat] = chart[kChartOffDefaultFormat];
    }
    // Comes after the record's format has been copied, because a bar-like series takes the bar
    // format whatever the record says.
    if (ChartSeriesBarLikeIn(chart, index)) {
        entry[kSeriesOffFormat] = kSeriesFormatBar;
    }
    MemWr16(entry + kSeriesOffFont, ChartTextFontGet(chart, 5));
    const uint8_t line[3] = {0xFF, 1, 0};
    const uint8_t fill[6] = {0xFF, 1, 0, 0x0F, 0, 2};
    std::memcpy(entry + kSeriesOffLine, line, sizeof line);
    std::memcpy(entry + kSeriesOffFill, fill, sizeof fill);
    // These two overwrite the colour and pattern bytes of the line and fill templates, so they
    // must follow the copies. The colour also depends on the series number stored at the top of
    // the entry. Direct calls are enough, as the entry lies in a new block with no old values to
    // journal.
    ChartSeriesColourSet(entry, colour);
    ChartSeriesPatternSet(entry, pattern);
    entry[kSeriesOffMarker] = static_cast<uint8_t>(index + 1);
    return kErrOk;
}

ErrCode ChartSeriesRemove(uint8_t* chart, int index) {
    if (chart == nullptr) {
        return kErrOk;
    }
    uint8_t* gone = ChartSeriesFind(chart, index);
    if (gone == nullptr) {
        return kErrOk;
    }
    if (ErrCode e = ChartJournalField(chart, kChartOffSeriesCount, 6)) {
        return e;
    }
    uint32_t count = ChartSeriesCount(chart);
    // ListReplace wants the position in the list, not the series number. With series 0, 2 and 5
    // added in that order, removing series 2 gives position 1. The remaining entries keep their
    // numbers.
    int at = static_cast<int>((gone - ChartPtrGet(chart, kChartOffSeriesList)) / kChartSeriesEntryBytes);
    uint8_t* block = nullptr;
    return ListReplace(chart, kChartOffSeriesCount, kChartOffSeriesList, kChartSeriesEntryBytes, count - 1, at, &block);
}

// Writes without a journal; EntryColourSet is the journalled way in for an entry already in use.
void ChartSeriesColourSet(uint8_t* entry, int choice) {
    if (entry == nullptr) {
        return;
    }
    int index = MemRd16(entry + kSeriesOffIndex);
    // Choices 1 to 8 pick palette slots 0 to 7. Any other choice derives the slot from the series
    // number plus one: series 0 gets slot 1, series 22 gets 23, and series 23 would need 24 and
    // falls back to 0. The choice byte keeps the number as given, not the slot.
    int at = choice >= 1 && choice <= 8 ? choice - 1 : index + 1;
    if (at < 0 || at >= 24) {
        at = 0;
    }
    entry[kSeriesOffColourChoice] = static_cast<uint8_t>(choice);
    entry[kSeriesOffLine] = kChartSeriesPalette[at];
    entry[kSeriesOffFill + 4] = kChartSeriesPalette[at];
}

void ChartSeriesPatternSet(uint8_t* entry, int choice) {
    if (entry == nullptr) {
        return;
    }
    entry[kSeriesOffPatternChoice] = static_cast<uint8_t>(choice);
    // A choice outside 1 to 8 uses the first pattern, the same one as choice 1, while the stored
    // choice byte still tells them apart.
    entry[kSeriesOffFill + 5] = kChartSeriesPatterns[choice >= 1 && choice <= 8 ? choice - 1 : 0];
}

ErrCode ChartSeriesPropAll(int base, int value) {
    uint32_t entryByte = 0;
    // The switch doubles as the check that base is the start of a per-series group. Colour and
    // pattern need no entry byte because their own setters write several.
    switch (base) {
    case kChartOffSeriesColour:
    case kChartOffSeriesPattern:
        break;
    case kChartOffSeriesOption:
        entryByte = kSeriesOffOption;
        break;
    case kChartOffSeriesAxis:
        entryByte = kSeriesOffAxis;
        break;
    case kChartOffSeriesFormat:
        entryByte = kSeriesOffFormat;
        break;
    case kChartOffLabelPlacement:
        entryByte = kSeriesOffLabelPlacement;
        break;
    default:
        return kErrNumberOutOfRange;
    }
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return kErrOk;
    }
    // The first series have bytes in the record and go through ChartPropSetTo. Those past
    // kChartRecordSeries exist only as list entries, so the second loop writes them directly. An
    // error stops the work with the earlier series already changed.
    for (int s = 0; s < kChartRecordSeries; ++s) {
        if (ErrCode e = ChartPropSetTo(base + s, value)) {
            return e;
        }
    }
    // The same rule as in Mirror: on a bar-like chart a format choice does not touch the entries.
    if (base == kChartOffSeriesFormat && BarLikeType(ChartType(chart))) {
        return kErrOk;
    }
    for (int s = kChartRecordSeries; s < kChartMaxSeries; ++s) {
        uint8_t* entry = ChartSeriesFind(chart, s);
        if (entry == nullptr) {
            continue;
        }
        ErrCode e = base == kChartOffSeriesColour    ? EntryColourSet(entry, value)
                    : base == kChartOffSeriesPattern ? EntryPatternSet(entry, value)
                                                     : EntryByteSet(entry, entryByte, static_cast<uint8_t>(value));
        if (e != kErrOk) {
            return e;
        }
    }
    return kErrOk;
}

ErrCode ChartTextSet(int n, const char* text) {
    uint8_t* chart = ChartCurrent();
    if (n < 0 || n >= kChartTexts) {
        return kErrNumberOutOfRange;
    }
    if (chart == nullptr) {
        return kErrOk;
    }
    uint32_t offset = kChartOffTexts + 4 * static_cast<uint32_t>(n);
    char* copy = nullptr;
    // Null and empty text both end as a null pointer in the record. Otherwise the copy is made
    // before anything is journalled, so running out of memory leaves the chart as it was. The size
    // counts the closing zero: five characters take 6 bytes.
    if (text != nullptr && text[0] != 0) {
        uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
        if (size > kPoolMaxBlock) {
            return kErrMemFull;
        }
        copy = static_cast<char*>(PoolAlloc(kPoolGeneral, size, kTagString));
        if (copy == nullptr) {
            return kErrMemFull;
        }
        std::memcpy(copy, text, size);
    }
    uint8_t op[6] = {kChartOpText, static_cast<uint8_t>(n)};
    // The op holds the old pointer, not the old characters, which is why the old string must
    // outlive this call.
    std::memcpy(op + 2, chart + offset, 4);
    if (ErrCode e = ChartJournalOps(op, sizeof op)) {
        MemStrFree(copy);
        return e;
    }
    char* old = reinterpret_cast<char*>(ChartPtrGet(chart, offset));
    // Undo puts the old text back, so it is only let go with the log.
    if (old != nullptr) {
        if (ErrCode e = UndoDeferFree(old, static_cast<uint32_t>(std::strlen(old)) + 1)) {
            MemStrFree(copy);
            return e;
        }
    }
    // Stored last, once the journal and the deferred free have succeeded. On the error paths above
    // the copy is still owned here and is freed.
    ChartPtrSet(chart, offset, copy);
    AnnounceIfRefreshing();
    return kErrOk;
}
