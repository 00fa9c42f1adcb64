// The dialog commands of the data, analysis and clipboard pages beside the
// numbered ones (sort 1774 and parse 1620 keep theirs). The pages stand in
// resources/toolkit/pages_data.py, which names the same numbers; a page of
// a command that keeps its ranges shows them as it opens (the *Show
// commands), so that the last ranges used are there to run again.
#pragma once

#include <cstdint>

constexpr uint16_t kActionSort = 1774;
constexpr uint16_t kActionParse = 1620;
constexpr uint16_t kActionSortShow = 1850;
constexpr uint16_t kActionSortReset = 1851;
constexpr uint16_t kActionTranspose = 1852;
constexpr uint16_t kActionWhatIf = 1853;
constexpr uint16_t kActionWhatIfShow = 1854;
constexpr uint16_t kActionFrequency = 1855;
constexpr uint16_t kActionMatrix = 1856;
constexpr uint16_t kActionRegression = 1857;
constexpr uint16_t kActionRegressionShow = 1858;
constexpr uint16_t kActionParseShow = 1859;
constexpr uint16_t kActionClear = 1860;
constexpr uint16_t kActionPasteSpecial = 1861;

// The sort page's key rows.
constexpr int kSortPageKeys = 3;
