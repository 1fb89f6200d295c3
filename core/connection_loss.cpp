/*
 * Keeps a fixed table of method names with their listeners, and beside it a list of the distinct
 * names, rebuilt on each change. Callers can ask is_watched cheaply, then have tell call the
 * matching listeners in registration order. All state is static and unlocked.
 */
#include "core/connection_loss.h"

#include "core/error_macros.h"
#include "core/list.h"
#include "core/object.h"
#include "core/string_name.h"

const StringName *ConnectionLoss::watched_methods[MAX_LISTENERS] = {};
int ConnectionLoss::watched_count = 0;
ConnectionLoss::Entry ConnectionLoss::entries[MAX_LISTENERS];
int ConnectionLoss::entry_count = 0;

void ConnectionLoss::_update_watched() {
	watched_count = 0;
	for (int i = 0; i < entry_count; i++) {
		bool known = false;
		for (int j = 0; j < watched_count; j++) {
			// Compared by value, since two listeners may pass different pointers to equal names.
			known = known || *watched_methods[j] == *entries[i].method;
		}
		if (!known) {
			watched_methods[watched_count++] = entries[i].method;
		}
	}
}

Error ConnectionLoss::listen(const StringName *p_method, Listener p_listener) {
	FAIL_IF_V(!p_method || !p_listener, ERR_INVALID_PARAMETER);
	for (int i = 0; i < entry_count; i++) {
		FAIL_IF_V_MSG(entries[i].listener == p_listener, ERR_ALREADY_IN_USE, "This listener already hears of lost connections.");
	}
	FAIL_IF_V_MSG(entry_count == MAX_LISTENERS, ERR_OUT_OF_MEMORY, "Too many listeners of lost connections.");
	entries[entry_count].method = p_method;
	entries[entry_count].listener = p_listener;
	entry_count++;
	_update_watched();
	return OK;
}

void ConnectionLoss::stop_listening(Listener p_listener) {
	for (int i = 0; i < entry_count; i++) {
		if (entries[i].listener == p_listener) {
			// Closing the gap keeps the order, and tell relies on the next entry moving into the
			// freed place.
			for (int j = i + 1; j < entry_count; j++) {
				entries[j - 1] = entries[j];
			}
			entry_count--;
			entries[entry_count] = Entry();
			break;
		}
	}
	// The list may still point at the removed entry's name, which need not outlive this call.
	_update_watched();
}

bool ConnectionLoss::is_watched(const StringName &p_method) {
	for (int i = 0; i < watched_count; i++) {
		if (*watched_methods[i] == p_method) {
			return true;
		}
	}
	return false;
}

void ConnectionLoss::tell(const StringName &p_method, ObjectID p_target) {
	// A listener may stop listening as it hears: the table is read afresh.
	for (int i = 0; i < entry_count; i++) {
		Listener listener = entries[i].listener;
		if (*entries[i].method == p_method) {
			listener(p_target);
			// If the first of three listeners removes itself, the second moves to index 0; i drops
			// to -1 and the loop's increment reaches it.
			if (i < entry_count && entries[i].listener != listener) {
				i--;
			}
		}
	}
}

bool ConnectionLoss::still_connected(const Object *p_target, const StringName &p_method) {
	List<Object::Connection> incoming;
	p_target->get_signals_connected_to_this(&incoming);
	// Matches by method name alone, whichever source or signal the connection comes from.
	for (const List<Object::Connection>::Element *E = incoming.front(); E; E = E->next()) {
		if (E->get().method == p_method) {
			return true;
		}
	}
	return false;
}
