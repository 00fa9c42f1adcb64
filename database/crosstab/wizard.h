// The crosstab assistant's dialog commands (the pages stand in
// resources/toolkit/pages_query.py with the same numbers).
#pragma once

#include <cstdint>
#include <string>

class TriggerControls;

constexpr uint16_t kCrosstabRangeStep = 1707;
constexpr uint16_t kCrosstabHeadingsStep = 1709;
constexpr uint16_t kCrosstabCancel = 1716;
constexpr uint16_t kCrosstabFinish = 1717;
constexpr uint16_t kCrosstabBack = 1989;
constexpr uint16_t kCrosstabRangeShow = 1996;
constexpr uint16_t kCrosstabHeadingsShow = 1997;
constexpr uint16_t kCrosstabDataShow = 1998;

// A step of the assistant: 1 done (the next page opens), 2 refused (the
// page stays, the message shown), INT32_MIN for a command not the
// assistant's.
int32_t CrosstabDialogAction(uint16_t action, TriggerControls& controls);

// What the assistant holds (tests).
struct CrosstabChoices {
    std::string range;
    std::string row;
    std::string column;
    std::string data;
    int kind;
};
CrosstabChoices CrosstabWizardChoices();
