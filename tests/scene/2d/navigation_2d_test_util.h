#pragma once

// What the 2D navigation tests share: outlines and navigation polygons from
// corner lists, and a navigation of their own per test.

#include "scene/2d/navigation_2d.h"
#include "scene/2d/physics_nodes_2d_test_util.h"

#include <vector>

namespace tandu_test {

inline PoolVector<Vector2> nav_points(std::initializer_list<Vector2> p_points) {
	PoolVector<Vector2> points;
	for (const Vector2 &p : p_points) {
		points.push_back(p);
	}
	return points;
}

// A navigation polygon of convex polygons given by their corners; shared
// corners are not merged (the navigation links by position).
inline Ref<NavigationPolygon> nav_mesh(const std::vector<std::vector<Vector2>> &p_polygons) {
	Ref<NavigationPolygon> mesh = memnew(NavigationPolygon);
	PoolVector<Vector2> vertices;
	for (const std::vector<Vector2> &polygon : p_polygons) {
		Vector<int> indices;
		for (const Vector2 &p : polygon) {
			indices.push_back(vertices.size());
			vertices.push_back(p);
		}
		mesh->add_polygon(indices);
	}
	mesh->set_vertices(vertices);
	return mesh;
}

inline std::vector<Vector2> square(real_t p_x, real_t p_y, real_t p_size = 1) {
	return { Vector2(p_x, p_y), Vector2(p_x + p_size, p_y), Vector2(p_x + p_size, p_y + p_size), Vector2(p_x, p_y + p_size) };
}

class NavigationTest : public SceneTest {
protected:
	Navigation2D *nav = memnew(Navigation2D);
	void TearDown() override {
		memdelete(nav);
		SceneTest::TearDown();
	}
};

} // namespace tandu_test
