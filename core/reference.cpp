#include "core/reference.h"

#include "core/class_db.h"
#include "core/script_language.h"

// The script side hears of count moves only near one holder: at 2 or below
// after an increment, at 1 or below after a decrement. Busy objects pay
// nothing extra.
bool Reference::reference() {
	uint32_t count = refcount.load();
	do {
		if (count == 0) {
			return false;
		}
	} while (!refcount.compare_exchange_weak(count, count + 1));
	count++;

	if (count <= 2) {
		if (get_script_instance()) {
			get_script_instance()->refcount_incremented();
		}
		if (get_script_instance_binding_count() > 0) {
			for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
				if (get_script_instance_binding_slot(i)) {
					ScriptServer::get_language(i)->refcount_incremented_instance_binding(this);
				}
			}
		}
	}
	return true;
}

namespace {

// How deep destructions of counted objects nest on one thread before the
// deeper ones wait their turn: a level takes the stack of an object's
// destructor and of the handles it drops (up to a few KiB with a script
// instance), so 1,000 levels stay well inside a thread's stack, and no object
// graph the engine builds nests nearly that deep, so they keep their order.
constexpr int MAX_NESTED_RELEASES = 1000;

thread_local int nested_releases = 0;
// Objects past the limit, destroyed by the outermost release, last first.
thread_local Vector<Reference *> waiting_releases;

} // namespace

void Reference::release_last(Reference *p_ref) {
	if (nested_releases >= MAX_NESTED_RELEASES) {
		waiting_releases.push_back(p_ref);
		return;
	}
	nested_releases++;
	memdelete(p_ref);
	nested_releases--;
	if (nested_releases > 0) {
		return;
	}
	while (!waiting_releases.empty()) {
		const int last = waiting_releases.size() - 1;
		Reference *waiting = waiting_releases[last];
		waiting_releases.remove(last);
		nested_releases++;
		memdelete(waiting);
		nested_releases--;
	}
}

bool Reference::unreference() {
	// Who must be asked at a count of 1 is read before the count drops:
	// once it has, another thread dropping the last count may free this
	// object, so only a script instance or a binding that takes part in the
	// counting (and so holds that count or keeps to one thread) makes it
	// safe to touch it again. The thread that reaches 0 owns the object and
	// asks every one.
	ScriptInstance *instance = get_script_instance();
	const bool asks_at_one = (instance && instance->hears_refcount()) || get_script_instance_binding_count() > 0;
	uint32_t count = --refcount;
	bool die = count == 0;

	if (die || (count == 1 && asks_at_one)) {
		// Every one is asked, whatever the earlier answers.
		if (get_script_instance()) {
			bool script_ret = get_script_instance()->refcount_decremented();
			die = die && script_ret;
		}
		if (get_script_instance_binding_count() > 0) {
			for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
				if (get_script_instance_binding_slot(i)) {
					bool binding_ret = ScriptServer::get_language(i)->refcount_decremented_instance_binding(this);
					die = die && binding_ret;
				}
			}
		}
	}
	return die;
}

bool Reference::init_ref() {
	// A new object that no script or binding watches: the first handle takes
	// the construction's count as it stands, without raising and dropping it
	// (two atomic steps that nobody would hear about).
	if (!get_script_instance() && get_script_instance_binding_count() == 0 && refcount.load() > 0) {
		uint32_t fresh = 1;
		if (refcount_init.compare_exchange_strong(fresh, 0)) {
			return true;
		}
	}
	if (!reference()) {
		return false;
	}
	// The first handle takes over the construction's count. Taking the mark
	// on two threads at once is not supported.
	uint32_t mark = refcount_init.load();
	if (mark > 0 && refcount_init.compare_exchange_strong(mark, mark - 1)) {
		unreference();
	}
	return true;
}

bool Reference::init_ref_made() {
	// The mark is checked, not assumed: the object's own constructor may
	// already have taken a handle to it.
	if (!get_script_instance() && get_script_instance_binding_count() == 0 && refcount_init.load(std::memory_order_relaxed) == 1 && refcount.load(std::memory_order_relaxed) > 0) {
		refcount_init.store(0, std::memory_order_relaxed);
		return true;
	}
	return init_ref();
}

// A script holds its objects through handles and receives only the bool, so
// it cannot destroy an object whose count it ran out: what it adds by hand it
// may take back, and nothing else.
bool Reference::_init_ref_by_hand() {
	// A script reaches the object through a handle, which took the mark: the
	// count init_ref adds is then the script's.
	const bool marked = refcount_init.load() > 0;
	if (!init_ref()) {
		return false;
	}
	if (!marked) {
		refcount_by_hand++;
	}
	return true;
}

bool Reference::_reference_by_hand() {
	if (!reference()) {
		return false;
	}
	refcount_by_hand++;
	return true;
}

bool Reference::_unreference_by_hand() {
	uint32_t added = refcount_by_hand.load();
	do {
		if (added == 0) {
			REPORT_ERROR("unreference() refused: no count added by reference() is left to take back; the others belong to what holds the object.");
			return false;
		}
	} while (!refcount_by_hand.compare_exchange_weak(added, added - 1));
	if (unreference()) {
		// Only counts added by hand held it (a script reached it through a
		// plain pointer, a self no handle holds): it goes as a handle's last
		// release would make it go.
		release_last(this);
		return true;
	}
	return false;
}

void Reference::_bind_methods() {
	ClassDB::bind_method("init_ref", &Reference::_init_ref_by_hand);
	ClassDB::bind_method("reference", &Reference::_reference_by_hand);
	ClassDB::bind_method("unreference", &Reference::_unreference_by_hand);
}

Reference::Reference() :
		refcount(1),
		refcount_init(1),
		refcount_by_hand(0) {
	counted_by_handles = true;
}

Reference::~Reference() {
}

Variant WeakRef::get_ref() const {
	if (ref == 0) {
		return Variant();
	}
	Object *obj = ObjectDB::get_instance(ref);
	if (!obj) {
		return Variant();
	}
	Reference *r = Object::cast_to<Reference>(obj);
	if (r) {
		// A count of its own for the value; an object whose count has run out
		// gives an Object value holding none.
		return REF(r);
	}
	return obj;
}

void WeakRef::set_obj(Object *p_object) {
	ref = p_object ? p_object->get_instance_id() : 0;
}

void WeakRef::set_ref(const REF &p_ref) {
	ref = p_ref.is_valid() ? p_ref->get_instance_id() : 0;
}

void WeakRef::_bind_methods() {
	ClassDB::bind_method("get_ref", &WeakRef::get_ref);
}
