#include "scene/main/instance_placeholder.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "scene/resources/packed_scene.h"

bool InstancePlaceholder::_set(const StringName &p_name, const Variant &p_value) {
	PropSet ps;
	ps.name = p_name;
	ps.value = p_value;
	stored_values.push_back(ps);
	return true;
}

// A name set twice answers with its first value here, while the replay in create_instance ends
// with its last.
bool InstancePlaceholder::_get(const StringName &p_name, Variant &r_ret) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			r_ret = E->get().value;
			return true;
		}
	}
	return false;
}

bool InstancePlaceholder::get_stored_value(const StringName &p_name, int p_occurrence, Variant &r_value) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		// The count drops only on a matching name. With a=1, b=2, a=3 and occurrence 1, the first
		// a lowers it to 0, b leaves it alone and the second a returns 3.
		if (E->get().name == p_name && p_occurrence-- == 0) {
			r_value = E->get().value;
			return true;
		}
	}
	return false;
}

void InstancePlaceholder::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		PropertyInfo pi;
		pi.name = E->get().name;
		pi.type = E->get().value.get_type();
		pi.usage = PROPERTY_USAGE_STORAGE;
		p_list->push_back(pi);
	}
}

void InstancePlaceholder::set_instance_path(const String &p_name) {
	path = p_name;
}

String InstancePlaceholder::get_instance_path() const {
	return path;
}

Node *InstancePlaceholder::create_instance(bool p_replace, const Ref<PackedScene> &p_custom_scene) {
	FAIL_IF_V(!is_inside_tree(), NULL);

	Node *base = get_parent();
	if (!base) {
		return nullptr;
	}

	Ref<PackedScene> ps;
	if (p_custom_scene.is_valid()) {
		ps = p_custom_scene;
	} else {
		ps = ResourceLoader::load(path, "PackedScene");
	}
	if (!ps.is_valid()) {
		return nullptr;
	}
	Node *scene = ps->instance();
	// A scene that gives no node leaves the placeholder where it was.
	FAIL_NULL_V(scene, NULL);
	scene->set_name(get_name());
	int pos = get_position_in_parent();

	// Set before add_child, so the scene's enter and ready handlers already see these values.
	for (List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		scene->set(E->get().name, E->get().value);
	}

	// Leaving before the scene is added frees the name and the index. Without p_replace both stay
	// siblings: add_child gives the scene a generated name if the names still match, and a
	// placeholder at index 2 moves to 3.
	if (p_replace) {
		queue_delete();
		base->remove_child(this);
	}

	base->add_child(scene);
	base->move_child(scene, pos);

	return scene;
}

void InstancePlaceholder::replace_by_instance(const Ref<PackedScene> &p_custom_scene) {
	create_instance(true, p_custom_scene);
}

Dictionary InstancePlaceholder::get_stored_values(bool p_with_order) {
	Dictionary ret;
	PoolVector<String> order;
	for (List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		// A repeated name keeps only its last value here, but appears in the order list once per
		// set.
		ret[String(E->get().name)] = E->get().value;
		if (p_with_order) {
			order.push_back(E->get().name);
		}
	}
	if (p_with_order) {
		ret[".order"] = order;
	}
	return ret;
}

void InstancePlaceholder::_bind_methods() {
	ClassDB::bind_method("get_stored_values", &InstancePlaceholder::get_stored_values, false);
	ClassDB::bind_method("create_instance", &InstancePlaceholder::create_instance, false, Variant());
	ClassDB::bind_method("replace_by_instance", &InstancePlaceholder::replace_by_instance, Variant());
	ClassDB::bind_method("get_instance_path", &InstancePlaceholder::get_instance_path);
}

InstancePlaceholder::InstancePlaceholder() {
}
