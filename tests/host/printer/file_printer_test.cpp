// LPT1 delivered to a file: the default target, LPT1.PRN in the start folder.
#include <fcntl.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <optional>

#include "host/printer/printer_target.hpp"
#include "tests/host/printer/printer_test_folder.hpp"

namespace {

using machine::DeviceFault;
using printer_test::bytes_of;
using printer_test::file_bytes;
using printer_test::file_text;

// Prints to files through the port, mostly to LPT1.PRN in a folder of the test's own, and reads
// them back to see what arrived. print_label runs one whole job, send and then end_job; tests
// about half a label or a refused one call send themselves and look at the fault and its text. Two
// helpers work on the process: open_flags_of finds the flags of a file the port holds open, and
// FileSizeLimit keeps files from growing past a size.
class FilePrinterTest : public testing::Test {
protected:
    std::unique_ptr<machine::PrinterPort> port(std::string_view target = host::default_printer_target)
    {
        return host::make_printer_port(target, folder.path());
    }

    // A failed ASSERT leaves this helper but not the test that called it, which goes on with the
    // failure recorded.
    static void print_label(machine::PrinterPort& port, const std::string& text)
    {
        ASSERT_EQ(port.send(bytes_of(text)), DeviceFault::none);
        ASSERT_EQ(port.end_job(), DeviceFault::none);
    }

    printer_test::TestFolder folder;
    std::filesystem::path printout = folder / "LPT1.PRN";
};

TEST_F(FilePrinterTest, RunsAppendToWhatThePrintoutHeld)
{
    std::ofstream(printout) << "earlier run\r\n";
    // Each port is a temporary that is gone at the end of its statement, so the second label meets
    // the file as a new run would.
    print_label(*port(), "first label\r\n");
    print_label(*port(), "second label\r\n");
    EXPECT_EQ(file_text(printout), "earlier run\r\nfirst label\r\nsecond label\r\n");
}

TEST_F(FilePrinterTest, BytesArriveUnchangedAndInOrder)
{
    const auto bytes = printer_test::every_byte_value(3);
    const auto printer = port();
    const std::span<const std::uint8_t> all(bytes);
    ASSERT_EQ(printer->send(all.first(100)), DeviceFault::none);
    ASSERT_EQ(printer->send(all.subspan(100)), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_bytes(printout), bytes);
}

TEST_F(FilePrinterTest, EachSendReachesTheFileBeforeTheLabelIsDone)
{
    const auto printer = port();
    ASSERT_EQ(printer->send(bytes_of("half a label")), DeviceFault::none);
    // Read before end_job: the port may not keep bytes back until the label is complete.
    EXPECT_EQ(file_text(printout), "half a label");
}

TEST_F(FilePrinterTest, NothingIsCreatedUntilTheFirstByte)
{
    const auto printer = port();
    // Neither an empty send nor an end_job without bytes is a fault, and neither opens the target.
    EXPECT_EQ(printer->send({}), DeviceFault::none);
    EXPECT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_FALSE(std::filesystem::exists(printout));
}

TEST_F(FilePrinterTest, ALabelAfterThePrintoutWasMovedAwayStartsItAgain)
{
    const auto printer = port();
    print_label(*printer, "one");
    std::filesystem::rename(printout, folder / "kept.PRN");
    // A rename does not disturb an open descriptor, so "two" would follow "one" into kept.PRN if
    // the port did not open the path by name again for a new label.
    print_label(*printer, "two");
    EXPECT_EQ(file_text(folder / "kept.PRN"), "one");
    EXPECT_EQ(file_text(printout), "two");
}

TEST_F(FilePrinterTest, RelativeTargetsStartInTheStartFolderAbsoluteOnesStay)
{
    std::filesystem::create_directory(folder / "elsewhere");
    const auto absolute = folder / "elsewhere" / "out.prn";
    print_label(*port("labels.prn"), "relative");
    // The start folder given here does not exist, which must not matter to an absolute target.
    print_label(*host::make_printer_port(absolute.string(), folder / "unused"), "absolute");
    EXPECT_EQ(file_text(folder / "labels.prn"), "relative");
    EXPECT_EQ(file_text(absolute), "absolute");
}

TEST_F(FilePrinterTest, MissingFolderIsAnUnknownUnitUntilItAppears)
{
    const auto printer = port("later/LPT1.PRN");
    EXPECT_EQ(printer->send(bytes_of("lost?")), DeviceFault::unknown_unit);
    EXPECT_EQ(printer->fault_detail(), "later/LPT1.PRN: No such file or directory") << "the name as given";
    // After a refused send there is nothing to finish. "lost?" is not kept for later either: the
    // file ends up with "found" alone.
    EXPECT_EQ(printer->end_job(), DeviceFault::none);
    std::filesystem::create_directory(folder / "later");
    print_label(*printer, "found");
    EXPECT_EQ(file_text(folder / "later" / "LPT1.PRN"), "found");
}

TEST_F(FilePrinterTest, TargetsThatAreNoFileAreUnknownUnits)
{
    std::filesystem::create_directory(folder / "a folder");
    for (const std::string target : {"a folder", ""}) {
        const auto printer = port(target);
        EXPECT_EQ(printer->send(bytes_of("x")), DeviceFault::unknown_unit) << '"' << target << '"';
        // The port's own wording, not a system error text as for a missing folder.
        EXPECT_EQ(printer->fault_detail(), target + ": no printer device or file");
    }
}

// The flags of this process's open descriptor of `path`, from /proc.
std::optional<int> open_flags_of(const std::filesystem::path& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        // The link holds the absolute path as the kernel knows it, so `path` must be absolute and
        // free of symbolic links to match. A descriptor whose link cannot be read gives an empty
        // path and is passed over.
        if (std::filesystem::read_symlink(entry.path(), unreadable) != path) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string key; info >> key;) {
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                // The flags are printed in octal: on common Linux platforms 02001 is 1025,
                // O_APPEND (1024) with O_WRONLY (1).
                return std::stoi(octal, nullptr, 8);
            }
        }
    }
    return std::nullopt;
}

// The target is opened without waiting (it might be a FIFO); once it is
// known to be a file it is written like any file, waiting as writes do.
TEST_F(FilePrinterTest, AFileIsWrittenBlockingOnceOpened)
{
    const auto printer = port();
    ASSERT_EQ(printer->send(bytes_of("half a label")), DeviceFault::none);
    // Asked between send and end_job, while the label is still open.
    const auto flags = open_flags_of(printout);
    ASSERT_TRUE(flags) << "the port keeps the file open through the label";
    EXPECT_EQ(*flags & O_NONBLOCK, 0);
    EXPECT_NE(*flags & O_APPEND, 0);
}

// The file-size limit lowered to `bytes` for its lifetime, with SIGXFSZ
// ignored as the programs ignore it.
class FileSizeLimit {
public:
    // With the signal ignored, a write past the limit fails with EFBIG; by default SIGXFSZ would
    // end the process.
    explicit FileSizeLimit(rlim_t bytes) : signal_before_(::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // Just the soft limit goes down. The hard one stays, as an unprivileged process could not
        // raise it again and the destructor would fail to restore the old limit.
        const rlimit lowered{bytes, before_.rlim_max};
        // Remembered because a constructor returns nothing; without this check a limit that was
        // not set would look like a fault of the port.
        set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, signal_before_);
    }
    // A copy would put the old limit back when it ended, while the first object still relied on
    // the lowered one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    [[nodiscard]] bool set() const { return set_; }

private:
    sighandler_t signal_before_;
    rlimit before_{};
    bool set_ = false;
};

TEST_F(FilePrinterTest, FileThatCannotGrowIsAFullDiskAndKeepsWhatItHeld)
{
    const std::string earlier = "earlier label\r\n";
    std::ofstream(printout) << earlier;
    const auto printer = port();
    {
        // The limit equals the file's size, so even one more byte is too many. It holds for every
        // file this process writes, so the block lifts it before the remaining checks.
        const FileSizeLimit limit(earlier.size());
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(printer->send(bytes_of("next label")), DeviceFault::disk_full);
    }
    EXPECT_EQ(printer->fault_detail(), "LPT1.PRN: File too large");
    EXPECT_EQ(file_text(printout), earlier);
}

}  // namespace
