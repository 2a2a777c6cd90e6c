// Guest functions whose body does nothing share one host function.
#include "core/guest/guest_toolkit.h"

QV_GUEST_FUNCTION(0x801EE390, guest_empty_function) {}
QV_GUEST_ALIAS(0x802D4EA0, guest_empty_function);
QV_GUEST_ALIAS(0x802D6710, guest_empty_function);
QV_GUEST_ALIAS(0x802D6740, guest_empty_function);
QV_GUEST_ALIAS(0x802D7660, guest_empty_function);
QV_GUEST_ALIAS(0x802D794C, guest_empty_function);
QV_GUEST_ALIAS(0x802D8360, guest_empty_function);
QV_GUEST_ALIAS(0x802D8368, guest_empty_function);
QV_GUEST_ALIAS(0x802D845C, guest_empty_function);
QV_GUEST_ALIAS(0x802D8654, guest_empty_function);
QV_GUEST_ALIAS(0x802D9054, guest_empty_function);
QV_GUEST_ALIAS(0x802D9C20, guest_empty_function);
QV_GUEST_ALIAS(0x802D9D60, guest_empty_function);
QV_GUEST_ALIAS(0x802DA610, guest_empty_function);
QV_GUEST_ALIAS(0x802DAE1C, guest_empty_function);
QV_GUEST_ALIAS(0x802DB730, guest_empty_function);
QV_GUEST_ALIAS(0x802DC330, guest_empty_function);
QV_GUEST_ALIAS(0x802DC350, guest_empty_function);
QV_GUEST_ALIAS(0x802DDFF8, guest_empty_function);
QV_GUEST_ALIAS(0x802DEE84, guest_empty_function);
QV_GUEST_ALIAS(0x802E1944, guest_empty_function);
QV_GUEST_ALIAS(0x802E3FD0, guest_empty_function);
