// A sheet's drawn-object list made current without the whole program, for
// the tests of the arranging commands and the properties: objects are
// made with their layer boxes given, linked in list order and selected as
// a test says.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/edit/arrange.h"
#include "display/objects/objects.h"

// Gives each test an empty object list and makes it the current one, so that commands which work
// on the current list and its selection find the test's own objects. Rect, Line and Boxed make
// objects of different kinds and pass them through Add, which writes the layer box, selects and
// links. The list owns what is linked: a test that frees an object itself must unlink it first.
class EditFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LayerStateReset();
        list_ = SheetObjectHeaderNew(0);
        LayerCurrent().objectList = list_;
    }
    // The current list is let go before it is freed, so that the layer's state does not point at
    // freed memory.
    void TearDown() override {
        LayerCurrent().objectList = nullptr;
        SheetObjectHeaderFree(list_);
    }

public:
    // Links at the end, so the object added last is on top. Following the address of each link
    // makes an empty list no special case.
    DrawObject* Add(DrawObject* o, int x0, int y0, int x1, int y1, bool selected = true) {
        EXPECT_NE(o, nullptr);
        o->layerBox[0] = static_cast<int16_t>(x0);
        o->layerBox[1] = static_cast<int16_t>(y0);
        o->layerBox[2] = static_cast<int16_t>(x1);
        o->layerBox[3] = static_cast<int16_t>(y1);
        if (selected) o->state |= DrawState::kSelected;
        DrawObject** at = &list_->first;
        while (*at != nullptr) at = &(*at)->next;
        *at = o;
        return o;
    }
    DrawObject* Rect(int x0, int y0, int x1, int y1, bool selected = true) {
        return Add(DrawShapeCreateBox(DrawSubtype::kRectangle, x0, y0, x1, y1), x0, y0, x1, y1, selected);
    }
    DrawObject* Line(int x0, int y0, int x1, int y1, bool selected = true) {
        DrawObject* o = DrawObjCreate(kDrawKindShape, 2);
        o->subtype = DrawSubtype::kLine;
        o->points[0] = static_cast<int16_t>(x0);
        o->points[1] = static_cast<int16_t>(y0);
        o->points[2] = static_cast<int16_t>(x1);
        o->points[3] = static_cast<int16_t>(y1);
        return Add(o, x0, y0, x1, y1, selected);
    }
    // Places the object by its transform: box holds the size and e and f the corner in 16.16, so
    // x0 = 210 is stored as 210 * 0x10000.
    DrawObject* Boxed(uint8_t kind, uint8_t subtype, int x0, int y0, int x1, int y1, bool selected = true) {
        DrawObject* o = DrawObjCreate(kind);
        o->subtype = subtype;
        o->box[2] = static_cast<int16_t>(x1 - x0);
        o->box[3] = static_cast<int16_t>(y1 - y0);
        o->transform.e = x0 * 0x10000;
        o->transform.f = y0 * 0x10000;
        return Add(o, x0, y0, x1, y1, selected);
    }
    std::vector<DrawObject*> Order() const {
        std::vector<DrawObject*> v;
        for (DrawObject* o = list_->first; o != nullptr; o = o->next) v.push_back(o);
        return v;
    }
    // Touches the lowest state bit alone, so a lock survives. Members inside a group are not
    // reached.
    void SelectOnly(std::initializer_list<DrawObject*> objects) {
        for (DrawObject* o = list_->first; o != nullptr; o = o->next) o->state &= static_cast<uint8_t>(~1);
        for (DrawObject* o : objects) o->state |= 1;
    }

protected:
    SheetObjectHeader* list_ = nullptr;
};
