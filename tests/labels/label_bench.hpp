// A run state on the in-memory machine, set up as the label run leaves it
// just before a label is printed, and the printed bytes cut into lines.
#pragma once

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/profiles/profiles.hpp"
#include "record/run_state.hpp"
#include "tests/kit/memory_machine.hpp"

namespace label_testing {

// The 13-character label text of catalogue position `position`: a name
// field of 8 and an extension field of 5 ("F001    TXT  ").
inline std::string numbered_label_text(int position)
{
    std::ostringstream name;
    name << 'F' << std::setw(3) << std::setfill('0') << position;
    return name.str() + "    TXT  ";
}

struct LabelBench {
    explicit LabelBench(const record::Profile& profile) : run(m.con, profile)
    {
        run.rule_line = std::string(static_cast<std::size_t>(profile.rule_length), '-');
        run.disk_name = "WORK DISK";
        run.settings.owner_name = "J. SMITH";
        run.bytes_free = 362496;
        m.clock.date = {1988, 3, 15};
        for (int position = 1; position <= record::catalog_capacity; ++position) {
            run.catalog.label_text[static_cast<std::size_t>(position)] = numbered_label_text(position);
        }
    }

    void disk_of(int entry_count)
    {
        run.entry_count = static_cast<std::int16_t>(entry_count);
        run.work_count = run.entry_count;
    }

    void texts(std::initializer_list<std::string_view> label_texts)
    {
        std::size_t position = 1;
        for (const auto text : label_texts) {
            run.catalog.label_text[position++] = std::string(text);
        }
    }

    test_kit::MemoryMachine m;
    record::RunState run;
};

// The printed bytes cut at every CR LF; what follows the last CR LF is the
// last element (empty when the stream ends with a line end).
inline std::vector<std::string> printed_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", from)) {
        lines.push_back(bytes.substr(from, at - from));
        from = at + 2;
    }
    lines.push_back(bytes.substr(from));
    return lines;
}

// Reads the lines of a label one after another.
class LineReader {
public:
    explicit LineReader(const std::string& bytes) : lines_(printed_lines(bytes)) {}

    std::string next() { return at_ < lines_.size() ? lines_[at_++] : "<past the end>"; }
    [[nodiscard]] std::size_t left() const { return lines_.size() - at_; }

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

// The label texts of positions first to last, one after another, each
// followed by `gap`.
inline std::string label_texts(int first, int last, std::string_view gap = {})
{
    std::string texts;
    for (int position = first; position <= last; ++position) {
        texts += numbered_label_text(position);
        texts += gap;
    }
    return texts;
}

inline std::string line_ends(int count)
{
    std::string ends;
    for (int i = 0; i < count; ++i) {
        ends += "\r\n";
    }
    return ends;
}

// The stream with every `from` replaced by `to`.
inline std::string with_texts_swapped(std::string stream, const std::string& from, const std::string& to)
{
    for (std::size_t at = stream.find(from); at != std::string::npos; at = stream.find(from, at + to.size())) {
        stream.replace(at, from.size(), to);
    }
    return stream;
}

}  // namespace label_testing
