#pragma once

#include "core/math/vector2i.h"

class String;

// The integer twin of Rect2, for pixel areas. Unlike Rect2, its tests are
// inclusive: rectangles that share an edge intersect.
struct Rect2i {
	Vector2i position;
	Vector2i size;

	Rect2i() {}
	Rect2i(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
	Rect2i(const Vector2i &p_pos, const Vector2i &p_size) :
			position(p_pos), size(p_size) {}

	// Ends are taken in 64 bits: a position and a size from a file or a
	// script may together pass the int range.
	bool intersects(const Rect2i &p_rect) const {
		if (position.x > int64_t(p_rect.position.x) + p_rect.size.x) {
			return false;
		}
		if (int64_t(position.x) + size.x < p_rect.position.x) {
			return false;
		}
		if (position.y > int64_t(p_rect.position.y) + p_rect.size.y) {
			return false;
		}
		if (int64_t(position.y) + size.y < p_rect.position.y) {
			return false;
		}
		return true;
	}

	// The overlap; the all-zero rectangle when there is none. Its size lies
	// between one of the sizes and 0, so it fits an int again.
	Rect2i clip(const Rect2i &p_rect) const {
		if (!intersects(p_rect)) {
			return Rect2i();
		}
		Rect2i new_rect;
		new_rect.position.x = MAX(p_rect.position.x, position.x);
		new_rect.position.y = MAX(p_rect.position.y, position.y);
		const int64_t end_x = MIN(int64_t(p_rect.position.x) + p_rect.size.x, int64_t(position.x) + size.x);
		const int64_t end_y = MIN(int64_t(p_rect.position.y) + p_rect.size.y, int64_t(position.y) + size.y);
		new_rect.size.x = int32_t(end_x - new_rect.position.x);
		new_rect.size.y = int32_t(end_y - new_rect.position.y);
		return new_rect;
	}

	bool operator==(const Rect2i &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2i &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	operator String() const;
};
