// Document properties as container values: each value is {u16 kind, u16
// body length, body}, texts without a terminator.
#include "files/documents/docprops.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/files/access.h"
#include "core/files/container.h"
#include "core/files/wsversion.h"
#include "files/stream/stream.h"

namespace {

constexpr const char* kDocInfoType = "Doc Info Object";
// DocInfoWrite puts this value out before the others, and both readers open it first and stop when
// that fails. Its body is two raw bytes without the kind and length head, so ReadValue cannot read
// it.
constexpr const char* kDocInfoMarker = "Doc Info Property";
constexpr uint16_t kKindCreated = 7;
constexpr uint16_t kKindEditTime = 6;
constexpr uint16_t kKindRevised = 10;
constexpr uint16_t kKindCount = 12;
constexpr uint16_t kKindAuthor = 9;
constexpr uint16_t kKindLastRevisor = 5;

// `most` is the limit in bytes, not characters; a longer text is cut to it when written.
struct TextValue {
    uint16_t kind;
    const char* name;
    uint16_t most;
};
// The order matters: DocInfoWrite checks only the first six rows for texts an older version would
// lose, so the last revisor, in the last row, raises no warning.
constexpr TextValue kTexts[] = {
    {0, "Doc Info Comments", 256},  {1, "Doc Info Title", 256},     {2, "Doc Info Subject", 256},
    {3, "Doc Info Keywords", 256},  {4, "Doc Info Revisions", 2048}, {9, "Doc Info Author", 128},
    {5, "Doc Info Last Revisor", 128},
};

// Head and body go out in one write through the current handle, on the value just opened. With
// length 0 the body is not touched.
ErrCode WriteValue(const char* name, uint16_t kind, const uint8_t* body, uint16_t length) {
    if (ErrCode e = ContainerOpenValue(false, name, kDocInfoType)) return e;
    std::vector<uint8_t> v(4u + length);
    CodePutU16(v.data(), kind);
    CodePutU16(v.data() + 2, length);
    if (length) std::memcpy(v.data() + 4, body, length);
    uint16_t e = FileWrite(FileCurrentHandle(), v.data(), static_cast<uint32_t>(v.size()));
    return e ? FileErrorToMessage(e) : kErrOk;
}

// The ten bytes are day at 0 (four bytes), then hour at 4, minute at 6 and second at 8. The stamp
// reader in DocInfoRead uses the same offsets and accepts no other size.
ErrCode WriteStamp(const char* name, uint16_t kind, const DocPropsStamp& s) {
    uint8_t b[10];
    CodePutU32(b, s.day);
    CodePutU16(b + 4, s.hour);
    CodePutU16(b + 6, s.minute);
    CodePutU16(b + 8, s.second);
    return WriteValue(name, kind, b, sizeof b);
}

// The body of a value of the expected kind; false when it is missing or
// does not hold what its head says.
bool ReadValue(const char* name, uint16_t kind, std::vector<uint8_t>* body) {
    if (ContainerOpenValue(true, name, kDocInfoType) != kErrOk) return false;
    uint8_t head[4];
    uint32_t got = 0;
    FileHandle* cur = FileCurrentHandle();
    if (FileRead(cur, head, 4, &got) || got != 4 || CodeGetU16(head) != kind) return false;
    uint16_t length = CodeGetU16(head + 2);
    body->assign(length, 0);
    // The body is already resized here, so after false it may hold zeros or part of the data: a
    // head saying 10 with 6 bytes left fails. Callers use it only after true.
    if (length && (FileRead(cur, body->data(), length, &got) || got != length)) return false;
    return true;
}

DocPropsHooks& Hooks() {
    static DocPropsHooks h;
    return h;
}

// The saving user's name, empty when none can be had.
std::string UserName() {
    if (!Hooks().userName) return {};
    char buffer[kDocUserNameMax + 4] = {};
    if (Hooks().userName(buffer, sizeof buffer) != kErrOk) return {};
    // The buffer has 132 bytes, and ending it at index 128 cuts a longer name to kDocUserNameMax.
    buffer[kDocUserNameMax] = 0;
    return buffer;
}

}  // namespace

void DocPropsSetHooks(const DocPropsHooks& hooks) { Hooks() = hooks; }
const DocPropsHooks& DocPropsHooksGet() { return Hooks(); }

// This changes the file's own block as it writes: last revisor, perhaps author, revision stamp and
// count. SaveOrExtract therefore copies the block first and puts it back after a failed save or an
// extract.
ErrCode DocInfoWrite(FileId n, uint16_t version, uint16_t* warning) {
    DocPropsBlock* b = FileGetDocProps(n);
    if (!b) return kErrOk;
    if (version != kWsVersionCurrentOther) {
        for (int i = 0; i < 6; ++i)
            if (!b->text[DocPropTextIndex(kTexts[i].kind)].empty() && warning) *warning = kErrSaveDropped;
        return kErrOk;
    }
    // The names are set before the text loop below, which writes them from the block.
    std::string user = UserName();
    if (!user.empty()) {
        DocPropSetText(n, kKindLastRevisor, user.c_str());
        // The first save with properties names its author.
        if (b->revisionsCount == 0) DocPropSetText(n, kKindAuthor, user.c_str());
    }
    uint8_t one[2] = {1, 0};
    if (ErrCode e = ContainerOpenValue(false, kDocInfoMarker, kDocInfoType)) return e;
    if (uint16_t e = FileWrite(FileCurrentHandle(), one, 2)) return FileErrorToMessage(e);
    for (const TextValue& t : kTexts) {
        const std::string& text = b->text[DocPropTextIndex(t.kind)];
        if (text.empty()) continue;
        uint16_t length = static_cast<uint16_t>(text.size() < t.most ? text.size() : t.most);
        if (ErrCode e = WriteValue(t.name, t.kind, reinterpret_cast<const uint8_t*>(text.data()), length)) return e;
    }
    if (ErrCode e = WriteStamp("Doc Info Creation Date", kKindCreated, b->created)) return e;
    // Stamped before the write, so the file carries the time of this save.
    DocPropStamp(n, kDocStampRevised);
    if (ErrCode e = WriteStamp("Doc Info Last Revision Date", kKindRevised, b->revised)) return e;
    uint8_t minutes[4];
    CodePutU32(minutes, FileEditMinutes(n));
    if (ErrCode e = WriteValue("Doc Info Editing Time", kKindEditTime, minutes, 4)) return e;
    // Counted before it is written, so the stored number includes this save: 3 becomes 4. It must
    // also stay after the author test above, which looks for 0.
    ++b->revisionsCount;
    uint8_t count[2];
    CodePutU16(count, b->revisionsCount);
    return WriteValue("Doc Info Revisions Count", kKindCount, count, 2);
}

// An unknown kind matches no row and gives an empty text, as does a value that cannot be read.
std::string DocInfoReadText(uint16_t kind) {
    std::vector<uint8_t> v;
    if (ContainerOpenValue(true, kDocInfoMarker, kDocInfoType) != kErrOk) return {};
    for (const TextValue& t : kTexts) {
        if (t.kind != kind || !ReadValue(t.name, t.kind, &v)) continue;
        std::string text(v.begin(), v.end());
        text = text.c_str();
        if (text.size() > t.most) text.resize(t.most);
        return text;
    }
    return {};
}

// A missing marker is no error, since a file may have no properties. OpenDo sets the revisions
// count from the first record beforehand, and that count stands unless a good value replaces it
// here.
ErrCode DocInfoRead(FileId n) {
    DocPropsBlock* b = FileGetDocProps(n);
    if (!b) return kErrOk;
    std::vector<uint8_t> v;
    if (ContainerOpenValue(true, kDocInfoMarker, kDocInfoType) != kErrOk) return kErrOk;
    for (const TextValue& t : kTexts) {
        if (!ReadValue(t.name, t.kind, &v)) continue;
        std::string text(v.begin(), v.end());
        // A text holds no terminator; one inside ends it.
        text = text.c_str();
        DocPropSetText(n, t.kind, text.c_str());
    }
    auto stamp = [&](const char* name, uint16_t kind, DocPropsStamp* out) {
        // ReadValue vouches only for the length the head gives, so the exact size is checked
        // before the fixed offsets are read.
        if (!ReadValue(name, kind, &v) || v.size() != 10) return;
        out->day = CodeGetU32(v.data());
        out->hour = CodeGetU16(v.data() + 4);
        out->minute = CodeGetU16(v.data() + 6);
        out->second = CodeGetU16(v.data() + 8);
    };
    stamp("Doc Info Creation Date", kKindCreated, &b->created);
    stamp("Doc Info Last Revision Date", kKindRevised, &b->revised);
    if (ReadValue("Doc Info Editing Time", kKindEditTime, &v) && v.size() == 4) b->editMinutes = CodeGetU32(v.data());
    if (ReadValue("Doc Info Revisions Count", kKindCount, &v) && v.size() == 2) b->revisionsCount = CodeGetU16(v.data());
    return kErrOk;
}
