// The run-time errors of the program: each number by name, with the text
// the final report gives for it. Services raise them by these names; the
// error handler keys its hints by them.
#pragma once

#include <array>
#include <string_view>

namespace console {
namespace error_number {
// The values are BASIC's run-time error numbers, so the gaps between them are expected. Callers
// compare and report the plain number, which makes the value matter as much as the name.
inline constexpr int out_of_memory = 7;
inline constexpr int out_of_string_space = 14;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
// Covers a channel outside 1 to 255 as well as one that is not open in the direction asked for.
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
// FileChannels raises this when the channel number is in use, whichever file it holds.
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
// Raised when no field is left to read, and also when an input file passes the 64 KiB limit.
inline constexpr int input_past_end = 62;
inline constexpr int too_many_files = 67;
inline constexpr int device_unavailable = 68;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace error_number

struct ErrorText {
    int number;
    std::string_view text;
};

// The array takes its length from the rows. Each number above has one row here; a new number needs
// its own, as the compiler does not check that the two lists agree.
inline constexpr std::array error_texts{
    ErrorText{error_number::out_of_memory, "Out of memory"},
    ErrorText{error_number::out_of_string_space, "Out of string space"},
    ErrorText{error_number::device_timeout, "Device timeout"},
    ErrorText{error_number::device_fault, "Device fault"},
    ErrorText{error_number::out_of_paper, "Out of paper"},
    ErrorText{error_number::bad_file_number, "Bad file number"},
    ErrorText{error_number::file_not_found, "File not found"},
    ErrorText{error_number::file_already_open, "File already open"},
    ErrorText{error_number::device_io_error, "Device I/O error"},
    ErrorText{error_number::disk_full, "Disk full"},
    ErrorText{error_number::input_past_end, "Input past end of file"},
    ErrorText{error_number::too_many_files, "Too many files"},
    ErrorText{error_number::device_unavailable, "Device unavailable"},
    ErrorText{error_number::permission_denied, "Permission denied"},
    ErrorText{error_number::disk_not_ready, "Disk not ready"},
    ErrorText{error_number::disk_media_error, "Disk-media error"},
    ErrorText{error_number::path_file_access_error, "Path/File access error"},
    ErrorText{error_number::path_not_found, "Path not found"},
};

}  // namespace console
