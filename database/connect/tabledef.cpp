// Field definitions, table creation, dropping, listing and command texts.
#include "database/connect/tabledef.h"

#include <cctype>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/numbers/intl.h"
#include "commands/commands.h"
#include "commands/macro/recorder.h"
#include "core/text/tmbcs.h"
#include "core/memory/farmem.h"
#include "database/connect/connect.h"
#include "database/connect/querycmds.h"
#include "database/connect/registry.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/views/collayout.h"

namespace {

// Longest range name kept for a create, and also the cut applied to it in the recorded macro line.
constexpr size_t kRangeNameMax = 208;
constexpr size_t kCreationTextMax = 511;
// The one type code whose width cell holds text with width and decimals together, such as "10.2",
// instead of a plain number.
constexpr uint8_t kTypeDecimal = 7;
// Status with which the catalogue calls report that nothing more follows. The loops end on it
// without an error, so it has to be tested before the general status check.
constexpr uint16_t kRawEnd = 14;
// A definition row holds name, type name, width, property10, property9 and extra, in that order.
// The writers and FromDefinitionRange must agree on it.
constexpr int kDefinitionColumns = 6;
constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kLastRow = 8191;

// One field of a table, whether guessed from a sample, read from a catalogue or typed in a range.
// A width of 0 means that none is known, and decimals count for the decimal type alone.
struct Definition {
    std::string name, extra, property9, property10;
    uint16_t width = 0;
    uint16_t decimals = 0;
    uint8_t type = 0;
};

// What a table creation gathers between TableCreateState and TableCreate. The output range
// outlives the rest: TableCreateStateDrop carries it over.
struct CreateState {
    bool active = false;
    // Borrowed from g_connDatabase, not owned here. TableCreate checks that the entry is still in
    // use before it relies on it.
    DatabaseEntry* database = nullptr;
    std::string rangeName;
    std::string creationText;
    // Copies of the connection's names, so that a connect made before TableCreate runs cannot
    // change which table is created.
    std::string driver, databaseName, owner, table;
    RangeRecord output{};
    bool outputSet = false;
    // Definitions held in memory when there is no output range to write them to; TableCreate takes
    // them from here.
    std::vector<Definition> collected;
    bool hasSource = false;
    RangeRecord source{};  // the definitions' range, for the recorded line
};
CreateState g_create;

// The single cell in the last column and last row (255, 8191) stands for "no range given". A
// larger range that merely ends there does not count.
bool IsNoneCell(const RangeRecord& r) {
    return r.start == r.end && AddrColumn(r.start) == kLastColumn && AddrRow(r.start) == kLastRow;
}

// Both ends belong to the range, hence the + 1: columns 2 to 4 give 3. The start must not lie
// after the end, or the unsigned difference wraps.
uint32_t Columns(const RangeRecord& r) { return AddrColumn(r.end) - AddrColumn(r.start) + 1; }
uint32_t Rows(const RangeRecord& r) { return AddrRow(r.end) - AddrRow(r.start) + 1; }

// Column and row are offsets from the range's first cell, not sheet positions, and the sheet is
// that of the start. No bound is checked here, so callers keep within Rows and Columns.
CellAddr At(const RangeRecord& r, uint32_t column, uint32_t row) {
    return AddrMake(AddrColumn(r.start) + column, AddrRow(r.start) + row, AddrSheet(r.start));
}

// The type codes come as a string in which each character is one code. On a driver error the
// caller's string is left as it was.
ErrCode TypeCodes(DatabaseEntry* d, std::string* codes) {
    const char* c = nullptr;
    if (uint16_t st = DbTypeCodes(d->connection, &c)) return DbStatusToError(st, DriverOf(d), d);
    *codes = c ? c : "";
    return kErrOk;
}

// A failed call and a missing name both give an empty string, which the row writers turn into NA.
std::string TypeNameOf(DatabaseEntry* d, uint8_t code) {
    const char* n = nullptr;
    if (DbTypeName(d->connection, code, &n) != 0 || !n) return std::string();
    return n;
}

// The first code of [low, high] the database knows, 0 when none.
uint8_t FirstKnown(const std::string& codes, uint8_t low, uint8_t high) {
    // The lowest code wins: with 3 and 5 known, a search of 2 to 7 gives 3. The int counter also
    // keeps a high bound of 255 from wrapping round for ever.
    for (int c = low; c <= high; ++c)
        if (codes.find(static_cast<char>(c)) != std::string::npos) return static_cast<uint8_t>(c);
    return 0;
}

bool IsDateFormat(uint8_t f) { return (f >= 0x72 && f <= 0x74) || f == 0x79 || f == 0x7A; }
bool IsTimeFormat(uint8_t f) { return f == 0x77 || f == 0x78 || f == 0x7B || f == 0x7C; }

// Falls back to 9 when the sheet has no layout or no width table.
uint8_t ColumnWidth(uint32_t sheet, uint32_t column) {
    ColumnLayout layout;
    if (ColumnLayoutOf(0, static_cast<int>(sheet), &layout) && layout.widths) return layout.widths[column];
    return 9;
}

// Types and widths from a sample range: names in the first row, a value of
// each field in the second.
ErrCode FromSample(const RangeRecord& r, std::vector<Definition>* out) {
    // One row of names and one of values is the least that can be judged.
    if (Rows(r) < 2) return kErrDefFewRows;
    std::string codes;
    if (ErrCode rc = TypeCodes(g_create.database, &codes)) return rc;
    for (uint32_t c = 0; c < Columns(r); ++c) {
        Definition d;
        const char* name = TextCellAt(At(r, c, 0));
        d.name = name ? name : "";
        const CellAddr sample = At(r, c, 1);
        long double number = 0;
        // The first value row alone decides the type. Text is tested before numbers, and the later
        // rows serve just to widen a text field.
        if (TextCellAt(sample)) {
            d.type = FirstKnown(codes, 17, 18);
            // Starts from the displayed column width and grows to the longest text below the name:
            // a column 9 wide holding a 14-byte label gives 14.
            size_t width = ColumnWidth(AddrSheet(r.start), AddrColumn(r.start) + c);
            for (uint32_t row = 1; row < Rows(r); ++row)
                if (const char* t = TextCellAt(At(r, c, row))) width = std::max(width, std::strlen(t));
            d.width = static_cast<uint16_t>(width);
        } else if (CellNumberAt(sample, &number)) {
            // The top bit of the attribute byte is not part of the format and would spoil the
            // comparisons: 0xF2 must count as 0x72, a date.
            const uint8_t format = static_cast<uint8_t>(CellAttrWordGet(sample) & 0x7F);
            // Dates prefer code 65 and fall back to 66; times prefer 65 too but fall back to 67.
            // Other numbers take the lowest known code from 2 to 7.
            if (IsDateFormat(format)) d.type = FirstKnown(codes, 65, 66);
            else if (IsTimeFormat(format)) d.type = FirstKnown(codes, 65, 65) ? 65 : FirstKnown(codes, 67, 67);
            else d.type = FirstKnown(codes, 2, 7);
        } else {
            // A blank sample is treated as text, with its width left at 0.
            d.type = FirstKnown(codes, 17, 18);
        }
        // One field without a usable type fails the whole read. Fields already pushed stay in the
        // list, so the caller must drop it on an error.
        if (d.type == 0) return kErrDefNoType;
        out->push_back(d);
    }
    return kErrOk;
}

// "width<decimal character>decimals" of a decimal field.
bool WidthAndDecimals(const char* text, uint16_t* width, uint16_t* decimals) {
    // The separator follows the international settings: with a comma set, "10,2" gives width 10
    // and 2 decimals, while "10.2" is refused.
    const char sep = IntlBlockCur.decimal;
    const char* p = text;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    unsigned w = 0, d = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) w = w * 10 + static_cast<unsigned>(*p++ - '0');
    // A digit must follow the separator, so "10." is refused.
    if (*p++ != sep || !std::isdigit(static_cast<unsigned char>(*p))) return false;
    while (std::isdigit(static_cast<unsigned char>(*p))) d = d * 10 + static_cast<unsigned>(*p++ - '0');
    // Text left over after the decimals refuses the whole cell. The outputs are set after this
    // test, so a refused text leaves them untouched.
    if (*p != 0 || w > 0xFFFF || d > 0xFFFF) return false;
    *width = static_cast<uint16_t>(w);
    *decimals = static_cast<uint16_t>(d);
    return true;
}

// Text of a definition cell: a label, or empty for a blank; false for
// anything else.
bool CellText(CellAddr a, std::string* out) {
    out->clear();
    if (const char* t = TextCellAt(a)) {
        *out = t;
        return true;
    }
    long double n = 0;
    // Without a label, a cell that has neither a number nor a formula counts as blank and gives
    // the empty text set above.
    return !CellNumberAt(a, &n) && !FormulaRecordAt(a);
}

// Turns the rows of a definition range back into fields, the reverse of what WriteRow and
// WriteListedRow put there. One bad row fails the whole read.
ErrCode FromDefinitionRange(const RangeRecord& r, std::vector<Definition>* out) {
    std::string codes;
    if (ErrCode rc = TypeCodes(g_create.database, &codes)) return rc;
    for (uint32_t row = 0; row < Rows(r); ++row) {
        Definition d;
        if (!CellText(At(r, 0, row), &d.name)) return kErrDefBadRow;
        // A row without a name is skipped and its other cells are not looked at, so gaps between
        // definitions are allowed.
        if (d.name.empty()) continue;
        std::string type;
        if (!CellText(At(r, 1, row), &type) || type.empty()) return kErrDefBadRow;
        bool found = false;
        // The sheet holds type names but the driver wants codes, so the database is asked for the
        // name of one code after another. The match is exact, including case, and the first code
        // wins if two share a name.
        for (char c : codes) {
            if (TypeNameOf(g_create.database, static_cast<uint8_t>(c)) == type) {
                d.type = static_cast<uint8_t>(c);
                found = true;
                break;
            }
        }
        if (!found) return kErrDefBadRow;
        const CellAddr widthCell = At(r, 2, row);
        if (d.type == kTypeDecimal) {
            const char* t = TextCellAt(widthCell);
            if (!t || !WidthAndDecimals(t, &d.width, &d.decimals)) return kErrDefBadRow;
        } else {
            long double w = 0;
            // A width cell without a number leaves the width at 0. A fraction is cut off, so 12.7
            // becomes 12.
            if (CellNumberAt(widthCell, &w)) {
                // Tested before the cast, since converting a value outside the 16-bit range is
                // undefined.
                if (w < 0 || w > 0xFFFF) return kErrDefBadRow;
                d.width = static_cast<uint16_t>(w);
            }
        }
        if (!CellText(At(r, 3, row), &d.property10) || !CellText(At(r, 4, row), &d.property9) ||
            !CellText(At(r, 5, row), &d.extra))
            return kErrDefBadRow;
        out->push_back(d);
    }
    return kErrOk;
}

// Writes a field guessed from a sample. The last three columns become NA, because a sample tells
// nothing about them.
ErrCode WriteRow(const RangeRecord& r, uint32_t row, const Definition& d) {
    if (row >= Rows(r)) return kErrNotIterable;
    CellStoreText(At(r, 0, row), d.name.c_str(), '\'');
    const std::string type = TypeNameOf(g_create.database, d.type);
    if (type.empty()) CellStoreSpecial(At(r, 1, row), 208);
    else CellStoreText(At(r, 1, row), type.c_str(), '\'');
    // An unknown width leaves the cell empty rather than showing 0. For types other than decimal,
    // FromDefinitionRange reads that blank back as 0.
    if (d.width) CellStoreNumberValue(At(r, 2, row), d.width);
    else CellErase(At(r, 2, row));
    for (uint32_t c = 3; c < kDefinitionColumns; ++c) CellStoreSpecial(At(r, c, row), 208);
    return kErrOk;
}

// The fields of an outside table from its database's catalogue.
ErrCode FromExternal(TableEntry* t, std::vector<Definition>* out) {
    DatabaseEntry* d = DatabaseOf(t);
    if (!d) return kErrConnNoDatabase;
    DbDriverObject* db = d->connection;
    // Driver calls are bracketed by enter and leave. From here to the leave the code must break
    // out of the loop rather than return, or the bracket and the cursor would stay open.
    DbDriverCallEnter(db);
    uint32_t cursor = 0;
    ErrCode rc = DbStatusToError(DbCatalogueOpen(db, &cursor), DriverOf(d), d);
    if (rc == kErrOk) {
        // The block points into the table entry's own strings, so the entry must stay unchanged
        // while the block is in use. A null owner means that none was given.
        DbNameBlock name{t->hasOwner ? t->owner.c_str() : nullptr, t->table.c_str(), nullptr};
        rc = DbStatusToError(DbCatalogueSelect(db, cursor, &name), DriverOf(d), d);
        while (rc == kErrOk) {
            const uint16_t st = DbCatalogueNext(db, cursor);
            // The end of the fields leaves rc at kErrOk, so a table with no more fields is a
            // success.
            if (st == kRawEnd) break;
            if (st) {
                rc = DbStatusToError(st, DriverOf(d), d);
                break;
            }
            // A column's text lasts only until the next column is read:
            // each is copied at once.
            DbCatalogueColumn c[6];
            std::string texts[6];
            bool has[6] = {};
            // Catalogue columns in the order used below: name, type code, width, decimals,
            // property10 and property9. The indexes into c, texts and has follow this order, not
            // the catalogue's numbers.
            const uint16_t columns[6] = {8, 4, 5, 11, 10, 9};
            for (int i = 0; i < 6; ++i) {
                DbCatalogueColumnRead(db, cursor, columns[i], &c[i]);
                // A negative indicator marks a column without a value, whose text pointer must not
                // be read.
                has[i] = c[i].indicator >= 0 && c[i].text;
                if (has[i]) texts[i] = c[i].text;
            }
            if (!has[0]) continue;
            Definition def;
            def.name = texts[0];
            def.type = static_cast<uint8_t>(c[1].word);
            def.width = c[2].word;
            def.decimals = def.type == kTypeDecimal ? c[3].word : 0;
            if (has[4]) def.property10 = texts[4];
            if (has[5]) def.property9 = texts[5];
            out->push_back(def);
        }
        DbCatalogueClose(db, cursor);
    }
    DbDriverCallLeave(db);
    return rc;
}

// A listed field as a row: name, type name (NA when the database has
// none), width (width and decimals for a decimal field), the two driver
// texts (NA when empty) and NA.
ErrCode WriteListedRow(DatabaseEntry* d, const RangeRecord& r, uint32_t row, const Definition& def) {
    // Running out of rows is reported here, one row at a time, so the rows above are already
    // written when the error comes back.
    if (row >= Rows(r)) return kErrNotIterable;
    CellStoreText(At(r, 0, row), def.name.c_str(), '\'');
    const std::string type = TypeNameOf(d, def.type);
    if (type.empty()) CellStoreSpecial(At(r, 1, row), 208);
    else CellStoreText(At(r, 1, row), type.c_str(), '\'');
    if (def.type == kTypeDecimal) {
        // Uses the same decimal character that WidthAndDecimals expects, so a listed field can be
        // read back as a definition: width 10 with 2 decimals becomes "10.2".
        const std::string w = std::to_string(def.width) + IntlBlockCur.decimal + std::to_string(def.decimals);
        CellStoreText(At(r, 2, row), w.c_str(), '\'');
    } else {
        CellStoreNumberValue(At(r, 2, row), def.width);
    }
    const std::string* texts[2] = {&def.property10, &def.property9};
    for (uint32_t i = 0; i < 2; ++i) {
        if (texts[i]->empty()) CellStoreSpecial(At(r, 3 + i, row), 208);
        else CellStoreText(At(r, 3 + i, row), texts[i]->c_str(), '\'');
    }
    CellStoreSpecial(At(r, 5, row), 208);
    return kErrOk;
}

}  // namespace

// Starts a creation for the database that is current now. Call it before TableDefinitionsRead and
// TableCreate, which refuse to run without a database. An output range set earlier remains in
// force.
ErrCode TableCreateState(const char* rangeName, const char* creationText) {
    TableCreateStateDrop();
    g_create.active = true;
    g_create.rangeName = rangeName ? rangeName : "";
    if (g_create.rangeName.size() > kRangeNameMax) g_create.rangeName.resize(kRangeNameMax);
    g_create.creationText = creationText ? creationText : "";
    if (g_create.creationText.size() > kCreationTextMax) g_create.creationText.resize(kCreationTextMax);
    g_create.database = g_connDatabase;
    const ConnState& s = Conn();
    g_create.driver = s.driver;
    g_create.databaseName = s.database;
    g_create.owner = s.owner;
    g_create.table = s.table;
    return kErrOk;
}

// Clears the pending creation by assigning a fresh state. The output range is saved first and put
// back, because it is a setting of its own that the next creation uses again.
void TableCreateStateDrop() {
    const RangeRecord output = g_create.output;
    const bool outputSet = g_create.outputSet;
    g_create = CreateState{};
    g_create.output = output;
    g_create.outputSet = outputSet;
}

void TableCreateOutputSet(const RangeRecord& r) {
    g_create.output = r;
    g_create.outputSet = true;
}

// Gathers definitions from an outside table when the node belongs to one, otherwise from the
// sample range. They go to the output range for editing, or to memory if none is set.
ErrCode TableDefinitionsRead(const RangeRecord& source, FarAddr sourceNode) {
    if (!g_create.database) return kErrDefNoDatabase;
    // Noted before the read, since TableCreate names this range in the recorded line.
    g_create.source = source;
    g_create.hasSource = true;
    std::vector<Definition> defs;
    TableEntry* external = sourceNode ? ConnTableOfNode(sourceNode) : nullptr;
    if (ErrCode rc = external ? FromExternal(external, &defs) : FromSample(source, &defs)) return rc;
    if (!g_create.outputSet || IsNoneCell(g_create.output)) {
        g_create.collected = defs;
        return kErrOk;
    }
    const RangeRecord& out = g_create.output;
    if (Columns(out) < kDefinitionColumns) return kErrNotIterable;
    for (uint32_t i = 0; i < defs.size(); ++i)
        if (ErrCode rc = external ? WriteListedRow(g_create.database, out, i, defs[i]) : WriteRow(out, i, defs[i]))
            return rc;
    return kErrOk;
}

// Creates the table from the output range or the collected fields, has the work committed, then
// opens the new table under the range name.
ErrCode TableCreate() {
    DatabaseEntry* d = g_create.database;
    if (!d || !d->used) return kErrDefNoDatabase;
    if ((DbInfoWord(d->info, kDbInfoCreateCaps) & kDbCanCreate) == 0) return kErrDefCannotCreate;
    // The created table's database becomes the current one, because the error translation and the
    // steps below work on these globals.
    g_connDatabase = d;
    g_connDriver = DriverOf(d);
    std::vector<Definition> defs;
    const RangeRecord& out = g_create.output;
    // An output range of six columns or more holds definitions. With a narrower one, or none, the
    // fields come from g_create.collected.
    const bool fromCell = !g_create.outputSet || Columns(out) < kDefinitionColumns;
    if (!fromCell) {
        if (ErrCode rc = FromDefinitionRange(out, &defs)) return rc;
    } else {
        // A narrow output must be a single cell: one cell means "use the collected fields", while
        // a block 3 columns wide is a bad setting.
        if (g_create.outputSet && out.start != out.end) return kErrDefBadSetting;
        defs = g_create.collected;
    }
    // These entries borrow the strings of defs, so defs must stay unchanged until the driver call
    // has returned.
    std::vector<DbFieldDefinition> array(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        array[i].name = defs[i].name.c_str();
        array[i].extra = defs[i].extra.c_str();
        array[i].property9 = defs[i].property9.c_str();
        array[i].property10 = defs[i].property10.c_str();
        array[i].width = defs[i].width;
        array[i].decimals = defs[i].decimals;
        array[i].type = defs[i].type;
    }
    // Every text goes to the driver as data; the creation text is the
    // table's description.
    DbNameBlock name{g_create.owner.empty() ? nullptr : g_create.owner.c_str(), g_create.table.c_str(), nullptr};
    DbDriverCallEnter(d->connection);
    uint16_t st = DbTableCreateCall(d->connection, &name, array.data(), static_cast<uint16_t>(array.size()),
                                    g_create.creationText.c_str());
    DbDriverCallLeave(d->connection);
    // A failed create passes through DbExtAfterChange too, with its error already translated.
    if (st) return DbExtAfterChange(DbStatusToError(st, g_connDriver, d), d);
    // The new table is the database's once its work is committed.
    if (ErrCode rc = DbExtAfterChange(kErrOk, d)) return rc;
    // Puts the saved names back into the connection state, which another connect may have changed
    // since, so that ExtTableOpen finds the new table.
    ExtNameSplit((g_create.driver + " " + g_create.databaseName + " " + g_create.table).c_str());
    ErrCode rc = ExtTableOpen(g_create.rangeName.c_str());
    if (rc == kErrOk && Conn().menuAction && fromCell) {
        // The line names no login: those places stay empty.
        auto host = [](const std::string& t, size_t max) {
            // The converted text may be longer than the source, so the buffer gets two bytes for
            // each one plus 2: 30 bytes get 62. The unused tail is cut off after the conversion.
            std::string out(2 * t.size() + 2, '\0');
            TmbcsToHost(t.c_str(), out.data(), static_cast<uint16_t>(out.size()));
            out.resize(std::strlen(out.c_str()));
            // The limit applies to the converted bytes, so it has to come after the conversion.
            if (out.size() > max) out.resize(max);
            return out;
        };
        // Stays an empty text when no definitions were read, which leaves the last argument of the
        // line blank.
        char range[210] = {};
        if (g_create.hasSource)
            RangeFormatText(g_create.source, kAddrNone, -1, range, sizeof range, kFmtSheet);
        // A menu's connect records itself even while the macro it runs
        // as plays.
        const auto running = g_macroState.running;
        g_macroState.running = false;
        // The strings from host() live until this call returns, so their pointers hold for its
        // whole length. The range is the one argument without quotes.
        MacroRecordLine("{%m \"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";%s}", 0, 3868,
                        host(g_create.driver, 80).c_str(), "", "", host(g_create.databaseName, 248).c_str(), "", "",
                        host(g_create.owner, 30).c_str(), host(g_create.table, 30).c_str(),
                        host(g_create.rangeName, 208).c_str(), host(g_create.creationText, 511).c_str(), range);
        // Put back as it was, so a macro that was playing goes on.
        g_macroState.running = running;
        // One menu action records one line; the flag and the pending creation both end here.
        Conn().menuAction = false;
        TableCreateStateDrop();
    }
    return rc;
}

// Drops the table or view named in the connection state. The catalogue is asked first which of the
// two it is, because they need different driver calls and different capabilities.
ErrCode TableDrop() {
    if (!g_connDatabase) return kErrConnNoDatabase;
    const ConnState& s = Conn();
    DatabaseEntry* d = g_connDatabase;
    DbDriverObject* db = d->connection;
    DbNameBlock name{s.owner.empty() ? nullptr : s.owner.c_str(), s.table.c_str(), nullptr};
    DbDriverCallEnter(db);
    uint32_t cursor = 0;
    uint16_t st = DbCatalogueOpen(db, &cursor);
    DbCatalogueColumn kind;
    if (st == 0) {
        st = DbCatalogueSelect(db, cursor, &name);
        if (st == 0) DbCatalogueColumnRead(db, cursor, 12, &kind);
        // The cursor is closed before the drop, and also when the lookup failed.
        DbCatalogueClose(db, cursor);
    }
    ErrCode rc = st ? DbStatusToError(st, g_connDriver, d) : kErrOk;
    if (rc == kErrOk) {
        const uint16_t caps = DbInfoWord(d->info, kDbInfoCreateCaps);
        // Kind and capability must both fit: a view in a database that can drop tables but not
        // views gives kErrDbCannotDelete.
        if (kind.word == 1 && (caps & kDbCanDropTable)) st = DbTableDropTable(db, &name);
        else if (kind.word == 2 && (caps & kDbCanDropView)) st = DbTableDropView(db, &name);
        else rc = kErrDbCannotDelete;
        if (rc == kErrOk && st) rc = DbStatusToError(st, g_connDriver, d);
    }
    DbDriverCallLeave(db);
    // On a failure the range names stay, since the table they stand for is still there.
    if (rc) return rc;
    // Every range name that stood for the dropped table goes with it.
    std::vector<FarAddr> nodes;
    // The nodes are gathered first and released afterwards, so that a release cannot disturb this
    // loop over the children. Several range names may stand for the same table.
    for (auto& c : d->children) {
        auto* t = static_cast<TableEntry*>(c.get());
        if (t->used && strcasecmp(t->table.c_str(), s.table.c_str()) == 0) nodes.push_back(t->node);
    }
    for (FarAddr n : nodes) ExtTableRelease(n);
    return kErrOk;
}

// Lists the current database's tables, one to a row in three columns, followed by a blank row
// where the range has room.
ErrCode DatabaseTablesToRange(const RangeRecord& r) {
    if (Columns(r) < 3) return kErrNotIterable;
    if (!g_connDatabase) return kErrConnNoDatabase;
    DbDriverObject* db = g_connDatabase->connection;
    DbDriverCallEnter(db);
    uint32_t cursor = 0;
    ErrCode rc = DbStatusToError(DbCatalogueOpen(db, &cursor), g_connDriver, g_connDatabase);
    uint32_t row = 0;
    if (rc == kErrOk) {
        for (;; ++row) {
            // With no name given, each call moves on to the next table.
            uint16_t st = DbCatalogueSelect(db, cursor, nullptr);
            if (st == kRawEnd) break;
            if (st) {
                rc = DbStatusToError(st, g_connDriver, g_connDatabase);
                break;
            }
            // Tested after the end of the list, so a list that fills the range exactly succeeds: 5
            // tables fit in 5 rows, and a sixth fails with 5 rows already written.
            if (row >= Rows(r)) {
                rc = kErrNotIterable;
                break;
            }
            DbCatalogueColumn cols[3];
            const uint16_t numbers[3] = {1, 7, 2};
            for (int i = 0; i < 3; ++i) {
                DbCatalogueColumnRead(db, cursor, numbers[i], &cols[i]);
                const CellAddr a = At(r, static_cast<uint32_t>(i), row);
                if (cols[i].indicator >= 0 && cols[i].text && *cols[i].text) CellStoreText(a, cols[i].text, '\'');
                else CellStoreSpecial(a, 208);
            }
        }
        DbCatalogueClose(db, cursor);
    }
    DbDriverCallLeave(db);
    // Clears just the row after the last table, as an end mark; rows further down keep their
    // contents.
    if (rc == kErrOk && row < Rows(r))
        for (uint32_t c = 0; c < 3; ++c) CellErase(At(r, c, row));
    return rc;
}

// Lists the current outside table's fields in the layout that FromDefinitionRange reads, and makes
// that table's database and driver the current ones.
ErrCode TableFieldsToRange(const RangeRecord& r) {
    if (Columns(r) < kDefinitionColumns) return kErrNotIterable;
    TableEntry* t = ConnTableOfNode(Conn().currentTable);
    if (!t) return kErrConnNotExternal;
    DatabaseEntry* d = DatabaseOf(t);
    g_connDatabase = d;
    g_connDriver = DriverOf(d);
    std::vector<Definition> defs;
    if (ErrCode rc = FromExternal(t, &defs)) return rc;
    uint32_t row = 0;
    for (; row < defs.size(); ++row)
        if (ErrCode rc = WriteListedRow(d, r, row, defs[row])) return rc;
    // As in the table list, one blank row closes the listing if there is room.
    if (row < Rows(r))
        for (uint32_t c = 0; c < kDefinitionColumns; ++c) CellErase(At(r, c, row));
    return kErrOk;
}

// Sends a command text to the current database, with null sent as an empty text. Since a command
// may change data, success and failure alike go through DbExtAfterChange, whose result is the
// answer.
ErrCode DatabaseCommandSend(const char* text) {
    if (!g_connDatabase) return kErrConnNoDatabase;
    DbDriverObject* db = g_connDatabase->connection;
    DbDriverCallEnter(db);
    uint16_t st = DbCommandSend(db, text ? text : "");
    DbDriverCallLeave(db);
    return DbExtAfterChange(st ? DbStatusToError(st, g_connDriver, g_connDatabase) : kErrOk, g_connDatabase);
}

// Refuses a node that belongs to an outside table; other nodes pass.
ErrCode TableReferenceCheck(FarAddr node) { return ConnTableOfNode(node) ? kErrDefExternalSource : kErrOk; }
