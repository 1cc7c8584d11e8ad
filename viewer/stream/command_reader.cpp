/*
 * Works as a state machine fed one byte at a time by take. An ESC leads to the letter, whose shape
 * in the command set says how many leading parameters to store and what tail follows; the tail is
 * counted down without being kept. Every ESC command ends in complete, which goes back to idle so
 * that the next byte starts a new command.
 */
#include "viewer/stream/command_reader.hpp"

namespace viewer {
namespace {

std::uint32_t two_byte_count(std::uint8_t low, std::uint8_t high)
{
    // Low byte first: 44 and 1 make 44 + 256 = 300.
    return static_cast<std::uint32_t>(low) + 256U * static_cast<std::uint32_t>(high);
}

// Bytes that follow the leading parameters, for the tails that count them.
std::uint32_t trailing_data(const ParameterShape& shape, const Command& command)
{
    const auto& p = command.parameters;
    const auto n = command.parameter_count;
    switch (shape.tail) {
    // The last two leading parameters hold the count, so a shape with this tail needs at least two
    // of them.
    case ParameterTail::counted: return two_byte_count(p[n - 2U], p[n - 1U]) * shape.unit;
    case ParameterTail::bit_image: return two_byte_count(p[1], p[2]) * bit_image_unit(p[0]);
    case ParameterTail::page_length: return p[0] == 0 ? 1U : 0U;
    case ParameterTail::user_characters:
        // Both end codes are included: 65 to 67 is 3 characters, 36 bytes. A range that runs
        // backwards has no data.
        return p[2] >= p[1] ? (static_cast<std::uint32_t>(p[2]) - p[1] + 1U) * 12U : 0U;
    case ParameterTail::none:
    case ParameterTail::nul_list: break;
    }
    return 0;
}

}  // namespace

std::optional<Command> CommandReader::take(std::uint8_t byte)
{
    switch (phase_) {
    case Phase::idle: break;
    case Phase::letter: return take_letter(byte);
    case Phase::leading: return take_leading(byte);
    case Phase::data: return take_data();
    case Phase::list: return take_list_byte(byte);
    }
    if (byte == escape_code) {
        phase_ = Phase::letter;
        return std::nullopt;
    }
    Command command;
    // Bytes from 0x80 up count as characters.
    command.kind = byte < 0x20 || byte == 0x7F ? Command::Kind::control : Command::Kind::character;
    command.code = byte;
    return command;
}

std::optional<Command> CommandReader::take_letter(std::uint8_t letter)
{
    command_ = Command{};
    command_.kind = Command::Kind::escape;
    command_.code = letter;
    shape_ = parameter_shape(set_, letter);
    if (shape_.leading > 0) {
        phase_ = Phase::leading;
        return std::nullopt;
    }
    return finish_leading();
}

std::optional<Command> CommandReader::take_leading(std::uint8_t byte)
{
    // parameters has room for three, so no shape may ask for more leading bytes.
    command_.parameters[command_.parameter_count++] = byte;
    if (command_.parameter_count < shape_.leading) {
        return std::nullopt;
    }
    return finish_leading();
}

std::optional<Command> CommandReader::finish_leading()
{
    // A list with a limit of 0 skips this and completes at once, as trailing_data gives 0 for it.
    if (shape_.tail == ParameterTail::nul_list && shape_.list_limit > 0) {
        list_left_ = shape_.list_limit;
        phase_ = Phase::list;
        return std::nullopt;
    }
    data_left_ = trailing_data(shape_, command_);
    if (data_left_ > 0) {
        phase_ = Phase::data;
        return std::nullopt;
    }
    return complete();
}

std::optional<Command> CommandReader::take_data()
{
    if (--data_left_ > 0) {
        return std::nullopt;
    }
    return complete();
}

// A list ends at its NUL, or with its last allowed entry: the printer takes
// no more stops than it has room for, and a NUL after a full list is then a
// NUL of its own, which prints nothing.
std::optional<Command> CommandReader::take_list_byte(std::uint8_t byte)
{
    if (byte == 0 || --list_left_ == 0) {
        return complete();
    }
    return std::nullopt;
}

std::optional<Command> CommandReader::complete()
{
    phase_ = Phase::idle;
    return command_;
}

}  // namespace viewer
