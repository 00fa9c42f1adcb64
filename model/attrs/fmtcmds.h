// Format and settings commands: the pending format that menu, keyboard and
// macro commands build up and then apply to a range, the sheet-wide
// settings, the shared default of new sheets and the automatic format of
// typed numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"

struct PendingFormat {
    uint16_t mask = 0;
    uint16_t value = 0;
    uint8_t styleKeep[kStyleRecordSize] = {};    // 1 bits keep the old style bits
    uint8_t styleValue[kStyleRecordSize] = {};   // byte 12: a currency number
    uint16_t stylePending = 0;
    uint16_t defaultDecimals = 2;
};
extern PendingFormat g_pendingFormat;

// Setters of the pending format.
void PendingFormatSet(uint8_t code);          // mask 0x107F: Fixed 0x00 .. Automatic 0x7E
void PendingFormatReset();                    // back to the sheet default (mask 0x137F, 0x7F)
void PendingNegativeSet(bool on);             // mask 0x1100
void PendingParensSet(bool on);               // mask 0x1200
void PendingProtectSet(bool protect);         // mask 0x1080
void PendingCurrencySet(int currency);        // mask 0x7F, value 0x20, style byte 12
void PendingFormatDecimals(uint32_t entryFormat);
uint32_t PendingFormatApplyWord(uint32_t word);

ErrCode RangeApplyPendingFormat(const RangeRecord& r);

// The prefix the label alignment commands give: apostrophe (the default),
// caret or quotation mark; any other character leaves it.
void PendingLabelPrefixSet(char prefix);
char PendingLabelPrefix();

// Sheet-wide settings of a sheet (9361 when its file is locked); the sheet
// windows are repainted after a change. The international ones refuse when
// the file of the active pane's sheet is locked.
ErrCode GlobalFormatSet(int sheet);
ErrCode GlobalLabelPrefixSet(int sheet, char prefix);
ErrCode GlobalZeroLabelSet(int sheet, const char* text);
ErrCode GlobalZeroBlank(int sheet);
ErrCode GlobalZeroOff(int sheet);
// The zero label's length (0 when none); copied when out is given.
constexpr size_t kZeroLabelMax = 512;
int GlobalZeroLabelGet(int sheet, char* out, int size);
ErrCode GlobalNegativeSet(bool minus);
ErrCode GlobalCurrencyStringSet(bool prefix, const char* text);

// The word of sheets created from now on; existing sheets keep their old
// default unless keepExisting.
void DefaultSheetFormatSet(uint16_t maskLow, uint16_t valueLow, uint16_t maskHigh, uint16_t valueHigh,
                           bool keepExisting);

// Whether the cell pointer may be placed on a cell: 0, 9490 for a sheet
// locked or hidden in the view, 9233 for a hidden column; the display's
// mode (view flags bit 7 without bit 2) lets both through in the active
// window, and makes a hidden column of another window's view count.
ErrCode CellCheckReachable(CellAddr a);

// After a number was typed into a cell in the Automatic format.
ErrCode CellAutoFormat(int currency, uint32_t entryFormat, CellAddr a);

// Start-up of attributes, formats and international settings: the shared
// attribute records ("AUTO_FORMAT"), four-digit years ("NFORMAT"
// "LONG_YEAR") and the [config] handlers of the international settings.
ErrCode FormatsStartup();
// Shut-down: the user's currency texts and the format list are saved, the
// records freed.
void FormatsShutdown();
