// The devices of the stand-in machine that the console services drive.
#pragma once

#include "machine/clock.hpp"
#include "machine/drive.hpp"
#include "machine/file_store.hpp"
#include "machine/printer_port.hpp"
#include "machine/terminal.hpp"

namespace console {

struct MachineParts {
    machine::Display& display;
    machine::Keyboard& keyboard;
    machine::Speaker& speaker;
    machine::Clock& clock;
    machine::FileStore& files;
    machine::PrinterPort& printer;
    machine::DriveBay& drives;
};

}  // namespace console
