#include "core/os/input.h"

Input *Input::singleton = nullptr;

Input::Input() {
	singleton = this;
}

Input::~Input() {
	// A destroyed input must not stay reachable as the singleton.
	if (singleton == this) {
		singleton = nullptr;
	}
}
