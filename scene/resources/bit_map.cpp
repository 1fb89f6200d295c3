/*
 * Keeps one bit per pixel, sets the bits from rectangles, image alpha or stored data, and turns
 * set areas into polygons. The alpha import, the stored data and the tracer's fill map get their
 * size through create, which checks it; the raw accessors rely on that size and on coordinates
 * their callers have checked. For polygons, clip_opaque_to_polygons scans for a set pixel not yet
 * marked, _march_square walks the outer edge of its region, _reduce thins that outline through
 * _rdp, and _fill_bits marks the region so the scan passes over the rest of it.
 */
#include "scene/resources/bit_map.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/print_string.h"
#include "core/set.h"

#include <string.h>

// Past this many pixels a pixel's index (y × width + x) and the count of the
// bits, spare ones included, would leave an int. Any shape within it is
// taken: a 20000 × 10 strip as well as a square.
static const double MAX_PIXELS = double(1 << 30);

// Whether a size of at least 1 × 1 holds few enough pixels (false for
// non-finite sides too).
static bool _pixels_fit(const Size2 &p_size) {
	// Multiplied as doubles, so large sides cannot overflow before the comparison.
	return double(p_size.x) * double(p_size.y) <= MAX_PIXELS;
}

// One byte more than the whole eighths, which holds any remainder: 10 × 3 is 30 pixels, so 3 + 1 =
// 4 bytes. A multiple of eight gets a spare byte, 16 pixels taking 3. The product is formed in 64
// bits before the division.
static int _byte_count(int p_width, int p_height) {
	return int(((int64_t)p_width * p_height) / 8) + 1;
}

// Checks no bounds: a p_x outside the row would land in a neighbouring row. With a width of 10,
// pixel (3, 2) has index 23, which is bit 7 of byte 2.
bool BitMap::_bit(int p_x, int p_y) const {
	const int index = p_y * width + p_x;
	return (bitmask[index / 8] >> (index % 8)) & 1;
}

// The writing twin of _bit, with the same index and the same duty on the caller to pass a pixel
// inside the map.
void BitMap::_set_raw(int p_x, int p_y, bool p_value) {
	const int index = p_y * width + p_x;
	uint8_t &byte = bitmask.ptrw()[index / 8];
	if (p_value) {
		byte |= 1 << (index % 8);
	} else {
		byte &= ~(1 << (index % 8));
	}
}

void BitMap::create(const Size2 &p_dimensions) {
	// Named as the reports name them.
	const struct {
		real_t width;
		real_t height;
	} p_size = { p_dimensions.x, p_dimensions.y };
	// NaN passes these two comparisons and is caught by the pixel limit. All three checks come
	// before the first assignment, so a refused size leaves the map as it was.
	FAIL_IF(p_size.width < 1);
	FAIL_IF(p_size.height < 1);
	const bool too_many_pixels = !_pixels_fit(p_dimensions);
	FAIL_IF(too_many_pixels);
	// Fractions are cut off here: a width of 2.9 becomes 2.
	width = p_size.width;
	height = p_size.height;
	FAIL_IF(bitmask.resize(_byte_count(width, height)) != OK);
	memset(bitmask.ptrw(), 0, bitmask.size());
}

// Works on a duplicate, so the conversion does not change the caller's image. A pixel is set when
// its alpha is strictly above the threshold: at 0.1, alpha 25 (0.098) stays clear and 26 (0.102)
// is set.
void BitMap::create_from_image_alpha(const Ref<Image> &p_image, float p_threshold) {
	FAIL_IF(p_image.is_null() || p_image->empty());
	Ref<Image> img = p_image->duplicate();
	img->convert(Image::FORMAT_LA8);
	FAIL_IF(img->get_format() != Image::FORMAT_LA8);

	// Clears the bits as well, so the loop below only has to set some.
	create(Size2(img->get_width(), img->get_height()));
	const PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *w = bitmask.ptrw();
	for (int i = 0; i < width * height; i++) {
		// LA8 stores two bytes per pixel, luminance then alpha, hence the odd index.
		if (r[i * 2 + 1] / 255.0 > p_threshold) {
			w[i / 8] |= 1 << (i % 8);
		}
	}
}

void BitMap::set_bit(const Point2 &p_pos, bool p_value) {
	const int x = p_pos.x;
	const int y = p_pos.y;
	FAIL_INDEX(x, width);
	FAIL_INDEX(y, height);
	_set_raw(x, y, p_value);
}

bool BitMap::get_bit(const Point2 &p_pos) const {
	const int x = Math::round(p_pos.x);
	const int y = Math::round(p_pos.y);
	FAIL_INDEX_V(x, width, false);
	FAIL_INDEX_V(y, height, false);
	return _bit(x, y);
}

void BitMap::set_bit_rect(const Rect2 &p_rect, bool p_value) {
	const int x = p_rect.position.x;
	const int y = p_rect.position.y;
	const int w = p_rect.size.x;
	const int h = p_rect.size.y;
	if (x + w < 0 || x > width || y + h < 0 || y > height) {
		return;
	}
	// The bounds are clamped to the map, so a rectangle may hang over its edges: x = -2 with a
	// width of 5 sets columns 0 to 2. One that merely touches an edge gives empty loops.
	for (int j = MAX(y, 0); j < MIN(y + h, height); j++) {
		for (int i = MAX(x, 0); i < MIN(x + w, width); i++) {
			_set_raw(i, j, p_value);
		}
	}
}

int BitMap::get_true_bit_count() const {
	int count = 0;
	for (int i = 0; i < bitmask.size(); i++) {
		uint8_t b = bitmask[i];
		while (b) {
			count += b & 1;
			b >>= 1;
		}
	}
	return count;
}

Size2 BitMap::get_size() const {
	return Size2(width, height);
}

// Restores what _get_data produced.
void BitMap::_set_data(const Dictionary &p_d) {
	FAIL_IF(!p_d.has("size"));
	FAIL_IF(!p_d.has("data"));
	const Vector2 size = p_d["size"];
	const PoolVector<uint8_t> data = p_d["data"];
	// The stored bytes must cover the stored size: a map never reads past
	// its bytes.
	const bool size_ok = size.x >= 1 && size.y >= 1 && _pixels_fit(size);
	FAIL_IF(size_ok && data.size() < _byte_count(size.x, size.y));
	// A bad size is passed on too, so that create reports it; the test after it then leaves before
	// the bytes are touched.
	create(size);
	if (!size_ok || width != int(size.x) || height != int(size.y)) {
		return;
	}
	// Takes the stored length, which may be more than the size needs, in place of the one create
	// chose.
	FAIL_IF(bitmask.resize(data.size()) != OK);
	if (data.size()) {
		memcpy(bitmask.ptrw(), data.read().ptr(), data.size());
	}
}

Dictionary BitMap::_get_data() const {
	Dictionary d;
	d["size"] = get_size();
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(bitmask.size()) != OK, Dictionary());
	if (bitmask.size()) {
		memcpy(data.write().ptr(), bitmask.ptr(), bitmask.size());
	}
	d["data"] = data;
	return d;
}

// Sets each clear pixel of the rectangle that has a set pixel within p_pixels of it, measured
// between pixel positions. Both the pixels changed and the pixels looked at lie inside the
// rectangle.
void BitMap::grow_mask(int p_pixels, const Rect2 &p_rect) {
	const Rect2i r = Rect2i(0, 0, width, height).clip(Rect2i(p_rect.position.x, p_rect.position.y, p_rect.size.x, p_rect.size.y));
	// The search reads this snapshot, not the map being changed; otherwise a pixel set a moment
	// ago would count as a source and the growth would run on across the rectangle.
	Ref<BitMap> copy;
	copy.instance();
	copy->width = width;
	copy->height = height;
	copy->bitmask = bitmask;

	for (int y = r.position.y; y < r.position.y + r.size.y; y++) {
		for (int x = r.position.x; x < r.position.x + r.size.x; x++) {
			if (copy->_bit(x, y)) {
				continue;
			}
			bool found = false;
			for (int dy = -p_pixels; dy <= p_pixels && !found; dy++) {
				for (int dx = -p_pixels; dx <= p_pixels; dx++) {
					const int nx = x + dx;
					const int ny = y + dy;
					if (nx < 0 || nx >= width || ny < 0 || ny >= height) {
						continue;
					}
					if (nx < p_rect.position.x || !(nx < p_rect.position.x + p_rect.size.x)) {
						continue;
					}
					if (ny < p_rect.position.y || !(ny < p_rect.position.y + p_rect.size.y)) {
						continue;
					}
					// The epsilon keeps pixels exactly at the radius despite rounding. With a
					// radius of 2, offsets (2, 0) and (1, 1) count, while (2, 1) at 2.24 does not.
					const float d = Point2(x, y).distance_to(Point2(nx, ny)) - CMP_EPSILON;
					if (d > p_pixels) {
						continue;
					}
					if (copy->_bit(nx, ny)) {
						found = true;
						break;
					}
				}
			}
			if (found) {
				_set_raw(x, y, true);
			}
		}
	}
}

// The tracer reads the whole clip rectangle, so regions at its right and
// bottom edges get their full outlines.
bool BitMap::_traced_bit(const Rect2i &p_rect, int p_x, int p_y) const {
	// Outside the rectangle everything reads as clear, which closes the outline of a region cut by
	// its edge. It also keeps _bit in range, since the tracer probes one pixel beyond each side.
	if (p_x < p_rect.position.x || p_y < p_rect.position.y || p_x >= p_rect.position.x + p_rect.size.x || p_y >= p_rect.position.y + p_rect.size.y) {
		return false;
	}
	return _bit(p_x, p_y);
}

// Walks pixel corners, not pixels: (curx, cury) is the top left corner of the pixel with those
// coordinates. The walk keeps set pixels on its left as it travels and ends on returning to the
// start. A lone pixel at (3, 2) gives sv 8, 2, 1, 4, that is down, right, up, left, through (3,
// 3), (4, 3), (4, 2) and back to (3, 2).
Vector<Vector2> BitMap::_march_square(const Rect2i &p_rect, const Vector2i &p_start) const {
	int stepx = 0;
	int stepy = 0;
	int prevx = 0;
	int prevy = 0;
	const int startx = p_start.x;
	const int starty = p_start.y;
	int curx = startx;
	int cury = starty;
	unsigned int count = 0;
	// Saddle corners met once, as x << 32 | y.
	Set<uint64_t> case9s;
	Set<uint64_t> case6s;
	Vector<Vector2> _points;
	do {
		// The four pixels round the corner as bits: 1 upper left, 2 upper right, 4 lower left, 8
		// lower right.
		int sv = 0;
		if (_traced_bit(p_rect, curx - 1, cury - 1)) {
			sv += 1;
		}
		if (_traced_bit(p_rect, curx, cury - 1)) {
			sv += 2;
		}
		if (_traced_bit(p_rect, curx - 1, cury)) {
			sv += 4;
		}
		if (_traced_bit(p_rect, curx, cury)) {
			sv += 8;
		}
		// With none or all four pixels set, the corner lies on no edge and there is no direction
		// to follow.
		FAIL_IF_V(sv == 0 || sv == 15, Vector<Vector2>());

		switch (sv) {
			case 1:
			case 5:
			case 13:
				stepx = 0;
				stepy = -1;
				break;
			case 8:
			case 10:
			case 11:
				stepx = 0;
				stepy = 1;
				break;
			case 4:
			case 12:
			case 14:
				stepx = -1;
				stepy = 0;
				break;
			case 2:
			case 3:
			case 7:
				stepx = 1;
				stepy = 0;
				break;
			// Only the upper left and lower right pixels are set, so the outline can pass this
			// corner twice. The first visit leaves upwards and the second downwards; without the
			// memory the walk would repeat its first exit.
			case 9: {
				const uint64_t cur = (uint64_t(uint32_t(curx)) << 32) | uint32_t(cury);
				if (case9s.has(cur)) {
					stepx = 0;
					stepy = 1;
					case9s.erase(cur);
				} else {
					stepx = 0;
					stepy = -1;
					case9s.insert(cur);
				}
			} break;
			// The other diagonal, handled the same way: right on the first visit, left on the
			// second.
			case 6: {
				const uint64_t cur = (uint64_t(uint32_t(curx)) << 32) | uint32_t(cury);
				if (case6s.has(cur)) {
					stepx = -1;
					stepy = 0;
					case6s.erase(cur);
				} else {
					stepx = 1;
					stepy = 0;
					case6s.insert(cur);
				}
			} break;
			default:
				REPORT_ERROR("this shouldn't happen.");
		}
		curx += stepx;
		cury += stepy;
		// Points are relative to the rectangle's origin: corner (13, 7) in a rectangle at (10, 5)
		// becomes (3, 2).
		const Vector2 point(curx - p_rect.position.x, cury - p_rect.position.y);
		// A step in the same direction moves the last point along instead of adding one, so a
		// straight run yields only its end.
		if (stepx == prevx && stepy == prevy && _points.size()) {
			_points.ptrw()[_points.size() - 1] = point;
		} else {
			_points.push_back(point);
		}
		count++;
		prevx = stepx;
		prevy = stepy;
		FAIL_IF_V((int)count > width * height, _points);
	} while (curx != startx || cury != starty);
	return _points;
}

// Distance from p_i to the line through the other two points. Vertical lines are handled first
// because their slope would divide by zero. For the line (0, 0) to (4, 4) and the point (0, 2),
// the slope is 1 and the value -2, giving 2 / √2 = 1.41.
static float _perpendicular_distance(const Vector2 &p_i, const Vector2 &p_start, const Vector2 &p_end) {
	float res;
	if (p_start.x == p_end.x) {
		res = Math::abs(p_i.x - p_end.x);
	} else if (p_start.y == p_end.y) {
		res = Math::abs(p_i.y - p_end.y);
	} else {
		const float slope = (p_end.y - p_start.y) / (p_end.x - p_start.x);
		const float intercept = p_start.y - (slope * p_start.x);
		const float value = slope * p_i.x - p_i.y + intercept;
		res = Math::abs(value) / Math::sqrt(Math::pow(slope, 2.0f) + 1.0f);
	}
	return res;
}

// Ramer-Douglas-Peucker simplification: finds the point farthest from the line between the ends,
// splits there if it is beyond the tolerance, and otherwise keeps just the two ends. Both parts
// are shorter than the input, so the recursion ends.
static Vector<Vector2> _rdp(const Vector<Vector2> &p_v, float p_optimization) {
	if (p_v.size() < 3) {
		return p_v;
	}
	int index = -1;
	float dist = 0;
	for (int i = 1; i < p_v.size() - 1; i++) {
		const float cdist = _perpendicular_distance(p_v[i], p_v[0], p_v[p_v.size() - 1]);
		if (cdist > dist) {
			dist = cdist;
			index = i;
		}
	}
	if (dist > p_optimization) {
		Vector<Vector2> left, right;
		// The split point goes to the right part only, so joining the results does not repeat it.
		// Of 10 points split at index 4, the left part gets 0 to 3 and the right 4 to 9.
		FAIL_IF_V(left.resize(index) != OK, Vector<Vector2>());
		for (int i = 0; i < index; i++) {
			left.ptrw()[i] = p_v[i];
		}
		FAIL_IF_V(right.resize(p_v.size() - index) != OK, Vector<Vector2>());
		for (int i = 0; i < right.size(); i++) {
			right.ptrw()[i] = p_v[index + i];
		}
		Vector<Vector2> r1 = _rdp(left, p_optimization);
		const Vector<Vector2> r2 = _rdp(right, p_optimization);
		const int middle = r1.size();
		FAIL_IF_V(r1.resize(r1.size() + r2.size()) != OK, Vector<Vector2>());
		for (int i = 0; i < r2.size(); i++) {
			r1.ptrw()[middle + i] = r2[i];
		}
		return r1;
	}
	Vector<Vector2> ret;
	ret.push_back(p_v[0]);
	ret.push_back(p_v[p_v.size() - 1]);
	return ret;
}

static Vector<Vector2> _reduce(const Vector<Vector2> &points, const Rect2i &rect, float epsilon) {
	const int size = points.size();
	FAIL_IF_V(size < 3, Vector<Vector2>());
	// Too few points to simplify.
	if (size <= 8) {
		return points;
	}
	// The tolerance is held to half the shorter side of the rectangle: 2.0 becomes 1.5 when that
	// side is 3 pixels.
	const float maxEp = MIN(rect.size.x, rect.size.y);
	const float ep = CLAMP(epsilon, 0.0f, maxEp / 2);
	Vector<Vector2> result = _rdp(points, ep);

	const Vector2 last = result[result.size() - 1];
	if (last.y > result[0].y && last.distance_to(result[0]) < ep * 0.5f) {
		result.ptrw()[0].y = last.y;
		result.resize_shrink(result.size() - 1);
	}
	return result;
}

// The pixels of p_rect set in p_map and 8-connected to p_pos, marked in the
// fill map; depth first with an explicit stack, not by recursion. A popped
// entry resumes at the position it descended from, which is filled by then
// and so skipped.
void BitMap::_fill_bits(const Ref<BitMap> &p_map, const Vector2i &p_pos, const Rect2i &p_rect, Ref<BitMap> &r_fill) const {
	// A pixel together with the place its neighbour scan has reached.
	struct FillBitsStackEntry {
		Vector2i pos;
		int i = 0;
		int j = 0;
	};
	Vector<FillBitsStackEntry> stack;
	int max_stack = 0;
	FillBitsStackEntry cur;
	cur.pos = p_pos;
	// The 3 × 3 scan includes the centre, so the start pixel, not marked beforehand, gets marked
	// as well.
	cur.i = p_pos.x - 1;
	cur.j = p_pos.y - 1;
	while (true) {
		bool descended = false;
		// cur.j goes back to the top only when cur.i advances, which lets a popped entry carry on
		// in the middle of a column.
		for (; cur.i <= cur.pos.x + 1; cur.i++, cur.j = cur.pos.y - 1) {
			for (; cur.j <= cur.pos.y + 1; cur.j++) {
				const int i = cur.i;
				const int j = cur.j;
				if (i < p_rect.position.x || i >= p_rect.position.x + p_rect.size.x) {
					continue;
				}
				if (j < p_rect.position.y || j >= p_rect.position.y + p_rect.size.y) {
					continue;
				}
				if (r_fill->_bit(i, j) || !p_map->_bit(i, j)) {
					continue;
				}
				// Marked before descending, so no pixel is entered twice and the stack cannot
				// outgrow the number of pixels.
				r_fill->_set_raw(i, j, true);
				stack.push_back(cur);
				cur.pos = Vector2i(i, j);
				cur.i = i - 1;
				cur.j = j - 1;
				descended = true;
				break;
			}
			if (descended) {
				break;
			}
		}
		if (descended) {
			max_stack = MAX(max_stack, stack.size());
			continue;
		}
		if (stack.empty()) {
			break;
		}
		cur = stack[stack.size() - 1];
		stack.resize_shrink(stack.size() - 1);
	}
	print_verbose("BitMap: Max stack size: " + itos(max_stack));
}

// Gives one outer outline per 8-connected region. Holes get no polygon of their own, but a
// separate region inside a hole does. Points are relative to the clipped rectangle, so a p_rect
// starting at (-5, 0) yields points measured from (0, 0).
Vector<Vector<Vector2>> BitMap::clip_opaque_to_polygons(const Rect2 &p_rect, float p_epsilon) const {
	const Rect2i r = Rect2i(0, 0, width, height).clip(Rect2i(p_rect.position.x, p_rect.position.y, p_rect.size.x, p_rect.size.y));
	print_verbose("BitMap: Rect: " + String(r));

	Ref<BitMap> fill;
	fill.instance();
	Vector<Vector<Vector2>> polygons;
	if (r.size.x <= 0 || r.size.y <= 0) {
		return polygons;
	}
	fill->create(get_size());
	const Ref<BitMap> self(const_cast<BitMap *>(this));
	for (int i = r.position.y; i < r.position.y + r.size.y; i++) {
		for (int j = r.position.x; j < r.position.x + r.size.x; j++) {
			// In row order, the first unmarked pixel of a region has nothing set to its left or in
			// the row above touching it, so its top left corner is a plain convex corner to start
			// from.
			if (!fill->_bit(j, i) && _bit(j, i)) {
				const Vector<Vector2> polygon = _march_square(r, Vector2i(j, i));
				print_verbose("BitMap: Pre reduce: " + itos(polygon.size()));
				const Vector<Vector2> reduced = _reduce(polygon, r, p_epsilon);
				print_verbose("BitMap: Post reduce: " + itos(reduced.size()));
				polygons.push_back(reduced);
				// Must follow each trace, or the region's next pixel would start another one.
				_fill_bits(self, Vector2i(j, i), r, fill);
			}
		}
	}
	return polygons;
}

Array BitMap::_opaque_to_polygons_bind(const Rect2 &p_rect, float p_epsilon) const {
	const Vector<Vector<Vector2>> result = clip_opaque_to_polygons(p_rect, p_epsilon);
	Array result_array;
	FAIL_IF_V(result_array.resize(result.size()) != OK, Array());
	for (int i = 0; i < result.size(); i++) {
		const Vector<Vector2> &polygon = result[i];
		PoolVector2Array polygon_array;
		FAIL_IF_V(polygon_array.resize(polygon.size()) != OK, Array());
		{
			// The block ends the write access before the array is stored in the result.
			PoolVector2Array::Write w = polygon_array.write();
			for (int j = 0; j < polygon.size(); j++) {
				w[j] = polygon[j];
			}
		}
		result_array[i] = polygon_array;
	}
	return result_array;
}

void BitMap::_bind_methods() {
	ClassDB::bind_method("create", &BitMap::create);
	ClassDB::bind_method("create_from_image_alpha", &BitMap::create_from_image_alpha, 0.1);
	ClassDB::bind_method("set_bit", &BitMap::set_bit);
	ClassDB::bind_method("get_bit", &BitMap::get_bit);
	ClassDB::bind_method("set_bit_rect", &BitMap::set_bit_rect);
	ClassDB::bind_method("get_true_bit_count", &BitMap::get_true_bit_count);
	ClassDB::bind_method("get_size", &BitMap::get_size);
	ClassDB::bind_method("_set_data", &BitMap::_set_data);
	ClassDB::bind_method("_get_data", &BitMap::_get_data);
	ClassDB::bind_method("grow_mask", &BitMap::grow_mask);
	ClassDB::bind_method("opaque_to_polygons", &BitMap::_opaque_to_polygons_bind, 2.0);

	// Saved with the resource but kept out of the editor's inspector.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}
