// A chart over a typed table built by the build loop: a build request of
// its own, a listener that records the build and element events, and
// readers of the list the build left.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "charts/builder/build.h"
#include "charts/builder/elements.h"
#include "charts/builder/tests/series_fixture.h"
#include "charts/render/dlist.h"
#include "charts/render/tests/decoder.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/memory/farmem.h"
#include "display/state/panelerr.h"
#include "platform/kernel/memory.h"
#include "testsupport/memory_fixture.h"

namespace chart_tests {

struct SeenEvent {
    uint16_t event, phase, word;
};

class BuildTest : public SeriesTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        SeriesTest::SetUp();
        EventHooksReset();
        TaskTableReset();
        PanelErrorsReset();
        ChartBuilderReset();
        ChartDlW() = ChartDlWriter{};
        Seen().clear();
        OnEvent() = nullptr;
        EventHookSet(Listener);
        EventBitsOn(kEventChartBuild, kEventBitBefore | kEventBitAfter);
        EventBitsOn(kEventChartElement, kEventBitBefore);
        target.kind = 1;
        target.ext1High = 1000;
        target.ext2High = 750;
        request.chart = chart;
        request.target = &target;
    }
    void TearDown() override {
        ChartB().request = &request;
        ChartRequestListFree(0);
        ChartB().request = nullptr;
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
        EventHooksReset();
        SeriesTest::TearDown();
        testsupport::EndMemory();
    }

    // What the listener saw; a test's own answer to each event.
    static std::vector<SeenEvent>& Seen() {
        static std::vector<SeenEvent> seen;
        return seen;
    }
    static std::function<uint16_t(const SeenEvent&)>& OnEvent() {
        static std::function<uint16_t(const SeenEvent&)> on;
        return on;
    }
    static uint16_t Listener(EventHookCall* call) {
        uint16_t word = call->args != nullptr ? *static_cast<const uint16_t*>(call->args) : 0;
        SeenEvent e{call->record->event, call->record->phase, word};
        Seen().push_back(e);
        return OnEvent() ? OnEvent()(e) : 0;
    }
    static int Count(uint16_t event, uint16_t phase) {
        int n = 0;
        for (const SeenEvent& e : Seen()) n += e.event == event && e.phase == phase;
        return n;
    }

    // One build of the request as task 6 runs it; flags as the request's
    // owner sets them (kRequestWindow for the chart window's).
    void Build(uint8_t flags = 0) {
        request.flags = flags;
        ChartBuildStart(&request);
        ChartBuildTask();
    }
    uint8_t* Head() const { return ChartDlNearOf(request.list); }
    // The head entries that link a chunk.
    std::vector<int> Linked() const {
        std::vector<int> out;
        const uint8_t* head = Head();
        if (head == nullptr) return out;
        for (int e = 0; e < static_cast<int>(kDlHeadEntries); ++e) {
            const uint8_t* link = head + e * kDlLinkBytes;
            if (link[0] == kDlLink && (link[1] & kDlFlagTaken) && MemRd32(link + 2) != 0) out.push_back(e);
        }
        return out;
    }
    // The records of the chunk of an element (past its element record).
    std::vector<dltest::Record> Element(uint16_t code) const {
        ChartElements().head = Head();
        uint8_t* p = ChartElementFind(code);
        if (p == nullptr) return {};
        uint8_t* data = nullptr;
        uint32_t n = ChartDlBlockData(p, &data);
        return dltest::Records(p, n - static_cast<uint32_t>(p - data) - kDlLinkBytes);
    }

    ChartOutputTarget target;
    ChartBuildRequest request;
};

// Takes every free selector but `spare`, so that the next allocations of
// global memory fail; gives them back when it goes.
class SelectorSqueeze {
public:
    explicit SelectorSqueeze(int spare) {
        for (HGLOBAL h; (h = GlobalAlloc(GMEM_FIXED, 16)) != 0;) held_.push_back(h);
        for (int i = 0; i < spare && !held_.empty(); ++i) {
            GlobalFree(held_.back());
            held_.pop_back();
        }
    }
    ~SelectorSqueeze() { Release(); }
    void Release() {
        for (HGLOBAL h : held_) GlobalFree(h);
        held_.clear();
    }

private:
    std::vector<HGLOBAL> held_;
};

}  // namespace chart_tests
