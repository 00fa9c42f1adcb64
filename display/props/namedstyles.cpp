#include "display/props/namedstyles.h"

#include <cstdio>
#include <cstring>

#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "dialogs/runtime/runtime.h"
#include "display/classic/commands.h"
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
    if (ErrCode e = FmtStyleNameCompose(n, name, field)) return e;
    if (std::strlen(description) > kFmtStyleDescriptionLength) return kErrFontNotSet;
    const CellAddr start = cell.start;
    const int sheet = AddrSheet(start);
    FmtSheetSelect(sheet);
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) {
        ReportRefused();
        return kErrFontNotSet;
    }
    AttrWord attr = plain ? 0xFF : CellAttrRawGet(start);
    const AttrWord copy = attr;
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
    if (layer->styleWords[n - 1] != attr) {
        if (ErrCode e = FmtCopyUndo(&layer->styleWords[n - 1], &attr, sizeof attr)) return e;
    }
    NamedStyleMenuTexts(0);
    WindowsRepaint(2, 1);
    return kErrOk;
}

// ---- the prompts of the classic command ----
// Until the host side's prompt routines are joined here, the command builds
// their request blocks itself: code, answer, four spare bytes, the prompt's
// far address, 1 and 0, the prompt width, then the request's own fields.
namespace {

constexpr uint16_t kRequestText = 5;
constexpr uint16_t kRequestRange = 6;
constexpr uint16_t kPromptWidth = 80;
constexpr int kBlockBytes = 40;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

// A copy of a text in a pooled block, so that it has a far address.
struct FarText {
    explicit FarText(const char* text) {
        size_t n = std::strlen(text);
        block = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
        if (block != nullptr) std::memcpy(block, text, n + 1);
    }
    ~FarText() {
        if (block != nullptr) MemFreeBlock(block);
    }
    uint32_t Far() const { return block != nullptr ? MemFarOf(block) : 0; }
    char* block = nullptr;
};

void Header(uint8_t* b, uint16_t code, const FarText& prompt) {
    std::memset(b, 0, kBlockBytes);
    Put16(b, code);
    Put32(b + 10, prompt.Far());
    b[14] = 1;
    b[15] = 0;
    Put16(b + 16, kPromptWidth);
}

// The answered text (at most max characters) into out; false when cancelled.
bool PromptText(int promptId, int max, char* out, size_t size) {
    FarText prompt(FmtText(promptId));
    FarText preset(out);
    uint8_t b[kBlockBytes];
    Header(b, kRequestText, prompt);
    Put16(b + 18, static_cast<uint16_t>(max));
    Put32(b + 20, preset.Far());   // the default the completion offers
    b[24] = 0;
    b[25] = 5;
    const uint8_t* answer = FmtHostRequest(b);
    if (answer == nullptr || Get16(answer) != 0) return false;
    const char* text = static_cast<const char*>(MemNearOf(Get32(answer + 8)));
    if (text == nullptr) text = "";
    size_t n = strnlen(text, static_cast<size_t>(max) + 1);
    // A reply longer than the field is cut to it.
    if (n > static_cast<size_t>(max)) n = static_cast<size_t>(max);
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

bool PromptCell(RangeRecord* cell) {
    FarText prompt(FmtText(kFmtTextStyleCellPrompt));
    uint8_t b[kBlockBytes];
    Header(b, kRequestRange, prompt);
    CellAddr at = CellPointerGet();
    Put16(b + 18, AddrRow(at));
    b[20] = AddrSheet(at);
    b[21] = AddrColumn(at);
    Put16(b + 22, AddrRow(at));
    b[24] = AddrSheet(at);
    b[25] = AddrColumn(at);
    b[26] = 0;
    const uint8_t* answer = FmtHostRequest(b);
    if (answer == nullptr || Get16(answer) != 0) return false;
    const uint8_t* c = answer + 12;
    *cell = RangeMake(AddrMake(c[3], Get16(c), c[2]), AddrMake(c[7], Get16(c + 4), c[6]));
    return true;
}

}  // namespace

int NamedStyleDefineCommand(int n) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || n < 1 || n > kFmtStyleCount) return kErrFontNotSet;
    RangeRecord cell;
    if (!PromptCell(&cell)) return -2;
    if (CellCheckProtected(cell.start) != kErrOk && FileProtectionOn(FileOfSheet(AddrSheet(cell.start)))) {
        ReportRefused();
        return 0;
    }
    char name[kFmtStyleNameLength + 1] = {};
    char description[kFmtStyleDescriptionLength + 1] = {};
    for (;;) {
        std::snprintf(name, sizeof name, "%s", FmtStyleBareName(layer, n));
        if (!PromptText(kFmtTextStyleNamePrompt, kFmtStyleNameLength, name, sizeof name)) return 0;
        const char* current = layer->styleDescriptions[n - 1];
        std::snprintf(description, sizeof description, "%s",
                      std::strcmp(current, FmtText(kFmtTextNoDescription)) == 0 ? "" : current);
        if (PromptText(kFmtTextStyleDescriptionPrompt, kFmtStyleDescriptionLength, description, sizeof description))
            break;
    }
    return NamedStyleDefine(name, description, n, cell, false);
}
