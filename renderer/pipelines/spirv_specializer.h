#pragma once

// Specialises a SPIR-V module for one set of specialisation constants without
// a compiler: the constants are fixed, integer and boolean instructions over
// constants are evaluated, branches and switches on known values become
// jumps, unreachable blocks and unused results are removed and, on request,
// debug names are stripped. A module is parsed once and then specialised any
// number of times, from any number of threads at once.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kiln {

class SpirvSpecializer {
public:
    struct SpecConstant {
        uint32_t specId = 0;
        std::vector<uint32_t> values;
    };

    // Prepares the module; the words are not copied and must outlive the
    // specializer. Prints the problem to standard error and returns false
    // when the module cannot be prepared.
    bool parse(const uint32_t* words, size_t byteLength);
    // Writes the specialised module into output. Constants whose id the module
    // does not declare are ignored. False (after a message on standard error)
    // on failure; output then holds a partial result.
    bool specialize(const SpecConstant* constants, uint32_t constantCount, std::vector<uint8_t>& output,
                    bool stripDebug) const;

private:
    struct Instruction {
        uint32_t wordIndex;
        int32_t firstEdge;
    };
    struct Edge {
        uint32_t target;  // instruction index
        int32_t next;
    };
    struct SpecConstantEntry {
        int32_t constant = -1;
        int32_t decoration = -1;
    };

    void clear();
    bool addEdge(uint32_t from, uint32_t to);

    const uint32_t* words_ = nullptr;
    size_t wordCount_ = 0;
    std::vector<Instruction> instructions_;
    std::vector<int32_t> results_;
    std::vector<SpecConstantEntry> specConstants_;
    std::vector<uint32_t> decorations_;
    std::vector<uint32_t> phis_;
    std::vector<Edge> edges_;
    std::vector<uint32_t> inDegrees_;
    std::vector<uint32_t> outDegrees_;
    std::vector<uint32_t> order_;
    int32_t switchConstant_ = -1;
    bool prepared_ = false;  // the last parse succeeded

    friend class SpirvSpecializerRun;
};

}  // namespace Kiln
