// The properties of the selection: what each object offers, the common
// value of a group of properties, and a set that reaches only the objects
// that have the property.
#include <gtest/gtest.h>

#include "charts/drawlayer/edit/props.h"
#include "charts/drawlayer/edit/tests/edit_fixture.h"

namespace {

using Props = EditFixture;

// The result is 0 when the values agree and -1 when they differ, as with 3 and 4. The common value
// is read after a 0 alone.
TEST_F(Props, TheLineColourIsCommonOnlyWhenEverySelectedObjectHasIt) {
    DrawObject* a = Rect(0, 0, 10, 10);
    DrawObject* b = Rect(20, 0, 30, 10);
    struct Case {
        uint8_t first, second;
        int result;
        int16_t common;
    } cases[] = {{3, 3, 0, 3}, {3, 4, -1, -1}};
    for (const Case& c : cases) {
        a->lineColour = c.first;
        b->lineColour = c.second;
        // The group of properties goes in the upper sixteen bits and the property's index within
        // it in the lower.
        EXPECT_EQ(PropGetCommon((PropGroup::kAttributes << 16) | 0), c.result);
        if (c.result == 0) {
            EXPECT_EQ(PropCommon(), c.common);
            EXPECT_EQ(PropAttrCommon()[0], c.common);
        }
    }
}

TEST_F(Props, AFillColourSetOnALineAndARectangleChangesOnlyTheRectangle) {
    DrawObject* line = Line(0, 0, 50, 50);
    DrawObject* rect = Rect(60, 0, 90, 30);
    // The values are shared and reached by reference. They are cleared before each use, since a
    // mask left from an earlier set would apply that property again.
    PropValues& v = PropValuesGet();
    v = PropValues{};
    // The mask picks which values are applied. Index 3 is the fill colour here, and index 8 below
    // is the line ends.
    v.attrMask[3] = 1;
    v.attrValue[3] = 7;
    ASSERT_EQ(PropSetSelection(PropGroup::kAttributes, 0), kErrOk);
    EXPECT_EQ(rect->fillColour, 7);
    // The line is passed over without an error and keeps the 255 it had.
    EXPECT_EQ(line->fillColour, 255);
    // The line offers its line ends, the closed rectangle does not.
    v = PropValues{};
    v.attrMask[8] = 1;
    v.attrValue[8] = 2;
    ASSERT_EQ(PropSetSelection(PropGroup::kAttributes, 0), kErrOk);
    // The line ends are held in the lowest two bits of shapeFlags.
    EXPECT_EQ(line->shapeFlags & 3, 2);
    EXPECT_EQ(rect->shapeFlags & 3, 0);
}

TEST_F(Props, CapabilitiesFollowTheKinds) {
    // Each object is made by a function that captures nothing and gets the fixture as its
    // argument, which is why the fixture's makers are public.
    struct Case {
        DrawObject* (*make)(Props* f);
        uint32_t has, hasNot;
    } cases[] = {
        {[](Props* f) { return f->Line(0, 0, 5, 5); }, ObjCap::kLine | ObjCap::kLineEnds, ObjCap::kFill | ObjCap::kFrame},
        {[](Props* f) { return f->Rect(0, 0, 5, 5); }, ObjCap::kLine | ObjCap::kFill | ObjCap::kFrame, ObjCap::kLineEnds},
        {[](Props* f) { return f->Boxed(kDrawKindTextObject, DrawSubtype::kButton, 0, 0, 5, 5); },
         ObjCap::kFont | ObjCap::kMacro | ObjCap::kEditInPlace, ObjCap::kFill | ObjCap::kFrame},
        {[](Props* f) { return f->Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 0, 0, 5, 5); },
         ObjCap::kFont | ObjCap::kTextLayout | ObjCap::kFrame | ObjCap::kFill, ObjCap::kMacro},
        {[](Props* f) { return f->Boxed(kDrawKindPicture, DrawSubtype::kEmbedded, 0, 0, 5, 5); },
         ObjCap::kEmbedded | ObjCap::kEmbeddedUnlocked, ObjCap::kFont},
    };
    for (const Case& c : cases) {
        DrawObject* o = c.make(this);
        uint32_t caps = ObjCaps(o, 2);
        // Every bit in has must be there, while a single bit of hasNot is enough to fail.
        EXPECT_EQ(caps & c.has, c.has) << int(o->kind) << "/" << int(o->subtype);
        EXPECT_EQ(caps & c.hasNot, 0u) << int(o->kind) << "/" << int(o->subtype);
    }
}

// One button can be edited in place, two cannot. After the grouping a single object is selected,
// but its two members still count, so a group does not pass for one button.
TEST_F(Props, AGroupOfTwoButtonsIsNotEditedInPlace) {
    DrawObject* a = Boxed(kDrawKindTextObject, DrawSubtype::kButton, 0, 0, 5, 5);
    DrawObject* b = Boxed(kDrawKindTextObject, DrawSubtype::kButton, 10, 0, 15, 5);
    EXPECT_EQ(SelectionCaps(2) & ObjCap::kEditInPlace, 0u);
    SelectOnly({a});
    EXPECT_NE(SelectionCaps(2) & ObjCap::kEditInPlace, 0u);
    SelectOnly({a, b});
    ASSERT_EQ(LayerGroup(), kErrOk);
    EXPECT_EQ(SelectionCaps(2) & ObjCap::kEditInPlace, 0u);
}

TEST_F(Props, ASelectionOfOnlyLockedObjectsSaysSoInItsCommandState) {
    DrawObject* a = Rect(0, 0, 5, 5);
    DrawObject* b = Rect(10, 0, 15, 5);
    a->state |= DrawState::kLocked;
    // The command state is in the upper sixteen bits. One unlocked object among the selected is
    // enough to keep the locked flag out of it.
    EXPECT_EQ((SelectionCaps(1) >> 16) & SelState::kLocked, 0u);
    b->state |= DrawState::kLocked;
    EXPECT_NE((SelectionCaps(1) >> 16) & SelState::kLocked, 0u);
}

}  // namespace
