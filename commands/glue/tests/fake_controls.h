// A trigger's controls kept as plain values, for tests that drive the
// dialog actions without a page: texts, check states, lists and the item
// chosen in each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "commands/glue/triggers.h"

namespace gluetest {

struct FakeControls : TriggerControls {
    std::vector<std::string> texts;
    std::vector<int> values;
    std::vector<std::vector<std::string>> lists;
    std::vector<int> chosen;

    explicit FakeControls(int n) : texts(n), values(n, 0), lists(n), chosen(n, -1) {}
    int Count() const override { return static_cast<int>(texts.size()); }
    bool GetText(int i, char* buffer, size_t size) override {
        std::snprintf(buffer, size, "%s", texts[i].c_str());
        return true;
    }
    void SetText(int i, const char* text) override { texts[i] = text; }
    int GetValue(int i) override { return values[i]; }
    void SetValue(int i, int value) override { values[i] = value; }
    int ListIndex(int i) override { return chosen[i]; }
    bool ListText(int i, int index, char* buffer, size_t size) override {
        if (index < 0 || index >= static_cast<int>(lists[i].size())) return false;
        std::snprintf(buffer, size, "%s", lists[i][index].c_str());
        return true;
    }
    void ListAdd(int i, const char* text) override { lists[i].push_back(text); }
};

}  // namespace gluetest
