/*
 * Runs the stock check on printer options made from the wiring, then reads its results from those
 * options: places and warning are handed on even with a problem.
 */
#include "programs/stock_check.hpp"

namespace programs {

std::optional<std::string> check_stock(MachineWiring& wiring, machine::LabelSize size, const host::StockQuery& ask,
                                       std::optional<std::string>* warning)
{
    auto options = printer_options_of(wiring, nullptr);
    auto problem = host::stock_problem(wiring.printer, options, size, ask);
    wiring.template_places = options.template_places;
    if (warning != nullptr) {
        *warning = options.stock_warning;
    }
    return problem;
}

}  // namespace programs
