// Printing and formatting-module entry points.
#include "print/print.h"

#include "core/app/restext.h"
#include "print/fmthelpers.h"

namespace {

ResTextFile* g_texts = nullptr;
uint8_t g_queryEngine = 255;

}  // namespace

int PrintSettingsStart() { return 0; }

ErrCode FormatModuleStart() { return kErrOk; }

void FormatModuleEnd() {
    if (g_texts != nullptr) {
        ResTextFreeOther(g_texts);
        g_texts = nullptr;
    }
}

void FormatModuleBind(void*) {}

void FormatModuleTexts() {
    if (g_texts == nullptr && ResTextLoadOther("FMTLAYER.RI", &g_texts) != kErrOk) {
        g_texts = nullptr;
    }
}

bool FormatModuleHasTexts() { return g_texts != nullptr; }

const char* FmtTextById(int id) {
    if (g_texts == nullptr || id < 0 || id > 0xFFFF) return "";
    return ResTextByIdIn(static_cast<ResTextId>(id), g_texts);
}

int FmtTextsLoaded() { return g_texts != nullptr ? 1 : 0; }

void QueryEngineEnd() { g_queryEngine = 255; }

uint8_t QueryEngineState() { return g_queryEngine; }

void PrinterIniChanged(intptr_t) {}
