// The names of a workbook being read as the program's range names: a name
// whose definition is one reference or area without relative parts becomes
// a range name over that range; built-in names take their texts from the
// translator's text file. Texts are cut to the 15 bytes a range name holds
// and made unique by a two-digit counter in their last two places. Names
// the program cannot hold (ranges over several sheets before version 5,
// ranges across the two host sheets of a long sheet) are logged.
//
// Version 5 names live in the workbook's global part, before its sheets
// are placed on host sheets: they wait until the sheets are placed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint32_t kNameMax = 15;
// Codes 1-9 have texts 1281-1289, codes 10-12 texts 1291-1293 (1290 is
// the prefix of comments).
constexpr uint16_t kTextBuiltIn = 1280;
constexpr uint8_t kBuiltInTexts = 12;
constexpr uint16_t kItemNameDropped = 3208;
constexpr uint16_t kItemNameAcross = 3209;
constexpr uint16_t kRangeNameAssign = 718;

struct PendingName {
    std::string text;          // in the program's set, unique, at most 15 bytes
    uint16_t sheet[2];         // foreign sheets (version 5) or host sheets
    uint16_t row[2];
    uint8_t column[2];
};

struct Names {
    std::vector<std::string> taken;
    std::vector<PendingName> pending;
};

Names& N() {
    static Names n;
    return n;
}

// The text of a built-in name of one-byte code n.
std::string BuiltInText(uint8_t code) {
    if (code >= 1 && code <= 9) return XlatorText(static_cast<uint16_t>(kTextBuiltIn + code));
    if (code >= 10 && code <= kBuiltInTexts) return XlatorText(static_cast<uint16_t>(kTextBuiltIn + 1 + code));
    char text[16];
    std::snprintf(text, sizeof text, "XL__%03u___", static_cast<unsigned>(code));
    return text;
}

// A text in the program's set, cut at a character to 15 bytes.
std::string Internal(const uint8_t* p, uint32_t n) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataName;
    uint32_t m = TextToInternal(p, n, far, d + kDataName, 38);
    m = TextCutAtCharacter(far, m, kNameMax);
    return std::string(reinterpret_cast<const char*>(d + kDataName), m);
}

bool Taken(const std::string& text) {
    for (const std::string& t : N().taken) {
        if (t == text) return true;
    }
    return false;
}

// The text itself, or with its last two places the first free counter.
bool Unique(std::string* text) {
    if (!Taken(*text)) return true;
    std::string base = *text;
    while (base.size() < 2) base += '_';
    for (int i = 1; i <= 99; ++i) {
        char counter[12];
        std::snprintf(counter, sizeof counter, "%02d", i);
        std::string t = base.substr(0, base.size() - 2) + counter;
        if (!Taken(t)) {
            *text = t;
            return true;
        }
    }
    return false;
}

// The first token of a definition as a range: a reference or an area,
// every part absolute. Version 5 gives the sheets (3D forms) or none.
bool Range(const uint8_t* t, uint32_t n, PendingName* out, bool* threeD) {
    Body b{t, n};
    if (n == 0) return false;
    const uint8_t base = static_cast<uint8_t>((t[0] & 0x1F) | 0x20);
    const bool v5 = R().version == 5;
    *threeD = false;
    auto rowOf = [](uint16_t w, bool* relative) {
        *relative = (w & 0xC000) != 0;
        return static_cast<uint16_t>(w & 0x3FFF);
    };
    bool r0 = false, r1 = false;
    switch (base) {
    case 0x24:   // a reference
        if (!b.Has(1, 3)) return false;
        out->row[0] = out->row[1] = rowOf(b.U16(1), &r0);
        out->column[0] = out->column[1] = b.U8(3);
        break;
    case 0x25:   // an area
        if (!b.Has(1, 6)) return false;
        out->row[0] = rowOf(b.U16(1), &r0);
        out->row[1] = rowOf(b.U16(3), &r1);
        out->column[0] = b.U8(5);
        out->column[1] = b.U8(6);
        break;
    case 0x3A:   // a reference with its sheets (version 5)
        if (!v5 || !b.Has(1, 17)) return false;
        *threeD = true;
        out->sheet[0] = b.U16(11);
        out->sheet[1] = b.U16(13);
        out->row[0] = out->row[1] = rowOf(b.U16(15), &r0);
        out->column[0] = out->column[1] = b.U8(17);
        break;
    case 0x3B:   // an area with its sheets
        if (!v5 || !b.Has(1, 20)) return false;
        *threeD = true;
        out->sheet[0] = b.U16(11);
        out->sheet[1] = b.U16(13);
        out->row[0] = rowOf(b.U16(15), &r0);
        out->row[1] = rowOf(b.U16(17), &r1);
        out->column[0] = b.U8(19);
        out->column[1] = b.U8(20);
        break;
    default:
        return false;
    }
    return !r0 && !r1;
}

void Log(uint16_t item, const std::string& text) { LogItem(item, text.c_str()); }

// Makes the range name, its sheets the host sheets by now.
Err Assign(const PendingName& p) {
    uint32_t first = 0, last = 0;
    for (int i = 0; i < 2; ++i) {
        // A long sheet's rows from 8,192 on are its second host sheet's.
        uint16_t sheet = static_cast<uint16_t>(p.sheet[i] + (p.row[i] >= kHostRows ? 1 : 0));
        uint16_t row = static_cast<uint16_t>(p.row[i] % kHostRows);
        (i == 0 ? first : last) = CellPack(row, p.column[i], static_cast<uint8_t>(sheet));
    }
    if ((p.row[0] >= kHostRows) != (p.row[1] >= kHostRows)) {
        Log(kItemNameAcross, p.text);
        return kOk;
    }
    uint8_t* d = DataBytes();
    std::memcpy(d + kDataName, p.text.c_str(), p.text.size() + 1);
    AddinFar name = DataFar() + kDataName;
    Err e = static_cast<Err>(Host(kRangeNameAssign, {Lo(name), Hi(name), Lo(first), Hi(first), Lo(last), Hi(last), 0, 0, 0}));
    // A text the program takes for something else (a cell address, say)
    // is no range name here: the log says so.
    if (e != kOk && e != kErrMemory) {
        Log(kItemNameDropped, p.text);
        return kOk;
    }
    return e;
}

}  // namespace

void NamesReadBegin() { N() = Names{}; }

void NamesReadSheetStart() {
    // Before version 5 each sheet has names of its own.
    if (R().version < 5) N().taken.clear();
}

Err NameRecord(const uint8_t* body, uint32_t length, uint16_t hostSheet) {
    Body b{body, length};
    const uint16_t v = R().version;
    uint32_t nameLength = b.U8(3);
    uint32_t defLength = v == 2 ? b.U8(4) : b.U16(4);
    uint32_t at = v == 2 ? 5 : v == 5 ? 14 : 6;
    if (!b.Has(at, nameLength) || !b.Has(at + nameLength, defLength)) return kOk;
    uint16_t options = v == 2 ? static_cast<uint16_t>(b.U8(1) << 8) : b.U16(0);
    bool hidden = v != 2 && (options & 0x0001) != 0;
    bool special = v == 2 ? (b.U8(1) & 0x03) != 0 : (options & 0x0006) != 0 || (v == 5 && (options & 0x0FC0) != 0);
    bool builtIn = v != 2 && (options & 0x0020) != 0;
    if (hidden || special) return kOk;
    std::string text;
    if (builtIn) {
        if (nameLength < 1) return kOk;
        std::string t = BuiltInText(body[at]);
        text = Internal(reinterpret_cast<const uint8_t*>(t.data()), static_cast<uint32_t>(t.size()));
    } else {
        text = Internal(body + at, nameLength);
    }
    if (text.empty()) return kOk;
    const uint8_t* def = body + at + nameLength;
    PendingName p{};
    bool threeD = false;
    // A name whose definition is no plain range stays a name of formulas
    // only; an empty built-in one is nothing at all.
    if (defLength == 0 || !Range(def, defLength, &p, &threeD)) return kOk;
    if (v == 5 && !threeD) {
        // A workbook's name on its own sheet's cells.
        uint16_t own = b.U16(8);
        if (own == 0) return kOk;
        p.sheet[0] = p.sheet[1] = static_cast<uint16_t>(own - 1);
    } else if (v != 5) {
        p.sheet[0] = p.sheet[1] = hostSheet;
    }
    if (!Unique(&text)) {
        Log(kItemNameDropped, text);
        return kOk;
    }
    p.text = text;
    N().taken.push_back(text);
    if (v == 5) {
        N().pending.push_back(p);
        return kOk;
    }
    return Assign(p);
}

Err NamesSheetsPlaced() {
    for (PendingName& p : N().pending) {
        for (int i = 0; i < 2; ++i) p.sheet[i] = HostSheetOf(nullptr, p.sheet[i]);
        if (Err e = Assign(p)) return e;
    }
    N().pending.clear();
    return kOk;
}

}  // namespace xl
