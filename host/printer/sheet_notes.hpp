// What a run that filled label sheets tells the operator after its exit
// screen: a line for each sheet that went out ("sheet 3 of letter-35:
// places 4-9 to queue Laser"), one for a last sheet that could not, and one
// for each label whose print runs past its edges ("label 7: title runs
// 0.95 in past the label's right edge").
#pragma once

#include <string>
#include <vector>

namespace host {

struct SheetNotes {
    std::vector<std::string> sent;
    std::vector<std::string> not_sent;
    std::vector<std::string> about_labels;
};

}  // namespace host
