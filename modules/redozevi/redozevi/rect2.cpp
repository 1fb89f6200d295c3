// Rectangles through the C tables.
// Forwarding of the C entries, one line each: every entry converts its blocks
// and calls the engine operation of the same name.
#include "core/math/rect2.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Rectangles are kept as a position and a size, not as two corners, and the entries build, read,
// change or combine them in that form. The two constructors fill raw storage in r_dest, while the
// rest need a p_self block that already holds a Rect2. Only the position and size setters alter
// p_self; operations such as clip, merge and grow leave their inputs alone and return a new block.
// A null pointer ends a call before any block is converted, with 0, false, an empty string or a
// default-constructed value where a result is due.
extern "C" void tandu_rect2_new_with_position_and_size(tandu_rect2 *r_dest, const tandu_vector2 *p_pos, const tandu_vector2 *p_size) {
	FAIL_IF(r_dest == nullptr || p_pos == nullptr || p_size == nullptr);
	memnew_placement(r_dest, Rect2(redozevi_value<Vector2>(p_pos), redozevi_value<Vector2>(p_size)));
}

// The last two numbers are a width and a height, not a far corner: (10, 20, 30, 40) reaches to
// (40, 60). Their sign is not checked here.
extern "C" void tandu_rect2_new(tandu_rect2 *r_dest, const tandu_real p_x, const tandu_real p_y, const tandu_real p_width, const tandu_real p_height) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Rect2(p_x, p_y, p_width, p_height));
}

extern "C" tandu_string tandu_rect2_as_string(const tandu_rect2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<Rect2>(p_self)));
}

// Null gives 0, the same answer as a rectangle of zero width or height.
extern "C" tandu_real tandu_rect2_get_area(const tandu_rect2 *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<Rect2>(p_self).get_area();
}

extern "C" tandu_bool tandu_rect2_intersects(const tandu_rect2 *p_self, const tandu_rect2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Rect2>(p_self).intersects(redozevi_value<Rect2>(p_b));
}

// The order matters: this asks whether p_b lies within p_self, not the reverse.
extern "C" tandu_bool tandu_rect2_encloses(const tandu_rect2 *p_self, const tandu_rect2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Rect2>(p_self).encloses(redozevi_value<Rect2>(p_b));
}

// Null answers false here although tandu_rect2_get_area answers 0 for it, so false does not prove
// that a rectangle was passed.
extern "C" tandu_bool tandu_rect2_has_no_area(const tandu_rect2 *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<Rect2>(p_self).has_no_area();
}

// The result is the part both rectangles share: (0, 0, 10, 10) and (5, 5, 10, 10) give (5, 5, 5,
// 5).
extern "C" tandu_rect2 tandu_rect2_clip(const tandu_rect2 *p_self, const tandu_rect2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).clip(redozevi_value<Rect2>(p_b)));
}

// The result is the smallest rectangle around both, including space that neither covers: (0, 0,
// 10, 10) and (5, 5, 10, 10) give (0, 0, 15, 15).
extern "C" tandu_rect2 tandu_rect2_merge(const tandu_rect2 *p_self, const tandu_rect2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).merge(redozevi_value<Rect2>(p_b)));
}

extern "C" tandu_bool tandu_rect2_has_point(const tandu_rect2 *p_self, const tandu_vector2 *p_point) {
	FAIL_IF_V(p_self == nullptr || p_point == nullptr, false);
	return redozevi_value<Rect2>(p_self).has_point(redozevi_value<Vector2>(p_point));
}

// The amount is added on each side, so the size changes by twice as much: (10, 10, 20, 20) grown
// by 5 is (5, 5, 30, 30).
extern "C" tandu_rect2 tandu_rect2_grow(const tandu_rect2 *p_self, const tandu_real p_by) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).grow(p_by));
}

// The rectangle is stretched just far enough to reach the point: (0, 0, 10, 10) expanded to (15,
// 5) is (0, 0, 15, 10).
extern "C" tandu_rect2 tandu_rect2_expand(const tandu_rect2 *p_self, const tandu_vector2 *p_to) {
	FAIL_IF_V(p_self == nullptr || p_to == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).expand(redozevi_value<Vector2>(p_to)));
}

extern "C" tandu_bool tandu_rect2_operator_equal(const tandu_rect2 *p_self, const tandu_rect2 *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<Rect2>(p_self) == redozevi_value<Rect2>(p_b);
}

// The caller gets a separate block; writing to it does not move the rectangle, which takes
// tandu_rect2_set_position.
extern "C" tandu_vector2 tandu_rect2_get_position(const tandu_rect2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Rect2>(p_self).position);
}

extern "C" tandu_vector2 tandu_rect2_get_size(const tandu_rect2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	return redozevi_result<tandu_vector2>(redozevi_value<Rect2>(p_self).size);
}

// The size stays, so the far corner moves along: (0, 0, 10, 10) moved to (5, 5) now ends at (15,
// 15).
extern "C" void tandu_rect2_set_position(tandu_rect2 *p_self, const tandu_vector2 *p_pos) {
	FAIL_IF(p_self == nullptr || p_pos == nullptr);
	redozevi_value<Rect2>(p_self).position = redozevi_value<Vector2>(p_pos);
}

extern "C" void tandu_rect2_set_size(tandu_rect2 *p_self, const tandu_vector2 *p_size) {
	FAIL_IF(p_self == nullptr || p_size == nullptr);
	redozevi_value<Rect2>(p_self).size = redozevi_value<Vector2>(p_size);
}

// The sides come in the order left, top, right, bottom, and being all of one type a swap would
// compile. With 1, 2, 3, 4 the rectangle (10, 10, 20, 20) becomes (9, 8, 24, 26).
extern "C" tandu_rect2 tandu_rect2_grow_individual(const tandu_rect2 *p_self, const tandu_real p_left, const tandu_real p_top, const tandu_real p_right, const tandu_real p_bottom) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).grow_individual(p_left, p_top, p_right, p_bottom));
}

// The side arrives as a plain integer and is cast to the engine's Margin, so its numbers must
// agree with that enum.
extern "C" tandu_rect2 tandu_rect2_grow_margin(const tandu_rect2 *p_self, const tandu_int p_margin, const tandu_real p_by) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	// A value that is no side grows none: the rectangle comes back as it was.
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).grow_margin((Margin)p_margin, p_by));
}

// Negative sizes are turned positive while the same area stays covered: (10, 10, -4, -6) becomes
// (6, 4, 4, 6).
extern "C" tandu_rect2 tandu_rect2_abs(const tandu_rect2 *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_rect2>(Rect2()));
	return redozevi_result<tandu_rect2>(redozevi_value<Rect2>(p_self).abs());
}
