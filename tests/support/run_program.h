// Running the real program in a child process and collecting what it printed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qv::test {

struct ProgramResult {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the program with the arguments; `environment` entries are set (an
// empty value sets the variable to ""), `unset` names are removed.
// The program as configured, and the same program accepting the synthetic fixture image.
const char* program_path();
const char* fixture_program_path();

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {},
                          const std::vector<std::string>& unset = {});

}  // namespace qv::test
