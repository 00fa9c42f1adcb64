// The chart series dialogs' commands.
#include "commands/glue/chartdlgs.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/textmacro.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "commands/props/chartitems.h"
#include "commands/props/props.h"
#include "commands/props/values.h"
#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "core/app/restext.h"
#include "core/memory/blklist.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/defs/defs.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"
#include "model/cells/rangeiter.h"
#include "platform/win.h"

namespace {

// Zero-based index into the records of the bound list, shared by all four dialogs. Within the
// commands only step 1 moves it, through Follow(), so when the user picks another row it still
// names the series whose fields are on the page. The leave checks rely on that to put the list's
// choice back.
uint16_t g_current = 0;        // the item being edited
// Set by step 5 of the legend command and cleared by step 6 once its lines are built. It lets a
// placement be recorded when no legend text changed.
uint16_t g_manualLegend = 0;   // a legend placement was chosen

// Keywords of the lines made, and the texts of their choices.
constexpr int kWordSeries = 3823;
// Used in place of kWordSeries when a changed series has an empty range.
constexpr int kWordSeriesDelete = 3824;
constexpr int kWordLegend = 3838;
constexpr int kWordLabels = 3841;
constexpr int kWordColours = 3842;
constexpr int kWordPatterns = 3843;
constexpr int kTextNo = 7168;
constexpr int kTextYes = 7169;
// First of three consecutive texts: right is 7390, below 7391, and neither button set 7392.
constexpr int kTextLegendRight = 7390;
// First of five consecutive texts, indexed by the placement 0 to 4: placement 2 gives 7477.
constexpr int kTextPlacementFirst = 7475;
// First of three consecutive texts, indexed by the choice 0 to 2; kTextThirdMixed is the last of
// them.
constexpr int kTextMixedFirst = 7670;
constexpr int kTextThirdMixed = 7672;
constexpr ErrCode kErrRangeAccepted = 9313;   // a range the check lets through
// Answered when a line cannot be formatted or when the block has no room for the zero that ends
// the lines.
constexpr int16_t kAnswerNoMemory = -46;
constexpr uint16_t kIdOk = 1;

// Messages to the controls.
constexpr uint16_t kMsgTextLength = 2170;

// The controls of a command's array, the step it takes, and the series
// list's records.
class Dialog {
public:
    // arrayCount is the number of controls a command names plus one for the step entry. With
    // arrayCount 4, a page passing 4 entries has its step in entry 3; a page passing 5 has its OK
    // button in entry 3 and the step in entry 4. The step is therefore read from the last entry,
    // not from a fixed place, and only its low word counts.
    Dialog(TriggerControls& c, int arrayCount) : c_(c), named_(arrayCount) {
        int n = c.Count();
        step_ = n > 0 ? static_cast<int>(c.ControlObject(n - 1) & 0xFFFF) : 0;
        // A page passes its OK button after the controls the command names:
        // a range is checked then, whatever holds the focus.
        accepting_ = n > named_;
    }

    int Step() const { return step_; }
    // The bound named_ - 1 keeps the step entry and an added OK button from being taken for a
    // control. A control out of range gives 0, which Send() and SetText() treat as nothing to do.
    DlgFar Object(int i) const { return i >= 0 && i < named_ - 1 && i < c_.Count() ? c_.ControlObject(i) : 0; }
    TriggerControls& Controls() { return c_; }
    bool Accepting() const { return accepting_; }

    // The records of the list bound to control i; false when the page binds
    // it to none.
    bool Bind(int list) {
        // Must run before Count(), Item(), Follow() and the focus tests, which all work on the
        // list and records remembered here. A bound list with no records also answers false, so
        // the commands stop before they look for a current series.
        list_ = list;
        PropListRequest* request = DlgListRequestOf(Object(list));
        items_ = request != nullptr ? request->items : nullptr;
        return items_ != nullptr && BlkListCount(-1, items_) > 0;
    }
    uint16_t Count() const { return BlkListCount(-1, items_); }
    BlkList* Items() const { return items_; }
    // Walks to record i and returns a pointer to the record itself, not a copy: whatever the
    // commands write through it stays in the list for later steps, up to the one that makes the
    // lines. Null when nothing is bound or i is past the end.
    uint8_t* Item(uint16_t i) const {
        if (items_ == nullptr || i >= Count()) return nullptr;
        BlkListIter it{};
        BlkListIterInit(-1, &it, items_);
        BlkListIterSeek(&it, i);
        return static_cast<uint8_t*>(BlkListIterCurrent(&it));
    }
    uint8_t* Current() const { return Item(g_current); }
    bool Single() const { return Count() == 1; }
    // With more than one record the last one stands for all series: of 4 records that is index 3.
    // A list of one record has no such item, which is what Single() is for.
    bool AllItem() const { return g_current + 1 == Count() && Count() > 1; }

    // Step 1 of every command follows the list's choice.
    void Follow() {
        // No choice, or one past the records, falls back to the first record.
        int at = c_.ListIndex(list_);
        g_current = static_cast<uint16_t>(at < 0 || at >= Count() ? 0 : at);
    }

    // The focus went to one of these controls.
    bool FocusOn(std::initializer_list<int> controls) const {
        // The page holds its focus as an offset, so controls are compared by offset, within the
        // selector they share with the list.
        DlgFar list = Object(list_);
        if (list == 0) return false;
        uint16_t focus = DlgRd16(DlgPageOf(list), kPageFocus);
        for (int i : controls) {
            DlgFar o = Object(i);
            if (o != 0 && FarOffset(o) == focus) return true;
        }
        // Focus on the OK button (id 1) counts as a match whichever controls were asked for, so
        // that leaving a field by way of OK is checked like leaving it for a named control.
        DlgFar f = focus != 0 ? MakeFar(FarSelector(list), focus) : 0;
        return f != 0 && DlgRd16(f, kObjId) == kIdOk;
    }
    bool FocusNone() const {
        DlgFar list = Object(list_);
        return list == 0 || DlgRd16(DlgPageOf(list), kPageFocus) == 0;
    }

    // A control's text in the internal set, at most size - 1 bytes.
    std::string Text(int i, size_t size) {
        // A control that gives no text and a text that cannot be converted both come back empty,
        // which callers treat like an emptied field. The cut to size - 1 bytes matches what
        // FieldSet() can store, so a later comparison with the record sees equal texts as equal.
        char host[kPropListText] = {};
        char text[kPropListText] = {};
        if (!c_.GetText(i, host, sizeof host)) return std::string();
        if (TmbcsFromSetOrCopy(kTmbcsSetWindows, host, text, sizeof text) == 0) return std::string();
        std::string s = text;
        if (s.size() > size - 1) s.resize(size - 1);
        return s;
    }
    void SetText(int i, const char* text) {
        if (DlgFar o = Object(i)) {
            // The text is set first; the refresh message then makes the control draw it.
            DlgBoundTextSet(o, text);
            DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
        }
    }
    int Send(int i, uint16_t message, uint16_t w2, uint32_t l = 0) {
        // A missing control answers 0, which a caller cannot tell from a real 0, such as the first
        // entry of a combo box.
        DlgFar o = Object(i);
        return o != 0 ? DlgSend(o, 0, message, 0, w2, l) : 0;
    }
    void Enable(int i, bool on) { Send(i, kDlgMsgEnable, on ? 1 : 0); }
    void Show(int i, bool on) { Send(i, kDlgMsgShow, on ? 1 : 0); }
    int Value(int i) { return Send(i, kDlgMsgGetValue, 0); }
    void SetValue(int i, int v) { Send(i, kDlgMsgSetValue, static_cast<uint16_t>(v)); }

    // The list box shows record i's text again.
    void Refresh(uint16_t i) {
        uint8_t* item = Item(i);
        if (item == nullptr) return;
        // The row's text sits at the start of the record and is read up to kChartItemTextBytes at
        // most, in case no zero ends it.
        std::string text(reinterpret_cast<const char*>(item), strnlen(reinterpret_cast<const char*>(item), kChartItemTextBytes));
        int chosen = c_.ListIndex(list_);
        DlgFar o = Object(list_);
        char host[kPropListText] = {};
        TmbcsToHost(text.c_str(), host, sizeof host);
        // The message takes a far address, so the text is copied from the stack into a pool block
        // that MemFarOf() can name; the block is freed once the row is inserted.
        char* work = static_cast<char*>(MemAllocBlock(sizeof host));
        if (o == 0 || work == nullptr) {
            MemFreeBlock(work);
            return;
        }
        std::memcpy(work, host, sizeof host);
        // A list box has no message to change a row's text, so the row is deleted and inserted
        // again at the same index. Deleting the chosen row drops the choice, which is why it was
        // read beforehand and is set again at the end.
        DlgSend(o, 0, LB_DELETESTRING, 0, i, 0);
        DlgSend(o, 0, LB_INSERTSTRING, 0, i, MemFarOf(work));
        MemFreeBlock(work);
        if (chosen >= 0) c_.ListChoose(list_, chosen);
    }
    void RefreshAll() {
        for (uint16_t i = 0; i < Count(); ++i) Refresh(i);
    }

private:
    TriggerControls& c_;
    int named_;
    int step_ = 0;
    bool accepting_ = false;
    int list_ = 0;
    BlkList* items_ = nullptr;
};

char* Field(uint8_t* item, uint16_t offset) { return reinterpret_cast<char*>(item + offset); }

void FieldSet(uint8_t* item, uint16_t offset, uint16_t size, const std::string& text) {
    // Clearing the whole field first guarantees the ending zero and leaves nothing of a longer old
    // text behind. At most size - 1 bytes are copied: 10 bytes into a field of 8 keep the first 7.
    std::memset(item + offset, 0, size);
    std::memcpy(item + offset, text.data(), text.size() < size ? text.size() : size - 1u);
}

// Stores a field's text and answers whether it changed.
bool FieldStore(uint8_t* item, uint16_t offset, uint16_t size, const std::string& text) {
    // Callers set a record's changed word only on true, so a field left as it was produces no
    // macro line.
    if (text == Field(item, offset)) return false;
    FieldSet(item, offset, size, text);
    return true;
}

// The range check of a typed range; 0 when the text is empty or a range.
ErrCode RangeCheck(const std::string& text) {
    // An empty text passes: it means that no range is given, and for a series range it later
    // becomes a delete line.
    if (text.empty()) return kErrOk;
    RangeRecord r;
    ErrCode e = RefParseAndResolve(text.c_str(), static_cast<int16_t>(FileCurrent()), &r, 0);
    return e == kErrRangeAccepted ? kErrOk : e;
}

// The check when the user leaves the range edit `edit` for one of `to`:
// errorAnswer when the text is no range (shown; when the focus went to
// the list, its choice goes back to the series being edited), accept
// otherwise; elsewhere when the focus went to none of them.
int32_t LeaveCheck(Dialog& d, int edit, int list, std::initializer_list<int> to, int32_t errorAnswer, int32_t accept,
                   int32_t elsewhere) {
    // When the page passed its OK button the check runs wherever the focus is. Otherwise a focus
    // on some other control leaves the text unchecked for now.
    if (!d.Accepting() && !d.FocusOn(to)) return elsewhere;
    ErrCode e = RangeCheck(d.Text(edit, kChartItemRangeBytes));
    if (e == kErrOk) return accept;
    // The list already shows the new choice, while g_current still names the series with the wrong
    // range; choosing it again keeps list and fields together.
    if (d.FocusOn({list})) d.Controls().ListChoose(list, g_current);
    ErrSetCurrent(e, nullptr);
    ErrShowBox();
    return errorAnswer;
}

// Macro lines, one a call, then recorded and run.
class Lines {
public:
    // Frees lines that were never run, for instance when a later Add() failed and the command gave
    // up. After Run() has passed the block on, the pointer is null and this does nothing.
    ~Lines() { std::free(block_); }
    template <typename... Args>
    bool Add(const char* format, Args... args) {
        // Each line is appended at used_, and stepping over its zero makes the next one start
        // behind it. Lines of 10 and 12 characters leave used_ at 11 and then at 24.
        if (MacroTextFormat(format, &block_, &used_, &capacity_, args...) != 0) return false;
        ++used_;   // the line's zero
        ++count_;
        return true;
    }
    bool Empty() const { return count_ == 0; }
    int32_t Run() {
        if (count_ == 0) return 0;
        // The list of lines ends with a second zero at used_, so one more byte must fit: with
        // used_ at 24 the capacity has to be at least 25.
        if (block_ == nullptr || used_ + 1 > capacity_) return kAnswerNoMemory;
        block_[used_] = 0;   // the end of the lines
        // Recording comes before running because the block is given away below and must not be
        // read afterwards.
        if (MacroRecordSuspended() == 0) TranscriptInsertText(0, 1, block_);
        char* text = block_;
        // MacroRunText() takes the block over; clearing the member first keeps the destructor from
        // freeing it as well.
        block_ = nullptr;
        MacroRunText(text, 0, nullptr, nullptr);
        DlgRequestContinue();
        return 0;
    }

private:
    char* block_ = nullptr;
    size_t used_ = 0;
    size_t capacity_ = 0;
    int count_ = 0;
};

// ---- 1723: colour and pattern values ----

int32_t ColourValues(Dialog& d) {
    // Positions in the page's control array; the step entry follows them. In this dialog the
    // record's Field holds the colour range, Word293 is the start of the pattern range's text, and
    // Word291 is the changed word for the colours. The other dialogs use the same offsets for
    // other values.
    enum { kColour, kPattern, kList };
    if (!d.Bind(kList)) return 0;
    if (d.Step() == 1) d.Follow();
    uint8_t* s = d.Current();
    if (s == nullptr) return 0;
    switch (d.Step()) {
        case 1:
            d.SetText(kColour, Field(s, kChartItemOffField));
            d.SetText(kPattern, Field(s, kChartItemOffWord293));
            return 0;
        case 2:
            if (FieldStore(s, kChartItemOffField, kChartItemRangeBytes, d.Text(kColour, kChartItemRangeBytes))) {
                ChartItemWordSet(s, kChartItemOffWord291, 1);
            }
            return 0;
        case 3:
            // The answers drive the page's logic: 33 the focus is elsewhere, 34 the range is
            // wrong, 35 it is accepted.
            return LeaveCheck(d, kColour, kList, {kList, kPattern}, 34, 35, 33);
        case 4:
            if (FieldStore(s, kChartItemOffWord293, kChartItemRangeBytes, d.Text(kPattern, kChartItemRangeBytes))) {
                ChartItemWordSet(s, kChartItemOffPatternChanged, 1);
            }
            return 0;
        case 5:
            return LeaveCheck(d, kPattern, kList, {kList, kColour}, 34, 35, 33);
        // Each changed value becomes a line of its own, so a series with both changed gives a
        // colours line followed by a patterns line with the same id. Nothing runs until all lines
        // are made: a failure halfway runs none of them.
        case 6: {
            Lines lines;
            for (uint16_t i = 0; i < d.Count(); ++i) {
                uint8_t* item = d.Item(i);
                int id = ChartItemWord(item, kChartItemOffKind);
                if (ChartItemWord(item, kChartItemOffWord291) != 0 &&
                    !lines.Add("{%m \"%i\";%s}", kWordColours, id, Field(item, kChartItemOffField))) {
                    return kAnswerNoMemory;
                }
                if (ChartItemWord(item, kChartItemOffPatternChanged) != 0 &&
                    !lines.Add("{%m \"%i\";%s}", kWordPatterns, id, Field(item, kChartItemOffWord293))) {
                    return kAnswerNoMemory;
                }
            }
            return lines.Run();
        }
        default:
            return 0;
    }
}

// ---- 1724: data labels ----

int32_t DataLabels(Dialog& d) {
    // Here the record's Field holds the label range, Word291 the placement (0 to 4) and Word293
    // the changed word for both.
    enum { kRange, kPlacement, kList, kPlacementLabel };
    if (!d.Bind(kList)) return 0;
    if (d.Step() == 1) d.Follow();
    uint8_t* s = d.Current();
    if (s == nullptr) return 0;
    // Placement means something only with a label range, so the combo box and its label follow
    // whether the range is empty. It reads the record, not the edit, and so has to run after the
    // text is stored.
    auto enable = [&] {
        bool on = *Field(s, kChartItemOffField) != 0;
        d.Enable(kPlacement, on);
        d.Enable(kPlacementLabel, on);
    };
    switch (d.Step()) {
        case 1:
            d.SetText(kRange, Field(s, kChartItemOffField));
            enable();
            d.Send(kPlacement, CB_SETCURSEL, ChartItemWord(s, kChartItemOffWord291));
            return 0;
        case 2: {
            if (FieldStore(s, kChartItemOffField, kChartItemRangeBytes, d.Text(kRange, kChartItemRangeBytes))) {
                ChartItemWordSet(s, kChartItemOffWord293, 1);
                // A range typed for all series is divided among the records by the hook, but only
                // when the text passes the check; an empty text passes too. All rows are shown
                // again because the hook works on the whole list, not just the current record.
                if (d.AllItem() && RangeCheck(Field(s, kChartItemOffField)) == kErrOk) {
                    const PropChartHooks& h = PropChartHooksGet();
                    if (h.labelRangesSplit != nullptr) h.labelRangesSplit(d.Items(), g_current);
                    d.RefreshAll();
                }
            }
            enable();
            return 0;
        }
        case 3:
            return LeaveCheck(d, kRange, kList, {kList, kPlacement}, 31, 32, 30);
        case 4: {
            int chosen = d.Send(kPlacement, CB_GETCURSEL, 0);
            // No choice (-1) and anything above 4 become placement 0.
            uint16_t placement = static_cast<uint16_t>(chosen < 0 || chosen > 4 ? 0 : chosen);
            // The old placement has to be compared before the next line overwrites it.
            if (ChartItemWord(s, kChartItemOffWord291) != placement) ChartItemWordSet(s, kChartItemOffWord293, 1);
            ChartItemWordSet(s, kChartItemOffWord291, placement);
            if (d.AllItem()) {
                // The single series take over the placement but not the changed word: the line for
                // all series already covers them. A series that gets its own line for another
                // reason then carries the new placement with it.
                for (uint16_t i = 0; i + 1 < d.Count(); ++i) ChartItemWordSet(d.Item(i), kChartItemOffWord291, placement);
            }
            return 0;
        }
        case 5: {
            Lines lines;
            // The item for all series first: what it sets, the single
            // series' lines after it refine.
            uint16_t last = static_cast<uint16_t>(d.Count() - 1);
            // With 4 records the order is 3, 0, 1, 2; with a single record it is just 0.
            for (int k = 0; k < d.Count(); ++k) {
                uint16_t i = k == 0 ? last : static_cast<uint16_t>(k - 1);
                uint8_t* item = d.Item(i);
                if (ChartItemWord(item, kChartItemOffWord293) == 0) continue;
                uint16_t placement = ChartItemWord(item, kChartItemOffWord291);
                if (!lines.Add("{%m \"%i\";%s;\"%i\"}", kWordLabels, ChartItemWord(item, kChartItemOffKind),
                               Field(item, kChartItemOffField), kTextPlacementFirst + (placement <= 4 ? placement : 0))) {
                    return kAnswerNoMemory;
                }
            }
            return lines.Run();
        }
        default:
            return 0;
    }
}

// ---- 1725: legends ----

int32_t Legend(TriggerControls& c) {
    // Five entries: four controls and the step. The dialog is made here, not by the caller,
    // because step 6 passes other controls than the steps before it.
    Dialog d(c, 5);
    constexpr int kText = 0, kOther = 1, kCell = 2, kList = 3;
    // Step 6 names the placement buttons first.
    constexpr int kRight = 0, kBelow = 1, kList6 = 3;
    int list = d.Step() == 6 ? kList6 : kList;
    if (!d.Bind(list)) return 0;
    if (d.Step() == 1) d.Follow();
    uint8_t* s = d.Current();
    if (s == nullptr) return 0;
    // The check box that makes the text a cell applies to one series among several; for the item
    // for all series and for a lone series it is hidden and its state is not touched.
    bool allOrSingle = d.AllItem() || d.Single();
    switch (d.Step()) {
        case 1:
            d.SetText(kText, Field(s, kChartItemOffField));
            d.Show(kCell, !allOrSingle);
            if (!allOrSingle) d.SetValue(kCell, ChartItemWord(s, kChartItemOffFromCell));
            return 0;
        case 2:
            if (FieldStore(s, kChartItemOffField, kChartItemLegendBytes, d.Text(kText, kChartItemLegendBytes))) {
                ChartItemWordSet(s, kChartItemOffLegendChanged, 1);
            }
            // An empty text names no cell, so the cell word is cleared with it. The answer tells
            // the page whether the check box is in use (20) or not (21).
            if (*Field(s, kChartItemOffField) == 0 && !allOrSingle) ChartItemWordSet(s, kChartItemOffFromCell, 0);
            return allOrSingle ? 21 : 20;
        case 3: {
            // 25 means the user is still among the legend's own fields or the page has no focus,
            // so nothing is checked or applied yet. FocusOn() also matches the OK button, so at OK
            // it is Accepting() that lets the step go on.
            if (!d.Accepting() && (d.FocusOn({kCell, kText, kOther}) || d.FocusNone())) return 25;
            // A cell that is no cell makes the legend a literal: it is then
            // recorded quoted, as typed.
            if (ChartItemWord(s, kChartItemOffFromCell) != 0 && RangeCheck(Field(s, kChartItemOffField)) != kErrOk) {
                ChartItemWordSet(s, kChartItemOffFromCell, 0);
                if (!allOrSingle) d.SetValue(kCell, 0);
            }
            const PropChartHooks& h = PropChartHooksGet();
            // The hook, when set, works on the whole list. After an edit of the item for all
            // series every row is shown again, otherwise only the edited one.
            if (h.legendItemApply != nullptr) h.legendItemApply(d.Items(), g_current);
            if (d.AllItem()) {
                d.RefreshAll();
            } else {
                d.Refresh(g_current);
            }
            return 27;
        }
        case 4: {
            // The answers are 22 for no change, 23 for switched on and 24 for switched off; only a
            // real switch marks the legend as changed.
            bool cell = d.Value(kCell) != 0;
            bool was = ChartItemWord(s, kChartItemOffFromCell) != 0;
            ChartItemWordSet(s, kChartItemOffFromCell, cell ? 1 : 0);
            if (cell == was) return 22;
            ChartItemWordSet(s, kChartItemOffLegendChanged, 1);
            return cell ? 23 : 24;
        }
        case 5:
            // Only notes that a placement was picked; which one is read from the buttons in step
            // 6.
            g_manualLegend = 1;
            return 0;
        case 6: {
            int placement = d.Value(kRight) != 0 ? kTextLegendRight : d.Value(kBelow) != 0 ? kTextLegendRight + 1
                                                                                          : kTextLegendRight + 2;
            Lines lines;
            uint16_t last = static_cast<uint16_t>(d.Count() - 1);
            auto line = [&](uint8_t* item) {
                int id = ChartItemWord(item, kChartItemOffKind);
                const char* text = Field(item, kChartItemOffField);
                // A cell goes unquoted into the last argument, with the text argument left empty;
                // a literal goes quoted into the text argument and the line ends with the
                // placement.
                if (ChartItemWord(item, kChartItemOffFromCell) != 0) {
                    return lines.Add("{%m \"%i\";%s;\"%i\";%s}", kWordLegend, id, "", placement, text);
                }
                return lines.Add("{%m \"%i\";\"%s\";\"%i\"}", kWordLegend, id, text, placement);
            };
            uint8_t* tail = d.Item(last);
            // The last record goes first, so that the lines of single series after it refine what
            // it set for all. A lone series also needs its line when only the placement was
            // chosen.
            if (ChartItemWord(tail, kChartItemOffLegendChanged) != 0 || (d.Single() && g_manualLegend != 0)) {
                if (!line(tail)) return kAnswerNoMemory;
            }
            for (uint16_t i = 0; i < last; ++i) {
                uint8_t* item = d.Item(i);
                if (ChartItemWord(item, kChartItemOffLegendChanged) != 0 && !line(item)) return kAnswerNoMemory;
            }
            // Several series, no text changed, but a placement chosen: one line with the last
            // record's id carries the placement, with both text arguments empty so that no legend
            // text is given. For a lone series the line was already made above, so the lines are
            // not empty here.
            if (lines.Empty() && g_manualLegend != 0 && !lines.Add("{%m \"%i\";%s;\"%i\";%s}", kWordLegend,
                                                  ChartItemWord(tail, kChartItemOffKind), "", placement, "")) {
                return kAnswerNoMemory;
            }
            // Cleared before the lines run, so that the next use of the dialog does not record
            // this placement again.
            g_manualLegend = 0;
            return lines.Run();
        }
        default:
            return 0;
    }
}

// ---- 1726: ranges ----

int32_t Ranges(Dialog& d) {
    // In this dialog the record's Field holds the series range, Word291 the choice in kMixed (0 to
    // 2) and Word293 whether kSecond is set.
    enum { kList, kSecond, kMixed, kRange, kHeld, kFurther };
    if (!d.Bind(kList)) return 0;
    if (d.Step() == 1) d.Follow();
    uint8_t* s = d.Current();
    if (s == nullptr) return 0;
    uint16_t flags = ChartItemWord(s, kChartItemOffFlags);
    // Tells of the stored range; step 7 uses the typed text instead, which is not stored yet at
    // that point.
    bool empty = *Field(s, kChartItemOffField) == 0;
    bool mixable = (flags & (kChartItemThirdMixed | kChartItemThirdWithdrawn)) != 0;
    // Enables the control without conditions, so graySecond() has to come after it to switch it
    // off again.
    auto showSecond = [&] {
        d.Enable(kSecond, true);
        d.SetValue(kSecond, ChartItemWord(s, kChartItemOffWord293));
    };
    auto graySecond = [&](bool rangeEmpty) {
        if ((flags & kChartItemSecondAxis) == 0 || rangeEmpty) d.Enable(kSecond, false);
    };
    // Brings the combo box to two or three entries as the series' flags ask. The third is added
    // only when fewer than three are there, so repeated calls do not pile up copies. The selection
    // is set last because a stored choice of 2 needs the third entry to exist.
    auto offerMixed = [&] {
        d.Enable(kMixed, true);
        int n = d.Send(kMixed, CB_GETCOUNT, 0);
        if ((flags & kChartItemThirdMixed) != 0 && n < 3) {
            char host[64] = {};
            TmbcsToHost(ResTextById(kTextThirdMixed), host, sizeof host);
            if (char* work = static_cast<char*>(MemAllocBlock(sizeof host))) {
                std::memcpy(work, host, sizeof host);
                d.Send(kMixed, CB_ADDSTRING, 0, MemFarOf(work));
                MemFreeBlock(work);
            }
        }
        if ((flags & kChartItemThirdWithdrawn) != 0 && n == 3) d.Send(kMixed, CB_DELETESTRING, 2);
        d.Send(kMixed, CB_SETCURSEL, ChartItemWord(s, kChartItemOffWord291));
    };
    switch (d.Step()) {
        case 1:
            showSecond();
            graySecond(empty);
            offerMixed();
            if (!mixable || empty) d.Enable(kMixed, false);
            d.SetValue(kHeld, !mixable || empty ? 1 : 0);
            d.SetText(kRange, Field(s, kChartItemOffField));
            return 0;
        case 2:
            showSecond();
            graySecond(empty);
            return 0;
        case 3:
            ChartItemWordSet(s, kChartItemOffWord293, d.Value(kSecond) != 0 ? 1 : 0);
            ChartItemWordSet(s, kChartItemOffRangesChanged, 1);
            return 0;
        case 4:
            // Answer 15 means the combo box may be used, 16 that it is disabled; steps 6 and 7
            // answer the same way.
            offerMixed();
            if (!mixable || empty) {
                d.Enable(kMixed, false);
                return 16;
            }
            return 15;
        case 5: {
            int chosen = d.Send(kMixed, CB_GETCURSEL, 0);
            ChartItemWordSet(s, kChartItemOffWord291, static_cast<uint16_t>(chosen < 0 || chosen > 2 ? 0 : chosen));
            ChartItemWordSet(s, kChartItemOffRangesChanged, 1);
            return 0;
        }
        case 6:
            // Unlike steps 2 and 4 this looks at the flags alone, so an empty range does not
            // disable the controls.
            showSecond();
            if ((flags & kChartItemSecondAxis) == 0) d.Enable(kSecond, false);
            offerMixed();
            if ((flags & kChartItemThirdMixed) != 0) return 15;
            if ((flags & kChartItemThirdWithdrawn) == 0) {
                d.Enable(kMixed, false);
                return 16;
            }
            return 15;
        case 7: {
            std::string typed = d.Text(kRange, kChartItemRangeBytes);
            // Marks the record but leaves its text alone; step 8 stores it after the check. The
            // word is not taken back if the old text is typed again.
            if (typed != Field(s, kChartItemOffField)) ChartItemWordSet(s, kChartItemOffRangesChanged, 1);
            bool typedEmpty = typed.empty();
            showSecond();
            graySecond(typedEmpty);
            offerMixed();
            if (!mixable || typedEmpty) {
                d.Enable(kMixed, false);
                return 16;
            }
            return 15;
        }
        case 8: {
            // Does what LeaveCheck() does, and also stores the range: 17 the focus is elsewhere,
            // 18 the range is wrong and the record keeps its old text, 19 it is stored.
            if (!d.Accepting() && !d.FocusOn({kList, kSecond, kMixed, kHeld, kFurther})) return 17;
            std::string text = d.Text(kRange, kChartItemRangeBytes);
            if (ErrCode e = RangeCheck(text)) {
                if (d.FocusOn({kList})) d.Controls().ListChoose(kList, g_current);
                ErrSetCurrent(e, nullptr);
                ErrShowBox();
                return 18;
            }
            if (FieldStore(s, kChartItemOffField, kChartItemRangeBytes, text)) {
                ChartItemWordSet(s, kChartItemOffRangesChanged, 1);
            }
            const PropChartHooks& h = PropChartHooksGet();
            // The row is shown again after the hook, so that it picks up what the hook did to the
            // current record.
            if (h.rangeItemApply != nullptr) h.rangeItemApply(d.Items(), g_current);
            d.Refresh(g_current);
            return 19;
        }
        case 9: {
            Lines lines;
            for (uint16_t i = 0; i < d.Count(); ++i) {
                uint8_t* item = d.Item(i);
                if (ChartItemWord(item, kChartItemOffRangesChanged) == 0) continue;
                int id = ChartItemWord(item, kChartItemOffKind);
                const char* range = Field(item, kChartItemOffField);
                // A changed series with an empty range is deleted; otherwise the line gives range,
                // choice and yes or no. The remainder keeps the choice within the three texts: 2
                // gives 7672.
                bool ok = *range == 0
                              ? lines.Add("{%m \"%i\"}", kWordSeriesDelete, id)
                              : lines.Add("{%m \"%i\";%s;\"%i\";\"%i\"}", kWordSeries, id, range,
                                          kTextMixedFirst + (ChartItemWord(item, kChartItemOffWord291) % 3),
                                          ChartItemWord(item, kChartItemOffWord293) != 0 ? kTextYes : kTextNo);
                if (!ok) return kAnswerNoMemory;
            }
            return lines.Run();
        }
        case 10:
            FieldStore(s, kChartItemOffField, kChartItemRangeBytes, d.Text(kRange, kChartItemRangeBytes));
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int32_t FrameChartDialogAction(uint16_t action, TriggerControls& c) {
    // Each count is the number of controls in the command's enum plus one for the step: 3 + 1, 4 +
    // 1 and 6 + 1. A control added to an enum needs its count raised here too, or Object() will
    // not reach it and the page will seem to have passed its OK button.
    switch (action) {
        case kActionSeriesColours: {
            Dialog d(c, 4);
            return ColourValues(d);
        }
        case kActionSeriesLabels: {
            Dialog d(c, 5);
            return DataLabels(d);
        }
        case kActionSeriesLegend:
            return Legend(c);
        case kActionSeriesRanges: {
            Dialog d(c, 7);
            return Ranges(d);
        }
        default:
            return kFrameActionUnknown;
    }
}

uint16_t ChartDialogCurrentSeries() { return g_current; }

// Clears only the state kept between steps; the series records belong to the page's lists and stay
// as they are.
void ChartDialogsReset() {
    g_current = 0;
    g_manualLegend = 0;
}
