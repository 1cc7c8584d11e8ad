#include "host/printer/cups_target.hpp"

#include <array>

namespace machine {
namespace {

struct CupsPrefix {
    std::string_view prefix;
    CupsForm form;
};

constexpr std::array cups_prefixes{
    CupsPrefix{"cups:", CupsForm::as_the_queue_is},
    CupsPrefix{"cups-raw:", CupsForm::raw},
    CupsPrefix{"cups-pdf:", CupsForm::drawn},
};

}  // namespace

std::optional<CupsTarget> cups_target_of(std::string_view target)
{
    for (const auto& [prefix, form] : cups_prefixes) {
        if (target.starts_with(prefix)) {
            return CupsTarget{form, std::string(target.substr(prefix.size()))};
        }
    }
    return std::nullopt;
}

}  // namespace machine
