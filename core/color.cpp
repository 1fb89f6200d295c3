/*
 * Converts colours between four float channels and packed integers, hue-saturation-value, hex text
 * and names, and does arithmetic on them. Packing goes through _pack_channel, while hex text is
 * read by _parse_col and written by _to_hex. The conversions, interpolation and blending work on
 * plain values and keep no state. The one table shared between calls is that of the named colours,
 * which the first lookup fills under a once-flag and later lookups read without a lock.
 */
#include "core/color.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/math_funcs.h"
#include "core/ustring.h"

#include <mutex>

// p_value times p_scale, rounded half away from zero, reduced to its low
// p_bits bits: out-of-range channels wrap instead of clamping. The reduction
// is done on the double so that even channels far outside 0 to 1 (and
// infinities and not-a-number, which give 0) convert without overflow.
static uint64_t _pack_channel(float p_value, float p_scale, int p_bits) {
	// The product is rounded before it is reduced, so 0.5 at 8 bits is 127.5, then 128, and 1.0
	// gives exactly 255.
	double rounded = Math::round((double)(p_value * p_scale));
	double modulus = (double)(uint64_t(1) << p_bits);
	// The remainder keeps the sign of the rounded value: 256 gives 0, but -1 stays -1 and needs
	// the correction below.
	double low = Math::fmod(rounded, modulus);
	if (Math::is_nan(low)) {
		return 0;
	}
	// Brings a negative remainder into range as two's complement would: -1 becomes 255 at 8 bits.
	if (low < 0) {
		low += modulus;
	}
	return (uint64_t)low & ((uint64_t(1) << p_bits) - 1);
}

// Builds the word from the top field down, shifting before each new channel. The fields cannot
// overlap because _pack_channel returns at most 8 bits. Opaque red gives 0xffff0000.
uint32_t Color::to_argb32() const {
	uint32_t c = _pack_channel(a, 255, 8);
	c <<= 8;
	c |= _pack_channel(r, 255, 8);
	c <<= 8;
	c |= _pack_channel(g, 255, 8);
	c <<= 8;
	c |= _pack_channel(b, 255, 8);
	return c;
}

uint32_t Color::to_abgr32() const {
	uint32_t c = _pack_channel(a, 255, 8);
	c <<= 8;
	c |= _pack_channel(b, 255, 8);
	c <<= 8;
	c |= _pack_channel(g, 255, 8);
	c <<= 8;
	c |= _pack_channel(r, 255, 8);
	return c;
}

// The field order that hex() reads back.
uint32_t Color::to_rgba32() const {
	uint32_t c = _pack_channel(r, 255, 8);
	c <<= 8;
	c |= _pack_channel(g, 255, 8);
	c <<= 8;
	c |= _pack_channel(b, 255, 8);
	c <<= 8;
	c |= _pack_channel(a, 255, 8);
	return c;
}

uint64_t Color::to_argb64() const {
	uint64_t c = _pack_channel(a, 65535, 16);
	c <<= 16;
	c |= _pack_channel(r, 65535, 16);
	c <<= 16;
	c |= _pack_channel(g, 65535, 16);
	c <<= 16;
	c |= _pack_channel(b, 65535, 16);
	return c;
}

uint64_t Color::to_abgr64() const {
	uint64_t c = _pack_channel(a, 65535, 16);
	c <<= 16;
	c |= _pack_channel(b, 65535, 16);
	c <<= 16;
	c |= _pack_channel(g, 65535, 16);
	c <<= 16;
	c |= _pack_channel(r, 65535, 16);
	return c;
}

// The field order that hex64() reads back.
uint64_t Color::to_rgba64() const {
	uint64_t c = _pack_channel(r, 65535, 16);
	c <<= 16;
	c |= _pack_channel(g, 65535, 16);
	c <<= 16;
	c |= _pack_channel(b, 65535, 16);
	c <<= 16;
	c |= _pack_channel(a, 65535, 16);
	return c;
}

// A plain mean of the three channels with no weighting for brightness; alpha plays no part.
float Color::gray() const {
	WARN_DEPRECATED_ONCE();
	return (r + g + b) / 3.0;
}

// Hue as a fraction of a full turn, from 0 for red. The largest channel picks a third of the
// circle and the difference of the other two places the hue within it. Blue (0, 0, 1) gives 4 + 0,
// then 4 / 6, about 0.667.
float Color::get_h() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;
	// A grey has no hue, and the divisions below would be by zero.
	if (delta == 0) {
		return 0;
	}

	float h;
	if (r == max) {
		h = (g - b) / delta;
	} else if (g == max) {
		h = 2 + (b - r) / delta;
	} else {
		h = 4 + (r - g) / delta;
	}

	h /= 6.0;
	// Hues between magenta and red come out negative: (1, 0, 1) gives -1 / 6, which wraps to about
	// 0.833.
	if (h < 0) {
		h += 1.0;
	}
	return h;
}

float Color::get_s() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;
	// Black has a maximum of 0 and counts as unsaturated instead of dividing by it.
	return (max != 0) ? (delta / max) : 0;
}

float Color::get_v() const {
	float max = MAX(r, g);
	max = MAX(max, b);
	return max;
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	// Set ahead of the early return for greys, so that both paths store it.
	a = p_alpha;

	if (p_s == 0) {
		// A grey.
		r = g = b = p_v;
		return;
	}

	// The sector of the hue circle; a negative hue gives negative sectors,
	// which fall to the last case like not-a-number does.
	p_h = Math::fmod(p_h * 6.0f, 6.0f);
	float sector = Math::floor(p_h);
	// The range is tested before the cast, since converting a float that int cannot hold, or
	// not-a-number, is undefined.
	int i = (sector >= 0 && sector < 6) ? (int)sector : -1;

	// f is the position within the sector, p the lowest channel, q a channel falling across the
	// sector and t one rising. For hue 0.25 with saturation and value 1, the scaled hue is 1.5, so
	// f is 0.5 and sector 1 gives (0.5, 1, 0).
	float f = p_h - sector;
	float p = p_v * (1 - p_s);
	float q = p_v * (1 - p_s * f);
	float t = p_v * (1 - p_s * (1 - f));

	switch (i) {
		case 0:
			r = p_v;
			g = t;
			b = p;
			break;
		case 1:
			r = q;
			g = p_v;
			b = p;
			break;
		case 2:
			r = p;
			g = p_v;
			b = t;
			break;
		case 3:
			r = p;
			g = q;
			b = p_v;
			break;
		case 4:
			r = t;
			g = p;
			b = p_v;
			break;
		// Sector 5, from magenta back to red, is handled here too.
		default:
			r = p_v;
			g = p;
			b = q;
			break;
	}
}

// Alpha is kept, unlike with unary minus, which inverts it as well.
void Color::invert() {
	r = 1.0 - r;
	g = 1.0 - g;
	b = 1.0 - b;
}

void Color::contrast() {
	r = Math::fmod(r + 0.5, 1.0);
	g = Math::fmod(g + 0.5, 1.0);
	b = Math::fmod(b + 0.5, 1.0);
}

// Takes the fields from the low end, so alpha comes off first and red last. 0xff000080 gives red 1
// and alpha 128 / 255, about 0.502.
Color Color::hex(uint32_t p_hex) {
	float a = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float b = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float g = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float r = (p_hex & 0xFF) / 255.0;
	return Color(r, g, b, a);
}

Color Color::hex64(uint64_t p_hex) {
	float a = (p_hex & 0xFFFF) / 65535.0;
	p_hex >>= 16;
	float b = (p_hex & 0xFFFF) / 65535.0;
	p_hex >>= 16;
	float g = (p_hex & 0xFFFF) / 65535.0;
	p_hex >>= 16;
	float r = (p_hex & 0xFFFF) / 65535.0;
	return Color(r, g, b, a);
}

// Each channel is its mantissa times one shared power of two. Mantissa 256 with exponent 16 gives
// 256 * 2^-8 = 1. Results may go far above 1, up to 511 * 2^7 = 65408, and are not clamped.
Color Color::from_rgbe9995(uint32_t p_rgbe) {
	float r = p_rgbe & 0x1ff;
	float g = (p_rgbe >> 9) & 0x1ff;
	float b = (p_rgbe >> 18) & 0x1ff;
	float e = (p_rgbe >> 27);
	// The bias is 15 plus the 9 bits of the mantissas.
	float m = Math::pow(2, e - 15.0 - 9.0);

	float rd = r * m;
	float gd = g * m;
	float bd = b * m;
	return Color(rd, gd, bd, 1.0f);
}

// Value of the two hex digits at p_ofs, or -1 when either is not a hex digit.
// The caller has checked the length.
static int _parse_col(const String &p_str, int p_ofs) {
	int ig = 0;
	for (int i = 0; i < 2; i++) {
		int c = p_str[i + p_ofs];
		int v = 0;
		if (c >= '0' && c <= '9') {
			v = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			v = c - 'a';
			v += 10;
		} else if (c >= 'A' && c <= 'F') {
			v = c - 'A';
			v += 10;
		} else {
			// Valid pairs give 0 to 255, so a negative result can only mean failure; callers must
			// test for it before using the value.
			return -1;
		}

		if (i == 0) {
			ig += v * 16;
		} else {
			ig += v;
		}
	}
	return ig;
}

Color Color::inverted() const {
	Color c = *this;
	c.invert();
	return c;
}

Color Color::contrasted() const {
	Color c = *this;
	c.contrast();
	return c;
}

// The cause every refusal of html() adds to its report.
static String _not_html_color_text(const String &p_color) {
	return "Not an HTML color code: \"" + p_color + "\".";
}

// Strips a leading "#", widens the short forms to two digits a channel, then parses pair by pair.
// "#f80" becomes "ff8800", giving 1, 0.533 and 0 with full alpha. Empty text gives the default
// colour without a report; other refusals report the text as the caller passed it.
Color Color::html(const String &p_color) {
	String color = p_color;
	if (color.length() == 0) {
		return Color();
	}
	if (color[0] == '#') {
		color = String(color.ptr() + 1);
	}
	if (color.length() == 3 || color.length() == 4) {
		// The short forms: every digit doubled.
		String exp_color;
		for (int i = 0; i < color.length(); i++) {
			exp_color += color[i];
			exp_color += color[i];
		}
		color = exp_color;
	}

	bool alpha = false;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		FAIL_NOW_V_MSG(Color(), _not_html_color_text(p_color));
	}

	int a = 255;
	if (alpha) {
		a = _parse_col(color, 0);
		if (a < 0) {
			FAIL_NOW_V_MSG(Color(), _not_html_color_text(p_color));
		}
	}

	// Alpha comes first in the text, so when present it moves the colour pairs along by two
	// digits.
	int from = alpha ? 2 : 0;

	int r = _parse_col(color, from + 0);
	if (r < 0) {
		FAIL_NOW_V_MSG(Color(), _not_html_color_text(p_color));
	}
	int g = _parse_col(color, from + 2);
	if (g < 0) {
		FAIL_NOW_V_MSG(Color(), _not_html_color_text(p_color));
	}
	int b = _parse_col(color, from + 4);
	if (b < 0) {
		FAIL_NOW_V_MSG(Color(), _not_html_color_text(p_color));
	}

	return Color(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

// Applies the digit checks of html() but reports nothing. The forms html() widens are refused
// here: "#f80" is not valid, though html() reads it.
bool Color::html_is_valid(const String &p_color) {
	String color = p_color;

	if (color.length() == 0) {
		return false;
	}
	if (color[0] == '#') {
		color = String(color.ptr() + 1);
	}

	bool alpha = false;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		return false;
	}

	if (alpha) {
		int a = _parse_col(color, 0);
		if (a < 0) {
			return false;
		}
	}

	int from = alpha ? 2 : 0;

	for (int i = 0; i < 6; i += 2) {
		if (_parse_col(color, from + i) < 0) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_html_color() const {
	return Color::html_is_valid(*this);
}

#include "core/color_names.inc"

// Filled once, by the first lookup, and only read after that.
static Map<String, Color> _named_colors;
static std::once_flag _named_colors_once;

// Names go in as the table spells them. As named() looks up a lower-cased name without separators,
// an entry spelled otherwise would never be found. The colours take the default alpha of 1.
static void _populate_named_colors() {
	if (!_named_colors.empty()) {
		return;
	}
	for (const NamedColor &entry : named_color_table) {
		_named_colors.insert(entry.name, Color(entry.r, entry.g, entry.b));
	}
}

Color Color::named(const String &p_name) {
	// Concurrent first lookups wait here for one filling of the table instead
	// of racing to insert into it.
	std::call_once(_named_colors_once, _populate_named_colors);

	// The table's form of the name: the separators " -_'." removed, the rest
	// lower-cased, in one pass.
	String name;
	// "Light Blue" and "light_blue" both become "lightblue".
	for (int i = 0; i < p_name.length(); i++) {
		CharType c = p_name[i];
		if (c == ' ' || c == '-' || c == '_' || c == '\'' || c == '.') {
			continue;
		}
		name += String::char_lowercase(c);
	}

	const Map<String, Color>::Element *color = _named_colors.find(name);
	if (!color) {
		FAIL_NOW_V_MSG(Color(), "Not a color name: \"" + p_name + "\".");
	}
	return color->value();
}

// One channel as two lower-case hex digits; the only place that clamps.
static String _to_hex(float p_val) {
	// Clamping happens on the float, before the cast to int, which would be undefined for values
	// too large. 0.5 gives 128, "80"; 1.5 gives "ff".
	float scaled = Math::round(p_val * 255);
	// Written so that not-a-number lands on 0.
	int v = scaled > 0 ? (scaled < 255 ? (int)scaled : 255) : 0;
	static const char digits[] = "0123456789abcdef";
	String ret;
	ret += (CharType)digits[v >> 4];
	ret += (CharType)digits[v & 0xF];
	return ret;
}

String Color::to_html(bool p_alpha) const {
	String txt;
	txt += _to_hex(r);
	txt += _to_hex(g);
	txt += _to_hex(b);
	if (p_alpha) {
		// Put in front, where html() expects it: (1, 0.5, 0) with full alpha gives "ffff8000".
		txt = _to_hex(a) + txt;
	}
	return txt;
}

// Builds the colour from its chroma c, the spread between highest and lowest channel. Hue 0.75,
// saturation 0.5 and value 1 give h_ 4.5, c 0.5 and x 0.25; sector 4 with m 0.5 then yields (0.75,
// 0.5, 1). A negative hue wraps round: -0.25 is the same as 0.75.
Color Color::from_hsv(float p_h, float p_s, float p_v, float p_a) const {
	p_h = Math::fmod(p_h * 360.0f, 360.0f);
	if (p_h < 0.0) {
		p_h += 360.0f;
	}

	const float h_ = p_h * (1.0f / 60.0f);
	const float c = p_v * p_s;
	// The middle channel: it climbs from 0 to c over one sector and falls back over the next.
	const float x = c * (1.0f - Math::abs(Math::fmod(h_, 2.0f) - 1.0f));
	float r, g, b;

	// 6 arises when the hue rounds up to 360; not-a-number goes to the same
	// default.
	int sector = (h_ >= 0 && h_ < 7) ? (int)h_ : -1;
	switch (sector) {
		case 0: {
			r = c;
			g = x;
			b = 0;
		} break;
		case 1: {
			r = x;
			g = c;
			b = 0;
		} break;
		case 2: {
			r = 0;
			g = c;
			b = x;
		} break;
		case 3: {
			r = 0;
			g = x;
			b = c;
		} break;
		case 4: {
			r = x;
			g = 0;
			b = c;
		} break;
		case 5: {
			r = c;
			g = 0;
			b = x;
		} break;
		default: {
			r = 0;
			g = 0;
			b = 0;
		} break;
	}

	// Lifts all three channels equally, so that the highest one reaches p_v.
	const float m = p_v - c;
	return Color(m + r, m + g, m + b, p_a);
}

Color::operator String() const {
	return rtos(r) + ", " + rtos(g) + ", " + rtos(b) + ", " + rtos(a);
}

bool Color::operator<(const Color &p_color) const {
	if (r == p_color.r) {
		if (g == p_color.g) {
			if (b == p_color.b) {
				return (a < p_color.a);
			}
			return (b < p_color.b);
		}
		return g < p_color.g;
	}
	return r < p_color.r;
}

// The weight is not clamped: 0 gives this colour, and values outside 0 to 1 extrapolate. Alpha is
// interpolated too.
Color Color::linear_interpolate(const Color &p_to, float p_weight) const {
	Color res = *this;
	res.r += (p_weight * (p_to.r - r));
	res.g += (p_weight * (p_to.g - g));
	res.b += (p_weight * (p_to.b - b));
	res.a += (p_weight * (p_to.a - a));
	return res;
}

// Scales towards black and keeps alpha: 0.8 darkened by 0.25 is 0.6.
Color Color::darkened(float p_amount) const {
	Color res = *this;
	res.r = res.r * (1.0f - p_amount);
	res.g = res.g * (1.0f - p_amount);
	res.b = res.b * (1.0f - p_amount);
	return res;
}

// Moves each channel by a share of its distance to 1 and keeps alpha: 0.2 lightened by 0.25 is
// 0.4.
Color Color::lightened(float p_amount) const {
	Color res = *this;
	res.r = res.r + (1.0f - res.r) * p_amount;
	res.g = res.g + (1.0f - res.g) * p_amount;
	res.b = res.b + (1.0f - res.b) * p_amount;
	return res;
}

// Channels are not premultiplied by alpha, on input or output. Red at alpha 0.5 over opaque blue
// gives sa 0.5, alpha 1 and colour (0.5, 0, 0.5).
Color Color::blend(const Color &p_over) const {
	Color res;
	float sa = 1.0 - p_over.a;
	res.a = a * sa + p_over.a;
	// Two fully transparent colours leave no weight to divide by below.
	if (res.a == 0) {
		return Color(0, 0, 0, 0);
	}
	res.r = (r * a * sa + p_over.r * p_over.a) / res.a;
	res.g = (g * a * sa + p_over.g * p_over.a) / res.a;
	res.b = (b * a * sa + p_over.b * p_over.a) / res.a;
	return res;
}

// Alpha is added like the rest, so two opaque colours sum to an alpha of 2.
Color Color::operator+(const Color &p_color) const {
	return Color(r + p_color.r, g + p_color.g, b + p_color.b, a + p_color.a);
}

void Color::operator+=(const Color &p_color) {
	r = r + p_color.r;
	g = g + p_color.g;
	b = b + p_color.b;
	a = a + p_color.a;
}

Color Color::operator-(const Color &p_color) const {
	return Color(r - p_color.r, g - p_color.g, b - p_color.b, a - p_color.a);
}

void Color::operator-=(const Color &p_color) {
	r = r - p_color.r;
	g = g - p_color.g;
	b = b - p_color.b;
	a = a - p_color.a;
}

Color Color::operator*(const Color &p_color) const {
	return Color(r * p_color.r, g * p_color.g, b * p_color.b, a * p_color.a);
}

// Scales alpha along with the colour; darkened() leaves it alone.
Color Color::operator*(const float &rvalue) const {
	return Color(r * rvalue, g * rvalue, b * rvalue, a * rvalue);
}

void Color::operator*=(const Color &p_color) {
	r = r * p_color.r;
	g = g * p_color.g;
	b = b * p_color.b;
	a = a * p_color.a;
}

void Color::operator*=(const float &rvalue) {
	r = r * rvalue;
	g = g * rvalue;
	b = b * rvalue;
	a = a * rvalue;
}

Color Color::operator/(const Color &p_color) const {
	return Color(r / p_color.r, g / p_color.g, b / p_color.b, a / p_color.a);
}

Color Color::operator/(const float &rvalue) const {
	// One division and four multiplications, so results can differ in the last bit from those of
	// operator/=.
	float inv = 1.0 / rvalue;
	return Color(r * inv, g * inv, b * inv, a * inv);
}

void Color::operator/=(const Color &p_color) {
	r = r / p_color.r;
	g = g / p_color.g;
	b = b / p_color.b;
	a = a / p_color.a;
}

void Color::operator/=(const float &rvalue) {
	if (rvalue == 0) {
		r = 1.0;
		g = 1.0;
		b = 1.0;
		a = 1.0;
	} else {
		r = r / rvalue;
		g = g / rvalue;
		b = b / rvalue;
		a = a / rvalue;
	}
}

Color Color::operator-() const {
	return Color(1.0 - r, 1.0 - g, 1.0 - b, 1.0 - a);
}
