// The context, window kinds and window records, activation and kind switches.
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/memory/farmem.h"
#include "dialogs/defs/defs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

namespace {

// Registers window kinds and window records and decides which record is current. Both are found by
// tag through the maps and also linked in lists: a record sits in its home kind's list and in the
// context's active list, where activation moves it to the front. DlgWindowActivate acts at once or
// queues the request; activation then swaps the menu and calls DlgKindSwitch for accelerators,
// command page and mode. Method calls go to the kind's current method, which hooks can replace.
// DlgContextInit empties the lists, so it must run before kinds are created.
DlgContext g_ctx;
std::unordered_map<uint32_t, DlgWindowKind*> g_kinds;
std::unordered_map<uint32_t, DlgWindowRecord*> g_records;
uint32_t g_nextTag = 1;

// Tags never collide with far addresses of definitions (selectors are
// nonzero in the high word; tags keep 0x7Fxx there).
uint32_t NewTag() { return 0x7F000000u | (g_nextTag++ & 0x00FFFFFF); }

// The active node lies inside the record, so its offset is subtracted to get back to the record's
// start.
DlgWindowRecord* FromActive(DlgListNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<DlgWindowRecord*>(reinterpret_cast<uint8_t*>(node) - offsetof(DlgWindowRecord, activeNode));
}
// This cast and the one in FromKindList have no offset to subtract, so the node must stay the
// first member of its struct.
DlgWindowRecord* FromKindNode(DlgListNode* node) { return reinterpret_cast<DlgWindowRecord*>(node); }
DlgWindowKind* FromKindList(DlgListNode* node) { return reinterpret_cast<DlgWindowKind*>(node); }

// An offset of 0 means no name and gives an empty string. Otherwise up to 39 characters are copied
// and terminated, so dest needs 40 bytes.
void CopyName(char* dest, DlgFar def, uint16_t offset) {
    dest[0] = 0;
    if (offset == 0) {
        return;
    }
    const char* s = reinterpret_cast<const char*>(DlgBytes(def)) + offset;
    std::strncpy(dest, s, 39);
    dest[39] = 0;
}

// The result is an index into modeKinds as DlgKindSwitchByMode uses it; -1 selects no kind there.
int16_t ModeOfKind(uint16_t id) {
    switch (id) {
        case 401: return 0;
        case 410: return 3;
        case 412: return 2;
        case 414: return 1;
        case 1600: return 4;
        default: return -1;
    }
}

// The first object a command page runs: the object an open-page entry opens on.
DlgFar PageTarget(DlgFar pageDef) {
    DlgFar entry = DlgDefinitionEntry(pageDef);
    if (entry != 0 && DlgClassOf(entry) == 4) {
        return DlgAt(entry, DlgRd16(entry, 4));
    }
    return entry;
}

}  // namespace

DlgContext& DlgCtx() { return g_ctx; }

void DlgContextClear() {
    // Whatever windows and kinds are left go with the context.
    while (!g_records.empty()) {
        DlgWindowRecordDestroy(g_records.begin()->second);
    }
    while (!g_kinds.empty()) {
        DlgWindowKindDestroy(g_kinds.begin()->second);
    }
    // Freed after the kinds, since destroying them appends to the deferred queue and runs it. The
    // reset then nulls the pointer, so a later DlgContextInit allocates a new block.
    MemFreeBlock(g_ctx.deferred);
    g_ctx = DlgContext{};
}

DlgWindowKind* DlgKindFromTag(uint32_t tag) {
    auto it = g_kinds.find(tag);
    return it == g_kinds.end() ? nullptr : it->second;
}

DlgWindowRecord* DlgRecordFromTag(uint32_t tag) {
    auto it = g_records.find(tag);
    return it == g_records.end() ? nullptr : it->second;
}

int16_t DlgContextInit(HWND frame, HWND mdiClient) {
    DlgContext& c = g_ctx;
    c.frame = frame;
    c.mdiClient = mdiClient;
    c.captionButton = static_cast<uint16_t>(GetSystemMetrics(SM_CXSIZE));
    c.frameX = static_cast<uint16_t>(GetSystemMetrics(SM_CXFRAME));
    c.frameY = static_cast<uint16_t>(GetSystemMetrics(SM_CYFRAME));
    c.borderX = static_cast<uint16_t>(GetSystemMetrics(SM_CXBORDER));
    c.borderY = static_cast<uint16_t>(GetSystemMetrics(SM_CYBORDER));
    c.caption = static_cast<uint16_t>(GetSystemMetrics(SM_CYCAPTION));
    c.closeWidth = c.captionButton;
    c.mode = -1;
    ListClear(&c.kinds);
    ListClear(&c.active);
    // A repeated init keeps the block it has and just empties the queue. An entry takes 6 bytes, a
    // 32-bit tag and a 16-bit action, so 16 entries need 96 bytes.
    if (c.deferred == nullptr) {
        c.deferred = static_cast<uint8_t*>(MemAllocBlock(16 * 6));
        if (c.deferred == nullptr) {
            return kDlgErrMemory;
        }
        c.deferredCapacity = 16;
    }
    c.deferredCount = 0;
    c.deferredIndex = 0;
    return 0;
}

// Builds a kind from its definition and links it into the context as the last step, so that a
// failure before then has no list to repair. Answers null on failure, after reporting the error.
DlgWindowKind* DlgWindowKindCreate(HINSTANCE module, uint16_t id, DlgMethodProc method) {
    DlgFar def = 0;
    bool embedded = module == DlgResourceLibrary() && id == 401 && DlgEmbeddedFind(401) != 0;
    auto* kind = new (std::nothrow) DlgWindowKind;
    if (kind == nullptr) {
        ErrReport(kDlgErrMemory);
        return nullptr;
    }
    // The tag is needed before loading because resources are loaded under it as their owner, and
    // DlgResourceFreeOwned later releases them by it.
    kind->tag = NewTag();
    g_kinds[kind->tag] = kind;
    if (embedded) {
        def = DlgEmbeddedFind(401);
    } else {
        int16_t r = DlgResourceLoad(module, id, &def, kind->tag);
        if (r != 0) {
            ErrReport(r);
            g_kinds.erase(kind->tag);
            delete kind;
            return nullptr;
        }
    }
    if (DlgGreatLooking() && DialogLibHandle() != 0 && module != DlgProgramInstance() &&
        module != DlgResourceLibrary()) {
        DialogLibTakeModule(module, 1);
    }
    // The definition holds names as offsets from its own start and ids as plain words, each at a
    // fixed place.
    CopyName(kind->name, def, DlgRd16(def, 24));
    CopyName(kind->secondName, def, DlgRd16(def, 26));
    CopyName(kind->helpFile, def, DlgRd16(def, 56));
    kind->module = module;
    kind->kindId = id;
    kind->menuId = DlgRd16(def, 30);
    kind->commandPageId = DlgRd16(def, 34);
    kind->bindingsId = DlgRd16(def, 36);
    kind->accelId = DlgRd16(def, 38);
    kind->extraBindingId = DlgRd16(def, 40);
    kind->value1 = DlgRd16(def, 50);
    kind->value2 = DlgRd16(def, 52);
    kind->value3 = DlgRd16(def, 54);
    // Undoes what has been set up so far: the kind's own menu, its return stack, the resources
    // loaded under its tag and its map entry. It must not be used once the kind is in the
    // context's list, because it does not unlink it.
    auto fail = [&]() -> DlgWindowKind* {
        if (kind->ownsMenu && kind->menu != 0) {
            DestroyMenu(kind->menu);
        }
        DlgGrowArrayFree(&kind->returnStack);
        DlgResourceFreeOwned(kind->tag);
        g_kinds.erase(kind->tag);
        delete kind;
        return nullptr;
    };
    uint16_t embeddedMenuId = DlgRd16(DlgEmbeddedFind(406), kDefId);
    // A kind with no menu id, or with the id of the embedded menu 406, shares the frame's menu.
    // Another id loads a menu of the kind's own, and ownsMenu records that it must be destroyed
    // with the kind.
    if (kind->menuId != 0 && (kind->menuId != embeddedMenuId || DlgEmbeddedFind(406) == 0)) {
        kind->menu = LoadMenu(module, MAKEINTRESOURCE(kind->menuId));
        if (kind->menu == 0) {
            ErrSetCurrent(9469, nullptr);
            ErrReport(kDlgErrAlreadySet);
            return fail();
        }
        kind->ownsMenu = true;
        DlgResourceLoad(module, kind->menuId, &kind->menuDefinition, kind->tag);
    } else {
        kind->menuDefinition = DlgEmbeddedFind(406);
        kind->menu = g_ctx.frameMenu;
    }
    // An id equal to that of the context's binding needs no copy of its own.
    if (kind->extraBindingId != 0 && kind->extraBindingId != DlgRd16(g_ctx.binding, kDefId)) {
        DlgResourceLoad(module, kind->extraBindingId, &kind->extraBinding, kind->tag);
    }
    if (kind->commandPageId != 0) {
        // An embedded page is preferred to one from the module. If neither is found the kind has
        // no command page, and DlgKindSwitch uses page 256.
        DlgFar page = DlgEmbeddedFind(kind->commandPageId);
        if (page == 0 && DlgResourceLoad(module, kind->commandPageId, &page, kind->tag) != 0) {
            page = 0;
        }
        kind->commandPage = page;
    }
    kind->statusDefinition = DlgEmbeddedFind(4001);
    kind->method = method;
    ListClear(&kind->windows);
    ListClear(&kind->methodChain);
    DlgGrowArrayInit(&kind->returnStack, 4, 10);
    kind->currentModule = module;
    kind->counter = DlgDefinitionEntry(def);
    kind->previousCounter = 0;
    // ListInsertAfter is given no position, so the list is first moved to its end; the kind is
    // thereby appended.
    ListLast(&g_ctx.kinds);
    ListInsertAfter(&g_ctx.kinds, &kind->node);
    return kind;
}

// Takes a kind down together with its windows. The order matters: queued work and windows go first
// while the kind is still whole, and its map entry and memory go last.
void DlgWindowKindDestroy(DlgWindowKind* kind) {
    if (kind == nullptr) {
        return;
    }
    DlgDeferredRun();
    // The records are queued instead of destroyed in the loop, because destroying one frees the
    // node the walk stands on. The run after the loop carries the requests out.
    for (DlgListNode* n = kind->windows.first; n != nullptr; n = n->next) {
        DlgDeferredAppend(FromKindNode(n)->tag, kDeferDestroy);
    }
    DlgDeferredRun();
    MemFreeBlock(kind->block);
    // A menu the frame is still showing is left alone, since destroying it would leave the frame
    // with a dead handle.
    if (kind->ownsMenu && kind->menu != 0 && kind->menu != GetMenu(g_ctx.frame)) {
        DestroyMenu(kind->menu);
    }
    // Popping from the oldest hook passes the original method along to the next one, so the last
    // pop puts it back into the kind.
    while (kind->methodChain.first != nullptr) {
        DlgMethodHookPop(kind->methodChain.first);
    }
    DlgGrowArrayFree(&kind->returnStack);
    if (kind->accel != 0) {
        // The frame's table takes over when the one going is in force.
        if (AccelCurrent() == kind->accel) {
            AccelSet(g_ctx.frameAccel);
        } else if (AccelDepth() > 0 && AccelSuspendedTable() == kind->accel) {
            AccelReplaceSuspended(g_ctx.frameAccel);
        }
        DestroyAcceleratorTable(kind->accel);
        kind->accel = 0;
    }
    if (kind->kindId != 401) {
        DlgResourceFreeOwned(kind->tag);
    }
    if (DlgGreatLooking() && DialogLibHandle() != 0 && kind->module != DlgProgramInstance() &&
        kind->module != DlgResourceLibrary()) {
        DialogLibTakeModule(kind->module, 0);
    }
    // The context keeps plain pointers to kinds, so each one that names this kind is cleared
    // before the memory goes.
    for (auto& k : g_ctx.modeKinds) {
        if (k == kind) {
            k = nullptr;
        }
    }
    if (g_ctx.worksheetKind == kind) {
        g_ctx.worksheetKind = nullptr;
    }
    ListUnlink(&g_ctx.kinds, &kind->node);
    g_kinds.erase(kind->tag);
    delete kind;
}

// Ignores case and answers the earliest created match, as kinds are appended to the list.
DlgWindowKind* DlgWindowKindFind(const char* name) {
    for (DlgListNode* n = g_ctx.kinds.first; n != nullptr; n = n->next) {
        DlgWindowKind* k = FromKindList(n);
        if (lstrcmpi(k->name, name) == 0) {
            return k;
        }
    }
    return nullptr;
}

DlgMethodProc DlgWindowKindSetMethod(DlgWindowKind* kind, DlgMethodProc method) {
    DlgMethodProc old = kind->method;
    kind->method = method;
    return old;
}

namespace {
// One replaced method, with saved holding the method that was in force before it. The node must
// come first, because hooks are reached by casting node pointers.
struct MethodHook {
    DlgListNode node;
    DlgMethodProc saved = nullptr;
    DlgWindowKind* kind = nullptr;
};
}  // namespace

// Puts method in front of the kind's current one. The caller gets the hook as a handle for
// DlgMethodHookPop and for DlgMethodCallSaved; on -1 the kind is unchanged.
int16_t DlgMethodHookPush(DlgWindowKind* kind, DlgMethodProc method, void** hook) {
    auto* h = new (std::nothrow) MethodHook;
    if (h == nullptr) {
        return -1;
    }
    h->saved = kind->method;
    h->kind = kind;
    kind->method = method;
    ListLast(&kind->methodChain);
    ListInsertAfter(&kind->methodChain, &h->node);
    *hook = h;
    return 0;
}

// Hooks may be removed in any order. Say the kind has M, then A is pushed (saving M) and B (saving
// A). Popping A first gives B's hook M as its saved method and leaves B in force; popping B then
// restores M.
void DlgMethodHookPop(void* hook) {
    auto* h = static_cast<MethodHook*>(hook);
    DlgWindowKind* kind = h->kind;
    if (h->node.next == nullptr) {
        kind->method = h->saved;
    } else {
        reinterpret_cast<MethodHook*>(h->node.next)->saved = h->saved;
    }
    ListUnlink(&kind->methodChain, &h->node);
    delete h;
}

int32_t DlgKindMethodCall(DlgWindowKind* kind, DlgWindowRecord* record, uint16_t method, uint32_t a1,
                          uint32_t a2) {
    if (kind == nullptr || kind->method == nullptr) {
        return 0;
    }
    return kind->method(record, method, a1, a2);
}

int32_t DlgMethodCall(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2) {
    return record == nullptr ? 0 : DlgKindMethodCall(record->kind, record, method, a1, a2);
}

// Lets a hook pass a call on to the method it replaced. It reads saved at the time of the call, so
// it stays right after an older hook has been removed.
int32_t DlgMethodCallSaved(void* hook, DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2) {
    auto* h = static_cast<MethodHook*>(hook);
    return h->saved == nullptr ? 0 : h->saved(record, method, a1, a2);
}

DlgWindowRecord* DlgWindowRecordCreate(DlgWindowKind* kind) {
    auto* r = new (std::nothrow) DlgWindowRecord;
    if (r == nullptr) {
        ErrReport(kDlgErrMemory);
        return nullptr;
    }
    r->tag = NewTag();
    g_records[r->tag] = r;
    // The home stays the kind whose list holds the record, while kind can be changed by
    // DlgKindSwitch. Code that unlinks or compares siblings must use home.
    r->kind = r->home = kind;
    // Read before the new record is linked, as afterwards the list is never empty. With a command
    // page, the first window sends nothing, the second sends the first-activation message, and
    // flag 1 keeps a third from repeating it.
    bool hadWindows = kind->windows.first != nullptr;
    ListLast(&kind->windows);
    ListInsertAfter(&kind->windows, &r->kindNode);
    ListLast(&g_ctx.active);
    ListInsertAfter(&g_ctx.active, &r->activeNode);
    if (hadWindows && kind->commandPage != 0 && (kind->flags & 1) == 0) {
        DlgFar target = PageTarget(kind->commandPage);
        DlgSend(target, 0, kDlgMsgFirstActivation, 0, 0, 0);
        kind->flags |= 1;
    }
    return r;
}

// Removes the record from all places that point to it, then frees it. The window itself is not
// destroyed; a tag left in its extra bytes simply finds no record any more.
void DlgWindowRecordDestroy(DlgWindowRecord* record) {
    if (record == nullptr) {
        return;
    }
    if (g_ctx.current == record) {
        g_ctx.current = nullptr;
    }
    if (g_ctx.currentWorksheet == record) {
        g_ctx.currentWorksheet = nullptr;
        // The active list has the latest activated record in front, so the walk picks the most
        // recently used other window with the same home. If there is none, no worksheet is
        // current.
        for (DlgListNode* n = g_ctx.active.first; n != nullptr; n = n->next) {
            DlgWindowRecord* other = FromActive(n);
            if (other != record && other->home == record->home) {
                g_ctx.currentWorksheet = other;
                break;
            }
        }
    }
    if (record->home != nullptr) {
        if (record->home->lastWindow == record) {
            record->home->lastWindow = nullptr;
        }
        ListUnlink(&record->home->windows, &record->kindNode);
    }
    ListUnlink(&g_ctx.active, &record->activeNode);
    g_records.erase(record->tag);
    delete record;
}

void DlgWindowRecordDestroyLater(DlgWindowRecord* record) { DlgDeferredAppendAndContinue(record->tag, kDeferDestroy); }

// The window stores the record's tag, not its address, so a message that arrives after the record
// has gone resolves to null. Answers the tag stored before.
uint32_t DlgWindowAttach(HWND window, DlgWindowRecord* record) {
    uint32_t old = static_cast<uint32_t>(GetWindowLong(window, 0));
    SetWindowLong(window, 0, static_cast<LONG>(record != nullptr ? record->tag : 0));
    if (record != nullptr) {
        record->window = window;
    }
    return old;
}

DlgWindowRecord* WndGetLong0(HWND window) { return DlgRecordFromTag(static_cast<uint32_t>(GetWindowLong(window, 0))); }

// Answers the filter mode, without activating, while input is pointing, in the edit line or in
// place. Otherwise it answers 0, whether the record was activated now or queued.
int16_t DlgWindowActivate(DlgWindowRecord* record) {
    uint16_t mode = DlgInputFilterMode();
    if (mode == kFilterPointing || mode == kFilterEditLine || mode == kFilterInPlace) {
        return static_cast<int16_t>(mode);
    }
    if (g_ctx.current == nullptr || DlgAtRest()) {
        // Requests queued earlier are carried out first, so that this later one has the last word.
        DlgDeferredRun();
        DlgWindowActivateNow(record);
    } else {
        DlgDeferredAppendAndContinue(record->tag, kDeferActivate);
    }
    return 0;
}

void DlgWindowActivateNow(DlgWindowRecord* record) {
    DlgWindowRecord* previous = g_ctx.current;
    if (record == nullptr || previous == record) {
        return;
    }
    // Unlinked and put back in front, which keeps the active list in order of use.
    ListUnlink(&g_ctx.active, &record->activeNode);
    ListFirst(&g_ctx.active);
    ListInsertBefore(&g_ctx.active, &record->activeNode);
    // Must be set before DlgKindSwitch, which writes the new kind into the current record.
    g_ctx.current = record;
    if (record->home == g_ctx.worksheetKind) {
        g_ctx.currentWorksheet = record;
    }
    DlgWindowKind* kind = record->kind;
    if (kind->menu != 0 && kind->menu != g_ctx.frameMenu && g_ctx.frame != 0) {
        SetMenu(g_ctx.frame, kind->menu);
        g_ctx.frameMenu = kind->menu;
        DrawMenuBar(g_ctx.frame);
    }
    kind->lastWindow = record;
    DlgMethodCall(record, 26, 0, 0);
    // Moving between two windows at home in the worksheet kind needs no switch of keys, command
    // page or mode.
    bool bothSheets = previous != nullptr && previous->home == g_ctx.worksheetKind &&
                      record->home == g_ctx.worksheetKind;
    if (!bothSheets) {
        DlgKindSwitch(previous != nullptr ? previous->kind : nullptr, record->kind);
    }
}

void DlgKindSwitch(DlgWindowKind* oldKind, DlgWindowKind* newKind) {
    if (g_ctx.current == nullptr || newKind == nullptr) {
        return;
    }
    // Done before the comparison, so the current record takes the kind even when old and new are
    // the same and nothing else changes.
    g_ctx.current->kind = newKind;
    if (oldKind == newKind) {
        return;
    }
    // Each kind translates with its own table, loaded once. A kind whose
    // table the library lacks uses the frame's, so that the file keys keep
    // working and no kind goes on with the keys of the one before it.
    if (newKind->accel == 0 && newKind->accelId != 0) {
        newKind->accel = LoadAccelerators(newKind->module, MAKEINTRESOURCE(newKind->accelId));
    }
    HACCEL accel = newKind->accel != 0 ? newKind->accel : g_ctx.frameAccel;
    if (accel != 0) {
        // While the accelerators are suspended, as they are with a dialog page open, the table
        // waiting to return is replaced instead, so the keys stay off until AccelResume.
        if (AccelDepth() > 0) {
            AccelReplaceSuspended(accel);
        } else {
            AccelSet(accel);
        }
    }
    // Two kinds with the same command page id share the target already in force, and it is looked
    // up again only if there is none.
    if (oldKind == nullptr || oldKind->commandPageId != newKind->commandPageId || g_ctx.commandTarget == 0) {
        DlgFar page = newKind->commandPage != 0 ? newKind->commandPage : DlgEmbeddedFind(256);
        g_ctx.commandPageInForce = page;
        g_ctx.commandTarget = page != 0 ? PageTarget(page) : 0;
    }
    g_ctx.mode = ModeOfKind(newKind->kindId);
    HWND item = static_cast<HWND>(DlgRd16(g_ctx.commandTarget, kObjWindow));
    if (item != 0) {
        // The target's window accepts input for kinds 401, 410 and 1600; for others, such as 412
        // and 414, it is disabled.
        EnableWindow(item, newKind->kindId == 401 || newKind->kindId == 410 || newKind->kindId == 1600);
    }
}

// The kind being left is taken from the context's mode, not from the argument. Modes outside 0 to
// 4 give a null kind, which DlgKindSwitch ignores as a target and which is not queued either.
void DlgKindSwitchByMode(int16_t oldMode, int16_t newMode) {
    auto kindOf = [](int16_t m) -> DlgWindowKind* { return m >= 0 && m < 5 ? g_ctx.modeKinds[m] : nullptr; };
    DlgWindowKind* target = kindOf(newMode);
    (void)oldMode;
    if (DlgAtRest()) {
        DlgDeferredRun();
        DlgKindSwitch(kindOf(g_ctx.mode), target);
    } else if (target != nullptr) {
        DlgDeferredAppendAndContinue(target->tag, kDeferKindSwitch);
    }
}

// Sets the record's kind back to the entry of its definition; null means the current record.
// Triggers are popped even when there is no record to restart.
void DlgWindowRestart(DlgWindowRecord* record) {
    if (record == nullptr) {
        record = g_ctx.current;
    }
    TriggerPopAll();
    if (record == nullptr || record->kind == nullptr) {
        return;
    }
    DlgWindowKind* k = record->kind;
    DlgFar def = 0;
    if (k->module == DlgResourceLibrary() && k->kindId == 401) {
        def = DlgEmbeddedFind(401);
    }
    if (def == 0) {
        DlgResourceLoad(k->module, k->kindId, &def, k->tag);
    }
    k->counter = DlgDefinitionEntry(def);
    k->currentModule = k->module;
    // Only the count is reset, so the return stack keeps its storage for the next run.
    k->returnStack.count = 0;
}

// Answers the window that will be on top once queued requests are carried out, by looking for the
// newest queued activation first. Entry 2 starts at byte 12 with its tag and has its action at
// byte 16. Entries whose record is gone are passed over.
DlgWindowRecord* DlgTopWindow() {
    for (int i = static_cast<int>(g_ctx.deferredCount) - 1; i >= 0; --i) {
        const uint8_t* e = g_ctx.deferred + i * 6;
        if (MemRd16(e + 4) == kDeferActivate) {
            DlgWindowRecord* r = DlgRecordFromTag(MemRd32(e));
            if (r != nullptr) {
                return r;
            }
        }
    }
    return g_ctx.current;
}

uint16_t DlgIsWorksheetCurrent() {
    return g_ctx.current != nullptr && g_ctx.current->kind != nullptr && g_ctx.current->kind->kindId == 401;
}

// The id decides the module: 256 comes from the resource library, 401 from the module the kind was
// created with, and 5000 from the kind's current module, which can differ until DlgWindowRestart
// sets it back. Without a kind the library serves all ids.
HINSTANCE DlgPageModule(DlgWindowRecord* record, uint16_t pageId) {
    if (pageId >= 200 && pageId <= 399) {
        return DlgResourceLibrary();
    }
    DlgWindowKind* k = record != nullptr ? record->kind : nullptr;
    if (k == nullptr) {
        return DlgResourceLibrary();
    }
    if (pageId >= 400 && pageId <= 4499) {
        return k->module;
    }
    return k->currentModule;
}
