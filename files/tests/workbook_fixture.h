// The program started in full on the headless screen, with drive D: mapped
// to a fresh folder where the tests keep their worksheet files, and helpers
// that describe an open file's contents as text so that two models can be
// compared after a save and a reopen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/app/mainloop.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "display/state/state.h"
#include "files/documents/document.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/views/collayout.h"
#include "platform/dos/dos.h"
#include "platform/screen/testapi.h"
#include "testsupport/full_start.h"

namespace wstest {

inline void StopWhenIdle() { AppLoopExit = 1; }

// Types a text into a cell as a user enters it.
inline void Enter(CellAddr a, const char* typed) { ASSERT_EQ(CellEnterTyped(a, typed), 0) << typed; }

inline CellAddr At(int column, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// Runs the main loop until it is idle.
inline void Settle() {
    AppLoopExit = 0;
    AppMainLoop();
}

// A cell's content as text: "L'" + label, "N" + number, "ERR", "NA",
// "F<formula>=<value>"; numbers with `digits` significant digits.
inline std::string CellText(CellAddr a, int digits = 18) {
    CellRef ref = CellRefGet(a);
    uint8_t* data = nullptr;
    uint8_t type = CellRefTypeData(ref, &data);
    char buf[700];
    switch (type) {
    case kCellTypeLabel:
        return std::string("L") + reinterpret_cast<const char*>(data);
    case kCellTypeNumber:
    case kCellTypeImmediate:
    case kCellTypeNumberAlt: {
        long double v = 0;
        CellNumberAt(a, &v);
        std::snprintf(buf, sizeof buf, "N%.*Lg", digits, v);
        return buf;
    }
    case kCellTypeSpecial:
        return (data[0] | data[1] << 8) == kSpecialErr ? "ERR" : "NA";
    case kCellTypeFormula: {
        auto* rec = reinterpret_cast<const FormulaRecord*>(data);
        char text[600];
        FormulaDecompileText(rec->code, rec->CodeLength(), a, text, sizeof text, kDecompileNames);
        const char* s = nullptr;
        uint8_t kind = FormulaValueKind(rec, &s);
        std::string value;
        if (kind == 1) {
            long double v = 0;
            std::memcpy(&v, rec->value, 10);
            std::snprintf(buf, sizeof buf, "%.*Lg", digits, v);
            value = buf;
        } else if (kind == kFormulaValueText) {
            value = std::string("'") + (s ? s : "");
        } else {
            value = kind == kFormulaValueErr ? "ERR" : kind == kFormulaValueNa ? "NA" : "?";
        }
        return std::string("F") + text + "=" + value;
    }
    default:
        return "";
    }
}

// Every stored cell of a file, keyed "sheet:column:row" counting sheets
// from the file's first.
inline std::map<std::string, std::string> Cells(FileId n, int digits = 18) {
    std::map<std::string, std::string> out;
    int first = 0;
    int last = -1;
    if (!FileSheetRange(n, &first, &last)) return out;
    struct Ctx {
        std::map<std::string, std::string>* out;
        int first;
        int digits;
    } ctx{&out, first, digits};
    RangeForEachStored(
        AddrMake(0, 0, static_cast<uint32_t>(first)), AddrMake(255, 8191, static_cast<uint32_t>(last)), kFilterStored,
        [](void* c, CellAddr a, CellRef) {
            auto* x = static_cast<Ctx*>(c);
            char key[32];
            std::snprintf(key, sizeof key, "%d:%d:%d", AddrSheet(a) - x->first, AddrColumn(a), AddrRow(a));
            (*x->out)[key] = CellText(a, x->digits);
            return 0;
        },
        &ctx);
    return out;
}

// The range names of a file: name -> its range counted from the file's
// first sheet ("undefined" without one), with " / memo" when it has one
// and `memos` asks for them; a hidden name ends in " hidden", an external
// one is "-> " and its reference text.
inline std::map<std::string, std::string> Names(FileId n, bool memos = true) {
    struct Ctx {
        std::map<std::string, std::string>* out;
        int first;
        bool memos;
    } ctx{nullptr, FileFirstSheet(n), memos};
    std::map<std::string, std::string> out;
    ctx.out = &out;
    RangeNameWalk(n, [](FarAddr name, void* c) {
        auto* x = static_cast<Ctx*>(c);
        std::string v = "undefined";
        RangeRecord r;
        if (RangeNameRange(name, &r) == 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d:%d:%d..%d:%d:%d", AddrSheet(r.start) - x->first, AddrColumn(r.start),
                          AddrRow(r.start), AddrSheet(r.end) - x->first, AddrColumn(r.end), AddrRow(r.end));
            v = buf;
        }
        const char* memo = RangeNameNoteText(name);
        if (x->memos && memo) v += std::string(" / ") + memo;
        if (RangeNameKind(name) == kNodeNameOther) v += " hidden";
        if (const char* reference = RangeNameExternalText(name)) v = std::string("-> ") + reference;
        (*x->out)[RangeNameText(name)] = v;
        return 0;
    }, &ctx);
    return out;
}

// Each sheet of a file: its name, tab colour and column layout (default
// width, then column:width for each explicit column, h for hidden ones).
inline std::vector<std::string> Sheets(FileId n) {
    std::vector<std::string> out;
    int first = 0;
    int last = -1;
    FileSheetRange(n, &first, &last);
    for (int s = first; s <= last; ++s) {
        const char* name = SheetNameGet(s);
        std::string t = std::string(name ? name : "-") + " colour " + std::to_string(SheetTabColor(s));
        ColumnLayout v;
        if (ColumnLayoutOf(0, s, &v)) {
            t += " width " + std::to_string(*v.defaultWidth);
            for (int c = 0; c < 256; ++c) {
                if (ColExplicit(v, c)) t += " " + std::to_string(c) + ":" + std::to_string(v.widths[c] ? v.widths[c] : v.savedWidths[c]);
                if (!v.widths[c]) t += " " + std::to_string(c) + "h";
            }
        }
        out.push_back(t);
    }
    return out;
}

class WorkbookTest : public ::testing::Test {
protected:
    std::filesystem::path root;

    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        testsupport::FullStartPrepare([](int) {}, StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        Settle();
        static int counter = 0;
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("books" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(3, root.c_str()), 0);
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
    }
    void TearDown() override {
        testsupport::FullStartEnd();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static void Enter(CellAddr a, const char* typed) { wstest::Enter(a, typed); }
    bool Exists(const std::string& rel) { return std::filesystem::exists(root / rel); }
    std::vector<uint8_t> Bytes(const std::string& rel) {
        std::ifstream in(root / rel, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    // The only open file, after everything else was erased.
    static FileId OnlyFile() { return FileNumberAt(0); }
    // Saves the first file, erases everything and opens the file again.
    FileId SaveAndReopen(const char* name, char* password = nullptr, DocSaveOptions options = {}) {
        EXPECT_EQ(DocSaveFile(OnlyFile(), name, options), 0);
        EXPECT_EQ(WorksheetEraseAll(), 0);
        FileId n = -1;
        EXPECT_EQ(DocOpenFile(name, password, &n), 0);
        return n;
    }
};

// Record helpers for hand-made files.
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
inline void Record(std::vector<uint8_t>& file, uint16_t type, const std::vector<uint8_t>& data) {
    Put16(file, type);
    Put16(file, static_cast<uint16_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
}
// A current-family first record for an extent of columns x rows x sheets.
inline std::vector<uint8_t> Bof(uint16_t version, int columns, int rows, int sheets, uint8_t flags = 8) {
    std::vector<uint8_t> d;
    Put16(d, version);
    Put16(d, 4);
    Put32(d, 0);
    Put32(d, AddrMake(static_cast<uint32_t>(columns - 1), static_cast<uint32_t>(rows - 1),
                      static_cast<uint32_t>(sheets - 1)));
    Put16(d, 0);
    Put16(d, 32);
    d.push_back(0);
    d.push_back(flags);
    for (int i = 0; i < 8; ++i) d.push_back(0);
    return d;
}

}  // namespace wstest
