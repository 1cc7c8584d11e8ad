/*
 * Turns a framed printer stream into pictures or printed label sheets and answers each label on
 * the output descriptor. run_draw_helper parses the command line, looks up the stock and settles
 * version, help and stock checks before it reads any input. Label sheets go through run_sheets,
 * where one port places label after label; other pictures go through a PictureFollower. Both give
 * callbacks to a FrameReader, which read_frames feeds until the input ends. The callbacks work on
 * locals by reference, so those locals must outlive the reading, and a done or failure line closes
 * each label's answer.
 */
#include "programs/viewing/draw_helper_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/printer/drawing_protocol.hpp"
#include "host/printer/picture_target.hpp"
#include "host/printer/stock_query.hpp"
#include "host/system/folder_lock.hpp"
#include "host/system/host_file_store.hpp"
#include "host/system/regular_file.hpp"
#include "machine/stock_fit.hpp"
#include "programs/viewing/tagview_command_line.hpp"
#include "viewer/drawing/picture_follower.hpp"
#include "viewer/sheets/cups_sheet_outlet.hpp"
#include "viewer/sheets/next_place_file.hpp"
#include "viewer/sheets/picture_sheet_outlet.hpp"
#include "viewer/sheets/sheet_drawing.hpp"
#include "viewer/sheets/sheet_printer_port.hpp"

namespace viewer {
namespace {

namespace protocol = host::drawing_protocol;

// The exit status for a command line or a frame that is not understood; a stock that is not taken
// ends with 1 instead.
constexpr int bad_use = 2;

// How long a helper waits for another run in the folder to finish with
// LABELS.NXT.
constexpr auto place_file_patience = std::chrono::seconds(5);

constexpr std::string_view usage =
    "Usage: tagscr-draw [--kind epson|ibm|auto] [--stock NAME] [--start N] - -o OUTPUT\n"
    "       tagscr-draw --sheets [OPTION...] - (-o OUTPUT | --print QUEUE)\n"
    "Draws the picture target of tagscr21 and tagscrsl (--printer NAME.pdf, .png or\n"
    ".svg) as tagview draws it, label by label. The label programs start it; it\n"
    "reads the printer stream in frames on its standard input and answers on its\n"
    "standard output after each label. The options are tagview's; with --sheets\n"
    "the labels fill label sheets across runs (LABELS.NXT in the current folder).\n";

// Writes the whole reply; a port that has gone will see nothing anyway.
void reply(int output, std::string_view line)
{
    // write() may take only part of the line: of 100 bytes it may accept 60, and the next turn
    // sends the other 40.
    while (!line.empty()) {
        const ssize_t written = ::write(output, line.data(), line.size());
        // A signal came before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Reads frames from `input` until it ends; false for a frame that the
// protocol does not know.
bool read_frames(int input, protocol::FrameReader& frames)
{
    // A read returns whatever has arrived, not whole frames, so one FrameReader has to be given
    // every block in order.
    std::array<std::uint8_t, std::size_t{64} * 1024> block{};
    for (;;) {
        const ssize_t got = ::read(input, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of input and a failed read both count as the end; false is kept for a frame that is
        // not understood.
        if (got <= 0) {
            return true;
        }
        if (!frames.take(std::span(block.data(), static_cast<std::size_t>(got)))) {
            return false;
        }
    }
}

// The first `count` bytes of the picture's kept stream (fewer if it holds
// fewer), read as every state file is opened.
std::vector<std::uint8_t> earlier_stream(const std::filesystem::path& picture, long long count)
{
    // A stream that cannot be opened gives no bytes and no error. `count` must not be negative,
    // since it becomes a size; sheet_outlet calls this only when it is above 0.
    std::vector<std::uint8_t> bytes;
    const auto opened =
        host::open_regular(picture.string() + std::string(host::kept_stream_suffix), O_RDONLY | O_CLOEXEC);
    if (!opened.fd.valid()) {
        return bytes;
    }
    // Sized for the full count first and cut to what came at the end: with a count of 1000 and a
    // stream of 600 bytes, the second read returns 0 and 600 bytes are left.
    bytes.resize(static_cast<std::size_t>(count));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(opened.fd.get(), bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

std::unique_ptr<SheetOutlet> sheet_outlet(const TagviewCommand& command)
{
    // A queue comes first, and the earlier labels matter only to a picture. They are shown to it
    // here, before the port owns the outlet and adds new ones.
    if (command.print) {
        return std::make_unique<CupsSheetOutlet>(command.print->queue, std::chrono::seconds(10));
    }
    auto picture = std::make_unique<PictureSheetOutlet>(command.output, command.output.string());
    if (command.earlier > 0) {
        picture->show_earlier(labels_in(earlier_stream(command.output, command.earlier)));
    }
    return picture;
}

// The offset the sheets are drawn with: the one given, else the one kept
// for the destination in LABELS.NXT. With --keep-offset the one given is
// kept, and --offset 0,0 takes a kept one away; a LABELS.NXT that cannot
// be written is the first label's fault.
machine::SheetOffset sheet_offset_for(const TagviewCommand& command, const std::string& destination,
                                      machine::FileStore& files, const NextPlaceLock& lock, machine::DeviceFault& fault,
                                      std::string& detail)
{
    // This is also true when no --offset was given, so offset_given is tested first. "--offset
    // 0,0" enters the block even without --keep-offset and drops the kept offset; "--offset
    // 1.5mm,0mm" without --keep-offset skips it and holds for this run only.
    const bool none = command.offset == machine::SheetOffset{};
    if (command.offset_given && (command.keep_offset || none)) {
        // What is kept is the text as it was typed, not the parsed offset.
        const auto kept = none ? std::nullopt : command.offset_given;
        const auto stored = read_next_places(files);
        const auto before = stored.lines ? kept_offset_for(*stored.lines, destination) : std::nullopt;
        // An offset that is already kept as the same text causes no write, and so no new fault.
        if (before != kept) {
            const auto written = write_kept_offset(files, destination, kept, lock);
            fault = written.fault;
            detail = written.detail;
        }
    }
    if (command.offset_given) {
        return command.offset;
    }
    // A file that cannot be read, a destination without a kept offset and a kept text that does
    // not parse all end in no offset.
    const auto stored = read_next_places(files);
    const auto kept = stored.lines ? kept_offset_for(*stored.lines, destination) : std::nullopt;
    const auto offset = kept ? machine::sheet_offset_of(*kept) : std::nullopt;
    return offset.value_or(machine::SheetOffset{});
}

// The label sheets: each label placed by the sheet port, whose faults and
// sheet lines are the answers; the sheet in hand goes out at "F" or when
// the input ends.
int run_sheets(const TagviewCommand& command, int input, int output)
{
    const auto folder = std::filesystem::current_path();
    host::HostFileStore files(folder);
    SheetNotes notes;
    // "--start 1" names a place, while no --start leaves the choice to LABELS.NXT; the number
    // alone could not tell the two apart.
    const auto start = command.start_given ? std::optional<int>(command.start) : std::nullopt;
    // The name of the line in LABELS.NXT: --destination when given, else the queue, else the
    // output path. A different spelling of the same path is a different name.
    const std::string destination = !command.destination.empty()
                                        ? command.destination
                                        : (command.print ? command.print->queue : command.output.string());
    // A function rather than a held lock: the folder is locked when it is called, not for the
    // whole run. It has its own copy of the folder.
    const NextPlaceLock lock = [folder] { return host::lock_folder(folder, place_file_patience); };
    // sheet_offset_for may already set this fault. The first label's bytes are then passed over,
    // and its end frame answers with the fault.
    machine::DeviceFault label_fault = machine::DeviceFault::none;
    std::string label_detail;
    const auto offset = sheet_offset_for(command, destination, files, lock, label_fault, label_detail);
    // on_sheet and carried count only together with a start and are dropped without one. The stock
    // is a pointer into `command`, which therefore has to stay unchanged while the port lives.
    const SheetChoice choice{command.stock ? &*command.stock : nullptr,
                             start,
                             start ? command.on_sheet : std::nullopt,
                             destination,
                             offset,
                             start ? command.carried : 0,
                             command.labels_before};
    // files and notes are declared before the port, so they are still there when it is destroyed.
    auto port = std::make_unique<SheetPrinterPort>(sheet_outlet(command), choice, files, notes, lock);
    // How much of each list in notes has been told. The lists grow from label to label: with one
    // sheet told and two in the list, only the second is sent, so nothing is told twice.
    std::size_t told_sent = 0;
    std::size_t told_unsent = 0;
    std::size_t told_notes = 0;
    const auto tell_sheets = [&] {
        for (; told_sent < notes.sent.size(); ++told_sent) {
            reply(output, protocol::sheet_reply(notes.sent[told_sent]));
        }
        for (; told_unsent < notes.not_sent.size(); ++told_unsent) {
            reply(output, protocol::unsent_reply(notes.not_sent[told_unsent]));
        }
        for (; told_notes < notes.about_labels.size(); ++told_notes) {
            reply(output, protocol::note_reply(notes.about_labels[told_notes]));
        }
    };
    // What the label program keeps in hand for a new helper, should this
    // one fail: the labels of the sheet in hand.
    const auto tell_hand = [&] {
        // There is nothing in hand to tell once the port is gone, or while it has no stock.
        const auto* stock = port ? port->stock() : nullptr;
        if (stock != nullptr) {
            const Sheet& sheet = port->sheet_in_hand();
            const SheetMark& first = port->first_mark();
            reply(output,
                  protocol::in_hand_reply({std::string(stock->name), sheet.number, sheet.first_place, sheet.jobs,
                                           first.sheet, first.place, port->labels_before_in_hand()}));
        }
    };
    // The done or fault line goes out last, so whoever waits for it has by then received the
    // sheets, notes and sheet in hand that belong to this label.
    const auto answer = [&](machine::DeviceFault fault, const std::string& detail) {
        tell_sheets();
        tell_hand();
        reply(output, fault == machine::DeviceFault::none ? std::string(protocol::done_reply)
                                                          : protocol::fault_reply(fault, detail));
    };
    // The callbacks are known by their position: bytes of a label, end of a label, and "F".
    protocol::FrameReader frames({
        [&](std::span<const std::uint8_t> bytes) {
            // After a fault the rest of the label's bytes are skipped, so the first fault and its
            // detail are the ones reported at the label's end.
            if (port && label_fault == machine::DeviceFault::none) {
                label_fault = port->send(bytes);
                label_detail = port->fault_detail();
            }
        },
        [&] {
            // Taking the fault out clears it for the next label. end_job runs only for a label
            // whose bytes were all accepted.
            auto fault = std::exchange(label_fault, machine::DeviceFault::none);
            if (port && fault == machine::DeviceFault::none) {
                fault = port->end_job();
                label_detail = port->fault_detail();
            }
            answer(fault, label_detail);
        },
        [&] {
            // The port goes before the answer, so the sheet that leaves with it is already in the
            // notes and is told now; tell_hand then finds no port and says nothing.
            port.reset();
            answer(machine::DeviceFault::none, {});
        },
    });
    const bool understood = read_frames(input, frames);
    // At the end of the input the last sheet goes out here, without an answer, and while
    // everything the port uses still exists.
    port.reset();
    return understood ? 0 : bad_use;
}

}  // namespace

// --check-stock NAME --fits SIZE: "places N" for a sheet stock that is
// found and holds the label (or is forced), else why not, status 1.
int check_stock(const TagviewCommand& command, int output)
{
    if (!command.stock) {
        reply(output, "no sheet stock named\n");
        return 1;
    }
    // A stock without a sheet has no places to count, and the lines below read its sheet.
    if (!command.stock->sheet) {
        reply(output, "stock " + command.stock->name + " is the continuous strip, not label sheets\n");
        return 1;
    }
    // `fits` can be read without a test because the parser refuses --check-stock without --fits.
    if (const auto refusal = machine::fit_refusal(*command.stock, *command.fits, command.stock_force)) {
        reply(output, *refusal + "\n");
        return 1;
    }
    reply(output, host::stock_taken_answer(command.stock->sheet->labels_per_sheet(),
                                           machine::owner_name_warning(*command.stock, *command.fits)));
    return 0;
}

int run_draw_helper(std::span<const std::string_view> args, int input, int output, int errors)
{
    // Returns the status as well, so that each refusal is a single return statement.
    const auto refuse = [errors](std::string_view problem) {
        reply(errors, "tagscr-draw: " + std::string(problem) + "\n");
        return bad_use;
    };
    auto parsed = parse_tagview_command_line(args, TagviewProgram::draw_helper);
    if (const auto* error = std::get_if<TagviewCommandError>(&parsed)) {
        return refuse(error->message);
    }
    auto& command = std::get<TagviewCommand>(parsed);
    // Version and help are answered before the stock is looked up, so a bad stock name cannot get
    // in their way.
    if (command.action == TagviewCommand::Action::version) {
        reply(output, std::string("tagscr-draw (Disk Tagscriber) ") + TAGSCR_VERSION + "\n");
        return 0;
    }
    if (command.action == TagviewCommand::Action::help) {
        reply(output, usage);
        return 0;
    }
    // From here on a named stock is filled in, templates included, and the branches below may look
    // at its sheet.
    if (const auto problem = resolve_stock(command)) {
        // For --check-stock an unknown stock is an answer, not a bad command line: the reason goes
        // to the output with status 1.
        if (command.action == TagviewCommand::Action::check_stock) {
            reply(output, *problem + "\n");
            return 1;
        }
        return refuse(*problem);
    }
    if (command.action == TagviewCommand::Action::check_stock) {
        return check_stock(command, output);
    }
    // The parser accepts a file name as well, but frames are read from the input descriptor alone.
    if (command.input != standard_input_name) {
        return refuse("the printer stream comes on the standard input: give - as the input (try --help)");
    }
    if (command.sheets) {
        if (command.stock && !command.stock->sheet) {
            return refuse("--sheets wants a stock of label sheets, not " + command.stock->name);
        }
        // A queue may go without a stock; a picture of sheets needs to know which sheet to draw.
        if (!command.print && !command.stock) {
            return refuse("--sheets wants --stock NAME, or --print QUEUE");
        }
        return run_sheets(command, input, output) == 0 ? 0 : refuse("a frame of the drawing protocol it does not know");
    }
    if (command.print) {
        return refuse("--print goes with --sheets");
    }
    const RenderSettings settings{command.command_set, command.stock ? &*command.stock : nullptr, command.start};
    // Lets busy lines out only while show() runs. Without it, one could go out while the bytes of
    // a label are still being added, when no answer is due.
    bool answering = false;
    // The format can be read without a test: --print was refused above, and the parser turns away
    // an output whose ending it does not know.
    PictureFollower follower(settings, command.output, *output_format_of(command.output), [&] {
        if (answering) {
            reply(output, protocol::busy_reply);
        }
    });
    protocol::FrameReader frames({
        [&](std::span<const std::uint8_t> bytes) { follower.add(bytes); },
        [&] {
            answering = true;
            const auto problem = follower.show();
            answering = false;
            reply(output, problem ? protocol::failed_reply(*problem) : std::string(protocol::done_reply));
        },
    });
    return read_frames(input, frames) ? 0 : refuse("a frame of the drawing protocol it does not know");
}

}  // namespace viewer
