// The drive tests' scratch folder.
#pragma once

#include "tests/support/temp_folder.hpp"

namespace drive_test {

using TempFolder = testing_support::TempFolder;

}  // namespace drive_test
