/*
 * Keeps the drawing layer's own fields for graphics in a table keyed by record address, and works
 * out which file and chart a graphic shows. Fields appear on the first lookup and stay until they
 * are dropped, reset or forgotten. Chart lookup first settles the file from the source's prefix,
 * then searches that file for the remaining name.
 */
#include "charts/drawlayer/chart/graphic.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "charts/drawlayer/chart/inchart.h"
#include "charts/model/names.h"
#include "charts/model/working.h"
#include "print/graphics.h"

namespace {

// Owns the GraphicFields it points to; whoever removes an entry deletes the fields as well.
std::unordered_map<const FmtGraphic*, GraphicFields*>& Table() {
    static std::unordered_map<const FmtGraphic*, GraphicFields*> table;
    return table;
}

// The file a source's "<<file>>" prefix names; own when there is none,
// -1 when the prefix names no open file.
FileId PrefixFile(const char* source, FileId own) {
    if (source == nullptr || std::strncmp(source, "<<", 2) != 0) return own;
    FileId file = own;
    char name[16];
    if (ChartNameParse(source, &file, name) != kErrOk) return -1;
    return file;
}

}  // namespace

GraphicFields* GraphicFieldsOf(const FmtGraphic* graphic) {
    if (graphic == nullptr) return nullptr;
    auto& t = Table();
    auto it = t.find(graphic);
    if (it != t.end()) return it->second;
    auto* f = new (std::nothrow) GraphicFields;
    if (f == nullptr) return nullptr;
    t.emplace(graphic, f);
    return f;
}

void GraphicFieldsDrop(const FmtGraphic* graphic) {
    auto& t = Table();
    // Searches the table directly, because GraphicFieldsOf would make fields just to drop them.
    auto it = t.find(graphic);
    if (it == t.end()) return;
    ChartLayerObjectsFree(it->second);
    delete it->second;
    t.erase(it);
}

void GraphicFieldsForget() {
    for (auto& [g, f] : Table()) {
        // The objects hang from the fields, so they are let go first.
        ChartLayerObjectsForget(f);
        delete f;
    }
    Table().clear();
}

void GraphicFieldsReset() {
    for (auto& [g, f] : Table()) {
        ChartLayerObjectsFree(f);
        delete f;
    }
    Table().clear();
}

const char* GraphicSource(const FmtGraphic* graphic) { return graphic != nullptr ? graphic->path : ""; }

const char* GraphicSourceName(const char* source) {
    if (source == nullptr) return "";
    if (std::strncmp(source, "<<", 2) != 0) return source;
    const char* last = nullptr;
    // Cuts after the last ">>", so "<<a>>b>>SALES" gives "SALES". A prefix that is not closed
    // leaves last null, and the whole text is returned.
    for (const char* p = std::strstr(source, ">>"); p != nullptr; p = std::strstr(p + 2, ">>")) last = p;
    return last != nullptr ? last + 2 : source;
}

FileId ChartFileOfGraphic(const FmtGraphic* graphic) {
    if (graphic == nullptr) return -1;
    return PrefixFile(graphic->path, static_cast<FileId>(graphic->file));
}

int ChartGraphicForeign(const FmtGraphic* graphic) {
    const GraphicFields* f = GraphicFieldsOf(graphic);
    if (f == nullptr || graphic->kind != kGraphicNamedChart) return 0;
    // A prefix that names no open file gives -1, which also differs from a graphic's file number
    // of 0 or more, so it counts as foreign.
    return ChartFileOfGraphic(graphic) != graphic->file ? 1 : 0;
}

uint8_t* ChartOfGraphic(const FmtGraphic* graphic) {
    const GraphicFields* f = GraphicFieldsOf(graphic);
    if (f == nullptr) return nullptr;
    if (graphic->kind == kGraphicCurrentChart) return graphic->file >= 0 ? ChartWorkingOf(graphic->file) : nullptr;
    if (graphic->kind != kGraphicNamedChart) return nullptr;
    FileId file = ChartFileOfGraphic(graphic);
    // Tested before the name lookup, which needs an open file to search.
    if (file < 0 || !FileIsOpenNumber(file)) return nullptr;
    uint8_t* chart = nullptr;
    if (ChartNameLookupIn(file, GraphicSourceName(graphic->path), &chart) != kErrOk) return nullptr;
    return chart;
}
