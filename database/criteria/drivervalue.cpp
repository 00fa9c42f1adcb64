/*
 * Turns record fields into driver column values for writing, and fetched column values back into
 * fields. Both directions shift dates around day 60, so a date below it that is written and
 * fetched again comes back unchanged. Writing collects into a local list and hands it over only
 * when each marked field has converted, so a caller sees a full result or an empty one.
 */
#include "database/criteria/drivervalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Driver reals keep 14 significant digits on the way in.
double Round14(double v) {
    if (!std::isfinite(v) || v == 0) return v;
    char text[40];
    // One digit before the point and 13 after it make the 14.
    std::snprintf(text, sizeof text, "%.13e", v);
    return std::strtod(text, nullptr);
}

}  // namespace

ErrCode DbFieldsToDriver(const std::vector<DbFieldValue>& values, std::vector<DbDriverValue>* out) {
    out->clear();
    // An ERR anywhere refuses the record before conversion starts, so it wins over a day 60 in an
    // earlier field.
    for (const DbFieldValue& v : values)
        if ((v.flags & 0x01) && v.kind == kDbErr) return kErrDbWriteErr;
    std::vector<DbDriverValue> written;
    for (const DbFieldValue& v : values) {
        if (!(v.flags & 0x01)) continue;
        DbDriverValue d;
        switch (v.kind) {
            case kDbBlank:
            case kDbNa:
                d.null = true;
                break;
            case kDbNumber: {
                long double n = v.number;
                if (DbFormatIsDate(v.format)) {
                    d.type = kDrvDate;
                    const long double days = std::floor(n);
                    // The whole day decides, so 60.5 is refused too, while 59.25 goes out as
                    // 60.25.
                    if (days == 60) return kErrDbDay60;
                    if (days < 60) n += 1;
                }
                if (!std::isfinite(n) || std::fabs(n) > std::numeric_limits<double>::max()) return kErrDbNoReal;
                d.real = static_cast<double>(n);
                break;
            }
            case kDbLabel:
            case kDbString:
                d.type = kDrvString;
                d.text = v.text ? v.text : "";
                break;
            default:
                d.type = kDrvBinary;
                d.text = v.text ? v.text : "";
                break;
        }
        written.push_back(std::move(d));
    }
    *out = std::move(written);
    return kErrOk;
}

void DbDriverToField(const DbDriverValue& in, DbFieldValue* out) {
    out->text = nullptr;
    out->owned.clear();
    if (in.null) {
        out->kind = kDbBlank;
        return;
    }
    switch (in.type) {
        case kDrvBool:
            out->kind = kDbNumber;
            out->number = in.real != 0 ? 1 : 0;
            out->format = kFetchedNumber;
            break;
        case kDrvString:
            out->kind = kDbString;
            out->owned = in.text;
            // text points into this value's own string; a copy has to be re-pointed, as
            // DbFieldCopy does.
            out->text = out->owned.c_str();
            out->format = kFetchedText;
            break;
        case kDrvBinary:
            out->kind = kDbBinary;
            out->format = kFetchedText;
            break;
        case kDrvDate:
        case kDrvTimestamp:
        case kDrvTime: {
            double n = Round14(in.real);
            // Undoes the shift made on writing: driver day 60 becomes 59, and 61 stays 61.
            // Rounding comes first, so a real a hair below 61 is not taken for day 60.
            if (n < 61) n -= 1;
            out->kind = kDbNumber;
            out->number = n;
            out->format = in.type == kDrvTime ? kFetchedTime : kFetchedDate;
            break;
        }
        default:
            out->kind = kDbNumber;
            out->number = Round14(in.real);
            out->format = kFetchedNumber;
            break;
    }
    out->format |= kFetchedMark;
}
