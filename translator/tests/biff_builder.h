// Workbooks of the other vendor's format built record by record in a test,
// so that a table of cases can say in a line what each record holds: a
// single worksheet of versions 2 to 4, or a version-5 workbook of a
// global part and its sheets, with the sheets' offsets filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace biff {

using Records = std::vector<uint8_t>;

// A body written field by field, little-endian.
struct Body {
    Records b;
    Body& U8(unsigned v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Body& U16(unsigned v) {
        U8(v & 0xFF);
        return U8((v >> 8) & 0xFF);
    }
    Body& U32(uint32_t v) {
        U16(v & 0xFFFF);
        return U16(v >> 16);
    }
    Body& F64(double v) {
        uint64_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        __builtin_memcpy(&bits, &v, sizeof v);
        for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    // A counted text: a length byte (or word), then the characters.
    Body& Text8(const std::string& s) {
        U8(static_cast<unsigned>(s.size()));
        for (char c : s) U8(static_cast<uint8_t>(c));
        return *this;
    }
    Body& Text16(const std::string& s) {
        U16(static_cast<unsigned>(s.size()));
        for (char c : s) U8(static_cast<uint8_t>(c));
        return *this;
    }
    Body& Raw(const Records& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

inline Records Rec(uint16_t number, const Body& body = {}) {
    Records out;
    out.push_back(static_cast<uint8_t>(number));
    out.push_back(static_cast<uint8_t>(number >> 8));
    out.push_back(static_cast<uint8_t>(body.b.size()));
    out.push_back(static_cast<uint8_t>(body.b.size() >> 8));
    out.insert(out.end(), body.b.begin(), body.b.end());
    return out;
}

inline Records operator+(Records a, const Records& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Records& operator+=(Records& a, const Records& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// kind: 0x0005 the global part, 0x0010 a worksheet.
inline Records Bof(int version, uint16_t kind) {
    switch (version) {
    case 2: return Rec(0x0009, Body().U16(2).U16(kind));
    case 3: return Rec(0x0209, Body().U16(0x0300).U16(kind).U16(0));
    case 4: return Rec(0x0409, Body().U16(0x0400).U16(kind).U16(0));
    default: return Rec(0x0809, Body().U16(0x0500).U16(kind).U16(0).U16(1993));
    }
}
inline Records Eof() { return Rec(0x000A); }

inline Records Dimensions(int version, unsigned rows, unsigned columns) {
    if (version == 2) return Rec(0x0000, Body().U16(0).U16(rows).U16(0).U16(columns));
    return Rec(0x0200, Body().U16(0).U16(rows).U16(0).U16(columns).U16(0));
}

// A NUMBER with cell format xf (version 2: three attribute bytes).
inline Records Number(int version, unsigned row, unsigned column, double v, unsigned xf = 15,
                    std::initializer_list<uint8_t> attributes = {0, 0, 0}) {
    Body b;
    b.U16(row).U16(column);
    if (version == 2) {
        for (uint8_t a : attributes) b.U8(a);
        return Rec(0x0003, b.F64(v));
    }
    return Rec(0x0203, b.U16(xf).F64(v));
}

inline Records Label(int version, unsigned row, unsigned column, const std::string& text, unsigned xf = 15) {
    Body b;
    b.U16(row).U16(column);
    if (version == 2) return Rec(0x0004, b.U8(0).U8(0).U8(0).Text8(text));
    return Rec(0x0204, b.U16(xf).Text16(text));
}

inline Records Font(int version, const std::string& face = "Arial", unsigned twips = 200) {
    if (version == 2) return Rec(0x0031, Body().U16(twips).U16(0).Text8(face));
    if (version == 5)
        return Rec(0x0031, Body().U16(twips).U16(0).U16(0x7FFF).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).Text8(face));
    return Rec(0x0231, Body().U16(twips).U16(0).U16(0x7FFF).Text8(face));
}

// A version-5 workbook: the global part, then each sheet's substream, the
// BOUNDSHEET offsets filled in.
struct Sheet {
    std::string name;
    Records records;   // from its BOF to its EOF
};
inline Records Workbook5(const Records& globals, const std::vector<Sheet>& sheets) {
    auto part = [&](const std::vector<uint32_t>& at) {
        Records g = Bof(5, 0x0005) + globals;
        for (size_t i = 0; i < sheets.size(); ++i)
            g += Rec(0x0085, Body().U32(at[i]).U8(0).U8(0).Text8(sheets[i].name));
        return g + Eof();
    };
    std::vector<uint32_t> at(sheets.size(), 0);
    uint32_t offset = static_cast<uint32_t>(part(at).size());
    for (size_t i = 0; i < sheets.size(); ++i) {
        at[i] = offset;
        offset += static_cast<uint32_t>(sheets[i].records.size());
    }
    Records out = part(at);
    for (const Sheet& s : sheets) out += s.records;
    return out;
}

// A version-4 bundle: its BOF, then each sheet behind a BUNDLEHEADER that
// gives its name and the distance to the next one, then the bundle's EOF.
inline Records Bundle4(const Records& globals, const std::vector<Sheet>& sheets) {
    Records out = Bof(4, 0x0100) + globals;
    for (const Sheet& s : sheets)
        out += Rec(0x008F, Body().U32(static_cast<uint32_t>(s.records.size())).Text8(s.name)) + s.records;
    return out + Eof();
}

}  // namespace biff
