// Frames the printer stream into commands: printable characters, control
// codes, and ESC commands with their parameters. The parameters and data
// that a command's meaning does not need are counted off and dropped, so no
// length in the stream makes the reader hold more than a few bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "viewer/stream/command_set.hpp"
#include "viewer/stream/parameter_shapes.hpp"

namespace viewer {

inline constexpr std::uint8_t escape_code = 0x1B;

struct Command {
    enum class Kind { character, control, escape };

    Kind kind = Kind::character;
    std::uint8_t code = 0;  // the byte; for ESC commands the letter after ESC
    std::array<std::uint8_t, 3> parameters{};
    std::uint8_t parameter_count = 0;

    [[nodiscard]] std::optional<std::uint8_t> first_parameter() const
    {
        return parameter_count > 0 ? std::optional<std::uint8_t>(parameters[0]) : std::nullopt;
    }
};

class CommandReader {
public:
    explicit CommandReader(CommandSet set) : set_(set) {}

    // Takes the next byte; gives the command that this byte completes.
    [[nodiscard]] std::optional<Command> take(std::uint8_t byte);

private:
    enum class Phase { idle, letter, leading, data, list };

    std::optional<Command> take_letter(std::uint8_t letter);
    std::optional<Command> take_leading(std::uint8_t byte);
    std::optional<Command> take_data();
    std::optional<Command> take_list_byte(std::uint8_t byte);
    std::optional<Command> finish_leading();
    std::optional<Command> complete();

    CommandSet set_;
    Phase phase_ = Phase::idle;
    Command command_;
    ParameterShape shape_;
    std::uint32_t data_left_ = 0;
    std::uint32_t list_left_ = 0;
};

}  // namespace viewer
