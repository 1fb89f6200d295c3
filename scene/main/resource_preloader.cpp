/*
 * Stores resources under unique names and turns them into a pair of arrays and back for saving.
 * Additions and renames both pass through add_resource, which settles name clashes, while loading
 * writes the map directly after checking the arrays.
 */
#include "scene/main/resource_preloader.h"

#include "core/class_db.h"

// Replaces the whole content. The map is emptied before the checks, so malformed data leaves the
// preloader empty rather than with its old content.
void ResourcePreloader::_set_resources(const Array &p_data) {
	resources.clear();

	FAIL_IF(p_data.size() != 2);
	PoolVector<String> names = p_data[0];
	Array resdata = p_data[1];

	FAIL_IF(names.size() != resdata.size());

	for (int i = 0; i < resdata.size(); i++) {
		String name = names[i];
		RES resource = resdata[i];
		// Skipping null entries keeps the rule that every stored value is set. A name that occurs
		// twice keeps its last resource.
		CONTINUE_IF(!resource.is_valid());
		resources[name] = resource;
	}
}

Array ResourcePreloader::_get_resources() const {
	PoolVector<String> names;
	Array arr;
	FAIL_IF_V(arr.resize(resources.size()) != OK, Array());
	FAIL_IF_V(names.resize(resources.size()) != OK, Array());

	// Collected as text first because the map's own order follows the identity of the names;
	// sorting by text gives the same array for the same content.
	Set<String> sorted_names;
	for (const Map<StringName, RES>::Element *E = resources.front(); E; E = E->next()) {
		sorted_names.insert(E->key());
	}

	int i = 0;
	for (Set<String>::Element *E = sorted_names.front(); E; E = E->next()) {
		names.set(i, E->get());
		arr[i] = resources[E->get()];
		i++;
	}

	Array res;
	res.push_back(names);
	res.push_back(arr);
	return res;
}

void ResourcePreloader::add_resource(const StringName &p_name, const RES &p_resource) {
	FAIL_IF(p_resource.is_null());
	if (resources.has(p_name)) {
		StringName new_name;
		int idx = 2;
		while (true) {
			// With "tex" and "tex 2" taken, the loop tries "tex 2", then settles on "tex 3". The
			// call below then finds a free name and recurses no further.
			new_name = String(p_name) + " " + itos(idx);
			if (resources.has(new_name)) {
				idx++;
				continue;
			}
			break;
		}
		add_resource(new_name, p_resource);
	} else {
		resources[p_name] = p_resource;
	}
}

void ResourcePreloader::remove_resource(const StringName &p_name) {
	FAIL_IF(!resources.has(p_name));
	resources.erase(p_name);
}

void ResourcePreloader::rename_resource(const StringName &p_from_name, const StringName &p_to_name) {
	FAIL_IF(!resources.has(p_from_name));

	// This reference keeps the resource alive between the erase and the new entry. Erasing first
	// also frees the old name, so renaming "a" to "a" keeps it instead of giving "a 2".
	RES res = resources[p_from_name];

	resources.erase(p_from_name);
	add_resource(p_to_name, res);
}

bool ResourcePreloader::has_resource(const StringName &p_name) const {
	return resources.has(p_name);
}

RES ResourcePreloader::get_resource(const StringName &p_name) const {
	FAIL_IF_V(!resources.has(p_name), RES());
	return resources[p_name];
}

PoolVector<String> ResourcePreloader::_get_resource_list() const {
	PoolVector<String> res;
	FAIL_IF_V(res.resize(resources.size()) != OK, PoolVector<String>());
	int i = 0;
	for (const Map<StringName, RES>::Element *E = resources.front(); E; E = E->next(), i++) {
		// These names come in the map's order, not in text order as in _get_resources.
		res.set(i, E->key());
	}
	return res;
}

void ResourcePreloader::get_resource_list(List<StringName> *p_list) {
	// Appends to the list and leaves what it already holds.
	for (Map<StringName, RES>::Element *E = resources.front(); E; E = E->next()) {
		p_list->push_back(E->key());
	}
}

void ResourcePreloader::_bind_methods() {
	ClassDB::bind_method("_set_resources", &ResourcePreloader::_set_resources);
	ClassDB::bind_method("_get_resources", &ResourcePreloader::_get_resources);

	ClassDB::bind_method("add_resource", &ResourcePreloader::add_resource);
	ClassDB::bind_method("remove_resource", &ResourcePreloader::remove_resource);
	ClassDB::bind_method("rename_resource", &ResourcePreloader::rename_resource);
	ClassDB::bind_method("has_resource", &ResourcePreloader::has_resource);
	ClassDB::bind_method("get_resource", &ResourcePreloader::get_resource);
	ClassDB::bind_method("get_resource_list", &ResourcePreloader::_get_resource_list);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "resources", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_resources", "_get_resources");
}

ResourcePreloader::ResourcePreloader() {
}
