// A whole stand-in machine in memory, and the console on it: scripted keys,
// the screen model, files, a clock that stands still and a printer port that
// keeps its bytes.
#pragma once

#include <string>

#include "console/console.hpp"
#include "machine/fixed_clock.hpp"
#include "machine/memory_drive_bay.hpp"
#include "machine/memory_file_store.hpp"
#include "machine/memory_printer_port.hpp"
#include "machine/memory_terminal.hpp"

namespace test_kit {

struct MemoryMachine {
    MemoryMachine() : MemoryMachine(nullptr) {}
    // A machine whose disks are read through `bay` (a disk changer's, say)
    // instead of `drives`; null: through `drives`.
    explicit MemoryMachine(machine::DriveBay* bay)
        : con{{terminal, terminal, terminal, clock, files, printer, bay != nullptr ? *bay : drives}}
    {
    }

    machine::MemoryTerminal terminal;
    machine::FixedClock clock;
    machine::MemoryFileStore files;
    machine::MemoryPrinterPort printer;
    machine::MemoryDriveBay drives;
    console::Console con;

    // The 80 characters of a screen row, as bytes.
    [[nodiscard]] std::string row(int row_number) const;
    // The row without its trailing blanks.
    [[nodiscard]] std::string line(int row_number) const;
    // The characters of a row from `first` to `last` column.
    [[nodiscard]] std::string text_at(int row_number, int first, int last) const;
    [[nodiscard]] int attribute_at(int row_number, int column) const;
    [[nodiscard]] std::string file(const std::string& name) const;
    void put_file(const std::string& name, std::string_view bytes);
    [[nodiscard]] std::string printed() const;
};

// Runs `steps` until the key script is used up.
template <typename Steps>
void run_until_keys_run_out(Steps steps)
{
    try {
        steps();
    } catch (const machine::ScriptEnded&) {
    }
}

}  // namespace test_kit
