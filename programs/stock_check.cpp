#include "programs/stock_check.hpp"

namespace programs {

std::optional<std::string> check_stock(MachineWiring& wiring, machine::LabelSize size, const host::StockQuery& ask)
{
    auto options = printer_options_of(wiring, nullptr);
    auto problem = host::stock_problem(wiring.printer, options, size, ask);
    wiring.template_places = options.template_places;
    return problem;
}

}  // namespace programs
