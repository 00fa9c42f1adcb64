// The query library QZWDQA: it keeps the current query of the query menus
// and of each query table — its database table, fields, criteria, sort
// keys, options and join criteria — and refreshes a query table by asking
// the program for its records through host services. It never reads or
// writes a cell itself.
//
// Every operation is bound by its ordinal and has one form: 32-bit
// arguments (far addresses for texts and buffers) and a 16-bit status
// answer, 0 for success; 11288 (a field already present) and 11351 (an
// order is pending) count as success, 11354 was already shown. Texts cross
// in the Windows character set; name lists come back as far addresses of
// arrays of far text addresses ended by 0.
#pragma once

#include <cstdint>

using DqaOperation = uint32_t (*)(const uint32_t* args, uint16_t count);
// The host's dispatcher, handed over at start: service number, argument
// word count, the words.
using DqaHostService = uint32_t (*)(uint16_t service, uint16_t count, const uint16_t* words);

enum DqaOrdinal : uint16_t {
    kDqaStart = 1,            // (host dispatcher low, high): binds the library to the program
    kDqaNameListFree = 12,    // (list)
    kDqaItemList = 13,        // (item, buffer, 3072)
    kDqaFieldValues = 14,     // (field, buffer, 3072): texts each ended by 0, an empty text last
    kDqaItemNumber = 15,
    kDqaOptionsGet = 16,      // (out options, mask)
    kDqaOptionsSet = 17,      // (options, mask)
    kDqaItemGet = 18,         // (item, -1 or 0, text, size)
    kDqaItemSet = 19,         // (item, -1 or 0, text, size)
    kDqaItemSelect = 20,
    kDqaCriteriaSet = 21,     // (grid or 0)
    kDqaDisplayNameSet = 24,  // (display name, field name)
    kDqaFieldAt = 25,         // (position, 1, out field)
    kDqaQueryTableRename = 27,  // (position or -1, name)
    kDqaQueryTableRemove = 31,
    kDqaQueryTableMake = 32,  // (table text, range text)
    kDqaCriteriaGet = 35,     // (out grid)
    kDqaFind = 37,            // (grid)
    kDqaOpen = 38,            // (table text, mode)
    kDqaDelete = 40,          // (grid)
    kDqaRefresh = 41,         // (flag)
    kDqaMade = 43,            // (1)
    kDqaDiscard = 44,         // (0 or 1)
    kDqaClipboardFirst = 46,
    kDqaClipboardLast = 48,
    kDqaAlias = 55,
    kDqaJoinRemove = 56,
    kDqaNameSearch = 57,      // (name, buffer, 688)
    kDqaNameForms = 58,
    kDqaJoinBegin = 59,
    kDqaJoinEnd = 60,
    kDqaJoinGet = 64,         // (out grid)
    kDqaJoinSet = 65,         // (grid)
    kDqaLinks = 66,
    kDqaFieldDescribe = 68,   // (position, out)
    kDqaChange = 69,          // (0, 0, 1, 0) starts, (0, 0, 0, 0) ends a change
    kDqaFieldResolve = 70,    // (name, out field)
    kDqaNameList = 71,
    kDqaFieldAdd = 72,        // (field, pending-order flag)
    kDqaFieldNew = 73,        // (name, 0, 0, 0): a computed field or one new to the query
    kDqaFieldSelect = 74,     // (field or 0)
    kDqaTableSet = 76,        // (table text, mode)
    kDqaExpressionIn = 80,    // (out 1,101 bytes, out length, expression, 0)
    kDqaExpressionOut = 81,
    kDqaFieldText = 75,       // (out 688 bytes): the selected field's name
    kDqaFieldsSwap = 82,      // (upper field, lower field)
    kDqaFieldRemove = 83,     // (field)
    kDqaApplied = 85,
    kDqaTakeBack = 86,
    kDqaAppliedOther = 87,
    kDqaChangeRun = 89,
    kDqaFieldCount = 88,      // (out u16)
    kDqaApply = 90,
    kDqaSortKeyAdd = 92,      // (field, 'A' or 'D', position)
    kDqaSortKeysClear = 93,
    kDqaJoinList = 95,
    kDqaServerFirst = 98,
    kDqaServerLast = 101,
    kDqaQueryFree = 103,
    kDqaExternalTable = 104,  // (name of at most 16 characters, file, out)
    kDqaNamesChanged = 106,
    kDqaNotice = 107,
    kDqaHasJoin = 109,        // (0, out u16, 1)
    kDqaCapability = 110,     // (2 or 32)
    kDqaJoinedTables = 111,
    kDqaNeedsQuotes = 112,
    kDqaChangeComplete = 113,
    kDqaDiscardUndo = 115,
    kDqaDialogClosed = 116,
    kDqaOrdinals = 127,
};

// Option bits (ordinals 16 and 17).
constexpr uint16_t kDqaOptUpdate = 0x0001;
constexpr uint16_t kDqaOptUnique = 0x0002;
constexpr uint16_t kDqaOptSamples = 0x0004;
constexpr uint16_t kDqaOptAutoRefresh = 0x0008;
constexpr uint16_t kDqaOptLimit = 0x0020;
// Item 27: the query table's name (at most 15 characters).
constexpr uint16_t kDqaItemTableName = 27;
// Item 15: the record limit in decimal. Item 24: the record criteria as
// criteria text, which a refresh sends with its request.
constexpr uint16_t kDqaItemLimit = 15;
constexpr uint16_t kDqaItemCriteriaText = 24;

// The host service a refresh runs the query through, and the operation
// words it sends: Extract (kind 10) or, with the unique option, Unique
// (kind 11), both with criteria texts, over the program's query ranges.
constexpr uint16_t kDqaServiceQuery = 577;
constexpr uint32_t kDqaRefreshExtract = 10u << 16 | 2;
constexpr uint32_t kDqaRefreshUnique = 11u << 16 | 4;

// Statuses that count as success, and the one already shown.
constexpr uint16_t kDqaFieldPresent = 11288;
constexpr uint16_t kDqaOrderPending = 11351;
constexpr uint16_t kDqaShown = 11354;
