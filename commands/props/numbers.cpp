// Categories 0x4000 and 0xA000: numbers of the current file that dialogs
// show as text: the fill dialog's start, step and stop, and the file's
// dates, editing time and size, and the current chart's axis scale values.
#include <cstdlib>
#include <cstring>

#include "commands/props/props.h"
#include "core/files/openfiles.h"
#include "model/analysis/fillcmd.h"
#include "model/numbers/numfmt.h"
#include "calc/engine/valstack.h"

namespace {

constexpr uint16_t kPropFillStart = 257;
constexpr uint16_t kPropFillStep = 258;
constexpr uint16_t kPropFillStop = 259;
constexpr uint16_t kPropFillStepToo = 260;
constexpr uint16_t kPropCreated = 261;
constexpr uint16_t kPropRevised = 262;
constexpr uint16_t kPropEditTime = 263;
constexpr uint16_t kPropDiskSize = 264;
constexpr long double kMinutesPerDay = 1440.0L;

void PutGeneral(const PropCall& call, long double value) {
    char text[64] = {};
    ValPushLongDouble(value);
    ValueToGeneralText(text);
    PropPutText(call, text);
}

// A date and time as a serial; an unset date has none.
bool StampSerial(const DocPropsStamp& s, long double* serial) {
    if (s.day == 0) return false;
    *serial = s.day + (s.hour * 3600.0L + s.minute * 60.0L + s.second) / 86400.0L;
    return true;
}

// Properties 321-338 read scale value n (the parameter index) of the
// current chart; the property names the axis flag that says whether the
// chart's own value or the computed one is shown. 330-335 have no flag of
// their own and show the computed value.
constexpr uint16_t kPropScaleFirst = 321;
constexpr uint16_t kPropScaleLast = 338;
constexpr uint16_t kScaleActionRead = 2;
constexpr int kScaleValues = 12;

uint8_t ScaleFlag(uint16_t property) {
    switch (property) {
        case 321: case 323: case 325: return 0x01;
        case 322: case 324: case 326: return 0x02;
        case 327: case 329: case 337: return 0x08;
        case 328: case 336: case 338: return 0x04;
        default: return 0;
    }
}

ErrCode ReadScaleValue(const PropCall& call) {
    const PropChartHooks& h = PropChartHooksGet();
    int n = PropParamOf(call.selector);
    uint8_t real[10] = {};
    if (PropActionOf(call.selector) != kScaleActionRead || n >= kScaleValues || h.scaleValue == nullptr ||
        !h.scaleValue(n, ScaleFlag(PropNumber(call.property)), real)) {
        PropUnknown(call);
        return kErrOk;
    }
    char text[64] = {};
    ValPushReal(real);
    ValueToGeneralText(text);
    PropPutText(call, text);
    if (call.status != nullptr) *call.status = 0;
    return kErrOk;
}

}  // namespace

ErrCode PropReadChartAxis(const PropCall& call) {
    FileId n = FileCurrent();
    long double serial = 0;
    uint16_t number = PropNumber(call.property);
    if (number >= kPropScaleFirst && number <= kPropScaleLast) return ReadScaleValue(call);
    switch (number) {
        case kPropFillStart:
            PutGeneral(call, FillGetSettings().start);
            return kErrOk;
        case kPropFillStep:
        case kPropFillStepToo: {
            // The step with its unit word, as it is typed.
            char text[96] = {};
            FillStepToText(text);
            PropPutText(call, text);
            return kErrOk;
        }
        case kPropFillStop:
            PutGeneral(call, FillGetSettings().stop);
            return kErrOk;
        case kPropCreated:
        case kPropRevised: {
            bool set = StampSerial(PropNumber(call.property) == kPropCreated ? FileGetCreated(n) : FileGetRevised(n),
                                   &serial);
            // An unset date reads as NA, as the @function gives it.
            PropPutText(call, set ? nullptr : "NA");
            if (set) PutGeneral(call, serial);
            return kErrOk;
        }
        case kPropEditTime:
            PutGeneral(call, FileEditMinutes(n) / kMinutesPerDay);
            return kErrOk;
        case kPropDiskSize:
            PropPutNumber(call, static_cast<long>(FileGetSize(n)));
            return kErrOk;
        default:
            PropUnknown(call);
            return kErrOk;
    }
}

ErrCode PropApplyFileNumbers(const PropCall& call) {
    if (call.buffer == nullptr) return kErrOk;
    uint16_t number = PropNumber(call.property);
    if (number == kPropFillStepToo) {
        // A step may carry its unit ("2 weeks").
        if (FillStepFromText(call.buffer) != 0) return kErrPropNotWholeNumber;
        return kErrOk;
    }
    if (number != kPropFillStart && number != kPropFillStop) return kErrOk;
    char* end = nullptr;
    long double value = std::strtold(call.buffer, &end);
    while (end != nullptr && *end == ' ') ++end;
    if (end == call.buffer || (end != nullptr && *end != 0)) return kErrPropNotWholeNumber;
    return number == kPropFillStart ? FillSetSettings(nullptr, &value, nullptr, nullptr, nullptr, false)
                                    : FillSetSettings(nullptr, nullptr, nullptr, nullptr, &value, false);
}
