// LPT1 delivered raw to a printer device. A FIFO stands in for the printer
// (its reader plays the printer taking bytes), a pseudo-terminal for a
// character device, and /dev/full for a printer out of paper.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "host/printer/printer_target.hpp"
#include "host/system/unique_fd.hpp"
#include "tests/host/printer/printer_test_folder.hpp"

namespace {

using host::UniqueFd;
using machine::DeviceFault;
using printer_test::bytes_of;

// Each test makes a printer port on a path that is no ordinary file, sends bytes through it and
// checks the DeviceFault that comes back, the text of fault_detail or the bytes at the far end.
// The FIFO tests share a fixture in which an open read end is a printer switched on and a closed
// one a printer gone. read_bytes collects what the far end got and gives up after a while, so a
// lost byte fails a test instead of hanging it. The other tests use missing paths, /dev/full and a
// pseudo-terminal and need no fixture.
constexpr auto short_time_out = std::chrono::milliseconds(200);
constexpr auto generous_time_out = std::chrono::seconds(10);
// 4194304 bytes, far above the 64 KiB a Linux pipe holds by default, so a send that nobody reads
// has to stall part way.
constexpr std::size_t more_than_a_pipe_holds = 4 * 1024 * 1024;

// Reads from a non-blocking descriptor until `expected` bytes came or
// nothing more arrives for a while.
std::vector<std::uint8_t> read_bytes(int fd, std::size_t expected)
{
    std::vector<std::uint8_t> got;
    std::array<std::uint8_t, 4096> chunk{};
    // The last chunk is added whole, so the result can be longer than `expected`; surplus bytes in
    // it then fail the caller's comparison.
    while (got.size() < expected) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 5000) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // poll also wakes for a hang-up, so the read may find 0 bytes: no writer is left.
        if (n <= 0) {
            break;
        }
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    return got;
}

class FifoPrinterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); }

    std::unique_ptr<machine::PrinterPort> port(std::chrono::milliseconds time_out = generous_time_out)
    {
        return host::make_printer_port(fifo.string(), folder.path(), time_out);
    }

    // O_NONBLOCK lets the read end open with no writer there yet; without it open would wait for
    // one, and the sending happens later on this same thread.
    void switch_printer_on() { reader = host::UniqueFd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

    printer_test::TestFolder folder;
    // Must stay below `folder`: members are initialized in the order they are declared, and this
    // one uses it.
    std::filesystem::path fifo = folder / "lp0";
    UniqueFd reader;
};

TEST_F(FifoPrinterTest, ReaderGetsExactlyTheBytesSent)
{
    switch_printer_on();
    const auto bytes = printer_test::every_byte_value(16);
    const auto printer = port();
    const std::span<const std::uint8_t> all(bytes);
    ASSERT_EQ(printer->send(all.first(1000)), DeviceFault::none);
    // The reader must find no gap, repeat or added byte where the two sends meet.
    ASSERT_EQ(printer->send(all.subspan(1000)), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(read_bytes(reader.get(), bytes.size()), bytes);
}

TEST_F(FifoPrinterTest, ReaderThatStopsTakingBytesIsNotReady)
{
    switch_printer_on();
    const std::vector<std::uint8_t> long_label(more_than_a_pipe_holds, 'x');
    const auto printer = port(short_time_out);
    EXPECT_EQ(printer->send(long_label), DeviceFault::printer_not_ready);
    EXPECT_EQ(printer->fault_detail(), fifo.string() + ": printer did not take the bytes within 200 ms");
}

TEST_F(FifoPrinterTest, PrinterSwitchedOnLaterIsFound)
{
    const auto printer = port();
    EXPECT_EQ(printer->send(bytes_of("early")), DeviceFault::unknown_unit);
    // The system's text for ENXIO, which a non-blocking open for writing gives on a FIFO without a
    // reader.
    EXPECT_EQ(printer->fault_detail(), fifo.string() + ": No such device or address");
    switch_printer_on();
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    EXPECT_EQ(read_bytes(reader.get(), 5), bytes_of("label"));
}

// Also shows that SIGPIPE does not end the program.
TEST_F(FifoPrinterTest, PrinterGoneMidLabelIsAnIoErrorAndIsFoundAgain)
{
    switch_printer_on();
    const auto printer = port();
    ASSERT_EQ(printer->send(bytes_of("start")), DeviceFault::none);
    reader.reset();
    // Not unknown_unit as for a printer that was off from the start: the FIFO was already open, so
    // it is the write that fails, with EPIPE.
    EXPECT_EQ(printer->send(bytes_of("rest")), DeviceFault::general_failure);
    EXPECT_EQ(printer->fault_detail(), fifo.string() + ": Broken pipe");
    switch_printer_on();
    ASSERT_EQ(printer->send(bytes_of("again")), DeviceFault::none);
    // Nobody read "start", yet it does not come before "again": the port let go of its end after
    // the fault, and a FIFO with both ends closed drops what it held.
    EXPECT_EQ(read_bytes(reader.get(), 5), bytes_of("again"));
}

TEST(DevicePrinterTest, MissingDevicesAreUnknownUnitsAndNeverCreated)
{
    const printer_test::TestFolder folder;
    // The first path lacks its folder too, the second just its last name.
    const std::filesystem::path missing[] = {folder / "usb" / "lp0", "/dev/tagscr-test-no-such-printer"};
    for (const auto& path : missing) {
        const auto printer = host::make_printer_port(path.string(), folder.path());
        EXPECT_EQ(printer->send(bytes_of("x")), DeviceFault::unknown_unit) << path;
        EXPECT_EQ(printer->fault_detail(), path.string() + ": No such file or directory");
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
        // Clears up if the expectation above failed; with an error_code, finding nothing to remove
        // does not throw.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

TEST(DevicePrinterTest, DeviceOutOfRoomIsOutOfPaper)
{
    const auto printer = host::make_printer_port("/dev/full", "/");
    EXPECT_EQ(printer->send(bytes_of("label")), DeviceFault::out_of_paper);
    EXPECT_EQ(printer->fault_detail(), "/dev/full: paper out");
}

TEST(DevicePrinterTest, CharacterDeviceTakesRawBytesExactly)
{
    int master = -1;
    int slave = -1;
    // openpty is not told the size of this buffer, so it must have room for a name such as
    // /dev/pts/12.
    std::array<char, 128> name{};
    ASSERT_EQ(::openpty(&master, &slave, name.data(), nullptr, nullptr), 0);
    const UniqueFd master_end(master);
    // Held to the end of the test: once the last slave descriptor is closed, Linux fails reads
    // from the master with EIO.
    const UniqueFd slave_end(slave);
    // A new terminal rewrites output, sending byte 10 on as 13 10; raw modes turn this off, so the
    // bytes can be compared one to one.
    termios modes{};
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    ::cfmakeraw(&modes);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);

    const auto bytes = printer_test::every_byte_value(4);
    const auto printer = host::make_printer_port(name.data(), "/");
    ASSERT_EQ(printer->send(bytes), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(read_bytes(master, bytes.size()), bytes);
}

}  // namespace
