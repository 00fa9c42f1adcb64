#include "model/cells/refnode.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/cells/cellref.h"

namespace {

constexpr uint32_t kFileNodeBytes = 12;
constexpr uint32_t kGlobalNodeBytes = 16;
constexpr uint8_t kNodeTag = 0x20;

struct Pools {
    std::vector<FarAddr> freeFileNodes;  // the back is taken first
    std::unordered_set<FarAddr> fileNodes;  // every file node ever made
    std::unordered_map<uint64_t, std::vector<FarAddr>> byKey;
    int inUse = 0;
};

Pools& P() {
    static Pools p;
    return p;
}

uint64_t GlobalKey(const RangeRecord& r, int16_t fileId, uint32_t* endOut) {
    *endOut = r.end;
    return (static_cast<uint64_t>(r.start) << 32) | (static_cast<uint64_t>(r.flags) << 16) | static_cast<uint16_t>(fileId);
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
uint32_t Get32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void Fill(uint8_t* n, uint8_t kind, const RangeRecord& r, int16_t fileId) {
    n[0] = kind;
    n[1] = r.flags;
    Put32(n + 2, r.start);
    Put32(n + 6, r.end);
    Put16(n + 10, static_cast<uint16_t>(fileId));
}

}  // namespace

uint8_t RefNodeKind(FarAddr node) { return node ? (CellFarPtr(node)[0] & 0x0F) : 0; }

int16_t RefNodeFileId(FarAddr node) {
    if (!node) return -1;
    return static_cast<int16_t>(Get16(CellFarPtr(node) + 10));
}

FarAddr RefNodeForRange(const RangeRecord& r, int16_t fileId) {
    Pools& p = P();
    bool absolute = (r.flags & 0x1B) == 0 && fileId >= 0;
    if (absolute) {
        uint32_t end;
        uint64_t key = GlobalKey(r, fileId, &end);
        auto& list = p.byKey[key ^ (static_cast<uint64_t>(end) * 0x9E3779B97F4A7C15ull)];
        for (FarAddr n : list) {
            uint8_t* d = CellFarPtr(n);
            if (d[1] == r.flags && Get32(d + 2) == r.start && Get32(d + 6) == end &&
                static_cast<int16_t>(Get16(d + 10)) == fileId) {
                Put16(d + 12, static_cast<uint16_t>(Get16(d + 12) + 1));
                return n;
            }
        }
        FarAddr n = CellHeapAlloc(kNodeTag, kGlobalNodeBytes);
        if (!n) return 0;
        uint8_t* d = CellFarPtr(n);
        Fill(d, kNodeFormulaRange | kNodeGlobal, r, fileId);
        Put16(d + 12, 1);
        list.push_back(n);
        ++p.inUse;
        return n;
    }
    FarAddr n;
    if (!p.freeFileNodes.empty()) {
        n = p.freeFileNodes.back();
        p.freeFileNodes.pop_back();
    } else {
        n = CellHeapAlloc(kNodeTag, kFileNodeBytes);
        if (!n) return 0;
        p.fileNodes.insert(n);
    }
    Fill(CellFarPtr(n), kNodeFormulaRange, r, fileId);
    ++p.inUse;
    return n;
}

void RefNodeFree(FarAddr node) {
    if (!node) return;
    Pools& p = P();
    uint8_t* d = CellFarPtr(node);
    if (d[0] & kNodeGlobal) {
        uint16_t uses = Get16(d + 12);
        if (uses > 1) {
            Put16(d + 12, static_cast<uint16_t>(uses - 1));
            return;
        }
        // Last use: the node leaves the shared table and its memory is freed.
        RangeRecord r;
        r.flags = d[1];
        r.start = Get32(d + 2);
        uint32_t end;
        uint64_t key = GlobalKey(r, static_cast<int16_t>(Get16(d + 10)), &end);
        end = Get32(d + 6);
        auto it = p.byKey.find(key ^ (static_cast<uint64_t>(end) * 0x9E3779B97F4A7C15ull));
        if (it != p.byKey.end()) {
            auto& list = it->second;
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i] == node) {
                    list.erase(list.begin() + static_cast<long>(i));
                    break;
                }
            }
            if (list.empty()) p.byKey.erase(it);
        }
        CellHeapFree(node, kGlobalNodeBytes);
        --p.inUse;
        return;
    }
    if ((d[0] & 0x0F) == kNodePlain) return;  // already free
    d[0] = kNodePlain;
    p.freeFileNodes.push_back(node);
    --p.inUse;
}

ErrCode RefNodeToRange(FarAddr node, RangeRecord* out) {
    if (!node) return kErrBadRangeRef;
    const uint8_t* d = CellFarPtr(node);
    uint8_t kind = d[0] & 0x0F;
    if (kind != kNodeFormulaRange && kind != kNodePlain) return kErrBadRangeRef;
    out->kind = kNodePlain;
    out->flags = d[1];
    out->start = Get32(d + 2);
    out->end = Get32(d + 6);
    if (out->start == kAddrNone) return kErrBadRangeRef;
    if (!RangeCornersOrdered(out->start, out->end)) RangeOrderCorners(out);
    return kErrOk;
}

void RefNodeMarkChanged(FarAddr node, bool changed) {
    if (!node) return;
    uint8_t* d = CellFarPtr(node);
    d[0] = static_cast<uint8_t>(changed ? (d[0] | kNodeChanged) : (d[0] & ~kNodeChanged));
}

bool RefNodeIsChanged(FarAddr node) { return node && (CellFarPtr(node)[0] & kNodeChanged); }

void RefNodeRevive(FarAddr node) {
    Pools& p = P();
    if (!node || !p.fileNodes.count(node)) return;  // unknown or shared: left alone
    uint8_t* d = CellFarPtr(node);
    if ((d[0] & 0x0F) != kNodePlain) RefNodeFree(node);
    auto& fl = p.freeFileNodes;
    for (size_t i = 0; i < fl.size(); ++i) {
        if (fl[i] == node) {
            fl.erase(fl.begin() + static_cast<long>(i));
            break;
        }
    }
    fl.push_back(node);
}

void RefNodeClearChangeMarks(bool fileNodes, bool globalNodes) {
    Pools& p = P();
    if (fileNodes) {
        for (FarAddr n : p.fileNodes) CellFarPtr(n)[0] &= static_cast<uint8_t>(~kNodeChanged);
    }
    if (globalNodes) {
        for (auto& kv : p.byKey)
            for (FarAddr n : kv.second) CellFarPtr(n)[0] &= static_cast<uint8_t>(~kNodeChanged);
    }
}

int RefNodeCountInUse() { return P().inUse; }

void RefNodePoolsReset() {
    Pools& p = P();
    p.freeFileNodes.clear();
    p.fileNodes.clear();
    p.byKey.clear();
    p.inUse = 0;
}
