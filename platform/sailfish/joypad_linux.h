#pragma once

class InputDefault;

// The Linux joypad driver over the input state. So far it finds no devices:
// the device monitor, the event reading and force feedback join with the
// input system, which also owns this file.
class JoypadLinux {
	InputDefault *input;

public:
	// Reads the pending events of every open joypad, without blocking.
	void process_joypads();

	JoypadLinux(InputDefault *p_input);
	~JoypadLinux();
};
