// The container library through its exports, over a stream in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/outside/QZWBEN01/container_api.h"

namespace {

// Backing store for the stream handlers below. The CMRefCon each stream handler receives is a
// pointer to this struct, so the stream must stay alive and in place while a container is open on
// it.
struct MemStream {
    std::vector<uint8_t> bytes;
    uint32_t pos = 0;
};
// Codes in the order ReportError received them. The handlers are plain functions with no fixture
// at hand, hence a global; the tests that compare a code look at the first entry, so older codes
// have to be cleared before the call under test.
std::vector<uint32_t> gErrors;

// Mode 0 counts from the start, 2 from the end and any other value from the current position. The
// sum is made in 64 bits so that it can go below zero without wrapping. With 100 bytes, p = -24
// and mode 2 the position becomes 76. The end itself is a valid position, since appending starts
// there; a refused move leaves pos alone.
int32_t SetPos(CMRefCon s, int32_t p, int mode) {
    auto* m = static_cast<MemStream*>(s);
    int64_t base = mode == 0 ? 0 : mode == 2 ? static_cast<int64_t>(m->bytes.size()) : m->pos;
    int64_t t = base + p;
    if (t < 0 || t > static_cast<int64_t>(m->bytes.size())) return -1;
    m->pos = static_cast<uint32_t>(t);
    return 0;
}
uint32_t GetPos(CMRefCon s) { return static_cast<MemStream*>(s)->pos; }
// Reads all n bytes or none: with 10 bytes left, a request for 11 returns 0 and does not move the
// position. The 64-bit sum keeps a huge n from wrapping past the check.
uint32_t Read(CMRefCon s, void* b, uint32_t n) {
    auto* m = static_cast<MemStream*>(s);
    if (m->pos + static_cast<uint64_t>(n) > m->bytes.size()) return 0;
    std::memcpy(b, m->bytes.data() + m->pos, n);
    m->pos += n;
    return n;
}
// Overwrites in place and grows the stream only by what runs past its end: 6 bytes written at
// position 4 of a 4-byte stream make it 10 bytes long.
uint32_t Write(CMRefCon s, const void* b, uint32_t n) {
    auto* m = static_cast<MemStream*>(s);
    if (m->pos + n > m->bytes.size()) m->bytes.resize(m->pos + n);
    std::memcpy(m->bytes.data() + m->pos, b, n);
    m->pos += n;
    return n;
}
uint32_t Size(CMRefCon s) { return static_cast<uint32_t>(static_cast<MemStream*>(s)->bytes.size()); }
uint16_t R16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The high half is widened before the shift, otherwise a value of 0x8000 or more would be shifted
// into the sign bit of an int.
uint32_t R32(const uint8_t* p) { return R16(p) | (static_cast<uint32_t>(R16(p + 2)) << 16); }
// Takes the label from the last 24 bytes wherever the position stands, and does not move it: 8
// bytes of magic, four 16-bit fields from offset 8, then the 32-bit table offset at 16 and table
// size at 20. A stream under 24 bytes fails with the outputs untouched.
int32_t ReadLabel(CMRefCon s, uint8_t magic[8], uint16_t* f, uint16_t* b, uint16_t* ma, uint16_t* mi, uint32_t* to,
                  uint32_t* ts) {
    auto* m = static_cast<MemStream*>(s);
    if (m->bytes.size() < 24) return -1;
    const uint8_t* l = m->bytes.data() + m->bytes.size() - 24;
    std::memcpy(magic, l, 8);
    *f = R16(l + 8);
    *b = R16(l + 10);
    *ma = R16(l + 12);
    *mi = R16(l + 14);
    *to = R32(l + 16);
    *ts = R32(l + 20);
    return 0;
}
int32_t WriteLabel(CMRefCon s, const uint8_t magic[8], uint16_t f, uint16_t b, uint16_t ma, uint16_t mi, uint32_t to,
                   uint32_t ts) {
    auto* m = static_cast<MemStream*>(s);
    // Anything after the position is cut off, so that the label becomes the last 24 bytes, which
    // is where ReadLabel looks for it.
    m->bytes.resize(m->pos);
    uint8_t l[24];
    std::memcpy(l, magic, 8);
    const uint16_t w[4] = {f, b, ma, mi};
    // Low byte first, to match R16 and R32.
    for (int i = 0; i < 4; ++i) {
        l[8 + 2 * i] = static_cast<uint8_t>(w[i]);
        l[9 + 2 * i] = static_cast<uint8_t>(w[i] >> 8);
    }
    for (int i = 0; i < 4; ++i) {
        l[16 + i] = static_cast<uint8_t>(to >> (8 * i));
        l[20 + i] = static_cast<uint8_t>(ts >> (8 * i));
    }
    return Write(s, l, 24) == 24 ? 0 : -1;
}
// The library asks for each operation by name and gets an untyped pointer. The compiler cannot
// check these casts, so a handler's signature has to agree with the one the library calls it by.
void* StreamHandlers(const char* op) {
    if (!std::strcmp(op, "Apple:SetPosStream")) return reinterpret_cast<void*>(SetPos);
    if (!std::strcmp(op, "Apple:GetPosStream")) return reinterpret_cast<void*>(GetPos);
    if (!std::strcmp(op, "Apple:ReadStream")) return reinterpret_cast<void*>(Read);
    if (!std::strcmp(op, "Apple:WriteStream")) return reinterpret_cast<void*>(Write);
    if (!std::strcmp(op, "Apple:SizeStream")) return reinterpret_cast<void*>(Size);
    if (!std::strcmp(op, "Apple:ReadLabel")) return reinterpret_cast<void*>(ReadLabel);
    if (!std::strcmp(op, "Apple:WriteLabel")) return reinterpret_cast<void*>(WriteLabel);
    return nullptr;
}
void ReportError(uint32_t e, const char*, CMRefCon) { gErrors.push_back(e); }
void* SessionHandlers(const char* op) {
    if (!std::strcmp(op, "Apple:ReportError")) return reinterpret_cast<void*>(ReportError);
    return nullptr;
}

// Each test loads the library and starts a session of its own. TearDown ends the session before it
// frees the library, because the code that ends it lives there.
class ContainerLib : public testing::Test {
protected:
    HINSTANCE lib = 0;
    CMSession session = nullptr;
    // The cast is unchecked: T has to be the function type that belongs to the export named.
    template <typename T>
    T Fn(const char* name) {
        return reinterpret_cast<T>(GetProcAddress(lib, name));
    }
    void SetUp() override {
        lib = LoadLibrary("QZWBEN01.DLL");
        // By the Win16 convention a result below 32 is an error code and no module handle.
        ASSERT_GE(lib, 32);
        session = Fn<CMStartSessionFn>("CMSTARTSESSION")(SessionHandlers, nullptr);
        ASSERT_NE(session, nullptr);
        // The name given here is the one Build and Open pass on, so the handlers must be
        // registered before either is called.
        ASSERT_EQ(Fn<CMSetMetaHandlerFn>("CMSETMETAHANDLER")(session, "MEM", StreamHandlers), 1);
        gErrors.clear();
    }
    void TearDown() override {
        Fn<CMEndSessionFn>("CMENDSESSION")(session, 0);
        FreeLibrary(lib);
    }
    // A stream that begins with some foreign bytes, then a container of
    // two objects: one with two values of two types, one with an empty value.
    MemStream Build() {
        MemStream m;
        m.bytes.assign({'B', 'O', 'D', 'Y'});
        // The container starts at offset 4, not 0, so a mix-up between stream offsets and
        // container offsets would show.
        m.pos = 4;
        CMContainer c = Fn<CMOpenNewContainerFn>("CMOPENNEWCONTAINER")(session, &m, "MEM", kCMWriting, 1, 0);
        EXPECT_NE(c, nullptr);
        CMProperty p = Fn<CMRegisterPropertyFn>("CMREGISTERPROPERTY")(c, "Prop:One");
        CMType t1 = Fn<CMRegisterTypeFn>("CMREGISTERTYPE")(c, "Type:A");
        CMType t2 = Fn<CMRegisterTypeFn>("CMREGISTERTYPE")(c, "Type:B");
        CMObject o = Fn<CMNewObjectFn>("CMNEWOBJECT")(c);
        CMValue v1 = Fn<CMNewValueFn>("CMNEWVALUE")(o, p, t1);
        EXPECT_EQ(Fn<CMWriteValueDataFn>("CMWRITEVALUEDATA")(v1, "hello ", 0, 6), 1);
        // The second piece starts at offset 6, where the first ended, which gives one value of 11
        // bytes.
        EXPECT_EQ(Fn<CMWriteValueDataFn>("CMWRITEVALUEDATA")(v1, "world", 6, 5), 1);
        Fn<CMSetValueGenerationFn>("CMSETVALUEGENERATION")(v1, 2);
        CMValue v2 = Fn<CMNewValueFn>("CMNEWVALUE")(o, p, t2);
        EXPECT_EQ(Fn<CMWriteValueDataFn>("CMWRITEVALUEDATA")(v2, "B", 0, 1), 1);
        CMObject o2 = Fn<CMNewObjectFn>("CMNEWOBJECT")(c);
        // No data is ever written to this value; RoundTripObjectsAndTypedValues expects it to be
        // counted all the same.
        Fn<CMNewValueFn>("CMNEWVALUE")(o2, Fn<CMRegisterPropertyFn>("CMREGISTERPROPERTY")(c, "Prop:Two"), t1);
        // The container refers to the local stream, so it must be closed before m is returned. The
        // tests then read the table and the label from the bytes it left.
        EXPECT_EQ(Fn<CMCloseContainerFn>("CMCLOSECONTAINER")(c), 1);
        return m;
    }
    CMContainer Open(MemStream* m) {
        return Fn<CMOpenContainerFn>("CMOPENCONTAINER")(session, m, "MEM", kCMReading);
    }
};

TEST_F(ContainerLib, RoundTripObjectsAndTypedValues) {
    MemStream m = Build();
    EXPECT_EQ(std::string(m.bytes.begin(), m.bytes.begin() + 4), "BODY");
    CMContainer c = Open(&m);
    ASSERT_NE(c, nullptr);
    CMProperty p = Fn<CMRegisterPropertyFn>("CMREGISTERPROPERTY")(c, "Prop:One");
    CMType t1 = Fn<CMRegisterTypeFn>("CMREGISTERTYPE")(c, "Type:A");
    CMType t2 = Fn<CMRegisterTypeFn>("CMREGISTERTYPE")(c, "Type:B");
    // A null object starts the search at the first one; passing o further down continues after it.
    CMObject o = Fn<CMGetNextObjectWithPropertyFn>("CMGETNEXTOBJECTWITHPROPERTY")(c, nullptr, p);
    ASSERT_NE(o, nullptr);
    CMValue v1 = Fn<CMUseValueFn>("CMUSEVALUE")(o, p, t1);
    ASSERT_EQ(Fn<CMGetValueSizeFn>("CMGETVALUESIZE")(v1), 11u);
    char buf[32] = {};
    // The buffer holds 32 bytes but the value only 11, so 11 is returned. The zeros it was filled
    // with end the string for the comparison.
    EXPECT_EQ(Fn<CMReadValueDataFn>("CMREADVALUEDATA")(v1, buf, 0, sizeof buf), 11u);
    EXPECT_STREQ(buf, "hello world");
    EXPECT_EQ(Fn<CMReadValueDataFn>("CMREADVALUEDATA")(v1, buf, 6, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "wor");
    EXPECT_EQ(Fn<CMGetValueGenerationFn>("CMGETVALUEGENERATION")(v1), 2);
    CMValue v2 = Fn<CMUseValueFn>("CMUSEVALUE")(o, p, t2);
    EXPECT_EQ(Fn<CMReadValueDataFn>("CMREADVALUEDATA")(v2, buf, 0, 8), 1u);
    // Only the first object has Prop:One, so the filtered search ends here while the unfiltered
    // one below still finds the second object.
    EXPECT_EQ(Fn<CMGetNextObjectWithPropertyFn>("CMGETNEXTOBJECTWITHPROPERTY")(c, o, p), nullptr);
    CMObject o2 = Fn<CMGetNextObjectFn>("CMGETNEXTOBJECT")(c, o);
    ASSERT_NE(o2, nullptr);
    CMProperty p2 = Fn<CMGetNextObjectPropertyFn>("CMGETNEXTOBJECTPROPERTY")(o2, 0);
    EXPECT_STREQ(Fn<CMGetGlobalNameFn>("CMGETGLOBALNAME")(c, p2), "Prop:Two");
    EXPECT_EQ(Fn<CMCountValuesFn>("CMCOUNTVALUES")(o2, p2, 0), 1u);
    EXPECT_EQ(Fn<CMCloseContainerFn>("CMCLOSECONTAINER")(c), 1);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(ContainerLib, DamagedContainersOpenNothing) {
    const MemStream good = Build();
    const size_t n = good.bytes.size();
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The table offset sits 16 bytes into the 24-byte label, that is 8 bytes before the end of the
    // stream.
    uint32_t tocOffset = R32(good.bytes.data() + n - 8);
    // One kind of damage and the code that must be reported first for it.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint32_t error;
    };
    const Case cases[] = {
        {"magic", [&](std::vector<uint8_t>& b) { b[n - 24] ^= 0xFF; }, kCMErrLabel},
        {"too short", [](std::vector<uint8_t>& b) { b.resize(10); }, kCMErrLabel},
        {"table offset past the end", [&](std::vector<uint8_t>& b) { put32(b, n - 8, 0xFFFFFF00u); }, kCMErrToc},
        {"table size past the end", [&](std::vector<uint8_t>& b) { put32(b, n - 4, 0x7FFFFFFFu); }, kCMErrToc},
        {"table magic", [&](std::vector<uint8_t>& b) { b[tocOffset] ^= 0xFF; }, kCMErrToc},
        {"start past the table", [&](std::vector<uint8_t>& b) { put32(b, tocOffset + 4, tocOffset + 1); }, kCMErrToc},
        {"huge name count", [&](std::vector<uint8_t>& b) { b[tocOffset + 8] = 0xFF; b[tocOffset + 9] = 0xFF; },
         kCMErrToc},
        {"table cut short", [&](std::vector<uint8_t>& b) { put32(b, n - 4, 14); }, kCMErrToc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the damage from adding up.
        MemStream m = good;
        c.damage(m.bytes);
        gErrors.clear();
        EXPECT_EQ(Open(&m), nullptr);
        // This has to be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_FALSE(gErrors.empty());
        EXPECT_EQ(gErrors.front(), c.error);
    }
}

TEST_F(ContainerLib, ValueRangesOutsideTheContainerAreRefused) {
    MemStream m = Build();
    // Every value record's offset is moved past the table of contents.
    const size_t n = m.bytes.size();
    uint32_t tocOffset = R32(m.bytes.data() + n - 8);
    uint32_t tocSize = R32(m.bytes.data() + n - 4);
    std::string toc(m.bytes.begin() + tocOffset, m.bytes.begin() + tocOffset + tocSize);
    // The first value's offset equals the container start (4).
    size_t at = toc.find(std::string("\x04\x00\x00\x00\x0B\x00\x00\x00", 8));
    // The pattern is the first value's offset 4 and length 11 as two little-endian words. Its
    // length of 8 is given explicitly because a C string would end at the first zero byte.
    ASSERT_NE(at, std::string::npos);
    // Only the low byte of that one offset changes; the other three are zero, so it goes from 4 to
    // 240.
    m.bytes[tocOffset + at] = 0xF0;
    gErrors.clear();
    EXPECT_EQ(Open(&m), nullptr);
    ASSERT_FALSE(gErrors.empty());
    EXPECT_EQ(gErrors.front(), kCMErrValueRange);
}

TEST_F(ContainerLib, ReadContainersRefuseWrites) {
    MemStream m = Build();
    CMContainer c = Open(&m);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Fn<CMNewObjectFn>("CMNEWOBJECT")(c), nullptr);
    CMObject o = Fn<CMGetNextObjectFn>("CMGETNEXTOBJECT")(c, nullptr);
    // Registering a name that the container already holds serves as a lookup here, which a
    // container opened for reading must still allow.
    CMProperty p = Fn<CMRegisterPropertyFn>("CMREGISTERPROPERTY")(c, "Prop:One");
    CMValue v = Fn<CMUseValueFn>("CMUSEVALUE")(o, p, 0);
    // The refusal has to show twice: in the returned 0 and as a report to the session's error
    // handler.
    EXPECT_EQ(Fn<CMWriteValueDataFn>("CMWRITEVALUEDATA")(v, "x", 0, 1), 0);
    EXPECT_FALSE(gErrors.empty());
    Fn<CMCloseContainerFn>("CMCLOSECONTAINER")(c);
}

}  // namespace
