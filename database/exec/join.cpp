// Queries over several tables: filtering each table, joining pairs by
// their equalities or as products, and the final filter.
#include "database/exec/join.h"

#include <algorithm>
#include <unordered_map>

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"

namespace {

// The outer records a product holds in memory against one pass of the
// inner input.
constexpr size_t kOuterRun = 256;

// One of the criteria's top-level conjuncts.
struct Conjunct {
    const CriteriaNode* node = nullptr;
    // The distinct tables whose fields the condition reads, in the order first met. Empty for a
    // condition without fields, which waits for the final filter.
    std::vector<TableObject*> tables;
    // An equality of two fields of different tables: the two field ids.
    bool equality = false;
    uint32_t left = 0, right = 0;
    // Set once a stage has taken the condition over, so that later stages and the final filter
    // leave it out.
    bool applied = false;
};

// An intermediate table: which input tables it holds and where their
// fields lie in its records.
struct Stage {
    DbTempTable* table = nullptr;
    std::vector<TableObject*> covers;
    std::vector<const FieldEntry*> order;  // position -> input field
    // Keyed by the input tables' ids even after several joins, so criteria code needs no rewriting
    // as its fields move from stage to stage.
    std::unordered_map<uint32_t, uint16_t> at;  // input field id -> position
    Cursor* cursor = nullptr;  // reads the table's fields in order
};

struct Join {
    DbPool* pool;
    DbCleanupList* cleanup;
    std::vector<TableObject*> tables;
    // Holds the input tables' fields only; the fields of the temporary tables are reached by
    // position.
    std::unordered_map<uint32_t, FieldEntry*> byId;
    std::vector<Conjunct> conjuncts;
    // Each leaf is decoded on its first test and found here for the records after it.
    std::unordered_map<const CriteriaNode*, DbCondition> decoded;
};

// Splits at the AND nodes from the top down and stops at any other kind: a AND (b OR c) AND d
// gives three conjuncts, with the OR kept whole. A null tree gives none.
void Conjuncts(const CriteriaNode* n, std::vector<Conjunct>* out) {
    if (!n) return;
    if (n->kind == kNodeAnd) {
        Conjuncts(n->left, out);
        Conjuncts(n->right, out);
        return;
    }
    Conjunct c;
    c.node = n;
    out->push_back(c);
}

bool IsLeaf(uint8_t kind) { return (kind & kNodeLeaf) != 0; }

// The field ids a subtree's leaves read; false for a tree deeper than a
// criteria program may be (the walks over it recurse).
bool FieldIds(const CriteriaNode* n, std::vector<uint32_t>* ids, size_t depth = 0) {
    if (!n) return true;
    if (depth > kCriteriaStepsMax) return false;
    if (!IsLeaf(n->kind)) return FieldIds(n->left, ids, depth + 1) && FieldIds(n->right, ids, depth + 1);
    std::vector<DbCodeToken> tokens;
    // A leaf whose code does not split into tokens adds no ids; false is kept for a tree that is
    // too deep.
    if (!DbCodeTokens(n->code.data(), n->code.size(), &tokens)) return true;
    for (const DbCodeToken& t : tokens)
        if (n->code[t.at] == kOpDbField) ids->push_back(CodeGetU32(&n->code[t.at + 1]));
    return true;
}

// Finds the tables a condition reads and whether it can serve as a join key. It answers false only
// for a tree too deep to walk, which DbJoinPlan reports as kErrDbCriteriaTooBig.
bool Classify(Join* j, Conjunct* c) {
    std::vector<uint32_t> ids;
    if (!FieldIds(c->node, &ids)) return false;
    for (uint32_t id : ids) {
        auto it = j->byId.find(id);
        if (it == j->byId.end()) continue;
        TableObject* t = it->second->table;
        if (std::find(c->tables.begin(), c->tables.end(), t) == c->tables.end()) c->tables.push_back(t);
    }
    // A negated leaf stops here too: its equality must not become a join key, because it asks for
    // the records that differ.
    if ((c->node->kind != kNodeLeaf && c->node->kind != kNodeJoin) || c->tables.size() != 2) return true;
    // field = field, whatever parentheses and unary plus stand around it.
    std::vector<DbCodeToken> tokens;
    const auto& code = c->node->code;
    if (!DbCodeTokens(code.data(), code.size(), &tokens)) return true;
    std::vector<size_t> kept;
    for (const DbCodeToken& t : tokens)
        if (code[t.at] != kOpParen && code[t.at] != kOpUPlus) kept.push_back(t.at);
    // The operands stand before their operator, so (x) = +y comes down to field, field, equals
    // once the parentheses and the plus are dropped.
    if (kept.size() != 3 || code[kept[0]] != kOpDbField || code[kept[1]] != kOpDbField || code[kept[2]] != kOpEq)
        return true;
    c->left = CodeGetU32(&code[kept[0] + 1]);
    c->right = CodeGetU32(&code[kept[1] + 1]);
    // The counts are tested first because operator[] would add a null entry for an unknown id.
    c->equality = j->byId.count(c->left) && j->byId.count(c->right) &&
                  j->byId[c->left]->table != j->byId[c->right]->table;
    return true;
}

// An empty table list is covered by any set, which is why Testable asks about it separately.
bool Covers(const std::vector<TableObject*>& set, const std::vector<TableObject*>& tables) {
    for (TableObject* t : tables)
        if (std::find(set.begin(), set.end(), t) == set.end()) return false;
    return true;
}

// ---- evaluating conditions over a stage's records ----

bool LeafTrue(Join* j, const CriteriaNode* n, const std::vector<DbFieldValue>& record,
              const std::unordered_map<uint32_t, uint16_t>& at) {
    // Tests one leaf on a record held in memory. A simple condition compares the value directly;
    // any other runs through the formula evaluator on a copy of its code.
    auto d = j->decoded.find(n);
    if (d == j->decoded.end()) d = j->decoded.emplace(n, DbConditionDecode(n->code.data(), n->code.size())).first;
    const DbCondition& cond = d->second;
    if (cond.simple) {
        auto p = at.find(cond.fieldId);
        // A field the record does not hold makes the leaf false.
        if (p == at.end()) return false;
        return DbConditionTest(cond, record[p->second]);
    }
    // A formula reads each field from the cell its value came from.
    std::vector<uint8_t> work = n->code;
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(work.data(), work.size(), &tokens)) return false;
    for (const DbCodeToken& t : tokens) {
        if (work[t.at] != kOpDbField) continue;
        auto p = at.find(CodeGetU32(&work[t.at + 1]));
        if (p == at.end()) return false;
        const CellAddr a = record[p->second].source;
        // Without a source cell there is nothing for the evaluator to read, so the leaf is false.
        if (a == kAddrNone) return false;
        // The cell address takes the four bytes of the field id. The code keeps its length, and
        // the token offsets gathered before the loop stay right.
        work[t.at] = kOpCell;
        CodePutU32(&work[t.at + 1], a);
    }
    FormulaEval(work.data(), work.size());
    const uint8_t tag = ValTopTag();
    // A number other than 0 is a match, and so is NA. Tag and number must be read before the drop
    // below takes the result off the value stack.
    const bool yes = tag == kTagNa || ((tag & kTagNumber) && ValNumberAt(0) != 0);
    ValDrop();
    return yes;
}

bool NodeTrue(Join* j, const CriteriaNode* n, const std::vector<DbFieldValue>& record,
              const std::unordered_map<uint32_t, uint16_t>& at) {
    // A missing branch sets no condition, so an AND with one side holds on that side alone.
    if (!n) return true;
    if (IsLeaf(n->kind)) {
        const bool yes = LeafTrue(j, n, record, at);
        return n->kind == kNodeNegated ? !yes : yes;
    }
    switch (n->kind) {
        case kNodeAnd: return NodeTrue(j, n->left, record, at) && NodeTrue(j, n->right, record, at);
        case kNodeOr: return NodeTrue(j, n->left, record, at) || NodeTrue(j, n->right, record, at);
        // The one operand may hang on either side.
        case kNodeNot: return !NodeTrue(j, n->left ? n->left : n->right, record, at);
        default: return true;
    }
}

// ---- stages ----

// A stage over these input fields, with a cursor writing its records.
ErrCode StageNew(Join* j, const std::vector<const FieldEntry*>& fields, Stage* s) {
    // Two lists are needed: this one names the input fields and gives the temporary table its
    // shape, while the one below is bound to the new table's own fields for the cursor. Both
    // follow the order of fields, so position i means the same in each.
    std::vector<DbFieldValue> layout(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        layout[i].field = const_cast<FieldEntry*>(fields[i]);
        layout[i].flags = kFieldOutput;
    }
    s->table = DbTempTableNew(layout, j->cleanup);
    s->order = fields;
    s->at.clear();
    for (size_t i = 0; i < fields.size(); ++i) s->at[fields[i]->id] = static_cast<uint16_t>(i);
    std::vector<DbFieldValue> values(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        values[i].field = s->table->fields[i].get();
        values[i].flags = kFieldOutput;
    }
    ErrCode rc = DbTempCursorOpen(j->pool, s->table, values, nullptr, &s->cursor);
    if (rc != kErrOk) return rc;
    // Leaves the cursor in a pass, ready for the caller's appends.
    return s->cursor->methods->begin(s->cursor);
}

// Ends a stage's writing and rewinds it for reading.
ErrCode StageRewind(Stage* s) { return s->cursor->methods->seek(s->cursor, 0); }

// Leaves the target's field and flags alone, since they bind it to its own table. The source cell
// goes along, so a formula condition can still be evaluated after several joins.
void CopyValue(const DbFieldValue& from, DbFieldValue* to) {
    to->kind = from.kind;
    to->number = from.number;
    to->text = from.text;
    to->format = from.format;
    to->source = from.source;
}

// One input table through its own conditions into a stage holding the
// fields the query needs of it.
ErrCode StageOfTable(Join* j, TableObject* t, const std::vector<DbFieldValue>& values, Stage* s) {
    std::vector<const FieldEntry*> fields;
    // Takes fields of this table only, and each one once, so callers can offer any field.
    auto need = [&](const FieldEntry* f) {
        if (f && f->table == t && std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
    };
    for (const DbFieldValue& v : values) need(v.field);
    CriteriaNode* own = nullptr;
    // Conditions on this table alone go to the input cursor and drop records before any join. For
    // the others, the fields they read are kept in the stage, because they are tested later from
    // its records.
    for (Conjunct& c : j->conjuncts) {
        if (c.tables.size() == 1 && c.tables.front() == t) {
            own = DbCriteriaJoin(j->pool, own, const_cast<CriteriaNode*>(c.node), kNodeAnd);
            c.applied = true;
            continue;
        }
        std::vector<uint32_t> ids;
        // The answer can be ignored: Classify has already walked the same tree and refused one
        // that is too deep.
        FieldIds(c.node, &ids);
        for (uint32_t id : ids)
            if (j->byId.count(id)) need(j->byId[id]);
    }
    if (fields.empty()) {
        // A table read only to be combined still gives its records.
        std::string name;
        FieldEntry* f = nullptr;
        // The table's first field stands in. Three records of this table against four of another
        // must still make twelve, though nothing reads a value from here.
        if (t->cls->fieldName(t, 0, &name) != kErrOk || FieldFind(name.c_str(), {t}, &f) != kErrOk)
            return kErrDbFieldNotFound;
        fields.push_back(f);
    }
    ErrCode rc = StageNew(j, fields, s);
    if (rc != kErrOk) return rc;
    s->covers = {t};
    // Built in the order of fields, like the stage, so that value i of the input goes to value i
    // of the stage.
    std::vector<DbFieldValue> read(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        read[i].field = const_cast<FieldEntry*>(fields[i]);
        read[i].flags = kFieldOutput;
    }
    Cursor* c = nullptr;
    if ((rc = CursorOpen(j->pool, {t}, read, own, &c)) != kErrOk) return rc;
    if ((rc = t->cls->open(c)) == kErrOk) rc = c->methods->begin(c);
    while (rc == kErrOk && (rc = c->methods->nextMatch(c)) == kErrOk) {
        for (size_t i = 0; i < fields.size(); ++i) CopyValue(c->values[i], &s->cursor->values[i]);
        rc = s->cursor->methods->append(s->cursor);
    }
    // Runs before the result is looked at, so the input cursor is closed after a failure as well
    // as at the end of the table.
    if (c->inPass) c->methods->end(c);
    c->methods->destroy(c);
    // Running out of records is the normal end of the loop; any other code, one from append
    // included, is a failure.
    if (rc != kErrDbNoRecord) return rc;
    return StageRewind(s);
}

// The stage two stages make together, and the map of its fields.
ErrCode StageJoined(Join* j, const Stage& a, const Stage& b, Stage* out, std::vector<DbFieldMapEntry>* map) {
    // The fields of a come first, then those of b. With two in a and three in b, position 2 of the
    // result maps to {1, 0}. Source 0 is the cursor handed to the join as first, so a and b must
    // be passed in that same order.
    std::vector<const FieldEntry*> fields = a.order;
    fields.insert(fields.end(), b.order.begin(), b.order.end());
    map->clear();
    for (size_t i = 0; i < a.order.size(); ++i) map->push_back({0, static_cast<uint16_t>(i)});
    for (size_t i = 0; i < b.order.size(); ++i) map->push_back({1, static_cast<uint16_t>(i)});
    ErrCode rc = StageNew(j, fields, out);
    out->covers = a.covers;
    out->covers.insert(out->covers.end(), b.covers.begin(), b.covers.end());
    return rc;
}

ErrCode SortStage(Stage* s, const std::vector<uint16_t>& positions) {
    // Replaces the keys of an earlier join. The position lists of the two sides run in parallel,
    // so that the merge compares like with like.
    s->table->keys.clear();
    for (uint16_t p : positions) s->table->keys.push_back({p, false});
    return DbTempSort(s->cursor);
}

// The conditions a new stage can test now, marked applied.
std::vector<const CriteriaNode*> Testable(Join* j, const std::vector<TableObject*>& covers) {
    std::vector<const CriteriaNode*> nodes;
    for (Conjunct& c : j->conjuncts) {
        // A condition without fields is left for the final filter, and one whose tables are not
        // all present waits for a later stage.
        if (c.applied || c.tables.empty() || !Covers(covers, c.tables)) continue;
        nodes.push_back(c.node);
        c.applied = true;
    }
    return nodes;
}

// Joins two stages into a new one: a merge when the sorted keys are distinct on one side,
// otherwise a product with a filter. Conditions that become testable here are applied on the way,
// and the result is rewound for the next join.
ErrCode Combine(Join* j, Stage* a, Stage* b, Stage* out) {
    // Equalities between the two: the merge's keys.
    std::vector<std::pair<uint16_t, uint16_t>> keys;
    for (Conjunct& c : j->conjuncts) {
        if (c.applied || !c.equality) continue;
        // The equality may be written either way round; the pair always holds the position in a
        // first.
        if (a->at.count(c.left) && b->at.count(c.right)) keys.push_back({a->at[c.left], b->at[c.right]});
        else if (a->at.count(c.right) && b->at.count(c.left)) keys.push_back({a->at[c.right], b->at[c.left]});
        else continue;
        // Marked before Testable runs, so that a merge does not test its own keys a second time.
        c.applied = true;
    }
    std::vector<DbFieldMapEntry> map;
    ErrCode rc = kErrOk;
    if (!keys.empty()) {
        std::vector<uint16_t> ka, kb;
        for (auto& k : keys) {
            ka.push_back(k.first);
            kb.push_back(k.second);
        }
        // Both sorts must come before distinctKeys is read below, as the choice of join rests on
        // these keys.
        if ((rc = SortStage(a, ka)) != kErrOk || (rc = SortStage(b, kb)) != kErrOk) return rc;
        // The side of distinct keys goes first, so that each record of the
        // other meets its one partner.
        if (!a->table->file->distinctKeys && b->table->file->distinctKeys) {
            std::swap(a, b);
            // The pairs turn round with the stages. The swapped pointers are this function's own
            // copies, so the caller's stages keep their places.
            for (auto& k : keys) std::swap(k.first, k.second);
        }
    }
    // Comes after the swap, because the map and the field order depend on which stage is first.
    if ((rc = StageJoined(j, *a, *b, out, &map)) != kErrOk) return rc;
    std::vector<const CriteriaNode*> tests = Testable(j, out->covers);
    const bool merge = !keys.empty() && a->table->file->distinctKeys;
    // With key 5 twice on each side four records are due, but the merge would give two, as it
    // moves on only the second side at a match. The equalities were marked applied above, so they
    // are put back among the tests by hand.
    if (!keys.empty() && !merge) {
        // Duplicates on both sides: the equalities filter the product.
        for (Conjunct& c : j->conjuncts)
            if (c.equality && c.applied && Covers(out->covers, c.tables) &&
                std::find(tests.begin(), tests.end(), c.node) == tests.end())
                tests.push_back(c.node);
    }
    // Looks fields up through the new stage's map, so it fits only records laid out by
    // StageJoined.
    auto keep = [&](const std::vector<DbFieldValue>& record) {
        for (const CriteriaNode* n : tests)
            if (!NodeTrue(j, n, record, out->at)) return false;
        return true;
    };
    if (merge) rc = DbMergeJoin(a->cursor, b->cursor, out->cursor, map, keys, keep);
    else rc = DbJoinTwo(a->cursor, b->cursor, out->cursor, map, keep);
    if (rc != kErrOk) return rc;
    return StageRewind(out);
}

// The combined record of a and b through the map, appended when kept.
ErrCode Append(Cursor* result, const std::vector<DbFieldMapEntry>& map, const std::vector<DbFieldValue>& a,
               const std::vector<DbFieldValue>& b, const DbJoinFilter& keep) {
    for (size_t i = 0; i < map.size(); ++i)
        CopyValue((map[i].source == 0 ? a : b)[map[i].position], &result->values[i]);
    // The record was built in the result cursor's own values. A rejected one is simply not
    // appended, and the next call overwrites it.
    if (keep && !keep(result->values)) return kErrOk;
    return result->methods->append(result);
}

}  // namespace

ErrCode DbMergeJoin(Cursor* first, Cursor* second, Cursor* result, const std::vector<DbFieldMapEntry>& map,
                    const std::vector<std::pair<uint16_t, uint16_t>>& keys, const DbJoinFilter& keep) {
    // Both inputs must be sorted by the keys and rewound, and the first must have no key twice.
    // First keys 1, 3 against second keys 1, 1, 2, 3 give three records: both 1s meet the same
    // first record, 2 is passed over, and 3 meets 3.
    ErrCode ra = first->methods->nextMatch(first);
    ErrCode rb = second->methods->nextMatch(second);
    ErrCode rc = kErrOk;
    while (ra == kErrOk && rb == kErrOk) {
        int c = 0;
        // The first key that differs decides, as in the sort.
        for (const auto& [pa, pb] : keys)
            if ((c = DbValueOrder(first->values[pa], second->values[pb])) != 0) break;
        if (c < 0) {
            ra = first->methods->nextMatch(first);
        } else if (c > 0) {
            rb = second->methods->nextMatch(second);
        } else {
            if ((rc = Append(result, map, first->values, second->values, keep)) != kErrOk) return rc;
            // Only the second side moves on, since its next record may carry the same key and need
            // the same partner.
            rb = second->methods->nextMatch(second);
        }
    }
    // Either side running out ends the join, as nothing left on the other can match; only other
    // codes are failures.
    if (ra != kErrOk && ra != kErrDbNoRecord) return ra;
    if (rb != kErrOk && rb != kErrDbNoRecord) return rb;
    return kErrOk;
}

ErrCode DbJoinTwo(Cursor* first, Cursor* second, Cursor* result, const std::vector<DbFieldMapEntry>& map,
                  const DbJoinFilter& keep) {
    ErrCode rc = kErrOk;
    for (;;) {
        // A run of outer records, copied: the inner pass reads other blocks.
        std::vector<std::vector<DbFieldValue>> run;
        // 600 outer records make runs of 256, 256 and 88, so the inner input is read three times
        // instead of 600.
        while (run.size() < kOuterRun && (rc = first->methods->nextMatch(first)) == kErrOk) {
            run.emplace_back();
            // The cursor reuses its values for the next record, so each one held in the run needs
            // its own copy.
            DbFieldListCopy(first->values, &run.back());
        }
        if (rc != kErrOk && rc != kErrDbNoRecord) return rc;
        // A full run ends with kErrOk, so the end shows only when a read finds no record.
        const bool last = rc == kErrDbNoRecord;
        // With exactly 512 outer records the third run is empty, and a pass of the inner input
        // would yield nothing.
        if (!run.empty()) {
            // The run before left the inner input at its end.
            if ((rc = second->methods->seek(second, 0)) != kErrOk) return rc;
            while ((rc = second->methods->nextMatch(second)) == kErrOk)
                for (const auto& outer : run)
                    if ((rc = Append(result, map, outer, second->values, keep)) != kErrOk) return rc;
            if (rc != kErrDbNoRecord) return rc;
        }
        if (last) return kErrOk;
    }
}

ErrCode DbJoinPlan(DbPool* pool, DbCleanupList* cleanup, const std::vector<TableObject*>& tables,
                   const std::vector<DbFieldValue>& values, CriteriaNode* criteria, Cursor** out) {
    // Runs the whole query: classify the conjuncts, filter each table into a stage, join stages
    // two at a time until one is left, then write the caller's fields to a final table. The
    // temporary tables are made with the caller's cleanup list, which therefore has to outlive the
    // cursor returned.
    Join j{pool, cleanup, tables, {}, {}, {}};
    for (TableObject* t : tables)
        for (auto& f : t->fields) j.byId[f->id] = f.get();
    Conjuncts(criteria, &j.conjuncts);
    // Must be done for all conjuncts before the first stage is built, because StageOfTable goes by
    // their table lists.
    for (Conjunct& c : j.conjuncts)
        if (!Classify(&j, &c)) return kErrDbCriteriaTooBig;

    std::vector<std::unique_ptr<Stage>> stages;
    for (TableObject* t : tables) {
        stages.push_back(std::make_unique<Stage>());
        ErrCode rc = StageOfTable(&j, t, values, stages.back().get());
        if (rc != kErrOk) return rc;
    }
    // Each round puts one stage in the place of two, so four tables take three rounds. A single
    // table skips the loop.
    while (stages.size() > 1) {
        // The pair of the first equality between two stages, else of the
        // first condition over two stages, else the first two stages.
        size_t x = 0, y = 1;
        bool found = false;
        // The first pass looks at equalities alone, since they may allow a merge; the second takes
        // any open condition over several tables.
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (const Conjunct& c : j.conjuncts) {
                if (c.applied || c.tables.size() < 2 || (pass == 0 && !c.equality)) continue;
                auto stageOf = [&](TableObject* t) {
                    for (size_t i = 0; i < stages.size(); ++i)
                        if (std::find(stages[i]->covers.begin(), stages[i]->covers.end(), t) != stages[i]->covers.end())
                            return i;
                    return size_t{0};
                };
                size_t a = stageOf(c.tables[0]);
                for (size_t k = 1; k < c.tables.size() && !found; ++k) {
                    size_t b = stageOf(c.tables[k]);
                    // A condition may have some of its tables in one stage already; the first
                    // table found in another stage gives the pair.
                    if (b != a) {
                        // The smaller index goes in x, which the erasing below relies on.
                        x = std::min(a, b);
                        y = std::max(a, b);
                        found = true;
                    }
                }
                if (found) break;
            }
        }
        auto joined = std::make_unique<Stage>();
        ErrCode rc = Combine(&j, stages[x].get(), stages[y].get(), joined.get());
        if (rc != kErrOk) return rc;
        // The later stage goes first: with x = 1 and y = 3, erasing 1 first would move the other
        // to 2. Neither may go before Combine is done, as it reads from both.
        stages.erase(stages.begin() + static_cast<long>(y));
        stages.erase(stages.begin() + static_cast<long>(x));
        stages.insert(stages.begin() + static_cast<long>(x), std::move(joined));
    }

    // The final table: the caller's values, in order, and the conditions
    // that read no table's field.
    Stage& last = *stages.front();
    // Conditions over one table or several were applied on the way, which leaves those without
    // fields, such as a constant or a formula on a fixed cell.
    std::vector<const CriteriaNode*> rest;
    for (Conjunct& c : j.conjuncts)
        if (!c.applied) rest.push_back(c.node);
    std::vector<DbFieldValue> layout = values;
    DbTempTable* final = DbTempTableNew(layout, cleanup);
    std::vector<DbFieldValue> rebound = values;
    std::vector<uint16_t> from(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Checked before the lookup below, where operator[] would quietly give position 0 for an
        // unknown field.
        if (!values[i].field || !last.at.count(values[i].field->id)) return kErrDbFieldNotFound;
        from[i] = last.at[values[i].field->id];
        // The values keep the caller's flags and order, but now point at the final table's fields.
        rebound[i].field = final->fields[i].get();
    }
    Cursor* c = nullptr;
    ErrCode rc = DbTempCursorOpen(pool, final, rebound, nullptr, &c);
    if (rc == kErrOk) rc = c->methods->begin(c);
    while (rc == kErrOk && (rc = last.cursor->methods->nextMatch(last.cursor)) == kErrOk) {
        bool yes = true;
        for (const CriteriaNode* n : rest) yes = yes && NodeTrue(&j, n, last.cursor->values, last.at);
        if (!yes) continue;
        for (size_t i = 0; i < values.size(); ++i) CopyValue(last.cursor->values[from[i]], &c->values[i]);
        rc = c->methods->append(c);
    }
    // Reaching the end of the last stage is the success case here.
    if (rc != kErrDbNoRecord) return rc;
    // Rewound so that the caller's first nextMatch gives the first record. The cursor is handed
    // over only after this succeeds; on a failure the caller's pointer is left as it was.
    if ((rc = c->methods->seek(c, 0)) != kErrOk) return rc;
    *out = c;
    return kErrOk;
}
