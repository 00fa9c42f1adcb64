// The styled and 3-D writers, read back by the length rule.
#include <gtest/gtest.h>

#include <vector>

#include "charts/render/dlshapes.h"
#include "charts/render/tests/decoder.h"
#include "testsupport/memory_fixture.h"

namespace {

using dltest::Record;

// Checks the writers that build styled lines, bars, faces and the 3-D frame out of plain records.
// Each test sets the shared depth state ChartDlDepth(), calls a writer and decodes what lies
// between the chunk's start and the writer's position. Setting pos back to 0 reuses the chunk for
// another case, since bytes past the position are not read. Setup and teardown both reset the
// depth state, so a 3-D or horizontal setting does not leak into other tests.
class ShapeWriters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        ChartDlW() = ChartDlWriter{};
        ChartDlDepth() = ChartDl3d{};
        data_ = ChartDlBlockAlloc(512, 0);
        ASSERT_NE(data_, nullptr);
    }
    void TearDown() override {
        // The block is taken from the writer and not from data_, because a chunk that grew has
        // moved and data_ would point at the freed one.
        ChartDlBlockFree(ChartDlW().data);
        ChartDlDepth() = ChartDl3d{};
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
        testsupport::EndMemory();
    }
    std::vector<Record> Written() const { return dltest::Records(ChartDlW().data, ChartDlW().pos); }
    // Coordinates from word index from onwards. Long-form records such as polygons need from = 1
    // to skip their length word; boxes and lines start at 0.
    static std::vector<uint16_t> Words(const Record& r, size_t from) {
        std::vector<uint16_t> w;
        for (size_t i = from; 2 * i + 1 < r.payload.size(); ++i) w.push_back(r.Word(i));
        return w;
    }
    uint8_t* data_ = nullptr;
};

TEST_F(ShapeWriters, ABarOfA3DChartIsItsFrontFaceThenItsTopAndSide) {
    ChartDlDepth() = ChartDl3d{true, false, 100, 50};
    ASSERT_EQ(ChartDlBar3d(kDlFlagsVisible, 2, 1000, 0, 2000, 5000), kErrOk);
    auto r = Written();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].op, kDlElement);
    // Element codes advance by two for each step of the bar's index: index 2 gives 266 for the
    // front and 267 for the top and side, which share one element record.
    EXPECT_EQ(r[0].Word(0), 262 + 4);
    EXPECT_EQ(r[1].op, kDlRect5);
    EXPECT_EQ(Words(r[1], 0), (std::vector<uint16_t>{1000, 0, 2000, 5000}));
    EXPECT_EQ(r[2].Word(0), 263 + 4);
    EXPECT_EQ(r[3].op, kDlPolygon4);
    EXPECT_EQ(r[3].Word(0), 16);
    // The back corners are the front ones moved by the depth (100, 50): the top's (2000, 5000)
    // becomes (2100, 5050).
    EXPECT_EQ(Words(r[3], 1), (std::vector<uint16_t>{1000, 5000, 2000, 5000, 2100, 5050, 1100, 5050}));
    EXPECT_EQ(Words(r[4], 1), (std::vector<uint16_t>{2000, 0, 2100, 50, 2100, 5050, 2000, 5000}));
}

// Horizontal charts turn every point (x, y) of the upright chart into
// (y, 65535 - x), lines, bars and the 3-D frame alike, as the layout does.
TEST_F(ShapeWriters, HorizontalChartsTurnEveryPointAQuarter) {
    ChartDlDepth().horizontal = true;
    ASSERT_EQ(ChartDlPutStyledLine(nullptr, kDlFlagsVisible, 10, 20, 30, 40), kErrOk);
    auto r = Written();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(Words(r[0], 0), (std::vector<uint16_t>{20, 65525, 40, 65505}));
    ChartDlW().pos = 0;
    ChartDlDepth() = ChartDl3d{true, true, 100, 50};
    ASSERT_EQ(ChartDlBar3d(kDlFlagsVisible, 0, 1000, 0, 2000, 5000), kErrOk);
    auto bar = Written();
    ASSERT_EQ(bar.size(), 5u);
    EXPECT_EQ(Words(bar[1], 0), (std::vector<uint16_t>{0, 64535, 5000, 63535}));
    // The top face lies at the bar's value end, carried by the depth.
    EXPECT_EQ(Words(bar[3], 1), (std::vector<uint16_t>{5000, 64535, 5000, 63535, 5050, 63435, 5050, 64435}));
    ChartDlW().pos = 0;
    ASSERT_EQ(ChartDlFrame3d(kDlFlagsVisible, 1000, 2000, 9000, 8000, 0), kErrOk);
    for (const Record& rec : Written()) {
        if (rec.op != kDlLine) continue;
        // Every edge of the frame lies in the turned plot box and its
        // depth: x from 2000 to 8050, y from 65535 - 9100 to 65535 - 1000.
        for (int i = 0; i < 4; i += 2) {
            EXPECT_GE(rec.Word(i), 2000);
            EXPECT_LE(rec.Word(i), 8050);
            EXPECT_GE(rec.Word(i + 1), 65535 - 9100);
            EXPECT_LE(rec.Word(i + 1), 65535 - 1000);
        }
    }
}

TEST_F(ShapeWriters, AStyledShapeIsABoxWhenFlatAndAFaceOrBarIn3D) {
    ChartDlStyle style;
    style.fillPattern = 5;
    ASSERT_EQ(ChartDlPutStyledShape(&style, kDlRect5, kDlFlagsVisible, 0, 1, 2, 3, 4), kErrOk);
    auto flat = Written();
    ASSERT_EQ(flat.size(), 7u);   // the six style records and the box
    EXPECT_EQ(flat[0].op, kDlLineColour);
    EXPECT_EQ(flat[6].op, kDlRect5);
    ChartDlW().pos = 0;
    ChartDlDepth() = ChartDl3d{true, false, 10, 10};
    // A flat line in a 3-D chart becomes a face: its two ends, then the same ends moved by the
    // depth (10, 10) in reverse order, so the outline does not cross itself.
    ASSERT_EQ(ChartDlPutStyledShape(nullptr, kDlLine, kDlFlagsVisible, 0, 100, 200, 300, 200), kErrOk);
    auto face = Written();
    ASSERT_EQ(face.size(), 1u);
    EXPECT_EQ(Words(face[0], 1), (std::vector<uint16_t>{100, 200, 300, 200, 310, 210, 110, 210}));
    ChartDlW().pos = 0;
    ASSERT_EQ(ChartDlPutStyledShape(&style, kDlRect5, kDlFlagsVisible, 1, 100, 0, 300, 200), kErrOk);
    auto bar = Written();
    // Six style records, one more fill pattern record, and the five records of a bar.
    ASSERT_EQ(bar.size(), 6u + 1 + 5);
    EXPECT_EQ(bar[6].op, kDlFillPattern);
    EXPECT_EQ(bar[6].payload[0], 5);
    EXPECT_EQ(bar[7].Word(0), 264);
}

TEST_F(ShapeWriters, TheFrameOf3DChartsIsThreeWallsAndEdgesThatTheWallFlagsHide) {
    ChartDlDepth() = ChartDl3d{true, false, 500, 400};
    ASSERT_EQ(ChartDlFrame3d(kDlFlagsVisible, 1000, 1000, 9000, 9000, kWallHideBack), kErrOk);
    auto r = Written();
    std::vector<uint16_t> wallCodes;
    int hidden = 0, shown = 0;
    // An element record applies to the shapes after it, so the latest code is carried along to
    // tell which wall a line or polygon belongs to.
    uint16_t code = 0;
    for (const Record& k : r) {
        if (k.op == kDlElement) code = k.Word(0);
        if (k.op == kDlPolygon0) wallCodes.push_back(code);
        if (k.op == kDlLine) {
            // Hidden edges are still written, but without the active flag, so the six edges can be
            // counted whatever the wall flags say.
            if (k.flags & kDlFlagActive) ++shown;
            else {
                ++hidden;
                EXPECT_EQ(code, 259);   // only the back edges are hidden
            }
        }
    }
    // The walls come in drawing order, with 261 before 260, and the back wall's polygon is written
    // even when its edges are hidden.
    EXPECT_EQ(wallCodes, (std::vector<uint16_t>{259, 261, 260}));
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(shown, 4);
}

}  // namespace
