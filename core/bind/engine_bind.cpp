#include "core/bind/engine_bind.h"

_Engine *_Engine::singleton = nullptr;

void _Engine::_bind_methods() {
}

_Engine::_Engine() {
	if (!singleton) {
		singleton = this;
	}
}

_Engine::~_Engine() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
