// The binary resource format: the saver's bytes against an independent
// layout, round trips of every value type in both byte orders and the
// compressed form, sub-resources and external references, and the loader's
// handling of the files it must refuse.

#include "core/io/resource_format_binary.h"

#include "core/io/file_access_compressed.h"
#include "core/object_db.h"
#include "core/os/file_access.h"
#include "core/resource_cache.h"

#include "binary_resource_test_util.h"
#include "support/file_size_limit_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sys/stat.h>
#include <limits>

using namespace tandu_test;
using namespace binres_test;

namespace {

class BinaryResourceTest : public ::testing::Test {
protected:
	// Declared first and so destroyed last: the directory is still there when TearDown and the
	// other members' destructors run.
	TempDir dir;
	// Owned by the fixture, made in SetUp and deleted in TearDown. While it exists, res("x") and
	// dir.file("x") name the same file, which lets a test save by resource path and read the bytes
	// by file path.
	ResourcePathScope *settings = nullptr;
	Ref<ResourceFormatLoaderBinary> loader;

	// The classes are registered first because the loader creates a record's resource from the
	// class name stored in the file.
	void SetUp() override {
		register_test_classes();
		settings = memnew(ResourcePathScope(dir.path()));
		loader.instance();
	}
	void TearDown() override {
		memdelete(settings);
	}

	// Goes through str() so that test names with UTF-8 bytes in a std::string end up as the right
	// characters.
	static String res(const std::string &p_name) { return str("res://" + p_name); }

	// Calls the binary saver directly, not ResourceSaver, so the choice of format by the
	// registries plays no part. The file's name is also the resource path, against which
	// references to the file itself are recognised.
	Error save(const Ref<Resource> &p_res, const std::string &p_name, uint32_t p_flags = 0) {
		return ResourceFormatSaverBinary::singleton->save(res(p_name), p_res, p_flags);
	}

	// Reads through the plain file path: what comes back is the raw content, still packed if the
	// file was saved with FLAG_COMPRESS.
	std::string bytes(const std::string &p_name) { return read_file(dir.file(p_name)); }
	void write(const std::string &p_name, const std::string &p_bytes) { dir.write(p_name, p_bytes); }

	// Polls to the end; the main resource, or null with r_error set.
	Ref<Resource> load(const std::string &p_name, Error *r_error = nullptr, int *r_polls = nullptr) {
		// Stays OK if load_interactive succeeds; on a refusal of the header it carries the reason
		// out to r_error, and r_polls is left as the caller set it.
		Error err = OK;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res(p_name), "", &err);
		if (ril.is_null()) {
			if (r_error) {
				*r_error = err;
			}
			return Ref<Resource>();
		}
		int polls = 0;
		// One poll handles one stage and answers OK; ERR_FILE_EOF is the regular end and any other
		// code a failure. The counter therefore holds the number of finished stages, without the
		// closing poll: a file with one external and two stored resources gives 3.
		while ((err = ril->poll()) == OK) {
			polls++;
		}
		if (r_polls) {
			*r_polls = polls;
		}
		// The end marker of polling is turned into OK here, so that callers compare with OK as
		// after a load in one go.
		if (r_error) {
			*r_error = err == ERR_FILE_EOF ? OK : err;
		}
		// The loader object goes at this return. Sub-resources live on afterwards just as far as
		// the returned resource holds them, which matters to tests that look into the cache.
		return err == ERR_FILE_EOF ? ril->get_resource() : Ref<Resource>();
	}

	// Takes the properties in the order listed, but the saver's name table follows the resource's
	// own property list, so expected layouts must be written in that order and not in the order of
	// the call.
	static Ref<BinResTestRes> make(std::initializer_list<std::pair<const char *, Variant>> p_props) {
		Ref<BinResTestRes> r;
		r.instance();
		for (const auto &p : p_props) {
			r->set(p.first, p.second);
		}
		return r;
	}

	// The encoding of one value, as the saver writes it into a record.
	std::string encode(const Variant &p_value, bool p_big_endian = false) {
		// Goes through a real file because write_variant writes to a FileAccess. The file is
		// overwritten by the next call, which is why the bytes are returned by value.
		const std::string path = dir.file("value.bin");
		FileAccess *f = FileAccess::open(str(path), FileAccess::WRITE);
		f->set_endian_swap(p_big_endian);
		// The tables are left empty, so nothing can be written as an index: names inside a node
		// path come out as inline text, not as numbers of a name table.
		Set<Ref<Resource>> resource_set;
		Map<Ref<Resource>, int> external;
		Map<StringName, int> names;
		ResourceFormatSaverBinaryInstance::write_variant(f, p_value, resource_set, external, names);
		// Deleted before the read, so that buffered bytes have reached the file.
		memdelete(f);
		return read_file(path);
	}

	// Loads a file of one BinResTestRes whose single property "v" has the
	// given encoding; the value, or nil with r_error set.
	Variant decode(const std::string &p_encoded, Error *r_error, uint32_t p_format = 3) {
		// The record holds the property's name index 0, for "v", followed by the encoded value.
		// With a property count of 1, bytes left over behind the value are not taken for a second
		// property.
		FileLayout layout;
		layout.format = p_format;
		layout.names = { "v" };
		layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).raw(p_encoded).b });
		write("decode.res", layout.build());
		Ref<Resource> r = load("decode.res", r_error);
		return r.is_valid() ? r->get("v") : Variant();
	}
};

// Element by element: containers compare by identity otherwise.
bool same_value(const Variant &p_a, const Variant &p_b) {
	// Checked before anything else, so an int and a float of equal worth count as different: a
	// round trip has to keep the type too.
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	if (p_a.get_type() == Variant::ARRAY) {
		const Array a = p_a;
		const Array b = p_b;
		if (a.size() != b.size()) {
			return false;
		}
		for (int i = 0; i < a.size(); i++) {
			if (!same_value(a[i], b[i])) {
				return false;
			}
		}
		return true;
	}
	if (p_a.get_type() == Variant::DICTIONARY) {
		const Dictionary a = p_a;
		const Dictionary b = p_b;
		List<Variant> ka;
		List<Variant> kb;
		a.get_key_list(&ka);
		b.get_key_list(&kb);
		if (ka.size() != kb.size()) {
			return false;
		}
		// Walks both key lists in step, so the order of the keys has to agree as well. The sizes
		// were compared above, hence B cannot run out before A. Keys are compared by same_value
		// too, since a key may itself be a container.
		for (const List<Variant>::Element *A = ka.front(), *B = kb.front(); A; A = A->next(), B = B->next()) {
			if (!same_value(A->get(), B->get()) || !same_value(a[A->get()], b[B->get()])) {
				return false;
			}
		}
		return true;
	}
	// Objects arrive here too and match by identity, not by content; tests with sub-resources
	// compare those property by property instead.
	return p_a.hash_compare(p_b);
}

// Warnings are passed over, so a test can demand exactly one error whatever else was reported on
// the way.
size_t count_errors(const ReportCapture &p_capture) {
	size_t n = 0;
	for (const ErrorReport &r : p_capture.reports) {
		if (r.type == Logger::ERR_ERROR) {
			n++;
		}
	}
	return n;
}

// --- Layout ---

TEST_F(BinaryResourceTest, SmallResourceIsWrittenByteForByteInEitherByteOrder) {
	for (bool big_endian : { false, true }) {
		SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
		Ref<BinResTestRes> r = make({ { "a", 7 }, { "name", str("hé") } });
		ASSERT_EQ(save(r, "tiny.res", big_endian ? ResourceSaver::FLAG_SAVE_BIG_ENDIAN : 0), OK);

		FileLayout layout;
		layout.big_endian = big_endian;
		// The names of Resource's and Object's stored properties are entered
		// too; their values equal the class defaults, so they are not stored.
		layout.names = { "resource_local_to_scene", "resource_name", "a", "name", "script" };
		// Bytes made by the layout follow its byte order, so the same calls describe both files. A
		// property is the index of its name, the type code and the value: "a" is entry 2 of the
		// names above and "name" entry 3. The text counts 4 bytes, since é takes two in UTF-8 and
		// the closing zero is included.
		Bytes props = layout.bytes();
		props.u32(2).u32(BinaryResource::VARIANT_INT).u32(7);
		props.u32(3).u32(BinaryResource::VARIANT_STRING).str("h\xc3\xa9");
		layout.records.push_back({ "local://1", "BinResTestRes", 2, props.b });
		EXPECT_EQ(bytes("tiny.res"), layout.build());
		EXPECT_EQ(r->get_subindex(), 1);
	}
}

TEST_F(BinaryResourceTest, AFileOfManyWriteBlocksIsWrittenByteForByte) {
	// The offset table is handed to the file long before the records whose
	// offsets it holds are written, so they are patched in the file itself.
	const int subs_count = 24;
	// With four bytes to an int, one array takes a quarter of a write block plus 12 bytes if the
	// block size divides by 16. The 24 arrays together then come to six blocks and 288 bytes, and
	// the odd 12 bytes move the records' starts to different places within a block.
	const int ints_per_sub = BinaryResource::WRITE_BLOCK_SIZE / 16 + 3;
	for (bool big_endian : { false, true }) {
		SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
		FileLayout layout;
		layout.big_endian = big_endian;
		layout.names = { "resource_local_to_scene", "resource_name", "ints", "script", "subs" };
		Array subs;
		Bytes main_props = layout.bytes();
		// The main resource's one property is "subs", entry 4 of the names. Its value is an array
		// whose elements are appended in the loop below, in step with the records they refer to.
		main_props.u32(4).u32(BinaryResource::VARIANT_ARRAY).u32(subs_count);
		for (int s = 0; s < subs_count; s++) {
			PoolVector<int> ints;
			Bytes props = layout.bytes();
			props.u32(2).u32(BinaryResource::VARIANT_INT_ARRAY).u32(ints_per_sub);
			for (int i = 0; i < ints_per_sub; i++) {
				// Mixes signs and keeps neighbours apart, so a swapped, repeated or missing word
				// shows up: s = 0, i = 1 gives -7, s = 1, i = 1 gives 99993.
				const int value = s * 100000 - i * 7;
				ints.push_back(value);
				props.u32(uint32_t(value));
			}
			subs.push_back(make({ { "ints", ints } }));
			// Sub-resources are recorded ahead of the resource that uses them and are numbered
			// from 1 in the order they are met, so the main resource follows with 25.
			layout.records.push_back({ "local://" + std::to_string(s + 1), "BinResTestRes", 1, props.b });
			main_props.u32(BinaryResource::VARIANT_OBJECT).u32(BinaryResource::OBJECT_INTERNAL_RESOURCE).u32(s + 1);
		}
		layout.records.push_back({ "local://" + std::to_string(subs_count + 1), "BinResTestRes", 1, main_props.b });

		ASSERT_EQ(save(make({ { "subs", subs } }), "blocks.res", big_endian ? ResourceSaver::FLAG_SAVE_BIG_ENDIAN : 0), OK);
		const std::string expected = layout.build();
		// Guards the test's own premise: should the constants change so that the file fits into a
		// few blocks, this fails instead of the test quietly checking less.
		ASSERT_GT(expected.size(), size_t(4 * BinaryResource::WRITE_BLOCK_SIZE));
		EXPECT_EQ(bytes("blocks.res"), expected);
	}
}

TEST_F(BinaryResourceTest, ASaveThatCannotBeWrittenWholeFails) {
	// Small enough to sit in the stream's buffer until the end, so only the
	// final flush meets the full disk.
	Ref<BinResTestRes> r = make({ { "a", 7 }, { "name", str("a name longer than the limit allows") } });
	Error err;
	{
		// Limits the file to 32 bytes, less than the header and the name alone need. The inner
		// block ends the limit before the second save.
		FileSizeLimitScope limit(32);
		ReportCapture capture;
		err = save(r, "full.res");
	}
	EXPECT_NE(err, OK);
	// The same resource without the limit, which shows that the failure above came from the lack
	// of room and not from the resource.
	ASSERT_EQ(save(r, "room.res"), OK);
}

TEST_F(BinaryResourceTest, HeaderWordsStartTheFile) {
	ASSERT_EQ(save(make({}), "le.res"), OK);
	ASSERT_EQ(save(make({}), "be.res", ResourceSaver::FLAG_SAVE_BIG_ENDIAN), OK);
	// The lengths are given because the text contains zero bytes, at the first of which a
	// std::string made from a plain literal would end.
	const std::string le("RSRC\0\0\0\0\0\0\0\0\3\0\0\0\1\0\0\0\3\0\0\0", 24);
	// The first word after the magic is the byte order flag and is written low byte first even
	// here, so that a reader can understand it before it knows the order. The words that follow
	// have the high byte first. The last one is 14 (octal 016), the length of "BinResTestRes" with
	// its closing zero.
	const std::string be("RSRC\1\0\0\0\0\0\0\0\0\0\0\3\0\0\0\1\0\0\0\3\0\0\0\016", 28);
	EXPECT_EQ(bytes("le.res").substr(0, 24), le);
	EXPECT_EQ(bytes("be.res").substr(0, 28), be);
	EXPECT_EQ(bytes("le.res").substr(bytes("le.res").size() - 4), "RSRC");
}

TEST_F(BinaryResourceTest, CompressedFileHoldsThePlainFormWithoutItsMagic) {
	Ref<BinResTestRes> r = make({ { "text", String(std::string(200, 'x').c_str()) }, { "n", 3 } });
	ASSERT_EQ(save(r, "plain.res"), OK);
	ASSERT_EQ(save(r, "packed.res", ResourceSaver::FLAG_COMPRESS), OK);
	const std::string plain = bytes("plain.res");
	const std::string packed = bytes("packed.res");
	ASSERT_EQ(packed.substr(0, 4), "RSCC");
	EXPECT_EQ(le32(packed, 4), 2u); // Zstandard.
	EXPECT_EQ(le32(packed, 8), uint32_t(BinaryResource::COMPRESSION_BLOCK_SIZE));
	// The size counts the unpacked content, which starts behind the plain form's four magic bytes.
	EXPECT_EQ(le32(packed, 12), uint32_t(plain.size() - 4));

	FileAccess *base = FileAccess::open(str(dir.file("packed.res")), FileAccess::READ);
	uint8_t magic[4];
	// open_after_magic expects the file to stand just behind the magic, so the four bytes have to
	// be consumed first.
	base->get_buffer(magic, 4);
	FileAccessCompressed *fac = memnew(FileAccessCompressed);
	ASSERT_EQ(fac->open_after_magic(base), OK);
	std::string content(fac->get_len(), '\0');
	fac->get_buffer((uint8_t *)&content[0], int(content.size()));
	memdelete(fac);

	// Identical but for the record offset, which counts from the flag word.
	std::string expected = plain.substr(4);
	const size_t table = expected.find("local://1") + 10;
	const uint64_t plain_offset = le64(expected, table);
	// Without the 4 magic bytes the record lies 4 bytes nearer to the start: an offset of 300 in
	// the plain file would be 296 here.
	EXPECT_EQ(le64(content, table), plain_offset - 4);
	// Puts the plain file's offset into the unpacked content, so that the rest can be compared as
	// a whole.
	content.replace(table, 8, expected.substr(table, 8));
	EXPECT_EQ(content, expected);

	Ref<Resource> loaded = load("packed.res");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get("text"), r->get("text"));
}

TEST_F(BinaryResourceTest, VersionsAboveThreeAreRefusedAndOlderOnesRead) {
	struct Case {
		uint32_t major;
		uint32_t format;
		Error expected;
	} cases[] = { { 3, 4, ERR_FILE_UNRECOGNIZED }, { 4, 3, ERR_FILE_UNRECOGNIZED }, { 2, 0, OK }, { 0, 2, OK }, { 3, 3, OK } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.major << "." << c.format);
		FileLayout layout;
		layout.engine_major = c.major;
		layout.format = c.format;
		layout.names = { "a" };
		// One property: name 0 ("a"), code 3 for an int, value 9.
		layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).u32(3).u32(9).b });
		write("v.res", layout.build());
		Error err = OK;
		ReportCapture capture;
		Ref<Resource> r = load("v.res", &err);
		EXPECT_EQ(capture.messages(), c.expected == OK ? std::vector<std::string>{} : std::vector<std::string>{ "Method/Function Failed." });
		EXPECT_EQ(err, c.expected);
		if (c.expected == OK) {
			ASSERT_TRUE(r.is_valid());
			EXPECT_EQ(int(r->get("a")), 9);
		}
		// Asking for the type alone goes through the same check of the versions: a refused file
		// has the empty type.
		EXPECT_EQ(loader->get_resource_type(res("v.res")), c.expected == OK ? String("BinResTestRes") : String());
	}
}

TEST_F(BinaryResourceTest, ReservedWordsEndMarkerAndEmptyLengthDoNotChangeWhatLoads) {
	FileLayout layout;
	layout.names = { "s" };
	// A stored length of 0 is the empty text.
	layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).u32(5).u32(0).b });
	std::string file = layout.build();
	// The reserved words begin at byte 50: 24 bytes of magic and header words, 4 for the length of
	// the type name, 14 for "BinResTestRes" with its closing zero, and 8 bytes more.
	const size_t reserved = 24 + 4 + 14 + 8;
	for (int i = 0; i < 14 * 4; i++) {
		file[reserved + i] = char(0xA5);
	}
	file.replace(file.size() - 4, 4, "XXXX");
	write("odd.res", file);
	Ref<Resource> r = load("odd.res");
	ASSERT_TRUE(r.is_valid());
	// The type is checked on its own because a Nil would turn into an empty String in the line
	// below and pass unnoticed.
	EXPECT_EQ(r->get("s").get_type(), Variant::STRING);
	EXPECT_EQ(String(r->get("s")), String());
}

TEST_F(BinaryResourceTest, TheRegistriesUseTheBinaryFormat) {
	Ref<BinResTestRes> dep = make({ { "n", 2 } });
	ASSERT_EQ(ResourceSaver::save(res("reg_dep.res"), dep), OK);
	// The path is what makes it an external reference in the save that follows. The sub-resource
	// gets no path and is therefore stored inside the file, which is why a single dependency is
	// expected.
	dep->set_path(res("reg_dep.res"));
	Ref<BinResTestRes> sub = make({ { "s", "inner" } });
	ASSERT_EQ(ResourceSaver::save(res("reg.res"), make({ { "dep", dep }, { "sub", sub } })), OK);
	EXPECT_EQ(bytes("reg.res").substr(0, 4), "RSRC");
	EXPECT_EQ(ResourceLoader::get_resource_type(res("reg.res")), "BinResTestRes");
	List<String> deps;
	ResourceLoader::get_dependencies(res("reg.res"), &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "res://reg_dep.res");

	Error err = FAILED;
	Ref<Resource> loaded = ResourceLoader::load(res("reg.res"), "", false, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get_path(), "res://reg.res");
	// The dependency is still alive under its path, so the load finds it in the cache and hands
	// out the same object rather than a second copy.
	EXPECT_EQ(Ref<Resource>(loaded->get("dep")).ptr(), dep.ptr());
	EXPECT_EQ(String(Ref<Resource>(loaded->get("sub"))->get("s")), "inner");
	// Cached now: the same object comes back.
	EXPECT_EQ(ResourceLoader::load(res("reg.res")).ptr(), loaded.ptr());
}

// --- Values ---

TEST_F(BinaryResourceTest, EveryValueTypeRoundTripsInEveryForm) {
	Dictionary dict;
	dict["k"] = 1;
	// The key is not a string and the value an empty container, both of which must survive nested
	// in the array below.
	dict[Vector2(1, 2)] = Array();
	Array array;
	array.push_back("x");
	array.push_back(dict);
	PoolVector<uint8_t> raw;
	for (int i = 0; i < 5; i++) {
		raw.push_back(uint8_t(250 + i));
	}
	PoolVector<int> ints;
	ints.push_back(-1);
	ints.push_back(0x12345678);
	PoolVector<real_t> reals;
	reals.push_back(1.5f);
	reals.push_back(-0.25f);
	PoolVector<String> strings;
	strings.push_back("");
	strings.push_back(str("ünï"));
	PoolVector<Vector2> v2s;
	v2s.push_back(Vector2(1, -2));
	PoolVector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	v3s.push_back(Vector3(-4, 5.5f, 6));
	PoolVector<Color> colors;
	colors.push_back(Color(0.1f, 0.2f, 0.3f, 0.4f));
	Transform2D t2;
	// The components all differ, as do those of the basis below, so an exchange of rows and
	// columns or a wrong order of writing cannot go unseen.
	t2.columns[0] = Vector2(1, 2);
	t2.columns[1] = Vector2(3, 4);
	t2.columns[2] = Vector2(5, 6);
	Basis basis;
	basis.rows[0] = Vector3(1, 2, 3);
	basis.rows[1] = Vector3(4, 5, 6);
	basis.rows[2] = Vector3(7, 8, 9);

	struct Case {
		const char *name;
		Variant value;
		uint32_t code;
	} cases[] = {
		{ "nil", Variant(), BinaryResource::VARIANT_NIL },
		{ "bool", true, BinaryResource::VARIANT_BOOL },
		{ "int", -5, BinaryResource::VARIANT_INT },
		{ "int64", int64_t(1) << 40, BinaryResource::VARIANT_INT64 },
		{ "float", 0.5, BinaryResource::VARIANT_REAL },
		{ "double", 0.1, BinaryResource::VARIANT_DOUBLE },
		{ "string", str("text ✓"), BinaryResource::VARIANT_STRING },
		{ "vector2", Vector2(1.5f, -2), BinaryResource::VARIANT_VECTOR2 },
		{ "rect2", Rect2(1, 2, 3, 4), BinaryResource::VARIANT_RECT2 },
		{ "vector3", Vector3(1, 2, 3), BinaryResource::VARIANT_VECTOR3 },
		{ "plane", Plane(Vector3(0, 1, 0), 2), BinaryResource::VARIANT_PLANE },
		{ "quat", Quat(0.1f, 0.2f, 0.3f, 0.9f), BinaryResource::VARIANT_QUAT },
		{ "aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), BinaryResource::VARIANT_AABB },
		{ "basis", basis, BinaryResource::VARIANT_MATRIX3 },
		{ "transform", Transform(basis, Vector3(7, 8, 9)), BinaryResource::VARIANT_TRANSFORM },
		{ "transform2d", t2, BinaryResource::VARIANT_MATRIX32 },
		{ "color", Color(1, 0.5f, 0.25f, 1), BinaryResource::VARIANT_COLOR },
		{ "node_path", NodePath("/root/a:b:c"), BinaryResource::VARIANT_NODE_PATH },
		{ "relative_path", NodePath("x/y"), BinaryResource::VARIANT_NODE_PATH },
		{ "dictionary", dict, BinaryResource::VARIANT_DICTIONARY },
		{ "array", array, BinaryResource::VARIANT_ARRAY },
		{ "bytes", raw, BinaryResource::VARIANT_RAW_ARRAY },
		{ "ints", ints, BinaryResource::VARIANT_INT_ARRAY },
		{ "reals", reals, BinaryResource::VARIANT_REAL_ARRAY },
		{ "strings", strings, BinaryResource::VARIANT_STRING_ARRAY },
		{ "vector2s", v2s, BinaryResource::VARIANT_VECTOR2_ARRAY },
		{ "vector3s", v3s, BinaryResource::VARIANT_VECTOR3_ARRAY },
		{ "colors", colors, BinaryResource::VARIANT_COLOR_ARRAY },
		{ "empty_bytes", PoolVector<uint8_t>(), BinaryResource::VARIANT_RAW_ARRAY },
	};

	Ref<BinResTestRes> r;
	r.instance();
	for (const Case &c : cases) {
		// The first word of an encoding is its type code. Checking it here ties each value to one
		// code; the round trip alone would also succeed if saver and loader agreed on another.
		EXPECT_EQ(le32(encode(c.value), 0), c.code) << c.name;
		r->set(c.name, c.value);
	}

	// Compression and byte order are independent, so the four combinations are tried with the same
	// resource and the same file name, each save replacing the file before it.
	const uint32_t forms[] = { 0, ResourceSaver::FLAG_SAVE_BIG_ENDIAN, ResourceSaver::FLAG_COMPRESS, ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_SAVE_BIG_ENDIAN };
	for (uint32_t flags : forms) {
		SCOPED_TRACE(testing::Message() << "flags " << flags);
		ASSERT_EQ(save(r, "all.res", flags), OK);
		Ref<Resource> loaded = load("all.res");
		ASSERT_TRUE(loaded.is_valid());
		for (const Case &c : cases) {
			const Variant got = loaded->get(c.name);
			EXPECT_EQ(got.get_type(), c.value.get_type()) << c.name;
			EXPECT_TRUE(same_value(got, c.value)) << c.name << ": " << String(got).utf8().get_data();
		}
	}
}

// A dictionary whose array key changed after it went in: the saved file
// holds the value, not the Nil a look-up of the changed key gave.
TEST_F(BinaryResourceTest, ADictionaryEntryWhoseKeyChangedKeepsItsValue) {
	Array key;
	key.push_back(1);
	Dictionary d;
	d[key] = 5;
	// Arrays are shared by reference, so the key inside the dictionary changes as well, while its
	// entry remains filed under the hash of [1]. Looking up [1, 2] no longer finds it.
	key.push_back(2);
	Ref<BinResTestRes> r;
	r.instance();
	r->set("d", d);
	ASSERT_EQ(save(r, "changed_key.res", 0), OK);
	// Saving must leave the dictionary as it was: a look-up with the changed key that inserts what
	// it misses would raise the size to 2.
	EXPECT_EQ(d.size(), 1);
	Ref<Resource> loaded = load("changed_key.res");
	ASSERT_TRUE(loaded.is_valid());
	const Dictionary got = loaded->get("d");
	ASSERT_EQ(got.size(), 1);
	// Read by position, so the result does not depend on another look-up by an array key.
	EXPECT_EQ(int(got.get_value_at_index(0)), 5);
	EXPECT_EQ(String(got.get_key_at_index(0)), "[1, 2]");
}

// The loader decodes from blocks of the file: values larger than a block, and
// many small ones that end at every offset of one, load whole in every form.
TEST_F(BinaryResourceTest, ValuesLargerThanAReadBlockOrAcrossItsEdgeLoadWhole) {
	const int block = BinaryResource::READ_BLOCK_SIZE;
	String long_text;
	for (int i = 0; i < block * 3 + 1; i++) {
		// Every seventh character is é, which takes two bytes in UTF-8. The text is thus longer in
		// bytes than in characters, and a block may end in the middle of a character.
		long_text += CharType(i % 7 == 0 ? 0xE9 : 'a' + i % 26);
	}
	PoolVector<uint8_t> bytes;
	for (int i = 0; i < block * 2 + 3; i++) {
		bytes.push_back(uint8_t(i * 7));
	}
	PoolVector<Vector3> points;
	for (int i = 0; i < block; i++) {
		points.push_back(Vector3(i, -i, i * 0.5f));
	}
	PoolVector<String> words;
	Array subs;
	for (int i = 0; i < 64; i++) {
		// Between none and three extra letters vary the lengths, so that strings end at shifting
		// places: i = 4 gives "w4", i = 7 gives "wxyz7".
		words.push_back(String("w") + String("xyz").substr(0, i % 4) + itos(i));
		subs.push_back(make({ { "n", i }, { "s", String("sub") + String("-----").substr(0, i % 5) + itos(i) } }));
	}
	Ref<BinResTestRes> r = make({ { "long_text", long_text }, { "bytes", bytes }, { "points", points }, { "words", words }, { "subs", subs } });

	const uint32_t forms[] = { 0, ResourceSaver::FLAG_SAVE_BIG_ENDIAN, ResourceSaver::FLAG_COMPRESS };
	for (uint32_t flags : forms) {
		SCOPED_TRACE(testing::Message() << "flags " << flags);
		ASSERT_EQ(save(r, "large.res", flags), OK);
		Ref<Resource> loaded = load("large.res");
		ASSERT_TRUE(loaded.is_valid());
		// The sub-resources are left to the loop below: the loaded ones are new objects, and
		// same_value would tell them apart by identity.
		for (const char *name : { "long_text", "bytes", "points", "words" }) {
			EXPECT_TRUE(same_value(loaded->get(name), r->get(name))) << name;
		}
		const Array got = loaded->get("subs");
		ASSERT_EQ(got.size(), subs.size());
		for (int i = 0; i < subs.size(); i++) {
			const Ref<Resource> want = subs[i];
			const Ref<Resource> sub = got[i];
			ASSERT_TRUE(sub.is_valid()) << i;
			EXPECT_EQ(sub->get("n"), want->get("n")) << i;
			EXPECT_EQ(sub->get("s"), want->get("s")) << i;
		}
	}
}

// A compressed file's arrays are read in doubling steps once they pass the
// first step's size (its content's length is only claimed): every element
// arrives, in the machine's order, in either byte order.
TEST_F(BinaryResourceTest, CompressedArraysBeyondTheFirstReadLoadWhole) {
	const int first = BinaryResource::CLAIMED_FIRST_READ;
	PoolVector<uint8_t> bytes;
	PoolVector<int> ints;
	PoolVector<Color> colors;
	PoolVector<String> texts;
	// Sized once and then written: growing by one element at a time copies
	// the whole array on every step under the thread sanitizer's allocator.
	ASSERT_EQ(bytes.resize(first * 2 + 5), OK);
	// If the first step divides by 16, the ints take three times its size plus 4 bytes and the
	// colors its size plus 48. The strings take at least 8 bytes more than it, with a length word
	// apiece. Each array thus has to be continued after the first read, and none ends on the edge
	// of a step.
	ASSERT_EQ(ints.resize(first / 4 * 3 + 1), OK);
	ASSERT_EQ(colors.resize(first / 16 + 3), OK);
	ASSERT_EQ(texts.resize(first / 4 + 2), OK);
	{
		// The Write is confined to a block of its own, here and below, so that it is released
		// before the array is handed to the resource.
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < bytes.size(); i++) {
			w[i] = uint8_t(i * 13);
		}
	}
	{
		PoolVector<int>::Write w = ints.write();
		for (int i = 0; i < ints.size(); i++) {
			w[i] = i * 7 - 1000;
		}
	}
	{
		PoolVector<Color>::Write w = colors.write();
		for (int i = 0; i < colors.size(); i++) {
			w[i] = Color(i, -i, 0.5f, i * 0.25f);
		}
	}
	{
		PoolVector<String>::Write w = texts.write();
		for (int i = 0; i < texts.size(); i++) {
			w[i] = itos(i);
		}
	}
	Ref<BinResTestRes> r = make({ { "bytes", bytes }, { "ints", ints }, { "colors", colors }, { "texts", texts } });
	for (uint32_t flags : { uint32_t(ResourceSaver::FLAG_COMPRESS), uint32_t(ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_SAVE_BIG_ENDIAN) }) {
		SCOPED_TRACE(testing::Message() << "flags " << flags);
		ASSERT_EQ(save(r, "arrays.res", flags), OK);
		Ref<Resource> loaded = load("arrays.res");
		ASSERT_TRUE(loaded.is_valid());
		for (const char *name : { "bytes", "ints", "colors", "texts" }) {
			EXPECT_TRUE(same_value(loaded->get(name), r->get(name))) << name;
		}
	}
}

// Property names and node-path names come from the file's name table as
// UTF-8, whatever the signedness of the machine's char: a name outside ASCII
// keeps its characters and finds its property again.
TEST_F(BinaryResourceTest, NamesOutsideAsciiKeepTheirCharacters) {
	// The literal is split because a hexadecimal escape takes in as many hex digits as follow:
	// without the break, the final "e" would become part of the last escape. The same holds for
	// the "d" in the next line.
	const String name = str("gr\xC3\xB6\xC3\x9F" "e");
	const String node = str("kn\xC3\xB6" "del");
	Vector<StringName> names;
	names.push_back(node);
	Vector<StringName> subnames;
	subnames.push_back(name);
	Ref<BinResTestRes> r;
	r.instance();
	r->set(name, 7);
	// The property's name appears here as a sub-name too, so the same entry serves as a property's
	// key and as part of a path. The last argument makes the path a relative one.
	r->set("path", NodePath(names, subnames, false));
	ASSERT_EQ(save(r, "names.res"), OK);
	Ref<Resource> loaded = load("names.res");
	ASSERT_TRUE(loaded.is_valid());
	bool valid = false;
	// The valid flag tells a property that was found from one that is missing, which the value
	// alone would show less clearly.
	EXPECT_EQ(loaded->get(name, &valid), Variant(7));
	EXPECT_TRUE(valid);
	const NodePath path = loaded->get("path");
	ASSERT_EQ(path.get_name_count(), 1);
	EXPECT_EQ(String(path.get_name(0)), node);
	ASSERT_EQ(path.get_subname_count(), 1);
	EXPECT_EQ(String(path.get_subname(0)), name);
}

TEST_F(BinaryResourceTest, NumbersTakeTheNarrowCodeOnlyWhenExact) {
	struct Case {
		Variant value;
		uint32_t code;
		// The code word counts as well: 4 + 4 bytes for the narrow form, 4 + 8 for the wide one.
		size_t size;
	} cases[] = {
		{ int64_t(2147483647), BinaryResource::VARIANT_INT, 8 },
		{ int64_t(2147483648LL), BinaryResource::VARIANT_INT64, 12 },
		{ int64_t(-2147483648LL), BinaryResource::VARIANT_INT, 8 },
		{ int64_t(-2147483649LL), BinaryResource::VARIANT_INT64, 12 },
		{ 0.5, BinaryResource::VARIANT_REAL, 8 },
		{ 0.1, BinaryResource::VARIANT_DOUBLE, 12 },
		{ 1e300, BinaryResource::VARIANT_DOUBLE, 12 },
	};
	// The cases sit on both sides of the limits: 2147483647 and -2147483648 fit into 32 signed
	// bits, their outer neighbours do not. 0.5 is exact as a float, 0.1 would be rounded, and
	// 1e300 is beyond a float's range.
	for (const Case &c : cases) {
		const std::string e = encode(c.value);
		EXPECT_EQ(le32(e, 0), c.code) << String(c.value).utf8().get_data();
		EXPECT_EQ(e.size(), c.size);
		Error err;
		const Variant back = decode(e, &err);
		EXPECT_EQ(err, OK);
		EXPECT_TRUE(back.hash_compare(c.value));
	}
	// Fixes the bytes themselves as well: the lowest 32-bit number is stored as its two's
	// complement pattern.
	EXPECT_EQ(encode(int64_t(-2147483648LL)), Bytes().u32(3).u32(0x80000000u).b);
	EXPECT_EQ(encode(int64_t(-2147483649LL)), Bytes().u32(40).u64(uint64_t(-2147483649LL)).b);
}

TEST_F(BinaryResourceTest, ByteArraysArePaddedToWholeWords) {
	struct Case {
		int count;
		size_t padding;
	} cases[] = { { 5, 3 }, { 8, 0 }, { 0, 0 }, { 1, 3 }, { 3, 1 } };
	for (const Case &c : cases) {
		PoolVector<uint8_t> a;
		for (int i = 0; i < c.count; i++) {
			a.push_back(uint8_t(i + 1));
		}
		const std::string e = encode(a);
		// Code and count take 8 bytes ahead of the data. Five bytes get 3 of padding and make 16
		// in total; an empty array stays at 8.
		EXPECT_EQ(e.size(), 8 + size_t(c.count) + c.padding) << c.count;
		// The padding has to be zeros, so that equal arrays give equal files.
		EXPECT_EQ(e.substr(8 + c.count), std::string(c.padding, '\0'));
	}
}

TEST_F(BinaryResourceTest, NodePathsCountNamesAndSubNames) {
	// Code 22, then two names, then 0x8002: the low bits count two sub-names, the top bit marks
	// the path as absolute. A set top bit in a name's word means that the text itself follows,
	// here 2 bytes for a letter and its closing zero. Names are inline because encode() passes an
	// empty name table.
	EXPECT_EQ(encode(NodePath("/a/b:c:d")), Bytes().u32(22).u16(2).u16(0x8002).u32(0x80000002).raw(std::string("a\0", 2)).u32(0x80000002).raw(std::string("b\0", 2)).u32(0x80000002).raw(std::string("c\0", 2)).u32(0x80000002).raw(std::string("d\0", 2)).b);

	// Older files store one more sub-name than they count.
	Error err;
	// Counts one name and no sub-names, yet "p" follows. Under format 2 the count is taken as one
	// higher, so "p" becomes the sub-name.
	const std::string old = Bytes().u32(22).u16(1).u16(0).u32(0x80000002).raw(std::string("a\0", 2)).u32(0x80000002).raw(std::string("p\0", 2)).b;
	Variant v = decode(old, &err, 2);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(NodePath(v), NodePath("a:p"));
	// Read as format 3 the stored extra name is not part of the path.
	v = decode(old, &err, 3);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(NodePath(v), NodePath("a"));
}

TEST_F(BinaryResourceTest, ContainersIgnoreTheTopBitOfTheirCount) {
	Error err;
	// 0x80000001 stands for a count of 1 with the top bit set. Taken as a plain number it would
	// ask for over two billion entries from a record that holds a single pair, 1 and 2.
	const Variant v = decode(Bytes().u32(26).u32(0x80000001).u32(3).u32(1).u32(3).u32(2).b, &err);
	EXPECT_EQ(err, OK);
	Dictionary expected;
	expected[1] = 2;
	EXPECT_TRUE(same_value(v, expected));
	const Variant a = decode(Bytes().u32(30).u32(0x80000001).u32(2).u32(7).b, &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(Array(a).size(), 1);
}

TEST_F(BinaryResourceTest, RidsAreSavedAsTheirNumberWithAWarning) {
	ReportCapture capture;
	const std::string e = encode(RID());
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "Can't save RIDs");
	EXPECT_EQ(e, Bytes().u32(23).u32(0).b);
	Error err;
	// There is no way back to a RID: the stored number loads as an int.
	EXPECT_EQ(decode(Bytes().u32(23).u32(42).b, &err), Variant(42));
}

// --- Sub-resources and external references ---

TEST_F(BinaryResourceTest, SubResourcesAreStoredOnceAndExternalOnesByPath) {
	Ref<BinResTestRes> ext = make({ { "e", 1 } });
	ASSERT_EQ(save(ext, "ext.res"), OK);
	// The path is given after the file exists. From here on the saver writes a reference to ext,
	// while resources without a path are stored in the file.
	ext->set_path(res("ext.res"));

	Ref<BinResTestRes> shared = make({ { "s", "shared" } });
	Ref<BinResTestRes> main = make({ { "first", shared }, { "second", shared }, { "other", ext } });
	Array list;
	list.push_back(ext);
	main->set("list", list);
	ASSERT_EQ(save(main, "main.res"), OK);

	List<String> deps;
	// The last argument asks for the types, which are appended behind "::". One entry is expected
	// although main refers to ext twice, directly and through the list.
	loader->get_dependencies(res("main.res"), &deps, true);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "res://ext.res::BinResTestRes");

	int polls = 0;
	Ref<Resource> loaded = load("main.res", nullptr, &polls);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(polls, 3); // One external, two stored.
	Ref<Resource> first = loaded->get("first");
	Ref<Resource> second = loaded->get("second");
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(first.ptr(), second.ptr());
	EXPECT_EQ(String(first->get("s")), "shared");
	// A stored sub-resource is known by the file's path, "::" and its index. The main resource
	// takes the bare path, since it is the one the file is loaded for.
	EXPECT_EQ(first->get_path(), "res://main.res::1");
	EXPECT_EQ(loaded->get_path(), "res://main.res");
	// The external resource is still alive, so the same object comes back.
	EXPECT_EQ(Ref<Resource>(loaded->get("other")).ptr(), ext.ptr());
	EXPECT_EQ(Ref<Resource>(Array(loaded->get("list"))[0]).ptr(), ext.ptr());
}

TEST_F(BinaryResourceTest, SaveLoadSaveGivesTheSameBytes) {
	Ref<BinResTestRes> ext = make({ { "e", 1 } });
	ASSERT_EQ(save(ext, "dep.res"), OK);
	ext->set_path(res("dep.res"));

	for (uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_SAVE_BIG_ENDIAN), uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(testing::Message() << "flags " << flags);
		// Declared outside the block below, because the bytes must outlive the resources that
		// produced them.
		std::string first;
		{
			// The block releases the first set of resources before the load. Were main still
			// alive, it would hold the path rt.res and the loaded resource would stay without one.
			Ref<BinResTestRes> leaf = make({ { "v", Vector3(1, 2, 3) }, { "path", NodePath("a/b:c") } });
			Ref<BinResTestRes> mid = make({ { "leaf", leaf }, { "ext", ext }, { "ints", PoolVector<int>() } });
			Ref<BinResTestRes> main = make({ { "mid", mid }, { "leaf", leaf }, { "d", 0.1 } });
			main->set_path(res("rt.res"));
			ASSERT_EQ(save(main, "rt.res", flags), OK);
			first = bytes("rt.res");
		}
		Ref<Resource> loaded = load("rt.res");
		ASSERT_TRUE(loaded.is_valid());
		ASSERT_EQ(save(loaded, "rt.res", flags), OK);
		EXPECT_EQ(bytes("rt.res"), first);
	}
}

TEST_F(BinaryResourceTest, FiveStagesTakeFivePollsAndASixthEndsTheLoad) {
	Ref<BinResTestRes> e1 = make({ { "n", 1 } });
	Ref<BinResTestRes> e2 = make({ { "n", 2 } });
	ASSERT_EQ(save(e1, "e1.res"), OK);
	ASSERT_EQ(save(e2, "e2.res"), OK);
	e1->set_path(res("e1.res"));
	e2->set_path(res("e2.res"));
	Ref<BinResTestRes> main = make({ { "a", make({ { "x", e1 } }) }, { "b", make({ { "y", e2 } }) } });
	ASSERT_EQ(save(main, "five.res"), OK);

	Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("five.res"));
	ASSERT_TRUE(ril.is_valid());
	// Two external resources, two sub-resources and the main one.
	EXPECT_EQ(ril->get_stage_count(), 5);
	for (int i = 0; i < 5; i++) {
		// Until polling has reported the end there must be no resource to pick up half finished,
		// so this is asked before every stage.
		EXPECT_TRUE(ril->get_resource().is_null());
		EXPECT_EQ(ril->poll(), OK);
		EXPECT_EQ(ril->get_stage(), i + 1);
	}
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	// Polling beyond the end is harmless and repeats the same answer.
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	ASSERT_TRUE(ril->get_resource().is_valid());
	EXPECT_EQ(Ref<Resource>(Ref<Resource>(ril->get_resource()->get("b"))->get("y")).ptr(), e2.ptr());
}

TEST_F(BinaryResourceTest, CachedPathsAreNotTakenAgain) {
	Ref<BinResTestRes> sub = make({ { "n", 1 } });
	ASSERT_EQ(save(make({ { "sub", sub } }), "c.res"), OK);

	// A live resource under a sub-resource's path is used instead of the record.
	Ref<BinResTestRes> cached = make({ { "n", 99 } });
	// The saver gave the sub-resource index 1, so this is the path its record will ask for. The
	// original sub has no path and does not stand in the way.
	cached->set_path("res://c.res::1");
	Ref<BinResTestRes> main_cached = make({});
	main_cached->set_path("res://c.res");
	Ref<Resource> loaded = load("c.res");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(Ref<Resource>(loaded->get("sub")).ptr(), cached.ptr());
	// The main resource's path is taken, so the new one stays without.
	EXPECT_EQ(loaded->get_path(), "");
}

TEST_F(BinaryResourceTest, LocalPathGivesTheResourcesTheirPaths) {
	ASSERT_EQ(save(make({ { "sub", make({}) } }), "lp.res"), OK);
	Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("lp.res"));
	// Set after the file is opened and before the first poll, since the paths are handed out while
	// the stages run. The content still comes from lp.res.
	ril->set_local_path("res://elsewhere.res");
	while (ril->poll() == OK) {
	}
	Ref<Resource> r = ril->get_resource();
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(r->get_path(), "res://elsewhere.res");
	EXPECT_EQ(Ref<Resource>(r->get("sub"))->get_path(), "res://elsewhere.res::1");
}

// Receives the loader's notices of missing dependencies. The loader calls back through a bare
// pointer, so an instance has to be unregistered before it goes out of scope.
struct DepNotice {
	std::vector<std::string> calls;
	// Joins the loading file, the missing path and its type with "|", so that one comparison of
	// texts covers the three at once.
	static void notify(void *p_ud, const String &p_loading, const String &p_which, const String &p_type) {
		((DepNotice *)p_ud)->calls.push_back(std::string(p_loading.utf8().get_data()) + "|" + p_which.utf8().get_data() + "|" + p_type.utf8().get_data());
	}
};

TEST_F(BinaryResourceTest, MissingDependencyFailsOrIsReportedByTheAbortFlag) {
	FileLayout layout;
	layout.names = { "dep" };
	layout.external = { { "BinResTestRes", "res://gone.res" } };
	// The value is an object (24) of the external kind (3) with index 0, the entry for gone.res
	// above.
	layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).u32(24).u32(3).u32(0).b });
	write("needs.res", layout.build());

	// The flag is global to ResourceLoader, so the earlier setting is kept and put back at the end
	// for the tests that follow.
	const bool abort = ResourceLoader::get_abort_on_missing_resources();
	{
		ResourceLoader::set_abort_on_missing_resources(true);
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("needs.res"));
		ReportCapture capture;
		EXPECT_EQ(ril->poll(), ERR_FILE_MISSING_DEPENDENCIES);
		// A failed load stays failed: the second poll repeats the error and does not step over the
		// missing stage.
		EXPECT_EQ(ril->poll(), ERR_FILE_MISSING_DEPENDENCIES);
		EXPECT_EQ(ril->get_stage(), 0);
	}
	{
		ResourceLoader::set_abort_on_missing_resources(false);
		DepNotice notice;
		ResourceLoader::set_dependency_error_notify_func(&notice, DepNotice::notify);
		ReportCapture capture;
		Ref<Resource> r = load("needs.res");
		// Unregistered right after the load, as notice lives in this block alone.
		ResourceLoader::set_dependency_error_notify_func(nullptr, nullptr);
		ASSERT_TRUE(r.is_valid());
		EXPECT_TRUE(Ref<Resource>(r->get("dep")).is_null());
		EXPECT_EQ(notice.calls, std::vector<std::string>{ "res://needs.res|res://gone.res|BinResTestRes" });
	}
	ResourceLoader::set_abort_on_missing_resources(abort);
}

// Two files whose values load each other: the way back reaches a resource
// of the first file that is still being read (the cache holds it from the
// moment it is made). It stays empty, as a load refused by the loading map
// leaves it, so no two resources hold each other and nothing outlives the
// load.
TEST_F(BinaryResourceTest, FilesLoadingEachOtherCloseNoCycle) {
	// Kind 1 holds the class and path inside the value itself. Such a reference is not among the
	// file's listed externals, so it is met in the middle of reading a record, when the resource
	// around it exists but is unfinished.
	auto ref_by_path = [](const char *p_path) { return Bytes().u32(24).u32(1).str("BinResTestRes").str(p_path).b; };
	struct Case {
		const char *name;
		bool no_cache;
		const char *back; // What b.res's value names.
		bool a_has_sub; // a.res's value lies in a sub-resource.
	} cases[] = {
		{ "the main resource, loaded past the cache", true, "res://a.res", false },
		{ "a sub-resource, loaded through the cache", false, "res://a.res::1", true },
		{ "a sub-resource, loaded past the cache", true, "res://a.res::1", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FileLayout a;
		a.names = { "v" };
		if (c.a_has_sub) {
			a.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).raw(ref_by_path("res://b.res")).b });
			// The main record of the second form: its value is the stored sub-resource (kind 2)
			// with index 1, the record before it.
			a.records.push_back({ "local://2", "BinResTestRes", 1, Bytes().u32(0).u32(24).u32(2).u32(1).b });
		} else {
			a.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).raw(ref_by_path("res://b.res")).b });
		}
		write("a.res", a.build());
		FileLayout b;
		b.names = { "v" };
		b.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).raw(ref_by_path(c.back)).b });
		write("b.res", b.build());

		// Taken before the load and compared after the block has released its references; a pair
		// of resources holding each other would keep the count higher.
		const int objects = ObjectDB::get_object_count();
		{
			ReportCapture capture;
			Error err = FAILED;
			Ref<Resource> main = ResourceLoader::load(res("a.res"), "", c.no_cache, &err);
			ASSERT_TRUE(main.is_valid());
			EXPECT_EQ(err, OK);
			// The resource whose "v" leads to b.res: the sub-resource if there is one, otherwise
			// the main resource itself.
			Ref<Resource> holder = c.a_has_sub ? Ref<Resource>(main->get("v")) : main;
			ASSERT_TRUE(holder.is_valid());
			Ref<Resource> other = holder->get("v");
			ASSERT_TRUE(other.is_valid());
			EXPECT_EQ(other->get_path(), res("b.res"));
			EXPECT_TRUE(Ref<Resource>(other->get("v")).is_null());
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Binary resource file 'res://b.res' refers back to '" + std::string(c.back) + "', which is still being loaded: the reference is left empty." });
		}
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
		// The cache holds no references of its own, so its entries disappear together with the
		// last holder of each resource.
		EXPECT_FALSE(ResourceCache::has(res("a.res")));
		EXPECT_FALSE(ResourceCache::has(res("b.res")));
	}
}

TEST_F(BinaryResourceTest, RelativeDependenciesResolveAgainstTheFilesDirectory) {
	ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
	Ref<BinResTestRes> near = make({ { "n", 4 } });
	ASSERT_EQ(save(near, "sub/near.res"), OK);
	near->set_path(res("sub/near.res"));
	ASSERT_EQ(save(make({ { "near", near } }), "sub/far.res", ResourceSaver::FLAG_RELATIVE_PATHS), OK);
	// The stored text is the bare name, with a length of 9 for 8 characters and the closing zero.
	// 4 + 9 bytes make the 13 given here.
	EXPECT_NE(bytes("sub/far.res").find(std::string("\x09\0\0\0near.res\0", 13)), std::string::npos) << bytes("sub/far.res");
	// Drops the last reference, so that the load below cannot take the resource from the cache and
	// has to find the file by its resolved path.
	near.unref();

	Ref<Resource> r = load("sub/far.res");
	ASSERT_TRUE(r.is_valid());
	Ref<Resource> got = r->get("near");
	ASSERT_TRUE(got.is_valid());
	EXPECT_EQ(int(got->get("n")), 4);
	EXPECT_EQ(got->get_path(), "res://sub/near.res");
}

TEST_F(BinaryResourceTest, DependenciesOutsideTheProjectAreRefused) {
	for (const char *path : { "/etc/hostname", "file:///etc/hostname" }) {
		SCOPED_TRACE(path);
		FileLayout layout;
		layout.names = { "dep" };
		layout.external = { { "BinResTestRes", path } };
		layout.records.push_back({ "local://1", "BinResTestRes", 1, Bytes().u32(0).u32(24).u32(3).u32(0).b });
		write("escape.res", layout.build());
		const bool abort = ResourceLoader::get_abort_on_missing_resources();
		// With aborting switched off a refused dependency leaves a null behind and the rest still
		// loads, so both the message and the emptiness can be checked.
		ResourceLoader::set_abort_on_missing_resources(false);
		ReportCapture capture;
		Ref<Resource> r = load("escape.res");
		ResourceLoader::set_abort_on_missing_resources(abort);
		ASSERT_TRUE(r.is_valid());
		EXPECT_TRUE(Ref<Resource>(r->get("dep")).is_null());
		ASSERT_FALSE(capture.reports.empty());
		// The refusal must be the first report: it comes before whatever is said about the
		// reference being empty.
		EXPECT_EQ(capture.reports[0].message, std::string("Binary resource file 'res://escape.res' refers to '") + path + "', which is outside res:// and user://.");
	}
}

TEST_F(BinaryResourceTest, BrokenReferencesLoadAsNilWithAWarning) {
	FileLayout layout;
	layout.names = { "a", "b", "c" };
	layout.external = { { "BinResTestRes", "res://gone.res" } };
	Bytes props;
	// The table has one entry, so the valid index is 0. The first two values miss it by one on
	// either side; all bits set is -1 when read as a signed number.
	props.u32(0).u32(24).u32(3).u32(0xFFFFFFFF); // Index -1.
	props.u32(1).u32(24).u32(3).u32(1); // Index = count.
	props.u32(2).u32(24).u32(2).u32(77); // No such sub-resource.
	layout.records.push_back({ "local://1", "BinResTestRes", 3, props.b });
	write("broken.res", layout.build());
	const bool abort = ResourceLoader::get_abort_on_missing_resources();
	ResourceLoader::set_abort_on_missing_resources(false);
	ReportCapture capture;
	Ref<Resource> r = load("broken.res");
	ResourceLoader::set_abort_on_missing_resources(abort);
	ASSERT_TRUE(r.is_valid());
	// An index outside the table gives no object at all, hence Nil, unlike the missing
	// sub-resource further down.
	EXPECT_EQ(r->get("a").get_type(), Variant::NIL);
	EXPECT_EQ(r->get("b").get_type(), Variant::NIL);
	// A reference that does not resolve is a null object.
	EXPECT_EQ(r->get("c").get_type(), Variant::OBJECT);
	EXPECT_TRUE(Ref<Resource>(r->get("c")).is_null());
	std::vector<std::string> messages = capture.messages();
	EXPECT_NE(std::find(messages.begin(), messages.end(), "Broken external resource! (index out of size)"), messages.end());
	EXPECT_NE(std::find(messages.begin(), messages.end(), "Couldn't load resource: res://broken.res::77"), messages.end());
}

// --- The saver's choices ---

TEST_F(BinaryResourceTest, SubIndicesAreKeptUnlessTaken) {
	Ref<BinResTestRes> a = make({ { "n", 1 } });
	Ref<BinResTestRes> b = make({ { "n", 2 } });
	a->set_subindex(3);
	b->set_subindex(3);
	ASSERT_EQ(save(make({ { "a", a }, { "b", b } }), "idx.res"), OK);
	EXPECT_EQ(a->get_subindex(), 3);
	// The first resource to claim an index keeps it. The second one has to move, and gets the next
	// number above the highest in use.
	EXPECT_EQ(b->get_subindex(), 4);

	Ref<BinResTestRes> c = make({});
	Ref<BinResTestRes> d = make({});
	Ref<BinResTestRes> e = make({});
	c->set_subindex(2);
	d->set_subindex(5);
	Ref<BinResTestRes> main = make({ { "c", c }, { "d", d }, { "e", e } });
	ASSERT_EQ(save(main, "idx2.res"), OK);
	// The gaps at 1, 3 and 4 are not filled: new numbers start above the highest index kept, which
	// is 5. The main resource is numbered after its sub-resources.
	EXPECT_EQ(e->get_subindex(), 6);
	EXPECT_EQ(main->get_subindex(), 7);
	const std::string file = bytes("idx2.res");
	EXPECT_NE(file.find("local://6"), std::string::npos);
	EXPECT_NE(file.find("local://2"), std::string::npos);
}

// Sub-resources come back under "<file>::<index>" with their index, however
// many digits it has, and references by index reach them, whether the index
// is within the file's count of resources or beyond it.
TEST_F(BinaryResourceTest, SubResourcePathsCarryTheirIndices) {
	// The file holds six resources, so 2 lies within that count and the others beyond it. An index
	// must therefore not be used as a position in the list of records.
	const int indices[] = { 2, 9, 10, 70, 123456789 };
	Array subs;
	for (int index : indices) {
		Ref<BinResTestRes> sub = make({ { "n", index } });
		sub->set_subindex(index);
		subs.push_back(sub);
	}
	// A second reference to the resource with index 70, to see that a large index leads to the
	// same object both times.
	Ref<BinResTestRes> main = make({ { "subs", subs }, { "again", subs[3] } });
	ASSERT_EQ(save(main, "indices.res"), OK);

	Ref<Resource> loaded = load("indices.res");
	ASSERT_TRUE(loaded.is_valid());
	const Array got = loaded->get("subs");
	ASSERT_EQ(got.size(), int(std::size(indices)));
	for (int i = 0; i < int(std::size(indices)); i++) {
		Ref<Resource> sub = got[i];
		ASSERT_TRUE(sub.is_valid()) << indices[i];
		EXPECT_EQ(int(sub->get("n")), indices[i]);
		EXPECT_EQ(sub->get_subindex(), indices[i]);
		EXPECT_EQ(sub->get_path(), "res://indices.res::" + itos(indices[i]));
	}
	EXPECT_EQ(Ref<Resource>(loaded->get("again")).ptr(), Ref<Resource>(got[3]).ptr());
}

TEST_F(BinaryResourceTest, RecordPathsAndClassesInAnyFormGiveTheirResources) {
	// Plain "local://" numbers are read where they lie, the other forms as
	// texts; a record's class is checked anew whenever it changes.
	struct Case {
		// A std::string, because one of the cases contains a zero byte that a plain pointer would
		// be cut at.
		std::string stored_path;
		const char *cls;
		const char *path;
		int subindex;
	};
	const Case cases[] = {
		{ "local://5", "BinResTestRes", "res://mixed.res::5", 5 },
		{ "local://007", "BinResDefaultsRes", "res://mixed.res::007", 7 },
		{ std::string("local://12\0x", 12), "BinResDefaultsRes", "res://mixed.res::12", 12 },
		{ "local://h\xc3\xa9", "BinResTestRes", "res://mixed.res::h\xc3\xa9", 0 },
		{ "local://0", "BinResTestRes", "res://mixed.res::0", 0 },
		{ "res://elsewhere.res::3", "BinResTestRes", "res://elsewhere.res::3", 0 },
	};
	FileLayout layout;
	layout.names = { "n", "count" };
	for (int i = 0; i < int(std::size(cases)); i++) {
		const bool defaults = std::string(cases[i].cls) == "BinResDefaultsRes";
		// The two classes use different properties: name 1, "count", for BinResDefaultsRes and
		// name 0, "n", for the other. The values from 100 upwards show which record each resource
		// was read from.
		layout.records.push_back({ cases[i].stored_path, cases[i].cls, 1, Bytes().u32(defaults ? 1 : 0).u32(BinaryResource::VARIANT_INT).u32(100 + i).b });
	}
	layout.records.push_back({ "local://99", "BinResTestRes", 0, "" });
	write("mixed.res", layout.build());

	// Polled by hand and not with load(), since ril has to stay alive while the resources are
	// looked up in the cache.
	Ref<ResourceInteractiveLoader> ril = loader->load_interactive(res("mixed.res"));
	ASSERT_TRUE(ril.is_valid());
	Error err;
	while ((err = ril->poll()) == OK) {
	}
	ASSERT_EQ(err, ERR_FILE_EOF);
	EXPECT_EQ(ril->get_resource()->get_path(), "res://mixed.res");
	// The loader keeps what it made alive until it goes.
	for (int i = 0; i < int(std::size(cases)); i++) {
		SCOPED_TRACE(cases[i].path);
		// A raw pointer without a reference of its own, good for as long as ril lives.
		Resource *made = ResourceCache::get(String::utf8(cases[i].path));
		ASSERT_NE(made, nullptr);
		EXPECT_EQ(made->get_class(), cases[i].cls);
		EXPECT_EQ(made->get_subindex(), cases[i].subindex);
		EXPECT_EQ(int(made->get(std::string(cases[i].cls) == "BinResDefaultsRes" ? "count" : "n")), 100 + i);
	}

	// A class name of the same length as the one before is still checked.
	FileLayout unknown;
	unknown.records.push_back({ "local://1", "BinResTestRes", 0, "" });
	// Differs from the record before it in its last letter alone, so comparing lengths, or the
	// beginnings of the names, would take it for the class already checked.
	unknown.records.push_back({ "local://2", "BinResTestReZ", 0, "" });
	write("unknown.res", unknown.build());
	ReportCapture capture;
	Error load_error = OK;
	EXPECT_TRUE(load("unknown.res", &load_error).is_null());
	EXPECT_EQ(load_error, ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Corrupt binary resource file 'res://unknown.res': 'BinResTestReZ' is not a class this engine can create." });
}

TEST_F(BinaryResourceTest, DefaultValuesAndEditorPropertiesAreLeftOut) {
	Ref<BinResDefaultsRes> r;
	r.instance();
	r->editor_note = "note";
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(res("d.res"), r), OK);
	FileLayout layout;
	// The header names the class of the main resource, which differs here from the one the layout
	// assumes by default.
	layout.type = "BinResDefaultsRes";
	// Names are entered before the default is compared.
	layout.names = { "resource_local_to_scene", "resource_name", "count", "__editor_note", "script" };
	// One property is stored, the note under name 3. "count" has its default value and leaves just
	// its name behind.
	layout.records.push_back({ "local://1", "BinResDefaultsRes", 1, Bytes().u32(3).u32(5).str("note").b });
	EXPECT_EQ(bytes("d.res"), layout.build());

	r->count = 6;
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(res("d.res"), r, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	// An editor property left out by the flag does not enter its name either, so "script" moves up
	// to index 3. "count" now differs from its default and is stored under index 2.
	layout.names = { "resource_local_to_scene", "resource_name", "count", "script" };
	layout.records[0].properties = Bytes().u32(2).u32(3).u32(6).b;
	EXPECT_EQ(bytes("d.res"), layout.build());
	Ref<Resource> loaded = load("d.res");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(int(loaded->get("count")), 6);
}

TEST_F(BinaryResourceTest, ReplacingSubResourcePathsOnlyUnderRes) {
	Ref<BinResTestRes> sub = make({});
	sub->set_subindex(2);
	ASSERT_EQ(save(make({ { "sub", sub } }), "rp.res", ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	// The flag makes the saver give the live sub-resource the path it would have after loading:
	// the file, "::" and its index.
	EXPECT_EQ(sub->get_path(), "res://rp.res::2");

	Ref<BinResTestRes> other = make({});
	TempDir outside;
	ASSERT_EQ(ResourceFormatSaverBinary::singleton->save(str(outside.file("abs.res")), make({ { "sub", other } }), ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(other->get_path(), "");
}

TEST_F(BinaryResourceTest, AResourceOnTheTargetPathIsACircularReference) {
	Ref<BinResTestRes> main = make({});
	// The path equals the target of the save. This is how the saver recognises a reference back to
	// the main resource: it reports it and writes null, and the save itself succeeds.
	main->set_path(res("circle.res"));
	Ref<BinResTestRes> sub = make({ { "back", main } });
	main->set("sub", sub);
	EXPECT_REPORT(EXPECT_EQ(save(main, "circle.res"), OK), "Circular reference to resource being saved found: 'res://circle.res' will be null next time it's loaded.");
	main->set("sub", Variant()); // Break the cycle of references for the test's end.
}

TEST_F(BinaryResourceTest, ACycleOfSubResourcesIsRefusedBeforeTheFileIsTouched) {
	write("cycle.res", "keep");
	Ref<BinResTestRes> a = make({});
	// Neither resource has a path, so both would have to be stored inside the file, each ahead of
	// the other. No order of records can satisfy that, and the save is refused.
	Ref<BinResTestRes> b = make({ { "a", a } });
	a->set("b", b);
	ReportCapture capture;
	EXPECT_EQ(save(a, "cycle.res"), ERR_CYCLIC_LINK);
	// One error for the whole save, not another from each level on the way out.
	EXPECT_EQ(count_errors(capture), 1u);
	// The resources are gone through before the file is opened for writing, so the earlier content
	// survives a refusal.
	EXPECT_EQ(bytes("cycle.res"), "keep");
	// Breaks the circle of references, without which neither resource would be released.
	a->set("b", Variant());
}

TEST_F(BinaryResourceTest, ASelfContainingArrayIsRefused) {
	Array a;
	a.push_back(1);
	a.push_back(a);
	ReportCapture capture;
	EXPECT_EQ(save(make({ { "a", a } }), "self.res"), ERR_INVALID_DATA);
	EXPECT_EQ(count_errors(capture), 1u);
	// The array holds a reference to itself and would not be freed otherwise.
	a.clear();
}

TEST_F(BinaryResourceTest, ExtensionsComeFromTheClassRegistry) {
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_GE(extensions.size(), 1);
	EXPECT_NE(extensions.find("res"), nullptr);
	for (const List<String>::Element *E = extensions.front(); E && E->next(); E = E->next()) {
		// Strictly ascending order also rules out an extension being listed twice.
		EXPECT_TRUE(E->get() < E->next()->get());
	}
	List<String> saver_ext;
	ResourceFormatSaverBinary::singleton->get_recognized_extensions(make({}), &saver_ext);
	ASSERT_EQ(saver_ext.size(), 1);
	EXPECT_EQ(saver_ext.front()->get(), "res");
	EXPECT_TRUE(loader->handles_type("Anything"));
}

} // namespace

// A loader given no path of its own still names its sub-resources after it:
// "::" and the index, as every caller that looks them up expects.
TEST_F(BinaryResourceTest, SubResourcesOfAPathlessLoadKeepTheirSeparator) {
	ASSERT_EQ(save(make({ { "sub", make({ { "n", 4 } }) } }), "pathless.res"), OK);
	FileAccess *f = FileAccess::open(res("pathless.res"), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	Ref<ResourceInteractiveLoaderBinary> ril;
	ril.instance();
	// Has to come before open() and the polls, as the paths of the sub-resources are put together
	// from it.
	ril->set_local_path("");
	ril->open(f);
	Error err = OK;
	while ((err = ril->poll()) == OK) {
	}
	EXPECT_EQ(err, ERR_FILE_EOF);
	ASSERT_TRUE(ril->get_resource().is_valid());
	const Ref<Resource> sub = ril->get_resource()->get("sub");
	ASSERT_TRUE(sub.is_valid());
	EXPECT_EQ(int(sub->get("n")), 4);
	// An empty file path, the separator and index 1. Without the separator the path would be a
	// bare "1".
	EXPECT_EQ(sub->get_path(), "::1");
}
