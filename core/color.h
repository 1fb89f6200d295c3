#pragma once

#include "core/typedefs.h"

class String;

// An RGBA colour: four floats, nominally 0 to 1 (1 is full intensity and full
// opacity). Nothing clamps the stored channels; only the text form clamps its
// own digits. The default is opaque black, which is also what the parsers give
// on failure.
struct Color {
	union {
		struct {
			float r;
			float g;
			float b;
			float a;
		};
		float components[4];
	};

	bool operator==(const Color &p_color) const { return r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a; }
	bool operator!=(const Color &p_color) const { return r != p_color.r || g != p_color.g || b != p_color.b || a != p_color.a; }
	// Lexicographic on r, g, b, then a.
	bool operator<(const Color &p_color) const;

	// Packed forms, 8 or 16 bits a channel, named by their fields from the
	// most significant end. Out-of-range channels wrap rather than clamp.
	uint32_t to_argb32() const;
	uint32_t to_abgr32() const;
	uint32_t to_rgba32() const;
	uint64_t to_argb64() const;
	uint64_t to_abgr64() const;
	uint64_t to_rgba64() const;

	float get_h() const;
	float get_s() const;
	float get_v() const;
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0);

	float &operator[](int idx) { return components[idx]; }
	const float &operator[](int idx) const { return components[idx]; }

	Color operator+(const Color &p_color) const;
	void operator+=(const Color &p_color);

	// Unary minus is 1 minus each channel, alpha included.
	Color operator-() const;
	Color operator-(const Color &p_color) const;
	void operator-=(const Color &p_color);

	Color operator*(const Color &p_color) const;
	Color operator*(const float &rvalue) const;
	void operator*=(const Color &p_color);
	void operator*=(const float &rvalue);

	// Only the compound division by a float guards against zero (every channel
	// becomes 1); the others follow the floating-point rules.
	Color operator/(const Color &p_color) const;
	Color operator/(const float &rvalue) const;
	void operator/=(const Color &p_color);
	void operator/=(const float &rvalue);

	void invert();
	void contrast();
	Color inverted() const;
	Color contrasted() const;

	Color linear_interpolate(const Color &p_to, float p_weight) const;
	Color darkened(float p_amount) const;
	Color lightened(float p_amount) const;
	// p_over drawn over this colour with alpha compositing.
	Color blend(const Color &p_over) const;

	// Deprecated: warns on its first call in the process.
	float gray() const;

	static Color hex(uint32_t p_hex);
	static Color hex64(uint64_t p_hex);
	// Shared-exponent RGB: 9-bit mantissas for r, g, b from the low end, then
	// a 5-bit exponent with a bias of 24.
	static Color from_rgbe9995(uint32_t p_rgbe);
	// Accepts RGB, ARGB, RRGGBB and AARRGGBB, with or without "#".
	static Color html(const String &p_color);
	// Only the six- and eight-digit forms count as valid.
	static bool html_is_valid(const String &p_color);
	// Looks the name up ignoring case and the separators " -_'.".
	// Safe to call from any thread, the first call included.
	static Color named(const String &p_name);
	// Six lower-case hex digits, red first; with p_alpha, alpha first (eight).
	String to_html(bool p_alpha = true) const;
	// Ignores this colour's channels.
	Color from_hsv(float p_h, float p_s, float p_v, float p_a) const;

	operator String() const;

	Color(float p_r, float p_g, float p_b, float p_a = 1.0) {
		r = p_r;
		g = p_g;
		b = p_b;
		a = p_a;
	}
	Color() {
		r = 0;
		g = 0;
		b = 0;
		a = 1.0;
	}
};
