/*
 * Runs the drawing helper on two descriptors. The options go through tagview's parser; then blocks
 * read from the input go to a frame reader, whose first callback feeds bytes to the picture
 * follower and whose second shows the picture and replies. The loop ends with 0 at the end of the
 * input or on a read error, and with 2 when the frame reader refuses a block; unusable options
 * give 2 before anything is read.
 */
#include "viewer/draw_helper_run.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <variant>

#include "machine/printer/drawing_protocol.hpp"
#include "viewer/picture_follower.hpp"
#include "viewer/tagview_command_line.hpp"

namespace viewer {
namespace {

namespace protocol = machine::drawing_protocol;

constexpr int bad_use = 2;

constexpr std::string_view usage =
    "Usage: tagscr-draw [--kind epson|ibm|auto] [--stock NAME] [--start N] - -o OUTPUT\n"
    "Draws the picture target of tagscr21 and tagscrsl (--printer NAME.pdf, .png or\n"
    ".svg) as tagview draws it, label by label. The label programs start it; it\n"
    "reads the printer stream in frames on its standard input and answers on its\n"
    "standard output after each label. The options are tagview's.\n";

// Writes the whole reply; a port that has gone will see nothing anyway.
void reply(int output, std::string_view line)
{
    while (!line.empty()) {
        const ssize_t written = ::write(output, line.data(), line.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        // A write may take only part of the line, so the rest goes round again.
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

int run_draw_helper(std::span<const std::string_view> args, int input, int output)
{
    const auto parsed = parse_tagview_command_line(args);
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    if (command != nullptr && command->action == TagviewCommand::Action::version) {
        reply(output, std::string("tagscr-draw (Disk Tagscriber) ") + TAGSCR_VERSION + "\n");
        return 0;
    }
    if (command != nullptr && command->action == TagviewCommand::Action::help) {
        reply(output, usage);
        return 0;
    }
    if (command == nullptr || command->input != standard_input_name) {
        return bad_use;
    }
    const RenderSettings settings{command->command_set, command->stock, command->start};
    // The follower's callback replies busy only while this is true, that is, during show(); adding
    // bytes never writes a reply.
    bool answering = false;
    PictureFollower follower(settings, command->output, *output_format_of(command->output), [&] {
        if (answering) {
            reply(output, protocol::busy_reply);
        }
    });
    protocol::FrameReader frames({
        [&](std::span<const std::uint8_t> bytes) { follower.add(bytes); },
        [&] {
            answering = true;
            const auto problem = follower.show();
            answering = false;
            reply(output, problem ? protocol::failed_reply(*problem) : std::string(protocol::done_reply));
        },
    });
    std::array<std::uint8_t, 64 * 1024> block{};
    for (;;) {
        // A read returns what is there, up to 64 KiB, so a block may end in the middle of a frame;
        // the reader lives outside the loop to carry on with the next one.
        const ssize_t got = ::read(input, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return 0;
        }
        if (!frames.take(std::span(block.data(), static_cast<std::size_t>(got)))) {
            return bad_use;
        }
    }
}

}  // namespace viewer
