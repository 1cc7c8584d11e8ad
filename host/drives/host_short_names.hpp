// 8.3 names for the entries of a host folder, made the way DOS-compatible
// systems make them for long names: upper case; blanks and leading dots
// dropped; the characters that no short name may hold ("+,;=[]", control
// bytes, "*?<>|:\/) and every character outside ASCII replaced by '_'; the
// name part cut to 8 and the part after the last dot to 3. A name that was
// already a short name (apart from case) keeps that name; any other gets a
// numeric tail "~1", "~2", ... (the name part shortened to make room), the
// lowest one that no other entry of the folder has taken.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/drive.hpp"

namespace host {

struct ShortNameBasis {
    std::string base;       // up to 8 characters, never empty
    std::string extension;  // up to 3 characters
    bool exact = false;     // the long name is this short name, apart from case
};

[[nodiscard]] ShortNameBasis short_name_basis(std::string_view long_name);

// One short name for each long name, in the same order, no two alike. Names
// that need no tail are given out first; tails then go out in list order.
[[nodiscard]] std::vector<machine::ShortName> short_names_for(std::span<const std::string> long_names);

// The same names, made one at a time for the entries a reader reaches: a
// folder of a million entries costs a quick look at every long name (only
// one that is already a short name holding a '~' can take a tail's name from
// an earlier entry) and the naming of the entries asked for. Tails are
// counted up for each group of names that they share (the same name part
// before the tail, tail length and extension), so no search starts again
// from ~1.
class ShortNamer {
public:
    // `long_names` in list order; they must stay in place while the namer
    // is used.
    explicit ShortNamer(std::span<const std::string> long_names = {});

    // The short name of long_names[index]; the names before it are made
    // first, once, as tails go out in list order.
    [[nodiscard]] const machine::ShortName& name_of(std::size_t index);

private:
    struct TailGroup {
        std::string base_part;
        std::string extension;
        std::size_t digits = 0;
        // clang-tidy reads the defaulted comparison as a 0 for a pointer.
        auto operator<=>(const TailGroup&) const = default;  // NOLINT(modernize-use-nullptr)
    };

    [[nodiscard]] machine::ShortName next_name();
    [[nodiscard]] bool keeps_own_name(const machine::ShortName& name);
    [[nodiscard]] std::optional<machine::ShortName> free_tail(const ShortNameBasis& basis);

    std::span<const std::string> long_names_;
    std::vector<machine::ShortName> given_;
    std::set<machine::ShortName> taken_;
    // Short names holding a '~' that long names already are, and the first
    // entry in the list that is it: that one keeps it.
    std::map<machine::ShortName, std::size_t> tilde_owners_;
    // The lowest tail of each group that may still be free.
    std::map<TailGroup, unsigned> next_tails_;
};

}  // namespace host
