#include "print/hostchannel.h"

#include <cstring>

#include "base/addr.h"
#include "core/addin/abi.h"
#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"

namespace {

// The add-in request record and the vector record that points at it.
constexpr uint16_t kRequestKindText = 5;
constexpr uint16_t kRequestKindRange = 6;
constexpr uint16_t kRequestKindKey = 12;
constexpr uint16_t kKeyFlagsAt = 26;
constexpr int16_t kKeyCancelled = -2;
constexpr uint16_t kRequestFarText = 0x1000;
constexpr uint16_t kRequestDataAt = 18;
constexpr uint16_t kRequestRecordBytes = 32;
constexpr uint16_t kVectorRecordBytes = 22;
constexpr uint16_t kVectorRequestAt = 18;
constexpr uint16_t kAnswerBytes = 22;
constexpr uint16_t kAnswerValueAt = 8;
constexpr uint16_t kAnswerRangeAt = 12;

uint8_t g_answer[kFmtHostAnswerBytes];
char* g_text = nullptr;   // pooled, so that the answer can give its far address

CellAddr Corner(const uint8_t* p) {
    uint16_t row = MemRd16(p);
    if (row == 0xFFFF) return kAddrNone;
    return AddrMake(p[3], row, p[2]);
}

void PutCorner(uint8_t* p, CellAddr a) {
    MemWr16(p, AddrRow(a));
    p[2] = AddrSheet(a);
    p[3] = AddrColumn(a);
}

struct Pooled {
    uint8_t* p = nullptr;
    uint32_t n = 0;
    explicit Pooled(uint32_t bytes) : p(static_cast<uint8_t*>(MemAlloc(bytes))), n(bytes) {
        if (p != nullptr) std::memset(p, 0, bytes);
    }
    ~Pooled() {
        if (p != nullptr) MemFree(p, n);
    }
    Pooled(const Pooled&) = delete;
    Pooled& operator=(const Pooled&) = delete;
};

}  // namespace

const uint8_t* FmtHostRequestRun(const uint8_t* block) {
    if (block == nullptr) return nullptr;
    uint16_t code = MemRd16(block);
    if (code != kFmtHostRange && code != kFmtHostText && code != kFmtHostFileName && code != kFmtHostKey) {
        return nullptr;
    }
    Pooled request(kRequestRecordBytes);
    Pooled vector(kVectorRecordBytes);
    if (request.p == nullptr || vector.p == nullptr) return nullptr;
    uint32_t text = MemRd32(block + 10);
    // A file name is asked for as a text: the module appends its default
    // extension to a name typed without one.
    uint16_t flags = code == kFmtHostRange ? kRequestKindRange : code == kFmtHostKey ? kRequestKindKey : kRequestKindText;
    // A key prompt of the classic menus has its prompt in the panel: the
    // edit line stays empty rather than saying an add-in waits.
    Pooled none(1);
    if (code == kFmtHostKey && none.p != nullptr) text = MemFarOf(none.p);
    if (text != 0) {
        flags |= kRequestFarText;
        MemWr32(request.p + 2, text);
    }
    MemWr16(request.p, flags);
    uint8_t* data = request.p + kRequestDataAt;
    if (code == kFmtHostRange) {
        MemWr32(data, Corner(block + 18));
        MemWr32(data + 4, Corner(block + 22));
        data[8] = block[26];
    } else if (code == kFmtHostKey) {
        // No starting key and no key filter: the key flags alone.
        MemWr16(request.p + kKeyFlagsAt, MemRd16(block + kKeyFlagsAt));
    } else {
        uint16_t max = code == kFmtHostText ? MemRd16(block + 18) : 0;
        MemWr16(data, max == 0 || max > kFmtHostTextMax ? kFmtHostTextMax : max);
    }
    MemWr32(vector.p + kVectorRequestAt, MemFarOf(request.p));
    AddinFar answerFar = HostPrompt(MemFarOf(vector.p));
    const uint8_t* answer = AddinFarBytes(answerFar, kAnswerBytes);
    if (answer == nullptr) return nullptr;
    std::memset(g_answer, 0, sizeof g_answer);
    bool answered = MemRd16(answer) == 0;
    if (code == kFmtHostKey) {
        // A key prompt always answers: the key, or the cancelled status
        // with no key.
        if (answered) {
            // A prompt ended by Enter leaves the key field empty: the key
            // that ended it stands after the status.
            uint32_t k = MemRd32(answer + kAnswerValueAt);
            if (k == 0) k = MemRd32(answer + 4);
            MemWr32(g_answer + kAnswerValueAt, k);
        } else {
            MemWr16(g_answer, static_cast<uint16_t>(kKeyCancelled));
        }
        answered = true;
    } else if (answered && code == kFmtHostRange) {
        RangeRecord r = RangeRecordRead(answer + kAnswerRangeAt);
        PutCorner(g_answer + kAnswerRangeAt, r.start);
        PutCorner(g_answer + kAnswerRangeAt + 4, r.end);
    } else if (answered) {
        const char* t = static_cast<const char*>(MemNearOf(AbiGetU32(answer + kAnswerValueAt)));
        if (g_text == nullptr) g_text = static_cast<char*>(MemAlloc(kFmtHostTextMax + 1));
        if (g_text == nullptr) {
            answered = false;
        } else {
            size_t n = t != nullptr ? strnlen(t, kFmtHostTextMax) : 0;
            if (n > 0) std::memcpy(g_text, t, n);
            g_text[n] = 0;
            MemWr32(g_answer + kAnswerValueAt, MemFarOf(g_text));
        }
    }
    if (g_addinHooks.promptAnswerRelease != nullptr) g_addinHooks.promptAnswerRelease();
    if (!answered) return nullptr;
    return g_answer;
}

void FmtHostChannelEnd() {
    if (g_text != nullptr) MemFree(g_text, kFmtHostTextMax + 1);
    g_text = nullptr;
}
