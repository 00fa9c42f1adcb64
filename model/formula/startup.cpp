/*
 * Holds one process-wide state block for constants, special characters, the current query and
 * per-file query defaults, reached through small accessors. Start-up fills the constants and
 * characters, so the resource texts must be loaded first. Other layers install callbacks that run
 * on a new file and after a recalculation; resetting the query leaves these and the per-file
 * records alone.
 */
#include "model/formula/startup.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/app/restext.h"
#include "core/undo/undo.h"

namespace {

constexpr ResTextId kTextEditSpecial[5] = {1626, 1625, 1627, 1628, 1629};
constexpr ResTextId kTextGlobalChars[2] = {1603, 1604};
constexpr ResTextId kTextQuerySetting = 10869;

struct State {
    uint8_t tenth[10] = {};
    uint8_t tiny[10] = {};
    char special[kEditLineSpecialCount] = {};
    char global[2] = {};
    uint16_t table = 0;
    uint16_t handle = 0;
    char* query = nullptr;  // malloc'd copy
    bool refreshPending = false;
    void (*refreshStart)() = nullptr;
    void (*newFileReset)() = nullptr;
    std::map<int16_t, FileQueryDefaultsRecord> files;
};

State& S() {
    static State s;
    return s;
}

// Relies on the x87 extended format, whose value fills the first 10 bytes of a long double; the
// rest is padding.
void PutReal(uint8_t* out, long double v) { std::memcpy(out, &v, 10); }

char FirstChar(ResTextId id) { return ResTextById(id)[0]; }

}  // namespace

ErrCode ModelStartUp() {
    State& s = S();
    PutReal(s.tenth, 0.1L);
    PutReal(s.tiny, 1e-10L);
    s.special[0] = '>';
    s.special[1] = '*';
    for (int i = 0; i < 5; ++i) s.special[2 + i] = FirstChar(kTextEditSpecial[i]);
    for (int i = 0; i < 2; ++i) s.global[i] = FirstChar(kTextGlobalChars[i]);
    QueryStateReset();
    return kErrOk;
}

const uint8_t* ModelConstTenth() { return S().tenth; }
const uint8_t* ModelConstTiny() { return S().tiny; }

char EditLineSpecialChar(int slot) {
    return slot >= 0 && slot < kEditLineSpecialCount ? S().special[slot] : 0;
}

char ModelGlobalChar(int which) { return which == 0 || which == 1 ? S().global[which] : 0; }

void QueryStateReset() {
    State& s = S();
    s.table = 0;
    s.handle = 0;
    std::free(s.query);
    s.query = nullptr;
}

uint16_t QueryTableGet() { return S().table; }
void QueryTableSet(uint16_t table) { S().table = table; }
uint16_t QueryHandleGet() { return S().handle; }
void QueryHandleSet(uint16_t handle) { S().handle = handle; }
const char* QueryStringGet() { return S().query ? S().query : ""; }

// The copy is made before the old string is freed, so a memory failure keeps the old query and
// `text` may be the pointer from QueryStringGet. Null or empty text clears the query.
ErrCode QueryStringSet(const char* text) {
    char* copy = nullptr;
    if (text && *text) {
        copy = strdup(text);
        if (!copy) return kErrMemFull;
    }
    std::free(S().query);
    S().query = copy;
    return kErrOk;
}

ErrCode QueryStateNewFile() {
    QueryStateReset();
    if (S().newFileReset) S().newFileReset();
    return kErrOk;
}

ErrCode FileQueryDefaults(int16_t file) {
    // Map entries keep their address when others are added, so the address given to undo stays
    // good.
    FileQueryDefaultsRecord& r = S().files[file];
    if (UndoIsRecording()) {
        // Recorded before the overwrite; an error other than "not recording" leaves the record
        // unchanged.
        ErrCode e = UndoRecordGlobal(&r, sizeof r);
        if (e && e != kErrUndoNotRecording) return e;
    }
    r = FileQueryDefaultsRecord{};
    // The cast stops sign extension: character 0xE9 becomes 233, not 0xFFFFFFE9.
    r.setting = static_cast<uint8_t>(FirstChar(kTextQuerySetting));
    return kErrOk;
}

FileQueryDefaultsRecord FileQueryDefaultsOf(int16_t file) {
    auto it = S().files.find(file);
    return it == S().files.end() ? FileQueryDefaultsRecord{} : it->second;
}

void DatabaseRefreshRequest() { S().refreshPending = true; }

void DatabaseRefreshAfterRecalc() {
    State& s = S();
    if (!s.refreshPending) return;
    // Cleared before the call, so a request made by the starter itself waits for the next
    // recalculation.
    s.refreshPending = false;
    if (s.refreshStart) s.refreshStart();
}

void DatabaseRefreshSetStarter(void (*start)()) { S().refreshStart = start; }
void QueryNewFileSetReset(void (*reset)()) { S().newFileReset = reset; }
