// The frames of the drawing protocol taken apart however the bytes are cut
// up on the way, and the helper's answers read.
#include "host/printer/drawing_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace protocol = host::drawing_protocol;

// What the reader saw: data as it is, each end of a label as '|'.
std::string read_in_pieces(const std::string& input, std::size_t piece, bool& understood)
{
    std::string seen;
    // Data and end of label are enough here; the end-of-run test passes a third callback.
    protocol::FrameReader reader({
        [&](std::span<const std::uint8_t> bytes) { seen.append(bytes.begin(), bytes.end()); },
        [&] { seen += '|'; },
    });
    understood = true;
    // `piece` must not be 0, or the loop would not advance. It need not divide the size, as substr
    // cuts the last piece short.
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const auto part = input.substr(at, piece);
        // take stands to the left of && so that it still gets the later pieces after a refusal;
        // one refusal keeps `understood` false.
        understood = reader.take({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}) && understood;
    }
    return seen;
}

TEST(DrawingProtocol, FramesComeThroughInPiecesOfAnySize)
{
    // The length is given because the text holds a zero byte. The 9 covers its 8 characters and
    // the literal's closing zero, so with \xff there are 10 bytes. "E\n" and "D 3\n" look like
    // frames but lie within the counted data and must pass as data.
    const std::string data = std::string("E\nD 3\n\x00\n", 9) + "\xff";
    // The second label has a data frame of 0 bytes: it adds nothing, but its end still counts,
    // hence the two bars.
    const std::string input = protocol::data_header(data.size()) + data + std::string(protocol::end_of_label) +
                              protocol::data_header(0) + std::string(protocol::end_of_label);
    // A piece of 1 also cuts the header lines apart; the last round hands over everything in one
    // take.
    for (std::size_t piece = 1; piece <= input.size(); ++piece) {
        SCOPED_TRACE(piece);
        bool understood = false;
        EXPECT_EQ(read_in_pieces(input, piece, understood), data + "||");
        EXPECT_TRUE(understood);
    }
}

TEST(DrawingProtocol, AnUnknownFrameStopsTheReading)
{
    // In turn: an unknown letter, no count, a letter after the count, a negative count, a blank
    // after E, and a line that runs on for 40 letters.
    for (const std::string& input :
         std::vector<std::string>{"X\n", "D\n", "D 1x\n", "D -1\n", "E \n", std::string(40, 'D')}) {
        SCOPED_TRACE(input);
        bool understood = true;
        // The piece size is the length with the added "E\n", so all of it goes into one take. A
        // reader that carried on with the next line would add a '|'.
        EXPECT_EQ(read_in_pieces(input + "E\n", input.size() + 2, understood), "");
        EXPECT_FALSE(understood);
    }
}

TEST(DrawingProtocol, AnswersAreOneLineEach)
{
    using Kind = protocol::Reply::Kind;
    EXPECT_EQ(protocol::read_reply("ok").kind, Kind::done);
    EXPECT_EQ(protocol::read_reply("busy").kind, Kind::busy);
    // The whole word has to match, not just its beginning.
    EXPECT_EQ(protocol::read_reply("okay").kind, Kind::garbled);
    const auto failed = protocol::read_reply("fail cannot write 'x.pdf': Disk quota exceeded");
    EXPECT_EQ(failed.kind, Kind::failed);
    EXPECT_EQ(failed.problem, "cannot write 'x.pdf': Disk quota exceeded");
    // Control characters in the text turn into '?', so the newline that closes the reply is the
    // only one in it.
    EXPECT_EQ(protocol::failed_reply("two\nlines\x1b"), "fail two?lines?\n");
}

// The label sheets' answers: a fault with its kind, and the lines about the
// sheets, each read back as it was written.
TEST(DrawingProtocol, SheetAnswersKeepTheirFaultAndNotes)
{
    using Kind = protocol::Reply::Kind;
    using machine::DeviceFault;
    for (const DeviceFault fault :
         {DeviceFault::unknown_unit, DeviceFault::write_fault, DeviceFault::out_of_paper,
          DeviceFault::printer_not_ready, DeviceFault::write_protected, DeviceFault::access_refused,
          DeviceFault::sharing_violation, DeviceFault::disk_full, DeviceFault::general_failure}) {
        const auto line = protocol::fault_reply(fault, "Laser: Out of labels");
        // The writers end the line with a newline, while read_reply wants the line without it.
        const auto reply = protocol::read_reply(std::string_view(line).substr(0, line.size() - 1));
        EXPECT_EQ(reply.kind, Kind::failed) << line;
        EXPECT_EQ(reply.fault, fault) << line;
        EXPECT_EQ(reply.problem, "Laser: Out of labels");
    }
    // The first "sheet" is the kind of the answer, the second already belongs to the text.
    const auto sent = protocol::read_reply("sheet sheet 2 of a4-35: places 1-8 to queue Laser");
    EXPECT_EQ(sent.kind, Kind::sheet_sent);
    EXPECT_EQ(sent.problem, "sheet 2 of a4-35: places 1-8 to queue Laser");
    EXPECT_EQ(protocol::read_reply("unsent sheet 3 of a4-35: place 1").kind, Kind::sheet_unsent);
    EXPECT_EQ(protocol::sheet_reply("a\nb"), "sheet a?b\n");
    // "jammed" is not taken as a fault, and in the next line the fault has no text after it;
    // neither becomes a failed reply with a guessed fault.
    EXPECT_EQ(protocol::read_reply("fault jammed Laser: stuck").kind, Kind::garbled);
    EXPECT_EQ(protocol::read_reply("fault not-ready").kind, Kind::garbled);
}

TEST(DrawingProtocol, TheSheetInHandIsToldAsItStands)
{
    using Kind = protocol::Reply::Kind;
    const protocol::SheetInHand hand{"letter-35", 3, 4, 2, 2, 5, 12};
    const auto line = protocol::in_hand_reply(hand);
    EXPECT_EQ(line, "hand letter-35 3 4 2 2 5 12\n");
    const auto reply = protocol::read_reply(std::string_view(line).substr(0, line.size() - 1));
    EXPECT_EQ(reply.kind, Kind::in_hand);
    EXPECT_EQ(reply.hand, hand);
    EXPECT_EQ(protocol::read_reply("hand a4-35 1 1 0 1 1 0").hand, (protocol::SheetInHand{"a4-35", 1, 1, 0, 1, 1, 0}));
    // A stock named by a template may hold blanks: the numbers are the last six words.
    EXPECT_EQ(protocol::read_reply("hand Avery 5196 2 7 1 1 3 4").hand,
              (protocol::SheetInHand{"Avery 5196", 2, 7, 1, 1, 3, 4}));
    // In turn: a number too few, then one number out of range at a time, then no name, an empty
    // name, and words for numbers. So the first, second, fourth and fifth numbers start at 1,
    // while the third and sixth may be 0, as the accepted a4-35 line shows.
    for (const char* broken :
         {"hand letter-35 3 4 2 1 1", "hand letter-35 0 4 2 1 1 0", "hand letter-35 3 0 2 1 1 0",
          "hand letter-35 3 4 -1 1 1 0", "hand letter-35 3 4 2 0 1 0", "hand letter-35 3 4 2 1 0 0",
          "hand letter-35 3 4 2 1 1 -1", "hand 3 4 2 1 1 0", "hand  3 4 2 1 1 0", "hand x y z w v u t"}) {
        EXPECT_EQ(protocol::read_reply(broken).kind, Kind::garbled) << broken;
    }
}

TEST(DrawingProtocol, TheEndOfTheRunIsAFrameOfItsOwn)
{
    std::string seen;
    protocol::FrameReader reader({
        [&](std::span<const std::uint8_t> bytes) { seen.append(bytes.begin(), bytes.end()); },
        [&] { seen += '|'; },
        [&] { seen += '#'; },
    });
    const std::string input =
        protocol::data_header(2) + "ab" + std::string(protocol::end_of_label) + std::string(protocol::end_of_run);
    EXPECT_TRUE(reader.take({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}));
    // The end of the label is told before the end of the run, each by its own callback.
    EXPECT_EQ(seen, "ab|#");
}

// The kinds of the replies read from `input` given in pieces of `piece`
// bytes, as letters: o ok, b busy, f fail, s sheet, u unsent, h hand, n note, ?
// garbled, L overlong.
std::string replies_in_pieces(const std::string& input, std::size_t piece)
{
    protocol::ReplyReader reader;
    std::string kinds;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.take(std::string_view(input).substr(at, piece));
        // One piece can complete several lines, so next is asked until it has none; an unfinished
        // line waits in the reader for the next piece.
        while (const auto reply = reader.next()) {
            // The letters follow the order of Reply::Kind, whose value is the index: a kind added
            // or moved there has to be added or moved here.
            kinds += "obfsuhn?L"[static_cast<int>(reply->kind)];
            if (reply->kind == protocol::Reply::Kind::overlong) {
                return kinds;
            }
        }
        // Checked once the complete lines are taken out, so it measures the unfinished line alone.
        EXPECT_LT(reader.held(), protocol::longest_reply) << "nothing more is held than a line may be";
    }
    return kinds;
}

TEST(DrawingProtocol, AnswerLinesComeThroughInPiecesOfAnySize)
{
    const std::string input = std::string(protocol::busy_reply) + protocol::sheet_reply("sheet 1") + "hello\n" +
                              protocol::failed_reply("no room") + std::string(protocol::done_reply);
    for (std::size_t piece = 1; piece <= input.size(); ++piece) {
        SCOPED_TRACE(piece);
        // "hello" is no answer and gives '?', but the reader goes on to the lines after it.
        EXPECT_EQ(replies_in_pieces(input, piece), "bs?fo");
    }
}

TEST(DrawingProtocol, ALineLongerThanTheProtocolAllowsIsOverlongAtOnce)
{
    const std::size_t longest = protocol::longest_reply;
    struct Case {
        std::string input;
        std::string kinds;
    };
    // The limit counts the newline: "fail " is 5 bytes, so 5 + (longest - 6) + 1 gives exactly
    // `longest`, and one more x is too many. For the same reason `longest` bytes without a newline
    // are already overlong, while `longest - 1` still leave room for it.
    const std::vector<Case> cases{
        {"fail " + std::string(longest - 6, 'x') + "\nok\n", "fo"},   // the longest line there may be
        {"fail " + std::string(longest - 5, 'x') + "\nok\n", "L"},    // a byte more
        {std::string(longest, 'x'), "L"},                             // no line end yet, and too long already
        {std::string(longest - 1, 'x'), ""},                          // may still end
        {"ok\n" + std::string(10 * longest, '\0') + "\nok\n", "oL"},  // nothing after it counts
    };
    for (const auto& [input, kinds] : cases) {
        // The verdict must not depend on the cuts: single bytes reach the limit in mid-line, while
        // the whole input brings the later lines along with the long one.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, input.size()}) {
            SCOPED_TRACE(kinds + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(replies_in_pieces(input, piece), kinds);
        }
    }
}

TEST(DrawingProtocol, TheHelperCutsItsAnswersToTheLongestLine)
{
    const std::string problem(2 * protocol::longest_reply, 'p');
    const std::vector<std::pair<std::string, std::string>> replies{
        {protocol::failed_reply(problem), "f"},
        {protocol::sheet_reply(problem), "s"},
        {protocol::unsent_reply(problem), "u"},
        {protocol::fault_reply(machine::DeviceFault::general_failure, problem), "f"},
    };
    for (const auto& [reply, kind] : replies) {
        // The cut makes room for the newline within the limit. Without a newline a line of this
        // size would read back as 'L', not as its own kind.
        EXPECT_EQ(reply.size(), protocol::longest_reply);
        EXPECT_EQ(replies_in_pieces(reply, reply.size()), kind);
    }
}

}  // namespace
