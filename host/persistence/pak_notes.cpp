#include "host/persistence/pak_notes.h"

#include <algorithm>

namespace qv {
namespace {

// The note a read or write may touch, or nullptr when an argument is invalid.
const PakNote* transfer_note(const PakNoteSlots& slots, int32_t note_number, int32_t offset, size_t length) {
    const PakNote* note = get_pak_note(slots, note_number);
    if (note == nullptr || offset < 0 || offset % 32 != 0 || length == 0 || length % 32 != 0) {
        return nullptr;
    }
    size_t size = note->data.size();
    if (length > size || static_cast<size_t>(offset) > size - length) {
        return nullptr;
    }
    return note;
}

}  // namespace

const PakNote* get_pak_note(const PakNoteSlots& slots, int32_t note_number) {
    if (note_number < 0 || note_number >= kPakSlotCount || !slots[static_cast<size_t>(note_number)]) {
        return nullptr;
    }
    return &*slots[static_cast<size_t>(note_number)];
}

int32_t pak_free_bytes(const PakNoteSlots& slots) {
    int32_t used = 0;
    for (const auto& slot : slots) {
        if (slot) {
            used += static_cast<int32_t>(slot->data.size());
        }
    }
    return kPakCapacity - used;
}

int32_t find_pak_note(const PakNoteSlots& slots, const PakNoteId& id, int32_t& note_number) {
    note_number = -1;
    for (int32_t i = 0; i < kPakSlotCount; ++i) {
        const auto& slot = slots[static_cast<size_t>(i)];
        if (slot && static_cast<const PakNoteId&>(*slot) == id) {
            note_number = i;
            return kPakDone;
        }
    }
    return kPakInvalid;
}

int32_t allocate_pak_note(PakNoteSlots& slots, const PakNoteId& id, int32_t size, int32_t& note_number) {
    note_number = -1;
    if (id.company_code == 0 || id.game_code == 0 || size <= 0) {
        return kPakInvalid;
    }
    int32_t existing = -1;
    if (find_pak_note(slots, id, existing) == kPakDone) {
        return kPakNoteExists;
    }
    if (size > kPakCapacity) {
        return kPakNoSpace;
    }
    int32_t rounded = (size + kPakPageBytes - 1) / kPakPageBytes * kPakPageBytes;
    if (rounded > pak_free_bytes(slots)) {
        return kPakNoSpace;
    }
    auto empty = std::find_if(slots.begin(), slots.end(), [](const auto& slot) { return !slot; });
    if (empty == slots.end()) {
        return kPakNoSlot;
    }
    PakNote note;
    static_cast<PakNoteId&>(note) = id;
    note.data.assign(static_cast<size_t>(rounded), 0);
    *empty = std::move(note);
    note_number = static_cast<int32_t>(empty - slots.begin());
    return kPakDone;
}

int32_t read_pak_note(const PakNoteSlots& slots, int32_t note_number, int32_t offset, std::span<uint8_t> destination) {
    const PakNote* note = transfer_note(slots, note_number, offset, destination.size());
    if (note == nullptr) {
        return kPakInvalid;
    }
    if (!note->written) {
        return kPakNeverWritten;
    }
    auto from = note->data.begin() + offset;
    std::copy(from, from + static_cast<std::ptrdiff_t>(destination.size()), destination.begin());
    return kPakDone;
}

int32_t write_pak_note(PakNoteSlots& slots, int32_t note_number, int32_t offset, std::span<const uint8_t> source) {
    if (transfer_note(slots, note_number, offset, source.size()) == nullptr) {
        return kPakInvalid;
    }
    PakNote& note = *slots[static_cast<size_t>(note_number)];
    std::copy(source.begin(), source.end(), note.data.begin() + offset);
    note.written = true;
    return kPakDone;
}

int32_t delete_pak_note(PakNoteSlots& slots, const PakNoteId& id) {
    int32_t note_number = -1;
    if (find_pak_note(slots, id, note_number) != kPakDone) {
        return kPakInvalid;
    }
    slots[static_cast<size_t>(note_number)].reset();
    return kPakDone;
}

}  // namespace qv
