// Prompts for add-ins: the host services that hand a request record to the
// interaction engine (700) and free an answer (281), and the vector's prompt
// slot, which asks and waits: it puts the host's own wait routine in the
// request, runs a nested main loop until that routine has the answer and
// hands the answer block's far address back as its result.
//
// A second waiting prompt while one waits would take the first one's
// answer, so it is refused at once (result 0, no answer) instead.
#include <cstdint>

#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/app/mainloop.h"
#include "platform/kernel/memory.h"

namespace {

struct Wait {
    bool waiting = false;
    bool answered = false;
    uint32_t result = 0;
    uint32_t handle = 0;
};

Wait& W() {
    static Wait w;
    return w;
}

constexpr uint16_t kRequestAnswerAt = 6;
constexpr uint16_t kRequestBytes = 10;
constexpr uint16_t kHostRequestBlockAt = 18;

// The host's wait routine: keeps the answer block's address and ends the
// nested loop. An answer that nobody waits for any more is freed here.
uint32_t WaitDone(const uint8_t* args, uint16_t bytes) {
    Wait& w = W();
    uint32_t answer = bytes >= 4 ? AbiGetU32(args) : 0;
    if (!w.waiting) {
        if (g_addinHooks.promptAnswerRelease != nullptr) g_addinHooks.promptAnswerRelease();
        return 0;
    }
    w.answered = true;
    w.result = answer;
    AppLoopExit = 1;
    return 0;
}

// 700: the request's far address -> 0 started, 0xFFFF refused, or an ErrCode.
uint32_t SvcPromptRequest(const uint16_t* w) {
    if (g_addinHooks.promptRequest == nullptr) return 0xFFFF;
    return static_cast<uint16_t>(g_addinHooks.promptRequest(AbiFarFromWords(w)));
}

uint32_t SvcPromptAnswerRelease(const uint16_t*) {
    if (g_addinHooks.promptAnswerRelease != nullptr) g_addinHooks.promptAnswerRelease();
    return 0;
}

}  // namespace

uint8_t* AddinFarBytes(AddinFar far, uint16_t n) {
    if (far == 0 || static_cast<uint32_t>(FarOffset(far)) + n > 0xFFFF) return nullptr;
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    return p != nullptr && FarPtr(far + n) != nullptr ? p : nullptr;
}

uint32_t AddinPromptWaitHandle() {
    Wait& w = W();
    if (AddinRoutineOf(w.handle, nullptr) == nullptr) w.handle = AddinRoutineHandle(0, WaitDone);
    return w.handle;
}

// The vector's prompt slot: the record holds the far address of the request
// at +18. The answer block's far address, or 0 when nothing was answered.
uint32_t HostPrompt(AddinFar record) {
    const uint8_t* r = AddinFarBytes(record, kHostRequestBlockAt + 4);
    if (r == nullptr || g_addinHooks.promptRequest == nullptr) return 0;
    AddinFar request = AbiGetU32(r + kHostRequestBlockAt);
    uint8_t* q = AddinFarBytes(request, kRequestBytes);
    Wait& w = W();
    if (q == nullptr || w.waiting) return 0;
    AbiPutU32(q + kRequestAnswerAt, AddinPromptWaitHandle());
    if (g_addinHooks.promptRequest(request) != 0) return 0;
    w.waiting = true;
    w.answered = false;
    w.result = 0;
    TaskRequestPrompt();
    AppMainLoop();
    w.waiting = false;
    // A loop that ended for another reason leaves the prompt running; its
    // answer, when it comes, is freed by the wait routine.
    return w.answered ? w.result : 0;
}

void AddinPromptServicesInstall() {
    HostServiceInstall(700, SvcPromptRequest, 2);
    HostServiceInstall(281, SvcPromptAnswerRelease, 0);
}

void AddinPromptWaitReset() { W() = Wait{}; }
