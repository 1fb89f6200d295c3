#include "core/bind/resource_saver_bind.h"

_ResourceSaver *_ResourceSaver::singleton = nullptr;

void _ResourceSaver::_bind_methods() {
}

_ResourceSaver::_ResourceSaver() {
	if (!singleton) {
		singleton = this;
	}
}

_ResourceSaver::~_ResourceSaver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
