#include "programs/stock_check.hpp"

namespace programs {

std::optional<std::string> check_stock(MachineWiring& wiring, machine::LabelSize size, const machine::StockQuery& ask)
{
    auto options = printer_options_of(wiring, nullptr);
    if (auto problem = machine::stock_problem(options, size, ask)) {
        return problem;
    }
    if (!options.template_places) {
        return std::nullopt;  // a built-in stock, whose options the command line has checked
    }
    wiring.template_places = options.template_places;
    return machine::options_problem(wiring.printer, printer_options_of(wiring, nullptr));
}

}  // namespace programs
