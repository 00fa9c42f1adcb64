// Hidden range names of chart slots: how they are built from a chart's key
// or id, how they are read back, and which names are no chart's.
#include <set>

#include "charts/model/tests/names_fixture.h"

namespace chartnames {
namespace {

std::string Hex(const char* text) {
    std::string s;
    char buf[4];
    for (const char* p = text; *p != 0; ++p) {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<uint8_t>(*p));
        s += buf;
    }
    return s;
}

using RangeNames = NamesFixture;

struct NameCase {
    int slot;
    uint8_t key;
    uint16_t id;
    const char* bytes;
};

TEST_F(RangeNames, SlotNamesCarryTheKeyOrTheIdOfTheChart) {
    const NameCase cases[] = {
        {31, 5, 0, "1905473F"},                // key form, one slot character
        {70, 3, 0, "1903474726"},              // from slot 64 on, two characters
        {181, 255, 0, "19FF474855"},           // the last slot
        {0, 1, 0, "19014720"},                 // a file's working chart
        {100, 0, 0x01A2, "19844730314132"},    // key 0: the slot, then the id in hex
        {5, 0, 0xFFFF, "19254746464646"},
    };
    uint8_t chart[kChartRecordBytes] = {};
    for (const NameCase& c : cases) {
        chart[kChartOffKind] = c.key;
        chart[kChartOffId] = static_cast<uint8_t>(c.id);
        chart[kChartOffId + 1] = static_cast<uint8_t>(c.id >> 8);
        EXPECT_EQ(Hex(ChartRangeName(c.slot, chart)), c.bytes) << c.slot << " key " << int(c.key);
        int key = -1;
        int slot = -1;
        int id = -1;
        ASSERT_EQ(ChartRangeNameDecode(ChartRangeName(c.slot, chart), &key, &slot, &id), 1);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(key, c.key);
        if (c.key == 0) {
            EXPECT_EQ(id, c.id);
        }
    }
}

// Every slot of charts whose keys differ only in case of a letter byte
// (0x41 and 0x61), and of key-0 charts, is a name of its own in the file.
TEST_F(RangeNames, EverySlotOfEveryKeyIsADistinctNameOfTheFile) {
    uint8_t charts[4][kChartRecordBytes] = {};
    const uint8_t keys[4] = {0x41, 0x61, 0, 0};
    const uint16_t ids[4] = {0, 0, 0x00AB, 0x00AC};
    std::set<uint32_t> nodes;
    for (int c = 0; c < 4; ++c) {
        charts[c][kChartOffKind] = keys[c];
        MemWr16(charts[c] + kChartOffId, ids[c]);
        for (int slot = 0; slot < kChartRangeSlots; ++slot) {
            ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(slot, charts[c]), At("A1"), At("A1"), 0), kErrOk);
            uint32_t node = ChartRangeNode(slot, 0, charts[c]);
            ASSERT_NE(node, 0u);
            nodes.insert(node);
        }
    }
    EXPECT_EQ(nodes.size(), 4u * kChartRangeSlots);
}

// A hidden name whose slot characters fall outside 0-181 is no chart's,
// whichever chart its key names.
TEST_F(RangeNames, NamesDecodingOutsideTheSlotsAreNoChartNames) {
    const char* const texts[] = {
        "\x19\x05G\x1F",            // slot -1
        "\x19\x05GE\x3F",           // (69 - 70) * 64 + 31: below 'F'
        "\x19\x05GH\x7F",           // 128 + 95 = 223
        "\x19\x1FG00A2",            // key 0, slot -1
        "\x19\xF0G0001",            // key 0, slot 208
    };
    for (const char* text : texts) {
        EXPECT_EQ(ChartRangeNameDecode(text, nullptr, nullptr, nullptr), 0) << Hex(text);
    }
    // Not chart names at all.
    for (const char* text : {"\x19\x05X?", "\x18\x05G?", "\x19\x05G", "\x19\x05G12345", "\x19\x10GZZZZ"}) {
        EXPECT_EQ(ChartRangeNameDecode(text, nullptr, nullptr, nullptr), 0) << Hex(text);
    }
}

TEST_F(RangeNames, DroppingAnOutOfRangeNameTouchesNoChart) {
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    ASSERT_EQ(chart[kChartOffKind], 2);
    ChartCurrentSet(chart);
    // Slot 63 is 0x19, 2, 'G', '_'; one below the slot characters is 0x1F.
    Define(63, chart, "A1..A4");
    ASSERT_EQ(RangeNameHiddenAssign("\x19\x02G\x1F", At("B1"), At("B1"), 0), kErrOk);
    int slot = 99;
    uint8_t* found = working;
    ASSERT_EQ(ChartRangeNameDropped(RangeNameFind("\x19\x02G\x1F", 0), &slot, &found), kErrOk);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ChartWatched(63, chart), 1);

    // The chart's own name is recognised and loses its watch.
    ASSERT_EQ(ChartRangeNameDropped(ChartRangeNode(63, 0, chart), &slot, &found), kErrOk);
    EXPECT_EQ(slot, 63);
    EXPECT_EQ(found, chart);
    EXPECT_EQ(ChartWatched(63, chart), 0);
}

TEST_F(RangeNames, ANameOfAKeyNoChartHasChangesNothing) {
    uint8_t* chart = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &chart), kErrOk);
    Define(25, chart, "A1..A4");
    uint8_t other[kChartRecordBytes] = {};
    other[kChartOffKind] = 9;
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(25, other), At("A1"), At("A4"), 0), kErrOk);
    int slot = 0;
    uint8_t* found = working;
    ASSERT_EQ(ChartRangeNameDropped(ChartRangeNode(25, 0, other), &slot, &found), kErrOk);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ChartWatched(25, chart), 1);
}

TEST_F(RangeNames, SeriesSlotsOfTheCurrentChartAreFoundThroughTheirNames) {
    EXPECT_EQ(ChartAnySeriesRange(), 0);
    Define(ChartSlotOf(7, 0), working, "B1..B5");
    EXPECT_EQ(ChartSeriesHasRange(7), 1);
    EXPECT_EQ(ChartSeriesHasRange(6), 0);
    EXPECT_EQ(ChartAnySeriesRange(), 1);
    EXPECT_EQ(ChartSeriesSlotNode(7, 0), ChartRangeNode(ChartSlotOf(7, 0), 0, working));

    ASSERT_EQ(ChartSlotClear(ChartSlotOf(7, 0)), kErrOk);
    EXPECT_EQ(ChartSeriesSlotNode(7, 0), 0u);
    EXPECT_EQ(ChartWatched(ChartSlotOf(7, 0), working), 0);
    EXPECT_EQ(ChartAnySeriesRange(), 0);
}

}  // namespace
}  // namespace chartnames
