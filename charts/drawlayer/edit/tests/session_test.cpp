// The editing commands in the running program: each command on a sheet's
// drawn objects is taken back whole by one undo, objects are named by the
// word of their kind and their number, and the macro recorder writes the
// selection's lines.
#include <cstring>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/edit/arrange.h"
#include "charts/drawlayer/edit/names.h"
#include "charts/drawlayer/edit/props.h"
#include "charts/drawlayer/edit/textedit.h"
#include "commands/macro/recorder.h"
#include "core/app/restext.h"
#include "core/undo/undo.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"

namespace {

struct EditSession : SessionSteps {
    SheetObjectHeader* List() {
        SheetObjectHeader* h = SheetObjectList(FmtCurrentSheet() < 0 ? 0 : FmtCurrentSheet());
        LayerCurrent().objectList = h;
        return h;
    }
    DrawObject* Rect(int x0, int y0, int x1, int y1) {
        DrawObject* o = DrawShapeCreateBox(DrawSubtype::kRectangle, x0, y0, x1, y1);
        EXPECT_NE(o, nullptr);
        o->layerBox[0] = static_cast<int16_t>(x0);
        o->layerBox[1] = static_cast<int16_t>(y0);
        o->layerBox[2] = static_cast<int16_t>(x1);
        o->layerBox[3] = static_cast<int16_t>(y1);
        DrawObjectLink(o, DrawSubtype::kRectangle, 0);
        EXPECT_EQ(DrawObjectInsert(o, DrawState::kSelected), kErrOk);
        return o;
    }
    // What an undo must give back: the list's order and, for each object,
    // its journalled part, state and whether it is a group.
    std::string Picture() {
        std::string s;
        SheetObjectHeader* h = List();
        for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
            s += std::to_string(reinterpret_cast<uintptr_t>(o)) + ":" + std::to_string(o->kind) + ":" +
                 std::to_string(o->state & 0x0F) + ":";
            const uint8_t* u = DrawObjUndoUnit(o);
            // The handles shown are the screen's business, not the object's.
            const uint8_t* shown = &o->handleStyle;
            for (uint32_t i = 0; i < DrawObjUndoUnitBytes(); ++i) s += std::to_string(u + i == shown ? 0 : u[i]) + ",";
            s += ";";
        }
        return s;
    }
    // The sheet painted again whole, as after any command on the screen:
    // the paint measures every object's box on the layer.
    void Repaint() {
        InvalidateRect(WindowCurrent()->children->area, nullptr, FALSE);
        main.RunUntilIdle();
    }
    // The objects of the list by kind and state, members counted.
    std::string Kinds() {
        std::string s;
        SheetObjectHeader* h = List();
        for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
            int members = 0;
            for (DrawObject* m = o->members; m != nullptr; m = m->next) ++members;
            s += std::to_string(o->kind) + ":" + std::to_string(o->state & 0x0F) + ":" + std::to_string(members) + ";";
        }
        return s;
    }
};

TEST_F(EditSession, OneUndoTakesBackEachArrangingCommand) {
    ASSERT_NE(List(), nullptr);
    Rect(100, 100, 200, 150);
    Rect(220, 100, 300, 180);
    Rect(40, 200, 90, 260);
    struct Case {
        const char* name;
        ErrCode (*run)();
    } cases[] = {
        {"quarter turn", [] { return LayerTransformCommand(TransformMode::kQuarterTurn); }},
        {"flip", [] { return LayerTransformCommand(TransformMode::kFlipX); }},
        {"back", [] { return LayerOrder(false); }},
        {"group", [] { return LayerGroup(); }},
        {"lock", [] { return LayerLock(DrawState::kLocked); }},
        {"duplicate", [] { return LayerDuplicate(); }},
        {"clear", [] { return LayerClearSelected(); }},
    };
    // The first rectangle stays out of the selection, so that the order changes.
    List()->first->state &= static_cast<uint8_t>(~DrawState::kSelected);
    for (const Case& c : cases) {
        std::string before = Picture();
        UndoBeginCommand();
        ASSERT_EQ(c.run(), kErrOk) << c.name;
        EXPECT_NE(Picture(), before) << c.name << " changed nothing";
        Ctrl('Z');
        EXPECT_EQ(Picture(), before) << c.name;
    }
    // Grouped and then ungrouped in a second command: the undo gives the
    // group back as it was, byte for byte once the sheet is painted (the
    // paint measures every box again).
    UndoBeginCommand();
    ASSERT_EQ(LayerGroup(), kErrOk);
    Repaint();
    std::string grouped = Picture();
    std::string groupedKinds = Kinds();
    UndoBeginCommand();
    ASSERT_EQ(LayerUngroup(), kErrOk);
    EXPECT_NE(Picture(), grouped);
    Ctrl('Z');
    Repaint();
    EXPECT_EQ(Kinds(), groupedKinds);
    EXPECT_EQ(Picture(), grouped);
}

TEST_F(EditSession, UndoOfAnUngroupGivesBackTheGroupsOwnBytes) {
    ASSERT_NE(List(), nullptr);
    Rect(100, 100, 203, 151);
    Rect(217, 113, 301, 187);
    UndoBeginCommand();
    ASSERT_EQ(LayerGroup(), kErrOk);
    DrawObject* group = List()->first;
    ASSERT_EQ(group->kind, kDrawKindGroup);
    // Made smaller and turned: the members' placements under the group's
    // transform are no longer whole pixels.
    UndoBeginCommand();
    LayerResizeSelectionTo(5, 150, 121);
    UndoBeginCommand();
    ASSERT_EQ(LayerTransformCommand(TransformMode::kQuarterTurn), kErrOk);
    Repaint();
    const DrawObject before = *group;
    const std::string picture = Picture();
    UndoBeginCommand();
    ASSERT_EQ(LayerUngroup(), kErrOk);
    ASSERT_NE(List()->first, group);
    Ctrl('Z');
    Repaint();
    ASSERT_EQ(List()->first, group);
    EXPECT_EQ(Picture(), picture);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->layerBox[i], before.layerBox[i]) << i;
        EXPECT_EQ(group->box[i], before.box[i]) << i;
    }
    EXPECT_EQ(std::memcmp(&group->transform, &before.transform, sizeof before.transform), 0);
    EXPECT_EQ(std::memcmp(group->anchor, before.anchor, sizeof before.anchor), 0);
}

TEST_F(EditSession, ObjectsAreNamedByTheWordOfTheirKindAndTheirNumber) {
    ASSERT_NE(List(), nullptr);
    DrawObject* r = Rect(10, 10, 50, 50);
    r->number = 3;
    EXPECT_STREQ(DrawObjDisplayName(r), "Rektangel 3");
    DrawObject* text = DrawObjCreate(kDrawKindTextObject);
    text->subtype = DrawSubtype::kTextBlock;
    text->number = 12;
    EXPECT_STREQ(DrawObjDisplayName(text), "Tekstblokk 12");
    DrawObjectFree(text);
    EXPECT_STREQ(DrawObjDisplayName(nullptr), "Objekter");
    // Found again by that name.
    EXPECT_EQ(DrawObjFindByNameIn("Rektangel 3", List(), true, false), r);
    EXPECT_EQ(DrawObjFindByNameIn("Rektangel 4", List(), true, false), nullptr);
}

TEST_F(EditSession, TheRecorderWritesTheSelectionAsMacroLines) {
    ASSERT_NE(List(), nullptr);
    DrawObject* a = Rect(10, 10, 50, 50);
    DrawObject* b = Rect(60, 10, 90, 50);
    DrawObject* c = Rect(100, 10, 150, 50);
    a->number = 1;
    b->number = 2;
    c->number = 3;
    TranscriptCreate();
    RecorderSwitchOn();
    Transcript().text.clear();
    RecorderReset();
    // Select all: one line for the first object, one for each further one.
    LayerRecordSelection(nullptr, 0);
    std::string t = Transcript().text;
    std::string kind = ResTextById(kDrawKindWordOther);
    EXPECT_NE(t.find("{" + std::string(ResTextById(DrawMacroWord::kSelect)) + " \"Rektangel 1\";;\"" + kind + "\"}"),
              std::string::npos)
        << t;
    const std::string more = ResTextById(DrawMacroWord::kSelectMore);
    EXPECT_NE(t.find("{" + more + " \"Rektangel 2\"}"), std::string::npos) << t;
    EXPECT_NE(t.find("{" + more + " \"Rektangel 3\"}"), std::string::npos) << t;
    // A Shift-click that takes one out records the removal alone.
    Transcript().text.clear();
    RecorderReset();
    b->state &= static_cast<uint8_t>(~DrawState::kSelected);
    LayerRecordSelection(b, 0x8002);
    EXPECT_EQ(Transcript().text.find("{" + std::string(ResTextById(DrawMacroWord::kDeselect)) + " \"Rektangel 2\"}") !=
                  std::string::npos,
              true)
        << Transcript().text;
    RecorderSwitchOff();
}

TEST_F(EditSession, AFontChangeReachesTheTextObjectsOfTheSelectionAndIsTakenBackByUndo) {
    ASSERT_NE(List(), nullptr);
    DrawObject* blocks[2];
    for (DrawObject*& b : blocks) {
        b = DrawObjCreate(kDrawKindTextObject);
        b->subtype = DrawSubtype::kTextBlock;
        DrawObjectLink(b, DrawSubtype::kTextBlock, 0);
        ASSERT_EQ(DrawObjectInsert(b, DrawState::kSelected), kErrOk);
    }
    DrawObject* r = Rect(10, 10, 50, 50);
    const uint16_t font = blocks[0]->fontId;
    ASSERT_NE(FmtFontEntry(font), nullptr);
    EXPECT_EQ(PropGetCommon((PropGroup::kFont << 16) | 1), 0);
    EXPECT_EQ(PropCommon(), FmtFontEntry(font)->size);
    PropValues& v = PropValuesGet();
    v = PropValues{};
    const FmtFontDesc* d = FmtFontEntry(font);
    v.fontMask[12] = 1;
    v.fontValue[12] = static_cast<uint8_t>(d->styleFlags | kFontBold);
    v.fontMask[0] = 1;
    v.fontMask[1] = 1;
    v.fontValue[0] = 18;
    v.fontValue[1] = 0;
    UndoBeginCommand();
    ASSERT_EQ(PropSetSelection(PropGroup::kFont, 0), kErrOk);
    EXPECT_NE(blocks[0]->fontId, font);
    EXPECT_EQ(blocks[0]->fontId, blocks[1]->fontId);
    EXPECT_EQ(FmtFontEntry(blocks[0]->fontId)->size, 18);
    EXPECT_EQ(r->fontId, 0) << "a rectangle has no font";
    EXPECT_EQ(LayerFontsMarkUsed(List()), 1);
    Ctrl('Z');
    EXPECT_EQ(blocks[0]->fontId, font);
    EXPECT_EQ(blocks[1]->fontId, font);
}

TEST_F(EditSession, AButtonRunsItsMacroWhenLetGoAndNeverOnThePressAlone) {
    ASSERT_NE(List(), nullptr);
    HWND frame = GetActiveWindow();
    ASSERT_NE(frame, 0);
    LayerEditWindows w;
    w.frame = frame;
    w.sheetArea = frame;
    w.buttonBase = CreateWindow("STATIC", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, frame, 0, 0, nullptr);
    w.button = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, w.buttonBase, 0, 0,
                            nullptr);
    LayerEditWindowsSet(w);
    DrawObject* b = DrawObjCreate(kDrawKindTextObject);
    b->subtype = DrawSubtype::kButton;
    DrawObjectLink(b, DrawSubtype::kButton, 0);
    ASSERT_EQ(DrawObjectInsert(b, DrawState::kSelected), kErrOk);
    ASSERT_EQ(DrawObjSetText(b, "Lagre"), kErrOk);
    const char macro[] = "{LA A1,456}";
    ASSERT_EQ(DrawObjSetMacro(b, macro, sizeof macro - 1), kErrOk);

    LayerButtonPress(b);
    EXPECT_EQ(EditingTextObject(), b);
    Settle();
    EXPECT_EQ(At("A1"), "") << "pressed, not yet let go";
    LayerButtonRelease(b, false);
    Settle();
    EXPECT_EQ(At("A1"), "") << "a press that was not let go over the button runs nothing";
    LayerButtonPress(b);
    LayerButtonRelease(b, true);
    main.RunUntilIdle();
    Settle();
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(At("A1"), "N456");
    LayerEditWindowsSet(LayerEditWindows{});
    DestroyWindow(w.buttonBase);
}

}  // namespace
