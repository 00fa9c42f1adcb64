// The crosstab assistant's steps: the database range (622), the row and
// column headings (738), the summarised field and its kind (739). Each
// step checks its page and opens the next; the choices are kept here until
// the last step builds the crosstab or the user cancels. The field names
// go to the builder as the user chose them: the builder doubles their
// quotes, so that a name reaches the composed program quoted once however
// the crosstab was asked for.
#include "database/crosstab/wizard.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "database/crosstab/crosstab.h"
#include "display/views.h"
#include "platform/win.h"

namespace {

constexpr ErrCode kErrFileChanged = 9224;
constexpr ErrCode kErrQuotedName = 9312;
constexpr ErrCode kErrNameTooLong = 9333;
constexpr ErrCode kErrNoSheetLeft = 9499;
constexpr size_t kNameLimit = 47;

constexpr uint16_t kPageRange = 622;
constexpr uint16_t kPageHeadings = 738;
constexpr uint16_t kPageData = 739;

struct Wizard {
    std::string range;
    std::string row;
    std::string column;
    std::string data;
    int kind = kCrosstabSum;
    FileId file = -1;
    uint16_t page = 0;
    std::vector<std::string> names;
    std::string last;  // the range of the last crosstab built
};
Wizard g_wizard;

void Open(uint16_t page) {
    g_wizard.page = page;
    PostMessage(AppFrameWindow(), WM_COMMAND, page, 0);
}

int32_t Refused(ErrCode e) {
    RangeDlgShown(e);
    return kTriggerFailed;
}

int HighestSheetInUse() {
    int highest = -1;
    for (FileId f = 0; f < kMaxSheetsInAll; ++f) highest = std::max(highest, FileLastSheetIndex(f));
    return highest;
}

std::string Chosen(TriggerControls& c, int list) {
    const int i = c.ListIndex(list);
    char text[514] = {};
    if (i < 0 || !c.ListText(list, i, text, sizeof text)) return "";
    return text;
}

ErrCode HeadingCheck(const std::string& name) {
    if (!name.empty() && name[0] == '"') return kErrQuotedName;
    if (name.size() >= kNameLimit) return kErrNameTooLong;
    return kErrOk;
}

int32_t RangeShow(TriggerControls& c) {
    const std::string last = g_wizard.last;
    g_wizard = Wizard{};
    g_wizard.last = last;
    g_wizard.page = kPageRange;
    g_wizard.file = FileOfSheet(AddrSheet(CellPointerGet()));
    if (!last.empty()) c.SetText(0, last.c_str());
    return 0;
}

int32_t RangeStep(TriggerControls& c) {
    if (FileOfSheet(AddrSheet(CellPointerGet())) != g_wizard.file) return Refused(kErrFileChanged);
    if (HighestSheetInUse() > 254) return Refused(kErrNoSheetLeft);
    const std::string text = RangeDlgText(c, 0);
    RangeRecord range;
    if (ErrCode e = CrosstabValidateRange(text.c_str(), &range)) return Refused(e);
    g_wizard.range = text;
    g_wizard.names = CrosstabFieldNames(range);
    Open(kPageHeadings);
    return kTriggerDone;
}

int32_t HeadingsShow(TriggerControls& c) {
    for (int list = 0; list < 2 && list < c.Count(); ++list) {
        for (const std::string& n : g_wizard.names) c.ListAdd(list, n.c_str());
    }
    c.ListChoose(0, 0);
    if (c.Count() > 1) c.ListChoose(1, g_wizard.names.size() > 1 ? 1 : 0);
    return 0;
}

// Controls: the row-heading list, the column-heading list.
int32_t HeadingsStep(TriggerControls& c) {
    const std::string row = Chosen(c, 0), column = Chosen(c, 1);
    if (ErrCode e = HeadingCheck(row)) return Refused(e);
    if (ErrCode e = HeadingCheck(column)) return Refused(e);
    g_wizard.row = row;
    g_wizard.column = column;
    Open(kPageData);
    return kTriggerDone;
}

int32_t DataShow(TriggerControls& c) {
    for (const std::string& n : g_wizard.names)
        if (n != g_wizard.row && n != g_wizard.column) c.ListAdd(0, n.c_str());
    c.ListChoose(0, 0);
    return 0;
}

// Controls: the summary list, the five kinds.
int32_t Finish(TriggerControls& c) {
    g_wizard.data = Chosen(c, 0);
    int kind = kCrosstabSum;
    for (int i = 1; i < c.Count(); ++i)
        if (RangeDlgValue(c, i) != 0) kind = i - 1;
    g_wizard.kind = kind;
    g_wizard.page = 0;
    ErrCode e = CrosstabBuild(g_wizard.range.c_str(), g_wizard.row.c_str(), g_wizard.column.c_str(),
                              g_wizard.data.c_str(), kind);
    if (e == kErrOk) g_wizard.last = g_wizard.range;
    RangeDlgShown(e);
    return kTriggerDone;
}

}  // namespace

int32_t CrosstabDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case kCrosstabRangeShow: return RangeShow(c);
        case kCrosstabRangeStep: return RangeStep(c);
        case kCrosstabHeadingsShow: return HeadingsShow(c);
        case kCrosstabHeadingsStep: return HeadingsStep(c);
        case kCrosstabDataShow: return DataShow(c);
        case kCrosstabFinish: return Finish(c);
        case kCrosstabBack:
            Open(g_wizard.page == kPageData ? kPageHeadings : kPageRange);
            return kTriggerDone;
        case kCrosstabCancel: {
            const std::string last = g_wizard.last;
            g_wizard = Wizard{};
            g_wizard.last = last;
            return kTriggerDone;
        }
        default: return INT32_MIN;
    }
}

CrosstabChoices CrosstabWizardChoices() {
    return {g_wizard.range, g_wizard.row, g_wizard.column, g_wizard.data, g_wizard.kind};
}
