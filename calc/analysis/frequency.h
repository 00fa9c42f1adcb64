// The binary search of the frequency distribution: the bin (1..n, or n + 1
// above the last) a value falls in, where bin i takes the values above bin
// i - 1 and up to and including bin i. The bins are read through the
// caller's comparison so that they can stay in their cells.
#pragma once

// cmpBin(ctx, m): negative, 0 or positive when bin m (1..n) is below, equal
// to or above the value. Answers the position 1..n + 1.
int FrequencyBinPosition(int n, int (*cmpBin)(void* ctx, int m), void* ctx);
