#include "host/pak/game_save_note.h"

#include <mutex>

#include "core/guest/guest_memory.h"

namespace qv {
namespace {

std::mutex constants_mutex;
std::array<uint8_t, 16> game_name{};  // guarded by constants_mutex

}  // namespace

std::array<uint8_t, 16> pak_game_name_from_guest(const uint8_t* rdram) {
    std::array<uint8_t, kPakCharTableBytes> table{};
    for (uint32_t j = 0; j < kPakCharTableBytes; ++j) {
        table[j] = read_u8(rdram, kPakCharTableAddress + j);
    }
    std::array<uint8_t, 16> name{};
    for (uint32_t k = 0; k < name.size(); ++k) {
        const uint8_t character = read_u8(rdram, kPakGameNameAddress + k);
        if (character == table[0]) break;  // code 0 ends the name
        uint8_t code = 15;
        for (uint32_t j = 1; j < kPakCharTableBytes; ++j) {
            if (table[j] == character) {
                code = static_cast<uint8_t>(j);
                break;
            }
        }
        name[k] = code;
    }
    return name;
}

void set_game_save_name(const std::array<uint8_t, 16>& name) {
    std::lock_guard lock(constants_mutex);
    game_name = name;
}

PakNoteId game_save_note_id() {
    PakNoteId id;
    id.company_code = kGameSaveCompanyCode;
    id.game_code = kGameSaveGameCode;
    {
        std::lock_guard lock(constants_mutex);
        id.game_name = game_name;
    }
    id.ext_name = {0x11, 0, 0, 0};
    return id;
}

bool is_game_save_note(const PakNote& note) {
    const PakNoteId id = game_save_note_id();
    return note.data.size() == static_cast<size_t>(kGameSaveNoteBytes) && note.company_code == id.company_code &&
           note.game_code == id.game_code && note.game_name == id.game_name && note.ext_name[1] == 0 &&
           note.ext_name[2] == 0 && note.ext_name[3] == 0 && note.ext_name[0] >= 0x11 && note.ext_name[0] <= 0x14;
}

}  // namespace qv
