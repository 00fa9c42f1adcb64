// Dialog trigger actions of the edit and range dialogs: insert and delete,
// column widths and row heights, protection, range names, find and
// replace, the go-to check, the fill, and the file's seal. Each reads only
// the positions of its trigger it knows. An operation's error is shown at once and answered
// as 0, as a dialog command does; find and the go-to check make theirs
// current for the frame to report.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/framemethod.h"
#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "commands/macro/pausedargs.h"
#include "commands/macro/recorder.h"
#include "calc/analysis/fill.h"
#include "calc/functions/date_serial.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/memory/pool.h"
#include "core/files/holds.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "dialogs/hooks.h"
#include "display/select/selection.h"
#include "display/state/hooks.h"
#include "display/views.h"
#include "files/stream/scramble.h"
#include "frame/statusbar/statusbar.h"
#include "frame/modes/services.h"
#include "model/analysis/fillcmd.h"
#include "model/attrs/attrs.h"
#include "model/numbers/numfmt.h"
#include "model/cells/entry.h"
#include "model/cells/selection.h"
#include "model/cells/store.h"
#include "model/cells/formularec.h"
#include "model/names/namecmds.h"
#include "model/structure/structure.h"
#include "model/views/collayout.h"
#include "model/views/rowfit.h"

namespace {

constexpr int kMaxNewSheets = 255;

ErrCode Writable(const RangeRecord& r, ErrCode refused) {
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
        if (SheetFileIsLocked(s)) return refused;
    }
    return kErrOk;
}

// SLETT-KOLONNER, then the rows' and the sheets' commands.
constexpr int kMacroDeleteColumns = 3982;
// SETT-INN-KOLONNER and -RADER take a range; SETT-INN inserts sheets before
// or after (the two words of one keyword list), how many, where.
constexpr int kMacroInsertColumns = 3877;
constexpr int kMacroInsertRows = 3878;
constexpr int kMacroInsertSheets = 3981;
constexpr int kWordBefore = 7174;

// Insert (1737) and delete (1738): column, row and sheet choices, the count
// of new sheets, the range, and "&Etter" (new sheets go behind the range).
int32_t InsertDeleteFromDialog(uint16_t action, TriggerControls& c) {
    bool insert = action == 1737;
    RangeRecord r;
    ErrCode e = RangeDlgParse(RangeDlgText(c, 4), &r);
    if (e == kErrOk) e = Writable(r, kErrProtectedCell);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    int first = AddrSheet(r.start), last = AddrSheet(r.end);
    if (RangeDlgValue(c, 0) != 0) {
        e = insert ? ColumnsInsert(r) : ColumnsDelete(r);
    } else if (RangeDlgValue(c, 1) != 0) {
        e = insert ? RowsInsert(r) : RowsDelete(r);
    } else if (insert) {
        std::string typed = RangeDlgText(c, 3);
        int count = 1;
        if (typed.find_first_not_of(' ') != std::string::npos) e = RangeDlgWholeNumber(typed, 1, kMaxNewSheets, &count);
        bool after = RangeDlgValue(c, 5) != 0;
        if (e == kErrOk) e = SheetsInsert(after ? last : first, count, after);
        if (e == kErrOk) {
            MacroRecordLine("{%m \"%i\";%d;%r}", 0, kMacroInsertSheets, kWordBefore + (after ? 1 : 0), count, &r);
        }
    } else {
        e = SheetsDelete(first, last - first + 1);
    }
    // Each is recorded as its command's line, the line a paused macro fills
    // this page from (rows and columns inserted by their own commands).
    if (e == kErrOk && insert && RangeDlgValue(c, 0) + RangeDlgValue(c, 1) != 0) {
        MacroRecordLine("{%m %r}", 0, RangeDlgValue(c, 0) != 0 ? kMacroInsertColumns : kMacroInsertRows, &r);
    }
    if (e == kErrOk && !insert) {
        int kind = RangeDlgValue(c, 0) != 0 ? 0 : RangeDlgValue(c, 1) != 0 ? 1 : 2;
        MacroRecordLine("{%m %r}", 0, kMacroDeleteColumns + kind, &r);
    }
    return RangeDlgShown(e);
}

// ---- Widths and heights ------------------------------------------------------

struct WidthJob {
    bool reset = false;
    uint8_t width = 0;
};

// The width command of the page is recorded as the same lines a drag of a
// column border records, so that a recorded session plays it back.
constexpr int kMacroColumnWidthReset = 3927;

ErrCode WidthOf(const RangeRecord& r, void* arg) {
    const WidthJob& job = *static_cast<WidthJob*>(arg);
    if (ErrCode e = Writable(r, kErrFileSealed)) return e;
    int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    ErrCode e = job.reset ? ColWidthReset(s0, s1, c0, c1) : ColWidthSet(s0, s1, c0, c1, job.width);
    if (e == kErrOk && job.reset) MacroRecordLine("{%m %r}", 0, kMacroColumnWidthReset, &r);
    if (e == kErrOk && !job.reset) MacroRecordLine("{%m %d;%r}", 0, kMacroColumnWidth, static_cast<int>(job.width), &r);
    return e;
}

// The characters a cell's entry needs: a label's text, a number or a
// formula's value in General format.
int EntryWidth(CellAddr a) {
    uint8_t kind = CellKind(CellRefGet(a));
    if (kind == kCellLabel) {
        const char* t = TextCellAt(a);
        return t != nullptr ? static_cast<int>(std::strlen(t)) : 0;
    }
    if (kind == kCellFormula) {
        FarAddr at = FormulaRecordAt(a);
        const char* text = nullptr;
        auto* rec = reinterpret_cast<const FormulaRecord*>(FarPtr(at));
        if (rec != nullptr && FormulaValueKind(rec, &text) == 224 && text != nullptr) {
            return static_cast<int>(std::strlen(text));
        }
    }
    long double v = 0;
    if ((kind == kCellNumber || kind == kCellFormula) && CellNumberAt(a, &v)) {
        char buffer[64] = {};
        const ModeServices& s = ModeServicesGet();
        if (s.numberText != nullptr) return s.numberText(v, buffer, sizeof buffer);
        return std::snprintf(buffer, sizeof buffer, "%.15Lg", v);
    }
    return kind == kCellErr || kind == kCellNa ? 3 : 0;
}

// Each column of the range takes the width of its widest entry and one
// character more; a column with no entry in the range keeps its width.
ErrCode FitOf(const RangeRecord& r, void*) {
    if (ErrCode e = Writable(r, kErrFileSealed)) return e;
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
        for (int col = AddrColumn(r.start); col <= AddrColumn(r.end); ++col) {
            int widest = 0;
            for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
                CellAddr a = AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(s));
                if (!CellRefIsEmpty(CellRefGet(a))) widest = std::max(widest, EntryWidth(a));
            }
            if (widest == 0) continue;
            int width = std::min(widest + 1, static_cast<int>(kColWidthMax));
            if (ErrCode e = ColWidthSet(s, s, col, col, static_cast<uint8_t>(width))) return e;
        }
    }
    MacroRecordLine("{%m %r}", 0, kMacroColumnsFit, &r);
    return kErrOk;
}

// A range field left empty, or a trigger without one, means the selection.
ErrCode ForRangeOrSelection(TriggerControls& c, int field, RangeDlgEachFn fn, void* arg) {
    std::string text = RangeDlgText(c, field);
    if (text.find_first_not_of(' ') == std::string::npos) return RangeDlgForEachSelected(fn, arg);
    RangeRecord r;
    if (ErrCode e = RangeDlgParse(text, &r)) return e;
    return fn(r, arg);
}

// Kolonnebredde: the width (1735), the default width (1736) or the widest
// entry (1695), over the range field (control 1; 0 for 1695) or the selection.
int32_t ColumnWidths(uint16_t action, TriggerControls& c) {
    UndoBeginCommand();
    if (action == 1695) return RangeDlgShown(ForRangeOrSelection(c, 0, FitOf, nullptr));
    WidthJob job;
    job.reset = action == 1736;
    if (!job.reset) {
        int width = 0;
        if (ErrCode e = RangeDlgWholeNumber(RangeDlgText(c, 0), 1, kColWidthMax, &width)) return RangeDlgShown(e);
        job.width = static_cast<uint8_t>(width);
    }
    return RangeDlgShown(ForRangeOrSelection(c, 1, WidthOf, &job));
}

// Radhøyde: every row of the range fitted to its fonts.
int32_t RowHeightsFit(TriggerControls& c) {
    RangeRecord r;
    ErrCode e = RangeDlgParse(RangeDlgText(c, 0), &r);
    if (e == kErrOk) e = Writable(r, kErrFileSealed);
    if (e == kErrOk) {
        UndoBeginCommand();
        e = ModelFitRowHeights(r, 0, 0);
    }
    return RangeDlgShown(e);
}

// ---- Protection ----------------------------------------------------------------

ErrCode ProtectOf(const RangeRecord& r, void* arg) {
    bool on = *static_cast<bool*>(arg);
    return RangeSetAttrEx(r, 0x1080, on ? kAttrProtected : 0, 1);
}

int32_t Protection(uint16_t action, TriggerControls& c) {
    bool on = action == 1733;
    UndoBeginCommand();
    return RangeDlgShown(ForRangeOrSelection(c, 0, ProtectOf, &on));
}

// ---- Range names ---------------------------------------------------------------

// The name typed into the field, else the one picked in the page's list of
// the file's names (control `list`).
std::string NameTypedOrPicked(TriggerControls& c, int list) {
    std::string name = RangeDlgText(c, 0, 64);
    if (name.find_first_not_of(' ') != std::string::npos || list >= c.Count()) return name;
    int at = c.ListIndex(list);
    char picked[80] = {};
    if (at >= 0 && c.ListText(list, at, picked, sizeof picked)) return picked;
    return name;
}

// Navn: the name field (or the name picked) and the range (empty: the
// selection).
int32_t NameCreate(TriggerControls& c) {
    std::string name = NameTypedOrPicked(c, 2);
    std::string range = RangeDlgText(c, 1);
    if (range.find_first_not_of(' ') == std::string::npos) {
        RangeRecord r;
        if (ErrCode e = RangeDlgParse(range, &r)) return RangeDlgShown(e);
        char text[400] = {};
        RangeFormatTextIn(r, kAddrNone, text, sizeof text, 0);
        range = text;
    }
    UndoBeginCommand();
    ErrCode e = RangeNameCreateCmdText(name.c_str(), range.c_str());
    return RangeDlgShown(e);
}

int32_t NameDelete(TriggerControls& c) {
    std::string name = NameTypedOrPicked(c, 1);
    UndoBeginCommand();
    return RangeDlgShown(RangeNameDeleteCmd(name.c_str()));
}

// The name page's macro-only variants: names from the labels of a range
// (its neighbour below, left, right or above each label, as the first set
// choice of the four says) and every name of the file deleted.
constexpr uint16_t kActionNameLabels = 1837;
constexpr uint16_t kActionNameReset = 1836;

int32_t NameLabels(TriggerControls& c) {
    RangeRecord r;
    if (ErrCode e = RangeDlgParse(RangeDlgText(c, 0), &r)) return RangeDlgShown(e);
    uint16_t event = kEventLabelsRight;
    for (int i = 0; i < 4; ++i) {
        if (RangeDlgValue(c, 1 + i) != 0) {
            event = static_cast<uint16_t>(kEventLabelsDown + i);
            break;
        }
    }
    UndoBeginCommand();
    return RangeDlgShown(RangeNameLabelsCmd(r, event));
}

int32_t NameReset() {
    UndoBeginCommand();
    return RangeDlgShown(RangeNameResetCmd());
}

// Områdenavn: the name chosen from the list (list mode) or the range typed
// into the field goes to the field that asked for it. With nothing chosen
// in the list the asking field keeps what it holds: an empty text handed
// to it would wipe the range the user had there.
int32_t NamePickReturn(TriggerControls& c) {
    std::string text;
    if (RangeDlgValue(c, 2) != 0) {
        int index = c.Count() > 3 ? c.ListIndex(3) : -1;
        char item[80] = {};
        if (index < 0 || !c.ListText(3, index, item, sizeof item)) return 1;
        text = item;
    } else {
        text = RangeDlgText(c, 1, 80);
    }
    if (c.Count() > 4) c.SetText(4, text.c_str());
    return 1;
}

// ---- Fill -----------------------------------------------------------------------

// A number typed into a field; formatOut, when given, takes the format the
// typed form carries (a date typed as a date).
ErrCode NumberField(const std::string& text, long double* out, uint32_t* formatOut = nullptr) {
    const ModeServices& s = ModeServicesGet();
    uint32_t format = kFmtDefault;
    int currency = 0;
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    if (s.numberParse == nullptr || *p == '\0') return kErrNotNumberOrDate;
    int used = s.numberParse(p, out, &format, &currency);
    if (used <= 0) return kErrNotNumberOrDate;
    for (p += used; *p == ' '; ++p) {
    }
    if (*p != '\0') return kErrNotNumberOrDate;
    // A plain number carries no format of its own.
    if (formatOut != nullptr) *formatOut = (format & 0x70) == 0 ? kFmtDefault : format;
    return kErrOk;
}

// The kind of a step unit: 0 plain numbers, 1 dates, 2 times of day.
int FillUnitKind(uint16_t unit) { return FillUnitIsDate(unit) ? 1 : FillUnitIsTime(unit) ? 2 : 0; }

// The stop offered when the step turns to another kind of unit and no stop
// is typed: the plain default (8191) lies below every date of this
// century, so a date fill left with it would write nothing at all.
long double FillProposedStop(uint16_t unit, long double stop) {
    switch (FillUnitKind(unit)) {
        case 1: {
            DosDateRecord today{};
            DosGetDate(&today);
            int32_t serial = DateSerialFrom(today.year, today.month, today.day);
            return serial > 0 ? serial + 8191.0L : stop;
        }
        case 2:
            return 86399.0L / 86400.0L;   // 23:59:59
        default:
            return stop;
    }
}

constexpr int kMacroFill = 3952;

// Fyll ut: the range, start, step (a number, or a number and a unit
// word: "1 uke") and stop. Start and stop may be dates.
int32_t FillFromDialog(TriggerControls& c) {
    RangeRecord r;
    ErrCode e = RangeDlgParse(RangeDlgText(c, 0), &r);
    FillSettings now = FillGetSettings();
    long double start = now.start, stop = now.stop;
    uint32_t startFormat = kFmtDefault;
    if (e == kErrOk) e = NumberField(RangeDlgText(c, 1), &start, &startFormat);
    std::string step = RangeDlgText(c, 2);
    if (e == kErrOk && step.find_first_not_of(' ') != std::string::npos && FillStepFromText(step.c_str()) != 0) {
        e = kErrNotNumber;
    }
    if (e == kErrOk && RangeDlgText(c, 3).find_first_not_of(' ') != std::string::npos) {
        e = NumberField(RangeDlgText(c, 3), &stop);
    }
    // The page shows the kept stop; left as it was (or emptied), it gives
    // way to the stop proposed for a new kind of unit.
    if (e == kErrOk && stop == now.stop) {
        uint16_t unit = FillGetSettings().unit;
        if (FillUnitKind(unit) != FillUnitKind(now.unit)) stop = FillProposedStop(unit, stop);
    }
    if (e == kErrOk) {
        UndoBeginCommand();
        FillSetStartFormat(static_cast<uint8_t>(startFormat & kAttrFormatMask));
        e = FillSetSettings(&r, &start, nullptr, nullptr, &stop, true);
    }
    // The fields as typed, so that the line plays back through the same
    // page: a step with its unit, a start typed as a date.
    if (e == kErrOk) {
        MacroRecordLine("{%m %r;\"%s\";\"%s\";\"%s\"}", 0, kMacroFill, &r, RangeDlgText(c, 1).c_str(), step.c_str(),
                        RangeDlgText(c, 3).c_str());
    }
    return RangeDlgShown(e);
}

// ---- Document information ---------------------------------------------------------

// Dokumentinformasjon as it opens: the current file's title, subject,
// keywords, comments and revisions, in the order the page stores them.
int32_t DocInfoShow(TriggerControls& c) {
    static const uint16_t kKinds[5] = {1, 2, 3, 0, 4};
    DocPropsBlock* block = FileGetDocProps(FileCurrent());
    for (int i = 0; i < 5 && i < c.Count() && block != nullptr; ++i) {
        int index = DocPropTextIndex(kKinds[i]);
        if (index >= 0) c.SetText(i, block->text[index].c_str());
    }
    return 1;
}

// ---- Find and replace and go to --------------------------------------------------

// The find dialog's fields as the last search that found a match left
// them: the same fields again go on to the next match.
struct DialogSearch {
    bool going = false;
    bool allSheets = false;
    std::string range;
    std::string search;
    bool formulas = false;
    bool labels = false;
    bool operator==(const DialogSearch&) const = default;
};
DialogSearch& LastDialogSearch() {
    static DialogSearch s;
    return s;
}

// Where a new search looks: every sheet of the current file, the range
// typed, or when none is typed the selection, else the cell pointer's sheet.
std::string SearchScope(const DialogSearch& d) {
    RangeRecord scope;
    if (d.allSheets) {
        int first = 0, last = 0;
        if (!FileSheetRange(FileCurrent(), &first, &last)) return std::string();
        scope = RangeMake(AddrMake(0, 0, static_cast<uint32_t>(first)), AddrMake(255, 8191, static_cast<uint32_t>(last)));
    } else if (d.range.find_first_not_of(' ') != std::string::npos) {
        return d.range;
    } else if (SelListCurrent(&scope, true) != 1) {
        CellAddr a = CellPointerGet();
        scope = RangeMake(AddrMake(0, 0, AddrSheet(a)), AddrMake(255, 8191, AddrSheet(a)));
    }
    // With its sheet part: the text is read again relative to the pointer's
    // sheet, and all sheets must stay all sheets.
    char text[80] = {};
    RangeFormatTextIn(scope, kAddrNone, text, sizeof text, 1);
    return text;
}

// FINN, BYTT-UT and BYTT-UT-ALLE: the text, the scope word, (the
// replacement,) the range.
constexpr int kMacroFind = 3986;
constexpr int kMacroReplace = 3988;
constexpr int kMacroReplaceAll = 3989;

// The keywords of a search's scope in macro lines.
constexpr int kScopeWordLabels = 7277;
constexpr int kScopeWordFormulas = 7278;

// Finn og bytt ut: all sheets, range, find text, formulas, labels, the
// replacement and "all". A replacement with the fields of the match shown
// replaces that match.
int32_t FindReplaceFromDialog(bool replace, TriggerControls& c) {
    // The replace commands pause on this page too; confirmed, it replaces.
    uint16_t paused = MacroPausedCommand();
    bool pausedReplace = paused == kMacroReplace || paused == kMacroReplaceAll;
    replace = replace || pausedReplace;
    DialogSearch d;
    d.going = true;
    d.allSheets = RangeDlgValue(c, 0) != 0;
    d.range = RangeDlgText(c, 1);
    d.search = RangeDlgText(c, 2);
    d.formulas = RangeDlgValue(c, 3) != 0;
    d.labels = RangeDlgValue(c, 4) != 0;
    std::string with = replace ? RangeDlgText(c, 5) : std::string();
    bool all = pausedReplace ? paused == kMacroReplaceAll : replace && (RangeDlgValue(c, 6) & 1) != 0;
    DialogSearch& last = LastDialogSearch();
    // Recorded with where it looked, so that the line plays back alike; the
    // match found may become the selection.
    std::string where = SearchScope(d);
    std::string scope = last == d ? std::string() : where;
    if (replace) UndoBeginCommand();
    int32_t r = FindReplaceRun(scope.c_str(), d.search.c_str(), with.c_str(), d.labels, d.formulas, replace, all);
    d.going = r == 0;
    last = d;
    if (r != 0) return kFrameMethodErrorCurrent;
    if (RangeRecord at; RangeDlgParse(where, &at) == kErrOk) {
        // A search in labels only or formulas only names that scope, so the
        // line plays back over the same cells; both (or neither) leave the
        // scope empty, which searches both.
        int word = d.labels == d.formulas ? 0 : d.labels ? kScopeWordLabels : kScopeWordFormulas;
        if (replace && word != 0) {
            MacroRecordLine("{%m \"%s\";%i;\"%s\";%r}", 0, all ? kMacroReplaceAll : kMacroReplace,
                            d.search.c_str(), word, with.c_str(), &at);
        } else if (replace) {
            MacroRecordLine("{%m \"%s\";;\"%s\";%r}", 0, all ? kMacroReplaceAll : kMacroReplace,
                            d.search.c_str(), with.c_str(), &at);
        } else if (word != 0) {
            MacroRecordLine("{%m \"%s\";%i;%r}", 0, kMacroFind, d.search.c_str(), word, &at);
        } else {
            MacroRecordLine("{%m \"%s\";;%r}", 0, kMacroFind, d.search.c_str(), &at);
        }
    }
    SelListClear();
    if (const ModeServices& s = ModeServicesGet(); s.viewUpdate != nullptr) s.viewUpdate();
    return 0;
}

// The scope of a search a paused macro names: one cell searches from it
// (first option), a range within it (second).
int32_t FindScope(TriggerControls& c) {
    const DlgHooks& h = DlgHooksGet();
    if (h.macroPausedOnObject == nullptr || h.macroPausedOnObject() == 0) return 0;
    RangeRecord r;
    if (RangeDlgParse(RangeDlgText(c, 0), &r) != kErrOk) return 0;
    bool one = r.start == r.end;
    if (c.Count() > 2) c.SetValue(one ? 1 : 2, 1);
    return one ? 1 : 0;
}

// Gå til: a chosen list item or the typed text must name a place.
int32_t GotoTargetCheck(TriggerControls& c) {
    std::string text;
    int index = c.Count() > 0 ? c.ListIndex(0) : -1;
    char item[256] = {};
    if (index >= 0 && c.ListText(0, index, item, sizeof item)) {
        text = item;
    } else {
        text = RangeDlgText(c, 1, 256);
    }
    int kind = c.Count() > 2 ? c.ListIndex(2) : 0;
    ErrCode e = kErrOk;
    if (kind <= 0) {
        RangeRecord r;
        e = text.find_first_not_of(' ') == std::string::npos ? kErrBadRef : RangeDlgParse(text, &r);
    } else if (index < 0) {
        // Objects (charts, drawings, query tables) are only picked from the list.
        e = kErrBadRef;
    }
    if (e != kErrOk) {
        ErrSetCurrent(e, nullptr);
        return 0;
    }
    if (c.Count() > 3) c.SetText(3, text.c_str());
    return 1;
}

// The seal's password is shorter than this.
constexpr size_t kSealPasswordLimit = 16;
// The locked word of a sealed file: whether the sealer asked that the
// sheets stay protected when the seal is lifted.
constexpr uint16_t kSealKeepingProtection = 2;
constexpr uint16_t kSealPlain = 1;

ErrCode SheetsProtected(FileId file, bool on) {
    int first = 0, last = -1;
    if (!FileSheetRange(file, &first, &last)) return kErrOk;
    for (int s = first; s <= last; ++s) {
        if (ErrCode e = SheetProtectSet(s, on)) return e;
    }
    return kErrOk;
}

// Seals the current file (1754) or lifts its seal (1755) with the typed
// password; with keep the sheets stay protected once the seal is lifted.
// A file reached through a second path keeps its sheets' protection.
ErrCode SealWith(uint16_t action, const char* password, bool keep) {
    if (std::strlen(password) >= kSealPasswordLimit) return kErrFileTooLong;
    const FileId file = FileCurrent();
    if (action == 1754) {
        if (FileIsLocked(file)) return kErrSheetFileLocked;
        if (ErrCode e = SheetsProtected(file, true)) return e;
        return FileSeal(file, password, keep ? kSealKeepingProtection : kSealPlain);
    }
    if (!FileIsLocked(file)) return kErrSheetFileNotLocked;
    if (ErrCode e = FileSeal(file, password, 0)) return e;
    const char* second = FileGetSecondPath(file);
    if ((second == nullptr || *second == '\0') && !keep) return SheetsProtected(file, false);
    return kErrOk;
}

// The page's password (control 0) and keep check (control 1). The typed
// password is wiped once used, and the status bar shows the new state.
int32_t FileSealFromDialog(uint16_t action, TriggerControls& c) {
    char password[kSealPasswordLimit + 2] = {};
    // Read one character more than a password may have, so that a long
    // one is refused rather than cut.
    if (c.Count() > 0) c.GetText(0, password, sizeof password);
    const bool keep = c.Count() > 1 && c.GetValue(1) != 0;
    ErrCode e = SealWith(action, password, keep);
    WsSecretWipe(password, sizeof password);
    if (e != kErrOk) return RangeDlgShown(e);
    StatusBarRefresh(false);
    return RangeDlgShown(kErrOk);
}

}  // namespace

int32_t FrameRangeDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case 1737:
        case 1738:
            return InsertDeleteFromDialog(action, c);
        case 1695:
        case 1735:
        case 1736:
            return ColumnWidths(action, c);
        case 1696:
            return RowHeightsFit(c);
        case 1733:
        case 1734:
            return Protection(action, c);
        case kActionNameCreate:
            return NameCreate(c);
        case kActionNameDelete:
            return NameDelete(c);
        case kActionNameLabels:
            return NameLabels(c);
        case kActionNameReset:
            return NameReset();
        case 1607:
            return NamePickReturn(c);
        case 1618:
        case 1619:
            return FindReplaceFromDialog(action == 1619, c);
        case 1634:
            FindStateClear();
            return 0;
        case 1727:
            return FindScope(c);
        case 1610:
            return GotoTargetCheck(c);
        case kActionFill:
            return FillFromDialog(c);
        case kActionDocInfoShow:
            return DocInfoShow(c);
        case 1754:
        case 1755:
            return FileSealFromDialog(action, c);
        default:
            return 0;
    }
}
