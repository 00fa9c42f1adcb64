// The add-in host and the add-ins started with the program.
#include "core/addin/addin.h"

#include <cstring>
#include <string>

#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "platform/kernel/memory.h"

namespace {

struct AddinGlobals {
    HostAppRecord record{};
    HostServiceVector vector{};
    WORD vectorSelector = 0;
    HGLOBAL identity = 0;
    bool ready = false;
    int started = 0;
    std::string failedName;
    uint16_t helpAsked = 0;
};

AddinGlobals& G() {
    static AddinGlobals g;
    return g;
}

// A block that tells the host apart, scrambled so that it is not read as text.
AddinFar SlotIdentity() {
    AddinGlobals& g = G();
    if (g.identity == 0) {
        g.identity = GlobalAlloc(GHND, 16);
        if (g.identity == 0) return 0;
        auto* b = static_cast<uint8_t*>(GlobalLock(g.identity));
        const char* id = "CALCORA 5.01.00";
        for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(id[i] ^ (0x5A + i));
    }
    return MakeFar(GlobalSelector(g.identity), 0);
}

uint16_t SlotInvokeSix(uint16_t id) { return AddinInvokeDriver(id, 6); }

uint16_t SlotEventNotify(uint16_t event, AddinFar args) { return EventNotify(event, FarPtr(args)); }
uint16_t SlotEventNotifyPost(uint16_t event, uint16_t result, AddinFar args) {
    return EventNotifyPost(event, result, FarPtr(args));
}

uint32_t SvcDataSelector(const uint16_t*) { return G().record.dataSelector; }
uint32_t SvcStackSelector(const uint16_t*) { return G().record.stackSelector; }
uint32_t SvcStackFloor(const uint16_t*) { return G().vector.stackFloor; }

template <typename F>
void* Slot(F f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace

HostServiceVector& HostVector() { return G().vector; }

AddinFar HostVectorFar() { return G().vectorSelector != 0 ? MakeFar(G().vectorSelector, 0) : 0; }

ErrCode AddinHostSetUp() {
    AddinReset();
    AddinGlobals& g = G();
    g.vectorSelector = AllocSelectorFor(&g.vector, sizeof g.vector);
    if (g.vectorSelector == 0) return kErrAddinHost;
    HostServicesReset();
    HostServiceInstall(255, SvcDataSelector, 0);
    HostServiceInstall(256, SvcStackSelector, 0);
    HostServiceInstall(320, SvcStackFloor, 0);
    void** s = g.vector.slots;
    s[kSlotPrompt] = Slot(HostPrompt);
    s[kSlotCallGate] = Slot(AddinCallGate);
    s[kSlotCallbackCancel] = Slot(AddinCallbackCancel);
    s[kSlotYield] = Slot(HostYield);
    s[kSlotRaiseError] = Slot(HostRaiseError);
    s[kSlotEndSelf] = Slot(AddinEndSelf);
    s[kSlotFirstRecord] = Slot(AddinFirstRecord);
    s[kSlotFindRecord] = Slot(AddinFindRecord);
    s[kSlotIdentity] = Slot(SlotIdentity);
    s[kSlotCallbackRegister] = Slot(AddinCallbackRegister);
    s[kSlotRegisterFunction] = Slot(AddinRegisterFunction);
    s[kSlotUndoRecord] = Slot(AddinUndoRecord);
    s[kSlotCallbacksDrop] = Slot(AddinCallbacksDrop);
    // One stack: the switching dispatcher is the plain one.
    s[kSlotDispatch] = Slot(HostDispatch);
    s[kSlotDispatchSwitched] = Slot(HostDispatch);
    s[kSlotHostRecord] = &g.record;
    s[kSlotSetErrorText] = Slot(AddinSetErrorText);
    s[kSlotRecordCreate] = Slot(AddinRecordCreate);
    s[kSlotRecordUnlink] = Slot(AddinRecordUnlink);
    s[kSlotEventBroadcast] = Slot(AddinEventBroadcast);
    s[kSlotCallDepth] = Slot(AddinCallDepth);
    s[kSlotCurrentRecord] = Slot(AddinCurrentRecord);
    s[kSlotInvokeSix] = Slot(SlotInvokeSix);
    s[kSlotFramePush] = Slot(AddinFramePush);
    s[kSlotFramePop] = Slot(AddinFramePop);
    s[kSlotServiceSet] = Slot(HostServiceSet);
    s[kSlotServiceGet] = Slot(HostServiceGet);
    s[kSlotEventNotify] = Slot(SlotEventNotify);
    s[kSlotEventNotifyPost] = Slot(SlotEventNotifyPost);
    s[kSlotCatchAll] = nullptr;
    s[kSlotCatchAllCell] = &s[kSlotCatchAll];
    // The table itself is not handed out: add-ins read and change it through
    // the get and set slots, which check the service number.
    s[kSlotServiceTable] = nullptr;
    g.record.vector = &g.vector;
    g.record.dataSelector = g.vectorSelector;
    g.record.stackSelector = g.vectorSelector;
    s[kSlotSelectors] = reinterpret_cast<void*>(static_cast<uintptr_t>(g.record.dataSelector) |
                                                (static_cast<uintptr_t>(g.record.stackSelector) << 16));
    g.vector.hostRecord = &g.record;
    g.ready = true;
    return kErrOk;
}

bool AddinHostReady() { return G().ready; }

const HostAppRecord* AddinHostRecord() { return G().ready ? &G().record : nullptr; }

const HostServiceVector* AddinHostVector() { return G().ready ? &G().vector : nullptr; }

ErrCode AddinStartMarked(const char** failedName) {
    if (failedName != nullptr) *failedName = nullptr;
    AddinGlobals& g = G();
    g.started = 0;
    if (!g.ready) return kErrOk;
    // An add-in of the list that does not load is reported, not fatal:
    // the program runs without it.
    AddinInstallBuiltins();
    AddinInstallAll();
    g.started = AddinAttachedCount(kScopeProgram);
    return kErrOk;
}

int AddinStartedCount() { return G().started; }

// Help is not built: no add-in is asked for a topic yet, but the request is
// kept so that the help command finds the code when it comes.
uint16_t AddinHelpOfCode(uint16_t code) {
    G().helpAsked = code;
    return 0;
}

uint16_t AddinHelpAsked() { return G().helpAsked; }

void AddinsEnd() {
    if (G().ready) {
        AddinTerminateAll();
        FunctionsReset();
        CallbacksReset();
    }
    G().started = 0;
}

void AddinReset() {
    AddinGlobals& g = G();
    if (g.ready) {
        ManagerReset();
        FunctionsReset();
        CallbacksReset();
        AttachReset();
        ShimsReset();
        HostFilesReset();
        GateReset();
        AddinRoutinesReset();
        AddinPromptWaitReset();
    }
    if (g.vectorSelector != 0) FreeSelectorFor(g.vectorSelector);
    if (g.identity != 0) {
        GlobalUnlock(g.identity);
        GlobalFree(g.identity);
    }
    g = AddinGlobals{};
}
