/*
 * Gives tests plain text and numbers for what the console has drawn, stored and printed. Screen
 * text is read cell by cell in text_at, on which row and then line build; files go straight to and
 * from the map of the in-memory store.
 */
#include "tests/kit/memory_machine.hpp"

namespace test_kit {

std::string MemoryMachine::row(int row_number) const
{
    return text_at(row_number, 1, machine::screen_columns);
}

std::string MemoryMachine::line(int row_number) const
{
    std::string text = row(row_number);
    // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string MemoryMachine::text_at(int row_number, int first, int last) const
{
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(con.screen().cell(row_number, column).character);
    }
    return text;
}

int MemoryMachine::attribute_at(int row_number, int column) const
{
    return con.screen().cell(row_number, column).attribute;
}

std::string MemoryMachine::file(const std::string& name) const
{
    const auto found = files.files.find(name);
    // A missing file and an empty one both give an empty string.
    return found == files.files.end() ? std::string{} : std::string(found->second.begin(), found->second.end());
}

void MemoryMachine::put_file(const std::string& name, std::string_view bytes)
{
    files.files[name] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string MemoryMachine::printed() const
{
    return {printer.received.begin(), printer.received.end()};
}

}  // namespace test_kit
