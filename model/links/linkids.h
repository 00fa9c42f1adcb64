// The link-table ids a file uses: the other files that its formulas'
// range operands reach through the link table, and the files whose names
// its names stand for. Add-ins count them and walk them to learn which
// files a file depends on.
#pragma once

#include "core/files/openfiles.h"

// Calls fn once for each link id the file uses, in increasing order of
// the id's slot; the first nonzero answer stops the walk and is given back.
using FileLinkIdFn = int (*)(FileId link, void* ctx);
int FileLinkIdsForEach(FileId file, FileLinkIdFn fn, void* ctx);
