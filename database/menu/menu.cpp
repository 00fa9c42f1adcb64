// The Database popup's commands: Finn poster, Slett poster and Legg inn
// poster read the table and the criteria (or the records to add) from
// their page, keep them as the file's query settings and run the operation
// as one command to undo. The table may be a range name that stands for an
// outside table, as in any other query. The Query popup's commands go to
// the query library of the current query table.
#include "database/menu/menu.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "model/cells/entry.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "database/connect/registry.h"
#include "database/crosstab/crosstab.h"
#include "database/crosstab/wizard.h"
#include "database/find/find.h"
#include "database/menu/frames.h"
#include "database/menu/querydlgs.h"
#include "database/query/querylib.h"
#include "database/query/ops.h"
#include "platform/win.h"

namespace {

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A range field the command cannot do without.
ErrCode Needed(TriggerControls& c, int i, ErrCode missing, RangeRecord* out) {
    std::string text = RangeDlgText(c, i);
    if (Blank(text)) return missing;
    return RangeDlgParse(text, out);
}

// The outside table a page's field names by its range name (null: the
// field names a sheet range, or nothing).
TableEntry* OutsideNamed(TriggerControls& c, int i) {
    std::string text = RangeDlgText(c, i);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return nullptr;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return ConnTableOfName(text.c_str(), FileCurrent());
}

constexpr int kCmdFind = 3849;
constexpr int kCmdDelete = 3850;
constexpr size_t kCriteriaTextMax = 511;

// A value as a criteria text writes it: a number as it reads, anything
// else between double quotes with each inner quote doubled.
std::string CriteriaValue(const std::string& v) {
    char* end = nullptr;
    if (!v.empty() && v.find_first_of(" \t") == std::string::npos) {
        (void)std::strtod(v.c_str(), &end);
        if (end && *end == 0) return v;
    }
    std::string out = "\"";
    for (char ch : v) {
        out += ch;
        if (ch == '"') out += '"';
    }
    return out + "\"";
}

// One condition of a criteria cell under its field name: a number is
// equal; a label may begin with an operator (~ is "not equal"). False for
// a formula, which a criteria text cannot carry as the range states it.
bool CriteriaCondition(const std::string& field, CellAddr a, std::string* out) {
    size_t length = 0;
    if (FormulaCodeAt(a, &length)) return false;
    ValPushCellAt(a);
    const uint8_t tag = ValTopTag();
    std::string value;
    bool number = false;
    if (tag == kTagCellLabel) {
        value = ValStringAt(0);
    } else if (tag & kTagNumber) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15Lg", ValNumberAt(0));
        value = text;
        number = true;
    }
    ValDrop();
    out->clear();
    if (value.empty()) return true;
    if (number) {
        *out = field + " = " + value;
        return true;
    }
    static const char* const kOps[] = {"<=", ">=", "<>", "<", ">", "="};
    for (const char* op : kOps) {
        if (value.rfind(op, 0) == 0) {
            *out = field + " " + op + " " + CriteriaValue(value.substr(std::strlen(op)));
            return true;
        }
    }
    if (value[0] == '~') {
        *out = field + " <> " + CriteriaValue(value.substr(1));
        return true;
    }
    *out = field + " = " + CriteriaValue(value);
    return true;
}

// A criteria range as one criteria text: the conditions of a row joined by
// AND, the rows by OR. False when a cell holds a formula or the text would
// not fit the recorder's 512 bytes.
bool CriteriaTextOfRange(RangeRecord r, std::string* out) {
    RangeOrderCorners(&r);
    const uint32_t sheet = AddrSheet(r.start), top = AddrRow(r.start);
    std::vector<std::string> rows;
    for (uint32_t row = top + 1; row <= AddrRow(r.end); ++row) {
        std::string line;
        for (uint32_t col = AddrColumn(r.start); col <= AddrColumn(r.end); ++col) {
            ValPushCellAt(AddrMake(col, top, sheet));
            std::string field = ValTopTag() == kTagCellLabel ? ValStringAt(0) : "";
            ValDrop();
            if (field.empty()) continue;
            std::string condition;
            if (!CriteriaCondition(field, AddrMake(col, row, sheet), &condition)) return false;
            if (condition.empty()) continue;
            line += line.empty() ? condition : " AND " + condition;
        }
        if (!line.empty()) rows.push_back(line);
    }
    out->clear();
    for (const std::string& line : rows) *out += out->empty() ? line : " OR " + line;
    return out->size() <= kCriteriaTextMax;
}

// Find and delete play back as the table and the criteria as a text.
void RecordFindOrDelete(int command, TriggerControls& c) {
    RangeRecord criteria;
    std::string text;
    if (RangeDlgParse(RangeDlgText(c, 1), &criteria) != kErrOk || !CriteriaTextOfRange(criteria, &text)) return;
    QueryRecordFindOrDelete(command, RangeDlgText(c, 0), text);
}

// Controls: the table, the criteria. The two become the file's query
// settings, so that a later command finds them again.
ErrCode TableAndCriteria(TriggerControls& c) {
    RangeRecord table{}, criteria;
    TableEntry* outside = OutsideNamed(c, 0);
    ErrCode e = outside ? kErrOk : Needed(c, 0, kErrDbInput, &table);
    if (e == kErrOk) e = Needed(c, 1, kErrDbCriteria, &criteria);
    if (e != kErrOk) return e;
    std::vector<RangeRecord> inputs = {table};
    e = QueryRangesSet(&inputs, &criteria, nullptr);
    if (e == kErrOk && outside) QueryInputTablesSet({outside->node});
    return e;
}

int32_t FindFromDialog(TriggerControls& c) {
    ErrCode e = TableAndCriteria(c);
    if (e != kErrOk) return RangeDlgShown(e);
    e = QueryFindMode();
    if (e == kErrOk || e == 2) RecordFindOrDelete(kCmdFind, c);
    // No record matches: the pointer stays, and the user hears so.
    if (e == 2) {
        MessageBeep(0);
        return 0;
    }
    return RangeDlgShown(e);
}

int32_t DeleteFromDialog(TriggerControls& c) {
    ErrCode e = TableAndCriteria(c);
    if (e != kErrOk) return RangeDlgShown(e);
    UndoBeginCommand();
    e = QueryDelete();
    if (e == kErrOk) RecordFindOrDelete(kCmdDelete, c);
    return RangeDlgShown(e);
}

// Controls: the table, the records to add (their first row names fields
// of the table).
int32_t AppendFromDialog(TriggerControls& c) {
    RangeRecord table{}, records;
    TableEntry* outside = OutsideNamed(c, 0);
    ErrCode e = outside ? kErrOk : Needed(c, 0, kErrDbInput, &table);
    if (e == kErrOk) e = Needed(c, 1, kErrDbOutput, &records);
    if (e != kErrOk) return RangeDlgShown(e);
    QueryRequest request;
    request.hasInputs = true;
    request.inputs = {table};
    if (outside) request.external = {outside};
    request.hasOutput = true;
    request.output = records;
    UndoBeginCommand();
    return RangeDlgShown(ModifyInsert(&request));
}

}  // namespace

int32_t QueryMenuAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case kActionQueryFind: return FindFromDialog(c);
        case kActionQueryDelete: return DeleteFromDialog(c);
        case kActionQueryAppend: return AppendFromDialog(c);
        case kActionQueryOptions: return RangeDlgShown(QueryOptionsFromDialog(c));
        case kActionQueryOptionsShow: return RangeDlgShown(QueryOptionsShow(c));
        default: {
            const int32_t r = CrosstabDialogAction(action, c);
            return r != INT32_MIN ? r : QueryFrameCommandOnPage(action, 0, c);
        }
    }
}

ErrCode QueryDialogClosed(uint16_t dialog) {
    const uint32_t none[1] = {0};
    switch (dialog) {
        case 618:
        case 663: return QueryLibStatus(QueryLibCall(116, none, 0));
        case 664: {
            ErrCode rc = QueryLibStatus(QueryLibCall(86, none, 0));
            return rc == kErrOk ? QueryLibStatus(QueryLibCall(90, none, 0)) : rc;
        }
        case 672: return QueryLibStatus(QueryLibCall(60, none, 0));
        default: return kErrOk;
    }
}
