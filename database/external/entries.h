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

#include "model/cells/cellheap.h"

struct DbDriverObject;

struct ConnEntry {
    bool used = false;
    std::string name;
    bool hasDescription = false;
    std::string description;
    ConnEntry* parent = nullptr;
    std::vector<std::unique_ptr<ConnEntry>> children;
    uint16_t childCount = 0;
    virtual ~ConnEntry() = default;
};

struct DriverEntry : ConnEntry {
    DbDriverObject* connection = nullptr;
    uint16_t charset = 0;
    char shortText[10] = {};
};

struct DatabaseEntry : ConnEntry {
    DbDriverObject* connection = nullptr;
    // The information buffer the connection fills (DbDriverInfo).
    uint8_t info[128] = {};
    uint16_t option = 0;
    uint16_t pendingWork = 0;
};

struct TableEntry : ConnEntry {
    FarAddr node = 0;  // the range name's node
    std::string owner;
    std::string table;
    bool hasOwner = false;
    bool nameFlag = false;  // the name block carries the entry's name
    uint32_t fieldList = 0;
    std::vector<std::string> fieldNames;  // the field-name list once built
};
