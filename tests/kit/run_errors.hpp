// The number of the run-time error that an operation raises, 0 when it
// raises none.
#pragma once

#include "console/run_error.hpp"

namespace test_kit {

template <typename Operation>
int error_of(Operation operation)
{
    try {
        operation();
    } catch (const console::RunError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace test_kit
