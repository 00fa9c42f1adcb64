// The database macro command bodies.
#include "database/connect/commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/addr.h"
#include "commands/runner/runner.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "database/connect/connect.h"
#include "database/connect/querycmds.h"
#include "database/connect/registry.h"
#include "database/connect/tabledef.h"
#include "display/display.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "model/names/rangenames.h"

namespace {

// Reads the running macro command's arguments by position and turns them into calls on the
// external-connection and query layers. Connect, create and send join their name arguments with
// blanks, let ExtNameSplit put the words into the shared connection state, and then run
// ConnectDown, which needs that state filled. Errors travel back as codes: the first failure stops
// the chain, and Quietly turns a message already shown into a silent end. Scope objects put back
// the cursor, the title bar and the login store, so a body may return early at many points.
constexpr uint16_t kCmdExternalRequest = 3761;
constexpr uint16_t kCmdQueryFirst = 3848;
constexpr uint16_t kCmdQueryLast = 3863;
constexpr uint16_t kCmdConnectFirst = 3865, kCmdConnectSecond = 3866;
constexpr uint16_t kCmdCreateFirst = 3867, kCmdCreateSecond = 3868;
constexpr uint16_t kCmdDisconnectFirst = 3869, kCmdDisconnectSecond = 3870;
constexpr uint16_t kCmdSendFirst = 3871, kCmdSendSecond = 3872;
constexpr ResTextId kTextTitle = 11360;
constexpr uint16_t kEventTableReleased = 224;
// Counts the terminating zero, so the longest text that passes the size checks below has 512
// bytes.
constexpr size_t kNameBuffer = 513;
constexpr uint16_t kCursorBusyBegin = 0x80;
constexpr uint16_t kCursorBusyEnd = 0x40;
constexpr int kFieldSlots = 15;

// Holds the busy cursor for one scope. The destructor hands back the low four bits of what
// CursorSetKind answered, joined with the end bit: a saved value of 0x03 goes back as 0x43.
// Copying is barred because a second destructor would end the phase twice.
class BusyPhase {
public:
    BusyPhase() : saved_(CursorSetKind(kCursorBusyBegin)) {}
    ~BusyPhase() { CursorSetKind(static_cast<uint16_t>((saved_ & 0x0F) | kCursorBusyEnd)); }
    BusyPhase(const BusyPhase&) = delete;
    BusyPhase& operator=(const BusyPhase&) = delete;

private:
    uint16_t saved_;
};

// The text an argument was given as; empty when it was not given.
std::string Text(int i) {
    // The presence test comes first because slots and offsets are read without any check of their
    // own. A slot with its own text pointer wins; otherwise the text lies in the shared argument
    // buffer at the offset kept for this position.
    if (!MacroArgPresent(i)) return std::string();
    const ArgSlot& s = CmdArgs().slots[i];
    if (s.text) return s.text;
    return CmdArgs().text + CmdArgs().offsets[i];
}

// An argument given as an empty text counts as missing here, unlike with MacroArgPresent alone.
// The recorder writes empty login places, so this is what sends a played-back line to the password
// dialog.
bool Present(int i) { return MacroArgPresent(i) && !Text(i).empty(); }

// The type bits alone do not settle it: a slot that may hold a range or a text counts as a range
// once its start is a real address.
bool IsRange(int i) {
    return MacroArgPresent(i) && (CmdArgs().slots[i].type & (kArgRange | kArgRangeOrText)) != 0 &&
           CmdArgs().slots[i].range.start != kAddrNone;
}

// The title bar shows the connect for its time; whatever way the body
// leaves, the title comes back and the information line goes.
class TitleShown {
public:
    explicit TitleShown(const std::string& name) {
        // A name too long for the title leaves shown_ false and info_ empty. The connect still
        // goes on; the title bar is not touched and Info() answers an empty text for the password
        // dialog.
        if (name.size() + 1 + std::strlen(ResTextById(kTextTitle)) >= kNameBuffer) return;
        char host[kNameBuffer] = {};
        TmbcsToHost(name.c_str(), host, sizeof host);
        info_ = std::string(ResTextById(kTextTitle)) + " " + host;
        // The first length check measured the name before conversion, and the host form can be
        // longer, so the finished text is cut again to 512 bytes.
        if (info_.size() >= kNameBuffer) info_.resize(kNameBuffer - 1);
        if (ConnHooksGet().titleShow) ConnHooksGet().titleShow(info_.c_str());
        shown_ = true;
    }
    ~TitleShown() {
        if (shown_ && ConnHooksGet().titleShow) ConnHooksGet().titleShow(nullptr);
    }
    TitleShown(const TitleShown&) = delete;
    TitleShown& operator=(const TitleShown&) = delete;
    const char* Info() const { return info_.c_str(); }

private:
    std::string info_;
    bool shown_ = false;
};

// The labels of a range, each followed by one blank.
ErrCode RangeLabelsJoined(const RangeRecord& r, std::string* out) {
    out->clear();
    // The refusal comes before any cell is read, and out has been emptied by then, so a caller
    // gets no leftover text with the error.
    if (r.flags & 0x02) return kErrConnNotExternal;
    // Reads along each row, then down the rows, then sheet by sheet, with both ends included.
    // Cells without a label add nothing, not even a blank; two labels "a" and "b" give "a b " with
    // the last blank kept. The 32-bit counters can step past an end of 255, where a byte counter
    // would wrap round.
    for (uint32_t sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet)
        for (uint32_t row = AddrRow(r.start); row <= AddrRow(r.end); ++row)
            for (uint32_t col = AddrColumn(r.start); col <= AddrColumn(r.end); ++col)
                if (const char* label = TextCellAt(AddrMake(col, row, sheet))) {
                    out->append(label);
                    out->push_back(' ');
                }
    return kErrOk;
}

// The driver and database steps the connect, create and send bodies
// share: the logins come from the arguments, what is missing from the
// password dialogs.
ErrCode ConnectDown(int driverUser, int driverPassword, int databaseUser, int databasePassword, const char* info) {
    // The order is fixed. The info steps clear the held logins and set the needs flags, so logins
    // can be stored only after them; the database steps need the driver that ExtConnectDriver left
    // connected. The four int parameters are argument positions, which differ from command to
    // command.
    ConnState& s = Conn();
    if (ErrCode rc = ExtDriverManagerReady()) return rc;
    if (ErrCode rc = ExtSelectDriver()) return rc;
    if (ErrCode rc = ExtDriverInfo()) return rc;
    bool userMissing = false, passwordMissing = false;
    if (s.driverNeedsUser) {
        if (Present(driverUser)) ConnLoginSet(kLoginDriverUser, Text(driverUser).c_str());
        else userMissing = true;
    }
    if (s.driverNeedsPassword) {
        if (Present(driverPassword)) ConnLoginSet(kLoginDriverPassword, Text(driverPassword).c_str());
        else passwordMissing = true;
    }
    // Called even when nothing is missing, since it then returns at once. It answers nothing: a
    // cancelled dialog leaves a flag in the connection state, and the connect step on the next
    // line turns that flag into a quiet end.
    ExtPromptDriverLogin(&passwordMissing, &userMissing, info);
    if (ErrCode rc = ExtConnectDriver()) return rc;
    if (ErrCode rc = ExtSelectDatabase()) return rc;
    if (ErrCode rc = ExtDatabaseInfo()) return rc;
    userMissing = passwordMissing = false;
    if (s.databaseNeedsUser) {
        if (Present(databaseUser)) ConnLoginSet(kLoginDatabaseUser, Text(databaseUser).c_str());
        else userMissing = true;
    }
    if (s.databaseNeedsPassword) {
        if (Present(databasePassword)) ConnLoginSet(kLoginDatabasePassword, Text(databasePassword).c_str());
        else passwordMissing = true;
    }
    ExtPromptDatabaseLogin(&passwordMissing, &userMissing, info);
    return ExtConnectDatabase();
}

// Whatever a body leaves by, no login stays held.
struct LoginsWiped {
    // The bodies that log in declare this before their title object, so it is destroyed last,
    // after the title bar is back. The early returns for missing arguments pass through it too.
    ~LoginsWiped() { ConnLoginsWipe(); }
};

// Positions: 0 driver, 1 and 2 driver login, 4 database, 5 and 6 database login, 7 owner, 8 table,
// 9 range name. ExtTableOpenRecorded writes its line in the same layout, so a change here must be
// made there as well.
ErrCode CmdConnect() {
    LoginsWiped wiped;
    for (int i : {0, 4, 8})
        if (!Present(i)) return kErrMacroArgsMissing;
    std::string name = Text(0) + " " + Text(4) + " ";
    // The owner is optional. Without it the name has three words, and the splitter then takes the
    // third as the table.
    if (Present(7)) name += Text(7) + " ";
    name += Text(8);
    // Without a range name of its own the table is opened under the table's name, which must then
    // pass the range-name check below.
    const std::string range = Present(9) ? Text(9) : Text(8);
    if (name.size() >= kNameBuffer) return kErrFileTooLong;
    if (ErrCode rc = ExtNameSplit(name.c_str())) return rc == kConnPartEmpty ? kErrMacroArgsMissing : rc;
    // The range name joins the title only while both and the blank between them fit; otherwise the
    // name stands alone.
    TitleShown title(name.size() + 1 + range.size() < kNameBuffer ? name + " " + range : name);
    ErrCode rc = ConnectDown(1, 2, 5, 6, title.Info());
    if (rc == kErrOk) rc = ExtCheckTablePart();
    int exists = 0;
    if (rc == kErrOk) rc = ExtTableExists(&exists);
    if (rc == kErrOk && !exists) rc = kErrConnNoSuchTable;
    // The range name is checked before the table is opened, so a name already in use fails while
    // there is no table entry to take back.
    if (rc == kErrOk) rc = RangeNameCheckNew(range.c_str());
    if (rc == kErrOk) rc = ExtTableOpenRecorded(range.c_str());
    return rc == kConnPartEmpty ? kErrMacroArgsMissing : rc;
}

// The layout differs from connect: 3 is the database, 4 and 5 its login, 7 the table, 8 and 9 go
// to the creation state, and 10 is the range with the column definitions.
ErrCode CmdCreate() {
    LoginsWiped wiped;
    for (int i : {0, 3, 7})
        if (!Present(i)) return kErrMacroArgsMissing;
    const std::string name = Text(0) + " " + Text(3) + " " + Text(7);
    if (ErrCode rc = ExtNameSplit(name.c_str())) return rc == kConnPartEmpty ? kErrMacroArgsMissing : rc;
    TitleShown title(name);
    ErrCode rc = ConnectDown(1, 2, 4, 5, title.Info());
    if (rc == kErrOk) rc = ExtTableAbsentCheck();
    if (rc == kErrOk) rc = TableCreateState(Text(8).c_str(), Text(9).c_str());
    if (rc == kErrOk) {
        RangeRecord none{};
        // Start and end are the same cell, column 255 and row 8191 on the cell pointer's sheet.
        none.start = none.end = AddrMake(255, 8191, AddrSheet(RefCellPointer()));
        TableCreateOutputSet(none);
        if (!IsRange(10)) rc = kErrDefFewRows;
    }
    if (rc == kErrOk) rc = TableDefinitionsRead(CmdArgs().slots[10].range);
    if (rc == kErrOk) rc = TableCreate();
    if (rc == kErrOk) TableCreateStateDrop();
    return rc == kConnPartEmpty ? kErrMacroArgsMissing : rc;
}

ErrCode CmdDisconnect() {
    if (!MacroArgPresent(0)) return kErrMacroArgsMissing;
    const std::string name = Text(0);
    ConnState& s = Conn();
    if (s.lastListStatus == 0 && name.empty()) return kConnPartEmpty;
    // The lookup does more than check: it stores the name's node in currentTable, which the
    // release on the next line reads.
    if (ErrCode rc = RangeNameExtLookup(name.c_str())) return rc;
    ErrCode rc = ExtTableRelease(s.currentTable);
    if (rc == kErrOk) EventNotify(kEventTableReleased);
    return rc;
}

ErrCode CmdSend() {
    LoginsWiped wiped;
    for (int i : {0, 4, 7})
        if (!Present(i)) return kErrMacroArgsMissing;
    // Two words only, so owner and table stay empty; this body never runs the table check.
    // Argument 7 is the command text and does not become part of the name.
    const std::string name = Text(0) + " " + Text(4) + " ";
    if (ErrCode rc = ExtNameSplit(name.c_str())) return rc == kConnPartEmpty ? kErrMacroArgsMissing : rc;
    TitleShown title(name);
    ErrCode rc = ConnectDown(1, 2, 5, 6, title.Info());
    if (rc == kErrOk) rc = DatabaseCommandSend(Text(7).c_str());
    return rc == kConnPartEmpty ? kErrMacroArgsMissing : rc;
}

// 3761: a request to an external table with the user's own text.
ErrCode CmdExternalRequest() {
    if (!MacroArgPresent(0)) return kErrMacroArgsMissing;
    TableEntry* t = ConnTableOfName(Text(0).c_str(), FileCurrent());
    if (!t) return kErrConnNotExternal;
    // The order decides which error wins: an unknown table is reported before a missing request
    // text, and the busy cursor starts only after both checks.
    const FarAddr node = t->node;
    if (!MacroArgPresent(1)) return kErrMacroArgsMissing;
    BusyPhase busy;
    std::string text;
    if (IsRange(1)) {
        // The labels of the range joined by blanks.
        if (ErrCode rc = RangeLabelsJoined(CmdArgs().slots[1].range, &text)) return rc;
    } else {
        text = Text(1);
    }
    // Arguments 2 and 3 are optional and reach the request as slot pointers, null when not given.
    const ArgSlot* a2 = MacroArgPresent(2) ? &CmdArgs().slots[2] : nullptr;
    const ArgSlot* a3 = MacroArgPresent(3) ? &CmdArgs().slots[3] : nullptr;
    return QueryExternalRequest(text.c_str(), node, a2, a3);
}

// 3848 to 3863 (3864 is the crosstab's).
ErrCode CmdQueryTable() {
    // One body serves sixteen command numbers, so the number comes from the command state. Most
    // cases only fill the argument record that QueryCommandRun takes at the end; 3860, 3862 and
    // 3863 return directly.
    const uint16_t id = CmdState().commandId;
    BusyPhase busy;
    ErrCode rc = kErrOk;
    std::vector<std::string> fields;
    auto readFields = [&](int first) {
        // Stops at the first argument not given but steps over empty ones: "A", "", "B" gives the
        // two fields A and B.
        for (int i = first; i < kFieldSlots; ++i) {
            if (!MacroArgPresent(i)) break;
            std::string f = Text(i);
            if (!f.empty()) fields.push_back(f);
        }
    };
    auto range = [&](int i) -> const ArgSlot* { return MacroArgPresent(i) ? &CmdArgs().slots[i] : nullptr; };
    QueryTableArgs a;
    a.command = id;
    switch (id) {
    case 3860:
        return QueryOptionSet(static_cast<uint16_t>(CmdArgs().slots[0].i32), CmdArgs().slots[1].i32,
                              MacroArgPresent(2) ? CmdArgs().slots[2].i32 : 0);
    case 3862:
        return QuerySortKey(id, Text(1).c_str(), CmdArgs().slots[2].i32, CmdArgs().slots[0].i32);
    case 3863:
        return QuerySortKey(id, nullptr, 0, 0);
    case 3861:
        // Three optional pairs of field and order, in slots 0 and 1, 2 and 3, 4 and 5, numbered as
        // keys 1 to 3. Half a pair is an error, while a missing pair is skipped without
        // renumbering: slots 4 and 5 alone set key 3.
        for (int key = 0; key < 3; ++key) {
            const bool f = MacroArgPresent(2 * key), d = MacroArgPresent(2 * key + 1);
            if (f != d) return kErrMacroArgsMissing;
            if (!f) continue;
            if ((rc = QuerySortKey(id, Text(2 * key).c_str(), CmdArgs().slots[2 * key + 1].i32, key + 1)))
                return rc;
        }
        break;
    case 3848:
        // The two ranges arrive in the opposite order from the other cases: slot 1 is the first
        // and slot 0 the second.
        a.first = range(1);
        a.second = range(0);
        break;
    case 3849:
    case 3850:
        a.first = range(0);
        a.criteria = Text(1);
        break;
    case 3851:
    case 3857:
        readFields(0);
        if (fields.empty()) return kErrMacroNeedsText;
        break;
    case 3852:
        readFields(0);
        break;
    case 3853:
    case 3854:
        a.criteria = Text(0);
        break;
    case 3855:
        for (int i : {0, 1})
            if (!MacroArgPresent(i)) return kErrMacroArgsMissing;
        a.first = range(0);
        a.second = range(1);
        a.criteria = Text(2);
        a.name = Text(3);
        a.limit = MacroArgPresent(4) ? CmdArgs().slots[4].i32 : 0;
        // Fields start at slot 5 and the reader stops before slot 15, so at most ten are taken.
        readFields(5);
        break;
    case 3859:
        for (int i : {0, 1})
            if (!MacroArgPresent(i)) return kErrMacroArgsMissing;
        a.first = range(0);
        a.second = range(1);
        a.criteriaRange = range(2);
        a.name = Text(3);
        break;
    // Within the registered numbers, 3856 and 3858 end here: they take no arguments and run on the
    // command number alone.
    default:
        break;
    }
    a.fields = fields;
    for (int i = 0; i < 2; ++i) {
        const ArgSlot* slot = i == 0 ? a.first : a.second;
        // The distance of the pointer from the slot array gives back the argument's position, so
        // its text can be fetched too. For 3848 the first range is slot 1, and firstText becomes
        // Text(1).
        if (slot == nullptr) continue;
        (i == 0 ? a.firstText : a.secondText) = Text(static_cast<int>(slot - CmdArgs().slots));
    }
    rc = QueryCommandRun(a);
    // The rename waits for a successful run.
    if (rc == kErrOk && !a.name.empty() && (id == 3855 || id == 3859)) rc = QueryTableRename(a.name.c_str());
    return rc == kErrMessageShown ? kConnQuiet : rc;
}

// A message already shown ends the command quietly.
template <ErrCode (*Body)()>
ErrCode Quietly() {
    // The body is a template argument, so each instance is a plain function that fits the command
    // table without carrying any data.
    const ErrCode rc = Body();
    return rc == kErrMessageShown ? kConnQuiet : rc;
}

}  // namespace

void DatabaseCommandBodies() {
    CmdBodySet(kCmdExternalRequest, Quietly<CmdExternalRequest>);
    // The loop ends at 3863, which leaves 3864 untouched. The commands after it come in pairs of
    // neighbouring numbers that share one body.
    for (uint16_t id = kCmdQueryFirst; id <= kCmdQueryLast; ++id) CmdBodySet(id, Quietly<CmdQueryTable>);
    CmdBodySet(kCmdConnectFirst, Quietly<CmdConnect>);
    CmdBodySet(kCmdConnectSecond, Quietly<CmdConnect>);
    CmdBodySet(kCmdCreateFirst, Quietly<CmdCreate>);
    CmdBodySet(kCmdCreateSecond, Quietly<CmdCreate>);
    CmdBodySet(kCmdDisconnectFirst, Quietly<CmdDisconnect>);
    CmdBodySet(kCmdDisconnectSecond, Quietly<CmdDisconnect>);
    CmdBodySet(kCmdSendFirst, Quietly<CmdSend>);
    CmdBodySet(kCmdSendSecond, Quietly<CmdSend>);
}
