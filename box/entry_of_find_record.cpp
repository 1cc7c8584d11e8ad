/*
 * Decodes the fixed-offset bytes of a DOS find record into a catalogue entry, splitting the name
 * at its first dot.
 */
#include "box/entry_of_find_record.hpp"

#include "box/cp437_text.hpp"

namespace box {
namespace {

namespace offset = machine::find_record_offset;
// Eight characters, the dot and three more: the longest DOS name.
constexpr std::size_t name_length = 12;

// Low byte first: the bytes 34 12 (hex) give 0x1234.
std::uint16_t word_at(const machine::FindRecord& record, std::size_t at)
{
    return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
}

}  // namespace

DiskEntry entry_of_find_record(const machine::FindRecord& record)
{
    std::string whole;
    // The length is tested first, so a name that fills all twelve places needs no closing zero.
    for (std::size_t i = 0; i < name_length && record[offset::name + i] != 0; ++i) {
        whole += static_cast<char>(record[offset::name + i]);
    }
    const auto dot = whole.find('.');
    DiskEntry entry;
    entry.name = text_from_cp437(whole.substr(0, dot));
    entry.ext = dot == std::string::npos ? std::string() : text_from_cp437(whole.substr(dot + 1));
    // The low word comes first: words 0 and 1 give 65536.
    entry.size = static_cast<std::uint32_t>(word_at(record, offset::size)) |
                 (static_cast<std::uint32_t>(word_at(record, offset::size + 2)) << 16);
    entry.date = word_at(record, offset::date);
    entry.time = word_at(record, offset::time);
    entry.attributes = record[offset::attribute];
    return entry;
}

}  // namespace box
