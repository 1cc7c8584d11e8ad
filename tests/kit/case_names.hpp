// Readable names for the cases of a parameterised suite, so that `ctest -N`
// lists every case by what it is and `ctest -R` can pick one. The build
// lists the cases by their names alone, without GoogleTest's dump of the
// parameter's bytes, which changes from build to build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace test_kit {

// Letters and digits kept, every other run of bytes one underscore, so that
// "port closed mid-label" is port_closed_mid_label and "-1" minus_1.
inline std::string readable(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (c == '-' && name.empty()) {
            name += "minus_";
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? "empty" : name;
}

// A case named by its place in the table and a text it holds, for a table
// whose texts need not differ ("", "   ").
inline std::string numbered(std::size_t index, std::string_view text)
{
    return std::to_string(index + 1) + "_" + readable(text);
}

// The case's own name, for a suite whose cases carry one in `name` or say
// what they are in `what`.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        if constexpr (requires { info.param.name; }) {
            return readable(info.param.name);
        } else {
            return readable(info.param.what);
        }
    }
};

// A case that is a text, named by it: a program's name.
struct ParamName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        return readable(info.param);
    }
};

}  // namespace test_kit
