// Tile map and 2D navigation costs, on a tree over the rendering server
// (recording back end) and the 2D physics server:
// - rebuilding the one dirty quadrant after a single set_cell on a 64x64 and
//   a 256x256 map of 16x16 quadrants, against the floor of the draw-index
//   renumbering that every rebuild does over all the map's canvas items (the
//   rebuild itself stays flat in the map's size; the renumbering grows);
// - 65,536 get_cell look-ups against std::map of the same keys in the same
//   order (aim: at most 1.2x);
// - get_simple_path across a mesh of 1,000 linked squares against a search
//   over the same polygon graph with a binary heap and the same tie rule (the
//   engine's open list is scanned, as designed; aim: at most 1.5x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/geometry.h"
#include "core/message_queue.h"
#include "scene/2d/navigation_2d.h"
#include "scene/2d/tile_map.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <map>
#include <queue>
#include <vector>

namespace {

const int TILE_BENCH_LOOKUP_SIDE = 256; // 65,536 cells
const int NAV_BENCH_SIDE = 40; // 40 x 25 = 1,000 squares
const int NAV_BENCH_ROWS = 25;

struct TileMapFixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	Physics2DServerSW *physics = nullptr;
	SceneTree *tree = nullptr;
	Ref<TileSet> set;
	TileMap *small = nullptr;
	TileMap *large = nullptr;
	TileMap *lookup = nullptr;
	std::map<std::pair<int, int>, int> model;
	Navigation2D *nav = nullptr;

	TileMap *make_map(int p_side) {
		TileMap *map = memnew(TileMap);
		map->set_tileset(set);
		map->set_cell_size(Vector2(16, 16));
		for (int y = 0; y < p_side; y++) {
			for (int x = 0; x < p_side; x++) {
				map->set_cell(x, y, (x + y) & 1);
			}
		}
		tree->get_root()->add_child(map);
		MessageQueue::get_singleton()->flush();
		return map;
	}

	TileMapFixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		physics = memnew(Physics2DServerSW);
		physics->init();
		bench_ensure_scene_types();
		tree = memnew(SceneTree);
		tree->init();

		set.instance();
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create(16, 16, Image::FORMAT_RGBA8);
		for (int id = 0; id < 2; id++) {
			set->create_tile(id);
			set->tile_set_texture(id, texture);
		}
		small = make_map(64);
		large = make_map(256);

		lookup = memnew(TileMap);
		for (int y = 0; y < TILE_BENCH_LOOKUP_SIDE; y++) {
			for (int x = 0; x < TILE_BENCH_LOOKUP_SIDE; x++) {
				lookup->set_cell(x - 128, y - 128, (x * 7 + y) % 5);
				model[{ y - 128, x - 128 }] = (x * 7 + y) % 5;
			}
		}

		nav = memnew(Navigation2D);
		Ref<NavigationPolygon> mesh;
		mesh.instance();
		PoolVector<Vector2> vertices;
		for (int y = 0; y < NAV_BENCH_ROWS; y++) {
			for (int x = 0; x < NAV_BENCH_SIDE; x++) {
				Vector<int> indices;
				const Vector2 corners[4] = { Vector2(x, y), Vector2(x + 1, y), Vector2(x + 1, y + 1), Vector2(x, y + 1) };
				for (const Vector2 &c : corners) {
					indices.push_back(vertices.size());
					vertices.push_back(c * 10);
				}
				mesh->add_polygon(indices);
			}
		}
		mesh->set_vertices(vertices);
		nav->navpoly_add(mesh, Transform2D());
	}
};

TileMapFixture &tile_fixture() {
	static TileMapFixture *f = new TileMapFixture;
	return *f;
}

void rebuild_one(benchmark::State &state, TileMap *p_map) {
	int flip = 0;
	for (auto _ : state) {
		flip ^= 1;
		p_map->set_cell(5, 5, flip);
		p_map->update_dirty_quadrants();
	}
}

// The renumbering alone: one draw index per canvas item of the map.
void renumber_only(benchmark::State &state, TileMap *p_map) {
	std::vector<RID> items;
	for (const Map<TileMap::PosKey, TileMap::Quadrant>::Element *E = p_map->get_quadrant_map().front(); E; E = E->next()) {
		for (const List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next()) {
			items.push_back(F->get());
		}
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	for (auto _ : state) {
		int index = INT32_MIN;
		for (const RID &item : items) {
			vs->canvas_item_set_draw_index(item, index++);
		}
	}
}

void BM_TileMapRebuild64(benchmark::State &state) { rebuild_one(state, tile_fixture().small); }
void BM_TileMapRenumber64(benchmark::State &state) { renumber_only(state, tile_fixture().small); }
void BM_TileMapRebuild256(benchmark::State &state) { rebuild_one(state, tile_fixture().large); }
void BM_TileMapRenumber256(benchmark::State &state) { renumber_only(state, tile_fixture().large); }

void BM_TileMapGetCell(benchmark::State &state) {
	TileMapFixture &f = tile_fixture();
	for (auto _ : state) {
		long long sum = 0;
		for (int y = -128; y < 128; y++) {
			for (int x = -128; x < 128; x++) {
				sum += f.lookup->get_cell(x, y);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 65536);
}

void BM_StdMapGetCell(benchmark::State &state) {
	TileMapFixture &f = tile_fixture();
	for (auto _ : state) {
		long long sum = 0;
		for (int y = -128; y < 128; y++) {
			for (int x = -128; x < 128; x++) {
				auto it = f.model.find({ y, x });
				sum += it == f.model.end() ? -1 : it->second;
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 65536);
}

void BM_NavigationSimplePath(benchmark::State &state) {
	TileMapFixture &f = tile_fixture();
	const Vector2 from(5, 5);
	const Vector2 to(NAV_BENCH_SIDE * 10 - 5, NAV_BENCH_ROWS * 10 - 7);
	for (auto _ : state) {
		benchmark::DoNotOptimize(f.nav->get_simple_path(from, to, false).size());
	}
}

// The same search over the same graph of squares (four neighbours each),
// entry points on the shared edges nearest the entry of the polygon left,
// costs as the engine counts them, a binary heap for the open list and ties
// to the earliest inserted; the path read back through edge middles.
void BM_HeapSearchPath(benchmark::State &state) {
	const Vector2 from(5, 5);
	const Vector2 to(NAV_BENCH_SIDE * 10 - 5, NAV_BENCH_ROWS * 10 - 7);
	const int count = NAV_BENCH_SIDE * NAV_BENCH_ROWS;
	struct Node {
		float cost;
		Vector2 entry;
		int previous;
	};
	std::vector<Node> nodes(count);
	for (auto _ : state) {
		for (Node &n : nodes) {
			n.previous = -1;
		}
		const int start = 0;
		const int end = count - 1;
		typedef std::pair<std::pair<float, int>, int> Item; // (cost, order), polygon
		std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
		int order = 0;
		nodes[start].entry = from;
		nodes[start].cost = 0;
		nodes[start].previous = start;
		open.push({ { 0, order++ }, start });
		bool found = false;
		while (!open.empty() && !found) {
			const int p = open.top().second;
			open.pop();
			const int px = p % NAV_BENCH_SIDE;
			const int py = p / NAV_BENCH_SIDE;
			const int neighbours[4][2] = { { px, py - 1 }, { px + 1, py }, { px, py + 1 }, { px - 1, py } };
			for (int k = 0; k < 4 && !found; k++) {
				const int nx = neighbours[k][0];
				const int ny = neighbours[k][1];
				if (nx < 0 || ny < 0 || nx >= NAV_BENCH_SIDE || ny >= NAV_BENCH_ROWS) {
					continue;
				}
				const int n = ny * NAV_BENCH_SIDE + nx;
				Vector2 edge[2];
				if (k == 0) {
					edge[0] = Vector2(px, py) * 10;
					edge[1] = Vector2(px + 1, py) * 10;
				} else if (k == 1) {
					edge[0] = Vector2(px + 1, py) * 10;
					edge[1] = Vector2(px + 1, py + 1) * 10;
				} else if (k == 2) {
					edge[0] = Vector2(px, py + 1) * 10;
					edge[1] = Vector2(px + 1, py + 1) * 10;
				} else {
					edge[0] = Vector2(px, py) * 10;
					edge[1] = Vector2(px, py + 1) * 10;
				}
				const Vector2 entry = Geometry::get_closest_point_to_segment_2d(nodes[p].entry, edge);
				const float cost = nodes[p].cost + nodes[p].entry.distance_to(entry);
				if (nodes[n].previous != -1) {
					if (nodes[n].cost > cost) {
						nodes[n].cost = cost;
						nodes[n].entry = entry;
						nodes[n].previous = p;
					}
					continue;
				}
				nodes[n].cost = cost;
				nodes[n].entry = entry;
				nodes[n].previous = p;
				open.push({ { cost, order++ }, n });
				found = n == end;
			}
		}
		std::vector<Vector2> path;
		for (int p = end; p != start && p >= 0; p = nodes[p].previous) {
			path.push_back(nodes[p].entry);
		}
		benchmark::DoNotOptimize(path.size());
	}
}

} // namespace

TANDU_BENCH_FLOOR(tile_map_rebuild_64x64, BM_TileMapRebuild64, BM_TileMapRenumber64);
TANDU_BENCH_FLOOR(tile_map_rebuild_256x256, BM_TileMapRebuild256, BM_TileMapRenumber256);
TANDU_BENCH_PEER(tile_map_get_cell_65536, BM_TileMapGetCell, BM_StdMapGetCell);
TANDU_BENCH_PEER(navigation_simple_path_1000, BM_NavigationSimplePath, BM_HeapSearchPath);
