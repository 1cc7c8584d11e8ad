#include "host/system/long_options.hpp"

#include <algorithm>

namespace host {
namespace {

// getopt_long reports long option i as this code plus i, above every letter.
constexpr int first_long_code = 256;
// With '-' first in the letters, getopt_long hands each operand on in order
// as this code.
constexpr int operand_code = 1;

bool is_option_like(std::string_view word)
{
    return word.starts_with('-');
}

// The name an abbreviation stands for when a word like "--st=x" is refused:
// the part between the dashes and the '='.
std::string_view long_name_in(std::string_view word)
{
    word.remove_prefix(2);
    return word.substr(0, word.find('='));
}

std::string matching_names(std::span<const LongOption> options, std::string_view abbreviation)
{
    std::string names;
    for (const auto& option : options) {
        if (option.name.starts_with(abbreviation)) {
            names += (names.empty() ? "--" : ", --") + std::string(option.name);
        }
    }
    return names;
}

int count_matching(std::span<const LongOption> options, std::string_view abbreviation)
{
    int count = 0;
    for (const auto& option : options) {
        count += option.name.starts_with(abbreviation) ? 1 : 0;
    }
    return count;
}

}  // namespace

std::string shown_word(std::string_view word)
{
    std::string text(word);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = '?';
        }
    }
    return text;
}

LongOptionReader::LongOptionReader(std::span<const std::string_view> args, std::span<const LongOption> options,
                                   Operands operands)
    : options_(options), operands_(operands)
{
    words_.emplace_back("program");
    words_.insert(words_.end(), args.begin(), args.end());
    for (auto& word : words_) {
        argv_.push_back(word.data());
    }
    argv_.push_back(nullptr);
    // '+' stops at the first operand and '-' hands operands on in order,
    // both whatever POSIXLY_CORRECT says; ':' reports a missing value apart.
    letters_ = operands == Operands::taken ? "-:" : "+:";
    names_.reserve(options.size());  // getopt_long holds pointers to them
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& each = options[i];
        const int has_arg = each.value == LongOption::Value::none ? no_argument : required_argument;
        names_.emplace_back(each.name);
        long_options_.push_back({names_.back().c_str(), has_arg, nullptr, first_long_code + static_cast<int>(i)});
        if (each.letter != 0) {
            letters_ += each.letter;
            letters_ += has_arg == required_argument ? ":" : "";
        }
    }
    long_options_.push_back({nullptr, 0, nullptr, 0});
    ::optind = 0;  // starts getopt_long afresh, whatever an earlier reader left
    ::opterr = 0;
}

std::optional<OptionWord> LongOptionReader::next()
{
    if (ended_) {
        return std::nullopt;
    }
    const auto count = words_.size();
    if (past_options_) {
        if (rest_ >= count) {
            ended_ = true;
            return std::nullopt;
        }
        return OptionWord{nullptr, {words_[rest_++]}};
    }
    const int code =
        ::getopt_long(static_cast<int>(count), argv_.data(), letters_.c_str(), long_options_.data(), nullptr);
    if (code == -1) {
        // At the end, at an operand that stopped the options, or after
        // "--": getopt_long is not asked again, as it would read the words
        // after "--" as options.
        past_options_ = true;
        rest_ = static_cast<std::size_t>(::optind);
        if (rest_ < count && operands_ == Operands::refused) {
            // A word that is no option, or any word after "--": the
            // program takes options only.
            return refuse("unexpected argument '" + shown_word(words_[rest_]) + "' (try --help)");
        }
        return next();
    }
    if (code == operand_code) {
        return OptionWord{nullptr, {::optarg}};
    }
    if (code == '?' || code == ':') {
        return refuse(refusal(code));
    }
    OptionWord word;
    if (code >= first_long_code) {
        word.option = &options_[static_cast<std::size_t>(code - first_long_code)];
    } else {
        word.option = &*std::find_if(options_.begin(), options_.end(),
                                     [&](const LongOption& each) { return each.letter == code; });
    }
    if (word.option->value != LongOption::Value::none) {
        word.values.emplace_back(::optarg);
    }
    if (word.option->value == LongOption::Value::several) {
        take_more_values(word);
    }
    return word;
}

std::optional<OptionWord> LongOptionReader::refuse(std::string message)
{
    problem_ = std::move(message);
    ended_ = true;
    return std::nullopt;
}

// The problem that getopt_long reported as `code`, in the reader's words.
std::string LongOptionReader::refusal(int code) const
{
    const int refused = ::optopt;
    const auto named = [&](int option_code) {
        if (option_code >= first_long_code) {
            return "--" + std::string(options_[static_cast<std::size_t>(option_code - first_long_code)].name);
        }
        return "-" + shown_word(std::string(1, static_cast<char>(option_code)));
    };
    if (code == ':') {
        return "option '" + named(refused) + "' needs a value";
    }
    if (refused >= first_long_code) {
        return "option '" + named(refused) + "' takes no value";
    }
    if (refused != 0) {
        return "unknown option '" + named(refused) + "' (try --help)";
    }
    // A long option that names none, or more than one, of the options.
    const std::string_view word = words_[static_cast<std::size_t>(::optind - 1)];
    const auto abbreviation = long_name_in(word);
    if (count_matching(options_, abbreviation) > 1) {
        return "option '--" + shown_word(abbreviation) + "' is ambiguous: " + matching_names(options_, abbreviation);
    }
    return "unknown option '" + shown_word(word) + "' (try --help)";
}

// The words after the value up to the next option-like one.
void LongOptionReader::take_more_values(OptionWord& word)
{
    const auto count = static_cast<int>(words_.size());
    while (::optind < count && !is_option_like(words_[static_cast<std::size_t>(::optind)])) {
        word.values.push_back(words_[static_cast<std::size_t>(::optind)]);
        ++::optind;
    }
}

}  // namespace host
