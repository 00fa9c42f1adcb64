// The model with its undo log and the range names, as the name tests run
// it: names are reset around each test, and the ranges of names and their
// references read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace names_test {

// Node records (28) belong to the structure layer; here they are replayed
// as it replays them: the node's bytes go back.
inline void ReplayNodeBytes(void* payload, uint16_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (size < 5 || p[0] != 0) return;
    FarAddr node = static_cast<FarAddr>(p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<uint32_t>(p[4]) << 24));
    std::memcpy(CellFarPtr(node), p + 5, size - 5u);
    RefNodeChanged(node);
}

inline void RegisterUndo() {
    ModelRegisterUndo();
    RangeNamesUndoRegister();
    UndoRegisterType(28, ReplayNodeBytes);
}

// A name's range as text (`options` of the range writer): "none" without
// the name, "undefined".
inline std::string NameRangeText(const char* name, int16_t file, uint16_t options = 0) {
    FarAddr n = RangeNameFind(name, file);
    if (!n) return "none";
    RangeRecord r;
    if (RangeNameRange(n, &r)) return "undefined";
    char buf[100];
    RangeFormatText(r, kAddrNone, file, buf, sizeof buf, options);
    return buf;
}

class NamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterUndo));
        testsupport::StartModel();
        RangeNamesReset();
        ArgSeparatorSet(',');
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        RangeNamesReset();
        ModelReset();
        testsupport::EndUndo();
    }
    static int16_t File() { return FileOfSheet(0); }
    static std::string RangeOf(const char* name) { return NameRangeText(name, File()); }
};

}  // namespace names_test
