// Grid maps: cells and their 24 orientations, octant membership, the
// coordinate and octant-size guards, the stored "data", octants built once
// per batch of edits into multimeshes, static-body shapes (hit by rays) and
// navigation registrations, world presence and visibility, clipping and the
// baked meshes per octant and material.
#include "scene/3d/visual_3d_test_util.h"

#include "core/math/finite.h"

#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"

#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/space_bullet.h"

#include "scene/3d/navigation.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"
#include "support/test_os.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace grid_map_test {

using namespace tandu_test;

// A unit cube's triangles (indexed), optionally with a line surface after.
Ref<ArrayMesh> grid_cube_mesh(const Ref<Material> &p_material = Ref<Material>(), bool p_with_lines = false) {
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(-0.5, -0.5, -0.5), Vector3(0.5, -0.5, -0.5), Vector3(0.5, 0.5, -0.5), Vector3(-0.5, 0.5, -0.5) }) {
		v.push_back(p);
	}
	PoolVector<int> idx;
	for (int i : { 0, 1, 2, 0, 2, 3 }) {
		idx.push_back(i);
	}
	arrays[Mesh::ARRAY_VERTEX] = v;
	arrays[Mesh::ARRAY_INDEX] = idx;
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	if (p_material.is_valid()) {
		mesh->surface_set_material(0, p_material);
	}
	if (p_with_lines) {
		Array lines;
		FAIL_IF_V(lines.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
		lines[Mesh::ARRAY_VERTEX] = v;
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, lines);
	}
	return mesh;
}

Ref<NavigationMesh> grid_floor_navmesh() {
	Ref<NavigationMesh> nm = memnew(NavigationMesh);
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(-1, 1, -1), Vector3(-1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, -1) }) {
		v.push_back(p);
	}
	nm->set_vertices(v);
	Vector<int> poly;
	for (int i : { 0, 1, 2, 3 }) {
		poly.push_back(i);
	}
	nm->add_polygon(poly);
	return nm;
}

GridMap::OctantKey grid_octant(int p_x, int p_y, int p_z) {
	GridMap::OctantKey k;
	k.x = p_x;
	k.y = p_y;
	k.z = p_z;
	return k;
}

class GridMapTest : public Scene3DTreeTest {
protected:
	PhysicsServerSW *physics = nullptr;
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	Ref<BoxShape> box;

	void SetUp() override {
		static bool registered = false;
		if (!registered) {
			register_gridmap_types();
			registered = true;
		}
		// Before the tree, so its world gets a space.
		physics = memnew(PhysicsServerSW);
		physics->init();
		Scene3DTreeTest::SetUp();
		// Shapes live in the physics server: made once it exists.
		box.instance();

		// Item 1: a mesh and a box; 5: a mesh only; 7: a box and a
		// navigation mesh, no mesh.
		lib->create_item(1);
		lib->set_item_mesh(1, grid_cube_mesh());
		Array shapes;
		shapes.push_back(box);
		shapes.push_back(Transform());
		lib->call("set_item_shapes", 1, shapes);
		lib->create_item(5);
		lib->set_item_mesh(5, grid_cube_mesh());
		lib->create_item(7);
		lib->call("set_item_shapes", 7, shapes);
		lib->set_item_navmesh(7, grid_floor_navmesh());
	}
	void TearDown() override {
		lib = Ref<MeshLibrary>();
		box = Ref<BoxShape>();
		Scene3DTreeTest::TearDown();
		physics->finish();
		memdelete(physics);
	}

	GridMap *add_map(Node *p_parent = nullptr) {
		GridMap *map = memnew(GridMap);
		map->set_mesh_library(lib);
		(p_parent ? p_parent : (Node *)root())->add_child(map);
		return map;
	}
	// The multimeshes of an octant as (item mesh RID, instance count).
	std::vector<std::pair<RID, int>> multimeshes_of(const GridMap::Octant *p_octant) {
		std::vector<std::pair<RID, int>> out;
		for (int i = 0; i < p_octant->multimeshes.size(); i++) {
			const RID mm = p_octant->multimeshes[i].multimesh;
			out.push_back({ server->multimeshes[mm].mesh, server->multimeshes[mm].count });
		}
		return out;
	}
};

TEST_F(GridMapTest, CellsKeepTheirItemAndEveryOrientation) {
	GridMap *map = add_map();
	EXPECT_EQ(map->get_cell_item(5, 5, 5), GridMap::INVALID_CELL_ITEM);
	EXPECT_EQ(map->get_cell_item_orientation(5, 5, 5), -1);
	for (int o = 0; o < 24; o++) {
		map->set_cell_item(o, 0, -o, 1, o);
		EXPECT_EQ(map->get_cell_item(o, 0, -o), 1) << o;
		EXPECT_EQ(map->get_cell_item_orientation(o, 0, -o), o) << o;
	}
	// The cell transform takes the orientation's basis: each of the 24 is
	// a distinct rotation.
	MessageQueue::get_singleton()->flush();
	const Array meshes = map->get_meshes();
	ASSERT_EQ(meshes.size(), 48);
	std::vector<Basis> seen;
	for (int i = 0; i < meshes.size(); i += 2) {
		const Basis b = Transform(meshes[i]).basis;
		EXPECT_NEAR(b.determinant(), 1, 1e-5);
		for (const Basis &s : seen) {
			EXPECT_FALSE(approx(s, b)) << i / 2;
		}
		seen.push_back(b);
	}

	struct Case {
		int item, rot;
		int stored_item, stored_rot;
	};
	const Case cases[] = { { 3, 10, 3, 10 }, { 3, 33, 3, 1 }, { 65537, 0, 1, 0 }, { 65535, 31, 65535, 31 } };
	for (const Case &c : cases) {
		map->set_cell_item(0, 9, 0, c.item, c.rot);
		EXPECT_EQ(map->get_cell_item(0, 9, 0), c.stored_item) << c.item;
		EXPECT_EQ(map->get_cell_item_orientation(0, 9, 0), c.stored_rot) << c.item;
	}
	// Orientations 24-31 have no basis: identity, with the table's report.
	map->set_cell_item(0, 9, 0, 1, 30);
	EXPECT_REPORT(map->get_meshes(), "Index p_index=30 out of size (24=24)");

	// Erasing an empty cell queues nothing.
	MessageQueue::get_singleton()->flush();
	map->set_cell_item(3, 3, 3, -1);
	EXPECT_FALSE(map->is_update_pending());
}

TEST_F(GridMapTest, OctantsTruncateTowardZero) {
	struct Case {
		int octant_size;
		int x;
		int octant;
	};
	const Case cases[] = {
		{ 8, -1, 0 }, { 8, 7, 0 }, { 8, -7, 0 }, { 8, 0, 0 }, { 8, -8, -1 }, { 8, 8, 1 }, { 8, -15, -1 }, { 8, -16, -2 },
		{ 3, -2, 0 }, { 3, 2, 0 }, { 3, -3, -1 }, { 3, 3, 1 }, { 1, -5, -5 },
	};
	for (const Case &c : cases) {
		GridMap *map = add_map();
		map->set_octant_size(c.octant_size);
		map->set_cell_item(c.x, c.x, -c.x, 1);
		const Vector<GridMap::OctantKey> keys = map->get_octant_keys();
		ASSERT_EQ(keys.size(), 1) << c.x;
		EXPECT_EQ(keys[0].x, c.octant) << c.octant_size << " " << c.x;
		EXPECT_EQ(keys[0].y, c.octant) << c.octant_size << " " << c.x;
		EXPECT_EQ(keys[0].z, -c.octant) << c.octant_size << " " << c.x;
		map->queue_delete();
	}
}

TEST_F(GridMapTest, CoordinatesOutsideSixteenBitsAndOctantSizesBelowOneAreRefused) {
	GridMap *map = add_map();
	map->set_cell_item(32767, -32767, 0, 1);
	EXPECT_EQ(map->get_cell_item(32767, -32767, 0), 1);
	struct Case {
		int x, y, z;
		const char *report;
	};
	const Case cases[] = {
		{ 32768, 0, 0, "Index (((p_x) < 0) ? (-(p_x)) : (p_x))=32768 out of size (GRID_MAP_CELL_RANGE=32768)" },
		{ 0, -32768, 0, "Index (((p_y) < 0) ? (-(p_y)) : (p_y))=32768 out of size (GRID_MAP_CELL_RANGE=32768)" },
		{ 0, 0, 1048576, "Index (((p_z) < 0) ? (-(p_z)) : (p_z))=1048576 out of size (1 << 20=1048576)" },
		{ -2147483647 - 1, 0, 0, "Index (((p_x) < 0) ? (-(p_x)) : (p_x))=2147483648 out of size (1 << 20=1048576)" },
	};
	for (const Case &c : cases) {
		// Would have wrapped onto cell (0, 0, 0) or (-1, ...) before.
		EXPECT_REPORT(map->set_cell_item(c.x, c.y, c.z, 5), c.report);
		int item = 0;
		EXPECT_REPORT(item = map->get_cell_item(c.x, c.y, c.z), c.report);
		EXPECT_EQ(item, -1);
		EXPECT_REPORT(item = map->get_cell_item_orientation(c.x, c.y, c.z), c.report);
		EXPECT_EQ(item, -1);
	}
	EXPECT_EQ(map->get_used_cells().size(), 1);
	EXPECT_EQ(map->get_cell_item(0, 0, 0), -1);

	for (int size : { 0, -3 }) {
		EXPECT_REPORT(map->set_octant_size(size), "Condition ' p_size < 1 ' is true.");
		EXPECT_EQ(map->get_octant_size(), 8);
	}
	EXPECT_REPORT(map->set("cell_octant_size", 0), "Condition ' p_size < 1 ' is true.");
	EXPECT_EQ(map->get_octant_size(), 8);
	map->set_octant_size(2);
	map->set_cell_item(-3, 0, 0, 1);
	EXPECT_EQ(map->get_octant_keys()[0].x, -1);

	EXPECT_REPORT(map->set_cell_size(Vector3(1, 0, 1)), "Condition ' p_size.x < GRID_MAP_MIN_CELL_SIZE || p_size.y < GRID_MAP_MIN_CELL_SIZE || p_size.z < GRID_MAP_MIN_CELL_SIZE ' is true.");
	EXPECT_EQ(map->get_cell_size(), Vector3(2, 2, 2));
}

// A NaN component passes a "below the minimum" check, and NaN or infinite
// sizes and scales would put NaN into every cell transform, body and AABB.
TEST_F(GridMapTest, NonFiniteCellSizesAndScalesAreRefused) {
	GridMap *map = add_map();
	map->set_cell_item(1, 0, 0, 1);
	const float nan = NAN;
	const float inf = INFINITY;
	const Vector3 sizes[] = { Vector3(nan, 1, 1), Vector3(1, nan, 1), Vector3(1, 1, nan), Vector3(inf, 1, 1), Vector3(1, 1, inf) };
	for (const Vector3 &size : sizes) {
		EXPECT_REPORT(map->set_cell_size(size), "Condition ' !is_finite_size(p_size) ' is true.");
		EXPECT_EQ(map->get_cell_size(), Vector3(2, 2, 2));
	}
	for (float scale : { nan, inf, -inf }) {
		EXPECT_REPORT(map->set_cell_scale(scale), "Condition ' !std::isfinite(p_scale) ' is true.");
		EXPECT_EQ(map->get_cell_scale(), 1.0f);
	}
	EXPECT_EQ(map->map_to_world(1, 0, 0), Vector3(3, 1, 1)); // centred cells
	EXPECT_EQ(map->get_cell_item(1, 0, 0), 1);
}

// A finite size can still put the far cells (up to ±32,767 cells out) past
// float range: their transforms came out infinite and the physics server
// refused their shapes at every rebuild. Such a size is refused once, here;
// the largest size kept gives far cells that are still finite.
TEST_F(GridMapTest, CellSizesWhoseFarCellsLiePastFloatRangeAreRefused) {
	GridMap *map = add_map();
	map->set_cell_item(1, 0, 0, 1);
	const char *refused = "Condition ' p_size.x > GRID_MAP_MAX_CELL_SIZE || p_size.y > GRID_MAP_MAX_CELL_SIZE || p_size.z > GRID_MAP_MAX_CELL_SIZE ' is true.";
	const Vector3 sizes[] = { Vector3(1e38, 1e38, 1e38), Vector3(2e34, 1, 1), Vector3(1, 1.1e34, 1), Vector3(1, 1, 3e37) };
	for (const Vector3 &size : sizes) {
		SCOPED_TRACE(size.x + size.y + size.z);
		EXPECT_REPORT(map->set_cell_size(size), refused);
		EXPECT_EQ(map->get_cell_size(), Vector3(2, 2, 2));
	}
	EXPECT_REPORT(map->set("cell_size", Vector3(1e38, 1, 1)), refused);
	EXPECT_EQ(map->get_cell_size(), Vector3(2, 2, 2));

	// The largest size kept: the farthest cells on both sides, centred or
	// not, and their collision shapes are finite.
	EXPECT_NO_REPORT(map->set_cell_size(Vector3(1e34, 1e34, 1e34)));
	EXPECT_EQ(map->get_cell_size(), Vector3(1e34, 1e34, 1e34));
	for (int x : { -32767, 32767 }) {
		map->set_cell_item(x, x, x, 1);
		EXPECT_TRUE(is_finite(map->map_to_world(x, x, x))) << x;
	}
	EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
	const Vector<GridMap::OctantKey> keys = map->get_octant_keys();
	ASSERT_EQ(keys.size(), 3);
	for (int i = 0; i < keys.size(); i++) {
		const RID body = map->get_octant(keys[i])->body;
		ASSERT_EQ(physics->body_get_shape_count(body), 1);
		EXPECT_TRUE(is_finite(physics->body_get_shape_transform(body, 0))) << i;
	}
	map->set_center_x(false);
	EXPECT_TRUE(is_finite(map->map_to_world(32767, 0, 0)));
}

TEST_F(GridMapTest, DataStoresThreeIntegersPerCellInKeyOrder) {
	GridMap *map = add_map();
	map->set_cell_item(1, 2, 3, 4, 5);
	map->set_cell_item(-1, 0, 0, 0, 0);
	const Dictionary data = map->get("data");
	const PoolVector<int> cells = data["cells"];
	ASSERT_EQ(cells.size(), 6);
	const int expected[] = { 65535, 0, 0, 131073, 3, 327684 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(cells[i], expected[i]) << i;
	}
	EXPECT_EQ(Vector3(map->get_used_cells()[0]), Vector3(-1, 0, 0));

	// Into another map: the same cells.
	GridMap *copy = add_map();
	copy->set("data", data);
	EXPECT_EQ(copy->get_cell_item(1, 2, 3), 4);
	EXPECT_EQ(copy->get_cell_item_orientation(1, 2, 3), 5);
	EXPECT_EQ(copy->get_cell_item(-1, 0, 0), 0);

	// A length that is not a multiple of three is refused whole.
	Dictionary bad;
	PoolVector<int> four;
	for (int i : { 0, 0, 1, 2 }) {
		four.push_back(i);
	}
	bad["cells"] = four;
	bool valid = true;
	EXPECT_REPORT(copy->set("data", bad, &valid), "Condition ' amount % 3 ' is true. returned: false");
	EXPECT_FALSE(valid);
	EXPECT_EQ(copy->get_used_cells().size(), 2);
	// Without "cells": the cells stay and the octants are rebuilt.
	MessageQueue::get_singleton()->flush();
	copy->set("data", Dictionary());
	EXPECT_EQ(copy->get_used_cells().size(), 2);
	EXPECT_TRUE(copy->is_update_pending());

	// The stored property list.
	std::vector<std::string> stored;
	for (const PropertyInfo &p : properties_of(map)) {
		if (p.name == "data" || p.name == "baked_meshes") {
			stored.push_back(utf8(p.name));
			EXPECT_EQ(p.usage, PROPERTY_USAGE_STORAGE);
		}
	}
	EXPECT_EQ(stored, (std::vector<std::string>{ "data" }));

	EXPECT_EQ(map->world_to_map(Vector3(-0.5, 3.9, 4)), Vector3(-1, 1, 2));
	EXPECT_EQ(map->map_to_world(0, 0, 0), Vector3(1, 1, 1));
	map->set_center_x(false);
	map->set_center_y(false);
	map->set_center_z(false);
	EXPECT_EQ(map->map_to_world(0, 0, 0), Vector3(0, 0, 0));
	map->set_collision_layer_bit(3, true);
	EXPECT_EQ(map->get_collision_layer(), 9u);
	const Vector<GridMap::OctantKey> keys = map->get_octant_keys();
	ASSERT_EQ(keys.size(), 1);
	for (int i = 0; i < keys.size(); i++) {
		EXPECT_EQ(physics->body_get_collision_layer(map->get_octant(keys[i])->body), 9u);
	}
}

TEST_F(GridMapTest, OneDeferredUpdateBuildsEachOctantsMultimeshesAndShapes) {
	GridMap *map = add_map();
	server->clear_calls();
	// Octant (0,0,0): 3 cells of item 1, 2 of item 5; octant (1,0,0): one
	// cell of item 7 (shape and navigation, no mesh).
	const int cells[][4] = { { 0, 0, 0, 5 }, { 1, 0, 0, 1 }, { 2, 0, 0, 1 }, { 3, 0, 0, 5 }, { -1, 0, 0, 1 }, { 9, 0, 0, 7 } };
	for (const auto &c : cells) {
		map->set_cell_item(c[0], c[1], c[2], c[3]);
	}
	for (int i = 0; i < 4; i++) {
		map->set_cell_item(1, 0, 0, 1);
	}
	EXPECT_TRUE(map->is_update_pending());
	EXPECT_EQ(server->count_calls("multimesh_create"), 0u);
	MessageQueue::get_singleton()->flush();
	EXPECT_FALSE(map->is_update_pending());
	EXPECT_EQ(server->count_calls("multimesh_create"), 2u);

	const GridMap::Octant *o = map->get_octant(grid_octant(0, 0, 0));
	ASSERT_TRUE(o);
	const RID mesh1 = lib->get_item_mesh(1)->get_rid();
	const RID mesh5 = lib->get_item_mesh(5)->get_rid();
	EXPECT_EQ(multimeshes_of(o), (std::vector<std::pair<RID, int>>{ { mesh1, 3 }, { mesh5, 2 } }));
	// Cell transforms in key order: (1,0,0), (2,0,0), then (-1,0,0).
	const auto &t = server->multimeshes[o->multimeshes[0].multimesh].transforms;
	EXPECT_EQ(t[0].origin, Vector3(3, 1, 1));
	EXPECT_EQ(t[2].origin, Vector3(-1, 1, 1));
	EXPECT_EQ(server->instance_scenario[o->multimeshes[0].instance], root()->get_world()->get_scenario());
	EXPECT_EQ(physics->body_get_shape_count(o->body), 3);
	EXPECT_EQ(physics->body_get_space(o->body), root()->get_world()->get_space());
	const GridMap::Octant *o1 = map->get_octant(grid_octant(1, 0, 0));
	ASSERT_TRUE(o1);
	EXPECT_TRUE(o1->multimeshes.empty());
	EXPECT_EQ(physics->body_get_shape_count(o1->body), 1);
	// No navigation node above: the entry is kept without a registration.
	ASSERT_EQ(o1->navmeshes.size(), 1);
	EXPECT_EQ(o1->navmeshes.front()->get().id, -1);

	// A ray from above hits the box of cell (9, 0, 0) at its top, once a
	// step has put the new body in the broad phase.
	physics->step(1.0 / 60);
	physics->sync();
	physics->flush_queries();
	PhysicsDirectSpaceState *space = physics->space_get_direct_state(root()->get_world()->get_space());
	ASSERT_TRUE(space);
	PhysicsDirectSpaceState::RayResult hit;
	ASSERT_TRUE(space->intersect_ray(Vector3(19, 10, 1), Vector3(19, -10, 1), hit));
	EXPECT_NEAR(hit.position.y, 2, 1e-3);
	EXPECT_EQ(hit.collider_id, map->get_instance_id());
	EXPECT_FALSE(space->intersect_ray(Vector3(11, 10, 1), Vector3(11, -10, 1), hit));

	// Erasing the last cells of two octants removes both and their bodies.
	const RID body0 = o->body;
	const RID body1 = o1->body;
	for (const auto &c : cells) {
		map->set_cell_item(c[0], c[1], c[2], -1);
	}
	EXPECT_EQ(map->get_octant_keys().size(), 2);
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(map->get_octant_keys().empty());
	EXPECT_FALSE(physics->body_get_space(body0).is_valid());
	EXPECT_FALSE(physics->body_get_space(body1).is_valid());
}

TEST_F(GridMapTest, SettingsAndLibraryEditsRebuildEveryOctant) {
	GridMap *map = add_map();
	map->set_cell_item(0, 0, 0, 1);
	MessageQueue::get_singleton()->flush();
	const RID body = map->get_octant(grid_octant(0, 0, 0))->body;

	struct Case {
		const char *name;
		std::function<void()> edit;
		bool rebuilds;
	};
	const Case cases[] = {
		{ "set_item_name", [&] { lib->set_item_name(1, "a"); }, false },
		{ "set_item_preview", [&] { lib->set_item_preview(1, Ref<Texture>()); }, false },
		{ "set_item_mesh", [&] { lib->set_item_mesh(5, grid_cube_mesh()); }, true },
		{ "set_item_navmesh", [&] { lib->set_item_navmesh(5, Ref<NavigationMesh>()); }, true },
		{ "the same library", [&] { map->set_mesh_library(lib); }, true },
		{ "cell size", [&] { map->set_cell_size(Vector3(1, 1, 1)); }, true },
		{ "cell scale", [&] { map->set_cell_scale(2); }, true },
		{ "centre", [&] { map->set_center_y(false); }, true },
	};
	for (const Case &c : cases) {
		EXPECT_FALSE(map->is_update_pending()) << c.name;
		c.edit();
		EXPECT_EQ(map->is_update_pending(), c.rebuilds) << c.name;
		MessageQueue::get_singleton()->flush();
	}
	// Rebuilt: a new body; the old one freed.
	EXPECT_NE(map->get_octant(grid_octant(0, 0, 0))->body, body);
	// Scale 2 on a cell of size 1 with centring off on y: the origin.
	const Array meshes = map->get_meshes();
	EXPECT_EQ(Transform(meshes[0]).origin, Vector3(0.5, 0, 0.5));
	EXPECT_TRUE(approx(Transform(meshes[0]).basis, Basis().scaled(Vector3(2, 2, 2))));

	// The old name of the library property warns once, then works.
	{
		ReportCapture capture;
		map->set_theme(lib);
		map->set_theme(lib);
		EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "This method has been deprecated and will be removed in the future" }));
	}
	EXPECT_EQ(map->get_mesh_library(), lib);
}

// What the octants hold, per octant: (key, multimesh counts, shape count).
std::vector<std::string> grid_octant_summary(GridMap *p_map, Scene3DRecordingServer *p_server, PhysicsServer *p_physics) {
	std::vector<std::string> out;
	const Vector<GridMap::OctantKey> keys = p_map->get_octant_keys();
	for (int i = 0; i < keys.size(); i++) {
		const GridMap::Octant *o = p_map->get_octant(keys[i]);
		std::string line = std::to_string(keys[i].x) + "," + std::to_string(keys[i].y) + "," + std::to_string(keys[i].z) + ":";
		for (int m = 0; m < o->multimeshes.size(); m++) {
			line += " " + std::to_string(p_server->multimeshes[o->multimeshes[m].multimesh].count);
		}
		line += " shapes " + std::to_string(p_physics->body_get_shape_count(o->body)) + " nav " + std::to_string(o->navmeshes.size());
		out.push_back(line);
	}
	return out;
}

TEST_F(GridMapTest, ARebuildMakesWhatTheCellsMake) {
	GridMap *map = add_map();
	const int cells[][4] = { { 0, 0, 0, 1 }, { 1, 0, 0, 5 }, { -9, 2, 3, 7 }, { 20, 0, -20, 1 }, { 21, 0, -20, 1 }, { 8, 8, 8, 5 } };
	for (const auto &c : cells) {
		map->set_cell_item(c[0], c[1], c[2], c[3]);
	}
	MessageQueue::get_singleton()->flush();
	const std::vector<std::string> built = grid_octant_summary(map, server, physics);
	ASSERT_EQ(built.size(), 4u);

	struct Case {
		const char *name;
		std::function<void()> rebuild;
	};
	const Case cases[] = {
		{ "library notice", [&] { map->resource_changed(lib); } },
		{ "same library", [&] { map->set_mesh_library(lib); } },
		{ "centre", [&] { map->set_center_x(true); } },
		{ "octant size", [&] { map->set_octant_size(8); } },
		{ "data", [&] { map->set("data", map->get("data")); } },
		{ "data without cells", [&] { map->set("data", Dictionary()); } },
	};
	for (const Case &c : cases) {
		c.rebuild();
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(grid_octant_summary(map, server, physics), built) << c.name;
	}

	// An octant emptied and rebuilt before its update is gone after it, and
	// its body freed.
	const RID body = map->get_octant(grid_octant(1, 1, 1))->body;
	map->set_cell_item(8, 8, 8, -1);
	EXPECT_NO_REPORT({
		map->resource_changed(lib);
		MessageQueue::get_singleton()->flush();
	});
	EXPECT_EQ(map->get_octant(grid_octant(1, 1, 1)), nullptr);
	EXPECT_EQ(grid_octant_summary(map, server, physics).size(), 3u);
	EXPECT_FALSE(physics->body_get_space(body).is_valid());
}

TEST_F(GridMapTest, CellsRegisterTheirNavigationMeshesWithTheNavigationAbove) {
	Navigation *nav = memnew(Navigation);
	root()->add_child(nav);
	Spatial *middle = memnew(Spatial);
	middle->set_translation(Vector3(100, 0, 0));
	nav->add_child(middle);
	GridMap *map = add_map(middle);
	EXPECT_EQ(map->get_navigation_node(), nav);
	// Two neighbouring floor cells and a box without navigation.
	map->set_cell_item(0, 0, 0, 7);
	map->set_cell_item(1, 0, 0, 7);
	map->set_cell_item(2, 0, 0, 1);
	MessageQueue::get_singleton()->flush();
	const GridMap::Octant *o = map->get_octant(grid_octant(0, 0, 0));
	ASSERT_EQ(o->navmeshes.size(), 2);
	// Registered in the grid's own space: the placement under the
	// navigation is not applied. The two cells link.
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(1, 5, 1)), Vector3(1, 2, 1)));
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(1, 5, 1)), map);
	const Vector<Vector3> path = nav->get_simple_path(Vector3(0.5, 2, 1), Vector3(3.5, 2, 1));
	ASSERT_EQ(path.size(), 2);

	// Leaving and entering again: no reports, new registrations.
	EXPECT_NO_REPORT(middle->remove_child(map));
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(1, 5, 1)), nullptr);
	EXPECT_NO_REPORT(middle->add_child(map));
	EXPECT_EQ(nav->get_closest_point_owner(Vector3(1, 5, 1)), map);
	EXPECT_NO_REPORT({
		map->set_cell_size(Vector3(3, 3, 3));
		MessageQueue::get_singleton()->flush();
	});
	EXPECT_TRUE(approx(nav->get_closest_point(Vector3(1, 5, 1)), Vector3(1, 2.5, 1)));

	// Under a plain Node: no navigation.
	Node *plain = memnew(Node);
	nav->add_child(plain);
	GridMap *lost = add_map(plain);
	EXPECT_EQ(lost->get_navigation_node(), nullptr);
	lost->set_cell_item(5, 5, 5, 7);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(lost->get_octant(grid_octant(0, 0, 0))->navmeshes.front()->get().id, -1);
}

TEST_F(GridMapTest, WorldPresenceVisibilityAndClipping) {
	GridMap *map = add_map();
	map->set_cell_item(0, 0, 0, 1);
	map->set_visible(false);
	MessageQueue::get_singleton()->flush();
	const GridMap::Octant *o = map->get_octant(grid_octant(0, 0, 0));
	const RID instance = o->multimeshes[0].instance;
	EXPECT_FALSE(server->instance_visible[instance]);
	map->set_visible(true);
	EXPECT_TRUE(server->instance_visible[instance]);

	// Following the node: bodies and instances, not the navigation.
	map->set_translation(Vector3(0, 4, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(server->instance_transform[instance].origin, Vector3(0, 4, 0));
	EXPECT_EQ(Transform(physics->body_get_state(o->body, PhysicsServer::BODY_STATE_TRANSFORM)).origin, Vector3(0, 4, 0));

	root()->remove_child(map);
	EXPECT_FALSE(server->instance_scenario[instance].is_valid());
	EXPECT_FALSE(physics->body_get_space(o->body).is_valid());
	root()->add_child(map);
	EXPECT_EQ(server->instance_scenario[instance], root()->get_world()->get_scenario());

	// Clipping only rebuilds, at once, and only when the settings change.
	server->clear_calls();
	map->set_clip(false);
	EXPECT_EQ(server->count_calls("multimesh_create"), 0u);
	map->set_clip(true, true, 2, Vector3::AXIS_Y);
	EXPECT_EQ(server->count_calls("multimesh_create"), 1u);
	map->set_clip(true, true, 2, Vector3::AXIS_Y);
	EXPECT_EQ(server->count_calls("multimesh_create"), 1u);
	map->set_clip(false);
	EXPECT_EQ(server->count_calls("multimesh_create"), 2u);
}

TEST_F(GridMapTest, BakedMeshesMergeEachOctantByMaterial) {
	Ref<ShaderMaterial> stone = memnew(ShaderMaterial);
	lib->create_item(2);
	lib->set_item_mesh(2, grid_cube_mesh(stone, true));
	lib->create_item(3);
	lib->set_item_mesh(3, grid_cube_mesh(stone));
	GridMap *map = add_map();
	// Octant 0: items 2 and 3 (one material) and 1 (none); octant 1: item
	// 1; octant 2: only item 7, which has no mesh.
	map->set_cell_item(0, 0, 0, 2);
	map->set_cell_item(1, 0, 0, 3);
	map->set_cell_item(2, 0, 0, 1);
	map->set_cell_item(8, 0, 0, 1);
	map->set_cell_item(16, 0, 0, 7);
	MessageQueue::get_singleton()->flush();

	EXPECT_NO_REPORT(map->make_baked_meshes());
	ASSERT_EQ(map->get_baked_mesh_count(), 2);
	const Array stored = map->get("baked_meshes");
	ASSERT_EQ(stored.size(), 2);
	Ref<Mesh> first = stored[0];
	// Two materials, two surfaces; the line surface is left out.
	ASSERT_EQ(first->get_surface_count(), 2);
	int stone_vertices = -1;
	for (int s = 0; s < 2; s++) {
		EXPECT_EQ(first->surface_get_primitive_type(s), Mesh::PRIMITIVE_TRIANGLES);
		if (first->surface_get_material(s) == Ref<Material>(stone)) {
			stone_vertices = PoolVector<Vector3>(first->surface_get_arrays(s)[Mesh::ARRAY_VERTEX]).size();
		}
	}
	EXPECT_EQ(stone_vertices, 8);
	EXPECT_EQ(Ref<Mesh>(stored[1])->get_surface_count(), 1);
	const RID baked_instance = map->get_bake_mesh_instance(0);
	EXPECT_EQ(server->instance_base[baked_instance], first->get_rid());
	EXPECT_EQ(server->instance_scenario[baked_instance], root()->get_world()->get_scenario());
	EXPECT_REPORT(map->get_bake_mesh_instance(2), "Index p_idx=2 out of size (baked_meshes.size()=2)");

	// Octants keep collision and navigation but draw nothing of their own.
	MessageQueue::get_singleton()->flush();
	const GridMap::Octant *o = map->get_octant(grid_octant(0, 0, 0));
	EXPECT_TRUE(o->multimeshes.empty());
	EXPECT_EQ(physics->body_get_shape_count(o->body), 1);

	// Baking again adds a second set; get_bake_meshes does not bake again.
	map->make_baked_meshes();
	EXPECT_EQ(map->get_baked_mesh_count(), 4);
	const Array pairs = map->get_bake_meshes();
	ASSERT_EQ(pairs.size(), 8);
	EXPECT_EQ(Ref<Mesh>(pairs[0]), first);
	EXPECT_EQ(Transform(pairs[1]), Transform());

	// Stored and loaded: the same meshes with new instances.
	GridMap *copy = add_map();
	copy->set("data", map->get("data"));
	Array with_null = map->get("baked_meshes");
	with_null.push_back(Variant());
	EXPECT_REPORT(copy->set("baked_meshes", with_null), "Condition ' !bm.mesh.is_valid() ' is true. Continuing..:");
	EXPECT_EQ(copy->get_baked_mesh_count(), 4);
	EXPECT_NE(copy->get_bake_mesh_instance(0), map->get_bake_mesh_instance(0));
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(copy->get_octant(grid_octant(0, 0, 0))->multimeshes.empty());

	// Any edit drops the bake and brings the multimeshes back.
	map->set_cell_item(3, 0, 0, 1);
	EXPECT_EQ(map->get_baked_mesh_count(), 0);
	EXPECT_TRUE(std::find(server->freed.begin(), server->freed.end(), baked_instance) != server->freed.end());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(map->get_octant(grid_octant(0, 0, 0))->multimeshes.size(), 3);

	// Without baked meshes, the bake for the light bakers takes lightmap
	// UVs, which this run-time cannot unwrap: reported, baked all the same.
	std::vector<std::string> expected(2, "Condition ' !array_mesh_lightmap_unwrap_callback ' is true. returned: ERR_UNCONFIGURED");
	ReportCapture capture;
	const Array fresh = map->get_bake_meshes();
	EXPECT_EQ(capture.messages(), expected);
	EXPECT_EQ(fresh.size(), 4);

	// No library: nothing to bake, nothing reported.
	GridMap *bare = memnew(GridMap);
	root()->add_child(bare);
	bare->make_baked_meshes();
	EXPECT_EQ(bare->get_baked_mesh_count(), 0);
}

// The lightmap unwrap this run-time lacks is reported once for each baked
// mesh that asks for it, whatever the octant holds: not once a surface or a
// cell, and not again for meshes already baked.
TEST_F(GridMapTest, EachBakedMeshAskingForLightmapUVsIsReportedOnce) {
	Ref<ShaderMaterial> stone = memnew(ShaderMaterial);
	lib->create_item(2);
	lib->set_item_mesh(2, grid_cube_mesh(stone));
	struct Case {
		const char *name;
		std::vector<std::vector<int>> cells; // x, y, z, item
		std::function<void(GridMap *)> bake;
		int meshes;
		int reports;
	};
	const auto with_uv = [](GridMap *p_map) { p_map->make_baked_meshes(true, 0.1); };
	const Case cases[] = {
		{ "one cell", { { 0, 0, 0, 1 } }, with_uv, 1, 1 },
		{ "cells of one octant", { { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 0, 3, 2, 5 } }, with_uv, 1, 1 },
		{ "two materials in one octant", { { 0, 0, 0, 1 }, { 1, 0, 0, 2 } }, with_uv, 1, 1 },
		{ "either side of zero, one octant", { { -1, 0, 0, 1 }, { 1, 0, 0, 1 } }, with_uv, 1, 1 },
		{ "three octants", { { 0, 0, 0, 1 }, { 8, 0, 0, 1 }, { 0, 0, -8, 2 } }, with_uv, 3, 3 },
		{ "an octant of cells without a mesh", { { 0, 0, 0, 1 }, { 16, 0, 0, 7 } }, with_uv, 1, 1 },
		{ "without lightmap UVs", { { 0, 0, 0, 1 }, { 8, 0, 0, 1 } }, [](GridMap *p_map) { p_map->make_baked_meshes(); }, 2, 0 },
		{ "asked for by a light baker", { { 0, 0, 0, 1 }, { 8, 0, 0, 1 } }, [](GridMap *p_map) { p_map->get_bake_meshes(); }, 2, 2 },
		{ "asked for twice", { { 0, 0, 0, 1 }, { 8, 0, 0, 1 } }, [](GridMap *p_map) {
			 p_map->get_bake_meshes();
			 p_map->get_bake_meshes();
		 },
				2, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GridMap *map = add_map();
		for (const std::vector<int> &cell : c.cells) {
			map->set_cell_item(cell[0], cell[1], cell[2], cell[3]);
		}
		MessageQueue::get_singleton()->flush();
		std::vector<std::string> reports;
		{
			ReportCapture capture;
			c.bake(map);
			reports = capture.messages();
		}
		EXPECT_EQ(map->get_baked_mesh_count(), c.meshes);
		EXPECT_EQ(reports, std::vector<std::string>(c.reports, "Condition ' !array_mesh_lightmap_unwrap_callback ' is true. returned: ERR_UNCONFIGURED"));
		map->queue_delete();
	}
}

} // namespace grid_map_test

namespace grid_map_test {

// The same grid maps on the Bullet server, whose broad phase pairs every
// two overlapping boxes, static or not.
class GridMapOnBullet : public Scene3DTreeTest {
protected:
	BulletPhysicsServer *bullet = nullptr;
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	Ref<BoxShape> box;

	void SetUp() override {
		static bool registered = false;
		if (!registered) {
			register_gridmap_types();
			registered = true;
		}
		bullet = memnew(BulletPhysicsServer);
		bullet->init();
		Scene3DTreeTest::SetUp();
		box.instance();
		box->set_extents(Vector3(0.5, 0.5, 0.5));
		lib->create_item(1);
		Array shapes;
		shapes.push_back(box);
		shapes.push_back(Transform());
		lib->call("set_item_shapes", 1, shapes);
	}
	void TearDown() override {
		lib = Ref<MeshLibrary>();
		box = Ref<BoxShape>();
		Scene3DTreeTest::TearDown();
		bullet->finish();
		memdelete(bullet);
	}
	btDiscreteDynamicsWorld *world() { return bullet->get_space(root()->get_world()->get_space())->get_dynamic_world(); }
	int pairs() { return world()->getPairCache()->getNumOverlappingPairs(); }
};

TEST_F(GridMapOnBullet, OctantBodiesFarApartNeverPair) {
	// One cell every 8 along X: each the only cell of its octant, the boxes
	// 7 apart. Octant bodies sit at the node's origin; before their shapes
	// are built they must not meet there.
	const int objects = world()->getNumCollisionObjects();
	GridMap *map = memnew(GridMap);
	map->set_mesh_library(lib);
	map->set_cell_size(Vector3(1, 1, 1));
	root()->add_child(map);
	const int octants = 64;
	for (int i = 0; i < octants; i++) {
		map->set_cell_item(i * 8, 0, 0, 1);
	}
	ASSERT_TRUE(map->get_octant(grid_octant(octants - 1, 0, 0)));
	bullet->step(1.0 / 60);
	EXPECT_EQ(pairs(), 0) << "empty octant bodies paired before the update";

	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(world()->getNumCollisionObjects(), objects + octants);
	bullet->step(1.0 / 60);
	EXPECT_EQ(pairs(), 0);

	// Cells side by side across an octant border: their bodies do pair.
	map->set_cell_item(7, 0, 0, 1);
	MessageQueue::get_singleton()->flush();
	bullet->step(1.0 / 60);
	EXPECT_EQ(pairs(), 1);

	// Out of the world and back: the built octants enter again at once.
	root()->remove_child(map);
	EXPECT_EQ(world()->getNumCollisionObjects(), objects);
	root()->add_child(map);
	EXPECT_EQ(world()->getNumCollisionObjects(), objects + octants);
	memdelete(map);
}

} // namespace grid_map_test
