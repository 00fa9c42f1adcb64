// A linked file for the name tests: SOURCE.CW4 on disk holds 100, 101, ...
// in column A and 200, 201, ... in column B of its first sheet, and names
// SALES A1..A3 and RATE B2 there (OTHER.CW4 names SALES B1..B2); opened, it
// holds 1, 2, 3, ... in column A and names SALES A1..A3 and RATE A5. The
// fixture runs the model with its undo log and the link table as start-up
// wires them, and dumps the whole model with what the link holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "calc/engine/valstack.h"
#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"
#include "model/names/tests/names_fixture.h"
#include "model/recalc/recalc.h"
#include "model/structure/tests/modeldump.h"
#include "testsupport/model_fixture.h"

namespace linked_test {

inline uint16_t Packed(int v) {
    ValPushLongDouble(v);
    return ValPopPacked();
}


// The file on disk: column A of its first sheet holds 100, 101, ...; SALES
// names A1..A3 and RATE B2 there.
inline ErrCode ReadBox(FileHandle*, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    for (uint32_t c = AddrColumn(start); c <= AddrColumn(end) && c < 2; ++c) {
        for (uint32_t row = AddrRow(start); row <= AddrRow(end) && row < 20; ++row) {
            if (sheet != 0) continue;
            int v = static_cast<int>(100 * (c + 1) + row);
            if (ErrCode e = LinkCellEnter(AddrMake(c, row, 0), entry, CellRefMakeImmediate(Packed(v)))) return e;
        }
    }
    return kErrOk;
}

// OTHER.CW4 gives SALES another range: B1..B2.
inline ErrCode ReadNames(FileHandle*, FileId link) {
    char path[kFileSpecBytes] = {};
    LinkPathText(LinkIndexOf(link), path, sizeof path);
    if (std::string(path).find("OTHER") != std::string::npos)
        return RangeNameLinkedUpdate(link, "SALES", AddrMake(1, 0, 0), AddrMake(1, 1, 0));
    if (ErrCode e = RangeNameLinkedUpdate(link, "SALES", AddrMake(0, 0, 0), AddrMake(0, 2, 0))) return e;
    return RangeNameLinkedUpdate(link, "RATE", AddrMake(1, 1, 0), AddrMake(1, 1, 0));
}

inline void RegisterUndo() {
    names_test::RegisterUndo();
    LinkTableInit();
    FileListUndoRegister();
}

class LinkedFixture : public FilesTest {
protected:
    static constexpr const char* kPath = "D:\\SOURCE.CW4";
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterUndo));
        testsupport::StartModel();
        RangeNamesReset();
        LinkTableReset();
        LinkCacheFreeAll();
        ArgSeparatorSet(',');
        LinkCacheReader reader;
        reader.readBox = ReadBox;
        reader.readNames = ReadNames;
        LinkCacheSetReader(reader);
        // As start-up wires them.
        LinkHooks hooks;
        hooks.refState = [](FileId id, int state) { RangeNamesLinkState(id, state); };
        hooks.refChanged = [](FileId id) { RangeNamesLinkReplayed(id); };
        LinkSetHooks(hooks);
        FileListSetTearDownHook([](FileId n) { RangeNamesFileClosed(n); });
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec(kPath);
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        FileListSetTearDownHook(nullptr);
        LinkSetHooks(LinkHooks{});
        LinkCacheSetReader(LinkCacheReader{});
        ValDropN(ValDepth());
        RangeNamesReset();
        LinkCacheFreeAll();
        LinkTableReset();
        ModelReset();
        testsupport::EndUndo();
        FilesTest::TearDown();
    }
    // The file opened: its first sheet holds 1, 2, 3, ... in column A, and
    // SALES names A1..A3 there, RATE A5.
    FileId Open(const char* path) {
        FileId n = -1;
        EXPECT_EQ(FileListAppend(1, path, &n), kErrOk);
        const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
        for (uint32_t row = 0; row < 10; ++row) {
            EXPECT_EQ(CellStoreNumberValue(AddrMake(0, row, first), row + 1), kErrOk);
        }
        EXPECT_EQ(RangeNameAssign("SALES", AddrMake(0, 0, first), AddrMake(0, 2, first), 0), kErrOk);
        EXPECT_EQ(RangeNameAssign("RATE", AddrMake(0, 4, first), AddrMake(0, 4, first), 0), kErrOk);
        EXPECT_EQ(LinkUpdateOpenState(), kErrOk);
        return n;
    }
    static void Enter(const char* cell, const char* text) { testsupport::Enter(cell, text); }
    // The whole model, then what the link holds: which open file it reads,
    // and its names with their kinds and ranges (a name standing for the
    // open file's name says whose).
    std::string Dump() const {
        RecalcIfNeeded(true);
        std::string out = structtest::ModelDump();
        const uint16_t i = LinkIndexOf(link);
        out += "link open " + std::to_string(LinkEntryOpenFile(i)) + " status " +
               std::to_string(LinkEntryStatus(i)) + "\n";
        RangeNameWalk(link, [](FarAddr n, void* ctx) {
            std::string& o = *static_cast<std::string*>(ctx);
            o += std::string("link name ") + RangeNameText(n) + " kind " + std::to_string(RangeNameKind(n));
            RangeRecord r;
            if (RangeNameRange(n, &r) == kErrOk) {
                char buf[100];
                RangeFormatText(r, kAddrNone, 0, buf, sizeof buf, kFmtSheet);
                o += std::string(" ") + buf;
            }
            if (RangeNameKind(n) == kNodeDoubleRef) o += " of file " + std::to_string(RangeNameOwner(RefNodeTarget(n)));
            o += "\n";
            return 0;
        }, &out);
        return out;
    }
    static long double Value(const char* cell) {
        RecalcIfNeeded(true);
        long double v = -999;
        if (!CellNumberAt(testsupport::CellAt(cell), &v)) return -1;
        return v;
    }
    static std::string Text(const char* cell) {
        char buf[512];
        CellFormulaText(testsupport::CellAt(cell), buf, sizeof buf);
        return buf;
    }
};

}  // namespace linked_test
