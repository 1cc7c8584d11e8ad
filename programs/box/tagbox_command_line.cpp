/*
 * Turns the words after the program's name into a checked TagboxLine, or into the one problem that
 * stops them. parse_tagbox_line first lets tags_as_words reorder the words, then reads them one by
 * one: an option goes to its row's function in tagbox_options, any other word to take_operand,
 * which fills the catalogue, the command and the command's words in that order. Rules that need
 * the whole line, such as how many words a command wants, wait for check_command at the end, since
 * options may stand before or after the words they belong with. Both tables are constants, and the
 * line being filled is the state the steps share. Problems travel as an optional text, empty when
 * all is well.
 */
#include "programs/box/tagbox_command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "box/catalogue_edits.hpp"
#include "host/printer/printer_options.hpp"
#include "host/system/long_options.hpp"

namespace tagbox {
namespace {

using Problem = std::optional<std::string>;

// Each command: its name, the words it wants (at least), what it calls them.
struct CommandRule {
    std::string_view name;
    Command command;
    // Zero means that the command takes no words at all, not that they are optional: check_command
    // refuses any word for it. One or more is only a lower bound; upper bounds are tested command
    // by command.
    std::size_t least_words;
    // Used in the message "NAME wants at least one ...". It is blank where least_words is 0, as
    // that message cannot come up there.
    std::string_view word_name;
};

// The only link between a command's written name and its Command value, searched in both
// directions. A new Command needs a row here, or it can neither be typed nor be described by
// rule_of, which falls back on the first row.
constexpr std::array command_rules{
    CommandRule{"list", Command::list, 0, ""},           CommandRule{"find", Command::find, 1, "PATTERN"},
    CommandRule{"show", Command::show, 1, "DISK"},       CommandRule{"export", Command::export_box, 0, ""},
    CommandRule{"reprint", Command::reprint, 1, "DISK"}, CommandRule{"add", Command::add, 1, "IMAGE"},
    CommandRule{"sync", Command::sync, 0, ""},           CommandRule{"serve", Command::serve, 0, ""},
    CommandRule{"rescan", Command::rescan, 1, "DISK"},   CommandRule{"move", Command::move, 1, "DISK"},
    CommandRule{"box", Command::box, 1, "NAME"},         CommandRule{"note", Command::note, 1, "DISK"},
    CommandRule{"tag", Command::tag, 1, "DISK"},         CommandRule{"rename", Command::rename, 1, "DISK"},
    CommandRule{"remove", Command::remove, 1, "DISK"},   CommandRule{"dups", Command::dups, 0, ""},
};

// Exact match: neither a shortened name nor another case is found. The pointer goes into the
// constant table, so it stays valid; null means that no command has the name.
const CommandRule* rule_named(std::string_view name)
{
    for (const auto& rule : command_rules) {
        if (rule.name == name) {
            return &rule;
        }
    }
    return nullptr;
}

const CommandRule& rule_of(Command command)
{
    for (const auto& rule : command_rules) {
        if (rule.command == command) {
            return rule;
        }
    }
    // Reached only for a Command that has no row; the first row keeps the returned reference
    // valid.
    return command_rules.front();
}

// Reads the value as a decimal number that must fill it entirely: "3x" parses as 3 but stops
// before the end, and "" or a number too large for int gives an error code. All are refused like 0
// and 100, and line.copies changes only when the value is good.
Problem take_copies(TagboxLine& line, std::string_view value)
{
    int copies = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), copies);
    if (problem != std::errc{} || end != value.data() + value.size() || copies < 1 || copies > 99) {
        return "--copies wants a number from 1 to 99, not '" + std::string(value) + "'";
    }
    line.copies = copies;
    return std::nullopt;
}

Problem take_format(TagboxLine& line, std::string_view value)
{
    // The field is set before it is tested, so a refused name leaves it empty; the parse ends
    // there with the problem, and the half-filled line is dropped.
    line.format = box_export::format_named(value);
    return line.format ? Problem{} : Problem{"--format wants csv, json or html, not '" + std::string(value) + "'"};
}

// Stores an option's text. An empty value is refused with empty_problem, or, when empty_problem is
// itself empty, kept as a text that is present but blank, which differs from an option not given.
// An option given twice keeps its last value.
Problem take_text(std::optional<std::string>& field, std::string_view value, std::string_view empty_problem)
{
    if (value.empty() && !empty_problem.empty()) {
        return std::string(empty_problem);
    }
    field = std::string(value);
    return std::nullopt;
}

using Value = host::LongOption::Value;

// Every option: how it is written and what it sets.
struct TagboxOption {
    host::LongOption form;
    // A plain function pointer, which the lambdas below convert to because they capture nothing;
    // that lets the table be constexpr. For a Value::none option the text passed is empty.
    Problem (*take)(TagboxLine&, std::string_view value);
};

// A row's position matters: option_forms copies the forms in this order, and parse_tagbox_line
// gets from a form back to its row by index. No flag's name here is the beginning of the name of
// an option with a value; takes_next_word relies on that to leave the word after a flag alone.
constexpr std::array tagbox_options{
    TagboxOption{{"json", 0, Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.json = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"tree", 0, Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.tree = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"format", 0, Value::one}, take_format},
    TagboxOption{{"text", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.text, v, "--text wants a word"); }},
    TagboxOption{{"output", 'o', Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.output, v, ""); }},
    TagboxOption{{"copies", 0, Value::one}, take_copies},
    TagboxOption{{"printer", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) -> Problem {
                     l.printer = std::string(v);
                     // Kept apart from the target itself, because serve has its printer options
                     // checked only when --printer was really written.
                     l.printer_given = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"stock", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.stock, v, "--stock wants a name"); }},
    TagboxOption{{"stock-file", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.stock_file, v, ""); }},
    TagboxOption{{"stock-force", 0, Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.stock_force = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"offset", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.offset, v, ""); }},
    TagboxOption{{"station", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.station, v, "--station wants a name"); }},
    TagboxOption{{"pending", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.pending, v, ""); }},
    TagboxOption{{"listen", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) -> Problem {
                     l.listen = std::string(v);
                     return std::nullopt;
                 }},
    TagboxOption{{"token", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.token, v, "--token wants a file"); }},
    TagboxOption{{"box", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) -> Problem {
                     // The name is tested while the option is read, so a bad one is reported
                     // before any rule about the command.
                     if (auto problem = box::box_name_problem(v)) {
                         return "--box: " + *problem;
                     }
                     l.box = std::string(v);
                     return std::nullopt;
                 }},
    TagboxOption{{"insert", 0, Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.insert = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"tag", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) { return take_text(l.tag, v, "--tag wants a tag"); }},
    TagboxOption{{"start", 0, Value::one},
                 [](TagboxLine& l, std::string_view v) -> Problem {
                     auto start = host::start_place(v);
                     // start_place answers with either a problem's text or the place; the text
                     // must be ruled out first, since std::get<int> throws when the variant holds
                     // the text.
                     if (auto* problem = std::get_if<std::string>(&start)) {
                         return std::move(*problem);
                     }
                     l.start = std::get<int>(start);
                     return std::nullopt;
                 }},
    TagboxOption{{"files", 0, Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.files = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"help", 'h', Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.help = true;
                     return std::nullopt;
                 }},
    TagboxOption{{"version", 0, Value::none},
                 [](TagboxLine& l, std::string_view) -> Problem {
                     l.version = true;
                     return std::nullopt;
                 }},
};

// The forms alone, in one contiguous array for the option reader, built at compile time from
// tagbox_options so that the two cannot drift apart.
constexpr auto option_forms = [] {
    std::array<host::LongOption, tagbox_options.size()> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i] = tagbox_options[i].form;
    }
    return forms;
}();

// A word that is no option: the catalogue, then the command, then the
// command's words.
Problem take_operand(TagboxLine& line, bool& command_given, std::string word)
{
    // An empty catalogue stands for "not given yet", which is why an empty word is refused here:
    // stored, it would make the next word be taken as the catalogue too.
    if (line.catalogue.empty() && !command_given) {
        if (word.empty()) {
            return std::string("give a catalogue (a file or a server) and a command (try --help)");
        }
        line.catalogue = std::move(word);
    } else if (!command_given) {
        const CommandRule* rule = rule_named(word);
        if (rule == nullptr) {
            return "unknown command '" + host::shown_word(word) + "' (try --help)";
        }
        line.command = rule->command;
        command_given = true;
    } else {
        // Kept without a check, as the number of words allowed can depend on options still to
        // come, such as --tag for find.
        line.words.push_back(std::move(word));
    }
    return std::nullopt;
}

// find --text WORD takes no patterns; no other command takes --text.
Problem check_text_find(const TagboxLine& line)
{
    // Reached only when --text was given; its answer is final for check_command, so the rule that
    // find wants at least one PATTERN is not applied to find --text WORD.
    if (line.command != Command::find) {
        return std::string("--text is for find");
    }
    if (!line.words.empty()) {
        return "find takes PATTERNs or --text WORD, not both ('" + host::shown_word(line.words.front()) + "')";
    }
    if (line.tag) {
        return std::string("find takes --text WORD or --tag TAG, not both");
    }
    return std::nullopt;
}

// The words of the commands that place, note, tag, rename and remove
// disks, and of find --tag.
Problem places_problem(const TagboxLine& line)
{
    if (line.command == Command::find && line.tag && !line.words.empty()) {
        return std::string("find takes --tag TAG or PATTERNs, not both");
    }
    // What each wants after its DISK.
    const auto second = [&](const char* what) -> Problem {
        // Only the case of exactly one word is handled. With "move 3" this asks for the BOX; with
        // "move" alone it passes, and check_command then says that move wants at least one DISK.
        if (line.words.size() == 1) {
            return std::string(rule_of(line.command).name) + " wants a DISK and " + what;
        }
        return std::nullopt;
    };
    if (line.command == Command::move) {
        // Returns at once, since move has no upper limit: several disks may come before the box,
        // as in "move 3 4 BOX3/7".
        return second("a BOX[/SLOT]");
    }
    if (line.command == Command::note) {
        // An empty TEXT still counts as a word, so note 3 "" has two words and passes, while "note
        // 3" does not.
        if (auto problem = second("a TEXT (\"\" takes the note away)")) {
            return problem;
        }
    }
    if (line.command == Command::tag) {
        if (auto problem = second("a +TAG or -TAG")) {
            return problem;
        }
    }
    if (line.command == Command::rename) {
        if (auto problem = second("a NAME")) {
            return problem;
        }
    }
    if (line.command == Command::box && line.words.size() > 1) {
        return std::string("box takes one NAME");
    }
    // An unquoted name arrives as several words: "rename 3 GAMES 1" has three and is refused,
    // rather than losing the last one.
    if (line.command == Command::rename && line.words.size() > 2) {
        return std::string("rename takes one DISK and a NAME (quote a name of several words)");
    }
    if (line.command == Command::note && line.words.size() > 2) {
        return std::string("note takes one DISK and a TEXT (quote a text of several words)");
    }
    if (line.command == Command::tag) {
        // Word 0 is the DISK, so the tags begin at 1.
        for (std::size_t i = 1; i < line.words.size(); ++i) {
            const std::string& word = line.words[i];
            // The length is tested first, so that word[0] is read only when there is one. It also
            // refuses a sign with no tag after it: "+" fails, "+A" passes.
            if (word.size() < 2 || (word[0] != '+' && word[0] != '-') ||
                word.find_first_of(" \t\r\n,") != std::string::npos) {
                return "tag wants +TAG or -TAG (no blanks or commas), not '" + host::shown_word(word) + "'";
            }
        }
    }
    return std::nullopt;
}

// Tests the finished line and returns the first problem. The order decides which message is seen:
// a missing catalogue or command comes first, then the particular rules of places_problem, then
// the general count of words.
Problem check_command(const TagboxLine& line, bool command_given)
{
    if (line.catalogue.empty() || !command_given) {
        return "give a catalogue (a file or a server) and a command (try --help)";
    }
    if (line.text) {
        return check_text_find(line);
    }
    const CommandRule& rule = rule_of(line.command);
    if (auto problem = places_problem(line)) {
        return problem;
    }
    // find --tag is the one case here that may go without the words its rule asks for;
    // places_problem has already refused it with any.
    if (line.words.size() < rule.least_words && !(line.command == Command::find && line.tag)) {
        return std::string(rule.name) + " wants at least one " + std::string(rule.word_name);
    }
    if (rule.least_words == 0 && !line.words.empty()) {
        return std::string(rule.name) + " takes no words, not '" + host::shown_word(line.words.front()) + "'";
    }
    if (line.command == Command::show && line.words.size() > 1) {
        return "show takes one DISK";
    }
    if (line.command == Command::export_box && !line.format) {
        return "export wants --format csv, json or html";
    }
    // The sheet options are checked only where labels can be printed: for reprint in every case,
    // for serve only with --printer.
    if (line.command == Command::reprint || (line.command == Command::serve && line.printer_given)) {
        return host::options_problem(line.printer, reprint_options(line));
    }
    return std::nullopt;
}

}  // namespace

// Gathers the options that shape the label sheets. The printer target is not among them;
// options_problem takes it as an argument of its own. It stands outside the unnamed namespace so
// that callers of the parser can use it as well.
host::PrinterOptions reprint_options(const TagboxLine& line)
{
    host::PrinterOptions options;
    options.stock = line.stock;
    options.stock_file = line.stock_file;
    options.stock_force = line.stock_force;
    options.offset = line.offset;
    options.start = line.start;
    return options;
}

namespace {

// Whether an option word takes the next word as its value (--name, a
// unique beginning of one, or -o).
bool takes_next_word(std::string_view word)
{
    if (word.starts_with("--")) {
        const std::string_view name = word.substr(2);
        // "--copies=2" carries its value with it, so the word after it is a word of its own.
        if (name.find('=') != std::string_view::npos) {
            return false;
        }
        return std::any_of(option_forms.begin(), option_forms.end(), [&](const host::LongOption& form) {
            // One match is enough, even if the beginning fits several options: "--st" fits stock,
            // station and start, which all take a value. The test for an empty name matters
            // because every name starts with an empty one.
            return form.value != Value::none && form.name.starts_with(name) && !name.empty();
        });
    }
    return std::any_of(option_forms.begin(), option_forms.end(), [&](const host::LongOption& form) {
        // Only the bare two characters match, so "-oOUT" does not claim the next word. The braces
        // are needed: with parentheses the string would be a run of copies of the letter, with the
        // dash's character code as its length.
        return form.letter != 0 && form.value != Value::none && word == std::string{'-', form.letter};
    });
}

// `tag DISK +TAG -TAG`: each -TAG is a word of the command, not an option;
// they go after a "--", in their order, which ends the options.
std::vector<std::string_view> tags_as_words(std::span<const std::string_view> args)
{
    // The views still point into the caller's words, which must outlive the result. As an example,
    // "box.db tag 3 -A +B --json" comes out as "box.db tag 3 +B --json -- -A": the -TAG words move
    // behind the others, and long options are still read as options.
    std::vector<std::string_view> kept;
    std::vector<std::string_view> dropped_tags;
    std::vector<std::string_view> after_options;
    int operands = 0;
    bool tag_command = false;
    bool past_options = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        // Words after a "--" that the user wrote are passed on untouched. That "--" is not kept
        // here but written again at the end, so that there is just one.
        if (past_options) {
            after_options.push_back(word);
            continue;
        }
        if (word == "--") {
            past_options = true;
            continue;
        }
        // Three operands are the catalogue, the command and the DISK, so a dash word counts as a
        // tag only after the DISK. From there on even "-h" and "-o" are tags, while words with two
        // dashes remain options.
        if (tag_command && operands >= 3 && word.size() > 1 && word[0] == '-' && word[1] != '-') {
            dropped_tags.push_back(word);
            continue;
        }
        kept.push_back(word);
        // A lone "-" is an operand, not an option.
        if (word.size() > 1 && word[0] == '-') {
            if (takes_next_word(word) && i + 1 < args.size()) {
                // The value moves along with its option and is not counted as an operand. Without
                // this, in "--station tag box.db list" the value would count as the catalogue and
                // box.db as the command.
                kept.push_back(args[++i]);
            }
            continue;
        }
        ++operands;
        // The command is the second operand, so a catalogue or a disk named "tag" does not switch
        // this on. Once set it stays set for the rest of the words.
        tag_command = tag_command || (operands == 2 && word == "tag");
    }
    if (past_options || !dropped_tags.empty()) {
        kept.emplace_back("--");
        // The tags go before the words that followed the user's own "--". Both must stand behind
        // the new one, or the reader would take a -TAG for an option.
        kept.insert(kept.end(), dropped_tags.begin(), dropped_tags.end());
        kept.insert(kept.end(), after_options.begin(), after_options.end());
    }
    return kept;
}

}  // namespace

std::variant<TagboxLine, TagboxLineError> parse_tagbox_line(std::span<const std::string_view> given)
{
    TagboxLine line;
    // line.command holds some Command whether or not one was typed, so this is what tells that the
    // command has been read.
    bool command_given = false;
    // Held in a local so that the reordered words live as long as the reader that goes over them.
    const auto args = tags_as_words(given);
    host::LongOptionReader reader(args, option_forms, host::Operands::taken);
    while (auto word = reader.next()) {
        // An operand comes with no option and its word as the only value. For an option, the
        // distance of its form from the start of option_forms is its row in tagbox_options.
        auto problem = word->option == nullptr
                           ? take_operand(line, command_given, std::move(word->values.front()))
                           : tagbox_options[static_cast<std::size_t>(word->option - option_forms.data())].take(
                                 line, word->values.empty() ? std::string_view{} : word->values.front());
        if (problem) {
            return TagboxLineError{std::move(*problem)};
        }
        // Leaves at once, so that "tagbox --help" needs no catalogue or command and later words
        // are not looked at. A problem in an earlier word still wins: "box.db nosuch --help"
        // reports the unknown command.
        if (line.help || line.version) {
            return line;
        }
    }
    // The loop's end does not tell whether the words ran out or one could not be read. Asking
    // before check_command makes a bad option the reported problem, not a word that seems to be
    // missing because of it.
    if (reader.problem()) {
        return TagboxLineError{*reader.problem()};
    }
    if (auto problem = check_command(line, command_given)) {
        return TagboxLineError{std::move(*problem)};
    }
    return line;
}

// Fixed text, made from neither table: a new command or option, or a changed limit such as the 1
// to 99 of take_copies, has to be written here by hand as well.
std::string tagbox_usage()
{
    return "Usage: tagbox CATALOG list [--json]\n"
           "       tagbox CATALOG find PATTERN...\n"
           "       tagbox CATALOG find --text WORD\n"
           "       tagbox CATALOG show DISK [--tree]\n"
           "       tagbox CATALOG export --format csv|json|html [-o OUT]\n"
           "       tagbox CATALOG reprint DISK... [--copies N] [--printer TARGET] [--stock NAME]\n"
           "                      [--stock-file PATH] [--stock-force] [--offset X,Y] [--start N]\n"
           "       tagbox CATALOG add IMAGE... [--station NAME]\n"
           "       tagbox CATALOG sync [--pending FILE]\n"
           "       tagbox CATALOG serve [--listen ADDR:PORT] [--token FILE] [--printer TARGET]\n"
           "       tagbox CATALOG rescan DISK...\n"
           "       tagbox CATALOG move DISK... BOX[/SLOT] [--insert]\n"
           "       tagbox CATALOG box NAME\n"
           "       tagbox CATALOG note DISK TEXT\n"
           "       tagbox CATALOG tag DISK +TAG|-TAG...\n"
           "       tagbox CATALOG find --tag TAG\n"
           "       tagbox CATALOG rename DISK NAME\n"
           "       tagbox CATALOG remove DISK...\n"
           "       tagbox CATALOG dups [--files]\n"
           "Lists, finds, exports and reprints the disks that tagscr21 and tagscrsl kept in\n"
           "a box catalogue (--catalog CATALOG), and adds disk images labelled before.\n"
           "CATALOG is an SQLite file, or a PostgreSQL server: postgresql://HOST/DB or\n"
           "libpq's words ('host=HOST dbname=DB'); passwords as libpq reads them.\n"
           "\n"
           "  list              one line a disk, in the order recorded; --json as JSON\n"
           "  find PATTERN      the disks holding files that match: a DOS wildcard (*.EXE,\n"
           "                    GAME?.*), a whole name (DBASE.EXE) or a word in the name\n"
           "  find --text WORD  the disks whose description (FILE_ID.DIZ) holds WORD, in\n"
           "                    any case, each with the line that holds it\n"
           "  show DISK         one disk, by number or by name, with its listing\n"
           "  export            the whole box as CSV, JSON or an HTML page with the labels\n"
           "  reprint DISK      the kept label bytes again, N times, to any printer target\n"
           "                    of the label programs (default LPT1.PRN)\n"
           "  rescan DISK       read the disks again whose image, folder or device is\n"
           "                    still there, for their whole tree\n"
           "  dups              the groups of records of one disk (the same image, or the\n"
           "                    same files); --files: the files several disks hold\n"
           "  add IMAGE         images, folders of them, 'box/*.imd' or @LIST, read as the\n"
           "                    drives read them and recorded without a label\n"
           "  move DISK BOX     put the disks in BOX at its next free slots, or from SLOT\n"
           "                    on (BOX/SLOT): a slot taken is refused, unless --insert\n"
           "  box NAME          the disks in a box, in slot order\n"
           "  note DISK TEXT    a disk's note (an empty TEXT takes it away)\n"
           "  tag DISK +T -T    give a disk tags, or take them off; find --tag TAG lists\n"
           "                    the disks with a tag\n"
           "  rename DISK NAME  a disk's new name (its kept label keeps the old one)\n"
           "  remove DISK       take disks out of the catalogue with all they hold\n"
           "  sync              send the records that wait in DISKS.PND (a station's,\n"
           "                    when the server was away) to CATALOG, in order\n"
           "  serve             the box as web pages to browse, search and download, at\n"
           "                    http://127.0.0.1:8080/; with --printer a disk's page can\n"
           "                    print its label again\n"
           "  --json            list as JSON\n"
           "  --tree            show the disk's whole tree, every folder, by path\n"
           "  --text WORD       find the word in the disks' descriptions\n"
           "  --format FORMAT   export as csv, json or html\n"
           "  -o, --output OUT  the file export writes (standard output without it)\n"
           "  --copies N        reprint each label N times (1 to 99)\n"
           "  --printer TARGET  where reprint (or serve's reprint form) sends the labels\n"
           "  --stock NAME      the label sheets of a reprint to a queue or a picture: a\n"
           "                    built-in stock or a gLabels template (tagview --list-stocks)\n"
           "  --stock-file PATH a template file or folder to look in first\n"
           "  --stock-force     reprint on a stock too small for a label, clipped\n"
           "  --offset X,Y      move everything on the sheets (1.5mm,-0.8mm; within 1 in)\n"
           "  --station NAME    the station add records as, and that the changes name\n"
           "                    (default: the host name)\n"
           "  --box NAME        add: put each disk in this box, at its next free slot\n"
           "  --insert          move: the disks at and after SLOT move up to make room\n"
           "  --tag TAG         find: the disks that have this tag\n"
           "  --start N         reprint: the sheet's place for the first label, not\n"
           "                    LABELS.NXT's\n"
           "  --files           dups: the files held by several disks, largest first\n"
           "  --pending FILE    the file of waiting records sync sends (DISKS.PND)\n"
           "  --listen ADDR:PORT where serve listens (127.0.0.1:8080; [::1]:8080); an\n"
           "                    address other than loopback wants --token\n"
           "  --token FILE      serve: the file holding the token every browser signs in with\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "\n"
           "Exit status: 0 done, 1 a run-time failure, 2 a usage error; more in tagbox(1).\n";
}

}  // namespace tagbox
