/*
 * Builds closing sentences from the arguments alone; each chooses singular or plural by whether
 * its count is exactly 1, so 0 reads "0 labels".
 */
#include "programs/closing_lines.hpp"

#include "box/store_kinds.hpp"
#include "host/system/long_options.hpp"
#include "host/system/shell_word.hpp"

namespace programs {

std::string labels_added_line(int labels, std::string_view file, std::uintmax_t bytes)
{
    return std::to_string(labels) + (labels == 1 ? " label" : " labels") + " added to " + host::shown_word(file) +
           " (" + std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

std::string waiting_records_line(std::size_t count, std::string_view file, std::string_view where)
{
    const bool one = count == 1;
    // The command's server is quoted by shell_word before shown_word makes it showable, and it
    // comes from where_without_password, not from the form shown earlier.
    return std::to_string(count) + (one ? " record waits" : " records wait") + " in " + host::shown_word(file) +
           " for " + host::shown_word(box::shown_where(where)) + "; the next run sends " + (one ? "it" : "them") +
           ", or in this folder: tagbox " + host::shown_word(host::shell_word(box::where_without_password(where))) +
           " sync";
}

}  // namespace programs
