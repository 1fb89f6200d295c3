/*
 * Exercises how a Variant stores, copies, moves, assigns and resets its value. Many tests loop
 * over _one_of_each(), whose index doubles as the type number, and check contents with
 * SameVariant. The allocation tests read Memory::get_alloc_count() just before one operation and
 * again just after it, so nothing else that allocates may come between the two readings.
 */
#include "core/variant.h"

#include "core/os/memory.h"
#include "core/variant_internal.h"

#include "variant_test_util.h"

#include <limits>
#include <math.h>

// Storage and lifetime of the value.

TEST(Variant, TypeNames) {
	// The names stand in enum order because the loop uses the type number as the index. A new type
	// needs its name at the matching position, or the loop compares wrong names or reads past the
	// end.
	const char *names[] = { "Nil", "bool", "int", "float", "String", "Vector2", "Rect2", "Vector3", "Transform2D", "Plane", "Quat", "AABB", "Basis", "Transform", "Color", "NodePath", "RID", "Object", "Dictionary", "Array", "PoolByteArray", "PoolIntArray", "PoolRealArray", "PoolStringArray", "PoolVector2Array", "PoolVector3Array", "PoolColorArray" };
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		EXPECT_EQ(utf8(Variant::get_type_name((Variant::Type)i)), names[i]);
	}
	// One past the last type and one below the first both give an empty name.
	EXPECT_EQ(utf8(Variant::get_type_name(Variant::VARIANT_MAX)), "");
	EXPECT_EQ(utf8(Variant::get_type_name((Variant::Type)-1)), "");
}

TEST(Variant, ConstructorsStoreTheDocumentedValue) {
	struct Case {
		Variant value;
		Variant::Type type;
		Variant expected;
	};
	// Integers of every width end up as a signed 64-bit INT. The largest uint32_t still fits and
	// stays positive, while the largest uint64_t keeps its bits and reads back as -1. A StringName
	// has no type of its own here and becomes a STRING.
	const Case cases[] = {
		{ Variant((int32_t)-1), Variant::INT, (int64_t)-1 },
		{ Variant((uint32_t)4294967295u), Variant::INT, (int64_t)4294967295LL },
		{ Variant(std::numeric_limits<uint64_t>::max()), Variant::INT, (int64_t)-1 },
		{ Variant((int16_t)-2), Variant::INT, (int64_t)-2 },
		{ Variant((uint8_t)200), Variant::INT, (int64_t)200 },
		{ Variant((int8_t)-3), Variant::INT, (int64_t)-3 },
		{ Variant(0.1f), Variant::REAL, (double)0.1f },
		{ Variant(StringName()), Variant::STRING, String() },
		{ Variant("abc"), Variant::STRING, String("abc") },
		{ Variant(L"wide"), Variant::STRING, String("wide") },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.get_type(), c.type);
		EXPECT_TRUE(SameVariant(c.value, c.expected));
	}
	// The float is widened exactly, so its rounding error stays visible and the result is not the
	// double nearest to 0.1.
	EXPECT_EQ(Variant(0.1f).operator double(), 0.100000001490116119384765625);
}

// Returns one value per Variant type, in enum order, so that element i has type i. Callers depend
// on that match; a new type must be added at its own position.
static Array _one_of_each() {
	Array all;
	all.push_back(Variant());
	all.push_back(true);
	all.push_back(7);
	all.push_back(1.5);
	all.push_back("text");
	all.push_back(Vector2(1, 2));
	all.push_back(Rect2(1, 2, 3, 4));
	all.push_back(Vector3(1, 2, 3));
	all.push_back(Transform2D(0.5, Vector2(1, 2)));
	all.push_back(Plane(0, 1, 0, 5));
	all.push_back(Quat(0, 0, 0, 1));
	all.push_back(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	all.push_back(Basis());
	all.push_back(Transform(Basis(), Vector3(7, 8, 9)));
	all.push_back(Color(1, 0, 0, 1));
	all.push_back(NodePath("a/b"));
	all.push_back(RID());
	all.push_back(Variant((Object *)nullptr));
	all.push_back(Dictionary());
	all.push_back(Array());
	// The pool arrays continue the enum order from PoolByteArray to PoolColorArray. Each gets one
	// element, so a lost body shows up as a changed value.
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	all.push_back(bytes);
	PoolVector<int> ints;
	ints.push_back(2);
	all.push_back(ints);
	PoolVector<real_t> reals;
	reals.push_back(3);
	all.push_back(reals);
	PoolVector<String> strings;
	strings.push_back("s");
	all.push_back(strings);
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 1));
	all.push_back(v2);
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 1, 1));
	all.push_back(v3);
	PoolVector<Color> colors;
	colors.push_back(Color());
	all.push_back(colors);
	return all;
}

TEST(Variant, SelfAssignmentChangesNothing) {
	Array all = _one_of_each();
	// Stops the test when a type was added to the enum but not to _one_of_each().
	ASSERT_EQ(all.size(), (int)Variant::VARIANT_MAX);
	for (int i = 0; i < all.size(); i++) {
		Variant v = all[i];
		// Going through a reference makes source and target the same object. An assignment that
		// released the old value before reading the new one would lose it here.
		const Variant &same = v;
		v = same;
		EXPECT_EQ(v.get_type(), i);
		EXPECT_TRUE(SameVariant(v, all[i]));
	}
}

TEST(Variant, CopiesAreIndependentExceptForReferenceTypes) {
	Array all = _one_of_each();
	for (int i = 0; i < all.size(); i++) {
		Variant copy = all[i];
		EXPECT_EQ(copy.is_shared(), i == Variant::OBJECT || i == Variant::DICTIONARY || i == Variant::ARRAY) << i;
	}

	Variant a = Array();
	Variant b = a;
	// The conversion returns a handle to the same body, so an element pushed through a is also
	// seen through b.
	a.operator Array().push_back(1);
	EXPECT_EQ(b.operator Array().size(), 1);

	Variant p = PoolVector<int>();
	Variant q = p;
	bool valid;
	// The push lands in the temporary that the conversion returns. Both p and q stay empty, which
	// is why setting index 0 below is not valid.
	p.operator PoolVector<int>().push_back(1);
	EXPECT_EQ(q.operator PoolVector<int>().size(), 0);
	p.set(0, 1, &valid);
	EXPECT_FALSE(valid);
}

TEST(Variant, SameTypeAssignmentReusesTheBox) {
	Variant a = Transform(Basis(), Vector3(1, 2, 3));
	Variant b = Transform(Basis(), Vector3(4, 5, 6));
	// The address is taken before the assignment. If it is unchanged afterwards, the new value was
	// written into the existing box.
	const Transform *box = &VariantInternal::transform(a);
	a = b;
	EXPECT_EQ(&VariantInternal::transform(a), box);
	EXPECT_TRUE(SameVariant(a, b));
}

// Same-type assignment must not touch the allocator: the box is overwritten and shared
// bodies are only counted.
TEST(Variant, SameTypeAssignmentDoesNotAllocate) {
	Array all = _one_of_each();
	Array others = _one_of_each();
	for (int i = 0; i < all.size(); i++) {
		// Both variants are built before the count is read, since copying out of the arrays may
		// itself allocate. Taking them from two separate sets keeps the target's array and
		// dictionary bodies distinct from the source's.
		Variant target = all[i];
		Variant source = others[i];
		uint64_t before = Memory::get_alloc_count();
		target = source;
		EXPECT_EQ(Memory::get_alloc_count(), before) << Variant::get_type_name((Variant::Type)i).utf8().get_data();
	}
}

TEST(Variant, AssigningAnotherTypeReleasesTheBox) {
	Variant v = Transform();
	// The count is of live allocations: it drops by one when the int replaces the boxed Transform,
	// and returns to the old value when a Transform is stored again.
	uint64_t before = Memory::get_alloc_count();
	v = 5;
	EXPECT_EQ(Memory::get_alloc_count(), before - 1);
	v = Transform();
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

// A move hands the value over and leaves the source nil, touching no count
// and no allocation; moving into a variant releases what it held, even when
// the source lives inside that, and a variant moved into itself keeps its value.
TEST(Variant, MovesTakeTheValueAndLeaveNil) {
	Array all = _one_of_each();
	Array others = _one_of_each();
	for (int i = 0; i < all.size(); i++) {
		SCOPED_TRACE(Variant::get_type_name((Variant::Type)i).utf8().get_data());
		Variant source = all[i];
		uint64_t before = Memory::get_alloc_count();
		Variant taken(std::move(source));
		EXPECT_EQ(Memory::get_alloc_count(), before);
		EXPECT_EQ(source.get_type(), Variant::NIL);
		EXPECT_TRUE(SameVariant(taken, all[i]));

		// The target starts with the next type, wrapping from the last one to Nil, so the move
		// always has a value of another type to replace.
		Variant target = others[(i + 1) % others.size()];
		target = std::move(taken);
		EXPECT_EQ(taken.get_type(), Variant::NIL);
		EXPECT_TRUE(SameVariant(target, all[i]));

		// Clearing the source after taking its value would leave Nil here, because source and
		// target are one object.
		Variant &same = target;
		target = std::move(same);
		EXPECT_TRUE(SameVariant(target, all[i]));
	}

	// The only handle on an array, given one of the array's own elements.
	Variant holder;
	{
		// The inner scope ends this handle, leaving holder with the only one.
		Array inner;
		inner.push_back(String("kept"));
		holder = inner;
	}
	// The reference points into the body that holder keeps alive. The move must take the string
	// out before it releases the array, or it would read freed memory.
	Variant &element = holder.operator Array()[0];
	holder = std::move(element);
	EXPECT_TRUE(SameVariant(holder, String("kept")));

	// A box moved over a box: one is freed, none made.
	Variant a = Transform(Basis(), Vector3(1, 2, 3));
	Variant b = Transform(Basis(), Vector3(4, 5, 6));
	// Two boxes are live at this point. The move frees the one a held and passes b's over, so the
	// count falls by one.
	uint64_t before = Memory::get_alloc_count();
	a = std::move(b);
	EXPECT_EQ(Memory::get_alloc_count(), before - 1);
	EXPECT_TRUE(SameVariant(a, Transform(Basis(), Vector3(4, 5, 6))));
}

TEST(Variant, ZeroAndOne) {
	struct Case {
		Variant value;
		bool zero;
		bool one;
	};
	// Zero means the neutral value of a type, not all components at 0: opaque black for Color,
	// identity for Quat and the transforms, empty for strings and containers. Transparent black is
	// therefore neither zero nor one, while Nil counts as both.
	const Case cases[] = {
		{ Variant(), true, true },
		{ false, true, false },
		{ 0, true, false },
		{ 1, false, true },
		{ 1.0, false, true },
		{ "", true, false },
		{ Vector2(1, 1), false, true },
		{ Color(0, 0, 0, 1), true, false },
		{ Color(0, 0, 0, 0), false, false },
		{ Color(1, 1, 1, 1), false, true },
		{ Quat(0, 0, 0, 1), true, false },
		{ Quat(0, 0, 0, 0), false, true },
		{ Transform2D(), true, false },
		{ Basis(), true, false },
		{ Transform(), true, false },
		{ Plane(1, 1, 1, 1), false, true },
		{ NodePath(), true, false },
		{ RID(), true, false },
		{ Variant((Object *)nullptr), true, false },
		{ Array(), true, false },
		{ PoolVector<int>(), true, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.is_zero(), c.zero) << variant_text(c.value);
		EXPECT_EQ(c.value.is_one(), c.one) << variant_text(c.value);
	}
}

TEST(Variant, ZeroResetsValuesAndClearsTheRest) {
	// The starting alpha of 0 shows that zero() also restores alpha to 1.
	Variant c = Color(1, 1, 1, 0);
	c.zero();
	EXPECT_TRUE(SameVariant(c, Color(0, 0, 0, 1)));
	Variant q = Quat(1, 2, 3, 4);
	q.zero();
	EXPECT_TRUE(SameVariant(q, Quat(0, 0, 0, 1)));
	Variant v = Vector3(1, 2, 3);
	v.zero();
	EXPECT_TRUE(SameVariant(v, Vector3()));

	// These types do not keep their type: zero() turns them into Nil, even Transform, whose
	// identity value counts as zero in is_zero().
	Variant others[] = { "text", NodePath("a"), Array(), Transform() };
	for (Variant &o : others) {
		o.zero();
		EXPECT_EQ(o.get_type(), Variant::NIL);
	}
}

TEST(Variant, Varray) {
	EXPECT_EQ(varray().size(), 0);
	Vector<Variant> v = varray(1, "a", 2.5);
	// A wrong size ends the test before v[1] is read.
	ASSERT_EQ(v.size(), 3);
	EXPECT_TRUE(SameVariant(v[1], "a"));
	EXPECT_EQ(varray(1, 2, 3, 4, 5).size(), 5);
}
