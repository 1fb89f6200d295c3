#pragma once

#include "core/image.h"
#include "core/math/rect2.h"
#include "core/math/rect2i.h"
#include "core/resource.h"
#include "core/vector.h"

// A two-dimensional array of bits, one per pixel, packed eight to a byte
// (pixel y × width + x is bit index % 8 of byte index / 8, lowest bit first;
// the array holds floor(width × height / 8) + 1 bytes). Textures keep their
// opacity as one; it can be grown by a radius and traced into outline
// polygons.
class BitMap : public Resource {
	TDCLASS(BitMap, Resource);

	Vector<uint8_t> bitmask;
	int width = 0;
	int height = 0;

	Vector<Vector2> _march_square(const Rect2i &p_rect, const Vector2i &p_start) const;
	void _fill_bits(const Ref<BitMap> &p_map, const Vector2i &p_pos, const Rect2i &p_rect, Ref<BitMap> &r_fill) const;
	bool _traced_bit(const Rect2i &p_rect, int p_x, int p_y) const;
	bool _bit(int p_x, int p_y) const;
	void _set_raw(int p_x, int p_y, bool p_value);

	Array _opaque_to_polygons_bind(const Rect2 &p_rect, float p_epsilon) const;

protected:
	void _set_data(const Dictionary &p_d);
	Dictionary _get_data() const;
	static void _bind_methods();

public:
	void create(const Size2 &p_size);
	void create_from_image_alpha(const Ref<Image> &p_image, float p_threshold = 0.1);

	void set_bit(const Point2 &p_pos, bool p_value);
	bool get_bit(const Point2 &p_pos) const;
	void set_bit_rect(const Rect2 &p_rect, bool p_value);
	int get_true_bit_count() const;
	Size2 get_size() const;

	void grow_mask(int p_pixels, const Rect2 &p_rect);
	Vector<Vector<Vector2>> clip_opaque_to_polygons(const Rect2 &p_rect, float p_epsilon = 2.0) const;
};
