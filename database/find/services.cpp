// The host services of find mode and the Modify commands.
#include "database/find/services.h"

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/memory/farmem.h"
#include "database/find/find.h"
#include "platform/kernel/memory.h"

namespace {

// A RangeRect in add-in memory: column, sheet, row (u16), then the end.
constexpr uint32_t kRectStartRow = 2;
constexpr uint32_t kRectEndRow = 6;

uint32_t Navigate(const uint16_t* w) {
    auto* rect = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w)));
    RangeRecord r{};
    const int answer = FindNavigate(&r, static_cast<int16_t>(w[2]));
    if (answer == 0 && rect && FindModeActive()) {
        MemWr16(rect + kRectStartRow, static_cast<uint16_t>(AddrRow(r.start)));
        MemWr16(rect + kRectEndRow, static_cast<uint16_t>(AddrRow(r.end)));
    }
    return static_cast<uint32_t>(answer);
}

// The request forms of these services read the caller's request block as
// the query operations' service does; until that reader is shared, only
// the forms without a block are served.
uint32_t WithoutRequest(const uint16_t* w, ErrCode (*run)(QueryRequest*)) {
    if (AbiFarFromWords(w) != 0) return kErrDbNotSupported;
    return run(nullptr);
}

}  // namespace

void FindServicesInstall() {
    HostServiceInstall(766, Navigate, 3);
    HostServiceInstall(1012, [](const uint16_t*) -> uint32_t { return ModifyCancel(); }, 0);
    HostServiceInstall(1013, [](const uint16_t* w) -> uint32_t { return WithoutRequest(w, ModifyExtract); }, 2);
    HostServiceInstall(1014, [](const uint16_t*) -> uint32_t { return ModifyInsert(nullptr); }, 0);
    HostServiceInstall(1015, [](const uint16_t*) -> uint32_t { return ModifyReplace(nullptr); }, 0);
    HostServiceInstall(588, [](const uint16_t* w) -> uint32_t { return WithoutRequest(w, ModifyReplace); }, 2);
}
