#pragma once

#include "core/object_db.h"
#include "core/string_name.h"
#include "core/ustring.h"

#include <atomic>
#include <type_traits>


// Number of script languages that can keep a binding on an object.
#define MAX_SCRIPT_INSTANCE_BINDINGS 8

// The class macro: every class derived from Object declares itself with
// TDCLASS(Class, Parent) at the top of its body. It gives the class its name,
// its identity token, its one-time registration and the virtual overrides
// that chain notifications through the inheritance line. A class may declare
// these plain members, and the generated code calls them only when the class
// itself declares them:
//   static void _bind_methods();
//   void _notification(int p_what);
// The registry itself is reached through Object's out-of-line helpers, so
// class headers never include it.
//
// Property access, property lists and method calls by name join once the
// Variant type exists.
#define TDCLASS(m_class, m_inherits)                                                                                                        \
private:                                                                                                                                    \
	friend class ClassDB;                                                                                                                   \
	mutable StringName _class_name_cache_##m_class;                                                                                         \
                                                                                                                                            \
public:                                                                                                                                     \
	typedef m_inherits inherits_type;                                                                                                       \
	virtual String get_class() const override { return String(#m_class); }                                                                 \
	virtual const StringName *_get_class_namev() const override {                                                                           \
		if (!_class_name_cache_##m_class) {                                                                                                 \
			_class_name_cache_##m_class = StringName(StaticCString::create(#m_class));                                                      \
		}                                                                                                                                   \
		return &_class_name_cache_##m_class;                                                                                                \
	}                                                                                                                                       \
	static void *get_class_ptr_static() {                                                                                                   \
		static int ptr;                                                                                                                     \
		return &ptr;                                                                                                                        \
	}                                                                                                                                       \
	static const char *get_class_static() { return #m_class; }                                                                              \
	static const char *get_parent_class_static() { return m_inherits::get_class_static(); }                                                \
	virtual bool is_class(const String &p_class) const override { return (p_class == #m_class) || m_inherits::is_class(p_class); }       \
	virtual bool is_class_ptr(void *p_ptr) const override { return (p_ptr == get_class_ptr_static()) || m_inherits::is_class_ptr(p_ptr); } \
	static void initialize_class() {                                                                                                        \
		static bool initialized = false;                                                                                                    \
		if (initialized) {                                                                                                                  \
			return;                                                                                                                         \
		}                                                                                                                                   \
		m_inherits::initialize_class();                                                                                                     \
		Object::_add_class_to_registry(get_class_static(), get_parent_class_static());                                                     \
		if (&m_class::_bind_methods != &m_inherits::_bind_methods) {                                                                        \
			m_class::_bind_methods();                                                                                                       \
		}                                                                                                                                   \
		initialized = true;                                                                                                                 \
	}                                                                                                                                       \
                                                                                                                                            \
protected:                                                                                                                                  \
	virtual void _initialize_classv() override { initialize_class(); }                                                                      \
	virtual void _notificationv(int p_notification, bool p_reversed) override {                                                             \
		if (!p_reversed) {                                                                                                                  \
			m_inherits::_notificationv(p_notification, p_reversed);                                                                         \
		}                                                                                                                                   \
		if constexpr (Object::_declares<decltype(&m_class::_notification), void (m_class::*)(int)>()) {                                    \
			m_class::_notification(p_notification);                                                                                         \
		}                                                                                                                                   \
		if (p_reversed) {                                                                                                                   \
			m_inherits::_notificationv(p_notification, p_reversed);                                                                         \
		}                                                                                                                                   \
	}                                                                                                                                       \
                                                                                                                                            \
private:

// The base of every engine class: identity, lifetime and notifications.
//
// Life cycle: memnew constructs the object (its id is taken here, before
// any derived constructor runs) and then runs postinitialize_handler, which
// registers the class chain on first use and sends NOTIFICATION_POSTINITIALIZE
// base class first. memdelete runs predelete_handler (NOTIFICATION_PREDELETE,
// most derived class first), which may cancel the deletion, and only then the
// destructors.
class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

private:
	friend class ClassDB;
	friend class SceneTree;
	friend bool predelete_handler(Object *);
	friend void postinitialize_handler(Object *);

	// 0 after construction, 1 once deletion has started, 2 once destroyed.
	int32_t predelete_state = 0;
	ObjectID instance_id = 0;
	mutable StringName class_name_cache;
	mutable const StringName *class_name_ptr = nullptr;
	std::atomic<int32_t> binding_count;
	void *script_instance_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	bool queued_for_deletion = false;

protected:
	// Out-of-line door into the registry for the class macro, which keeps
	// the registry's header out of every class header.
	static void _add_class_to_registry(const char *p_class, const char *p_inherits);

	// Whether a member named through a class resolves to that very class:
	// the pointer-to-member type of an inherited member names the ancestor.
	template <class Got, class Own>
	static constexpr bool _declares() { return std::is_same<Got, Own>::value; }

	// Object's own class hooks: nothing to add. Classes declare their own.
	static void _bind_methods() {}
	void _notification(int p_notification) {}

	virtual void _initialize_classv() { initialize_class(); }
	virtual void _notificationv(int p_notification, bool p_reversed) {}
	virtual void _changed_callback(Object *p_changed, const char *p_prop) {}
	virtual const StringName *_get_class_namev() const;

public:
	virtual String get_class() const { return "Object"; }
	virtual String get_save_class() const { return get_class(); }
	virtual bool is_class(const String &p_class) const { return (p_class == "Object"); }
	virtual bool is_class_ptr(void *p_ptr) const { return get_class_ptr_static() == p_ptr; }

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

	void notification(int p_notification, bool p_reversed = false);

	int32_t get_script_instance_binding_count() const { return binding_count.load(); }
	void *get_script_instance_binding_slot(int p_script_language_index) const { return script_instance_bindings[p_script_language_index]; }

	bool is_queued_for_deletion() const { return queued_for_deletion; }
	// From a PREDELETE handler: keeps the object alive.
	void cancel_delete();

	Object();

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
};

// Hooks of memnew and memdelete for Object descendants.
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);
