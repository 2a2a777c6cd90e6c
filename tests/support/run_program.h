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

// Strings as the null-terminated array of pointers that posix_spawn takes
// for argv and envp; the pointers lead into the array's own copies.
class CStringArray {
public:
    explicit CStringArray(std::vector<std::string> strings);
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;
    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// The program's path followed by the arguments, as argv.
CStringArray program_arguments(const std::string& program, const std::vector<std::string>& arguments);

// Runs the program with the arguments; `environment` entries are set (an
// empty value sets the variable to ""), `unset` names are removed.
// The program as configured, and the same program accepting the synthetic fixture image.
const char* program_path();
const char* fixture_program_path();

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {},
                          const std::vector<std::string>& unset = {});

}  // namespace qv::test
