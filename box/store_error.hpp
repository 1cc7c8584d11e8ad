// What went wrong in a catalogue store, for the error screen or the one
// line of tagbox: the host error it comes nearest to (an errno value, which
// the console turns into its DOS number) and the store's words with the
// file's path.
#pragma once

#include <string>

namespace box {

struct StoreError {
    int host_error = 0;
    std::string message;  // "box.db: database or disk is full"
    // The store answered and refused this record (a value it will not take,
    // a constraint of its own): sent again it is refused again, while the
    // records after it may still go. False for a store that is away, full
    // or refuses every record alike.
    bool record_refused = false;
};

}  // namespace box
