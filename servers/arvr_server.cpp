#include "servers/arvr_server.h"

#include "core/os/os.h"

ARVRServer *ARVRServer::singleton = nullptr;

ARVRServer *ARVRServer::get_singleton() {
	return singleton;
}

void ARVRServer::_process() {
	if (primary_interface.is_valid()) {
		primary_interface->process();
	}
}

void ARVRServer::_mark_commit() {
	last_commit_usec = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	commit_count++;
}

ARVRServer::ARVRServer() {
	singleton = this;
}

ARVRServer::~ARVRServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
