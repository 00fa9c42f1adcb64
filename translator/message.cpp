// The message after a translation whose log recorded something.
#include <cstring>

#include "translator/xlator.h"

namespace xl {

namespace {
char g_message[600];
}  // namespace

void MessageShow(const char* document, const char* log) {
    XlatorFormat(g_message, sizeof g_message, XlatorText(3082), document, log);
}

}  // namespace xl
