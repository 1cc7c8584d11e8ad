#include "programs/stock_check.hpp"

#include "host/system/long_options.hpp"
#include "machine/stock_fit.hpp"

namespace programs {

std::optional<std::string> check_stock(MachineWiring& wiring, machine::LabelSize size, const machine::StockQuery& ask)
{
    if (!wiring.stock) {
        return std::nullopt;
    }
    if (const auto* stock = machine::find_built_in_stock(*wiring.stock)) {
        const auto problem = machine::fit_problem(*stock, size);
        if (problem && !wiring.stock_force) {
            return "stock " + *problem + " (--stock-force draws on it, clipped)";
        }
        return std::nullopt;
    }
    const auto answer = ask({*wiring.stock, wiring.stock_file, size, wiring.stock_force});
    if (!answer.places) {
        return machine::shown_word(answer.problem);  // the helper's words, on the user's terminal
    }
    wiring.template_places = answer.places;
    return machine::options_problem(wiring.printer, printer_options_of(wiring, nullptr));
}

}  // namespace programs
