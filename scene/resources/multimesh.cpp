/*
 * Wraps a server-side multimesh: this object keeps the mesh, the formats and the counts, while
 * transforms, colors and custom data live on the server and are read back from there. Work goes in
 * a fixed order: formats first, then the instance count, which allocates the storage, then the
 * values of each instance. Values arrive one at a time through the public setters or in bulk
 * through the underscore array methods, which exist for the stored properties. Both ways turn away
 * numbers that are not finite.
 */
#include "scene/resources/multimesh.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "servers/visual_server.h"

// Per-instance values that are no number would reach every drawn vertex of
// the instance and the box the instances are culled by: they are refused
// before the server hears them, and the instance keeps what it had. The
// stored arrays take their finite instances and report the others once.
static bool _color_is_finite(const Color &p_color) {
	// One bad channel is enough to refuse the whole value. Custom data travels as a Color too, so
	// it passes through the same test.
	return is_finite(p_color.r) && is_finite(p_color.g) && is_finite(p_color.b) && is_finite(p_color.a);
}

static void _report_refused(int p_refused, int p_count, const char *p_what) {
	if (p_refused > 0) {
		REPORT_ERROR(itos(p_refused) + " of " + itos(p_count) + " instance " + p_what + " given are no finite number: those instances keep theirs.");
	}
}

// Loads the stored 3D transforms, four vectors per instance: three for the basis, then the origin.
// Instance 2 starts at element 8, and 3 instances take 12 vectors.
void MultiMesh::_set_transform_array(const PoolVector<Vector3> &p_array) {
	const int len = p_array.size();
	// Both transform arrays are properties, and the one for the unused format is stored empty.
	// Without this return, that empty array would fail the length test below whenever there are
	// instances.
	if (transform_format == TRANSFORM_2D && len == 0) {
		return; // Its transforms are in the 2D array.
	}
	// Compared with the count already allocated, so instance_count has to be set before the array.
	// A mismatch refuses the array as a whole, before any instance is written.
	FAIL_IF((len / 4) != instance_count);
	if (len == 0) {
		return;
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	PoolVector<Vector3>::Read r = p_array.read();
	int refused = 0;
	for (int i = 0; i < len / 4; i++) {
		Transform t;
		t.basis[0] = r[i * 4 + 0];
		t.basis[1] = r[i * 4 + 1];
		t.basis[2] = r[i * 4 + 2];
		t.origin = r[i * 4 + 3];
		// Only this instance is skipped. The index still advances, so the ones after it land in
		// their own places.
		if (!is_finite(t)) {
			refused++;
			continue;
		}
		vs->multimesh_instance_set_transform(multimesh, i, t);
	}
	_report_refused(refused, len / 4, "transforms");
}

// Gathers the transforms from the server one call per instance, in the layout _set_transform_array
// reads. A 2D multimesh gives an empty array, which that setter accepts.
PoolVector<Vector3> MultiMesh::_get_transform_array() const {
	if (instance_count == 0 || transform_format == TRANSFORM_2D) {
		return PoolVector<Vector3>();
	}
	PoolVector<Vector3> xforms;
	FAIL_IF_V(xforms.resize(instance_count * 4) != OK, PoolVector<Vector3>());
	PoolVector<Vector3>::Write w = xforms.write();
	for (int i = 0; i < instance_count; i++) {
		const Transform t = get_instance_transform(i);
		w[i * 4 + 0] = t.basis[0];
		w[i * 4 + 1] = t.basis[1];
		w[i * 4 + 2] = t.basis[2];
		w[i * 4 + 3] = t.origin;
	}
	return xforms;
}

// The 2D counterpart: three vectors per instance, the columns of the transform with the origin
// last. Instance 2 starts at element 6.
void MultiMesh::_set_transform_2d_array(const PoolVector<Vector2> &p_array) {
	const int len = p_array.size();
	if (transform_format == TRANSFORM_3D && len == 0) {
		return; // Its transforms are in the 3D array.
	}
	FAIL_IF((len / 3) != instance_count);
	if (len == 0) {
		return;
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	PoolVector<Vector2>::Read r = p_array.read();
	int refused = 0;
	for (int i = 0; i < len / 3; i++) {
		Transform2D t;
		t.columns[0] = r[i * 3 + 0];
		t.columns[1] = r[i * 3 + 1];
		t.columns[2] = r[i * 3 + 2];
		if (!is_finite(t)) {
			refused++;
			continue;
		}
		vs->multimesh_instance_set_transform_2d(multimesh, i, t);
	}
	_report_refused(refused, len / 3, "transforms");
}

PoolVector<Vector2> MultiMesh::_get_transform_2d_array() const {
	// The mirror of the 3D getter's test, so for either format at most one of the two stored
	// arrays has content.
	if (instance_count == 0 || transform_format != TRANSFORM_2D) {
		return PoolVector<Vector2>();
	}
	PoolVector<Vector2> xforms;
	FAIL_IF_V(xforms.resize(instance_count * 3) != OK, PoolVector<Vector2>());
	PoolVector<Vector2>::Write w = xforms.write();
	for (int i = 0; i < instance_count; i++) {
		const Transform2D t = get_instance_transform_2d(i);
		w[i * 3 + 0] = t.columns[0];
		w[i * 3 + 1] = t.columns[1];
		w[i * 3 + 2] = t.columns[2];
	}
	return xforms;
}

void MultiMesh::_set_color_array(const PoolVector<Color> &p_array) {
	const int len = p_array.size();
	// An empty array means there is nothing to set, whatever the count: _get_color_array returns
	// one when the format has no colors.
	if (len == 0) {
		return;
	}
	// One color per instance, matched exactly, so i below serves as both array position and
	// instance number.
	FAIL_IF(len != instance_count);
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	PoolVector<Color>::Read r = p_array.read();
	int refused = 0;
	for (int i = 0; i < len; i++) {
		if (!_color_is_finite(r[i])) {
			refused++;
			continue;
		}
		vs->multimesh_instance_set_color(multimesh, i, r[i]);
	}
	_report_refused(refused, len, "colors");
}

PoolVector<Color> MultiMesh::_get_color_array() const {
	// With no color storage there is nothing to read back; the empty result makes the setter
	// return early on loading.
	if (instance_count == 0 || color_format == COLOR_NONE) {
		return PoolVector<Color>();
	}
	PoolVector<Color> colors;
	FAIL_IF_V(colors.resize(instance_count) != OK, PoolVector<Color>());
	PoolVector<Color>::Write w = colors.write();
	for (int i = 0; i < instance_count; i++) {
		w[i] = get_instance_color(i);
	}
	return colors;
}

// Follows the same steps as the colors: empty is accepted, any other length has to equal the
// count, and values that are not finite are skipped and reported together.
void MultiMesh::_set_custom_data_array(const PoolVector<Color> &p_array) {
	const int len = p_array.size();
	if (len == 0) {
		return;
	}
	FAIL_IF(len != instance_count);
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	PoolVector<Color>::Read r = p_array.read();
	int refused = 0;
	for (int i = 0; i < len; i++) {
		if (!_color_is_finite(r[i])) {
			refused++;
			continue;
		}
		vs->multimesh_instance_set_custom_data(multimesh, i, r[i]);
	}
	_report_refused(refused, len, "custom data");
}

PoolVector<Color> MultiMesh::_get_custom_data_array() const {
	// Depends on custom_data_format alone; colors and custom data are switched on independently of
	// each other.
	if (instance_count == 0 || custom_data_format == CUSTOM_DATA_NONE) {
		return PoolVector<Color>();
	}
	PoolVector<Color> custom_data;
	FAIL_IF_V(custom_data.resize(instance_count) != OK, PoolVector<Color>());
	PoolVector<Color>::Write w = custom_data.write();
	for (int i = 0; i < instance_count; i++) {
		w[i] = get_instance_custom_data(i);
	}
	return custom_data;
}

void MultiMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	// The server is given only the mesh's RID, so the reference kept in mesh is what holds the
	// resource alive. A null mesh passes an empty RID, which detaches the previous one.
	DodazoRuzudu::get_singleton()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

// Any format is stored: the server sizes a value no constant names as its
// widest (a 3D transform, four floats), so every per-instance call stays
// inside the instance.
void MultiMesh::set_color_format(ColorFormat p_color_format) {
	// The storage is laid out for the formats in force when the count is set, so they are locked
	// while instances exist. To change one, set the count to 0, change the format and set the
	// count again; the values then have to be given anew.
	FAIL_IF(instance_count > 0);
	color_format = p_color_format;
}

void MultiMesh::set_custom_data_format(CustomDataFormat p_custom_data_format) {
	FAIL_IF(instance_count > 0);
	custom_data_format = p_custom_data_format;
}

void MultiMesh::set_transform_format(TransformFormat p_transform_format) {
	// Besides the storage layout, this decides which of the two transform arrays is filled when
	// the resource is saved.
	FAIL_IF(instance_count > 0);
	transform_format = p_transform_format;
}

void MultiMesh::set_instance_count(int p_count) {
	// Zero is allowed, and it is what unlocks the formats again.
	FAIL_IF(p_count < 0);
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// The formats take effect here, not in their setters. The casts carry the bare numbers over,
	// so this class's enums and the server's have to agree value by value.
	vs->multimesh_allocate(multimesh, p_count, DodazoRuzudu::MultimeshTransformFormat(transform_format), DodazoRuzudu::MultimeshColorFormat(color_format), DodazoRuzudu::MultimeshCustomDataFormat(custom_data_format));
	// The server refuses a count whose data it can't hold, and says why; the
	// count kept is the one it holds, so the stored form and the format locks
	// follow the instances that exist.
	if (vs->multimesh_get_instance_count(multimesh) != p_count) {
		return;
	}
	instance_count = p_count;
}

void MultiMesh::set_visible_instance_count(int p_count) {
	// -1 is the lowest value let through, in line with the property's range. Values above
	// instance_count are not compared with it here.
	FAIL_IF(p_count < -1);
	DodazoRuzudu::get_singleton()->multimesh_set_visible_instances(multimesh, p_count);
	visible_instance_count = p_count;
}

void MultiMesh::set_instance_transform(int p_instance, const Transform &p_transform) {
	// A single bad transform is an error in itself, while the array setter skips it, counts it and
	// goes on. Either way the instance keeps the transform it had.
	FAIL_IF(!is_finite(p_transform));
	DodazoRuzudu::get_singleton()->multimesh_instance_set_transform(multimesh, p_instance, p_transform);
}

void MultiMesh::set_instance_transform_2d(int p_instance, const Transform2D &p_transform) {
	FAIL_IF(!is_finite(p_transform));
	DodazoRuzudu::get_singleton()->multimesh_instance_set_transform_2d(multimesh, p_instance, p_transform);
}

Transform MultiMesh::get_instance_transform(int p_instance) const {
	// No copy is kept on this side: the answer comes from the server, so after a refused set it is
	// still the earlier transform.
	return DodazoRuzudu::get_singleton()->multimesh_instance_get_transform(multimesh, p_instance);
}

Transform2D MultiMesh::get_instance_transform_2d(int p_instance) const {
	return DodazoRuzudu::get_singleton()->multimesh_instance_get_transform_2d(multimesh, p_instance);
}

void MultiMesh::set_instance_color(int p_instance, const Color &p_color) {
	FAIL_IF(!_color_is_finite(p_color));
	DodazoRuzudu::get_singleton()->multimesh_instance_set_color(multimesh, p_instance, p_color);
}

Color MultiMesh::get_instance_color(int p_instance) const {
	return DodazoRuzudu::get_singleton()->multimesh_instance_get_color(multimesh, p_instance);
}

void MultiMesh::set_instance_custom_data(int p_instance, const Color &p_custom_data) {
	// Custom data may mean anything to a shader, yet it is held to the same rule as colors: all
	// four values have to be finite.
	FAIL_IF(!_color_is_finite(p_custom_data));
	DodazoRuzudu::get_singleton()->multimesh_instance_set_custom_data(multimesh, p_instance, p_custom_data);
}

Color MultiMesh::get_instance_custom_data(int p_instance) const {
	return DodazoRuzudu::get_singleton()->multimesh_instance_get_custom_data(multimesh, p_instance);
}

AABB MultiMesh::get_aabb() const {
	// The box is asked of the server on each call and not cached, so nothing here has to be
	// invalidated when instances change.
	return DodazoRuzudu::get_singleton()->multimesh_get_aabb(multimesh);
}

// The methods are bound first because the properties further down refer to their setters and
// getters by name. That is also why the underscore array methods are bound.
void MultiMesh::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MultiMesh::set_mesh);
	ClassDB::bind_method("get_mesh", &MultiMesh::get_mesh);
	ClassDB::bind_method("set_color_format", &MultiMesh::set_color_format);
	ClassDB::bind_method("get_color_format", &MultiMesh::get_color_format);
	ClassDB::bind_method("set_custom_data_format", &MultiMesh::set_custom_data_format);
	ClassDB::bind_method("get_custom_data_format", &MultiMesh::get_custom_data_format);
	ClassDB::bind_method("set_transform_format", &MultiMesh::set_transform_format);
	ClassDB::bind_method("get_transform_format", &MultiMesh::get_transform_format);

	ClassDB::bind_method("set_instance_count", &MultiMesh::set_instance_count);
	ClassDB::bind_method("get_instance_count", &MultiMesh::get_instance_count);
	ClassDB::bind_method("set_visible_instance_count", &MultiMesh::set_visible_instance_count);
	ClassDB::bind_method("get_visible_instance_count", &MultiMesh::get_visible_instance_count);
	ClassDB::bind_method("set_instance_transform", &MultiMesh::set_instance_transform);
	ClassDB::bind_method("set_instance_transform_2d", &MultiMesh::set_instance_transform_2d);
	ClassDB::bind_method("get_instance_transform", &MultiMesh::get_instance_transform);
	ClassDB::bind_method("get_instance_transform_2d", &MultiMesh::get_instance_transform_2d);
	ClassDB::bind_method("set_instance_color", &MultiMesh::set_instance_color);
	ClassDB::bind_method("get_instance_color", &MultiMesh::get_instance_color);
	ClassDB::bind_method("set_instance_custom_data", &MultiMesh::set_instance_custom_data);
	ClassDB::bind_method("get_instance_custom_data", &MultiMesh::get_instance_custom_data);
	ClassDB::bind_method("get_aabb", &MultiMesh::get_aabb);

	ClassDB::bind_method("_set_transform_array", &MultiMesh::_set_transform_array);
	ClassDB::bind_method("_get_transform_array", &MultiMesh::_get_transform_array);
	ClassDB::bind_method("_set_transform_2d_array", &MultiMesh::_set_transform_2d_array);
	ClassDB::bind_method("_get_transform_2d_array", &MultiMesh::_get_transform_2d_array);
	ClassDB::bind_method("_set_color_array", &MultiMesh::_set_color_array);
	ClassDB::bind_method("_get_color_array", &MultiMesh::_get_color_array);
	ClassDB::bind_method("_set_custom_data_array", &MultiMesh::_set_custom_data_array);
	ClassDB::bind_method("_get_custom_data_array", &MultiMesh::_get_custom_data_array);

	// In this order: formats before the count, the count before the arrays.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "color_format", PROPERTY_HINT_ENUM, "None,Byte,Float"), "set_color_format", "get_color_format");
	// The labels of an enum hint go by position, so "2D,3D" has to follow the numbering of the
	// TransformFormat constants. The two other format hints depend on their enums in the same way.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "transform_format", PROPERTY_HINT_ENUM, "2D,3D"), "set_transform_format", "get_transform_format");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "custom_data_format", PROPERTY_HINT_ENUM, "None,Byte,Float"), "set_custom_data_format", "get_custom_data_format");
	// 16384 only bounds the editor's slider: "or_greater" lets larger numbers be typed, and
	// set_instance_count itself refuses only negative ones.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "instance_count", PROPERTY_HINT_RANGE, "0,16384,1,or_greater"), "set_instance_count", "get_instance_count");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_instance_count", PROPERTY_HINT_RANGE, "-1,16384,1,or_greater"), "set_visible_instance_count", "get_visible_instance_count");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	// The arrays are saved with the resource but kept out of the inspector. They come after
	// instance_count because their setters compare lengths with it.
	const uint32_t stored_only = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "transform_array", PROPERTY_HINT_NONE, "", stored_only), "_set_transform_array", "_get_transform_array");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "transform_2d_array", PROPERTY_HINT_NONE, "", stored_only), "_set_transform_2d_array", "_get_transform_2d_array");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "color_array", PROPERTY_HINT_NONE, "", stored_only), "_set_color_array", "_get_color_array");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "custom_data_array", PROPERTY_HINT_NONE, "", stored_only), "_set_custom_data_array", "_get_custom_data_array");

	BIND_ENUM_CONSTANT(TRANSFORM_2D);
	BIND_ENUM_CONSTANT(TRANSFORM_3D);

	BIND_ENUM_CONSTANT(COLOR_NONE);
	BIND_ENUM_CONSTANT(COLOR_8BIT);
	BIND_ENUM_CONSTANT(COLOR_FLOAT);

	BIND_ENUM_CONSTANT(CUSTOM_DATA_NONE);
	BIND_ENUM_CONSTANT(CUSTOM_DATA_8BIT);
	BIND_ENUM_CONSTANT(CUSTOM_DATA_FLOAT);
}

MultiMesh::MultiMesh() {
	// The handle exists from construction on, so each method can use it without a test. This needs
	// the server to be running before the first MultiMesh is made.
	multimesh = DodazoRuzudu::get_singleton()->multimesh_create();
}

MultiMesh::~MultiMesh() {
	// Gives back the handle made in the constructor, so the server has to outlive this object. The
	// mesh reference is a member and is dropped only after this body, when the server no longer
	// has the multimesh that used it.
	DodazoRuzudu::get_singleton()->free(multimesh);
}
