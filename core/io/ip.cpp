#include "core/io/ip.h"

IP *IP::singleton = nullptr;
IP *(*IP::_create)() = nullptr;

IP *IP::get_singleton() {
	return singleton;
}

IP *IP::create() {
	FAIL_IF_V(singleton, NULL);
	FAIL_IF_V(!_create, NULL);
	return _create();
}

IP_Address IP::resolve_hostname(const String &p_hostname, Type p_type) {
	return IP_Address();
}

void IP::_bind_methods() {
}

IP::IP() {
	singleton = this;
}

IP::~IP() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
