// A driver manager of the tests' own, in memory: a file driver that asks
// for no login, a server driver that asks for a user id and a password, and
// a driver that is listed but not available. It keeps what it was handed,
// so that a test sees which logins reached a driver, which texts it was
// sent and which tables it was asked to create.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "database/connect/querycmds.h"

namespace conntest {

struct FakeTable {
    std::string owner;
    std::string name;
    std::string description;
    std::vector<DbFieldDefinition> fields;
    std::vector<std::string> fieldNames;
    std::string creationText;
};

struct FakeDatabase {
    std::string name;
    std::string description;
    uint16_t flags = 0;
    std::vector<FakeTable> tables;
};

struct FakeDriver {
    std::string name;
    std::string description;
    uint16_t state = 0;
    uint16_t flags = 0;
    std::string user, password;  // the login it accepts (empty: none)
    std::vector<FakeDatabase> databases;
};

struct LoginSeen {
    std::string what;  // driver or database name
    std::string user, password;
};

struct FakeWorld {
    std::vector<FakeDriver> drivers;
    std::vector<LoginSeen> logins;
    std::vector<std::string> commands;
    int driverConnects = 0, driverDisconnects = 0;
    int databaseConnects = 0, databaseDisconnects = 0;
    std::string type_codes = std::string("\x02\x07\x11\x41\x43", 5);
};

// Puts the fake manager in place (and takes it away with Uninstall).
FakeWorld& Install();
void Uninstall();
FakeWorld& World();

}  // namespace conntest
