// Charts entry points used by start-up and the frame glue.
#include "charts/charts.h"

#include "charts/drawlayer/chart/place.h"
#include "charts/builder/build.h"
#include "charts/builder/elements.h"
#include "charts/render/dlist.h"
#include "charts/window/window.h"
#include "charts/model/names.h"
#include "charts/render/geometry.h"
#include "charts/render/play.h"
#include "core/memory/farmem.h"
#include "print/fontmap.h"

#include <cstring>
#include <map>

namespace {

// Counts per file number, with an entry made by a file's first refresh.
std::map<int, uint32_t> g_graphicsRefreshes;
uint8_t g_deviceBlocks[2][kGfxDeviceBlockBytes] = {};

}  // namespace

ErrCode ChartStart() {
    // The device's marker and frame slots draw the chart symbols and frames;
    // markers are sized in the device's points like the rest of the page.
    ChartDeviceRoutinesInstall();
    ChartDlMarkerScaleSet(FmtScaleToDevice);
    return kErrOk;
}
int ChartBuilderBusy() { return ChartBuildBusy(); }

void ChartDisplayRebuild(int, int) {
    ChartBuildRequest* r = ChartWindowRequest();
    if (r == nullptr) return;
    // The request takes the chart current at this moment, so it must be set before the build
    // starts.
    r->chart = ChartCurrent();
    ChartBuildStart(r);
}

int ChartCurrentItem() { return 0; }

void ChartListRelease(void* list) {
    auto* head = static_cast<uint8_t*>(list);
    uint8_t* data = nullptr;
    // The block lookup must succeed and give back the same address. A pointer that is not the
    // start of a block's data therefore frees nothing.
    if (head != nullptr && ChartDlBlockData(head, &data) != 0 && data == head) ChartDlFreeAll(head);
}
void ChartBuilderStart(void*) {}
int ChartBuilderStep() { return 0; }

void ChartNameOf(const uint8_t* record, char name[kChartNameBytes]) { ChartNameGet(record, name); }

// The two callbacks stop on opposite answers: a 0 from fn is turned into a 1 for the walker. A
// chart is counted before fn sees it, so when fn answers 0 on the second of three charts the
// result is 2.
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
    // The descriptor is cleared although the answer is 0, so a caller that reads it anyway finds
    // zeros and not old stack bytes.
    std::memset(descriptor, 0, kChartItemDescriptorBytes);
    return 0;
}

int ChartItemLookup(const uint8_t*, int, int32_t* out) {
    if (out != nullptr) {
        *out = 0;
    }
    return 0;
}

void ChartFileGraphicsRefresh(int file) {
    ++g_graphicsRefreshes[file];
    DrawFileGraphicsRefresh(static_cast<FileId>(file));
}

uint32_t ChartGraphicsRefreshCount(int file) {
    // Looks the file up with find because operator[] would add an entry for a file that was merely
    // asked about.
    auto it = g_graphicsRefreshes.find(file);
    return it != g_graphicsRefreshes.end() ? it->second : 0;
}

// The block is static storage: the caller must not free it, and ChartsReset zeroes it in place, so
// a pointer held across a reset stays valid.
uint8_t* GfxDeviceBlock(int which) { return which == 0 || which == 1 ? g_deviceBlocks[which] : nullptr; }

void ChartsReset() {
    g_graphicsRefreshes.clear();
    std::memset(g_deviceBlocks, 0, sizeof g_deviceBlocks);
}
