// What the data analysis commands share: the event bracket around a
// command, the shape of a range, the numbers of its cells, and whether a
// block of cells fits the sheets of the file it starts in.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/app/hooks.h"
#include "core/errcode.h"

// The result of a command that found nothing to do and changed nothing.
constexpr ErrCode kAnalysisNothing = 0xFFFF;

// Runs body between the before- and after-notifications of event e: a
// before-answer 1 means the listener did it (success), another nonzero
// answer is the result.
template <class Body>
ErrCode AnalysisEventBracket(uint16_t e, const void* args, Body body) {
    if (EventBeforeBit(e)) {
        uint16_t r = EventNotify(e, args);
        if (r == 1) return kErrOk;
        if (r != 0) return r;
    }
    ErrCode result = body();
    if (EventAfterBit(e)) result = EventNotifyPost(e, result, args);
    return result;
}

inline bool RangeIsSet(const RangeRecord& r) { return r.start != kAddrNone && r.end != kAddrNone; }
inline bool RangeIsPlain(const RangeRecord& r) { return RangeIsSet(r) && r.kind == kRangeKindPlain; }

// Corners in order.
RangeRecord RangeOrdered(const RangeRecord& r);
inline int RangeRowCount(const RangeRecord& r) { return AddrRow(r.end) - AddrRow(r.start) + 1; }
inline int RangeColumnCount(const RangeRecord& r) { return AddrColumn(r.end) - AddrColumn(r.start) + 1; }
inline int RangeSheetCount(const RangeRecord& r) { return AddrSheet(r.end) - AddrSheet(r.start) + 1; }

// The cell column c, row r, sheet s places from a.
inline CellAddr AddrOffset(CellAddr a, int c, int r, int s) {
    return AddrMake(AddrColumn(a) + c, AddrRow(a) + r, AddrSheet(a) + s);
}

// A block of rows x columns x sheets from its top-left cell lies within the
// last column, the last row and the sheets of the file that holds that
// cell (any sheet when no file is open there).
bool BlockFits(CellAddr topLeft, int rows, int columns, int sheets);
// The same block as a range record.
RangeRecord BlockRange(CellAddr topLeft, int rows, int columns, int sheets);

// The number a cell holds (a formula's numeric value counts).
bool AnalysisNumberAt(CellAddr a, long double* v);
// Stores a computed value: a number, or ERR when it is not finite.
ErrCode AnalysisStoreValue(CellAddr a, long double v);

// Registers the replays of the analysis commands' undo records (the sort
// key orders, the fill settings); start-up, after UndoInit.
void AnalysisRegisterUndo();
// Forgets every file's command settings (a new session).
void AnalysisSettingsClear();
