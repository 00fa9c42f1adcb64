// The wiring of the format-layer link: the document events by which each
// open file's format layer follows its files and sheets (opened, closed,
// erased, sheets inserted and deleted, rows and columns inserted and
// deleted, page breaks spread over a group), and the layer a new file
// starts with.
#include "app/wiring_parts.h"

#include <vector>

#include "core/app/hooks.h"
#include "core/files/filename.h"
#include "display/layer/layerlink.h"
#include "files/companion/records.h"
#include "files/documents/document.h"
#include "model/structure/structure.h"
#include "model/views/groups.h"

namespace wiring {

namespace {

// The span of the file being closed, taken before it goes.
struct Closing {
    FileId file = -1;
    int first = -1;
    int count = 0;
};
Closing g_closing;
// The files open when everything is erased (closing the last file too).
std::vector<FileId> g_erasing;

uint16_t AfterResult(const EventRecord* r, int answer) {
    if (r->result != 0) return r->result;
    return static_cast<uint16_t>(answer);
}

uint16_t FmtLayerListener(EventHookCall* call) {
    EventRecord* r = call->record;
    const uint16_t phase = r->phase;
    const uint16_t skip = phase != 0 && r->result != 0 ? 1 : 0;
    switch (r->event) {
    case kEventFileOpen: {
        if (phase == 0) return 0;
        // A file opens behind the others (or in place of the only untitled
        // one): it is the last of the list.
        FileId f = FileCount() > 0 ? FileNumberAt(FileCount() - 1) : -1;
        FileSpec spec{};
        FmtDocArgs args;
        if (f >= 0 && FileSpecFromText(&spec, FileGetPath(f)) == kErrOk) args.spec = &spec;
        return AfterResult(r, DisplayDocEvent(kFmtEventAttachLoad, phase, skip, args));
    }
    case kEventFileClose: {
        const auto* a = static_cast<const DocEventArgs*>(call->args);
        if (phase == 0) {
            g_closing = Closing{};
            int first = 0;
            int last = -1;
            if (a != nullptr && FileSheetRange(a->file, &first, &last)) g_closing = Closing{a->file, first, last - first + 1};
            return 0;
        }
        if (g_closing.first < 0) return r->result;
        // The companion records held for the file go with it.
        if (r->result == 0) FmtHeldDrop(g_closing.file);
        FmtDocArgs args;
        args.words[0] = static_cast<uint32_t>(g_closing.first);
        args.words[2] = static_cast<uint32_t>(g_closing.count);
        g_closing = Closing{};
        return AfterResult(r, DisplayDocEvent(kFmtEventFileClosed, phase, skip, args));
    }
    case kEventEraseAll:
        if (phase == 0) {
            g_erasing.clear();
            for (int i = 0; i < FileCount(); ++i) g_erasing.push_back(FileNumberAt(i));
            return static_cast<uint16_t>(DisplayDocEvent(kFmtEventClearAll, 0, 0, FmtDocArgs{}));
        }
        if (r->result == 0) {
            for (FileId f : g_erasing) FmtHeldDrop(f);
        }
        g_erasing.clear();
        return AfterResult(r, DisplayDocEvent(kFmtEventClearAll, phase, skip, FmtDocArgs{}));
    case kEventSheetsInsert:
    case kEventSheetsDelete: {
        if (phase == 0) return 0;
        const auto* a = static_cast<const SheetEventArgs*>(call->args);
        if (a == nullptr) return r->result;
        FmtDocArgs args;
        const bool insert = r->event == kEventSheetsInsert;
        args.words[0] = static_cast<uint32_t>(insert && a->after ? a->sheet + 1 : a->sheet);
        args.words[1] = static_cast<uint32_t>(a->count);
        args.words[2] = static_cast<uint32_t>(a->after);
        return AfterResult(r, DisplayDocEvent(insert ? kFmtEventSheetsInserted : kFmtEventSheetsDeleted, phase, skip, args));
    }
    case kEventColumnsInsert:
    case kEventRowsInsert:
    case kEventColumnsDelete:
    case kEventRowsDelete: {
        const auto* a = static_cast<const StructEventArgs*>(call->args);
        if (a == nullptr) return phase == 0 ? 0 : r->result;
        FmtEditArgs args;
        args.range = a->range;
        args.word = a->withinRange;
        int answer = DisplayEditEvent(r->event, phase, skip, args);
        return phase == 0 ? 0 : AfterResult(r, answer);
    }
    case kEventSheetsGroup: {
        if (phase == 0) return 0;
        return AfterResult(r, DisplayEditEvent(kFmtEventBreaksSpread, phase, skip, FmtEditArgs{}));
    }
    default:
        return phase == 0 ? 0 : r->result;
    }
}

}  // namespace

void WireFormatLayer() {
    // A start finds no sheet records of an earlier run; the sheets of the
    // files open by now get fresh ones.
    FmtLinkReset();
    FmtLayerLinkRegister();
    FmtSheetLayersFreeAll();
    for (int i = 0; i < FileCount(); ++i) {
        int first = 0;
        int last = -1;
        FileId f = FileNumberAt(i);
        if (FileSheetRange(f, &first, &last)) FmtSheetLayersCreate(first, last - first + 1, FmtLayerOfFile(f));
    }
    EventProgramHookSet(FmtLayerListener);
    for (uint16_t e : {kEventFileOpen, kEventFileClose, kEventSheetsInsert, kEventSheetsDelete})
        EventProgramBitsOn(e, kEventBitAfter | kEventBitBefore);
    for (uint16_t e : {kEventColumnsInsert, kEventRowsInsert, kEventColumnsDelete, kEventRowsDelete, kEventEraseAll,
                       kEventSheetsGroup})
        EventProgramBitsOn(e, kEventBitAfter | kEventBitBefore);
    // A new file's layer: its defaults and the records of its sheets.
    g_fileList.dataInit = FmtFileDataInit;
    FileListSetDataInitHook(g_fileList.dataInit);
}

}  // namespace wiring
