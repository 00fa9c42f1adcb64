// The translator's own texts, from its text file QZTXLATE.RI (opened and
// read through the host, which looks it up as it looks up its own), and
// the formatter of log lines and messages.
#include <cstring>

#include "platform/kernel/memory.h"

#include "translator/xlator.h"

namespace xl {

namespace {

struct Cached {
    uint16_t number = 0;
    char text[600] = {};
};

struct Texts {
    uint32_t handle = 0;
    // The texts asked for most (the log's item lines), kept for the run.
    Cached cache[16];
    char ring[8][600] = {};
    int next = 0;
};

Texts& T() {
    static Texts t;
    return t;
}

}  // namespace

Err XlatorTextFileOpen() {
    if (T().handle != 0) return kOk;
    uint8_t* d = DataBytes();
    std::strcpy(reinterpret_cast<char*>(d + kDataName), "QZTXLATE.RI");
    AddinFar name = DataFar() + kDataName;
    AddinFar out = DataFar() + kDataWord;
    if (Host(489, {Lo(out), Hi(out), Lo(name), Hi(name)}) != 0) return kErrTextFile;
    T().handle = AbiGetU32(d + kDataWord);
    return kOk;
}

void XlatorTextFileClose() {
    if (T().handle == 0) return;
    Host(490, {Lo(T().handle), Hi(T().handle)});
    T().handle = 0;
}

const char* XlatorText(uint16_t number) {
    Texts& t = T();
    char* slot = t.ring[t.next];
    t.next = (t.next + 1) % 8;
    slot[0] = 0;
    if (t.handle == 0) return slot;
    Cached& c = t.cache[number % 16];
    if (c.number == number && number != 0) return c.text;
    AddinFar far = Host(488, {Lo(t.handle), Hi(t.handle), number});
    const auto* text = static_cast<const char*>(FarPtr(far));
    if (text) {
        size_t n = strnlen(text, sizeof t.ring[0] - 1);
        std::memcpy(slot, text, n);
        slot[n] = 0;
        std::memcpy(c.text, slot, n + 1);
        c.number = number;
    }
    return slot;
}

void XlatorFormat(char* out, size_t size, const char* templ, const char* arg0, const char* arg1) {
    size_t n = 0;
    for (const char* p = templ; *p && n + 1 < size; ++p) {
        if (p[0] == '%' && (p[1] == '0' || p[1] == '1')) {
            const char* arg = p[1] == '0' ? arg0 : arg1;
            for (const char* a = arg ? arg : ""; *a && n + 1 < size; ++a) out[n++] = *a;
            ++p;
            continue;
        }
        out[n++] = *p;
    }
    out[n] = 0;
}

}  // namespace xl
