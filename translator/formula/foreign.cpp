#include "translator/formula/foreign.h"

void ForeignWriterBegin(ForeignWriter& writer, const ForeignWriterHooks* hooks, void* user) {
    writer = ForeignWriter{};
    writer.hooks = hooks;
    writer.user = user;
}

ErrCode FormulaToForeign(ForeignWriter& writer, CellAddr cell, std::vector<uint8_t>* out, bool* written) {
    // Until the translation lands every formula is written as its value.
    out->clear();
    *written = false;
    if (writer.hooks && writer.hooks->cellFormulaText) {
        const std::string text = writer.hooks->cellFormulaText(writer.user, cell);
        out->assign(text.begin(), text.end());
    }
    return kErrOk;
}

ErrCode CollectFormulaNames(ForeignWriter&, CellAddr) { return kErrOk; }
