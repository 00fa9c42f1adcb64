// The toolkit's own definitions as the resource library holds them, checked
// the way their readers will follow them: every offset inside its
// definition, every id that one definition names present as the kind it
// must be, and every page's controls matching its dialog template's items.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t W(const Bytes& b, uint32_t at) {
    return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0xFFFF;
}

// Kind, entry offset and id of a definition header.
uint16_t Kind(const Bytes& d) { return W(d, 10); }
uint16_t Entry(const Bytes& d) { return W(d, 12); }
uint16_t Id(const Bytes& d) { return W(d, 14); }

std::string Text(const Bytes& b, uint32_t at) {
    std::string s;
    while (at < b.size() && b[at] != 0) {
        s += static_cast<char>(b[at++]);
    }
    return at < b.size() ? s : "<not terminated>";
}

// The items of a dialog template: id -> window class.
std::map<uint16_t, std::string> TemplateItems(const Bytes& t) {
    std::map<uint16_t, std::string> items;
    uint32_t at = 4;
    uint32_t style = static_cast<uint32_t>(W(t, 0)) | (static_cast<uint32_t>(W(t, 2)) << 16);
    uint8_t count = t.at(at++);
    at += 8;
    for (int field = 0; field < 3; ++field) {
        if (t.at(at) == 0xFF) {
            at += 3;
        } else {
            at += static_cast<uint32_t>(Text(t, at).size()) + 1;
        }
    }
    if ((style & DS_SETFONT) != 0) {
        at += 2;
        at += static_cast<uint32_t>(Text(t, at).size()) + 1;
    }
    for (uint8_t i = 0; i < count; ++i) {
        uint16_t id = W(t, at + 8);
        at += 14;
        std::string cls;
        if (t.at(at) >= 0x80) {
            cls = "#" + std::to_string(t.at(at));
            ++at;
        } else {
            cls = Text(t, at);
            at += static_cast<uint32_t>(cls.size()) + 1;
        }
        at += static_cast<uint32_t>(Text(t, at).size()) + 1;
        at += 1u + t.at(at);
        items[id] = cls;
    }
    return items;
}

// The window class each control slot binds to.
const std::map<uint8_t, std::string> kSlotClass = {
    {11, "Viroduvir"}, {12, "Davirid"}, {13, "Gimbutton"}, {14, "Gimbutton"}, {15, "Gimbutton"},
    {16, "Gimlistbox"}, {17, "Ridirero"}, {27, "Davirid"}, {32, "Gimbutton"}, {45, "Gimbutton"}, {50, "Davirid"},
    {58, "Davirid"}, {59, "Gimlistbox"}, {60, "#132"} /* the scroll bar, by its predefined class */, {67, "Gimlistbox"}, {75, "Gimlistbox"},
};

struct ResourceLibrary : ::testing::Test {
    HINSTANCE lib = 0;
    void SetUp() override {
        lib = LoadLibrary("QZWHEAP.DLL");
        ASSERT_GE(lib, 32);
    }
    void TearDown() override {
        if (lib >= 32) {
            FreeLibrary(lib);
        }
    }
    Bytes Resource(uint16_t id, LPCSTR type) const {
        HRSRC r = FindResource(lib, MAKEINTRESOURCE(id), type);
        if (r == 0) {
            return {};
        }
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(lib, r)));
        return p != nullptr ? Bytes(p, p + SizeofResource(lib, r)) : Bytes{};
    }
    Bytes Definition(uint16_t id) const { return Resource(id, RT_RCDATA); }
    // An embedded definition: from its offset to the end of the context.
    static Bytes Embedded(const Bytes& context, uint16_t slot) {
        uint16_t at = W(context, slot);
        return at < context.size() ? Bytes(context.begin() + at, context.end()) : Bytes{};
    }

    // A window kind: its names, the ids it names and its key map.
    void CheckKind(const Bytes& k, uint16_t id, const char* name) const {
        SCOPED_TRACE(id);
        EXPECT_EQ(Kind(k), 3);
        EXPECT_EQ(Id(k), id);
        EXPECT_EQ(Text(k, W(k, 24)), name);
        EXPECT_EQ(Text(k, W(k, 56)), "qzrw.hlp");
        EXPECT_EQ(W(k, 30), 406) << "every kind shows the frame menu";
        EXPECT_EQ(W(k, 36), 408);
        EXPECT_EQ(Kind(Definition(W(k, 40))), 9) << "its menu bindings";
        // The key map at its entry: class 9, at rest, lists inside.
        ASSERT_EQ(Entry(k), 58);
        EXPECT_EQ(k.at(58), 0x02);
        EXPECT_EQ(k.at(59), 9);
        uint16_t keys = W(k, 60), targets = W(k, 62);
        ASSERT_LT(keys, k.size());
        ASSERT_LT(targets, k.size());
        size_t n = 0;
        while (W(k, keys + 2 * n) != 0) {
            ++n;
        }
        for (size_t i = 0; i < n; ++i) {
            uint16_t t = W(k, static_cast<uint32_t>(targets + 2 * i));
            EXPECT_TRUE(t >= 0xFFFD || (t >= 58 && t < k.size())) << "target " << t;
        }
    }

    static constexpr uint8_t kCloseClass = 5;
    static constexpr uint8_t kPageCommandClass = 6;
    static constexpr uint8_t kPageRecordClass = 7;
    static constexpr uint8_t kCallClass = 37;
    static constexpr uint32_t kStateWord = 6;
    static constexpr uint16_t kHiddenAtStart = 0x4000;
    static constexpr uint8_t kSendClass = 57;
    static constexpr uint8_t kSwitchClass = 62;

    // A page: its open action, its controls and the items they bind to.
    void CheckPage(const Bytes& p, uint16_t id, bool dialog) const {
        SCOPED_TRACE(id);
        EXPECT_EQ(Kind(p), 2);
        EXPECT_EQ(Id(p), id);
        EXPECT_EQ(W(p, 24 + 2), id);
        ASSERT_EQ(Entry(p), 92);
        EXPECT_EQ(p.at(93), 4) << "an open-page action";
        EXPECT_EQ(W(p, 94), 24);
        uint8_t count = p.at(24 + 23);
        ASSERT_EQ(W(p, 24 + 24), 98);
        ASSERT_LE(98u + 56u * count, p.size());
        uint16_t initial = W(p, 96);
        EXPECT_TRUE(initial >= 98 && initial < 98 + 56 * count && (initial - 98) % 56 == 0) << initial;
        std::map<uint16_t, std::string> items;
        if (dialog) {
            Bytes t = Resource(id, RT_DIALOG);
            ASSERT_FALSE(t.empty()) << "its dialog template";
            items = TemplateItems(t);
            // Controls hidden from the start may keep their value without
            // an item of the template.
            size_t windowless = 0;
            for (uint8_t i = 0; i < count; ++i) {
                uint32_t o = 98u + 56u * i;
                if ((W(p, o + kStateWord) & kHiddenAtStart) != 0 && items.count(W(p, o + 4)) == 0) ++windowless;
            }
            EXPECT_EQ(items.size() + windowless, count);
        }
        for (uint8_t i = 0; i < count; ++i) {
            uint32_t o = 98u + 56u * i;
            EXPECT_EQ(W(p, o + 2), 24) << "control " << int(i);
            if (dialog && (W(p, o + kStateWord) & kHiddenAtStart) == 0) {
                uint16_t item = W(p, o + 4);
                ASSERT_EQ(items.count(item), 1u) << "control " << int(i) << " binds to item " << item;
                ASSERT_EQ(kSlotClass.count(p[o + 1]), 1u) << "slot " << int(p[o + 1]);
                EXPECT_EQ(items[item], kSlotClass.at(p[o + 1])) << "item " << item;
            }
            // Triggers: {event, action} pairs whose actions lie inside.
            for (uint8_t t = 0; t < p[o + 10]; ++t) {
                uint16_t action = W(p, W(p, o + 8) + 4u * t + 2);
                ASSERT_LT(action + 2u, p.size());
                // A button either closes the page at once or runs the page's
                // commands first and then closes it; an opening trigger
                // only runs its commands.
                // A trigger that talks to a control (the key list's buttons)
                // runs the page's own logic and closes nothing.
                if (p[action + 1] == kSendClass || p[action + 1] == kSwitchClass) continue;
                // Recording the page's line first goes on to its command.
                if (p[action + 1] == kPageRecordClass) {
                    action = W(p, action + 8) & 0x7FFF;
                    ASSERT_LT(action + 2u, p.size());
                    if (p[action + 1] == kSendClass || p[action + 1] == kSwitchClass) continue;
                }
                if (p[action + 1] == kPageCommandClass) {
                    action = W(p, action + 8) & 0x7FFF;
                    ASSERT_LT(action + 2u, p.size());
                    if (p[action + 1] != kCloseClass) continue;
                }
                EXPECT_EQ(p[action + 1], kCloseClass) << "a trigger closes the page";
                uint16_t next = W(p, action + 4);
                ASSERT_LT(next + 2u, p.size());
                // A page that hands over to another (Brukeroppsett's
                // Omberegning) calls it once closed; the call's exits return.
                if (p[next + 1] == kCallClass) {
                    for (uint32_t exit : {6u, 8u, 10u}) {
                        uint16_t r = W(p, next + exit);
                        ASSERT_LT(r + 2u, p.size());
                        EXPECT_TRUE(p[r + 1] >= 38 && p[r + 1] <= 40) << "the called page returns";
                    }
                    continue;
                }
                EXPECT_TRUE(p[next + 1] == 38 || p[next + 1] == 39) << "and returns";
            }
        }
        // Focus groups name controls; key targets lie inside.
        for (uint8_t g = 0; g < p.at(24 + 22); ++g) {
            uint16_t head = W(p, W(p, 24 + 30) + 2u * g);
            EXPECT_TRUE(head >= 98 && (head - 98) % 56 == 0 && head < 98 + 56 * count) << "group " << int(g);
        }
        uint16_t keys = W(p, 24 + 32), targets = W(p, 24 + 34);
        for (uint32_t i = 0; keys != 0 && W(p, keys + 2 * i) != 0; ++i) {
            EXPECT_LT(W(p, targets + 2 * i) & 0x7FFF, p.size()) << "key " << W(p, keys + 2 * i);
        }
    }
};

TEST_F(ResourceLibrary, TheContextEmbedsItsFiveDefinitions) {
    Bytes context = Definition(409);
    ASSERT_GT(context.size(), 316u);
    EXPECT_EQ(Kind(context), 8);
    EXPECT_EQ(Id(context), 409);
    for (uint32_t at = 24; at < 306; ++at) {
        ASSERT_EQ(context[at], 0) << "the run-time fields are stored as zeros: " << at;
    }
    struct Expected {
        uint16_t slot, kind, id;
    };
    for (Expected e : {Expected{306, 2, 256}, Expected{308, 0, 406}, Expected{310, 3, 401}, Expected{312, 7, 4001},
                       Expected{314, 9, 420}}) {
        Bytes d = Embedded(context, e.slot);
        ASSERT_GE(d.size(), 24u) << e.id;
        EXPECT_EQ(W(context, e.slot) % 2, 0) << e.id;
        EXPECT_EQ(Kind(d), e.kind) << e.id;
        EXPECT_EQ(Id(d), e.id) << e.id;
    }
    // The embedded base bindings are the standalone table, byte for byte.
    Bytes standalone = Definition(420);
    Bytes embedded = Embedded(context, 314);
    ASSERT_GE(embedded.size(), standalone.size());
    EXPECT_TRUE(std::equal(standalone.begin(), standalone.end(), embedded.begin()));
    CheckKind(Embedded(context, 310), 401, "qzrworksheet");
    CheckPage(Embedded(context, 306), 256, false);
    EXPECT_EQ(Embedded(context, 306).at(99), 46) << "the command page's object is the edit line";
}

TEST_F(ResourceLibrary, EveryWindowKindNamesWhatItUses) {
    CheckKind(Definition(410), 410, "qzrquerytool");
    CheckKind(Definition(412), 412, "qzrdrawtool");
    CheckKind(Definition(414), 414, "qzrcharttool");
    CheckKind(Definition(1600), 1600, "qzrkeyedittool");
    for (uint16_t id : {412, 414, 1600}) {
        Bytes k = Definition(id);
        EXPECT_EQ(Text(k, W(k, 26)), "dummy") << id;
    }
    EXPECT_EQ(W(Definition(1600), 34), 1604) << "the key editor's command page";
}

// Each bound command calls a page that exists, each exit of the call
// returning by the same exit, or runs its command and returns.
TEST_F(ResourceLibrary, EveryBoundCommandCallsAPageThatExists) {
    Bytes bindings = Definition(408);
    ASSERT_EQ(Kind(bindings), 1);
    ASSERT_EQ(W(bindings, 26), 406);
    Bytes menu = Embedded(Definition(409), 308);
    uint16_t blocks = W(bindings, 24);
    int bound = 0;
    for (uint16_t b = 0; b < blocks; ++b) {
        uint16_t first = W(bindings, 28 + 4u * b), table = W(bindings, 30 + 4u * b);
        if (table == 0) {
            continue;
        }
        EXPECT_EQ(first / 256, b) << "block " << b << " starts inside its range";
        uint16_t end = static_cast<uint16_t>(bindings.size());
        for (uint16_t j = static_cast<uint16_t>(b + 1); j < blocks; ++j) {
            if (W(bindings, 30 + 4u * j) != 0) {
                end = W(bindings, 30 + 4u * j);
                break;
            }
        }
        for (uint32_t at = table; at + 2 <= end; at += 2) {
            uint16_t action = W(bindings, at);
            if (action == 0) {
                continue;
            }
            ++bound;
            uint16_t command = static_cast<uint16_t>(first + (at - table) / 2);
            SCOPED_TRACE(command);
            ASSERT_LT(action + 12u, menu.size());
            if (menu[action + 1] != 37) {
                // A command action, a record action in front of it: it runs
                // the bound command and returns.
                uint16_t run = menu[action + 1] == 3 ? W(menu, action + 2) : action;
                ASSERT_LT(run + 10u, menu.size());
                EXPECT_EQ(menu[run + 1], 2) << "a command action";
                EXPECT_EQ(W(menu, run + 4), command);
                uint16_t ret = W(menu, run + 2);
                ASSERT_LT(ret + 2u, menu.size());
                EXPECT_EQ(menu[ret + 1], 39) << "a return";
                continue;
            }
            uint16_t page = W(menu, action + 4);
            CheckPage(Definition(page), page, true);
            const uint8_t exits[] = {38, 39, 40};
            for (int e = 0; e < 3; ++e) {
                uint16_t ret = W(menu, action + 6 + 2u * e);
                ASSERT_LT(ret + 2u, menu.size());
                EXPECT_EQ(menu[ret + 1], exits[e]);
            }
        }
    }
    EXPECT_GT(bound, 0);
}

}  // namespace
