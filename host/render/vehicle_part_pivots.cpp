#include "host/render/vehicle_part_pivots.h"

#include <cmath>
#include <mutex>

#include "core/guest/guest_memory.h"

namespace qv {

namespace {

// Guest addresses the parser reads are physical; everything it reads lies in
// the console's memory. Bounds are tested in 64 bits so that no sum wraps.
constexpr uint64_t kPivotMemoryEnd = kConsoleRamSize;
constexpr uint32_t kPivotAddressMask = 0x7FFFFFFF;
constexpr uint32_t kPivotTableEntries = 32;
constexpr uint32_t kPivotTableEntryBytes = 24;
constexpr uint32_t kPivotMatrixBytes = 64;
constexpr float kPivotMinimumDeterminant = 0.000001f;

VehiclePartPivotsFake installed_fake = nullptr;
std::mutex registry_mutex;
VehiclePartPivotRegistry registry;

bool pivot_within_memory(uint64_t address, uint64_t bytes) { return address + bytes <= kPivotMemoryEnd; }

uint32_t pivot_word(const uint8_t* rdram, uint32_t physical) { return read_u32(rdram, kGuestBase + physical); }
uint8_t pivot_byte(const uint8_t* rdram, uint32_t physical) { return read_u8(rdram, kGuestBase + physical); }

struct PivotVector {
    float x, y, z;
};

float pivot_dot(const PivotVector& a, const PivotVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
PivotVector pivot_cross(const PivotVector& a, const PivotVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The rest transform's element (row, column) in s15.16.
float pivot_element(const uint8_t* rdram, uint32_t transform, uint32_t row, uint32_t column) {
    return static_cast<float>(static_cast<int32_t>(pivot_word(rdram, transform + 16 * row + 4 * column))) / 65536.0f;
}

// The point the rest transform at this address carries to the origin: -t M^-1.
bool pivot_of_transform(const uint8_t* rdram, uint32_t transform, VehiclePartPivot& pivot) {
    PivotVector rows[4];
    for (uint32_t r = 0; r < 4; ++r) {
        rows[r] = {pivot_element(rdram, transform, r, 0), pivot_element(rdram, transform, r, 1),
                   pivot_element(rdram, transform, r, 2)};
    }
    const PivotVector& t = rows[3];
    const float det = pivot_dot(rows[0], pivot_cross(rows[1], rows[2]));
    if (!std::isfinite(det) || std::fabs(det) < kPivotMinimumDeterminant) return false;
    pivot.x = -pivot_dot(t, pivot_cross(rows[1], rows[2])) / det;
    pivot.y = -pivot_dot(t, pivot_cross(rows[2], rows[0])) / det;
    pivot.z = -pivot_dot(t, pivot_cross(rows[0], rows[1])) / det;
    return std::isfinite(pivot.x) && std::isfinite(pivot.y) && std::isfinite(pivot.z);
}

void parse_part_descriptor(const uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t descriptor,
                           VehiclePartPivotMap& pivots) {
    if (!pivot_within_memory(descriptor, 2)) return;
    const uint32_t n = pivot_byte(rdram, descriptor);
    if (n == 0 || !pivot_within_memory(uint64_t{descriptor} + n, 2)) return;
    const uint32_t count = pivot_byte(rdram, descriptor + n + 1);
    const uint32_t start = (descriptor + n + 5) & ~3u;
    const uint64_t stride = uint64_t{n} * 20 + 8;
    if (count == 0 || uint64_t{count} * stride + start > kPivotMemoryEnd) return;
    for (uint32_t j = 0; j < count; ++j) {
        const auto record = static_cast<uint32_t>(start + j * stride);
        const uint32_t matrix_offset = pivot_word(rdram, record);
        const uint32_t transform_offset = pivot_word(rdram, record + 4);
        if ((matrix_offset & 3) != 0 || (transform_offset & 3) != 0) continue;
        if (!pivot_within_memory(uint64_t{matrix_base} + matrix_offset, kPivotMatrixBytes) ||
            !pivot_within_memory(uint64_t{model_base} + transform_offset, kPivotMatrixBytes)) {
            continue;
        }
        VehiclePartPivot pivot;
        if (pivot_of_transform(rdram, model_base + transform_offset, pivot)) pivots[matrix_offset] = pivot;
    }
}

}  // namespace

void set_vehicle_part_pivots_fake(VehiclePartPivotsFake fake) { installed_fake = fake; }

void clear_vehicle_part_pivots() {
    std::lock_guard lock(registry_mutex);
    registry.clear();
}

VehiclePartPivotMap parse_vehicle_part_pivots(const uint8_t* rdram, uint32_t model_base, uint32_t matrix_base,
                                              uint32_t part_table) {
    VehiclePartPivotMap pivots;
    model_base &= kPivotAddressMask;
    matrix_base &= kPivotAddressMask;
    part_table &= kPivotAddressMask;
    if (!pivot_within_memory(model_base, kPivotMatrixBytes) || !pivot_within_memory(matrix_base, kPivotMatrixBytes) ||
        !pivot_within_memory(part_table, kPivotTableEntries * kPivotTableEntryBytes)) {
        return pivots;
    }
    for (uint32_t e = 0; e < kPivotTableEntries; ++e) {
        const uint32_t entry = part_table + e * kPivotTableEntryBytes;
        if (pivot_byte(rdram, entry + 16) == 0) continue;
        const uint32_t descriptor = pivot_word(rdram, entry) & kPivotAddressMask;
        parse_part_descriptor(rdram, model_base, matrix_base, descriptor, pivots);
    }
    return pivots;
}

void register_vehicle_part_pivots(uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t part_table) {
    if (installed_fake != nullptr) {
        installed_fake(rdram, model_base, matrix_base, part_table);
        return;
    }
    model_base &= kPivotAddressMask;
    matrix_base &= kPivotAddressMask;
    if (part_table == 0) {
        std::lock_guard lock(registry_mutex);
        registry.erase(matrix_base);
        return;
    }
    const VehiclePartPivotMap pivots = parse_vehicle_part_pivots(rdram, model_base, matrix_base, part_table);
    std::lock_guard lock(registry_mutex);
    for (uint32_t key : {model_base, matrix_base}) {
        VehiclePartPivotMap& entry = registry[key];
        for (const auto& [offset, pivot] : pivots) entry[offset] = pivot;
    }
}

VehiclePartPivotRegistry snapshot_vehicle_part_pivots() {
    std::lock_guard lock(registry_mutex);
    return registry;
}

}  // namespace qv
