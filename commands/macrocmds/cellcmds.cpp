// Cell and range data commands: the displayed form of a cell as a label,
// placing a range below or beside another, recalculating a range pass by
// pass, typed entries, the name table, transposed copies, moves, inserted
// rows and columns, and sheet names.
#include <cstring>
#include <string>

#include "calc/engine/valstack.h"
#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/runner/argeval.h"
#include "commands/macrocmds/common.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "frame/keys/translate.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/formula/decompile.h"
#include "model/names/namecmds.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/numbers/numfmt.h"
#include "model/recalc/recalc.h"
#include "model/structure/blockcells.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"

namespace macrocmds {
namespace {

constexpr int kDisplayWidthMax = 512;
constexpr int kDefaultDisplayWidth = 9;
constexpr int kRecalcPassesMax = 32767;

// The displayed form of a value as a label of a fixed width: what a cell
// shows, padded with blanks on both sides as it stands in the cell.
ErrCode CmdContents() {
    const CellAddr target = Arg(0).range.start;
    const bool sourceIsRange = IsRange(1);
    const RangeRecord source = sourceIsRange ? Arg(1).range : RangeRecord{};

    int width = kDefaultDisplayWidth;
    if (Given(2)) {
        width = Int(2, 0);
        if (width < 1) return MacroCellStoreLabel(target, "");
    } else if (sourceIsRange) {
        width = ColWidthSum(AddrSheet(source.start), AddrColumn(source.start), 1);
    }
    if (width > kDisplayWidthMax) width = kDisplayWidthMax;

    AttrWord word = kFmtGeneral;
    int currency = 0;
    if (sourceIsRange) {
        if (Given(3)) {
            word = static_cast<AttrWord>(Int(3, 0)) & 0x27F;
            if ((word & kAttrFormatMask) == kFmtDefault) {
                word = (word & ~kAttrFormatMask) | (SheetAttrDefault(AddrSheet(source.start)) & kAttrFormatMask);
            }
        } else {
            CellAttrResolve(source.start, &word, &currency);
        }
    }

    char text[kNumTextMax + 1] = {};
    int length = 0;
    int offset = 0;
    if (sourceIsRange && (word & kAttrFormatMask) == kFmtText && FormulaRecordAt(source.start) != 0) {
        length = static_cast<int>(CellFormulaText(source.start, text, sizeof text));
    } else if (sourceIsRange) {
        ValPushCellAt(source.start);
        NumDisplayRequest request;
        request.buffer = text;
        request.cellWidth = width;
        request.labelWidth = width;
        request.currency = currency;
        request.word = word;
        ValueToDisplayText(&request);
        length = request.length;
        offset = request.xOffset;
    } else {
        return kErrInputNotShown;
    }
    if (length < 0) length = 0;
    if (length > kDisplayWidthMax) length = kDisplayWidthMax;
    std::string label(static_cast<size_t>(offset > 0 ? offset : 0), ' ');
    label.append(text, static_cast<size_t>(length));
    if (static_cast<int>(label.size()) < width) label.append(static_cast<size_t>(width) - label.size(), ' ');
    if (label.size() > kDisplayWidthMax) label.resize(kDisplayWidthMax);
    return MacroCellStoreLabel(target, label.c_str());
}

// Places source in the rows just below target (or the columns just right
// of it); the space there must be empty, and a name that the target was
// given by grows over the added cells.
ErrCode PlaceBeside(bool below) {
    RangeRecord target = Arg(0).range;
    RangeRecord source = Arg(1).range;
    RangeRecordNormalize(&target);
    RangeRecordNormalize(&source);
    if (below ? AddrRow(target.end) > kMaxRow - 1 : AddrColumn(target.end) >= kMaxColumn) return kErrStylePoolFull;
    const int rows = AddrRow(source.end) - AddrRow(source.start) + 1;
    const int columns = AddrColumn(source.end) - AddrColumn(source.start) + 1;
    const int sheets = AddrSheet(source.end) - AddrSheet(source.start) + 1;
    const int firstColumn = below ? AddrColumn(target.start) : AddrColumn(target.end) + 1;
    const int firstRow = below ? AddrRow(target.end) + 1 : AddrRow(target.start);
    const int firstSheet = AddrSheet(target.start);
    if (firstColumn + columns - 1 > kMaxColumn || firstRow + rows - 1 > kMaxRow || firstSheet + sheets - 1 > kMaxSheet) {
        return kErrStylePoolFull;
    }
    const RangeRecord dest = RangeMake(AddrMake(firstColumn, firstRow, firstSheet),
                                       AddrMake(firstColumn + columns - 1, firstRow + rows - 1, firstSheet + sheets - 1));
    if (BlockHasCells(dest.start, dest.end)) return kErrDestinationNotBlank;
    if (ErrCode err = RangeMove(source, dest)) return err;
    FarAddr name = 0;
    const char* written = CmdArgs().text + CmdArgs().offsets[0];
    if (RangeNameLookup(written, FileOfSheet(firstSheet), &name) && name != 0) {
        return RangeNameResize(name, below ? rows : 0, below ? 0 : columns);
    }
    return kErrOk;
}

ErrCode CmdPlaceBelow() { return PlaceBeside(true); }
ErrCode CmdPlaceRight() { return PlaceBeside(false); }

// 1 when the condition stops the passes (a nonzero number, or any value
// that is no number), 0 when not, -1 when it cannot be evaluated.
int ConditionMet(const char* text) {
    int depth = ValDepth();
    if (MacroEvaluate(text, MacroOwnCell()) != 0 || ValDepth() == depth) return -1;
    uint8_t tag = ValTopTag();
    if (tag & kTagNumber) return ValPopLongDouble() != 0 ? 1 : 0;
    ValDrop();
    return (tag & kTagBlank) ? 0 : 1;
}

// Recalculates the formulas of location in passes, row by row or column
// by column, until the condition holds or the passes are used up.
ErrCode RecalcRange(bool byColumns) {
    RangeRecord r = Arg(0).range;
    RangeRecordNormalize(&r);
    const bool hasCondition = Given(1);
    const std::string condition = hasCondition ? CmdArgs().text + CmdArgs().offsets[1] : "";
    int passes = kRecalcPassesMax;
    if (Given(2)) passes = Int(2, 1) < 1 ? 1 : Int(2, 1);
    if (!hasCondition && !Given(2)) passes = 1;

    const int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    const int r0 = AddrRow(r.start), r1 = AddrRow(r.end);
    const int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    ErrCode result = kErrOk;
    for (int pass = 0; pass < passes; ++pass) {
        if (KeyBreakTest() != 0) {
            result = kErrLockBreak;
            break;
        }
        for (int s = s0; s <= s1; ++s) {
            const int outerFirst = byColumns ? c0 : r0, outerLast = byColumns ? c1 : r1;
            const int innerFirst = byColumns ? r0 : c0, innerLast = byColumns ? r1 : c1;
            for (int outer = outerFirst; outer <= outerLast; ++outer) {
                for (int inner = innerFirst; inner <= innerLast; ++inner) {
                    CellAddr a = byColumns ? AddrMake(outer, inner, s) : AddrMake(inner, outer, s);
                    if (FarAddr rec = FormulaRecordAt(a)) {
                        if (FormulaEvaluateNow(rec)) CellChanged(a);
                    }
                }
            }
        }
        if (hasCondition) {
            int met = ConditionMet(condition.c_str());
            if (met < 0) {
                result = kErrMacroArgValue;
                break;
            }
            if (met > 0) break;
        }
    }
    ChangedListFlush();
    return result;
}

ErrCode CmdRecalcRows() { return RecalcRange(false); }
ErrCode CmdRecalcColumns() { return RecalcRange(true); }

// Enters data exactly as if it were typed into the cell.
ErrCode CmdEnterData() {
    CellAddr a = IsRange(1) ? Arg(1).range.start : CellPointerGet();
    int result = CellEnterTyped(a, Arg(0).text != nullptr ? Arg(0).text : "");
    if (result == -1) return kErrMacroArgValue;
    return static_cast<ErrCode>(result);
}

ErrCode CmdNameTable() { return RangeNameTableWrite(RangeOrSelection(0).start, 2); }

ErrCode CmdTranspose() {
    const RangeRecord dest = Arg(0).range;
    const int mode = Keyword(1, kTransposeRowsColumns);
    const RangeRecord origin = RangeOrSelection(2);
    ErrCode err = RangeTranspose(origin, dest, static_cast<TransposeMode>(mode));
    // The sheet kinds fail for shapes that cannot turn; the macro is told
    // the argument does not fit.
    if (err != 0 && mode != kTransposeRowsColumns && err != kErrMemFull && err != kErrProtectedCell) {
        return kErrInputNotShown;
    }
    return err;
}

ErrCode CmdMove() { return RangeMove(RangeOrSelection(1), Arg(0).range); }

// Inserts whole columns (rows) at the range, or number of them from its
// first; with insert_selection only the range's own rows (columns) move.
ErrCode InsertLines(bool rows) {
    RangeRecord r = RangeOrSelection(0);
    if (Given(1)) {
        int number = Int(1, 0);
        if (number <= 0) return kErrFontNotSet;
        const int first = rows ? AddrRow(r.start) : AddrColumn(r.start);
        const int last = first + number - 1;
        if (last > (rows ? kMaxRow : kMaxColumn)) return kErrValueAboveMaximum;
        r.end = rows ? AddrMake(AddrColumn(r.end), last, AddrSheet(r.end))
                     : AddrMake(last, AddrRow(r.end), AddrSheet(r.end));
    }
    const bool within = Int(2, 0) != 0;
    return rows ? RowsInsert(r, within) : ColumnsInsert(r, within);
}

ErrCode CmdInsertColumns() { return InsertLines(false); }
ErrCode CmdInsertRows() { return InsertLines(true); }

// The program-wide number of the sheet a text names in the current file
// (the current sheet for an empty or absent text); -1 when none.
int SheetNamed(int arg, FileId file) {
    if (!Given(arg) || Arg(arg).text == nullptr || *Arg(arg).text == 0) return PaneCurrentSheet();
    int index = SheetFindByName(Arg(arg).text, file);
    return index < 0 ? -1 : FileFirstSheet(file) + index;
}

ErrCode CmdSheetName() {
    const FileId file = FileCurrent();
    if (file >= 0 && FileIsLockedOrReserved(file)) return kErrFileSealed;
    const int sheet = SheetNamed(1, file);
    if (sheet < 0) return kErrFontNotSet;
    const char* name = Arg(0).text != nullptr ? Arg(0).text : "";
    int other = SheetFindByName(name, file);
    if (other >= 0 && FileFirstSheet(file) + other != sheet) return kErrSheetNameTaken;
    ErrCode err = SheetNameSet(sheet, name);
    if (err == static_cast<ErrCode>(-1)) return kErrFileTooLong;
    if (err != 0) return err;
    (void)TabsNotify(512, sheet, 0);
    return kErrOk;
}

ErrCode CmdSheetNameRemove() {
    const FileId file = FileCurrent();
    const int sheet = SheetNamed(0, file);
    if (sheet < 0) return kErrFontNotSet;
    if (file >= 0 && FileIsLockedOrReserved(file)) return kErrFileSealed;
    if (ErrCode err = SheetNameSet(sheet, "")) return err;
    (void)TabsNotify(512, sheet, 0);
    return kErrOk;
}

// Formulas that refer to files not loaded read those files again.
ErrCode CmdLinksRecalc() { return LinkRefreshAll(); }

}  // namespace

void CellCommandsInstall() {
    CmdBodySet(3704, CmdContents);
    CmdBodySet(3732, CmdLinksRecalc);
    CmdBodySet(3705, CmdRecalcRows);
    CmdBodySet(3706, CmdRecalcColumns);
    CmdBodySet(3708, CmdPlaceBelow);
    CmdBodySet(3709, CmdPlaceRight);
    CmdBodySet(3793, CmdEnterData);
    CmdBodySet(3874, CmdNameTable);
    CmdBodySet(3875, CmdTranspose);
    CmdBodySet(3876, CmdMove);
    CmdBodySet(3877, CmdInsertColumns);
    CmdBodySet(3878, CmdInsertRows);
    CmdBodySet(3901, CmdSheetName);
    CmdBodySet(3902, CmdSheetNameRemove);
}

}  // namespace macrocmds
