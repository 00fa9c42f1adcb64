// Help at a topic. Help topics live in the help file QZRW.HLP, which the
// desktop's help viewer shows; this desktop has no help viewer, so a
// request for help says so once, in the error box, and the user goes on
// where they were. The topic is still worked out, so that the request is
// the one a viewer would get.
#pragma once

#include <cstdint>

// Topics of the control panel's lists: the navigator's and the @function
// list's (when the function has no topic of its own).
constexpr uint16_t kHelpTopicNavigator = 1021;
constexpr uint16_t kHelpTopicFunctionList = 1020;

// The topic of an @function (name without the "@"); the @function
// list's when the function has none of its own.
uint16_t HelpTopicOfFunction(const char* name);

// Asks for help at the topic: the error box tells that it cannot be shown.
void HelpOpen(uint16_t topic);
// The help key in a key-list mode: the topic of the word at the cursor
// while an entry is typed, else the mode's.
void HelpForMode();
// The topic of the last request (0 before any).
uint16_t HelpLastTopic();
