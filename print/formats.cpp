#include "print/formats.h"

#include <cstring>

#include "core/app/errors.h"
#include "display/host/prompts.h"
#include "display/layer/celldesc.h"
#include "display/layer/fmtmodule.h"
#include "display/props/setter.h"
#include "display/records/classicread.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "print/fmtfile.h"
#include "print/fmtundo.h"

namespace {

constexpr int kErrLibraryUnreadable = 9619;
// The library prompts: fonts and page layouts.
constexpr int kTextFontLibraryPrompt = 3436;
constexpr int kTextLayoutLibraryPrompt = 3437;
constexpr size_t kLibraryNameBytes = 157;

// The numbered fonts of the current layer become those of a new layer,
// each recorded for undo first.
void NumberedFontsReset() {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return;
    FmtLayerRecord fresh;
    if (!FmtFontTableCreate(&fresh)) return;
    for (int n = 0; n < 8; ++n) {
        FmtFontDesc* to = FmtFontEntryOf(layer, n);
        const FmtFontDesc* from = FmtFontEntryOf(&fresh, n);
        if (to == nullptr || from == nullptr) continue;
        FmtFontUndoRecord(n);
        *to = *from;
    }
    FmtLayerFontsFree(&fresh);
    LayerFontRefreshAll();
}

// The extension of a library pattern ("*.AF3" gives "AF3").
const char* PatternExtension(const char* pattern) {
    const char* dot = std::strrchr(pattern, '.');
    return dot != nullptr ? dot + 1 : "";
}

// The message is the module's own text, which the program's texts lack.
void LibraryUnreadable() {
    const char* text = FmtText(kErrLibraryUnreadable);
    ErrReportText(kErrLibraryUnreadable, text, static_cast<uint16_t>(std::strlen(text)));
}

// Reads a library the user names into the current layer.
int LibraryLoad(int flag) {
    char name[kLibraryNameBytes] = {};
    const char* prompt = FmtText(flag != 0 ? kTextFontLibraryPrompt : kTextLayoutLibraryPrompt);
    const char* extension = PatternExtension(FmtLibraryPattern(flag != 0 ? 0 : 1));
    if (FmtPromptFileName(prompt, 0, name, sizeof name, extension) == nullptr) return -2;
    // A name without a folder is in the program's default folder.
    if (FmtFileOpen(name, kFmtOpenRead) != 0) {
        LibraryUnreadable();
        return 1;
    }
    int read = FmtClassicRead(flag != 0 ? kClassicFonts : kClassicPage);
    FmtFileClose();
    // What was read before a damaged record stays, so the fonts are
    // brought in step either way.
    LayerFontRefreshAll();
    if (read == 1) {
        LibraryUnreadable();
        return 1;
    }
    return 0;
}

}  // namespace

int FmtFormatsLoadRun(int flag, int mode) {
    if (mode == 1) return LibraryLoad(flag);
    if (mode != 0) return 0;
    if (flag != 0) {
        NumberedFontsReset();
        return 0;
    }
    // The working layout and the current layer's go back to a new file's
    // layout, undoably.
    FmtPageLayout fresh;
    FmtPageLayoutDefault(&fresh);
    FmtCopyUndoBytes(FmtPageLayoutWorking()->bytes, fresh.bytes, kFmtPageLayoutBytes);
    if (FmtLayerRecord* layer = FmtLayerCurrent()) FmtCopyUndoBytes(layer->page.bytes, fresh.bytes, kFmtPageLayoutBytes);
    return 0;
}
