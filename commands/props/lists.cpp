// Category 0x8000: the lists that list controls show. A read takes a list
// request in place of the buffer: the first read builds the list of the
// kind the parameter index names, each read copies the requested item into
// the current-item text, and the end read frees the list. A kind whose
// subsystem is not built yet (charts, links, add-ins, the clipboard's
// formats, printing) is unknown to the handler.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "commands/props/props.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "model/analysis/sortcmd.h"
#include "model/names/namecmds.h"
#include "model/names/rangenames.h"

namespace {

constexpr uint16_t kPropSortKeyList = 1293;
constexpr uint16_t kPropRangeNameList = 1281;
constexpr uint8_t kNameKindHidden = 6;
// The order words of a sort key, descending then ascending.
constexpr ResTextId kTextDescending = 7280;
constexpr ResTextId kTextAscending = 7281;
constexpr ResTextId kTextKeyNumber = 3643;

using Items = std::vector<std::string>;
using Fill = ErrCode (*)(Items* items);

int CollectName(FarAddr name, void* ctx) {
    if (RangeNameKind(name) == kNameKindHidden) return 0;
    const char* text = RangeNameText(name);
    if (text != nullptr && *text != 0) static_cast<Items*>(ctx)->push_back(text);
    return 0;
}

ErrCode RangeNames(Items* items) {
    RangeNameWalk(static_cast<int16_t>(FileCurrent()), CollectName, items);
    return kErrOk;
}

// The name list: the current file's names, then a line for each other
// open file.
ErrCode NameList(Items* items) {
    std::vector<RangeNameItem> list;
    if (ErrCode e = RangeNameListBuild(&list, kListOtherFiles)) return e;
    for (const RangeNameItem& item : list) items->push_back(item.text);
    return kErrOk;
}

ErrCode OpenFiles(Items* items) {
    for (int i = 0; i < FileCount(); ++i) {
        const char* path = FileGetPath(FileNumberAt(i));
        const char* slash = std::strrchr(path, '\\');
        items->push_back(*path == 0 ? ResTextById(3387) : slash != nullptr ? slash + 1 : path);
    }
    return kErrOk;
}

// Keys 1, 2, ... as long as they are set, as the sort key list shows
// them: "n<tab>range<tab>order", or "text n range" for the numbered form.
void SortKeys(Items* items, bool numbered) {
    for (int key = 1; key <= kSortKeysMax; ++key) {
        RangeRecord r;
        char order = 0;
        if (!SortGetKey(key, &r, &order)) break;
        char number[24];
        if (numbered) {
            std::snprintf(number, sizeof number, "%s %d ", ResTextById(kTextKeyNumber), key);
            items->push_back(number + PropRangeText(r));
        } else {
            ResTextId word = order == SortAscendingLetter() ? kTextAscending : kTextDescending;
            std::snprintf(number, sizeof number, "%d\t", key);
            items->push_back(number + PropRangeText(r) + "\t" + ResTextById(word));
        }
    }
}
ErrCode SortKeyItems(Items* items) {
    SortKeys(items, false);
    return kErrOk;
}
ErrCode NumberedSortKeyItems(Items* items) {
    SortKeys(items, true);
    return kErrOk;
}

// Lists of fixed resource texts.
template <ResTextId... Ids>
ErrCode Texts(Items* items) {
    for (ResTextId id : {Ids...}) items->push_back(ResTextById(id));
    return kErrOk;
}

// The fill routine of each list kind (0-26); null where the subsystem
// that gives the items is not built.
const Fill kFills[27] = {
    RangeNames, NameList, nullptr, nullptr, SortKeyItems, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    Texts<7475, 7476, 7477, 7478, 7479>,
    Texts<11525, 11526, 7389>,
    Texts<7670, 7671, 7672>,
    Texts<7553, 7554, 7556, 7555>,
    OpenFiles, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    NumberedSortKeyItems,
    Texts<7393, 7394, 7395>,
    nullptr,
};

// The second text of an item, for the lists whose items stand for
// something more: a range name's range.
void FormatItem(uint16_t property, const std::string& item, char* second) {
    second[0] = 0;
    if (PropNumber(property) != kPropRangeNameList) return;
    FarAddr name = RangeNameFind(item.c_str(), static_cast<int16_t>(FileCurrent()));
    RangeRecord range;
    if (name == 0 || RangeNameRange(name, &range) != kErrOk) return;
    std::snprintf(second, kPropListText, "%s", PropRangeText(range).c_str());
}

void Status(const PropCall& call, uint16_t value) {
    if (call.status != nullptr) *call.status = value;
}

void Clear(char* text, size_t size) {
    if (text != nullptr && size > 0) std::memset(text, 0, size);
}

}  // namespace

void PropListRequestEnd(PropListRequest* request) {
    if (request == nullptr) return;
    delete request->list;
    request->list = nullptr;
    request->count = 0;
}

ErrCode PropReadObjectList(const PropCall& call) {
    auto* request = reinterpret_cast<PropListRequest*>(call.buffer);
    unsigned kind = PropParamOf(call.selector);
    if (request == nullptr || kind >= 27 || kFills[kind] == nullptr) {
        PropUnknown(call);
        return kErrOk;
    }
    uint16_t in = call.status != nullptr ? *call.status : 0;
    if ((in & kPropListEnd) != 0) {
        PropListRequestEnd(request);
        Status(call, 0);
        return kErrOk;
    }
    if ((in & kPropListStart) != 0) {
        Clear(request->current, kPropListText);
        Clear(request->name, request->nameSize);
        Clear(request->second, kPropListText);
    }
    if (request->list == nullptr) {
        Items items;
        if (ErrCode e = kFills[kind](&items)) return e;
        request->list = new Items(std::move(items));
        request->count = static_cast<uint16_t>(request->list->size());
        Status(call, request->count == 0 ? kPropListBuilt | kPropListEmpty : kPropListBuilt);
        return kErrOk;
    }
    if (PropNumber(call.property) == kPropSortKeyList && (in & kPropListStart) != 0) {
        // The sort key list answers its length.
        Status(call, kPropStatusDelivered);
        return kErrOk;
    }
    if (request->item >= request->list->size()) {
        return PropNumber(call.property) == kPropSortKeyList ? kErrSortKeyNumber : kErrOk;
    }
    const std::string& item = (*request->list)[request->item];
    if ((in & kPropListKeepItem) == 0 && request->current != nullptr) {
        std::snprintf(request->current, kPropListText, "%s", item.c_str());
    }
    if ((in & kPropListFormat) != 0 && request->second != nullptr) FormatItem(call.property, item, request->second);
    Status(call, kPropStatusDelivered);
    return kErrOk;
}
