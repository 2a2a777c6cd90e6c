#include "core/guest/guest_registry.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/events/fatal_event.h"

namespace qv {
namespace {

std::mutex fakes_mutex;

// The fakes alive for one function, oldest first, and what its slot held
// before the first of them.
struct FakeStack {
    GuestFunction* unfaked = nullptr;
    std::vector<std::pair<const GuestFake*, GuestFake::Body>> fakes;
};

std::vector<FakeStack>& fake_stacks() {
    static std::vector<FakeStack> stacks(guest_registry().size());
    return stacks;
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
    FakeStack& stack = fake_stacks()[index_of(entry_)];
    if (stack.fakes.empty()) stack.unfaked = entry_->slot->exchange(entry_->fake_trampoline);
    stack.fakes.emplace_back(this, std::move(body));
}

GuestFake::~GuestFake() {
    std::lock_guard lock(fakes_mutex);
    FakeStack& stack = fake_stacks()[index_of(entry_)];
    std::erase_if(stack.fakes, [this](const auto& fake) { return fake.first == this; });
    if (stack.fakes.empty()) entry_->slot->store(stack.unfaked);
}

void GuestFake::call_real(uint8_t* rdram, GuestCpuContext* ctx) const { entry_->real(rdram, ctx); }

namespace detail {

void call_guest_fake(size_t index, uint8_t* rdram, GuestCpuContext* ctx) {
    GuestFake::Body body;
    {
        std::lock_guard lock(fakes_mutex);
        const FakeStack& stack = fake_stacks()[index];
        if (!stack.fakes.empty()) body = stack.fakes.back().second;
    }
    if (!body) fatal_event("guest_fake_missing", guest_registry()[index].address);
    body(rdram, ctx);
}

}  // namespace detail
}  // namespace qv
