#pragma once

// The tolerances and constants that the math types share.

#include "core/typedefs.h"

// Math values are 32-bit floats everywhere: saved bytes, the GPU and the
// physics all agree on that width, so it is not a build option.
static_assert(sizeof(real_t) == 4, "real_t must be the 32-bit IEEE float");

// Results must be the same on every build of the engine. On 32-bit x86 the
// x87 unit would keep intermediates in 80 bits and round them differently
// from one optimisation level to the next, so the build uses SSE arithmetic.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "Build with -msse2 -mfpmath=sse: x87 excess precision makes math results depend on the compiler's register use."
#endif

// General approximate comparisons and degenerate denominators.
#define CMP_EPSILON 0.00001
// Where squared magnitudes are compared (CMP_EPSILON squared).
#define CMP_EPSILON2 (CMP_EPSILON * CMP_EPSILON)
// Unit-length and unit-determinant tests, and ratio comparisons.
#define UNIT_EPSILON 0.001

#define Math_PI 3.1415926535897932384626433833
#define Math_TAU 6.2831853071795864769252867666
#define Math_SQRT12 0.7071067811865475244008443621
#define Math_SQRT2 1.4142135623730950488016887242

// The sides of a rectangle, in the order scripts number them.
enum Margin : uint32_t {
	MARGIN_LEFT,
	MARGIN_TOP,
	MARGIN_RIGHT,
	MARGIN_BOTTOM
};

// The corners of a rectangle, clockwise from the top left.
enum Corner : uint32_t {
	CORNER_TOP_LEFT,
	CORNER_TOP_RIGHT,
	CORNER_BOTTOM_RIGHT,
	CORNER_BOTTOM_LEFT
};

enum Orientation {
	HORIZONTAL,
	VERTICAL
};

enum HAlign {
	HALIGN_LEFT,
	HALIGN_CENTER,
	HALIGN_RIGHT
};

enum VAlign {
	VALIGN_TOP,
	VALIGN_CENTER,
	VALIGN_BOTTOM
};

// The winding asked for when a plane is built from three points p1, p2, p3:
// CLOCKWISE gives the normal (p1 - p3) x (p1 - p2), COUNTER_CLOCKWISE the
// opposite one, (p1 - p2) x (p1 - p3).
enum ClockDirection {
	CLOCKWISE,
	COUNTER_CLOCKWISE
};
