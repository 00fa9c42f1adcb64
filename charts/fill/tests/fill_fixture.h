// The worksheet fill by example works on in its tests: an empty model of
// four sheets with attributes, an undo log that records, the program's
// resource texts (the name lists, quarter words and alphabet), and cells
// written and read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/functions/date_serial.h"
#include "charts/fill/fill.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tests/text_driver.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/numbers/numfmt.h"
#include "model/structure/structchange.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace fill_test {

using testsupport::CellAt;

inline RangeRecord R(const char* text) { return testsupport::RangeAt(text); }

// The Windows character set (of the Latin letters the tests use) from the
// UTF-8 of the tests' sources, and back.
inline std::string Windows(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
inline std::string Utf8(const std::string& windows) {
    std::string out;
    for (char ch : windows) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
// Text in the program's character set from the tests' UTF-8, and back.
inline std::string T(const std::string& utf8) {
    char out[1100] = {};
    TmbcsFromHost(Windows(utf8).c_str(), out, sizeof out);
    return out;
}
inline std::string U(const std::string& tmbcs) {
    char out[1100] = {};
    TmbcsToHost(tmbcs.c_str(), out, sizeof out);
    return Utf8(out);
}

// A date serial written as "d.m.yyyy".
inline std::string DateText(long double v) {
    DateParts d;
    if (!DateSplit(static_cast<int32_t>(v), &d)) return "?";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", d.day, d.month, 1900 + d.year);
    return buf;
}

// "" blank, a label as typed (with its prefix), a number ("%.10Lg", a
// date-formatted one as DateText), "ERR", "NA"; a formula's value.
inline std::string Show(CellAddr a) {
    CellRef ref = CellRefGet(a);
    switch (CellKind(ref)) {
        case kCellBlank: return "";
        case kCellLabel: return std::string(1, LabelPrefixAt(a)) + U(TextCellAt(a));
        case kCellErr: return "ERR";
        case kCellNa: return "NA";
        default: break;
    }
    long double v;
    if (!CellNumberAt(a, &v)) {
        const char* text = nullptr;
        FarAddr rec = FormulaRecordAt(a);
        uint8_t kind = rec ? FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(rec)), &text) : 0;
        if (kind == 224) return std::string("\"") + text;
        return "?";
    }
    AttrWord w = 0;
    int currency = 0;
    uint8_t format = static_cast<uint8_t>(CellAttrResolve(a, &w, &currency) & kAttrFormatMask);
    if (format == kFmtDayMonthYear) return DateText(v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10Lg", v);
    return buf;
}
inline std::string Show(const char* cell) { return Show(CellAt(cell)); }

// The cells of a range in fill order (down each column, then across),
// joined with "|".
inline std::string Cells(const char* range) {
    RangeRecord r = R(range);
    std::string s;
    bool first = true;
    for (int c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
            s += (first ? "" : "|") + Show(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row), AddrSheet(r.start)));
            first = false;
        }
    return s;
}

class FillTest : public ::testing::Test {
protected:
    // The national letters are letters, and have a case, by the driver.
    TestCountryDriver driver_{47};
    void SetUp() override {
        ASSERT_TRUE(driver_.attached());
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo([] {
            ModelRegisterUndo();
            RangeNamesUndoRegister();
            StructChangeUndoRegister();
            SheetNamesUndoRegister();
        }));
        testsupport::StartModel();
        ModelReset();
        SheetNamesReset();
        FileSheetsInsert(0, 3);
        ASSERT_EQ(AttrInit(false), kErrOk);
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
        RemoveLists();
    }
    void TearDown() override {
        RemoveLists();
        UndoDiscard(kUndoNotRecording);
        AttrTerm();
        SheetNamesReset();
        ModelReset();
        testsupport::EndUndo();
    }
    // The custom lists' file, in the user's configuration folder.
    static std::string ListFile() {
        return KrnWindowsDirHost() + "/" + FillListFileName();
    }
    static void RemoveLists() {
        std::error_code ec;
        std::filesystem::remove(ListFile(), ec);
    }
    // A custom list as section n of the file holds it.
    static void List(int n, const std::vector<std::string>& items, const char* caseOption = nullptr) {
        std::string section = "Liste" + std::to_string(n);
        for (size_t i = 0; i < items.size(); ++i)
            WritePrivateProfileString(section.c_str(), ("Tegnsett" + std::to_string(i + 1)).c_str(), Windows(items[i]).c_str(),
                                      FillListFileName().c_str());
        if (caseOption)
            WritePrivateProfileString(section.c_str(), "Bokstavform", caseOption, FillListFileName().c_str());
    }
    static void Enter(const char* cell, const char* typed) {
        ASSERT_EQ(CellEnterTyped(CellAt(cell), T(typed).c_str()), 0) << cell << " " << typed;
    }
    // A date (year, month, day) as a number formatted day.month.year.
    static void Date(const char* cell, int year, int month, int day) {
        CellAddr a = CellAt(cell);
        ASSERT_EQ(CellStoreNumberValue(a, DateSerialFrom(year - 1900, month, day)), kErrOk);
        ASSERT_EQ(CellAttrSet(a, (CellAttrRawGet(a) & ~kAttrFormatMask) | kFmtDayMonthYear), kErrOk);
    }
    // One command as a unit of the undo log.
    template <class F>
    static ErrCode Command(F f) {
        return testsupport::InOneCommand(f);
    }
};

}  // namespace fill_test
