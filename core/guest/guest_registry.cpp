#include "core/guest/guest_registry.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/events/fatal_event.h"

namespace qv {
namespace {

std::mutex fakes_mutex;

std::vector<GuestFake::Body>& fake_bodies() {
    static std::vector<GuestFake::Body> bodies(guest_registry().size());
    return bodies;
}

size_t index_of(const GuestRegistryEntry* entry) { return static_cast<size_t>(entry - guest_registry().data()); }

}  // namespace

const GuestRegistryEntry* find_guest_entry(std::string_view name) {
    for (const GuestRegistryEntry& entry : guest_registry()) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

GuestFake::GuestFake(std::string_view name, Body body) : entry_(find_guest_entry(name)) {
    if (entry_ == nullptr) throw std::invalid_argument("no guest function named " + std::string(name));
    std::lock_guard lock(fakes_mutex);
    auto& slot_body = fake_bodies()[index_of(entry_)];
    previous_body_ = std::move(slot_body);
    slot_body = std::move(body);
    previous_slot_ = entry_->slot->exchange(entry_->fake_trampoline);
}

GuestFake::~GuestFake() {
    std::lock_guard lock(fakes_mutex);
    fake_bodies()[index_of(entry_)] = std::move(previous_body_);
    entry_->slot->store(previous_slot_);
}

void GuestFake::call_real(uint8_t* rdram, GuestCpuContext* ctx) const { entry_->real(rdram, ctx); }

namespace detail {

void call_guest_fake(size_t index, uint8_t* rdram, GuestCpuContext* ctx) {
    GuestFake::Body body;
    {
        std::lock_guard lock(fakes_mutex);
        body = fake_bodies()[index];
    }
    if (!body) fatal_event("guest_fake_missing", guest_registry()[index].address);
    body(rdram, ctx);
}

}  // namespace detail
}  // namespace qv
