#include "core/object.h"

#include "core/class_db.h"

// Life cycle.

void postinitialize_handler(Object *p_object) {
	p_object->class_name_ptr = p_object->_get_class_namev();
	p_object->_initialize_classv();
	p_object->notification(Object::NOTIFICATION_POSTINITIALIZE);
}

bool predelete_handler(Object *p_object) {
	p_object->predelete_state = 1;
	p_object->notification(Object::NOTIFICATION_PREDELETE, true);
	if (p_object->predelete_state) {
		// The base destructors ask the class for its name again.
		p_object->class_name_ptr = nullptr;
	}
	return p_object->predelete_state != 0;
}

void Object::cancel_delete() {
	// Cleared, so that predelete_handler keeps the object.
	predelete_state = 0;
}

Object::Object() :
		binding_count(0) {
	instance_id = 0;
	// Registered before any derived constructor runs.
	instance_id = ObjectDB::add_instance(this);
	queued_for_deletion = false;
	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		script_instance_bindings[i] = nullptr;
	}
}

Object::~Object() {
	ObjectDB::remove_instance(this);
	instance_id = 0;
	predelete_state = 2;
}

// Class identity.

const StringName *Object::_get_class_namev() const {
	if (!class_name_cache) {
		class_name_cache = StringName(StaticCString::create("Object"));
	}
	return &class_name_cache;
}

void Object::initialize_class() {
	static bool initialized = false;
	if (initialized) {
		return;
	}
	ClassDB::_add_class<Object>();
	_bind_methods();
	initialized = true;
}

void Object::_add_class_to_registry(const char *p_class, const char *p_inherits) {
	ClassDB::_add_class2(StringName(StaticCString::create(p_class)), StringName(p_inherits));
}

void Object::notification(int p_notification, bool p_reversed) {
	_notificationv(p_notification, p_reversed);
}
