// The query dialogs' own commands: while a query dialog is open its page
// calls these to fill lists, move fields between the query and the
// dialog, edit the rows of the join grid and lay controls out. Each one
// gets its kind (or step) and the dialog's controls, talks to the query
// library and brings the controls up to date.
//
// The controls are reached through QueryDialogControls, so that the
// commands read the same over a page of the toolkit and over plain lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"

class TriggerControls;

// The frame commands of the query dialogs.
constexpr uint16_t kFrameQueryOptionFlag = 1635;   // the option check box
constexpr uint16_t kFrameQueryLayout = 1639;       // moves a control
constexpr uint16_t kFrameQueryStringText = 1654;   // a control's text from the string table
constexpr uint16_t kFrameQueryTableNames = 1655;   // the query's tables, joined by ", "
constexpr uint16_t kFrameQueryTableLists = 1686;   // table and field list upkeep, kinds 1-6
constexpr uint16_t kFrameQueryLeftOperand = 1687;  // kinds 1, 2
constexpr uint16_t kFrameQueryRowShow = 1688;      // kinds 1-3
constexpr uint16_t kFrameQueryRowStore = 1689;     // kinds 1-3
constexpr uint16_t kFrameQueryRightOperand = 1690; // kinds 1, 2
constexpr uint16_t kFrameQueryRowDelete = 1691;
constexpr uint16_t kFrameQueryJoinGrid = 1692;
constexpr uint16_t kFrameQueryChooseFields = 1706; // kinds 0-13

// Kinds of the choose-fields command.
enum : uint16_t {
    kChooseOk = 0,
    kChooseFill = 1,
    kChooseRefill = 2,
    kChooseSelect = 3,
    kChooseRemoveSelected = 4,
    kChooseRemoveAll = 5,
    kChooseDown = 6,
    kChooseUp = 7,
    kChooseCheck = 8,
    kChooseFormula = 9,
    kChooseTableFields = 10,
    kChoosePending = 11,
    kChooseCancel = 12,
    kChooseChanged = 13,
};

// What the commands ask of a dialog's controls: a list (selection, item
// data, insertion, deletion), a text, a check box. Control i as the page
// names it.
class QueryDialogControls {
public:
    virtual ~QueryDialogControls() = default;
    virtual int ItemCount(int i) = 0;
    // The selected items in ascending order (one or none for a list of
    // single choice).
    virtual std::vector<int> Selected(int i) = 0;
    virtual bool Select(int i, int item) = 0;
    // -1 when the list cannot take it, else the item's index.
    virtual int Insert(int i, int at, const char* text) = 0;
    virtual bool Delete(int i, int item) = 0;
    virtual void Clear(int i) = 0;
    virtual bool ItemText(int i, int item, std::string* out) = 0;
    virtual bool ItemData(int i, int item, uint32_t* out) = 0;
    virtual bool SetItemData(int i, int item, uint32_t data) = 0;
    virtual std::string Text(int i) = 0;
    virtual void SetText(int i, const char* text) = 0;
    virtual int Value(int i) = 0;
};

// One frame command with its kind over the dialog's controls: 0 or the
// error (made the current error unless 11354), 1 where the command answers
// a yes (kind 13 of 1706, 1691 with no row left).
int32_t QueryFrameCommand(uint16_t command, uint16_t kind, QueryDialogControls& controls);

// The query dialog option flag frame command 1635 sets (the dialog list
// filler reads it back inverted).
bool QueryDialogOptionFlag();

// Frame command 1654's text: string table text `text` replaces (mode 0),
// follows (1) or goes in front of (2) the current text, all of it at most
// 511 bytes.
std::string QueryStringTextJoin(const std::string& current, const std::string& text, int mode);
void QueryStringTextSet(QueryDialogControls& controls, int control, uint16_t textId, int mode);

// Frame command 1639's move: dialog units (x, y, width and height
// additions) become pixels with the dialog font's average character width
// (/4) and height (/8).
struct QueryLayoutMove {
    int x, y, width, height;
};
QueryLayoutMove QueryLayoutPixels(int x, int y, int width, int height, int charWidth, int charHeight);

// The choose-fields command's record of the chosen fields: "{%m}" when all
// fields are chosen in the default list, else "{%m %q}" with the first 15
// names and a 3851 line for each further one, then a 4010 line for every
// field with a display name. The lines as the recorder writes them.
void QueryRecordFieldChoice();

// Over a page's controls of the toolkit.
int32_t QueryFrameCommandOnPage(uint16_t command, uint16_t kind, TriggerControls& controls);
