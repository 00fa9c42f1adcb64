// Named styles: sixteen per file, each a name ("n:" and up to seven
// characters), a description of up to 37 characters and the attribute word
// a cell takes when it uses the style. A cell uses named style n when bits
// 14-29 of its word hold n; the style's own word says how it looks. The
// three fields live only in the file's format layer record.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// The formatting module's text shown when a style cannot be made.
constexpr int kFmtTextStyleRefused = 4356;
// Prompts of the classic command: the cell, the name, the description.
constexpr int kFmtTextStyleCellPrompt = 3329;
constexpr int kFmtTextStyleNamePrompt = 3330;
constexpr int kFmtTextStyleDescriptionPrompt = 3331;
constexpr int kFmtTextStyleUnnamedReply = 3382;
constexpr int kFmtStyleNameLength = 7;
constexpr int kFmtStyleDescriptionLength = 37;

// Makes named style n (1-16) from the cell at the range's start: the style
// takes the cell's look (a named style the cell uses resolved first) and,
// unless plain, the cell then uses style n. The name is bare (the field gets
// the "n:" prefix). The name, description and word are saved for undo. 9324
// and nothing changed when n is outside 1-16, the name is longer than 7 or
// the description longer than 37 characters; 9218 when memory fails.
ErrCode NamedStyleDefine(const char* name, const char* description, int n, const RangeRecord& cell, bool plain);

// The classic command: prompts for the cell, the name and the description
// (Escape at the description goes back to the name), then defines style n.
// -2 when the cell prompt is cancelled, else 0 or the definition's error.
int NamedStyleDefineCommand(int n);
