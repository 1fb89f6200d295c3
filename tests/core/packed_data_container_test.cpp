/*
 * Checks the byte buffer that PackedDataContainer builds from a value, and the reading of sizes,
 * elements and loops from that buffer. A test packs an array, a dictionary or a plain value, then
 * looks either at the raw bytes, taken through the "__data__" property, or at what getvar and the
 * _iter_ methods answer. Nested arrays and dictionaries are read through PackedDataContainerRef
 * views. The property also takes buffers in, which is how stored and damaged data get into a
 * container without pack.
 */
#include "core/packed_data_container.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> packed_data_container_bytes_of(const Ref<PackedDataContainer> &p_pdc) {
	const PoolVector<uint8_t> data = p_pdc->get("__data__");
	std::vector<uint8_t> out;
	for (int i = 0; i < data.size(); i++) {
		out.push_back(data[i]);
	}
	return out;
}

// The result of pack is checked here, once for all callers. EXPECT_EQ doesn't stop the test, so
// after a failure the container is still returned.
Ref<PackedDataContainer> packed(const Variant &p_value) {
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	EXPECT_EQ(pdc->pack(p_value), OK);
	return pdc;
}

// What a script loop over the object sees.
std::vector<Variant> iterate(Object *p_obj) {
	std::vector<Variant> items;
	// An Array passed on shares its contents, so this single element is the loop's cursor:
	// _iter_init and _iter_next write to state[0], and _iter_get is handed what they left there.
	Array state;
	state.push_back(Variant());
	Variant more = p_obj->call("_iter_init", state);
	// The guard ends a loop that never says it is done, as damaged data might cause; 1000 is far
	// above the item counts packed in these tests.
	for (int guard = 0; bool(more) && guard < 1000; guard++) {
		items.push_back(p_obj->call("_iter_get", state[0]));
		more = p_obj->call("_iter_next", state);
	}
	return items;
}

// r_valid is needed because a stored Nil and a missing key both come back as Nil.
Variant read(const Object *p_obj, const Variant &p_key, bool &r_valid) {
	return p_obj->getvar(p_key, &r_valid);
}

} // namespace

TEST(PackedDataContainer, ArrayLayoutAndSharedTexts) {
	Array a;
	a.push_back(1);
	a.push_back("x");
	a.push_back("x");
	Ref<PackedDataContainer> pdc = packed(a);
	const std::vector<uint8_t> b = packed_data_container_bytes_of(pdc);
	// 4 bytes of marker, 4 of count and three offsets of 4 make 20. The integer adds 8, type and
	// value, and the text 12: type, length, and one character padded to 4. Together that is 40.
	ASSERT_EQ(b.size(), 40u);
	EXPECT_EQ(decode_uint32(&b[0]), 0xFFFFFFFEu);
	EXPECT_EQ(decode_uint32(&b[4]), 3u);
	// Offsets count from the start of the buffer. The integer sits right behind the table at 20,
	// and both texts point to the one copy at 28.
	EXPECT_EQ(decode_uint32(&b[8]), 20u);
	EXPECT_EQ(decode_uint32(&b[12]), 28u);
	EXPECT_EQ(decode_uint32(&b[16]), 28u);
	// The integer, then the text once (the fuzz corpus holds these bytes).
	EXPECT_EQ(std::vector<uint8_t>(b.begin() + 20, b.end()), (std::vector<uint8_t>{ 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0 }));
	EXPECT_EQ(pdc->size(), 3);

	bool valid = false;
	EXPECT_EQ(int(read(pdc.ptr(), 0, valid)), 1);
	EXPECT_TRUE(valid);
	// A real number serves as an index too: 1.0 reads element 1.
	EXPECT_EQ(String(read(pdc.ptr(), 1.0, valid)), "x");
	EXPECT_TRUE(valid);
	// -1 and 3 lie just outside the range 0 to 2, and a text is refused as an index even when it
	// spells a number.
	for (const Variant &bad : { Variant(-1), Variant("1"), Variant(3) }) {
		read(pdc.ptr(), bad, valid);
		EXPECT_FALSE(valid);
	}
	const std::vector<Variant> items = iterate(pdc.ptr());
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(String(items[2]), "x");
}

TEST(PackedDataContainer, EmptyAndPlainRoots) {
	// Empty containers take eight bytes, a marker and a count of 0. The markers differ only in
	// their first byte, 0xFE for an array and 0xFF for a dictionary.
	Ref<PackedDataContainer> a = packed(Array());
	EXPECT_EQ(packed_data_container_bytes_of(a), (std::vector<uint8_t>{ 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 }));
	EXPECT_EQ(a->size(), 0);
	EXPECT_TRUE(iterate(a.ptr()).empty());
	// Starts as true, so a read that left the flag untouched would be caught.
	bool valid = true;
	read(a.ptr(), 0, valid);
	EXPECT_FALSE(valid);

	Ref<PackedDataContainer> d = packed(Dictionary());
	EXPECT_EQ(packed_data_container_bytes_of(d), (std::vector<uint8_t>{ 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 }));
	read(d.ptr(), "k", valid);
	EXPECT_FALSE(valid);

	// A plain value has no elements, which size tells as -1, apart from the 0 of an empty array.
	Ref<PackedDataContainer> p = packed(42);
	EXPECT_EQ(p->size(), -1);
	read(p.ptr(), 0, valid);
	EXPECT_FALSE(valid);
	// A loop over a plain value runs once, with Nil.
	const std::vector<Variant> items = iterate(p.ptr());
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].get_type(), Variant::NIL);

	// Nothing packed yet.
	Ref<PackedDataContainer> fresh;
	fresh.instance();
	EXPECT_EQ(fresh->size(), -1);
	read(fresh.ptr(), 0, valid);
	EXPECT_FALSE(valid);
}

TEST(PackedDataContainer, DictionaryKeysInHashOrderAndNestedViews) {
	Dictionary inner;
	inner["a"] = 1;
	inner["b"] = 2;
	Array list;
	list.push_back(Color(0.25, 0.5, 0.75, 1));
	// The RID and the object below it read back as Nil but keep their places, so the list still
	// has three items.
	list.push_back(RID());
	list.push_back(Ref<PackedDataContainer>(memnew(PackedDataContainer)));
	Dictionary d;
	d["zeta"] = inner;
	d["list"] = list;
	d[7] = "seven";
	d["text"] = "seven"; // stored once
	Ref<PackedDataContainer> pdc = packed(d);
	EXPECT_EQ(pdc->size(), 4);

	// The loop hands out keys, in rising order of their hashes and not in the order they were put
	// in.
	std::vector<uint32_t> hashes;
	for (const Variant &k : iterate(pdc.ptr())) {
		hashes.push_back(k.hash());
		bool valid = false;
		const Variant v = read(pdc.ptr(), k, valid);
		EXPECT_TRUE(valid);
		// The nested dictionary and list come back as view objects, which can't be compared with
		// their sources; they are checked one by one further down.
		if (v.get_type() != Variant::OBJECT) {
			EXPECT_EQ(v, d[k]);
		}
	}
	ASSERT_EQ(hashes.size(), 4u);
	EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));

	bool valid = false;
	Ref<PackedDataContainerRef> zeta = read(pdc.ptr(), "zeta", valid);
	ASSERT_TRUE(zeta.is_valid());
	EXPECT_TRUE(bool(zeta->call("_is_dictionary")));
	EXPECT_EQ(zeta->size(), 2);
	EXPECT_EQ(int(read(zeta.ptr(), "b", valid)), 2);
	read(zeta.ptr(), "c", valid);
	EXPECT_FALSE(valid);

	Ref<PackedDataContainerRef> l1 = read(pdc.ptr(), "list", valid);
	Ref<PackedDataContainerRef> l2 = read(pdc.ptr(), "list", valid);
	ASSERT_TRUE(l1.is_valid());
	// Every read of a nested value makes a new view, so two views of the same list are different
	// objects.
	EXPECT_NE(l1.ptr(), l2.ptr());
	EXPECT_FALSE(bool(l1->call("_is_dictionary")));
	EXPECT_EQ(Color(read(l1.ptr(), 0, valid)), Color(0.25, 0.5, 0.75, 1));
	EXPECT_EQ(read(l1.ptr(), 1, valid).get_type(), Variant::NIL);
	EXPECT_EQ(read(l1.ptr(), 2, valid).get_type(), Variant::NIL);
	EXPECT_TRUE(valid);

	// A view keeps its container alive.
	pdc = Ref<PackedDataContainer>();
	EXPECT_EQ(int(read(zeta.ptr(), "a", valid)), 1);
	EXPECT_EQ(iterate(l1.ptr()).size(), 3u);
}

TEST(PackedDataContainer, EqualHashesFoundByEquality) {
	// An integer hashes to itself, so it can be made to share a text's hash.
	const Variant text = "collide";
	const Variant number = int64_t(text.hash());
	ASSERT_EQ(text.hash(), number.hash());
	Dictionary d;
	d[text] = "text";
	d[number] = "number";
	d["other"] = "other";
	Ref<PackedDataContainer> pdc = packed(d);
	bool valid = false;
	// Both keys have the same hash, so the lookup must go on to compare the keys themselves;
	// stopping at the first hash match would give one text for both.
	EXPECT_EQ(String(read(pdc.ptr(), text, valid)), "text");
	EXPECT_EQ(String(read(pdc.ptr(), number, valid)), "number");
	EXPECT_EQ(String(read(pdc.ptr(), "other", valid)), "other");
	// This integer hashes to one above the shared hash. A near miss must be refused, not answered
	// with a neighbour.
	read(pdc.ptr(), int64_t(text.hash()) + 1, valid);
	EXPECT_FALSE(valid);
}

TEST(PackedDataContainer, StoredBufferReloads) {
	Array a;
	a.push_back("hello");
	a.push_back(Vector3(1, 2, 3));
	Ref<PackedDataContainer> first = packed(a);
	Ref<PackedDataContainer> second;
	second.instance();
	// Setting the buffer is all the second container needs for reading; pack is never called on
	// it.
	second->set("__data__", first->get("__data__"));
	bool valid = false;
	EXPECT_EQ(Vector3(read(second.ptr(), 1, valid)), Vector3(1, 2, 3));
	List<PropertyInfo> props;
	// With inherited properties left out, the buffer is the only property the class adds, and its
	// default usage is what gets it saved with the resource.
	ClassDB::get_property_list("PackedDataContainer", &props, true);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props.front()->get().name, "__data__");
	EXPECT_EQ(props.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
}

TEST(PackedDataContainer, DamagedBuffersStayInside) {
	struct Case {
		const char *what;
		std::vector<uint8_t> bytes;
	};
	// Numbers are little-endian. The rows hold a cut-off marker, 0x7FFFFFFF items, two dictionary
	// entries with four bytes left for them, an offset of 0xFFFFFFF0, an offset of 10 in a buffer
	// of 12, where two bytes remain for a four-byte type, and a type 0x55 that no Variant has.
	const Case cases[] = {
		{ "three bytes", { 0xFE, 0xFF, 0xFF } },
		{ "array count past the end", { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } },
		{ "dictionary count past the end", { 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 2, 3, 4 } },
		{ "element offset past the end", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF } },
		{ "element offset at the tail", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 10, 0, 0, 0 } },
		{ "undecodable value", { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 12, 0, 0, 0, 0x55, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		PoolVector<uint8_t> data;
		for (uint8_t b : c.bytes) {
			data.push_back(b);
		}
		Ref<PackedDataContainer> pdc;
		pdc.instance();
		pdc->set("__data__", data);
		// Collects the reports that bad data brings. Only the results matter here; the next test
		// checks the texts.
		tandu_test::ReportCapture capture;
		bool valid = true;
		const Variant v = read(pdc.ptr(), 0, valid);
		EXPECT_FALSE(valid) << c.what;
		EXPECT_EQ(v.get_type(), Variant::NIL) << c.what;
		// The result isn't checked: looking up a text key in such a buffer only has to return.
		read(pdc.ptr(), "key", valid);
		for (const Variant &item : iterate(pdc.ptr())) {
			EXPECT_EQ(item.get_type(), Variant::NIL) << c.what;
		}
	}
}

TEST(PackedDataContainer, UndecodableValueReports) {
	PoolVector<uint8_t> data;
	// An array of one element whose offset, 12, leads right behind the table. The type word there
	// lies wholly inside the buffer, so it is the decoding that fails and not a range check.
	for (uint8_t b : { 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 12, 0, 0, 0, 0x55, 0, 0, 0 }) {
		data.push_back(b);
	}
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	pdc->set("__data__", data);
	bool valid = true;
	// The decoding's own report, then the container's.
	EXPECT_REPORTS(read(pdc.ptr(), 0, valid), "Condition ' (type & 0xFF) >= Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA", "Condition ' err != OK ' is true. returned: Variant()");
	EXPECT_FALSE(valid);
}

TEST(PackedDataContainer, SelfHoldingArrayIsRefused) {
	Array a;
	a.push_back(1);
	// The container starts with a valid buffer, to show that a refused pack leaves the old one in
	// place.
	Ref<PackedDataContainer> pdc = packed(Array());
	const std::vector<uint8_t> before = packed_data_container_bytes_of(pdc);
	// Arrays share their contents, so a now holds itself and packing it would descend without end
	// if depth had no limit.
	a.push_back(a);
	Error err = OK;
	EXPECT_REPORT(err = pdc->pack(a), "Condition ' too_deep ' is true. returned: ERR_INVALID_DATA");
	EXPECT_EQ(err, ERR_INVALID_DATA);
	EXPECT_EQ(packed_data_container_bytes_of(pdc), before);
	a.clear(); // break the cycle so the array is freed
}
