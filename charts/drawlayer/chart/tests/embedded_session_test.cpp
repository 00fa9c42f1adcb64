// Embedded objects on the layer as data exchange and the add-ins see them:
// the number a new OLE 2 object would get, the natural size that only an
// object outside a group takes, and a chart graphic whose file is closed.
#include <string>

#include "app/tests/session_steps.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/embedded.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/place.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"
#include "print/graphics.h"

namespace {

int g_boxes = 0;

struct EmbeddedSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        FmtSheetSelect(0);
        g_boxes = 0;
    }
    void TearDown() override {
        EmbeddedExchangeHooksSet(EmbeddedExchangeHooks{});
        GraphicFieldsReset();
        SessionSteps::TearDown();
        // What the program drew while it ended lay in its memory, now gone.
        ChartObjectFieldsForget();
        GraphicFieldsForget();
    }
    static DrawObject* Embedded(uint8_t subtype, uint16_t number) {
        DrawObject* o = DrawObjectNew(109);
        EXPECT_NE(o, nullptr);
        o->kind = kDrawKindEmbedded;
        o->subtype = subtype;
        o->number = number;
        EXPECT_EQ(DrawObjectInsert(o, 0), kErrOk);
        return o;
    }
};

TEST_F(EmbeddedSession, TheNumberANewOle2ObjectWouldGetIsTheLeastFreeAndAskingMakesNothing) {
    EXPECT_EQ(EmbeddedIdByData(nullptr), 1);
    Embedded(kEmbeddedProbe, 1);
    Embedded(kEmbeddedProbe, 3);
    EXPECT_EQ(EmbeddedIdByData(nullptr), 2);
    EXPECT_EQ(EmbeddedIdByData(nullptr), 2) << "asking twice without placing gives the same number";
    int objects = 0;
    for (DrawObject* o = SheetObjectList(0)->first; o != nullptr; o = o->next) ++objects;
    EXPECT_EQ(objects, 2);
}

TEST_F(EmbeddedSession, TheNaturalSizeIsTakenOnlyOutsideAGroupAndOnlyWhereDataExchangeHasIt) {
    DrawObject* loose = Embedded(kEmbeddedPlain, 1);
    EXPECT_EQ(EmbeddedNaturalSize(loose), kErrEmbeddedNotAvailable) << "no data exchange: not available";
    EmbeddedExchangeHooks hooks;
    hooks.extent = [](void*, int32_t* w, int32_t* h) {
        *w = 1440;
        *h = 720;
        return 0;
    };
    hooks.box = [](void*, int, int, int, int) { ++g_boxes; };
    EmbeddedExchangeHooksSet(hooks);
    EXPECT_EQ(EmbeddedNaturalSize(loose), 0);
    EXPECT_EQ(g_boxes, 1);

    // One inside a group stays as it is.
    DrawObject* group = DrawObjectNew(92);
    ASSERT_NE(group, nullptr);
    group->kind = kDrawKindGroup;
    DrawObject* member = DrawObjectNew(109);
    ASSERT_NE(member, nullptr);
    member->kind = kDrawKindEmbedded;
    member->subtype = kEmbeddedPlain;
    group->members = member;
    ASSERT_EQ(DrawObjectInsert(group, 0), kErrOk);
    EXPECT_EQ(EmbeddedNaturalSize(member), 0);
    EXPECT_EQ(g_boxes, 1);
}

TEST_F(EmbeddedSession, ANamedChartOfAClosedFileShowsNoChart) {
    FmtGraphic* g = GraphicNamedUnique("UTE", kGraphicNamedChart, false, false);
    ASSERT_NE(g, nullptr);
    g->kind = kGraphicNamedChart;
    std::snprintf(g->path, sizeof g->path, "<<BORTE.WK4>>SALG");
    EXPECT_EQ(ChartOfGraphic(g), nullptr);
    EXPECT_EQ(ChartFileOfGraphic(g), -1);
    EXPECT_STREQ(GraphicSourceName(g->path), "SALG");
}

}  // namespace
