// What the program reads from the registration database: the OLE server
// classes of other programs (their readable names, for the insert-object
// lists) and single values of keys. The root key stays open between the
// calls of one enumeration of the classes.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The program's own readable class name, which the class list leaves out.
constexpr ResTextId kTextOwnClassName = 9999;

// The next OLE server class's readable name (Windows set, cut to size with
// its NUL) from *index on: a key of HKEY_CLASSES_ROOT whose name does not
// begin with "." and that has "\protocol\StdFileEditing\Server", other
// than the program's own class. Sets *index past it and answers 1; 0 at the
// end, where the root key is closed. Index 0 starts a new enumeration.
int RegClassNext(char* name, int size, int* index);

// The value of a key of HKEY_CLASSES_ROOT (at most 79 bytes of it, cut to
// size) in the program's set; 0 when the key is missing or has no value.
int RegValueRead(const char* key, char* out, int size);

// Closes a root key left open by an enumeration that did not end.
void RegClassReset();
