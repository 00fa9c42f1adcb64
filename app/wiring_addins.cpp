// The wiring of the add-ins: the host's value, range, frame and link
// services, the @function bridge, and the add-ins' menus and prompts.
#include "app/wiring_parts.h"
#include "database/find/services.h"
#include "database/connect/services.h"
#include "database/query/services.h"

namespace wiring {

// An add-in's routine and its context word for one walk of a file's link
// ids: the routine gets the context word and the id.
struct AddinLinkVisit {
    AddinRoutine routine;
    uint16_t context;
};

int AddinLinkVisitOne(FileId link, void* ctx) {
    auto* v = static_cast<AddinLinkVisit*>(ctx);
    uint8_t args[4];
    AbiPutU16(args, v->context);
    AbiPutU16(args + 2, static_cast<uint16_t>(link));
    return static_cast<int>(v->routine(args, sizeof args));
}

void AddinLinkServicesInstall() {
    // 531: file id: how many link ids its formulas and names use.
    HostServiceInstall(531, [](const uint16_t* w) -> uint32_t {
        int count = 0;
        FileLinkIdsForEach(static_cast<FileId>(w[0]), [](FileId, void* ctx) {
            ++*static_cast<int*>(ctx);
            return 0;
        }, &count);
        return static_cast<uint32_t>(count);
    }, 1);
    // 451: file id, routine (four words), context word: the routine for each
    // of those link ids until it answers nonzero; that answer, else 0.
    HostServiceInstall(451, [](const uint16_t* w) -> uint32_t {
        AddinRoutine routine = AbiRoutineFromWords(w + 1);
        if (routine == nullptr) return kErrAddinServiceBad;
        AddinLinkVisit visit{routine, w[5]};
        return static_cast<uint32_t>(FileLinkIdsForEach(static_cast<FileId>(w[0]), AddinLinkVisitOne, &visit));
    }, 6);
}

// The add-ins' @function bridge sees the value stack by kinds; the value
// services give add-ins the stack's own routines, far addresses in their
// argument words.
int AddinValueKind(int depth) {
    uint8_t tag = ValTagAt(depth);
    if (tag & kTagNumber) return kAddinValueNumber;
    if ((tag & kTagSpecialMask) == 0 && (tag & kTagStringMask) != 0) return kAddinValueString;
    return kAddinValueOther;
}

// The name of an add-in call in compiled code: its text up to "(".
std::string AddinCallName(const uint8_t* data, uint16_t length) {
    std::string name;
    for (uint16_t i = 0; i + 2 < length && data[i] != 0 && data[i] != '('; ++i) name += static_cast<char>(data[i]);
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    return name;
}

void AddinValueServicesInstall() {
    HostServiceInstall(41, [](const uint16_t*) -> uint32_t { ValDrop(); return 0; }, 0);
    HostServiceInstall(42, [](const uint16_t* w) -> uint32_t { ValDropN(w[0]); return 0; }, 1);
    HostServiceInstall(43, [](const uint16_t*) -> uint32_t { return static_cast<uint16_t>(ValPopInt()); }, 0);
    HostServiceInstall(44, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(ValPopLong()); }, 0);
    HostServiceInstall(46, [](const uint16_t* w) -> uint32_t {
        ValPushLong(static_cast<int32_t>(AbiFarFromWords(w)));
        return 0;
    }, 2);
    HostServiceInstall(47, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(ValPushInt(static_cast<int16_t>(w[0]))); }, 1);
    HostServiceInstall(48, [](const uint16_t*) -> uint32_t { ValPushErr(); return 0; }, 0);
    HostServiceInstall(49, [](const uint16_t*) -> uint32_t { ValPushNa(); return 0; }, 0);
    HostServiceInstall(50, [](const uint16_t*) -> uint32_t { ValPushZero(); return 0; }, 0);
    HostServiceInstall(51, [](const uint16_t*) -> uint32_t { ValPushOne(); return 0; }, 0);
    HostServiceInstall(77, [](const uint16_t*) -> uint32_t { ValAdd(); return 0; }, 0);
    HostServiceInstall(78, [](const uint16_t*) -> uint32_t { ValSub(); return 0; }, 0);
    HostServiceInstall(79, [](const uint16_t*) -> uint32_t { ValMul(); return 0; }, 0);
    HostServiceInstall(80, [](const uint16_t*) -> uint32_t { ValDiv(); return 0; }, 0);
    HostServiceInstall(907, [](const uint16_t* w) -> uint32_t {
        void* out = FarPtr(AbiFarFromWords(w));
        if (out == nullptr) return kErrAddinServiceBad;
        return static_cast<uint32_t>(ValPopDouble(out));
    }, 2);
    HostServiceInstall(908, [](const uint16_t*) -> uint32_t { return ValTopTag(); }, 0);
    HostServiceInstall(910, [](const uint16_t* w) -> uint32_t {
        const void* in = FarPtr(AbiFarFromWords(w));
        if (in == nullptr) return kErrAddinServiceBad;
        return static_cast<uint32_t>(ValPushDouble(in));
    }, 2);
    HostServiceInstall(914, [](const uint16_t*) -> uint32_t { ValDup(); return 0; }, 0);
}

// The range iterator as add-ins keep it: a 26-byte record of their own
// memory, copied in before each step and out after it, so that the next
// call with the same record goes on where this one stopped.

bool AddinIterIn(const uint16_t* w, RangeIter* it) {
    const auto* b = static_cast<const uint8_t*>(FarPtr(AbiFarFromWords(w)));
    if (b == nullptr) return false;
    it->done = AbiGetU16(b);
    it->filter = AbiGetU16(b + 2);
    it->fetch = AbiGetU16(b + 4);
    it->current = AbiGetU32(b + 6);
    it->cursor = AbiGetU32(b + 10);
    it->start = AbiGetU32(b + 14);
    it->end = AbiGetU32(b + 18);
    it->error = static_cast<ErrCode>(AbiGetU16(b + 22));
    return true;
}

void AddinIterOut(const uint16_t* w, const RangeIter& it) {
    auto* b = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w)));
    AbiPutU16(b, it.done);
    AbiPutU16(b + 2, it.filter);
    AbiPutU16(b + 4, it.fetch);
    AbiPutU32(b + 6, it.current);
    AbiPutU32(b + 10, it.cursor);
    AbiPutU32(b + 14, it.start);
    AbiPutU32(b + 18, it.end);
    AbiPutU16(b + 22, static_cast<uint16_t>(it.error));
    AbiPutU16(b + 24, 0);
}

// The add-in's routine for each cell of AddinRangeForEach: the cell's
// address as its argument; a nonzero answer stops the walk.
int AddinRangeCell(void* ctx, CellAddr a, CellRef) {
    uint8_t args[4];
    AbiPutU32(args, a);
    return static_cast<int>(reinterpret_cast<AddinRoutine>(ctx)(args, sizeof args));
}

void AddinRangeServicesInstall() {
    // 566: record, node, columns: from the node's first cell to the last row.
    HostServiceInstall(566, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (FarPtr(AbiFarFromWords(w)) == nullptr) return 0;
        int r = RangeIterInitToLastRow(AbiFarFromWords(w + 2), w[4], &it);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(r);
    }, 5);
    // 567: record, count: the top values of the stack into the current row.
    HostServiceInstall(567, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (!AddinIterIn(w, &it)) return kErrNotIterable;
        ErrCode rc = RangeIterStoreRow(&it, w[2]);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(rc);
    }, 3);
    // 568: record: the next cell, 1, or 0 at the end.
    HostServiceInstall(568, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (!AddinIterIn(w, &it)) return 0;
        int r = RangeIterNext(&it);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(r);
    }, 2);
    // 569: record, node, filter, fetch.
    HostServiceInstall(569, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (FarPtr(AbiFarFromWords(w)) == nullptr) return 0;
        int r = RangeIterInit(AbiFarFromWords(w + 2), w[4], w[5], &it);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(r);
    }, 6);
    // 741: node, routine (a native entry point in four words), stored only.
    HostServiceInstall(741, [](const uint16_t* w) -> uint32_t {
        AddinRoutine routine = AbiRoutineFromWords(w + 2);
        if (routine == nullptr) return kErrAddinServiceBad;
        uint32_t options = w[6] != 0 ? static_cast<uint32_t>(kFilterStored) << 16 : 0;
        void* ctx = reinterpret_cast<void*>(routine);
        return static_cast<uint32_t>(RangeForEach(AbiFarFromWords(w), options, AddinRangeCell, ctx));
    }, 7);
}

// An add-in's routine and its context word for one walk of the range names.
struct AddinNameVisit {
    AddinRoutine routine;
    uint16_t context;
    uint32_t last;
};

int AddinNameVisitOne(FarAddr name, void* ctx) {
    auto* v = static_cast<AddinNameVisit*>(ctx);
    uint8_t args[6];
    AbiPutU16(args, v->context);
    AbiPutU32(args + 2, name);
    v->last = v->routine(args, sizeof args);
    return static_cast<int>(v->last);
}

// Services of the edit line and the name table in the calling forms add-ins use.
void AddinFrameServicesInstall() {
    // 453: file id, routine (four words), context word: each range name of
    // the file, until the routine answers nonzero; the last answer.
    HostServiceInstall(453, [](const uint16_t* w) -> uint32_t {
        AddinRoutine routine = AbiRoutineFromWords(w + 1);
        if (routine == nullptr) return kErrAddinServiceBad;
        AddinNameVisit visit{routine, w[5], 0};
        RangeNameWalk(static_cast<int16_t>(w[0]), AddinNameVisitOne, &visit);
        return visit.last;
    }, 6);
    // 720: cursor cell far (the caller's far address of its text, moved past
    // what was read), file id, result far (a 10-byte range record), options,
    // node cell far (the node made, or 0): 0 or the parser's code.
    HostServiceInstall(720, [](const uint16_t* w) -> uint32_t {
        auto* cursorCell = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w)));
        auto* result = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w + 3)));
        auto* nodeCell = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w + 6)));
        if (cursorCell == nullptr || result == nullptr) return kErrAddinServiceBad;
        AddinFar textFar = AbiGetU32(cursorCell);
        const char* text = static_cast<const char*>(FarPtr(textFar));
        if (text == nullptr) return kErrAddinServiceBad;
        const char* cursor = text;
        FarAddr node = 0;
        RangeRecord range;
        ErrCode rc = RefParseText(&node, &cursor, static_cast<int16_t>(w[2]), &range, w[5]);
        AbiPutU32(cursorCell, textFar + static_cast<uint32_t>(cursor - text));
        if (rc == 0) RangeRecordWrite(range, result);
        if (nodeCell != nullptr) {
            AbiPutU32(nodeCell, node);
        } else if (node != 0) {
            RefNodeFree(node);
        }
        return static_cast<uint32_t>(rc);
    }, 8);
    // 534: file id: how many of its names stand for a range (kinds 3 and 11).
    HostServiceInstall(534, [](const uint16_t* w) -> uint32_t {
        int count = 0;
        RangeNameWalk(static_cast<int16_t>(w[0]), [](FarAddr name, void* ctx) {
            uint8_t kind = RangeNameKind(name);
            if (kind == 3 || kind == 11) ++*static_cast<int*>(ctx);
            return 0;
        }, &count);
        return static_cast<uint32_t>(count);
    }, 1);
    // 365: back to the ready state.
    HostServiceInstall(365, [](const uint16_t*) -> uint32_t {
        EditReturnToReady();
        return 0;
    }, kServiceAnyWords);
    // 948: the pending key; without one the prompt task is asked for.
    HostServiceInstall(948, [](const uint16_t*) -> uint32_t {
        KeyEvent key = KeyTakePending();
        if (key == 0) TaskRequestPrompt();
        return key;
    }, 0);
}

// The services of the layers above core, each time the table is set up.
void AddinUpperServicesInstall() {
    SelHostServicesInstall();  // the selection list's services
    // --- display11 ---
    RowWalkHostServiceInstall();  // 454: the row walk with an add-in's routines
    // --- end display11 ---
    PaneHostServicesInstall();  // --- display --- 86-88, 197-202, 224: the pane layouts
    AddinValueServicesInstall();
    AddinRangeServicesInstall();
    AddinFrameServicesInstall();
    AddinLinkServicesInstall();  // --- addins ---
    HostServicesOfTheScreenInstall();  // display, panel, toolkit, entry, status and recorder services
    TextPrintHostServicesInstall();  // --- pclassic --- 156-159, 169: classic text printing
    QueryServicesInstall();  // 577, 589, 1008-1011: the query operations
    FindServicesInstall();   // 588, 766, 1012-1015: find mode and Modify
    ConnServicesInstall();   // 250-252, 338, 767-772, 846, 1016-1040, 1043, 1114: connections
}

// Names into successive cells of a range, as labels, in the iterator's order.
ErrCode AddinRangeFillTexts(uint32_t node, const char* const* texts, int count) {
    RangeIter it;
    if (RangeIterInit(node, 0, 0, &it) == 0) return kErrNotIterable;
    for (int i = 0; i < count && RangeIterNext(&it) != 0; ++i) {
        if (ErrCode rc = CellStoreText(it.current, texts[i], '\'')) return rc;
    }
    return 0;
}

// 412 and 449: the number on top of the value stack as text by a format
// word, through a 512-byte work buffer. Words: trim, currency, format word
// (two words), width, buffer far (512 bytes), the international mode word
// (449 only: 412 formats under the current one), eight words not read (the
// measuring callbacks of a proportional font, which add-ins do not get).
// Answers the length; the buffer is terminated.
template <bool kOwnMode>
uint32_t AddinNumberText(const uint16_t* w) {
    auto* out = static_cast<char*>(FarPtr(AbiFarFromWords(w + 5)));
    if (out == nullptr) return kErrAddinServiceBad;
    if (ValDepth() <= 0) return kErrAddinServiceBad;
    char work[512] = {};
    uint16_t mode = IntlBlockCur.international;
    if (kOwnMode) IntlBlockCur.international = w[7];
    uint32_t word = static_cast<uint32_t>(w[2]) | (static_cast<uint32_t>(w[3]) << 16);
    int width = std::min<int>(w[4], static_cast<int>(sizeof work) - 1);
    int n = NumberFormatText(nullptr, width, work, w[0] != 0, w[1], word);
    IntlBlockCur.international = mode;
    n = std::clamp(n, 0, static_cast<int>(sizeof work) - 1);
    std::memcpy(out, work, static_cast<size_t>(n));
    out[n] = 0;
    return static_cast<uint32_t>(n);
}

void Addins19ServicesInstall() {
    HostServiceInstall(412, AddinNumberText<false>, 16);
    HostServiceInstall(449, AddinNumberText<true>, 16);
}

void WireAddins() {
    // --- add-ins ---
    // The add-in host reaches the value stack for its @function bridge and
    // the value services; the @function engine reaches the add-ins'
    // @functions by name; results go to the status line, names into
    // ranges through the range iterator. The add-in menus and the edit
    // line's pop-up prompt wait.
    g_addinHooks = AddinHostHooks{};
    g_addinHooks.valueKind = AddinValueKind;
    g_addinHooks.valueNumber = [](int depth) { return ValNumberAt(depth); };
    g_addinHooks.valueString = [](int depth) { return ValStringAt(depth); };
    g_addinHooks.valueDrop = [](int n) { ValDropN(n); };
    g_addinHooks.pushNumber = ValPushLongDouble;
    g_addinHooks.pushString = ValPushString;
    g_addinHooks.pushErr = ValPushErr;
    g_addinHooks.installServices = AddinUpperServicesInstall;
    g_addinHooks.statusShow = [](ErrCode code) {
        if (code != 0) StatusMessageShowCode(code);
    };
    g_addinHooks.rangeFillTexts = AddinRangeFillTexts;
    AddinUpperServicesInstall();
    g_fnLookupHooks.addinKnown = [](const char* name) { return AddinFunctionFind(name) != nullptr; };
    g_fnLookupHooks.addinCall = AddinFunctionRunByName;
    g_evalHooks.addinCall = [](int n, uint16_t, const uint8_t* data, uint16_t length) {
        return AddinFunctionRunByName(AddinCallName(data, length).c_str(), n);
    };
    g_evalHooks.addinFunctionKnown = [](const char* name) { return AddinFunctionFind(name) != nullptr; };
    g_evalHooks.addinRunnable = [](const char* name) {
        AddinTableEntry* t = AddinBuiltinByName(name);
        return t != nullptr && t->state != kStateUnavailable;
    };
    // A file that is no worksheet of ours is offered to the workbook
    // translator add-in, loaded on this first use.
    g_fileOpen = FileGetOpenHooks();
    g_fileOpen.loadForeignAddin = [] { AddinLoadByName("Excel Translator"); };
    FileSetOpenHooks(g_fileOpen);
    // --- end add-ins ---
    // --- addins19 ---
    // The number-text services join the upper services each time the
    // service table is set up; add-ins get the country driver's entries;
    // the topic of an add-in's message is asked of the add-in manager.
    g_addinHooks.installServices = [] {
        AddinUpperServicesInstall();
        Addins19ServicesInstall();
    };
    Addins19ServicesInstall();
    // --- prompts ---
    // The add-in host's key menus run as menus of the interaction engine,
    // and so do the prompts add-ins ask for.
    g_addinHooks.menuPrompt = KeyMenuStart;
    g_addinHooks.promptRequest = PromptRequestFar;
    g_addinHooks.promptAnswerRelease = PromptAnswerRelease;
    // Add-ins put items on the frame's menus through services of the frame;
    // an item whose add-in has gone leaves with it.
    g_addinHooks.menusChanged = MenuAddedItemsRefresh;
    MenuItemServicesInstall();
    MenuAddedItemsInstall();
    // A key menu shows as many items as the panel's line has room for.
    {
        ModeServices modes = ModeServicesGet();
        modes.promptLineColumns = [] {
            HWND line = PanelEditWindow();
            RECT r{};
            if (line == 0) return 0;
            GetClientRect(line, &r);
            HDC dc = GetDC(line);
            TEXTMETRIC tm{};
            bool measured = dc != 0 && GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0;
            if (dc != 0) ReleaseDC(line, dc);
            return measured ? std::max(1, (r.right - r.left - 4) / tm.tmAveCharWidth) : 0;
        };
        ModeServicesSet(modes);
    }
    {
        static void (*servicesBefore)() = nullptr;
        servicesBefore = g_addinHooks.installServices;
        g_addinHooks.installServices = [] {
            if (servicesBefore != nullptr) servicesBefore();
            MenuItemServicesInstall();
        };
    }
    // --- end prompts ---
    AddinEntryTableBind(3, AppCountryDriver()->entries, AppCountryDriver()->count);
    {
        ErrHooks eh = ErrGetHooks();
        eh.addinHelp = AddinHelpOfCode;
        ErrSetHooks(eh);
    }
    // --- end addins19 ---
}

}  // namespace wiring
