/*
 * Reads the object structure of a PDF with a small lexer, without interpreting the drawing in it.
 * There are two ways in: take_apart starts from the cross-reference table and follows the
 * references to the page, while objects_in_sequence needs no table and reads one object after
 * another. The rest looks for references "N G R" in an object's body or gives them new numbers.
 * Text that does not have the expected shape gives no result instead of a partial one from either
 * way in.
 */
#include "viewer/drawing/pdf_objects.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>

namespace viewer {
namespace {

bool is_white(char c)
{
    // The null character counts as white space in PDF.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_delimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// Start and stop are offsets into the text the lexer was given, so a token means something only
// together with that text; renumbered cuts the body at them.
struct Token {
    enum class Kind { end, word, name, string, delimiter };

    Kind kind = Kind::end;
    std::size_t start = 0;
    std::size_t stop = 0;  // one past the last character
};

// Reads PDF's tokens: words (numbers and keywords), names, strings of either
// kind, and the delimiters of arrays and dictionaries. Comments are passed
// over like white space.
class Lexer {
public:
    explicit Lexer(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

    Token next()
    {
        skip_white();
        Token token{Token::Kind::end, at_, at_};
        if (at_ >= text_.size()) {
            return token;
        }
        const char c = text_[at_];
        // The order of the tests matters. A single "<" opens a hexadecimal string and a double one
        // a dictionary, and both pairs have to be taken whole before is_delimiter would take one
        // character. "/Kids [3 0 R]" gives /Kids, [, 3, 0, R and ].
        if (c == '(') {
            skip_literal_string();
            token.kind = Token::Kind::string;
        } else if (c == '<' && peek(1) != '<') {
            const auto close = text_.find('>', at_);
            // A string that is never closed runs to the end of the text.
            at_ = close == std::string_view::npos ? text_.size() : close + 1;
            token.kind = Token::Kind::string;
        } else if ((c == '<' || c == '>') && peek(1) == c) {
            at_ += 2;
            token.kind = Token::Kind::delimiter;
        } else if (c == '/') {
            // The slash is a delimiter itself, so skip_regular would stop on it at once.
            ++at_;
            skip_regular();
            token.kind = Token::Kind::name;
        } else if (is_delimiter(c)) {
            ++at_;
            token.kind = Token::Kind::delimiter;
        } else {
            // The character here is neither white nor a delimiter, so at least one is passed and
            // the lexer moves on with every token.
            skip_regular();
            token.kind = Token::Kind::word;
        }
        token.stop = at_;
        return token;
    }

    [[nodiscard]] std::string_view text(const Token& token) const
    {
        return text_.substr(token.start, token.stop - token.start);
    }

    [[nodiscard]] std::size_t position() const { return at_; }

private:
    [[nodiscard]] char peek(std::size_t ahead) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

    void skip_white()
    {
        while (at_ < text_.size()) {
            // A comment runs to the end of its line, and white space or another comment may
            // follow, so the loop goes on until neither is found.
            if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') {
                    ++at_;
                }
            } else if (is_white(text_[at_])) {
                ++at_;
            } else {
                return;
            }
        }
    }

    void skip_regular()
    {
        while (at_ < text_.size() && !is_white(text_[at_]) && !is_delimiter(text_[at_])) {
            ++at_;
        }
    }

    void skip_literal_string()
    {
        // Brackets nest inside a string: in "(a(b)c)" the depth goes 1, 2, 1, 0, and the string
        // ends at the last one.
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\\') {
                ++at_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t at_;
};

std::optional<long long> number_of(std::string_view word)
{
    long long value = 0;
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be the number: "12" gives 12, while "1.5", "12a" and an empty word
    // give nothing. That lets callers pass the text of any token, the end included.
    if (problem != std::errc{} || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// The object number of the reference "N G R" that follows `key` in `text`.
std::optional<int> reference_after(std::string_view text, std::string_view key)
{
    Lexer lexer(text);
    for (Token token = lexer.next(); token.kind != Token::Kind::end; token = lexer.next()) {
        // Whole names are compared, so /Length is not found in /Length1 or inside a string. The
        // first match decides, at whatever depth of nested dictionaries, even when no reference
        // follows it.
        if (token.kind != Token::Kind::name || lexer.text(token) != key) {
            continue;
        }
        // The value of /Kids is an array; past its bracket the first reference is the first page.
        if (key == "/Kids" && lexer.text(lexer.next()) != "[") {
            return std::nullopt;
        }
        const auto number = number_of(lexer.text(lexer.next()));
        const auto generation = number_of(lexer.text(lexer.next()));
        if (number && generation && lexer.text(lexer.next()) == "R") {
            return static_cast<int>(*number);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

struct CrossReference {
    // Sorted by offset and not by number, because read_objects takes the start of the next object
    // as the end of this one.
    std::map<long long, int> offsets;  // where each object in use starts, by offset
    std::size_t table = 0;             // where the table starts
    std::string_view trailer;
};

std::optional<CrossReference> read_cross_reference(std::string_view pdf)
{
    // The last one in the file counts; the 9 below is the length of the word.
    const auto startxref = pdf.rfind("startxref");
    if (startxref == std::string_view::npos) {
        return std::nullopt;
    }
    Lexer lexer(pdf, startxref + 9);
    const auto table = number_of(lexer.text(lexer.next()));
    // The table has to lie before the word that points to it.
    if (!table || *table < 0 || static_cast<std::size_t>(*table) >= startxref) {
        return std::nullopt;
    }
    CrossReference found;
    found.table = static_cast<std::size_t>(*table);
    Lexer entries(pdf, found.table);
    if (entries.text(entries.next()) != "xref") {
        return std::nullopt;
    }
    // The table is made of sections, each a first number and a count followed by that many
    // entries: "4 2" covers objects 4 and 5. A table that breaks off gives a word that is no
    // number, and the reading ends without a result.
    for (;;) {
        const Token head = entries.next();
        if (entries.text(head) == "trailer") {
            found.trailer = pdf.substr(entries.position(), startxref - entries.position());
            return found;
        }
        const auto first = number_of(entries.text(head));
        const auto count = number_of(entries.text(entries.next()));
        if (!first || !count || *count < 0) {
            return std::nullopt;
        }
        for (long long index = 0; index < *count; ++index) {
            const auto offset = number_of(entries.text(entries.next()));
            static_cast<void>(entries.next());  // the generation
            const std::string_view use = entries.text(entries.next());
            if (!offset || (use != "n" && use != "f")) {
                return std::nullopt;
            }
            // In a free entry the first field is the number of another free object and not an
            // offset, so it is not kept.
            if (use == "n") {
                found.offsets[*offset] = static_cast<int>(*first + index);
            }
        }
    }
}

// The objects between their offsets, each checked to start with "N G obj"
// and end with "endobj".
std::optional<std::vector<PdfObject>> read_objects(std::string_view pdf, const CrossReference& xref)
{
    std::vector<PdfObject> objects;
    for (auto at = xref.offsets.begin(); at != xref.offsets.end(); ++at) {
        const auto start = static_cast<std::size_t>(at->first);
        const auto following = std::next(at);
        // With objects at 15 and 120 and the table at 300, the spans are 15 to 120 and 120 to 300.
        // An object at or behind the table fails the test below.
        const std::size_t stop =
            following == xref.offsets.end() ? xref.table : static_cast<std::size_t>(following->first);
        if (start >= stop || stop > pdf.size()) {
            return std::nullopt;
        }
        // The text is cut at the end of the span, so the lexer cannot run into the next object,
        // while its positions still count from the start of the PDF.
        Lexer lexer(pdf.substr(0, stop), start);
        const auto number = number_of(lexer.text(lexer.next()));
        const auto generation = number_of(lexer.text(lexer.next()));
        // The number written at the offset has to be the one the table gives.
        if (!number || *number != at->second || !generation || lexer.text(lexer.next()) != "obj") {
            return std::nullopt;
        }
        const std::string_view rest = pdf.substr(lexer.position(), stop - lexer.position());
        // Searched from the back, since the data of a stream may hold the same letters; the last
        // one in the span closes the object.
        const auto end = rest.rfind("endobj");
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        objects.push_back(PdfObject{at->second, rest.substr(0, end)});
    }
    return objects;
}

}  // namespace

std::string_view body_of(std::span<const PdfObject> objects, int number)
{
    for (const auto& object : objects) {
        if (object.number == number) {
            return object.body;
        }
    }
    // An empty body for a number that is not there: a search in it finds nothing, so take_apart
    // can chain its lookups and test the outcome once.
    return {};
}

std::optional<OnePagePdf> take_apart(std::string_view pdf)
{
    const auto xref = read_cross_reference(pdf);
    if (!xref) {
        return std::nullopt;
    }
    auto objects = read_objects(pdf, *xref);
    const auto catalogue = reference_after(xref->trailer, "/Root");
    if (!objects || !catalogue) {
        return std::nullopt;
    }
    // The path goes from the trailer's /Root to /Pages and on to the first of /Kids. The
    // information object may be missing; the empty value then equals no object number and nothing
    // more is left out below.
    const auto information = reference_after(xref->trailer, "/Info");
    const auto tree = reference_after(body_of(*objects, *catalogue), "/Pages");
    const auto page = tree ? reference_after(body_of(*objects, *tree), "/Kids") : std::nullopt;
    if (!page || body_of(*objects, *page).empty()) {
        return std::nullopt;
    }
    OnePagePdf taken{{}, *page, *tree};
    for (const auto& object : *objects) {
        // These describe the file and not the page. The page object stays in, and its link to the
        // tree does no harm in form_of_page, which does not renumber the page's own body.
        if (object.number != *catalogue && object.number != *tree && object.number != information) {
            taken.objects.push_back(object);
        }
    }
    return taken;
}

namespace {

// The value of a /Length: a number, or the number an object of `pdf` holds.
std::optional<long long> stream_length(std::string_view dictionary, std::string_view pdf)
{
    Lexer lexer(dictionary);
    for (Token token = lexer.next(); token.kind != Token::Kind::end; token = lexer.next()) {
        if (token.kind != Token::Kind::name || lexer.text(token) != "/Length") {
            continue;
        }
        const auto value = number_of(lexer.text(lexer.next()));
        // In "/Length 12 0 R" the value read above is 12, the number of an object and not a
        // length, so a reference goes before it.
        if (const auto indirect = reference_after(dictionary, "/Length")) {
            const std::string head = std::to_string(*indirect) + " 0 obj";
            const auto at = pdf.find(head);
            if (at == std::string_view::npos) {
                return std::nullopt;
            }
            Lexer held(pdf, at + head.size());
            return number_of(held.text(held.next()));
        }
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<PdfObject>> objects_in_sequence(std::string_view pdf)
{
    std::vector<PdfObject> objects;
    Lexer lexer(pdf);
    // Each round reads one object from its number to its endobj. The text may end only between two
    // objects; anything else there gives no result.
    for (;;) {
        const Token head = lexer.next();
        if (head.kind == Token::Kind::end) {
            return objects;
        }
        const auto number = number_of(lexer.text(head));
        const auto generation = number_of(lexer.text(lexer.next()));
        if (!number || !generation || lexer.text(lexer.next()) != "obj") {
            return std::nullopt;
        }
        const std::size_t start = lexer.position();
        std::size_t stop = 0;
        const auto stream = pdf.find("stream", start);
        const auto end = pdf.find("endobj", start);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        // The data of a stream may hold the letters of endobj, so it is passed over by its length
        // and not searched.
        if (stream != std::string_view::npos && stream < end && pdf.substr(stream, 9) != "endstream") {
            std::size_t data = stream + 6;
            // The line end behind the keyword does not count in the length: two characters for a
            // carriage return and line feed, one for a line feed alone.
            const std::size_t line_end = pdf.substr(data, 2) == "\r\n" ? 2U : pdf.substr(data, 1) == "\n" ? 1U : 0U;
            data += line_end;
            const auto length = stream_length(pdf.substr(start, stream - start), pdf);
            if (!length || *length < 0 || data + static_cast<std::size_t>(*length) > pdf.size()) {
                return std::nullopt;
            }
            // Both keywords have to follow the data directly, which also proves the length right.
            Lexer after(pdf, data + static_cast<std::size_t>(*length));
            if (after.text(after.next()) != "endstream" || after.text(after.next()) != "endobj") {
                return std::nullopt;
            }
            stop = after.position();
        } else {
            stop = end + 6;
        }
        // The stop lies behind the six letters of endobj. With start at 10 and stop at 60 the body
        // is the 44 characters before the keyword.
        objects.push_back(PdfObject{static_cast<int>(*number), pdf.substr(start, stop - 6 - start)});
        // The lexer still stands at the start of the body, so a new one begins behind the object.
        lexer = Lexer(pdf, stop);
    }
}

std::optional<int> reference_in(std::string_view body, std::string_view key)
{
    return reference_after(body, key);
}

std::vector<int> references_under(std::string_view body, std::string_view key)
{
    std::vector<int> found;
    Lexer lexer(body);
    Token token = lexer.next();
    while (token.kind != Token::Kind::end && !(token.kind == Token::Kind::name && lexer.text(token) == key)) {
        token = lexer.next();
    }
    // The value has to be a dictionary written in place; when the key is missing or its value is a
    // reference, the list is empty.
    if (token.kind == Token::Kind::end || lexer.text(lexer.next()) != "<<") {
        return found;
    }
    // Counts the open dictionaries, the key's own included, so that references in nested ones are
    // found too and the walk ends at the matching brackets.
    int depth = 1;
    Token before_last;
    Token last;
    for (token = lexer.next(); token.kind != Token::Kind::end && depth > 0; token = lexer.next()) {
        const std::string_view text = lexer.text(token);
        if (token.kind == Token::Kind::delimiter) {
            depth += text == "<<" ? 1 : text == ">>" ? -1 : 0;
        }
        // When the R comes, the two tokens before it are at hand: for "/F1 7 0 R" they are 7 and
        // 0, and 7 is kept. The same number can be kept more than once.
        if (token.kind == Token::Kind::word && text == "R" && before_last.kind == Token::Kind::word) {
            const auto number = number_of(lexer.text(before_last));
            if (number && number_of(lexer.text(last))) {
                found.push_back(static_cast<int>(*number));
            }
        }
        before_last = last;
        last = token;
    }
    return found;
}

std::vector<int> references_of(std::string_view body)
{
    std::vector<int> found;
    // Renumbering is used for its walk alone: the callback notes each number and gives it back
    // unchanged, and the text is thrown away. So the same rule for what a reference is holds in
    // both, and a stream's data is not searched.
    static_cast<void>(renumbered(body, [&](int number) {
        found.push_back(number);
        return number;
    }));
    return found;
}

std::string renumbered(std::string_view body, const std::function<int(int)>& renumber)
{
    std::string out;
    out.reserve(body.size());
    Lexer lexer(body);
    // How far the body has been copied. Only the object number is replaced: with 7 becoming 12,
    // "/F1 7 0 R" puts out "/F1 " and "12", and " 0 R" follows with the next piece.
    std::size_t copied = 0;
    // The last two words, to tell "N G R" when its R comes.
    Token before_last;
    Token last;
    for (Token token = lexer.next(); token.kind != Token::Kind::end; token = lexer.next()) {
        const std::string_view text = lexer.text(token);
        if (token.kind == Token::Kind::word && text == "stream") {
            break;  // the data: bytes, not tokens
        }
        if (token.kind == Token::Kind::word && text == "R" && before_last.kind == Token::Kind::word &&
            last.kind == Token::Kind::word) {
            const auto number = number_of(lexer.text(before_last));
            // Both words have to be whole numbers, or the R is no reference and stays as it is.
            if (number && number_of(lexer.text(last))) {
                out.append(body.substr(copied, before_last.start - copied));
                out += std::to_string(renumber(static_cast<int>(*number)));
                copied = before_last.stop;
            }
        }
        before_last = last;
        last = token;
    }
    // Everything behind the last replaced number, with the stream's data if there is any, goes
    // over byte for byte; a body without references comes out unchanged.
    out.append(body.substr(copied));
    return out;
}

}  // namespace viewer
