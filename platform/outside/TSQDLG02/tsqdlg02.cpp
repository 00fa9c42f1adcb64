// The dialog decoration library: the program hands it its dialog class, the
// control classes it may decorate and per-window options; it keeps them and
// answers them back. Options: bit 0 decorate, bit 1 three-dimensional
// controls, bit 4 the window has been decorated.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/module.h"

namespace {

struct ClassEntry {
    std::string name;
    uint16_t kind;
};

struct State {
    uint16_t caller = 0;
    uint16_t frame = 0;
    uint16_t helpMessage = 0;
    uint32_t globalOptions = 0;
    std::string dialogClass;
    std::vector<ClassEntry> classes;
    std::map<uint16_t, uint32_t> windows;
    std::map<uint16_t, uint16_t> modules;
    uint32_t colourChanges = 0;
};
State g_state;

// The program's class table: 6-byte entries {far name, u16 kind} there; here
// {name pointer, kind} pairs ending with a null name.
struct ProgramClass {
    const char* name;
    uint16_t kind;
};

void Init(uint16_t instance) {
    g_state = State{};
    g_state.caller = instance;
}
void Term() { g_state = State{}; }
void HelpFrame(uint16_t frame, uint16_t message, uint16_t, uint32_t) {
    g_state.frame = frame;
    g_state.helpMessage = message;
}
void SetOptions(uint16_t window, uint32_t options) {
    if (window == 0) {
        g_state.globalOptions = options;
    } else {
        g_state.windows[window] = options;
    }
}
void Prepare(uint16_t window) {
    if (g_state.windows.find(window) == g_state.windows.end()) {
        g_state.windows[window] = g_state.globalOptions & ~0x10u;
    }
}
void ColoursChanged() { ++g_state.colourChanges; }
void DialogClass(const char* name) { g_state.dialogClass = name != nullptr ? name : ""; }
void TakeModule(uint16_t module, uint16_t take) {
    if (take != 0) {
        g_state.modules[module] = 1;
    } else {
        g_state.modules.erase(module);
    }
}
void ClassTable(const ProgramClass* table) {
    g_state.classes.clear();
    for (; table != nullptr && table->name != nullptr; ++table) {
        g_state.classes.push_back({table->name, table->kind});
    }
}
uint32_t GetOptions(uint16_t window) {
    if (window == 0) {
        return g_state.globalOptions;
    }
    auto it = g_state.windows.find(window);
    return it == g_state.windows.end() ? g_state.globalOptions : it->second;
}
// Not part of the program's calls: what a test reads back.
uint32_t Probe(uint16_t what) {
    switch (what) {
        case 0: return g_state.caller;
        case 1: return static_cast<uint32_t>(g_state.classes.size());
        case 2: return g_state.helpMessage;
        case 3: return g_state.dialogClass == "ZADirivar" ? 1 : 0;
        case 4: return static_cast<uint32_t>(g_state.modules.size());
        default: return 0;
    }
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(100, "DLGINIT", Init)
KRN_EXPORT(101, "DLGTERM", Term)
KRN_EXPORT(102, "DLGHELPFRAME", HelpFrame)
KRN_EXPORT(103, "DLGSETOPTIONS", SetOptions)
KRN_EXPORT(104, "DLGPREPARE", Prepare)
KRN_EXPORT(105, "DLGCOLOURS", ColoursChanged)
KRN_EXPORT(106, "DLGCLASSNAME", DialogClass)
KRN_EXPORT(108, "DLGTAKEMODULE", TakeModule)
KRN_EXPORT(109, "DLGCLASSTABLE", ClassTable)
KRN_EXPORT(111, "DLGGETOPTIONS", GetOptions)
KRN_EXPORT(200, "DLGPROBE", Probe)
KRN_EXPORTS_END
