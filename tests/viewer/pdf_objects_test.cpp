// The objects of the PDFs cairo writes, read back: one after the other as a
// surface writes them page by page, each stream measured by its /Length
// however its data reads; and the references of a dictionary's entry.
#include "viewer/drawing/pdf_objects.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/kit/case_names.hpp"

namespace {

using namespace std::string_literals;

// Parses short hand-written pieces of PDF and checks what comes back. The parameterised cases go
// through objects_in_sequence, which answers with the objects in file order, or with no value when
// a part cannot be read. The last test asks for the object numbers that a resource dictionary
// names, under one entry or throughout.
struct Sequence {
    std::string name;
    std::string pdf;
    std::optional<std::vector<int>> numbers;  // none: refused
};

class ObjectsInSequence : public testing::TestWithParam<Sequence> {};

TEST_P(ObjectsInSequence, AreReadWholeOrNotAtAll)
{
    const auto read = viewer::objects_in_sequence(GetParam().pdf);
    // An empty text is accepted with zero objects, which is not the same as a refusal. The
    // assertion also ends the test on a mismatch, before an optional without a value could be
    // dereferenced below.
    ASSERT_EQ(read.has_value(), GetParam().numbers.has_value());
    if (!read) {
        return;
    }
    const std::string_view pdf = GetParam().pdf;
    std::vector<int> numbers;
    for (const auto& object : *read) {
        numbers.push_back(object.number);
        // The subtraction has a meaning only because body views the characters of GetParam().pdf
        // itself; a copied body would break it. The body must end exactly where its endobj begins.
        const auto end = static_cast<std::size_t>(object.body.data() - pdf.data()) + object.body.size();
        EXPECT_EQ(pdf.substr(end, 6), "endobj") << object.number;
    }
    EXPECT_EQ(numbers, *GetParam().numbers);
}

// In the second case the 18 bytes are endstream and endobj with their line ends (17) and one more
// newline, so a search for endobj would stop too early. The first case counts the newline after
// abcd in its 5; the third leaves the newline before endstream outside its 4. The s suffix keeps
// the text beyond its NUL byte.
INSTANTIATE_TEST_SUITE_P(
    Cairo, ObjectsInSequence,
    testing::Values(Sequence{"a header then a stream whose length follows it",
                             "%PDF-1.4\n%\xB5\xED\n4 0 obj\n<< /Length 5 0 R >>\nstream\nabcd\nendstream\nendobj\n"
                             "5 0 obj\n   5\nendobj\n3 0 obj\n<< /Font << /f-0-0 6 0 R >> >>\nendobj\n",
                             std::vector<int>{4, 5, 3}},
                    Sequence{"stream data that reads like the end of an object",
                             "7 0 obj\n<< /Length 18 >>\nstream\nendstream\nendobj\n\nendstream\nendobj\n",
                             std::vector<int>{7}},
                    Sequence{"data bytes of every value",
                             "2 0 obj\n<< /Length 4 >>\nstream\n\x00\xFF\r\n\nendstream\nendobj\n"s,
                             std::vector<int>{2}},
                    Sequence{"nothing written", "", std::vector<int>{}},
                    Sequence{"a stream shorter than its length",
                             "4 0 obj\n<< /Length 50 >>\nstream\nab\nendstream\nendobj\n", std::nullopt},
                    Sequence{"a length that is not there",
                             "4 0 obj\n<< /Length 9 0 R >>\nstream\nab\nendstream\nendobj\n", std::nullopt},
                    Sequence{"an object cut short", "4 0 obj\n<< /Type /Page", std::nullopt},
                    Sequence{"words that are no object", "4 0 R\n", std::nullopt}),
    test_kit::CaseName{});

TEST(PdfReferences, UnderADictionaryEntryOnly)
{
    const std::string resources =
        "<< /ExtGState << /a0 << /CA 1 >> >> /Font << /f-0-0 6 0 R /f-0-1 7 0 R >> "
        "/XObject << /x0 9 0 R >> >>";
    EXPECT_EQ(viewer::references_under(resources, "/Font"), (std::vector<int>{6, 7}));
    EXPECT_EQ(viewer::references_under(resources, "/XObject"), (std::vector<int>{9}));
    EXPECT_TRUE(viewer::references_under(resources, "/Pattern").empty());
    // A reference that is the entry's direct value is not listed, only those inside a dictionary
    // under the entry.
    EXPECT_TRUE(viewer::references_under("<< /Font 6 0 R >>", "/Font").empty());
    EXPECT_EQ(viewer::references_of(resources), (std::vector<int>{6, 7, 9}));
}

}  // namespace
