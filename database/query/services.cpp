// The host services of the query operations.
#include "database/query/services.h"

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/errcode.h"
#include "core/memory/farmem.h"
#include "database/query/ops.h"
#include "model/cells/cellheap.h"
#include "model/cells/refnode.h"
#include "platform/kernel/memory.h"

namespace {

constexpr uint32_t kOffInputs = 0;
constexpr uint32_t kOffOutput = 4;
constexpr uint32_t kOffForm = 8;
constexpr uint32_t kOffCriteria = 9;
constexpr uint32_t kOffCount = 29;
constexpr uint32_t kOffCountOnly = 31;
constexpr uint32_t kOffFound = 33;
// An input list longer than any sheet holds tables is no list.
constexpr int kMaxInputs = 256;

ErrCode RangeOfNode(uint32_t node, RangeRecord* out) {
    // An add-in's word is no node until its address resolves.
    if (!CellHeapHolds(node)) return kErrBadRef;
    return RefNodeToRange(node, out) == kErrOk ? kErrOk : kErrBadRef;
}

// The caller's block, its references resolved; 0 or the error.
ErrCode RequestRead(const uint8_t* block, QueryRequest* request) {
    if (uint32_t list = MemRd32(block + kOffInputs)) {
        const uint8_t* p = static_cast<const uint8_t*>(FarPtr(list));
        if (!p) return kErrDbInput;
        request->hasInputs = true;
        for (int i = 0;; ++i) {
            if (i == kMaxInputs) return kErrDbInput;
            uint32_t node = MemRd32(p + 4 * i);
            if (node == 0) break;
            RangeRecord r;
            if (RangeOfNode(node, &r) != kErrOk) return kErrDbInput;
            request->inputs.push_back(r);
        }
    }
    if (uint32_t node = MemRd32(block + kOffOutput)) {
        request->hasOutput = true;
        if (RangeOfNode(node, &request->output) != kErrOk) return kErrDbOutput;
    }
    request->criteriaForm = block[kOffForm];
    if (request->criteriaForm == kCriteriaRange &&
        RangeOfNode(MemRd32(block + kOffCriteria), &request->criteria) != kErrOk)
        return kErrDbCriteria;
    request->countOnly = MemRd16(block + kOffCountOnly) != 0;
    return kErrOk;
}

uint32_t Operation(const uint16_t* w) {
    const uint32_t operation = static_cast<uint32_t>(w[0]) | static_cast<uint32_t>(w[1]) << 16;
    const AddinFar far = AbiFarFromWords(w + 2);
    if (far == 0) return QueryOperation(operation, nullptr);
    auto* block = static_cast<uint8_t*>(FarPtr(far));
    if (!block) return kErrDbNoRequest;
    QueryRequest request;
    if (ErrCode rc = RequestRead(block, &request)) return rc;
    ErrCode rc = QueryOperation(operation, &request);
    const uint32_t count = request.count > 0xFFFF ? 0xFFFF : request.count;
    MemWr16(block + kOffCount, static_cast<uint16_t>(count));
    // The found table goes back as a reference of its own only to callers
    // that can release it; add-ins read the count.
    MemWr32(block + kOffFound, 0);
    return rc;
}

uint32_t Overlap(const uint16_t* w) {
    RangeRecord a, b;
    if (RangeOfNode(AbiFarFromWords(w), &a) != kErrOk || RangeOfNode(AbiFarFromWords(w + 2), &b) != kErrOk) return 0;
    return static_cast<uint32_t>(QueryRangesOverlap(a, b));
}

}  // namespace

void QueryServicesInstall() {
    HostServiceInstall(577, Operation, 4);
    HostServiceInstall(589, Overlap, 4);
    HostServiceInstall(1008, [](const uint16_t*) -> uint32_t { return QueryExtract(); }, 0);
    HostServiceInstall(1009, [](const uint16_t*) -> uint32_t { return QueryUnique(); }, 0);
    HostServiceInstall(1010, [](const uint16_t*) -> uint32_t { return QueryDelete(); }, 0);
    HostServiceInstall(1011, [](const uint16_t*) -> uint32_t { return QueryReset(); }, 0);
}
