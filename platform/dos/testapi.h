// What tests and the in-process program driver need of the DOS layer.
#pragma once

// Forgets drive map, current directories and code page (back to defaults);
// open handles stay.
void DosResetState();
