#pragma once

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/main/node.h"

namespace tandu_test {

// A contact handler, in 2D or 3D alike: frees its victim from the first
// signal of a round, and counts what it hears after: nothing more may come
// from an emitter it freed.
class ContactFreeHook : public Object {
	TDCLASS(ContactFreeHook, Object);

public:
	Node *victim = nullptr;
	bool victim_holds_emitter = false;
	bool emitter_gone = false;
	int frees = 0;
	int freed_at_once = 0;
	int heard_after_free = 0;

	// Once for the whole run, whichever test comes first.
	static void register_once() {
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ContactFreeHook>();
			registered = true;
		}
	}

	void _fire() {
		if (emitter_gone) {
			heard_after_free++;
			return;
		}
		if (!victim) {
			return;
		}
		// Taken first: the emitter's own leaving (an area's exits) may call
		// back into this hook while the victim goes.
		Node *going = victim;
		victim = nullptr;
		const ObjectID id = going->get_instance_id();
		memdelete(going);
		frees++;
		freed_at_once += ObjectDB::get_instance(id) == nullptr;
		emitter_gone = victim_holds_emitter;
	}
	void on_object(Object *p_other) { _fire(); }
	void on_shape(int64_t p_id, Object *p_other, int p_other_shape, int p_self_shape) { _fire(); }
	static void _bind_methods() {
		ClassDB::bind_method("on_object", &ContactFreeHook::on_object);
		ClassDB::bind_method("on_shape", &ContactFreeHook::on_shape);
	}
};

} // namespace tandu_test
