// The stock the command line names, checked before the first screen by
// machine::stock_problem (host/printer/stock_query.hpp): a built-in one in
// the stock table, a label template by the drawing helper, which reads
// templates. A stock whose labels are too small for the program's is
// refused unless --stock-force is given.
#pragma once

#include <optional>
#include <string>

#include "host/printer/stock_query.hpp"
#include "programs/command_line.hpp"

namespace programs {

// The problem, or nothing; a template's places go into the wiring, and
// into `warning` what the stock holds of the label only in part.
[[nodiscard]] std::optional<std::string> check_stock(MachineWiring& wiring, machine::LabelSize size,
                                                     const host::StockQuery& ask,
                                                     std::optional<std::string>* warning = nullptr);

}  // namespace programs
