// The settings of the label runs, as stored in the file DSET: each text held
// exactly as typed at setup (or as found in a hand-edited file).
#pragma once

#include <string>

namespace record {

struct Settings {
    std::string owner_name;
    std::string drive_letter;  // A, a, B or b
    std::string printer_kind;  // E, e, I or i
};

}  // namespace record
