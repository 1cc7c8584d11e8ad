#include "programs/stock_check.hpp"

#include "machine/sheet_stocks.hpp"

namespace programs {

std::optional<std::string> check_stock(MachineWiring& wiring, machine::LabelSize size, const host::StockQuery& ask)
{
    auto options = printer_options_of(wiring, nullptr);
    if (auto problem = host::stock_problem(options, size, ask)) {
        return problem;
    }
    if (!wiring.stock || machine::find_built_in_stock(*wiring.stock) != nullptr) {
        return std::nullopt;
    }
    wiring.template_places = options.template_places;
    return host::options_problem(wiring.printer, printer_options_of(wiring, nullptr));
}

}  // namespace programs
