#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_info.h"
#include "core/object_db.h"
#include "core/property_info.h"
#include "core/ref_ptr.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/lazy_vmap.h"
#include "core/vmap.h"
#include "core/went.h"

#include <atomic>
#include <type_traits>
#include <typeinfo>

class MethodBind;
class ScriptInstance;

// Five optional values for the convenience forms of calls and emissions; the
// list ends at the first Nil value.
#define VARIANT_ARG_LIST const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant()
#define VARIANT_ARG_PASS p_arg1, p_arg2, p_arg3, p_arg4, p_arg5
#define VARIANT_ARG_DECLARE const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5
#define VARIANT_ARG_MAX 5

// Number of script languages that can keep a binding on an object.
#define MAX_SCRIPT_INSTANCE_BINDINGS 8

// The class macro: every class derived from Object declares itself with
// TDCLASS(Class, Parent) at the top of its body. It gives the class its name,
// its identity token, its one-time registration and the virtual overrides
// that chain property access, notifications and property lists through the
// inheritance line. A class may declare any of these plain members, and the
// generated code calls them only when the class itself declares them:
//   static void _bind_methods();
//   bool _set(const StringName &p_name, const Variant &p_value);
//   bool _get(const StringName &p_name, Variant &r_ret) const;
//   void _get_property_list(List<PropertyInfo> *p_list) const;
//   void _notification(int p_what);
// The registry itself is reached through Object's out-of-line helpers, so
// class headers never include it.
#define TDCLASS(m_class, m_inherits)                                                                                  \
private:                                                                                                              \
	friend class ClassDB;                                                                                             \
                                                                                                                      \
public:                                                                                                               \
	typedef m_inherits inherits_type;                                                                                 \
	virtual String get_class() const override { return String(#m_class); }                                           \
	virtual const StringName *_get_class_namev() const override {                                                     \
		static Object::ClassNameSlot slot;                                                                            \
		return slot.get(#m_class);                                                                                    \
	}                                                                                                                 \
	static void *get_class_ptr_static() {                                                                             \
		static int ptr;                                                                                               \
		return &ptr;                                                                                                  \
	}                                                                                                                 \
	static const char *get_class_static() { return #m_class; }                                                        \
	static const char *get_parent_class_static() { return m_inherits::get_class_static(); }                          \
	virtual bool is_class(const String &p_class) const override { return (p_class == #m_class) || m_inherits::is_class(p_class); } \
	virtual bool is_class_ptr(void *p_ptr) const override { return (p_ptr == get_class_ptr_static()) || m_inherits::is_class_ptr(p_ptr); } \
	virtual bool _has_plain_call() const override { return typeid(*this) == typeid(m_class) && Object::_is_object_call(&m_class::call); } \
	virtual int _moved_in_parent_heed() const override {                                                               \
		int own = Object::MOVED_HEED_NONE;                                                                            \
		if constexpr (Object::_declares<decltype(&m_class::_notification), void (m_class::*)(int)>()) {              \
			own = std::is_same<typename m_class::_moved_heed_class, m_class>::value ? int(m_class::_moved_heed_own) : int(Object::MOVED_HEED_INDEX); \
		}                                                                                                             \
		const int inherited = m_inherits::_moved_in_parent_heed();                                                    \
		return own > inherited ? own : inherited;                                                                     \
	}                                                                                                                 \
	static void initialize_class() {                                                                                  \
		static std::atomic<bool> initialized{ false };                                                                \
		if (!initialized.load(std::memory_order_acquire)) {                                                           \
			Object::_set_up_class_once(initialized, &m_class::_set_up_class);                                         \
		}                                                                                                             \
	}                                                                                                                 \
	static void _set_up_class() {                                                                                     \
		m_inherits::initialize_class();                                                                               \
		Object::_add_class_to_registry(get_class_static(), get_parent_class_static());                               \
		if (&m_class::_bind_methods != &m_inherits::_bind_methods) {                                                  \
			m_class::_bind_methods();                                                                                 \
		}                                                                                                             \
	}                                                                                                                 \
                                                                                                                      \
protected:                                                                                                            \
	virtual void _initialize_classv() override { initialize_class(); }                                                \
	/* Run under the set's CallOutScope: a base class's hook that frees */                                         \
	/* the object ends the chain there. */                                                                            \
	virtual bool _setv(const StringName &p_name, const Variant &p_value) override {                                   \
		if constexpr (Object::_declares<decltype(&m_class::_set), bool (m_class::*)(const StringName &, const Variant &)>()) { \
			const bool freed_before = _is_freed_under_call_out();                                                     \
			if (m_inherits::_setv(p_name, p_value)) {                                                                 \
				return true;                                                                                          \
			}                                                                                                         \
			if (_is_freed_under_call_out() != freed_before) {                                                         \
				return false;                                                                                         \
			}                                                                                                         \
			return m_class::_set(p_name, p_value);                                                                    \
		}                                                                                                             \
		return m_inherits::_setv(p_name, p_value);                                                                    \
	}                                                                                                                 \
	virtual bool _getv(const StringName &p_name, Variant &r_ret) const override {                                     \
		if constexpr (Object::_declares<decltype(&m_class::_get), bool (m_class::*)(const StringName &, Variant &) const>()) { \
			if (m_class::_get(p_name, r_ret)) {                                                                       \
				return true;                                                                                          \
			}                                                                                                         \
		}                                                                                                             \
		return m_inherits::_getv(p_name, r_ret);                                                                      \
	}                                                                                                                 \
	/* Run under the listing's CallOutScope: a hook that frees the object */                                       \
	/* ends the chain there. */                                                                                       \
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const override {                   \
		if (!p_reversed) {                                                                                            \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                      \
			if (_is_freed_under_call_out()) {                                                                         \
				return;                                                                                               \
			}                                                                                                         \
		}                                                                                                             \
		_get_registered_property_list(get_class_static(), p_list);                                                    \
		if constexpr (Object::_declares<decltype(&m_class::_get_property_list), void (m_class::*)(List<PropertyInfo> *) const>()) { \
			m_class::_get_property_list(p_list);                                                                      \
		}                                                                                                             \
		if (p_reversed && !_is_freed_under_call_out()) {                                                              \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                      \
		}                                                                                                             \
	}                                                                                                                 \
	/* Run under the dispatch's CallOutScope (or the deletion's): a */                                             \
	/* handler of the chain that frees the object stops the rest there. */                                            \
	/* One sent to an object freed before (engine code going on with it) */                                           \
	/* runs whole, as it did before the free. */                                                                      \
	virtual void _notificationv(int p_notification, bool p_reversed) override {                                       \
		if constexpr (Object::_declares<decltype(&m_class::_notification), void (m_class::*)(int)>()) {              \
			const bool freed_before = _is_freed_under_call_out();                                                     \
			if (!p_reversed) {                                                                                        \
				m_inherits::_notificationv(p_notification, p_reversed);                                               \
				if (_is_freed_under_call_out() != freed_before) {                                                     \
					return;                                                                                           \
				}                                                                                                     \
				m_class::_notification(p_notification);                                                               \
			} else {                                                                                                  \
				m_class::_notification(p_notification);                                                               \
				if (_is_freed_under_call_out() != freed_before) {                                                     \
					return;                                                                                           \
				}                                                                                                     \
				m_inherits::_notificationv(p_notification, p_reversed);                                               \
			}                                                                                                         \
		} else {                                                                                                      \
			m_inherits::_notificationv(p_notification, p_reversed);                                                   \
		}                                                                                                             \
	}                                                                                                                 \
                                                                                                                      \
private:

// Declares, in a class that has its own _notification, how that handler
// heeds Node's NOTIFICATION_MOVED_IN_PARENT (an Object::MovedInParentHeed):
// a class that does not say heeds every one. A node whose class chain and
// script heed none is not sent the notices of a sibling's removal, which
// would otherwise cost a level of N siblings cleared in order N^2 calls.
// Say it only of a handler that does nothing with the notice, or (ORDER)
// that only follows the node's place among its siblings (a drawing order).
#define TD_MOVED_IN_PARENT_HEED(m_class, m_heed) \
public:                                          \
	typedef m_class _moved_heed_class;           \
	static constexpr int _moved_heed_own = m_heed; \
                                                 \
private:

// Makes a class, and every descendant that does not use it again, save under
// its own name.
#define TDSAVE_TYPE(m_class)                                         \
public:                                                              \
	virtual String get_save_class() const override { return #m_class; } \
                                                                     \
private:

// The base of every engine class: identity, lifetime, notifications,
// properties, methods and signals by name, metadata, an optional script
// instance and one binding slot per script language.
//
// Life cycle: memnew constructs the object (its id is taken here, before
// any derived constructor runs) and then runs postinitialize_handler, which
// registers the class chain on first use and sends NOTIFICATION_POSTINITIALIZE
// base class first. memdelete runs predelete_handler (NOTIFICATION_PREDELETE,
// most derived class first), which may cancel the deletion, and only then the
// destructors, which drop every connection on both sides. Under a
// CallOutScope the destructors and the memory may wait (see there).
class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

	// How a class chain's notification handlers heed a node's moved-in-parent
	// notice (see TD_MOVED_IN_PARENT_HEED), weakest first.
	enum MovedInParentHeed {
		MOVED_HEED_NONE,
		// Only where the node's order among its siblings changes, not where
		// its index does because a sibling before it left.
		MOVED_HEED_ORDER,
		MOVED_HEED_INDEX,
	};

	enum ConnectFlags {
		CONNECT_DEFERRED = 1,
		CONNECT_PERSIST = 2,
		CONNECT_ONESHOT = 4,
		CONNECT_REFERENCE_COUNTED = 8,
	};

	// One signal connection, as every listing returns it.
	struct Connection {
		Object *source = nullptr;
		StringName signal;
		Object *target = nullptr;
		StringName method;
		uint32_t flags = 0;
		Vector<Variant> binds;

		// By source, signal, target, method; names by identity, not text.
		bool operator<(const Connection &p_conn) const;

		operator Variant() const;
		Connection() {}
		Connection(const Variant &p_variant);
	};

private:
	friend class ClassDB;
	friend class MessageQueue;
	friend class ObjectCallHolds;
	friend class SceneTree;
	friend class Reference;
	friend bool predelete_handler(Object *);
	friend void postinitialize_handler(Object *);

	// One entry of the signal table: the slots connected to one signal.
	struct Signal {
		// A slot's key: the target by id, so that an emission can tell a
		// freed target from a live one; then the method. Ordered by id, then
		// by the method name's identity.
		struct Target {
			ObjectID _id = 0;
			StringName method;

			bool operator<(const Target &p_target) const {
				return (_id == p_target._id) ? (method < p_target.method) : (_id < p_target._id);
			}

			Target(ObjectID p_id, const StringName &p_method) :
					_id(p_id), method(p_method) {}
			Target() {}
		};

		// The calls a one-shot slot has left, shared by every copy of the
		// slot map: each emission walks a copy of its own, so two threads'
		// emissions of one signal share this count and call the slot once
		// between them. One call per connect (a reference-counted one-shot
		// connected twice serves two emissions); an emission takes one just
		// before its call. Empty for other slots.
		class OneShotCalls {
			struct Shared;
			Shared *shared = nullptr;

		public:
			// Made with one call left, or given one more.
			void add_call();
			// Whether a call was left, and takes it.
			bool take_call() const;
			// Which count this is, for copies of one slot to compare.
			const void *identity() const { return shared; }

			OneShotCalls() {}
			OneShotCalls(const OneShotCalls &p_from);
			OneShotCalls &operator=(const OneShotCalls &p_from);
			~OneShotCalls();
		};

		struct Slot {
			int reference_count = 0;
			Connection conn;
			// The copy of the connection in the target's incoming list.
			List<Connection>::Element *cE = nullptr;
			// The target's bound method, found when connecting, for an
			// emission to call without a look-up by name while the class
			// registry's methods read the version they had then. Null when
			// the call must take the general path (the target's class
			// overrides call, or binds no such method).
			MethodBind *method_bind = nullptr;
			uint32_t methods_version = 0;
			OneShotCalls one_shot;
			// The target's home (see ObjectCallHolds::is_home), for the
			// emission to choose its hold before it finds the target.
			const void *target_home = nullptr;
		};

		// The entry's own key, beside the slots: an emission checks it
		// against the name it was given when it takes the entry from
		// last_emitted instead of the table.
		StringName name;
		// Sorted by key; erasing marks a slot gone (see LazyVMap), so a
		// level's nodes leaving a shared resource's signal cost no shifts.
		LazyVMap<Target, Slot> slot_map;
		// A non-empty name marks a user signal added at run time.
		MethodInfo user;
	};

	// The hash a name keeps, read in place: every emission finds its signal
	// by name, and the map's default hasher for names is a call.
	struct SignalNameHasher {
		static _FORCE_INLINE_ uint32_t hash(const StringName &p_name) { return p_name.hash(); }
	};

	// First, beside the class pointer: every notification and emission
	// reads these, and a pass over many objects (a frame's redraws) then
	// reads one cache line of each for them.
	ScriptInstance *script_instance = nullptr;
	HashMap<StringName, Signal, SignalNameHasher> signal_map;
	// The entry the last emission found, or null: an emitter sends the same
	// signal again and again, and a look-up by name is a chain of dependent
	// reads. Entries never move while they stay in the table; whatever
	// removes one clears this first. Atomic (relaxed) only because emissions
	// from one object may run on several threads while nothing connects.
	std::atomic<Signal *> last_emitted{ nullptr };
	bool signals_blocked = false;
	// 0 after construction, 4 as deletion starts and its notice is due, 1
	// once the notice goes out, 3 once the class chain kept it and the
	// script hears of it, 5 once detached by a free under a CallOutScope
	// (its memory waits for the outermost scope), 2 once destroyed.
	int32_t predelete_state = 0;
	// A Reference: its handles own it, and a free of one under a scope waits
	// only where a scope holds that very object (see predelete_handler).
	bool counted_by_handles = false;
	// Emits its signals on a thread of its own while others connect to them
	// (a server whose work runs on its own thread).
	bool signals_cross_threads = false;
	// The thread this object was made on (see ObjectCallHolds::is_home).
	// There its emissions walk the slots in place under a light hold of
	// this object, until another thread first changes its connections:
	// slots_reached is set then, for good, and every emission from then on
	// walks a copy taken under the lock, as any other thread's does.
	const void *home = nullptr;
	std::atomic<bool> slots_reached{ false };
	// A copy of every connection whose target is this object.
	List<Connection> connections;
	Set<Object *> change_receptors;
	ObjectID instance_id = 0;
	bool translate_messages = true;
	RefPtr script;
	// Made by the first entry set (or the first read of "__meta__", which
	// hands out the dictionary itself): most objects never have any, and an
	// empty dictionary is an allocation for each of them. Owned; freed last
	// in the destructor. Atomic for that const first read only.
	mutable std::atomic<Dictionary *> metadata{ nullptr };
	mutable const StringName *class_name_ptr = nullptr;
	std::atomic<int32_t> binding_count;
	void *script_instance_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	bool queued_for_deletion = false;

	void _add_user_signal(const String &p_name, const Array &p_args = Array());
	bool _has_user_signal(const StringName &p_name) const;
	Variant _emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Array _get_signal_list() const;
	Array _get_signal_connection_list(const String &p_signal) const;
	Array _get_incoming_connections() const;
	void _set_bind(const String &p_property, const Variant &p_value);
	Variant _get_bind(const String &p_name) const;
	void _set_indexed_bind(const NodePath &p_name, const Variant &p_value);
	Variant _get_indexed_bind(const NodePath &p_name) const;
	Array _get_property_list_bind() const;
	Array _get_method_list_bind() const;
	PoolVector<String> _get_meta_list_bind() const;

	void _notification_with_script(int p_notification, bool p_reversed);
	// Whether the deletion notice may go out now: only once, from freeing
	// the object. Reports the notice sent otherwise.
	bool _take_deletion_notice();
	void _send_deletion_notice(bool p_reversed);

	// The emissions running on this thread, innermost first (defined with
	// emission).
	struct SignalEmission;
	static thread_local SignalEmission *emissions_in_progress;
	// Before the slots of p_signal (null: of every signal) change: the
	// emissions from this object walking them keep the table they walk.
	void _pin_emissions(const Signal *p_signal);
	// Under this object's lock, before its slots change (p_signal's, or
	// every signal's for null): this thread's walks in place keep the
	// slots they read, and so do the home's where the change is made on
	// another thread. False when an entry must not be erased now (the
	// home walks it in place).
	bool _before_slots_change(Signal *p_signal);
	// Tells the emissions from this object that a slot was removed, or
	// (p_freed) that this object is being destroyed.
	void _mark_emissions(bool p_freed);
	// Whether p_emission may call the one-shot slot p_index of its walk:
	// it takes the slot's call, or an emission it runs inside took it.
	static bool _take_one_shot(SignalEmission &p_emission, int p_index);
	// After an emission walked its slots: removes the one-shot slots whose
	// calls it took, each target held while its slot goes.
	void _disconnect_one_shots(const StringName &p_signal, const SignalEmission &p_emission);
	void _clear_internal_resource_paths(const Variant &p_var);
	_FORCE_INLINE_ bool _shared_between_threads() const { return counted_by_handles || signals_cross_threads; }
	// Deletes this object for "free", unless handles still hold it.
	bool _free_self();
	// Drops every connection on both sides and the entry in ObjectDB: what
	// the destructor does first, and a detach at once.
	void _drop_connections_and_id();
	// The first step of a free under a CallOutScope: everything a caller
	// can see of a freed object, the script instance with it, the memory
	// left for the outermost scope.
	void _detach();
	// The second step, for every object this thread detached: the
	// destructors and the memory.
	static void _release_detached();

public:
	// A detached object and what memnew handed out for it (the most
	// derived object's address), waiting for its second step.
	struct DetachedObject {
		Object *object = nullptr;
		void *memory = nullptr;
	};

private:
	// The first step alone, for a free that leaves the second to calls in
	// flight on other threads (see ObjectCallHolds) or to the scope.
	DetachedObject _detach_now();
	// The second step of one object: now, or by its holders on other
	// threads when they still hold it.
	static void _release_detached_now(const DetachedObject &p_detached);
	static void _release_one_detached(Object *p_object, void *p_memory);

public:
	// Guards the state that objects on different threads reach through one
	// counted object (a texture, a mesh or a shape their nodes share): its
	// signal table, its list of incoming connections and its change
	// receptors. A plain object (a node) is one thread's and takes no lock,
	// so a game's per-frame emissions and connections between nodes cost
	// nothing more; only where a counted object is one of the ends is the
	// one process-wide lock taken, for the change or for an emission's copy
	// of the slots, never while a slot runs. Recursive: a source's
	// disconnect runs inside its target's teardown.
	class SharedStateLock {
		bool held = false;

	public:
		explicit SharedStateLock(const Object *p_object);
		SharedStateLock(const Object *p_a, const Object *p_b);
		~SharedStateLock();
		SharedStateLock(const SharedStateLock &) = delete;
		SharedStateLock &operator=(const SharedStateLock &) = delete;
	};

	// The name of one class, made by the first object of the class and
	// shared by every later one: making a name from text takes the name
	// table's lock, too dear for each object. Each class's slot is a static
	// of its _get_class_namev, constant-initialised and never destroyed, so
	// an object that outlives the statics at exit still reads it. When the
	// name table is taken down, _forget_class_names empties every slot, so a
	// core brought up again in the same process names its classes anew.
	struct ClassNameSlot {
		std::atomic<const StringName *> name{ nullptr };
		alignas(StringName) unsigned char storage[sizeof(StringName)] = {};
		// Under the slots' lock: whether storage holds a name, and the next
		// slot of the list _forget_class_names walks.
		bool made = false;
		ClassNameSlot *next = nullptr;

		_FORCE_INLINE_ const StringName *get(const char *p_class) {
			const StringName *got = name.load(std::memory_order_acquire);
			return got ? got : Object::_make_class_name(*this, p_class);
		}
	};
	// Empties every class's name slot; called as the name table goes, when
	// no object is made or named any more.
	static void _forget_class_names();

private:
	static const StringName *_make_class_name(ClassNameSlot &r_slot, const char *p_class);
	// The metadata, made if there is none yet.
	Dictionary &_metadata_made() const;

protected:
	// For an object whose signals another thread emits: its connections are
	// then guarded as a shared resource's are. Set once, before any connect.
	void _let_signals_cross_threads() { signals_cross_threads = true; }

	// Out-of-line doors into the registry for the class macro, which keeps
	// the registry's header out of every class header.
	static void _add_class_to_registry(const char *p_class, const char *p_inherits);
	// Runs a class's set-up (its record, its bindings) unless r_done says it
	// ran, under the global lock as registration runs: the first objects of
	// a class never registered may be made on two threads at once.
	static void _set_up_class_once(std::atomic<bool> &r_done, void (*p_set_up)());
	void _get_registered_property_list(const char *p_class, List<PropertyInfo> *p_list) const;

	// Whether a member named through a class resolves to that very class:
	// the pointer-to-member type of an inherited member names the ancestor.
	template <class Got, class Own>
	static constexpr bool _declares() { return std::is_same<Got, Own>::value; }
	// Whether the nearest declaration of call (by value list) in a class's
	// line is Object's own: deduction picks that one overload and names the
	// class declaring it.
	template <class C>
	static constexpr bool _is_object_call(Variant (C::*)(const StringName &, const Variant **, int, Variant::CallError &)) { return std::is_same<C, Object>::value; }

	// Objects this thread detached whose memory waits for the end of its
	// outermost CallOutScope.
	static inline thread_local uint32_t detached_on_thread = 0;

	// Object's own class hooks: nothing to add. Classes declare their own.
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_property) { return false; }
	bool _get(const StringName &p_name, Variant &r_property) const { return false; }
	void _get_property_list(List<PropertyInfo> *p_list) const {}
	void _notification(int p_notification) {}
	typedef Object _moved_heed_class;
	static constexpr int _moved_heed_own = MOVED_HEED_NONE;
	// Told after the script instance was set or replaced, for a class that
	// keeps what depends on it (a node's parent counts the children whose
	// scripts take notifications).
	virtual void _script_instance_changed() {}

	// The virtual operations, in slot order.
	virtual void _initialize_classv() { initialize_class(); }
	virtual bool _setv(const StringName &p_name, const Variant &p_property) { return false; }
	virtual bool _getv(const StringName &p_name, Variant &r_property) const { return false; }
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const {}
	virtual void _notificationv(int p_notification, bool p_reversed) {}
	virtual void _changed_callback(Object *p_changed, const char *p_prop) {}
	virtual const StringName *_get_class_namev() const;

public:
	virtual void _validate_property(PropertyInfo &property) const {}
	virtual String get_class() const { return "Object"; }
	virtual String get_save_class() const { return get_class(); }
	virtual bool is_class(const String &p_class) const { return (p_class == "Object"); }
	virtual bool is_class_ptr(void *p_ptr) const { return get_class_ptr_static() == p_ptr; }

	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// True when a call by name on this object is Object::call itself (no
	// class of its dynamic type overrides it), so that a method found in the
	// class registry for it may be called directly, as call would.
	virtual bool _has_plain_call() const { return typeid(*this) == typeid(Object); }
	// The strongest heed of the moved-in-parent notice among the class
	// chain's handlers (a MovedInParentHeed), the script aside.
	virtual int _moved_in_parent_heed() const { return MOVED_HEED_NONE; }
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);

	// Keyed access for classes indexed by any value; Object has no keys.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);

	virtual void get_translatable_strings(List<String> *p_strings) const;
	// Tool hook; the run-time adds nothing.
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {}

	virtual ~Object();

	// Class identity of Object itself.
	static void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	static const char *get_class_static() { return "Object"; }
	static const char *get_parent_class_static() { return ""; }
	static void initialize_class();
	static void register_custom_data_to_otdb() {}

	// The most derived class's name: cached at post-initialisation, asked
	// from the class while that cache is empty (during the base destructors).
	_FORCE_INLINE_ const StringName &get_class_name() const {
		if (!class_name_ptr) {
			return *_get_class_namev();
		}
		return *class_name_ptr;
	}

	// A downcast that tests the run-time class; null for a null pointer or an
	// object of another class.
	template <class T>
	static T *cast_to(Object *p_object) {
		return (p_object && p_object->is_class_ptr(T::get_class_ptr_static())) ? static_cast<T *>(p_object) : nullptr;
	}
	template <class T>
	static const T *cast_to(const Object *p_object) {
		return (p_object && p_object->is_class_ptr(T::get_class_ptr_static())) ? static_cast<const T *>(p_object) : nullptr;
	}

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }

	// The class chain, then the script instance, whatever the order. Inline:
	// a frame sends one to every item it redraws. A handler the chain runs may
	// free the object (a signal handler freeing the node that emits it from
	// its process notification), so nothing of it is read after the chain
	// unless it had a script, and then only once it is found alive by id.
	//
	// Held by a CallOutScope throughout, so the chain and the script run on
	// an object a handler freed only up to where they ask (the chain stops
	// there), and the free is done as the dispatch returns. The deletion
	// notice has none: the deletion under way is not put off.
	_FORCE_INLINE_ void notification(int p_notification, bool p_reversed = false) {
		if (unlikely(p_notification == NOTIFICATION_PREDELETE)) {
			_send_deletion_notice(p_reversed);
			return;
		}
		const CallOutScope call_out(this);
		if (script_instance) {
			_notification_with_script(p_notification, p_reversed);
		} else {
			_notificationv(p_notification, p_reversed);
		}
	}

	// Properties by name: the script instance first, then the class
	// registry, the pseudo-properties "script" and "__meta__", the class
	// hooks, and the keyed hooks last. r_valid may be null.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	void set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_indexed(const Vector<StringName> &p_names, bool *r_valid = nullptr) const;
	void get_property_list(List<PropertyInfo> *p_list, bool p_reversed = false) const;
	Variant::Type get_static_property_type(const StringName &p_property, bool *r_valid = nullptr) const;
	Variant::Type get_static_property_type_indexed(const Vector<StringName> &p_path, bool *r_valid = nullptr) const;
	void clear_internal_resource_paths();

	// Methods by name: the script instance first, then the class's bound
	// method; "free" deletes the object.
	bool has_method(const StringName &p_method) const;
	void get_method_list(List<MethodInfo> *p_list) const;
	Variant callv(const StringName &p_method, const Array &p_args);
	// The argument list ends at the first Nil value.
	Variant call(const StringName &p_name, VARIANT_ARG_LIST);
	void call_multilevel(const StringName &p_name, VARIANT_ARG_LIST);
	void call_deferred(const StringName &p_method, VARIANT_ARG_LIST);
	void set_deferred(const StringName &p_property, const Variant &p_value);
	Variant _call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// The script-facing call_deferred (the method's name, then its
	// arguments) for the object with this id, touching nothing of the
	// object: a thread hands work to a node that the main thread may free
	// meanwhile, and the queue finds it gone by its id when the call is due.
	static Variant call_deferred_by_id(ObjectID p_id, const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Signals.
	void add_user_signal(const MethodInfo &p_signal);
	Error emit_signal(const StringName &p_name, VARIANT_ARG_LIST);
	Error emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount);
	void get_signal_list(List<MethodInfo> *p_signals) const;
	void get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const;
	void get_all_signal_connections(List<Connection> *p_connections) const;
	bool has_persistent_signal_connections() const;
	void get_signals_connected_to_this(List<Connection> *p_connections) const;
	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds = Vector<Variant>(), uint32_t p_flags = 0);
	void disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	// A forced disconnect removes the slot whatever its reference count.
	// p_one_shot: an emission's removal of a one-shot slot it called, which
	// finds the slot gone silently where the target's free has begun.
	void _disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force = false, bool p_one_shot = false);
	bool is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const;
	// False while no signal of this object has been connected or added at
	// run time: an emission then finds nothing to call, so a hot emitter may
	// skip building it.
	_FORCE_INLINE_ bool _has_signal_entries() const { return !signal_map.empty(); }
	void set_block_signals(bool p_block) { signals_blocked = p_block; }
	bool is_blocking_signals() const { return signals_blocked; }

	// Script.
	void set_script(const RefPtr &p_script);
	RefPtr get_script() const { return script; }
	void set_script_instance(ScriptInstance *p_instance);
	_FORCE_INLINE_ ScriptInstance *get_script_instance() const { return script_instance; }
	// For an object that has neither: stores both, creating nothing.
	void set_script_and_instance(const RefPtr &p_script, ScriptInstance *p_instance);

	// Script language bindings, one slot per language index (below 8).
	void *get_script_instance_binding(int p_script_language_index);
	bool has_script_instance_binding(int p_script_language_index) const;
	void set_script_instance_binding(int p_script_language_index, void *p_data);
	int32_t get_script_instance_binding_count() const { return binding_count.load(); }
	void *get_script_instance_binding_slot(int p_script_language_index) const { return script_instance_bindings[p_script_language_index]; }

	// Metadata.
	bool has_meta(const String &p_name) const;
	// A Nil value erases the entry.
	void set_meta(const String &p_name, const Variant &p_value);
	Variant get_meta(const String &p_name) const;
	void get_meta_list(List<String> *p_list) const;

	// Translation.
	StringName tr(const StringName &p_message) const;
	void set_message_translation(bool p_enable) { translate_messages = p_enable; }
	bool can_translate_messages() const { return translate_messages; }

	// Change receptors. The run-time has no editor: nothing is delivered
	// through them.
	void add_change_receptor(Object *p_receptor);
	void remove_change_receptor(Object *p_receptor);
	void property_list_changed_notify() {}

	bool is_queued_for_deletion() const { return queued_for_deletion; }
	// From a PREDELETE handler: keeps the object alive.
	void cancel_delete();

	// Asked by a class's own deletion notice: whether it refuses the free
	// now (and reports why), as the scene tree does while it runs.
	virtual bool _refuses_free_now() { return false; }
	// A free detached the object (its destructors wait, see CallOutScope):
	// what a server keeps for it that a game can ask the server about goes
	// now. The class's destructor must then leave it be.
	virtual void _release_server_objects_now() {}
	// Whether the object was freed and only its memory is left, waiting for
	// the outermost CallOutScope of this thread (see there). Only to be
	// asked while a scope holds the object: without, a freed object is no
	// longer there.
	_FORCE_INLINE_ bool _is_freed_under_call_out() const { return predelete_state == 5; }
	// Whether a free of the object is under way (its deletion started and
	// has not ended): an owner freeing what it holds, from a handler of that
	// very deletion, passes over it rather than free it a second time.
	_FORCE_INLINE_ bool _is_deletion_under_way() const { return predelete_state == 1 || predelete_state == 3 || predelete_state == 4; }

	// Marks engine work that calls out of the object (emits signals, runs
	// handlers or scripts, moves children whose handlers run), which may
	// free the object or any other. Every bound method call, every
	// notification and every step of the main loop holds one, so no engine
	// frame that a script can reach runs outside a scope.
	//
	// A free made on this thread while it holds any scope does at once
	// everything a game can see of it: the deletion notice (a node leaves its
	// parent and the tree, its children are freed the same way), the script
	// instance is destroyed with what it holds (its files close, its servers
	// let their ports go, its references and resources go), a physics body
	// leaves its server, the id leaves ObjectDB (is_instance_valid is false),
	// every connection goes on both sides and the object emits nothing more.
	//
	// The rest (the destructors and the memory) goes at once too, unless
	// engine code may still hold the object by a bare pointer across the
	// call-out that freed it. That is so when a scope holds that very object
	// (its own method or notification is on the stack), or when the object
	// was made before the innermost scope or script call of the thread began:
	// engine code that keeps a pointer over a call-out took it before the
	// call-out, and every call-out a script can be reached through begins a
	// scope or a script call (ScriptCallMark). Such an object is detached:
	// its memory waits until the thread's outermost scope ends, before the
	// engine goes on to its next step, so engine code that goes on with it
	// reads a detached object, never freed memory; it must still not take a
	// detached node for one in the tree (freed() and Node::is_inside_tree()
	// say which). An object made and freed inside one call (a loop of new()
	// and free() in one handler) therefore goes whole each time. A free with
	// no scope on the thread (plain engine code, a test) is done at once.
	// A Reference belongs to its handles: its free waits only while a scope
	// holds that very object.
	//
	// A scope belongs to the thread that holds it: it marks only frees made
	// on that thread, the ones a call-out of its own can make. A free from
	// another thread of an object this thread works on is a race no scope
	// could mend. So the scopes are kept in a list per thread, linked
	// through the scopes themselves on the stack, and the object is not
	// written at all: two threads may hold scopes on one object with nothing
	// shared between them. The list costs two thread-local stores and the
	// last id handed out, read once.
	class ScriptCallMark;
	class CallOutScope {
	public:
		// p_object may be null for a step of the main loop that holds no
		// one object; freed() is then not to be asked.
		_FORCE_INLINE_ explicit CallOutScope(Object *p_object) :
				object(p_object), outer(innermost_on_thread), made_before(ObjectDB::last_id_handed_out()) { innermost_on_thread = this; }
		// Inline: scopes sit on per-item paths (a bound call, a redraw, a
		// layout), and almost none of them ends with memory to release.
		// Forced, as the compiler otherwise decides per batch of files, and
		// has left a bound call's scope out of line.
		_FORCE_INLINE_ ~CallOutScope() {
			innermost_on_thread = outer;
			if (unlikely(!outer && detached_on_thread != 0)) {
				_release_detached();
			}
		}
		CallOutScope(const CallOutScope &) = delete;
		CallOutScope &operator=(const CallOutScope &) = delete;

		// Whether the object was freed meanwhile (by its own free, or for a
		// node by an ancestor's): the one question engine code asks after a
		// call-out before it goes on with the object. The object stays
		// readable either way until this scope ends.
		_FORCE_INLINE_ bool freed() const { return object->_is_freed_under_call_out(); }
		// The same as the result of a method that held the scope: of one
		// whose work went through, and of one that stops short here.
		Went went() const { return freed() ? Went::FREED : Went::ON; }
		Went ends_here() const { return freed() ? Went::FREED : Went::ENDED; }

		// Whether a scope of this thread holds p_object.
		static bool holds(const Object *p_object);
		// Whether this thread holds any scope: a free now takes two steps.
		_FORCE_INLINE_ static bool any_on_thread() { return innermost_on_thread != nullptr; }
		// Whether p_object was made after the innermost scope and the
		// innermost script call of this thread began: no engine frame can
		// hold it over a call-out that is still running.
		static bool made_since_innermost(const Object *p_object);

		// A method's scope that only hands values on to the calls it makes
		// (call, emit_signal, a FuncRef's call_func): it holds its object,
		// keeps the outer scope's mark, and lets the script call it starts
		// keep it too (ScriptCallMark::forward_next), as nothing of it
		// holds an object by a bare pointer over them.
		struct Forwarding {};
		CallOutScope(Object *p_object, Forwarding) :
				object(p_object), outer(innermost_on_thread), made_before(outer ? outer->made_before : 0) { innermost_on_thread = this; }

	private:
		friend bool predelete_handler(Object *);
		friend class Object::ScriptCallMark;
		struct Deleting {};
		// The deletion's own scope: it holds the object for its notice, and
		// marks no new call-out, so what the notice frees that was made since
		// the call-out that freed the object goes whole too.
		CallOutScope(Object *p_object, Deleting) :
				object(p_object), outer(innermost_on_thread), made_before(outer ? outer->made_before : 0) { innermost_on_thread = this; }

		Object *object;
		const CallOutScope *outer;
		// The last id handed out as the scope began.
		ObjectID made_before;
		// Scopes end in the reverse order they begin (they live on the
		// stack and are neither copied nor moved), so the list is a stack.
		static inline thread_local const CallOutScope *innermost_on_thread = nullptr;
	};

	// Held by a script language over each run of a script's code (a call, a
	// resumed function) that the engine starts: objects made before it began
	// may be held by the engine code that called, and a free of one by the
	// script waits as under a scope. Marks only: it makes no free wait by
	// itself on a thread that holds no scope.
	class ScriptCallMark {
	public:
		_FORCE_INLINE_ ScriptCallMark() :
				outer_made_before(script_call_made_before) {
			if (!forwarded || forwarded_under != CallOutScope::innermost_on_thread) {
				script_call_made_before = ObjectDB::last_id_handed_out();
			}
			forwarded = false;
		}
		_FORCE_INLINE_ ~ScriptCallMark() { script_call_made_before = outer_made_before; }
		ScriptCallMark(const ScriptCallMark &) = delete;
		ScriptCallMark &operator=(const ScriptCallMark &) = delete;

		// Told by code that starts a script call and holds no object by a
		// bare pointer over it (a script calling another script's function,
		// a Forwarding scope's method): the next script call that starts
		// under the same innermost scope marks nothing new, so what a loop
		// makes and hands on to be freed goes whole, not at the step's end.
		// A scope begun in between (a native method's, which may hold its
		// arguments) makes the next call mark as usual.
		_FORCE_INLINE_ static void forward_next() {
			forwarded = true;
			forwarded_under = CallOutScope::innermost_on_thread;
		}
		// Said after the call: a word that no script call took goes.
		_FORCE_INLINE_ static void forward_none() { forwarded = false; }

	private:
		friend class CallOutScope;
		ObjectID outer_made_before;
		// The last id handed out as the innermost script call began.
		static inline thread_local ObjectID script_call_made_before = 0;
		static inline thread_local bool forwarded = false;
		static inline thread_local const CallOutScope *forwarded_under = nullptr;
	};

	Object();

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
};

// Hooks of memnew and memdelete for Object descendants.
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);
