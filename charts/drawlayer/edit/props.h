// The properties of the selected drawn objects, as the drawing-object
// editor asks for them: group 400 the text font, 401 line, fill and frame,
// 402 the anchoring, 403 a button's label and macro. A get answers the
// value only when every selected object that has the property agrees; a
// set writes the prepared value to every selected object that has it and
// skips the others. The capability words say which object has what, and
// the editor enables its commands and pages from them.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "display/objects/objects.h"

namespace ObjCap {
constexpr uint32_t kLine = 0x001;
constexpr uint32_t kLineEnds = 0x002;
constexpr uint32_t kFill = 0x004;
constexpr uint32_t kFrame = 0x008;
constexpr uint32_t kFont = 0x010;
constexpr uint32_t kTextLayout = 0x040;
constexpr uint32_t kMacro = 0x080;
constexpr uint32_t kEmbedded = 0x100;
constexpr uint32_t kEditInPlace = 0x200;
constexpr uint32_t kEmbeddedUnlocked = 0x400;
}  // namespace ObjCap

// Command-state bits of the selection (high word with flag 1).
namespace SelState {
constexpr uint32_t kGroupable = 0x0004;
constexpr uint32_t kLocked = 0x4000;
constexpr uint32_t kGroup = 0x8000;
}  // namespace SelState

namespace PropGroup {
constexpr uint16_t kFont = 400;
constexpr uint16_t kAttributes = 401;
constexpr uint16_t kAnchoring = 402;
constexpr uint16_t kButton = 403;
}  // namespace PropGroup

constexpr int kFontDescBytes = 49;
constexpr int kAttrItems = 10;

// What a set writes, prepared by the caller (the property requests), and
// what a get answers.
struct PropValues {
    uint8_t fontMask[kFontDescBytes] = {};
    uint8_t fontValue[kFontDescBytes] = {};
    uint8_t attrMask[kAttrItems] = {};      // nonzero: item n is written
    uint8_t attrValue[kAttrItems] = {};     // items 0-7 the attribute bytes, 8 the line ends
    uint8_t anchoring = 0;                  // index in the anchoring-mode table
    int16_t buttonStyle = -1;               // -1 leaves it
    const char* label = nullptr;            // null leaves it
    const char* macro = nullptr;
    uint16_t macroLength = 0;
};
PropValues& PropValuesGet();

// ObjCaps: flag 2 the low word, flag 1 the command-state word (high word).
uint32_t ObjCaps(const DrawObject* obj, int flags);
uint32_t SelectionCaps(int flags);

// The common value of group (high word) and item (low word): 0 with it in
// PropCommon (texts in PropCommonText, group 401 in PropAttrCommon), -1
// when the selected objects differ.
int PropGetCommon(uint32_t groupItem);
int16_t PropCommon();
const char* PropCommonText();
const uint8_t* PropAttrCommon();   // 10 bytes, 0xFF where unset
// Writes the prepared values of the group into every selected object that
// has the property. flags bit 0: mark the area before and run the layer's
// after-edit step; bit 1: tell add-in owners (notification 4).
ErrCode PropSetSelection(uint16_t group, int flags);

DrawObject* DrawObjFindByNameIn(const char* name, SheetObjectHeader* list, bool descend, bool wantGroup);
DrawObject* DrawObjFindByLink(SheetObjectHeader* list, uint16_t linkId, uint8_t linkKind, bool all);
void RangeRectUnion(RangeRect* a, const RangeRect& b);
// The cell range of obj, of range, or of the whole selection when both are
// null, posted to data exchange as a change notice of kind 5; 0 when one
// was found.
int LayerSelectionRange(int event, const DrawObject* obj, const RangeRect* range);
void SelectionRangeOrPointer(RangeRect* out);
void SelectionRangeSet(const RangeRect* range);
// Marks in the format layer's font table every font a text object of the
// list (groups too) uses; 1 when any was marked. Saving and the charts on
// sheets both use this one routine.
int LayerFontsMarkUsed(SheetObjectHeader* list);
// The same over the lists of sheets first..last (a file being saved).
int LayerFontsMarkUsedSheets(int firstSheet, int lastSheet);
