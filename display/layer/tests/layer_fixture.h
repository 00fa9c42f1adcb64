// A formatting module for the layer tests: its copies are recorded in the
// program's undo log (as the module's own undo records will be), and its
// text file answers each text by its number ("T3352"), the named styles'
// default name and description by words.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/undo/undo.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "testsupport/font_fixture.h"

namespace layertest {

inline ErrCode Saved(void* address, uint32_t n) {
    ErrCode e = UndoRecordGlobal(address, static_cast<uint16_t>(n));
    return e == kErrUndoNotRecording ? kErrOk : e;
}

inline const char* Text(int id) {
    static std::string t;
    if (id == 3380) return "Stil";
    if (id == 3379) return "Uten beskrivelse";
    t = "T" + std::to_string(id);
    return t.c_str();
}

inline FmtModuleServices RecordingModule() {
    FmtModuleServices s;
    s.copyUndo = [](void* dest, const void* src, uint32_t n) {
        if (ErrCode e = Saved(dest, n)) return e;
        std::memmove(dest, src, n);
        return kErrOk;
    };
    s.undoSaveBytes = Saved;
    s.strCopyIfDiffers = [](char* field, size_t bytes, const char* text) {
        char cut[256] = {};
        std::strncpy(cut, text != nullptr ? text : "", bytes - 1 < sizeof cut - 1 ? bytes - 1 : sizeof cut - 1);
        if (std::strncmp(field, cut, bytes) == 0) return kErrOk;
        if (ErrCode e = Saved(field, static_cast<uint32_t>(bytes))) return e;
        std::memset(field, 0, bytes);
        std::memcpy(field, cut, std::strlen(cut));
        return kErrOk;
    };
    s.text = Text;
    s.textFileLoaded = [] { return 1; };
    return s;
}

// File 0 with sheets 0-1 and file 1 with sheet 2, each file's layer made as
// a new file's is, the module above installed.
class LayerTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        if (HasFatalFailure()) return;
        FmtLinkReset();
        FmtLayerLinkRegister();
        // The layer on its own, as it is without the worksheet files.
        hooks_ = FmtCompanionHooksGet();
        FmtCompanionHooksSet(FmtCompanionHooks{});
        FmtModuleServicesSet(RecordingModule());
        ASSERT_EQ(FmtFileDataInit(0), kErrOk);
        ASSERT_EQ(FmtFileDataInit(second_), kErrOk);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        FmtSheetLayersFreeAll();
        FmtModuleServicesSet(FmtModuleServices{});
        FmtCompanionHooksSet(hooks_);
        FmtLinkReset();
        FontTableFixture::TearDown();
    }
    FmtCompanionHooks hooks_;
    // One command: its changes form one unit that Undo takes back.
    static void Command() {
        UndoEnable();
        UndoBeginCommand();
    }
};

}  // namespace layertest
