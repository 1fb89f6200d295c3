/*
 * Fills the table of named constants for the built-in types and answers questions about it. Each
 * type has two maps, one for integers and one for values of other kinds; registration writes both,
 * and the queries look at the integers first. The queries may be called before constant_data
 * exists and then find nothing, but registration needs it allocated.
 */
#include "core/variant_call.h"

#include <cmath>

// The named constants of the built-in types (axis numbers, unit vectors,
// identity and mirror transforms, coordinate planes, the identity rotation and
// the named colours) and the queries that read them.

#include "core/color_names.inc"

namespace {

// The named colours by text order of their names, which is the order Color's
// constants are made in. Built on first use (function-local, so that it
// exists whenever registration runs) and kept until the program exits.
Map<String, Color> &_constant_colors() {
	static Map<String, Color> named_colors;
	return named_colors;
}

} // namespace

// Writes to the value map only. A name registered twice for a type keeps the later value.
void _VariantCall::add_variant_constant(int p_type, const StringName &p_name, const Variant &p_value) {
	FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	FAIL_NULL(constant_data);
	constant_data[p_type].value_constants[p_name] = p_value;
}

// constant_data must be allocated before this runs, since the axis numbers below index it
// directly.
void _VariantCall::register_constants() {
	Map<String, Color> &named_colors = _constant_colors();
	// The map outlives a registration, so a second run finds it filled and skips the table. A name
	// that appears twice in the table keeps its last colour.
	if (named_colors.empty()) {
		for (const NamedColor &entry : named_color_table) {
			named_colors[entry.name] = Color(entry.r, entry.g, entry.b);
		}
	}
	for (const Map<String, Color>::Element *E = named_colors.front(); E; E = E->next()) {
		add_variant_constant(Variant::COLOR, StringName(E->key()), E->value());
	}

	// The axis numbers go straight into the integer map, because add_variant_constant fills only
	// the other one.
	Map<StringName, int32_t> &vector3_ints = constant_data[Variant::VECTOR3].int_constants;
	vector3_ints[_scs_create("AXIS_X")] = Vector3::AXIS_X;
	vector3_ints[_scs_create("AXIS_Y")] = Vector3::AXIS_Y;
	vector3_ints[_scs_create("AXIS_Z")] = Vector3::AXIS_Z;

	const real_t inf = INFINITY;

	add_variant_constant(Variant::VECTOR3, _scs_create("ZERO"), Vector3(0, 0, 0));
	add_variant_constant(Variant::VECTOR3, _scs_create("ONE"), Vector3(1, 1, 1));
	add_variant_constant(Variant::VECTOR3, _scs_create("INF"), Vector3(inf, inf, inf));
	add_variant_constant(Variant::VECTOR3, _scs_create("LEFT"), Vector3(-1, 0, 0));
	add_variant_constant(Variant::VECTOR3, _scs_create("RIGHT"), Vector3(1, 0, 0));
	add_variant_constant(Variant::VECTOR3, _scs_create("UP"), Vector3(0, 1, 0));
	add_variant_constant(Variant::VECTOR3, _scs_create("DOWN"), Vector3(0, -1, 0));
	// Forward is negative z. With RIGHT as +x and UP as +y this makes the axes right-handed: RIGHT
	// cross UP is (0, 0, 1), which is BACK.
	add_variant_constant(Variant::VECTOR3, _scs_create("FORWARD"), Vector3(0, 0, -1));
	add_variant_constant(Variant::VECTOR3, _scs_create("BACK"), Vector3(0, 0, 1));

	// y grows downwards in 2D: UP is negative y, unlike Vector3's.
	add_variant_constant(Variant::VECTOR2, _scs_create("ZERO"), Vector2(0, 0));
	add_variant_constant(Variant::VECTOR2, _scs_create("ONE"), Vector2(1, 1));
	add_variant_constant(Variant::VECTOR2, _scs_create("INF"), Vector2(inf, inf));
	add_variant_constant(Variant::VECTOR2, _scs_create("LEFT"), Vector2(-1, 0));
	add_variant_constant(Variant::VECTOR2, _scs_create("RIGHT"), Vector2(1, 0));
	add_variant_constant(Variant::VECTOR2, _scs_create("UP"), Vector2(0, -1));
	add_variant_constant(Variant::VECTOR2, _scs_create("DOWN"), Vector2(0, 1));

	add_variant_constant(Variant::TRANSFORM2D, _scs_create("IDENTITY"), Transform2D());
	// The flips negate the axis they are named after: FLIP_X takes (3, 2) to (-3, 2), and FLIP_Y
	// takes it to (3, -2).
	add_variant_constant(Variant::TRANSFORM2D, _scs_create("FLIP_X"), Transform2D(-1, 0, 0, 1, 0, 0));
	add_variant_constant(Variant::TRANSFORM2D, _scs_create("FLIP_Y"), Transform2D(1, 0, 0, -1, 0, 0));

	add_variant_constant(Variant::TRANSFORM, _scs_create("IDENTITY"), Transform());
	add_variant_constant(Variant::TRANSFORM, _scs_create("FLIP_X"), Transform(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1)));
	add_variant_constant(Variant::TRANSFORM, _scs_create("FLIP_Y"), Transform(Basis(1, 0, 0, 0, -1, 0, 0, 0, 1)));
	add_variant_constant(Variant::TRANSFORM, _scs_create("FLIP_Z"), Transform(Basis(1, 0, 0, 0, 1, 0, 0, 0, -1)));

	// Each plane passes through the origin, and its normal is the axis missing from its name, so
	// PLANE_YZ faces along +x.
	add_variant_constant(Variant::PLANE, _scs_create("PLANE_YZ"), Plane(Vector3(1, 0, 0), 0));
	add_variant_constant(Variant::PLANE, _scs_create("PLANE_XZ"), Plane(Vector3(0, 1, 0), 0));
	add_variant_constant(Variant::PLANE, _scs_create("PLANE_XY"), Plane(Vector3(0, 0, 1), 0));

	// The real part w comes last and is 1 for no rotation; four zeros would not be a rotation at
	// all.
	add_variant_constant(Variant::QUAT, _scs_create("IDENTITY"), Quat(0, 0, 0, 1));
}

// Appends to p_constants without clearing it, integers first. For Vector3 the axis numbers
// therefore come before ZERO and the other vectors.
void Variant::get_constants_for_type(Variant::Type p_type, List<StringName> *p_constants) {
	FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	if (!_VariantCall::constant_data) {
		return;
	}

	const _VariantCall::ConstantData &cd = _VariantCall::constant_data[p_type];
	for (const Map<StringName, int32_t>::Element *E = cd.int_constants.front(); E; E = E->next()) {
		p_constants->push_back(E->key());
	}
	for (const Map<StringName, Variant>::Element *E = cd.value_constants.front(); E; E = E->next()) {
		p_constants->push_back(E->key());
	}
}

bool Variant::has_constant(Variant::Type p_type, const StringName &p_value) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	if (!_VariantCall::constant_data) {
		return false;
	}

	const _VariantCall::ConstantData &cd = _VariantCall::constant_data[p_type];
	return cd.int_constants.has(p_value) || cd.value_constants.has(p_value);
}

// r_valid may be null. It is set to false at the start, so each early return already reports a
// miss and only the two hits need to change it.
Variant Variant::get_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	// A type out of range gives 0, where a name not found gives -1. Neither value alone shows a
	// failure.
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	if (!_VariantCall::constant_data) {
		return -1;
	}

	const _VariantCall::ConstantData &cd = _VariantCall::constant_data[p_type];

	// Integers are looked up first, so a name present in both maps would give its integer.
	const Map<StringName, int32_t>::Element *I = cd.int_constants.find(p_value);
	if (I) {
		if (r_valid) {
			*r_valid = true;
		}
		return I->value();
	}

	const Map<StringName, Variant>::Element *V = cd.value_constants.find(p_value);
	if (V) {
		if (r_valid) {
			*r_valid = true;
		}
		return V->value();
	}

	// Also an ordinary value: callers look at r_valid.
	return -1;
}
