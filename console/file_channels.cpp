/*
 * Keeps a table of channels, each holding one open file and a byte buffer that serves either
 * reading or writing. Reading goes through peek and next_byte, which refill the buffer and hide
 * the end of the file, and the field functions build on those two. Writing gathers whole records
 * in the buffer and passes them on in blocks; the file is completed by the commit in close_file. A
 * channel stays taken after a failure until it is closed or released.
 */
#include "console/file_channels.hpp"

#include <algorithm>

#include "console/run_error.hpp"
#include "machine/file_store.hpp"

namespace console {

using namespace error_number;

namespace {

constexpr std::size_t write_buffer_size = 512;
constexpr std::size_t read_chunk = 512;
// The files of the start folder hold a few settings: a file that goes on
// past this (a link to a device that never ends) is not read any further.
constexpr std::size_t input_limit = std::size_t{64} * 1024;
// Lies outside 0 to 255, so it cannot be mistaken for a byte of the file.
constexpr int end_of_data = -1;
constexpr int end_of_file_mark = 26;

std::string where(std::string_view operation, int channel)
{
    return std::string(operation) + " #" + std::to_string(channel);
}

bool is_line_end(int byte)
{
    return byte == '\r' || byte == '\n';
}

// A failure of the file store on file `name`, with what it said.
[[noreturn]] void raise_file_error(int error, FileAccess access, std::string_view operation, std::string_view name)
{
    // This code belongs to the file store itself, so it is sorted out before error_for_host, which
    // takes the host's error codes.
    if (error == machine::not_a_regular_file) {
        raise_run_error(path_file_access_error, operation, std::string(name) + ": not a regular file");
    }
    raise_run_error(error_for_host(error, access), operation, host_detail(name, error));
}

}  // namespace

FileChannels::Channel& FileChannels::channel_at(int channel)
{
    if (channel < 1 || channel > file_channel_count) {
        raise_run_error(bad_file_number, where("channel", channel));
    }
    // The table has one element more than there are channels, so the number is the index and
    // element 0 stays unused.
    return channels_[static_cast<std::size_t>(channel)];
}

FileChannels::Channel& FileChannels::free_channel(int channel)
{
    Channel& c = channel_at(channel);
    if (c.taken) {
        raise_run_error(file_already_open, where("open", channel));
    }
    return c;
}

FileChannels::Channel& FileChannels::open_channel(int channel, bool for_output)
{
    Channel& c = channel_at(channel);
    // A taken channel holds either an input or an output file; the missing pointer shows that it
    // was opened the other way.
    if (!c.taken || (for_output ? c.output == nullptr : c.input == nullptr)) {
        raise_run_error(bad_file_number, where(for_output ? "write" : "read", channel));
    }
    return c;
}

void FileChannels::open_input(std::string_view name, int channel)
{
    Channel& c = free_channel(channel);
    // The file is opened before the channel is changed, so a failed open leaves the channel free.
    auto opened = store_.open_input(name);
    if (opened.error != 0) {
        raise_file_error(opened.error, FileAccess::reading, "open " + std::string(name), name);
    }
    c = Channel{};
    c.taken = true;
    c.name = name;
    c.input = std::move(opened.file);
}

void FileChannels::open_output(std::string_view name, int channel)
{
    Channel& c = free_channel(channel);
    auto opened = store_.open_output(name);
    if (opened.error != 0) {
        raise_file_error(opened.error, FileAccess::writing, "create " + std::string(name), name);
    }
    c = Channel{};
    c.taken = true;
    c.name = name;
    c.output = std::move(opened.file);
}

// Returns the next byte without consuming it, and refills the buffer only when it is used up. The
// request is at least one byte long, so a count of 0 means the end of the file. At exactly 65536
// bytes read, one more byte is asked for: none ends the data, one raises the error.
int FileChannels::peek(Channel& c)
{
    if (c.read_position == c.buffer.size() && !c.at_end) {
        // One byte past the limit is enough to know that the file goes on.
        c.buffer.resize(std::min(read_chunk, input_limit + 1 - c.bytes_taken));
        const auto result = c.input->read(c.buffer);
        if (result.error != 0) {
            c.buffer.clear();
            raise_file_error(result.error, FileAccess::reading, "read", c.name);
        }
        c.bytes_taken += result.count;
        if (c.bytes_taken > input_limit) {
            c.buffer.clear();
            raise_run_error(input_past_end, "read", c.name + ": larger than 64 KiB");
        }
        c.buffer.resize(result.count);
        c.read_position = 0;
        c.at_end = result.count == 0;
    }
    if (c.at_end) {
        return end_of_data;
    }
    const int byte = c.buffer[c.read_position];
    if (byte == end_of_file_mark) {
        // The end mark is final: at_end stays set, so bytes after the mark are not delivered.
        c.at_end = true;
        return end_of_data;
    }
    return byte;
}

int FileChannels::next_byte(Channel& c)
{
    const int byte = peek(c);
    if (byte != end_of_data) {
        ++c.read_position;
    }
    return byte;
}

// Takes CR LF as one line end, and a lone CR or LF as one too. LF CR counts as two, which leaves
// an empty field between them.
void FileChannels::skip_line_end(Channel& c)
{
    if (next_byte(c) == '\r' && peek(c) == '\n') {
        next_byte(c);
    }
}

// Commas and line ends inside the quotes belong to the field. Bytes past the field limit are read
// but dropped, so the next read still starts after this field. One comma or line end is consumed
// after the closing quote; other text stays, so "A"B reads as A, then B.
std::string FileChannels::quoted_field(Channel& c)
{
    std::string field;
    next_byte(c);  // the opening quote
    for (int byte = next_byte(c); byte != end_of_data && byte != '"'; byte = next_byte(c)) {
        if (field.size() < field_limit) {
            field += static_cast<char>(byte);
        }
    }
    while (peek(c) == ' ') {
        next_byte(c);
    }
    if (peek(c) == ',') {
        next_byte(c);
    } else if (is_line_end(peek(c))) {
        skip_line_end(c);
    }
    return field;
}

std::string FileChannels::plain_field(Channel& c)
{
    std::string field;
    for (int byte = peek(c); byte != end_of_data && byte != ',' && !is_line_end(byte); byte = peek(c)) {
        next_byte(c);
        if (field.size() < field_limit) {
            field += static_cast<char>(byte);
        }
    }
    if (peek(c) == ',') {
        next_byte(c);
    } else if (is_line_end(peek(c))) {
        skip_line_end(c);
    }
    // For a field that is empty or all blanks the search gives npos, and npos + 1 wraps to 0,
    // which erases everything.
    field.erase(field.find_last_not_of(' ') + 1);
    return field;
}

std::string FileChannels::read_field(int channel)
{
    Channel& c = open_channel(channel, false);
    // Only blanks are skipped, so an empty line reads as an empty field, while blanks up to the
    // end of the data raise the error.
    while (peek(c) == ' ') {
        next_byte(c);
    }
    if (peek(c) == end_of_data) {
        raise_run_error(input_past_end, where("read", channel));
    }
    return peek(c) == '"' ? quoted_field(c) : plain_field(c);
}

void FileChannels::write_out(Channel& c, std::size_t count)
{
    const std::span<const std::uint8_t> bytes(c.buffer.data(), count);
    if (const int error = c.output->write(bytes); error != 0) {
        raise_file_error(error, FileAccess::writing, "write", c.name);
    }
    // Bytes leave the buffer only after the write succeeded.
    c.buffer.erase(c.buffer.begin(), c.buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

void FileChannels::write_record(int channel, std::initializer_list<std::string_view> texts)
{
    Channel& c = open_channel(channel, true);
    bool first = true;
    for (const auto text : texts) {
        if (!first) {
            c.buffer.push_back(',');
        }
        first = false;
        c.buffer.push_back('"');
        c.buffer.insert(c.buffer.end(), text.begin(), text.end());
        c.buffer.push_back('"');
    }
    c.buffer.push_back('\r');
    c.buffer.push_back('\n');
    // Only full blocks go out here: 1100 buffered bytes make two writes of 512 and leave 76 for a
    // later record or the close.
    while (c.buffer.size() >= write_buffer_size) {
        write_out(c, write_buffer_size);
    }
}

void FileChannels::close_file(int channel)
{
    Channel& c = channel_at(channel);
    if (!c.taken) {
        return;
    }
    // Only output has bytes to write out; what an input channel still has in its buffer is
    // dropped.
    if (c.output) {
        if (!c.buffer.empty()) {
            write_out(c, c.buffer.size());
        }
        if (const auto committed = c.output->commit(); committed.error != 0) {
            const auto operation = "close #" + std::to_string(channel);
            if (committed.old_file_lost) {
                raise_run_error(error_for_host(committed.error, FileAccess::writing), operation,
                                host_detail(c.name + ": rewritten in place and lost", committed.error));
            }
            raise_file_error(committed.error, FileAccess::writing, operation, c.name);
        }
    }
    // Reached only when the commit succeeded, so a failed close leaves the channel taken for
    // release_all to free.
    c = Channel{};
}

void FileChannels::release_all()
{
    for (auto& c : channels_) {
        c = Channel{};
    }
}

void FileChannels::close_all()
{
    for (int channel = 1; channel <= file_channel_count; ++channel) {
        close_file(channel);
    }
}

}  // namespace console
