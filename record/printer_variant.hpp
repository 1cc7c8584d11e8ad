// The two command sets a label can be printed with.
#pragma once

namespace record {

enum class PrinterVariant { ibm, epson };

}  // namespace record
