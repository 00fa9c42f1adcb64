// Printer fonts of a companion, held as bytes until their reader exists. A
// load checks the index so that a damaged companion is reported; a save
// writes them back in the order read, outside a container only.
#include <map>
#include <vector>

#include "files/companion/cellcodes.h"
#include "files/companion/heldstore.h"
#include "files/companion/records.h"
#include "print/fmtfile.h"

namespace {

using fmtcells::Damaged;
using fmtcells::Get16;
using fmtcells::WriteRecord;

constexpr int kPrinterFontMaxBytes = 2 + 6 + 38;

std::map<FileId, std::vector<FmtHeldRecord>> g_held;

}  // namespace

void FmtHeldBegin(FileId file, uint16_t flags) {
    if ((flags & kFmtGroupStyles) != 0) g_held.erase(file);
}

const std::vector<FmtHeldRecord>* FmtHeldRecords(FileId file) {
    auto it = g_held.find(file);
    return it == g_held.end() ? nullptr : &it->second;
}

void FmtHeldDrop(FileId file) { g_held.erase(file); }

int FmtReadHeld(int length, int type) {
    if (length < 0) return Damaged();
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (length > 0 && FmtFileRead(body.data(), length) != length) return Damaged();
    if (type != 182) return 0;
    if (length < 2 || Get16(body.data()) > kFmtPrinterFontMax) return Damaged();
    if (length <= kPrinterFontMaxBytes) g_held[FmtIo().file].push_back(FmtHeldRecord{static_cast<uint16_t>(type), std::move(body)});
    return 0;
}

int FmtWriteHeld(int, int type) {
    const std::vector<FmtHeldRecord>* records = FmtHeldRecords(FmtIo().file);
    if (records == nullptr || type != 182 || FmtIo().container) return 0;
    for (const FmtHeldRecord& r : *records) WriteRecord(r.type, r.body);
    return 0;
}
