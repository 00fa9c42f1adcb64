// Category 0x8000: the lists that list controls show. A read takes a list
// request in place of the buffer: the first read builds the list of the
// kind the parameter index names, each read copies the requested item into
// the current-item text, and the end read frees the list. A kind whose
// subsystem is not built yet (links, add-ins, the clipboard's formats,
// printing) is unknown to the handler; the charts' lists are read
// through the chart hooks.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "commands/props/chartitems.h"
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

// The axis scale types: a percentage axis is no choice on an XY chart.
constexpr int kChartTypeXY = 2;
ErrCode ScaleTypes(Items* items) {
    const PropChartHooks& h = PropChartHooksGet();
    int type = h.chartType != nullptr ? h.chartType() : -1;
    items->push_back(ResTextById(7393));
    items->push_back(ResTextById(7394));
    if (type != kChartTypeXY) items->push_back(ResTextById(7395));
    return kErrOk;
}

// The chart kinds keep their items as records of a block list; the texts
// are the records' first bytes.
constexpr int kChartNamesKind = 2;

ErrCode ChartItems(int kind, PropListRequest* request, Items* items) {
    const PropChartHooks& h = PropChartHooksGet();
    if (h.listFill == nullptr) return kErrCannotLoad;
    uint16_t size = PropListItemSize(kind);
    BlkList* list = BlkListCreate(size, 8, -1, kBlkListGeneralPool);
    if (list == nullptr) return kErrMemFull;
    if (ErrCode e = h.listFill(kind, list)) {
        BlkListDestroy(list, -1);
        return e;
    }
    uint16_t textBytes = kind == kChartNamesKind ? kChartNameItemOffChart : kChartItemTextBytes;
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    for (uint16_t i = 0; i < BlkListCount(-1, list); ++i) {
        BlkListIterSeek(&it, i);
        const char* item = static_cast<const char*>(BlkListIterCurrent(&it));
        if (item == nullptr) break;
        items->push_back(std::string(item, strnlen(item, textBytes)));
    }
    request->items = list;
    return kErrOk;
}

// The fill routine of each list kind (0-26); null where the subsystem
// that gives the items is not built, or where its items are records.
const Fill kFills[27] = {
    RangeNames, NameList, nullptr, nullptr, SortKeyItems, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    Texts<7475, 7476, 7477, 7478, 7479>,
    Texts<11525, 11526, 7389>,
    Texts<7670, 7671, 7672>,
    Texts<7553, 7554, 7556, 7555>,
    OpenFiles, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    NumberedSortKeyItems,
    ScaleTypes,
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

uint16_t PropListItemSize(int kind) {
    switch (kind) {
        case 2: return kChartListNamesBytes;
        case 8: return kChartListColoursBytes;
        case 9: return kChartListLegendsBytes;
        case 10: return kChartListLabelsBytes;
        case 11: return kChartListRangesBytes;
        default: return 0;
    }
}

void PropListRequestEnd(PropListRequest* request) {
    if (request == nullptr) return;
    delete request->list;
    request->list = nullptr;
    if (request->items != nullptr) BlkListDestroy(request->items, -1);
    request->items = nullptr;
    request->count = 0;
}

ErrCode PropReadObjectList(const PropCall& call) {
    auto* request = reinterpret_cast<PropListRequest*>(call.buffer);
    unsigned kind = PropParamOf(call.selector);
    bool records = kind < 27 && PropListItemSize(static_cast<int>(kind)) != 0 && PropChartHooksGet().listFill != nullptr;
    if (request == nullptr || kind >= 27 || (kFills[kind] == nullptr && !records)) {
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
        if (records) {
            if (request->items != nullptr) BlkListDestroy(request->items, -1);
            request->items = nullptr;
            if (ErrCode e = ChartItems(static_cast<int>(kind), request, &items)) return e;
        } else if (ErrCode e = kFills[kind](&items)) {
            return e;
        }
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
