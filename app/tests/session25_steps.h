// Steps the macro sessions of this set share: macro lines typed down a
// column, and a file path compared as the file system takes it (names in
// any case).
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "app/tests/session13_steps.h"

struct Session25Steps : MacroSteps<SessionSteps> {
    // Lines typed down a column from a cell, each as the user enters it.
    void Lines(const std::string& first, const std::vector<std::string>& lines) {
        GoTo(first);
        for (const std::string& line : lines) Entry(line, VK_DOWN);
    }
    static std::string Upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
};
