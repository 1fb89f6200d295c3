/*
 * Builds a Variant of a requested type from a list of arguments. With no argument, construct gives
 * the type's default; with one, it returns or converts that value; with more, it looks for a
 * registered record with the same argument count and runs its function. The records are filed by
 * register_constructors and hold argument names and types, which construct uses to check a call
 * and get_constructor_list uses to describe it. The builder functions check nothing themselves and
 * rely on construct for the count and for arguments that can be converted.
 */
#include "core/variant_call.h"

#include "core/method_info.h"
#include "core/os/memory.h"

// Building values by type: Variant::construct, the registered constructors of
// the math types and Color, and their listing.

namespace {

// Arguments need only be convertible, so two INT values work as well as two REAL ones. They pass
// through the 32-bit real_t and may lose precision there.
void Vector2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector2(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// The second vector is a size, not the opposite corner: position (10, 20) with size (30, 40) ends
// at (40, 60). The four-number form below takes the same values in the same order.
void Rect2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(variant_as<Vector2>(*p_args[0]), variant_as<Vector2>(*p_args[1]));
}

void Rect2_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// The rotation comes first and is in radians.
void Transform2D_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform2D(variant_as<real_t>(*p_args[0]), variant_as<Vector2>(*p_args[1]));
}

// Entries 0 and 1 are the axes and 2 is the origin. The axes are stored as given, so scale and
// skew are kept: with axes (2, 0) and (0, 2) and origin (5, 5), the point (1, 1) goes to (7, 7).
void Transform2D_init3(Variant &r_ret, const Variant **p_args) {
	Transform2D m;
	m[0] = variant_as<Vector2>(*p_args[0]);
	m[1] = variant_as<Vector2>(*p_args[1]);
	m[2] = variant_as<Vector2>(*p_args[2]);
	r_ret = m;
}

void Vector3_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector3(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]));
}

// The first three numbers are the normal and the fourth is the distance along it, so (0, 0, 1, 5)
// is the plane z = 5, not z = -5. The builder does not bring the normal to length 1.
void Plane_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// Through three points; points on one line give the all-zero plane rather
// than a normal of NaNs.
void Plane_init2(Variant &r_ret, const Variant **p_args) {
	const Vector3 v1 = variant_as<Vector3>(*p_args[0]);
	const Vector3 v2 = variant_as<Vector3>(*p_args[1]);
	const Vector3 v3 = variant_as<Vector3>(*p_args[2]);

	// The order of the points decides which way the plane faces: they run clockwise when seen from
	// the side the normal points to. For (0, 0, 2), (1, 0, 2) and (0, 1, 2) the cross product is
	// (0, 0, -1), and the distance below becomes -2. Swapping the last two points gives (0, 0, 1)
	// and 2.
	Vector3 normal = (v1 - v3).cross(v1 - v2);
	const real_t len = normal.length();
	// Must come before the division below. Two equal points also end up here, since the cross
	// product is then zero as well.
	if (len == 0) {
		r_ret = Plane(Vector3(), 0);
		return;
	}
	normal /= len;
	// All three points lie in the plane, so any of them would give this distance, apart from
	// rounding. It has to be taken with the normalized normal, or it would be scaled by len.
	r_ret = Plane(normal, normal.dot(v1));
}

void Plane_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
}

// The parts are stored in the order x, y, z, w and are not normalized here.
void Quat_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// The quaternion holds the sine and cosine of half the angle, which is in radians. A half turn
// about (0, 0, 1) therefore gives (0, 0, 1, 0), apart from rounding.
void Quat_init2(Variant &r_ret, const Variant **p_args) {
	Quat q;
	q.set_axis_angle(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
	r_ret = q;
}

void Quat_init3(Variant &r_ret, const Variant **p_args) {
	Quat q;
	q.set_euler_yxz(variant_as<Vector3>(*p_args[0]));
	r_ret = q;
}

void Color_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]), variant_as<real_t>(*p_args[3]));
}

// Passes no alpha, so Color's own default for it applies.
void Color_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(variant_as<real_t>(*p_args[0]), variant_as<real_t>(*p_args[1]), variant_as<real_t>(*p_args[2]));
}

// The leading colons name the global class, as Variant has an enumerator called AABB too. The
// second vector is a size, as with Rect2.
void AABB_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = ::AABB(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]));
}

// The three vectors are the columns, as they are the axes.
void Basis_init1(Variant &r_ret, const Variant **p_args) {
	Basis m;
	m.set(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]), variant_as<Vector3>(*p_args[2]));
	r_ret = m;
}

void Basis_init2(Variant &r_ret, const Variant **p_args) {
	Basis m;
	m.set_zero();
	m.set_axis_angle(variant_as<Vector3>(*p_args[0]), variant_as<real_t>(*p_args[1]));
	r_ret = m;
}

// The axes become the columns of the basis, so a point (x, y, z) goes to x * x_axis + y * y_axis +
// z * z_axis + origin.
void Transform_init1(Variant &r_ret, const Variant **p_args) {
	Transform t;
	t.basis.set(variant_as<Vector3>(*p_args[0]), variant_as<Vector3>(*p_args[1]), variant_as<Vector3>(*p_args[2]));
	t.origin = variant_as<Vector3>(*p_args[3]);
	r_ret = t;
}

void Transform_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(variant_as<Basis>(*p_args[0]), variant_as<Vector3>(*p_args[1]));
}

// The value of a type built from nothing.
Variant _default_value(Variant::Type p_type) {
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return Variant(false);
		case Variant::INT:
			return Variant((int64_t)0);
		case Variant::REAL:
			return Variant(0.0);
		case Variant::STRING:
			return Variant(String());
		case Variant::VECTOR2:
			return Variant(Vector2());
		case Variant::RECT2:
			return Variant(Rect2());
		case Variant::VECTOR3:
			return Variant(Vector3());
		case Variant::TRANSFORM2D:
			return Variant(Transform2D());
		case Variant::PLANE:
			return Variant(Plane());
		case Variant::QUAT:
			return Variant(Quat());
		case Variant::AABB:
			return Variant(::AABB());
		case Variant::BASIS:
			return Variant(Basis());
		case Variant::TRANSFORM:
			return Variant(Transform());
		case Variant::COLOR:
			return Variant(Color());
		case Variant::NODE_PATH:
			return Variant(NodePath());
		case Variant::_RID:
			return Variant(RID());
		case Variant::OBJECT:
			// Gives a value of type OBJECT with a null pointer, which is not the same as the nil
			// Variant.
			return Variant((Object *)nullptr);
		case Variant::DICTIONARY:
			// Each call makes new storage, so two Dictionaries built from nothing don't share
			// their contents. The same goes for Array below.
			return Variant(Dictionary());
		case Variant::ARRAY:
			return Variant(Array());
		case Variant::POOL_BYTE_ARRAY:
			return Variant(PoolByteArray());
		case Variant::POOL_INT_ARRAY:
			return Variant(PoolIntArray());
		case Variant::POOL_REAL_ARRAY:
			return Variant(PoolRealArray());
		case Variant::POOL_STRING_ARRAY:
			return Variant(PoolStringArray());
		case Variant::POOL_VECTOR2_ARRAY:
			return Variant(PoolVector2Array());
		case Variant::POOL_VECTOR3_ARRAY:
			return Variant(PoolVector3Array());
		case Variant::POOL_COLOR_ARRAY:
			return Variant(PoolColorArray());
		default:
			return Variant();
	}
}

// One argument of another type, converted to p_type.
Variant _convert_value(Variant::Type p_type, const Variant &p_value) {
	// construct returns a value that already has the type, so that case doesn't arise from there.
	// When p_strict is false it comes here without asking can_convert, and the result is whatever
	// variant_as makes of a value that doesn't fit.
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return Variant(variant_as<bool>(p_value));
		case Variant::INT:
			return Variant(variant_as<int64_t>(p_value));
		// An INT of 16777217 comes out as 16777216.0, because a 32-bit float has 24 significant
		// bits. A REAL passed to construct keeps its full precision, as it is returned before
		// reaching this.
		case Variant::REAL:
			// Through the 32-bit real of the math types, as every float argument.
			return Variant(variant_as<real_t>(p_value));
		case Variant::STRING:
			return Variant(variant_as<String>(p_value));
		case Variant::VECTOR2:
			return Variant(variant_as<Vector2>(p_value));
		case Variant::RECT2:
			return Variant(variant_as<Rect2>(p_value));
		case Variant::VECTOR3:
			return Variant(variant_as<Vector3>(p_value));
		case Variant::TRANSFORM2D:
			return Variant(variant_as<Transform2D>(p_value));
		case Variant::PLANE:
			return Variant(variant_as<Plane>(p_value));
		case Variant::QUAT:
			return Variant(variant_as<Quat>(p_value));
		case Variant::AABB:
			return Variant(variant_as<::AABB>(p_value));
		case Variant::BASIS:
			return Variant(variant_as<Basis>(p_value));
		case Variant::TRANSFORM:
			return Variant(variant_as<Transform>(p_value));
		case Variant::COLOR:
			// Text is read as HTML colour text; anything else as packed RGBA,
			// red in the top byte.
			if (p_value.get_type() == Variant::STRING) {
				return Variant(Color::html(variant_as<String>(p_value)));
			}
			// The number must include the alpha byte: 0xFF0000FF is opaque red, but 0xFF0000 is
			// read as 0x00FF0000, a green with alpha 0.
			return Variant(Color::hex(variant_as<uint32_t>(p_value)));
		case Variant::NODE_PATH:
			return Variant(variant_as<NodePath>(p_value));
		case Variant::_RID:
			return Variant(variant_as<RID>(p_value));
		case Variant::OBJECT:
			return Variant(variant_as<Object *>(p_value));
		case Variant::DICTIONARY:
			return Variant(variant_as<Dictionary>(p_value));
		case Variant::ARRAY:
			return Variant(variant_as<Array>(p_value));
		case Variant::POOL_BYTE_ARRAY:
			return Variant(variant_as<PoolByteArray>(p_value));
		case Variant::POOL_INT_ARRAY:
			return Variant(variant_as<PoolIntArray>(p_value));
		case Variant::POOL_REAL_ARRAY:
			return Variant(variant_as<PoolRealArray>(p_value));
		case Variant::POOL_STRING_ARRAY:
			return Variant(variant_as<PoolStringArray>(p_value));
		case Variant::POOL_VECTOR2_ARRAY:
			return Variant(variant_as<PoolVector2Array>(p_value));
		case Variant::POOL_VECTOR3_ARRAY:
			return Variant(variant_as<PoolVector3Array>(p_value));
		case Variant::POOL_COLOR_ARRAY:
			return Variant(variant_as<PoolColorArray>(p_value));
		default:
			return Variant();
	}
}

} // namespace

// Makes one record and appends it to the list of p_type. The arguments are the name and type pairs
// up to the first empty name, so a name left empty in the middle would also drop those after it.
void _VariantCall::add_constructor(BuiltinConstructFn p_func, Variant::Type p_type, const String &p_name1, Variant::Type p_type1, const String &p_name2, Variant::Type p_type2, const String &p_name3, Variant::Type p_type3, const String &p_name4, Variant::Type p_type4) {
	FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	FAIL_NULL(construct_funcs);

	ConstructData cd;
	cd.function = p_func;

	// The pointers are to the caller's strings and are used only during this call; the record gets
	// its own copies through push_back.
	const String *names[MAX_CONSTRUCT_ARGS] = { &p_name1, &p_name2, &p_name3, &p_name4 };
	const Variant::Type types[MAX_CONSTRUCT_ARGS] = { p_type1, p_type2, p_type3, p_type4 };
	for (int i = 0; i < MAX_CONSTRUCT_ARGS; i++) {
		if (names[i]->empty()) {
			break;
		}
		// Names, types and count must grow together, because get_constructor_list uses the count
		// to index both lists.
		cd.argument_names.push_back(*names[i]);
		cd.argument_types.push_back(types[i]);
		cd.argument_count++;
	}

	// The list is made with the first record of a type. Types with no record keep a null pointer,
	// and both readers test for it.
	if (!construct_funcs[p_type].constructors) {
		construct_funcs[p_type].constructors = memnew(List<ConstructData>);
	}
	construct_funcs[p_type].constructors->push_back(cd);
}

// Within a type, each record needs an argument count of its own, because construct settles on the
// first record with the right count. Plane, for example, has forms with four, three and two
// arguments. A second form with the same count would be listed but never run.
void _VariantCall::register_constructors() {
	add_constructor(Vector2_init1, Variant::VECTOR2, "x", Variant::REAL, "y", Variant::REAL);

	add_constructor(Rect2_init1, Variant::RECT2, "position", Variant::VECTOR2, "size", Variant::VECTOR2);
	add_constructor(Rect2_init2, Variant::RECT2, "x", Variant::REAL, "y", Variant::REAL, "width", Variant::REAL, "height", Variant::REAL);

	add_constructor(Transform2D_init2, Variant::TRANSFORM2D, "rotation", Variant::REAL, "position", Variant::VECTOR2);
	add_constructor(Transform2D_init3, Variant::TRANSFORM2D, "x_axis", Variant::VECTOR2, "y_axis", Variant::VECTOR2, "origin", Variant::VECTOR2);

	add_constructor(Vector3_init1, Variant::VECTOR3, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL);

	add_constructor(Plane_init1, Variant::PLANE, "a", Variant::REAL, "b", Variant::REAL, "c", Variant::REAL, "d", Variant::REAL);
	add_constructor(Plane_init2, Variant::PLANE, "v1", Variant::VECTOR3, "v2", Variant::VECTOR3, "v3", Variant::VECTOR3);
	add_constructor(Plane_init3, Variant::PLANE, "normal", Variant::VECTOR3, "d", Variant::REAL);

	add_constructor(Quat_init1, Variant::QUAT, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL, "w", Variant::REAL);
	add_constructor(Quat_init2, Variant::QUAT, "axis", Variant::VECTOR3, "angle", Variant::REAL);
	add_constructor(Quat_init3, Variant::QUAT, "euler", Variant::VECTOR3);

	add_constructor(Color_init1, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL, "a", Variant::REAL);
	add_constructor(Color_init2, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL);

	add_constructor(AABB_init1, Variant::AABB, "position", Variant::VECTOR3, "size", Variant::VECTOR3);

	add_constructor(Basis_init1, Variant::BASIS, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3);
	add_constructor(Basis_init2, Variant::BASIS, "axis", Variant::VECTOR3, "phi", Variant::REAL);

	add_constructor(Transform_init1, Variant::TRANSFORM, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3, "origin", Variant::VECTOR3);
	add_constructor(Transform_init2, Variant::TRANSFORM, "basis", Variant::BASIS, "origin", Variant::VECTOR3);
}

// A failure returns nil with r_error set. Nil is also the proper result for type NIL, so callers
// must look at r_error and not at the value.
Variant Variant::construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict) {
	// Set before the range check because that check returns at once; r_error would otherwise keep
	// whatever the caller had in it.
	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	FAIL_INDEX_V(p_type, VARIANT_MAX, Variant());

	r_error.error = CallError::CALL_OK;

	if (p_argcount == 0) {
		return _default_value(p_type);
	}

	if (p_argcount == 1) {
		const Variant &value = *p_args[0];
		if (value.type == p_type) {
			// Shared collections stay shared.
			return value;
		}
		// p_strict matters only here: a value of the same type has already been returned, and
		// calls with several arguments are checked below whatever its value.
		if (p_strict && !can_convert(value.type, p_type)) {
			r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		return _convert_value(p_type, value);
	}

	if (p_argcount > 1 && _VariantCall::construct_funcs && _VariantCall::construct_funcs[p_type].constructors) {
		const List<_VariantCall::ConstructData> &constructors = *_VariantCall::construct_funcs[p_type].constructors;
		for (const List<_VariantCall::ConstructData>::Element *E = constructors.front(); E; E = E->next()) {
			const _VariantCall::ConstructData &cd = E->get();
			if (cd.argument_count != p_argcount) {
				continue;
			}

			// The first record of this count decides; no other is tried.
			for (int i = 0; i < cd.argument_count; i++) {
				// Reports the first argument that doesn't fit. For a Rect2 from two arguments
				// where the second can't become a Vector2, argument is 1 and expected is VECTOR2.
				if (!can_convert(p_args[i]->type, cd.argument_types[i])) {
					r_error.error = CallError::CALL_ERROR_INVALID_ARGUMENT;
					r_error.argument = i;
					r_error.expected = cd.argument_types[i];
					return Variant();
				}
			}

			Variant ret;
			// The arguments are passed as they came; the check above only asked whether they can
			// be converted, and the builder does the converting.
			cd.function(ret, p_args);
			return ret;
		}
	}

	// Reached when no record has this many arguments, as with three for a Rect2, which has forms
	// for two and four, and when the type has no records.
	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

// Appends to p_list without clearing it: the registered records first, in the order they were
// added, then one entry for each type that converts to p_type.
void Variant::get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list) {
	FAIL_INDEX(p_type, VARIANT_MAX);

	const String type_name = get_type_name(p_type);

	if (_VariantCall::construct_funcs && _VariantCall::construct_funcs[p_type].constructors) {
		const List<_VariantCall::ConstructData> &constructors = *_VariantCall::construct_funcs[p_type].constructors;
		for (const List<_VariantCall::ConstructData>::Element *E = constructors.front(); E; E = E->next()) {
			const _VariantCall::ConstructData &cd = E->get();

			MethodInfo mi;
			// Each entry carries the type's name, so the forms of one type differ only in their
			// arguments.
			mi.name = type_name;
			mi.return_value.type = p_type;
			for (int i = 0; i < cd.argument_count; i++) {
				mi.args.push_back(PropertyInfo(cd.argument_types[i], cd.argument_names[i]));
			}
			p_list->push_back(mi);
		}
	}

	// The one-argument conversions.
	for (int i = 0; i < VARIANT_MAX; i++) {
		// The type itself is left out, although construct accepts such a value and returns it. The
		// can_convert test is the one construct applies when p_strict is true, so conversions that
		// only pass without it are not listed.
		if (i == p_type || !can_convert(Variant::Type(i), p_type)) {
			continue;
		}
		MethodInfo mi;
		mi.name = type_name;
		mi.return_value.type = p_type;
		mi.args.push_back(PropertyInfo(Variant::Type(i), "from"));
		p_list->push_back(mi);
	}
}
