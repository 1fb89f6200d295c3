#include "core/dictionary.h"

#include "core/io/marshalls.h"
#include "core/variant_parser.h"

#include "core/os/memory.h"
#include "core/variant.h"

#include "variant_test_util.h"

#include <functional>
#include <string>
#include <vector>

namespace {

std::string dictionary_text(const Array &p_array) {
	return utf8(Variant(p_array));
}

} // namespace

TEST(Dictionary, InsertionOrder) {
	Dictionary d;
	d[3] = 0;
	d[1] = 0;
	d[2] = 0;
	EXPECT_EQ(dictionary_text(d.keys()), "[3, 1, 2]");
	d[1] = 5;
	EXPECT_EQ(dictionary_text(d.keys()), "[3, 1, 2]");
	EXPECT_TRUE(d.erase(1));
	EXPECT_FALSE(d.erase(1));
	d[1] = 0;
	EXPECT_EQ(dictionary_text(d.keys()), "[3, 2, 1]");
	EXPECT_EQ(dictionary_text(d.values()), "[0, 0, 0]");
}

TEST(Dictionary, KeysMatchByTypeAndValue) {
	Dictionary d;
	d[1] = "int";
	d[1.0] = "float";
	EXPECT_EQ(d.size(), 2);
	d[NAN] = "nan";
	EXPECT_TRUE(d.has(NAN));
	d[0.0] = "zero";
	EXPECT_TRUE(SameVariant(d[-0.0], "zero"));
}

// Reading through the read-only operator must not change a body that other handles share.
TEST(Dictionary, ReadOnlyIndexDoesNotInsert) {
	Dictionary d;
	Dictionary other = d;
	const Dictionary &ro = d;
	EXPECT_EQ(ro["absent"].get_type(), Variant::NIL);
	EXPECT_EQ(d.size(), 0);
	EXPECT_EQ(other.size(), 0);

	// The writable operator inserts, seen through every handle.
	d["absent"];
	EXPECT_EQ(other.size(), 1);
}

TEST(Dictionary, Lookups) {
	Dictionary d;
	d["k"] = 1;
	EXPECT_TRUE(SameVariant(d.get("absent", 5), 5));
	EXPECT_EQ(d.get_valid("absent").get_type(), Variant::NIL);
	EXPECT_EQ(d.getptr("absent"), nullptr);
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(d.get_key_at_index(-1).get_type(), Variant::NIL);
	EXPECT_EQ(d.get_key_at_index(d.size()).get_type(), Variant::NIL);
	EXPECT_TRUE(SameVariant(d.get_value_at_index(0), 1));

	Array keys;
	EXPECT_TRUE(d.has_all(keys));
	keys.push_back("k");
	keys.push_back("absent");
	EXPECT_FALSE(d.has_all(keys));
}

TEST(Dictionary, Next) {
	Dictionary empty;
	EXPECT_EQ(empty.next(nullptr), nullptr);
	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	const Variant *k = d.next(nullptr);
	ASSERT_NE(k, nullptr);
	EXPECT_TRUE(SameVariant(*k, "a"));
	k = d.next(k);
	EXPECT_TRUE(SameVariant(*k, "b"));
	EXPECT_EQ(d.next(k), nullptr);
	Variant absent = "zzz";
	EXPECT_EQ(d.next(&absent), nullptr);
}

// Each entry once, in insertion order (an erased and re-set key last), with
// the value that belongs to its key.
TEST(Dictionary, ForEachVisitsTheEntriesInOrder) {
	Dictionary empty;
	Array seen;
	auto gather = [](void *p_data, const Variant &p_key, const Variant &p_value) {
		Array &pairs = *static_cast<Array *>(p_data);
		pairs.push_back(p_key);
		pairs.push_back(p_value);
	};
	empty.for_each(gather, &seen);
	EXPECT_EQ(seen.size(), 0);

	Dictionary d;
	d["a"] = 1;
	d[2] = "two";
	d["c"] = 3;
	d.erase("a");
	d["a"] = 4;
	d.for_each(gather, &seen);
	EXPECT_EQ(dictionary_text(seen), "[2, two, c, 3, a, 4]");
}

TEST(Dictionary, IdentityAndHash) {
	Dictionary a, b;
	a["k"] = 1;
	b["k"] = 1;
	EXPECT_FALSE(a == b);
	Dictionary c = a;
	EXPECT_TRUE(a == c);
	EXPECT_EQ(Dictionary().hash(), 177591u);
	EXPECT_EQ(a.hash(), b.hash());
}

TEST(Dictionary, Duplicate) {
	Array value;
	Array key;
	Dictionary d;
	d[key] = value;
	Dictionary shallow = d.duplicate(false);
	EXPECT_TRUE(shallow[key].operator Array() == value);
	Dictionary deep = d.duplicate(true);
	EXPECT_FALSE(deep[key].operator Array() == value);
	// Keys are never duplicated.
	EXPECT_TRUE(deep.keys()[0].operator Array() == key);
}

TEST(Dictionary, ClearThenInsertAgain) {
	Dictionary d;
	Dictionary other = d;
	d["a"] = 1;
	other.clear();
	EXPECT_TRUE(d.empty());
	d["b"] = 2;
	EXPECT_EQ(other.size(), 1);

	List<Variant> keys;
	keys.push_back("before");
	d.get_key_list(&keys);
	EXPECT_EQ(keys.size(), 2);
}

// Filling a reserved dictionary by moves: keys and values are taken (left
// nil) in insertion order; a repeated key keeps its place and its own key
// and takes the new value; erased and added entries behave as ever.
TEST(Dictionary, SetMovedTakesThePairsOfAReservedDictionary) {
	Dictionary d;
	d.reserve(3);
	struct Pair {
		Variant key;
		Variant value;
	};
	Pair pairs[] = { { "a", 1 }, { 2, "two" }, { "a", Array() }, { "c", 3.5 } };
	for (Pair &p : pairs) {
		d.set_moved(std::move(p.key), std::move(p.value));
		EXPECT_EQ(p.value.get_type(), Variant::NIL);
	}
	EXPECT_EQ(pairs[0].key.get_type(), Variant::NIL);
	EXPECT_EQ(utf8(pairs[2].key), "a"); // Already present: left alone.
	EXPECT_EQ(dictionary_text(d.keys()), "[a, 2, c]");
	EXPECT_EQ(dictionary_text(d.values()), "[[], two, 3.5]");

	EXPECT_TRUE(d.erase(2));
	d[2] = "again";
	d["d"] = 4;
	EXPECT_EQ(dictionary_text(d.keys()), "[a, c, 2, d]");
	d.clear();
	d.reserve(1);
	d["e"] = 5;
	EXPECT_EQ(dictionary_text(d.keys()), "[e]");
}

// A dictionary made with room takes one allocation for its body and the
// entries that fit; entries past the room, erasing, clearing and copies of the
// handle behave as in any other dictionary.
TEST(Dictionary, MadeWithRoomAllocatesOnceForTheEntriesThatFit) {
	Variant keys[] = { "a", "b", 3 };
	uint64_t before = Memory::get_alloc_count();
	{
		Dictionary d = Dictionary::make_with_room(3);
		EXPECT_EQ(Memory::get_alloc_count(), before + 1);
		for (int i = 0; i < 3; i++) {
			d[keys[i]] = i; // Keys and values that own no block.
		}
		EXPECT_EQ(Memory::get_alloc_count(), before + 1);
		d["past the room"] = 3;
		Dictionary same = d;
		EXPECT_TRUE(same.erase("a"));
		d["a"] = 4;
		EXPECT_EQ(dictionary_text(d.keys()), "[b, 3, past the room, a]");
		EXPECT_EQ(dictionary_text(same.values()), "[1, 2, 3, 4]");
		d.clear();
		EXPECT_TRUE(same.empty());
		d["c"] = 5;
		EXPECT_EQ(dictionary_text(same.keys()), "[c]");
	}
	EXPECT_EQ(Memory::get_alloc_count(), before);
	EXPECT_TRUE(Dictionary::make_with_room(0).empty());
}

struct ChangedKeyReader {
	const char *name;
	// What the reader gives for the dictionary; the value 5 must be in it.
	std::function<std::string(const Dictionary &)> read;
};

// An array used as a key and changed afterwards no longer hashes where its
// entry lies. Readers that walk every entry take each value with its key:
// looking the key up again missed, inserted a Nil entry into the
// dictionary that was only being read, and read the Nil.
TEST(Dictionary, ReadersOfEveryEntryTakeTheValueWithItsKey) {
	const ChangedKeyReader readers[] = {
		{ "text notation", [](const Dictionary &p_d) {
			 String text;
			 EXPECT_EQ(VariantWriter::write_to_string(p_d, text), OK);
			 return std::string(text.utf8().get_data());
		 } },
		{ "encoded bytes", [](const Dictionary &p_d) {
			 int len = 0;
			 EXPECT_EQ(encode_variant(p_d, nullptr, len), OK);
			 std::vector<uint8_t> bytes(len > 0 ? len : 1);
			 EXPECT_EQ(encode_variant(p_d, bytes.data(), len), OK);
			 Variant back;
			 EXPECT_EQ(decode_variant(back, bytes.data(), len), OK);
			 return std::string(String(back).utf8().get_data());
		 } },
		{ "text form", [](const Dictionary &p_d) {
			 return std::string(String(Variant(p_d)).utf8().get_data());
		 } },
		{ "format", [](const Dictionary &p_d) {
			 return std::string(String("{[1, 2]}").format(p_d).utf8().get_data());
		 } },
	};
	for (const ChangedKeyReader &r : readers) {
		SCOPED_TRACE(r.name);
		Array key;
		key.push_back(1);
		Dictionary d;
		d[key] = 5;
		key.push_back(2);
		const std::string got = r.read(d);
		EXPECT_NE(got.find('5'), std::string::npos) << got;
		EXPECT_EQ(d.size(), 1);
	}
}
