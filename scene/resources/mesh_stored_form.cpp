// The stored form of array meshes: blend shape names, then one dictionary
// of server-encoded buffers per surface, listed (and so loaded) in the order
// that lets each setter accept what it is given.

#include "core/class_db.h"
#include "core/dictionary.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "servers/visual_server.h"

// Stored but not shown, and not one a user edits by hand.
static const uint32_t STORED_ONLY_USAGE = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

// "surface_N/sub": N counted from 1; false without a "/".
static bool _split_surface_editor_name(const String &p_name, int &r_number, String &r_sub) {
	const int slash = p_name.find("/");
	if (slash == -1) {
		return false;
	}
	// The prefix "surface_" is 8 characters long. In "surface_12/name" the slash is at 10, so 2
	// characters are taken and the number is 12.
	r_number = p_name.substr(8, slash - 8).to_int();
	r_sub = p_name.get_slicec('/', 1);
	return true;
}

// Answers three families of names: the blend shape properties, the editor's "surface_N/..." and
// the stored "surfaces/N". A generated mesh answers none of them, in step with _get_property_list,
// which lists none for it.
bool ArrayMesh::_get(const StringName &p_name, Variant &r_ret) const {
	if (_is_generated()) {
		return false;
	}
	const String name = p_name;
	if (name == "blend_shape/names") {
		PoolVector<String> names;
		for (int i = 0; i < blend_shapes.size(); i++) {
			names.push_back(blend_shapes[i]);
		}
		r_ret = names;
		return true;
	}
	if (name == "blend_shape/mode") {
		r_ret = get_blend_shape_mode();
		return true;
	}
	// "surface_1/name" and "surfaces/0" already differ in their eighth character, so neither
	// prefix test catches the other family.
	if (name.begins_with("surface_")) {
		int n = 0;
		String sub;
		if (!_split_surface_editor_name(name, n, sub)) {
			return false;
		}
		if (sub == "material") {
			// The editor counts from 1 and the mesh from 0: "surface_1/material" is the material
			// of surface 0.
			r_ret = surface_get_material(n - 1);
		} else if (sub == "name") {
			r_ret = surface_get_name(n - 1);
		}
		return true;
	}
	if (!name.begins_with("surfaces")) {
		return false;
	}

	const int idx = name.get_slicec('/', 1).to_int();
	FAIL_INDEX_V(idx, surfaces.size(), false);

	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// The keys written here are the ones _set reads in its "array_data" branch, so a change to one
	// needs the same change in the other. The buffers stay in the server's encoding and go back
	// with their format, without being encoded again.
	Dictionary d;
	d["array_data"] = vs->mesh_surface_get_array(mesh, idx);
	d["vertex_count"] = vs->mesh_surface_get_array_len(mesh, idx);
	d["array_index_data"] = vs->mesh_surface_get_index_array(mesh, idx);
	d["index_count"] = vs->mesh_surface_get_array_index_len(mesh, idx);
	d["primitive"] = vs->mesh_surface_get_primitive_type(mesh, idx);
	d["format"] = vs->mesh_surface_get_format(mesh, idx);
	d["aabb"] = vs->mesh_surface_get_aabb(mesh, idx);

	const Vector<AABB> bone_boxes = vs->mesh_surface_get_skeleton_aabb(mesh, idx);
	// Copied into a plain Array because a Dictionary can't hold a Vector of boxes. The order is
	// kept, and _set unpacks it the same way; the blend shape buffers below are handled alike.
	Array skeleton_aabb;
	for (int i = 0; i < bone_boxes.size(); i++) {
		skeleton_aabb.push_back(bone_boxes[i]);
	}
	d["skeleton_aabb"] = skeleton_aabb;

	const Vector<PoolVector<uint8_t>> blend_data = vs->mesh_surface_get_blend_shapes(mesh, idx);
	Array blend_shape_data;
	for (int i = 0; i < blend_data.size(); i++) {
		blend_shape_data.push_back(blend_data[i]);
	}
	d["blend_shape_data"] = blend_shape_data;

	const Ref<Material> material = surface_get_material(idx);
	// An absent material or an empty name gets no key at all, and _set tests for both keys before
	// using them.
	if (material.is_valid()) {
		d["material"] = material;
	}
	const String surface_name = surface_get_name(idx);
	if (surface_name != "") {
		d["name"] = surface_name;
	}
	r_ret = d;
	return true;
}

// Takes the same names as _get, but a "surfaces/N" entry only ever appends a surface; it never
// replaces one.
bool ArrayMesh::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "blend_shape/names") {
		const PoolVector<String> names = p_value;
		for (int i = 0; i < names.size(); i++) {
			add_blend_shape(names[i]);
		}
		return true;
	}
	if (name == "blend_shape/mode") {
		set_blend_shape_mode(BlendShapeMode(int(p_value)));
		return true;
	}
	if (name.begins_with("surface_")) {
		int n = 0;
		String sub;
		if (!_split_surface_editor_name(name, n, sub)) {
			return false;
		}
		if (sub == "material") {
			surface_set_material(n - 1, p_value);
		} else if (sub == "name") {
			surface_set_name(n - 1, p_value);
		}
		return true;
	}
	if (!name.begins_with("surfaces")) {
		return false;
	}

	const int idx = name.get_slicec('/', 1).to_int();
	// With 2 surfaces present only "surfaces/2" is taken; "surfaces/1" and "surfaces/3" are both
	// turned down.
	if (idx != surfaces.size()) {
		// Surfaces load in ascending order; a gap drops the rest.
		return false;
	}

	const Dictionary d = p_value;
	FAIL_IF_V(!d.has("primitive"), false);

	// Two layouts are read, and "arrays" is tried first. Both need "primitive", tested above; an
	// entry with neither kind of data is refused.
	if (d.has("arrays")) {
		// The older layout: the arrays themselves, encoded here.
		FAIL_IF_V(!d.has("morph_arrays"), false);
		const Array arrays = d["arrays"];
		const Array morph_arrays = d["morph_arrays"];
		add_surface_from_arrays(PrimitiveType(int(d["primitive"])), arrays, morph_arrays, ARRAY_COMPRESS_DEFAULT);
	} else if (d.has("array_data")) {
		const PoolVector<uint8_t> array_data = d["array_data"];
		PoolVector<uint8_t> array_index_data;
		// Index data, index count, blend shapes and bone boxes are optional and default to empty
		// or 0, which describes a surface without indices. Format, vertex count and box are
		// required, since nothing here could derive them.
		if (d.has("array_index_data")) {
			array_index_data = d["array_index_data"];
		}
		FAIL_IF_V(!d.has("format"), false);
		// A Variant keeps integers as signed 64-bit values. Going through int64_t lets a flag in
		// bit 31 through, as 2147483648 doesn't fit a signed 32-bit int.
		const uint32_t format = uint32_t(int64_t(d["format"]));
		// Unsigned, so that the single comparison below also catches negatives: -1 turns into
		// 4294967295, far above PRIMITIVE_MAX.
		const uint32_t primitive = uint32_t(int64_t(d["primitive"]));
		FAIL_IF_V(!d.has("vertex_count"), false);
		const int vertex_count = d["vertex_count"];
		int index_count = 0;
		if (d.has("index_count")) {
			index_count = d["index_count"];
		}
		Vector<PoolVector<uint8_t>> blend_shape_data;
		if (d.has("blend_shape_data")) {
			const Array blend_data = d["blend_shape_data"];
			for (int i = 0; i < blend_data.size(); i++) {
				blend_shape_data.push_back(PoolVector<uint8_t>(blend_data[i]));
			}
		}
		FAIL_IF_V(!d.has("aabb"), false);
		const AABB box = d["aabb"];
		Vector<AABB> bone_aabbs;
		if (d.has("skeleton_aabb")) {
			const Array bone_boxes = d["skeleton_aabb"];
			for (int i = 0; i < bone_boxes.size(); i++) {
				bone_aabbs.push_back(bone_boxes[i]);
			}
		}
		// A primitive outside the server's list would index its tables.
		FAIL_IF_V(primitive >= uint32_t(PRIMITIVE_MAX), false);
		add_surface(format, PrimitiveType(primitive), array_data, vertex_count, array_index_data, index_count, box, blend_shape_data, bone_aabbs);
	} else {
		FAIL_NOW_V(false);
	}

	if (surfaces.size() != idx + 1) {
		// The server refused the surface and said why.
		return false;
	}
	// Surface idx exists only from this point on, so its material and name can't be set any
	// earlier.
	if (d.has("material")) {
		surface_set_material(idx, d["material"]);
	}
	if (d.has("name")) {
		surface_set_name(idx, d["name"]);
	}
	return true;
}

// Lists the names in loading order. Blend shapes come before the surfaces, as each surface's
// buffers may include blend shape data, and the surfaces ascend because _set accepts nothing else.
void ArrayMesh::_get_property_list(List<PropertyInfo> *p_list) const {
	if (_is_generated()) {
		return;
	}
	if (blend_shapes.size()) {
		p_list->push_back(PropertyInfo(Variant::POOL_STRING_ARRAY, "blend_shape/names", PROPERTY_HINT_NONE, "", STORED_ONLY_USAGE));
		p_list->push_back(PropertyInfo(Variant::INT, "blend_shape/mode", PROPERTY_HINT_ENUM, "Normalized,Relative"));
	}
	for (int i = 0; i < surfaces.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "surfaces/" + itos(i), PROPERTY_HINT_NONE, "", STORED_ONLY_USAGE));
		// Each surface is listed in two ways. For surface 0, "surfaces/0" is the stored
		// dictionary, while "surface_1/name" and "surface_1/material" serve the editor only; their
		// values are saved inside the dictionary.
		p_list->push_back(PropertyInfo(Variant::STRING, "surface_" + itos(i + 1) + "/name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		// The hint limits the editor's choice to materials that fit how the surface is drawn, in
		// 2D or in 3D.
		const char *kinds = surfaces[i].is_2d ? "ShaderMaterial,CanvasItemMaterial" : "ShaderMaterial,SpatialMaterial";
		p_list->push_back(PropertyInfo(Variant::OBJECT, "surface_" + itos(i + 1) + "/material", PROPERTY_HINT_RESOURCE_TYPE, kinds, PROPERTY_USAGE_EDITOR));
	}
}
