// The registry entries of outside connections that external tables read:
// a driver entry holds a driver connection, its database entries hold
// database connections with their information buffer, and a table entry
// stands for one table under a range name. The connection layer makes and
// removes them; the table layer only reads them and keeps a table's
// field-name list in its entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/outside/QZWDBM/dbm_api.h"

struct RegistryEntry {
    std::string name;         // owned copy; empty marks a free slot
    std::string second;       // the description, or empty
    RegistryEntry* parent = nullptr;
    std::vector<std::unique_ptr<RegistryEntry>> children;
    virtual ~RegistryEntry() = default;
};

struct DriverEntry : RegistryEntry {
    void* connection = nullptr;  // driver connection (DrvObject)
    uint16_t word = 0;           // from the driver's information record
    char shortText[10] = {};
    // The character set the driver's texts are in; equal to the program's
    // set when 0.
    uint16_t charset = 0;
};

struct DatabaseEntry : RegistryEntry {
    void* connection = nullptr;  // database connection (DrvObject)
    uint8_t info[kDbInfoSize] = {};  // the DbDriverInfo the connection fills
    uint16_t option = 0;
    uint16_t pendingWork = 0;    // outside work not yet committed
    DriverEntry* driver() const { return static_cast<DriverEntry*>(parent); }
};

struct TableEntry : RegistryEntry {
    void* reference = nullptr;   // the reference node the range name stands for
    std::string owner;           // as the catalogue spells it; empty: none
    std::string table;
    DbmNameBlock block;          // points into owner/table/name
    bool fieldListBuilt = false;
    std::vector<std::string> fieldNames;
    DatabaseEntry* database() const { return static_cast<DatabaseEntry*>(parent); }
    // Refreshes `block` from the texts (after a copy or a move).
    void BindBlock(bool withName) {
        block.owner = owner.empty() ? nullptr : owner.c_str();
        block.table = table.c_str();
        block.name = withName ? name.c_str() : nullptr;
    }
};
