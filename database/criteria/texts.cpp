// Criteria texts between the criteria library, the query library and the
// texts a user reads.
#include "database/criteria/texts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/criteria/critlib.h"
#include "database/criteria/querylink.h"
#include "platform/gdi/gdi.h"

namespace {

// Too long keeps a code of its own because CriteriaResetTexts and CriteriaText let that error pass
// while they walk the nodes; other failures stop them.
ErrCode LibraryError(uint16_t status) {
    switch (status) {
        case kCritOk: return kErrOk;
        case kCritTooLong: return kErrDbCriteriaTooBig;
        case kCritNoMemory: return kErrDbWorkBuffer;
        default: return kErrDbCriteria;
    }
}

// The whole text must be consumed by strtod: "12" and "1e3" are numbers, "12a" and the empty text
// are not.
bool ReadsAsNumber(const char* s) {
    if (!*s) return false;
    char* end = nullptr;
    std::strtod(s, &end);
    return end && *end == '\0';
}

// One node's operands as the library holds them.
struct NodeTexts {
    char field[kCriteriaFieldText] = {};
    char op[4] = {};
    char value[kCriteriaExpressionOperand] = {};
    CritCondition record;
};

// Fills both the text buffers and the record; the sizes passed are the limits, so a longer operand
// comes back as an error through LibraryError.
ErrCode Read(const CritLib* lib, CritNode* node, NodeTexts* t) {
    uint16_t rc = lib->nodeRead(node, t->field, sizeof t->field, t->op, t->value, sizeof t->value, &t->record,
                                kCritConditionSize);
    return LibraryError(rc);
}

// Takes the buffers as the truth: pointers and lengths in the record are set again from them, so a
// caller edits only the texts and the kinds. The record then points into t, which therefore has to
// stay alive through the nodeRewrite call.
ErrCode Rewrite(const CritLib* lib, CritNode* node, NodeTexts* t) {
    t->record.left = t->field;
    t->record.leftLength = static_cast<uint16_t>(std::strlen(t->field));
    std::memcpy(t->record.op, t->op, sizeof t->op);
    t->record.right = t->value;
    t->record.rightLength = static_cast<uint16_t>(std::strlen(t->value));
    return LibraryError(lib->nodeRewrite(node, t->field, t->op, t->value, &t->record, kCritConditionSize));
}

// Every node of an object, in order; stops at the first error.
template <typename F>
ErrCode EachNode(const CritLib* lib, CritObject* object, F each) {
    // A null node asks for the first one. Afterwards the current node is the cursor for finding
    // the next, so a callback may rewrite its node but must not delete it.
    CritNode* node = nullptr;
    for (;;) {
        CritNode* next = nullptr;
        ErrCode rc = LibraryError(lib->nextNode(object, node, &next));
        if (rc != kErrOk || !next) return rc;
        node = next;
        rc = each(node);
        if (rc != kErrOk) return rc;
    }
}

// A value in double quotes, each quote inside doubled, into a buffer of
// `size` bytes with its terminator; false when it does not fit, and then
// nothing is written.
bool Quote(const char* value, char* out, size_t size) {
    // The text is built in full before its length is tested. For example a"b becomes "a""b", which
    // is 6 characters and needs 7 bytes.
    std::string q = "\"";
    for (const char* p = value; *p; ++p) {
        if (*p == '"') q += '"';
        q += *p;
    }
    q += '"';
    if (q.size() + 1 > size) return false;
    std::memcpy(out, q.c_str(), q.size() + 1);
    return true;
}

// Converts both operands, the value and the field side, when they are non-empty expressions; all
// other kinds stay as they are. The node is rewritten once at the end, and only if something
// changed, so an error in either conversion leaves the node as it was.
ErrCode ValueToText(const CritLib* lib, CritNode* node) {
    NodeTexts t;
    ErrCode rc = Read(lib, node, &t);
    if (rc != kErrOk) return rc;
    bool changed = false;
    if (t.record.rightKind == kCritExpression && t.value[0]) {
        char text[kCriteriaTextOperand - 1] = {};  // at most 511 characters
        rc = QueryLibExpressionToText(t.value, text, sizeof text);
        if (rc != kErrOk) return rc;
        // Copies the whole local buffer, which is smaller than either operand buffer and
        // zero-filled beyond the text, so the terminator comes along.
        std::memcpy(t.value, text, sizeof text);
        t.record.rightKind = kCritText;
        changed = true;
    }
    if (t.record.leftKind == kCritExpression && t.field[0]) {
        char text[kCriteriaTextOperand - 1] = {};
        rc = QueryLibExpressionToText(t.field, text, sizeof text);
        if (rc != kErrOk) return rc;
        std::memcpy(t.field, text, sizeof text);
        t.record.leftKind = kCritText;
        changed = true;
    }
    return changed ? Rewrite(lib, node, &t) : kErrOk;
}

HFONT GridFont(bool bold) {
    // One font per weight is created on first use and kept for later calls, so whoever receives
    // the handle must not delete it. A failed creation leaves 0 in the slot and is tried again
    // next time.
    static HFONT fonts[2] = {0, 0};
    HFONT& f = fonts[bold ? 1 : 0];
    if (f) return f;
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int dpi = ic ? GetDeviceCaps(ic, LOGPIXELSY) : 96;
    if (ic) DeleteDC(ic);
    if (dpi <= 0) dpi = 96;
    LOGFONT lf{};
    // Eight points in pixels, rounded by adding half of 72: at 96 dpi (768 + 36) / 72 gives 11.
    // The negative sign asks GDI for character height instead of cell height.
    lf.lfHeight = static_cast<int16_t>(-((8 * dpi + 36) / 72));
    lf.lfWeight = bold ? FW_BOLD : 400;
    std::strncpy(lf.lfFaceName, "HELV", sizeof lf.lfFaceName - 1);
    f = CreateFontIndirect(&lf);
    return f;
}

}  // namespace

ErrCode CriteriaLoadTexts(CritObject* object, CritGrid* criteria) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    ErrCode rc = LibraryError(lib->load(object, criteria));
    if (rc != kErrOk) return rc;
    // The field's display text is written back to the node before ValueToText runs, because
    // ValueToText reads the node afresh and would otherwise work on the old field text.
    return EachNode(lib, object, [&](CritNode* node) {
        NodeTexts t;
        ErrCode r = Read(lib, node, &t);
        if (r != kErrOk) return r;
        if (t.record.leftKind == kCritField && t.field[0]) {
            char shown[kCriteriaFieldText] = {};
            r = QueryLibFieldText(t.field, shown, sizeof shown);
            if (r != kErrOk) return r;
            std::memcpy(t.field, shown, sizeof shown);
            r = Rewrite(lib, node, &t);
            if (r != kErrOk) return r;
        }
        return ValueToText(lib, node);
    });
}

ErrCode CriteriaFormulaValues(CritObject* object) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    // Set only when a conversion fails. Errors from reading or rewriting a node leave it null,
    // return through rc and delete nothing.
    CritNode* failing = nullptr;
    ErrCode failure = kErrOk;
    ErrCode rc = EachNode(lib, object, [&](CritNode* node) {
        NodeTexts t;
        ErrCode r = Read(lib, node, &t);
        if (r != kErrOk) return r;
        // Field values and values that are expressions already are passed over, so a second call
        // does not convert them again.
        if (t.record.rightKind != kCritText || !CriteriaFormulaStart(t.value)) return kErrOk;
        char expression[kCriteriaExpressionOperand] = {};
        r = QueryLibTextToExpression(t.value, expression, sizeof expression);
        if (r != kErrOk) {
            failing = node;
            failure = r;
            return r;
        }
        std::memcpy(t.value, expression, sizeof expression);
        t.record.rightKind = kCritExpression;
        return Rewrite(lib, node, &t);
    });
    if (failing) {
        // Nodes ahead of the failing one already hold expressions, so they are turned back first.
        // The deletion waits until both walks are over, since EachNode needs its current node to
        // find the next. The conversion's own error is answered, whatever the restoring returned.
        CriteriaAllToText(object, 1);
        lib->nodeDelete(failing);
        return failure;
    }
    return rc;
}

ErrCode CriteriaValueToText(CritNode* node) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    return ValueToText(lib, node);
}

ErrCode CriteriaAllToText(CritObject* object, int) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    return EachNode(lib, object, [&](CritNode* node) { return ValueToText(lib, node); });
}

// Redrawing is off while the nodes change, and the mode found on entry is put back afterwards,
// also when a node fails.
ErrCode CriteriaResetTexts(CritObject* object, CritNode* node, int flag) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    uint16_t old = kCritModeNormal;
    ErrCode rc = LibraryError(lib->objectMode(object, kCritModeRedrawOff, &old));
    if (rc != kErrOk) return rc;
    auto reset = [&](CritNode* n) {
        NodeTexts t;
        ErrCode r = Read(lib, n, &t);
        // A too-big read does not stop the reset, so that a node with an oversized operand can
        // still be rewritten.
        if (r != kErrOk && r != kErrDbCriteriaTooBig) return r;
        // A value that names a field is kept; any other kind becomes an empty plain text.
        if (t.record.rightKind != kCritField) {
            t.value[0] = '\0';
            t.record.rightKind = kCritText;
        }
        r = Rewrite(lib, n, &t);
        if (r == kErrOk && flag == 1) r = LibraryError(lib->nodeReset(n));
        return r;
    };
    rc = node ? reset(node) : EachNode(lib, object, reset);
    lib->objectMode(object, old, nullptr);
    return rc;
}

// With null criteria nothing is loaded and the nodes the object already holds are checked. The
// walk ends at the first expression refused.
ErrCode CriteriaCheckValues(CritObject* object, CritGrid* criteria) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    if (criteria) {
        ErrCode rc = LibraryError(lib->load(object, criteria));
        if (rc != kErrOk) return rc;
    }
    return EachNode(lib, object, [&](CritNode* node) {
        NodeTexts t;
        ErrCode r = Read(lib, node, &t);
        if (r != kErrOk) return r;
        return t.record.rightKind == kCritExpression ? QueryLibCheckExpression(t.value) : kErrOk;
    });
}

// The check needs an object to load the grid into, so a temporary one is made and freed here. Once
// the library is available, the grid is forgotten and freed even if the check fails: an error
// answer does not mean the caller still owns it.
ErrCode CriteriaRelease(CritGrid* criteria) {
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    if (!criteria) return kErrOk;
    CritObject* object = nullptr;
    ErrCode rc = LibraryError(lib->objectNew(nullptr, &object));
    if (rc == kErrOk) {
        rc = CriteriaCheckValues(object, criteria);
        lib->objectFree(object);
    }
    CritGridForget(criteria);
    lib->free(criteria);
    return rc;
}

// Works on a temporary object in stages: note each value's kind, load display texts, restore
// expression kinds or quote literals, then write. Each stage runs only if the one before
// succeeded, and out is an empty string after any failure.
ErrCode CriteriaText(char* out, size_t size, int kind, int flag, CritGrid* given) {
    if (!out || size == 0) return kErrDbCriteriaTooBig;
    out[0] = '\0';
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    CritObject* object = nullptr;
    ErrCode rc = LibraryError(lib->objectNew(nullptr, &object));
    if (rc != kErrOk) return rc;
    uint16_t old = kCritModeNormal;
    lib->objectMode(object, kCritModeRedrawOff, &old);
    CritGrid* criteria = kind == kCriteriaTextJoin    ? QueryLibJoinCriteria()
                         : kind == kCriteriaTextQuery ? QueryLibCriteria()
                                                      : given;
    if (criteria) {
        // Which values are expressions: their display text is written as
        // it stands and reads back as an expression, a literal's in quotes.
        std::vector<uint8_t> kinds;
        // This first load serves only to note the kinds. CriteriaLoadTexts loads the criteria
        // again and turns expressions into texts, after which they could not be told from
        // literals.
        rc = LibraryError(lib->load(object, criteria));
        if (rc == kErrOk) {
            rc = EachNode(lib, object, [&](CritNode* node) {
                NodeTexts t;
                ErrCode r = Read(lib, node, &t);
                // Pushed before the error is looked at, so that entry n always belongs to the nth
                // node visited.
                kinds.push_back(t.record.rightKind);
                return r == kErrDbCriteriaTooBig ? kErrOk : r;
            });
        }
        if (rc == kErrOk) rc = CriteriaLoadTexts(object, criteria);
        // A text value is written quoted with its inner quotes doubled, so
        // that the written criteria reads back as the same condition.
        size_t at = 0;
        if (rc == kErrOk) {
            rc = EachNode(lib, object, [&](CritNode* node) {
                // Matches nodes to the noted kinds by position, which relies on both loads giving
                // the nodes in the same order.
                uint8_t was = at < kinds.size() ? kinds[at] : kCritText;
                ++at;
                NodeTexts t;
                ErrCode r = Read(lib, node, &t);
                if (r != kErrOk) return r;
                if (was == kCritExpression) {
                    // Only the kind goes back to expression; the display text stays, so it is
                    // written without quotes.
                    t.record.rightKind = kCritExpression;
                    return Rewrite(lib, node, &t);
                }
                // A number is no text: it stands bare.
                if (t.record.rightKind != kCritText || ReadsAsNumber(t.value) || !QueryLibNeedsQuotes(t.value))
                    return kErrOk;
                // Room for 512 bytes including both quotes and the terminator: a value of 509
                // characters without inner quotes still fits, one of 510 is refused.
                char quoted[kCriteriaRecordedText] = {};
                if (!Quote(t.value, quoted, sizeof quoted)) return kErrDbCriteriaTooBig;
                std::memcpy(t.value, quoted, sizeof quoted);
                return Rewrite(lib, node, &t);
            });
        }
        if (rc == kErrOk) {
            uint16_t writeFlag = (flag & kCriteriaTextBang) ? kCritWriteNotEqualBang : 0;
            // The library takes a 16-bit size. Without the cap a buffer of 65536 bytes would be
            // announced as 0.
            uint16_t room = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
            rc = LibraryError(lib->write(object, writeFlag, out, room));
        }
        if (rc != kErrOk) out[0] = '\0';
        // The result is ignored on purpose of keeping rc: the answer tells how the writing went,
        // not the clearing.
        CriteriaResetTexts(object, nullptr, 0);
    }
    lib->objectMode(object, kCritModeNormal, nullptr);
    lib->objectFree(object);
    return rc;
}

ErrCode CriteriaGridCreate(HWND window, const RECT& rect, CritObject** out) {
    *out = nullptr;
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrDbWorkBuffer;
    CritCreate create;
    create.window = window;
    create.left = static_cast<int16_t>(rect.left);
    create.top = static_cast<int16_t>(rect.top);
    create.right = static_cast<int16_t>(rect.right);
    create.bottom = static_cast<int16_t>(rect.bottom);
    create.font = GridFont(false);
    create.boldFont = GridFont(true);
    return LibraryError(lib->objectNew(&create, out));
}

// Looks at the first character alone, so "-5" counts as formula-like while a text with a space
// before its "=" does not.
int CriteriaFormulaStart(const char* text) {
    if (!text) return 0;
    switch (text[0]) {
        case '#': case '(': case '+': case '-': case '=': case '@': return 1;
        default: return 0;
    }
}

void CriteriaNamesChanged() { QueryLibNotify(106); }
void CriteriaNotice() { QueryLibNotify(107); }
