/*
 * Keeps the item table and translates it to and from flat "item/<id>/<field>" properties. Loading
 * enters through _set, which creates the item on demand and then calls the same setters scripts
 * use, so a loaded field passes the same checks and sends the same notices as an edit. Saving
 * walks the ids in _get_property_list and reads each field back through _get. Setters, getters and
 * removal refuse an id that is not in the table, so create_item has to come first.
 */
#include "scene/resources/mesh_library.h"

#include "core/class_db.h"

// Item properties are named "item/<id>/<field>".
static const char *MESH_LIBRARY_ITEM_PREFIX = "item/";

bool MeshLibrary::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (!name.begins_with(MESH_LIBRARY_ITEM_PREFIX)) {
		return false;
	}
	// "item/3/mesh" splits at the slashes into "item", "3" and "mesh", which gives idx 3 and what
	// "mesh".
	const int idx = name.get_slicec('/', 1).to_int();
	const String what = name.get_slicec('/', 2);
	// The item comes first, whatever the field: files list an item's
	// fields one by one.
	if (!item_map.has(idx)) {
		create_item(idx);
	}

	if (what == "name") {
		set_item_name(idx, p_value);
	} else if (what == "mesh") {
		set_item_mesh(idx, p_value);
	} else if (what == "shape") {
		// The single-shape form older files hold: one shape at the item's
		// origin, kept even when it is not a shape.
		Vector<ShapeData> shapes;
		ShapeData sd;
		sd.shape = p_value;
		shapes.push_back(sd);
		set_item_shapes(idx, shapes);
	} else if (what == "shapes") {
		_set_item_shapes(idx, p_value);
	} else if (what == "preview") {
		set_item_preview(idx, p_value);
	} else if (what == "navmesh") {
		set_item_navmesh(idx, p_value);
	} else {
		return false;
	}
	return true;
}

bool MeshLibrary::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	const int idx = name.get_slicec('/', 1).to_int();
	// Reading never creates an item, unlike _set: an unknown id fails here.
	FAIL_IF_V(!item_map.has(idx), false);
	const String what = name.get_slicec('/', 2);

	if (what == "name") {
		r_ret = get_item_name(idx);
	} else if (what == "mesh") {
		r_ret = get_item_mesh(idx);
	} else if (what == "shapes") {
		// Only the "shapes" form is given out, so an item loaded from the single "shape" field is
		// stored again as a list.
		r_ret = _get_item_shapes(idx);
	} else if (what == "navmesh") {
		r_ret = get_item_navmesh(idx);
	} else if (what == "preview") {
		r_ret = get_item_preview(idx);
	} else {
		return false;
	}
	return true;
}

void MeshLibrary::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		const String name = String(MESH_LIBRARY_ITEM_PREFIX) + itos(E->key()) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, name + "name"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, name + "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"));
		p_list->push_back(PropertyInfo(Variant::ARRAY, name + "shapes"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, name + "navmesh", PROPERTY_HINT_RESOURCE_TYPE, "NavigationMesh"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, name + "preview", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_EDITOR_HELPER));
	}
}

void MeshLibrary::create_item(int p_item) {
	// Negative ids stay out of the table, which leaves -1 free for find_item_by_name to mean "not
	// found".
	FAIL_IF(p_item < 0);
	// An existing item is refused because the assignment below would replace its fields with empty
	// ones.
	FAIL_IF(item_map.has(p_item));
	item_map[p_item] = Item();
}

void MeshLibrary::set_item_name(int p_item, const String &p_name) {
	// Writing through item_map[] adds a missing key, as create_item relies on. Without this test,
	// naming an unknown id would quietly create an item; the other setters test for the same
	// reason.
	FAIL_IF(!item_map.has(p_item));
	item_map[p_item].name = p_name;
	emit_changed();
}

void MeshLibrary::set_item_mesh(int p_item, const Ref<Mesh> &p_mesh) {
	FAIL_IF(!item_map.has(p_item));
	item_map[p_item].mesh = p_mesh;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_shapes(int p_item, const Vector<ShapeData> &p_shapes) {
	FAIL_IF(!item_map.has(p_item));
	item_map[p_item].shapes = p_shapes;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_navmesh(int p_item, const Ref<NavigationMesh> &p_navmesh) {
	FAIL_IF(!item_map.has(p_item));
	item_map[p_item].navmesh = p_navmesh;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_preview(int p_item, const Ref<Texture> &p_preview) {
	FAIL_IF(!item_map.has(p_item));
	item_map[p_item].preview = p_preview;
	emit_changed();
}

String MeshLibrary::get_item_name(int p_item) const {
	FAIL_IF_V(!item_map.has(p_item), "");
	return item_map[p_item].name;
}

Ref<Mesh> MeshLibrary::get_item_mesh(int p_item) const {
	FAIL_IF_V(!item_map.has(p_item), Ref<Mesh>());
	return item_map[p_item].mesh;
}

Vector<MeshLibrary::ShapeData> MeshLibrary::get_item_shapes(int p_item) const {
	FAIL_IF_V(!item_map.has(p_item), Vector<ShapeData>());
	return item_map[p_item].shapes;
}

Ref<NavigationMesh> MeshLibrary::get_item_navmesh(int p_item) const {
	FAIL_IF_V(!item_map.has(p_item), Ref<NavigationMesh>());
	return item_map[p_item].navmesh;
}

Ref<Texture> MeshLibrary::get_item_preview(int p_item) const {
	FAIL_IF_V(!item_map.has(p_item), Ref<Texture>());
	return item_map[p_item].preview;
}

void MeshLibrary::remove_item(int p_item) {
	FAIL_IF(!item_map.has(p_item));
	// The item goes before anyone is told, so an owner that looks the id up during the notice
	// already finds it missing.
	item_map.erase(p_item);
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::clear() {
	item_map.clear();
	notify_change_to_owners();
	emit_changed();
}

int MeshLibrary::find_item_by_name(const String &p_name) const {
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		// The map runs in ascending key order, so when several items share a name the lowest id
		// wins. The comparison is exact and the search linear.
		if (E->get().name == p_name) {
			return E->key();
		}
	}
	return -1;
}

Vector<int> MeshLibrary::get_item_list() const {
	Vector<int> ret;
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		ret.push_back(E->key());
	}
	return ret;
}

int MeshLibrary::get_last_unused_item_id() const {
	if (!item_map.size()) {
		return 0;
	}
	// One past the highest id, not the first gap: with items 0, 1 and 5 the answer is 6, although
	// 2 is free. This rests on the map keeping its keys sorted, so that back() is the largest.
	return item_map.back()->key() + 1;
}

void MeshLibrary::_set_item_shapes(int p_item, const Array &p_shapes) {
	// The array holds pairs, a shape and then its transform, so an odd length can't be paired up.
	// It is refused before the item's present shapes are touched.
	FAIL_IF(p_shapes.size() & 1);
	Vector<ShapeData> shapes;
	for (int i = 0; i < p_shapes.size(); i += 2) {
		ShapeData sd;
		sd.shape = p_shapes[i + 0];
		sd.local_transform = p_shapes[i + 1];
		// An entry whose shape is null or of another type is dropped together with its transform.
		// For [A, Ta, null, Tb] the item ends with the single shape A at Ta.
		if (sd.shape.is_valid()) {
			shapes.push_back(sd);
		}
	}
	set_item_shapes(p_item, shapes);
}

Array MeshLibrary::_get_item_shapes(int p_item) const {
	// Inverse of _set_item_shapes: n shapes give 2n elements, shape i at 2i and its transform at
	// 2i + 1. An unknown id yields an empty array, through get_item_shapes.
	const Vector<ShapeData> shapes = get_item_shapes(p_item);
	Array ret;
	for (int i = 0; i < shapes.size(); i++) {
		ret.push_back(shapes[i].shape);
		ret.push_back(shapes[i].local_transform);
	}
	return ret;
}

void MeshLibrary::_bind_methods() {
	ClassDB::bind_method("create_item", &MeshLibrary::create_item);
	ClassDB::bind_method("set_item_name", &MeshLibrary::set_item_name);
	ClassDB::bind_method("set_item_mesh", &MeshLibrary::set_item_mesh);
	ClassDB::bind_method("set_item_navmesh", &MeshLibrary::set_item_navmesh);
	// Scripts get the flat Array form under the public name, since ShapeData is a plain struct
	// that a Variant can't carry. The same holds for get_item_shapes below.
	ClassDB::bind_method("set_item_shapes", &MeshLibrary::_set_item_shapes);
	ClassDB::bind_method("set_item_preview", &MeshLibrary::set_item_preview);
	ClassDB::bind_method("get_item_name", &MeshLibrary::get_item_name);
	ClassDB::bind_method("get_item_mesh", &MeshLibrary::get_item_mesh);
	ClassDB::bind_method("get_item_navmesh", &MeshLibrary::get_item_navmesh);
	ClassDB::bind_method("get_item_shapes", &MeshLibrary::_get_item_shapes);
	ClassDB::bind_method("get_item_preview", &MeshLibrary::get_item_preview);
	ClassDB::bind_method("remove_item", &MeshLibrary::remove_item);
	ClassDB::bind_method("find_item_by_name", &MeshLibrary::find_item_by_name);
	ClassDB::bind_method("clear", &MeshLibrary::clear);
	ClassDB::bind_method("get_item_list", &MeshLibrary::get_item_list);
	ClassDB::bind_method("get_last_unused_item_id", &MeshLibrary::get_last_unused_item_id);
}
