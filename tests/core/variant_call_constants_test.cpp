/*
 * Looks up the named constants of the built-in types and checks their values, the lists of names,
 * and the answers for unknown names and out-of-range types. The two kinds of failure differ: an
 * unknown name quietly gives -1, while a bad type is reported and gives 0. Both clear the validity
 * flag, which is what separates a failed lookup from a constant that happens to be an integer. Two
 * helpers wrap the lookup and turn a name list into std::string form.
 */
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The named constants of the built-in types.

namespace {

// The validity pointer is optional and passed on as it is, so a call without it also tests the
// lookup with a null pointer.
Variant constant(Variant::Type p_type, const char *p_name, bool *r_valid = nullptr) {
	return Variant::get_constant_value(p_type, StringName(p_name), r_valid);
}

// Keeps the order in which the names are listed, because the Lists test depends on the integer
// constants coming first.
std::vector<std::string> constant_names(Variant::Type p_type) {
	List<StringName> names;
	Variant::get_constants_for_type(p_type, &names);
	std::vector<std::string> out;
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		out.push_back(utf8(E->get()));
	}
	return out;
}

} // namespace

TEST(VariantConstants, Values) {
	struct Case {
		Variant::Type type;
		const char *name;
		Variant value;
	};
	// Axis names are plain integers, and the other Vector3 and Vector2 names are vectors. FORWARD
	// points along negative z. Each FLIP constant negates one axis of the identity. Note that
	// "gray" is 0.75 and "webgray" is 0.5.
	const Case cases[] = {
		{ Variant::VECTOR3, "AXIS_X", 0 },
		{ Variant::VECTOR3, "AXIS_Y", 1 },
		{ Variant::VECTOR3, "AXIS_Z", 2 },
		{ Variant::VECTOR3, "ZERO", Vector3(0, 0, 0) },
		{ Variant::VECTOR3, "ONE", Vector3(1, 1, 1) },
		{ Variant::VECTOR3, "LEFT", Vector3(-1, 0, 0) },
		{ Variant::VECTOR3, "RIGHT", Vector3(1, 0, 0) },
		{ Variant::VECTOR3, "UP", Vector3(0, 1, 0) },
		{ Variant::VECTOR3, "DOWN", Vector3(0, -1, 0) },
		{ Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1) },
		{ Variant::VECTOR3, "BACK", Vector3(0, 0, 1) },
		{ Variant::VECTOR2, "ZERO", Vector2(0, 0) },
		{ Variant::VECTOR2, "ONE", Vector2(1, 1) },
		{ Variant::VECTOR2, "LEFT", Vector2(-1, 0) },
		{ Variant::VECTOR2, "RIGHT", Vector2(1, 0) },
		{ Variant::VECTOR2, "UP", Vector2(0, -1) }, // y grows downwards in 2D
		{ Variant::VECTOR2, "DOWN", Vector2(0, 1) },
		{ Variant::TRANSFORM2D, "IDENTITY", Transform2D() },
		{ Variant::TRANSFORM2D, "FLIP_X", Transform2D(-1, 0, 0, 1, 0, 0) },
		{ Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0) },
		{ Variant::TRANSFORM, "IDENTITY", Transform() },
		{ Variant::TRANSFORM, "FLIP_X", Transform(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1)) },
		{ Variant::TRANSFORM, "FLIP_Y", Transform(Basis(1, 0, 0, 0, -1, 0, 0, 0, 1)) },
		{ Variant::TRANSFORM, "FLIP_Z", Transform(Basis(1, 0, 0, 0, 1, 0, 0, 0, -1)) },
		{ Variant::PLANE, "PLANE_YZ", Plane(1, 0, 0, 0) },
		{ Variant::PLANE, "PLANE_XZ", Plane(0, 1, 0, 0) },
		{ Variant::PLANE, "PLANE_XY", Plane(0, 0, 1, 0) },
		{ Variant::QUAT, "IDENTITY", Quat(0, 0, 0, 1) },
		{ Variant::COLOR, "aliceblue", Color(0.94f, 0.97f, 1, 1) },
		{ Variant::COLOR, "gray", Color(0.75f, 0.75f, 0.75f, 1) },
		{ Variant::COLOR, "webgray", Color(0.5f, 0.5f, 0.5f, 1) },
		{ Variant::COLOR, "yellowgreen", Color(0.6f, 0.8f, 0.2f, 1) },
	};
	for (const Case &c : cases) {
		// Starts as false so that the lookup itself has to set it.
		bool valid = false;
		EXPECT_TRUE(SameVariant(constant(c.type, c.name, &valid), c.value)) << c.name;
		EXPECT_TRUE(valid) << c.name;
		EXPECT_TRUE(Variant::has_constant(c.type, StringName(c.name))) << c.name;
	}

	// INF is tested by component with isinf and so has no row in the table.
	Vector3 inf3 = constant(Variant::VECTOR3, "INF");
	EXPECT_TRUE(std::isinf(inf3.x) && inf3.x > 0 && std::isinf(inf3.y) && std::isinf(inf3.z));
	Vector2 inf2 = constant(Variant::VECTOR2, "INF");
	EXPECT_TRUE(std::isinf(inf2.x) && inf2.y > 0 && std::isinf(inf2.y));
}

TEST(VariantConstants, MissingNamesAndBadTypes) {
	// Starts as true so that the failed lookup has to clear it.
	bool valid = true;
	// Names are case-sensitive.
	EXPECT_TRUE(SameVariant(constant(Variant::COLOR, "AliceBlue", &valid), -1));
	EXPECT_FALSE(valid);
	EXPECT_FALSE(Variant::has_constant(Variant::COLOR, StringName("AliceBlue")));
	// The 2D transform has FLIP_X and FLIP_Y but no third axis to flip.
	EXPECT_FALSE(Variant::has_constant(Variant::TRANSFORM2D, StringName("FLIP_Z")));
	EXPECT_TRUE(Variant::has_constant(Variant::TRANSFORM2D, StringName("IDENTITY")));

	// No validity pointer is fine too.
	EXPECT_TRUE(SameVariant(constant(Variant::INT, "ZERO"), -1));

	Variant v;
	// Set again because the lookup above cleared it. Valid types run from 0 to 26, so 27 is the
	// first value out of range.
	valid = true;
	EXPECT_REPORT(v = constant(Variant::Type(27), "ZERO", &valid), "Index p_type=27 out of size (Variant::VARIANT_MAX=27)");
	EXPECT_TRUE(SameVariant(v, 0));
	EXPECT_FALSE(valid);
	// The expectation sits inside the report macro, so one call is checked for both its result and
	// its report.
	EXPECT_REPORT(EXPECT_FALSE(Variant::has_constant(Variant::Type(27), StringName("ZERO"))), "Index p_type=27 out of size (Variant::VARIANT_MAX=27)");
	List<StringName> names;
	EXPECT_REPORT(Variant::get_constants_for_type(Variant::Type(99), &names), "Index p_type=99 out of size (Variant::VARIANT_MAX=27)");
	// The refused call adds nothing to the list.
	EXPECT_EQ(names.size(), 0);
}

TEST(VariantConstants, Lists) {
	// Integer constants first, then the values.
	std::vector<std::string> vector3 = constant_names(Variant::VECTOR3);
	// Three axes and nine vectors. This is an ASSERT because the next statement takes the first
	// three names and would run past the end of a shorter list.
	ASSERT_EQ(vector3.size(), 12u);
	std::vector<std::string> axes(vector3.begin(), vector3.begin() + 3);
	// The order among the three axes is not part of the test, so they are sorted before the
	// comparison.
	std::sort(axes.begin(), axes.end());
	EXPECT_EQ(axes, (std::vector<std::string>{ "AXIS_X", "AXIS_Y", "AXIS_Z" }));

	EXPECT_EQ(constant_names(Variant::COLOR).size(), 145u);
	// Seven, because Vector2 has no axis constants and no FORWARD or BACK.
	EXPECT_EQ(constant_names(Variant::VECTOR2).size(), 7u);
	EXPECT_EQ(constant_names(Variant::TRANSFORM2D).size(), 3u);
	EXPECT_EQ(constant_names(Variant::TRANSFORM).size(), 4u);
	EXPECT_EQ(constant_names(Variant::PLANE).size(), 3u);
	EXPECT_EQ(constant_names(Variant::QUAT).size(), 1u);
	// Types without named constants give an empty list.
	EXPECT_TRUE(constant_names(Variant::INT).empty());
	EXPECT_TRUE(constant_names(Variant::STRING).empty());

	// Every colour name is lower case and its value opaque.
	List<StringName> names;
	Variant::get_constants_for_type(Variant::COLOR, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		String name = E->get();
		// Lookup is case-sensitive, so a capital letter in a registered name would make its
		// lower-case spelling unknown.
		EXPECT_EQ(name, name.to_lower());
		Color c = Variant::get_constant_value(Variant::COLOR, E->get());
		EXPECT_EQ(c.a, 1.0f) << utf8(name);
	}
}
