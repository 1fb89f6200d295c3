/*
 * Drives the iteration protocol of Variant by hand: iter_init sets up the state, iter_get reads
 * the current element and iter_next moves on, each reporting through a valid flag. The helpers
 * gather what a value yields and turn it into text for the table. The remaining tests change a
 * container in the middle of a loop and pass iterators that do not fit the container.
 */
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

namespace {

// Every element the protocol yields, or Nil with valid false for a value that cannot be
// iterated.
Array variant_iter_iterate(const Variant &p_value, bool &r_valid) {
	Array out;
	Variant iter;
	bool more = p_value.iter_init(iter, r_valid);
	// Caps the loop at 100 elements, so that an iteration which fails to end gives a wrong result
	// instead of hanging the test.
	int guard = 0;
	while (more && r_valid && guard++ < 100) {
		out.push_back(p_value.iter_get(iter, r_valid));
		more = p_value.iter_next(iter, r_valid);
	}
	return out;
}

String yields(const Variant &p_value) {
	bool valid;
	Array out = variant_iter_iterate(p_value, valid);
	return valid ? String(Variant(out)) : String("invalid");
}

} // namespace

TEST(VariantIter, Table) {
	Dictionary d;
	d["z"] = 1;
	d["a"] = 2;
	PoolVector<uint8_t> bytes;
	bytes.push_back(255);
	PoolVector<real_t> reals;
	reals.push_back(0.5);

	struct Case {
		Variant value;
		const char *yields;
	};
	// A real counts up while the index is below it, so 2.5 yields 0, 1, 2. Vector2 bounds are cut
	// towards zero first: (1.9, 4.2) runs from 1 up to but not including 4, and -1.5 starts at -1.
	// A Vector3 is start, end and step; a zero step, or one pointing away from the end, yields
	// nothing rather than looping for ever. Dictionaries yield keys in insertion order.
	const Case cases[] = {
		{ 3, "[0, 1, 2]" },
		{ 0, "[]" },
		{ -2, "[]" },
		{ 2.5, "[0, 1, 2]" },
		{ 0.5, "[0]" },
		{ 0.0, "[]" },
		{ Vector2(2, 5), "[2, 3, 4]" },
		{ Vector2(5, 2), "[]" },
		{ Vector2(1.9, 4.2), "[1, 2, 3]" },
		{ Vector2(-1.5, 1), "[-1, 0]" },
		{ Vector3(0, 10, 3), "[0, 3, 6, 9]" },
		{ Vector3(10, 0, -3), "[10, 7, 4, 1]" },
		{ Vector3(0, 10, -1), "[]" },
		{ Vector3(5, 5, 1), "[]" },
		{ Vector3(0, 10, 0), "[]" },
		{ "ab", "[a, b]" },
		{ "", "[]" },
		{ d, "[z, a]" },
		{ bytes, "[255]" },
		{ reals, "[0.5]" },
		{ Color(), "invalid" },
		{ Rect2(), "invalid" },
		{ Variant(), "invalid" },
		{ Variant((Object *)nullptr), "invalid" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(utf8(yields(c.value)), c.yields) << variant_text(c.value);
	}

	// Counting up to a real still yields ints.
	bool valid;
	Array out = variant_iter_iterate(2.5, valid);
	EXPECT_EQ(out[0].get_type(), Variant::INT);
}

TEST(VariantIter, ContainerChangedInsideTheLoop) {
	Array a;
	a.push_back(1);
	a.push_back(2);
	a.push_back(3);
	Variant v = a;
	Variant iter;
	bool valid;
	ASSERT_TRUE(v.iter_init(iter, valid));
	// The variant shares storage with a, so the loop sees the array become empty and ends
	// normally, with valid still true.
	a.clear();
	EXPECT_FALSE(v.iter_next(iter, valid));
	EXPECT_TRUE(valid);

	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	Variant dv = d;
	ASSERT_TRUE(dv.iter_init(iter, valid));
	// Erases the key the iterator stands on. The loop then ends, even though "b" is still in the
	// dictionary.
	d.erase(iter);
	EXPECT_FALSE(dv.iter_next(iter, valid));
}

// An iterator that does not index the container is reported, never followed.
TEST(VariantIter, StaleIteratorIsRefused) {
	Array a;
	a.push_back(1);
	bool valid;
	Variant got;
	EXPECT_REPORT(got = Variant(a).iter_get(5, valid), "Index index=5 out of size (arr.size()=1)");
	EXPECT_EQ(got.get_type(), Variant::NIL);
	EXPECT_REPORT(got = Variant(PoolVector<int>()).iter_get(0, valid), "Index p_index=0 out of size (arr.size()=0)");
	EXPECT_EQ(got.get_type(), Variant::NIL);
}
