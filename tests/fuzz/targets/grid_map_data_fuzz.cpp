// Grid map cells from arbitrary bytes, as a scene file's properties reach
// them: the "data" dictionary (with or without "cells", of any length, with
// any words), "cell_octant_size" and "cell_size" of any value (zero and
// negative included), a "baked_meshes" array of meshes and other values, and
// then cell edits at coordinates near and past the 16-bit range, under a
// Navigation in a tree, the octants built after each batch. The stored "data"
// must load back into another map as the same data.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"
#include "scene/3d/navigation.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/canvas_recording_server.h"

#include <cstdlib>

// Words and edits per input: enough for several octants, few enough to stay quick.
static const int GRID_MAP_FUZZ_MAX_WORDS = 96;
static const int GRID_MAP_FUZZ_MAX_EDITS = 32;

namespace {
struct GridMapFuzzReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	bool empty() const { return pos >= size; }
	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	int32_t word() {
		uint32_t w = 0;
		for (int i = 0; i < 4; i++) {
			w |= uint32_t(byte()) << (8 * i);
		}
		return int32_t(w);
	}
	// Mostly small, sometimes at or past the edges of the 16-bit range.
	int coordinate() {
		static const int edges[] = { 32767, -32767, 32768, -32768, 65535, 1 << 20, -(1 << 20), 2147483647 };
		const uint8_t b = byte();
		return (b & 0xF0) == 0xF0 ? edges[b & 7] : int(int8_t(b)) / 4;
	}
};

bool grid_map_fuzz_same_data(const Variant &p_a, const Variant &p_b) {
	const PoolVector<int> a = Dictionary(p_a)["cells"];
	const PoolVector<int> b = Dictionary(p_b)["cells"];
	if (a.size() != b.size()) {
		return false;
	}
	for (int i = 0; i < a.size(); i++) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}
} // namespace

TANDU_FUZZ_TARGET(grid_map_data) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = false;
	if (!registered) {
		register_gridmap_types();
		registered = true;
	}
	GridMapFuzzReader in = { data, size };
	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	PhysicsServerSW *physics = memnew(PhysicsServerSW);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Ref<MeshLibrary> lib;
		lib.instance();
		Ref<BoxShape> box;
		box.instance();
		Ref<NavigationMesh> floor;
		floor.instance();
		PoolVector<Vector3> v;
		v.push_back(Vector3(-1, 1, -1));
		v.push_back(Vector3(-1, 1, 1));
		v.push_back(Vector3(1, 1, 1));
		floor->set_vertices(v);
		Vector<int> tri;
		tri.push_back(0);
		tri.push_back(1);
		tri.push_back(2);
		floor->add_polygon(tri);
		for (int id = 0; id < 3; id++) {
			lib->create_item(id);
			Array shapes;
			shapes.push_back(box);
			shapes.push_back(Transform());
			lib->call("set_item_shapes", id, shapes);
			if (id != 1) {
				lib->set_item_navmesh(id, floor);
			}
		}

		Navigation *nav = memnew(Navigation);
		tree->get_root()->add_child(nav);
		GridMap *map = memnew(GridMap);
		map->set_mesh_library(lib);
		nav->add_child(map);

		map->set("cell_octant_size", int(int8_t(in.byte())));
		map->set("cell_size", Vector3(int8_t(in.byte()), int8_t(in.byte()), int8_t(in.byte())) * 0.25f);

		Dictionary d;
		const uint8_t form = in.byte();
		if (form & 1) {
			PoolVector<int> cells;
			const int words = in.byte() % (GRID_MAP_FUZZ_MAX_WORDS + 1);
			for (int i = 0; i < words; i++) {
				cells.push_back(in.word());
			}
			d["cells"] = cells;
		} else if (form & 2) {
			d["cells"] = String("not cells");
		}
		map->set("data", d);
		MessageQueue::get_singleton()->flush();

		if (form & 4) {
			Array baked;
			baked.push_back(Variant());
			baked.push_back(box);
			map->set("baked_meshes", baked);
		}

		for (int e = 0; e < GRID_MAP_FUZZ_MAX_EDITS && !in.empty(); e++) {
			const int x = in.coordinate();
			const int y = in.coordinate();
			const int z = in.coordinate();
			const uint8_t what = in.byte();
			map->set_cell_item(x, y, z, (what & 7) == 7 ? -1 : what % 5, what >> 3);
			if (what & 0x80) {
				MessageQueue::get_singleton()->flush();
			}
		}
		MessageQueue::get_singleton()->flush();
		nav->get_simple_path(Vector3(0, 2, 0), Vector3(20, 2, 20));

		const Variant stored = map->get("data");
		GridMap *copy = memnew(GridMap);
		copy->set("data", stored);
		if (!grid_map_fuzz_same_data(stored, copy->get("data"))) {
			abort();
		}
		memdelete(copy);

		map->make_baked_meshes();
		map->set_cell_item(0, 0, 0, 1);
		MessageQueue::get_singleton()->flush();
		nav->remove_child(map);
		memdelete(map);
	}
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	physics->finish();
	memdelete(physics);
	memdelete(server);
	return 0;
}
