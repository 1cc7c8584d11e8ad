/*
 * Carries stream output byte for byte to the file beside the destination and commits it on
 * request.
 */
#include "programs/box/export_file.hpp"

namespace tagbox {

// Each member refers to the one before it, so their order of declaration matters.
ExportFile::ExportFile(const std::filesystem::path& destination) : file_(destination), buffer_(file_), stream_(&buffer_)
{
}

std::optional<std::string> ExportFile::put_in_place()
{
    stream_.flush();
    return file_.commit();
}

ExportFile::Buffer::int_type ExportFile::Buffer::overflow(int_type c)
{
    // An end-of-file argument brings no byte to write; any other value than eof() reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return file_.write(&byte, 1) ? c : traits_type::eof();
}

std::streamsize ExportFile::Buffer::xsputn(const char* bytes, std::streamsize count)
{
    // A failed write counts as no bytes taken, which makes the stream go bad.
    return file_.write(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

}  // namespace tagbox
