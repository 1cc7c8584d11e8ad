// A scratch folder for the printer port tests, and small helpers to look at
// what arrived in it.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "machine/printer_port.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace printer_test {

using TestFolder = test_kit::TempFolder;
using test_kit::bytes_of;

// One label through a port: its bytes, then the end of the job; the first
// fault of the two.
inline machine::DeviceFault print_label(machine::PrinterPort& port, const std::string& label)
{
    const auto bytes = bytes_of(label);
    const auto sent = port.send(bytes);
    return sent != machine::DeviceFault::none ? sent : port.end_job();
}

// The drawing helper as the build made it.
inline std::optional<std::filesystem::path> built_drawing_helper()
{
    return test_kit::built_program("tagscr-draw");
}

// Every byte value, so that any translation on the way shows.
inline std::vector<std::uint8_t> every_byte_value(std::size_t repeats = 1)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t round = 0; round < repeats; ++round) {
        for (int value = 0; value < 256; ++value) {
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return bytes;
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string file_text(const std::filesystem::path& path)
{
    const auto bytes = file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Waits (bounded) for a child of the port to leave a file behind.
inline bool wait_for_file(const std::filesystem::path& path)
{
    for (int round = 0; round < 1000; ++round) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// True when `pid` is no longer a child of this process, not even a zombie.
inline bool reaped(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

// True once `pid` no longer runs: gone, or a zombie left for its new parent.
inline bool stopped(pid_t pid)
{
    for (int round = 0; round < 1000; ++round) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return true;
        }
        const auto name_end = line.rfind(") ");
        const char state = name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
        if (state == 'Z' || state == 'X') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace printer_test
