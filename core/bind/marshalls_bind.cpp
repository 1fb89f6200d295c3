#include "core/bind/marshalls_bind.h"

_Marshalls *_Marshalls::singleton = nullptr;

void _Marshalls::_bind_methods() {
}

_Marshalls::_Marshalls() {
	if (!singleton) {
		singleton = this;
	}
}

_Marshalls::~_Marshalls() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
