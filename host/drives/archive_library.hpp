// libarchive, loaded from libarchive.so.13 the first time an archive's
// members are listed, never linked into the programs. The types come from
// Debian's <archive.h>; every function is looked up in the loaded library.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <span>

#include "host/drives/archive_members.hpp"
#include "host/system/loaded_library.hpp"

namespace host {

#define TAGSCR_LIBARCHIVE_FUNCTIONS(X)                   \
    X(read_new, archive_read_new)                        \
    X(read_free, archive_read_free)                      \
    X(support_zip, archive_read_support_format_zip)      \
    X(support_lha, archive_read_support_format_lha)      \
    X(support_cab, archive_read_support_format_cab)      \
    X(support_rar, archive_read_support_format_rar)      \
    X(support_rar5, archive_read_support_format_rar5)    \
    X(support_7zip, archive_read_support_format_7zip)    \
    X(support_tar, archive_read_support_format_tar)      \
    X(set_read_callback, archive_read_set_read_callback) \
    X(set_seek_callback, archive_read_set_seek_callback) \
    X(set_skip_callback, archive_read_set_skip_callback) \
    X(set_callback_data, archive_read_set_callback_data) \
    X(open1, archive_read_open1)                         \
    X(next_header, archive_read_next_header)             \
    X(read_data, archive_read_data)                      \
    X(read_data_block, archive_read_data_block)          \
    X(format, archive_format)                            \
    X(error_string, archive_error_string)                \
    X(entry_pathname, archive_entry_pathname)            \
    X(entry_pathname_utf8, archive_entry_pathname_utf8)  \
    X(entry_size, archive_entry_size)                    \
    X(entry_size_is_set, archive_entry_size_is_set)      \
    X(entry_mtime, archive_entry_mtime)                  \
    X(entry_mtime_is_set, archive_entry_mtime_is_set)    \
    X(entry_filetype, archive_entry_filetype)
TAGSCR_FUNCTION_TABLE(LibArchive, TAGSCR_LIBARCHIVE_FUNCTIONS)

using LoadedLibArchive = LibraryFunctions<LibArchive>;

inline constexpr const char* libarchive_file = "libarchive.so.13";
inline constexpr const char* libarchive_package = "libarchive13";

// Loads libarchive.so.13 once and for the rest of the process.
[[nodiscard]] const LoadedLibArchive& load_libarchive();

// list_archive and read_member with the libarchive given, loaded or not.
[[nodiscard]] ArchiveListing list_archive_with(const LoadedLibArchive& library, std::span<const std::uint8_t> bytes,
                                               const ArchiveBounds& bounds);
[[nodiscard]] std::optional<std::string> read_member_with(const LoadedLibArchive& library,
                                                          std::span<const std::uint8_t> archive, std::string_view path,
                                                          std::size_t most);

}  // namespace host
