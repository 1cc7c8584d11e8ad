// The printer's side of the stream: each byte acted on as a 9-pin Epson
// ESC/P printer or an IBM Proprinter acts on it. Characters collect in the
// line buffer and are printed when the line is ended (CR, LF, a full line,
// a reset); CAN drops what the buffer holds. Commands whose meaning the view
// does not need are taken with their parameters and have no effect.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "viewer/stream/command_reader.hpp"
#include "viewer/stream/command_set.hpp"
#include "viewer/stream/printer_state.hpp"
#include "viewer/stream/text_run.hpp"

namespace viewer {

class StreamInterpreter {
public:
    explicit StreamInterpreter(CommandSet set) : set_(set), reader_(set) {}

    void feed(std::span<const std::uint8_t> bytes);
    // The stream has ended: a line still in the buffer is printed, so that
    // nothing sent is lost from the view.
    void finish();

    [[nodiscard]] const PrinterState& state() const { return state_; }
    // The runs printed so far, in the order the head printed them.
    [[nodiscard]] const std::vector<TextRun>& printed() const { return printed_; }
    [[nodiscard]] std::vector<TextRun> take_printed() { return std::exchange(printed_, {}); }
    // The characters of the current line that are not printed yet.
    [[nodiscard]] const std::vector<TextRun>& line_buffer() const { return buffer_; }

private:
    void act_on(const Command& command);
    void act_on_control(std::uint8_t code);
    void act_on_escape(const Command& command);
    void set_script(std::uint8_t parameter);
    void set_near_letter_quality(std::uint8_t parameter);
    void set_spacing_in_72nds(std::uint8_t parameter);
    void start_stored_spacing();
    void put_character(std::uint8_t byte);
    [[nodiscard]] PrintStyle printed_style() const;
    void add_to_buffer(char32_t glyph, int advance);
    void print_line();
    void carriage_return();
    void line_feed();
    void cancel_line();
    void reset();

    CommandSet set_;
    CommandReader reader_;
    PrinterState state_;
    int buffer_start_ = 0;  // where the head stood when the buffer was last printed
    std::vector<TextRun> buffer_;
    std::vector<TextRun> printed_;
};

// The runs a whole stream prints.
[[nodiscard]] std::vector<TextRun> interpret(CommandSet set, std::span<const std::uint8_t> stream);

}  // namespace viewer
