#include "renderer/pipelines/spirv_specializer.h"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp11>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "renderer/base/log.h"
#include "renderer/pipelines/spirv_opcode_names.h"

namespace Kiln {

namespace {

using spv::Op;

constexpr uint32_t kMagic = 0x07230203;
constexpr uint32_t kMaxVersion = 0x10600;
constexpr uint32_t kRemoved = 0xFFFFFFFFu;
constexpr uint32_t kHeaderWords = 5;
constexpr uint32_t kMaxSwitchTargets = 255;

uint32_t opcodeOf(uint32_t word) { return word & 0xFFFF; }
uint32_t lengthOf(uint32_t word) { return word >> 16; }
bool is(uint32_t opcode, Op op) { return opcode == static_cast<uint32_t>(op); }
bool inRange(uint32_t opcode, Op first, Op last) {
    return opcode >= static_cast<uint32_t>(first) && opcode <= static_cast<uint32_t>(last);
}

bool supported(uint32_t o) {
    switch (static_cast<Op>(o)) {
        case Op::OpUndef:
        case Op::OpSource:
        case Op::OpName:
        case Op::OpMemberName:
        case Op::OpExtension:
        case Op::OpExtInstImport:
        case Op::OpExtInst:
        case Op::OpMemoryModel:
        case Op::OpEntryPoint:
        case Op::OpExecutionMode:
        case Op::OpCapability:
        case Op::OpTypeStruct:
        case Op::OpTypePointer:
        case Op::OpTypeFunction:
        case Op::OpConstantTrue:
        case Op::OpConstantFalse:
        case Op::OpConstant:
        case Op::OpConstantComposite:
        case Op::OpConstantNull:
        case Op::OpSpecConstant:
        case Op::OpFunction:
        case Op::OpFunctionParameter:
        case Op::OpFunctionEnd:
        case Op::OpFunctionCall:
        case Op::OpVariable:
        case Op::OpLoad:
        case Op::OpStore:
        case Op::OpAccessChain:
        case Op::OpDecorate:
        case Op::OpMemberDecorate:
        case Op::OpImageQuerySizeLod:
        case Op::OpImageQueryLevels:
        case Op::OpBitcast:
        case Op::OpAny:
        case Op::OpAll:
        case Op::OpDPdx:
        case Op::OpDPdy:
        case Op::OpFwidth:
        case Op::OpCopyLogical:
            return true;
        default:
            break;
    }
    return inRange(o, Op::OpTypeVoid, Op::OpTypeRuntimeArray) || inRange(o, Op::OpVectorShuffle, Op::OpTranspose) ||
           inRange(o, Op::OpSampledImage, Op::OpImage) || inRange(o, Op::OpConvertFToU, Op::OpConvertUToF) ||
           inRange(o, Op::OpSNegate, Op::OpSMulExtended) ||
           inRange(o, Op::OpLogicalEqual, Op::OpFUnordGreaterThanEqual) ||
           inRange(o, Op::OpShiftRightLogical, Op::OpBitCount) || inRange(o, Op::OpPhi, Op::OpUnreachable);
}

bool isTerminator(uint32_t opcode) { return inRange(opcode, Op::OpBranch, Op::OpUnreachable); }

// Calls f(word position) for every ID operand of the instruction at `in`
// (its first word), as the operand layout of each opcode says.
template <typename F>
void forEachIdOperand(const uint32_t* in, F f) {
    const uint32_t opcode = opcodeOf(in[0]);
    const uint32_t length = lengthOf(in[0]);
    auto run = [&](uint32_t start, uint32_t count, uint32_t skip = 0) {
        // skip: position of a single literal word to leave out (0: none)
        for (uint32_t w = start, n = 0; w < length && n < count; ++w) {
            if (w == skip) {
                continue;
            }
            f(w);
            ++n;
        }
    };
    constexpr uint32_t all = UINT32_MAX;
    switch (static_cast<Op>(opcode)) {
        case Op::OpExtInst:
            run(3, all, 4);
            return;
        case Op::OpEntryPoint: {
            if (length > 2) {
                f(2);
            }
            // The name is a literal string after the entry point's id.
            size_t chars = 0;
            const char* name = reinterpret_cast<const char*>(in + 3);
            const size_t available = length > 3 ? (length - 3) * 4 : 0;
            while (chars < available && name[chars] != '\0') {
                ++chars;
            }
            run(static_cast<uint32_t>(3 + (chars + 4) / 4), all);
            return;
        }
        case Op::OpExecutionMode:
        case Op::OpDecorate:
        case Op::OpMemberDecorate:
        case Op::OpBranchConditional:
        case Op::OpSwitch:
        case Op::OpReturnValue:
            run(1, 1);
            return;
        case Op::OpTypeVector:
        case Op::OpTypeImage:
        case Op::OpTypeSampledImage:
        case Op::OpTypeRuntimeArray:
            run(2, 1);
            return;
        case Op::OpTypeArray:
            run(2, 2);
            return;
        case Op::OpTypeStruct:
        case Op::OpTypeFunction:
            run(2, all);
            return;
        case Op::OpTypePointer:
        case Op::OpLoad:
        case Op::OpCompositeExtract:
        case Op::OpCopyObject:
        case Op::OpTranspose:
        case Op::OpImage:
        case Op::OpImageQueryLevels:
        case Op::OpConvertFToU:
        case Op::OpConvertFToS:
        case Op::OpConvertSToF:
        case Op::OpConvertUToF:
        case Op::OpBitcast:
        case Op::OpSNegate:
        case Op::OpFNegate:
        case Op::OpAny:
        case Op::OpAll:
        case Op::OpLogicalNot:
        case Op::OpNot:
        case Op::OpBitReverse:
        case Op::OpBitCount:
        case Op::OpDPdx:
        case Op::OpDPdy:
        case Op::OpFwidth:
        case Op::OpCopyLogical:
            run(3, 1);
            return;
        case Op::OpConstantComposite:
        case Op::OpFunctionCall:
        case Op::OpAccessChain:
        case Op::OpCompositeConstruct:
            run(3, all);
            return;
        case Op::OpFunction:
        case Op::OpVariable:
            run(4, 1);
            return;
        case Op::OpStore:
            run(1, 2);
            return;
        case Op::OpVectorShuffle:
        case Op::OpCompositeInsert:
        case Op::OpSampledImage:
        case Op::OpImageQuerySizeLod:
        case Op::OpLogicalEqual:
        case Op::OpLogicalNotEqual:
        case Op::OpLogicalOr:
        case Op::OpLogicalAnd:
            run(3, 2);
            return;
        case Op::OpSelect:
        case Op::OpBitFieldSExtract:
        case Op::OpBitFieldUExtract:
            run(3, 3);
            return;
        case Op::OpBitFieldInsert:
            run(3, 4);
            return;
        case Op::OpImageSampleImplicitLod:
        case Op::OpImageSampleExplicitLod:
        case Op::OpImageSampleProjImplicitLod:
        case Op::OpImageSampleProjExplicitLod:
        case Op::OpImageFetch:
        case Op::OpImageRead:
            run(3, all, 5);
            return;
        case Op::OpImageSampleDrefImplicitLod:
        case Op::OpImageSampleDrefExplicitLod:
        case Op::OpImageSampleProjDrefImplicitLod:
        case Op::OpImageSampleProjDrefExplicitLod:
        case Op::OpImageGather:
        case Op::OpImageDrefGather:
            run(3, all, 6);
            return;
        case Op::OpImageWrite:
            run(1, all, 4);
            return;
        case Op::OpPhi:
            for (uint32_t w = 3; w < length; w += 2) {
                f(w);
            }
            return;
        default:
            break;
    }
    if (inRange(opcode, Op::OpIAdd, Op::OpSMulExtended) ||
        inRange(opcode, Op::OpIEqual, Op::OpFUnordGreaterThanEqual) ||
        inRange(opcode, Op::OpShiftRightLogical, Op::OpBitwiseAnd)) {
        run(3, 2);
    }
}

// Calls f(word position) for every label an instruction names.
template <typename F>
void forEachLabel(const uint32_t* in, F f) {
    const uint32_t opcode = opcodeOf(in[0]);
    const uint32_t length = lengthOf(in[0]);
    auto at = [&](uint32_t w) {
        if (w < length) {
            f(w);
        }
    };
    switch (static_cast<Op>(opcode)) {
        case Op::OpLoopMerge:
            at(1);
            at(2);
            return;
        case Op::OpSelectionMerge:
            at(1);
            return;
        case Op::OpBranch:
            at(1);
            return;
        case Op::OpBranchConditional:
            at(2);
            at(3);
            return;
        case Op::OpSwitch:
            at(2);
            for (uint32_t w = 4; w < length; w += 2) {
                f(w);
            }
            return;
        default:
            return;
    }
}

bool resultWords(uint32_t opcode, int& resultWord, int& typeWord) {
    bool hasResult = false, hasType = false;
    spv::HasResultAndType(static_cast<Op>(opcode), &hasResult, &hasType);
    resultWord = hasResult ? (hasType ? 2 : 1) : -1;
    typeWord = hasType ? 1 : -1;
    return hasResult;
}

}  // namespace

void SpirvSpecializer::clear() {
    words_ = nullptr;
    wordCount_ = 0;
    instructions_.clear();
    results_.clear();
    specConstants_.clear();
    decorations_.clear();
    phis_.clear();
    edges_.clear();
    inDegrees_.clear();
    outDegrees_.clear();
    order_.clear();
    switchConstant_ = -1;
    prepared_ = false;
}

bool SpirvSpecializer::addEdge(uint32_t from, uint32_t to) {
    edges_.push_back({to, instructions_[from].firstEdge});
    instructions_[from].firstEdge = static_cast<int32_t>(edges_.size() - 1);
    return true;
}

bool SpirvSpecializer::parse(const uint32_t* words, size_t byteLength) {
    clear();
    // The header.
    if (byteLength <= 19) {
        Kiln::logMessage("Not enough words in SPIR-V.\n");
        return false;
    }
    if (words[0] != kMagic) {
        Kiln::logMessage("Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (words[1] > kMaxVersion) {
        Kiln::logMessage("SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                         kMaxVersion);
        return false;
    }
    words_ = words;
    wordCount_ = byteLength / sizeof(uint32_t);
    const uint32_t bound = words[3];
    results_.assign(bound, -1);

    // Every instruction: where it starts and the result it defines.
    for (size_t w = kHeaderWords; w < wordCount_;) {
        const uint32_t length = lengthOf(words[w]);
        const uint32_t opcode = opcodeOf(words[w]);
        if (length == 0) {
            Kiln::logMessage("SPIR-V Parsing error. Instruction at word %zu has a word count of 0.\n", w);
            return false;
        }
        if (w + length > wordCount_) {
            Kiln::logMessage("SPIR-V Parsing error. Instruction at word %zu runs past the end of the module.\n", w);
            return false;
        }
        const uint32_t index = static_cast<uint32_t>(instructions_.size());
        instructions_.push_back({static_cast<uint32_t>(w), -1});
        int resultWord = -1, typeWord = -1;
        if (resultWords(opcode, resultWord, typeWord) && static_cast<uint32_t>(resultWord) < length) {
            const uint32_t id = words[w + resultWord];
            if (id >= bound) {
                Kiln::logMessage("SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            results_[id] = static_cast<int32_t>(index);
        }
        if (is(opcode, Op::OpDecorate) || is(opcode, Op::OpMemberDecorate)) {
            decorations_.push_back(index);
        } else if (is(opcode, Op::OpPhi)) {
            phis_.push_back(index);
        }
        w += length;
    }

    // The dependency graph: types and operands before their users, blocks
    // before the blocks they branch to.
    bool hasSwitch = false;
    auto defined = [&](uint32_t id, const char* invalidMessage, int32_t& instruction) {
        if (id >= bound) {
            Kiln::logMessage(invalidMessage, id);
            return false;
        }
        if (results_[id] < 0) {
            Kiln::logMessage("SPIR-V Parsing error. Result %u is not valid.\n", id);
            return false;
        }
        instruction = results_[id];
        return true;
    };
    for (uint32_t i = 0; i < instructions_.size(); ++i) {
        const uint32_t* in = words + instructions_[i].wordIndex;
        const uint32_t opcode = opcodeOf(in[0]);
        const uint32_t length = lengthOf(in[0]);
        if (!supported(opcode)) {
            Kiln::logMessage("%s is not supported yet.\n", spirvOpcodeName(opcode));
            return false;
        }
        int resultWord = -1, typeWord = -1;
        resultWords(opcode, resultWord, typeWord);
        if (typeWord > 0 && static_cast<uint32_t>(typeWord) < length) {
            int32_t type = -1;
            if (!defined(in[typeWord], "SPIR-V Parsing error. Invalid Type ID: %u.\n", type)) {
                return false;
            }
            addEdge(static_cast<uint32_t>(type), i);
            if (is(opcode, Op::OpConstant) && switchConstant_ < 0 &&
                is(opcodeOf(words[instructions_[type].wordIndex]), Op::OpTypeInt)) {
                switchConstant_ = static_cast<int32_t>(in[2]);
            }
        }
        bool ok = true;
        forEachIdOperand(in, [&](uint32_t w) {
            int32_t definition = -1;
            if (ok && defined(in[w], "SPIR-V Parsing error. Invalid Operand ID: %u.\n", definition)) {
                addEdge(static_cast<uint32_t>(definition), i);
            } else {
                ok = false;
            }
        });
        forEachLabel(in, [&](uint32_t w) {
            const uint32_t id = in[w];
            if (ok && id < bound && results_[id] >= 0) {
                addEdge(i, static_cast<uint32_t>(results_[id]));
            } else if (ok) {
                Kiln::logMessage("SPIR-V Parsing error. Invalid Operand ID: %u.\n", id);
                ok = false;
            }
        });
        if (!ok) {
            return false;
        }
        if (is(opcode, Op::OpSwitch)) {
            hasSwitch = true;
        }
        if (is(opcode, Op::OpPhi) && length >= 4) {
            for (uint32_t w = 4; w < length; w += 2) {
                const uint32_t parent = in[w];
                if (parent >= bound || results_[parent] < 0) {
                    Kiln::logMessage("SPIR-V Parsing error. Invalid Parent ID: %u.\n", parent);
                    return false;
                }
                addEdge(static_cast<uint32_t>(results_[parent]), i);
            }
        }
        if (is(opcode, Op::OpDecorate) && length >= 4 && in[2] == static_cast<uint32_t>(spv::Decoration::SpecId)) {
            const uint32_t target = in[1];
            const uint32_t specId = in[3];
            if (specId >= specConstants_.size()) {
                specConstants_.resize(static_cast<size_t>(specId) + 1);
            }
            specConstants_[specId] = {results_[target], static_cast<int32_t>(i)};
        }
    }
    if (hasSwitch && switchConstant_ < 0) {
        Kiln::logMessage(
            "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
            "automatically is not supported yet.\n");
        return false;
    }

    // The evaluation order: every instruction after what it depends on.
    const size_t count = instructions_.size();
    inDegrees_.assign(count, 0);
    outDegrees_.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        for (int32_t e = instructions_[i].firstEdge; e >= 0; e = edges_[e].next) {
            ++outDegrees_[i];
            ++inDegrees_[edges_[e].target];
        }
    }
    std::vector<uint32_t> remaining = inDegrees_;
    std::vector<uint32_t> levels(count, 0);
    std::vector<uint32_t> ready;
    for (uint32_t i = 0; i < count; ++i) {
        if (remaining[i] == 0) {
            ready.push_back(i);
        }
    }
    size_t sorted = 0;
    while (!ready.empty()) {
        const uint32_t i = ready.back();
        ready.pop_back();
        ++sorted;
        for (int32_t e = instructions_[i].firstEdge; e >= 0; e = edges_[e].next) {
            const uint32_t target = edges_[e].target;
            levels[target] = std::max(levels[target], levels[i] + 1);
            if (--remaining[target] == 0) {
                ready.push_back(target);
            }
        }
    }
    if (sorted != count) {
        Kiln::logMessage(
            "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly "
            "from loop operations).\n");
        return false;
    }
    order_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        order_[i] = i;
    }
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return levels[a] < levels[b]; });
    prepared_ = true;
    return true;
}

// One specialisation on one thread: the working copy of the module and of
// the two counts, and the resolved values.
class SpirvSpecializerRun {
public:
    enum State : uint8_t { UNSOLVED = 0, CONSTANT = 1, VARIABLE = 2 };
    struct Value {
        State state;
        uint32_t value;
    };

    SpirvSpecializerRun(const SpirvSpecializer& s, std::vector<uint32_t>& module, std::vector<uint32_t>& references,
                        std::vector<uint32_t>& uses, std::vector<Value>& values, std::vector<uint32_t>& labelWork,
                        std::vector<uint32_t>& useWork)
        : s_(s),
          m_(module),
          refs_(references),
          uses_(uses),
          values_(values),
          labelWork_(labelWork),
          useWork_(useWork) {}

    bool run(const SpirvSpecializer::SpecConstant* constants, uint32_t constantCount, std::vector<uint8_t>& output,
             bool stripDebug);

private:
    uint32_t* at(uint32_t instruction) { return m_.data() + s_.instructions_[instruction].wordIndex; }
    bool removed(uint32_t instruction) const { return m_[s_.instructions_[instruction].wordIndex] == kRemoved; }
    int32_t definition(uint32_t id) const { return id < s_.results_.size() ? s_.results_[id] : -1; }
    void markRemoved(uint32_t* from, uint32_t* to) { std::fill(from, to, kRemoved); }
    // Removes an instruction, queueing the uses and references it held.
    void remove(uint32_t instruction);
    void loseUse(uint32_t id) {
        useWork_.push_back(id);
        drain();
    }
    void loseReference(uint32_t label) {
        labelWork_.push_back(label);
        drain();
    }
    void drain();
    bool fixPhi(uint32_t instruction);
    bool resolve(uint32_t instruction);
    void evaluate(uint32_t instruction);
    void fold(uint32_t instruction);

    const SpirvSpecializer& s_;
    std::vector<uint32_t>& m_;
    std::vector<uint32_t>& refs_;
    std::vector<uint32_t>& uses_;
    std::vector<Value>& values_;
    std::vector<uint32_t>& labelWork_;
    std::vector<uint32_t>& useWork_;
};

void SpirvSpecializerRun::remove(uint32_t instruction) {
    uint32_t* in = at(instruction);
    if (in[0] == kRemoved) {
        return;
    }
    forEachLabel(in, [&](uint32_t w) { labelWork_.push_back(in[w]); });
    forEachIdOperand(in, [&](uint32_t w) { useWork_.push_back(in[w]); });
    markRemoved(in, in + lengthOf(in[0]));
}

void SpirvSpecializerRun::drain() {
    while (!labelWork_.empty() || !useWork_.empty()) {
        if (!labelWork_.empty()) {
            // A block whose last reference goes away dies with its contents.
            const uint32_t label = labelWork_.back();
            labelWork_.pop_back();
            const int32_t instruction = definition(label);
            if (instruction < 0 || refs_[instruction] == 0) {
                continue;
            }
            if (--refs_[instruction] > 0 || removed(instruction)) {
                continue;
            }
            for (uint32_t i = static_cast<uint32_t>(instruction); i < s_.instructions_.size(); ++i) {
                if (removed(i)) {
                    continue;
                }
                const uint32_t opcode = opcodeOf(at(i)[0]);
                remove(i);
                if (isTerminator(opcode)) {
                    break;
                }
            }
            continue;
        }
        // A result nothing uses any more goes away.
        const uint32_t id = useWork_.back();
        useWork_.pop_back();
        const int32_t instruction = definition(id);
        if (instruction < 0 || uses_[instruction] == 0) {
            continue;
        }
        if (--uses_[instruction] == 0 && !removed(instruction)) {
            remove(static_cast<uint32_t>(instruction));
        }
    }
}

bool SpirvSpecializerRun::fixPhi(uint32_t instruction) {
    // The phi's own block is the nearest label before it.
    int32_t label = -1;
    for (int32_t i = static_cast<int32_t>(instruction) - 1; i >= 0; --i) {
        if (!removed(i) && is(opcodeOf(at(i)[0]), Op::OpLabel)) {
            label = i;
            break;
        }
    }
    if (label < 0) {
        Kiln::logMessage("Unable to find a label before OpPhi.\n");
        return false;
    }
    const uint32_t block = at(label)[1];
    auto stillBranchesHere = [&](uint32_t parent) {
        const int32_t parentLabel = definition(parent);
        if (parentLabel < 0 || removed(parentLabel)) {
            return false;
        }
        for (uint32_t i = parentLabel + 1; i < s_.instructions_.size(); ++i) {
            if (removed(i)) {
                continue;
            }
            const uint32_t* in = at(i);
            const uint32_t opcode = opcodeOf(in[0]);
            const uint32_t length = lengthOf(in[0]);
            if (is(opcode, Op::OpBranch)) {
                return length > 1 && in[1] == block;
            }
            if (is(opcode, Op::OpBranchConditional)) {
                return (length > 2 && in[2] == block) || (length > 3 && in[3] == block);
            }
            if (is(opcode, Op::OpSwitch)) {
                uint32_t examined = 0;
                if (length > 2 && in[2] == block) {
                    return true;
                }
                for (uint32_t w = 4; w < length && examined < kMaxSwitchTargets; w += 2, ++examined) {
                    if (in[w] == block) {
                        return true;
                    }
                }
                return false;
            }
            if (isTerminator(opcode) || is(opcode, Op::OpLabel)) {
                return false;
            }
        }
        return false;
    };
    uint32_t* in = at(instruction);
    const uint32_t length = lengthOf(in[0]);
    uint32_t write = 3;
    std::vector<uint32_t> dropped;
    for (uint32_t w = 3; w + 1 < length; w += 2) {
        if (stillBranchesHere(in[w + 1])) {
            in[write] = in[w];
            in[write + 1] = in[w + 1];
            write += 2;
        } else {
            dropped.push_back(in[w]);
        }
    }
    if (write != length) {
        in[0] = (write << 16) | opcodeOf(in[0]);
        markRemoved(in + write, in + length);
    }
    for (uint32_t value : dropped) {
        loseUse(value);
    }
    return true;
}

void SpirvSpecializerRun::evaluate(uint32_t instruction) {
    const uint32_t* in = at(instruction);
    const uint32_t opcode = opcodeOf(in[0]);
    const uint32_t length = lengthOf(in[0]);
    int resultWord = -1, typeWord = -1;
    resultWords(opcode, resultWord, typeWord);
    Value& result = values_[in[resultWord]];
    result = {VARIABLE, 0};
    // Only the opcodes below that take ID operands read these; for the others
    // the words are literals or absent.
    auto operand = [&](uint32_t w) { return w < length && in[w] < values_.size() ? values_[in[w]].value : 0u; };
    const uint32_t a = operand(3), b = operand(4);
    const auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    auto constant = [&](uint32_t value) { result = {CONSTANT, value}; };
    switch (static_cast<Op>(opcode)) {
        case Op::OpConstantTrue:
            constant(1);
            return;
        case Op::OpConstantFalse:
            constant(0);
            return;
        case Op::OpConstant: {
            const int32_t type = definition(in[1]);
            const uint32_t* typeIn = type >= 0 ? at(type) : nullptr;
            if (typeIn != nullptr && is(opcodeOf(typeIn[0]), Op::OpTypeInt) && typeIn[2] == 32 && length > 3) {
                constant(in[3]);
            }
            return;
        }
        case Op::OpBitcast:
            constant(a);
            return;
        case Op::OpIAdd:
            constant(a + b);
            return;
        case Op::OpISub:
            constant(a - b);
            return;
        case Op::OpIMul:
            constant(a * b);
            return;
        case Op::OpUDiv:
            if (b != 0) {
                constant(a / b);
            }
            return;
        case Op::OpSDiv:
            // A division by zero, or of the most negative value by -1, has no
            // defined result and is left to the GPU.
            if (sb != 0 && !(sa == INT32_MIN && sb == -1)) {
                constant(static_cast<uint32_t>(sa / sb));
            }
            return;
        case Op::OpLogicalEqual:
            constant((a != 0) == (b != 0));
            return;
        case Op::OpLogicalNotEqual:
            constant((a != 0) != (b != 0));
            return;
        case Op::OpLogicalOr:
            constant((a != 0) || (b != 0));
            return;
        case Op::OpLogicalAnd:
            constant((a != 0) && (b != 0));
            return;
        case Op::OpLogicalNot:
            constant(a == 0);
            return;
        case Op::OpSelect:
            result = values_[in[a != 0 ? 4 : 5]];
            return;
        case Op::OpIEqual:
            constant(a == b);
            return;
        case Op::OpINotEqual:
            constant(a != b);
            return;
        case Op::OpUGreaterThan:
            constant(a > b);
            return;
        case Op::OpUGreaterThanEqual:
            constant(a >= b);
            return;
        case Op::OpULessThan:
            constant(a < b);
            return;
        case Op::OpULessThanEqual:
            constant(a <= b);
            return;
        case Op::OpSGreaterThan:
            constant(sa > sb);
            return;
        case Op::OpSGreaterThanEqual:
            constant(sa >= sb);
            return;
        case Op::OpSLessThan:
            constant(sa < sb);
            return;
        case Op::OpSLessThanEqual:
            constant(sa <= sb);
            return;
        case Op::OpShiftRightLogical:
            constant(a >> (b & 31));
            return;
        case Op::OpShiftRightArithmetic:
            constant(static_cast<uint32_t>(sa >> (b & 31)));
            return;
        case Op::OpShiftLeftLogical:
            constant(a << (b & 31));
            return;
        case Op::OpBitwiseOr:
            constant(a | b);
            return;
        case Op::OpBitwiseXor:
            constant(a ^ b);
            return;
        case Op::OpBitwiseAnd:
            constant(a & b);
            return;
        case Op::OpNot:
            constant(~a);
            return;
        case Op::OpPhi:
            if (length == 5) {
                result = values_[in[3]];
                if (result.state == UNSOLVED) {
                    result.state = VARIABLE;
                }
            }
            return;
        default:
            return;
    }
}

void SpirvSpecializerRun::fold(uint32_t instruction) {
    uint32_t* in = at(instruction);
    const uint32_t length = lengthOf(in[0]);
    const uint32_t selector = in[1];
    const uint32_t value = values_[selector].value;
    if (is(opcodeOf(in[0]), Op::OpBranchConditional)) {
        const uint32_t taken = value != 0 ? in[2] : in[3];
        const uint32_t other = value != 0 ? in[3] : in[2];
        uint32_t* merge = in - 3;
        const bool merged = s_.instructions_[instruction].wordIndex >= kHeaderWords + 3 &&
                            merge[0] == ((3u << 16) | static_cast<uint32_t>(Op::OpSelectionMerge));
        const uint32_t mergeLabel = merged ? merge[1] : 0;
        uint32_t* branch = merged ? merge : in;
        uint32_t* end = in + length;
        branch[0] = (2u << 16) | static_cast<uint32_t>(Op::OpBranch);
        branch[1] = taken;
        markRemoved(branch + 2, end);
        loseReference(other);
        if (merged) {
            loseReference(mergeLabel);
        }
        loseUse(selector);
        return;
    }
    // OpSwitch.
    const uint32_t defaultLabel = in[2];
    int32_t match = -1;
    std::vector<uint32_t> lost;
    for (uint32_t w = 3; w + 1 < length; w += 2) {
        if (in[w] == value) {
            if (match >= 0) {
                lost.push_back(static_cast<uint32_t>(match));
            }
            match = static_cast<int32_t>(in[w + 1]);
        } else {
            lost.push_back(in[w + 1]);
        }
    }
    uint32_t target = defaultLabel;
    if (match >= 0) {
        lost.push_back(defaultLabel);
        target = static_cast<uint32_t>(match);
    }
    in[0] = (3u << 16) | static_cast<uint32_t>(Op::OpSwitch);
    in[1] = static_cast<uint32_t>(s_.switchConstant_);
    in[2] = target;
    markRemoved(in + 3, in + length);
    const int32_t replacement = definition(in[1]);
    if (replacement >= 0) {
        ++uses_[replacement];
    }
    for (uint32_t label : lost) {
        loseReference(label);
    }
    loseUse(selector);
}

bool SpirvSpecializerRun::resolve(uint32_t instruction) {
    const uint32_t* in = at(instruction);
    const uint32_t opcode = opcodeOf(in[0]);
    int resultWord = -1, typeWord = -1;
    if (resultWords(opcode, resultWord, typeWord)) {
        bool variable = false;
        if (is(opcode, Op::OpPhi)) {
            if (!fixPhi(instruction)) {
                return false;
            }
            forEachIdOperand(in, [&](uint32_t w) { variable |= values_[in[w]].state != CONSTANT; });
        } else {
            bool ok = true;
            forEachIdOperand(in, [&](uint32_t w) {
                const State state = values_[in[w]].state;
                if (state == UNSOLVED && ok) {
                    Kiln::logMessage("Error in resolution of the operations. Operand %u was not solved.\n", in[w]);
                    ok = false;
                }
                variable |= state != CONSTANT;
            });
            if (!ok) {
                return false;
            }
        }
        if (variable) {
            values_[in[resultWord]] = {VARIABLE, 0};
        } else {
            evaluate(instruction);
        }
        return true;
    }
    if ((is(opcode, Op::OpBranchConditional) || is(opcode, Op::OpSwitch)) && lengthOf(in[0]) >= 3 &&
        values_[in[1]].state == CONSTANT) {
        fold(instruction);
    }
    return true;
}

bool SpirvSpecializerRun::run(const SpirvSpecializer::SpecConstant* constants, uint32_t constantCount,
                              std::vector<uint8_t>& output, bool stripDebug) {
    // Fresh working copies.
    refs_ = s_.inDegrees_;
    uses_ = s_.outDegrees_;
    values_.assign(s_.results_.size(), Value{UNSOLVED, 0});
    m_.assign(s_.words_, s_.words_ + s_.wordCount_);
    labelWork_.clear();
    useWork_.clear();

    // Patch the constants.
    for (uint32_t c = 0; c < constantCount; ++c) {
        const SpirvSpecializer::SpecConstant& constant = constants[c];
        if (constant.specId >= s_.specConstants_.size() || s_.specConstants_[constant.specId].constant < 0) {
            continue;
        }
        const SpirvSpecializer::SpecConstantEntry& entry = s_.specConstants_[constant.specId];
        uint32_t* in = at(entry.constant);
        const uint32_t length = lengthOf(in[0]);
        if (!is(opcodeOf(in[0]), Op::OpSpecConstant)) {
            Kiln::logMessage("Optimization error. Can't patch opCode %u.\n", opcodeOf(in[0]));
            return false;
        }
        if (length < 4) {
            Kiln::logMessage("Optimization error. Specialization constant has less words than expected.\n");
            return false;
        }
        if (constant.values.size() != length - 3) {
            Kiln::logMessage(
                "Optimization error. Value count for specialization constant %u differs from the expected "
                "size.\n",
                constant.specId);
            return false;
        }
        in[0] = (length << 16) | static_cast<uint32_t>(Op::OpConstant);
        std::copy(constant.values.begin(), constant.values.end(), in + 3);
        // The SpecId decoration goes; the constant loses it as a use.
        uint32_t* decoration = at(entry.decoration);
        if (decoration[0] != kRemoved) {
            const uint32_t target = decoration[1];
            markRemoved(decoration, decoration + lengthOf(decoration[0]));
            loseUse(target);
        }
    }

    // Resolve in evaluation order.
    for (uint32_t instruction : s_.order_) {
        if (!removed(instruction) && !resolve(instruction)) {
            return false;
        }
    }

    if (stripDebug) {
        for (uint32_t decoration : s_.decorations_) {
            uint32_t* in = at(decoration);
            if (in[0] == kRemoved) {
                continue;
            }
            const int32_t target = definition(in[1]);
            if (target >= 0 && removed(target)) {
                markRemoved(in, in + lengthOf(in[0]));
            }
        }
    }
    for (uint32_t phi : s_.phis_) {
        if (!removed(phi) && !fixPhi(phi)) {
            return false;
        }
    }

    // Write back the surviving instructions after the header.
    output.resize(s_.wordCount_ * sizeof(uint32_t));
    std::memcpy(output.data(), m_.data(), kHeaderWords * sizeof(uint32_t));
    size_t written = kHeaderWords;
    for (uint32_t i = 0; i < s_.instructions_.size(); ++i) {
        const uint32_t* in = at(i);
        if (in[0] == kRemoved) {
            continue;
        }
        const uint32_t opcode = opcodeOf(in[0]);
        if (stripDebug && (is(opcode, Op::OpSource) || is(opcode, Op::OpName) || is(opcode, Op::OpMemberName))) {
            continue;
        }
        const uint32_t length = lengthOf(in[0]);
        std::memcpy(output.data() + written * sizeof(uint32_t), in, length * sizeof(uint32_t));
        written += length;
    }
    output.resize(written * sizeof(uint32_t));
    return true;
}

bool SpirvSpecializer::specialize(const SpecConstant* constants, uint32_t constantCount, std::vector<uint8_t>& output,
                                  bool stripDebug) const {
    if (!prepared_) {
        Kiln::logMessage("The SPIR-V module was not parsed.\n");
        return false;
    }
    // Each thread keeps its own working arrays from call to call.
    thread_local std::vector<uint32_t> module, references, uses, labelWork, useWork;
    thread_local std::vector<SpirvSpecializerRun::Value> values;
    SpirvSpecializerRun run(*this, module, references, uses, values, labelWork, useWork);
    return run.run(constants, constantCount, output, stripDebug);
}

}  // namespace Kiln
