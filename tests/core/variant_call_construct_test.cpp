#include "core/method_info.h"
#include "core/os/memory.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <vector>

// Building values by type: defaults, one-argument conversions, the registered
// constructors and their listing.

namespace {

typedef Variant::CallError CE;

Variant construct(Variant::Type p_type, const std::vector<Variant> &p_args, CE &r_error, bool p_strict = true) {
	std::vector<const Variant *> ptrs;
	for (const Variant &arg : p_args) {
		ptrs.push_back(&arg);
	}
	return Variant::construct(p_type, ptrs.data(), (int)ptrs.size(), r_error, p_strict);
}

Variant construct_ok(Variant::Type p_type, const std::vector<Variant> &p_args, bool p_strict = true) {
	CE ce;
	Variant v = construct(p_type, p_args, ce, p_strict);
	EXPECT_EQ(ce.error, CE::CALL_OK) << Variant::get_type_name(p_type).utf8().get_data();
	return v;
}

} // namespace

TEST(VariantConstruct, DefaultValues) {
	const Variant expected[Variant::VARIANT_MAX] = {
		Variant(),
		false,
		0,
		0.0,
		String(),
		Vector2(),
		Rect2(),
		Vector3(),
		Transform2D(),
		Plane(),
		Quat(0, 0, 0, 1),
		AABB(),
		Basis(),
		Transform(),
		Color(0, 0, 0, 1),
		NodePath(),
		RID(),
		Variant((Object *)nullptr),
		Dictionary(),
		Array(),
		PoolByteArray(),
		PoolIntArray(),
		PoolRealArray(),
		PoolStringArray(),
		PoolVector2Array(),
		PoolVector3Array(),
		PoolColorArray(),
	};
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		Variant v = construct_ok(Variant::Type(i), {});
		EXPECT_EQ(v.get_type(), Variant::Type(i));
		if (i == Variant::DICTIONARY) {
			EXPECT_EQ(Dictionary(v).size(), 0);
		} else if (i == Variant::ARRAY) {
			EXPECT_EQ(Array(v).size(), 0);
		} else if (i == Variant::OBJECT) {
			EXPECT_EQ(v.operator Object *(), nullptr);
		} else {
			EXPECT_TRUE(SameVariant(v, expected[i])) << i;
		}
	}

	// A new collection each time, shared with nothing.
	Variant a = construct_ok(Variant::ARRAY, {});
	Variant b = construct_ok(Variant::ARRAY, {});
	Array(a).push_back(1);
	EXPECT_EQ(Array(b).size(), 0);
}

TEST(VariantConstruct, OneArgumentCopiesOrConverts) {
	// The same type: a copy, so a shared array stays shared.
	Array shared;
	Variant copy = construct_ok(Variant::ARRAY, { shared });
	shared.push_back(1);
	EXPECT_EQ(Array(copy).size(), 1);

	EXPECT_TRUE(SameVariant(construct_ok(Variant::INT, { 2.9 }), 2));
	EXPECT_TRUE(SameVariant(construct_ok(Variant::STRING, { 12 }), "12"));
	EXPECT_TRUE(SameVariant(construct_ok(Variant::BOOL, { 5 }), true));
	// A conversion to float passes through the 32-bit real: 0.1 comes back
	// rounded. A float argument is the same type, copied exactly.
	Variant f = construct_ok(Variant::REAL, { "0.1" });
	EXPECT_EQ(f.operator double(), (double)0.1f);
	EXPECT_EQ(construct_ok(Variant::REAL, { 0.1 }).operator double(), 0.1);

	// Colours from HTML text and from packed RGBA.
	EXPECT_TRUE(SameVariant(construct_ok(Variant::COLOR, { "#ff0000" }), Color(1, 0, 0, 1)));
	EXPECT_TRUE(SameVariant(construct_ok(Variant::COLOR, { (int64_t)0xFF0000FF }), Color(1, 0, 0, 1)));

	// Quat from a Vector3 is a conversion, never the Euler-angle constructor:
	// non-strict it converts to the identity, strict it is refused.
	EXPECT_TRUE(SameVariant(construct_ok(Variant::QUAT, { Vector3(1, 2, 3) }, false), Quat(0, 0, 0, 1)));
	CE ce;
	Variant refused = construct(Variant::QUAT, { Vector3(1, 2, 3) }, ce, true);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(SameVariant(refused, Variant()));

	// A Transform gives its 2D conversion, also in strict mode.
	EXPECT_TRUE(SameVariant(construct_ok(Variant::TRANSFORM2D, { Transform() }), Transform2D()));

	// A conversion that makes nothing useful is still no error when not strict.
	EXPECT_TRUE(SameVariant(construct_ok(Variant::VECTOR2, { true }, false), Vector2()));
}

TEST(VariantConstruct, RegisteredConstructors) {
	struct Case {
		Variant::Type type;
		std::vector<Variant> args;
		Variant expected;
	};
	const Basis columns(1, 4, 7, 2, 5, 8, 3, 6, 9); // columns (1,2,3), (4,5,6), (7,8,9)
	const Case cases[] = {
		{ Variant::VECTOR2, { 1, 2 }, Vector2(1, 2) },
		{ Variant::VECTOR2, { "1.5", 2 }, Vector2(1.5, 2) }, // text converts to float
		{ Variant::RECT2, { Vector2(1, 2), Vector2(3, 4) }, Rect2(1, 2, 3, 4) },
		{ Variant::RECT2, { 1, 2, 3, 4 }, Rect2(1, 2, 3, 4) },
		{ Variant::TRANSFORM2D, { 0.0, Vector2(5, 6) }, Transform2D(0, Vector2(5, 6)) },
		{ Variant::TRANSFORM2D, { Vector2(1, 2), Vector2(3, 4), Vector2(5, 6) }, Transform2D(1, 2, 3, 4, 5, 6) },
		{ Variant::VECTOR3, { 1, 2, 3 }, Vector3(1, 2, 3) },
		{ Variant::PLANE, { 0, 2, 0, 3 }, Plane(Vector3(0, 2, 0), 3) }, // not normalised
		{ Variant::PLANE, { Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1) }, Plane(Vector3(0, 0, -1), -1) },
		{ Variant::PLANE, { Vector3(0, 1, 0), 5 }, Plane(Vector3(0, 1, 0), 5) },
		// Points on one line: the all-zero plane.
		{ Variant::PLANE, { Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2) }, Plane() },
		{ Variant::QUAT, { 1, 2, 3, 4 }, Quat(1, 2, 3, 4) },
		{ Variant::COLOR, { 0.5, 0.25, 1, 0.5 }, Color(0.5, 0.25, 1, 0.5) },
		{ Variant::COLOR, { 0.5, 0.25, 1 }, Color(0.5, 0.25, 1, 1) },
		{ Variant::AABB, { Vector3(1, 2, 3), Vector3(4, 5, 6) }, AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		// The vectors become the columns, unchanged.
		{ Variant::BASIS, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) }, columns },
		{ Variant::TRANSFORM, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(1, 1, 1) }, Transform(columns, Vector3(1, 1, 1)) },
		{ Variant::TRANSFORM, { columns, Vector3(1, 1, 1) }, Transform(columns, Vector3(1, 1, 1)) },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(SameVariant(construct_ok(c.type, c.args), c.expected)) << Variant::get_type_name(c.type).utf8().get_data() << " of " << c.args.size();
	}

	// The rotations, against the math types' own operations.
	Quat q;
	q.set_axis_angle(Vector3(0, 1, 0), 0.5);
	EXPECT_TRUE(SameVariant(construct_ok(Variant::QUAT, { Vector3(0, 1, 0), 0.5 }), q));
	Basis rot;
	rot.set_axis_angle(Vector3(0, 0, 1), 0.25);
	EXPECT_TRUE(SameVariant(construct_ok(Variant::BASIS, { Vector3(0, 0, 1), 0.25 }), rot));
	EXPECT_TRUE(SameVariant(construct_ok(Variant::TRANSFORM2D, { 0.5, Vector2(1, 2) }), Transform2D(0.5, Vector2(1, 2))));
}

TEST(VariantConstruct, RefusedConstructions) {
	CE ce;
	// The first record of the count decides: Vector2 does not convert to float.
	Variant v = construct(Variant::VECTOR2, { Vector2(1, 1), 2 }, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::REAL);
	EXPECT_TRUE(SameVariant(v, Variant()));

	// Plane's only three-argument record takes points.
	construct(Variant::PLANE, { 1, 2, 3 }, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::VECTOR3);

	// No record of that count, or no records at all.
	construct(Variant::VECTOR2, { 1, 2, 3 }, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);
	construct(Variant::STRING, { 1, 2 }, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);

	const Variant *none[1] = { nullptr };
	Variant::construct(Variant::VECTOR2, none, -1, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);

	// A type number out of range is reported.
	EXPECT_REPORT(v = Variant::construct(Variant::Type(27), none, 0, ce), "Index p_type=27 out of size (VARIANT_MAX=27)");
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(SameVariant(v, Variant()));
}

TEST(VariantConstruct, ConstructorList) {
	List<MethodInfo> list;
	Variant::get_constructor_list(Variant::VECTOR2, &list);
	ASSERT_EQ(list.size(), 1);
	const MethodInfo &mi = list.front()->get();
	EXPECT_EQ(mi.name, "Vector2");
	EXPECT_EQ(mi.return_value.type, Variant::VECTOR2);
	ASSERT_EQ(mi.args.size(), 2);
	EXPECT_EQ(mi.args.front()->get().name, "x");
	EXPECT_EQ(mi.args.front()->get().type, Variant::REAL);
	EXPECT_EQ(mi.flags, (uint32_t)METHOD_FLAG_NORMAL);

	// Registered records first, then one "from" entry per type that converts.
	list.clear();
	Variant::get_constructor_list(Variant::TRANSFORM2D, &list);
	ASSERT_EQ(list.size(), 3);
	const MethodInfo &from = list.back()->get();
	ASSERT_EQ(from.args.size(), 1);
	EXPECT_EQ(from.args.front()->get().name, "from");
	EXPECT_EQ(from.args.front()->get().type, Variant::TRANSFORM);

	// Quat's single Euler-angle record is listed.
	list.clear();
	Variant::get_constructor_list(Variant::QUAT, &list);
	int one_argument = 0;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().args.size() == 1 && E->get().args.front()->get().name == "euler") {
			one_argument++;
		}
	}
	EXPECT_EQ(one_argument, 1);

	list.clear();
	Variant::get_constructor_list(Variant::NIL, &list);
	EXPECT_EQ(list.size(), 26);

	list.clear();
	EXPECT_REPORT(Variant::get_constructor_list(Variant::Type(30), &list), "Index p_type=30 out of size (VARIANT_MAX=27)");
	EXPECT_EQ(list.size(), 0);
}

TEST(VariantConstruct, ConstructorRecords) {
	// Names are kept for constructors, unlike methods.
	const List<_VariantCall::ConstructData> *rect = _VariantCall::construct_funcs[Variant::RECT2].constructors;
	ASSERT_NE(rect, nullptr);
	ASSERT_EQ(rect->size(), 2);
	EXPECT_EQ(rect->back()->get().argument_count, 4);
	EXPECT_EQ(rect->back()->get().argument_names[3], "height");
	EXPECT_EQ(_VariantCall::construct_funcs[Variant::STRING].constructors, nullptr);

	// A record whose first name is empty has no arguments; tried on a type
	// without constructors and taken away again.
	_VariantCall::add_constructor(nullptr, Variant::NIL, "", Variant::INT, "b", Variant::INT);
	ASSERT_NE(_VariantCall::construct_funcs[Variant::NIL].constructors, nullptr);
	EXPECT_EQ(_VariantCall::construct_funcs[Variant::NIL].constructors->front()->get().argument_count, 0);
	memdelete(_VariantCall::construct_funcs[Variant::NIL].constructors);
	_VariantCall::construct_funcs[Variant::NIL].constructors = nullptr;

	int total = 0;
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (_VariantCall::construct_funcs[i].constructors) {
			total += _VariantCall::construct_funcs[i].constructors->size();
		}
	}
	EXPECT_EQ(total, 19);
}
