#pragma once

#include "core/math/vector2.h"

class String;
struct Transform2D;

// An axis-aligned rectangle: `position` and `size`, its end at position +
// size. Sizes may be negative; only `abs` and `has_no_area` care.
struct Rect2 {
	Point2 position;
	Size2 size;

	Rect2() {}
	Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
	Rect2(const Point2 &p_pos, const Size2 &p_size) :
			position(p_pos), size(p_size) {}

	real_t get_area() const { return size.x * size.y; }
	bool has_no_area() const { return size.x <= 0 || size.y <= 0; }

	// Rectangles that only touch don't intersect.
	bool intersects(const Rect2 &p_rect) const {
		if (position.x >= (p_rect.position.x + p_rect.size.x)) {
			return false;
		}
		if ((position.x + size.x) <= p_rect.position.x) {
			return false;
		}
		if (position.y >= (p_rect.position.y + p_rect.size.y)) {
			return false;
		}
		if ((position.y + size.y) <= p_rect.position.y) {
			return false;
		}
		return true;
	}

	// The ends compare strictly, so a rectangle doesn't enclose an equal one.
	bool encloses(const Rect2 &p_rect) const {
		return (p_rect.position.x >= position.x) && (p_rect.position.y >= position.y) &&
				((p_rect.position.x + p_rect.size.x) < (position.x + size.x)) &&
				((p_rect.position.y + p_rect.size.y) < (position.y + size.y));
	}

	// Inside on the position edges, outside on the end edges.
	bool has_point(const Point2 &p_point) const {
		if (p_point.x < position.x) {
			return false;
		}
		if (p_point.y < position.y) {
			return false;
		}
		if (p_point.x >= (position.x + size.x)) {
			return false;
		}
		if (p_point.y >= (position.y + size.y)) {
			return false;
		}
		return true;
	}

	// The overlap; the all-zero rectangle when there is none.
	Rect2 clip(const Rect2 &p_rect) const {
		if (!intersects(p_rect)) {
			return Rect2();
		}
		Rect2 new_rect;
		new_rect.position.x = MAX(p_rect.position.x, position.x);
		new_rect.position.y = MAX(p_rect.position.y, position.y);
		Point2 p_rect_end = p_rect.position + p_rect.size;
		Point2 end = position + size;
		new_rect.size.x = MIN(p_rect_end.x, end.x) - new_rect.position.x;
		new_rect.size.y = MIN(p_rect_end.y, end.y) - new_rect.position.y;
		return new_rect;
	}

	Rect2 merge(const Rect2 &p_rect) const {
		Rect2 new_rect;
		new_rect.position.x = MIN(p_rect.position.x, position.x);
		new_rect.position.y = MIN(p_rect.position.y, position.y);
		new_rect.size.x = MAX(p_rect.position.x + p_rect.size.x, position.x + size.x);
		new_rect.size.y = MAX(p_rect.position.y + p_rect.size.y, position.y + size.y);
		new_rect.size = new_rect.size - new_rect.position;
		return new_rect;
	}

	Rect2 grow(real_t p_by) const {
		Rect2 g = *this;
		g.position.x -= p_by;
		g.position.y -= p_by;
		g.size.x += p_by * 2;
		g.size.y += p_by * 2;
		return g;
	}

	Rect2 grow_individual(real_t p_left, real_t p_top, real_t p_right, real_t p_bottom) const {
		Rect2 g = *this;
		g.position.x -= p_left;
		g.position.y -= p_top;
		g.size.x += p_left + p_right;
		g.size.y += p_top + p_bottom;
		return g;
	}

	// Moves one side out by `p_amount`; an unknown margin changes nothing.
	Rect2 grow_margin(Margin p_margin, real_t p_amount) const {
		Rect2 g = *this;
		g = g.grow_individual((MARGIN_LEFT == p_margin) ? p_amount : 0,
				(MARGIN_TOP == p_margin) ? p_amount : 0,
				(MARGIN_RIGHT == p_margin) ? p_amount : 0,
				(MARGIN_BOTTOM == p_margin) ? p_amount : 0);
		return g;
	}

	// The same area with a non-negative size.
	Rect2 abs() const {
		return Rect2(Point2(position.x + MIN(size.x, (real_t)0), position.y + MIN(size.y, (real_t)0)), size.abs());
	}

	Rect2 expand(const Vector2 &p_vector) const {
		Rect2 r = *this;
		r.expand_to(p_vector);
		return r;
	}

	void expand_to(const Vector2 &p_vector) {
		Vector2 begin = position;
		Vector2 end = position + size;

		if (p_vector.x < begin.x) {
			begin.x = p_vector.x;
		}
		if (p_vector.y < begin.y) {
			begin.y = p_vector.y;
		}
		if (p_vector.x > end.x) {
			end.x = p_vector.x;
		}
		if (p_vector.y > end.y) {
			end.y = p_vector.y;
		}

		position = begin;
		size = end - begin;
	}

	bool operator==(const Rect2 &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2 &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	// Where the segment from `p_from` to `p_to` first meets the rectangle, and
	// the normal of the side it enters through (zero when it starts inside).
	bool intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos = nullptr, Point2 *r_normal = nullptr) const;
	// Whether `p_rect`, placed by `p_xform`, overlaps this rectangle.
	bool intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const;

	operator String() const;
};
