#include "calc/analysis/frequency.h"

int FrequencyBinPosition(int n, int (*cmpBin)(void* ctx, int m), void* ctx) {
    if (n <= 0) return 1;
    int m = (n + 1) / 2;
    int o = n / 2;
    for (;;) {
        if (m <= 0) return 1;
        if (m > n) return n + 1;
        int c = cmpBin(ctx, m);
        if (c == 0) {
            // Repeated bins: the value belongs to the first of them, as no
            // value lies above a bin and up to an equal one.
            while (m > 1 && cmpBin(ctx, m - 1) == 0) --m;
            return m;
        }
        int old = o;
        if (c < 0) {
            if (o <= 0) return m + 1;
            o /= 2;
            m += (old + 1) / 2;
        } else {
            if (o <= 0) return m;
            o /= 2;
            m -= (old + 1) / 2;
        }
    }
}
