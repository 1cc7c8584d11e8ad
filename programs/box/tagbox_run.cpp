/*
 * Runs one tagbox command from its arguments to an exit status. The line is parsed, help and
 * version are answered before a catalogue is touched, the store is opened with the access the
 * command needs, and a table picks the function that does the work. Those functions share a
 * Context of references and hand back just a status; results go to the out stream, while problems,
 * warnings and progress go to err. Words that name disks are looked up either by named_disks,
 * which takes every match, or by one_disk, which refuses an ambiguous name. The out stream is
 * flushed and tested last, so lost output turns a success into a failure.
 */
#include "programs/box/tagbox_run.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "box/cp437_text.hpp"
#include "box/disk_recorder.hpp"
#include "box/disk_tree.hpp"
#include "box/entry_of_find_record.hpp"
#include "box/pending_records.hpp"
#include "box/pg_store.hpp"
#include "box/store_kinds.hpp"
#include "box/store_opening.hpp"
#include "box/stored_text.hpp"
#include "box_export/box_exports.hpp"
#include "box_web/box_server.hpp"
#include "console/run_error.hpp"
#include "host/drives/drive_wiring.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "host/printer/printer_target.hpp"
#include "host/printer/sheet_hold.hpp"
#include "host/printer/stock_query.hpp"
#include "host/system/bounded_file.hpp"
#include "host/system/signal_watch.hpp"
#include "machine/sheet_stocks.hpp"
#include "programs/box/disk_text.hpp"
#include "programs/box/export_file.hpp"
#include "programs/box/member_lister.hpp"
#include "programs/box/tagbox_command_line.hpp"
#include "programs/profiles/profiles.hpp"

namespace tagbox {
namespace {

// The statuses follow grep: 1 covers both a failure and a search that found nothing. 2 is for a
// request that cannot be carried out as worded, such as a bad pattern, place or listen address.
constexpr int done = 0;
constexpr int failed = 1;
constexpr int usage_error = 2;

// Holds references and owns nothing, so the line, the store and the SQLite functions must outlive
// it. run_command keeps the line and the store in its own frame until the command has returned.
struct Context {
    const TagboxLine& line;
    box::BoxStore& store;
    TagboxStreams& streams;
    // Kept beside the open store because two commands open more: sync opens the file of waiting
    // records with it, and serve opens a store for a request.
    const box::SqliteApi& sqlite;
};

// Host text in a message (paths, the words given, the store's words) with
// its control bytes made visible, as the lines of the output have them.
std::string shown(std::string_view text)
{
    return box::printable_text(text);
}

// Returns the status as well as printing, so a command can end with one return. named_disks and
// one_disk drop that status and return nothing instead; their callers must not print a second
// message.
int store_failure(Context& c, const box::StoreError& error)
{
    c.streams.err << "tagbox: " << shown(error.message) << "\n";
    return failed;
}

// The reasons of a pending file's set-aside records, a line under each.
std::map<std::int64_t, std::string> set_aside_reasons(Context& c)
{
    // The cast gives null for a store that is not a SQLite file, and such a store is listed
    // without reasons.
    auto* file = dynamic_cast<box::SqliteStore*>(&c.store);
    if (file == nullptr) {
        return {};
    }
    // An error here is treated as having no reasons: the listing still goes ahead, without the
    // extra lines.
    auto reasons = box::set_aside_reasons(*file);
    auto* found = std::get_if<std::map<std::int64_t, std::string>>(&reasons);
    return found != nullptr ? std::move(*found) : std::map<std::int64_t, std::string>{};
}

// Writes each disk as the store hands it over rather than gathering them first. The JSON array is
// put together by hand with the separator before an element: no disks give "[]", two give "[", A,
// a comma, B and "]" on lines of their own.
int list_disks(Context& c)
{
    // Read once before the walk and keyed by disk number, so that a disk's line costs a map lookup
    // and no further query. The JSON form does not carry the reasons.
    const auto reasons = set_aside_reasons(c);
    bool first = true;
    if (c.line.json) {
        c.streams.out << "[";
    }
    const auto problem = c.store.each_disk(false, [&](const box::StoredDisk& disk) {
        if (c.line.json) {
            c.streams.out << (first ? "\n  " : ",\n  ") << list_json(disk);
        } else {
            c.streams.out << list_line(disk) << "\n";
            if (const auto reason = reasons.find(disk.number); reason != reasons.end()) {
                c.streams.out << "       set aside: " << box::printable_text(reason->second) << "\n";
            }
        }
        first = false;
    });
    // The bracket is closed even when the walk broke off; the failure then shows on err and in the
    // exit status.
    if (c.line.json) {
        c.streams.out << (first ? "]\n" : "\n]\n");
    }
    return problem ? store_failure(c, *problem) : done;
}

int find_tagged(Context& c);
int show_changes(Context& c, std::int64_t number);
void say_printed_names(Context& c, const std::vector<box::StoredDisk>& disks);

// The matches as they are read: each disk's line, then its matching
// entries under it. No match at all is exit status 1, as grep has it.
int find_entries(Context& c)
{
    // With --tag the words are not looked at, so this test has to come before they are turned into
    // patterns.
    if (c.line.tag) {
        return find_tagged(c);
    }
    // The words are all turned into patterns before the store is asked. A bad third word therefore
    // ends the run with no matches of the first two printed.
    std::vector<box::KeyPattern> patterns;
    for (const auto& word : c.line.words) {
        const auto pattern = box::key_pattern(word);
        if (!pattern) {
            c.streams.err << "tagbox: '" << shown(word) << "' is no file pattern\n";
            return usage_error;
        }
        patterns.push_back(*pattern);
    }
    // A disk's line is printed when the disk number changes from one match to the next, which
    // needs the matches of one disk to arrive together. Matches in disks 4, 4 and 7 give the line
    // of 4, two entries, the line of 7, one entry. The separate flag makes the first match print
    // its disk whatever its number is.
    std::int64_t shown_disk = 0;
    bool any = false;
    const auto problem =
        c.store.find_each(patterns, [&](const box::StoredDisk& disk, int, const box::FoundMatch& match) {
            if (!any || disk.number != shown_disk) {
                c.streams.out << list_line(disk) << "\n";
                shown_disk = disk.number;
                any = true;
            }
            c.streams.out << "       " << found_line(match) << "\n";
        });
    if (problem) {
        return store_failure(c, *problem);
    }
    if (!any) {
        std::string words;
        for (const auto& word : c.line.words) {
            words += (words.empty() ? "" : " ") + shown(word);
        }
        c.streams.err << "tagbox: nothing matches " << words << "\n";
        return failed;
    }
    return done;
}

// find --text WORD: each disk whose texts hold the word, with the text's
// name and the line that holds it; none is a failure, as grep has it, with
// a line on the error stream alone.
int find_texts(Context& c)
{
    auto found = c.store.find_text(*c.line.text);
    if (const auto* error = std::get_if<box::StoreError>(&found)) {
        return store_failure(c, *error);
    }
    const auto& matches = std::get<std::vector<box::TextMatch>>(found);
    if (matches.empty()) {
        c.streams.err << "tagbox: no disk's description or note holds '" << shown(*c.line.text) << "'\n";
        return failed;
    }
    for (const auto& match : matches) {
        // The disk's line is repeated for each match, unlike in find_entries: a disk that matches
        // in two of its texts appears twice, once above each.
        c.streams.out << list_line(match.disk) << "\n       " << match.text << ": " << text_line(match.line) << "\n";
    }
    return done;
}

// The disks a command names, each at least once; a name that is no disk is
// a failure.
std::optional<std::vector<box::StoredDisk>> named_disks(Context& c)
{
    // All or nothing: the first word that fails ends the lookup, with its message already printed,
    // and the disks found until then are dropped. Callers can thus count on having every disk
    // named before they act on one.
    std::vector<box::StoredDisk> disks;
    for (const auto& word : c.line.words) {
        auto called = c.store.disks_called(word);
        if (const auto* error = std::get_if<box::StoreError>(&called)) {
            store_failure(c, *error);
            return std::nullopt;
        }
        auto& these = std::get<std::vector<box::StoredDisk>>(called);
        if (these.empty()) {
            c.streams.err << "tagbox: " << shown(box::shown_where(c.line.catalogue)) << ": no disk " << shown(word)
                          << "\n";
            return std::nullopt;
        }
        // One word may bring several disks, since they can share a name. Repeats are kept, so a
        // disk named twice is shown or printed twice.
        disks.insert(disks.end(), these.begin(), these.end());
    }
    return disks;
}

// The listing of show with the line that names the disk's copies, if it
// has any, after the disk's fields.
std::string listing_with_copies(const box::StoredDisk& disk, bool tree, const std::vector<box::CopyGroup>& groups)
{
    std::string listing = disk_listing(disk, tree);
    for (const auto& group : groups) {
        const bool holds = std::any_of(group.disks.begin(), group.disks.end(),
                                       [&](const box::StoredDisk& copy) { return copy.number == disk.number; });
        if (holds) {
            // The fields end at the first blank line, that is, at two newlines in a row. Inserting
            // one past the match puts the text between those newlines: in "A\n\nB" the match is at
            // 1 and the text goes in at 2, after the end of A's line. A listing with no blank line
            // gets it at its end.
            const auto fields_end = listing.find("\n\n");
            listing.insert(fields_end == std::string::npos ? listing.size() : fields_end + 1,
                           copies_line(disk.number, group));
        }
    }
    return listing;
}

int show_disk(Context& c)
{
    const auto disks = named_disks(c);
    if (!disks) {
        return failed;
    }
    for (const auto& disk : *disks) {
        // Asked for one disk at a time, which gives at most one group; it is wrapped in a list of
        // none or one because listing_with_copies takes a list.
        auto copies = c.store.copies_of(disk.number);
        if (const auto* error = std::get_if<box::StoreError>(&copies)) {
            return store_failure(c, *error);
        }
        std::vector<box::CopyGroup> groups;
        if (auto& group = std::get<std::optional<box::CopyGroup>>(copies)) {
            groups.push_back(std::move(*group));
        }
        c.streams.out << listing_with_copies(disk, c.line.tree, groups);
        // A failure to read the changes ends the run here, after this disk's listing and those of
        // the disks before it have been written.
        if (const int status = show_changes(c, disk.number); status != done) {
            return status;
        }
    }
    return done;
}

// The groups of records of one disk, or with --files the files that
// several disks hold; none is a failure, as grep's.
int find_copies(Context& c)
{
    // Serves two ends: it decides whether a blank line goes before a group, and at zero it tells
    // that nothing was found.
    std::size_t shown_groups = 0;
    if (c.line.files) {
        const auto problem = c.store.each_shared_file([&](const box::SharedFile& file) {
            // The count is compared before it is raised, so the first block has no blank line
            // above it and later ones do. The shared files are written as the store finds them,
            // while the groups of copies below are loaded whole first.
            c.streams.out << (shown_groups++ == 0 ? "" : "\n") << shared_file_text(file);
        });
        if (problem) {
            return store_failure(c, *problem);
        }
    } else {
        auto copies = c.store.copies();
        if (const auto* error = std::get_if<box::StoreError>(&copies)) {
            return store_failure(c, *error);
        }
        for (const auto& group : std::get<std::vector<box::CopyGroup>>(copies)) {
            c.streams.out << (shown_groups++ == 0 ? "" : "\n") << copy_group_text(group);
        }
    }
    if (shown_groups == 0) {
        c.streams.err << "tagbox: " << shown(box::shown_where(c.line.catalogue)) << ": "
                      << (c.line.files ? "no file is on more than one disk" : "no disk is recorded twice") << "\n";
        return failed;
    }
    return done;
}

int export_to_output(Context& c, box_export::Format format)
{
    // The export is written straight to the stream, so a store failure part way leaves its
    // beginning there; export_to_file avoids that.
    if (const auto problem = box_export::write_export(c.store, format, c.streams.out)) {
        return store_failure(c, *problem);
    }
    // Buffered bytes can fail as late as the flush, so the stream is tested after it and not
    // before.
    c.streams.out.flush();
    if (!c.streams.out) {
        c.streams.err << "tagbox: standard output: write failed\n";
        return failed;
    }
    return done;
}

// The export goes into a file beside OUT, which takes OUT's place only
// when it is whole.
int export_to_file(Context& c, box_export::Format format, const std::string& output)
{
    ExportFile file(output);
    if (const auto problem = file.problem()) {
        c.streams.err << "tagbox: " << shown(*problem) << "\n";
        return failed;
    }
    // Returning here means put_in_place is never called, so a failed export does not take the
    // place of an OUT that already exists.
    if (const auto problem = box_export::write_export(c.store, format, file.stream())) {
        return store_failure(c, *problem);
    }
    if (const auto problem = file.put_in_place()) {
        c.streams.err << "tagbox: " << shown(*problem) << "\n";
        return failed;
    }
    return done;
}

// The format is read without a test, so it must have been set by the time an export runs.
int export_box(Context& c)
{
    return c.line.output ? export_to_file(c, *c.line.format, *c.line.output) : export_to_output(c, *c.line.format);
}

// The stock must hold the label of every program among the disks (its
// profile's); the problem with the first it does not, or nothing.
std::optional<std::string> stock_refused(const std::vector<box::StoredDisk>& disks, std::string_view target,
                                         host::PrinterOptions& options)
{
    // A profile is checked only if at least one of the disks was made by its program and has a
    // kept label. A stock too small for one program's label thus does not stop a reprint of the
    // other's disks.
    for (const auto* profile : programs::program_profiles()) {
        const bool printed = std::any_of(disks.begin(), disks.end(), [&](const box::StoredDisk& disk) {
            return disk.record.program == profile->program_name && !disk.record.label_bytes.empty();
        });
        if (!printed) {
            continue;
        }
        // The options are the caller's own object and not a copy: print_labels goes on to use the
        // same one for the sheet holds and the port.
        auto problem = host::stock_problem(target, options, profile->label, [](const host::StockQuestion& question) {
            return host::ask_helper_about_stock(question);
        });
        if (problem) {
            return problem;
        }
    }
    return std::nullopt;
}

// The sheets a reprint may go on are held as a label run holds them, on
// either program's default sheets, so that a run on the same sheet
// meanwhile cannot take the same places.
std::vector<std::string_view> either_programs_sheets()
{
    std::vector<std::string_view> names;
    for (const auto* profile : programs::program_profiles()) {
        const auto sheets = machine::default_sheet_names(profile->label);
        names.insert(names.end(), sheets.begin(), sheets.end());
    }
    return names;
}

// Each disk's kept label, the line's copies of it, to the line's printer:
// the notes of the sheets on `out`, a failure's lines on `err`.
int print_labels(const TagboxLine& line, const std::vector<box::StoredDisk>& disks, std::ostream& out,
                 std::ostream& err)
{
    // The order matters: the stock is checked before any sheet is held, the sheets are held before
    // the port is made, and the notes are read after the port has gone. The command reprint and
    // the web server's form both come through here, which is why the streams are passed in and no
    // Context is needed.
    host::PrinterOptions options = reprint_options(line);
    if (const auto problem = stock_refused(disks, line.printer, options)) {
        err << "tagbox: " << shown(*problem) << "\n";
        return usage_error;
    }
    // The hold is a local of the whole function, so it outlasts the port in the inner block and
    // still covers the sheet that goes out as the port is destroyed.
    auto hold = host::SheetHold::take(std::filesystem::current_path(),
                                      host::sheet_keys(line.printer, options, either_programs_sheets()));
    if (const auto* refused = std::get_if<std::string>(&hold)) {
        err << "tagbox: " << shown(*refused) << "\n";
        return failed;
    }
    // The port gets a pointer to these notes, so they are declared outside its block and have to
    // outlive it.
    host::SheetNotes notes;
    options.notes = &notes;
    options.sheet_holds = std::get<host::SheetHold>(hold).descriptors();
    int status = done;
    {
        // The block is there to end the port's life before the notes are read. Without it the last
        // sheet would still be unsent, and its note missing, when they are printed.
        const auto port = host::make_printer_port(line.printer, std::filesystem::current_path(), options);
        for (const auto& disk : disks) {
            // Tested as each disk's turn comes, so labels of disks earlier in the list have been
            // sent by then.
            if (disk.record.label_bytes.empty()) {
                err << "tagbox: disk " << disk.number << " has no label\n";
                return failed;
            }
            // Each copy is a job of its own: three disks with two copies make six jobs. A job is
            // ended only if its bytes were taken, and a fault from either step is reported by the
            // same lines below.
            for (int copy = 0; copy < line.copies; ++copy) {
                auto fault = port->send(disk.record.label_bytes);
                if (fault == machine::DeviceFault::none) {
                    fault = port->end_job();
                }
                if (fault != machine::DeviceFault::none) {
                    // Fetched while the port still exists, since the return below destroys it.
                    const std::string detail = port->fault_detail();
                    err << "tagbox: " << shown(line.printer) << ": "
                        << console::error_text(console::error_for_fault(fault))
                        << (detail.empty() ? "" : ": " + shown(detail)) << "\n";
                    return failed;
                }
            }
        }
    }  // the last sheet goes out as the port goes
    for (const auto& note : notes.sent) {
        out << shown(note) << "\n";
    }
    // Labels the port accepted can still end up on a sheet that did not go out. That is known only
    // now, and it turns the status into a failure even though no send reported a fault.
    for (const auto& note : notes.not_sent) {
        err << shown(note) << "\n";
        status = failed;
    }
    return status;
}

int reprint(Context& c)
{
    const auto disks = named_disks(c);
    if (!disks) {
        return failed;
    }
    // A warning and not a refusal: the label is printed as it was kept, and the exit status does
    // not change.
    say_printed_names(c, *disks);
    return print_labels(c.line, *disks, c.streams.out, c.streams.err);
}

// The commands that change kept disks, which open the catalogue to write.
bool changes_disks(Command command)
{
    constexpr std::array changing{Command::move, Command::note, Command::tag, Command::rename, Command::remove};
    return std::find(changing.begin(), changing.end(), command) != changing.end();
}

// Turns a command into the access it opens the catalogue with. A find gets read-only with creation
// refused, a move gets read and write with creation still refused, and an add gets both. Refusing
// creation means a mistyped catalogue name in a move does not start a new catalogue.
box::StoreRequest store_request(const TagboxLine& line, const box::SqliteApi& sqlite, bool creates)
{
    box::StoreRequest request;
    request.where = line.catalogue;
    request.creation = creates ? box::SqliteStore::Creation::allowed : box::SqliteStore::Creation::refused;
    const bool writes = creates || line.command == Command::rescan || changes_disks(line.command);
    request.access = writes ? box::SqliteStore::Access::read_write : box::SqliteStore::Access::read_only;
    // Only the address is kept in the request, so the SQLite functions must outlive it.
    request.sqlite = &sqlite;
    return request;
}

// The box as web pages until SIGINT or SIGTERM. Each request opens the
// catalogue again, read-only: the server's threads never share a store.
int serve_box(Context& c)
{
    // The settings are checked in full before a server is made: the address, then the token.
    // Mistakes in them return the usage status, while a failure to bind counts as a failed run.
    const auto address = box_web::listen_address(c.line.listen);
    if (const auto* problem = std::get_if<std::string>(&address)) {
        c.streams.err << "tagbox: " << shown(*problem) << "\n";
        return usage_error;
    }
    box_web::ServeSettings settings;
    settings.listen = std::get<box_web::ListenAddress>(address);
    if (!c.line.token && !box_web::is_loopback(settings.listen.host)) {
        c.streams.err << "tagbox: serve on " << shown(c.line.listen)
                      << " is open to other hosts: give --token FILE, the token every browser must show\n";
        return usage_error;
    }
    if (c.line.token) {
        constexpr std::size_t largest_token = 4096;
        // Two things can go wrong and the message tells them apart: the file could not be read
        // within the limit, or it was read and token_of_file found no token in it.
        const auto read = host::read_bounded_file(*c.line.token, largest_token);
        const auto token = read.text ? box_web::token_of_file(*read.text) : std::nullopt;
        if (!token) {
            c.streams.err << "tagbox: " << shown(*c.line.token) << ": "
                          << (read.text ? std::string("holds no token") : shown(read.problem)) << "\n";
            return usage_error;
        }
        settings.token = *token;
    }
    // Runs later, when the server wants a store, so it captures the context by reference; that
    // holds because the server lives in this function's frame and the context in its caller's.
    // Since the command is serve and creation is passed as false, store_request asks for read-only
    // access.
    settings.open_store = [&c]() -> std::variant<std::unique_ptr<box::BoxStore>, std::string> {
        auto opened = box::open_store(store_request(c.line, c.sqlite, false));
        if (auto* fault = std::get_if<box::OpeningFault>(&opened)) {
            return std::move(fault->message);
        }
        return std::move(std::get<std::unique_ptr<box::BoxStore>>(opened));
    };
    // The line has a default printer even when none was named, so the name alone cannot decide
    // this; the flag can. Without it the reprint callback stays unset.
    if (c.line.printer_given) {
        settings.printer = c.line.printer;
        settings.reprint = [&c](const box::StoredDisk& disk) -> std::optional<std::string> {
            // The lines go into strings because the answer belongs on the page and not on the
            // terminal. On success both are dropped; on failure the err text, without its final
            // newlines, is what the page gets.
            std::ostringstream out;
            std::ostringstream err;
            if (print_labels(c.line, {disk}, out, err) == done) {
                return std::nullopt;
            }
            std::string problem = err.str();
            while (!problem.empty() && problem.back() == '\n') {
                problem.pop_back();
            }
            return problem;
        };
    }
    box_web::BoxServer server(std::move(settings));
    // Declared after the server so that it is destroyed before it: the callback holds a reference
    // to the server and must not outlive it. It is also in place before the bind and the run
    // begin.
    const host::SignalWatch stop([&server] { server.stop(); });
    const auto bound = server.bind();
    if (const auto* problem = std::get_if<std::string>(&bound)) {
        c.streams.err << "tagbox: " << shown(*problem) << "\n";
        return failed;
    }
    // The address shown is the one bind gave back, not the one asked for. The flush is needed
    // because run keeps control from here on, and whoever waits for this line would otherwise not
    // see it.
    c.streams.out << "tagbox: serving " << shown(box::shown_where(c.line.catalogue)) << " at "
                  << box_web::address_url(std::get<box_web::ListenAddress>(bound)) << "\n"
                  << std::flush;
    // A stop by signal is the normal end, so it counts as success even if run returns false.
    return server.run() || stop.signal() != 0 ? done : failed;
}

// One image read as a label run reads its disk: the free space, then every
// entry of the root directory; a fault is the record's error.
box::DiskRecord read_image(const std::filesystem::path& image)
{
    // The record is filled step by step and returned in every case, so add_images can keep an
    // unreadable image too. What was read before a fault, such as the volume label, stays in it.
    box::DiskRecord disk;
    disk.program = "tagbox";
    disk.outcome = box::Outcome::added;
    const auto source = host::host_disk_source(image);
    disk.source_kind = source.kind == machine::SourceKind::folder   ? "folder"
                       : source.kind == machine::SourceKind::device ? "device"
                                                                    : "image";
    disk.source_path = image.string();
    disk.disk_name = box::text_from_cp437(image.filename().string());
    // Marks the shared record as an error and returns a copy of it, so that each step below can
    // stop with a single return.
    const auto fail = [&](machine::DeviceFault fault, const std::string& detail) {
        disk.outcome = box::Outcome::error;
        disk.error_number = console::error_for_fault(fault);
        disk.error_detail = detail;
        return disk;
    };
    auto opened = host::open_host_drive(image);
    if (!opened.drive) {
        return fail(opened.fault, opened.detail);
    }
    if (const auto identity = opened.drive->volume_identity()) {
        std::string label = identity->label;
        // Cuts the blanks that pad the label: in "WORK" followed by blanks the last other
        // character is at 3, so the text is cut from 4 on. In an all-blank label the search gives
        // npos, which plus one is 0, and the whole text goes.
        label.erase(label.find_last_not_of(' ') + 1);
        disk.volume_label = box::text_from_cp437(label);
        disk.volume_serial = identity->serial;
    }
    const auto free = opened.drive->free_space();
    if (!free.ok()) {
        return fail(free.fault, free.detail);
    }
    // The first factor is widened so that the whole product is worked out in 64 bits. With 2
    // sectors to a cluster, 100 free clusters and 512 bytes to a sector it is 102400.
    disk.bytes_free =
        std::int64_t{free.value.sectors_per_cluster} * free.value.free_clusters * free.value.bytes_per_sector;
    machine::FindRecord record{};
    // The DOS attribute bits together, so that hidden, system and directory entries are found
    // along with plain files.
    constexpr std::uint8_t every_kind_of_entry = 0x3F;
    // The loop has no condition of its own and ends inside: a fault makes the image an error,
    // while a search code other than found is the normal end. The same record goes back to
    // find_next each round, so it must not be cleared in between. A root with no entries leaves
    // the list empty and is no error.
    for (auto found = opened.drive->find_first("A:*.*", every_kind_of_entry, record);;
         found = opened.drive->find_next(record)) {
        if (!found.ok()) {
            return fail(found.fault, found.detail);
        }
        if (found.value != machine::search_code::found) {
            break;
        }
        disk.entries.push_back(box::entry_of_find_record(record));
    }
    // Counted from the root listing, before read_whole_tree is given the record.
    disk.entry_count = static_cast<int>(disk.entries.size());
    box::read_whole_tree(*opened.drive, disk, programs::list_members, programs::read_member);
    return disk;
}

int add_images(Context& c)
{
    const auto wired = host::wire_drive(c.line.words);
    if (const auto* error = std::get_if<host::WiringError>(&wired)) {
        c.streams.err << "tagbox: " << shown(error->message) << "\n";
        return usage_error;
    }
    const auto& wiring = std::get<host::DriveWiring>(wired);
    // The words come back either as a box of several images or as a single path. The path is read
    // without a test when there is no box, so one of the two has to be present.
    const std::vector<std::filesystem::path> images =
        wiring.box ? wiring.box->images : std::vector<std::filesystem::path>{*wiring.path};
    box::StoreRecorder recorder(c.store, box::station_name(c.line.station), c.line.box.value_or(""));
    std::size_t unreadable = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (c.streams.progress) {
            // The carriage return puts each image on the same terminal line, and the escape
            // sequence clears what is left of it, so a short name does not keep the tail of a
            // longer one before it.
            c.streams.err << "\r" << i + 1 << " of " << images.size() << ", " << shown(images[i].filename().string())
                          << "\x1b[K" << std::flush;
        }
        auto disk = read_image(images[i]);
        // Has to be read before the record is moved into the recorder on the next line.
        unreadable += disk.outcome == box::Outcome::error ? 1 : 0;
        if (const auto problem = recorder.record(std::move(disk))) {
            if (c.streams.progress) {
                c.streams.err << "\n";
            }
            store_failure(c, *problem);
            // The index equals the number of images recorded before this one: if the third of five
            // fails, i is 2 and the message says 2 of 5 were kept.
            c.streams.err << "tagbox: kept " << i << " of " << images.size() << " images; the rest were not added\n";
            return failed;
        }
    }
    if (c.streams.progress) {
        c.streams.err << "\n";
    }
    // An unreadable image has been recorded all the same, so the status is still success. Five
    // images with one unreadable give "added 4 of 5 images; 1 unreadable, recorded with their
    // error".
    c.streams.out << "added " << images.size() - unreadable << " of " << images.size() << " images";
    c.streams.out << (unreadable > 0 ? "; " + std::to_string(unreadable) + " unreadable, recorded with their error"
                                     : std::string())
                  << "\n";
    return done;
}

// The records a station kept while its server was away, sent in order;
// each leaves the file once the catalogue has kept it. One the catalogue
// refuses, or the file cannot give whole, is set aside with its reason,
// and the others go on.
int sync_pending(Context& c)
{
    box::PendingRecords pending(c.sqlite, c.line.pending.value_or(box::pending_file_name));
    // The latest time there is serves as the deadline, so this run sets no limit of its own on the
    // sending.
    const auto report = pending.send_to(c.store, std::chrono::steady_clock::time_point::max());
    const std::string file = shown(pending.path().string());
    c.streams.out << "sent " << report.sent << (report.sent == 1 ? " record" : " records") << "; "
                  << report.set_aside.size() << " set aside; "
                  << (report.waiting > report.set_aside.size() ? report.waiting - report.set_aside.size() : 0)
                  << " still waiting in " << file << "\n";
    for (const auto& aside : report.set_aside) {
        c.streams.err << "tagbox: " << file << ": record " << aside.number
                      << (aside.disk_name.empty() ? "" : " (" + box::printable_text(aside.disk_name) + ")")
                      << " set aside: " << box::printable_text(aside.reason) << "\n";
    }
    // Tested after the counts are printed, so that a run cut short still tells what it sent.
    if (report.failure) {
        return store_failure(c, *report.failure);
    }
    return report.set_aside.empty() ? done : failed;
}

// Reads again each disk named whose source (image, folder or device, by the
// path recorded) is still there, and puts its new tree in place of the one
// kept; the rest of the record stays. A source not there or unreadable
// leaves the disk as it was, and the run fails.
int rescan_disks(Context& c)
{
    const auto disks = named_disks(c);
    if (!disks) {
        return failed;
    }
    std::size_t read = 0;
    for (const auto& disk : *disks) {
        const std::filesystem::path source(disk.record.source_path);
        std::error_code error;
        // The form of exists that takes an error code does not throw; a path that cannot be
        // examined gives false and is treated like a missing one. A record with no path at all is
        // caught by the first test.
        if (source.empty() || !std::filesystem::exists(source, error)) {
            c.streams.err << "tagbox: disk " << disk.number << ": " << shown(disk.record.source_path)
                          << " is not there; not read again\n";
            continue;
        }
        const auto again = read_image(source);
        // The new tree is handed to the store only after a complete read. A bad source skips just
        // this disk and the loop goes on, while a store failure ends the run.
        if (again.outcome == box::Outcome::error) {
            c.streams.err << "tagbox: disk " << disk.number << ": " << shown(disk.record.source_path)
                          << " cannot be read: " << shown(again.error_detail) << "\n";
            continue;
        }
        if (const auto problem = c.store.set_tree(disk.number, again)) {
            return store_failure(c, *problem);
        }
        ++read;
    }
    c.streams.out << "read " << read << " of " << disks->size() << " disks again\n";
    // One disk skipped is enough for a failure: with one of three missing, the line says 2 of 3
    // and the status is 1.
    return read == disks->size() ? done : failed;
}

// The one disk a word names: a number, or a name that only one disk has;
// a name that several have is refused with their numbers.
std::optional<box::StoredDisk> one_disk(Context& c, const std::string& word)
{
    auto called = c.store.disks_called(word);
    if (const auto* error = std::get_if<box::StoreError>(&called)) {
        store_failure(c, *error);
        return std::nullopt;
    }
    auto& these = std::get<std::vector<box::StoredDisk>>(called);
    if (these.empty()) {
        c.streams.err << "tagbox: " << shown(box::shown_where(c.line.catalogue)) << ": no disk " << shown(word) << "\n";
        return std::nullopt;
    }
    // The commands that use this change or remove a disk, so a shared name is not resolved by
    // picking one. The message lists the numbers, any of which can be given instead.
    if (these.size() > 1) {
        std::string numbers;
        for (const auto& disk : these) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(disk.number);
        }
        c.streams.err << "tagbox: " << these.size() << " disks are called " << shown(word) << " (" << numbers
                      << "): give the number of one\n";
        return std::nullopt;
    }
    return std::move(these.front());
}

// Who makes a change, and when.
box::ChangeMark change_mark(const Context& c)
{
    return {box::station_name(c.line.station), box::utc_now_text()};
}

// Returns a status and not the text, so that show_disk can stop at the first disk whose changes
// cannot be read.
int show_changes(Context& c, std::int64_t number)
{
    auto changes = c.store.changes(number);
    if (const auto* error = std::get_if<box::StoreError>(&changes)) {
        return store_failure(c, *error);
    }
    c.streams.out << change_lines(std::get<std::vector<box::DiskChange>>(changes));
    return done;
}

// A renamed disk's kept label shows the name it was printed with.
void say_printed_names(Context& c, const std::vector<box::StoredDisk>& disks)
{
    for (const auto& disk : disks) {
        const auto& r = disk.record;
        // Says nothing when there is no kept label or no printed name on record, since there is
        // then nothing to compare the present name with.
        if (!r.label_bytes.empty() && !r.printed_name.empty() && r.printed_name != r.disk_name) {
            c.streams.err << "tagbox: disk " << disk.number << ": the label shows the name it was printed with, "
                          << shown(r.printed_name) << ", not " << shown(r.disk_name) << "\n";
        }
    }
}

// BOX or BOX/SLOT: the box and the slot; a slot counts from 1.
std::optional<std::pair<std::string, std::optional<int>>> place_named(const std::string& word)
{
    // Only digits after the last slash make a slot: "shelf/12" is box shelf, slot 12. In
    // "shelf/top", or with nothing after the slash, the whole word is taken as a box name and
    // box_name_problem decides about it.
    const auto slash = word.rfind('/');
    if (slash != std::string::npos && slash + 1 < word.size() &&
        word.find_first_not_of("0123456789", slash + 1) == std::string::npos) {
        const std::string digits = word.substr(slash + 1);
        constexpr std::size_t most_digits = 6;
        // The tests run from left to right, so stoi sees at most six digits, 999999 at the
        // highest, which an int holds. "/3" is refused for having no box and "shelf/0" because
        // slots start at 1.
        if (slash == 0 || digits.size() > most_digits || std::stoi(digits) < 1) {
            return std::nullopt;
        }
        if (box::box_name_problem(word.substr(0, slash))) {
            return std::nullopt;
        }
        return std::pair{word.substr(0, slash), std::optional<int>(std::stoi(digits))};
    }
    if (box::box_name_problem(word)) {
        return std::nullopt;
    }
    return std::pair{word, std::optional<int>()};
}

int move_disks(Context& c)
{
    // The last word is the place and is checked first, so a malformed one is reported before any
    // disk is looked up.
    const std::string& where = c.line.words.back();
    const auto place = place_named(where);
    if (!place) {
        c.streams.err << "tagbox: '" << shown(where) << "' is no BOX or BOX/SLOT (a slot counts from 1)\n";
        return usage_error;
    }
    std::vector<std::int64_t> numbers;
    // The bound leaves out the last word, which is the place and not a disk.
    for (std::size_t i = 0; i + 1 < c.line.words.size(); ++i) {
        const auto disk = one_disk(c, c.line.words[i]);
        if (!disk) {
            return failed;
        }
        // The same disk may be given once by number and once by name; it is passed on once, in the
        // order of first mention.
        if (std::find(numbers.begin(), numbers.end(), disk->number) == numbers.end()) {
            numbers.push_back(disk->number);
        }
    }
    // The disks go to the store in one call, so a slot already taken is answered for the move as a
    // whole. In that answer the pair holds the disk in the way first and its slot second.
    auto moved = c.store.move(numbers, place->first, place->second, c.line.insert, change_mark(c));
    if (const auto* error = std::get_if<box::StoreError>(&moved)) {
        return store_failure(c, *error);
    }
    const auto& result = std::get<box::Moved>(moved);
    if (result.taken) {
        c.streams.err << "tagbox: " << shown(box::place_text(place->first, result.taken->second)) << " holds disk "
                      << result.taken->first << "; nothing moved (--insert makes room)\n";
        return failed;
    }
    for (const auto& [number, slot] : result.slots) {
        c.streams.out << "disk " << number << " in " << shown(box::place_text(place->first, slot)) << "\n";
    }
    return done;
}

int list_box(Context& c)
{
    auto disks = c.store.disks_in_box(c.line.words.front());
    if (const auto* error = std::get_if<box::StoreError>(&disks)) {
        return store_failure(c, *error);
    }
    const auto& in_box = std::get<std::vector<box::StoredDisk>>(disks);
    // An empty box and a box that was never used look the same here, and both end with the status
    // of a search that found nothing.
    if (in_box.empty()) {
        c.streams.err << "tagbox: no disk in box " << shown(c.line.words.front()) << "\n";
        return failed;
    }
    for (const auto& disk : in_box) {
        c.streams.out << list_line(disk) << "\n";
    }
    return done;
}

// The common end of note, tag and rename: it finds the one disk in the first word, applies the
// edit with its mark, and reports. The words in said are made before the edit but printed only
// once the store has accepted it.
int edit_one(Context& c, const box::DiskEdit& edit, const std::string& said)
{
    const auto disk = one_disk(c, c.line.words.front());
    if (!disk) {
        return failed;
    }
    if (const auto problem = c.store.edit(disk->number, edit, change_mark(c))) {
        return store_failure(c, *problem);
    }
    c.streams.out << "disk " << disk->number << ": " << said << "\n";
    return done;
}

int note_disk(Context& c)
{
    box::DiskEdit edit;
    // An empty text still sets the field, which differs from leaving it unset: that is how a note
    // is removed, and the message is chosen by the same test.
    edit.note = c.line.words.at(1);
    return edit_one(c, edit, edit.note->empty() ? "note removed" : "note kept");
}

int tag_disk(Context& c)
{
    box::DiskEdit edit;
    std::string said = "tags";
    // Starts at 1 because word 0 is the disk. "+blue" is added without its sign; a word that
    // begins with anything else is put among the tags to drop, also without its first character.
    // The words must not be empty, as the first character is read untested.
    for (std::size_t i = 1; i < c.line.words.size(); ++i) {
        const std::string& word = c.line.words[i];
        (word.front() == '+' ? edit.add_tags : edit.drop_tags).push_back(word.substr(1));
        // The message shows the tag in the form tag_form gives it, while the edit gets the text as
        // typed.
        said += " " + word.substr(0, 1) + shown(box::tag_form(word.substr(1)));
    }
    return edit_one(c, edit, said);
}

int find_tagged(Context& c)
{
    auto disks = c.store.disks_tagged(*c.line.tag);
    if (const auto* error = std::get_if<box::StoreError>(&disks)) {
        return store_failure(c, *error);
    }
    const auto& tagged = std::get<std::vector<box::StoredDisk>>(disks);
    if (tagged.empty()) {
        c.streams.err << "tagbox: no disk has the tag " << shown(box::tag_form(*c.line.tag)) << "\n";
        return failed;
    }
    for (const auto& disk : tagged) {
        c.streams.out << list_line(disk) << "\n";
    }
    return done;
}

int rename_disk(Context& c)
{
    const std::string& name = c.line.words.at(1);
    // Checked before the disk is looked up, so a bad name is a usage error whether or not the disk
    // exists.
    if (name.empty() || !box::is_utf8(name)) {
        c.streams.err << "tagbox: '" << shown(name) << "' is no name (give one of UTF-8 text)\n";
        return usage_error;
    }
    box::DiskEdit edit;
    edit.name = name;
    return edit_one(c, edit, "now called " + shown(name));
}

int remove_disks(Context& c)
{
    // The disks are all looked up before the first is removed, so one mistyped or ambiguous word
    // leaves the catalogue as it was.
    std::vector<box::StoredDisk> disks;
    for (const auto& word : c.line.words) {
        auto disk = one_disk(c, word);
        if (!disk) {
            return failed;
        }
        disks.push_back(std::move(*disk));
    }
    for (const auto& disk : disks) {
        // The removals are separate calls, each reported as it is done. If one fails, the lines
        // already printed tell which disks are gone.
        if (const auto problem = c.store.remove(disk.number)) {
            return store_failure(c, *problem);
        }
        c.streams.out << "removed disk " << disk.number << " (" << shown(disk.record.disk_name) << ")\n";
    }
    return done;
}

// A server catalogue just brought up to date without trigram indexes (its
// user may not create pg_trgm, or the server has none): said once, as the
// upgrade happens.
void say_what_word_finds_cost(const box::BoxStore& store, const TagboxLine& line, TagboxStreams& streams)
{
    // Null for a store of another kind, which then gets no message.
    const auto* server = dynamic_cast<const box::PgStore*>(&store);
    if (server != nullptr && server->upgraded() && !server->words_by_trigrams()) {
        streams.err << "tagbox: " << shown(box::shown_where(line.catalogue))
                    << ": no trigram indexes (pg_trgm cannot be had here): plain-word finds read every entry\n";
    }
}

struct CommandStep {
    Command command;
    int (*run)(Context&);
};

// Searched by command, so the order of the rows does not matter. A new command needs a row here,
// or run_command falls through to the usage status; one that writes also has to be known to
// store_request.
constexpr std::array command_steps{
    CommandStep{Command::list, list_disks},     CommandStep{Command::find, find_entries},
    CommandStep{Command::show, show_disk},      CommandStep{Command::export_box, export_box},
    CommandStep{Command::reprint, reprint},     CommandStep{Command::add, add_images},
    CommandStep{Command::sync, sync_pending},   CommandStep{Command::serve, serve_box},
    CommandStep{Command::rescan, rescan_disks}, CommandStep{Command::move, move_disks},
    CommandStep{Command::box, list_box},        CommandStep{Command::note, note_disk},
    CommandStep{Command::tag, tag_disk},        CommandStep{Command::rename, rename_disk},
    CommandStep{Command::remove, remove_disks}, CommandStep{Command::dups, find_copies},
};

// Commands that may make the catalogue's tables on an empty file or database,
// and the only ones that write a catalogue file: the others open it
// read-only.
constexpr std::array creating_commands{Command::add, Command::sync};

int run_command(std::span<const std::string_view> args, const box::SqliteApi& sqlite, TagboxStreams streams)
{
    const auto parsed = parse_tagbox_line(args);
    if (const auto* error = std::get_if<TagboxLineError>(&parsed)) {
        streams.err << "tagbox: " << shown(error->message) << "\n";
        return usage_error;
    }
    const auto& line = std::get<TagboxLine>(parsed);
    // Help and version are answered before the catalogue is opened, so they work when it is
    // missing or cannot be reached.
    if (line.help) {
        streams.out << tagbox_usage();
        return done;
    }
    if (line.version) {
        streams.out << "tagbox (Disk Tagscriber) " << TAGSCR_VERSION << "\n";
        return done;
    }
    const bool creates =
        std::find(creating_commands.begin(), creating_commands.end(), line.command) != creating_commands.end();
    auto opened = box::open_store(store_request(line, sqlite, creates));
    if (const auto* fault = std::get_if<box::OpeningFault>(&opened)) {
        streams.err << "tagbox: " << shown(fault->message) << "\n";
        return failed;
    }
    // The opened variant still owns the store; this is a reference into it, valid until the
    // function returns and so for the whole command.
    auto& store = *std::get<std::unique_ptr<box::BoxStore>>(opened);
    say_what_word_finds_cost(store, line, streams);
    Context context{line, store, streams, sqlite};
    // Has to come before the table, whose row for find leads to find_entries. If --text and --tag
    // are both set, the text search is the one that runs.
    if (line.command == Command::find && line.text) {
        return find_texts(context);  // the disks' texts, not their names
    }
    for (const auto& step : command_steps) {
        if (step.command == line.command) {
            return step.run(context);
        }
    }
    return usage_error;
}

}  // namespace

int run_tagbox(std::span<const std::string_view> args, const box::SqliteApi& sqlite, TagboxStreams streams)
{
    const int status = run_command(args, sqlite, streams);
    // Output that did not all arrive (a full disk, a closed pipe) is a
    // failure, whatever the command made of it.
    streams.out.flush();
    // The message is given only if the command itself had succeeded; a failure already reported
    // keeps its own status and gets no second line.
    if (!streams.out && status == done) {
        streams.err << "tagbox: standard output: write failed\n";
        return failed;
    }
    return status;
}

}  // namespace tagbox
