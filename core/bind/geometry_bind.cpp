#include "core/bind/geometry_bind.h"

_Geometry *_Geometry::singleton = nullptr;

void _Geometry::_bind_methods() {
}

_Geometry::_Geometry() {
	if (!singleton) {
		singleton = this;
	}
}

_Geometry::~_Geometry() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
