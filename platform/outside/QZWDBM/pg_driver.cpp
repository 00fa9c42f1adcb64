// The "PostgreSQL" driver.
#include "platform/outside/QZWDBM/dbm_internal.h"

namespace dbm {
namespace {
bool List(const char*, std::vector<DbmListEntry>*, std::vector<std::string>*) { return false; }
uint16_t Connect(DriverConnection*, const char*, const char*, const char*, DatabaseConnection**, std::string*) {
    return kDrvNoSuchDatabase;
}
const DriverKind kPostgres = {"PostgreSQL", "PostgreSQL-databaser", List, Connect};
}  // namespace
const DriverKind& PostgresDriver() { return kPostgres; }
}  // namespace dbm
