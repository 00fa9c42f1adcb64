// The property layer: dialogs, dialog actions, macro commands and the info
// @function read and set program state through one keyed interface instead
// of touching the model. A key is two words: the property word (number in
// bits 0-11, a paused macro's argument number in bits 12-15) and the
// selector word (category in bits 12-15 choosing the handler, the action in
// bits 9-11, the selection-list form in bit 8, a parameter index in bits
// 0-6). Each category has one read and one apply handler.
//
// Values travel in a caller's buffer: a text is zero-terminated, a choice
// or flag is a 16-bit word at the start on read and its first byte on
// apply. The status word tells what happened (0xFFFF: the handler does not
// know the number; 1: a paused macro's argument answered).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/memory/blklist.h"

// Message 9231 also answers a number field whose text is no whole number.
constexpr ErrCode kErrPropNotWholeNumber = kErrOlderCannotExpress;

constexpr uint16_t kPropStatusUnknown = 0xFFFF;
constexpr uint16_t kPropStatusFromMacro = 0x0001;
constexpr uint16_t kPropStatusDelivered = 0x0100;
constexpr uint16_t kPropStatusKeepEmpty = 0x1000;

enum PropCategory : uint16_t {
    kPropInfo = 0x2000,
    kPropRange = 0x3000,
    kPropFileNumbers = 0x4000,
    kPropWindow = 0x5000,
    kPropState = 0x6000,
    kPropRangeList = 0x7000,
    kPropObjectList = 0x8000,
    kPropFile = 0x9000,
    kPropChartAxis = 0xA000,
};

inline uint16_t PropNumber(uint16_t property) { return property & 0x0FFF; }
inline uint16_t PropArgNumber(uint16_t property) { return property >> 12; }
inline uint16_t PropCategoryOf(uint16_t selector) { return selector & 0xF000; }
inline uint16_t PropActionOf(uint16_t selector) { return (selector >> 9) & 7; }
inline uint16_t PropParamOf(uint16_t selector) { return selector & 0x7F; }

// Where a read or an apply lands.
struct PropCall {
    uint16_t property = 0;
    uint16_t selector = 0;
    char* buffer = nullptr;      // the value (read: out; apply: in)
    size_t size = 0;             // bytes of the buffer
    uint16_t* status = nullptr;  // may be null
    int16_t context = -1;        // the dialog context's window kind, -1 none
};

// What the layer asks of the macro run time; app/ installs it. Null slots:
// no macro is paused.
struct PropHooks {
    // The command whose dialog a paused macro waits on (0 none).
    uint16_t (*pausedCommand)() = nullptr;
    // Argument n of that command as text; 0 when it was given.
    int (*pausedArgText)(int n, char* buffer, size_t size) = nullptr;
};
void PropSetHooks(const PropHooks& hooks);

// What the layer reads of the current chart; app/ installs it. Null slots:
// there is no chart, and its properties and lists are unknown.
struct PropChartHooks {
    // Scale value n (0-11: lower limits, upper limits, major and minor
    // intervals, each for the X, Y and second Y axis) as a 10-byte real:
    // the chart's own value when the axis has the flag set, else the one
    // the builder computed; false when there is no current chart.
    bool (*scaleValue)(int n, uint8_t flag, uint8_t* real10) = nullptr;
    // Fills a block list of the list kind's element size (the chart names
    // kind 2, the series lists kinds 8-11); 0 or 9218.
    ErrCode (*listFill)(int kind, BlkList* list) = nullptr;
    // The current chart's type; -1 when there is none.
    int (*chartType)() = nullptr;
    // The series dialogs' steps on a series list's records: the ranges
    // item at index, or the legend item at index, took a new text (its
    // shown text follows; the legends' closing item spreads its cells over
    // the series after it); the data labels' item at index spreads its
    // range over the series, one column each. Errors of a text that is no
    // range are answered.
    void (*rangeItemApply)(BlkList* list, uint16_t index) = nullptr;
    ErrCode (*legendItemApply)(BlkList* list, uint16_t index) = nullptr;
    ErrCode (*labelRangesSplit)(BlkList* list, uint16_t index) = nullptr;
};
void PropSetChartHooks(const PropChartHooks& hooks);
const PropChartHooks& PropChartHooksGet();
// The element size of a list kind's block list (0: the kind keeps texts
// only).
uint16_t PropListItemSize(int kind);
// The command whose dialog a paused macro waits on; 0 when none.
uint16_t PropPausedCommand();

// Reads a property into the buffer: 0 or the handler's error. The buffer
// starts emptied (except for lists); a paused macro's argument may answer.
ErrCode PropAccess(uint16_t property, uint16_t selector, char* buffer, size_t size, uint16_t* status,
                   int16_t context);
// Sets a property from the buffer: 0 or the setter's error. Categories
// 0x2000-0x9000 only; anything else does nothing.
ErrCode PropApply(uint16_t property, uint16_t selector, const char* buffer, uint16_t* status, int16_t context);

// The limits of a number field.
struct PropBounds {
    int32_t minimum = 0;
    int32_t maximum = 0;
};
// Checks a control's text before it is applied: 0, or the message for it
// (9231 not a whole number, 9250 above the maximum, 9251 below the
// minimum, as the messages' texts say).
ErrCode PropValidate(uint16_t property, uint16_t selector, const char* text, const PropBounds* bounds);

// The handlers (one file each).
ErrCode PropReadInfo(const PropCall& call);
ErrCode PropApplyInfo(const PropCall& call);
ErrCode PropReadWindow(const PropCall& call);
ErrCode PropApplyWindow(const PropCall& call);
ErrCode PropReadState(const PropCall& call);
ErrCode PropApplyState(const PropCall& call);
ErrCode PropReadFile(const PropCall& call);
ErrCode PropReadRange(const PropCall& call);
ErrCode PropApplyRange(const PropCall& call);
ErrCode PropReadChartAxis(const PropCall& call);
ErrCode PropApplyFileNumbers(const PropCall& call);
ErrCode PropReadRangeList(const PropCall& call);
ErrCode PropReadObjectList(const PropCall& call);

// Status bits of a list read (category 0x8000): in, start a list (its
// buffers cleared), format the item, end it (the list freed), keep the
// current-item text; out, the list was built now, the list is empty.
constexpr uint16_t kPropListStart = 0x0001;
// In: also give the item's second text (a range name's range).
constexpr uint16_t kPropListFormat = 0x0002;
constexpr uint16_t kPropListEnd = 0x0008;
constexpr uint16_t kPropListKeepItem = 0x0010;
constexpr uint16_t kPropListBuilt = 0x0400;
constexpr uint16_t kPropListEmpty = 0x0800;
// In: the buffer is bounded (a selection-list text stops before 513 bytes).
constexpr uint16_t kPropStatusBounded = 0x0400;
constexpr size_t kPropListText = 513;

// A category-0x8000 read takes this record in place of the buffer: the
// list (built on the first read, freed by the end read), the item the
// last read copied out, and which item the next read copies. It lives only
// in memory.
struct PropListRequest {
    std::vector<std::string>* list = nullptr;
    // The elements of a kind whose items are records (the chart lists),
    // in list order; their texts are the elements' first bytes.
    BlkList* items = nullptr;
    char* current = nullptr;      // kPropListText bytes
    char* name = nullptr;         // nameSize bytes
    size_t nameSize = 0;
    char* second = nullptr;       // kPropListText bytes
    uint16_t item = 0;
    uint16_t count = 0;
};
// Frees the list of a request (the buffers are the caller's).
void PropListRequestEnd(PropListRequest* request);

// Helpers of the handlers.
// A range as the range fields show it (at most 512 bytes).
std::string PropRangeText(const RangeRecord& r);
void PropPutWord(const PropCall& call, uint16_t value);
void PropPutText(const PropCall& call, const char* text);
void PropPutNumber(const PropCall& call, long value);
void PropUnknown(const PropCall& call);
uint8_t PropChoice(const PropCall& call);

// The fixed-default flag of the default directory: while it is set the
// default directory is the built-in one (the directory current when the
// program started) and properties 2 and 50 read empty.
bool PropDefaultDirFixed();
const char* PropBuiltInDefaultDir();

// The choice index of the number-format dialogs as a format code byte.
uint8_t FormatChoiceCode(int choice);

// The texts of the editing time ("1 time 5 minutter") and of a file size in
// kilobytes, rounded ("2 kB"), as the document information shows them.
std::string PropEditTimeText(uint32_t minutes);
std::string PropFileSizeText(uint32_t bytes);
