/*
 * Exercises Color value by value: packing and unpacking, HSV, arithmetic, ordering, mixing, HTML
 * text and lookup by name. Exact comparison is used where the expected floats must match bit for
 * bit, and expect_color_near where rounding may differ. Refused input is checked through
 * ReportCapture, which has to exist before the call whose report it collects. The named colours
 * are also compared with the X11 colour database when it is installed, and looked up from several
 * threads in fresh processes, because the first lookup fills the table.
 */
#include "core/color.h"

#include "core/ustring.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Compares channel by channel, so a failure names the channel that is off. The default tolerance
// leaves room for a few float roundings near 1, where neighbouring floats lie about 1e-7 apart;
// sums that pass through a hue ask for 1e-5 instead. A channel that is not a number fails, since
// no difference from it is within the tolerance.
void expect_color_near(const Color &p_actual, const Color &p_expected, float p_tolerance = 1e-6) {
	EXPECT_NEAR(p_actual.r, p_expected.r, p_tolerance);
	EXPECT_NEAR(p_actual.g, p_expected.g, p_tolerance);
	EXPECT_NEAR(p_actual.b, p_expected.b, p_tolerance);
	EXPECT_NEAR(p_actual.a, p_expected.a, p_tolerance);
}

} // namespace

TEST(Color, DefaultsAreOpaque) {
	EXPECT_EQ(Color(), Color(0, 0, 0, 1));
	EXPECT_EQ(Color(0.1, 0.2, 0.3).a, 1);
	Color c(0.1, 0.2, 0.3, 0.4);
	EXPECT_EQ(c[0], c.r);
	EXPECT_EQ(c[3], c.a);
	// Indexing gives a reference, so the write reaches the member itself. The double 0.9 is
	// narrowed on the way in, hence the comparison with 0.9f.
	c[2] = 0.9;
	EXPECT_EQ(c.b, 0.9f);
}

TEST(Color, Packing) {
	const Color red(1, 0, 0, 1);
	EXPECT_EQ(red.to_argb32(), 0xffff0000u);
	// The order of the name runs from the highest byte to the lowest. Opaque red reads the same as
	// RGBA and as ABGR, because red and alpha merely swap the two outer bytes.
	EXPECT_EQ(red.to_rgba32(), 0xff0000ffu);
	EXPECT_EQ(red.to_abgr32(), 0xff0000ffu);
	EXPECT_EQ(Color(0, 0, 1, 1).to_abgr64(), 0xffffffff00000000ull);
	EXPECT_EQ(red.to_argb64(), 0xffffffff00000000ull);
	EXPECT_EQ(red.to_rgba64(), 0xffff00000000ffffull);

	// Rounded half away from zero, then wrapped to the field's width.
	EXPECT_EQ(Color(0.5, 0, 0, 0).to_rgba32(), 0x80000000u);
	// 1.2 * 255 = 306, and 306 - 256 = 50: the excess wraps inside the red byte and does not spill
	// into a neighbouring field.
	EXPECT_EQ(Color(1.2, 0, 0, 0).to_rgba32(), 50u << 24);
	// 1.5 * 255 = 382.5 rounds to 383, which wraps to 127.
	EXPECT_EQ(Color(1.5, 0, 0, 0).to_rgba32(), 127u << 24);
	// -0.5 * 255 = -127.5 rounds away from zero to -128, which is 128 modulo 256.
	EXPECT_EQ(Color(-0.5, 0, 0, 0).to_rgba32(), 128u << 24);
	// The 64-bit forms have 16 bits a channel: 2 * 65535 = 131070, less 65536 is 65534.
	EXPECT_EQ(Color(0, 0, 0, 2).to_rgba64(), 65534u);

	// Channels far out of range, infinite or not a number stay defined.
	EXPECT_EQ(Color(0, 0, 0, 1e30).to_rgba32() & 0xff, 0u);
	EXPECT_EQ(Color(0, 0, 0, INFINITY).to_argb64() >> 48, 0u);
	EXPECT_EQ(Color(NAN, 0, 0, 1).to_rgba32(), 0xffu);
}

TEST(Color, Unpacking) {
	EXPECT_EQ(Color::hex(0xff0000ff), Color(1, 0, 0, 1));
	EXPECT_EQ(Color::hex64(0xffff00000000ffffull), Color(1, 0, 0, 1));
	expect_color_near(Color::hex(0x336699cc), Color(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0xcc / 255.0));
	// The packed numbers are compared rather than the floats, since 8 bits a channel need not give
	// back the exact float that went in.
	EXPECT_EQ(Color::hex(Color(0.2, 0.4, 0.6, 0.8).to_rgba32()).to_rgba32(), Color(0.2, 0.4, 0.6, 0.8).to_rgba32());

	// Red takes the lowest 9 bits, then green, then blue, with the 5-bit exponent on top. A
	// channel is worth its mantissa times 2^(exponent - 24), so exponent 24 gives the mantissas 1,
	// 2 and 3 unchanged.
	uint32_t rgbe = (24u << 27) | (3u << 18) | (2u << 9) | 1u;
	EXPECT_EQ(Color::from_rgbe9995(rgbe), Color(1, 2, 3, 1));
	// Exponent 0 is not special: the scale is still 2^-24, with no implied leading bit in the
	// mantissa.
	EXPECT_EQ(Color::from_rgbe9995(1u), Color(std::ldexp(1.0f, -24), 0, 0, 1));
	// The largest exponent gives a scale of 2^7 = 128, so a channel can go far beyond 1.
	EXPECT_EQ(Color::from_rgbe9995((31u << 27) | 511u), Color(511 * 128.0f, 0, 0, 1));
}

TEST(Color, ReadingHsv) {
	// A grey has no spread between its channels, and black has a largest channel of 0 besides.
	// Both would be divisors, so hue and saturation are defined as 0 here.
	const Color greys[] = { Color(0, 0, 0), Color(1, 1, 1), Color(0.3, 0.3, 0.3) };
	for (const Color &grey : greys) {
		EXPECT_EQ(grey.get_h(), 0);
		EXPECT_EQ(grey.get_s(), 0);
	}
	// Hue is a fraction of a full turn. Magenta sits one sixth before red, and the result is
	// wrapped to 5/6 instead of staying at -1/6.
	EXPECT_FLOAT_EQ(Color(1, 0, 1).get_h(), 5.0 / 6.0);
	EXPECT_FLOAT_EQ(Color(0, 1, 0).get_h(), 1.0 / 3.0);
	EXPECT_FLOAT_EQ(Color(0, 0, 1).get_h(), 2.0 / 3.0);
	// A tie between red and green goes to red.
	EXPECT_FLOAT_EQ(Color(1, 1, 0).get_h(), 1.0 / 6.0);
	EXPECT_FLOAT_EQ(Color(0.5, 0.25, 0).get_s(), 1);
	// Saturation is the spread over the largest channel: (0.8 - 0.4) / 0.8 = 0.5.
	EXPECT_FLOAT_EQ(Color(0.8, 0.4, 0.6).get_s(), 0.5);
	EXPECT_FLOAT_EQ(Color(0.8, 0.4, 0.6).get_v(), 0.8);
}

TEST(Color, SettingHsv) {
	Color c;
	// With no saturation the hue plays no part, and the value goes to all three colour channels.
	c.set_hsv(0.7, 0, 0.4, 0.5);
	EXPECT_EQ(c, Color(0.4, 0.4, 0.4, 0.5));
	// A negative hue wraps: -0.1 becomes 0.9, and 0.9 * 6 = 5.4 lies in the last sector, 0.4 of
	// the way through it. Red stays full, green is 0 and blue has fallen to 1 - 0.4 = 0.6.
	c.set_hsv(-0.1, 1, 1, 1);
	expect_color_near(c, Color(1, 0, 0.6, 1));
	// A third lies on the border of two sectors, and rounding may put it on either side. Both
	// sides meet in the same colour, but only to within the rounding, hence the wider tolerance.
	c.set_hsv(1.0 / 3.0, 1, 1, 1);
	expect_color_near(c, Color(0, 1, 0, 1), 1e-5);
	c.set_hsv(0.5, 0.5, 0.8, 0.25);
	expect_color_near(c, Color(0.4, 0.8, 0.8, 0.25), 1e-5);
	// Round trip through the readers.
	c.set_hsv(0.15, 0.6, 0.9, 1);
	EXPECT_NEAR(c.get_h(), 0.15, 1e-5);
	EXPECT_NEAR(c.get_s(), 0.6, 1e-5);
	EXPECT_NEAR(c.get_v(), 0.9, 1e-5);
	// Not a number lands in the last sector instead of anywhere undefined.
	c.set_hsv(NAN, 1, 1, 1);
	EXPECT_EQ(c.r, 1);

	// from_hsv() returns a new colour and takes nothing from the object it is called on; the odd
	// 0.3 channels, alpha included, would show up in the results if it did.
	const Color ignored(0.3, 0.3, 0.3, 0.3);
	EXPECT_EQ(ignored.from_hsv(1.0, 1, 1, 1), Color(1, 0, 0, 1));
	EXPECT_EQ(ignored.from_hsv(0, 1, 1, 1), Color(1, 0, 0, 1));
	EXPECT_EQ(ignored.from_hsv(-0.5, 0.5, 0.8, 0.2), ignored.from_hsv(0.5, 0.5, 0.8, 0.2));
	expect_color_near(ignored.from_hsv(0.5, 0.5, 0.8, 0.2), Color(0.4, 0.8, 0.8, 0.2), 1e-5);
	expect_color_near(ignored.from_hsv(2.0 / 3.0, 1, 1, 1), Color(0, 0, 1, 1), 1e-5);
	// Unlike set_hsv(), which leaves red at the full value for such a hue, from_hsv() answers
	// black with the alpha it was given.
	EXPECT_EQ(ignored.from_hsv(NAN, 1, 1, 1), Color(0, 0, 0, 1));
}

TEST(Color, InvertContrastGray) {
	Color c(0.2, 0.7, 1, 0.3);
	expect_color_near(c.inverted(), Color(0.8, 0.3, 0, 0.3));
	// Each colour channel moves by one half and wraps at 1: 0.2 becomes 0.7, 0.7 becomes 1.2 and
	// so 0.2, and 1 becomes 0.5. Alpha is kept.
	expect_color_near(c.contrasted(), Color(0.7, 0.2, 0.5, 0.3));
	c.invert();
	expect_color_near(c, Color(0.8, 0.3, 0, 0.3));
	c.contrast();
	expect_color_near(c, Color(0.3, 0.8, 0.5, 0.3));

	// Two calls of gray() follow but a single report is expected, so the capture has to be in
	// place before the first of them.
	tandu_test::ReportCapture capture;
	EXPECT_FLOAT_EQ(Color(0.3, 0.6, 0.9).gray(), 0.6);
	EXPECT_FLOAT_EQ(Color(0, 0, 0.3).gray(), 0.1);
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "This method has been deprecated and will be removed in the future");
	EXPECT_EQ(capture.reports[0].type, Logger::ERR_WARNING);
	EXPECT_EQ(capture.reports[0].function, "gray");
}

TEST(Color, Arithmetic) {
	const Color a(0.2, 0.4, 0.6, 1);
	const Color b(0.5, 0.5, 0.25, 0.5);
	// Results are not clamped: alpha reaches 1.5 here, and the subtraction below goes under 0.
	expect_color_near(a + b, Color(0.7, 0.9, 0.85, 1.5));
	expect_color_near(a - b, Color(-0.3, -0.1, 0.35, 0.5));
	expect_color_near(a * b, Color(0.1, 0.2, 0.15, 0.5));
	expect_color_near(a / b, Color(0.4, 0.8, 2.4, 2));
	expect_color_near(a * 2, Color(0.4, 0.8, 1.2, 2));
	expect_color_near(a / 2, Color(0.1, 0.2, 0.3, 0.5));
	// Negation takes every channel from 1, alpha too, whereas inverted() keeps alpha.
	expect_color_near(-a, Color(0.8, 0.6, 0.4, 0));

	Color c = a;
	c += b;
	expect_color_near(c, a + b);
	c -= b;
	expect_color_near(c, a);
	c *= b;
	expect_color_near(c, a * b);
	c /= b;
	expect_color_near(c, a);
	c *= 2;
	expect_color_near(c, a * 2);
	c /= 2;
	expect_color_near(c, a);

	// Only the compound division by a float guards against zero.
	c /= 0;
	EXPECT_EQ(c, Color(1, 1, 1, 1));
	// The plain operator follows floating-point division: 0.5 / 0 is infinity, 0 / 0 is not a
	// number and -1 / 0 is negative infinity.
	Color d = Color(0.5, 0, -1, 1) / 0;
	EXPECT_TRUE(std::isinf(d.r) && d.r > 0);
	EXPECT_TRUE(std::isnan(d.g));
	EXPECT_TRUE(std::isinf(d.b) && d.b < 0);
}

TEST(Color, ComparisonIsExactAndLexicographic) {
	EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.4) == Color(0.1, 0.2, 0.3, 0.4));
	EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.4) != Color(0.1, 0.2, 0.3, 0.40001));
	// In these rows the channels after the deciding one are larger on the left or equal, so a
	// comparison that weighed them first or summed them would answer wrongly.
	EXPECT_TRUE(Color(0.1, 0.9, 0.9, 0.9) < Color(0.2, 0, 0, 0));
	EXPECT_TRUE(Color(0.1, 0.2, 0.9, 0.9) < Color(0.1, 0.3, 0, 0));
	EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.9) < Color(0.1, 0.2, 0.4, 0));
	EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.4) < Color(0.1, 0.2, 0.3, 0.5));
	// Equal colours are not less than each other, which ordered containers and sorting rely on.
	EXPECT_FALSE(Color(0.1, 0.2, 0.3, 0.4) < Color(0.1, 0.2, 0.3, 0.4));
}

TEST(Color, Mixing) {
	// Alpha is interpolated along with the colour, while darkened() and lightened() below leave it
	// alone.
	expect_color_near(Color(0, 0.5, 1, 0).linear_interpolate(Color(1, 0.5, 0, 1), 0.25), Color(0.25, 0.5, 0.75, 0.25));
	expect_color_near(Color(0.4, 0.8, 1, 0.5).darkened(0.5), Color(0.2, 0.4, 0.5, 0.5));
	expect_color_near(Color(0.4, 0.8, 1, 0.5).lightened(0.5), Color(0.7, 0.9, 1, 0.5));

	// Blending divides by the resulting alpha. With both sides fully transparent that is 0, so the
	// result is set to all zeros instead.
	EXPECT_EQ(Color(1, 0, 0, 0).blend(Color(0, 1, 0, 0)), Color(0, 0, 0, 0));
	EXPECT_EQ(Color(0.3, 0.2, 0.1, 0.7).blend(Color(0.1, 0.5, 0.9, 1)), Color(0.1, 0.5, 0.9, 1));
	// Half-transparent white over opaque black.
	expect_color_near(Color(0, 0, 0, 1).blend(Color(1, 1, 1, 0.5)), Color(0.5, 0.5, 0.5, 1));
}

TEST(Color, HtmlParsing) {
	const char *reds[] = { "#ff0000", "ff0000", "F00", "#f00", "#FF0000", "ffff0000", "#fF00" };
	for (const char *text : reds) {
		EXPECT_NO_REPORT(EXPECT_EQ(Color::html(text), Color(1, 0, 0, 1)) << text);
	}
	// With eight digits alpha comes first, so 80 is the alpha and ff the red.
	expect_color_near(Color::html("80ff0000"), Color(1, 0, 0, 128 / 255.0));
	// Short forms double each digit: 8 becomes 0x88 and f becomes 0xff. Four digits start with
	// alpha, as eight do.
	expect_color_near(Color::html("#8f00"), Color(1, 0, 0, 0x88 / 255.0));
	expect_color_near(Color::html("#123"), Color(0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1));
	expect_color_near(Color::html("0a1B2c"), Color(0x0a / 255.0, 0x1b / 255.0, 0x2c / 255.0, 1));

	// Empty text is accepted in silence and gives the default colour, unlike the malformed texts
	// below.
	EXPECT_NO_REPORT(EXPECT_EQ(Color::html(""), Color()));

	// The report names the text it refused, as given.
	const char *bad[] = { "#", "12345", "gg0000", "#ff00001", "ff00zz", "zz00ff00", "#ff 000", "ff0000ff00", "white" };
	for (const char *text : bad) {
		// A fresh capture for each text, so that the count of one applies to that text alone.
		tandu_test::ReportCapture capture;
		EXPECT_EQ(Color::html(text), Color()) << text;
		ASSERT_EQ(capture.reports.size(), 1u) << text;
		EXPECT_EQ(capture.reports[0].message, std::string("Method/Function Failed, returning: Color() Not an HTML color code: \"") + text + "\".");
		EXPECT_EQ(capture.reports[0].function, "html");
		EXPECT_EQ(capture.reports[0].file, "core/color.cpp");
	}
}

// Validity is narrower than what html() reads: six or eight digits with an optional #. The three-
// and four-digit forms that html() accepts are not valid here, nor is empty text.
TEST(Color, HtmlValidity) {
	struct Case {
		const char *text;
		bool valid;
	};
	const Case cases[] = {
		{ "#AbCdEf", true },
		{ "abcdef", true },
		{ "#80abcdef", true },
		{ "80abcdef", true },
		{ "#f00", false },
		{ "f008", false },
		{ "", false },
		{ "#", false },
		{ "#abcdeg", false },
		{ "x0abcdef", false },
		{ "#abcdef0", false },
	};
	for (const Case &c : cases) {
		EXPECT_NO_REPORT(EXPECT_EQ(Color::html_is_valid(c.text), c.valid) << c.text);
		EXPECT_EQ(String(c.text).is_valid_html_color(), c.valid) << c.text;
	}
}

TEST(Color, HtmlText) {
	EXPECT_EQ(Color(1, 0.5, 0, 1).to_html(false), String("ff8000"));
	EXPECT_EQ(Color(1, 0.5, 0, 1).to_html(true), String("ffff8000"));
	EXPECT_EQ(Color(1, 0.5, 0, 1).to_html(), String("ffff8000"));
	// The text clamps; packing does not.
	EXPECT_EQ(Color(1.2, -0.3, 0.0625, 0).to_html(true), String("00ff0010"));
	// Clamping also settles the odd values: not a number is written as 00 and 1e30 as ff.
	EXPECT_EQ(Color(NAN, 1e30, 0, 1).to_html(false), String("00ff00"));
	const Color samples[] = { Color(0.2, 0.4, 0.6, 0.8), Color(0, 0, 0, 0), Color(1, 1, 1, 1) };
	for (const Color &c : samples) {
		EXPECT_EQ(Color::html(c.to_html(true)).to_rgba32(), c.to_rgba32());
	}
}

TEST(Color, Text) {
	EXPECT_EQ(String(Color(1, 0.5, 0.25, 0)), String("1, 0.5, 0.25, 0"));
	EXPECT_EQ(String(Color()), String("0, 0, 0, 1"));
}

TEST(Color, NamedIgnoresCaseAndSeparators) {
	const char *names[] = { "aliceblue", "Alice Blue", "alice_blue", "ALICE-BLUE", "alice.blue", "a'lice blue." };
	for (const char *name : names) {
		EXPECT_NO_REPORT(EXPECT_EQ(Color::named(name), Color(0.94f, 0.97f, 1.0f)) << name);
	}
	EXPECT_EQ(Color::named("Rebecca Purple"), Color(0.4f, 0.2f, 0.6f));
	EXPECT_EQ(Color::named("yellowgreen"), Color(0.6f, 0.8f, 0.2f));

	tandu_test::ReportCapture capture;
	// A refused name gives opaque black, the same as a found "black" would, so the report is what
	// tells them apart. An empty name is refused too, though html() accepts empty text.
	EXPECT_EQ(Color::named("transparent"), Color());
	EXPECT_EQ(Color::named(""), Color());
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].message, "Method/Function Failed, returning: Color() Not a color name: \"transparent\".");
	EXPECT_EQ(capture.reports[1].message, "Method/Function Failed, returning: Color() Not a color name: \"\".");
	EXPECT_EQ(capture.reports[0].function, "named");
}

TEST(Color, NamedTableHasItsAliasesAndWebVariants) {
	EXPECT_EQ(Color::named("aqua"), Color::named("cyan"));
	EXPECT_EQ(Color::named("fuchsia"), Color::named("magenta"));
	EXPECT_EQ(Color::named("lime"), Color::named("green"));
	EXPECT_EQ(Color::named("gray"), Color::named("silver"));
	EXPECT_NE(Color::named("gray"), Color::named("webgray"));
	EXPECT_NE(Color::named("green"), Color::named("webgreen"));
	EXPECT_NE(Color::named("maroon"), Color::named("webmaroon"));
	EXPECT_NE(Color::named("purple"), Color::named("webpurple"));
	EXPECT_EQ(Color::named("webgreen"), Color(0, 0.5f, 0));
}

// The names that the X Window System's colour database shares with the table
// must give its colours, to the two decimals that the table keeps. The one
// deliberate difference: "lightgoldenrod" is the pale light goldenrod yellow
// of the web colours here, not the X darker light goldenrod.
TEST(Color, NamedColoursAgreeWithTheX11Database) {
	std::ifstream file("/usr/share/X11/rgb.txt");
	if (!file) {
		file.open("/etc/X11/rgb.txt");
	}
	std::map<std::string, int> x11;
	std::string line;
	while (std::getline(file, line)) {
		// Lines starting with ! are comments in the database.
		if (line.empty() || line[0] == '!') {
			continue;
		}
		std::istringstream in(line);
		int r, g, b;
		if (!(in >> r >> g >> b)) {
			continue;
		}
		std::string name, word;
		// A name may be several words; joining and lowercasing them gives the spelling used in the
		// list below, so "Navy Blue" is stored as "navyblue".
		while (in >> word) {
			name += word;
		}
		for (char &ch : name) {
			// tolower() is undefined for negative values other than EOF, which a plain char may
			// hold, hence the cast.
			ch = tolower((unsigned char)ch);
		}
		// Spellings such as "navy blue" and "NavyBlue" end up as one key, and emplace keeps the
		// first of them.
		x11.emplace(name, (r << 16) | (g << 8) | b);
	}
	if (x11.empty()) {
		// Without the database, a few well-known values stand in for it.
		x11 = { { "red", 0xff0000 }, { "navyblue", 0x000080 }, { "orange", 0xffa500 },
			{ "gray", 0xbebebe }, { "maroon", 0xb03060 }, { "purple", 0xa020f0 },
			{ "steelblue", 0x4682b4 }, { "darkgoldenrod", 0xb8860b }, { "tomato", 0xff6347 } };
	}

	const char *names[] = { "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque",
		"black", "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
		"chocolate", "coral", "cornflower", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan",
		"darkgoldenrod", "darkgray", "darkgreen", "darkkhaki", "darkmagenta", "darkolivegreen",
		"darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen", "darkslateblue",
		"darkslategray", "darkturquoise", "darkviolet", "deeppink", "deepskyblue", "dimgray",
		"dodgerblue", "firebrick", "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite",
		"gold", "goldenrod", "gray", "webgray", "green", "webgreen", "greenyellow", "honeydew",
		"hotpink", "indianred", "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen",
		"lemonchiffon", "lightblue", "lightcoral", "lightcyan", "lightgoldenrod", "lightgray",
		"lightgreen", "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray",
		"lightsteelblue", "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon", "webmaroon",
		"mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple", "mediumseagreen",
		"mediumslateblue", "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue",
		"mintcream", "mistyrose", "moccasin", "navajowhite", "navyblue", "oldlace", "olive",
		"olivedrab", "orange", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise",
		"palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple",
		"webpurple", "rebeccapurple", "red", "rosybrown", "royalblue", "saddlebrown", "salmon",
		"sandybrown", "seagreen", "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray",
		"snow", "springgreen", "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet",
		"wheat", "white", "whitesmoke", "yellow", "yellowgreen" };
	// Adding a name to the list means changing this count as well.
	ASSERT_EQ(sizeof(names) / sizeof(names[0]), 145u);

	int compared = 0;
	tandu_test::ReportCapture capture;
	for (const char *name : names) {
		Color c = Color::named(name);
		// An unknown name would also come back with alpha 1, so this check alone does not prove
		// that the name is in the table; the empty capture after the loop does.
		EXPECT_EQ(c.a, 1) << name;
		auto found = x11.find(name);
		if (found == x11.end() || std::string(name) == "lightgoldenrod") {
			continue;
		}
		compared++;
		// Packed as 0xRRGGBB. For orange, 0xffa500, green is 165 / 255 = 0.647, which an entry of
		// 0.65 matches within the tolerance.
		const int rgb = found->second;
		// Two decimals: within half a hundredth, plus the float's own rounding.
		EXPECT_NEAR(c.r, ((rgb >> 16) & 0xff) / 255.0, 0.00501) << name;
		EXPECT_NEAR(c.g, ((rgb >> 8) & 0xff) / 255.0, 0.00501) << name;
		EXPECT_NEAR(c.b, (rgb & 0xff) / 255.0, 0.00501) << name;
	}
	EXPECT_TRUE(capture.reports.empty());
	// Keeps the loop from passing with nothing compared. Nine is the size of the built-in
	// fallback, whose names are all in the list.
	EXPECT_GE(compared, 9);
	EXPECT_EQ(Color::named("lightgoldenrod"), Color(0.98f, 0.98f, 0.82f));
}

// Looks names up from many threads that start together; answers how many
// lookups gave a wrong colour.
int wrong_lookups_from_many_threads() {
	const char *names[] = { "red", "Dark Orange", "teal", "white smoke", "navy_blue", "lime" };
	const Color expected[] = { Color(1, 0, 0), Color(1, 0.55f, 0), Color(0, 0.5f, 0.5f),
		Color(0.96f, 0.96f, 0.96f), Color(0, 0, 0.5f), Color(0, 1, 0) };
	const int thread_count = 8;
	// A starting gate: each thread counts itself in and spins until the last one has arrived, so
	// that the first lookups overlap as closely as possible.
	std::atomic<int> waiting(thread_count);
	std::atomic<int> wrong(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < thread_count; t++) {
		// t is copied because the loop goes on changing it. The rest is captured by reference, so
		// the threads must be joined before this function returns.
		threads.emplace_back([&, t]() {
			waiting--;
			while (waiting.load() > 0) {
			}
			for (int round = 0; round < 50; round++) {
				// Threads start at different names, so the first lookups are mixed; with eight
				// threads and six names, some also ask for the same one together.
				int i = (t + round) % 6;
				if (Color::named(names[i]) != expected[i]) {
					wrong++;
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}
	return wrong.load();
}

// The table is filled by the first lookup. The lookups run in a fresh process
// (the threadsafe death-test style executes the binary again), so that they
// really are the first ones, made by many threads at once.
TEST(ColorDeathTest, FirstLookupsFromManyThreadsAgree) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// A race shows only now and then: give it several fresh processes.
	for (int attempt = 0; attempt < 5; attempt++) {
		// The child has to both exit with 0 and print the matching text. The count is reduced to 0
		// or 1 because an exit status keeps 8 bits, and 256 wrong lookups out of the 400 would
		// otherwise read as success. _exit() leaves without running static destructors or exit
		// handlers.
		EXPECT_EXIT(
				{
					int wrong = wrong_lookups_from_many_threads();
					fprintf(stderr, "wrong=%d\n", wrong);
					_exit(wrong == 0 ? 0 : 1);
				},
				::testing::ExitedWithCode(0), "wrong=0");
	}
}
