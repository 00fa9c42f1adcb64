// The query dialogs' own commands. The choose-fields dialog keeps its list
// in the order of the query's fields: each item's data is its field's
// number in the query library (position + 1), so that removing from the
// last selected item to the first leaves the numbers of the items before
// it as they were, and a swap exchanges the two fields' names in place.
#include "database/menu/frames.h"

#include <algorithm>
#include <cstring>

#include "commands/glue/triggers.h"
#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/app/restext.h"
#include "database/query/querylib.h"
#include "dialogs/object/object.h"
#include "display/views.h"
#include "platform/win.h"

namespace {

constexpr ErrCode kErrWorkBuffer = 11300;
constexpr ErrCode kErrListOperation = 11306;
constexpr ErrCode kErrTextTooLong = 11315;
// This code alone goes back to the page without being made the current error; QueryFrameCommand
// tests for it.
constexpr ErrCode kErrShown = 11354;

// Entry numbers of the query library, passed as the first argument of Call. They are part of the
// library's interface, so a change here calls a different routine.
constexpr uint16_t kOrdNameListFree = 12;
constexpr uint16_t kOrdItemList = 13;
constexpr uint16_t kOrdFieldCount = 88;
constexpr uint16_t kOrdNameList = 71;
constexpr uint16_t kOrdFieldSelect = 74;
constexpr uint16_t kOrdFieldText = 75;
constexpr uint16_t kOrdFieldsSwap = 82;
constexpr uint16_t kOrdFieldRemove = 83;
constexpr uint16_t kOrdApplied = 85;
constexpr uint16_t kOrdTakeBack = 86;
constexpr uint16_t kOrdAppliedOther = 87;
constexpr uint16_t kOrdApply = 90;
constexpr uint16_t kOrdJoinList = 95;
constexpr uint16_t kOrdCapability = 110;

constexpr uint16_t kListTables = 7;
// Room for one text with its ending zero, so at most 687 characters are read back from a block of
// this size.
constexpr size_t kWorkText = 688;
constexpr size_t kStringTextMax = 511;
constexpr size_t kTableNamesMax = 1024;
constexpr size_t kFieldTextMax = 46;
constexpr size_t kRecordedNames = 15;

constexpr int kCmdFieldChoice = 3852;
constexpr int kCmdFieldOne = 3851;

bool g_optionFlag = false;
// Set when a choose-fields command changed the query: the sheet redraws the
// query table and the dialog's cancel undoes the change.
bool g_queryChanged = false;

// Passes up to eight argument words to the library. Words beyond the eighth are dropped, and the
// count tells the library how many were given. The raw status comes back; callers that need an
// error code wrap the call in Status, others only test it for 0.
uint16_t Call(uint16_t ordinal, std::initializer_list<uint32_t> args) {
    uint32_t words[8] = {};
    uint16_t n = 0;
    for (uint32_t a : args)
        if (n < 8) words[n++] = a;
    return QueryLibCall(ordinal, words, n);
}

ErrCode Status(uint16_t status) { return QueryLibStatus(status); }

// A zeroed work block of the pool, freed when it goes.
class Work {
public:
    // The allocation can fail, so each user tests ok() before it takes the far address or reads
    // the block. Because the pool hands the block out zeroed, a cell the library leaves untouched
    // reads as 0.
    explicit Work(size_t size) : size_(size), p_(static_cast<uint8_t*>(PoolAlloc(kPoolZero, size, 2))) {}
    ~Work() {
        if (p_) PoolFree(p_, size_);
    }
    // A copy would free the same pool block twice.
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    bool ok() const { return p_ != nullptr; }
    uint32_t far() const { return MemFarOf(p_); }
    char* text() const { return reinterpret_cast<char*>(p_); }
    uint8_t* bytes() const { return p_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    uint8_t* p_;
};

// The texts of a name list the library filled: an array of far text
// addresses ended by 0. The list is freed here.
std::vector<std::string> TakeNameList(uint32_t list) {
    std::vector<std::string> names;
    if (list == 0) return names;
    const auto* words = static_cast<const uint8_t*>(FarPtr(list));
    // The bound of 768 addresses (3,072 bytes) stops the walk if no 0 entry ends the list.
    for (size_t i = 0; words != nullptr && i < 768; ++i) {
        // The address is put together byte by byte, lowest byte first, so the read depends neither
        // on alignment nor on the byte order of the machine.
        const uint32_t text = static_cast<uint32_t>(words[4 * i]) | static_cast<uint32_t>(words[4 * i + 1]) << 8 |
                              static_cast<uint32_t>(words[4 * i + 2]) << 16 |
                              static_cast<uint32_t>(words[4 * i + 3]) << 24;
        if (text == 0) break;
        const char* p = static_cast<const char*>(FarPtr(text));
        if (p == nullptr) break;
        names.emplace_back(p, strnlen(p, kWorkText - 1));
    }
    Call(kOrdNameListFree, {list});
    return names;
}

// The query's chosen fields, in their order.
ErrCode QueryFields(std::vector<std::string>* out) {
    Work cell(4);
    if (!cell.ok()) return kErrWorkBuffer;
    // The library writes the list's far address into the four-byte cell; TakeNameList then reads
    // the list and frees it.
    if (ErrCode rc = Status(Call(kOrdNameList, {cell.far()}))) return rc;
    *out = TakeNameList(MemRd32(cell.bytes()));
    return kErrOk;
}

ErrCode FieldCount(uint16_t* out) {
    Work cell(2);
    if (!cell.ok()) return kErrWorkBuffer;
    if (ErrCode rc = Status(Call(kOrdFieldCount, {cell.far()}))) return rc;
    *out = MemRd16(cell.bytes());
    return kErrOk;
}

// The selected field's name as the library holds it (false: none).
bool SelectedFieldText(std::string* out) {
    Work text(kWorkText);
    if (!text.ok() || Call(kOrdFieldText, {text.far()}) != 0) return false;
    out->assign(text.text(), strnlen(text.text(), kWorkText - 1));
    return true;
}

// Fills the list with the query's fields, each item's data its number.
ErrCode FillFields(QueryDialogControls& c, bool empty) {
    if (empty) c.Clear(0);
    std::vector<std::string> names;
    if (ErrCode rc = QueryFields(&names)) return rc;
    for (size_t i = 0; i < names.size(); ++i) {
        // Position -1 appends, which keeps the list in the order of the query's fields.
        const int at = c.Insert(0, -1, names[i].c_str());
        if (at < 0) return kErrWorkBuffer;
        if (!c.SetItemData(0, at, static_cast<uint32_t>(i + 1))) return kErrListOperation;
    }
    if (c.ItemCount(0) > 0) c.Select(0, 0);
    return kErrOk;
}

// Tells the library which field is current. With no item or several items selected it passes 0,
// since field numbers start at 1 and 0 names none of them.
ErrCode SelectOne(QueryDialogControls& c) {
    const std::vector<int> sel = c.Selected(0);
    uint32_t data = 0;
    if (sel.size() == 1 && !c.ItemData(0, sel[0], &data)) return kErrListOperation;
    if (sel.size() != 1) data = 0;
    return Status(Call(kOrdFieldSelect, {data}));
}

// Works from the last selected item to the first, so the positions still to be visited stay valid.
// With five fields and positions 1 and 3 selected, field 4 goes first and the old 5 becomes 4;
// then field 2 goes and the old 3 and 4 become 2 and 3. The library is changed before the list, so
// a refused removal leaves its item in place.
ErrCode RemoveSelected(QueryDialogControls& c) {
    const std::vector<int> sel = c.Selected(0);
    ErrCode rc = kErrOk;
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        uint32_t data = 0;
        if (!c.ItemData(0, *it, &data)) continue;
        if ((rc = Status(Call(kOrdFieldRemove, {data, 1}))) != kErrOk) break;
        // Set as soon as one removal has succeeded, so that a later failure still redraws the
        // sheet and lets cancel put the query back.
        g_queryChanged = true;
        if (!c.Delete(0, *it)) return kErrListOperation;
        // The fields after the removed one move up a number.
        for (int k = *it; k < c.ItemCount(0); ++k) {
            uint32_t d = 0;
            if (c.ItemData(0, k, &d) && d > data) c.SetItemData(0, k, d - 1);
        }
    }
    const int count = c.ItemCount(0);
    if (rc == kErrOk && count > 0) {
        // Keeps the selection at the same position, or on the new last item if the last one was
        // removed. After a removal of several items it returns to the top.
        if (sel.size() == 1) c.Select(0, std::min(sel[0], count - 1));
        else if (sel.size() > 1) c.Select(0, 0);
    }
    return rc;
}

ErrCode RemoveAll(QueryDialogControls& c) {
    // Counting down means that each number is still right when it is used: with three fields the
    // library is asked to remove 3, 2 and 1. The list's item data is not consulted, only its
    // count.
    for (int k = c.ItemCount(0) - 1; k >= 0; --k) {
        if (ErrCode rc = Status(Call(kOrdFieldRemove, {static_cast<uint32_t>(k + 1), 1}))) return rc;
        g_queryChanged = true;
    }
    c.Clear(0);
    return kErrOk;
}

// Moves the one selected item down (+1) or up (-1) past its neighbour.
ErrCode Move(QueryDialogControls& c, int by) {
    const std::vector<int> sel = c.Selected(0);
    // No selection, several selected items, or a move past either end is quietly ignored and
    // leaves the query as it was.
    if (sel.size() != 1) return kErrOk;
    const int at = sel[0], other = at + by;
    if (other < 0 || other >= c.ItemCount(0)) return kErrOk;
    const int upper = std::min(at, other), lower = std::max(at, other);
    uint32_t upperData = 0, lowerData = 0;
    if (!c.ItemData(0, upper, &upperData) || !c.ItemData(0, lower, &lowerData) || upperData == 0 ||
        lowerData == 0) {
        return kErrListOperation;
    }
    // The library swaps first; the list is touched only once that has succeeded.
    if (ErrCode rc = Status(Call(kOrdFieldsSwap, {upperData, lowerData}))) return rc;
    g_queryChanged = true;
    // The item's text moves; the numbers stay with the positions.
    std::string moving;
    // Only the moving item is deleted and inserted again; its neighbour slides into the vacated
    // place. For A (1) and B (2) with A moving down, deleting position 0 leaves B there, and A is
    // inserted at position 1.
    if (!c.ItemText(0, at, &moving) || !c.Delete(0, at)) return kErrListOperation;
    const int placed = c.Insert(0, other, moving.c_str());
    if (placed < 0) return kErrListOperation;
    // Both numbers must be written again, because the neighbour brought its old number along and
    // the inserted item has none yet. In the example A at position 1 gets 2, and B at position 0
    // gets 1.
    if (!c.SetItemData(0, placed, at == upper ? lowerData : upperData)) return kErrListOperation;
    if (!c.SetItemData(0, at, at == upper ? upperData : lowerData)) return kErrListOperation;
    c.Select(0, placed);
    return kErrOk;
}

// A selected computed field whose text is too long for the library.
ErrCode CheckSelected(QueryDialogControls& c) {
    const std::vector<int> sel = c.Selected(0);
    uint32_t data = 0;
    // With nothing selected the number stays 0 and is still passed on, so the library's current
    // field follows the list.
    if (!sel.empty() && !c.ItemData(0, sel[0], &data)) return kErrListOperation;
    if (ErrCode rc = Status(Call(kOrdFieldSelect, {data}))) return rc;
    std::string text;
    if (!SelectedFieldText(&text)) return kErrOk;
    Work answer(4);
    if (!answer.ok()) return kErrWorkBuffer;
    if (Call(kOrdCapability, {data, 0, 2, answer.far()}) != 0) return kErrListOperation;
    // The length limit applies only when the library answers 0 for this field. Then 46 characters
    // pass and 47 give the error.
    if (MemRd32(answer.bytes()) == 0 && text.size() > kFieldTextMax) return kErrTextTooLong;
    return kErrOk;
}

// Puts the current field's text into control 1 with a leading plus sign: "A*B" becomes "+A*B", a
// text that already starts with one is unchanged, and an empty text becomes "+".
ErrCode FormulaOfSelected(QueryDialogControls& c) {
    std::string text;
    if (!SelectedFieldText(&text)) return kErrOk;
    if (text.empty() || text[0] != '+') text.insert(text.begin(), '+');
    c.SetText(1, text.c_str());
    return kErrOk;
}

ErrCode ChooseFields(uint16_t kind, QueryDialogControls& c, int32_t* answer) {
    switch (kind) {
        case kChooseOk: {
            // The choice is recorded only after the library has accepted it, and not while
            // recording is suspended or a macro is playing. If either library call fails, the
            // changed flag is set, so the sheet is redrawn and a following cancel applies the
            // query again.
            ErrCode rc = Status(Call(kOrdApply, {}));
            if (rc == kErrOk && !(MacroRecordSuspended() & kRecorderSuspended) && !MacroIsPlaying()) {
                QueryRecordFieldChoice();
            }
            if (rc == kErrOk) rc = Status(Call(kOrdAppliedOther, {}));
            if (rc != kErrOk) g_queryChanged = true;
            return rc;
        }
        case kChooseFill:
        case kChooseRefill: return FillFields(c, kind == kChooseRefill);
        case kChooseSelect: return SelectOne(c);
        case kChooseRemoveSelected: return RemoveSelected(c);
        case kChooseRemoveAll: return RemoveAll(c);
        case kChooseDown: return Move(c, 1);
        case kChooseUp: return Move(c, -1);
        case kChooseCheck: return CheckSelected(c);
        case kChooseFormula: return FormulaOfSelected(c);
        case kChooseTableFields: return FillFields(c, false);
        case kChoosePending: {
            Work status(4);
            if (!status.ok()) return kErrWorkBuffer;
            // A failed query for the list counts as nothing pending and is not reported as an
            // error.
            if (Call(kOrdJoinList, {status.far()}) == 0 && MemRd32(status.bytes()) != 0) {
                return Status(Call(kOrdApplied, {}));
            }
            return kErrOk;
        }
        case kChooseCancel: {
            // The library takes its changes back first; the query is applied again only if a
            // command had changed it. The flag is cleared before that call, so a second cancel
            // does not repeat it.
            ErrCode rc = Status(Call(kOrdTakeBack, {}));
            if (rc == kErrOk && g_queryChanged) {
                g_queryChanged = false;
                rc = Status(Call(kOrdApply, {}));
            }
            return rc;
        }
        case kChooseChanged: {
            uint16_t fields = 0;
            if (ErrCode rc = FieldCount(&fields)) return rc;
            *answer = c.ItemCount(0) != fields ? 1 : 0;
            return kErrOk;
        }
        default: return kErrOk;
    }
}

// The names of the query's tables, joined by ", ", at most 1,024
// characters.
ErrCode TableNames(QueryDialogControls& c) {
    Work list(4);
    if (!list.ok()) return kErrWorkBuffer;
    std::string joined;
    // If the library refuses the list, the control is set to an empty text and the command still
    // succeeds.
    if (Call(kOrdItemList, {kListTables, list.far(), 3072}) == 0) {
        for (const std::string& name : TakeNameList(MemRd32(list.bytes()))) {
            std::string next = joined.empty() ? name : joined + ", " + name;
            // Stops before a name that does not fit, so no name is cut in half. With 1,000
            // characters joined, a name of 22 still fits with its separator, while one of 23 ends
            // the list.
            if (next.size() > kTableNamesMax) break;
            joined = next;
        }
    }
    c.SetText(0, joined.c_str());
    return kErrOk;
}

}  // namespace

bool QueryDialogOptionFlag() { return g_optionFlag; }

// Any mode other than 1 or 2 replaces the current text. With a current text of 500 bytes and 20
// new ones, mode 1 keeps the first 11 new bytes, while mode 2 keeps all 20 and the first 491 of
// the current text.
std::string QueryStringTextJoin(const std::string& current, const std::string& text, int mode) {
    std::string out;
    if (mode == 1) out = current + text;
    else if (mode == 2) out = text + current;
    else out = text;
    if (out.size() > kStringTextMax) {
        // What is appended is cut; what is put in front keeps the current
        // text's start.
        out.resize(kStringTextMax);
    }
    return out;
}

// Multiplies before dividing, so the fraction is lost only once: 10 units at a character width of
// 7 give 70 / 4 = 17, where dividing first would give 14.
QueryLayoutMove QueryLayoutPixels(int x, int y, int width, int height, int charWidth, int charHeight) {
    return {x * charWidth / 4, y * charHeight / 8, width * charWidth / 4, height * charHeight / 8};
}

void QueryRecordFieldChoice() {
    std::vector<std::string> names;
    // Without the field names nothing is recorded, and the caller is not told.
    if (QueryFields(&names) != kErrOk) return;
    std::vector<const char*> first;
    // These pointers lead into the strings of names, which must stay unchanged until the line is
    // recorded. A null pointer ends the array.
    for (size_t i = 0; i < names.size() && i < kRecordedNames; ++i) first.push_back(names[i].c_str());
    first.push_back(nullptr);
    if (names.empty()) {
        MacroRecordLine("{%m}", 0, kCmdFieldChoice);
        return;
    }
    MacroRecordLine("{%m %q}", 0, kCmdFieldChoice, first.data());
    // Each name past the fifteenth gets its own line: 17 fields give one line with 15 names and
    // two further lines.
    for (size_t i = kRecordedNames; i < names.size(); ++i) MacroRecordLine("{%m \"%s\"}", 0, kCmdFieldOne, names[i].c_str());
}

void QueryStringTextSet(QueryDialogControls& c, int control, uint16_t textId, int mode) {
    const char* text = ResTextById(textId);
    const std::string joined = QueryStringTextJoin(c.Text(control), text ? text : "", mode);
    c.SetText(control, joined.c_str());
}

// Runs the command, then redraws, then reports. INT32_MIN marks a command that is not handled
// here, which keeps it apart from error codes and from the answers 0 and 1.
int32_t QueryFrameCommand(uint16_t command, uint16_t kind, QueryDialogControls& c) {
    int32_t answer = 0;
    ErrCode rc = kErrOk;
    switch (command) {
        case kFrameQueryOptionFlag: g_optionFlag = c.Value(0) != 0; break;
        case kFrameQueryTableNames: rc = TableNames(c); break;
        case kFrameQueryChooseFields: rc = ChooseFields(kind, c, &answer); break;
        default: return INT32_MIN;
    }
    // Comes before the error test, so a command that failed halfway still shows what it changed.
    // The flag stays set between commands, so later kinds redraw too; the kind that only compares
    // counts is left out.
    if (command == kFrameQueryChooseFields && kind != kChooseChanged && g_queryChanged) {
        // The sheet shows the query table again.
        if (HWND sheet = ViewActiveSheetWindow()) WindowInvalidate(sheet);
    }
    if (rc != kErrOk) {
        // A status of -1 is made current as the memory-full error, though the caller still gets -1
        // itself.
        if (rc != kErrShown) ErrSetCurrent(rc == static_cast<ErrCode>(-1) ? kErrMemFull : rc, nullptr);
        return rc;
    }
    return answer;
}

namespace {

// A page's controls for the frame commands: texts and values through the
// trigger's controls, the list messages sent to the control objects.
class PageDialogControls : public QueryDialogControls {
public:
    explicit PageDialogControls(TriggerControls& c) : c_(c) {}

    int ItemCount(int i) override { return Send(i, LB_GETCOUNT, 0, 0); }
    std::vector<int> Selected(int i) override {
        std::vector<int> out;
        const int n = Send(i, LB_GETSELCOUNT, 0, 0);
        // A list box of single choice answers LB_ERR to the count of selected items, so its one
        // current item is asked for instead.
        if (n == LB_ERR) {
            const int one = Send(i, LB_GETCURSEL, 0, 0);
            if (one >= 0) out.push_back(one);
            return out;
        }
        if (n <= 0) return out;
        // The list box writes the indexes as 16-bit words, hence two bytes for each item.
        Work items(2 * static_cast<size_t>(n));
        if (!items.ok()) return out;
        const int got = Send(i, LB_GETSELITEMS, static_cast<uint16_t>(n), items.far());
        for (int k = 0; k < got && k < n; ++k) out.push_back(MemRd16(items.bytes() + 2 * k));
        // RemoveSelected depends on ascending order, as it walks the result backwards.
        std::sort(out.begin(), out.end());
        return out;
    }
    bool Select(int i, int item) override {
        if (Send(i, LB_GETSELCOUNT, 0, 0) == LB_ERR) return Send(i, LB_SETCURSEL, static_cast<uint16_t>(item), 0) >= 0;
        // In a list of multiple choice, index -1 (0xFFFF as a word) clears every selection first,
        // so that only the wanted item ends up selected.
        Send(i, LB_SETSEL, 0, 0xFFFFu);
        return Send(i, LB_SETSEL, 1, static_cast<uint16_t>(item)) != LB_ERR;
    }
    // The text is copied into a pool block because the message needs a far address. An index of -1
    // becomes 0xFFFF, which appends, and any negative answer is returned as -1.
    int Insert(int i, int at, const char* text) override {
        Work t(std::strlen(text) + 1);
        if (!t.ok()) return -1;
        std::memcpy(t.text(), text, std::strlen(text) + 1);
        const int r = Send(i, LB_INSERTSTRING, static_cast<uint16_t>(at), t.far());
        return r < 0 ? -1 : r;
    }
    bool Delete(int i, int item) override { return Send(i, LB_DELETESTRING, static_cast<uint16_t>(item), 0) >= 0; }
    void Clear(int i) override { Send(i, LB_RESETCONTENT, 0, 0); }
    bool ItemText(int i, int item, std::string* out) override {
        char buffer[kWorkText] = {};
        if (!c_.ListText(i, item, buffer, sizeof buffer)) return false;
        *out = buffer;
        return true;
    }
    bool ItemData(int i, int item, uint32_t* out) override {
        const int r = Send(i, LB_GETITEMDATA, static_cast<uint16_t>(item), 0);
        // The failure test uses the full answer, before it is cut to 16 bits; data read back
        // through here is therefore at most 65,535.
        if (r == LB_ERR) return false;
        *out = static_cast<uint16_t>(r);
        return true;
    }
    bool SetItemData(int i, int item, uint32_t data) override {
        return Send(i, LB_SETITEMDATA, static_cast<uint16_t>(item), data) != LB_ERR;
    }
    std::string Text(int i) override {
        char buffer[kWorkText] = {};
        return c_.GetText(i, buffer, sizeof buffer) ? std::string(buffer) : std::string();
    }
    void SetText(int i, const char* text) override { c_.SetText(i, text); }
    int Value(int i) override { return c_.GetValue(i); }

private:
    int Send(int i, uint16_t message, uint16_t w2, uint32_t l) {
        // A control the page does not have, or one without an object, answers LB_ERR like a failed
        // message. ItemCount is then -1, so callers compare with > 0 or count down to 0.
        if (i >= c_.Count()) return LB_ERR;
        const uint32_t o = c_.ControlObject(i);
        return o != 0 ? DlgSend(o, 0, message, 0, w2, l) : LB_ERR;
    }
    TriggerControls& c_;
};

}  // namespace

// The adapter holds only a reference to the page's controls and lives for this one call.
int32_t QueryFrameCommandOnPage(uint16_t command, uint16_t kind, TriggerControls& controls) {
    PageDialogControls c(controls);
    return QueryFrameCommand(command, kind, c);
}
