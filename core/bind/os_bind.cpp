#include "core/bind/os_bind.h"

_OS *_OS::singleton = nullptr;

void _OS::_bind_methods() {
}

_OS::_OS() {
	if (!singleton) {
		singleton = this;
	}
}

_OS::~_OS() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
