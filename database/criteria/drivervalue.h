// Field values to and from the column values of an external driver. The
// program counts 29 February 1900 as day 60 and a driver does not: a date
// below day 60 is one day more for the driver, and day 60 itself has no
// date a driver could keep, so writing it is refused rather than sent as
// a null that the caller would take for success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "database/criteria/fieldvalue.h"

// Driver column types.
constexpr uint8_t kDrvBool = 1;
constexpr uint8_t kDrvReal = 2;
constexpr uint8_t kDrvString = 17;
constexpr uint8_t kDrvBinary = 33;
constexpr uint8_t kDrvDate = 65;
constexpr uint8_t kDrvTimestamp = 66;
constexpr uint8_t kDrvTime = 67;

// Format codes given to fetched values (bit 0x80 marks a fetched field).
constexpr uint32_t kFetchedNumber = 113;
constexpr uint32_t kFetchedDate = 121;
constexpr uint32_t kFetchedTime = 123;
constexpr uint32_t kFetchedText = 125;
constexpr uint32_t kFetchedMark = 0x80;

constexpr ErrCode kErrDbWriteErr = 9328;       // an ERR value among the values to write
constexpr ErrCode kErrDbNoReal = 9495;         // a number no driver real can hold

// One column value as a driver takes or gives it.
struct DbDriverValue {
    uint8_t type = kDrvReal;
    bool null = false;
    double real = 0;       // reals, dates and times; a bool's word
    std::string text;      // strings
    uint32_t far = 0;      // binary values
};

// The values to write of a record (fields with flag 0x01), in order: 9328
// when any output value holds ERR, 9404 for a date of day 60, 9495 for a
// number beyond a driver real. Nothing is produced on failure.
ErrCode DbFieldsToDriver(const std::vector<DbFieldValue>& values, std::vector<DbDriverValue>* out);
// A fetched column as a field value (its text owned by the value).
void DbDriverToField(const DbDriverValue& in, DbFieldValue* out);
