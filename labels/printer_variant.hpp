// The two command sets a label can be printed with.
#pragma once

namespace labels {

enum class PrinterVariant { ibm, epson };

}  // namespace labels
