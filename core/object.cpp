#include "core/object.h"

#include "core/call_failure.h"
#include "core/class_db.h"
#include "core/command_queue_mt.h"
#include "core/connection_loss.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object_call_holds.h"
#include "core/object_state_stripes.h"
#include "core/pair.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/translation.h"

#include <mutex>

#define VARIANT_ARGPTRS const Variant *argptr[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };

// The convenience forms pass the values before the first Nil one.
static int _count_leading_args(const Variant **p_args) {
	int argc = 0;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		if (p_args[i]->get_type() == Variant::NIL) {
			break;
		}
		argc++;
	}
	return argc;
}

// The value a new member of the type holds: what the static type walk reads
// the member types from. Only the types with named members matter; objects
// and collections stop the walk by their type alone.
static Variant _default_value_of(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
			return Vector2();
		case Variant::RECT2:
			return Rect2();
		case Variant::VECTOR3:
			return Vector3();
		case Variant::TRANSFORM2D:
			return Transform2D();
		case Variant::PLANE:
			return Plane();
		case Variant::QUAT:
			return Quat();
		case Variant::AABB:
			return AABB();
		case Variant::BASIS:
			return Basis();
		case Variant::TRANSFORM:
			return Transform();
		case Variant::COLOR:
			return Color();
		case Variant::OBJECT:
			return (Object *)nullptr;
		case Variant::DICTIONARY:
			return Dictionary();
		case Variant::ARRAY:
			return Array();
		default:
			return Variant(); // No named members: the walk finds none.
	}
}

// Life cycle.

// An object's deletion state is read by emissions on other threads that hold
// it (see ObjectCallHolds): every change of it is an atomic store.
static _FORCE_INLINE_ void _store_state(int32_t &r_state, int32_t p_state) {
	__atomic_store_n(&r_state, p_state, __ATOMIC_RELAXED);
}

void postinitialize_handler(Object *p_object) {
	// Released: an emission on another thread that reads the name reads
	// the object whole (see ObjectCallHolds::note_making).
	__atomic_store_n(&p_object->class_name_ptr, p_object->_get_class_namev(), __ATOMIC_RELEASE);
	ObjectCallHolds::note_made(p_object);
	p_object->_initialize_classv();
	p_object->notification(Object::NOTIFICATION_POSTINITIALIZE);
}

bool predelete_handler(Object *p_object) {
	if (p_object->predelete_state == 5) {
		// Detached by an earlier free: its memory already waits for the
		// outermost scope, and engine code that goes on with a bare pointer
		// may well free it again.
		return false;
	}
	if (p_object->predelete_state == 1 || p_object->predelete_state == 3) {
		// A handler of the deletion under way (of the class chain's notice,
		// or of the script's after it) frees the object again: that
		// deletion goes on, and this one would delete the object twice.
		REPORT_ERROR("Can't free an object while its deletion is under way.");
		return false;
	}
	// Whether engine code may still hold the object over the call-out that
	// frees it (see CallOutScope): then only its memory waits.
	bool two_steps = false;
	if (Object::CallOutScope::any_on_thread()) {
		const bool held = Object::CallOutScope::holds(p_object);
		two_steps = held || (!p_object->counted_by_handles && !Object::CallOutScope::made_since_innermost(p_object));
	}
	// Marked before the look at other threads' calls in flight, ordered
	// (see ObjectCallHolds): an emission that holds the object from now on
	// finds its free begun and drops the call; one that held it before is
	// seen by the look after the notice, and the memory is left to it.
	__atomic_store_n(&p_object->predelete_state, 4, __ATOMIC_SEQ_CST);
	// Its home's light holds of it too, where this is another thread.
	ObjectCallHolds::see_light_holds(p_object->home);
	ObjectDB::prefetch_removal(p_object);
	{
		// The deletion's own handlers run under a scope too: what they free
		// (a node's children, and whatever their scripts free) is detached
		// when engine code may hold it, and released at the latest as the
		// outermost scope ends.
		const Object::CallOutScope deleting(p_object, Object::CallOutScope::Deleting());
		p_object->notification(Object::NOTIFICATION_PREDELETE, true);
		if (p_object->predelete_state == 0) {
			return false; // Kept by its class.
		}
		if (two_steps) {
			p_object->_detach();
			return false;
		}
		// Never waited for: the handler may be waiting for this thread.
		// Looked at after the notice, which many calls do not outlast.
		if (ObjectCallHolds::held_elsewhere(p_object->instance_id)) {
			const Object::DetachedObject detached = p_object->_detach_now();
			ObjectCallHolds::leave_to_holders(p_object->instance_id, detached.object, detached.memory, &Object::_release_one_detached);
			return false;
		}
	}
	// The base destructors ask the class for its name again.
	p_object->class_name_ptr = nullptr;
	return true;
}

bool Object::_take_deletion_notice() {
	// Sent by hand, the notice would run the class chain's teardown on an
	// object that stays, or let a class put off, and so call off, the
	// deletion under way, which a free after it would then run again to the
	// end under the first.
	if (predelete_state != 4) {
		REPORT_ERROR("The deletion notice goes out only as the object is freed.");
		return false;
	}
	_store_state(predelete_state, 1);
	return true;
}

void Object::_send_deletion_notice(bool p_reversed) {
	if (!_take_deletion_notice()) {
		return;
	}
	if (script_instance) {
		_notification_with_script(NOTIFICATION_PREDELETE, p_reversed);
	} else {
		_notificationv(NOTIFICATION_PREDELETE, p_reversed);
	}
}

bool Object::CallOutScope::holds(const Object *p_object) {
	for (const CallOutScope *scope = innermost_on_thread; scope; scope = scope->outer) {
		if (scope->object == p_object) {
			return true;
		}
	}
	return false;
}

bool Object::CallOutScope::made_since_innermost(const Object *p_object) {
	// Ids grow with every object made; 0 is an object that got none.
	const ObjectID id = p_object->instance_id;
	const ObjectID scope_began = innermost_on_thread ? innermost_on_thread->made_before : 0;
	return id != 0 && id > scope_began && id > ScriptCallMark::script_call_made_before;
}

namespace {

Vector<Object::DetachedObject> &detached_objects() {
	static thread_local Vector<Object::DetachedObject> objects;
	return objects;
}

} // namespace

Object::DetachedObject Object::_detach_now() {
	_mark_emissions(true);
	// What the script instance holds goes now, as in a free with no scope:
	// its files close, its servers let their ports go, its references hear
	// of their end. A function of it still running (the handler that freed
	// it) goes on without it, as its language sees to. Not while a call on
	// another thread holds the object: that call may have found the
	// instance and not yet entered it, so the instance goes with the
	// destructors, on the holder's thread.
	if (script_instance && !ObjectCallHolds::held_elsewhere(instance_id)) {
		ScriptInstance *instance = script_instance;
		script_instance = nullptr;
		instance->owner_lets_go();
	}
	_release_server_objects_now();
	DetachedObject detached;
	detached.object = this;
	detached.memory = dynamic_cast<void *>(this);
	_drop_connections_and_id();
	// Engine code that goes on with the object may still emit: nobody hears.
	signals_blocked = true;
	_store_state(predelete_state, 5);
	return detached;
}

void Object::_detach() {
	const DetachedObject detached = _detach_now();
	Vector<DetachedObject> &objects = detached_objects();
	if (objects.push_back(detached) != OK) {
		// No room to wait: released now, as a free with no scope would be
		// (unless a call on another thread holds it).
		REPORT_ERROR("Out of memory keeping a freed object until its callers return; it is released at once.");
		_release_detached_now(detached);
		return;
	}
	detached_on_thread++;
}

void Object::_release_one_detached(Object *p_object, void *p_memory) {
	p_object->class_name_ptr = nullptr;
	p_object->~Object();
	Memory::free_static(p_memory, false);
}

void Object::_release_detached_now(const DetachedObject &p_detached) {
	// A call on another thread that held it before the free still runs in
	// it: the memory is that call's to release.
	if (ObjectCallHolds::held_elsewhere(p_detached.object->instance_id)) {
		ObjectCallHolds::leave_to_holders(p_detached.object->instance_id, p_detached.object, p_detached.memory, &Object::_release_one_detached);
		return;
	}
	_release_one_detached(p_detached.object, p_detached.memory);
}

void Object::_release_detached() {
	// A destructor that holds a scope of its own ends it here again: the
	// loop below already takes what that scope detached.
	static thread_local bool releasing = false;
	if (releasing) {
		return;
	}
	releasing = true;
	Vector<DetachedObject> &objects = detached_objects();
	// In the order they were detached: a node's children before the node,
	// as a free with no scope destroys them.
	for (int i = 0; i < objects.size(); i++) {
		_release_detached_now(objects[i]);
	}
	objects.clear();
	detached_on_thread = 0;
	releasing = false;
}

void Object::cancel_delete() {
	// Cleared, so that predelete_handler keeps the object.
	_store_state(predelete_state, 0);
}

Object::Object() :
		binding_count(0) {
	instance_id = 0;
	// Registered before any derived constructor runs.
	instance_id = ObjectDB::add_instance(this);
	home = ObjectCallHolds::own_home();
	ObjectCallHolds::note_making(this);
	translate_messages = true;
	queued_for_deletion = false;
	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		script_instance_bindings[i] = nullptr;
	}
	script_instance = nullptr;
}

void Object::_drop_connections_and_id() {
	// Outgoing connections: drop each slot's copy from its target's list.
	// Nothing is called on the targets here; those of a watched method hear
	// of it once this object can no longer be found (ConnectionLoss).
	Vector<Pair<StringName, ObjectID>> lost_targets;
	// Values the dropped slots held, let go once no lock is held: the last
	// handle of a Reference bound to a slot runs its teardown.
	Vector<Vector<Variant>> binds_let_go;
	for (;;) {
		// One pass under this object's stripe drops every slot whose
		// target's stripe it can have at once; taking one out of the
		// stripes' order is only tried, as a thread holding it may be
		// waiting for this one. A slot left is dropped next with both
		// stripes taken lowest first, and the pass runs again.
		Object *left_target = nullptr;
		StringName left_signal;
		Signal::Target left_key;
		{
			const SharedStateLock lock(this);
			const bool may_erase = _before_slots_change(nullptr);
			if (may_erase) {
				last_emitted.store(nullptr, std::memory_order_relaxed);
			}
			const int own_stripe = ObjectStateStripes::stripe_of(this);
			Vector<StringName> emptied;
			for (const StringName *S = signal_map.next(nullptr); S; S = signal_map.next(S)) {
				Signal *s = signal_map.getptr(*S);
				Vector<Signal::Target> dropped;
				bool kept_any = false;
				const LazyVMap<Signal::Target, Signal::Slot>::Pair *slots = s->slot_map.get_array();
				for (int i = 0; i < s->slot_map.array_size(); i++) {
					if (!slots[i].live) {
						continue;
					}
					const Signal::Slot &slot = slots[i].value;
					const int target_stripe = ObjectStateStripes::stripe_of(slot.conn.target);
					if (target_stripe != own_stripe && !ObjectStateStripes::try_lock(target_stripe)) {
						if (!left_target) {
							left_target = slot.conn.target;
							left_signal = *S;
							left_key = slots[i].key;
						}
						kept_any = true;
						continue;
					}
					if (slot.conn.binds.size()) {
						binds_let_go.push_back(slot.conn.binds);
					}
					slot.conn.target->connections.erase(slot.cE);
					if (ConnectionLoss::is_watched(slot.conn.method)) {
						lost_targets.push_back(Pair<StringName, ObjectID>(slot.conn.method, slot.conn.target->get_instance_id()));
					}
					if (target_stripe != own_stripe) {
						ObjectStateStripes::unlock(target_stripe);
					}
					dropped.push_back(slots[i].key);
				}
				if (!kept_any && may_erase) {
					emptied.push_back(*S);
				} else {
					for (int i = 0; i < dropped.size(); i++) {
						s->slot_map.erase(dropped[i]);
					}
				}
			}
			for (int i = 0; i < emptied.size(); i++) {
				signal_map.erase(emptied[i]);
			}
		}
		if (!left_target) {
			break;
		}
		// The target stays while this object's slot to it does: its own
		// teardown drops that slot under these same two stripes.
		const SharedStateLock lock(this, left_target);
		Signal *s = signal_map.getptr(left_signal);
		if (s) {
			_before_slots_change(s);
		}
		Signal::Slot *slot = s ? s->slot_map.getptr(left_key) : nullptr;
		if (slot && slot->conn.target == left_target) {
			if (slot->conn.binds.size()) {
				binds_let_go.push_back(slot->conn.binds);
			}
			left_target->connections.erase(slot->cE);
			if (ConnectionLoss::is_watched(slot->conn.method)) {
				lost_targets.push_back(Pair<StringName, ObjectID>(slot->conn.method, left_target->get_instance_id()));
			}
			s->slot_map.erase(left_key);
		}
	}

	// Incoming connections: each source disconnects, which also removes the
	// record here. The source stays while its record here does (its
	// teardown drops it under both stripes), so the record is read under
	// this object's stripe and checked again once both are held. A record
	// that the source cannot find is dropped, so the loop always ends.
	for (;;) {
		List<Connection>::Element *first;
		Connection c;
		{
			const SharedStateLock lock(this);
			if (connections.empty()) {
				break;
			}
			first = connections.front();
			c.source = first->get().source;
			c.signal = first->get().signal;
			c.method = first->get().method;
		}
		// Let go with no lock held, as above.
		Vector<Variant> binds;
		const SharedStateLock lock(c.source, this);
		if (connections.empty() || connections.front() != first || first->get().source != c.source) {
			continue;
		}
		binds = first->get().binds;
		c.source->_disconnect(c.signal, this, c.method, true);
		if (!connections.empty() && connections.front() == first) {
			connections.erase(first);
		}
	}

	// The id stays the object's own until it is destroyed: a detached
	// object's destructors still name it (to a server, to a resource's
	// owners), and nothing finds it by the id any more. A detached object
	// left the registry as it was detached, and never comes back to it.
	if (predelete_state != 5) {
		ObjectDB::remove_instance(this);
	}

	for (int i = 0; i < lost_targets.size(); i++) {
		ConnectionLoss::tell(lost_targets[i].first, lost_targets[i].second);
	}
}

Object::~Object() {
	if (unlikely(!class_name_ptr && predelete_state == 0)) {
		ObjectCallHolds::note_made(this); // Never post-initialised.
	}
	_mark_emissions(true);
	if (script_instance) {
		ScriptInstance *instance = script_instance;
		script_instance = nullptr;
		instance->owner_lets_go();
	}
	// Again for a detached object: engine code that went on with it may
	// have connected it anew.
	_drop_connections_and_id();
	const ObjectID id = instance_id;
	instance_id = 0;
	_store_state(predelete_state, 2);
	// An emission on another thread that found this object just before it
	// left ObjectDB may be reading that its free began: the memory waits.
	ObjectCallHolds::wait_for_calls_elsewhere(id);

	if (!ScriptServer::languages_finished) {
		for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
			if (script_instance_bindings[i]) {
				ScriptLanguage *language = ScriptServer::get_language(i);
				if (language) {
					language->free_instance_binding_data(script_instance_bindings[i]);
				}
			}
		}
	}

	// Where the member stood among those destroyed after this body: before
	// the script is released. Read and cleared, not exchanged: nothing else
	// may touch an object being destroyed, and an exchange would be a locked
	// step in every object's deletion.
	Dictionary *meta = metadata.load(std::memory_order_relaxed);
	if (meta) {
		metadata.store(nullptr, std::memory_order_relaxed);
		memdelete(meta);
	}
}

// Class identity.

const StringName *Object::_get_class_namev() const {
	static ClassNameSlot slot;
	return slot.get("Object");
}

namespace {

// Guards the slots' fill and the list of filled slots. Held only to publish
// a name made outside it: making a name may report (before the name table
// is up), and a report handler may make objects.
std::mutex class_names_lock;
Object::ClassNameSlot *class_names = nullptr;

} // namespace

const StringName *Object::_make_class_name(ClassNameSlot &r_slot, const char *p_class) {
	// Made before the name table is up (after a report): every object asks
	// again until it is.
	static const StringName no_name;
	StringName made(StaticCString::create(p_class));
	if (!made) {
		return &no_name;
	}

	std::lock_guard<std::mutex> guard(class_names_lock);
	// Another thread may have filled the slot meanwhile.
	const StringName *got = r_slot.name.load(std::memory_order_relaxed);
	if (got) {
		return got;
	}
	StringName *name = reinterpret_cast<StringName *>(r_slot.storage);
	if (!r_slot.made) {
		memnew_placement(name, StringName);
		r_slot.made = true;
		r_slot.next = class_names;
		class_names = &r_slot;
	}
	*name = made;
	// Published whole: a thread that reads the pointer reads the name.
	r_slot.name.store(name, std::memory_order_release);
	return name;
}

void Object::_forget_class_names() {
	std::lock_guard<std::mutex> guard(class_names_lock);
	for (ClassNameSlot *slot = class_names; slot; slot = slot->next) {
		slot->name.store(nullptr, std::memory_order_relaxed);
		// Left a valid, empty name: objects still alive point at it.
		*reinterpret_cast<StringName *>(slot->storage) = StringName();
	}
}

void Object::initialize_class() {
	static std::atomic<bool> initialized{ false };
	if (!initialized.load(std::memory_order_acquire)) {
		_set_up_class_once(initialized, [] {
			ClassDB::_add_class<Object>();
			_bind_methods();
		});
	}
}

void Object::_set_up_class_once(std::atomic<bool> &r_done, void (*p_set_up)()) {
	_global_lock();
	// Tested again under the lock: another thread may have set it up while
	// this one waited. Marked done only once whole, so a thread that sees the
	// mark sees the record and every binding.
	if (!r_done.load(std::memory_order_relaxed)) {
		p_set_up();
		r_done.store(true, std::memory_order_release);
	}
	_global_unlock();
}

void Object::_add_class_to_registry(const char *p_class, const char *p_inherits) {
	ClassDB::_add_class2(StringName(StaticCString::create(p_class)), StringName(p_inherits));
}

void Object::_get_registered_property_list(const char *p_class, List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::NIL, p_class, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
	ClassDB::get_property_list(StringName(StaticCString::create(p_class)), p_list, true, this);
}

// Notifications, script and bindings.

// Run under the dispatch's CallOutScope, or the deletion's.
void Object::_notification_with_script(int p_notification, bool p_reversed) {
	const bool freed_before = _is_freed_under_call_out();
	_notificationv(p_notification, p_reversed);
	if (_is_freed_under_call_out() != freed_before) {
		return; // Freed by a handler of the class chain.
	}
	if (p_notification == NOTIFICATION_PREDELETE) {
		if (predelete_state == 0) {
			// The chain refused the free (the root viewport, a main loop
			// the OS runs): the object stays, and its script hears of no
			// deletion.
			return;
		}
		// The chain kept the deletion: it goes on whatever the script does.
		_store_state(predelete_state, 3);
	}
	if (script_instance) {
		script_instance->notification(p_notification);
	}
}

void Object::set_script(const RefPtr &p_script) {
	if (script == p_script) {
		return;
	}

	if (script_instance) {
		ScriptInstance *old = script_instance;
		script_instance = nullptr;
		old->owner_lets_go();
	}

	script = p_script;
	// Held for the rest of the call.
	Ref<Script> s(script);
	// The new instance's initializer may free the object: it is detached
	// then, with the instance it already had, which goes with its memory as
	// the outermost scope ends; the instance is not stored again.
	const CallOutScope call_out(this);
	if (!s.is_null() && s->can_instance()) {
		ScriptInstance *made = s->instance_create(this);
		if (!call_out.freed()) {
			script_instance = made;
		}
	}
	if (!call_out.freed()) {
		_script_instance_changed();
	}

	emit_signal(CoreStringNames::get_singleton()->script_changed);
}

void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}
	if (script_instance) {
		ScriptInstance *old = script_instance;
		script_instance = nullptr;
		old->owner_lets_go();
	}
	script_instance = p_instance;
	if (p_instance) {
		script = p_instance->get_script().get_ref_ptr();
	} else {
		script = RefPtr();
	}
	_script_instance_changed();
}

void Object::set_script_and_instance(const RefPtr &p_script, ScriptInstance *p_instance) {
	FAIL_IF(p_script.is_null());
	FAIL_IF(!p_instance);
	FAIL_IF(script_instance != NULL || !script.is_null());

	script = p_script;
	script_instance = p_instance;
	_script_instance_changed();
}

void *Object::get_script_instance_binding(int p_script_language_index) {
	FAIL_INDEX_V(p_script_language_index, MAX_SCRIPT_INSTANCE_BINDINGS, nullptr);

	// Two threads asking at once for a missing binding are not serialised;
	// bindings are made on the thread that owns the object.
	if (!script_instance_bindings[p_script_language_index]) {
		ScriptLanguage *language = ScriptServer::get_language(p_script_language_index);
		void *script_data = language ? language->alloc_instance_binding_data(this) : nullptr;
		if (script_data) {
			binding_count++;
			script_instance_bindings[p_script_language_index] = script_data;
		}
	}
	return script_instance_bindings[p_script_language_index];
}

bool Object::has_script_instance_binding(int p_script_language_index) const {
	FAIL_INDEX_V(p_script_language_index, MAX_SCRIPT_INSTANCE_BINDINGS, false);
	return script_instance_bindings[p_script_language_index] != nullptr;
}

void Object::set_script_instance_binding(int p_script_language_index, void *p_data) {
	FAIL_INDEX(p_script_language_index, MAX_SCRIPT_INSTANCE_BINDINGS);
	script_instance_bindings[p_script_language_index] = p_data;
}

// Metadata.

Dictionary &Object::_metadata_made() const {
	Dictionary *meta = metadata.load(std::memory_order_acquire);
	if (meta) {
		return *meta;
	}
	// Two threads reading "__meta__" of an object that has none may both
	// get here: one dictionary wins, the other is dropped.
	Dictionary *made = memnew(Dictionary);
	if (metadata.compare_exchange_strong(meta, made, std::memory_order_acq_rel)) {
		return *made;
	}
	memdelete(made);
	return *meta;
}

bool Object::has_meta(const String &p_name) const {
	const Dictionary *meta = metadata.load(std::memory_order_acquire);
	return meta && meta->has(p_name);
}

void Object::set_meta(const String &p_name, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		Dictionary *meta = metadata.load(std::memory_order_acquire);
		if (meta) {
			meta->erase(p_name);
		}
		return;
	}
	_metadata_made()[p_name] = p_value;
}

Variant Object::get_meta(const String &p_name) const {
	const Dictionary *meta = metadata.load(std::memory_order_acquire);
	// Under the member's own name, which the report gives. An object with no
	// metadata at all gets its empty dictionary here, on the failing path
	// only.
	const Dictionary &metadata = meta ? *meta : _metadata_made();
	FAIL_IF_V(!metadata.has(p_name), Variant());
	return metadata[p_name];
}

void Object::get_meta_list(List<String> *p_list) const {
	const Dictionary *meta = metadata.load(std::memory_order_acquire);
	if (!meta) {
		return;
	}
	List<Variant> keys;
	meta->get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

PoolVector<String> Object::_get_meta_list_bind() const {
	PoolVector<String> names;
	const Dictionary *meta = metadata.load(std::memory_order_acquire);
	if (!meta) {
		return names;
	}
	List<Variant> keys;
	meta->get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return names;
}

// Translation and change receptors.

StringName Object::tr(const StringName &p_message) const {
	if (!translate_messages || !TranslationServer::get_singleton()) {
		return p_message;
	}
	return TranslationServer::get_singleton()->translate(p_message);
}

// A resource's receptors are nodes on any thread that show it.
void Object::add_change_receptor(Object *p_receptor) {
	const SharedStateLock lock(this);
	change_receptors.insert(p_receptor);
}

void Object::remove_change_receptor(Object *p_receptor) {
	const SharedStateLock lock(this);
	change_receptors.erase(p_receptor);
}

// Properties.

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	// A script's or a class's set hook may free the object and still say it
	// did not take the name: then nothing of it is asked again. Engine code
	// going on with an object freed before still sets it, as before.
	const CallOutScope scope(this);
	const bool freed_before = scope.freed();
	if (script_instance && script_instance->set(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (scope.freed() != freed_before) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}

	// The registry reports the validity itself.
	if (ClassDB::set_property(this, p_name, p_value, r_valid)) {
		return;
	}

	if (p_name == CoreStringNames::get_singleton()->script) {
		set_script(p_value);
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (p_name == CoreStringNames::get_singleton()->__meta__) {
		_metadata_made() = p_value.operator Dictionary();
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (_setv(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (scope.freed() != freed_before) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}

	bool valid = false;
	setvar(p_name, p_value, &valid);
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;
	if (r_valid) {
		*r_valid = false;
	}

	// A script's or a class's get hook may free the object and still leave
	// the name unanswered: the free waits for this scope, and nothing of the
	// object is asked after it.
	const CallOutScope call_out(const_cast<Object *>(this));
	if (script_instance && script_instance->get(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	if (call_out.freed()) {
		return Variant();
	}

	// Also answers the names of integer constants.
	if (ClassDB::get_property(const_cast<Object *>(this), p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (p_name == CoreStringNames::get_singleton()->script) {
		ret = script;
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	if (p_name == CoreStringNames::get_singleton()->__meta__) {
		// The object's own dictionary, not a copy (a caller editing it edits
		// the metadata): made when there is none yet.
		ret = _metadata_made();
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (_getv(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	if (call_out.freed()) {
		return Variant();
	}

	bool valid = false;
	ret = getvar(p_name, &valid);
	if (valid) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid) {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}
	if (p_names.size() == 1) {
		set(p_names[0], p_value, r_valid);
		return;
	}

	bool valid = false;
	if (!r_valid) {
		r_valid = &valid;
	}

	// Read down the path, write the new value in, then write each changed
	// container back into the one that holds it, up to the object. The read
	// may run a script that frees the object: then nothing is written back.
	List<Variant> value_stack;
	bool freed = false;
	{
		const CallOutScope call_out(this);
		value_stack.push_back(get(p_names[0], r_valid));
		freed = call_out.freed();
	}
	if (freed) {
		*r_valid = false;
	}
	if (!*r_valid) {
		value_stack.clear();
		return;
	}

	for (int i = 1; i < p_names.size() - 1; i++) {
		value_stack.push_back(value_stack.back()->get().get_named(p_names[i], r_valid));
		if (!*r_valid) {
			value_stack.clear();
			return;
		}
	}

	value_stack.push_back(p_value);

	for (int i = p_names.size() - 1; i > 0; i--) {
		value_stack.back()->prev()->get().set_named(p_names[i], value_stack.back()->get(), r_valid);
		value_stack.pop_back();
		if (!*r_valid) {
			value_stack.clear();
			return;
		}
	}

	set(p_names[0], value_stack.back()->get(), r_valid);
	value_stack.pop_back();

	FAIL_IF(!value_stack.empty());
}

Variant Object::get_indexed(const Vector<StringName> &p_names, bool *r_valid) const {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}

	bool valid = false;
	Variant current_value = get(p_names[0], &valid);
	for (int i = 1; i < p_names.size() && valid; i++) {
		current_value = current_value.get_named(p_names[i], &valid);
	}

	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? current_value : Variant();
}

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	// A script's listing, or a class's that runs one (an animation graph's
	// nodes), may free the object: the free waits for this scope, the rest
	// of the class chain reads an object still there, and the listing ends
	// with what was listed before the free.
	const CallOutScope call_out(const_cast<Object *>(this));
	if (script_instance && p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
		if (call_out.freed()) {
			return;
		}
	}

	_get_property_listv(p_list, p_reversed);
	if (call_out.freed()) {
		return;
	}

	if (!is_class("Script")) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT));
	}
	const Dictionary *meta = metadata.load(std::memory_order_acquire);
	if (meta && !meta->empty()) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "__meta__", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | (1 << 20)));
	}

	if (script_instance && !p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
}

Variant::Type Object::get_static_property_type(const StringName &p_property, bool *r_valid) const {
	bool valid;
	Variant::Type t = ClassDB::get_property_type(get_class_name(), p_property, &valid);
	if (valid) {
		if (r_valid) {
			*r_valid = true;
		}
		return t;
	}

	if (script_instance) {
		return script_instance->get_property_type(p_property, r_valid);
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant::NIL;
}

Variant::Type Object::get_static_property_type_indexed(const Vector<StringName> &p_path, bool *r_valid) const {
	bool valid = false;
	Variant::Type t = p_path.size() ? get_static_property_type(p_path[0], &valid) : Variant::NIL;
	if (!valid) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant::NIL;
	}

	// A default value of the type tells the types of its members; objects
	// and collections have no static member types.
	Variant check = _default_value_of(t);

	for (int i = 1; i < p_path.size(); i++) {
		if (check.get_type() == Variant::OBJECT || check.get_type() == Variant::DICTIONARY || check.get_type() == Variant::ARRAY) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant::NIL;
		}

		check = check.get_named(p_path[i], &valid);
		if (!valid) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant::NIL;
		}
	}

	if (r_valid) {
		*r_valid = true;
	}
	return check.get_type();
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
}

void Object::get_translatable_strings(List<String> *p_strings) const {
	// The listing and the reads may run a script that frees the object.
	const CallOutScope call_out(const_cast<Object *>(this));
	List<PropertyInfo> plist;
	get_property_list(&plist);

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (call_out.freed()) {
			return;
		}
		if (!(E->get().usage & PROPERTY_USAGE_INTERNATIONALIZED)) {
			continue;
		}
		String text = get(E->get().name);
		if (text == "") {
			continue;
		}
		p_strings->push_back(text);
	}
}

void Object::_clear_internal_resource_paths(const Variant &p_var) {
	switch (p_var.get_type()) {
		case Variant::OBJECT: {
			Resource *r = Object::cast_to<Resource>((Object *)p_var);
			if (!r) {
				return;
			}
			// Only resources stored inside another file ("res://file::id").
			String path = r->get_path();
			if (!path.begins_with("res://") || path.find("::") == -1) {
				return;
			}
			r->set_path("");
			r->clear_internal_resource_paths();
		} break;
		case Variant::ARRAY: {
			Array a = p_var;
			for (int i = 0; i < a.size(); i++) {
				_clear_internal_resource_paths(a[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_var;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_clear_internal_resource_paths(E->get());
				_clear_internal_resource_paths(d[E->get()]);
			}
		} break;
		default: {
		}
	}
}

void Object::clear_internal_resource_paths() {
	// The listing and the reads may run a script that frees the object.
	const CallOutScope call_out(this);
	List<PropertyInfo> pinfo;
	get_property_list(&pinfo);
	for (List<PropertyInfo>::Element *E = pinfo.front(); E && !call_out.freed(); E = E->next()) {
		_clear_internal_resource_paths(get(E->get().name));
	}
}

void Object::_set_bind(const String &p_property, const Variant &p_value) {
	set(p_property, p_value);
}

Variant Object::_get_bind(const String &p_name) const {
	return get(p_name);
}

void Object::_set_indexed_bind(const NodePath &p_name, const Variant &p_value) {
	set_indexed(p_name.get_as_property_path().get_subnames(), p_value);
}

Variant Object::_get_indexed_bind(const NodePath &p_name) const {
	return get_indexed(p_name.get_as_property_path().get_subnames());
}

Array Object::_get_property_list_bind() const {
	List<PropertyInfo> lpi;
	get_property_list(&lpi);
	return convert_property_list(&lpi);
}

// Method calls.

bool Object::_free_self() {
	// An engine singleton (a server, the project settings) lives as long as
	// the engine: freed by a script, the next frame would run on it.
	const Engine *engine = Engine::get_singleton();
	if (engine && engine->is_singleton_class(get_class_name())) {
		REPORT_ERROR("Can't free the engine singleton '" + String(get_class_name()) + "'.");
		return false;
	}
	// A reference-counted object belongs to the handles that hold it:
	// deleting it here would leave them holding a freed object.
	Reference *ref = Object::cast_to<Reference>(this);
	if (ref && ref->is_held_by_handles()) {
		REPORT_ERROR("Can't free a reference-counted object while references to it are held.");
		return false;
	}
	memdelete(this);
	return true;
}

Variant Object::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	// A server's callback, found by id and called by name, is game code.
	const CommandQueueMT::GameCodeScope game_code;

	if (p_method == CoreStringNames::get_singleton()->free) {
		if (!_free_self()) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			CallFailure::note_reported(instance_id, p_method, r_error);
		}
		return Variant();
	}

	if (script_instance) {
		Variant ret = script_instance->call(p_method, p_args, p_argcount, r_error);
		switch (r_error.error) {
			case Variant::CallError::CALL_ERROR_INVALID_METHOD:
			case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
				break; // Not the script's: the class may have it.
			default:
				return ret; // Answered by the script, successfully or not.
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		return method->call(this, p_args, p_argcount, r_error);
	}
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

void Object::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (p_method == CoreStringNames::get_singleton()->free) {
		_free_self();
		return;
	}

	// The script may free the object (a GUI input handler freeing its
	// control): then its class has nothing more to run.
	const CallOutScope scope(this);
	if (script_instance) {
		script_instance->call_multilevel(p_method, p_args, p_argcount);
		if (scope.freed()) {
			return;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
	}
}

void Object::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	const CallOutScope scope(this);
	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
		if (scope.freed()) {
			return; // Freed by its class's method.
		}
	}

	if (script_instance) {
		script_instance->call_multilevel_reversed(p_method, p_args, p_argcount);
	}
}

Variant Object::call(const StringName &p_name, VARIANT_ARG_DECLARE) {
	VARIANT_ARGPTRS;
	Variant::CallError error;
	return call(p_name, argptr, _count_leading_args(argptr), error);
}

void Object::call_multilevel(const StringName &p_name, VARIANT_ARG_DECLARE) {
	VARIANT_ARGPTRS;
	call_multilevel(p_name, argptr, _count_leading_args(argptr));
}

Variant Object::callv(const StringName &p_method, const Array &p_args) {
	// Pointers to the array's own elements: the values are not copied.
	enum {
		INLINE_ARGS = 16
	};
	const Variant *inline_ptrs[INLINE_ARGS];
	Vector<const Variant *> heap_ptrs;
	const Variant **argptrs = inline_ptrs;
	int argc = p_args.size();
	if (argc > INLINE_ARGS) {
		FAIL_IF_V(heap_ptrs.resize(argc) != OK, Variant());
		argptrs = heap_ptrs.ptrw();
	}
	for (int i = 0; i < argc; i++) {
		argptrs[i] = &p_args[i];
	}

	// callv gives its caller no error, so a failure is reported here: as
	// the method that failed, unless that method said why it refused.
	const ObjectID id = instance_id;
	Variant::CallError ce;
	Variant ret = call(p_method, argc ? argptrs : nullptr, argc, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		CallFailure failure;
		if (!CallFailure::take(id, p_method, ce, failure)) {
			failure.base_id = id;
			failure.method = p_method;
			failure.argument_count = argc;
			failure.argument_type = ce.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT && ce.argument >= 0 && ce.argument < argc ? argptrs[ce.argument]->get_type() : Variant::NIL;
		}
		if (!failure.reported) {
			REPORT_ERROR("Error calling method from callv: " + failure.text(ce));
		}
		return Variant();
	}
	return ret;
}

Variant Object::_call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return Variant();
	}

	// A failure is the called method's, not call's: the note says which.
	const ObjectID id = instance_id;
	StringName method = *p_args[0];
	Variant ret = call(method, &p_args[1], p_argcount - 1, r_error);
	if (r_error.error != Variant::CallError::CALL_OK) {
		CallFailure::note_passed_on(id, "call", id, method, &p_args[1], p_argcount - 1, r_error);
	}
	return ret;
}

Variant Object::_call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return call_deferred_by_id(get_instance_id(), p_args, p_argcount, r_error);
}

Variant Object::call_deferred_by_id(ObjectID p_id, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return Variant();
	}

	r_error.error = Variant::CallError::CALL_OK;
	StringName method = *p_args[0];
	MessageQueue *queue = MessageQueue::get_singleton();
	FAIL_NULL_V(queue, Variant());
	// A script's deferred call that fails is reported when it runs: its
	// caller has gone on by then and cannot.
	queue->push_call(p_id, method, &p_args[1], p_argcount - 1, true);
	return Variant();
}

void Object::call_deferred(const StringName &p_method, VARIANT_ARG_DECLARE) {
	MessageQueue *queue = MessageQueue::get_singleton();
	FAIL_NULL(queue);
	queue->push_call(this, p_method, VARIANT_ARG_PASS);
}

void Object::set_deferred(const StringName &p_property, const Variant &p_value) {
	MessageQueue *queue = MessageQueue::get_singleton();
	FAIL_NULL(queue);
	queue->push_set(this, p_property, p_value);
}

bool Object::has_method(const StringName &p_method) const {
	if (p_method == CoreStringNames::get_singleton()->free) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	return ClassDB::get_method(get_class_name(), p_method) != nullptr;
}

void Object::get_method_list(List<MethodInfo> *p_list) const {
	ClassDB::get_method_list(get_class_name(), p_list);
	if (script_instance) {
		script_instance->get_method_list(p_list);
	}
}

Array Object::_get_method_list_bind() const {
	List<MethodInfo> ml;
	get_method_list(&ml);
	Array ret;
	for (List<MethodInfo>::Element *E = ml.front(); E; E = E->next()) {
		Dictionary d = E->get();
		ret.push_back(d);
	}
	return ret;
}
