// Worksheet files made byte by byte from the format's layouts, never through
// the program's writer, so that a test can find where reader and writer
// agree with each other but not with the format. A file is a list of
// records {u16 type, u16 length, data}; the builders here write one field
// at a time in little-endian order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fileqa {

// One record's data, field by field.
struct Data {
    std::vector<uint8_t> b;

    Data& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Data& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Data& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    // A current-family cell address: row bits 0-15, sheet 16-23, column 24-31.
    Data& Addr(int column, int row, int sheet = 0) {
        return U32(static_cast<uint32_t>(row) | static_cast<uint32_t>(sheet) << 16 |
                   static_cast<uint32_t>(column) << 24);
    }
    // An 80-bit extended real, as the current family keeps numbers.
    Data& Real10(long double v) {
        uint8_t raw[16] = {};
        std::memcpy(raw, &v, sizeof v < sizeof raw ? sizeof v : sizeof raw);
        b.insert(b.end(), raw, raw + 10);
        return *this;
    }
    // An IEEE double, as the older family keeps numbers.
    Data& Double(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    // A text and its NUL.
    Data& Text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return U8(0);
    }
    // A text NUL-padded to a fixed field.
    Data& Field(const std::string& s, size_t width) {
        std::vector<uint8_t> f(width, 0);
        std::memcpy(f.data(), s.data(), s.size() < width ? s.size() : width);
        b.insert(b.end(), f.begin(), f.end());
        return *this;
    }
    Data& Bytes(const std::vector<uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Data& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// A whole file, record after record.
struct File {
    std::vector<uint8_t> bytes;

    File& Rec(uint16_t type, const Data& d = {}) {
        Data head;
        head.U16(type).U16(static_cast<uint16_t>(d.b.size()));
        bytes.insert(bytes.end(), head.b.begin(), head.b.end());
        bytes.insert(bytes.end(), d.b.begin(), d.b.end());
        return *this;
    }
};

// The current family's first record: version, kind 4, the used area from
// the first cell to {columns, rows, sheets} - 1, the save count, format
// stamp 32, the file's character-set byte and the flags (8: the values
// stored are current), an empty converter block.
inline Data CurrentBof(uint16_t version, int columns, int rows, int sheets, uint8_t charset, uint8_t flags = 8) {
    Data d;
    d.U16(version).U16(4).Addr(0, 0, 0).Addr(columns - 1, rows - 1, sheets - 1).U16(0).U16(32);
    d.U8(charset).U8(flags).Zeros(8);
    return d;
}

// The records of a file as the format frames them.
struct Record {
    uint16_t type;
    std::vector<uint8_t> data;
};

inline std::vector<Record> Split(const std::vector<uint8_t>& f) {
    std::vector<Record> out;
    size_t p = 0;
    while (p + 4 <= f.size()) {
        uint16_t type = static_cast<uint16_t>(f[p] | f[p + 1] << 8);
        size_t length = static_cast<size_t>(f[p + 2] | f[p + 3] << 8);
        if (p + 4 + length > f.size()) break;
        out.push_back({type, std::vector<uint8_t>(f.begin() + static_cast<long>(p + 4),
                                                  f.begin() + static_cast<long>(p + 4 + length))});
        p += 4 + length;
    }
    return out;
}

}  // namespace fileqa
