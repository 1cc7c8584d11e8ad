// Numbered file channels (1-255) on the files of the start folder: records
// of double-quoted fields written through a 512-byte buffer, and fields read
// back by the field rule from the first 64 KiB of a file.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/file_store.hpp"

namespace console {

inline constexpr int file_channel_count = 255;
inline constexpr std::size_t field_limit = 255;

class FileChannels {
public:
    explicit FileChannels(machine::FileStore& store) : store_(store) {}

    void open_input(std::string_view name, int channel);
    void open_output(std::string_view name, int channel);
    std::string read_field(int channel);
    void write_record(int channel, std::initializer_list<std::string_view> texts);
    void close_file(int channel);
    // Frees every channel that a failed operation left taken, dropping
    // unwritten output: the old file stays as it was.
    void release_all();
    // Writes out and closes every open channel, as the program ends.
    void close_all();

private:
    struct Channel {
        bool taken = false;
        std::string name;  // the file's name, for the detail of an error
        std::unique_ptr<machine::InputFile> input;
        std::unique_ptr<machine::OutputFile> output;
        std::vector<std::uint8_t> buffer;  // unread input, or output not yet written
        std::size_t read_position = 0;
        std::size_t bytes_taken = 0;  // read from the file so far
        bool at_end = false;
    };

    Channel& channel_at(int channel);
    Channel& free_channel(int channel);
    Channel& open_channel(int channel, bool for_output);
    int peek(Channel& c);
    int next_byte(Channel& c);
    void write_out(Channel& c, std::size_t count);
    std::string quoted_field(Channel& c);
    std::string plain_field(Channel& c);
    void skip_line_end(Channel& c);

    machine::FileStore& store_;
    std::array<Channel, file_channel_count + 1> channels_{};
};

}  // namespace console
