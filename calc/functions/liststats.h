// The list statistics' walks, shared with the @functions that collect the
// numbers of their arguments before working on them.
#pragma once

#include <cstdint>

// Counts the numbers among the top n values of the stack, walking ranges
// cell by cell and passing labels, strings and blanks by; the arguments
// stay on the stack. *status ends as 3 when an ERR value was seen, 1 when
// only NA values were, else 0 (ERR and NA values are not counted).
uint32_t ListCountNumbers(int n, uint8_t* status);
