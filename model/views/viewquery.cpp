/*
 * Forwards the model's calls to the functions held in g_queries. Each forwarding call tests its
 * slot first and otherwise returns a fixed value or does nothing, so the calls work before a table
 * is installed. Installing replaces the whole table, including slots the new one leaves null.
 */
#include "model/views/viewquery.h"

namespace {
ModelViewQueries g_queries;
}

void ModelViewQueriesSet(const ModelViewQueries& queries) { g_queries = queries; }
// textFitInWidth has no forwarding call here, so a caller that reaches it through this reference
// must test the slot itself.
const ModelViewQueries& ModelViewQueriesGet() { return g_queries; }

int ModelPaneCurrentSheet() { return g_queries.paneCurrentSheet ? g_queries.paneCurrentSheet() : 0; }

bool ModelSheetLockedInView(int sheet) {
    return g_queries.sheetLockedInView ? g_queries.sheetLockedInView(sheet) : false;
}

HWND ModelActiveSheetWindow() { return g_queries.activeSheetWindow ? g_queries.activeSheetWindow() : 0; }

uint8_t ModelViewFlags() { return g_queries.viewFlags ? g_queries.viewFlags() : 0; }

int ModelWindowFile(HWND hwnd) { return g_queries.windowFile ? g_queries.windowFile(hwnd) : -1; }

uint8_t ModelWindowFlags(HWND hwnd) { return g_queries.windowFlags ? g_queries.windowFlags(hwnd) : 0; }

uint8_t ModelWindowColWidth(HWND hwnd, int sheet, int column, bool secondPane) {
    return g_queries.windowColWidth ? g_queries.windowColWidth(hwnd, sheet, column, secondPane) : kColWidthDefault;
}

HWND ModelWindowFindByFile(int file) { return g_queries.windowFindByFile ? g_queries.windowFindByFile(file) : 0; }

void ModelRowLayoutChanged() {
    if (g_queries.rowLayoutChanged) g_queries.rowLayoutChanged();
}

void ModelWindowsRepaint(int which, int how) {
    if (g_queries.windowsRepaint) g_queries.windowsRepaint(which, how);
}

int ModelFontMeasure(FmtFontMeasureRequest* request) {
    return g_queries.fontMeasure ? g_queries.fontMeasure(request) : 0;
}
