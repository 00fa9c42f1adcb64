// The scratch pool of a query pass: everything the pass builds — table
// objects, criteria nodes and their code, cursors — is owned here and goes
// when the pool closes, whatever path the pass left by.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/criteria/tree.h"
#include "database/tables/table.h"

struct DbPool {
    std::vector<std::unique_ptr<TableObject>> tables;
    std::vector<std::unique_ptr<CriteriaNode>> nodes;
    std::vector<std::unique_ptr<Cursor>> cursors;

    TableObject* NewTable() {
        tables.push_back(std::make_unique<TableObject>());
        return tables.back().get();
    }
    CriteriaNode* NewNode() {
        nodes.push_back(std::make_unique<CriteriaNode>());
        return nodes.back().get();
    }
    Cursor* NewCursor() {
        cursors.push_back(std::make_unique<Cursor>());
        return cursors.back().get();
    }
};
