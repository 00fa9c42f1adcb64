// The working charts of open files.
#include "charts/model/working.h"

#include <cstring>

#include "charts/model/record.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"

namespace {

uint8_t g_defaults[kChartDefaultsBytes] = {};

}  // namespace

ErrCode ChartWorkingNew(FileId file) {
    // Checked before the allocation, so a refused number leaves no record behind and the current
    // chart unchanged.
    if (!FileIsOpenNumber(file)) {
        return kErrFileBadPath;
    }
    auto* record = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRecordBytes, kTagChart));
    if (record == nullptr) {
        return kErrMemFull;
    }
    std::memset(record, 0, kChartRecordBytes);
    record[kChartOffKind] = kChartKindWorking;
    MemWr16(record + kChartOffFileId, static_cast<uint16_t>(file));
    ChartRecordInit(record);
    ChartCurrentSet(record);
    // The file keeps the record as a far address, and ChartWorkingOf turns it back with MemNearOf,
    // so both must use the same slot and form.
    FileSetLong120(file, MemFarOf(record));
    return kErrOk;
}

uint8_t* ChartWorkingOf(FileId file) {
    return FileIsOpenNumber(file) ? static_cast<uint8_t*>(MemNearOf(FileGetLong120(file))) : nullptr;
}

uint8_t* ChartDefaultsPtr() { return g_defaults; }
