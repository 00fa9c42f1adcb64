// The program's resource-text file carries a text for every number that the
// application core shows or reads: without one, an error box shows a bare
// number and a preset setting stays empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/restext.h"

namespace {

TEST(VerifyResTextFile, HoldsTheCoreTexts) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    std::vector<ResTextId> ids = {
        // Errors the core reports: memory, loading, the configuration file,
        // names, the codes that negative reports become, the undo log.
        9216, 9217, 9218, 9222, 9236, 9242, 9304, 9323, 9343, 9448, 9449, 9469, 9491, 9546,
        // Extension and file texts preset at start-up.
        3331, 3338, 3340, 3345, 3349, 3350, 3351, 3352,
    };
    for (ResTextId id = 7319; id <= 7340; ++id) {   // the 22 chart type names
        ids.push_back(id);
    }
    for (ResTextId id : ids) {
        EXPECT_TRUE(ResTextExists(id)) << "no text " << id;
    }
    ResTextFreeMain();
}

}  // namespace
