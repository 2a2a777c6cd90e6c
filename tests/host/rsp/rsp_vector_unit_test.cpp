#include "host/rsp/rsp_vector_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace qv {
namespace {

using Lanes = std::array<uint16_t, 8>;  // elements 0..7
using Op = void (*)(RspVectorUnit&, unsigned, unsigned, unsigned);

constexpr Lanes all(uint16_t v) { return {v, v, v, v, v, v, v, v}; }

__m128i vec(const Lanes& lanes) {
    uint16_t e[8];
    std::copy(lanes.begin(), lanes.end(), e);
    return rsp::from_elements(e);
}
__m128i flags(const Lanes& bits) {
    Lanes masks{};
    for (int i = 0; i < 8; ++i) masks[i] = bits[i] ? 0xFFFF : 0;
    return vec(masks);
}
Lanes lanes_of(const __m128i& v) {
    Lanes out{};
    for (unsigned i = 0; i < 8; ++i) out[i] = rsp::element(v, i);
    return out;
}
Lanes bits_of(const __m128i& v) {
    Lanes out = lanes_of(v);
    for (uint16_t& lane : out) {
        EXPECT_TRUE(lane == 0 || lane == 0xFFFF) << "flag lane is not a full mask";
        lane = lane ? 1 : 0;
    }
    return out;
}

// Inputs and expected outputs of one vector instruction. Accumulator slices and flags
// (given as 0/1 per lane) that a case does not expect to change are checked unchanged.
struct VuCase {
    const char* name;
    Op op;
    Lanes vs, vt;
    Lanes acc_hi = all(0), acc_mid = all(0), acc_lo = all(0);
    Lanes vco_hi = all(0), vco_lo = all(0), vcc_hi = all(0), vcc_lo = all(0), vce = all(0);
    Lanes vd{};
    std::optional<Lanes> out_acc_hi{}, out_acc_mid{}, out_acc_lo{};
    std::optional<Lanes> out_vco_hi{}, out_vco_lo{}, out_vcc_hi{}, out_vcc_lo{}, out_vce{};
};

VuCase vu_case(const char* name, Op op, Lanes vs, Lanes vt) {
    VuCase c;
    c.name = name;
    c.op = op;
    c.vs = vs;
    c.vt = vt;
    return c;
}

std::vector<VuCase> vector_cases() {
    std::vector<VuCase> cases;
    {
        VuCase c =
            vu_case("VMULF at its limits", rsp::vmulf<0>, {0x8000, 0x4000, 0xFFFF, 1, 0x7FFF, 0x8000, 0xC000, 0xFFFF},
                    {0x8000, 0x4000, 1, 1, 0x7FFF, 0x7FFF, 3, 0x4000});
        c.acc_hi = all(0x1234);
        c.vco_lo = all(1);
        c.vd = {0x7FFF, 0x2000, 0, 0, 0x7FFE, 0x8001, 0xFFFF, 0};
        c.out_acc_hi = Lanes{0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0};
        c.out_acc_mid = Lanes{0x8000, 0x2000, 0, 0, 0x7FFE, 0x8001, 0xFFFF, 0};
        c.out_acc_lo = Lanes{0x8000, 0x8000, 0x7FFE, 0x8002, 0x8002, 0x8000, 0, 0};
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMACF accumulates and clamps", rsp::vmacf<0>,
                           {0x8000, 0x4000, 0xFFFF, 1, 1, 1, 0xFFFF, 0x8000}, {0x8000, 2, 1, 1, 1, 1, 1, 0x7FFF});
        c.acc_hi = {0, 0, 0xFFFF, 0, 0, 0x7FFF, 0xFFFF, 0};
        c.acc_mid = {0, 0x7FFF, 0x8000, 0, 0xFFFF, 0xFFFF, 0xFFFF, 1};
        c.acc_lo = {0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0};
        c.vd = {0x7FFF, 0x7FFF, 0x8000, 1, 0x7FFF, 0x8000, 0xFFFF, 0x8002};
        c.out_acc_hi = Lanes{0, 0, 0xFFFF, 0, 1, 0x8000, 0xFFFF, 0xFFFF};
        c.out_acc_mid = Lanes{0x8000, 0x8000, 0x7FFF, 1, 0, 0, 0xFFFF, 0x8002};
        c.out_acc_lo = Lanes{0, 0, 0xFFFE, 1, 1, 1, 0xFFFD, 0};
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMUDH clamps the product", rsp::vmudh<0>,
                           {0x8000, 100, 0xFFFE, 300, 0x7FFF, 0x8000, 0, 256}, {0x8000, 200, 3, 0xFF38, 1, 1, 0, 128});
        c.acc_hi = c.acc_mid = c.acc_lo = all(0x1234);
        c.vd = {0x7FFF, 0x4E20, 0xFFFA, 0x8000, 0x7FFF, 0x8000, 0, 0x7FFF};
        c.out_acc_hi = Lanes{0x4000, 0, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0, 0};
        c.out_acc_mid = Lanes{0, 0x4E20, 0xFFFA, 0x15A0, 0x7FFF, 0x8000, 0, 0x8000};
        c.out_acc_lo = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMADH carries into the high slice", rsp::vmadh<0>,
                           {1, 1, 0xFFFF, 0xFFFE, 0xFFFE, 0xFFFE, 0x8000, 0}, {1, 1, 1, 3, 3, 3, 0x8000, 0});
        c.acc_hi = {0, 0, 0xFFFF, 0, 0, 0, 0, 0xFFFF};
        c.acc_mid = {0x7FFF, 0xFFFF, 0x8000, 0, 5, 6, 0, 0xFFFF};
        c.acc_lo = {0x1234, 0, 0, 0, 0, 0xABCD, 0, 0xFFFF};
        c.vd = {0x7FFF, 0x7FFF, 0x8000, 0xFFFA, 0xFFFF, 0, 0x7FFF, 0xFFFF};
        c.out_acc_hi = Lanes{0, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0x4000, 0xFFFF};
        c.out_acc_mid = Lanes{0x8000, 0, 0x7FFF, 0xFFFA, 0xFFFF, 0, 0, 0xFFFF};
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMUDM: signed by unsigned", rsp::vmudm<0>,
                           {0xFFFF, 0x7FFF, 0x8000, 0x1234, 0xFFFE, 2, 0xFFFD, 0x4000},
                           {0xFFFF, 0xFFFF, 0xFFFF, 0x8000, 0x8000, 3, 2, 4});
        c.vd = {0xFFFF, 0x7FFE, 0x8000, 0x091A, 0xFFFF, 0, 0xFFFF, 1};
        c.out_acc_hi = Lanes{0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
        c.out_acc_mid = c.vd;
        c.out_acc_lo = Lanes{1, 0x8001, 0x8000, 0, 0, 6, 0xFFFA, 0};
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMADM accumulates signed by unsigned", rsp::vmadm<0>,
                           {0x7FFF, 0xFFFF, 0xFFFF, 0x8000, 2, 1, 0, 1}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 3, 1, 0, 2});
        c.acc_hi = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
        c.acc_mid = {0x7FFF, 0, 1, 0x8000, 0, 0, 0x1234, 0xFFFF};
        c.acc_lo = {0x8000, 0, 0, 0, 0, 0xFFFF, 0, 0xFFFF};
        c.vd = {0x7FFF, 0xFFFF, 0, 0x8000, 0, 1, 0x1234, 0};
        c.out_acc_hi = Lanes{0, 0xFFFF, 0, 0xFFFF, 0, 0, 0, 0};
        c.out_acc_mid = Lanes{0xFFFE, 0xFFFF, 0, 0, 0, 1, 0x1234, 0};
        c.out_acc_lo = Lanes{1, 1, 1, 0x8000, 6, 0, 0, 1};
        cases.push_back(c);
    }
    {
        VuCase c =
            vu_case("VMUDN: unsigned by signed", rsp::vmudn<0>, {0xFFFF, 0xFFFF, 0x8000, 3, 0, 2, 0x8000, 0x1234},
                    {0xFFFF, 0x7FFF, 0x8000, 0xFFFE, 5, 3, 2, 1});
        c.vd = {1, 0x8001, 0, 0xFFFA, 0, 6, 0, 0x1234};
        c.out_acc_hi = Lanes{0xFFFF, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0};
        c.out_acc_mid = Lanes{0xFFFF, 0x7FFE, 0xC000, 0xFFFF, 0, 0, 1, 0};
        c.out_acc_lo = c.vd;
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMADN clamps on both sides", rsp::vmadn<0>, {1, 1, 1, 1, 0, 0, 0xFFFF, 0xFFFF},
                           {1, 0xFFFF, 5, 0xFFFF, 0, 0, 0x7FFF, 0x8000});
        c.acc_hi = {0, 0xFFFF, 0, 0xFFFF, 1, 0xFFFE, 0, 0};
        c.acc_mid = {0x7FFF, 0x8000, 0x7FFF, 0x8000, 0, 0xFFFF, 0, 0};
        c.acc_lo = {0xFFFF, 0, 0, 0x10, 0x1234, 0x1234, 0, 0};
        c.vd = {0xFFFF, 0, 5, 0xF, 0xFFFF, 0, 0x8001, 0x8000};
        c.out_acc_hi = Lanes{0, 0xFFFF, 0, 0xFFFF, 1, 0xFFFE, 0, 0xFFFF};
        c.out_acc_mid = Lanes{0x8000, 0x7FFF, 0x7FFF, 0x8000, 0, 0xFFFF, 0x7FFE, 0x8000};
        c.out_acc_lo = Lanes{0, 0xFFFF, 5, 0xF, 0x1234, 0x1234, 0x8001, 0x8000};
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VMUDL keeps the high half of the unsigned product", rsp::vmudl<0>,
                           {0xFFFF, 0x8000, 0x1234, 2, 0, 0x7FFF, 0xFFFF, 0xABCD},
                           {0xFFFF, 0x8000, 1, 0x8000, 0xFFFF, 2, 2, 0x1000});
        c.acc_hi = c.acc_mid = c.acc_lo = all(0x5555);
        c.vd = {0xFFFE, 0x4000, 0, 1, 0, 0, 1, 0x0ABC};
        c.out_acc_hi = all(0);
        c.out_acc_mid = all(0);
        c.out_acc_lo = c.vd;
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VADD adds the carry, clamps and clears VCO", rsp::vadd<0>,
                           {1, 1, 0x7FFF, 0x7FFF, 0x8000, 0x8000, 0xFFFF, 0x7FFF},
                           {2, 2, 1, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF});
        c.vco_lo = {0, 1, 0, 1, 0, 1, 1, 1};
        c.vco_hi = all(1);
        c.vd = {3, 4, 0x7FFF, 0x7FFF, 0x8000, 0x8000, 0xFFFF, 0x7FFF};
        c.out_acc_lo = Lanes{3, 4, 0x8000, 0x8000, 0x7FFF, 0x8000, 0xFFFF, 0xFFFF};
        c.out_vco_lo = all(0);
        c.out_vco_hi = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VSUB subtracts the carry, clamps and clears VCO", rsp::vsub<0>,
                           {5, 5, 0x8000, 0x8001, 0x7FFF, 0x7FFF, 0, 0x8000}, {3, 3, 1, 0, 0xFFFF, 0xFFFF, 0, 0x7FFF});
        c.vco_lo = {0, 1, 0, 1, 0, 1, 1, 1};
        c.vd = {2, 1, 0x8000, 0x8000, 0x7FFF, 0x7FFF, 0xFFFF, 0x8000};
        c.out_acc_lo = Lanes{2, 1, 0x7FFF, 0x8000, 0x8000, 0x7FFF, 0xFFFF, 0};
        c.out_vco_lo = all(0);
        c.out_vco_hi = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VADD with the carry at both limits", rsp::vadd<0>,
                           {0x8000, 0x8000, 0x8000, 0x7FFF, 0x7FFF, 0x7FFE, 0xC000, 0x4000},
                           {0x8000, 0xFFFF, 0x0000, 0x0001, 0x0000, 0x0000, 0xC000, 0x4000});
        c.vco_lo = all(1);
        c.vd = {0x8000, 0x8000, 0x8001, 0x7FFF, 0x7FFF, 0x7FFF, 0x8001, 0x7FFF};
        c.out_acc_lo = Lanes{0x0001, 0x8000, 0x8001, 0x8001, 0x8000, 0x7FFF, 0x8001, 0x8001};
        c.out_vco_lo = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VADD without any carry saturates and clears VCO", rsp::vadd<0>,
                           {0x7FFF, 0x8000, 1, 0xFFFF, 0x4000, 0xC000, 0x1234, 0},
                           {1, 0xFFFF, 2, 0xFFFF, 0x4000, 0xC000, 0xEDCC, 0});
        c.vco_hi = all(1);
        c.vd = {0x7FFF, 0x8000, 3, 0xFFFE, 0x7FFF, 0x8000, 0, 0};
        c.out_acc_lo = Lanes{0x8000, 0x7FFF, 3, 0xFFFE, 0x8000, 0x8000, 0, 0};
        c.out_vco_hi = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VSUB with the carry at both limits", rsp::vsub<0>,
                           {0x7FFF, 0x7FFF, 0x7FFF, 0x8000, 0x8000, 0x8001, 0x4000, 0xC000},
                           {0x8000, 0xFFFF, 0x0000, 0x0001, 0x0000, 0x0000, 0xC000, 0x4000});
        c.vco_lo = all(1);
        c.vd = {0x7FFF, 0x7FFF, 0x7FFE, 0x8000, 0x8000, 0x8000, 0x7FFF, 0x8000};
        c.out_acc_lo = Lanes{0xFFFE, 0x7FFF, 0x7FFE, 0x7FFE, 0x7FFF, 0x8000, 0x7FFF, 0x7FFF};
        c.out_vco_lo = all(0);
        cases.push_back(c);
    }
    {
        VuCase c =
            vu_case("VADDC sets the unsigned carry", rsp::vaddc<0>,
                    {1, 0xFFFF, 0x8000, 0xFFFF, 0x7FFF, 0, 0xFFFE, 0x1234}, {2, 1, 0x8000, 0xFFFF, 1, 0, 1, 0xEDCC});
        c.vco_lo = all(1);  // not an input
        c.vco_hi = all(1);
        c.vd = {3, 0, 0, 0xFFFE, 0x8000, 0, 0xFFFF, 0};
        c.out_acc_lo = c.vd;
        c.out_vco_lo = Lanes{0, 1, 1, 1, 0, 0, 0, 1};
        c.out_vco_hi = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VAND", rsp::vand<0>, all(0xF0F0), {0xFFFF, 0, 0x0FF0, 0x1234, 1, 2, 3, 0x8000});
        c.vd = {0xF0F0, 0, 0x00F0, 0x1030, 0, 0, 0, 0x8000};
        c.out_acc_lo = c.vd;
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VXOR", rsp::vxor<0>, all(0xF0F0), {0xFFFF, 0, 0x0FF0, 0x1234, 1, 2, 3, 0x8000});
        c.vd = {0x0F0F, 0xF0F0, 0xFF00, 0xE2C4, 0xF0F1, 0xF0F2, 0xF0F3, 0x70F0};
        c.out_acc_lo = c.vd;
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VGE: signed compare, equality unless both VCO halves", rsp::vge<0>,
                           {5, 3, 4, 4, 4, 4, 0xFFFF, 0x8000}, {3, 5, 4, 4, 4, 4, 1, 0x7FFF});
        c.vco_hi = {0, 0, 0, 1, 1, 0, 0, 0};
        c.vco_lo = {0, 0, 0, 1, 0, 1, 0, 0};
        c.vcc_hi = all(1);
        c.vd = {5, 5, 4, 4, 4, 4, 1, 0x7FFF};
        c.out_acc_lo = c.vd;
        c.out_vcc_lo = Lanes{1, 0, 1, 0, 1, 1, 0, 0};
        c.out_vcc_hi = all(0);
        c.out_vco_hi = all(0);
        c.out_vco_lo = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VCL with carry clear or with both VCO halves", rsp::vcl<0>,
                           {5, 3, 0x8000, 2, 2, 0, 0xFFFF, 0x1234}, {3, 5, 0x7FFF, 3, 3, 0, 2, 0x10});
        c.vco_lo = {0, 0, 0, 1, 1, 1, 1, 1};
        c.vco_hi = {0, 0, 0, 0, 0, 0, 0, 1};
        c.vce = {0, 0, 0, 0, 1, 0, 0, 0};
        c.vcc_hi = {0, 0, 0, 1, 0, 1, 0, 0};
        c.vcc_lo = {0, 1, 0, 1, 0, 0, 1, 1};
        c.vd = {3, 3, 0x7FFF, 2, 0xFFFD, 0, 0xFFFF, 0xFFF0};
        c.out_acc_lo = c.vd;
        c.out_vcc_hi = Lanes{1, 0, 1, 1, 0, 1, 0, 0};
        c.out_vcc_lo = Lanes{0, 1, 0, 0, 1, 1, 0, 1};
        c.out_vco_hi = all(0);
        c.out_vco_lo = all(0);
        c.out_vce = all(0);
        cases.push_back(c);
    }
    {
        VuCase c =
            vu_case("VCL with VCO clear is the unsigned minimum", rsp::vcl<0>,
                    {5, 3, 0x8000, 0xFFFF, 0, 0x7FFF, 0x1234, 0xFFFF}, {3, 5, 0x7FFF, 1, 0, 0x8000, 0x1234, 0xFFFF});
        c.vcc_lo = {1, 0, 1, 0, 1, 0, 1, 0};
        c.vcc_hi = {0, 1, 0, 1, 0, 1, 0, 1};
        c.vce = all(1);
        c.vd = {3, 3, 0x7FFF, 1, 0, 0x7FFF, 0x1234, 0xFFFF};
        c.out_acc_lo = c.vd;
        c.out_vcc_hi = Lanes{1, 0, 1, 1, 1, 0, 1, 1};
        c.out_vce = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VCL with only the not-equal half keeps the old flags", rsp::vcl<0>,
                           {3, 5, 0, 0, 0, 0, 0, 0}, {5, 3, 0, 0, 0, 0, 0, 0});
        c.vco_hi = {1, 1, 0, 0, 0, 0, 0, 0};
        c.vcc_hi = {1, 0, 0, 0, 0, 0, 0, 0};
        c.vcc_lo = {0, 1, 0, 0, 0, 0, 0, 0};
        c.vce = all(1);
        c.vd = {5, 5, 0, 0, 0, 0, 0, 0};
        c.out_acc_lo = c.vd;
        c.out_vcc_hi = Lanes{1, 0, 1, 1, 1, 1, 1, 1};
        c.out_vcc_lo = Lanes{0, 1, 0, 0, 0, 0, 0, 0};
        c.out_vco_hi = all(0);
        c.out_vco_lo = all(0);
        c.out_vce = all(0);
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VCH on equal and opposite signs", rsp::vch<0>, {5, 3, 4, 0xFFFC, 5, 3, 4, 0x8000},
                           {3, 5, 4, 0xFFFA, 0xFFFD, 0xFFFB, 0xFFFB, 0x7FFF});
        c.vcc_hi = c.vcc_lo = c.vco_hi = all(1);
        c.vd = {3, 3, 4, 0xFFFA, 5, 5, 5, 0x8001};
        c.out_acc_lo = c.vd;
        c.out_vco_lo = Lanes{0, 0, 0, 0, 1, 1, 1, 1};
        c.out_vco_hi = Lanes{1, 1, 0, 1, 1, 1, 0, 0};
        c.out_vcc_lo = Lanes{0, 0, 0, 1, 0, 1, 1, 1};
        c.out_vcc_hi = Lanes{1, 0, 1, 1, 1, 1, 1, 0};
        c.out_vce = Lanes{0, 0, 0, 0, 0, 0, 1, 1};
        cases.push_back(c);
    }
    {
        VuCase c = vu_case("VCH at zero sums and -32768", rsp::vch<0>, {5, 0, 0xFFFF, 1, 0x8000, 0x7FFF, 0, 0xFFFF},
                           {0xFFFB, 0, 1, 0x8000, 0x8000, 0, 0x7FFF, 0xFFFF});
        c.vce = all(1);
        c.vd = {5, 0, 0xFFFF, 0x8000, 0x8000, 0, 0, 0xFFFF};
        c.out_acc_lo = c.vd;
        c.out_vco_lo = Lanes{1, 0, 1, 1, 0, 0, 0, 0};
        c.out_vco_hi = Lanes{0, 0, 0, 1, 0, 1, 1, 0};
        c.out_vcc_lo = Lanes{1, 0, 1, 1, 1, 0, 0, 1};
        c.out_vcc_hi = Lanes{1, 1, 0, 1, 1, 1, 0, 1};
        c.out_vce = all(0);
        cases.push_back(c);
    }
    {
        // A clip pair: VCH sets the flags VCL then reads (vs = 3 against T = -5: sign set).
        VuCase c = vu_case("VCL after VCH-style flags", rsp::vcl<0>, all(3), all(0xFFFB));
        c.vco_lo = all(1);
        c.vcc_hi = all(1);
        c.vcc_lo = all(1);
        // nvt = 5, diff = 3 - 5 = 0xFFFE; saturating 3 + 0xFFFB = 0xFFFE: no carry, not zero.
        c.vd = all(3);
        c.out_acc_lo = c.vd;
        c.out_vcc_lo = all(0);
        c.out_vco_lo = all(0);
        cases.push_back(c);
    }
    return cases;
}

// A vector unit holding a case's inputs: vs in register 2, vt in 3.
void load_inputs(RspVectorUnit& vu, const VuCase& c) {
    rsp::reset(vu);
    vu.vr[2] = vec(c.vs);
    vu.vr[3] = vec(c.vt);
    vu.acc_hi = vec(c.acc_hi);
    vu.acc_mid = vec(c.acc_mid);
    vu.acc_lo = vec(c.acc_lo);
    vu.vco_hi = flags(c.vco_hi);
    vu.vco_lo = flags(c.vco_lo);
    vu.vcc_hi = flags(c.vcc_hi);
    vu.vcc_lo = flags(c.vcc_lo);
    vu.vce = flags(c.vce);
}

TEST(RspVectorUnitTest, ArithmeticAccumulatorAndFlags) {
    for (const VuCase& c : vector_cases()) {
        SCOPED_TRACE(c.name);
        RspVectorUnit vu;
        load_inputs(vu, c);
        c.op(vu, 1, 2, 3);
        EXPECT_EQ(lanes_of(vu.vr[1]), c.vd);
        EXPECT_EQ(lanes_of(vu.vr[2]), c.vs);
        EXPECT_EQ(lanes_of(vu.acc_hi), c.out_acc_hi.value_or(c.acc_hi));
        EXPECT_EQ(lanes_of(vu.acc_mid), c.out_acc_mid.value_or(c.acc_mid));
        EXPECT_EQ(lanes_of(vu.acc_lo), c.out_acc_lo.value_or(c.acc_lo));
        EXPECT_EQ(bits_of(vu.vco_hi), c.out_vco_hi.value_or(c.vco_hi));
        EXPECT_EQ(bits_of(vu.vco_lo), c.out_vco_lo.value_or(c.vco_lo));
        EXPECT_EQ(bits_of(vu.vcc_hi), c.out_vcc_hi.value_or(c.vcc_hi));
        EXPECT_EQ(bits_of(vu.vcc_lo), c.out_vcc_lo.value_or(c.vcc_lo));
        EXPECT_EQ(bits_of(vu.vce), c.out_vce.value_or(c.vce));

        // The same with the destination the source (as the microcode often writes).
        RspVectorUnit again;
        load_inputs(again, c);
        c.op(again, 2, 2, 3);
        EXPECT_EQ(lanes_of(again.vr[2]), c.vd);
    }
}

// The selector patterns, element by element.
constexpr std::array<Lanes, 16> kSelections = {{
    {0, 1, 2, 3, 4, 5, 6, 7},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {0, 0, 2, 2, 4, 4, 6, 6},
    {1, 1, 3, 3, 5, 5, 7, 7},
    {0, 0, 0, 0, 4, 4, 4, 4},
    {1, 1, 1, 1, 5, 5, 5, 5},
    {2, 2, 2, 2, 6, 6, 6, 6},
    {3, 3, 3, 3, 7, 7, 7, 7},
    all(0),
    all(1),
    all(2),
    all(3),
    all(4),
    all(5),
    all(6),
    all(7),
}};

template <size_t... E>
void check_selectors(std::index_sequence<E...>) {
    const __m128i source = vec({0xA000, 0xA101, 0xA202, 0xA303, 0xA404, 0xA505, 0xA606, 0xA707});
    auto check = [&](unsigned e, __m128i fixed) {
        SCOPED_TRACE(e);
        Lanes expected{};
        for (int i = 0; i < 8; ++i) expected[i] = static_cast<uint16_t>(0xA000 + 0x101 * kSelections[e][i]);
        EXPECT_EQ(lanes_of(fixed), expected);
        EXPECT_EQ(lanes_of(rsp::select(source, e)), expected);
    };
    (check(E, rsp::select<E>(source)), ...);
}

TEST(RspVectorUnitTest, ElementSelectors) {
    check_selectors(std::make_index_sequence<16>());
    // A selector reaches the multiply: VMUDH with e = 14 multiplies every lane by element 6.
    RspVectorUnit vu;
    rsp::reset(vu);
    vu.vr[2] = vec({1, 2, 3, 4, 5, 6, 7, 8});
    vu.vr[3] = vec({0, 0, 0, 0, 0, 0, 10, 0});
    rsp::vmudh<14>(vu, 1, 2, 3);
    EXPECT_EQ(lanes_of(vu.vr[1]), (Lanes{10, 20, 30, 40, 50, 60, 70, 80}));
}

// The result-only forms the microcode uses where the accumulator is replaced next give
// VMULF's, and VMULF then VMACF's, results: every pairing of the values at the edges of
// the products (the overflowing -32768 squared, the rounding bit, the 32-bit wrap of
// two such products) in lanes of their own, and pseudo-random lanes.
TEST(RspVectorUnitTest, ResultOnlyMultipliesMatchTheInstructions) {
    const std::array<uint16_t, 12> edges{0x8000, 0x8001, 0xC000, 0xFFFF, 0, 1, 0x4000, 0x7FFF, 0xBFFF, 0x7FFE, 2, 0x3FFF};
    std::array<Lanes, 4> v{};
    uint32_t random = 12345;
    auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return static_cast<uint16_t>(random >> 8);
    };
    for (size_t round = 0; round < edges.size() * edges.size() * edges.size() * 3 + 500; ++round) {
        for (size_t r = 0; r < 4; ++r) {
            for (size_t lane = 0; lane < 8; ++lane) {
                const size_t pick = (round * 8 + lane) / (r == 0 ? 1 : r == 1 ? 12 : r == 2 ? 144 : 1728);
                v[r][lane] = round < 5184 ? edges[pick % edges.size()] : next();
            }
        }
        RspVectorUnit vu{};
        for (unsigned r = 0; r < 4; ++r) vu.vr[1 + r] = vec(v[r]);
        rsp::vmulf<0>(vu, 5, 1, 2);
        ASSERT_EQ(lanes_of(rsp::mulf_result(vu.vr[1], vu.vr[2])), lanes_of(vu.vr[5])) << round;
        rsp::vmacf<0>(vu, 6, 3, 4);
        ASSERT_EQ(lanes_of(rsp::mulf_macf_result(vu.vr[1], vu.vr[2], vu.vr[3], vu.vr[4])), lanes_of(vu.vr[6])) << round;
    }
}

TEST(RspVectorUnitTest, AccumulatorSliceRead) {
    RspVectorUnit vu;
    rsp::reset(vu);
    vu.acc_hi = vec(all(1));
    vu.acc_mid = vec(all(2));
    vu.acc_lo = vec(all(3));
    rsp::vsar<8>(vu, 4);
    rsp::vsar<9>(vu, 5);
    rsp::vsar<10>(vu, 6);
    EXPECT_EQ(lanes_of(vu.vr[4]), all(1));
    EXPECT_EQ(lanes_of(vu.vr[5]), all(2));
    EXPECT_EQ(lanes_of(vu.vr[6]), all(3));
}

// ---- DMEM access ---------------------------------------------------------------------------

class RspDmemTest : public testing::Test {
protected:
    static uint8_t pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + 1); }
    void SetUp() override {
        for (uint32_t a = 0; a < kRspDmemSize; ++a) rsp::dmem_byte(a) = pattern(a);
        rsp::reset(vu);
        for (unsigned b = 0; b < 16; ++b) rsp::reg_byte(vu.vr[5], b) = static_cast<uint8_t>(0xE0 + b);
    }
    std::array<uint8_t, 16> reg_bytes(unsigned r) {
        std::array<uint8_t, 16> out{};
        for (unsigned b = 0; b < 16; ++b) out[b] = rsp::reg_byte(vu.vr[r], b);
        return out;
    }
    // Register 5's bytes after loading `count` bytes from DMEM `from` into bytes `first`.. .
    std::array<uint8_t, 16> loaded(unsigned first, uint32_t from, unsigned count) {
        std::array<uint8_t, 16> out{};
        for (unsigned b = 0; b < 16; ++b) out[b] = static_cast<uint8_t>(0xE0 + b);
        for (unsigned k = 0; k < count; ++k) out[first + k] = pattern((from + k) & 0xFFF);
        return out;
    }
    RspVectorUnit vu;
};

TEST_F(RspDmemTest, ScalarAccessIsBigEndianAndWraps) {
    rsp::sw(0x100, 0, 0x11223344);
    EXPECT_EQ(rsp::dmem_byte(0x100), 0x11);
    EXPECT_EQ(rsp::dmem_byte(0x103), 0x44);
    uint32_t native;
    std::memcpy(&native, rsp_dmem + 0x100, 4);
    EXPECT_EQ(native, 0x11223344u);  // an aligned word is a native host word
    EXPECT_EQ(rsp::lw(0xFF, 1), 0x11223344u);
    EXPECT_EQ(rsp::lh(0x100, 2), 0x3344u);
    rsp::sh(0x100, 0, 0x89AB);
    EXPECT_EQ(rsp::lh(0x100, 0), 0xFFFF89ABu);
    EXPECT_EQ(rsp::lhu(0x100, 0), 0x89ABu);
    EXPECT_EQ(rsp::lbu(0x100, 1), 0xABu);
    rsp::sb(0x100, 3, 0x1FF);
    EXPECT_EQ(rsp::lw(0x100, 0), 0x89AB33FFu);
    // Past the end the access continues at 0, byte by byte.
    rsp::sw(0xFFE, 0, 0xA1B2C3D4);
    EXPECT_EQ(rsp::dmem_byte(0xFFF), 0xB2);
    EXPECT_EQ(rsp::dmem_byte(0x000), 0xC3);
    EXPECT_EQ(rsp::lw(0x1FFE, 0), 0xA1B2C3D4u);
    EXPECT_EQ(rsp::lhu(0xFFF, 0), 0xB2C3u);
}

TEST_F(RspDmemTest, VectorLoadsAtAlignedUnalignedAndWrappingAddresses) {
    struct LoadCase {
        const char* name;
        void (*load)(RspVectorUnit&, unsigned, uint32_t, int32_t);
        uint32_t base;
        int32_t offset;
        unsigned first;  // first register byte written
        uint32_t from;   // first DMEM byte read
        unsigned count;
    };
    const LoadCase cases[] = {
        {"LDV e0 aligned", rsp::ldv<0>, 0x100, 2, 0, 0x110, 8},
        {"LDV e8 aligned", rsp::ldv<8>, 0x100, -1, 8, 0xF8, 8},
        {"LDV e0 unaligned", rsp::ldv<0>, 0x103, 0, 0, 0x103, 8},
        {"LDV e8 wrapping", rsp::ldv<8>, 0xFFC, 0, 8, 0xFFC, 8},
        {"LQV aligned", rsp::lqv<0>, 0x200, 1, 0, 0x210, 16},
        {"LDV e0 odd", rsp::ldv<0>, 0x2F5, 0, 0, 0x2F5, 8},
        {"LDV e8 ending at the last byte", rsp::ldv<8>, 0xFF8, 0, 8, 0xFF8, 8},
        {"LDV e0 near the end", rsp::ldv<0>, 0xFF3, 0, 0, 0xFF3, 8},
        {"LQV ending in 0xA", rsp::lqv<0>, 0x20A, 0, 0, 0x20A, 6},
        {"LQV ending in 0x1", rsp::lqv<0>, 0x201, 0, 0, 0x201, 15},
        {"LQV ending in 0xF", rsp::lqv<0>, 0xFFF, 0, 0, 0xFFF, 1},
        {"LRV ending in 0xA", rsp::lrv<0>, 0x20A, 0, 6, 0x200, 10},
        {"LRV ending in 0x1", rsp::lrv<0>, 0x301, 0, 15, 0x300, 1},
        {"LRV ending in 0xF", rsp::lrv<0>, 0xFFF, 0, 1, 0xFF0, 15},
        {"LRV aligned loads nothing", rsp::lrv<0>, 0x210, 0, 0, 0, 0},
        {"LSV e14", rsp::lsv<14>, 0x300, 3, 14, 0x306, 2},
        {"LSV e14 wrapping", rsp::lsv<14>, 0xFFF, 0, 14, 0xFFF, 2},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.load(vu, 5, c.base, c.offset);
        EXPECT_EQ(reg_bytes(5), loaded(c.first, c.from, c.count));
    }
}

TEST_F(RspDmemTest, LoadedWordsBecomeElements) {
    rsp::sw(0x40, 0, 0x00010002);
    rsp::sw(0x44, 0, 0x00030004);
    rsp::sw(0x48, 0, 0x00050006);
    rsp::sw(0x4C, 0, 0x00070008);
    rsp::lqv<0>(vu, 7, 0x40, 0);
    EXPECT_EQ(lanes_of(vu.vr[7]), (Lanes{1, 2, 3, 4, 5, 6, 7, 8}));
    rsp::ldv<8>(vu, 7, 0x40, 0);
    EXPECT_EQ(lanes_of(vu.vr[7]), (Lanes{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(rsp::mfc2<2>(vu, 7), 2u);
    rsp::mtc2<0>(vu, 7, 0x1234FFFE);
    EXPECT_EQ(rsp::mfc2<0>(vu, 7), 0xFFFFFFFEu);  // sign-extended
    EXPECT_EQ(rsp::mfc2<8>(vu, 7), 1u);
}

TEST_F(RspDmemTest, VectorStoresAtAlignedUnalignedAndWrappingAddresses) {
    struct StoreCase {
        const char* name;
        void (*store)(RspVectorUnit&, unsigned, uint32_t, int32_t);
        uint32_t base;
        int32_t offset;
        unsigned first;  // first register byte stored
        uint32_t to;     // first DMEM byte written
        unsigned count;
    };
    const StoreCase cases[] = {
        {"SDV e0 aligned", rsp::sdv<0>, 0x100, 1, 0, 0x108, 8},
        {"SDV e8 aligned", rsp::sdv<8>, 0x100, 0, 8, 0x100, 8},
        {"SDV e0 unaligned", rsp::sdv<0>, 0x105, 0, 0, 0x105, 8},
        {"SDV e8 wrapping", rsp::sdv<8>, 0xFFD, 0, 8, 0xFFD, 8},
        {"SQV aligned", rsp::sqv<0>, 0x200, -1, 0, 0x1F0, 16},
        {"SQV ending in 0xA", rsp::sqv<0>, 0x20A, 0, 0, 0x20A, 6},
        {"SSV e0", rsp::ssv<0>, 0x300, 2, 0, 0x304, 2},
        {"SSV e0 wrapping", rsp::ssv<0>, 0xFFF, 0, 0, 0xFFF, 2},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.store(vu, 5, c.base, c.offset);
        for (uint32_t a = 0; a < kRspDmemSize; ++a) {
            const uint32_t k = (a - c.to) & 0xFFF;
            const uint8_t expected = k < c.count ? static_cast<uint8_t>(0xE0 + c.first + k) : pattern(a);
            ASSERT_EQ(rsp::dmem_byte(a), expected) << "DMEM " << a;
        }
    }
}

}  // namespace
}  // namespace qv
