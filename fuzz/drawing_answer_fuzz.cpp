// Feeds arbitrary bytes to the label program's reader of the drawing
// helper's answers, as a helper might send them: the first byte sets the
// size of the pieces they come in. Any crash or sanitizer report is a fault,
// and so is a reader that holds more than a line may be once it has given
// all the replies it can, gives more replies than lines came, or takes
// anything back after an overlong line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/printer/drawing_protocol.hpp"

namespace {

namespace protocol = host::drawing_protocol;

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = std::size_t{data[0]} * 32 + 1;
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
    protocol::ReplyReader reader;
    std::size_t line_ends = 0;
    std::size_t replies = 0;
    bool overlong = false;
    for (std::size_t at = 0; at < answer.size(); at += piece) {
        const auto part = answer.substr(at, piece);
        line_ends += static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
        reader.take(part);
        while (const auto reply = reader.next()) {
            const bool this_overlong = reply->kind == protocol::Reply::Kind::overlong;
            check(!overlong || this_overlong);
            if (this_overlong) {
                overlong = true;
                break;
            }
            check(reply->problem.size() < protocol::longest_reply);
            check(reply->problem.find('\n') == std::string::npos);
            ++replies;
        }
        check(overlong || reader.held() < protocol::longest_reply);
        check(replies <= line_ends);
    }
    return 0;
}
