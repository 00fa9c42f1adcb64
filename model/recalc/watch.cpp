/*
 * Keeps a doubly linked list of watches and calls back those whose ranges hold changed cells. New
 * records go to the tail, so a walk meets them in the order they were added. A walk turns current
 * change marks into a flag on the record; only a notifying walk clears the flag and calls the
 * routine.
 */
#include "model/recalc/watch.h"

#include <new>

#include "base/addr.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"

struct RangeWatch {
    RangeWatch* prev = nullptr;
    RangeWatch* next = nullptr;
    RangeWatchFn fn = nullptr;
    int (*simple)(uint16_t value) = nullptr;
    FarAddr range = 0;
    void* arg = nullptr;
    uint16_t value = 0;
    uint16_t changed = 0;
};

namespace {

RangeWatch* g_head = nullptr;
RangeWatch* g_tail = nullptr;
int g_count = 0;
uint32_t g_walks = 0;

// Whether cells of the watched range changed: the recalculation's changed
// bits, the node's own change mark, or the display's changed boxes.
bool RangeChanged(const RangeWatch* w) {
    // A record without a range counts as changed, so simple routines run on every notifying walk
    // that reaches them.
    if (!w->range) return true;
    if (RefNodeIsChanged(w->range)) return true;
    RangeRecord r;
    if (RefNodeToRange(w->range, &r)) return false;
    if (ChangedRangeTest(r.start, r.end)) return true;
    for (uint32_t s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
        CellBox b = ChangedMapBox(static_cast<int>(s));
        if (b.firstColumn == 0xFFFF) continue;
        // Spans meet when each starts no later than the other ends: box columns 2 to 4 and range
        // columns 4 to 6 share column 4.
        if (b.firstColumn <= AddrColumn(r.end) && b.lastColumn >= AddrColumn(r.start) && b.firstRow <= AddrRow(r.end) &&
            b.lastRow >= AddrRow(r.start))
            return true;
    }
    return false;
}

RangeWatch* Append(RangeWatch* w) {
    w->prev = g_tail;
    if (g_tail) g_tail->next = w;
    else g_head = w;
    g_tail = w;
    ++g_count;
    return w;
}

}  // namespace

RangeWatch* RangeWatchAdd(RangeWatchFn fn, uint16_t value, void* arg, FarAddr range, bool checkNow) {
    auto* w = new (std::nothrow) RangeWatch;
    if (!w) return nullptr;
    w->fn = fn;
    w->value = value;
    w->arg = arg;
    w->range = range;
    if (checkNow && range && RangeChanged(w)) w->changed = 1;
    return Append(w);
}

RangeWatch* RangeWatchAddSimple(int (*routine)(uint16_t value), uint16_t value, void* arg) {
    auto* w = new (std::nothrow) RangeWatch;
    if (!w) return nullptr;
    w->simple = routine;
    w->value = value;
    w->arg = arg;
    return Append(w);
}

void RangeWatchFree(RangeWatch* w) {
    if (!w) return;
    if (w->prev) w->prev->next = w->next;
    else g_head = w->next;
    if (w->next) w->next->prev = w->prev;
    else g_tail = w->prev;
    --g_count;
    delete w;
}

int RangeWatchWalk(bool notify) {
    if (notify) ++g_walks;
    for (RangeWatch* w = g_head; w;) {
        RangeWatch* next = w->next;   // a callback may free its own record
        // The flag lasts: a change seen without notify is still delivered by a later notifying
        // walk, even if the marks are gone.
        if (!w->changed && RangeChanged(w)) w->changed = 1;
        if (notify && w->changed) {
            // Cleared before the call, because the callback may free w.
            w->changed = 0;
            int answer = w->simple ? w->simple(w->value) : w->fn ? w->fn(w->arg, w->value) : 0;
            // Records behind this one are not examined in this walk; flags already set on them
            // stay.
            if (answer) return answer;
        }
        w = next;
    }
    return 0;
}

int RangeWatchCount() { return g_count; }

uint32_t RangeWatchWalkNumber() { return g_walks; }

void RangeWatchReset() {
    while (g_head) RangeWatchFree(g_head);
}
