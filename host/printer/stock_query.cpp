/*
 * Finds out whether a label stock can hold the program's label. stock_problem settles a built-in
 * stock itself and passes any other to the query it is given. ask_helper_about_stock can serve as
 * that query: it starts the drawing helper, reads its output through a pipe, waits for its end and
 * has stock_answer_of turn both into a StockAnswer. stock_taken_answer writes the same form that
 * stock_answer_of reads, so the two must change together.
 */
#include "host/printer/stock_query.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/system/long_options.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/stock_fit.hpp"

extern char** environ;

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// The blank at the end belongs to the prefix, so what follows it is the bare count, or the bare
// text of a warning.
constexpr std::string_view places_word = "places ";
constexpr std::string_view warning_word = "warning ";

// The helper's output, with its standard input and errors on /dev/null.
struct Spawned {
    ChildProcess process;
    UniqueFd output;
    std::string problem;
};

// On failure the process stays empty and problem says why, which is how the caller tells the two
// cases apart.
Spawned spawn_helper(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    Spawned spawned;
    std::array<int, 2> pipe_ends{};
    // Both ends close on exec. The copy that adddup2 makes on standard output does not carry that
    // flag, so it is the one the helper keeps.
    if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
        spawned.problem = "no pipe for " + std::string(drawing_helper_name);
        return spawned;
    }
    UniqueFd read_end(pipe_ends[0]);
    // Stays local while read_end goes to the caller: a write end left open in this process would
    // keep read_until_end from seeing the end of the output.
    UniqueFd write_end(pipe_ends[1]);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes{};
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    SpawnArguments words(program, arguments);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, words.argv(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        spawned.problem = "cannot start " + program.string();
        return spawned;
    }
    spawned.process = ChildProcess(pid);
    spawned.output = std::move(read_end);
    return spawned;
}

// Everything the helper writes until it closes its output or the time is up.
std::optional<std::string> read_until_end(int output, Clock::time_point deadline)
{
    std::string text;
    std::array<char, 4096> block{};
    for (;;) {
        // Rounded down to whole milliseconds, so 0.4 ms left gives 0 and counts as time up. The
        // test below also keeps a negative time from poll, which would wait without limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd ready{output, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return std::nullopt;
        }
        const ssize_t got = ::read(output, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 is the end of the output. A read error other than EINTR ends the text too, and what
        // came before it is returned.
        if (got <= 0) {
            return text;
        }
        text.append(block.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace

std::vector<std::string> stock_question_words(const StockQuestion& question)
{
    std::vector<std::string> words{"--check-stock", question.name, "--fits",
                                   std::string(label_size_name(question.size))};
    if (question.stock_file) {
        words.insert(words.end(), {"--stock-file", *question.stock_file});
    }
    if (question.force) {
        words.emplace_back("--stock-force");
    }
    return words;
}

std::string stock_taken_answer(int places, const std::optional<std::string>& warning)
{
    std::string answer = std::string(places_word) + std::to_string(places) + "\n";
    if (warning) {
        answer += std::string(warning_word) + *warning + "\n";
    }
    return answer;
}

// With success, "places 8", a newline and "warning W" are split at the newline: W becomes the
// warning, "places 8" is left in output, and the count 8 is taken if it is within
// most_labels_a_sheet. Without success the first line is the problem, whatever it says.
StockAnswer stock_answer_of(std::string_view output, bool succeeded)
{
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.remove_suffix(1);
    }
    std::optional<std::string> warning;
    if (const auto second = output.find('\n'); succeeded && second != std::string_view::npos) {
        if (const auto line = output.substr(second + 1); line.starts_with(warning_word)) {
            // When no further newline follows, find gives npos; less the prefix length that is
            // still far past the end, so substr takes all the rest.
            warning = std::string(line.substr(warning_word.size(), line.find('\n') - warning_word.size()));
        }
        output = output.substr(0, second);
    }
    if (succeeded && output.starts_with(places_word)) {
        const std::string count(output.substr(places_word.size()));
        char* end = nullptr;
        const long places = std::strtol(count.c_str(), &end, 10);
        // At least one digit must have been read and nothing may follow: "12x" stops at the x and
        // is refused. The range is checked before the value is narrowed to int.
        if (end != count.c_str() && *end == '\0' && places > 0 && places <= machine::most_labels_a_sheet) {
            return {static_cast<int>(places), {}, std::move(warning)};
        }
    }
    if (succeeded || output.empty()) {
        return {std::nullopt, std::string(drawing_helper_name) + " gave no answer about the stock", std::nullopt};
    }
    return {std::nullopt, std::string(output.substr(0, output.find('\n'))), std::nullopt};
}

StockAnswer ask_helper_about_stock(const StockQuestion& question, const HelperLookup& find_helper)
{
    const auto program = find_helper();
    if (!program) {
        return {std::nullopt,
                "stock '" + question.name + "' is not built in, and label templates are read by " +
                    std::string(drawing_helper_name) + ", which is not beside the program or on the PATH",
                std::nullopt};
    }
    auto spawned = spawn_helper(*program, stock_question_words(question));
    if (!spawned.process.running()) {
        return {std::nullopt, spawned.problem, std::nullopt};
    }
    // The output is read to its end before the wait, since a helper facing a full pipe could not
    // finish. Reading and waiting each get the whole time-out, so both together may take 20
    // seconds.
    const auto output = read_until_end(spawned.output.get(), Clock::now() + stock_query_time_out);
    if (!output) {
        spawned.process.stop();
        return {std::nullopt, std::string(drawing_helper_name) + " did not answer about the stock in time",
                std::nullopt};
    }
    // A helper that closed its output but is still running counts as not succeeded, and the
    // ChildProcess destructor then stops it.
    const bool succeeded = spawned.process.wait_for(stock_query_time_out) == ChildEnd::succeeded;
    return stock_answer_of(*output, succeeded);
}

std::optional<std::string> stock_problem(std::string_view target, PrinterOptions& options, machine::LabelSize size,
                                         const StockQuery& ask)
{
    if (!options.stock) {
        return std::nullopt;
    }
    if (const auto* stock = machine::find_built_in_stock(*options.stock)) {
        // Assigned before the fit is judged, so the options get this value even when the stock is
        // refused.
        options.stock_warning = machine::owner_name_warning(*stock, size);
        return machine::fit_refusal(*stock, size, options.stock_force);
    }
    const auto answer = ask({*options.stock, options.stock_file, size, options.stock_force});
    if (!answer.places) {
        return shown_word(answer.problem);  // the helper's words, on the user's terminal
    }
    options.template_places = answer.places;
    if (answer.warning) {
        options.stock_warning = shown_word(*answer.warning);
    }
    return options_problem(target, options);
}

}  // namespace host
