#include "core/variant_parser.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/object_db.h"
#include "core/os/file_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/reference.h"
#include "core/resource.h"
#include "object_model_env.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "variant_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tandu_test;

namespace {

// A counted class with two stored properties; counts its live instances.
class NotationThing : public Reference {
	TDCLASS(NotationThing, Reference);

	int number = 0;
	Variant payload;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_number", &NotationThing::set_number);
		ClassDB::bind_method("get_number", &NotationThing::get_number);
		ClassDB::bind_method("set_payload", &NotationThing::set_payload);
		ClassDB::bind_method("get_payload", &NotationThing::get_payload);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "number"), "set_number", "get_number");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "payload", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT), "set_payload", "get_payload");
	}

public:
	static int &alive() {
		static int count = 0;
		return count;
	}
	void set_number(int p_number) { number = p_number; }
	int get_number() const { return number; }
	void set_payload(const Variant &p_payload) { payload = p_payload; }
	Variant get_payload() const { return payload; }

	NotationThing() { alive()++; }
	~NotationThing() { alive()--; }
};

// The same with explicit deletion.
class NotationPlain : public Object {
	TDCLASS(NotationPlain, Object);

	int number = 0;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_number", &NotationPlain::set_number);
		ClassDB::bind_method("get_number", &NotationPlain::get_number);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "number"), "set_number", "get_number");
	}

public:
	void set_number(int p_number) { number = p_number; }
	int get_number() const { return number; }
};

// Loads "res://<name>.tres" as a resource whose path is that path.
class NotationLoader : public ResourceFormatLoader {
	TDCLASS(NotationLoader, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		if (p_path.find("missing") != -1) {
			return Ref<Resource>();
		}
		Ref<Resource> res;
		res.instance();
		res->set_path(p_path);
		return res;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("tres");
	}
};

class VariantParserTest : public ::testing::Test {
protected:
	void SetUp() override {
		setup_object_model();
		ClassDB::register_class<NotationThing>();
		ClassDB::register_class<NotationPlain>();
		ClassDB::register_class<InputEventKey>();
		ClassDB::register_class<InputEventMouseButton>();
		ClassDB::register_class<InputEventJoypadButton>();
		ClassDB::register_class<InputEventJoypadMotion>();
	}
};

struct Parsed {
	Error err = OK;
	Variant value;
	String message;
	int line = 1;
};

Parsed parse_string(const String &p_text, VariantParser::ResourceParser *p_res_parser = nullptr) {
	VariantParser::StreamString ss;
	ss.text = p_text;
	Parsed p;
	p.err = VariantParser::parse(&ss, p.value, p.message, p.line, p_res_parser);
	return p;
}

// The same text read from a file.
Parsed parse_file(const std::string &p_bytes) {
	TempDir dir;
	std::string path = dir.write("value.txt", p_bytes);
	Error open_err = OK;
	FileAccess *f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ, &open_err);
	Parsed p;
	if (!f) {
		ADD_FAILURE() << "cannot open " << path;
		p.err = open_err;
		return p;
	}
	VariantParser::StreamFile sf;
	sf.file = f;
	p.err = VariantParser::parse(&sf, p.value, p.message, p.line, nullptr);
	memdelete(f);
	return p;
}

String write(const Variant &p_value) {
	String text;
	VariantWriter::write_to_string(p_value, text);
	return text;
}

Array array_of(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

// Equal values, dictionaries and arrays compared by content (dictionaries
// compare by identity otherwise).
bool same_content(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	if (p_a.get_type() == Variant::DICTIONARY) {
		Dictionary a = p_a;
		Dictionary b = p_b;
		if (a.size() != b.size()) {
			return false;
		}
		List<Variant> keys;
		a.get_key_list(&keys);
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			if (!b.has(E->get()) || !same_content(a[E->get()], b[E->get()])) {
				return false;
			}
		}
		return true;
	}
	if (p_a.get_type() == Variant::ARRAY) {
		Array a = p_a;
		Array b = p_b;
		if (a.size() != b.size()) {
			return false;
		}
		for (int i = 0; i < a.size(); i++) {
			if (!same_content(a[i], b[i])) {
				return false;
			}
		}
		return true;
	}
	return p_a.hash_compare(p_b);
}

} // namespace

/*************************************************************************/
/*  Writer: the canonical text of every type                             */
/*************************************************************************/

TEST_F(VariantParserTest, EveryTypeHasItsCanonicalText) {
	Dictionary mixed;
	mixed["a"] = 1;
	mixed[1] = 2;
	mixed[true] = 3;
	Dictionary with_rid;
	with_rid["r"] = RID();

	const struct {
		Variant value;
		const char *text;
	} cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ false, "false" },
		{ 42, "42" },
		{ -7, "-7" },
		// Integers are not narrowed to the 24 bits of a float's mantissa.
		{ (int64_t)9007199254740993LL, "9007199254740993" },
		{ String("plain"), "\"plain\"" },
		// Backslash doubled, quote escaped, line feed kept raw.
		{ String("a\\b\"c\nd\te"), "\"a\\\\b\\\"c\nd\te\"" },
		{ Vector2(1, 0.5), "Vector2( 1, 0.5 )" },
		{ Rect2(1, 2, 3, 4), "Rect2( 1, 2, 3, 4 )" },
		{ Vector3(1, -2, 3.25), "Vector3( 1, -2, 3.25 )" },
		{ Transform2D(1, 2, 3, 4, 5, 6), "Transform2D( 1, 2, 3, 4, 5, 6 )" },
		{ Plane(0, 1, 0, -2), "Plane( 0, 1, 0, -2 )" },
		{ Quat(0, 0, 0, 1), "Quat( 0, 0, 0, 1 )" },
		{ ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "AABB( 1, 2, 3, 4, 5, 6 )" },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )" },
		{ Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)), "Transform( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 )" },
		{ Color(0.1, 0.2, 0.3, 1), "Color( 0.1, 0.2, 0.3, 1 )" },
		{ NodePath("a/b:c"), "NodePath(\"a/b:c\")" },
		{ NodePath("what?"), "NodePath(\"what\\?\")" },
		{ RID(), "" },
		{ Variant((Object *)nullptr), "null" },
		{ Dictionary(), "{\n\n}" },
		// Keys sorted by type, then by value: bool, int, String.
		{ mixed, "{\ntrue: 3,\n1: 2,\n\"a\": 1\n}" },
		{ with_rid, "{\n\"r\": \n}" },
		{ Array(), "[  ]" },
		{ array_of({ Array() }), "[ [  ] ]" },
		{ array_of({ 1, String("x"), RID() }), "[ 1, \"x\",  ]" },
		{ array_of({ RID() }), "[  ]" },
		{ pool_of<uint8_t>({ 0, 7, 255 }), "PoolByteArray( 0, 7, 255 )" },
		{ PoolVector<int>(), "PoolIntArray(  )" },
		{ pool_of<int>({ -1, 2147483647 }), "PoolIntArray( -1, 2147483647 )" },
		{ pool_of<real_t>({ 0.5, 1, 0 }), "PoolRealArray( 0.5, 1, 0 )" },
		{ pool_of<String>({ "a\"b", "t\tx" }), "PoolStringArray( \"a\\\"b\", \"t\\tx\" )" },
		{ pool_of<Vector2>({ Vector2(1, 2), Vector2(3, 4) }), "PoolVector2Array( 1, 2, 3, 4 )" },
		{ pool_of<Vector3>({ Vector3(1, 2, 3) }), "PoolVector3Array( 1, 2, 3 )" },
		{ pool_of<Color>({ Color(1, 0, 0, 1) }), "PoolColorArray( 1, 0, 0, 1 )" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(variant_text(c.value));
		EXPECT_EQ(utf8(write(c.value)), c.text);
	}
}

TEST_F(VariantParserTest, RealsKeepSixDigitsOfTheir32BitValue) {
	const struct {
		double value;
		const char *text;
	} cases[] = {
		{ 1, "1.0" },
		{ 2, "2.0" },
		{ 0.5, "0.5" },
		{ 100000, "100000.0" },
		{ 1000000, "1e+06" },
		{ 0.00001, "1e-05" },
		{ 3.14159265, "3.14159" },
		{ 123456789, "1.23457e+08" },
		{ 16777217, "1.67772e+07" },
		{ 1e20, "1e+20" },
		{ 0.1, "0.1" },
		{ -0.0, "0.0" },
		{ -2.5, "-2.5" },
		// Below the smallest float: zero.
		{ 1e-50, "0.0" },
		// Beyond the largest float: an infinity, written as a number that
		// reads back as that infinity.
		{ 1e300, "1e+400" },
		{ std::numeric_limits<double>::infinity(), "1e+400" },
		{ -std::numeric_limits<double>::infinity(), "-1e+400" },
		// Not-a-number has no text; it is written as zero.
		{ std::numeric_limits<double>::quiet_NaN(), "0.0" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(utf8(write(c.value)), c.text);
	}
}

TEST_F(VariantParserTest, WriteToStringReplacesWhatTheStringHeld) {
	String text = "old text";
	EXPECT_EQ(VariantWriter::write_to_string(5, text), OK);
	EXPECT_EQ(utf8(text), "5");
}

TEST_F(VariantParserTest, WriterHandsOverPiecesThatJoinToTheText) {
	struct Pieces {
		std::vector<std::string> list;
		static Error store(void *p_ud, const String &p_piece) {
			static_cast<Pieces *>(p_ud)->list.push_back(utf8(p_piece));
			return FAILED; // Ignored by the writer.
		}
	} pieces;
	Dictionary d;
	d[1] = array_of({ 2, 3 });
	EXPECT_EQ(VariantWriter::write(d, Pieces::store, &pieces), OK);
	EXPECT_EQ(pieces.list, (std::vector<std::string>{ "{\n", "1", ": ", "[ ", "2", ", ", "3", " ]", "\n}" }));
}

TEST_F(VariantParserTest, ObjectsAreWrittenWithTheirStoredProperties) {
	Ref<NotationThing> thing;
	thing.instance();
	thing->set_number(5);
	thing->set_payload(array_of({ 1 }));
	EXPECT_EQ(utf8(write(thing)), "Object(NotationThing,\"number\":5,\"payload\":[ 1 ],\"script\":null)\n");

	NotationPlain *plain = memnew(NotationPlain);
	EXPECT_EQ(utf8(write(plain)), "Object(NotationPlain,\"number\":0,\"script\":null)\n");
	memdelete(plain);
}

TEST_F(VariantParserTest, ResourcesAreWrittenByPathOrByTheCallersText) {
	Ref<Resource> res;
	res.instance();
	res->set_path("res://a.tres");
	EXPECT_EQ(utf8(write(res)), "Resource( \"res://a.tres\")");

	struct Encoder {
		static String encode(void *p_ud, const Ref<Resource> &p_res) {
			return "SubResource( " + String(static_cast<const char *>(p_ud)) + " )";
		}
	};
	String text;
	VariantWriter::write_to_string(res, text, Encoder::encode, (void *)"3");
	EXPECT_EQ(utf8(text), "SubResource( 3 )");

	// A resource inside another file has no path of its own to refer to.
	res->set_path("res://a.tscn::2");
	EXPECT_EQ(utf8(write(res)), "Object(Resource,\"resource_local_to_scene\":false,\"resource_name\":\"\",\"script\":null)\n");
}

/*************************************************************************/
/*  Reader: values                                                       */
/*************************************************************************/

TEST_F(VariantParserTest, ReadsTheCanonicalAndOlderForms) {
	const struct {
		const char *text;
		Variant value;
	} cases[] = {
		{ "true", true },
		{ "false", false },
		{ "null", Variant() },
		{ "nil", Variant() },
		{ "12", 12 },
		{ "-12", -12 },
		{ "1e5", 100000.0 },
		{ "1e+06", 1000000.0 },
		{ "2.5e-1", 0.25 },
		{ "1.", 1.0 },
		// A "-" without digits is the integer 0.
		{ "-x", 0 },
		{ "\"a\\nb\\tc\\\\d\\\"e\\u00e9\\q\"", String(L"a\nb\tc\\d\"e\u00e9q") },
		{ "\"\\b\\f\\r\"", String(L"\b\f\r") },
		// Eight digits carry the alpha first.
		{ "#80ff0000", Color(1, 0, 0, 128 / 255.0f) },
		{ "Vector2( 1, 0.5 )", Vector2(1, 0.5) },
		{ "Rect2(1,2,3,4)", Rect2(1, 2, 3, 4) },
		{ "Matrix32(1,2,3,4,5,6)", Transform2D(1, 2, 3, 4, 5, 6) },
		{ "Rect3(1,2,3,4,5,6)", ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "Matrix3(1,2,3,4,5,6,7,8,9)", Basis(1, 2, 3, 4, 5, 6, 7, 8, 9) },
		{ "Transform(1,0,0,0,1,0,0,0,1,7,8,9)", Transform(Basis(), Vector3(7, 8, 9)) },
		{ "RID(5)", 5 },
		{ "NodePath(\"a\\tb\")", NodePath(L"a\tb") },
		// "\a" is read as the letter.
		{ "NodePath(\"x\\a\")", NodePath("xa") },
		{ "[ 1, [ 2 ], ]", array_of({ 1, array_of({ 2 }) }) },
		{ "ByteArray(1,2,300)", pool_of<uint8_t>({ 1, 2, 44 }) },
		{ "IntArray()", PoolVector<int>() },
		{ "FloatArray(0.5)", pool_of<real_t>({ 0.5 }) },
		{ "StringArray(\"a\", \"b\",)", pool_of<String>({ "a", "b" }) },
		// Numbers left over at the end of a list taken in groups are dropped.
		{ "Vector2Array(1,2,3,4,5)", pool_of<Vector2>({ Vector2(1, 2), Vector2(3, 4) }) },
		{ "Vector3Array(1,2,3)", pool_of<Vector3>({ Vector3(1, 2, 3) }) },
		{ "ColorArray(1,0,0,1,9)", pool_of<Color>({ Color(1, 0, 0, 1) }) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		Parsed p = parse_string(String::utf8(c.text));
		ASSERT_EQ(p.err, OK) << utf8(p.message);
		EXPECT_TRUE(SameVariant(p.value, c.value));
	}
}

TEST_F(VariantParserTest, DictionaryKeysOfAnyTypeAndTheLastValueWins) {
	Parsed p = parse_string("{ 1: \"one\", \"k\": [ ], Vector2(1,2): true, 1: \"again\", }");
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	Dictionary d = p.value;
	EXPECT_EQ(d.size(), 3);
	EXPECT_TRUE(SameVariant(d[1], String("again")));
	EXPECT_TRUE(SameVariant(d[Vector2(1, 2)], true));
}

TEST_F(VariantParserTest, TokenBoundaries) {
	// 1E5 is the integer 1, then the identifier E5; ".5" is a period first.
	VariantParser::StreamString ss;
	ss.text = "1E5 .5 1e+06";
	int line = 1;
	String err;
	VariantParser::Token t;
	const struct {
		VariantParser::TokenKind kind;
		Variant value;
	} expected[] = {
		{ VariantParser::TOKEN_NUMBER, 1 },
		{ VariantParser::TOKEN_IDENTIFIER, String("E5") },
		{ VariantParser::TOKEN_PERIOD, Variant() },
		{ VariantParser::TOKEN_NUMBER, 5 },
		{ VariantParser::TOKEN_NUMBER, 1000000.0 },
		{ VariantParser::TOKEN_EOF, Variant() },
	};
	for (const auto &e : expected) {
		t.value = Variant();
		ASSERT_EQ(VariantParser::get_token(&ss, t, line, err), OK);
		EXPECT_EQ(t.kind, e.kind);
		if (e.value.get_type() != Variant::NIL) {
			EXPECT_TRUE(SameVariant(t.value, e.value));
		}
	}
}

// Integers keep String::to_int's value, wrapping past 64 bits included;
// a fraction or an exponent makes the number a real.
TEST_F(VariantParserTest, NumbersHaveTheValueOfTheirText) {
	const char *texts[] = {
		"0", "-0", "7", "-12", "255", "007", "2147483648", "-2147483649",
		"9223372036854775807", "-9223372036854775808", "9223372036854775808",
		"18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
		"1.5", "-2.25e-3", "1e3", "10.", "-0.0", "-.5", "1e", "2e+",
		// Longer than the digits kept before the text is needed.
		"1234567890123456789012345678901234567890123456789012345678901234567890",
		"-000000000000000000000000000000000000000000000000000000000000000000012",
		"000000000000000000000000000000000000000000000000000000000000000000001.5",
	};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		VariantParser::StreamString ss;
		ss.text = String(text) + " ";
		int line = 1;
		String err;
		VariantParser::Token t;
		ASSERT_EQ(VariantParser::get_token(&ss, t, line, err), OK);
		ASSERT_EQ(t.kind, VariantParser::TOKEN_NUMBER);
		const String s = text;
		if (s.find(".") >= 0 || s.find("e") >= 0) {
			ASSERT_EQ(t.value.get_type(), Variant::REAL);
			EXPECT_EQ(double(t.value), s.to_double());
		} else {
			ASSERT_EQ(t.value.get_type(), Variant::INT);
			EXPECT_EQ(int64_t(t.value), String::to_int(s.c_str()));
		}
	}
	// A lone minus is the integer 0, as to_int reads it.
	VariantParser::StreamString ss;
	ss.text = "- ";
	int line = 1;
	String err;
	VariantParser::Token t;
	ASSERT_EQ(VariantParser::get_token(&ss, t, line, err), OK);
	EXPECT_EQ(t.kind, VariantParser::TOKEN_NUMBER);
	EXPECT_TRUE(SameVariant(t.value, 0));
}

TEST_F(VariantParserTest, MalformedTextGivesAnErrorWithItsLine) {
	const struct {
		const char *text;
		Error err;
		const char *message;
		int line;
	} cases[] = {
		{ "", ERR_FILE_EOF, "", 1 },
		{ " \t\n ", ERR_FILE_EOF, "", 2 },
		{ "; only a comment", ERR_FILE_EOF, "", 1 },
		{ "+5", ERR_PARSE_ERROR, "Unexpected character.", 1 },
		{ "\xc3\xa9", ERR_PARSE_ERROR, "Unexpected character.", 1 },
		{ ":", ERR_PARSE_ERROR, "Expected value, got ':'.", 1 },
		{ "inf", ERR_PARSE_ERROR, "Unexpected identifier: 'inf'.", 1 },
		{ "; comment\n\nbogus", ERR_PARSE_ERROR, "Unexpected identifier: 'bogus'.", 3 },
		{ "\"open", ERR_PARSE_ERROR, "Unterminated String", 1 },
		{ "\"two\nlines", ERR_PARSE_ERROR, "Unterminated String", 2 },
		{ "\"\\u12", ERR_PARSE_ERROR, "Unterminated String", 1 },
		{ "\"\\u12G4\"", ERR_PARSE_ERROR, "Malformed hex constant in string", 1 },
		{ "\"\\", ERR_PARSE_ERROR, "Unterminated String", 1 },
		{ "Vector2(1,2,3)", ERR_PARSE_ERROR, "Expected 2 arguments for constructor", 1 },
		{ "Vector2(1)", ERR_PARSE_ERROR, "Expected 2 arguments for constructor", 1 },
		{ "Vector2()", ERR_PARSE_ERROR, "Expected 2 arguments for constructor", 1 },
		{ "Color(1,2,3)", ERR_PARSE_ERROR, "Expected 4 arguments for constructor", 1 },
		{ "Transform(1)", ERR_PARSE_ERROR, "Expected 12 arguments for constructor", 1 },
		{ "Vector2 1, 2", ERR_PARSE_ERROR, "Expected '(' in constructor", 1 },
		{ "PoolIntArray(1,2,)", ERR_PARSE_ERROR, "Expected float in constructor", 1 },
		{ "PoolIntArray(1 2)", ERR_PARSE_ERROR, "Expected ',' or ')' in constructor", 1 },
		{ "PoolIntArray(\n1,\n+)", ERR_PARSE_ERROR, "Expected float in constructor", 3 },
		{ "PoolStringArray(1)", ERR_PARSE_ERROR, "Expected string", 1 },
		{ "PoolStringArray(\"a\" \"b\")", ERR_PARSE_ERROR, "Expected ',' or ')'", 1 },
		{ "NodePath(5)", ERR_PARSE_ERROR, "Expected string as argument for NodePath()", 1 },
		{ "NodePath(\"a\"", ERR_PARSE_ERROR, "Expected ')'", 1 },
		{ "RID(\"x\")", ERR_PARSE_ERROR, "Expected number as argument", 1 },
		{ "[1, 2", ERR_PARSE_ERROR, "Expected ','", 1 },
		{ "[1,", ERR_PARSE_ERROR, "Expected value, got EOF.", 1 },
		{ "[\n1\n2]", ERR_PARSE_ERROR, "Expected ','", 3 },
		{ "[1, +]", ERR_PARSE_ERROR, "Unexpected character.", 1 },
		{ "{1 2}", ERR_PARSE_ERROR, "Expected ':'", 1 },
		{ "{1: 2 3}", ERR_PARSE_ERROR, "Expected '}' or ','", 1 },
		{ "{1: ", ERR_PARSE_ERROR, "Expected value, got EOF.", 1 },
		{ "Object(NoSuchClass,)", ERR_PARSE_ERROR, "Can't instance Object() of type: NoSuchClass", 1 },
		{ "Object(5)", ERR_PARSE_ERROR, "Expected identifier with type of object", 1 },
		{ "Object(NotationPlain)", ERR_PARSE_ERROR, "Expected ',' after object type", 1 },
		{ "Object(NotationPlain, number: 1)", ERR_PARSE_ERROR, "Expected property name as string", 1 },
		{ "Object(NotationPlain, \"number\" 1)", ERR_PARSE_ERROR, "Expected ':'", 1 },
		{ "Object(NotationPlain, \"number\": 1 \"x\")", ERR_PARSE_ERROR, "Expected '}' or ','", 1 },
		{ "Resource(5)", ERR_PARSE_ERROR, "Expected string as argument for Resource().", 1 },
		{ "Resource(\"res://missing.tres\")", ERR_PARSE_ERROR, "Can't load resource at path: 'res://missing.tres'.", 1 },
		{ "InputEvent(FOO)", ERR_PARSE_ERROR, "Invalid input event type.", 1 },
		{ "InputEvent(KEY 5)", ERR_PARSE_ERROR, "Expected ','", 1 },
		{ "InputEvent(KEY, \"a\")", ERR_PARSE_ERROR, "Expected string or integer for keycode", 1 },
		{ "InputEvent(KEY, A, 5)", ERR_PARSE_ERROR, "Expected identifier with modifier flas", 1 },
		{ "InputEvent(KEY, A C)", ERR_PARSE_ERROR, "Expected ')' or modifier flags.", 1 },
		{ "InputEvent(JAXIS, 1)", ERR_PARSE_ERROR, "Expected ',' after axis index", 1 },
		{ "InputEvent(JAXIS, 1, 2", ERR_PARSE_ERROR, "Expected ')' for jaxis", 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		Parsed p;
		{
			// Reports of the registry (an unknown class) are not the reader's.
			ReportCapture capture;
			p = parse_string(String::utf8(c.text));
		}
		EXPECT_EQ(p.err, c.err);
		EXPECT_EQ(utf8(p.message), c.message);
		EXPECT_EQ(p.line, c.line);
	}
}

TEST_F(VariantParserTest, NestingIsBoundedOnBothSides) {
	// As deep as the limit reads; one level more is refused, and so is a
	// depth that would exhaust the stack, without a crash.
	for (int depth : { (int)VariantParser::MAX_NESTING, (int)VariantParser::MAX_NESTING + 1, 100000 }) {
		SCOPED_TRACE(depth);
		String text;
		for (int i = 0; i < depth; i++) {
			text += (i % 2) ? "{1:" : "[";
		}
		text += "0";
		for (int i = depth - 1; i >= 0; i--) {
			text += (i % 2) ? "}" : "]";
		}
		Parsed p = parse_string(text);
		if (depth <= VariantParser::MAX_NESTING) {
			EXPECT_EQ(p.err, OK) << utf8(p.message);
		} else {
			EXPECT_EQ(p.err, ERR_PARSE_ERROR);
			EXPECT_EQ(utf8(p.message), "Too many nested arrays, dictionaries and objects (more than 256)");
		}
	}

	// Object forms count as levels too.
	String objects;
	for (int i = 0; i < 1000; i++) {
		objects += "Object(NotationThing,\"payload\":";
	}
	int alive = NotationThing::alive();
	Parsed p = parse_string(objects);
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(NotationThing::alive(), alive);
}

TEST_F(VariantParserTest, WriterCutsContainersThatHoldThemselves) {
	Array self;
	self.push_back(1);
	self.push_back(self);
	Dictionary dself;
	dself["me"] = dself;
	dself["arr"] = self;

	for (const Variant &v : { Variant(self), Variant(dself) }) {
		String text;
		Error err;
		{
			ReportCapture capture;
			err = VariantWriter::write_to_string(v, text);
			EXPECT_EQ(capture.reports.size(), 1u);
		}
		EXPECT_EQ(err, ERR_INVALID_DATA);
		// What was written still reads, with null where it was cut.
		Parsed p = parse_string(text);
		EXPECT_EQ(p.err, OK) << utf8(p.message);
	}
	// Break the cycles so that the containers can be freed.
	self.clear();
	dself.clear();

	// Through an object's property, too.
	Ref<NotationThing> thing;
	thing.instance();
	Array holder;
	holder.push_back(thing);
	thing->set_payload(holder);
	String text;
	{
		ReportCapture capture;
		EXPECT_EQ(VariantWriter::write_to_string(thing, text), ERR_INVALID_DATA);
	}
	thing->set_payload(Variant());
}

TEST_F(VariantParserTest, ObjectFormsMakeObjectsAndFailedOnesLeaveNothing) {
	Parsed p = parse_string("Object(NotationThing,\"number\":5,\"payload\":[ 1 ],)");
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	Ref<NotationThing> thing = p.value;
	ASSERT_TRUE(thing.is_valid());
	EXPECT_EQ(thing->get_number(), 5);
	EXPECT_TRUE(SameVariant(thing->get_payload(), array_of({ 1 })));
	EXPECT_EQ(thing->reference_get_count(), 2); // The value and this handle.

	p = parse_string("Object(NotationPlain,)");
	ASSERT_EQ(p.err, OK);
	Object *plain = p.value;
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->get_class(), "NotationPlain");
	memdelete(plain);

	// A form that fails after creating its object frees it again.
	const int objects = ObjectDB::get_object_count();
	const int alive = NotationThing::alive();
	for (const char *text : { "Object(NotationPlain,\"number\":1,\"x\":+)", "Object(NotationPlain,\"number\" 1)", "Object(NotationThing,\"number\":1", "Object(NotationThing,\"payload\":Object(NotationPlain,\"number\":[)" }) {
		SCOPED_TRACE(text);
		p = parse_string(text);
		EXPECT_NE(p.err, OK);
	}
	EXPECT_EQ(ObjectDB::get_object_count(), objects);
	EXPECT_EQ(NotationThing::alive(), alive);
}

TEST_F(VariantParserTest, InputEventForms) {
	Parsed p = parse_string("InputEvent(KEY, Escape, cas)");
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	Ref<InputEventKey> key = p.value;
	ASSERT_TRUE(key.is_valid());
	EXPECT_EQ(key->get_scancode(), (uint32_t)KEY_ESCAPE);
	EXPECT_TRUE(key->get_control());
	EXPECT_TRUE(key->get_alt());
	EXPECT_TRUE(key->get_shift());
	EXPECT_FALSE(key->get_metakey());

	p = parse_string("InputEvent(KEY, kp 0)");
	EXPECT_EQ(p.err, ERR_PARSE_ERROR); // "kp" and "0" are two tokens.
	p = parse_string("InputEvent(KEY, 65)");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(Ref<InputEventKey>(p.value)->get_scancode(), 65u);

	p = parse_string("InputEvent(MBUTTON, 2)");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(Ref<InputEventMouseButton>(p.value)->get_button_index(), 2);

	p = parse_string("InputEvent(JBUTTON, 3)");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(Ref<InputEventJoypadButton>(p.value)->get_button_index(), 3);

	p = parse_string("InputEvent(JAXIS, 1, -0.5)");
	ASSERT_EQ(p.err, OK);
	Ref<InputEventJoypadMotion> motion = p.value;
	EXPECT_EQ(motion->get_axis(), 1);
	EXPECT_EQ(motion->get_axis_value(), -0.5f);

	p = parse_string("InputEvent(NONE)");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)p.value, nullptr);
}

TEST_F(VariantParserTest, KeyNamesIgnoreCase) {
	EXPECT_EQ(find_keycode("Escape"), KEY_ESCAPE);
	EXPECT_EQ(find_keycode("kp 9"), KEY_KP_9);
	EXPECT_EQ(find_keycode("a"), KEY_A);
	EXPECT_EQ(find_keycode("YDIAERESIS"), KEY_YDIAERESIS);
	EXPECT_EQ(find_keycode("Unknown"), KEY_UNKNOWN);
	EXPECT_EQ(find_keycode("OpenURL"), 0);
	EXPECT_EQ(find_keycode(""), 0);
}

TEST_F(VariantParserTest, ResourceReferencesGoThroughTheCallbacksOrTheLoader) {
	struct Callbacks {
		static Error sub(void *p_ud, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
			VariantParser::Token token;
			VariantParser::get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != VariantParser::TOKEN_NUMBER) {
				r_err_str = "Expected number";
				return ERR_PARSE_ERROR;
			}
			if ((int)token.value == 0) {
				r_res = Ref<Resource>();
			} else {
				r_res = *static_cast<Ref<Resource> *>(p_ud);
			}
			VariantParser::get_token(p_stream, token, r_line, r_err_str);
			return token.kind == VariantParser::TOKEN_PAREN_CLOSE ? OK : ERR_PARSE_ERROR;
		}
	};

	Ref<Resource> known;
	known.instance();
	VariantParser::ResourceParser rp;
	rp.user_data = &known;
	rp.sub_resource_func = Callbacks::sub;

	Parsed p = parse_string("SubResource( 1 )", &rp);
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	EXPECT_EQ((Object *)p.value, known.ptr());

	// A null reference gives a null object.
	p = parse_string("SubResource( 0 )", &rp);
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)p.value, nullptr);

	p = parse_string("SubResource( \"x\" )", &rp);
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(utf8(p.message), "Expected number");

	// Without a callback for the identifier, the argument is a path.
	Ref<NotationLoader> loader;
	loader.instance();
	ResourceLoader::add_resource_format_loader(loader);
	p = parse_string("ExtResource( \"res://thing.tres\" )", &rp);
	ResourceLoader::remove_resource_format_loader(loader);
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	Ref<Resource> loaded = p.value;
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(utf8(loaded->get_path()), "res://thing.tres");
	// And its text is the same reference again.
	EXPECT_EQ(utf8(write(loaded)), "Resource( \"res://thing.tres\")");
}

/*************************************************************************/
/*  Round trip                                                           */
/*************************************************************************/

TEST_F(VariantParserTest, WrittenValuesReadBack) {
	Dictionary inner;
	inner[Variant()] = NodePath("/root/a:b\tc");
	inner[String("key \"quoted\"")] = pool_of<String>({ "tab\there", "nl\nthere", "q'?\\" });
	inner[Vector3(1, 2, 3)] = Color(0.25, 0.5, 0.75, 1);

	Array nested = array_of({ array_of({ array_of({ inner }) }), Dictionary() });

	const Variant cases[] = {
		Variant(),
		true,
		(int64_t)-9223372036854775807LL - 1,
		0.5,
		-1e-05,
		String(L"unicode \u00e9\u4e2d and \\ and \" and\nlines"),
		Vector2(1.5, -2),
		Rect2(0, 0.25, 16, 9),
		Transform2D(0.5, 1, -1, 0.5, 100, -200),
		Plane(0, 0, 1, 2.5),
		Quat(0.5, 0.5, 0.5, 0.5),
		::AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)),
		Basis(1, 0, 0, 0, 0, -1, 0, 1, 0),
		Transform(Basis(0, 1, 0, -1, 0, 0, 0, 0, 1), Vector3(1, 2, 3)),
		Color(1, 0.5, 0, 0.25),
		NodePath("../sibling:position:x"),
		nested,
		inner,
		pool_of<uint8_t>({ 0, 128, 255 }),
		pool_of<int>({ -2147483647 - 1, 0, 2147483647 }),
		pool_of<real_t>({ -0.5, 1e-05, 1e+20 }),
		pool_of<Vector2>({ Vector2(0.125, 8) }),
		pool_of<Vector3>({ Vector3(1, 2, 3), Vector3(4, 5, 6) }),
		pool_of<Color>({ Color(0, 0, 0, 0) }),
		std::numeric_limits<double>::infinity(),
		Vector2(-std::numeric_limits<float>::infinity(), 1),
	};
	for (const Variant &v : cases) {
		SCOPED_TRACE(variant_text(v));
		String text = write(v);
		Parsed p = parse_string(text);
		ASSERT_EQ(p.err, OK) << utf8(p.message) << " in " << utf8(text);
		EXPECT_TRUE(same_content(p.value, v)) << utf8(text);
		// The text of what was read is the same text again.
		EXPECT_EQ(utf8(write(p.value)), utf8(text));
	}

	// The values that have no text of their own: an RID writes nothing, so
	// an array that ends with one reads back without it; not-a-number reads
	// back as zero.
	Array odd = array_of({ std::numeric_limits<double>::quiet_NaN(), 1, RID() });
	Parsed p = parse_string(write(odd));
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	EXPECT_TRUE(SameVariant(p.value, array_of({ 0.0, 1 })));
	p = parse_string(write(array_of({ RID() })));
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	EXPECT_TRUE(SameVariant(p.value, Array()));

	// Objects come back as new instances with the same stored properties.
	Ref<NotationThing> thing;
	thing.instance();
	thing->set_number(-3);
	thing->set_payload(inner);
	p = parse_string(write(array_of({ thing })));
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	Ref<NotationThing> copy = Array(p.value)[0];
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy.ptr(), thing.ptr());
	EXPECT_EQ(copy->get_number(), -3);
	EXPECT_TRUE(same_content(copy->get_payload(), inner));
}

/*************************************************************************/
/*  File streams                                                         */
/*************************************************************************/

TEST_F(VariantParserTest, FileStreamsDecodeUtf8AndReportTheirEnd) {
	Parsed p = parse_file("\"h\xc3\xa9llo \\u4e2d\"");
	ASSERT_EQ(p.err, OK) << utf8(p.message);
	EXPECT_TRUE(SameVariant(p.value, String(L"h\u00e9llo \u4e2d")));

	// Malformed UTF-8 is kept one character per byte.
	{
		ReportCapture capture;
		p = parse_file("\"\xff\"");
		EXPECT_EQ(capture.printed, "Unicode error: invalid skip\n");
	}
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(String(p.value).length(), 1);

	p = parse_file("[1, 2");
	EXPECT_EQ(p.err, ERR_FILE_CORRUPT);
	EXPECT_EQ(utf8(p.message), "Unexpected End of File while parsing array");
	p = parse_file("{1: 2");
	EXPECT_EQ(p.err, ERR_FILE_CORRUPT);
	EXPECT_EQ(utf8(p.message), "Unexpected End of File while parsing dictionary");
	p = parse_file("Object(NotationPlain,\"number\":1");
	EXPECT_EQ(p.err, ERR_FILE_CORRUPT);
	EXPECT_EQ(utf8(p.message), "Unexpected End of File while parsing Object()");

	// A colour literal at the very end of a file is the end of the text.
	EXPECT_EQ(parse_file("#ff0000").err, ERR_FILE_EOF);
	p = parse_file("#ff0000 ");
	ASSERT_EQ(p.err, OK);
	EXPECT_TRUE(SameVariant(p.value, Color(1, 0, 0)));

	EXPECT_EQ(parse_file("").err, ERR_FILE_EOF);
	EXPECT_EQ(parse_file("; comment").err, ERR_FILE_EOF);
}

// A file is read a block at a time: values that cross blocks read as from a
// string, the stream knows where it stands in the file though the file is
// ahead of it, and a new file starts from its own position.
TEST_F(VariantParserTest, FileStreamsReadAcrossBlocksAndKnowTheirPosition) {
	std::string text = "[big]\nbytes = PoolByteArray( ";
	for (int i = 0; i < 5000; i++) {
		text += std::to_string(i % 256) + (i < 4999 ? ", " : " )\n");
	}
	text += "name = \"" + std::string(9000, 'n') + "\"\n";
	const std::string last = "[last]\n";
	text += last;
	TempDir dir;
	std::string path = dir.write("blocks.txt", text);
	FileAccess *f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	VariantParser::StreamFile sf;
	sf.set_file(f);
	VariantParser::StreamString ss;
	ss.text = String::utf8(text.c_str());

	struct Step {
		const char *key;
		const char *tag;
	};
	const Step steps[] = { { "", "big" }, { "bytes", "" }, { "name", "" }, { "", "last" } };
	int file_line = 1;
	int string_line = 1;
	for (const Step &step : steps) {
		SCOPED_TRACE(step.key);
		VariantParser::Tag file_tag, string_tag;
		String file_key, string_key, err;
		Variant file_value, string_value;
		ASSERT_EQ(VariantParser::parse_tag_assign_eof(&sf, file_line, err, file_tag, file_key, file_value, nullptr, true), OK) << utf8(err);
		ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, string_line, err, string_tag, string_key, string_value, nullptr, true), OK) << utf8(err);
		EXPECT_EQ(utf8(file_key), step.key);
		EXPECT_EQ(utf8(file_tag.name), step.tag);
		EXPECT_TRUE(same_content(file_value, string_value));
		EXPECT_EQ(file_line, string_line);
		// Both have read up to the same character.
		EXPECT_EQ(sf.get_position(), (uint64_t)(ss.position - (ss.pushed_back ? 1 : 0)));
	}
	// The file itself stands at its end, ahead of the stream.
	EXPECT_EQ(f->get_position(), (uint64_t)text.size());
	EXPECT_LT(sf.get_position(), f->get_position());

	// Another file, opened part-way: the stream starts where that file stands.
	FileAccess *g = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
	ASSERT_NE(g, nullptr);
	g->seek(text.size() - last.size());
	sf.set_file(g);
	EXPECT_EQ(sf.get_position(), (uint64_t)(text.size() - last.size()));
	VariantParser::Tag tag;
	String err;
	int line = 1;
	ASSERT_EQ(VariantParser::parse_tag(&sf, line, err, tag), OK) << utf8(err);
	EXPECT_EQ(utf8(tag.name), "last");
	memdelete(g);
	memdelete(f);
}

TEST_F(VariantParserTest, AStreamWithoutAFileIsEmpty) {
	VariantParser::StreamFile sf;
	Variant v;
	String err;
	int line = 1;
	EXPECT_REPORT(EXPECT_EQ(VariantParser::parse(&sf, v, err, line), ERR_FILE_EOF), "Parameter ' file ' is null.");
}

/*************************************************************************/
/*  Tags and sectioned files                                             */
/*************************************************************************/

TEST_F(VariantParserTest, FullTags) {
	VariantParser::StreamString ss;
	ss.text = "[node name=\"a\" parent=\".\" index=3 index=4]\n[a.b:c x = 1]";
	VariantParser::Tag tag;
	String err;
	int line = 1;
	ASSERT_EQ(VariantParser::parse_tag(&ss, line, err, tag), OK) << utf8(err);
	EXPECT_EQ(utf8(tag.name), "node");
	EXPECT_EQ(tag.fields.size(), 3);
	EXPECT_TRUE(SameVariant(tag.fields["index"], 4));
	EXPECT_TRUE(SameVariant(tag.fields["parent"], String(".")));

	ASSERT_EQ(VariantParser::parse_tag(&ss, line, err, tag), OK) << utf8(err);
	EXPECT_EQ(utf8(tag.name), "a.b:c");
	EXPECT_EQ(tag.fields.size(), 1);
	EXPECT_EQ(line, 2);

	EXPECT_EQ(VariantParser::parse_tag(&ss, line, err, tag), ERR_FILE_EOF);

	const struct {
		const char *text;
		const char *message;
	} bad[] = {
		{ "node]", "Expected '['" },
		{ "[5]", "Expected identifier (tag name)" },
		{ "[a x=1 .b]", "Expected Identifier" },
		{ "[a. 5]", "Expected Identifier" },
		// A missing "=" leaves the error text as it was.
		{ "[a x 1]", "previous" },
	};
	for (const auto &b : bad) {
		SCOPED_TRACE(b.text);
		ss.text = b.text;
		ss.position = 0;
		ss.pushed_back = 0;
		err = "previous";
		EXPECT_EQ(VariantParser::parse_tag(&ss, line, err, tag), ERR_PARSE_ERROR);
		EXPECT_EQ(utf8(err), b.message);
	}
}

TEST_F(VariantParserTest, SectionedFilesReadTagsAndAssignments) {
	VariantParser::StreamString ss;
	ss.text = "; settings\n[  my section  ]\n\nkey with blanks = 5\n\"quoted key\" = { \"a\": 1 }\npath[0]=\"x\" ; trailing\nmulti = [ 1,\n 2 ]\n[other]\nlast";
	VariantParser::Tag tag;
	String err;
	String key;
	Variant value;
	int line = 1;

	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), OK) << utf8(err);
	EXPECT_EQ(utf8(key), "");
	EXPECT_EQ(utf8(tag.name), "my section");
	EXPECT_EQ(line, 2);

	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), OK) << utf8(err);
	EXPECT_EQ(utf8(key), "keywithblanks");
	EXPECT_TRUE(SameVariant(value, 5));
	EXPECT_EQ(line, 4);

	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), OK) << utf8(err);
	EXPECT_EQ(utf8(key), "quoted key");
	EXPECT_EQ(Dictionary(value).size(), 1);

	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), OK) << utf8(err);
	EXPECT_EQ(utf8(key), "path[0]");

	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), OK) << utf8(err);
	EXPECT_EQ(utf8(key), "multi");
	EXPECT_TRUE(SameVariant(value, array_of({ 1, 2 })));
	EXPECT_EQ(line, 8);

	ASSERT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), OK) << utf8(err);
	EXPECT_EQ(utf8(tag.name), "other");

	// A last key without "=" is the end of the file.
	EXPECT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), ERR_FILE_EOF);
	EXPECT_EQ(line, 10);

	// An unterminated simple tag.
	ss.text = "[open";
	ss.position = 0;
	EXPECT_EQ(VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value, nullptr, true), ERR_PARSE_ERROR);
	EXPECT_EQ(utf8(err), "Unexpected EOF while parsing simple tag");
}

TEST_F(VariantParserTest, EveryLineFeedCountsOnce) {
	// Line feeds that end a comment, that end a number (put back, then
	// taken), inside a string, and plain ones.
	VariantParser::StreamString ss;
	ss.text = "a = 1\n; c\nb = \"x\ny\"\n\nc = [ 1\n]\n";
	VariantParser::Tag tag;
	String err;
	String key;
	Variant value;
	int line = 1;
	while (VariantParser::parse_tag_assign_eof(&ss, line, err, tag, key, value) == OK) {
	}
	EXPECT_EQ(line, 8);
}

/*************************************************************************/
/*  Long string literals                                                 */
/*************************************************************************/

// A literal is read once, into its final characters: its peak memory stays
// near the four bytes a character the result takes (growth included), where
// a copy of the bytes and a second decoding would add five more.
TEST_F(VariantParserTest, ALongLiteralIsReadInOnePass) {
	const int length = 12 * 1024 * 1024;
	std::string text = "\"" + std::string(length - 2, 'a') + "\xC3\xA9\"";
	TempDir dir;
	std::string path = dir.write("long.txt", text);
	FileAccess *f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	VariantParser::StreamFile sf;
	sf.file = f;

	const uint64_t threshold = Memory::get_mem_usage() + 6 * (uint64_t)length;
	if (Memory::get_mem_max_usage() >= threshold) {
		memdelete(f);
		GTEST_SKIP() << "an earlier peak hides this one";
	}
	Variant value;
	String message;
	int line = 1;
	EXPECT_EQ(VariantParser::parse(&sf, value, message, line), OK);
	memdelete(f);
	EXPECT_LT(Memory::get_mem_max_usage(), threshold);
	String s = value;
	ASSERT_EQ(s.length(), length - 1);
	EXPECT_EQ(s[length - 2], 0xE9);
}

TEST_F(VariantParserTest, ALiteralPastTheLimitIsRefused) {
	const std::string limit = std::to_string((int)VariantParser::MAX_STRING_LENGTH);
	struct Case {
		int length;
		Error err;
	};
	const Case cases[] = {
		{ VariantParser::MAX_STRING_LENGTH, OK },
		{ VariantParser::MAX_STRING_LENGTH + 1, ERR_PARSE_ERROR },
	};
	for (const Case &c : cases) {
		Parsed p = parse_file("[\"" + std::string(c.length, 'x') + "\"]");
		EXPECT_EQ(p.err, c.err);
		if (c.err == OK) {
			EXPECT_EQ(String(Array(p.value)[0]).length(), c.length);
		} else {
			EXPECT_EQ(utf8(p.message), "String literal longer than " + limit + " characters");
			EXPECT_EQ(p.line, 1);
		}
	}
}

/*************************************************************************/
/*  Plain objects                                                        */
/*************************************************************************/

// A read that fails frees the plain objects it made; one that succeeds hands
// them to the caller through its stream.
TEST_F(VariantParserTest, AFailedReadFreesThePlainObjectsItMade) {
	const char *failing[] = {
		"[ Object(NotationPlain,\"number\":1), Object(NotationPlain,\"number\":2), ",
		"{ Object(NotationPlain,\"number\":1): 2, 3 }",
		"Object(NotationPlain,\"number\":Object(NotationPlain,\"number\":1),",
		"[ [ Object(NotationPlain,\"number\":1) ], Vector2(1) ]",
	};
	for (const char *text : failing) {
		SCOPED_TRACE(text);
		const int before = ObjectDB::get_object_count();
		VariantParser::StreamString ss;
		ss.text = text;
		Variant value;
		String message;
		int line = 1;
		EXPECT_NE(VariantParser::parse(&ss, value, message, line), OK);
		EXPECT_TRUE(ss.take_plain_objects().empty());
		EXPECT_EQ(ObjectDB::get_object_count(), before);
	}

	const int before = ObjectDB::get_object_count();
	VariantParser::StreamString ss;
	ss.text = "[ Object(NotationPlain,\"number\":1), [ Object(NotationPlain,\"number\":2) ] ]";
	Variant value;
	String message;
	int line = 1;
	ASSERT_EQ(VariantParser::parse(&ss, value, message, line), OK);
	Vector<ObjectID> made = ss.take_plain_objects();
	EXPECT_EQ(made.size(), 2);
	EXPECT_EQ(ObjectDB::get_object_count(), before + 2);
	VariantParser::free_plain_objects(made);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

// A zero byte in a file is an error where it stands, not the end of the text.
TEST_F(VariantParserTest, AZeroByteInAFileIsAnError) {
	const std::string zero(1, '\0');
	const std::string cases[] = {
		zero,
		zero + "1",
		"\"a" + zero + "b\"",
		"[ 1, " + zero + "2 ]",
		"12" + zero,
	};
	for (const std::string &text : cases) {
		Parsed p = parse_file(text);
		EXPECT_EQ(p.err, ERR_PARSE_ERROR);
		EXPECT_EQ(utf8(p.message), "Unexpected zero byte: text holds none");
		EXPECT_EQ(p.line, 1);
	}
}
