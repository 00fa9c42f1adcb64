// The query operations as host services for add-ins: 577 runs an operation
// word with an optional request block, 1008-1011 Extract, Unique, Delete
// and Reset, 589 the overlap of two references.
#pragma once

void QueryServicesInstall();
