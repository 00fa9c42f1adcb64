// The registry of outside connections.
#include "database/connect/registry.h"

#include <cstring>

// Holds drivers, databases and tables as a tree in which each parent owns its children. Add puts
// an entry into a free slot or at the end, while ConnEntryRemove only marks it free, so the object
// lives on until its slot is reused or the registry is reset. These two globals point into the
// tree without owning anything, which is why removal and reset clear them.
DriverEntry* g_connDriver = nullptr;
DatabaseEntry* g_connDatabase = nullptr;

namespace {

// Built on first use, so it is there for a caller at any point of start-up.
ConnEntry& Root() {
    static ConnEntry root;
    root.used = true;
    return root;
}

template <typename T>
T* Add(ConnEntry* parent, const char* name, const char* description) {
    // A free slot is reused first.
    std::unique_ptr<ConnEntry>* slot = nullptr;
    for (auto& c : parent->children)
        if (!c->used) {
            slot = &c;
            break;
        }
    auto entry = std::make_unique<T>();
    T* t = entry.get();
    t->used = true;
    t->name = name;
    t->hasDescription = description != nullptr;
    if (description) t->description = description;
    t->parent = parent;
    // Filling a free slot destroys the removed entry still in it, so pointers to that entry end
    // here.
    if (slot) *slot = std::move(entry);
    else parent->children.push_back(std::move(entry));
    ++parent->childCount;
    return t;
}

// Descends until it meets a table. A free entry is passed over together with everything below it.
void TablesOf(ConnEntry* e, std::vector<TableEntry*>* out) {
    for (auto& c : e->children) {
        if (!c->used) continue;
        if (auto* t = dynamic_cast<TableEntry*>(c.get())) out->push_back(t);
        else TablesOf(c.get(), out);
    }
}

}  // namespace

ConnEntry& ConnRoot() { return Root(); }

// The entry itself counts: a driver returns itself, a table gets there through its database.
DriverEntry* DriverOf(ConnEntry* e) {
    while (e) {
        if (auto* d = dynamic_cast<DriverEntry*>(e)) return d;
        e = e->parent;
    }
    return nullptr;
}

DatabaseEntry* DatabaseOf(TableEntry* t) { return t ? dynamic_cast<DatabaseEntry*>(t->parent) : nullptr; }

DriverEntry* ConnDriverAdd(const char* name, const char* description) {
    return Add<DriverEntry>(&Root(), name, description);
}

DatabaseEntry* ConnDatabaseAdd(DriverEntry* driver, const char* name, const char* description) {
    return Add<DatabaseEntry>(driver, name, description);
}

TableEntry* ConnTableAdd(DatabaseEntry* database, const char* name, const char* description) {
    return Add<TableEntry>(database, name, description);
}

// Children are not touched, so remove them first. A second call for the same entry does nothing,
// which keeps childCount from falling twice.
void ConnEntryRemove(ConnEntry* e) {
    if (!e || !e->used) return;
    e->used = false;
    e->name.clear();
    e->name.shrink_to_fit();
    e->description.clear();
    e->hasDescription = false;
    if (e->parent && e->parent->childCount > 0) --e->parent->childCount;
    if (e == g_connDriver) g_connDriver = nullptr;
    if (e == g_connDatabase) g_connDatabase = nullptr;
}

ConnEntry* ConnChildFind(ConnEntry* parent, const char* name) {
    if (!parent) return nullptr;
    for (auto& c : parent->children)
        if (c->used && c->name == name) return c.get();
    return nullptr;
}

ConnEntry* ConnFirstChild(ConnEntry* parent) {
    if (!parent) return nullptr;
    for (auto& c : parent->children)
        if (c->used) return c.get();
    return nullptr;
}

TableEntry* ConnTableOfNode(FarAddr node) {
    // Node 0 stands for no node and matches no entry, even one that holds 0.
    if (node == 0) return nullptr;
    for (TableEntry* t : ConnTables())
        if (t->node == node) return t;
    return nullptr;
}

std::vector<TableEntry*> ConnTables() {
    std::vector<TableEntry*> out;
    TablesOf(&Root(), &out);
    return out;
}

// Destroys the entries at once, so every entry pointer taken earlier becomes invalid.
void ConnRegistryReset() {
    Root().children.clear();
    Root().childCount = 0;
    g_connDriver = nullptr;
    g_connDatabase = nullptr;
}
