// The [intl] section a new WIN.INI starts with: the user's Linux locale read
// into the Windows country settings.
//
// Each group of values follows the locale category the C library reports it
// in: dates and times LC_TIME, the decimal and thousands separators and the
// list separator LC_NUMERIC, the currency LC_MONETARY, the country code and
// name LC_TELEPHONE and LC_ADDRESS, the measure LC_MEASUREMENT. A category
// set (through LC_ALL, its own variable or LANG) to C, POSIX or a locale that
// is not installed keeps the program's own values for its group. The
// locales are opened beside the process's own, which is never changed.
// Texts are converted to the Windows set; a character it lacks becomes a
// plain space.
#pragma once

#include <string>

// The section's lines, from "[intl]" on, each ended by CR LF.
std::string KrnIntlSection();
