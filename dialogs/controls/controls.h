// The toolkit's control classes: edit, list box (with its item buffers),
// push, check and radio buttons, group box, combo box, check box and the
// static and preview controls. Each is a class procedure plugged into its
// slot of the class table; each keeps its own model of what it shows (the
// edit its two texts, the list its items) so dialog code can fill and query
// a control before its window exists, and treats the platform control
// underneath as a view that it keeps in step.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

// Class slots of the controls.
enum : uint16_t {
    kSlotStatic = 11,
    kSlotEdit = 12,
    kSlotPushButton = 13,
    kSlotCheckButton = 14,
    kSlotCheckBox = 15,
    kSlotList = 16,
    kSlotCombo = 17,
    kSlotNameList = 24,
    kSlotNameEdit = 27,
    kSlotGroupBox = 32,
    kSlotRangeEdit = 50,
    kSlotStaticAlt = 52,
    kSlotSortKeys = 75,
};

// Control-object fields the controls add to the core's: the offset of the
// object's link words (a u16 array in the definition) and, for the static
// controls, of their partner list.
enum : uint16_t {
    kObjFontWord = 48,
    kObjLinks = 52,
    kObjPartners = 54,
};

// Results the controls answer besides the core's.
constexpr int16_t kCtlNoObject = -10;      // 65526: no linked object / no dialog item
constexpr int16_t kCtlTooLong = -23;       // 65513: the text would pass the limit
constexpr int16_t kCtlConvert = -21;       // 65515: the text cannot be converted

// Plugs every control class procedure into its slot (toolkit start-up).
void DlgControlsInstall();

int16_t EditClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t ListClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t ComboClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t PushButtonProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t CheckButtonProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t CheckClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t GroupBoxProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t StaticClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// The range-entry edit (rangeedit.cpp says how it points); every message
// it does not take goes to the edit.
int16_t RangeEditClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// True while the field points in the sheet.
bool RangeEditPointing(DlgFar object);
// Messages the range field takes besides the edit's.
enum : uint16_t {
    kRangeEditGiveArgument = 2115,     // the selected argument into the caller's text pair (l)
    kRangeEditReplaceArgument = 2116,  // the selection replaced by the text pair (l)
    kRangeEditFocusArrived = 2117,
    kRangeEditPointFrom = 2144,        // w1:w2 nonzero in a list: ';' typed; else pointing
    kRangeEditStateSet = 2146,         // w1:w2 nonzero pointing, 0 typing
    kRangeEditSelectCommit = 2151,
    kRangeEditTakeListItem = 2157,
    kRangeEditFileOfRange = 2172,      // the file through l; 1, or 0 when unknown
};
// What the range field asks above the toolkit: a property's text (the
// code's high word the category, its low word the property; internal set),
// 0 when read; and the draw layer's pointing (begin 1, end 0).
struct RangeEditServices {
    int16_t (*propertyText)(uint32_t code, char* out, uint16_t size) = nullptr;
    int (*drawLayerPoint)(int begin) = nullptr;
};
void RangeEditServicesSet(const RangeEditServices& services);
const RangeEditServices& RangeEditServicesGet();
// Whether some field points now, so that the sheet takes the mouse for it.
bool RangeEditMousePoints();
// The sheet moved the cell pointer with the mouse while a field points: a
// press anchors the range at the pointer; the field's text follows.
void RangeEditMousePointed(bool pressed);

// The name list of the pages that offer names for choice (range names,
// macro names, database names): Enter and a double-click choose, a file
// entry opens that file's names, and the choice fills the partner edits.
int16_t NameListClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// The item record's kind of a file entry (the names of another open file).
constexpr uint16_t kNameListFileEntry = 512;
// An item's record as the page's bindings keep it (internal set).
struct NameListItem {
    uint16_t kind = 0;
    char name[514] = {};
    char prefix[160] = {};   // the file of a range in another file
    char range[160] = {};
};
// The bindings' side: an item's record read with a property (0: the
// binding's own), 0 or an error; a file entry opened into the list.
struct NameListServices {
    int16_t (*itemRecord)(DlgFar list, uint16_t index, uint16_t property, NameListItem* out) = nullptr;
    int16_t (*openEntry)(DlgFar list, uint16_t index) = nullptr;
};
void NameListServicesSet(const NameListServices& services);
const NameListServices& NameListServicesGet();

// The two jump actions of a page's logic: class 0 goes on at an offset of
// another definition of the current module, class 10 at an offset of its
// own definition. A target outside its definition is reported.
enum : uint16_t { kSlotJumpAction = 0, kSlotLocalJumpAction = 10 };
int16_t JumpActionProc(DlgFar action, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t LocalJumpActionProc(DlgFar action, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// The answer of a jump whose target lies outside its definition.
constexpr int16_t kJumpOutside = -27;

// ---- Edit --------------------------------------------------------------------

// The edit's model. The Windows-set text is the one the user sees and the
// one the limit counts; the internal-set text is kept equal to it.
struct DlgEditRecord {
    uint16_t limit = 512;
    uint16_t limitBytes = 1537;
    uint16_t hostCapacity = 0;
    uint16_t hostLength = 0;
    uint16_t anchor = 0;
    uint16_t caret = 0;
    char* host = nullptr;             // toolkit block, hostCapacity + 1 bytes
    uint8_t mode = 1;                 // bit 7: overtype
    uint8_t savedCursor = 255;
    char* text = nullptr;             // toolkit block, textCapacity + 1 bytes
    uint16_t textCapacity = 0;
    uint16_t textLength = 0;
    int16_t step = 1;
    int16_t minimum = 1;
    int16_t maximum = 32767;
    uint16_t buttonsShown = 1;
    uint16_t buttonCount = 0;
    uint16_t buttons[2] = {};
};
DlgEditRecord* EditRecordOf(DlgFar object);
// Text pair of messages 2080-2083: {far Windows text, u16 length, far
// internal text, u16 length} as bytes (12 bytes), a zero length = measure.
constexpr uint16_t kTextPairSize = 12;
// The buttons an edit carries at its right end. A press reaches the edit's
// window as kEditButtonPressed: wParam the spin half (1 upper, 2 lower) or
// kEditDropButtonId, lParam the half's key code (Up or Down) or 0.
enum : uint16_t { kEditButtonSelect = 2, kEditButtonSpin = 3, kEditButtonDrop = 4 };
constexpr uint16_t kEditDropButtonId = 292;
// What a range field's select button reports: its picture's id.
constexpr uint16_t kEditSelectButtonId = 283;
constexpr UINT kEditButtonPressed = 2108;
// Makes a hidden button of the kind as a sibling of the edit window, with
// control id `id`; 0 when it cannot be made.
HWND EditButtonCreate(HWND edit, uint16_t kind, uint16_t id);
// Whole-number parse of a spinner text: blanks, an optional minus, digits.
bool EditParseInt(const char* text, int32_t* value);
// The spinner's next value, or false when the step is refused.
bool EditSpinValue(int32_t value, int32_t step, int32_t minimum, int32_t maximum, bool up, int32_t* result);

// ---- Item buffers ------------------------------------------------------------

// One block: a 50-byte header, then items of (payload + 10) bytes. Texts are
// copied into a text block that the buffer owns (flag 0x4) or held as far
// pointers owned by the caller.
constexpr uint16_t kItemsHeader = 50;
enum : uint32_t {
    kItemsStatic = 0x1,
    kItemsBorrowed = 0x2,
    kItemsOwnTexts = 0x4,
    kItemsUnsorted = 0x8,
};
int16_t DlgItemsCreate(uint8_t** buffer, uint16_t payload, bool ownTexts);
int16_t DlgItemsAppend(uint8_t** buffer, uint32_t text, uint16_t* count, bool sorted);
int16_t DlgItemsInsert(uint8_t** buffer, uint16_t index, uint32_t text, uint16_t* count, bool sorted);
uint16_t DlgItemsDelete(uint8_t* buffer, uint16_t index);
void DlgItemsRelease(uint8_t** buffer, bool keep);
bool DlgItemsFind(const uint8_t* buffer, int16_t start, const char* key, int16_t* index, bool prefix);
int16_t DlgItemsGetText(const uint8_t* buffer, uint16_t index, char* out, uint16_t size);
const char* DlgItemsText(const uint8_t* buffer, uint16_t index);
// The item's text word as stored: the 32-bit value of a list without texts.
uint32_t DlgItemsValue(const uint8_t* buffer, uint16_t index);
uint32_t DlgItemsGetData(const uint8_t* buffer, uint16_t index);
void DlgItemsSetData(uint8_t* buffer, uint16_t index, uint32_t value);
uint16_t DlgItemsCount(const uint8_t* buffer);
void DlgItemsSort(uint8_t* buffer, int16_t* current);
bool DlgItemsIsSelected(const uint8_t* buffer, uint16_t index);
void DlgItemsSetSelected(uint8_t* buffer, int16_t index, bool on);
uint16_t DlgItemsSelectedList(const uint8_t* buffer, uint16_t capacity, int16_t* out);

// The list's model (the control data of list and combo objects).
struct DlgListRecord {
    uint8_t* items = nullptr;
    int16_t clickSelection = -1;
    int16_t current = -1;
    uint16_t top = 0;
    uint16_t visibleRows = 8;
    uint16_t count = 0;
    uint16_t selectedCount = 0;
    uint16_t lastMouse = 0;
    uint16_t update = 0;              // 0x1 reload all, 0x2 add marked items
    char* work = nullptr;             // 514 bytes
    uint16_t flags = 0x8;             // 0x1 sorted, 0x2 owner-drawn, 0x4 stale, 0x8 never filled, 0x10 Windows set
    uint16_t filled = 0;
    uint16_t mode = 0x1;              // 0x1 texts, 0x4 multiple, 0x8 extended, 0x10 chosen by mouse
    // Combo part.
    DlgFar valueObject = 0;
    uint16_t editWindow = 0;
    uint16_t value = 0;
};
DlgListRecord* ListRecordOf(DlgFar object);

// ---- Owner-drawn items -------------------------------------------------------

// Painter kinds of owner-drawn lists (the top byte of the list's flag word).
// A colour item's data is 0x00BBGGRR; a non-zero top byte makes it a pattern
// swatch with hatch style (top byte - 1). Line items hold the pen style or
// width, underline items the number of lines.
enum : uint8_t {
    kPaintUnderline = 0x09,
    kPaintLineStyle = 0x0C,
    kPaintLineWidth = 0x0D,
    kPaintLineStyleAlt = 0x0E,
    kPaintColour = 0x20,
    kPaintDirection = 0x30,
    kPaintFace = 0x40,
    kPaintText = 0x50,
};
// The item height of a painter kind: the dialog font's line, three for
// directions.
int OdItemHeight(uint8_t kind);
// Makes a kind's height the one a list measured before it is bound gets.
void OdItemHeightChoose(uint8_t kind);
// WM_MEASUREITEM (list may be 0: not bound yet) or WM_DRAWITEM for the list
// object; record is the platform's measure or draw record. Answers 1.
int16_t OdItemPaint(DlgFar list, UINT message, LPARAM record);

// ---- Sort key list -----------------------------------------------------------

// The list of a sort's keys (sortkeys.cpp says how its items and partners go).
// Behaviour flag 0x100: the worksheet's sort, whose items carry payloads.
int16_t SortKeyListProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
enum : uint16_t {
    kSortKeyPayloadGet = 2142,   // item w2's payload into l
    kSortKeyPayloadSet = 2143,   // item w2's payload from l
    kSortKeyOperation = 2160,    // w2: 1 show, 2 store unless focused, 3 append new, 4 insert, 5 delete
    kSortKeyQuery = 2161,        // w1:w2 select the last; else 1 when the new-key line is current
};
// What the key list asks above the toolkit while a macro is paused on the
// sort: the command the paused macro waits on (0 none), and a property's
// value as a number (0 when read).
struct SortKeyServices {
    uint16_t (*pausedCommand)() = nullptr;
    int16_t (*propertyNumber)(uint16_t property, uint16_t category, int32_t* value) = nullptr;
};
void SortKeyServicesSet(const SortKeyServices& services);
const SortKeyServices& SortKeyServicesGet();
// The sort key command a paused macro may wait on, and the property that
// then names the key to make current.
constexpr uint16_t kSortKeyCommand = 3992;
constexpr uint16_t kSortKeyPausedProperty = 4918;
constexpr uint16_t kSortKeyPausedCategory = 0x6000;
// The behaviour flag of the query sort (field names from a combo box).
constexpr uint32_t kSortKeyQueryMode = 0x200;
// The answer of a key whose range cannot be read.
constexpr int16_t kSortKeyBadRange = 9323;
constexpr uint16_t kSortKeyPayload = 14;
// The direction words and the new-key line (resource texts).
constexpr uint16_t kSortKeyDescendingText = 7280;
constexpr uint16_t kSortKeyAscendingText = 7281;
constexpr uint16_t kSortKeyNewLineText = 7535;
// Item index's text: index + 1, the range (internal set) and the direction
// word in the Windows set, tab-separated, into a 593-byte buffer.
int16_t SortKeyItemBuild(uint16_t index, const char* rangeText, uint16_t direction, char* out);
// An item's number (16 bytes), range (513, Windows set) and whether its
// direction is the descending word. 0, or -1 when there is no such item.
int16_t SortKeyItemParse(DlgFar list, uint16_t index, char* number, char* range, int* descending);
// The same from an item's text (Windows set). *direction: 1 descending, 0
// ascending, -1 when the item has no direction word (the new-key line).
void SortKeyItemSplit(const char* item, char* number, char* range, int* direction);

// Asked of the page's siblings when the page is accepted (the accept
// button's click, Enter in a file page's fields).
constexpr uint16_t kCtlMsgAccept = 2065;

// ---- Printer list and accept button ------------------------------------------

// The printer set-up page's list of printers and its OK button
// (printers.cpp): OK makes every control take its entry, so that the list
// makes its printer current before the page's own OK logic runs.
enum : uint16_t { kSlotAcceptButton = 45, kSlotPrinterList = 67 };
enum : uint16_t {
    kPrinterListSetup = 2114,    // the driver's own set-up for the current printer
    kPrinterListCancel = 2120,   // the printer current before the page again
};
int16_t PrinterListClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t AcceptButtonClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// The print layer's side: make the named printer current (nonzero: done),
// put back the printer current before the page, run the driver's own
// set-up dialog for a printer over the owner window. Unset: nothing done.
struct PrinterListServices {
    int (*select)(const char* name) = nullptr;
    int (*selectSaved)() = nullptr;
    int (*driverSetup)(const char* name, HWND owner) = nullptr;
};
void PrinterListServicesSet(const PrinterListServices& services);
const PrinterListServices& PrinterListServicesGet();
// A printer name is read from the list within this many bytes.
constexpr uint16_t kPrinterNameBytes = 256;

// ---- File selection ------------------------------------------------------------

// A file page made of toolkit controls (filesel.cpp): the name edit, the
// file and directory lists, the drive combo and the information line find
// each other through class-wide slots each fills as it is created.
enum : uint16_t {
    kSlotFileNameEdit = 18,
    kSlotDirList = 19,
    kSlotDriveCombo = 20,
    kSlotFileList = 21,
    kSlotDirLabel = 44,
    kSlotEditAlias = 51,
    kSlotAcceptRadio = 71,
    kSlotAcceptEdit = 73,
};
enum : uint16_t {
    kFileSelDrive = 2051,       // l: a drive or directory, the lists go there
    kFileSelDirectory = 2052,   // l: a name of the directory list
    kFileSelPath = 2053,        // l: the path the control shows or lists
    kFileSelChosen = 2054,      // l: the file name taken; the page is accepted
    kFileSelLabel = 2063,       // l: the information line's text
    kFileSelInfo = 2064,        // w2: the file list's item whose information shows
};
int16_t FileNameEditProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DirListProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DriveComboProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t FileListProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DirLabelProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t AcceptRadioProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t AcceptEditProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// What the page's state says now (Windows set): the current path and the
// pattern. For the page's logic and for tests.
const char* FileSelectPath();
const char* FileSelectPattern();
// The program's side: a file type's extension (a property of the file
// types, lowered by the caller), and the date and time of a file as the
// program writes them. Unset: no extension; DD.MM.YY and HH:MM.
struct FileSelectServices {
    int16_t (*typeExtension)(uint16_t property, char* out, uint16_t size) = nullptr;
    void (*dateTimeText)(uint16_t dosDate, uint16_t dosTime, char* out, uint16_t size) = nullptr;
};
void FileSelectServicesSet(const FileSelectServices& services);
const FileSelectServices& FileSelectServicesGet();
// What a typed text names (Windows set): 0 a plain file, 3 a pattern or a
// directory (the pattern then appended when the text ends in "\"); *path
// receives the whole path.
int16_t FileSelectResolve(const char* text, char* path, uint16_t size);

// ---- Data parse --------------------------------------------------------------

// The parse page's format line, its sample lines and the scroll bar that
// moves both sideways (parse.cpp).
enum : uint16_t { kSlotParseLine = 58, kSlotParseSamples = 59, kSlotScrollValue = 60 };
enum : uint16_t {
    kScrollPosition = 2100,      // w2 the position, l the scroll bar object (2101 vertical)
    kScrollPositionV = 2101,
    kScrollRange = 2102,         // w1 maximum, w2 minimum (2103 vertical)
    kScrollRangeV = 2103,
    kScrollPage = 2104,          // w2 the page step (2105 vertical)
    kScrollPageV = 2105,
    kParseSamplesLoad = 2106,
    kParseLineCreate = 2107,
};
int16_t ParseLineClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t ParseSampleClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t ScrollValueClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// Texts of the page are read within this many bytes.
constexpr uint16_t kParseTextBytes = 513;
// The model's side. column: the input text as a reference relative to the
// current sheet: 0 with its first cell and last row, 9323 when it does not
// read, 9313 when it must be read through a value list. entryText: a
// cell's entry text (internal set, "" when empty). startsValue: whether a
// text begins a value. lineForCell: a format line for the cell. run: the
// parse of the input column by the format line into the output range.
struct ParseServices {
    int16_t (*column)(const char* text, uint32_t* first, uint16_t* lastRow) = nullptr;
    void (*entryText)(uint32_t cell, char* out, uint16_t size) = nullptr;
    bool (*startsValue)(const char* text) = nullptr;
    int16_t (*lineForCell)(uint32_t cell, char* out, uint16_t size) = nullptr;
    int16_t (*run)(const char* format, const char* input, const char* output) = nullptr;
};
void ParseServicesSet(const ParseServices& services);
const ParseServices& ParseServicesGet();
constexpr int16_t kParseBadColumn = 9323;
constexpr int16_t kParseListColumn = 9313;
// The parse command's part: the three fields' texts, then the parse. 1
// when it ran, 0 after making its error the current one.
int16_t ParseDialogRun(DlgFar formatLine, DlgFar input, DlgFar output);
// Whether an entry text is a format line: "|" not followed by a second
// bar nor by two colons.
bool ParseIsFormatLine(const char* text);

// ---- Links -------------------------------------------------------------------

// The link list of "Koplinger" and the link edit of "Lag kopling" and
// "Rediger kopling" (links.cpp).
enum : uint16_t { kSlotLinkList = 69, kSlotLinkEdit = 70 };
// A link as the link layer describes it (internal set). The lists are
// zero-separated texts ended by an empty one; topics holds one such list
// per application, in the order of applications.
struct LinkInfo {
    char name[100] = {};
    char range[209] = {};
    char application[80] = {};
    char topic[256] = {};
    char item[256] = {};
    char format[80] = {};
    char update[40] = {};
    char status[40] = {};
    bool manual = false;
    const char* applications = nullptr;
    const char* formats = nullptr;
    const char* const* topics = nullptr;
};
// Kinds of reading a link: an existing one for editing, one for a new
// link, none chosen.
enum : uint16_t { kLinkReadEdit = 4, kLinkReadNew = 64, kLinkReadNone = 16 };
// The link layer's side: link `index` of the current file (0, or an error
// when there is none), whether a link of that name is in the file (0 found,
// else 9561), whether its target may be written, and whether a format is a
// picture's. Unset: the file has no links.
struct LinkServices {
    int16_t (*read)(int16_t index, uint16_t kind, LinkInfo* out) = nullptr;
    int16_t (*find)(const char* name) = nullptr;
    bool (*targetWritable)(const char* name) = nullptr;
    bool (*isPicture)(const char* format) = nullptr;
};
void LinkServicesSet(const LinkServices& services);
const LinkServices& LinkServicesGet();
constexpr int16_t kLinkNotFound = 9561;
// The status word of an inactive link (a resource text).
constexpr uint16_t kLinkInactiveText = 9986;
int16_t LinkListClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t LinkEditClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// Adds each text of a zero-separated list ended by an empty text to a list
// or combo object and makes the first current.
int16_t ListFillMulti(const char* texts, DlgFar list);

// ---- Connections ---------------------------------------------------------------

// The connection edit, its list and the credential fields of the external
// data dialogs (connect.cpp).
enum : uint16_t { kSlotConnEdit = 33, kSlotConnList = 34, kSlotCredEdit = 35 };
enum : uint16_t {
    kConnShowStage = 3026,     // w2 stage, l the request
    kConnShowOpen = 3027,      // l a block list of open connections
    kConnChoose = 3028,        // w2 index, l item text
    kConnNeeds = 3030,         // answer: the credentials needed (0x1 user id, 0x2 password)
    kConnNeedsClear = 3031,
    kConnUserId = 3032,        // l the text
    kConnPassword = 3033,
    kConnContinue = 3034,
    kConnStage = 3035,
};
int16_t ConnEditClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t ConnListClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t CredEditClassProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// The connection layer's side: the view service's sub-functions 11 (a
// connect step, l the request record) and 12 (the open connections into
// the far pointer at l). Unset: 9218.
struct ConnServices {
    int16_t (*viewService)(uint16_t sub, uint32_t l) = nullptr;
};
void ConnServicesSet(const ConnServices& services);
const ConnServices& ConnServicesGet();
// The request record handed to a connect step (bytes, little-endian).
enum : uint16_t {
    kConnReqPath = 0,
    kConnReqUser = 4,
    kConnReqPassword = 8,
    kConnReqName = 12,
    kConnReqTarget = 16,
    kConnReqTargetReport = 18,
    kConnReqCreate = 20,
    kConnReqReported = 22,
    kConnReqChoices = 24,
    kConnReqReached = 28,
    kConnReqSize = 30,
};
// A block list of names: u16 count, then entries of this size, each a
// name, a zero, a description and a zero.
constexpr uint16_t kConnEntryBytes = 162;
