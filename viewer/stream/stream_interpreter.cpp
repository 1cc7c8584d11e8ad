#include "viewer/stream/stream_interpreter.hpp"

#include "machine/cp437.hpp"
#include "machine/utf8.hpp"

namespace viewer {
namespace {

constexpr std::uint8_t line_feed_code = 0x0A;
constexpr std::uint8_t carriage_return_code = 0x0D;
constexpr std::uint8_t shift_in_code = 0x0F;  // SI: condensed on
constexpr std::uint8_t dc2_code = 0x12;       // DC2: condensed off
constexpr std::uint8_t cancel_code = 0x18;    // CAN: drop the line buffer

// ESC S, ESC x and the like take 0 or 1 as a value or as a digit.
bool is_zero(std::uint8_t parameter)
{
    return parameter == 0 || parameter == '0';
}

bool is_one(std::uint8_t parameter)
{
    return parameter == 1 || parameter == '1';
}

bool continues(const TextRun& run, const PrinterState& state, const PrintStyle& style, int advance)
{
    return run.paper == state.paper && run.style == style && run.advance == advance &&
           run.head + run.length * run.advance == state.head;
}

}  // namespace

void StreamInterpreter::feed(std::span<const std::uint8_t> bytes)
{
    for (const auto byte : bytes) {
        if (const auto command = reader_.take(byte)) {
            act_on(*command);
        }
    }
}

void StreamInterpreter::finish()
{
    print_line();
}

void StreamInterpreter::act_on(const Command& command)
{
    switch (command.kind) {
    case Command::Kind::character: put_character(command.code); break;
    case Command::Kind::control: act_on_control(command.code); break;
    case Command::Kind::escape: act_on_escape(command); break;
    }
}

void StreamInterpreter::act_on_control(std::uint8_t code)
{
    switch (code) {
    case carriage_return_code: carriage_return(); break;
    case line_feed_code: line_feed(); break;
    case shift_in_code: state_.style.condensed = true; break;
    case dc2_code: state_.style.condensed = false; break;
    case cancel_code: cancel_line(); break;
    default: break;
    }
}

void StreamInterpreter::act_on_escape(const Command& command)
{
    const std::uint8_t parameter = command.first_parameter().value_or(0);
    switch (command.code) {
    case 'E': state_.style.emphasised = true; break;
    case 'F': state_.style.emphasised = false; break;
    case 'G': state_.style.double_strike = true; break;
    case 'H': state_.style.double_strike = false; break;
    case 'S': set_script(parameter); break;
    case 'T': state_.style.script = Script::normal; break;
    case 'x': set_near_letter_quality(parameter); break;
    case '0': state_.line_spacing = eighth_inch; break;
    case 'A': set_spacing_in_72nds(parameter); break;
    case '2': start_stored_spacing(); break;
    case '@': reset(); break;
    case shift_in_code:  // ESC SI is SI on the Epson set
        state_.style.condensed = state_.style.condensed || set_ == CommandSet::epson;
        break;
    default: break;
    }
}

void StreamInterpreter::set_script(std::uint8_t parameter)
{
    if (is_zero(parameter)) {
        state_.style.script = Script::superscript;
    } else if (is_one(parameter)) {
        state_.style.script = Script::subscript;
    }
}

// Near-letter quality is an Epson command; the IBM set takes ESC x with its
// parameter and does nothing with it.
void StreamInterpreter::set_near_letter_quality(std::uint8_t parameter)
{
    if (set_ != CommandSet::epson) {
        return;
    }
    if (is_zero(parameter)) {
        state_.style.near_letter_quality = false;
    } else if (is_one(parameter)) {
        state_.style.near_letter_quality = true;
    }
}

// ESC A n: n/72 inch at once on the Epson set; on the IBM set stored until
// ESC 2 starts it.
void StreamInterpreter::set_spacing_in_72nds(std::uint8_t parameter)
{
    const int spacing = parameter * steps_per_72nd;
    if (set_ == CommandSet::ibm) {
        state_.stored_spacing = spacing;
    } else {
        state_.line_spacing = spacing;
    }
}

// ESC 2: 1/6 inch on the Epson set, the stored spacing on the IBM set.
void StreamInterpreter::start_stored_spacing()
{
    state_.line_spacing = set_ == CommandSet::ibm ? state_.stored_spacing : sixth_inch;
}

// Printable ASCII as itself; bytes 128-255 as the code page 437 glyphs,
// which is what an Epson printer set to its graphics table prints too.
void StreamInterpreter::put_character(std::uint8_t byte)
{
    const int advance = printed_style().condensed ? condensed_advance : pica_advance;
    if (state_.head + advance > print_line_width) {
        // The line is full: the printer prints it and starts the next.
        carriage_return();
        line_feed();
    }
    add_to_buffer(machine::cp437_to_unicode(byte), advance);
    state_.head += advance;
}

// The modes the head prints with. A 9-pin Epson printer cannot print
// emphasised condensed: emphasis wins, and the characters stand at pica
// pitch until emphasis is turned off again (condensed is still on).
PrintStyle StreamInterpreter::printed_style() const
{
    PrintStyle style = state_.style;
    if (set_ == CommandSet::epson && style.emphasised) {
        style.condensed = false;
    }
    return style;
}

void StreamInterpreter::add_to_buffer(char32_t glyph, int advance)
{
    const PrintStyle style = printed_style();
    if (buffer_.empty() || !continues(buffer_.back(), state_, style, advance)) {
        TextRun run;
        run.paper = state_.paper;
        run.head = state_.head;
        run.advance = advance;
        run.style = style;
        run.end_marks = state_.end_marks;
        buffer_.push_back(std::move(run));
    }
    machine::append_utf8(buffer_.back().text, glyph);
    ++buffer_.back().length;
}

void StreamInterpreter::print_line()
{
    for (auto& run : buffer_) {
        printed_.push_back(std::move(run));
    }
    buffer_.clear();
    buffer_start_ = state_.head;
}

void StreamInterpreter::carriage_return()
{
    print_line();
    state_.head = 0;
    buffer_start_ = 0;
}

// LF moves the paper by the line spacing. On the Epson set it also brings the
// head back to the left end; the IBM set leaves that to CR.
void StreamInterpreter::line_feed()
{
    print_line();
    state_.paper += state_.line_spacing;
    if (set_ == CommandSet::epson) {
        state_.head = 0;
        buffer_start_ = 0;
    }
}

void StreamInterpreter::cancel_line()
{
    buffer_.clear();
    state_.head = buffer_start_;
    ++state_.end_marks;
}

// ESC @: what is in the buffer is printed in the modes it was sent in, then
// every mode goes back to its power-on setting and the spacing to 1/6 inch.
void StreamInterpreter::reset()
{
    carriage_return();
    state_.style = PrintStyle{};
    state_.line_spacing = sixth_inch;
    state_.stored_spacing = sixth_inch;
    ++state_.end_marks;
}

std::vector<TextRun> interpret(CommandSet set, std::span<const std::uint8_t> stream)
{
    StreamInterpreter interpreter(set);
    interpreter.feed(stream);
    interpreter.finish();
    return interpreter.take_printed();
}

}  // namespace viewer
