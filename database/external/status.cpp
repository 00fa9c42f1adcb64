// Driver statuses never reach the user as they are: a failure with a
// driver message reports the driver's own words; any other status becomes
// the program's message through one table.
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "database/external/driver.h"

namespace {

// Answers for a failure whose message the user has already seen; the quiet one is given while a
// modal dialog is open.
constexpr ErrCode kErrShown = 3;
constexpr ErrCode kErrShownQuiet = 11354;
constexpr ErrCode kErrDriverUnknown = 10252;

struct StatusRow {
    uint16_t status;
    ErrCode error;
};
constexpr StatusRow kStatusTable[] = {
    {0, 0},        {25, 0},       {26, 0},       {71, 0},       {1, 9373},     {2, 9372},
    {3, 10249},    {4, 10264},    {5, 10250},    {6, 10251},    {10, 9218},    {19, 9218},
    {11, 10253},   {12, 9222},    {13, 10242},   {14, 10265},   {16, 10243},   {44, 10243},
    {79, 10243},   {17, 10272},   {50, 10272},   {18, 10246},   {20, 10263},   {24, 10247},
    {32, 9368},    {33, 9371},    {34, 10258},   {35, 10259},   {94, 10259},   {36, 9259},
    {40, 10245},   {41, 10244},   {42, 10248},   {43, 9260},    {52, 10257},   {66, 10256},
    {67, 9369},    {68, 9370},    {77, 10280},   {80, 10261},   {92, 10262},   {93, 10276},
    {95, 10277},   {96, 10278},   {97, 10279},   {101, 10282},  {102, 10283},
};

struct StatusState {
    uint32_t number = 0;
    std::string message;
    DbDriverErrorReportFn report = nullptr;
    bool (*modal)() = nullptr;
};
// One state for the whole process, built on first use, so it does not depend on the order in which
// other globals start.
StatusState& S() {
    static StatusState s;
    return s;
}

// While a modal dialog of the toolkit is open the dialog shows the
// report, so the caller only learns that it was shown.
bool ModalOpen() { return S().modal != nullptr && S().modal(); }

}  // namespace

// Several statuses may share one message, and some map to 0, no error. A status without a row,
// such as 103, answers 10252.
ErrCode DbStatusLookup(uint16_t status) {
    for (const StatusRow& r : kStatusTable)
        if (r.status == status) return r.error;
    return kErrDriverUnknown;
}

ErrCode DbStatusToError(uint16_t status, DriverEntry* driver, DatabaseEntry* database) {
    // These two pass through before the lookup, because status 3 also has a row of its own:
    // DbStatusLookup(3) gives 10249, while this function gives 3.
    if (status == kErrShown || status == kErrShownQuiet) return status;
    if (status != 0 && status != kDrvNoMoreRows && driver != nullptr && driver->connection != nullptr) {
        DbmErrorRecord record;
        DbDriverObject* conn = database != nullptr ? database->connection : nullptr;
        if (DbDriverErrorGet(driver->connection, conn, &record) == 0) {
            StatusState& s = S();
            s.number = record.nativeError;
            s.message = record.message != nullptr ? record.message : "";
            // With a report function set, that function does the reporting and ErrReportText is
            // not called; without one, at most 450 bytes of the message are shown.
            if (s.report != nullptr) s.report(record, driver);
            if (!s.message.empty()) {
                if (s.report == nullptr)
                    ErrReportText(kErrShown, s.message.c_str(),
                                  static_cast<uint16_t>(s.message.size() > 450 ? 450 : s.message.size()));
                return ModalOpen() ? kErrShownQuiet : kErrShown;
            }
        }
    }
    // Reached when there is no driver connection to ask, when no error record comes back, or when
    // the record has no text. A success and the end of the rows also come here without asking the
    // driver.
    return DbStatusLookup(status);
}

uint32_t DbDriverErrorNumber() { return S().number; }
const std::string& DbDriverErrorMessage() { return S().message; }
void DbSetDriverErrorReport(DbDriverErrorReportFn fn) { S().report = fn; }
void DbSetModalQuery(bool (*modal)()) { S().modal = modal; }

int DbDriverCallEnter(DbDriverObject*) { return 1; }
void DbDriverCallLeave(DbDriverObject*) {}
