// Variants through the C tables: construction, conversion, calls,
// comparison and operators.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/color.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

// Lets C callers build, convert, compare, call and destroy engine Variants inside tandu_variant
// blocks. Constructors write into raw storage at r_dest; the other entries view a block as a
// Variant in place, which is why its size is checked here. Blocks with an unknown type code are
// reported and replaced by nil, and RedozeviVariantArgs applies the same rule to the argument list
// of tandu_variant_call. A built variant stays the caller's until tandu_variant_destroy, which
// leaves it nil.
static_assert(sizeof(tandu_variant) == sizeof(Variant), "a C variant holds the engine's value in place");
static_assert(sizeof(tandu_bool) == 1, "booleans cross as one byte");
// Catches a type added or removed on one side only. It compares counts, not order, so the C type
// codes must also be kept in the engine's order.
static_assert(REDOZEVI_VARIANT_TYPE_COUNT == Variant::VARIANT_MAX, "the type check counts the engine's value types");

// Only reports; the two functions below supply the nil. A block starting with an unknown code 200
// is reported as "gave a value of unknown type 200: it is taken as nil."
void redozevi_refuse_variant(const tandu_variant *p_value, const String &p_source) {
	uint32_t code = 0;
	// The type code sits in the first four bytes. It is copied out as raw bytes so that no Variant
	// method runs on a block whose type is invalid.
	memcpy(&code, p_value, sizeof(code));
	REPORT_ERROR(p_source + " gave a value of unknown type " + itos(code) + ": it is taken as nil.");
}

// For blocks that may only be read: the bad block is left as it is and a shared nil is returned in
// its place.
const Variant &redozevi_variant_refused(const tandu_variant *p_block) {
	redozevi_refuse_variant(p_block, "A native library");
	// Static, so the reference stays valid after the return. Refused reads share this one object,
	// so its constness must not be cast away.
	static const Variant nil;
	return nil;
}

// For blocks that may be written: nil is built into the caller's own block, so later writes
// through the reference reach it.
Variant &redozevi_variant_refused(tandu_variant *p_block) {
	redozevi_refuse_variant(p_block, "A native library");
	// Built straight over the old bytes with no destructor call, since the payload of an unknown
	// type cannot be released.
	return *memnew_placement(p_block, Variant);
}

// Presents the C argument list as Variant pointers. When the types are all known the caller's
// array is used directly with no allocation; the first unknown one causes a private copy, so the
// caller's array is never altered.
RedozeviVariantArgs::RedozeviVariantArgs(const tandu_variant **p_args, int p_count) {
	args = reinterpret_cast<const Variant **>(p_args);
	for (int i = 0; p_args && i < p_count; i++) {
		// Null entries are let through unchanged, as there is no type code to read.
		if (likely(!p_args[i] || redozevi_variant_type_known(p_args[i]))) {
			continue;
		}
		// Relies on checked starting as null, and keeps a second bad argument from allocating
		// again and losing the earlier replacement.
		if (!checked) {
			checked = memnew_arr(const Variant *, p_count);
			for (int j = 0; j < p_count; j++) {
				checked[j] = reinterpret_cast<const Variant *>(p_args[j]);
			}
			args = checked;
		}
		// With three arguments and only the second unknown, slots 0 and 2 keep the caller's
		// pointers and slot 1 points to the Variant returned here, whose storage must outlive this
		// object.
		checked[i] = &redozevi_variant_in(p_args[i]);
	}
}

// Frees only the pointer array; the variants it points to are not owned here.
RedozeviVariantArgs::~RedozeviVariantArgs() {
	if (checked) {
		memdelete_arr(checked);
	}
}

extern "C" tandu_variant_type tandu_variant_get_type(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, Variant::NIL);
	// The cast passes the engine's number through unchanged, so a nil value and a null p_self give
	// the same answer.
	return (tandu_variant_type)redozevi_value<Variant>(p_self).get_type();
}

extern "C" void tandu_variant_new_copy(tandu_variant *r_dest, const tandu_variant *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_src == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Variant>(p_src)));
}

extern "C" void tandu_variant_new_nil(tandu_variant *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Variant);
}

extern "C" void tandu_variant_new_bool(tandu_variant *r_dest, const tandu_bool p_b) {
	FAIL_IF(r_dest == nullptr);
	// The cast picks the bool constructor and turns a non-zero byte into true.
	memnew_placement(r_dest, Variant((bool)p_b));
}

extern "C" void tandu_variant_new_uint(tandu_variant *r_dest, const uint64_t p_i) {
	FAIL_IF(r_dest == nullptr);
	// uint64_t is unsigned long on some platforms and unsigned long long on others; the cast names
	// one constructor for both. The signed entry below does the same.
	memnew_placement(r_dest, Variant((unsigned long long)p_i));
}

extern "C" void tandu_variant_new_int(tandu_variant *r_dest, const int64_t p_i) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Variant((long long)p_i));
}

extern "C" void tandu_variant_new_real(tandu_variant *r_dest, const double p_r) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Variant(p_r));
}

extern "C" void tandu_variant_new_string(tandu_variant *r_dest, const tandu_string *p_s) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_s == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<String>(p_s)));
}

// Object lifetime depends on the kind: a reference-counted object is kept alive by the variant,
// while a plain object is only pointed to and can be freed elsewhere.
extern "C" void tandu_variant_new_object(tandu_variant *r_dest, const tandu_object *p_object) {
	FAIL_IF(r_dest == nullptr);
	if (p_object && !redozevi_object_live(p_object)) {
		// Its class would be read from freed memory.
		REPORT_ERROR("tandu_variant_new_object needs a live object or null");
		// The cast selects the object constructor, which a bare nullptr would not do clearly, and
		// gives an object variant holding null.
		memnew_placement(r_dest, Variant((Object *)nullptr));
		return;
	}
	// Reached with a live object or null only; the cast to Reference below inspects the object, so
	// the liveness test has to come first.
	Object *object = static_cast<Object *>(const_cast<tandu_object *>(p_object));
	Reference *reference = Object::cast_to<Reference>(object);
	if (reference) {
		// A counted object: the variant holds a reference of its own, unless
		// the count already reached zero.
		Ref<Reference> ref(reference);
		if (ref.is_valid()) {
			// The variant takes its own reference while ref still holds one. A count of 2 rises to
			// 3 with ref, to 4 here, and settles at 3 when ref goes out of scope.
			memnew_placement(r_dest, Variant(ref.get_ref_ptr()));
			return;
		}
	}
	// Taken by null, by objects that are not a Reference, and by a Reference whose count had run
	// out.
	memnew_placement(r_dest, Variant(object));
}

extern "C" tandu_bool tandu_variant_as_bool(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return (bool)redozevi_value<Variant>(p_self);
}

extern "C" uint64_t tandu_variant_as_uint(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return (unsigned long long)redozevi_value<Variant>(p_self);
}

extern "C" int64_t tandu_variant_as_int(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return (long long)redozevi_value<Variant>(p_self);
}

extern "C" double tandu_variant_as_real(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return (double)redozevi_value<Variant>(p_self);
}

extern "C" tandu_string tandu_variant_as_string(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>((String)redozevi_value<Variant>(p_self));
}

extern "C" tandu_object *tandu_variant_as_object(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// The pointer is borrowed: no reference is added for the caller, so the variant, or another
	// owner, must stay alive while it is used.
	return (Object *)redozevi_value<Variant>(p_self);
}

// The method runs on the value inside p_self, so it may change it. The caller learns of failure
// through r_error: the returned variant is a valid block either way, and the caller destroys it in
// both cases.
extern "C" tandu_variant tandu_variant_call(tandu_variant *p_self, const tandu_string *p_method, const tandu_variant **p_args, const tandu_int p_argcount, tandu_variant_call_error *r_error) {
	Variant::CallError error;
	Variant ret;
	if (p_self == nullptr || p_method == nullptr || (p_argcount > 0 && p_args == nullptr)) {
		REPORT_ERROR("tandu_variant_call needs a value, a method name and its arguments");
		// Missing input is told to the caller as an invalid method, and ret stays nil.
		error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	} else {
		// Must live until the call ends, because it may own the pointer array passed to it.
		const RedozeviVariantArgs args(p_args, p_argcount);
		ret = redozevi_value<Variant>(p_self).call(StringName(redozevi_value<String>(p_method)), args.get(), p_argcount, error);
	}
	// r_error is optional. It is filled after a successful call too, so the caller can read the
	// error code without presetting it.
	if (r_error) {
		r_error->error = (int32_t)error.error;
		r_error->argument = error.argument;
		r_error->expected = (tandu_variant_type)error.expected;
	}
	return redozevi_result<tandu_variant>(ret);
}

extern "C" tandu_bool tandu_variant_has_method(const tandu_variant *p_self, const tandu_string *p_method) {
	FAIL_IF_V(p_self == nullptr || p_method == nullptr, false);
	return redozevi_value<Variant>(p_self).has_method(StringName(redozevi_value<String>(p_method)));
}

extern "C" tandu_bool tandu_variant_operator_equal(const tandu_variant *p_self, const tandu_variant *p_other) {
	FAIL_IF_V(p_self == nullptr || p_other == nullptr, false);
	return redozevi_value<Variant>(p_self) == redozevi_value<Variant>(p_other);
}

extern "C" tandu_bool tandu_variant_operator_less(const tandu_variant *p_self, const tandu_variant *p_other) {
	FAIL_IF_V(p_self == nullptr || p_other == nullptr, false);
	return redozevi_value<Variant>(p_self) < redozevi_value<Variant>(p_other);
}

// A separate engine comparison from ==, with its own rules, so this entry and
// tandu_variant_operator_equal are not interchangeable.
extern "C" tandu_bool tandu_variant_hash_compare(const tandu_variant *p_self, const tandu_variant *p_other) {
	FAIL_IF_V(p_self == nullptr || p_other == nullptr, false);
	return redozevi_value<Variant>(p_self).hash_compare(redozevi_value<Variant>(p_other));
}

extern "C" tandu_bool tandu_variant_booleanize(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<Variant>(p_self).booleanize();
}

// Clears the value instead of running the destructor, so the block ends as a valid nil. A second
// destroy then finds nil and does nothing.
extern "C" void tandu_variant_destroy(tandu_variant *p_self) {
	FAIL_IF(p_self == nullptr);
	Variant &value = redozevi_value<Variant>(p_self);
	if (value.get_type() != Variant::NIL) {
		value.clear();
	}
}

extern "C" tandu_string tandu_variant_get_operator_name(tandu_variant_operator p_op) {
	// The engine refuses a code past its operators, in its own words.
	return redozevi_result<tandu_string>(Variant::get_operator_name((Variant::Operator)p_op));
}

// r_ret must already hold a constructed variant, such as one from tandu_variant_new_nil, because
// the result is assigned into it. r_valid is optional and is written only after the three pointer
// checks pass.
extern "C" void tandu_variant_evaluate(tandu_variant_operator p_op, const tandu_variant *p_a, const tandu_variant *p_b, tandu_variant *r_ret, tandu_bool *r_valid) {
	FAIL_IF(p_a == nullptr || p_b == nullptr || r_ret == nullptr);
	bool valid = false;
	// Operator codes run from 0 to OP_MAX - 1. Outside that range evaluate is skipped, r_ret gets
	// no result and valid stays false.
	if (p_op >= 0 && p_op < Variant::OP_MAX) {
		Variant::evaluate((Variant::Operator)p_op, redozevi_value<Variant>(p_a), redozevi_value<Variant>(p_b), redozevi_value<Variant>(r_ret), valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

// Dictionaries are shared by reference: the variant and p_dict see the same entries, and a change
// through one shows in the other.
extern "C" void tandu_variant_new_dictionary(tandu_variant *r_dest, const tandu_dictionary *p_dict) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_dict == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Dictionary>(p_dict)));
}

// As with dictionaries, the elements are shared and not copied.
extern "C" void tandu_variant_new_array(tandu_variant *r_dest, const tandu_array *p_arr) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_arr == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Array>(p_arr)));
}

extern "C" tandu_dictionary tandu_variant_as_dictionary(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_dictionary>(Dictionary()));
	return redozevi_result<tandu_dictionary>((Dictionary)redozevi_value<Variant>(p_self));
}

extern "C" tandu_array tandu_variant_as_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>((Array)redozevi_value<Variant>(p_self));
}

// The variant constructors and conversions of the math, path, handle and
// pooled-array types: the engine's Variant constructor and conversion.

extern "C" void tandu_variant_new_rect2(tandu_variant *r_dest, const tandu_rect2 *p_value) {
	// r_dest is tested apart from p_value: without it there is nowhere to build, while a null
	// p_value still leaves an empty variant the caller can destroy. The typed constructors below
	// keep this order.
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Rect2>(p_value)));
}

extern "C" tandu_rect2 tandu_variant_as_rect2(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	// The conversion reports no type mismatch to the caller; check tandu_variant_get_type first
	// when the stored type matters. This holds for the typed conversions below as well.
	return redozevi_result<tandu_rect2>((Rect2)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_vector3(tandu_variant *r_dest, const tandu_vector3 *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Vector3>(p_value)));
}

extern "C" tandu_vector3 tandu_variant_as_vector3(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	return redozevi_result<tandu_vector3>((Vector3)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_transform2d(tandu_variant *r_dest, const tandu_transform2d *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Transform2D>(p_value)));
}

extern "C" tandu_transform2d tandu_variant_as_transform2d(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform2d>(Transform2D()));
	return redozevi_result<tandu_transform2d>((Transform2D)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_plane(tandu_variant *r_dest, const tandu_plane *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Plane>(p_value)));
}

extern "C" tandu_plane tandu_variant_as_plane(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_plane>(Plane()));
	return redozevi_result<tandu_plane>((Plane)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_quat(tandu_variant *r_dest, const tandu_quat *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Quat>(p_value)));
}

extern "C" tandu_quat tandu_variant_as_quat(const tandu_variant *p_self) {
	// The fallback Quat() is the identity rotation, not four zeros.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_quat>(Quat()));
	return redozevi_result<tandu_quat>((Quat)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_aabb(tandu_variant *r_dest, const tandu_aabb *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<AABB>(p_value)));
}

extern "C" tandu_aabb tandu_variant_as_aabb(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_aabb>(AABB()));
	return redozevi_result<tandu_aabb>((AABB)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_basis(tandu_variant *r_dest, const tandu_basis *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Basis>(p_value)));
}

extern "C" tandu_basis tandu_variant_as_basis(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_basis>(Basis()));
	return redozevi_result<tandu_basis>((Basis)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_transform(tandu_variant *r_dest, const tandu_transform *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Transform>(p_value)));
}

extern "C" tandu_transform tandu_variant_as_transform(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_transform>(Transform()));
	return redozevi_result<tandu_transform>((Transform)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_color(tandu_variant *r_dest, const tandu_color *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Color>(p_value)));
}

extern "C" tandu_color tandu_variant_as_color(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	return redozevi_result<tandu_color>((Color)redozevi_value<Variant>(p_self));
}

// The path is stored as a path; no node is looked up here.
extern "C" void tandu_variant_new_node_path(tandu_variant *r_dest, const tandu_node_path *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<NodePath>(p_value)));
}

extern "C" tandu_node_path tandu_variant_as_node_path(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_node_path>(NodePath()));
	return redozevi_result<tandu_node_path>((NodePath)redozevi_value<Variant>(p_self));
}

// An RID is only a handle: the variant does not own the resource behind it, and destroying the
// variant does not free that resource.
extern "C" void tandu_variant_new_rid(tandu_variant *r_dest, const tandu_rid *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<RID>(p_value)));
}

extern "C" tandu_rid tandu_variant_as_rid(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_rid>(RID()));
	return redozevi_result<tandu_rid>((RID)redozevi_value<Variant>(p_self));
}

// Pooled arrays are copy-on-write: the variant shares the data until one side writes, then that
// side gets its own copy. A later change to p_value therefore does not show in the variant.
extern "C" void tandu_variant_new_pool_byte_array(tandu_variant *r_dest, const tandu_pool_byte_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolByteArray>(p_value)));
}

// The returned array is a separate value; writing to it leaves the variant unchanged, so store a
// changed array by building a new variant.
extern "C" tandu_pool_byte_array tandu_variant_as_pool_byte_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_byte_array>(PoolByteArray()));
	return redozevi_result<tandu_pool_byte_array>((PoolByteArray)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_pool_int_array(tandu_variant *r_dest, const tandu_pool_int_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolIntArray>(p_value)));
}

extern "C" tandu_pool_int_array tandu_variant_as_pool_int_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_int_array>(PoolIntArray()));
	return redozevi_result<tandu_pool_int_array>((PoolIntArray)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_pool_real_array(tandu_variant *r_dest, const tandu_pool_real_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolRealArray>(p_value)));
}

extern "C" tandu_pool_real_array tandu_variant_as_pool_real_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_real_array>(PoolRealArray()));
	return redozevi_result<tandu_pool_real_array>((PoolRealArray)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_pool_string_array(tandu_variant *r_dest, const tandu_pool_string_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolStringArray>(p_value)));
}

extern "C" tandu_pool_string_array tandu_variant_as_pool_string_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_string_array>(PoolStringArray()));
	return redozevi_result<tandu_pool_string_array>((PoolStringArray)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_pool_vector2_array(tandu_variant *r_dest, const tandu_pool_vector2_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolVector2Array>(p_value)));
}

extern "C" tandu_pool_vector2_array tandu_variant_as_pool_vector2_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_vector2_array>(PoolVector2Array()));
	return redozevi_result<tandu_pool_vector2_array>((PoolVector2Array)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_pool_vector3_array(tandu_variant *r_dest, const tandu_pool_vector3_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolVector3Array>(p_value)));
}

extern "C" tandu_pool_vector3_array tandu_variant_as_pool_vector3_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_vector3_array>(PoolVector3Array()));
	return redozevi_result<tandu_pool_vector3_array>((PoolVector3Array)redozevi_value<Variant>(p_self));
}

extern "C" void tandu_variant_new_pool_color_array(tandu_variant *r_dest, const tandu_pool_color_array *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<PoolColorArray>(p_value)));
}

extern "C" tandu_pool_color_array tandu_variant_as_pool_color_array(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_color_array>(PoolColorArray()));
	return redozevi_result<tandu_pool_color_array>((PoolColorArray)redozevi_value<Variant>(p_self));
}

// Both components are copied into the variant, so p_value need not outlive the call.
extern "C" void tandu_variant_new_vector2(tandu_variant *r_dest, const tandu_vector2 *p_value) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Variant, r_dest, p_value == nullptr);
	memnew_placement(r_dest, Variant(redozevi_value<Vector2>(p_value)));
}

extern "C" tandu_vector2 tandu_variant_as_vector2(const tandu_variant *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>((Vector2)redozevi_value<Variant>(p_self));
}
