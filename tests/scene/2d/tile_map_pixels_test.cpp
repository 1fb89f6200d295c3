// Tile maps drawn through the GLES2 back end into the test context's window,
// against goldens in tests/data/golden/tile_map/ (every channel within
// 2/255, see support/gl_test_context.h): each layout, every flip and
// transpose combination of a marked tile, regions of a sheet, atlas
// subtiles, autotiles chosen by 2x2 and 3x3 masks, y-sorted tall tiles and
// z indices. Any GL error fails the test.

#include "core/image.h"
#include "scene/2d/tile_map.h"
#include "scene/gui/gui_gl_test_util.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tandu_test;

namespace {

Ref<ImageTexture> tile_sheet(int p_width, int p_height, const std::function<Color(int, int)> &p_color) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	image->lock();
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			image->set_pixel(x, y, p_color(x, y));
		}
	}
	image->unlock();
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(image, 0);
	return t;
}

// An 8x8 tile whose top-left corner is marked, so flips and transposes
// show: a red L along the top and left edges over a blue ground, a white
// dot near the top-left.
Color marked_tile(int p_x, int p_y) {
	if (p_x == 1 && p_y == 1) {
		return Color(1, 1, 1);
	}
	if (p_y == 0 || (p_x == 0 && p_y < 5)) {
		return Color(0.9, 0.1, 0.1);
	}
	return Color(0.1, 0.2, 0.3 + 0.08 * p_x);
}

// Subtile (i, j) of an 8x8 grid of 8 px subtiles: its own colour, with a
// darker border so neighbours tell apart.
Color subtile_sheet(int p_x, int p_y) {
	const int i = p_x / 8;
	const int j = p_y / 8;
	const bool border = p_x % 8 == 0 || p_y % 8 == 0;
	const Color c(0.15 + 0.12 * i, 0.15 + 0.12 * j, 0.9 - 0.1 * ((i + j) % 8));
	return border ? c * 0.5 : c;
}

class TileMapPixelTest : public GuiGLTest {
protected:
	Physics2DServerSW *physics = nullptr;
	Ref<TileSet> set;

	Color clear_color() const override { return Color(0.05, 0.05, 0.05); }

	void SetUp() override {
		physics = memnew(Physics2DServerSW);
		physics->init();
		GuiGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		set.instance();
		// 0: the marked tile. 1: a 16x8 region of the subtile sheet.
		// 2: an atlas of the sheet. 3: a 2x2 autotile, 4: a 3x3 minimal
		// autotile. 5: a tall tile for y-sorting, 6: the same at z 2.
		set->create_tile(0);
		set->tile_set_texture(0, tile_sheet(8, 8, marked_tile));
		Ref<ImageTexture> sheet = tile_sheet(64, 64, subtile_sheet);
		set->create_tile(1);
		set->tile_set_texture(1, sheet);
		set->tile_set_region(1, Rect2(8, 16, 16, 8));
		set->create_tile(2);
		set->tile_set_texture(2, sheet);
		set->tile_set_tile_mode(2, TileSet::ATLAS_TILE);
		set->tile_set_region(2, Rect2(0, 0, 64, 64));
		set->autotile_set_size(2, Size2(8, 8));
		const int corners[4] = { TileSet::BIND_TOPLEFT, TileSet::BIND_TOPRIGHT, TileSet::BIND_BOTTOMLEFT, TileSet::BIND_BOTTOMRIGHT };
		set->create_tile(3);
		set->tile_set_texture(3, sheet);
		set->tile_set_tile_mode(3, TileSet::AUTO_TILE);
		set->tile_set_region(3, Rect2(0, 0, 32, 32));
		set->autotile_set_size(3, Size2(8, 8));
		set->autotile_set_bitmask_mode(3, TileSet::BITMASK_2X2);
		for (int m = 1; m < 16; m++) {
			int mask = 0;
			for (int b = 0; b < 4; b++) {
				if (m & (1 << b)) {
					mask |= corners[b];
				}
			}
			set->autotile_set_bitmask(3, Vector2(m % 4, m / 4), mask);
		}
		set->create_tile(4);
		set->tile_set_texture(4, sheet);
		set->tile_set_tile_mode(4, TileSet::AUTO_TILE);
		set->tile_set_region(4, Rect2(32, 32, 32, 32));
		set->autotile_set_size(4, Size2(8, 8));
		set->autotile_set_bitmask_mode(4, TileSet::BITMASK_3X3_MINIMAL);
		const int masks[] = { 16 + 2 + 8 + 32 + 128 + 1 + 4 + 64 + 256, 16 + 32 + 128 + 256, 16 + 8 + 128 + 64, 16 + 2 + 32 + 4, 16 + 2 + 8 + 1, 16 + 8 + 32 + 128 + 64 + 256, 16 + 2 + 8 + 32 + 1 + 4, 16 + 2 + 128 + 32 + 4 + 256, 16 + 2 + 128 + 8 + 1 + 64 };
		for (int k = 0; k < 9; k++) {
			set->autotile_set_bitmask(4, Vector2(k % 3, k / 3), masks[k]);
		}
		set->autotile_set_icon_coordinate(4, Vector2(3, 3));
		Ref<ImageTexture> tall = tile_sheet(8, 16, [](int x, int y) { return y < 2 ? Color(1, 1, 0.2) : Color(0.2 + 0.05 * x, 0.6, 0.3); });
		set->create_tile(5);
		set->tile_set_texture(5, tall);
		set->tile_set_texture_offset(5, Vector2(0, -8));
		set->create_tile(6);
		set->tile_set_texture(6, tile_sheet(8, 8, [](int, int) { return Color(0.9, 0.5, 0.9); }));
		set->tile_set_z_index(6, 2);
	}
	void release_server_objects() override { set = Ref<TileSet>(); }
	void TearDown() override {
		if (tree) {
			while (root()->get_child_count()) {
				Node *n = root()->get_child(0);
				root()->remove_child(n);
				memdelete(n);
			}
		}
		GuiGLTest::TearDown();
		physics->finish();
		memdelete(physics);
	}

	Node *root() { return tree->get_root(); }

	TileMap *add_map(TileMap::Mode p_mode, const Vector2 &p_cell_size, const Vector2 &p_at) {
		TileMap *map = memnew(TileMap);
		map->set_tileset(set);
		map->set_mode(p_mode);
		map->set_cell_size(p_cell_size);
		map->set_position(p_at);
		root()->add_child(map);
		return map;
	}
};

TEST_F(TileMapPixelTest, SquareMapWithEveryFlagCombinationAndRegions) {
	TileMap *map = add_map(TileMap::MODE_SQUARE, Vector2(8, 8), Vector2(8, 8));
	map->set_quadrant_size(4);
	for (int y = 0; y < 12; y++) {
		for (int x = 0; x < 16; x++) {
			const int flags = (x + y * 3) % 8;
			if (y < 8) {
				map->set_cell(x, y, 0, flags & 1, flags & 2, flags & 4);
			} else if (x % 2 == 0) {
				map->set_cell(x, y, 1, flags & 1, flags & 2, false);
			}
		}
	}
	EXPECT_TRUE(matches_golden("tile_map", "square_flags", frame()));
}

TEST_F(TileMapPixelTest, IsometricAndCustomLayoutsWithHalfOffsets) {
	TileMap *iso = add_map(TileMap::MODE_ISOMETRIC, Vector2(16, 8), Vector2(40, 4));
	TileMap *custom = add_map(TileMap::MODE_CUSTOM, Vector2(8, 8), Vector2(84, 56));
	custom->set_custom_transform(Transform2D(10, 2, -2, 9, 0, 0));
	custom->set_half_offset(TileMap::HALF_OFFSET_X);
	TileMap *half = add_map(TileMap::MODE_SQUARE, Vector2(8, 8), Vector2(4, 70));
	half->set_half_offset(TileMap::HALF_OFFSET_Y);
	half->set_tile_origin(TileMap::TILE_ORIGIN_CENTER);
	for (int y = 0; y < 6; y++) {
		for (int x = 0; x < 6; x++) {
			iso->set_cell(x, y, 0);
			custom->set_cell(x - 3, y - 3, 0, x & 1);
			half->set_cell(x, y, 0, false, y & 1);
		}
	}
	EXPECT_TRUE(matches_golden("tile_map", "layouts", frame()));
}

TEST_F(TileMapPixelTest, AtlasAndAutotileSubtiles) {
	TileMap *map = add_map(TileMap::MODE_SQUARE, Vector2(8, 8), Vector2(4, 4));
	for (int i = 0; i < 12; i++) {
		map->set_cell(i, 0, 2, false, false, i % 3 == 0, Vector2(i % 8, i / 2));
	}
	// A blob for each autotile; the bitmask update picks the subtiles.
	const char *blob[] = {
		".####..",
		"######.",
		"##.####",
		".#####.",
		"..###..",
	};
	for (int y = 0; y < 5; y++) {
		for (int x = 0; x < 7; x++) {
			if (blob[y][x] == '#') {
				map->set_cell(x, y + 2, 3);
				map->set_cell(x + 9, y + 2, 4);
			}
		}
	}
	map->update_bitmask_region();
	EXPECT_TRUE(matches_golden("tile_map", "atlas_autotiles", frame()));
}

TEST_F(TileMapPixelTest, YSortedTallTilesAndZIndices) {
	TileMap *map = add_map(TileMap::MODE_SQUARE, Vector2(8, 6), Vector2(20, 20));
	map->set_y_sort_mode(true);
	for (int y = 0; y < 10; y++) {
		for (int x = 0; x < 12; x++) {
			if ((x + y) % 3 == 0) {
				map->set_cell(x, y, 5);
			} else if ((x * 7 + y) % 5 == 0) {
				map->set_cell(x, y, 6);
			}
		}
	}
	EXPECT_TRUE(matches_golden("tile_map", "ysort_z", frame()));
}

} // namespace
