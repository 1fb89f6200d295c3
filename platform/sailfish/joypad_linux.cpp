#include "platform/sailfish/joypad_linux.h"

void JoypadLinux::process_joypads() {
}

JoypadLinux::JoypadLinux(InputDefault *p_input) :
		input(p_input) {
}

JoypadLinux::~JoypadLinux() {
}
