#include "core/bind/resource_loader_bind.h"

_ResourceLoader *_ResourceLoader::singleton = nullptr;

void _ResourceLoader::_bind_methods() {
}

_ResourceLoader::_ResourceLoader() {
	if (!singleton) {
		singleton = this;
	}
}

_ResourceLoader::~_ResourceLoader() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
