// The series dialogs of a chart: colour values (659), data labels (653),
// legends (652) and ranges (650). Each shows the chart's series in a list
// and the values of the chosen series in its fields; one dialog command per
// dialog moves values between the list's records and the fields, checks a
// typed range when the user leaves its field, and at OK turns what changed
// into macro lines that are recorded and run. The page passes the step the
// command is to take as the last entry of its control array (the entry's
// offset), and its logic switches on the command's answer.
//
// What the user types reaches the macro lines only as the macro language
// quotes it: a literal legend always inside quotes (its quotes doubled), a
// range or a legend cell only after the range check, which also runs when
// OK is pressed; the check fails a text that is no range, and the dialog
// stays on the series whose range is wrong.
#pragma once

#include <cstdint>

class TriggerControls;

constexpr uint16_t kActionSeriesColours = 1723;
constexpr uint16_t kActionSeriesLabels = 1724;
constexpr uint16_t kActionSeriesLegend = 1725;
constexpr uint16_t kActionSeriesRanges = 1726;

// Runs a series dialog command; kFrameActionUnknown for another action.
int32_t FrameChartDialogAction(uint16_t action, TriggerControls& c);
// The series being edited (tests).
uint16_t ChartDialogCurrentSeries();
void ChartDialogsReset();
