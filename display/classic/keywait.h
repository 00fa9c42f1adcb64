// The next key for a classic menu or prompt. The formatting module's key
// prompt answers it (Escape when that prompt was cancelled); when the
// module's host channel answers no key request at all, the key is waited
// for here, in a message loop of its own: messages are handled as usual,
// except that key messages go straight into the keyboard ring and the
// interaction task is not run under the menu that reads the keys.
// When the loop would have to wait while nothing can arrive (a program
// that ends its loop when idle) or the program is asked to quit, the key
// is Escape, so that every menu under way unwinds.
#pragma once

#include "frame/keys/keycodes.h"

KeyEvent ClassicPromptKey();
