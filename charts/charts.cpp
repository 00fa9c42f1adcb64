// Charts entry points used by start-up and the frame glue.
#include "charts/charts.h"
#include "charts/model/names.h"
#include "core/memory/farmem.h"

#include <cstring>
#include <map>

namespace {

std::map<int, uint32_t> g_graphicsRefreshes;
uint8_t g_deviceBlocks[2][kGfxDeviceBlockBytes] = {};

}  // namespace

ErrCode ChartStart() { return kErrOk; }
int ChartBuilderBusy() { return 0; }
void ChartDisplayRebuild(int, int) {}
int ChartCurrentItem() { return 0; }
void ChartListRelease(void*) {}
void ChartBuilderStart(void*) {}
int ChartBuilderStep() { return 0; }

void ChartNameOf(const uint8_t* record, char name[kChartNameBytes]) { ChartNameGet(record, name); }

int ChartNamedForEach(int file, int (*fn)(uint8_t* record, void* ctx), void* ctx) {
    struct Visit {
        int (*fn)(uint8_t*, void*);
        void* ctx;
        int visited;
    } visit{fn, ctx, 0};
    ChartNamedWalk(
        static_cast<FileId>(file),
        [](uint8_t* chart, void* c) {
            auto* v = static_cast<Visit*>(c);
            ++v->visited;
            return v->fn(chart, v->ctx) == 0 ? 1 : 0;
        },
        &visit);
    return visit.visited;
}

uint16_t ChartPartStyle(const uint8_t*, int) { return 0; }

int ChartItemDescriptor(int, const uint8_t*, uint8_t descriptor[kChartItemDescriptorBytes]) {
    std::memset(descriptor, 0, kChartItemDescriptorBytes);
    return 0;
}

int ChartItemLookup(const uint8_t*, int, int32_t* out) {
    if (out != nullptr) {
        *out = 0;
    }
    return 0;
}

void ChartFileGraphicsRefresh(int file) { ++g_graphicsRefreshes[file]; }

uint32_t ChartGraphicsRefreshCount(int file) {
    auto it = g_graphicsRefreshes.find(file);
    return it != g_graphicsRefreshes.end() ? it->second : 0;
}

uint8_t* GfxDeviceBlock(int which) { return which == 0 || which == 1 ? g_deviceBlocks[which] : nullptr; }

void ChartsReset() {
    g_graphicsRefreshes.clear();
    std::memset(g_deviceBlocks, 0, sizeof g_deviceBlocks);
}
