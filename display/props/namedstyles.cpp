/*
 * Turns the look of a cell into one of a file's numbered named styles, either by a direct call or
 * by a command that prompts for the parts. The command gathers cell, name and description and
 * passes them to the definition, which does the storing. The definition checks its texts, selects
 * the cell's sheet so that the current layer is that of the cell's file, and then writes the style
 * pool, the cell's word and the layer's fields, in that order. Menus and windows are refreshed
 * once everything is stored.
 */
#include "display/props/namedstyles.h"

#include <cstdio>
#include <cstring>

#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "dialogs/runtime/runtime.h"
#include "display/classic/commands.h"
#include "display/host/prompts.h"
#include "display/layer/fmtmodule.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"

namespace {

void ReportRefused() {
    const char* text = FmtText(kFmtTextStyleRefused);
    ErrReportText(kErrFontNotSet, text, static_cast<uint16_t>(std::strlen(text)));
}

}  // namespace

ErrCode NamedStyleDefine(const char* name, const char* description, int n, const RangeRecord& cell, bool plain) {
    if (name == nullptr) name = "";
    if (description == nullptr) description = "";
    char field[kFmtStyleNameBytes];
    // Composing the name also refuses a bad number, so it must come before n - 1 is used as an
    // index below.
    if (ErrCode e = FmtStyleNameCompose(n, name, field)) return e;
    if (std::strlen(description) > kFmtStyleDescriptionLength) return kErrFontNotSet;
    const CellAddr start = cell.start;
    const int sheet = AddrSheet(start);
    // The current layer follows the selected sheet, so this has to precede FmtLayerCurrent.
    FmtSheetSelect(sheet);
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) {
        ReportRefused();
        return kErrFontNotSet;
    }
    AttrWord attr = plain ? 0xFF : CellAttrRawGet(start);
    // The raw word is kept because the cell gets it back with just the style number replaced,
    // while attr is resolved to the look itself.
    const AttrWord copy = attr;
    // Without this, style 3 made from a cell that already uses style 3 would store a word naming
    // itself.
    NamedStyleResolve(&attr);
    // The style's look also stands in its reserved slot of the pool.
    uint8_t style[kStyleRecordSize];
    AttrWordStyleGet(sheet, attr, style);
    if (ErrCode e = StyleRecordStore(SheetStylePool(sheet), static_cast<uint16_t>(n), style)) return e;
    if (!plain) {
        ErrCode e = RangeSetAttr(RangeMake(start, start), 0xFFFFFFFFu, AttrWithStyle(copy, static_cast<uint16_t>(n)));
        if (e != kErrOk) {
            ReportRefused();
            return e;
        }
    }
    if (ErrCode e = FmtStrCopyIfDiffers(layer->styleNames[n - 1], kFmtStyleNameBytes, field)) return e;
    if (ErrCode e = FmtStrCopyIfDiffers(layer->styleDescriptions[n - 1], kFmtStyleDescriptionBytes, description))
        return e;
    // An unchanged word adds no undo entry.
    if (layer->styleWords[n - 1] != attr) {
        if (ErrCode e = FmtCopyUndo(&layer->styleWords[n - 1], &attr, sizeof attr)) return e;
    }
    NamedStyleMenuTexts(0);
    WindowsRepaint(2, 1);
    return kErrOk;
}

namespace {

// A reply a command sequence gives for an answer that cannot be typed: the
// pair 27, 1 stands for the "unnamed" text and 27, 2 for "no description".
void ReplaceSequenceReply(char* reply, size_t bytes) {
    int id = 0;
    // The reply must be exactly these two bytes; longer texts that begin with them stay as typed.
    if (reply[0] == 27 && reply[1] == 1 && reply[2] == 0) id = kFmtTextStyleUnnamedReply;
    else if (reply[0] == 27 && reply[1] == 2 && reply[2] == 0) id = kFmtTextNoDescription;
    if (id != 0) std::snprintf(reply, bytes, "%s", FmtText(id));
}

}  // namespace

int NamedStyleDefineCommand(int n) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    // n is checked here too, since the loop indexes the layer with n - 1 before NamedStyleDefine
    // sees it.
    if (layer == nullptr || n < 1 || n > kFmtStyleCount) return kErrFontNotSet;
    CellAddr at = CellPointerGet();
    RangeRecord cell = RangeMake(at, at);
    if (FmtRequestSelection(1, 0, FmtText(kFmtTextStyleCellPrompt), &cell) != 0) return -2;
    // A protected cell is refused only while its file's protection is on. The user has been told
    // by then, so the answer is 0.
    if (CellCheckProtected(cell.start) != kErrOk && FileProtectionOn(FileOfSheet(AddrSheet(cell.start)))) {
        ReportRefused();
        return 0;
    }
    char name[kFmtStyleNameLength + 1] = {};
    char description[kFmtStyleDescriptionLength + 1] = {};
    // Cancelling the description goes round again and reads the name afresh from the layer,
    // dropping the one just typed. Cancelling the name ends the command with nothing changed.
    for (;;) {
        std::snprintf(name, sizeof name, "%s", FmtStyleBareName(layer, n));
        if (FmtPromptText(1, kFmtStyleNameLength, FmtText(kFmtTextStyleNamePrompt), name) == nullptr) return 0;
        ReplaceSequenceReply(name, sizeof name);
        const char* current = layer->styleDescriptions[n - 1];
        std::snprintf(description, sizeof description, "%s",
                      std::strcmp(current, FmtText(kFmtTextNoDescription)) == 0 ? "" : current);
        if (FmtPromptText(1, kFmtStyleDescriptionLength, FmtText(kFmtTextStyleDescriptionPrompt), description) !=
            nullptr) {
            ReplaceSequenceReply(description, sizeof description);
            break;
        }
    }
    return NamedStyleDefine(name, description, n, cell, false);
}
