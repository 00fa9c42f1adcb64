// The criteria library: grids of conditions, their text form, and the
// criteria objects that the query dialogs edit node by node.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/outside/QZWDCRIT/criteria_api.h"

namespace {

// An unset cell keeps condition false and only fills a place in its row, so CellKind reports it as
// 0, CellRead refuses it and LoadInto skips it.
struct Cell {
    bool condition = false;
    // Empty, together with op, when the condition is a bare value, as for the text 5.
    std::string field;
    // At most three characters, because CellPut and NodeStore cut it there. Parsing stores != as
    // <>.
    std::string op;
    uint8_t form = kCritText;
    std::string value;
};

}  // namespace

// Rows may differ in length: Parse and Build append just the conditions a row has, and CellPut
// widens only the row it writes. Code that takes a column must therefore check the row's own size,
// as CellAt does.
struct CritGrid {
    uint16_t context = kCritRecords;
    std::vector<std::vector<Cell>> rows;
    // The row NextRow last moved to. CellPut does not consult it and takes its position from the
    // caller.
    uint16_t fillRow = 0;
    uint16_t fillColumn = 0;
};

// One condition of an object's flat list. Rows exist here only as rowStart marks, which LoadInto
// sets from a grid and Build turns back into grid rows.
struct CritNode {
    // OwnedNode searches this object's list before a node call goes ahead, so it must be set on
    // every node, as AppendNode does.
    CritObject* owner = nullptr;
    bool rowStart = false;  // the first condition of a row (after an OR)
    uint8_t leftKind = kCritField;
    std::string left;
    std::string op;
    uint8_t rightKind = kCritText;
    std::string right;
};

// Holds the criteria in two independent forms: the nodes being edited and the criteria grid.
// Editing nodes leaves the grid as it was until Fill rebuilds it, and HandOver replaces the grid
// without touching the nodes.
struct CritObject {
    CritCreate create;
    uint16_t mode = kCritModeNormal;
    uint16_t context = kCritRecords;
    // Nodes are held by pointer so that their addresses survive growth of the list; callers and
    // current keep raw CritNode pointers across appends.
    std::vector<std::unique_ptr<CritNode>> nodes;
    // Points into nodes or is null when there are none. Whatever removes nodes must set it again,
    // as LoadInto, NodeDelete and Release do.
    CritNode* current = nullptr;
    CritGrid* criteria = nullptr;  // handed over (ordinal 29); the object owns it
};

namespace {

// Parsing and NodeStore check texts here, and CellPut tests its lengths against the same limit.
// This keeps stored lengths within the uint16_t fields that CellRead and NodeRead fill.
bool Operand(const std::string& s) { return s.size() <= kCritOperandMax; }

// Texts are cut only between characters: never inside a two-byte character
// of the internal set, whose lead bytes are 0x81..0xFE.
size_t CutLength(const char* text, size_t length, size_t room) {
    if (length <= room) return length;
    size_t n = 0;
    while (n < room) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        size_t step = (c >= 0x81 && c <= 0xFE && n + 1 < length) ? 2 : 1;
        if (n + step > room) break;
        n += step;
    }
    return n;
}

// Copies into a buffer of `size` bytes with its terminator; false when cut.
bool CopyOut(const std::string& s, char* out, uint16_t size) {
    // With no buffer to write to, only an empty text counts as copied whole.
    if (!out || size == 0) return s.empty();
    size_t n = CutLength(s.data(), s.size(), size - 1u);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return n == s.size();
}

// These characters end an unquoted field name in ParseCondition, so PlainName makes a name that
// holds one of them be written in quotes.
bool IsOperatorChar(char c) { return c == '<' || c == '>' || c == '=' || c == '!'; }

// Tested on the first character only. IsNumber has to be asked first where both could apply: -5 is
// a number, while -A is an expression.
bool FormulaLike(char c) { return c == '#' || c == '(' || c == '+' || c == '-' || c == '=' || c == '@'; }

// Accepts whatever strtod consumes to the end, so 1e5 counts as well as 12.5. The first test is
// needed because strtod skips leading white space and would accept a text such as " 5".
bool IsNumber(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0' && end != s.c_str();
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A quoted token from s[at] (a double quote): its text with doubled quotes
// made single, and the position after the closing quote; false when the
// token does not close.
bool ReadQuoted(const std::string& s, size_t at, std::string* text, size_t* after) {
    // For the token "a""b" at position 0 the text becomes a"b and the position after it is 6. When
    // the quote never closes, the position is not set, and the text holds what was read so far.
    text->clear();
    size_t i = at + 1;
    while (i < s.size()) {
        if (s[i] == '"') {
            if (i + 1 < s.size() && s[i + 1] == '"') {
                text->push_back('"');
                i += 2;
                continue;
            }
            *after = i + 1;
            return true;
        }
        text->push_back(s[i++]);
    }
    return false;
}

// True only when one quoted token spans the whole text; "a" "b" fails because the first token ends
// early.
bool WellQuoted(const std::string& s) {
    if (s.size() < 2 || s[0] != '"') return false;
    std::string text;
    size_t after = 0;
    return ReadQuoted(s, 0, &text, &after) && after == s.size();
}

// The inverse of ReadQuoted: 5" pipe is written as "5"" pipe".
void AppendQuoted(std::string* out, const std::string& text) {
    out->push_back('"');
    for (char c : text) {
        if (c == '"') out->push_back('"');
        out->push_back(c);
    }
    out->push_back('"');
}

bool PlainName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c)) || IsOperatorChar(c) || c == '"' || c == '(' || c == ')')
            return false;
    }
    // ParseCondition takes a leading digit or formula character as the start of a bare value, so a
    // field such as 2ndCity must be written in quotes to be read back as a field.
    return !FormulaLike(s[0]) && !std::isdigit(static_cast<unsigned char>(s[0]));
}

// Splits a criteria text at its top-level AND and OR: each piece with
// whether an OR starts it. False for an unclosed quote or parenthesis.
bool SplitConditions(const std::string& s, std::vector<std::pair<std::string, bool>>* out) {
    size_t start = 0;
    // The first piece opens a row although no OR stands before it.
    bool rowStart = true;
    int depth = 0;
    bool quoted = false;
    // Runs one step past the last character so that the final piece is stored by the same loop. A
    // text that ends in a keyword leaves an empty final piece, which ParseCondition then rejects
    // as a syntax error.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size()) {
            if (quoted || depth != 0) return false;
            out->push_back({s.substr(start), rowStart});
            break;
        }
        char c = s[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote is text, so both characters are passed over and the scan stays
                // inside the quotes.
                if (i + 1 < s.size() && s[i + 1] == '"') {
                    ++i;
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            continue;
        }
        if (c == '(') ++depth;
        // A closing parenthesis without an opening one fails at once; waiting for the end would
        // let a later opening one balance it.
        if (c == ')' && --depth < 0) return false;
        if (depth != 0 || !std::isspace(static_cast<unsigned char>(c))) continue;
        // A keyword stands between white space.
        size_t w = i + 1;
        while (w < s.size() && std::isalpha(static_cast<unsigned char>(s[w]))) ++w;
        size_t len = w - i - 1;
        // The word must be the right length and be followed by white space or the end, so ORDER is
        // not taken for OR, and neither is OR directly before a parenthesis.
        if ((len != 2 && len != 3) || (w < s.size() && !std::isspace(static_cast<unsigned char>(s[w])))) continue;
        std::string word = s.substr(i + 1, len);
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (word != "AND" && word != "OR") continue;
        out->push_back({s.substr(start, i - start), rowStart});
        rowStart = word == "OR";
        // Starts after the white space that ends the keyword. In "A = 1 OR B = 2" the space before
        // OR is at 5 and the word ends at 8, so the next piece starts at 9; i is set one lower
        // because the loop adds one.
        start = w < s.size() ? w + 1 : s.size();
        i = start - 1;
    }
    return true;
}

// Reads field, operator and value from left to right. Quantity >= 10 gives the field Quantity, the
// operator >= and the text value 10, while London alone gives only a value.
uint16_t ParseCondition(const std::string& piece, uint16_t context, Cell* cell) {
    std::string s = Trim(piece);
    if (s.empty()) return kCritSyntax;
    cell->condition = true;
    size_t at = 0;
    // A condition that opens as a value has neither field nor operator.
    bool valueOnly = FormulaLike(s[0]) || std::isdigit(static_cast<unsigned char>(s[0]));
    if (!valueOnly) {
        if (s[0] == '"') {
            size_t after = 0;
            if (!ReadQuoted(s, 0, &cell->field, &after)) return kCritSyntax;
            at = after;
            while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
            if (at >= s.size() || !IsOperatorChar(s[at])) return kCritSyntax;
        } else {
            while (at < s.size() && !IsOperatorChar(s[at]) && s[at] != '"') ++at;
            // No operator before the end or before a quote means there is no field, so the scan is
            // undone and the whole piece is read as a value.
            if (at >= s.size() || s[at] == '"') {
                at = 0;
                valueOnly = true;
            } else {
                cell->field = Trim(s.substr(0, at));
                if (cell->field.empty()) return kCritSyntax;
            }
        }
    }
    if (!valueOnly) {
        // Two-character operators come first. If < were tried before <=, the text <=5 would be
        // read as < with the expression =5.
        static const char* const kOps[] = {"<=", ">=", "<>", "!=", "<", ">", "="};
        const char* found = nullptr;
        for (const char* op : kOps) {
            if (s.compare(at, std::strlen(op), op) == 0) {
                found = op;
                break;
            }
        }
        if (!found) return kCritSyntax;
        // Both spellings of not equal are kept as <>, so that AppendCondition can pick the written
        // form from its flag.
        cell->op = std::strcmp(found, "!=") == 0 ? "<>" : found;
        at += std::strlen(found);
    }
    std::string v = Trim(s.substr(at));
    if (!v.empty() && v[0] == '"') {
        size_t after = 0;
        // Nothing may follow the closing quote; the piece was trimmed, so any leftover is a syntax
        // error.
        if (!ReadQuoted(v, 0, &cell->value, &after) || after != v.size()) return kCritSyntax;
        cell->form = context == kCritJoin ? kCritField : kCritText;
    } else if (IsNumber(v)) {
        cell->value = v;
        cell->form = kCritText;
    } else if (!v.empty() && FormulaLike(v[0])) {
        cell->value = v;
        cell->form = kCritExpression;
    } else {
        // Catches a second operator, as in A = >3. A value that starts with = does not get here,
        // since it has already been taken as an expression.
        if (!valueOnly && !v.empty() && IsOperatorChar(v[0])) return kCritSyntax;
        cell->value = v;
        cell->form = context == kCritJoin ? kCritField : kCritText;
    }
    if (!Operand(cell->field) || !Operand(cell->value)) return kCritTooLong;
    return kCritOk;
}

// Writes one condition so that field and operator are left out when empty. The field Ship Date
// with >= and 5 becomes "Ship Date" >= 5: the name is quoted for its space and the number stays
// bare.
void AppendCondition(std::string* out, uint8_t leftKind, const std::string& field, const std::string& op,
                     uint8_t form, const std::string& value, uint16_t flag) {
    (void)leftKind;
    if (!field.empty()) {
        if (PlainName(field)) {
            *out += field;
        } else {
            AppendQuoted(out, field);
        }
        *out += ' ';
    }
    if (!op.empty()) {
        *out += (flag & kCritWriteNotEqualBang) && op == "<>" ? "!=" : op;
        *out += ' ';
    }
    // Expressions and field names go out bare, because quotes would turn them into literals when
    // read in a records context.
    if (form == kCritExpression || form == kCritField) {
        *out += value;
    } else if (IsNumber(value) || WellQuoted(value)) {
        *out += value;
    } else {
        AppendQuoted(out, value);
    }
}

// Null covers both a row and a column outside the grid, so callers need no bounds test of their
// own.
Cell* CellAt(CritGrid* g, uint16_t row, uint16_t column) {
    if (!g || row >= g->rows.size() || column >= g->rows[row].size()) return nullptr;
    return &g->rows[row][column];
}

// ---- grids ----

uint16_t GridNew(uint16_t context, CritGrid** out, uint32_t rowsColumns) {
    if (!out) return kCritBadArgument;
    *out = nullptr;
    // The low word holds the rows and the high word the columns: 0x00030002 asks for 2 rows of 3
    // columns.
    uint16_t rows = static_cast<uint16_t>(rowsColumns & 0xFFFF);
    uint16_t columns = static_cast<uint16_t>(rowsColumns >> 16);
    if (rows > kCritMaxRows || columns > kCritMaxColumns) return kCritTooLong;
    auto* g = new CritGrid;
    g->context = context == kCritJoin ? kCritJoin : kCritRecords;
    // Zero rows still gives one row. The cells start without a condition until CellPut fills them.
    g->rows.resize(rows == 0 ? 1 : rows);
    for (auto& r : g->rows) r.resize(columns);
    *out = g;
    return kCritOk;
}

// Clears the caller's pointer as well, so a second call with the same variable does nothing.
uint16_t GridFree(CritGrid** grid) {
    if (!grid) return kCritBadArgument;
    delete *grid;
    *grid = nullptr;
    return kCritOk;
}

uint16_t NextColumn(CritGrid* g, uint16_t) {
    if (!g) return kCritBadArgument;
    if (g->fillColumn + 1u >= kCritMaxColumns) return kCritTooLong;
    ++g->fillColumn;
    return kCritOk;
}

uint16_t NextRow(CritGrid* g, uint16_t) {
    if (!g) return kCritBadArgument;
    if (g->fillRow + 1u >= kCritMaxRows) return kCritTooLong;
    ++g->fillRow;
    g->fillColumn = 0;
    // A row added here has no cells; CellPut widens it when a condition is stored.
    if (g->rows.size() <= g->fillRow) g->rows.resize(g->fillRow + 1u);
    return kCritOk;
}

// Builds the grid aside and hands it out only when every piece has parsed, so the output stays
// null on failure. "A = 1 AND B = 2 OR C = 3" gives 2 rows and 2 columns, the column count being
// that of the longest row.
uint16_t Parse(const char* text, CritGrid** out, uint16_t* columns, uint16_t* rows, uint16_t context,
               uint16_t* errorAt) {
    if (!text || !out) return kCritBadArgument;
    *out = nullptr;
    if (errorAt) *errorAt = 0;
    std::string s(text);
    auto g = std::make_unique<CritGrid>();
    g->context = context == kCritJoin ? kCritJoin : kCritRecords;
    // Blank text is valid and gives a grid with no rows, with both counts 0.
    if (!Trim(s).empty()) {
        std::vector<std::pair<std::string, bool>> pieces;
        if (!SplitConditions(s, &pieces)) return kCritSyntax;
        for (auto& [piece, rowStart] : pieces) {
            if (rowStart || g->rows.empty()) {
                if (g->rows.size() >= kCritMaxRows) return kCritTooLong;
                g->rows.emplace_back();
            }
            if (g->rows.back().size() >= kCritMaxColumns) return kCritTooLong;
            Cell c;
            uint16_t rc = ParseCondition(piece, g->context, &c);
            if (rc != kCritOk) {
                if (errorAt) *errorAt = static_cast<uint16_t>(piece.data() - s.data());
                return rc;
            }
            g->rows.back().push_back(std::move(c));
        }
    }
    size_t most = 0;
    for (auto& r : g->rows) most = r.size() > most ? r.size() : most;
    if (columns) *columns = static_cast<uint16_t>(most);
    if (rows) *rows = static_cast<uint16_t>(g->rows.size());
    *out = g.release();
    return kCritOk;
}

// Column comes before row here, while CellKind and CellRead take row first. The grid grows to
// reach the position, which can move its cells, so texts obtained earlier from CellRead must not
// be used afterwards.
uint16_t CellPut(CritGrid* g, uint16_t column, uint16_t row, const CritCell* cell) {
    if (!g || !cell) return kCritBadArgument;
    if (row >= kCritMaxRows || column >= kCritMaxColumns) return kCritTooLong;
    if (cell->valueLength > kCritOperandMax || cell->fieldLength > kCritOperandMax) return kCritTooLong;
    if (g->rows.size() <= row) g->rows.resize(row + 1u);
    auto& r = g->rows[row];
    if (r.size() <= column) r.resize(column + 1u);
    Cell& c = r[column];
    c.condition = cell->type == 1;
    c.field.assign(cell->field ? cell->field : "", cell->field ? cell->fieldLength : 0);
    // Reads at most three characters, so an operator that fills the array without a terminator is
    // not overrun.
    c.op.assign(cell->op, strnlen(cell->op, 3));
    c.form = cell->valueForm;
    c.value.assign(cell->value ? cell->value : "", cell->value ? cell->valueLength : 0);
    return kCritOk;
}

// A place outside the grid answers kind 0 with success, unlike CellRead, which answers
// kCritNoCell.
uint16_t CellKind(CritGrid* g, uint16_t row, uint16_t column, uint16_t* kind) {
    if (!g || !kind) return kCritBadArgument;
    Cell* c = CellAt(g, row, column);
    *kind = c && c->condition ? kCritCellCondition : 0;
    return kCritOk;
}

uint16_t CellRead(CritGrid* g, uint16_t row, uint16_t column, CritCell* out) {
    if (!g || !out) return kCritBadArgument;
    Cell* c = CellAt(g, row, column);
    if (!c || !c->condition) return kCritNoCell;
    *out = CritCell{};
    out->type = 1;
    // Copies at most three of the four bytes; the fourth stays zero from the reset and ends the
    // text.
    std::memcpy(out->op, c->op.data(), c->op.size() < 3 ? c->op.size() : 3);
    out->valueForm = c->form;
    out->valueLength = static_cast<uint16_t>(c->value.size());
    out->value = c->value.c_str();
    out->fieldLength = static_cast<uint16_t>(c->field.size());
    out->field = c->field.c_str();
    return kCritOk;
}

// Clears only the caller's record. CellRead allocates nothing, so the grid has nothing to free
// here.
uint16_t CellEnd(CritGrid* g, uint16_t, uint16_t, CritCell* cell) {
    if (!g) return kCritBadArgument;
    if (cell) *cell = CritCell{};
    return kCritOk;
}

// ---- criteria objects ----

uint16_t ObjectNew(const CritCreate* create, CritObject** out) {
    // The creation record is optional; without it the fields keep their zero defaults.
    if (!out) return kCritBadArgument;
    auto* o = new CritObject;
    if (create) o->create = *create;
    *out = o;
    return kCritOk;
}

uint16_t ObjectFree(CritObject* o) {
    if (!o) return kCritBadArgument;
    // The criteria grid is a raw pointer and needs its own delete, while the nodes go with their
    // list. A grid given to HandOver must therefore not be freed by the caller too.
    delete o->criteria;
    delete o;
    return kCritOk;
}

uint16_t ObjectMode(CritObject* o, uint16_t mode, uint16_t* old) {
    if (!o || mode < 1 || mode > 5) return kCritBadArgument;
    if (old) *old = o->mode;
    o->mode = mode;
    return kCritOk;
}

bool OwnedNode(CritNode* n) {
    if (!n || !n->owner) return false;
    for (auto& p : n->owner->nodes)
        if (p.get() == n) return true;
    return false;
}

// A text given as an argument wins over the one in the record, and one found in neither place
// becomes empty instead of keeping the node's old text. Argument texts end at their terminator,
// record texts at their stated length.
uint16_t NodeStore(CritNode* n, const char* field, const char* op, const char* value, const CritCondition* r) {
    if (!OwnedNode(n)) return kCritBadArgument;
    std::string f = field ? field : (r && r->left ? std::string(r->left, r->leftLength) : std::string());
    std::string v = value ? value : (r && r->right ? std::string(r->right, r->rightLength) : std::string());
    std::string o = op ? std::string(op, strnlen(op, 3)) : (r ? std::string(r->op, strnlen(r->op, 3)) : "");
    // Both texts are checked before the node changes, so a refused write leaves it as it was.
    if (!Operand(f) || !Operand(v)) return kCritTooLong;
    n->left = f;
    n->right = v;
    n->op = o == "!=" ? "<>" : o;
    // Without a record the node keeps its operand kinds and only its texts change.
    if (r) {
        n->leftKind = r->leftKind;
        n->rightKind = r->rightKind;
    }
    return kCritOk;
}

uint16_t NodeWrite(CritNode* n, const char* field, const char* op, const char* value, const CritCondition* r,
                   uint16_t size) {
    if (size != kCritConditionSize) return kCritBadArgument;
    return NodeStore(n, field, op, value, r);
}

uint16_t NodeRead(CritNode* n, char* field, uint16_t fieldSize, char* op, char* value, uint16_t valueSize,
                  CritCondition* out, uint16_t size) {
    if (!OwnedNode(n) || size != kCritConditionSize) return kCritBadArgument;
    bool whole = CopyOut(n->left, field, fieldSize);
    // The copy stands before && so that the value is still copied when the field was cut.
    whole = CopyOut(n->right, value, valueSize) && whole;
    // The caller's operator buffer must hold four bytes, three characters and the terminator.
    if (op) CopyOut(n->op, op, 4);
    if (out) {
        *out = CritCondition{};
        out->leftKind = n->leftKind;
        out->left = field;
        // Measured in the caller's buffer, so the record gives the length after any cut.
        out->leftLength = field ? static_cast<uint16_t>(std::strlen(field)) : 0;
        std::memcpy(out->op, n->op.data(), n->op.size() < 3 ? n->op.size() : 3);
        out->rightKind = n->rightKind;
        out->right = value;
        out->rightLength = value ? static_cast<uint16_t>(std::strlen(value)) : 0;
    }
    return whole ? kCritOk : kCritTooLong;
}

uint16_t NodeRewrite(CritNode* n, const char* field, const char* op, const char* value, const CritCondition* r,
                     uint16_t) {
    // The record's texts stand in for the ones not given.
    return NodeStore(n, field, op, value, r);
}

CritNode* AppendNode(CritObject* o, bool rowStart) {
    auto n = std::make_unique<CritNode>();
    n->owner = o;
    // The first node always opens a row, whatever the caller asks for.
    n->rowStart = rowStart || o->nodes.empty();
    n->leftKind = kCritField;
    n->rightKind = o->context == kCritJoin ? kCritField : kCritText;
    o->nodes.push_back(std::move(n));
    o->current = o->nodes.back().get();
    return o->current;
}

uint16_t Upkeep(CritObject* o) {
    if (!o) return kCritBadArgument;
    // The limit is 1024 * 4 = 4096 nodes.
    if (o->nodes.size() >= static_cast<size_t>(kCritMaxRows) * 4) return kCritTooLong;
    AppendNode(o, false);
    return kCritOk;
}

uint16_t NewRow(CritObject* o) {
    if (!o) return kCritBadArgument;
    if (o->nodes.size() >= static_cast<size_t>(kCritMaxRows) * 4) return kCritTooLong;
    AppendNode(o, true);
    return kCritOk;
}

// The node stays in the list with its row mark and kinds; Write and Build pass over it while all
// three texts are empty.
uint16_t NodeReset(CritNode* n) {
    if (!OwnedNode(n)) return kCritBadArgument;
    n->left.clear();
    n->right.clear();
    n->op.clear();
    return kCritOk;
}

uint16_t LoadInto(CritObject* o, const CritGrid* g) {
    // Frees the old nodes, so node pointers obtained before a load are no longer valid.
    o->nodes.clear();
    o->current = nullptr;
    o->context = g->context;
    for (const auto& row : g->rows) {
        bool first = true;
        for (const Cell& c : row) {
            // Empty cells leave no node, and the row mark goes to the first real condition even
            // when it is not in column 0.
            if (!c.condition) continue;
            CritNode* n = AppendNode(o, first);
            first = false;
            n->left = c.field;
            n->op = c.op;
            n->rightKind = c.form;
            n->right = c.value;
        }
    }
    o->current = o->nodes.empty() ? nullptr : o->nodes.front().get();
    return kCritOk;
}

uint16_t HandOver(CritObject* o, CritGrid* g) {
    if (!o || !g) return kCritBadArgument;
    // The same grid may be handed over twice; without this test it would be deleted and then kept.
    if (o->criteria != g) delete o->criteria;
    o->criteria = g;
    return kCritOk;
}

uint16_t Load(CritObject* o, CritGrid* g) {
    if (!o || !g) return kCritBadArgument;
    return LoadInto(o, g);
}

// Assembles the whole text first and copies it only if it fits with its terminator: a text of 5
// characters needs a size of 6. When it is too long, the caller gets an empty string and not a
// partial criteria.
uint16_t Write(CritObject* o, uint16_t flag, char* out, uint16_t size) {
    if (!o || !out || size == 0) return kCritBadArgument;
    std::string text;
    for (const auto& n : o->nodes) {
        if (n->left.empty() && n->op.empty() && n->right.empty()) continue;
        // The keyword belongs to the node that follows it, so the first node written gets none
        // even though it starts a row.
        if (!text.empty()) text += n->rowStart ? " OR " : " AND ";
        AppendCondition(&text, n->leftKind, n->left, n->op, n->rightKind, n->right, flag);
    }
    out[0] = '\0';
    if (text.size() + 1 > size) return kCritTooLong;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return kCritOk;
}

uint16_t NodeDelete(CritNode* n) {
    if (!OwnedNode(n)) return kCritBadArgument;
    CritObject* o = n->owner;
    for (size_t i = 0; i < o->nodes.size(); ++i) {
        if (o->nodes[i].get() != n) continue;
        // The next condition takes over the row start.
        if (n->rowStart && i + 1 < o->nodes.size() && !o->nodes[i + 1]->rowStart) o->nodes[i + 1]->rowStart = true;
        o->nodes.erase(o->nodes.begin() + static_cast<std::ptrdiff_t>(i));
        // After the erase, index i is the node that followed. Deleting B from A, B, C makes C
        // current; deleting the last one makes the node before it current.
        o->current = o->nodes.empty() ? nullptr : o->nodes[i < o->nodes.size() ? i : o->nodes.size() - 1].get();
        break;
    }
    return kCritOk;
}

uint16_t NodeObject(CritNode* n, CritObject** out) {
    if (!OwnedNode(n) || !out) return kCritBadArgument;
    *out = n->owner;
    return kCritOk;
}

// Copies the nodes into a grid that belongs to the caller, leaving the object's own criteria grid
// alone. An object without nodes gives a grid with no rows.
uint16_t Build(CritObject* o, CritGrid** out) {
    if (!o || !out) return kCritBadArgument;
    auto g = std::make_unique<CritGrid>();
    g->context = o->context;
    for (const auto& n : o->nodes) {
        if (n->left.empty() && n->op.empty() && n->right.empty()) continue;
        if (n->rowStart || g->rows.empty()) g->rows.emplace_back();
        Cell c;
        c.condition = true;
        c.field = n->left;
        c.op = n->op;
        c.form = n->rightKind;
        c.value = n->right;
        g->rows.back().push_back(std::move(c));
    }
    *out = g.release();
    return kCritOk;
}

// Takes the pointer by value, so unlike GridFree it leaves the caller's variable set. Null is
// accepted.
uint16_t FreeGrid(CritGrid* g) {
    delete g;
    return kCritOk;
}

uint16_t Fill(CritObject* o) {
    if (!o) return kCritBadArgument;
    CritGrid* g = nullptr;
    uint16_t rc = Build(o, &g);
    if (rc != kCritOk) return rc;
    // Passes ownership of the new grid to the object and frees the previous one, so pointers into
    // the old criteria grid end here.
    return HandOver(o, g);
}

// Drops the nodes only; the criteria grid, context and display mode stay.
uint16_t Release(CritObject* o) {
    if (!o) return kCritBadArgument;
    o->nodes.clear();
    o->current = nullptr;
    return kCritOk;
}

// Null asks for the first node. After the last one the answer is success with a null node, which
// ends a walk, while a node not in this object's list is a bad argument.
uint16_t NextNode(CritObject* o, CritNode* node, CritNode** out) {
    if (!o || !out) return kCritBadArgument;
    *out = nullptr;
    if (!node) {
        if (!o->nodes.empty()) *out = o->nodes.front().get();
        return kCritOk;
    }
    for (size_t i = 0; i < o->nodes.size(); ++i) {
        if (o->nodes[i].get() == node) {
            if (i + 1 < o->nodes.size()) *out = o->nodes[i + 1].get();
            return kCritOk;
        }
    }
    return kCritBadArgument;
}

uint16_t Prepare(CritObject* o) { return o ? kCritOk : kCritBadArgument; }

// Gives null with success when the object has no nodes.
uint16_t Current(CritObject* o, CritNode** out) {
    if (!o || !out) return kCritBadArgument;
    *out = o->current;
    return kCritOk;
}

}  // namespace

// Callers bind by ordinal, so nothing checks a signature when the library is called: a change to a
// function's parameters must be matched in its function type in criteria_api.h.
KRN_EXPORTS_BEGIN
KRN_EXPORT(kCritOrdGridNew, "CRITGRIDNEW", GridNew)
KRN_EXPORT(kCritOrdGridFree, "CRITGRIDFREE", GridFree)
KRN_EXPORT(kCritOrdNextColumn, "CRITNEXTCOLUMN", NextColumn)
KRN_EXPORT(kCritOrdNextRow, "CRITNEXTROW", NextRow)
KRN_EXPORT(kCritOrdParse, "CRITPARSE", Parse)
KRN_EXPORT(kCritOrdCellPut, "CRITCELLPUT", CellPut)
KRN_EXPORT(kCritOrdCellKind, "CRITCELLKIND", CellKind)
KRN_EXPORT(kCritOrdCellRead, "CRITCELLREAD", CellRead)
KRN_EXPORT(kCritOrdCellEnd, "CRITCELLEND", CellEnd)
KRN_EXPORT(kCritOrdObjectNew, "CRITOBJECTNEW", ObjectNew)
KRN_EXPORT(kCritOrdObjectFree, "CRITOBJECTFREE", ObjectFree)
KRN_EXPORT(kCritOrdObjectMode, "CRITOBJECTMODE", ObjectMode)
KRN_EXPORT(kCritOrdNodeWrite, "CRITNODEWRITE", NodeWrite)
KRN_EXPORT(kCritOrdNodeRead, "CRITNODEREAD", NodeRead)
KRN_EXPORT(kCritOrdNodeRewrite, "CRITNODEREWRITE", NodeRewrite)
KRN_EXPORT(kCritOrdUpkeep, "CRITUPKEEP", Upkeep)
KRN_EXPORT(kCritOrdNodeReset, "CRITNODERESET", NodeReset)
KRN_EXPORT(kCritOrdHandOver, "CRITHANDOVER", HandOver)
KRN_EXPORT(kCritOrdLoad, "CRITLOAD", Load)
KRN_EXPORT(kCritOrdWrite, "CRITWRITE", Write)
KRN_EXPORT(kCritOrdNodeDelete, "CRITNODEDELETE", NodeDelete)
KRN_EXPORT(kCritOrdNodeObject, "CRITNODEOBJECT", NodeObject)
KRN_EXPORT(kCritOrdBuild, "CRITBUILD", Build)
KRN_EXPORT(kCritOrdFree, "CRITFREE", FreeGrid)
KRN_EXPORT(kCritOrdFill, "CRITFILL", Fill)
KRN_EXPORT(kCritOrdRelease, "CRITRELEASE", Release)
KRN_EXPORT(kCritOrdNextNode, "CRITNEXTNODE", NextNode)
KRN_EXPORT(kCritOrdPrepare, "CRITPREPARE", Prepare)
KRN_EXPORT(kCritOrdCurrent, "CRITCURRENT", Current)
KRN_EXPORT(kCritOrdNewRow, "CRITNEWROW", NewRow)
KRN_EXPORTS_END
