// Tile map cell data from arbitrary bytes: the first byte picks the format
// (odd: three ints per cell, even: two), the rest are little-endian 32-bit
// ints given as "tile_data". Whatever loads must produce data that loads
// back into the same cells, and every cell must sit in its own quadrant.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "scene/2d/tile_map.h"
#include "support/recording_physics_2d_server.h"

#include <cstdlib>

// Ints read from one input: a few thousand cells.
static const int TILE_MAP_FUZZ_MAX_INTS = 3 * 4096;

static void _tile_map_fuzz_check_quadrants(TileMap *p_map) {
	int cells = 0;
	for (const Map<TileMap::PosKey, TileMap::Quadrant>::Element *E = p_map->get_quadrant_map().front(); E; E = E->next()) {
		if (E->get().cells.size() == 0) {
			abort();
		}
		for (int i = 0; i < E->get().cells.size(); i++) {
			const TileMap::PosKey k = E->get().cells[i];
			if (k.x / p_map->get_quadrant_size() != E->key().x || k.y / p_map->get_quadrant_size() != E->key().y) {
				abort();
			}
			cells++;
		}
	}
	if (cells != p_map->get_used_cells().size()) {
		abort();
	}
}

TANDU_FUZZ_TARGET(tile_map_data) {
	tandu_fuzz::visual_server();
	tandu_test::LoggingPhysics2DServer *physics = memnew(tandu_test::LoggingPhysics2DServer);
	if (size < 1) {
		memdelete(physics);
		return 0;
	}
	const int format = data[0] & 1;
	PoolVector<int> ints;
	for (size_t i = 1; i + 4 <= size && ints.size() < TILE_MAP_FUZZ_MAX_INTS; i += 4) {
		ints.push_back(int(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24));
	}

	TileMap *map = memnew(TileMap);
	map->set_quadrant_size(1 + (size % 7));
	map->set("format", format);
	map->set("tile_data", ints);
	_tile_map_fuzz_check_quadrants(map);

	const PoolVector<int> saved = map->get("tile_data");
	TileMap *copy = memnew(TileMap);
	copy->set("format", map->get("format"));
	copy->set("tile_data", saved);
	const Array a = map->get_used_cells();
	const Array b = copy->get_used_cells();
	if (a.size() != b.size()) {
		abort();
	}
	for (int i = 0; i < a.size(); i++) {
		const Vector2 cell = a[i];
		if (Vector2(b[i]) != cell || map->get_cellv(cell) != copy->get_cellv(cell) || map->get_cell_autotile_coord(cell.x, cell.y) != copy->get_cell_autotile_coord(cell.x, cell.y)) {
			abort();
		}
	}
	// Erasing every cell leaves no quadrant.
	for (int i = 0; i < a.size(); i++) {
		copy->set_cellv(a[i], TileMap::INVALID_CELL);
	}
	if (copy->get_quadrant_map().size() != 0) {
		abort();
	}
	memdelete(copy);
	memdelete(map);
	memdelete(physics);
	return 0;
}
