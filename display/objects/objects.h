// The display's side of the drawn-object lists: one list per sheet, hung
// from the sheet's layer record, with a small header that says whether the
// sheet's drawings are hidden and whether its list changed. Objects are made
// here (zero-filled, undoable), numbered here (charts from one program-wide
// serial, every other object by the first number its subtype does not use
// anywhere in the file), found and asked about here; the drawing layer owns
// what they draw.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// The fields of a drawn object that the lists use; the drawing layer keeps
// its own data behind `data`.
struct DrawObject {
    DrawObject* next = nullptr;
    uint8_t flags = 0;          // bit 7 new; 1 or 2 written by the link step
    uint8_t sheet = 0;
    uint16_t size = 0;
    uint8_t kind = 0;           // 2 shape, 4 group, 5 chart, 9, 10 range marker, 11 range frame, 12 text or picture
    uint8_t subtype = 0;
    uint8_t state = 0;          // bit 0 selected
    uint16_t number = 0;
    uint8_t defaults[6] = {};   // colours and line of a new object
    uint8_t style[30] = {};     // the drawing style
    uint8_t closed = 0;         // a group: its members are not searched
    DrawObject* members = nullptr;   // a group's member list
    // A chart's link: kind, and the chart it names (empty: none).
    uint8_t chartLinkKind = 0;
    char chartName[16] = {};
    // A range marker: the range it lies over and its owner's word.
    RangeRecord place;
    uint16_t word = 0;
    // The cell anchoring, as the companion files keep it (19 bytes): u16
    // first row, u8 first column, i16 and i16 the first corner's offsets in
    // its cell, u16 second row, u8 second column, i16 and i16 its offsets,
    // u16 width, u16 height, u8 mode (bits 0-1: 1 both corners follow the
    // cells, 2 the first only; bit 7 the anchors are stale). Its sheet is
    // `sheet`.
    uint8_t anchor[19] = {};
};
constexpr uint32_t kDrawAnchorBytes = 19;
namespace DrawAnchor {
constexpr uint32_t kFirstRow = 0;
constexpr uint32_t kFirstColumn = 2;
constexpr uint32_t kSecondRow = 7;
constexpr uint32_t kSecondColumn = 9;
constexpr uint32_t kMode = 18;
}  // namespace DrawAnchor
constexpr uint8_t kDrawAnchorBoth = 1;

constexpr uint8_t kDrawKindShape = 2;
constexpr uint8_t kDrawKindGroup = 4;
constexpr uint8_t kDrawKindChart = 5;
constexpr uint8_t kDrawKindRangeMarker = 10;
constexpr uint8_t kDrawKindRangeFrame = 11;
constexpr uint8_t kDrawKindText = 12;

constexpr uint8_t kObjHeaderHidden = 0x01;
constexpr uint8_t kObjHeaderChanged = 0x80;

struct SheetObjectHeader {
    uint8_t sheet = 0;
    DrawObject* first = nullptr;
    uint8_t flags = 0;   // bit 0 drawings hidden, bit 7 list changed
};

// The header of the sheet's list; null for a sheet outside 0-255 or one
// without a layer record.
SheetObjectHeader* SheetObjectList(int sheet);
// A new empty header for the sheet; null when memory is exhausted.
SheetObjectHeader* SheetObjectHeaderNew(int sheet);
// The header and every object in its list.
void SheetObjectHeaderFree(SheetObjectHeader* header);

// A new zero-filled object of the given size with the defaults of a new
// object; null (and 9218 posted for the panel) when memory is exhausted.
// The object is not in any list yet.
DrawObject* DrawObjectNew(uint16_t size);
void DrawObjectFree(DrawObject* object);
// Gives the object the current format-layer sheet and the subtype, and
// numbers it (flags bit 1: the drawing layer numbers it instead); its
// number.
int DrawObjectLink(DrawObject* object, uint8_t subtype, uint8_t flags);
// ORs the state bits in and puts the object at the end of the current
// format-layer sheet's list; 9218 when the sheet has no list.
ErrCode DrawObjectInsert(DrawObject* object, uint8_t state);
// Its new number, also stored in it.
int DrawObjectNewNumber(DrawObject* object);
// 1 when the object, or a member of an open group, has that subtype and
// number.
int DrawObjectMatches(const DrawObject* object, uint8_t subtype, uint16_t number);
// The object of kind 9 or 10 carrying that number in any sheet's list.
DrawObject* DrawObjectFind(uint8_t kind, uint16_t number);

// A range marker (kind 10, subtype 15) over the range, on the list of the
// range's sheet, numbered from the serial and remembered as the current
// marker; with the clear flag its state bit 0 is set. Not recorded for
// undo. Its number, 0 when the sheet has no list or memory fails.
int RangeMarkerCreate(const RangeRecord& range, uint16_t word, bool clear);
// Removes the marker of that number from its list: 0, or -1 when no
// kind-10 object has it.
int RangeMarkerDelete(uint16_t number);
DrawObject* RangeMarkerCurrent();
// Takes the object out of the list's top level and frees it: 0, or -1 (and
// nothing touched) when the object is not in that list.
int DrawObjDelete(SheetObjectHeader* header, const void* object);
// Takes the object out of the list's top level without freeing it (it is no
// longer the current range marker); its place in the list (0 first), or -1
// when it is not there.
int DrawObjectUnlink(SheetObjectHeader* header, DrawObject* object);
// Puts an object taken out back at that place (at the end when the list is
// shorter now).
void DrawObjectRelink(SheetObjectHeader* header, DrawObject* object, int place);
// Whether the object is in the list, at its top level or in a group.
bool DrawObjectInList(const SheetObjectHeader* header, const DrawObject* object);
// Whether the header is one of the sheets' lists now.
bool SheetObjectListIsLive(const SheetObjectHeader* header);
// The cells the object covers, from its anchoring: the first cell, and for
// an object whose corners both follow the cells the second corner's cell
// (the one before it where the corner lies on its edge), never before the
// first; both sheets are the object's.
RangeRect DrawObjectCellRange(const DrawObject* object);

// The program-wide serial that numbers charts and range markers.
uint16_t DrawObjectSerial();
void DrawObjectSerialSet(uint16_t value);

// Which selected object a sheet has: 0 none (or the sheet's file locked,
// the sheet hidden), 2 two or more, else by the one selected object's kind.
int SheetSelectedObjectKind(int sheet);
// Whether a chart of that name exists, and whether it is of the special
// kind; the charts install them (none: no chart exists).
struct ObjectChartHooks {
    bool (*exists)(const char* name) = nullptr;
    bool (*special)(const char* name) = nullptr;
    bool (*sheetHidden)(int sheet) = nullptr;
};
void ObjectChartHooksSet(const ObjectChartHooks& hooks);

// Sets the header's changed bit; flags bit 0 also marks the whole sheet
// changed.
void SheetObjectsChanged(SheetObjectHeader* header, uint8_t flags);
// Marks the sheets of the range changed for the repaint.
void RangeMarkChanged(const RangeRect& range);
// Extends the range's end column, row and sheet over the objects of the
// cell's sheet (mode 0) or of every sheet of the current file (mode 10);
// a sheet whose drawings are hidden adds nothing. Other modes answer
// mode - 10, else 0.
int RangeExtendByObjects(CellAddr cell, RangeRecord* range, int mode);
// 1 for the current range marker.
int DrawObjectIsActive(const DrawObject* object);
// Shows (false) or hides (true) the drawings of every sheet of the current
// file; answers !hide.
int DrawingsShowToggle(bool hide);

// A graphic's source name "<<file>>rest": the file name between the marks.
// False, and nothing written, when the name does not begin with "<<" or
// has no ">>" after it.
bool ObjectSourceFilePrefix(const char* source, char* out, int size);

// The pending update rectangles of the drawing layer.
struct DrawUpdateRect {
    int16_t left = -1;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};
bool DrawUpdateRectIsEmpty(const DrawUpdateRect& r);
void DrawUpdateRectsSet(const DrawUpdateRect& first, const DrawUpdateRect& second);
DrawUpdateRect DrawUpdateRectUnion();
// Tracking mode 8, both pending rectangles and their union empty; -1.
int DrawTrackReset();
uint8_t DrawTrackMode();
