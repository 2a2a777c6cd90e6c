// The cartridge EEPROM: a 512-byte image in host memory, filled from
// "eeprom.bin" at start-up and written back to it after every guest write.
// The guest library's EEPROM routines are bridges over it.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"
#include "host/persistence/eeprom_file.h"

namespace qv {

// Start-up: the image from data directory / "eeprom.bin". An unusable pair
// prints "Save: %s\n" and ends with the fatal event "save_load".
void load_eeprom_image();

// The body of the read and write bridges: a1 block, a2 guest buffer and, for
// the long forms, a3 byte count. Outside the image or guest memory: the fatal
// event "eeprom_bounds". A write rewrites "eeprom.bin" before returning.
void eeprom_transfer(uint8_t* rdram, GuestCpuContext* ctx, bool write, bool long_form);

// A copy of the image, taken under its lock.
EepromImage eeprom_image_snapshot();

}  // namespace qv
