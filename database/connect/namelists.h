// The lists the connection dialogs and the step-wise connect offer: the
// installed drivers, a driver's databases, a database's tables, the
// connections already open, the range names of the current file and the
// options a driver offers. Each entry is a name and a description of at
// most 80 characters each; an entry too long for its 162 bytes is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "database/connect/connect.h"

using ConnNameList = std::vector<ConnNameEntry>;

// The list of the current level; empty lists are no error.
ErrCode ExtNameListBuild(ConnNameList* out);
// The open connections of the current level (level 2: the level minus 1).
ErrCode ConnOpenList(ConnNameList* out);
ErrCode DriverOptionListBuild(ConnNameList* out);
std::string DriverOptionName(const ConnNameList* list);
ErrCode DriverOptionChoose(const char* text);
// The range names of the current file; -1 when it has none.
ErrCode RangeNameListBuild(std::vector<std::string>* out);

// The list the dialogs read from, with its entry texts.
ConnNameList& ConnCurrentList();
size_t ConnListEntryDescription(std::string* out, size_t position);
// The 162-byte form of a list for an add-in: a block list, 5 entries a
// block, each name, zero, description, zero; 0 when out of memory.
uint32_t ConnNameListToFar(const ConnNameList& list);
