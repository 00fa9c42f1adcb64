// Records kept in memory: a sink that collects what a writer puts and a
// source that hands the same records back, so that a file's records can be
// written, looked at, damaged and read without the record stream.
#pragma once

#include <cstdint>
#include <vector>

#include "files/records/sink.h"

struct MemRecord {
    uint16_t type = 0;
    std::vector<uint8_t> body;
};

class MemorySink : public RecordSink {
public:
    ErrCode Put(uint16_t type, const uint8_t* body, uint16_t length) override {
        records.push_back({type, std::vector<uint8_t>(body, body + length)});
        return kErrOk;
    }
    std::vector<MemRecord> records;
};

class MemorySource : public RecordSource {
public:
    explicit MemorySource(std::vector<MemRecord> r, size_t from = 0) : records(std::move(r)), next(from) {}
    ErrCode Next(uint16_t* type, const uint8_t** body, uint16_t* length, bool* atEnd) override {
        if (next >= records.size()) {
            *atEnd = true;
            return kErrOk;
        }
        const MemRecord& r = records[next++];
        *type = r.type;
        *body = r.body.data();
        *length = static_cast<uint16_t>(r.body.size());
        *atEnd = false;
        return kErrOk;
    }
    std::vector<MemRecord> records;
    size_t next;
};
