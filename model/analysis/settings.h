// The ranges the data commands keep from their last use (a sort's data
// range and keys, a fill's range, a table's input cells) live as hidden
// range names of the current file: they are saved and read back with it,
// and they follow inserted and deleted rows, columns and sheets as every
// name does. A name is the byte 0x19 and three letters; a numbered setting
// (the keys of a sort, the inputs of a table) writes its number 1..255 over
// the first letter. What is no range (key orders, the fill's numbers, a
// table's last kind) stays in each command's per-file state.
//
// Names are keyed upper-cased, but the marker byte 0x19 and the number
// after it read as one two-byte character of the program's set, which
// upper-casing leaves alone: 97..122 keep names apart from 65..90.
#pragma once

#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

// The names of the settings. Every name ends in letters no other name ends
// in, so that a numbered one never meets a plain one.
#define ANALYSIS_SETTING(letters) "\x19" letters
constexpr const char* kSetSortData = ANALYSIS_SETTING("SRD");
constexpr const char* kSetSortKey = ANALYSIS_SETTING("#SK");      // numbered by key
constexpr const char* kSetFillRange = ANALYSIS_SETTING("FLR");
constexpr const char* kSetRegressionX = ANALYSIS_SETTING("RGX");
constexpr const char* kSetRegressionY = ANALYSIS_SETTING("RGY");
constexpr const char* kSetRegressionOut = ANALYSIS_SETTING("RGO");
constexpr const char* kSetParseInput = ANALYSIS_SETTING("PSI");
constexpr const char* kSetParseOutput = ANALYSIS_SETTING("PSO");
constexpr const char* kSetTable = ANALYSIS_SETTING("WTT");
constexpr const char* kSetTableFormula = ANALYSIS_SETTING("WTF");
constexpr const char* kSetTableInput = ANALYSIS_SETTING("#WI");   // numbered 1..3
constexpr const char* kSetLabeledFormula = ANALYSIS_SETTING("WLF");
constexpr const char* kSetLabeledTable = ANALYSIS_SETTING("WLT");
constexpr const char* kSetLabeledVar[3] = {ANALYSIS_SETTING("WLD"), ANALYSIS_SETTING("WLA"), ANALYSIS_SETTING("WLS")};
constexpr const char* kSetLabeledPick = ANALYSIS_SETTING("WLP");
#undef ANALYSIS_SETTING

// The name of entry n (1..255) of a numbered setting.
std::string AnalysisSettingNumbered(const char* name, int n);

// Stores a range under the name in the current file; an unset range drops
// the setting. The name layer records the change for undo.
ErrCode AnalysisSettingSet(const std::string& name, const RangeRecord& range);
// The range kept under the name; an unset record when the file has none or
// the range no longer resolves (its cells were deleted).
RangeRecord AnalysisSettingGet(const std::string& name);
// 0 when the file keeps nothing under the name.
ErrCode AnalysisSettingDrop(const std::string& name);
// Drops the settings of these names in every open file (a command's
// settings forgotten at once).
void AnalysisSettingsForget(const std::vector<std::string>& names);
