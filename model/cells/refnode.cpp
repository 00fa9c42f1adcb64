/*
 * Keeps the nodes that formulas and names use to refer to ranges, and resolves a node to a range
 * in the program's own sheet numbering. Ranges go either to a shared table with use counts or to a
 * pool of private nodes whose freed members are reused, while name nodes carry a header in front
 * of them and have their own allocate and release calls. Resolution follows names and references
 * to a range node, converts linked sheets through installed services and orders the corners. The
 * pools and services are shared state in function statics, and which pool knows a node decides how
 * it may be read and freed.
 */
#include "model/cells/refnode.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "base/cellref.h"
#include "core/memory/farmem.h"

namespace {

// Byte 0 holds the kind in its low four bits and marks in the high ones, byte 1 the flags, then
// start at 2, end at 6 and file id at 10: 1 + 1 + 4 + 4 + 2 = 12. A shared node adds its use count
// at 12.
constexpr uint32_t kFileNodeBytes = 12;
constexpr uint32_t kGlobalNodeBytes = 16;
constexpr uint8_t kNodeTag = 0x20;

struct Pools {
    std::vector<FarAddr> freeFileNodes;  // the back is taken first
    std::unordered_set<FarAddr> fileNodes;  // every file node ever made
    // Shared nodes by hashed key. Different ranges may land in the same list, so a lookup must
    // still compare the fields.
    std::unordered_map<uint64_t, std::vector<FarAddr>> byKey;
    std::unordered_set<FarAddr> globalNodes;  // shared nodes in use
    std::unordered_set<FarAddr> nameNodes;  // made by RefNodeAlloc (header before them)
    // Counts private file nodes in use plus shared nodes, a shared node once however many users it
    // has. Name nodes are not counted.
    int inUse = 0;
};

// A function static is built on first call, so nodes can be made even while other units' statics
// are still being initialised.
Pools& P() {
    static Pools p;
    return p;
}

// What resolution needs of the link table and cache. Until they are
// installed a link counts as not open and its ranges as unresolvable.
struct LinkServices {
    bool (*isOpen)(int16_t link) = nullptr;
    // Rewrites both corners in place and answers 0 on failure.
    int (*rebase)(CellAddr* start, CellAddr* end, int16_t link) = nullptr;
    ErrCode (*loadNames)(int16_t link) = nullptr;
};

LinkServices& Links() {
    static LinkServices l;
    return l;
}

bool LinkOpen(int16_t link) { return Links().isOpen && Links().isOpen(link); }

// Start fills the high 32 bits, flags begin at bit 16 and the file id takes the low 16: start
// 0x00010002, flags 0x40, file 3 give 0x0001000200400003. The end does not fit, so it is handed
// back for the caller to mix in.
uint64_t GlobalKey(const RangeRecord& r, int16_t fileId, uint32_t* endOut) {
    *endOut = r.end;
    return (static_cast<uint64_t>(r.start) << 32) | (static_cast<uint64_t>(r.flags) << 16) | static_cast<uint16_t>(fileId);
}

void Fill(uint8_t* n, uint8_t kind, const RangeRecord& r, int16_t fileId) {
    n[0] = kind;
    n[1] = r.flags;
    MemWr32(n + 2, r.start);
    MemWr32(n + 6, r.end);
    MemWr16(n + 10, static_cast<uint16_t>(fileId));
}

}  // namespace

// The header lies before the node address: name text at -6, owner file at -2. The block is thus 6
// + 16 = 22 bytes, and the heap knows it by node - 6.
constexpr uint32_t kNameHeaderBytes = 6;
constexpr uint32_t kNameNodeBytes = kNameHeaderBytes + kGlobalNodeBytes;
// References lead at most this deep (a loop of names is a bad reference).
constexpr int kMaxFollow = 16;

uint8_t RefNodeKind(FarAddr node) { return node ? (CellFarPtr(node)[0] & 0x0F) : 0; }

bool RefNodeIsNameNode(FarAddr node) { return node && P().nameNodes.count(node) != 0; }

// A plain range stores no file id, so its file is derived from the sheet of its start. Name kinds
// answer their owner from the header, which may be read only after the node is known to be a name
// node.
int16_t RefNodeFileId(FarAddr node) {
    if (!node) return -1;
    const uint8_t* d = CellFarPtr(node);
    switch (d[0] & 0x0F) {
    case kNodeFormulaRange:
    case kNodeNameRef:
    case kNodeInvalid:
        return static_cast<int16_t>(MemRd16(d + 10));
    case kNodePlain: {
        CellAddr start = MemRd32(d + 2);
        return start == kAddrNone ? -1 : FileOfSheet(AddrSheet(start));
    }
    default:
        return RefNodeIsNameNode(node) ? static_cast<int16_t>(MemRd16(d - 2)) : -1;
    }
}

// Returns the address past the header, or 0 when the heap is full. The node starts with target 0,
// owner -1 and file id -1, so it resolves to nothing until a target is set.
FarAddr RefNodeAlloc(uint8_t kind) {
    FarAddr block = CellHeapAlloc(kNodeTag, kNameNodeBytes);
    if (!block) return 0;
    std::memset(CellFarPtr(block), 0, kNameNodeBytes);
    FarAddr node = block + kNameHeaderBytes;
    uint8_t* d = CellFarPtr(node);
    MemWr16(d - 2, 0xFFFF);  // no owner yet
    d[0] = static_cast<uint8_t>((kind & 0x0F) | kNodeGlobal);
    MemWr16(d + 10, 0xFFFF);
    P().nameNodes.insert(node);
    return node;
}

// The target is stored at offset 1, over the bytes where a range node keeps its flags and start.
// Other nodes are therefore left untouched.
void RefNodeSetTarget(FarAddr node, FarAddr target) {
    if (node && ((CellFarPtr(node)[0] & 0x0F) == kNodeNameRef || RefNodeIsNameNode(node))) MemWr32(CellFarPtr(node) + 1, target);
}

FarAddr RefNodeTarget(FarAddr node) {
    if (!node) return 0;
    uint8_t kind = CellFarPtr(node)[0] & 0x0F;
    // A name node that holds a range itself has flags and start at offset 1, which must not be
    // read as an address.
    if (kind == kNodeNameRef || (RefNodeIsNameNode(node) && kind != kNodePlain && kind != kNodeFormulaRange))
        return MemRd32(CellFarPtr(node) + 1);
    return 0;
}

void RefNodeSetHeader(FarAddr node, FarAddr nameText, int16_t owner) {
    if (!RefNodeIsNameNode(node)) return;
    uint8_t* d = CellFarPtr(node);
    MemWr32(d - kNameHeaderBytes, nameText);
    MemWr16(d - 2, static_cast<uint16_t>(owner));
}

const char* RefNodeName(FarAddr node) {
    FarAddr n = node;
    // A reference names what it refers to.
    if (n && (CellFarPtr(n)[0] & 0x0F) == kNodeNameRef) n = MemRd32(CellFarPtr(n) + 1);
    if (!RefNodeIsNameNode(n)) return nullptr;
    FarAddr text = MemRd32(CellFarPtr(n) - kNameHeaderBytes);
    return text ? reinterpret_cast<const char*>(CellFarPtr(text)) : nullptr;
}

// Erasing from the set first makes a null, unknown or already released node a no-op. The name text
// is not freed here.
void RefNodeRelease(FarAddr node) {
    Pools& p = P();
    if (!p.nameNodes.erase(node)) return;
    CellHeapFree(node - kNameHeaderBytes, kNameNodeBytes);
}

namespace {
// A node of the file pool: the revived or most recently freed one first.
FarAddr FileNodeMake(uint8_t kind, const RangeRecord& r, int16_t fileId) {
    Pools& p = P();
    FarAddr n;
    // Freed nodes stay allocated and stay in fileNodes; reusing one changes neither the heap nor
    // that set. Fill overwrites the kind byte, so no old change mark survives.
    if (!p.freeFileNodes.empty()) {
        n = p.freeFileNodes.back();
        p.freeFileNodes.pop_back();
    } else {
        n = CellHeapAlloc(kNodeTag, kFileNodeBytes);
        if (!n) return 0;
        p.fileNodes.insert(n);
    }
    Fill(CellFarPtr(n), kind, r, fileId);
    ++p.inUse;
    return n;
}
}  // namespace

// Equal ranges of the same file share one counted node when none of the flag bits in 0x1B is set
// and the file id is not negative. Flags 0x40 can be shared, for instance, while 0x08 or file id
// -1 gets a private node. Each successful call needs its own RefNodeFree.
FarAddr RefNodeForRange(const RangeRecord& r, int16_t fileId) {
    Pools& p = P();
    bool absolute = (r.flags & 0x1B) == 0 && fileId >= 0;
    if (absolute) {
        uint32_t end;
        uint64_t key = GlobalKey(r, fileId, &end);
        auto& list = p.byKey[key ^ (static_cast<uint64_t>(end) * 0x9E3779B97F4A7C15ull)];
        for (FarAddr n : list) {
            uint8_t* d = CellFarPtr(n);
            if (d[1] == r.flags && MemRd32(d + 2) == r.start && MemRd32(d + 6) == end &&
                static_cast<int16_t>(MemRd16(d + 10)) == fileId) {
                MemWr16(d + 12, static_cast<uint16_t>(MemRd16(d + 12) + 1));
                return n;
            }
        }
        FarAddr n = CellHeapAlloc(kNodeTag, kGlobalNodeBytes);
        if (!n) return 0;
        uint8_t* d = CellFarPtr(n);
        Fill(d, kNodeFormulaRange | kNodeGlobal, r, fileId);
        MemWr16(d + 12, 1);
        list.push_back(n);
        p.globalNodes.insert(n);
        ++p.inUse;
        return n;
    }
    return FileNodeMake(kNodeFormulaRange, r, fileId);
}

FarAddr RefNodeMake(uint8_t kind, const RangeRecord& r, int16_t fileId) {
    if (kind == kNodeFormulaRange) return RefNodeForRange(r, fileId);
    // Plain is refused because in the file pool that kind marks a free node.
    if (kind != kNodeInvalid) return 0;
    return FileNodeMake(kind, r, fileId);
}

void RefNodeFree(FarAddr node) {
    // Name nodes belong to the name layer (RefNodeRelease).
    if (!node || RefNodeIsNameNode(node)) return;
    Pools& p = P();
    uint8_t* d = CellFarPtr(node);
    // This test must come after the name node check above: name nodes carry the same mark but keep
    // no use count at offset 12.
    if (d[0] & kNodeGlobal) {
        uint16_t uses = MemRd16(d + 12);
        if (uses > 1) {
            MemWr16(d + 12, static_cast<uint16_t>(uses - 1));
            return;
        }
        // Last use: the node leaves the shared table and its memory is freed.
        RangeRecord r;
        r.flags = d[1];
        r.start = MemRd32(d + 2);
        uint32_t end;
        // GlobalKey leaves the end out of its result, so the end is read from the node and mixed
        // in below. The sum must match the one in RefNodeForRange, or the node would stay listed
        // after its memory is freed.
        uint64_t key = GlobalKey(r, static_cast<int16_t>(MemRd16(d + 10)), &end);
        end = MemRd32(d + 6);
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
        p.globalNodes.erase(node);
        CellHeapFree(node, kGlobalNodeBytes);
        --p.inUse;
        return;
    }
    // The plain kind doubles as the free marker, so a second free does not put the node on the
    // free list twice.
    if ((d[0] & 0x0F) == kNodePlain) return;  // already free
    d[0] = kNodePlain;
    p.freeFileNodes.push_back(node);
    --p.inUse;
}

namespace {

// The range held in a range node's bytes (kinds 2, 14, 15).
void CopyRange(const uint8_t* d, RangeRecord* out) {
    out->kind = kNodePlain;
    out->flags = d[1];
    out->start = MemRd32(d + 2);
    out->end = MemRd32(d + 6);
}

// A range of a linked file's own sheet numbering into the program's.
ErrCode Rebase(RangeRecord* r, int16_t owner) {
    if (!LinkIdIsLink(owner)) return kErrOk;
    if (!Links().rebase || !Links().rebase(&r->start, &r->end, owner)) return kErrBadRef;
    // A closed file's cells are read from the link's cached copy.
    if (!LinkOpen(owner)) r->link = owner;
    return kErrOk;
}

// The range a name's target node holds (a range node).
ErrCode TargetRange(FarAddr target, int16_t owner, RangeRecord* out) {
    if (!target) return kErrBadRef;
    const uint8_t* t = CellFarPtr(target);
    uint8_t kind = t[0] & 0x0F;
    if (kind != kNodePlain && kind != kNodeFormulaRange) return kErrBadRef;
    CopyRange(t, out);
    return Rebase(out, owner);
}

// Follows nodes by kind until a range is found. Depths 0 to 16 are accepted, so names that lead
// back to themselves end in an error instead of endless recursion.
ErrCode Resolve(FarAddr node, RangeRecord* out, uint16_t flags, int depth) {
    if (!node || depth > kMaxFollow) return kErrBadRef;
    const uint8_t* d = CellFarPtr(node);
    uint8_t kind = d[0] & 0x0F;
    switch (kind) {
    case kNodeNameRef:
        return Resolve(MemRd32(d + 1), out, flags, depth + 1);
    case kNodeDoubleRef: {
        FarAddr mid = RefNodeIsNameNode(node) ? MemRd32(d + 1) : 0;
        // Two addresses are followed here, the middle node and its target, hence depth + 2.
        return mid ? Resolve(MemRd32(CellFarPtr(mid) + 1), out, flags, depth + 2) : kErrBadRef;
    }
    case kNodeFormulaRange:
    case kNodePlain: {
        CopyRange(d, out);
        if (out->start == kAddrNone) return kErrBadRef;
        // Plain ranges are already in the program's sheet numbering and have no file id to
        // convert.
        if (kind == kNodePlain) return kErrOk;
        int16_t id = static_cast<int16_t>(MemRd16(d + 10));
        if (!LinkIdIsLink(id)) return kErrOk;
        // With kResolveNoLinked a range of an open link still resolves, whereas the linked name
        // kinds below are refused even when their file is open.
        if ((flags & kResolveNoLinked) && !LinkOpen(id)) return kErrNotARange;
        return Rebase(out, id);
    }
    case kNodeLinkedName:
    case kNodeLinkedNameOfFile: {
        if (flags & kResolveNoLinked) return kErrNotARange;
        if (!RefNodeIsNameNode(node)) return kErrBadRef;
        int16_t owner = static_cast<int16_t>(MemRd16(d - 2));
        // A name whose range is not known yet: its file's names are read
        // on request.
        if (!MemRd32(d + 1) && (flags & kResolveLoadLinked) && LinkIdIsLink(owner) && Links().loadNames)
            Links().loadNames(owner);
        return TargetRange(MemRd32(d + 1), owner, out);
    }
    case kNodeName:
    case kNodeNameOfFile:
    case kNodeNameOther:
        if (!RefNodeIsNameNode(node)) return kErrBadRef;
        return TargetRange(MemRd32(d + 1), static_cast<int16_t>(MemRd16(d - 2)), out);
    case kNodeNameOfName: {
        FarAddr target = RefNodeIsNameNode(node) ? MemRd32(d + 1) : 0;
        if (!target || (CellFarPtr(target)[0] & 0x0F) != kNodeName) return kErrBadRef;
        return Resolve(target, out, flags, depth + 1);
    }
    case kNodeCollection:
        return kErrCollection;
    default:
        return kErrBadRef;
    }
}

}  // namespace

// Works on a local record, so *out keeps its old content on an error. Corners are ordered last
// because conversion to program sheets may change them.
ErrCode RefNodeToRange(FarAddr node, RangeRecord* out, uint16_t flags) {
    RangeRecord r;
    if (ErrCode e = Resolve(node, &r, flags, 0)) return e;
    r.kind = kNodePlain;
    if (!RangeCornersOrdered(r.start, r.end)) RangeOrderCorners(&r);
    *out = r;
    return kErrOk;
}

// Linked names count whether or not their file is open; ranges and references count only while
// their link is closed.
bool RefNodeIsList(FarAddr node) {
    if (!node) return false;
    const uint8_t* d = CellFarPtr(node);
    switch (d[0] & 0x0F) {
    case kNodeLinkedName:
    case kNodeLinkedNameOfFile:
        return true;
    case kNodeFormulaRange:
    case kNodeNameRef: {
        int16_t id = static_cast<int16_t>(MemRd16(d + 10));
        return LinkIdIsLink(id) && !LinkOpen(id);
    }
    default:
        return false;
    }
}

// Answers 0 for plain ranges and ordinary names without resolving them, so 0 does not promise that
// a range exists. A name of a file must really resolve, and a formula range node answers 1 like
// the other kinds not listed.
int RefNodeNotRange(FarAddr node) {
    if (!node) return 1;
    RangeRecord r;
    switch (RefNodeKind(node)) {
    case kNodePlain:
    case kNodeName:
    case kNodeNameOther:
        return 0;
    case kNodeNameOfName: {
        FarAddr t = RefNodeTarget(node);
        return t && RefNodeKind(t) == kNodeName ? 0 : 1;
    }
    case kNodeNameOfFile:
        return RefNodeToRange(node, &r) == kErrOk ? 0 : 1;
    default:
        return 1;
    }
}

void RefNodeMarkChanged(FarAddr node, bool changed) {
    if (!node) return;
    uint8_t* d = CellFarPtr(node);
    d[0] = static_cast<uint8_t>(changed ? (d[0] | kNodeChanged) : (d[0] & ~kNodeChanged));
}

bool RefNodeIsChanged(FarAddr node) { return node && (CellFarPtr(node)[0] & kNodeChanged); }

// Makes the node free and moves it to the back of the free list, so that the next FileNodeMake
// returns this very address.
void RefNodeRevive(FarAddr node) {
    Pools& p = P();
    if (!node || !p.fileNodes.count(node)) return;  // unknown or shared: left alone
    uint8_t* d = CellFarPtr(node);
    if ((d[0] & 0x0F) != kNodePlain) RefNodeFree(node);
    auto& fl = p.freeFileNodes;
    // The node may already be listed, either from before or through the RefNodeFree above. Its old
    // entry goes first, since two entries would hand one node to two owners.
    for (size_t i = 0; i < fl.size(); ++i) {
        if (fl[i] == node) {
            fl.erase(fl.begin() + static_cast<long>(i));
            break;
        }
    }
    fl.push_back(node);
}

void RefNodeClearChangeMarks(bool fileNodes, bool globalNodes, bool nameNodes) {
    Pools& p = P();
    if (fileNodes) {
        for (FarAddr n : p.fileNodes) CellFarPtr(n)[0] &= static_cast<uint8_t>(~kNodeChanged);
    }
    if (globalNodes) {
        for (FarAddr n : p.globalNodes) CellFarPtr(n)[0] &= static_cast<uint8_t>(~kNodeChanged);
    }
    // Name nodes carry the global mark too, so clearing the global nodes covers them as well.
    if (globalNodes || nameNodes) {
        for (FarAddr n : p.nameNodes) CellFarPtr(n)[0] &= static_cast<uint8_t>(~kNodeChanged);
    }
}

int RefNodeCountInUse() { return P().inUse; }

// Forgets the nodes without returning their memory to the heap. Addresses handed out earlier must
// not be used afterwards; a former name node, for example, is no longer recognised as one.
void RefNodePoolsReset() {
    Pools& p = P();
    p.nameNodes.clear();
    p.freeFileNodes.clear();
    p.fileNodes.clear();
    p.byKey.clear();
    p.globalNodes.clear();
    p.inUse = 0;
}

void RefNodeSetLinkServices(bool (*isOpen)(int16_t link), int (*rebase)(CellAddr* start, CellAddr* end, int16_t link),
                            ErrCode (*loadNames)(int16_t link)) {
    Links() = LinkServices{isOpen, rebase, loadNames};
}

// Turns a name node back into an undefined name while keeping its high mark bits. Answers -1 for
// other nodes, 5 when the name was of kind kNodeNameOther or a collection, else 0.
int RefNodeKindRelease(FarAddr node) {
    if (!RefNodeIsNameNode(node)) return -1;
    uint8_t* d = CellFarPtr(node);
    uint8_t high = static_cast<uint8_t>(d[0] & 0xF0);
    switch (d[0] & 0x0F) {
    case kNodeUndefinedName:
        return 0;
    case kNodeNameOther:
    case kNodeCollection:
        d[0] = static_cast<uint8_t>(high | kNodeUndefinedName);
        MemWr32(d + 1, 0);
        return 5;
    case kNodeDoubleRef: {
        // The name keeps the range the double reference led to.
        FarAddr mid = MemRd32(d + 1);
        // The middle node's target is copied into the name before the kind changes. Without a
        // middle node the name keeps target 0 and no longer resolves.
        MemWr32(d + 1, mid ? MemRd32(CellFarPtr(mid) + 1) : 0);
        d[0] = static_cast<uint8_t>(high | kNodeName);
        return 0;
    }
    default:
        d[0] = static_cast<uint8_t>(high | kNodeUndefinedName);
        MemWr32(d + 1, 0);
        return 0;
    }
}

void RefNodeListFree(const FarAddr* nodes, int count) {
    if (!nodes) return;
    for (int i = 0; i < count; ++i) {
        if (!nodes[i]) continue;
        // RefNodeFree ignores name nodes, so they have to be released separately or they would
        // stay allocated.
        if (RefNodeIsNameNode(nodes[i])) RefNodeRelease(nodes[i]);
        else RefNodeFree(nodes[i]);
    }
}

namespace {

// The comparison relies on the name kinds having consecutive values from kNodeName to
// kNodeLinkedNameOfFile.
bool NameKind(uint8_t kind) { return (kind >= kNodeName && kind <= kNodeLinkedNameOfFile) || kind == kNodeUndefinedName; }

bool Skipped(uint8_t kind, uint16_t filters) {
    if (kind == kNodeFormulaRange) return (filters & kWalkSkipRanges) != 0;
    return (filters & kWalkSkipNames) != 0;
}

// Passes the callback the first and last sheet of the node's file, or -1 for both when the id is
// negative or the file has no sheet range. A skipped node answers 0, which lets the walk go on.
int Visit(FarAddr n, uint16_t filters, RefNodeWalkFn fn, void* ctx) {
    uint8_t kind = CellFarPtr(n)[0] & 0x0F;
    if (Skipped(kind, filters)) return 0;
    int16_t id = static_cast<int16_t>(MemRd16(CellFarPtr(n) + 10));
    int first = -1, last = -1;
    if (id >= 0 && !FileSheetRange(id, &first, &last)) first = last = -1;
    return fn(ctx, n, kind, first, last);
}

// Whether a node is still made (a callback may free nodes of the walk).
bool Live(FarAddr n) {
    Pools& p = P();
    return p.fileNodes.count(n) || p.nameNodes.count(n) || p.globalNodes.count(n);
}

}  // namespace

// Visits range and reference nodes of the three pools and stops at the first nonzero answer, which
// it returns.
int RefNodeWalkAll(uint16_t filters, RefNodeWalkFn fn, void* ctx) {
    if (!fn) return 0;
    Pools& p = P();
    // A snapshot, so that a callback may free or make nodes.
    std::vector<FarAddr> nodes(p.fileNodes.begin(), p.fileNodes.end());
    nodes.insert(nodes.end(), p.globalNodes.begin(), p.globalNodes.end());
    nodes.insert(nodes.end(), p.nameNodes.begin(), p.nameNodes.end());
    for (FarAddr n : nodes) {
        // Released name nodes and shared nodes have left their sets and must not be read. A freed
        // file node stays in its set and passes, but its plain kind makes the test below skip it.
        if (!Live(n)) continue;
        uint8_t kind = CellFarPtr(n)[0] & 0x0F;
        if (kind != kNodeFormulaRange && kind != kNodeNameRef) continue;
        if (int r = Visit(n, filters, fn, ctx)) return r;
    }
    return 0;
}

// Leaves out the private file nodes but, unlike RefNodeWalkAll, also visits the name kinds
// themselves, including undefined names.
int RefNodeWalkGlobal(uint16_t filters, RefNodeWalkFn fn, void* ctx) {
    if (!fn) return 0;
    Pools& p = P();
    std::vector<FarAddr> nodes(p.globalNodes.begin(), p.globalNodes.end());
    nodes.insert(nodes.end(), p.nameNodes.begin(), p.nameNodes.end());
    for (FarAddr n : nodes) {
        if (!Live(n)) continue;
        uint8_t kind = CellFarPtr(n)[0] & 0x0F;
        if (kind != kNodeFormulaRange && kind != kNodeNameRef && !NameKind(kind)) continue;
        if (int r = Visit(n, filters, fn, ctx)) return r;
    }
    return 0;
}
