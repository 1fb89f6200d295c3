/*
 * Checks the Base64, variant and JSON singletons against fixed texts, mostly by a round trip or an
 * exact string. Raw bytes pass through two small helpers, so that a PoolVector can be built from
 * and compared with a std::string. Refusals show in two ways: some calls just hand back an empty
 * or nil value, others also leave a report, which the report macros compare word for word.
 */
#include "core/base64.h"
#include "core/bind/json_bind.h"
#include "core/bind/marshalls_bind.h"

#include "core/dictionary.h"
#include "support/file_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

// Copies byte for byte and adds no terminator, so "" gives an empty array and "foo" gives exactly
// three bytes.
PoolVector<uint8_t> bytes_of_text(const std::string &p_text) {
	PoolVector<uint8_t> out;
	for (char c : p_text) {
		out.push_back((uint8_t)c);
	}
	return out;
}

std::string text_of_bytes(const PoolVector<uint8_t> &p_bytes) {
	std::string out;
	for (int i = 0; i < p_bytes.size(); i++) {
		out.push_back((char)p_bytes[i]);
	}
	return out;
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
	// RFC 4648, section 10.
	const std::pair<const char *, const char *> vectors[] = {
		{ "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
	};
	_Marshalls *m = _Marshalls::get_singleton();
	ASSERT_NE(m, nullptr);
	for (const auto &v : vectors) {
		// Two bytes such as "fo" fill three characters and one pad; three bytes such as "foo" need
		// no pad.
		EXPECT_EQ(u8(m->raw_to_base64(bytes_of_text(v.first))), v.second);
		EXPECT_EQ(text_of_bytes(m->base64_to_raw(v.second)), v.first);
	}
	// Nothing is skipped, and a refused text gives an empty result.
	for (const char *bad : { "Zm9", "Zm 9v", "Zm9v\n", "Z=9v", "Zm9v====", "Zm*v" }) {
		// The refused texts cover a length that is no multiple of four, a space, a line end, a pad
		// inside a group, a group of nothing but pads, and a foreign character.
		EXPECT_EQ(m->base64_to_raw(bad).size(), 0) << bad;
		EXPECT_EQ(u8(m->base64_to_utf8(bad)), "") << bad;
	}
	uint8_t out[8];
	// Called directly, the decoder answers -1, which a caller can tell from zero decoded bytes.
	// The singleton's empty array does not make that difference.
	EXPECT_EQ(base64_decode(out, "Zg=a", 4), -1);
}

// Bytes whose Base64 text is longer than a String holds are refused with a
// report before any buffer is made (past about 1.6 GB the buffer's size
// wrapped in an int and the encoder wrote through an empty one). The bytes
// are never read, so the array's pages stay untouched.
TEST(Base64, TextLongerThanAStringHoldsIsRefused) {
	_Marshalls *m = _Marshalls::get_singleton();
	ASSERT_NE(m, nullptr);
	// 536,870,912 characters: one more, with the terminator, than 2 GiB holds.
	const int bytes = 402653184;
	PoolVector<uint8_t> big;
	// The count divides by three, so there is no padding: 402653184 / 3 * 4 = 536870912
	// characters.
	ASSERT_EQ(big.resize_for_overwrite(bytes), OK);
	String text;
	EXPECT_REPORT(text = m->raw_to_base64(big), "Can't encode 402653184 bytes as Base64: their 536870912 characters are more than a text holds.");
	EXPECT_TRUE(text.empty());
}

TEST(Marshalls, TextAndValuesGoThroughBase64) {
	_Marshalls *m = _Marshalls::get_singleton();
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(u8(m->utf8_to_base64(String::utf8("\xC3\xA9"))), "w6k=");
	EXPECT_EQ(u8(m->base64_to_utf8("w6k=")), "\xC3\xA9");
	// A zero byte ends the text: a, zero, b.
	EXPECT_EQ(u8(m->base64_to_utf8("YQBi")), "a");

	String encoded = m->variant_to_base64(1);
	// Twelve characters are three groups of four, so the int was packed into seven to nine bytes.
	EXPECT_EQ(encoded.length(), 12);
	EXPECT_EQ(int64_t(m->base64_to_variant(encoded)), 1);

	// Starts as an int, so that nil afterwards can only come from the call. "abc" decodes to no
	// bytes, which trips the length check first and then the caller's check of its error.
	Variant result = 5;
	EXPECT_REPORTS(result = m->base64_to_variant("abc"), "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA", "Condition ' err != OK ' is true. returned: Variant()");
	EXPECT_EQ(result.get_type(), Variant::NIL);
}

TEST(Marshalls, AnEncodedObjectNeedsObjectsAllowed) {
	_Marshalls *m = _Marshalls::get_singleton();
	ASSERT_NE(m, nullptr);
	Ref<Reference> object;
	object.instance();
	String full = m->variant_to_base64(object, true);
	ASSERT_FALSE(full.empty());
	ReportCapture capture;
	EXPECT_EQ(m->base64_to_variant(full, false).get_type(), Variant::NIL);
	Variant decoded = m->base64_to_variant(full, true);
	EXPECT_EQ(decoded.get_type(), Variant::OBJECT);
}

TEST(JSONBind, ParseResultsCarryErrorMessageAndLine) {
	_JSON *json = _JSON::get_singleton();
	ASSERT_NE(json, nullptr);

	struct Case {
		const char *text;
		Error error;
		const char *message;
		int line;
	};
	const Case cases[] = {
		{ "1", OK, "", 0 },
		{ "{\"a\": 1,}", OK, "", 0 },
		{ "[1, 2,]", OK, "", 0 },
		{ "[1] trailing", OK, "", 0 },
		{ "{\"a\":}", ERR_PARSE_ERROR, "Expected value, got '}'.", 0 },
		{ "\n\n{\"a\":}", ERR_PARSE_ERROR, "Expected value, got '}'.", 2 },
		{ "", ERR_PARSE_ERROR, "", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Ref<JSONParseResult> r = json->parse(c.text);
		ASSERT_TRUE(r.is_valid());
		EXPECT_EQ(r->get_error(), c.error);
		// Empty text fails with an empty message, so a caller must test the error code and not the
		// message.
		EXPECT_EQ(u8(r->get_error_string()), c.message);
		EXPECT_EQ(r->get_error_line(), c.line);
	}
	// Every number is a float.
	EXPECT_EQ(json->parse("1")->get_result().get_type(), Variant::REAL);
	EXPECT_EQ(json->parse("")->get_result().get_type(), Variant::NIL);

	Ref<JSONParseResult> fresh;
	fresh.instance();
	EXPECT_EQ(fresh->get("error").operator int64_t(), 0);
	EXPECT_EQ(fresh->get("result").get_type(), Variant::NIL);
}

TEST(JSONBind, PrintsIndentedSortedAndEmptyContainers) {
	_JSON *json = _JSON::get_singleton();
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	// Keys print in the order they were inserted unless the third argument asks for sorting.
	EXPECT_EQ(u8(json->print(d)), "{\"b\":1,\"a\":2}");
	EXPECT_EQ(u8(json->print(d, "", true)), "{\"a\":2,\"b\":1}");
	Dictionary one;
	one["k"] = "v";
	EXPECT_EQ(u8(json->print(one, "\t")), "{\n\t\"k\": \"v\"\n}");
	// With an indent, an empty container still gets both of its line breaks; without one it closes
	// at once.
	EXPECT_EQ(u8(json->print(Dictionary(), "\t")), "{\n\n}");
	EXPECT_EQ(u8(json->print(Array(), "\t")), "[\n\n]");
	EXPECT_EQ(u8(json->print(Dictionary())), "{}");
	EXPECT_EQ(u8(json->print(5)), "5");
	EXPECT_EQ(u8(json->print(0.5)), "0.5");
	EXPECT_EQ(u8(json->print(Variant())), "null");
	EXPECT_EQ(u8(json->print("a\nb")), "\"a\\nb\"");
}

} // namespace
