/*
 * Changes the recalculation settings so that undo can restore them. Each setter that alters a
 * setting records the whole current block first and leaves everything as it was if that fails.
 * Undo feeds the block to the replay function, which applies it through the plain setters, so
 * replaying records nothing itself.
 */
#include "model/recalc/settings.h"

#include <cstring>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/recalc/recalc.h"

namespace {

// Set when automatic mode takes over pending work; it stays set until RecalcNeeded finds nothing
// pending or it is cleared explicitly.
bool g_owed = false;
uint16_t g_savedIterations = 1;

constexpr ResTextId kTextAutomatic = 6677;
constexpr ResTextId kTextManual = 6678;
constexpr ResTextId kTextNatural = 6679;

ErrCode RecordSettings() {
    RecalcSettingsBlock b = RecalcSettingsGet();
    uint8_t bytes[8];
    const uint16_t words[4] = {b.automatic, b.order, b.iterations, b.file};
    for (int i = 0; i < 4; ++i) {
        // Low byte first, whatever the machine: 300 iterations become 0x2C, 0x01 in bytes 4 and 5.
        bytes[2 * i] = static_cast<uint8_t>(words[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    ErrCode e = UndoRecordBytes(kUndoRecalcSettings, bytes, sizeof bytes);
    // With undo not recording, the change still goes ahead.
    return e == kErrUndoNotRecording ? kErrOk : e;
}

void ReplaySettings(void* payload, uint16_t size) {
    if (size < 8) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    auto word = [p](int i) { return static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)); };
    RecalcSetAutomatic(word(0) != 0);
    RecalcSetIterations(word(2));
    RecalcSetOrder(static_cast<uint8_t>(word(1)));
    if (word(1) == kRecalcNatural) RecalcOrderRequest(1);
}

}  // namespace

RecalcSettingsBlock RecalcSettingsGet() {
    RecalcSettingsBlock b;
    b.automatic = RecalcIsAutomatic() ? 1 : 0;
    b.order = RecalcGetOrder();
    b.iterations = RecalcGetIterations();
    FileId f = FileCurrent();
    b.file = static_cast<uint16_t>(f < 0 ? 0 : f);
    return b;
}

ErrCode RecalcSettingAutomatic() {
    if (ErrCode e = RecordSettings()) return e;
    // Must look at the old mode, so it precedes the switch.
    if (!RecalcIsAutomatic() && RecalcPending()) g_owed = true;
    RecalcSetAutomatic(true);
    if (g_owed) RecalcRequest();
    return kErrOk;
}

ErrCode RecalcSettingManual() {
    if (ErrCode e = RecordSettings()) return e;
    // Unforced recalculation runs only in automatic mode, hence before the switch.
    if (RecalcIsAutomatic()) RecalcIfNeeded(false);
    RecalcSetAutomatic(false);
    return kErrOk;
}

ErrCode RecalcSettingOrder(uint8_t order) {
    // An unknown order falls back to natural.
    if (order > kRecalcRowWise) order = kRecalcNatural;
    if (order != RecalcGetOrder()) {
        if (ErrCode e = RecordSettings()) return e;
        if (RecalcIsAutomatic()) RecalcIfNeeded(false);
        RecalcSetOrder(order);
        if (order == kRecalcNatural) RecalcOrderRequest(1);
    }
    RecalcRequest();
    return kErrOk;
}

ErrCode RecalcSettingIterations(uint16_t count) {
    if (ErrCode e = RecordSettings()) return e;
    RecalcSetIterations(count);
    return kErrOk;
}

// One slot only: a second save overwrites the first.
void RecalcSaveIterations() { g_savedIterations = RecalcGetIterations(); }
void RecalcRestoreIterations() { RecalcSetIterations(g_savedIterations); }

ResTextId RecalcModeText() { return RecalcIsAutomatic() ? kTextAutomatic : kTextManual; }
// Relies on consecutive text ids in enum order: row-wise, 2, gives 6681.
ResTextId RecalcOrderText() { return static_cast<ResTextId>(kTextNatural + RecalcGetOrder()); }

// Asking also drops the owed mark once nothing is pending, so later automatic work does not count
// as owed.
bool RecalcNeeded() {
    if (g_owed && RecalcPending()) return true;
    g_owed = false;
    return !RecalcIsAutomatic() && RecalcPending();
}

void RecalcOwedClear() { g_owed = false; }

void RecalcSettingsUndoRegister() { UndoRegisterType(kUndoRecalcSettings, ReplaySettings); }
