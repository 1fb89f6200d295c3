#include "core/bind/json_bind.h"

_JSON *_JSON::singleton = nullptr;

void _JSON::_bind_methods() {
}

_JSON::_JSON() {
	if (!singleton) {
		singleton = this;
	}
}

_JSON::~_JSON() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
