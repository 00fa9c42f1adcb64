// The classic menus without the program: a panel grid of our own, the
// formatting module's texts and range prompt as a test gives them, and
// keys read from a script (Escape once it runs out).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "display/classic/commands.h"
#include "display/classic/glue.h"
#include "display/classic/hooks.h"
#include "display/classic/menus.h"
#include "core/memory/farmem.h"
#include "display/host/prompts.h"
#include "display/layer/fmtmodule.h"
#include "display/state/panelerr.h"
#include "frame/panel/classicgrid.h"

namespace classictest {

struct Applied {
    uint16_t code;
    RangeRect range;
};

struct World {
    std::deque<KeyEvent> keys;
    std::vector<uint16_t> grid = std::vector<uint16_t>(80 * 13, 0);
    int lines = 3;
    std::map<int, std::string> texts;
    std::vector<RangeRect> answers;   // the range prompt's answers, in turn
    std::vector<Applied> applied;
    std::vector<std::pair<int, intptr_t>> shell;
    int glue = 0;
    RangeRect formatRange;
};
inline World* w = nullptr;

// The keys the formatting module's key prompt answers: the script's by
// default, a test's own routine when it sets one.
inline KeyEvent (*keySource)() = nullptr;
inline KeyEvent ScriptKey() {
    if (w->keys.empty()) return kKeyEscape;
    KeyEvent k = w->keys.front();
    w->keys.pop_front();
    return k;
}
// The module's host channel: a key request answers the next key, a range
// request the next of the ranges a test gives here; others nothing.
inline std::vector<RangeRecord> picks;
inline const uint8_t* HostAnswer(const uint8_t* block) {
    static uint8_t answer[FmtAnswer::kBytes];
    std::memset(answer, 0, sizeof answer);
    switch (MemRd16(block)) {
    case kFmtRequestKey:
        MemWr32(answer + FmtAnswer::kValue, keySource != nullptr ? keySource() : ScriptKey());
        return answer;
    case kFmtRequestRange:
        if (picks.empty()) return nullptr;
        MemWr32(answer + FmtAnswer::kRangeStart, picks.front().start);
        MemWr32(answer + FmtAnswer::kRangeEnd, picks.front().end);
        picks.erase(picks.begin());
        return answer;
    default: return nullptr;
    }
}

inline RangeRect Rect(int c0, int r0, int c1, int r1, int sheet = 0) {
    RangeRect r;
    r.startColumn = static_cast<uint8_t>(c0);
    r.startRow = static_cast<uint16_t>(r0);
    r.startSheet = static_cast<uint8_t>(sheet);
    r.endColumn = static_cast<uint8_t>(c1);
    r.endRow = static_cast<uint16_t>(r1);
    r.endSheet = static_cast<uint8_t>(sheet);
    return r;
}
inline bool Same(const RangeRect& a, const RangeRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ClassicTest : public ::testing::Test {
protected:
    World world;

    void SetUp() override {
        w = &world;
        ClassicMenusReset();
        ClassicCommandsReset();
        DisplayGlueReset();
        ClassicGridReset();
        PanelErrorsReset();
        ClassicGridHooks g;
        g.cells = [](int* c, int* l) -> uint16_t* { *c = 80; *l = w->lines; return w->grid.data(); };
        g.shell = [](int n, intptr_t a, intptr_t b) -> intptr_t {
            w->shell.push_back({n, a});
            if (n == 3) w->lines = a == 1 ? 3 : static_cast<int>(b);
            return 0;
        };
        ClassicGridHooksSet(g);
        keySource = nullptr;
        picks.clear();
        ClassicMenuHooks h;
        h.inGlueCommand = [] { return w->glue; };
        ClassicMenuHooksSet(h);
        FmtModuleServices s;
        s.hostRequest = HostAnswer;
        s.text = [](int id) -> const char* {
            auto it = w->texts.find(id);
            return it != w->texts.end() ? it->second.c_str() : nullptr;
        };
        s.formatRange = [] { return &w->formatRange; };
        s.rangePrompt = []() -> int {
            if (w->answers.empty()) return 1;
            w->formatRange = w->answers.front();
            w->answers.erase(w->answers.begin());
            return 0;
        };
        s.rangeApply = [](uint16_t code, const RangeRect& r) -> ErrCode {
            w->applied.push_back({code, r});
            return kErrOk;
        };
        FmtModuleServicesSet(s);
    }
    void TearDown() override {
        FmtModuleServicesSet(FmtModuleServices{});
        ClassicMenuHooksSet(ClassicMenuHooks{});
        keySource = nullptr;
        ClassicGridReset();
        ClassicMenusReset();
        ClassicCommandsReset();
        w = nullptr;
    }
    void Keys(std::initializer_list<KeyEvent> keys) {
        for (KeyEvent k : keys) world.keys.push_back(k);
    }
    std::string Line(int line) {
        char text[96];
        PanelLineText(line, text, 81);
        std::string s = text;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    uint16_t Cell(int line, int column) { return world.grid[static_cast<size_t>(line) * 80 + column]; }
};

}  // namespace classictest
