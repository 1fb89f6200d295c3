#pragma once

#include "core/color.h"
#include "core/resource.h"

// Colour stops mapped to offsets, blended linearly between stops; the end
// colours hold beyond the first and last stop. Gradient textures, CPU
// particles and the line builder sample it.
//
// Stops keep the order in which they were added or set; only sampling sorts
// them (so a stop's index is its place in that stored order until the next
// sample).
class Gradient : public Resource {
	TDCLASS(Gradient, Resource);

public:
	struct Point {
		float offset = 0;
		Color color = Color(0, 0, 0, 1);
		bool operator<(const Point &p_ponit) const { return offset < p_ponit.offset; }
	};

private:
	Vector<Point> points;
	bool is_sorted = true;

	void _update_sorting();

protected:
	static void _bind_methods();

public:
	// The most stops set_offset and set_color grow the list to: an index that
	// far past the end is a mistake (a ramp has a few dozen stops), and
	// reaching it would take the memory of a million stops.
	static constexpr int MAX_STOPS = 1 << 20;

	void add_point(float p_offset, const Color &p_color);
	// Keeps at least two stops.
	void remove_point(int p_index);

	void set_points(const Vector<Point> &p_points);
	Vector<Point> &get_points() { return points; }

	// Setters past the end grow the list with opaque black stops (up to
	// MAX_STOPS; an index at or past it is refused); getters past the end
	// give 0 and opaque black.
	void set_offset(int p_index, float p_offset);
	float get_offset(int p_index) const;
	void set_color(int p_index, const Color &p_color);
	Color get_color(int p_index) const;

	void set_offsets(const Vector<float> &p_offsets);
	Vector<float> get_offsets() const;
	void set_colors(const Vector<Color> &p_colors);
	Vector<Color> get_colors() const;

	// Sorts the stops first when needed, so it is not a read-only operation.
	Color get_color_at_offset(float p_offset);

	int get_points_count() const { return points.size(); }

	Gradient();
};
