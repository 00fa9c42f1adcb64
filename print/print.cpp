// Printing and formatting-module entry points.
#include "print/print.h"

#include <string>

#include "core/addin/host.h"
#include "core/app/restext.h"
#include "display/host/hoststate.h"
#include "print/fmthelpers.h"
#include "print/fmtmodule.h"
#include "print/hostchannel.h"
#include "print/printers.h"
#include "print/settings.h"
#include "print/textout.h"

namespace {

ResTextFile* g_texts = nullptr;
uint8_t g_queryEngine = 255;
std::string g_textsName = "FMTLAYER.RI";

}  // namespace

void FmtModuleTextsNameSet(const char* name) { g_textsName = name != nullptr ? name : "FMTLAYER.RI"; }

int PrintSettingsStart() { return PrintSettingsStartup() != kErrOk ? 1 : 0; }

// The module attaches itself to the host and its display starts with the
// program: from here on its key filters see the keys typed and its mouse
// pump runs. Without its texts it stays unloaded with its reason reported.
ErrCode FormatModuleStart() {
    FmtModuleStart(&HostVector());
    return kErrOk;
}

void FormatModuleEnd() {
    // A text print job still open at the end is ended, so that what it
    // printed reaches its file or port.
    TextPrintDestinationCheck();
    TextPrintClose();
    FmtHostChannelEnd();
    FmtModuleEnd();
    FormatModuleTextsClose();
}

void FormatModuleTextsClose() {
    if (g_texts != nullptr) {
        ResTextFreeOther(g_texts);
        g_texts = nullptr;
    }
}

void FormatModuleBind(void*) {}

void FormatModuleTexts() {
    if (g_texts != nullptr) return;
    if (ResTextLoadOther(g_textsName.c_str(), &g_texts) != kErrOk) g_texts = nullptr;
}

bool FormatModuleHasTexts() { return g_texts != nullptr; }

const char* FmtTextById(int id) {
    if (g_texts == nullptr || id < 0 || id > 0xFFFF) return "";
    return ResTextByIdIn(static_cast<ResTextId>(id), g_texts);
}

int FmtTextsLoaded() { return g_texts != nullptr ? 1 : 0; }

void QueryEngineEnd() { g_queryEngine = 255; }

uint8_t QueryEngineState() { return g_queryEngine; }

// WM_WININICHANGE names the section that changed (null: all of them).
void PrinterIniChanged(intptr_t lParam) { PrinterWinIniChanged(reinterpret_cast<const char*>(lParam)); }
