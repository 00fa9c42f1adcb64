// The PostScript printer (written next).
#include "platform/gdi/printer_internal.h"

namespace gdi {
VectorSink* MakePsSink(PrinterDev*) { return nullptr; }
}  // namespace gdi
