// Inside the driver manager: the two drivers share the connection
// objects' method tables, the cursor handles and the translation of
// pushed-down expressions; each driver supplies its database connection
// as a subclass.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/outside/QZWDBM/dbm_api.h"

namespace dbm {

// Code page 1252 (the program's side) and UTF-8 (the databases').
std::string ToUtf8(const char* cp1252, size_t length);
std::string ToUtf8(const std::string& cp1252);
std::string FromUtf8(const char* utf8, size_t length);

// "name" with embedded quotes doubled: an identifier, never a keyword.
std::string QuoteIdent(const std::string& name);

// Days since 30 December 1899 and their ISO text; false for a text that is
// no ISO date or date and time.
bool IsoToSerial(const char* text, double* serial, bool* hasTime);
std::string SerialToIso(double serial, bool withTime);

// Overwrites a secret in place before it is freed.
void Wipe(std::string* secret);

struct DriverConnection;

// A query or catalogue cursor of a database connection.
struct CursorBase {
    virtual ~CursorBase() = default;
};

// The SQL a parameter block's expression selects at least: parts SQL
// cannot evaluate with the program's meaning become "1" (every row), so
// the program's own test on the fetched rows decides.
struct SqlParam {
    enum Kind { kReal, kText } kind = kReal;
    double real = 0;
    std::string text;  // UTF-8
};
struct SqlDialect {
    bool postgres = false;
    // The column types of the select entries, as the driver types them
    // (0 when unknown), by select position.
    std::vector<uint8_t> columnTypes;
    std::vector<std::string> columnSql;  // qualified column names by select position
};
std::string ExprToSql(const DbmParamBlock& block, const SqlDialect& d, std::vector<SqlParam>* params);

struct DatabaseConnection : DbDriverObject {
    DriverConnection* driver = nullptr;
    uint8_t* info = nullptr;  // the program's buffer (slot 23)
    std::string lastError;
    uint32_t nativeError = 0;
    uint32_t nextHandle = 0x00010001;
    std::map<uint32_t, std::unique_ptr<CursorBase>> cursors;

    DatabaseConnection();
    virtual ~DatabaseConnection() = default;
    uint32_t Keep(std::unique_ptr<CursorBase> c);
    template <typename T>
    T* Find(uint32_t handle) {
        auto it = cursors.find(handle);
        return it == cursors.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }
    void Drop(uint32_t handle) { cursors.erase(handle); }
    uint16_t Fail(uint16_t status, const std::string& message, uint32_t native = 0);

    // Slots, each with its arguments decoded.
    virtual uint16_t CatalogOpen(uint32_t* cursor) = 0;
    virtual uint16_t CatalogSelect(uint32_t cursor, const DbNameBlock* name) = 0;
    virtual uint16_t CatalogNext(uint32_t cursor) = 0;
    virtual uint16_t CatalogRead(uint32_t cursor, uint16_t column, DbCatalogueColumn* out) = 0;
    virtual uint16_t CatalogClose(uint32_t cursor) = 0;
    virtual uint16_t Drop(const DbNameBlock* name, bool view) = 0;
    virtual uint16_t InfoBuffer(uint8_t* info) = 0;
    virtual const char* TypeCodes() = 0;
    virtual const char* TypeName(uint8_t code) = 0;
    virtual uint16_t QueryOpen(const DbmParamBlock* block, uint32_t* cursor) = 0;
    virtual uint16_t Prepare(const char* text, uint32_t* prepared, uint32_t* rowsFlag) = 0;
    virtual uint16_t PreparedOpen(uint32_t prepared, uint32_t* cursor) = 0;
    virtual uint16_t Describe(uint32_t cursor, DbmRowDescriptor* rows) = 0;
    virtual uint16_t Fetch(uint32_t cursor, DbmRowDescriptor* rows) = 0;
    virtual uint16_t QueryRelease(uint32_t cursor) = 0;
    virtual uint16_t DeleteCurrent(const DbNameBlock* name, uint32_t cursor) = 0;
    virtual uint16_t WriteCurrent(const DbNameBlock* name, uint32_t cursor, const DbmSelect* fields,
                                  const uint16_t* index, const DbmValue* values) = 0;
    virtual uint16_t Append(const DbNameBlock* name, const DbmSelect* fields, const uint16_t* index,
                            const DbmValue* values) = 0;
    virtual uint16_t Commit(bool rollback) = 0;
    virtual uint16_t CreateTable(const DbNameBlock* name, const DbFieldDefinition* fields, uint16_t count,
                                 const char* text) = 0;
    virtual uint16_t Backup(const char* dosPath) = 0;
    virtual uint16_t Execute(uint32_t prepared) = 0;
    virtual uint16_t PreparedRelease(uint32_t prepared) = 0;
    virtual uint16_t Command(const char* text) = 0;
};

// One driver of the manager.
struct DriverKind {
    const char* name;
    const char* description;
    // Lists the databases (name null) or the one named; false when a
    // named one does not exist.
    bool (*list)(const char* name, std::vector<DmListEntry>* out, std::vector<std::string>* texts);
    // Connects a database: a status, the connection or a message.
    uint16_t (*connect)(DriverConnection* driver, const char* name, const char* user, const char* password,
                        DatabaseConnection** out, std::string* message);
};
const DriverKind& SqliteDriver();
const DriverKind& PostgresDriver();

struct DriverConnection : DbDriverObject {
    const DriverKind* kind = nullptr;
    DbDriverInfoRecord info;
    std::string lastError;
    uint32_t nativeError = 0;
    DriverConnection();
};

}  // namespace dbm
