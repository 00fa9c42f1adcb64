// The property layer's dispatch, the paused macro's override and the
// validation of a control's text.
#include "commands/props/props.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

PropHooks g_hooks;
PropChartHooks g_chartHooks;

using Handler = ErrCode (*)(const PropCall&);

ErrCode NothingApplied(const PropCall&) { return kErrOk; }

// Indexed by category: (0x2000 to 0xA000 - 0x2000) / 0x1000 gives 0 to 8, so the rows must stay in
// the order of PropCategory. 0x4000 (2) and 0xA000 (8) share one read handler.
const Handler kRead[9] = {PropReadInfo,      PropReadRange,      PropReadChartAxis,
                          PropReadWindow,    PropReadState,      PropReadRangeList,
                          PropReadObjectList, PropReadFile,      PropReadChartAxis};
// One row fewer than kRead, because PropApply turns away selectors above 0x9FFF. The range list,
// object list and file categories can only be read.
const Handler kApply[8] = {PropApplyInfo,  PropApplyRange, PropApplyFileNumbers, PropApplyWindow,
                           PropApplyState, NothingApplied, NothingApplied,       NothingApplied};

struct OverrideRow {
    uint16_t property;
    uint16_t first;
    uint16_t last;   // paused command range; 0/0xFFFF: any command
    uint8_t argument;
};
// Which argument of a paused command answers a property when the key does
// not say; the first matching row wins.
const OverrideRow kOverrides[] = {
    {5, 3988, 3989, 3},     {9, 3966, 3967, 1},     {386, 3981, 3981, 3},   {386, 3877, 3878, 1},
    {386, 3974, 3977, 1},   {386, 3980, 3980, 1},   {386, 3982, 3984, 1},   {386, 3990, 3990, 1},
    {386, 0, 0xFFFF, 2},    {387, 3974, 3977, 1},   {471, 3986, 3987, 3},   {471, 3988, 3989, 4},
    {579, 3993, 3994, 3},   {611, 3993, 3994, 3},   {582, 3981, 3981, 2},   {609, 3993, 3994, 5},
    {610, 3993, 3994, 2},   {612, 3993, 3994, 4},   {614, 3973, 3973, 1},   {791, 3968, 3968, 1},
    {807, 3981, 3981, 1},   {811, 3877, 3878, 2},   {812, 3982, 3983, 2},   {821, 3993, 3994, 1},
    {1041, 3978, 3978, 1},  {1042, 3979, 3979, 1},
};

// True when a paused macro's argument answered the read.
bool ArgOverride(const PropCall& call) {
    uint16_t command = PropPausedCommand();
    // A list read's buffer is a list request, which no argument text may
    // be written over.
    if (command == 0 || PropCategoryOf(call.selector) == kPropObjectList) return false;
    // An argument number in the property word wins over the table: 0x2182 is property 386 with
    // argument 2, whichever command is paused.
    int n = PropArgNumber(call.property);
    uint16_t number = PropNumber(call.property);
    if (n == 0) {
        // Row order matters for property 386: with command 3981 paused its own row gives argument
        // 3, while 3985 matches none of the narrow rows and ends at the 0-0xFFFF row with argument
        // 2. A new narrow row for 386 has to stand before that one.
        for (const OverrideRow& r : kOverrides) {
            if (r.property == number && command >= r.first && command <= r.last) {
                n = r.argument;
                break;
            }
        }
    }
    if (n != 0 && g_hooks.pausedArgText != nullptr && call.buffer != nullptr &&
        g_hooks.pausedArgText(n, call.buffer, call.size) == 0) {
        if (call.status != nullptr) *call.status = kPropStatusFromMacro;
        return true;
    }
    // These two commands mark the status but still return false, so the normal handler runs and
    // supplies the value; PropReadState does so for property 1070.
    if ((command == 4016 || command == 4017) && call.status != nullptr) *call.status = kPropStatusFromMacro;
    return false;
}

}  // namespace

void PropSetHooks(const PropHooks& hooks) { g_hooks = hooks; }
void PropSetChartHooks(const PropChartHooks& hooks) { g_chartHooks = hooks; }
const PropChartHooks& PropChartHooksGet() { return g_chartHooks; }

uint16_t PropPausedCommand() { return g_hooks.pausedCommand != nullptr ? g_hooks.pausedCommand() : 0; }

ErrCode PropAccess(uint16_t property, uint16_t selector, char* buffer, size_t size, uint16_t* status,
                   int16_t context) {
    PropCall call{property, selector, buffer, size, status, context};
    // Emptied first, so a handler that returns without writing leaves an empty text, as
    // PropReadRange does for an unset secondary key. An object list read passes a PropListRequest
    // here, whose first byte must stay intact.
    if (PropCategoryOf(selector) != kPropObjectList && buffer != nullptr && size > 0) buffer[0] = 0;
    if (ArgOverride(call)) return kErrOk;
    // Keeps the index into kRead within 0 to 8. It comes after the override, so a paused macro's
    // argument can answer even a selector outside these categories.
    if (selector < 0x2000 || selector > 0xAFFF) return kErrOk;
    return kRead[(PropCategoryOf(selector) - 0x2000) / 0x1000](call);
}

ErrCode PropApply(uint16_t property, uint16_t selector, const char* buffer, uint16_t* status, int16_t context) {
    if (selector < 0x2000 || selector > 0x9FFF || buffer == nullptr) return kErrOk;
    // PropCall is shared with the reads, hence the cast; apply handlers must treat the buffer as
    // read only. The size counts the terminator, so a choice of 0, passed as an empty text, has
    // size 1.
    PropCall call{property, selector, const_cast<char*>(buffer), std::strlen(buffer) + 1, status, context};
    return kApply[(PropCategoryOf(selector) - 0x2000) / 0x1000](call);
}

ErrCode PropValidate(uint16_t property, uint16_t selector, const char* text, const PropBounds* bounds) {
    (void)property;
    uint16_t category = PropCategoryOf(selector);
    if (category != kPropWindow && category != kPropFileNumbers) return kErrOk;
    if (text == nullptr) return kErrPropNotWholeNumber;
    while (*text == ' ') ++text;
    if (*text == 0) return kErrPropNotWholeNumber;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail below.
    errno = 0;
    double v = std::strtod(text, &end);
    while (end != nullptr && *end == ' ') ++end;
    // Leading spaces are already gone, so end == text still means that no number was read. "12 "
    // passes, "12x" does not, and "1e999" is refused through errno.
    if (end == text || (end != nullptr && *end != 0) || errno != 0) return kErrPropNotWholeNumber;
    // The limits come before the whole-number test and decide the message: with a minimum of 1,
    // "0.5" is reported as below the minimum and "1.5" as not whole. Without bounds a fraction
    // passes.
    if (category == kPropWindow && bounds != nullptr) {
        if (v < bounds->minimum) return kErrValueBelowMinimum;
        if (v > bounds->maximum) return kErrValueAboveMaximum;
        if (v != static_cast<double>(static_cast<long>(v))) return kErrPropNotWholeNumber;
    }
    return kErrOk;
}

// ---- helpers ----

void PropPutWord(const PropCall& call, uint16_t value) {
    // A word needs two bytes; a smaller buffer is left as it is. The copy goes through memcpy
    // because a char buffer need not be aligned for a 16-bit value.
    if (call.buffer == nullptr || call.size < 2) return;
    std::memcpy(call.buffer, &value, 2);
}

void PropPutText(const PropCall& call, const char* text) {
    if (call.buffer == nullptr || call.size == 0) return;
    // Cuts a text that is too long to size - 1 bytes and still terminates it.
    std::snprintf(call.buffer, call.size, "%s", text != nullptr ? text : "");
}

void PropPutNumber(const PropCall& call, long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    PropPutText(call, text);
}

void PropUnknown(const PropCall& call) {
    if (call.status != nullptr) *call.status = kPropStatusUnknown;
    // An object list's buffer is a request record, so only its status tells that the number is
    // unknown.
    if (call.buffer != nullptr && call.size > 0 && PropCategoryOf(call.selector) != kPropObjectList) call.buffer[0] = 0;
}

uint8_t PropChoice(const PropCall& call) {
    return call.buffer != nullptr ? static_cast<uint8_t>(call.buffer[0]) : 0;
}

// A choice outside 0 to 21 is not refused: its low byte is returned, so 22 gives 22 and -1 gives
// 0xFF.
uint8_t FormatChoiceCode(int choice) {
    static const uint8_t kCodes[22] = {0x7E, 0x20, 2,    3,    0x00, 0x10, 0x40, 0x71, 0x70, 0x30, 0x75,
                                       0x76, 0x7D, 0x72, 0x73, 0x74, 0x79, 0x7A, 0x77, 0x78, 0x7B, 0x7C};
    return choice >= 0 && choice < 22 ? kCodes[choice] : static_cast<uint8_t>(choice);
}
