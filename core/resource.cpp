#include "core/resource.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_file_read_scope.h"
#include "core/io/resource_loader.h"
#include "core/object_db.h"
#include "core/os/pause_points.h"
#include "core/resource_cache.h"
#include "core/script_language.h"
#include "core/sorted_search.h"

#include <mutex>

void Resource::register_custom_data_to_otdb() {
	ClassDB::add_resource_base_extension("res", "Resource");
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	if (path_cache == p_path) {
		return;
	}
	Ref<Resource> holder;
	if (!_change_path(p_path, p_take_over, holder)) {
		bool exists = true;
		FAIL_IF(exists);
	}
}

Ref<Resource> Resource::_set_path_or_holder(const String &p_path) {
	Ref<Resource> holder;
	if (path_cache != p_path) {
		_change_path(p_path, false, holder);
	}
	return holder;
}

bool Resource::_change_path(const String &p_path, bool p_take_over, Ref<Resource> &r_holder) {
	const bool had_path = !path_cache.empty();
	if (had_path) {
		ResourceCache::_erase(path_cache, this);
	}
	path_cache = String();

	if (!p_path.empty()) {
		PausePoints::reach(PausePoints::RESOURCE_CLAIMS_PATH, p_path);
		// Before the copy can be found under the path: inside a read it is
		// not whole until the read ends.
		ResourceFileReadScope::note_claim(p_path, get_instance_id());
		if (!ResourceCache::_claim(p_path, this, p_take_over, r_holder)) {
			// Another keeps the path: what the class keeps beside it follows
			// the path this one ended with, none.
			if (had_path) {
				_apply_path(path_cache);
			}
			return false;
		}
	}
	path_cache = p_path;
	if (!p_path.empty()) {
		PausePoints::reach(PausePoints::RESOURCE_CLAIMED_PATH, p_path);
	}
	_apply_path(path_cache);
	_resource_path_changed();
	return true;
}

void Resource::_set_path(const String &p_path) {
	set_path(p_path, false);
}

void Resource::_take_over_path(const String &p_path) {
	set_path(p_path, true);
}

void Resource::emit_changed() {
	emit_signal(CoreStringNames::get_singleton()->changed);
}

void Resource::register_owner(Object *p_owner) {
	FAIL_NULL(p_owner);
	const ObjectID id = p_owner->get_instance_id();
	FAIL_IF_MSG(id == 0, "An object without an id can't own a resource.");
	// The owners of a shared resource (a shape) are nodes on any thread.
	const SharedStateLock lock(this);
	if (!owners.has(id)) {
		owners.set(id, true);
		owner_registrations++;
	}
}

void Resource::unregister_owner(Object *p_owner) {
	FAIL_NULL(p_owner);
	const SharedStateLock lock(this);
	owners.erase(p_owner->get_instance_id());
}

// The first of the sorted ids above p_id.
static int _first_id_after(const Vector<ObjectID> &p_ids, ObjectID p_id) {
	return sorted_first_not_before(p_ids.size(), [&](int i) { return p_ids[i] <= p_id; });
}

void Resource::notify_change_to_owners() {
	// An owner told may free itself or others, or register more: the walk
	// goes up the ids as they are at each step, telling every owner still
	// registered once, and those registered meanwhile if they come after
	// the last one told. The resource is held throughout, as an owner may
	// drop what it held of it.
	Vector<ObjectID> ids;
	uint32_t registrations;
	{
		const SharedStateLock lock(this);
		if (owners.empty()) {
			return;
		}
		ids = owners.get_keys();
		registrations = owner_registrations;
	}
	const RES keep(this);
	ObjectID last_told = 0;
	for (int i = 0;; i++) {
		bool registered;
		{
			const SharedStateLock lock(this);
			if (owner_registrations != registrations) {
				registrations = owner_registrations;
				ids = owners.get_keys();
				i = _first_id_after(ids, last_told);
			}
			if (i >= ids.size()) {
				break;
			}
			registered = owners.has(ids[i]);
		}
		const ObjectID id = ids[i];
		if (!registered) {
			continue; // Unregistered by an owner told before.
		}
		last_told = id;
		Object *obj = ObjectDB::get_instance(id);
		CONTINUE_IF(!obj);
		obj->call("resource_changed", keep);
	}
}

void Resource::set_as_translation_remapped(bool p_remapped) {
	if (remap_link.in_list() == p_remapped) {
		return;
	}

	ResourceCache::_write_lock();
	if (p_remapped) {
		ResourceLoader::remapped_list.add(&remap_link);
	} else {
		ResourceLoader::remapped_list.remove(&remap_link);
	}
	ResourceCache::_write_unlock();
}

void Resource::setup_local_to_scene() {
	if (get_script_instance()) {
		Variant::CallError ce;
		get_script_instance()->call("_setup_local_to_scene", nullptr, 0, ce);
	}
}

// Node derives from Object alone, with no other or virtual base, so the
// scene root's address is its Object's address. The core cannot see Node's
// definition to convert it; the scene layer that sets the root can, and the
// id names that node alone (ids are never reused). A root given that was
// no live object has no id and is handed back as given, to native callers
// only.
void Resource::_set_local_scene(Node *p_scene) {
	Object *scene = reinterpret_cast<Object *>(p_scene);
	local_scene = p_scene;
	local_scene_id = scene && ObjectDB::instance_validate(scene) ? scene->get_instance_id() : 0;
}

Node *Resource::get_local_scene() const {
	if (!local_scene_id) {
		return local_scene;
	}
	return ObjectDB::get_instance(local_scene_id) ? local_scene : nullptr;
}

Object *Resource::_get_local_scene_object() const {
	return local_scene_id ? ObjectDB::get_instance(local_scene_id) : nullptr;
}

void Resource::_bind_methods() {
	ClassDB::bind_method("set_path", &Resource::_set_path);
	ClassDB::bind_method("take_over_path", &Resource::_take_over_path);
	ClassDB::bind_method("get_path", &Resource::get_path);
	ClassDB::bind_method("set_name", &Resource::set_name);
	ClassDB::bind_method("get_name", &Resource::get_name);
	ClassDB::bind_method("get_rid", &Resource::get_rid);
	ClassDB::bind_method("set_local_to_scene", &Resource::set_local_to_scene);
	ClassDB::bind_method("is_local_to_scene", &Resource::is_local_to_scene);
	ClassDB::bind_method("get_local_scene", &Resource::_get_local_scene_object);
	ClassDB::bind_method("setup_local_to_scene", &Resource::setup_local_to_scene);
	ClassDB::bind_method("duplicate", &Resource::duplicate, false);

	ADD_SIGNAL(MethodInfo("changed"));

	ADD_GROUP("Resource", "resource_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resource_local_to_scene"), "set_local_to_scene", "is_local_to_scene");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_name"), "set_name", "get_name");
}

String Resource::describe_misfit(const StringName &p_class, const StringName &p_property, const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return String();
	}
	const Resource *res = Object::cast_to<Resource>(p_value.operator Object *());
	PropertyInfo info;
	if (!res || !ClassDB::get_listed_property(p_class, p_property, &info) || info.hint != PROPERTY_HINT_RESOURCE_TYPE || info.hint_string.empty()) {
		return String();
	}
	const Vector<String> kinds = info.hint_string.split(",");
	for (int i = 0; i < kinds.size(); i++) {
		if (res->is_class(kinds[i].strip_edges())) {
			return String();
		}
	}
	String text = "takes a resource of type " + info.hint_string + ", not " + res->get_class();
	if (!res->get_path().empty() && res->get_path().find("::") == -1) {
		text += " \"" + res->get_path() + "\"";
	}
	return text;
}

namespace {

struct NamedValueCheckEntry {
	StringName of_class;
	Resource::NamedValueCheck check;
};

// Filled as the classes register, read by every load: under a lock, as
// loads run on any thread.
std::mutex named_value_checks_lock;
Vector<NamedValueCheckEntry> named_value_checks;

} // namespace

void Resource::add_named_value_check(const StringName &p_class, NamedValueCheck p_check) {
	std::lock_guard<std::mutex> hold(named_value_checks_lock);
	for (int i = 0; i < named_value_checks.size(); i++) {
		if (named_value_checks[i].of_class == p_class && named_value_checks[i].check == p_check) {
			return;
		}
	}
	named_value_checks.push_back({ p_class, p_check });
}

String Resource::describe_unnamed_value(const Object *p_object, const StringName &p_property, const Variant &p_value) {
	if (!p_object) {
		return String();
	}
	Vector<NamedValueCheckEntry> checks;
	{
		std::lock_guard<std::mutex> hold(named_value_checks_lock);
		checks = named_value_checks;
	}
	for (int i = 0; i < checks.size(); i++) {
		if (p_object->is_class(checks[i].of_class)) {
			const String text = checks[i].check(p_object, p_property, p_value);
			if (!text.empty()) {
				return text;
			}
		}
	}
	return String();
}

Resource::Resource()
    : remap_link(this) {
}

Resource::~Resource() {
	if (!path_cache.empty()) {
		ResourceCache::_erase(path_cache, this);
	}
	if (!owners.empty()) {
		REPORT_WARNING("Resource is still owned");
	}
	// Unlinked under the lock, so that a locale change copying the list on
	// another thread never walks a half-removed link.
	set_as_translation_remapped(false);
}
