// Starting a print command through /bin/sh.
#pragma once

#include <filesystem>
#include <string>

#include "host/system/child_process.hpp"

namespace host {

struct StartedCommand {
    ChildProcess process;
    int error = 0;  // host error when the shell could not be started
};

// Runs `command` with `sh -c` in `folder`, in a process group of its own,
// with `input` as its standard input, its output thrown away and its error
// output going to `error_output` (thrown away too when that is -1), so that
// it never writes over the program's screen. It inherits no other
// descriptor and starts with the default handling of the signals that the
// program catches or ignores.
StartedCommand start_shell_command(const std::string& command, const std::filesystem::path& folder, int input,
                                   int error_output = -1);

}  // namespace host
