// The host services of the query operations.
#include "database/query/services.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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
// Criteria texts and condition texts longer than any compiled criteria.
constexpr size_t kMaxCriteriaText = 1100;
// A criteria text request: record text, join text, context, callback.
constexpr uint32_t kTextRecords = 0;
constexpr uint32_t kTextJoin = 4;
constexpr uint32_t kTextContext = 8;
constexpr uint32_t kTextCallback = 12;
constexpr uint32_t kTextRequestBytes = 20;

// A text of add-in memory, no longer than `max`; false when it is not
// there or runs on.
bool FarText(uint32_t far, size_t max, std::string* out) {
    out->clear();
    if (far == 0) return true;
    const char* p = static_cast<const char*>(FarPtr(far));
    if (!p) return false;
    const size_t n = strnlen(p, max + 1);
    if (n > max) return false;
    out->assign(p, n);
    return true;
}

// The add-in's record callback through the call gate: the text and the
// continue flag lie in a block of ours it can read and write.
struct AddinRecordCallback {
    AddinRoutine routine = nullptr;
    HGLOBAL block = 0;
    AddinFar far = 0;
    ~AddinRecordCallback() {
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    uint16_t operator()(uint32_t context, uint16_t code, uint16_t kind, const char* text, uint8_t type,
                        uint16_t* more) {
        if (!block) {
            block = GlobalAlloc(GHND, kQueryRecordTextMax + 3);
            if (!block) return kErrMemFull;
            far = GlobalLockFar(block);
        }
        auto* b = static_cast<uint8_t*>(FarPtr(far));
        const size_t n = std::min(std::strlen(text), kQueryRecordTextMax);
        std::memcpy(b, text, n);
        b[n] = 0;
        AbiPutU16(b + kQueryRecordTextMax + 1, *more);
        uint8_t args[18];
        AbiPutU32(args, context);
        AbiPutU16(args + 4, code);
        AbiPutU16(args + 6, kind);
        AbiPutU32(args + 8, far);
        AbiPutU16(args + 12, type);
        AbiPutU32(args + 14, far + static_cast<uint32_t>(kQueryRecordTextMax + 1));
        // An add-in's routine runs through the call gate; a library bound
        // by ordinal (no add-in record is current) is called directly.
        const AddinFar record = AddinCurrentRecord();
        const uint32_t status = record != 0 ? AddinCallGate(record, routine, sizeof args, args)
                                            : routine(args, sizeof args);
        *more = AbiGetU16(b + kQueryRecordTextMax + 1);
        return static_cast<uint16_t>(status);
    }
};

ErrCode RangeOfNode(uint32_t node, RangeRecord* out) {
    // An add-in's word is no node until its address resolves.
    if (!CellHeapHolds(node)) return kErrBadRef;
    return RefNodeToRange(node, out) == kErrOk ? kErrOk : kErrBadRef;
}

// The caller's block, its references resolved; 0 or the error.
ErrCode RequestRead(const uint8_t* block, uint32_t operation, QueryRequest* request) {
    if (uint32_t list = MemRd32(block + kOffInputs)) {
        const uint8_t* p = static_cast<const uint8_t*>(FarPtr(list));
        if (!p) return kErrDbInput;
        request->hasInputs = true;
        for (int i = 0;; ++i) {
            if (i == kMaxInputs) return kErrDbInput;
            uint32_t node = MemRd32(p + 4 * i);
            if (node == 0) break;
            RangeRecord r;
            // A range name of an outside table is that table.
            TableEntry* outside = CellHeapHolds(node) ? QueryOutsideTableOfNode(node) : nullptr;
            if (!outside && RangeOfNode(node, &r) != kErrOk) return kErrDbInput;
            request->inputs.push_back(r);
            request->external.push_back(outside);
        }
    }
    const uint16_t kind = static_cast<uint16_t>(operation >> 16);
    if (uint32_t node = MemRd32(block + kOffOutput)) {
        if (kind == kQueryFieldTexts || kind == kQueryFieldTextFirst) {
            // These kinds name the field to report instead.
            if (!FarText(node, kQueryRecordTextMax, &request->field)) return kErrDbOutput;
        } else {
            request->hasOutput = true;
            request->outputExternal = CellHeapHolds(node) ? QueryOutsideTableOfNode(node) : nullptr;
            if (!request->outputExternal && RangeOfNode(node, &request->output) != kErrOk) return kErrDbOutput;
        }
    }
    request->criteriaForm = block[kOffForm];
    const uint32_t criteria = MemRd32(block + kOffCriteria);
    if (request->criteriaForm == kCriteriaRange && RangeOfNode(criteria, &request->criteria) != kErrOk)
        return kErrDbCriteria;
    if (request->criteriaForm == kCriteriaNative && !FarText(criteria, kMaxCriteriaText, &request->native))
        return kErrDbCriteria;
    if (request->criteriaForm == kCriteriaTexts && criteria != 0) {
        const auto* t = static_cast<const uint8_t*>(FarPtr(criteria));
        if (!t || !FarPtr(criteria + kTextRequestBytes - 1)) return kErrDbCriteria;
        if (!FarText(MemRd32(t + kTextRecords), kMaxCriteriaText, &request->texts.records) ||
            !FarText(MemRd32(t + kTextJoin), kMaxCriteriaText, &request->texts.join))
            return kErrDbCriteria;
        request->texts.context = MemRd32(t + kTextContext);
        uint16_t words[4];
        for (int i = 0; i < 4; ++i) words[i] = MemRd16(t + kTextCallback + 2 * i);
        if (AddinRoutine routine = AbiRoutineFromWords(words)) {
            auto callback = std::make_shared<AddinRecordCallback>();
            callback->routine = routine;
            request->texts.record = [callback](uint32_t context, uint16_t code, uint16_t k, const char* text,
                                               uint8_t type, uint16_t* more) {
                return (*callback)(context, code, k, text, type, more);
            };
        }
    }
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
    if (ErrCode rc = RequestRead(block, operation, &request)) return rc;
    ErrCode rc = QueryOperation(operation, &request);
    const uint32_t count = request.count > 0xFFFF ? 0xFFFF : request.count;
    MemWr16(block + kOffCount, static_cast<uint16_t>(count));
    // The found table goes back as a reference of its own only to callers
    // that can release it; add-ins read the count.
    MemWr32(block + kOffFound, 0);
    return rc;
}

uint32_t Overlap(const uint16_t* w) {
    const uint32_t x = AbiFarFromWords(w), y = AbiFarFromWords(w + 2);
    TableEntry* tx = CellHeapHolds(x) ? QueryOutsideTableOfNode(x) : nullptr;
    TableEntry* ty = CellHeapHolds(y) ? QueryOutsideTableOfNode(y) : nullptr;
    // Two outside tables overlap when they are one; an outside table and
    // a range never do.
    if (tx || ty) return static_cast<uint32_t>(QueryTablesOverlap(tx, ty));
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
