// A command line read as GNU programs read it, by glibc's getopt_long:
// --name or a unique abbreviation of it, a value as --name=VALUE or as the
// next word, one-letter forms (-h, -o FILE), and -- to end the options.
// An option may also take the words after its value up to the next one
// that begins with '-' (several images for a drive). The problems are the
// reader's own one-line texts, never getopt's messages, and show control
// bytes of the words as '?'.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct LongOption {
    enum class Value { none, one, several };

    std::string_view name;  // "drive-a", given as --drive-a
    char letter = 0;        // its one-letter form ('h' for -h), or 0
    Value value = Value::none;
};

// What a program does with words that are no options: takes them, in
// order among the options, or refuses the first one.
enum class Operands { taken, refused };

struct OptionWord {
    const LongOption* option = nullptr;  // nullptr: an operand
    std::vector<std::string> values;     // the option's values, or the operand
};

// Reads the words one at a time. getopt_long keeps its place in the C
// library, so only one reader may be in use at a time.
class LongOptionReader {
public:
    LongOptionReader(std::span<const std::string_view> args, std::span<const LongOption> options, Operands operands);
    LongOptionReader(const LongOptionReader&) = delete;
    LongOptionReader& operator=(const LongOptionReader&) = delete;

    // The next option or operand; nothing after the last word or at a word
    // that is refused, which problem() then names.
    [[nodiscard]] std::optional<OptionWord> next();
    [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }

private:
    [[nodiscard]] std::optional<OptionWord> refuse(std::string message);
    [[nodiscard]] std::string refusal(int code) const;
    void take_more_values(OptionWord& word);

    std::span<const LongOption> options_;
    Operands operands_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
    std::vector<std::string> names_;  // of the options, ended by a zero byte
    std::vector<::option> long_options_;
    std::string letters_;
    std::optional<std::string> problem_;
    bool past_options_ = false;  // getopt_long has said it is done
    std::size_t rest_ = 0;       // then: the next word to hand on
    bool ended_ = false;
};

// A word as the one line of an error shows it: control bytes as '?', so
// that none of them reaches the terminal.
[[nodiscard]] std::string shown_word(std::string_view word);

}  // namespace host
