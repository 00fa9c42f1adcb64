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

// A drawn object's own transform: a 2 x 2 matrix and a translation in
// signed 16.16, four bytes the device keeps with it, and the class word
// (high byte 5 the identity, 6 any other matrix; low byte the device's
// orientation code). A new object's is all zero with a = d = 1.0.
struct DrawTransform {
    int32_t a = 0x10000, b = 0, c = 0, d = 0x10000, e = 0, f = 0;
    uint8_t spare[4] = {};
    uint16_t classWord = 0;
};
bool DrawTransformIsIdentity(const DrawTransform& t);

// The program's side of an add-in object's callback: the add-in is told of
// activation, moves and deletion through it (null: none).
using DrawAddinCallback = int (*)(struct DrawObject* object, int message, uint32_t value);

// One object drawn on a sheet. It lives only in memory, so its fields are
// named; its byte form (record.h) keeps the layout of the companion files,
// whose offsets are noted on each field. The fields from `anchor` to the
// end of `transform` are the unit that undo journals before a change of
// position, transform or attributes (DrawObjJournal): they hold no
// pointer. Each kind uses the fields of its section below and leaves the
// others zero.
struct DrawObject {
    DrawObject* next = nullptr;   // +0 the next object of the sheet's list or of a group
    // ---- the undo unit ----
    // +4 the cell anchoring (19 bytes): u16 first row, u8 first column, i16
    // and i16 the first corner's offsets in its cell, u16 second row, u8
    // second column, i16 and i16 its offsets, u16 width, u16 height, u8
    // mode (bits 0-1: 1 both corners follow the cells, 2 the first only;
    // bit 7 the anchors are stale). Its sheet (+23) is `sheet`.
    uint8_t anchor[19] = {};
    uint8_t sheet = 0;
    int16_t layerBox[4] = {};     // +24 least x, least y, greatest x, greatest y (layer pixels)
    uint16_t size = 0;            // +32 the record's size in bytes
    uint8_t handleStyle = 0;      // +34 selection-handle style shown (0 none)
    uint16_t linkId = 0;          // +35
    uint8_t linkKind = 0;         // +37
    uint8_t kind = 0;             // +38
    uint8_t subtype = 0;          // +39 (low 7 bits; bit 7 marks an OLE 2 object of kind 12)
    uint8_t state = 0;            // +40 bit 0 selected, 1 clicked again, 2 deleting, 3 locked, 5, 6, 7
    uint16_t number = 0;          // +41
    uint8_t lineColour = 255;     // +43
    uint8_t lineStyle = 1;        // +44
    uint8_t lineWidth = 0;        // +45
    uint8_t fillColour = 255;     // +46
    uint8_t fillBackground = 15;  // +47
    uint8_t fillPattern = 2;      // +48
    uint8_t frameColour = 255;    // +49
    uint8_t frameStyle = 0;       // +50
    DrawTransform transform;      // +51 (30 bytes)
    // ---- end of the undo unit ----

    // Kind 2, a shape (85 + 4n bytes): +81 u16 point count, +83 shape
    // flags (bits 0-1 arrowheads at the first and last point, bit 2
    // closed, bit 3 an arc), +84 curve index (0 straight, 1 rounded, 2
    // elliptic), +85 the points (x, y pairs in object space).
    uint16_t pointCount = 0;
    uint8_t shapeFlags = 0;
    uint8_t curve = 0;
    int16_t* points = nullptr;    // 2 x pointCount values, owned (malloc)

    // Kinds 4, 5, 9, 10, 11, 12: +81 the box in object space (x, y,
    // width, height).
    int16_t box[4] = {};

    // Kind 4, a group (92): +89 group id, +91 closed (kept out of font
    // marking and name search). Its members are chained through their own
    // next pointers.
    uint16_t groupId = 0;
    uint8_t closed = 0;
    DrawObject* members = nullptr;

    // Kind 5, a chart or graphic (97): +89 the formatting module's graphic
    // (an FmtGraphic), +93 the object's layer context while it is edited
    // in place (a malloc block of the drawing layer, freed with the
    // object). The display keeps the graphic's type and its chart's name
    // beside them for the questions it answers itself.
    void* graphic = nullptr;
    void* layerContext = nullptr;
    uint8_t chartLinkKind = 0;
    char chartName[16] = {};

    // Kind 9, an add-in object (124): +89 handle outset, +90 two bytes of
    // the add-in, +92 a text of up to 20 bytes, +112 serial id (`serialId`),
    // +114 flags (bit 0 selectable by name, 1 movable, 2 resizable), +116 a
    // value of the add-in, +120 its callback.
    uint8_t handleOutset = 0;
    uint8_t addinBytes[2] = {};
    char addinText[21] = {};     // always terminated here
    uint16_t addinFlags = 0;
    uint32_t addinValue = 0;
    DrawAddinCallback callback = nullptr;

    // Serial id of kinds 9 (+112) and 10 (+94).
    uint16_t serialId = 0;

    // Kind 10, text objects (106): subtype 13 button, 14 text block, 15
    // window object. +89 font id, +91 the button's style, +92 a flag (text
    // blocks and buttons: lay the text out again; window objects: shown),
    // +96 window handle (window objects), +98 the text (a TmbcsString,
    // null when none; owned), +102 a button's macro block (NUL-separated
    // lines; owned) with its length.
    uint16_t fontId = 0;
    uint8_t buttonStyle = 0;
    uint8_t relayout = 0;
    uint8_t textSpare = 0;        // +93
    uint16_t window = 0;
    char* text = nullptr;
    char* macro = nullptr;
    uint16_t macroLength = 0;
    uint8_t macroFlag = 0;

    // Kind 12, pictures and embedded objects (109): +89 the data record,
    // +93 a 16-byte name.
    void* data = nullptr;
    char name[17] = {};          // always terminated here

    // Kinds without a layout of their own (3, 6, 7, 8): their bytes from
    // +81 on, kept as read (owned).
    uint8_t* tail = nullptr;

    // A range marker: the range it lies over and its owner's word.
    RangeRecord place;
    uint16_t word = 0;
};
// The undo unit: from `anchor` to the end of `transform`.
uint8_t* DrawObjUndoUnit(DrawObject* object);
uint32_t DrawObjUndoUnitBytes();
// Journals the undo unit before a change of position, transform or
// attributes.
ErrCode DrawObjJournal(DrawObject* object);
// Replaces a shape's points (n pairs), keeping its size word in step; 9218
// (and nothing changed) when memory is exhausted.
ErrCode DrawShapeSetPoints(DrawObject* object, uint16_t n, const int16_t* xy);
// Replaces a text object's text (null: none) or a button's macro block;
// 9218 (and nothing changed) when memory is exhausted.
ErrCode DrawObjSetText(DrawObject* object, const char* text);
ErrCode DrawObjSetMacro(DrawObject* object, const char* macro, uint16_t length);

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
constexpr uint8_t kDrawKindAddin = 9;
constexpr uint8_t kDrawKindTextObject = 10;
constexpr uint8_t kDrawKindRangeMarker = 10;
constexpr uint8_t kDrawKindRangeFrame = 11;
constexpr uint8_t kDrawKindPicture = 12;
constexpr uint8_t kDrawKindText = 12;

constexpr uint8_t kObjHeaderHidden = 0x01;
constexpr uint8_t kObjHeaderChanged = 0x80;

constexpr uint8_t kObjHeaderNoneSelected = 0x20;
constexpr uint8_t kObjHeaderReplaced = 0x40;

// The per-sheet list record (the drawing layer's `DrawLayerRecord`).
struct SheetObjectHeader {
    uint8_t sheet = 0;
    DrawObject* first = nullptr;
    // bit 0 drawings hidden, 5 the last selection check found nothing
    // selected, 6 objects were re-placed and the layer must be redrawn,
    // 7 list changed (a refresh was asked for)
    uint8_t flags = 0;
};
using DrawLayerRecord = SheetObjectHeader;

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
// ORs the state bits in and links the object into the current format-layer
// sheet's list where its kind belongs: a range frame after the leading
// range frames, an add-in object after the leading range frames and add-in
// objects, anything else at the end (on top); 9218 when the sheet has no
// list.
ErrCode DrawObjectInsert(DrawObject* object, uint8_t state);
// Where an object of that kind is linked into the list.
DrawObject** DrawListInsertPoint(SheetObjectHeader* header, uint8_t kind);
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
