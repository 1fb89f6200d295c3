/*
 * Calls Color methods by name through call_builtin and checks results, argument conversion, call
 * errors and the registered signatures. Table rows give a colour, its arguments and the expected
 * result, and are compared with NearVariant because most of the channel arithmetic is in floating
 * point. The loop also requires the called colour to stay as it was. Packed integers are expected
 * as int64_t values, so a full 64-bit pattern appears as a negative number.
 */
#include "core/color.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_call_test_util.h"

#include <vector>

// The methods of Color called by name.

namespace {

struct Case {
	const char *method;
	Color self;
	std::vector<Variant> args;
	Variant expected;
};

} // namespace

TEST(VariantCallColor, MethodTable) {
	// The half channel is 127.5 on the 0 to 255 scale and rounds up to 128, the 80 in the packed
	// values below.
	const Color orange(1, 0.5f, 0, 1); // channels 255, 128, 0, 255
	// contrasted adds 0.5 to each colour channel and wraps at 1: 0.25 gives 0.75, 0.5 gives 0 and
	// 0.75 gives 0.25, with alpha kept. lightened by 0.5 goes half the way to white, so 0 becomes
	// 0.5 and 0.5 becomes 0.75. to_html writes alpha first unless told to leave it out. In the
	// last row green is the full value 0.8, and the other channels are 0.8 * (1 - 0.5) = 0.4.
	const Case cases[] = {
		// Packed 32-bit forms are never negative.
		{ "to_argb32", Color(1, 0, 0, 1), {}, (int64_t)4294901760LL },
		{ "to_argb32", orange, {}, (int64_t)0xFFFF8000LL },
		{ "to_abgr32", orange, {}, (int64_t)0xFF0080FFLL },
		{ "to_rgba32", orange, {}, (int64_t)0xFF8000FFLL },
		{ "to_rgba32", Color(0, 0, 0, 0), {}, 0 },
		// The 64-bit forms keep their bits.
		{ "to_argb64", Color(1, 1, 1, 1), {}, -1 },
		{ "to_rgba64", Color(1, 1, 1, 1), {}, -1 },
		{ "to_rgba64", Color(1, 0, 0, 0), {}, (int64_t)0xFFFF000000000000ULL },
		{ "to_abgr64", Color(0, 0, 1, 0), {}, (int64_t)0x0000FFFF00000000LL },
		{ "to_argb64", Color(0, 0, 0, 0.5f), {}, (int64_t)0x8000000000000000ULL },
		{ "inverted", Color(0.25f, 0.5f, 0.75f, 0.5f), {}, Color(0.75f, 0.5f, 0.25f, 0.5f) },
		{ "contrasted", Color(0.25f, 0.5f, 0.75f, 0.5f), {}, Color(0.75f, 0, 0.25f, 0.5f) },
		{ "linear_interpolate", Color(0, 0, 0, 0), { Color(1, 1, 1, 1), 0.25 }, Color(0.25f, 0.25f, 0.25f, 0.25f) },
		{ "blend", Color(0.2f, 0.3f, 0.4f, 0.5f), { Color(0, 1, 0, 1) }, Color(0, 1, 0, 1) },
		{ "blend", Color(1, 0, 0, 1), { Color(0, 0, 1, 0.5f) }, Color(0.5f, 0, 0.5f, 1) },
		{ "blend", Color(1, 1, 1, 0), { Color(1, 1, 1, 0) }, Color(0, 0, 0, 0) },
		{ "lightened", Color(0, 0.5f, 1, 0.3f), { 0.5 }, Color(0.5f, 0.75f, 1, 0.3f) },
		{ "lightened", Color(0.2f, 0.4f, 0.6f, 0.3f), { 1 }, Color(1, 1, 1, 0.3f) },
		{ "darkened", Color(0.2f, 0.4f, 0.6f, 0.3f), { 1 }, Color(0, 0, 0, 0.3f) },
		{ "darkened", Color(0.2f, 0.4f, 0.6f, 0.3f), { 0.5 }, Color(0.1f, 0.2f, 0.3f, 0.3f) },
		{ "to_html", Color(0.5f, 0.5f, 0.5f), { false }, "808080" },
		{ "to_html", Color(1, 0, 0, 0.5f), {}, "80ff0000" },
		{ "to_html", Color(2, -1, 0), { false }, "ff0000" }, // each channel held to 0 to 255
		// The called colour plays no part.
		{ "from_hsv", Color(0.1f, 0.2f, 0.3f, 0.4f), { 0, 1, 1 }, Color(1, 0, 0, 1) },
		{ "from_hsv", Color(), { 1, 1, 1 }, Color(1, 0, 0, 1) }, // the hue wraps
		{ "from_hsv", Color(), { 0.5, 1, 1, 0.25 }, Color(0, 1, 1, 0.25f) },
		{ "from_hsv", Color(), { 1.0 / 3, 0.5, 0.8 }, Color(0.4f, 0.8f, 0.4f, 1) },
	};
	for (const Case &c : cases) {
		// The Variant is made from the row's colour, so c.self remains as the reference for the
		// check that nothing changed.
		Variant self = c.self;
		BuiltinCall out = call_builtin(self, c.method, c.args);
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK) << c.method;
		EXPECT_TRUE(NearVariant(out.result, c.expected)) << c.method << " on " << variant_text(c.self);
		EXPECT_TRUE(SameVariant(self, c.self)) << c.method << " changed its colour";
	}
}

// The deprecated gray warns on its first call in the process (which may have
// come before this test) and never again, and still gives the mean.
TEST(VariantCallColor, GrayWarnsOnce) {
	Variant c = Color(0.25f, 0.5f, 0.75f);
	{
		// This capture ends with the inner block, before EXPECT_NO_REPORT watches the second call.
		tandu_test::ReportCapture capture;
		Variant first = call_builtin(c, "gray").result;
		EXPECT_TRUE(NearVariant(first, 0.5));
		// Zero messages is also right, because an earlier call in the process may have used up the
		// single warning.
		EXPECT_LE(capture.messages().size(), 1u);
		for (const std::string &message : capture.messages()) {
			EXPECT_EQ(message, "This method has been deprecated and will be removed in the future");
		}
	}
	Variant second;
	EXPECT_NO_REPORT(second = call_builtin(c, "gray").result);
	ASSERT_EQ(second.get_type(), Variant::REAL);
	// Compared exactly: the mean is worked out in float and only then widened to double, and 1.5 /
	// 3 is exactly 0.5.
	EXPECT_EQ(second.operator double(), (double)((0.25f + 0.5f + 0.75f) / 3.0f));
}

TEST(VariantCallColor, ArgumentsOfOtherTypes) {
	// A weight of 1 makes linear_interpolate return its target, which exposes the colour that the
	// argument was converted to. In the to_html call 0 counts as false, so alpha is left out, and
	// 0.2, 0.4 and 0.6 become 51, 102 and 153, or 33, 66 and 99 in hex.
	Variant c = Color(0.2f, 0.4f, 0.6f, 1);
	// An unrelated value reads as opaque black, a String as colour text.
	EXPECT_TRUE(NearVariant(call_builtin(c, "linear_interpolate", { Vector2(1, 1), 1 }).result, Color(0, 0, 0, 1)));
	EXPECT_TRUE(NearVariant(call_builtin(c, "linear_interpolate", { "#ff0000", 1 }).result, Color(1, 0, 0, 1)));
	// A String reads as its number, an Array as 0.
	EXPECT_TRUE(NearVariant(call_builtin(c, "darkened", { "0.5" }).result, Color(0.1f, 0.2f, 0.3f, 1)));
	EXPECT_TRUE(NearVariant(call_builtin(c, "lightened", { Array() }).result, Color(0.2f, 0.4f, 0.6f, 1)));
	// Any value is true or false.
	EXPECT_TRUE(SameVariant(call_builtin(c, "to_html", { 0 }).result, "336699"));

	BuiltinCall out = call_builtin(c, "from_hsv", { 0, 1 });
	EXPECT_EQ(out.error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	// With too few arguments this field holds the least number required: from_hsv takes four and
	// has one default, so 3.
	EXPECT_EQ(out.error.argument, 3);
	out = call_builtin(c, "blend");
	EXPECT_EQ(out.error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(out.error.argument, 1);
}

TEST(VariantCallColor, RegisteredRows) {
	const Variant::Type R = Variant::REAL, C = Variant::COLOR, I = Variant::INT;
	// Defaults belong to the last parameters, so the single 1.0 of from_hsv is its alpha and the
	// single true of to_html is its only argument.
	const std::vector<BuiltinSignature> color_rows = {
		{ "to_argb32", {}, {}, I, true },
		{ "to_abgr32", {}, {}, I, true },
		{ "to_rgba32", {}, {}, I, true },
		{ "to_argb64", {}, {}, I, true },
		{ "to_abgr64", {}, {}, I, true },
		{ "to_rgba64", {}, {}, I, true },
		{ "gray", {}, {}, R, true },
		{ "inverted", {}, {}, C, true },
		{ "contrasted", {}, {}, C, true },
		{ "linear_interpolate", { C, R }, {}, C, true },
		{ "blend", { C }, {}, C, true },
		{ "lightened", { R }, {}, C, true },
		{ "darkened", { R }, {}, C, true },
		{ "to_html", { Variant::BOOL }, { true }, Variant::STRING, true },
		{ "from_hsv", { R, R, R, R }, { 1.0 }, C, true },
	};
	expect_builtin_signatures(Variant::COLOR, Color(), color_rows);
}
