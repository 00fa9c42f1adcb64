// List fillers: a page's list controls filled from the program's state as
// the page opens (the range names of the current file, the number format
// families, the currencies' countries, the file's named styles), and a
// text typed over a bound list chosen in it.
#include <string>
#include <vector>

#include "commands/glue/formatpages.h"
#include "commands/glue/triggers.h"
#include "commands/props/props.h"
#include "commands/props/values.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/layer/fmtmodule.h"
#include "display/props/setter.h"
#include "model/attrs/attrs.h"
#include "model/attrs/layer.h"
#include "model/names/rangenames.h"
#include "model/numbers/intl.h"

namespace {

constexpr uint8_t kNameKindHidden = 6;
constexpr int kNamedStyles = 16;
// The country of currency n is text kCountryText + n.
constexpr int kCountryText = 14179;

int CollectName(FarAddr name, void* ctx) {
    if (RangeNameKind(name) == kNameKindHidden) return 0;
    RangeRecord r;
    if (RangeNameRange(name, &r) != kErrOk) return 0;
    const char* text = RangeNameText(name);
    if (text != nullptr && *text != '\0') static_cast<std::vector<std::string>*>(ctx)->push_back(text);
    return 0;
}

}  // namespace

int ListFillRangeNames(TriggerControls& c, int list) {
    if (list >= c.Count()) return 0;
    std::vector<std::string> names;
    RangeNameWalk(static_cast<int16_t>(FileCurrent()), CollectName, &names);
    for (const std::string& n : names) c.ListAdd(list, n.c_str());
    return static_cast<int>(names.size());
}

int ListFillFormatFamilies(TriggerControls& c, int list) {
    if (list >= c.Count()) return 0;
    for (int i = 0; i < kFormatFamilies; ++i) {
        c.ListAdd(list, ResTextById(static_cast<ResTextId>(kFormatFamilyText + i)));
    }
    return kFormatFamilies;
}

int ListFillCurrencies(TriggerControls& c, int list) {
    if (list >= c.Count()) return 0;
    for (int n = 1; n <= kCurrencyCount; ++n) c.ListAdd(list, ResTextById(static_cast<ResTextId>(kCountryText + n)));
    return kCurrencyCount;
}

std::string NamedStyleNameAt(int index) {
    const FileId file = FileCurrent();
    if (file < 0 || index < 1 || index > kNamedStyles) return std::string();
    const FmtLayerRecord* layer = FmtLayerOfFile(file);
    std::string name = FmtStyleBareName(layer, index);
    // A style a new file was given and nobody defined keeps the reset name
    // and the plain word: it is not offered.
    if (layer != nullptr && name == FmtText(kFmtTextUnnamed) && layer->styleWords[index - 1] == kAttrInitial) {
        return std::string();
    }
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

int ListFillNamedStyles(TriggerControls& c, int list) {
    if (list >= c.Count()) return 0;
    int n = 0;
    for (int i = 1; i <= kNamedStyles; ++i) {
        std::string name = NamedStyleNameAt(i);
        if (name.empty()) continue;
        c.ListAdd(list, name.c_str());
        ++n;
    }
    return n;
}

int32_t ListChoiceFromText(TriggerControls& c) {
    if (c.Count() < 2) return 0;
    char typed[kPropListText] = {};
    char text[kPropListText] = {};
    if (!c.GetText(0, typed, sizeof typed)) return 0;
    // The control shows the Windows set; the list's items are internal.
    if (TmbcsFromSetOrCopy(kTmbcsSetWindows, typed, text, sizeof text) == 0) return 0;
    DlgFar list = c.ControlObject(0);
    int at = DlgListItemFind(list, text);
    if (at < 0) return 0;
    PropListRequest* request = nullptr;
    uint16_t status = kPropListFormat;
    if (DlgListValueSet(list, static_cast<uint16_t>(at), 0, &request, &status) != 0 || request == nullptr) return 0;
    DlgBoundTextSet(c.ControlObject(1), request->second);
    return 0;
}
