// A name typed over the range-name list of a page: the list's choice is
// set to the name it matches (case aside), and the range field beside it
// shows that name's range. A text that names nothing leaves the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/triggers.h"
#include "commands/props/props.h"
#include "commands/props/values.h"
#include "dialogs/controls/tests/page_fixture.h"
#include "model/names/rangenames.h"

namespace {

using pagefixture::Control;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
enum : uint16_t { kNames, kRange };

// The trigger's two controls as the page hands them over; the first
// control's text is what the user typed over the list.
class TypedOverList : public TriggerControls {
public:
    TypedOverList(std::vector<uint32_t> objects, std::string typed) : objects_(std::move(objects)), typed_(std::move(typed)) {}
    int Count() const override { return static_cast<int>(objects_.size()); }
    bool GetText(int i, char* buffer, size_t size) override {
        if (i != 0) return false;
        std::snprintf(buffer, size, "%s", typed_.c_str());
        return true;
    }
    void SetText(int, const char*) override {}
    int GetValue(int) override { return 0; }
    void SetValue(int, int) override {}
    int ListIndex(int) override { return -1; }
    bool ListText(int, int, char*, size_t) override { return false; }
    void ListAdd(int, const char*) override {}
    uint32_t ControlObject(int i) const override { return i < Count() ? objects_[i] : 0; }

private:
    std::vector<uint32_t> objects_;
    std::string typed_;
};

struct ListChoice : pagefixture::Page {
    void SetUp() override {
        const std::vector<Control> table = {
            {kSlotList, 101, "Gimlistbox", "", kChild | WS_BORDER | LBS_NOTIFY, 8, 8, 80, 50},
            {kSlotEdit, 102, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP, 8, 62, 80, 12},
        };
        ASSERT_NO_FATAL_FAILURE(Load(table, kNames, 120, 90, [](pagefixture::Bytes& d) {
            // The list bound to the current file's range names.
            uint16_t at = static_cast<uint16_t>(d.b.size());
            d.Add16(pagefixture::ObjectAt(kNames));
            d.Add8(0);
            d.Add8(0x03);
            d.Add16(kPropObjectList);
            d.Add16(1281);
            d.Add16(0);
            d.Add32(0);
            d.W(kPageRecordOffset + kPageBindingCount, 1);
            d.W(kPageRecordOffset + kPageBindings, at);
        }));
        ASSERT_EQ(RangeNameAssign("ALFA", AddrMake(0, 0, 0), AddrMake(1, 1, 0), 0), kErrOk);
        ASSERT_EQ(RangeNameAssign("BETA", AddrMake(2, 4, 0), AddrMake(2, 9, 0), 0), kErrOk);
        ASSERT_EQ(DlgValuesLoad(page, nullptr), kErrOk);
    }
    void TearDown() override {
        if (page != 0) DlgValuesFree(page);
        RangeNamesReset();
        pagefixture::Page::TearDown();
    }
    std::string FieldText() {
        char* out = static_cast<char*>(MemAllocBlock(600));
        DlgSend(Object(kRange), 0, 13, 0, 0, MemFarOf(out));
        std::string s = out;
        MemFreeBlock(out);
        return s;
    }
};

TEST_F(ListChoice, ATypedNameShowsItsRangeAndANameOfNothingLeavesTheField) {
    struct Case {
        const char* typed;
        const char* field;
    };
    const Case cases[] = {
        {"beta", "C5..C10"},
        {"ALFA", "A1..B2"},
        {"gamma", "A1..B2"},   // no such name: the field stays
        {"", "A1..B2"},
    };
    for (const Case& c : cases) {
        TypedOverList controls({Object(kNames), Object(kRange)}, c.typed);
        EXPECT_EQ(FrameDialogAction(1633, controls), 0) << c.typed;
        EXPECT_EQ(FieldText(), c.field) << c.typed;
    }
    // A trigger that names only the list changes nothing.
    TypedOverList alone({Object(kNames)}, "beta");
    EXPECT_EQ(FrameDialogAction(1633, alone), 0);
    EXPECT_EQ(FieldText(), "A1..B2");
}

}  // namespace
