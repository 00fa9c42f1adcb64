// The host services of external tables.
#pragma once

// 773: frees the field-name list of the table an external-table reference
// stands for.
void DbExtServicesInstall();
