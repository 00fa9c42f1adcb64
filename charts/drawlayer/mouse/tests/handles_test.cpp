// The handles of a selected object on the screen stay true to the
// selection whatever the sheet area paints meanwhile: a paint of part of
// the area, one handle's worth, leaves all eight shown, and deselecting
// afterwards leaves none behind.
#include <gtest/gtest.h>

#include <vector>

#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"

namespace {

class HandlesTest : public DrawLayerUserTest {
protected:
    // Where the eight handles of a 90 x 50 box at At(0, 0) sit.
    std::vector<POINT> Spots() const {
        std::vector<POINT> out;
        for (POINT p : {POINT{0, 0}, POINT{45, 0}, POINT{90, 0}, POINT{90, 25}, POINT{90, 50}, POINT{45, 50},
                        POINT{0, 50}, POINT{0, 25}})
            out.push_back(Screen(At(p.x, p.y)));
        return out;
    }
    // The 5 x 5 pixels of each spot.
    static std::vector<uint32_t> Pixels(const std::vector<POINT>& spots) {
        std::vector<uint32_t> out;
        for (POINT s : spots)
            for (int y = -2; y <= 2; ++y)
                for (int x = -2; x <= 2; ++x) out.push_back(HeadlessPixel(s.x + x, s.y + y));
        return out;
    }
    // How many pixels of each spot differ from the clean screen.
    static std::vector<int> Changed(const std::vector<uint32_t>& clean, const std::vector<uint32_t>& now) {
        std::vector<int> out(clean.size() / 25, 0);
        for (size_t i = 0; i < clean.size(); ++i) out[i / 25] += clean[i] != now[i] ? 1 : 0;
        return out;
    }
};

TEST_F(HandlesTest, APaintOfPartOfTheAreaLeavesEveryHandleTrueToTheSelection) {
    Tool(kToolRectangle);
    Drag(At(0, 0), At(90, 50));
    Click(far_);
    const std::vector<POINT> spots = Spots();
    const std::vector<uint32_t> clean = Pixels(spots);
    Click(At(45, 25));
    ASSERT_EQ(Selected(), 1);
    for (int n : Changed(clean, Pixels(spots))) EXPECT_EQ(n, 25) << "a selected box shows its handles inverted";
    // The sheet paints the corner of the first handle again, as when a
    // menu or a dialog closed over it.
    POINT corner = At(0, 0);
    RECT part{corner.x - 1, corner.y - 1, corner.x + 2, corner.y + 2};
    InvalidateRect(area_, &part, FALSE);
    Settle();
    std::vector<int> shown = Changed(clean, Pixels(spots));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], 25) << "handle " << i + 1 << " while selected";
    Shot("drawlayer_handles_after_part_paint.png");
    Click(far_);
    ASSERT_EQ(Selected(), 0);
    std::vector<int> left = Changed(clean, Pixels(spots));
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(left[i], 0) << "handle " << i + 1 << " after deselecting";
}

}  // namespace
