/*
 * Builds the text of one PDF section in memory: object() notes where in the file each object
 * begins, and close() turns those offsets into the cross-reference table and adds the trailer.
 * close() moves the text out, so it comes once, after the last object().
 */
#include "viewer/drawing/pdf_section.hpp"

#include <cstdio>

namespace viewer {

std::string pdf_reference(int number)
{
    return std::to_string(number) + " 0 R";
}

void PdfSection::object(int number, std::string_view body)
{
    entries_[number] = start_ + static_cast<long long>(text_.size());
    text_ += std::to_string(number) + " 0 obj\n";
    text_ += body;
    text_ += "endobj\n";
}

std::string PdfSection::close(int size, std::optional<long long> previous)
{
    xref_ = start_ + static_cast<long long>(text_.size());
    text_ += "xref\n";
    if (!previous) {
        text_ += "0 1\n0000000000 65535 f \n";
    }
    // Neighbouring numbers share one subsection: objects 1, 2, 3 and 7 give the headings "1 3" and
    // "7 1".
    for (auto run = entries_.begin(); run != entries_.end();) {
        auto end = run;
        int count = 0;
        while (end != entries_.end() && end->first == run->first + count) {
            ++end;
            ++count;
        }
        text_ += std::to_string(run->first) + " " + std::to_string(count) + "\n";
        for (; run != end; ++run) {
            char entry[32];
            // PDF fixes an entry at 20 bytes, which is why a space stands before the line end.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", run->second);
            text_ += entry;
        }
    }
    text_ += "trailer\n<< /Size " + std::to_string(size) + " /Root " + pdf_reference(pdf_catalogue_object) + " /Info " +
             pdf_reference(pdf_information_object);
    if (previous) {
        text_ += " /Prev " + std::to_string(*previous);
    }
    text_ += " >>\nstartxref\n" + std::to_string(xref_) + "\n%%EOF\n";
    return std::move(text_);
}

}  // namespace viewer
