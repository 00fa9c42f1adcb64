// The Query popup's dialogs that change one part of the current query
// table: its sort keys, an aggregate, a field's display name, the table's
// name, its database table, fields added from the table and computed
// fields. Each one asks the query library and, where a macro can do the
// same, records the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"

// One sort key of the sort dialog's key list.
struct QuerySortKeyLine {
    std::string field;   // as the dialog shows it
    bool ascending = true;
};
// Sort (665): no keys takes the sort away; each key is set and recorded by
// its number from 1, then the sort line and a refresh.
ErrCode QuerySortFromDialog(const std::vector<QuerySortKeyLine>& keys);
// Aggregate (666): a field text of 47 characters or more is 11315.
ErrCode QueryAggregateFromDialog(uint16_t function, const std::string& displayName, const std::string& field);
// Vis felt som (667): a display name of 512 bytes or more is 11315.
ErrCode QueryDisplayNameFromDialog(const std::string& displayName, const std::string& field);
// Navn (668): 1 to 15 characters, else 11286.
ErrCode QueryTableNameFromDialog(int position, const std::string& name);
// Angi databasetabell (671): the table, then a refresh.
ErrCode QueryDatabaseTableFromDialog(const std::string& table);
// Formel (743): a formula without its leading "+" gets one.
ErrCode QueryFormulaFromDialog(const std::string& formula, const std::string& displayName, int position);
// Legg til felter (733): the fields of the items in order; when one
// fails, the ones added before are taken away again.
ErrCode QueryAddFieldsFromDialog(const std::vector<uint32_t>& fields, int position);

// The new query (3855) as a macro plays it back: the location and the
// table, then as the query has them the criteria text, the record limit
// and the chosen fields (the first 10 on the line, each further one as its
// own field line).
void QueryRecordNewQuery(const std::string& location, const std::string& table);
// Find (3849) and delete (3850): the range, and the criteria text when
// there is one.
void QueryRecordFindOrDelete(int command, const std::string& range, const std::string& criteriaText);
// The criteria of the criteria dialog (3853) between the option lines that
// keep automatic refresh from running on the way and set the record limit.
void QueryRecordCriteria(const std::string& criteriaText);
// The join criteria (3854).
void QueryRecordJoin(const std::string& joinText);
