// The bodies of the database macro commands: connect, create, disconnect,
// send a command, the external request and the query-table commands. The
// menus record these lines, and every body reads its arguments in the
// order the recorder writes them.
#pragma once

#include "core/errcode.h"

// Enters the bodies of commands 3761 and 3848 to 3872 (crosstab 3864
// aside) into the command table.
void DatabaseCommandBodies();
