#pragma once

// Shared by the 2D shape and collision tests: point lists, a recorder of
// contacts, and shapes made from their data in one step.

#include "core/pool_vector.h"
#include "core/variant.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tandu_test {

inline PoolVector<Vector2> physics_points(std::initializer_list<Vector2> p_points) {
	PoolVector<Vector2> points;
	for (const Vector2 &p : p_points) {
		points.push_back(p);
	}
	return points;
}

// Every contact a solver hands over, in order.
struct ContactRecorder {
	std::vector<std::pair<Vector2, Vector2>> contacts;

	static void callback(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
		static_cast<ContactRecorder *>(p_userdata)->contacts.push_back({ p_point_A, p_point_B });
	}
};

template <class T>
std::unique_ptr<T> physics_shape(const Variant &p_data) {
	std::unique_ptr<T> shape(new T);
	shape->set_data(p_data);
	return shape;
}

inline std::unique_ptr<Shape2DSW> physics_circle(real_t p_radius) { return physics_shape<CircleShape2DSW>(p_radius); }
inline std::unique_ptr<Shape2DSW> physics_rectangle(Vector2 p_half_extents) { return physics_shape<RectangleShape2DSW>(p_half_extents); }
inline std::unique_ptr<Shape2DSW> physics_capsule(real_t p_radius, real_t p_height) { return physics_shape<CapsuleShape2DSW>(Vector2(p_radius, p_height)); }
inline std::unique_ptr<Shape2DSW> physics_segment(Vector2 p_a, Vector2 p_b) { return physics_shape<SegmentShape2DSW>(Rect2(p_a, p_b)); }
inline std::unique_ptr<Shape2DSW> physics_polygon(std::initializer_list<Vector2> p_points) { return physics_shape<ConvexPolygonShape2DSW>(physics_points(p_points)); }

inline Transform2D physics_at(real_t p_x, real_t p_y) {
	return Transform2D(1, 0, 0, 1, p_x, p_y);
}

} // namespace tandu_test
