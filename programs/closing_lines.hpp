// The lines a label run writes on the terminal after its exit screen, once
// ncurses has put the terminal back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace programs {

// "2 labels added to LPT1.PRN (1234 bytes)": what a run that printed into
// a file added to it.
[[nodiscard]] std::string labels_added_line(int labels, std::string_view file, std::uintmax_t bytes);

// "3 records wait in DISKS.PND for postgresql://ann@desk1/box; the next run
// sends them, or in this folder: tagbox postgresql://ann@desk1/box sync":
// the records that wait for the server `where`, and the command that sends
// them, which names the catalogue as the run was given it, quoted for the
// shell when it must be and without its password.
[[nodiscard]] std::string waiting_records_line(std::size_t count, std::string_view file, std::string_view where);

}  // namespace programs
