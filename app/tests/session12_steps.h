// Steps of the sessions over files a user brings from elsewhere: worksheet
// records of the current family written field by field (never through the
// program's writer), a file written into the session's folder, a file read
// back record by record, and the text a cell shows in its column.
#pragma once

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/session_files_steps.h"
#include "files/tests/fileqa_records.h"
#include "model/attrs/attrs.h"
#include "display/paint/celltext.h"
#include "frame/editline/editline.h"
#include "frame/modes/status.h"

namespace s12 {

using fileqa::Data;

// Formula tokens of the current family's file form.
inline Data Cell(uint8_t relative, int column, int row, int sheet = 0) {
    return Data().U8(1).U8(relative).Addr(column, row, sheet);
}
inline Data Range(uint8_t flags, int c1, int r1, int s1, int c2, int r2, int s2) {
    return Data().U8(2).U8(flags).Addr(c1, r1, s1).Addr(c2, r2, s2);
}
inline Data Real(long double v) { return Data().U8(0).Real10(v); }
inline Data Str(const std::string& s) { return Data().U8(6).Text(s); }
// A range name, or a range of another file with its prefix, as text.
inline Data NameRef(const std::string& text) { return Data().U8(8).Text(text); }
inline Data Op(uint8_t op) { return Data().U8(op); }
// An @function that carries its argument count.
inline Data Fn(uint8_t op, uint8_t count) { return Data().U8(op).U8(count); }

constexpr uint8_t kRelative = 7;         // column, row and sheet relative
constexpr uint8_t kRangeRelative = 0xBF; // both corners relative, in order
constexpr uint8_t kRangeAbsolute = 0x80; // in order, nothing relative

// Opcodes of the @functions the files use.
constexpr uint8_t kIf = 59, kRound = 63, kSum = 80, kAvg = 81, kMax = 84, kUpper = 102;
constexpr uint8_t kAdd = 15, kSub = 16, kMul = 17, kDiv = 18, kGreater = 25, kConcat = 30;

// A formula record: the cell, the value it had when saved, the code.
inline Data Formula(int column, int row, int sheet, long double value, const std::vector<Data>& tokens) {
    Data d;
    d.Addr(column, row, sheet).Real10(value);
    for (const Data& t : tokens) d.Bytes(t.b);
    return d.U8(3);
}
// A formula whose saved value is text (the text follows in record 26).
inline Data TextFormula(int column, int row, int sheet, const std::vector<Data>& tokens) {
    Data d;
    d.Addr(column, row, sheet).Bytes({0, 0, 0, 0, 0, 0, 0, 224, 0xFF, 0xFF});
    for (const Data& t : tokens) d.Bytes(t.b);
    return d.U8(3);
}

// A row of attribute words from column 0 on; each pair is a word and how
// many columns it covers.
inline Data AttrRow(int sheet, int row, const std::vector<std::pair<uint32_t, int>>& runs) {
    Data d;
    d.U8(static_cast<uint8_t>(sheet)).U8(0).U16(static_cast<uint16_t>(row));
    for (const auto& [word, count] : runs) {
        if (count == 1) {
            d.U32(word);
        } else {
            d.U32(word | 0x80000000u).U8(static_cast<uint8_t>(count - 1));
        }
    }
    return d;
}
// A sheet's default word (bit 7: the sheet's protection is on), its label
// prefix and no zero label.
inline Data SheetDefaults(int sheet, uint32_t word) {
    return Data().U8(static_cast<uint8_t>(sheet)).U8(1).U16(0).U32(word).U16('\'').U16(0);
}

// The number a 10-byte real of a record holds.
inline long double Real10At(const std::vector<uint8_t>& d, size_t at) {
    long double v = 0;
    std::memcpy(&v, d.data() + at, 10);
    return v;
}
inline uint16_t U16At(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}
inline uint32_t U32At(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint32_t>(U16At(d, at)) | static_cast<uint32_t>(U16At(d, at + 2)) << 16;
}

// The number a 16-bit packed cell word holds: an integer, or a 12-bit
// integer scaled by one of eight factors.
inline long double Unpacked(uint16_t w) {
    if ((w & 1) == 0) return static_cast<int16_t>(w) >> 1;
    const long double m = static_cast<int16_t>(w) >> 4;
    switch ((w >> 1) & 7) {
        case 0: return m * 5000;
        case 1: return m * 500;
        case 2: return m / 20;
        case 3: return m / 200;
        case 4: return m / 2000;
        case 5: return m / 20000;
        case 6: return m / 16;
        default: return m / 64;
    }
}

}  // namespace s12

struct BroughtFileSteps : FileSessionSteps {
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file of the session's folder whatever the case of its name, as the
    // DOS layer finds it.
    std::vector<uint8_t> Bytes(const std::string& name) {
        std::filesystem::path path = root / name;
        for (auto& e : std::filesystem::directory_iterator(root)) {
            if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) path = e.path();
        }
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The records of a file in the session's folder, to its end record (a
    // container may follow).
    std::vector<fileqa::Record> Records(const std::string& name) {
        std::vector<fileqa::Record> recs = fileqa::Split(Bytes(name));
        for (size_t i = 0; i < recs.size(); ++i) {
            if (recs[i].type == 1) {
                recs.resize(i + 1);
                break;
            }
        }
        return recs;
    }
    // The text a cell shows in a column of a given width, without the
    // blanks that align it.
    static std::string Shown(const char* cell, int width = 12) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell), width, 0, &t)) return "";
        std::string s(t.text, static_cast<size_t>(t.length));
        size_t a = s.find_first_not_of(' ');
        size_t b = s.find_last_not_of(' ');
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }
};
