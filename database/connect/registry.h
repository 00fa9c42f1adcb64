// The registry of outside connections: a tree under one root, drivers
// below it, their databases below them, and below each database the tables
// opened under range names of a file. Connecting what is already in the
// tree reuses its entry and connection; closing a database's last table
// disconnects the database, and a driver's last database the driver.
// A freed slot keeps its place in its parent's list and is reused first,
// so a walk over the children passes free slots over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/external/entries.h"
#include "model/cells/cellheap.h"

DriverEntry* DriverOf(ConnEntry* e);
DatabaseEntry* DatabaseOf(TableEntry* t);

ConnEntry& ConnRoot();
// A new child entry in the first free slot of the parent.
DriverEntry* ConnDriverAdd(const char* name, const char* description);
DatabaseEntry* ConnDatabaseAdd(DriverEntry* driver, const char* name, const char* description);
TableEntry* ConnTableAdd(DatabaseEntry* database, const char* name, const char* description);
// Frees the entry's texts, marks its slot free and counts it out of its
// parent.
void ConnEntryRemove(ConnEntry* e);
// The used child of that name (exact spelling), null when none.
ConnEntry* ConnChildFind(ConnEntry* parent, const char* name);
ConnEntry* ConnFirstChild(ConnEntry* parent);

// The table entry a range-name node stands for, null when none.
TableEntry* ConnTableOfNode(FarAddr node);
// The table entry opened under a range name of a file, null when none.
TableEntry* ConnTableOfName(const char* name, int16_t file);
// Every table entry in use.
std::vector<TableEntry*> ConnTables();
// Forgets every entry (start-up and shut-down).
void ConnRegistryReset();

// The entries in use: the current driver and database (null: none).
extern DriverEntry* g_connDriver;
extern DatabaseEntry* g_connDatabase;
