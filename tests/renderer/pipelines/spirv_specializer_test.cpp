// The SPIR-V specializer on small hand-written modules: assembled with
// spirv-as, specialised, and every output checked by spirv-val.

#include "renderer/pipelines/spirv_specializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using Kiln::SpirvSpecializer;

// A compute entry with: an if on spec constant 0 == 1 under a selection merge
// with a phi at its merge; a switch on spec constant 1 with cases 1, 2 and a
// default, each storing its own value; a loop whose break on constant 0 != 0
// has no selection merge.
const char* kControlFlowModule = R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
OpSource GLSL 450
OpName %main "main"
OpName %out "out"
OpName %thenValue "thenValue"
OpDecorate %mode SpecId 0
OpDecorate %sel SpecId 1
%void = OpTypeVoid
%fn = OpTypeFunction %void
%bool = OpTypeBool
%uint = OpTypeInt 32 0
%fptr = OpTypePointer Function %uint
%c0 = OpConstant %uint 0
%c1 = OpConstant %uint 1
%c2 = OpConstant %uint 2
%c10 = OpConstant %uint 10
%c20 = OpConstant %uint 20
%c30 = OpConstant %uint 30
%mode = OpSpecConstant %uint 0
%sel = OpSpecConstant %uint 0
%main = OpFunction %void None %fn
%entry = OpLabel
%out = OpVariable %fptr Function
%cond = OpIEqual %bool %mode %c1
OpSelectionMerge %merge None
OpBranchConditional %cond %then %else
%then = OpLabel
%thenValue = OpIAdd %uint %c10 %c1
OpBranch %merge
%else = OpLabel
OpBranch %merge
%merge = OpLabel
%phi = OpPhi %uint %thenValue %then %c20 %else
OpStore %out %phi
OpSelectionMerge %smerge None
OpSwitch %sel %default 1 %case1 2 %case2
%case1 = OpLabel
OpStore %out %c1
OpBranch %smerge
%case2 = OpLabel
OpStore %out %c2
OpBranch %smerge
%default = OpLabel
OpStore %out %c30
OpBranch %smerge
%smerge = OpLabel
OpBranch %loop
%loop = OpLabel
OpLoopMerge %lmerge %lcont None
OpBranch %body
%body = OpLabel
%brk = OpINotEqual %bool %mode %c0
OpBranchConditional %brk %lmerge %lcont
%lcont = OpLabel
OpBranch %loop
%lmerge = OpLabel
OpReturn
OpFunctionEnd
)";

// A branch on (%q == 7), where QUOTIENT makes %q by dividing by spec constant 0.
const char* kDivisionModule = R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
OpDecorate %divisor SpecId 0
%void = OpTypeVoid
%fn = OpTypeFunction %void
%bool = OpTypeBool
%int = OpTypeInt 32 1
%uint = OpTypeInt 32 0
%u70 = OpConstant %uint 70
%fptr = OpTypePointer Function %int
%c7 = OpConstant %int 7
%c70 = OpConstant %int 70
%min = OpConstant %int -2147483648
%divisor = OpSpecConstant %int 1
%main = OpFunction %void None %fn
%entry = OpLabel
%out = OpVariable %fptr Function
QUOTIENT
%cond = OpIEqual %bool %q %c7
OpSelectionMerge %merge None
OpBranchConditional %cond %then %merge
%then = OpLabel
OpStore %out %c7
OpBranch %merge
%merge = OpLabel
OpReturn
OpFunctionEnd
)";

std::vector<uint32_t> assemble(const std::string& text) {
    const qv::test::TempDir dir;
    const std::filesystem::path source = dir / "module.spvasm", binary = dir / "module.spv";
    qv::test::write_test_file(source, text);
    const std::string command = "spirv-as --target-env vulkan1.3 " + source.string() + " -o " + binary.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
    const std::vector<uint8_t> bytes = qv::test::read_test_file(binary);
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Validates the module and returns its disassembly (numeric ids).
std::string validateAndDisassemble(const std::vector<uint8_t>& module) {
    const qv::test::TempDir dir;
    const std::filesystem::path binary = dir / "module.spv", text = dir / "module.txt";
    qv::test::write_test_file(binary, module);
    const std::string validate = "spirv-val --target-env vulkan1.3 " + binary.string();
    EXPECT_EQ(std::system(validate.c_str()), 0) << "spirv-val rejects the output";
    const std::string disassemble = "spirv-dis --raw-id --no-header " + binary.string() + " -o " + text.string();
    EXPECT_EQ(std::system(disassemble.c_str()), 0);
    return qv::test::read_test_text(text);
}

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// The value the store after the phi stores, and the operands of every phi.
std::vector<std::string> lines(const std::string& text, const std::string& needle) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(needle) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

std::string specialize(const std::vector<uint32_t>& words, std::vector<SpirvSpecializer::SpecConstant> constants,
                       bool stripDebug) {
    SpirvSpecializer specializer;
    EXPECT_TRUE(specializer.parse(words.data(), words.size() * 4));
    std::vector<uint8_t> output;
    EXPECT_TRUE(specializer.specialize(constants.data(), static_cast<uint32_t>(constants.size()), output, stripDebug));
    return validateAndDisassemble(output);
}

}  // namespace

TEST(SpirvSpecializer, UnpatchedModuleKeepsItsBranchesAndDebugNames) {
    const std::string text = specialize(assemble(kControlFlowModule), {}, false);
    EXPECT_EQ(count(text, "OpBranchConditional"), 2u);
    EXPECT_EQ(count(text, "OpSpecConstant "), 2u);
    EXPECT_EQ(count(text, "OpName"), 3u);
    EXPECT_EQ(count(text, "OpStore"), 4u);
}

TEST(SpirvSpecializer, TakenBranchesAndMatchedCaseAreAllThatRemain) {
    // mode 1: the then block, and the loop breaks; selector 2: case 2.
    const std::string text = specialize(assemble(kControlFlowModule), {{0, {1}}, {1, {2}}, {7, {9}}}, true);
    EXPECT_EQ(count(text, "OpBranchConditional"), 0u);
    // The if's merge became the jump; the switch keeps its merge.
    EXPECT_EQ(count(text, "OpSelectionMerge"), 1u);
    EXPECT_EQ(count(text, "OpLoopMerge"), 1u);
    // Spec constants are now plain constants without SpecId; debug names are gone.
    EXPECT_EQ(count(text, "OpSpecConstant"), 0u);
    EXPECT_EQ(count(text, "SpecId"), 0u);
    EXPECT_EQ(count(text, "OpName"), 0u);
    EXPECT_EQ(count(text, "OpSource"), 0u);
    // The phi keeps the pair of the then block; the switch has only its target.
    const auto phis = lines(text, "OpPhi");
    ASSERT_EQ(phis.size(), 1u);
    EXPECT_EQ(count(phis[0], "%"), 4u) << phis[0];  // result, type, one value, one parent
    const auto switches = lines(text, "OpSwitch");
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(count(switches[0], "%"), 2u) << switches[0];
    // The phi's store and case 2's store remain; the else, case 1 and default blocks are gone.
    EXPECT_EQ(count(text, "OpStore"), 2u);
    // Twelve blocks less else, case 1 and default; the continue block stays
    // because the loop merge still names it.
    EXPECT_EQ(count(text, "OpLabel"), 12u - 3u) << text;
}

TEST(SpirvSpecializer, UnmatchedSwitchJumpsToItsDefaultAndTheElsePhiPairRemains) {
    const std::string text = specialize(assemble(kControlFlowModule), {{0, {0}}, {1, {5}}}, true);
    EXPECT_EQ(count(text, "OpBranchConditional"), 0u);
    const auto phis = lines(text, "OpPhi");
    ASSERT_EQ(phis.size(), 1u);
    EXPECT_EQ(count(phis[0], "%"), 4u) << phis[0];
    EXPECT_EQ(count(text, "OpIAdd"), 0u) << "the then block's value has no use left";
    EXPECT_EQ(count(text, "OpStore"), 2u);
    const auto switches = lines(text, "OpSwitch");
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(count(switches[0], "%"), 2u) << switches[0];
    // The loop continues: its merge block stays, referenced by the loop merge.
    EXPECT_EQ(count(text, "OpReturn"), 1u);
}

TEST(SpirvSpecializer, DebugNamesOfSurvivorsStayWithoutStripping) {
    const std::string text = specialize(assemble(kControlFlowModule), {{0, {1}}, {1, {1}}}, false);
    EXPECT_EQ(count(text, "OpName"), 3u);
    EXPECT_EQ(count(text, "SpecId"), 0u);
    EXPECT_EQ(count(text, "OpBranchConditional"), 0u);
}

TEST(SpirvSpecializer, DivisionsWithoutADefinedResultAreNotFolded) {
    struct Case {
        const char* quotient;
        int32_t divisor;
        bool folded;
    };
    const Case cases[] = {
        {"%q = OpSDiv %int %c70 %divisor", 10, true},
        {"%q = OpSDiv %int %c70 %divisor", 0, false},
        {"%q = OpSDiv %int %min %divisor", -1, false},
        {"%q = OpSDiv %int %min %divisor", 1, true},
        {"%ud = OpBitcast %uint %divisor\n%uq = OpUDiv %uint %u70 %ud\n%q = OpBitcast %int %uq", 10, true},
        {"%ud = OpBitcast %uint %divisor\n%uq = OpUDiv %uint %u70 %ud\n%q = OpBitcast %int %uq", 0, false},
    };
    for (const Case& c : cases) {
        std::string text = kDivisionModule;
        text.replace(text.find("QUOTIENT"), 8, c.quotient);
        const std::string out = specialize(assemble(text), {{0, {static_cast<uint32_t>(c.divisor)}}}, true);
        EXPECT_EQ(count(out, "OpBranchConditional"), c.folded ? 0u : 1u) << c.quotient << " by " << c.divisor;
    }
}

TEST(SpirvSpecializer, MalformedModulesFailToParse) {
    std::vector<uint32_t> module = assemble(kControlFlowModule);
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        size_t bytes;
    };
    std::vector<uint32_t> badMagic = module;
    badMagic[0] = 0x12345678;
    std::vector<uint32_t> newVersion = module;
    newVersion[1] = 0x10700;
    std::vector<uint32_t> zeroCount = module;
    zeroCount[5] = 0;  // the first instruction claims no words
    std::vector<uint32_t> overrun = module;
    overrun[5] = (0xFFFFu << 16) | (overrun[5] & 0xFFFF);
    const Case cases[] = {
        {"too short", module, 16},
        {"bad magic", badMagic, badMagic.size() * 4},
        {"newer version", newVersion, newVersion.size() * 4},
        {"zero word count", zeroCount, zeroCount.size() * 4},
        {"instruction past the end", overrun, overrun.size() * 4},
    };
    for (const Case& c : cases) {
        SpirvSpecializer specializer;
        EXPECT_FALSE(specializer.parse(c.words.data(), c.bytes)) << c.what;
        std::vector<uint8_t> output;
        EXPECT_FALSE(specializer.specialize(nullptr, 0, output, true)) << c.what;
    }
}

TEST(SpirvSpecializer, LoopPhiDependingOnItselfFailsToParse) {
    const std::vector<uint32_t> module = assemble(R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
%void = OpTypeVoid
%fn = OpTypeFunction %void
%bool = OpTypeBool
%uint = OpTypeInt 32 0
%c0 = OpConstant %uint 0
%c1 = OpConstant %uint 1
%c4 = OpConstant %uint 4
%main = OpFunction %void None %fn
%entry = OpLabel
OpBranch %loop
%loop = OpLabel
%i = OpPhi %uint %c0 %entry %next %cont
OpLoopMerge %exit %cont None
OpBranch %body
%body = OpLabel
%more = OpULessThan %bool %i %c4
OpBranchConditional %more %cont %exit
%cont = OpLabel
%next = OpIAdd %uint %i %c1
OpBranch %loop
%exit = OpLabel
OpReturn
OpFunctionEnd
)");
    SpirvSpecializer specializer;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(specializer.parse(module.data(), module.size() * 4));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Sorting shader failed"), std::string::npos);
}

TEST(SpirvSpecializer, WrongValueCountFailsTheSpecialisation) {
    const std::vector<uint32_t> module = assemble(kControlFlowModule);
    SpirvSpecializer specializer;
    ASSERT_TRUE(specializer.parse(module.data(), module.size() * 4));
    const SpirvSpecializer::SpecConstant constant{0, {1, 2}};
    std::vector<uint8_t> output;
    EXPECT_FALSE(specializer.specialize(&constant, 1, output, true));
}

TEST(SpirvSpecializer, OnePreparedModuleServesManyThreadsAtOnce) {
    const std::vector<uint32_t> module = assemble(kControlFlowModule);
    SpirvSpecializer specializer;
    ASSERT_TRUE(specializer.parse(module.data(), module.size() * 4));
    std::vector<uint8_t> expected[2];
    for (uint32_t mode = 0; mode < 2; ++mode) {
        const SpirvSpecializer::SpecConstant constants[] = {{0, {mode}}, {1, {mode + 1}}};
        ASSERT_TRUE(specializer.specialize(constants, 2, expected[mode], true));
    }
    ASSERT_NE(expected[0], expected[1]);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> output;
            for (int i = 0; i < 200; ++i) {
                const uint32_t mode = static_cast<uint32_t>((t + i) % 2);
                const SpirvSpecializer::SpecConstant constants[] = {{0, {mode}}, {1, {mode + 1}}};
                if (!specializer.specialize(constants, 2, output, true) || output != expected[mode]) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}
