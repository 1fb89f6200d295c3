#pragma once

#include <cstdint>

// The 32-byte key that encrypted compiled scripts (.tue) are read with. It
// comes from the build (TANDU_SCRIPT_ENCRYPTION_KEY) and is filled in by the
// module's register step.
extern uint8_t script_encryption_key[32];

void script_encryption_key_setup();
