// Command setting ranges: the ranges a command remembers from its last use
// (the data range of a sort, the input range of a query) and offers again.
// They live in the worksheet file as hidden range names, so they travel
// with the file and follow inserted rows like any name. A setting's name is
// five bytes: 0x19, three letters from the range prompt's name block, and
// a zero; a numbered list of ranges writes the list position (1..255) over
// the first letter, one name per range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

constexpr char kSettingNameLead = 0x19;
constexpr size_t kSettingNameBytes = 5;
constexpr uint16_t kSettingListMax = 255;

// The setting name of a range prompt's name block; false when the block
// starts with 0 (the prompt keeps no setting).
bool SettingNameMake(const uint8_t* block, char out[kSettingNameBytes]);

// One range under the name, in the current file: 0 or the error. Drop
// answers 0 when nothing was kept.
ErrCode SettingRangeSet(const char* name, const RangeRecord& range);
bool SettingRangeGet(const char* name, RangeRecord* out);
ErrCode SettingRangeDrop(const char* name);

// Numbered lists: every kept range is dropped before a new list is kept, so
// a shorter list leaves nothing behind. SetList answers -1 for a name that
// is no setting or an empty list, else 0 or the first error (ranges kept
// before it stay).
int SettingRangesSetList(const char* name, const RangeRecord* ranges, size_t count);
std::vector<RangeRecord> SettingRangesGet(const char* name);
ErrCode SettingRangesDrop(const char* name);

// A typed list of ranges ("a1..b4;c7" or with the argument separator),
// each item read as the range prompt reads it. With kRangeListStore the
// items are kept as the numbered list of the setting name (after dropping
// the old one); without it the text is only checked. 0, the first item's
// error, or 9331 for more than 255 items.
constexpr uint16_t kRangeListStore = 0x10;
ErrCode RangeListParse(uint16_t flags, const char* name, const char* text);
