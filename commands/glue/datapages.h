// The dialog commands of the data, analysis and clipboard pages beside the
// numbered ones (sort 1774 and parse 1620 keep theirs); ours lie above
// every number a dialog of the resource library names. The pages stand in
// resources/toolkit/pages_data.py, which names the same numbers; a page of
// a command that keeps its ranges shows them as it opens (the *Show
// commands), so that the last ranges used are there to run again.
#pragma once

#include <cstdint>

constexpr uint16_t kActionSort = 1774;
constexpr uint16_t kActionParse = 1620;
constexpr uint16_t kActionSortShow = 1930;
constexpr uint16_t kActionSortReset = 1931;
constexpr uint16_t kActionTranspose = 1932;
constexpr uint16_t kActionWhatIf = 1933;
constexpr uint16_t kActionWhatIfShow = 1934;
constexpr uint16_t kActionFrequency = 1935;
constexpr uint16_t kActionMatrix = 1936;
constexpr uint16_t kActionRegression = 1937;
constexpr uint16_t kActionRegressionShow = 1938;
constexpr uint16_t kActionParseShow = 1939;
constexpr uint16_t kActionClear = 1940;
constexpr uint16_t kActionPasteSpecial = 1941;
