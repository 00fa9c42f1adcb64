// Where record writers put their records, and where record readers get
// theirs: the stream that frames them ({u16 type, u16 length, body}) sits
// behind these, so a family's record code needs to know nothing of files.
#pragma once

#include <cstdint>

#include "core/errcode.h"

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Writes one record; length is the body's byte count (at most 65,535).
    virtual ErrCode Put(uint16_t type, const uint8_t* body, uint16_t length) = 0;
};

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads the next record. Answers kErrOk with *type, *body and *length set
    // (the body stays valid until the next call), or an ErrCode; at the end of
    // the file *atEnd becomes true.
    virtual ErrCode Next(uint16_t* type, const uint8_t** body, uint16_t* length, bool* atEnd) = 0;
};
