// Weekday, date-difference, date information and work-day @functions.
#pragma once

// Registers them (called by the date family's registration).
void FnRegisterDateWorkdays();
