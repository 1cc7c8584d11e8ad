// Feeds arbitrary bytes to the field reader of the file channels as the
// settings file DSET, and reads fields until the file ends. An input that
// starts with byte 1 is repeated past the 64 KiB that a file is read to.
// Any crash, sanitizer report, other exception than the numbered run-time
// error, a field longer than the field limit or a reader that takes a field
// without moving on is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/file_channels.hpp"
#include "console/run_error.hpp"
#include "machine/memory_file_store.hpp"

namespace {

constexpr std::size_t past_the_limit = 64 * 1024 + 4096;
constexpr std::uint8_t repeat_mark = 1;

std::vector<std::uint8_t> settings_file(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size > 1 && data[0] == repeat_mark) {
        while (bytes.size() < past_the_limit) {
            bytes.insert(bytes.end(), data + 1, data + size);
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    machine::MemoryFileStore store;
    store.files["DSET"] = settings_file(data, size);
    const std::size_t most_fields = store.files["DSET"].size() + 1;
    console::FileChannels channels(store);
    channels.open_input("DSET", 1);
    try {
        for (std::size_t fields = 0;; ++fields) {
            if (fields > most_fields || channels.read_field(1).size() > console::field_limit) {
                __builtin_trap();
            }
        }
    } catch (const console::RunError& error) {
        if (error.number() != 62) {
            __builtin_trap();
        }
    }
    channels.close_all();
    return 0;
}
