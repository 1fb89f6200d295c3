/*
 * Keeps a list of colour stops and blends a colour for an offset from the stops on either side of
 * it. The setters store stops in the order given, clear is_sorted where that order may no longer
 * be ascending, and emit the change signal. Sorting is put off until get_color_at_offset runs
 * _update_sorting, which reorders the stored list itself. An index taken before a sample may
 * therefore name another stop after it.
 */
#include "scene/resources/gradient.h"

#include "core/class_db.h"
#include "core/sort_array.h"

// A new gradient runs from black at 0 to white at 1, already in order, so its first sample needs
// no sort.
Gradient::Gradient() {
	FAIL_IF(points.resize(2) != OK);
	points.write_proxy[0].color = Color(0, 0, 0, 1);
	points.write_proxy[0].offset = 0;
	points.write_proxy[1].color = Color(1, 1, 1, 1);
	points.write_proxy[1].offset = 1;
	is_sorted = true;
}

void Gradient::_bind_methods() {
	ClassDB::bind_method("add_point", &Gradient::add_point);
	ClassDB::bind_method("remove_point", &Gradient::remove_point);
	ClassDB::bind_method("set_offset", &Gradient::set_offset);
	ClassDB::bind_method("get_offset", &Gradient::get_offset);
	ClassDB::bind_method("set_color", &Gradient::set_color);
	ClassDB::bind_method("get_color", &Gradient::get_color);
	// Bound under a name that differs from the C++ one, as is get_point_count below; callers by
	// name depend on these strings.
	ClassDB::bind_method("interpolate", &Gradient::get_color_at_offset);
	ClassDB::bind_method("get_point_count", &Gradient::get_points_count);
	ClassDB::bind_method("set_offsets", &Gradient::set_offsets);
	ClassDB::bind_method("get_offsets", &Gradient::get_offsets);
	ClassDB::bind_method("set_colors", &Gradient::set_colors);
	ClassDB::bind_method("get_colors", &Gradient::get_colors);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_REAL_ARRAY, "offsets"), "set_offsets", "get_offsets");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "colors"), "set_colors", "get_colors");
}

void Gradient::_update_sorting() {
	if (!is_sorted) {
		points.sort();
		is_sorted = true;
	}
}

Vector<float> Gradient::get_offsets() const {
	Vector<float> offsets;
	FAIL_IF_V(offsets.resize(points.size()) != OK, Vector<float>());
	for (int i = 0; i < points.size(); i++) {
		offsets.write_proxy[i] = points[i].offset;
	}
	return offsets;
}

Vector<Color> Gradient::get_colors() const {
	Vector<Color> colors;
	FAIL_IF_V(colors.resize(points.size()) != OK, Vector<Color>());
	for (int i = 0; i < points.size(); i++) {
		colors.write_proxy[i] = points[i].color;
	}
	return colors;
}

// Offsets and colours are paired by index across two separate calls. With offsets 1, 0 set first,
// a sample before set_colors would sort the stops to 0, 1, and the first colour would then land on
// offset 0 instead of 1.
void Gradient::set_offsets(const Vector<float> &p_offsets) {
	int old = points.size();
	FAIL_IF(points.resize(p_offsets.size()) != OK);
	for (int i = old; i < points.size(); i++) {
		points.write_proxy[i] = Point();
	}
	for (int i = 0; i < points.size(); i++) {
		points.write_proxy[i].offset = p_offsets[i];
	}
	is_sorted = false;
	emit_changed();
}

void Gradient::set_colors(const Vector<Color> &p_colors) {
	int old = points.size();
	// Only growth can upset the order, because added stops start at offset 0; recolouring stops or
	// cutting them off the end leaves the offsets as sorted as they were.
	if (old < p_colors.size()) {
		is_sorted = false;
	}
	FAIL_IF(points.resize(p_colors.size()) != OK);
	for (int i = old; i < points.size(); i++) {
		points.write_proxy[i] = Point();
	}
	for (int i = 0; i < points.size(); i++) {
		points.write_proxy[i].color = p_colors[i];
	}
	emit_changed();
}

void Gradient::add_point(float p_offset, const Color &p_color) {
	Point p;
	p.offset = p_offset;
	p.color = p_color;
	is_sorted = false;
	points.push_back(p);
	emit_changed();
}

void Gradient::remove_point(int p_index) {
	FAIL_INDEX(p_index, points.size());
	FAIL_IF(points.size() <= 2);
	// Taking one stop out leaves the rest in their order, so is_sorted keeps its value.
	points.remove(p_index);
	emit_changed();
}

void Gradient::set_points(const Vector<Point> &p_points) {
	points = p_points;
	is_sorted = false;
	emit_changed();
}

void Gradient::set_offset(int p_index, float p_offset) {
	// A negative index is refused like every other index check of the engine.
	FAIL_IF(p_index < 0);
	// Tested before p_index + 1 is formed: the highest index taken is 1048575, so the addition
	// cannot overflow.
	FAIL_IF(p_index >= MAX_STOPS);
	if (points.size() <= p_index) {
		int old = points.size();
		FAIL_IF(points.resize(p_index + 1) != OK);
		for (int i = old; i < points.size(); i++) {
			points.write_proxy[i] = Point();
		}
	}
	points.write_proxy[p_index].offset = p_offset;
	is_sorted = false;
	emit_changed();
}

float Gradient::get_offset(int p_index) const {
	if (p_index >= 0 && points.size() && p_index < points.size()) {
		return points[p_index].offset;
	}
	return 0;
}

void Gradient::set_color(int p_index, const Color &p_color) {
	FAIL_IF(p_index < 0);
	FAIL_IF(p_index >= MAX_STOPS);
	if (points.size() <= p_index) {
		int old = points.size();
		FAIL_IF(points.resize(p_index + 1) != OK);
		for (int i = old; i < points.size(); i++) {
			points.write_proxy[i] = Point();
		}
		is_sorted = false;
	}
	points.write_proxy[p_index].color = p_color;
	emit_changed();
}

Color Gradient::get_color(int p_index) const {
	if (p_index >= 0 && points.size() && p_index < points.size()) {
		return points[p_index].color;
	}
	return Color(0, 0, 0, 1);
}

Color Gradient::get_color_at_offset(float p_offset) {
	if (points.empty()) {
		return Color(0, 0, 0, 1);
	}
	_update_sorting();

	// Bisection; an exact hit returns its stop.
	int low = 0;
	int high = points.size() - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		const Point &point = points[middle];
		if (point.offset > p_offset) {
			high = middle - 1;
		} else if (point.offset < p_offset) {
			low = middle + 1;
		} else {
			return point.color;
		}
	}

	// The loop can end on either neighbour of p_offset, so step back to the one below. For stops
	// 0, 0.5, 1 and p_offset 0.7, it visits index 1, then 2, and ends there; 1 > 0.7 moves middle
	// to 1, and the weight between stops 1 and 2 is 0.2 / 0.5 = 0.4.
	if (points[middle].offset > p_offset) {
		middle--;
	}
	int first = middle;
	int second = middle + 1;
	// Past the last stop second runs off the end; before the first stop middle has become -1. Both
	// cases also cover a list of one stop.
	if (second >= points.size()) {
		return points[points.size() - 1].color;
	}
	if (first < 0) {
		return points[0].color;
	}
	const Point &point_a = points[first];
	const Point &point_b = points[second];
	// Infinite stops make the weight NaN; kept within the pair, a NaN weight
	// gives the first stop's colour instead of a NaN colour.
	float weight = (p_offset - point_a.offset) / (point_b.offset - point_a.offset);
	weight = weight > 0 ? MIN(weight, 1.0f) : 0.0f;
	return point_a.color.linear_interpolate(point_b.color, weight);
}
