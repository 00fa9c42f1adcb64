// The Database popup's commands over sheet tables: Finn poster, Slett
// poster and Legg inn poster read the table and the criteria (or the
// records to add) from their page, keep them as the file's query settings
// and run the operation as one command to undo. The Query popup's commands
// go to the query library of the current query table.
#include "database/menu/menu.h"

#include <climits>
#include <string>
#include <vector>

#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "core/undo/undo.h"
#include "database/crosstab/crosstab.h"
#include "database/crosstab/wizard.h"
#include "database/find/find.h"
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

// Controls: the table, the criteria. The two become the file's query
// settings, so that a later command finds them again.
ErrCode TableAndCriteria(TriggerControls& c) {
    RangeRecord table, criteria;
    ErrCode e = Needed(c, 0, kErrDbInput, &table);
    if (e == kErrOk) e = Needed(c, 1, kErrDbCriteria, &criteria);
    if (e != kErrOk) return e;
    std::vector<RangeRecord> inputs = {table};
    return QueryRangesSet(&inputs, &criteria, nullptr);
}

int32_t FindFromDialog(TriggerControls& c) {
    ErrCode e = TableAndCriteria(c);
    if (e != kErrOk) return RangeDlgShown(e);
    e = QueryFindMode();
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
    return RangeDlgShown(QueryDelete());
}

// Controls: the table, the records to add (their first row names fields
// of the table).
int32_t AppendFromDialog(TriggerControls& c) {
    RangeRecord table, records;
    ErrCode e = Needed(c, 0, kErrDbInput, &table);
    if (e == kErrOk) e = Needed(c, 1, kErrDbOutput, &records);
    if (e != kErrOk) return RangeDlgShown(e);
    QueryRequest request;
    request.hasInputs = true;
    request.inputs = {table};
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
        default: return CrosstabDialogAction(action, c);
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
