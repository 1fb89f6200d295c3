#include "core/connection_loss.h"

#include "core/string_name.h"

const StringName *ConnectionLoss::watched_method = nullptr;
void (*ConnectionLoss::listener)(ObjectID p_target) = nullptr;

void ConnectionLoss::listen(const StringName *p_method, void (*p_listener)(ObjectID p_target)) {
	watched_method = p_method;
	listener = p_listener;
}

void ConnectionLoss::stop_listening() {
	watched_method = nullptr;
	listener = nullptr;
}

bool ConnectionLoss::is_watched(const StringName &p_method) {
	return watched_method && *watched_method == p_method;
}

void ConnectionLoss::tell(ObjectID p_target) {
	if (listener) {
		listener(p_target);
	}
}
