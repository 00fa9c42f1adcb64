// Names of a sheet being written: the print area, the print titles and the
// range names as NAME records, and the references that leave the sheet
// through the external sheet table. A reference to another sheet of the
// file is a 3-D token of an EXTERNSHEET naming that sheet (code 3 and its
// name): other readers of a bundle follow no other form, and the token's
// own sheet place says the same for those that go by the place. A
// reference into another file goes through an EXTERNSHEET of the file's
// encoded path and an EXTERNNAME standing for the range.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/kernel/memory.h"
#include "translator/wstate.h"

namespace xl {

namespace {

constexpr uint16_t kExternCount = 0x0016;
constexpr uint16_t kExternSheet = 0x0017;
constexpr uint16_t kExternName = 0x0223;
constexpr uint16_t kName = 0x0218;

constexpr uint8_t kBuiltInPrintArea = 6;
constexpr uint8_t kBuiltInPrintTitles = 7;

uint16_t g_generated = 1;   // not reset between writes

bool SameCorner(const XlRefCorner& a, const XlRefCorner& b) {
    return a.sheet == b.sheet && a.column == b.column && a.row == b.row && (a.flags & 5) == (b.flags & 5);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The area token of a NAME or EXTERNNAME: rows with their relative bits,
// then the columns.
void AreaToken(BodyOut& b, uint16_t row1, uint16_t row2, uint16_t col1, uint16_t col2) {
    b.U8(0x25);
    b.U16(row1);
    b.U16(row2);
    b.U8(col1);
    b.U8(col2);
}

uint16_t RowField(const XlRefCorner& c) {
    uint16_t v = static_cast<uint16_t>(c.row & 0x3FFF);
    if (c.flags & 2) v |= 0x8000;
    if (c.flags & 1) v |= 0x4000;
    return v;
}

ExtRef* FindEntry(uint16_t sheet, const XlRefCorner& first, const XlRefCorner& last, int16_t key) {
    for (ExtRef& e : W().refs) {
        if (e.named || e.key != key || e.sheet != sheet) continue;
        if (SameCorner(e.first, first) && SameCorner(e.last, last)) return &e;
    }
    return nullptr;
}

bool Answer(const ExtRef* e, uint16_t* file, uint16_t* name) {
    if (!e) return false;
    if (file) *file = e->fileNumber;
    if (name) *name = e->nameNumber;
    return true;
}

void Generate(ExtRef& e) {
    if (e.named) {
        e.externName = e.rangeName;
        return;
    }
    int code = 2 * (e.first.flags & 1) + ((e.first.flags & 4) ? 1 : 0);
    if (!e.single) code += 8 * (e.last.flags & 1) + ((e.last.flags & 4) ? 4 : 0);
    char text[16];
    std::snprintf(text, sizeof text, "%cC%07d", 'A' + code, g_generated++);
    e.externName = text;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The letters of a sheet as the program names it: A to Z, then AA on.
std::string SheetLetters(uint16_t sheet) {
    std::string s;
    uint32_t n = sheet + 1u;
    while (n) {
        s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return s;
}

// Another file as an EXTERNSHEET encodes it: the drive after code 1, the
// directory with code 3 between its parts, the file's name in brackets
// and the sheet's letters. A name without a drive or directory is in the
// directory of the file being written, where the program looks for it.
std::string EncodedPath(const std::string& file, uint16_t sheet) {
    std::string path = file;
    if (path.find(':') == std::string::npos && path.find('\\') == std::string::npos) {
        std::string own;
        if (const auto* spec = static_cast<const char*>(FarPtr(R().spec))) own = spec + 16;
        const size_t slash = own.rfind('\\');
        path = (slash == std::string::npos ? std::string() : own.substr(0, slash + 1)) + path;
    }
    std::string out = "\x01";
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        out += '\x01';
        out += path[0];
        at = 2;
    }
    if (at < path.size() && path[at] == '\\') ++at;
    const size_t name = path.rfind('\\');
    for (size_t i = at; name != std::string::npos && i <= name && i < path.size(); ++i)
        out += path[i] == '\\' ? '\x03' : path[i];
    out += '[';
    out += name == std::string::npos ? path.substr(at) : path.substr(name + 1);
    out += ']';
    out += SheetLetters(sheet);
    return Upper(out);
}

}  // namespace

void NamesBegin() {
    WriteState& w = W();
    w.refs.clear();
    w.nameNumbers.clear();
    w.nameCount = 0;
    w.fileKeys = 0;
}

bool ExtRefSheet(uint16_t targetSheet, const XlRefCorner& first, const XlRefCorner& last, const std::string& rangeName,
                 uint16_t* file, uint16_t* name) {
    WriteState& w = W();
    int16_t key = static_cast<int16_t>(targetSheet);
    ExtRef* e = FindEntry(targetSheet, first, last, key);
    if (e || !w.collecting) return Answer(e, file, name);
    ExtRef n;
    n.sheet = targetSheet;
    n.key = key;
    n.rangeName = rangeName;
    n.ownSheet = targetSheet == w.sheet;
    n.single = !n.ownSheet && first.column == last.column && first.row == last.row;
    n.first = first;
    n.last = last;
    w.refs.push_back(n);
    return Answer(&w.refs.back(), file, name);
}

bool ExtRefOtherFile(const std::string& fileText, uint16_t targetSheet, const XlRefCorner& first,
                     const XlRefCorner& last, uint16_t* file, uint16_t* name) {
    WriteState& w = W();
    std::string path = fileText.size() > 2 ? fileText.substr(2) : std::string();
    size_t gt = path.find('>');
    if (gt != std::string::npos) path.resize(gt);
    int16_t key = 0;
    for (const ExtRef& e : w.refs)
        if (e.key < 0 && !e.named && e.sheet == targetSheet && EqualNoCase(e.otherFile, path)) key = e.key;
    if (key != 0) {
        if (ExtRef* e = FindEntry(targetSheet, first, last, key)) return Answer(e, file, name);
    }
    if (!w.collecting) return false;
    ExtRef n;
    n.sheet = targetSheet;
    n.key = key != 0 ? key : --w.fileKeys;
    n.otherFile = path;
    n.single = first.column == last.column && first.row == last.row;
    n.first = first;
    n.last = last;
    w.refs.push_back(n);
    return Answer(&w.refs.back(), file, name);
}

bool ExtRefNamed(const std::string& fileName, const std::string& nameText, const XlRefCorner& first,
                 const XlRefCorner& last, uint16_t* file, uint16_t* name, bool known) {
    WriteState& w = W();
    for (ExtRef& e : w.refs)
        if (e.named && EqualNoCase(e.rangeName, nameText) && EqualNoCase(e.otherFile, fileName)) return Answer(&e, file, name);
    if (!w.collecting) return false;
    // Names of a file share its EXTERNSHEET; its ranges have their own.
    int16_t key = 0;
    for (const ExtRef& e : w.refs)
        if (e.key < 0 && e.named && EqualNoCase(e.otherFile, fileName)) key = e.key;
    ExtRef n;
    n.key = key != 0 ? key : --w.fileKeys;
    n.otherFile = fileName;
    n.rangeName = nameText;
    n.named = true;
    n.known = known;
    n.first = first;
    n.last = last;
    w.refs.push_back(n);
    return Answer(&w.refs.back(), file, name);
}

uint16_t NameNumberOf(const std::string& name) {
    for (const auto& n : W().nameNumbers)
        if (EqualNoCase(n.second, name)) return n.first;
    return 0;
}

Err ExternsWrite() {
    WriteState& w = W();
    if (w.refs.empty()) return kOk;
    for (ExtRef& e : w.refs) Generate(e);
    std::stable_sort(w.refs.begin(), w.refs.end(), [](const ExtRef& a, const ExtRef& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.externName < b.externName;
    });
    uint16_t keys = 0;
    for (size_t i = 0; i < w.refs.size(); ++i)
        if (i == 0 || w.refs[i].key != w.refs[i - 1].key) ++keys;
    BodyOut count;
    count.U16(keys);
    if (Err e = Put(kExternCount, count)) return e;
    uint16_t fileNumber = 0;
    for (size_t i = 0; i < w.refs.size();) {
        size_t end = i;
        while (end < w.refs.size() && w.refs[end].key == w.refs[i].key) ++end;
        ++fileNumber;
        ExtRef& head = w.refs[i];
        BodyOut sheet;
        std::string encoded;
        if (head.ownSheet) {
            encoded = "\x02";
        } else if (head.key >= 0) {
            encoded = std::string("\x03") + SheetName(head.sheet);
        } else if (head.named) {
            std::string f = Upper(head.otherFile);
            std::replace(f.begin(), f.end(), '\\', '\x03');
            encoded = std::string("\x01\x08") + f;
        } else {
            encoded = EncodedPath(head.otherFile, head.sheet);
        }
        sheet.Text8(encoded);
        if (Err e = Put(kExternSheet, sheet)) return e;
        uint16_t nameNumber = 0;
        for (size_t k = i; k < end; ++k) {
            ExtRef& r = w.refs[k];
            r.fileNumber = fileNumber;
            // The 3-D tokens of another sheet need no name.
            if (r.ownSheet || r.key >= 0) continue;
            r.nameNumber = ++nameNumber;
            BodyOut b;
            b.U16(0);
            // The code byte in front of a generated name is no character of
            // the program's set: only the name goes through the conversion.
            const bool generated = !r.named && r.rangeName.empty();
            b.Text8(generated ? "\x01" + ToWindows(r.externName) : ToWindows(r.rangeName));
            BodyOut f;
            if (!r.known) {
                // No definition: the other file holds it.
            } else if (r.single) {
                f.U8(0x24);
                f.U16(RowField(r.first));
                f.U8(r.first.column);
            } else {
                f.U8(0x25);
                f.U16(RowField(r.first));
                f.U16(RowField(r.last));
                f.U8(r.first.column);
                f.U8(r.last.column);
            }
            b.U16(static_cast<uint16_t>(f.b.size()));
            b.Bytes(f.b.data(), f.b.size());
            if (Err e = Put(kExternName, b)) return e;
        }
        i = end;
    }
    return kOk;
}

namespace {

bool Range1155(uint16_t which, XlRefCorner* a, XlRefCorner* b) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    if (Host(1155, {which, Lo(far), Hi(far)}) != 1) return false;
    Body r{d + kDataNumber, 12};
    a->sheet = r.U16(0);
    a->column = r.U16(2);
    a->row = r.U16(4);
    b->sheet = r.U16(6);
    b->column = r.U16(8);
    b->row = r.U16(10);
    return true;
}

constexpr uint32_t kNameOfRange = 3;
constexpr uint32_t kNoCell = 0xFFFFFFFFu;

std::vector<uint32_t> g_walked;

// The host's call for each range name of the file: (context, far name).
uint32_t NameSeen(const uint8_t* args, uint16_t bytes) {
    if (bytes >= 6) g_walked.push_back(AbiGetU32(args + 2));
    return 0;
}

// A packed cell of the host: column, sheet and row.
XlRefCorner CornerOf(uint32_t cell) {
    XlRefCorner c;
    c.column = static_cast<uint16_t>(cell >> 24);
    c.sheet = static_cast<uint16_t>((cell >> 16) & 0xFF);
    c.row = static_cast<uint16_t>(cell & 0x1FFF);
    return c;
}

bool Includes(const XlRefCorner& a, const XlRefCorner& b) {
    uint16_t s = W().abs;
    return std::min(a.sheet, b.sheet) <= s && s <= std::max(a.sheet, b.sheet);
}

Err NamePut(uint16_t options, uint8_t key, const std::string& name, const BodyOut& tokens) {
    BodyOut b;
    b.U16(options);
    b.U8(key);
    b.U8(static_cast<uint32_t>(name.size()));
    b.U16(static_cast<uint16_t>(tokens.b.size()));
    b.Bytes(name.data(), name.size());
    b.Bytes(tokens.b.data(), tokens.b.size());
    ++W().nameCount;
    return Put(kName, b);
}

// A name's range inside an extract's rectangle, counted from its first
// cell; false when it reaches outside. The whole file keeps every range.
bool InExtract(XlRefCorner* a, XlRefCorner* b) {
    const WriteState& w = W();
    if (!w.extract) return true;
    for (XlRefCorner* c : {a, b}) {
        if (c->column < w.originColumn || c->column > w.lastColumn || c->row < w.originRow || c->row > w.lastRow)
            return false;
    }
    for (XlRefCorner* c : {a, b}) {
        c->column = static_cast<uint16_t>(c->column - w.originColumn);
        c->row = static_cast<uint16_t>(c->row - w.originRow);
    }
    return true;
}

}  // namespace

Err NamesWrite() {
    WriteState& w = W();
    XlRefCorner a, b;
    // An extract is no print job: it takes no print area or titles.
    if (!w.extract && Range1155(0, &a, &b) && Includes(a, b)) {
        BodyOut t;
        AreaToken(t, std::min(a.row, b.row), std::max(a.row, b.row), std::min(a.column, b.column),
                  std::max(a.column, b.column));
        if (Err e = NamePut(0x20, 12, std::string(1, static_cast<char>(kBuiltInPrintArea)), t)) return e;
    }
    XlRefCorner ra, rb, ca, cb;
    bool rows = !w.extract && Range1155(2, &ra, &rb) && Includes(ra, rb);
    bool columns = !w.extract && Range1155(1, &ca, &cb) && Includes(ca, cb);
    if (rows || columns) {
        BodyOut t;
        if (rows) AreaToken(t, std::min(ra.row, rb.row), std::max(ra.row, rb.row), 0, 255);
        if (columns) AreaToken(t, 0, 0x3FFF, std::min(ca.column, cb.column), std::max(ca.column, cb.column));
        if (rows && columns) t.U8(0x10);
        if (Err e = NamePut(0x20, 12, std::string(1, static_cast<char>(kBuiltInPrintTitles)), t)) return e;
    }
    // The file's range names, walked by the host.
    g_walked.clear();
    uint16_t routine[4];
    auto address = reinterpret_cast<uint64_t>(&NameSeen);
    for (int i = 0; i < 4; ++i) routine[i] = static_cast<uint16_t>(address >> (16 * i));
    Host(453, {w.file, routine[0], routine[1], routine[2], routine[3], 0});
    for (uint32_t name : g_walked) {
        if (Host(726, {Lo(name), Hi(name)}) != kNameOfRange) continue;
        const auto* t = static_cast<const char*>(FarPtr(Host(725, {Lo(name), Hi(name)})));
        std::string text = t ? t : "";
        if (text.empty() || text.size() > 15) continue;
        uint32_t start = Host(723, {Lo(name), Hi(name)});
        uint32_t end = Host(724, {Lo(name), Hi(name)});
        if (start == kNoCell || end == kNoCell) continue;
        XlRefCorner p = CornerOf(start), q = CornerOf(end);
        if (!Includes(p, q) || !InExtract(&p, &q)) continue;
        BodyOut t2;
        AreaToken(t2, std::min(p.row, q.row), std::max(p.row, q.row), std::min(p.column, q.column),
                  std::max(p.column, q.column));
        if (Err e = NamePut(0, 0, ToWindows(text), t2)) return e;
        w.nameNumbers.emplace_back(w.nameCount, text);
    }
    for (ExtRef& e : w.refs) {
        if (!e.ownSheet) continue;
        uint16_t number = e.rangeName.empty() ? 0 : NameNumberOf(e.rangeName);
        BodyOut t;
        AreaToken(t, RowField(e.first), RowField(e.last), e.first.column, e.last.column);
        if (number == 0) {
            if (Err err = NamePut(0, 0, "\x01" + e.externName, t)) return err;
            number = w.nameCount;
        } else {
            BodyOut b;
            b.U16(0);
            b.U8(0);
            std::string name = "\x01" + e.externName;
            b.U8(static_cast<uint32_t>(name.size()));
            b.U16(static_cast<uint16_t>(t.b.size()));
            b.Bytes(name.data(), name.size());
            b.Bytes(t.b.data(), t.b.size());
            if (Err err = Put(kName, b)) return err;
        }
        e.nameNumber = number;
    }
    return kOk;
}

}  // namespace xl
