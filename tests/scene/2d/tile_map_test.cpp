// Tile maps: cells against a model, quadrant membership, coordinate
// conversions per layout, the stored "format"/"tile_data" pair and its
// refusals, deferred quadrant rebuilds and their draw commands, the quadrant
// bodies on the physics server, and autotile bitmask updates per mask mode.

#include "scene/2d/tile_map.h"

#include "core/image.h"
#include "core/math/random_pcg.h"
#include "scene/2d/physics_nodes_2d_test_util.h"
#include "core/io/resource_format_binary.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/resources/occluder_polygon_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/world_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "support/project_dir_scope.h"
#include "support/test_script.h"
#include "support/test_support.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// The image is created without mipmaps and its pixels are left as created. The tests depend on its
// size, which becomes the drawn rectangle of a tile that has no region: an 8x8 texture gives a
// texture_rect 8 units wide and high.
Ref<ImageTexture> tile_texture(int p_width, int p_height) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(image, 0);
	return t;
}

// Counts the "settings_changed" signals of the map it watches.
class SettingsCounter : public Object {
	TDCLASS(SettingsCounter, Object);

public:
	int count = 0;
	void on_changed() { count++; }
	// connect() names its target method by string, so on_changed has to be bound here, and the
	// class registered, before a signal can reach it.
	static void _bind_methods() { ClassDB::bind_method("on_changed", &SettingsCounter::on_changed); }
};

// Holds one map outside the tree and a set with tiles 0 and 1. The map belongs to the fixture
// until enter() adds it to the root. A test that needs drawing or the physics space calls enter(),
// while tests of stored cells and conversions can leave the map outside.
class TileMapTest : public PhysicsTreeTest {
protected:
	TileMap *map = nullptr;
	Ref<TileSet> set;

	void SetUp() override {
		PhysicsTreeTest::SetUp();
		// SetUp runs once per test, but class registration lasts for the whole process, so the
		// static flag lets the first test register the class and the later ones skip it.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SettingsCounter>();
			registered = true;
		}
		set.instance();
		// 0: a plain 16x16 tile; 1: a 32x64 region of a bigger texture.
		set->create_tile(0);
		set->tile_set_texture(0, tile_texture(16, 16));
		set->create_tile(1);
		set->tile_set_texture(1, tile_texture(128, 128));
		set->tile_set_region(1, Rect2(0, 0, 32, 64));
		map = memnew(TileMap);
		map->set_tileset(set);
	}
	void TearDown() override {
		// A map inside the tree belongs to its parent node and goes with it, so deleting it here
		// as well would free it twice. One that was never added, or was removed again, has no
		// other owner.
		if (map && !map->is_inside_tree()) {
			memdelete(map);
		}
		map = nullptr;
		// Releases the fixture's reference to the set before the base class takes down what it set
		// up.
		set = Ref<TileSet>();
		PhysicsTreeTest::TearDown();
	}
	void enter() {
		root()->add_child(map);
		// Entering the tree may queue deferred calls. Running them here means that a pending
		// update seen later in a test comes from that test's own edits.
		MessageQueue::get_singleton()->flush();
	}
	// The canvas items of one quadrant, in creation order.
	std::vector<RID> items_of(int p_qx, int p_qy) {
		std::vector<RID> items;
		// The arguments are quadrant coordinates, not cell coordinates: with the default size of
		// 16, cell (20, 0) is found under (1, 0). A missing quadrant gives an empty vector, so
		// callers that index [0] must know that the quadrant exists and has been drawn.
		const Map<TileMap::PosKey, TileMap::Quadrant>::Element *E = map->get_quadrant_map().find(TileMap::PosKey(p_qx, p_qy));
		if (E) {
			for (const List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next()) {
				items.push_back(F->get());
			}
		}
		return items;
	}
};

// Every used cell is in exactly the quadrant the key rule names, and every
// quadrant holds cells.
void expect_quadrants_consistent(const TileMap *p_map, const std::map<std::pair<int, int>, int> &p_model, int p_qs) {
	// Each listed cell must be a key of the model and the total must equal the model's size, so a
	// used cell that no quadrant lists shows up as a count that is too low.
	size_t listed = 0;
	for (const Map<TileMap::PosKey, TileMap::Quadrant>::Element *E = p_map->get_quadrant_map().front(); E; E = E->next()) {
		ASSERT_GT(E->get().cells.size(), 0);
		for (int i = 0; i < E->get().cells.size(); i++) {
			const TileMap::PosKey k = E->get().cells[i];
			// Integer division truncates toward zero. With a size of 4, cells -3 to 3 all give
			// quadrant 0, while -4 gives -1. A floor division here would expect different keys for
			// negative cells.
			EXPECT_EQ(k.x / p_qs, E->key().x);
			EXPECT_EQ(k.y / p_qs, E->key().y);
			EXPECT_EQ(p_model.count({ k.x, k.y }), 1u);
			listed++;
		}
	}
	EXPECT_EQ(listed, p_model.size());
}

TEST_F(TileMapTest, RandomEditsMatchAnOrderedModelAndKeepQuadrantsExact) {
	// The fixed seed makes the sequence of edits the same on each run, so a failure can be
	// repeated.
	RandomPCG rng(44);
	std::map<std::pair<int, int>, int> model;
	const int qs = 4;
	map->set_quadrant_size(qs);
	for (int step = 0; step < 3000; step++) {
		// The remainder is unsigned, so it is cast to int before 10 is taken off; otherwise values
		// below 10 would wrap. The result is -10 to 10 on both axes, 441 cells for 3000 edits, so
		// cells are overwritten and erased many times.
		const int x = int(rng.rand() % 21) - 10;
		const int y = int(rng.rand() % 21) - 10;
		// Gives -1 to 2. The value -1 is INVALID_CELL and erases. Tile 2 is not in the set, yet
		// its cell must be stored and listed like the others.
		const int id = int(rng.rand() % 4) - 1;
		map->set_cell(x, y, id);
		if (id == TileMap::INVALID_CELL) {
			model.erase({ x, y });
		} else {
			model[{ x, y }] = id;
		}
		// Checking the quadrants walks all the cells, so it is done at steps 0, 250 and so on up
		// to 2750, and once more after the loop.
		if (step % 250 == 0) {
			expect_quadrants_consistent(map, model, qs);
		}
	}
	expect_quadrants_consistent(map, model, qs);

	// Used cells come in (y, x) order, the model's keys sorted by row.
	std::map<std::pair<int, int>, int> by_row;
	for (const auto &e : model) {
		// Swapping the pair to (y, x) makes std::map sort by row first. Cells (5, 0) and (1, 2)
		// then come in that order, although 1 is less than 5.
		by_row[{ e.first.second, e.first.first }] = e.second;
	}
	const Array used = map->get_used_cells();
	ASSERT_EQ(used.size(), (int)by_row.size());
	int i = 0;
	for (const auto &e : by_row) {
		EXPECT_EQ(Vector2(used[i]), Vector2(e.first.second, e.first.first));
		EXPECT_EQ(map->get_cell(e.first.second, e.first.first), e.second);
		i++;
	}
}

TEST_F(TileMapTest, QuadrantZeroSpansBothSidesOfTheAxis) {
	const int qs = 16;
	// Quadrant 0 along x holds cells -15 ... 15: 2 * qs - 1 of them.
	for (int x = -40; x <= 40; x++) {
		// Fills 81 cells in one row. Dividing by 16 puts -15 to 15 in quadrant 0 (31 cells), -31
		// to -16 in quadrant -1 and 16 to 31 in quadrant 1 (16 cells each); the remaining cells at
		// both ends fall in quadrants -2 and 2.
		map->set_cell(x, 0, 0);
	}
	// A reference to the map's own container, not a copy, so the lookups further down see the
	// quadrant disappear and come back.
	const Map<TileMap::PosKey, TileMap::Quadrant> &quadrants = map->get_quadrant_map();
	EXPECT_EQ(quadrants.find(TileMap::PosKey(0, 0))->get().cells.size(), 2 * qs - 1);
	EXPECT_EQ(quadrants.find(TileMap::PosKey(-1, 0))->get().cells.size(), qs);
	EXPECT_EQ(quadrants.find(TileMap::PosKey(1, 0))->get().cells.size(), qs);

	// A quadrant lives exactly while it has cells.
	for (int x = 16; x <= 31; x++) {
		map->set_cell(x, 0, TileMap::INVALID_CELL);
	}
	EXPECT_EQ(quadrants.find(TileMap::PosKey(1, 0)), nullptr);
	// Cell 20 divided by 16 is 1, so this single cell brings back the quadrant that the loop above
	// emptied.
	map->set_cell(20, 0, 1);
	EXPECT_NE(quadrants.find(TileMap::PosKey(1, 0)), nullptr);
}

TEST_F(TileMapTest, CellRecordsKeepIdsFlagsAndSubtiles) {
	// Tile 7 is not in the set. set_cell stores the id without looking it up, which is why
	// fix_invalid_tiles has work to do at the end of this test.
	map->set_cell(2, 3, 7, true, false, true, Vector2(4, 5));
	EXPECT_EQ(map->get_cell(2, 3), 7);
	EXPECT_TRUE(map->is_cell_x_flipped(2, 3));
	EXPECT_FALSE(map->is_cell_y_flipped(2, 3));
	EXPECT_TRUE(map->is_cell_transposed(2, 3));
	EXPECT_EQ(map->get_cell_autotile_coord(2, 3), Vector2(4, 5));

	// Empty cells read as nothing.
	EXPECT_EQ(map->get_cell(9, 9), TileMap::INVALID_CELL);
	EXPECT_FALSE(map->is_cell_x_flipped(9, 9));
	EXPECT_EQ(map->get_cell_autotile_coord(9, 9), Vector2());

	// Ids keep 24 bits, sign-extended.
	map->set_cell(0, 0, 0x1000005);
	// 0x1000005 has bit 24 set, which lies outside the stored 24 bits, so 5 is left.
	EXPECT_EQ(map->get_cell(0, 0), 5);
	map->set_cell(0, 0, -2);
	// In 24 bits -2 is 0xFFFFFE. Its top bit, bit 23, is set, so reading extends the sign and
	// gives -2 again rather than 16777214.
	EXPECT_EQ(map->get_cell(0, 0), -2);

	// Erasing an empty cell makes no quadrant and leaves the rect clean.
	map->clear();
	EXPECT_EQ(map->get_used_rect(), Rect2());
	map->set_cell(4, 4, TileMap::INVALID_CELL);
	EXPECT_EQ(map->get_quadrant_map().size(), 0);

	map->set_cell(5, -3, 0);
	EXPECT_EQ(map->get_used_rect(), Rect2(5, -3, 1, 1));
	map->set_cell(-2, 3, 0);
	map->set_cell(4, 1, 0);
	map->set_cell(5, -3, TileMap::INVALID_CELL);
	// Erasing (5, -3) must shrink the rectangle that the earlier calls had grown. The cells left
	// are (-2, 3) and (4, 1), so x runs from -2 to 4, a width of 7, and y from 1 to 3, a height of
	// 3.
	EXPECT_EQ(map->get_used_rect(), Rect2(-2, 1, 7, 3));

	map->set_cell(6, 6, 1);
	const Array ones = map->get_used_cells_by_id(1);
	ASSERT_EQ(ones.size(), 1);
	EXPECT_EQ(Vector2(ones[0]), Vector2(6, 6));

	// A cell whose id the set lacks goes with fix_invalid_tiles.
	map->set_cell(7, 7, 99);
	map->fix_invalid_tiles();
	EXPECT_EQ(map->get_cell(7, 7), TileMap::INVALID_CELL);
	EXPECT_EQ(map->get_cell(6, 6), 1);
}

// An id that its 24 bits would turn into INVALID_CELL would make a cell
// that is used yet reads as empty: refused, the cell as it was.
TEST_F(TileMapTest, IdsThatWrapToAnEmptyCellAreRefused) {
	// The low 24 bits of all four are 0xFFFFFF, which reads back as -1. The last one, -0x1000001,
	// is 0xFEFFFFFF as 32 bits. Plain INVALID_CELL is not among them, because it is the proper way
	// to erase a cell.
	const int ids[] = { 0xFFFFFF, 0x1FFFFFF, 0x7FFFFFFF, -0x1000001 };
	for (int id : ids) {
		map->clear();
		EXPECT_REPORT(map->set_cell(3, 3, id), "Condition ' p_tile != INVALID_CELL && tile_map_id24(p_tile) == INVALID_CELL ' is true.");
		EXPECT_EQ(map->get_used_cells().size(), 0) << id;
		EXPECT_EQ(map->get_quadrant_map().size(), 0) << id;
		map->set_cell(3, 3, 4);
		// Asks for a flip together with the bad id, so a refusal that came after part of the
		// record was written would show up as a flipped cell.
		EXPECT_REPORT(map->set_cell(3, 3, id, true), "Condition ' p_tile != INVALID_CELL && tile_map_id24(p_tile) == INVALID_CELL ' is true.");
		EXPECT_EQ(map->get_cell(3, 3), 4) << id;
		EXPECT_FALSE(map->is_cell_x_flipped(3, 3)) << id;
	}
	// Stored data naming such an id leaves that cell out.
	PoolVector<int> data;
	data.push_back(0x00030003);
	// Bits 0 to 28 are all set, so bits 23 to 28 agree and the loader's own range check has
	// nothing to object to. The id then reaches set_cell, and the report expected below is
	// set_cell's.
	data.push_back(0x1FFFFFFF);
	data.push_back(0);
	map->set("format", 1);
	EXPECT_REPORT(map->set("tile_data", data), "Condition ' p_tile != INVALID_CELL && tile_map_id24(p_tile) == INVALID_CELL ' is true.");
	EXPECT_EQ(map->get_used_cells().size(), 0);
}

TEST_F(TileMapTest, DictionaryAndVectorFormsSetCells) {
	Dictionary data;
	data["id"] = 1;
	data["flip_h"] = true;
	data["auto_coord"] = Vector2(2, 3);
	// Fractions are cut toward zero: 4.7 becomes 4 and -2.2 becomes -2, where rounding down would
	// give -3. The set_cellv calls below follow the same rule, with -1.5 and -1.2 both naming
	// column -1.
	map->call("_set_celld", Vector2(4.7, -2.2), data);
	EXPECT_EQ(map->get_cell(4, -2), 1);
	EXPECT_TRUE(map->is_cell_x_flipped(4, -2));
	EXPECT_EQ(map->get_cell_autotile_coord(4, -2), Vector2(2, 3));
	// Reading the missing keys added them to the caller's dictionary.
	EXPECT_TRUE(data.has("flip_y"));
	EXPECT_TRUE(data.has("transpose"));

	map->set_cellv(Vector2(-1.5, 7.9), 0, false, true);
	EXPECT_EQ(map->get_cellv(Vector2(-1.2, 7.1)), 0);
	EXPECT_TRUE(map->is_cell_y_flipped(-1, 7));
	// NaN cannot be turned into a cell coordinate, so the read answers as for an empty cell.
	EXPECT_EQ(map->get_cellv(Vector2(std::numeric_limits<float>::quiet_NaN(), 0)), TileMap::INVALID_CELL);
}

TEST_F(TileMapTest, CoordinatesBeyondSixteenBitsAreRefused) {
	// Both values are one step outside the signed 16-bit range of -32768 to 32767. Stored in 16
	// bits, 32768 would wrap to -32768 and the edit would land on the opposite edge of the grid.
	EXPECT_REPORT(map->set_cell(32768, 0, 0), "Condition ' !tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y) ' is true.");
	EXPECT_REPORT(map->set_cell(0, -32769, 0), "Condition ' !tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y) ' is true.");
	EXPECT_EQ(map->get_used_cells().size(), 0);
	EXPECT_EQ(map->get_cell(32768, 0), TileMap::INVALID_CELL);
	// The edges themselves are cells like any other.
	map->set_cell(32767, -32768, 0);
	EXPECT_EQ(map->get_cell(32767, -32768), 0);
	// Both edges divide to whole quadrants inside the range: 32767 / 16 is 2047 and -32768 / 16 is
	// -2048.
	EXPECT_NE(map->get_quadrant_map().find(TileMap::PosKey(32767 / 16, -32768 / 16)), nullptr);
}

TEST_F(TileMapTest, LayoutsConvertBetweenMapAndLocalSpace) {
	struct Case {
		TileMap::Mode mode;
		TileMap::HalfOffset half;
		Vector2 cell_size;
		Vector2 map_pos;
		bool ignore_half;
		Vector2 world;
	};
	// In square mode with HALF_OFFSET_X, odd rows move half a cell: (1, 1) gives 64 + 32 = 96, and
	// row -1 counts as odd too. In isometric mode (2, 3) gives x = (2 - 3) * 32 = -32 and y = (2 +
	// 3) * 16 = 80. There the half offset runs along the map's x axis, so (0, 1) gives (-32, 16) +
	// (16, 8) = (-16, 24).
	const Case cases[] = {
		{ TileMap::MODE_SQUARE, TileMap::HALF_OFFSET_X, Vector2(64, 64), Vector2(1, 1), false, Vector2(96, 64) },
		{ TileMap::MODE_SQUARE, TileMap::HALF_OFFSET_X, Vector2(64, 64), Vector2(1, 1), true, Vector2(64, 64) },
		{ TileMap::MODE_SQUARE, TileMap::HALF_OFFSET_X, Vector2(64, 64), Vector2(0, -1), false, Vector2(32, -64) },
		{ TileMap::MODE_SQUARE, TileMap::HALF_OFFSET_Y, Vector2(64, 32), Vector2(3, 2), false, Vector2(192, 80) },
		{ TileMap::MODE_SQUARE, TileMap::HALF_OFFSET_DISABLED, Vector2(64, 32), Vector2(-3, 2), false, Vector2(-192, 64) },
		{ TileMap::MODE_ISOMETRIC, TileMap::HALF_OFFSET_DISABLED, Vector2(64, 32), Vector2(1, 0), false, Vector2(32, 16) },
		{ TileMap::MODE_ISOMETRIC, TileMap::HALF_OFFSET_DISABLED, Vector2(64, 32), Vector2(2, 3), false, Vector2(-32, 80) },
		{ TileMap::MODE_ISOMETRIC, TileMap::HALF_OFFSET_X, Vector2(64, 32), Vector2(0, 1), false, Vector2(-16, 24) },
	};
	for (const Case &c : cases) {
		map->set_mode(c.mode);
		map->set_half_offset(c.half);
		map->set_cell_size(c.cell_size);
		EXPECT_EQ(map->map_to_world(c.map_pos, c.ignore_half), c.world) << c.mode << " " << c.half << " " << String(c.map_pos).utf8().get_data();
	}

	map->set_mode(TileMap::MODE_ISOMETRIC);
	map->set_cell_size(Vector2(64, 32));
	// The x axis is (32, 16) and the y axis (-32, 16), half the cell size each way. The y axis
	// reaches 32 to the left of the origin, and the draw offset of (-32, 0) covers that reach.
	EXPECT_EQ(map->get_cell_transform(), Transform2D(32, 16, -32, 16, 0, 0));
	EXPECT_EQ(map->get_cell_draw_offset(), Vector2(-32, 0));

	map->set_mode(TileMap::MODE_SQUARE);
	map->set_half_offset(TileMap::HALF_OFFSET_DISABLED);
	map->set_cell_size(Vector2(64, 64));
	EXPECT_EQ(map->world_to_map(Vector2(64, 0)), Vector2(1, 0));
	// A point a hair left of the border still belongs to cell 0, because the conversion nudges the
	// position before rounding down. The nudge is tiny: a whole unit to the left is already cell
	// -1.
	EXPECT_EQ(map->world_to_map(Vector2(-0.00001, 0)), Vector2(0, 0));
	EXPECT_EQ(map->world_to_map(Vector2(-1, 0)), Vector2(-1, 0));

	map->set_mode(TileMap::MODE_CUSTOM);
	map->set_custom_transform(Transform2D(20, 5, -10, 30, 0, 0));
	// The custom y axis is (-10, 30), so here the offset follows the transform's own reach to the
	// left, 10 units, and not the cell size.
	EXPECT_EQ(map->get_cell_draw_offset(), Vector2(-10, 0));
}

TEST_F(TileMapTest, EveryCellCentreMapsBackToItsCell) {
	const TileMap::Mode modes[] = { TileMap::MODE_SQUARE, TileMap::MODE_ISOMETRIC, TileMap::MODE_CUSTOM };
	const TileMap::HalfOffset halves[] = { TileMap::HALF_OFFSET_X, TileMap::HALF_OFFSET_Y, TileMap::HALF_OFFSET_DISABLED };
	// The axes (24, 6) and (-8, 20) are skewed on purpose. Their determinant is 24 * 20 + 6 * 8 =
	// 528, so the transform can be inverted, which world_to_map depends on.
	map->set_custom_transform(Transform2D(24, 6, -8, 20, 0, 0));
	map->set_cell_size(Vector2(48, 24));
	for (TileMap::Mode mode : modes) {
		for (TileMap::HalfOffset half : halves) {
			map->set_mode(mode);
			map->set_half_offset(half);
			// The half offset shifts whole rows (or columns) in square mode
			// only; other layouts take it on the map's own axes.
			const Transform2D t = map->get_cell_transform();
			for (int y = -5; y <= 5; y++) {
				for (int x = -5; x <= 5; x++) {
					// map_to_world gives the cell's corner; half of each axis added to it reaches
					// the middle. The axes are read from the map after the mode is set, so the
					// same sum serves all three layouts.
					const Vector2 centre = map->map_to_world(Vector2(x, y)) + (t[0] + t[1]) * 0.5;
					EXPECT_EQ(map->world_to_map(centre), Vector2(x, y)) << mode << " " << half << " " << x << "," << y;
					// Without half offsets a cell's own corner belongs to
					// it: the nudge pulls a border into the cell it starts.
					if (half == TileMap::HALF_OFFSET_DISABLED) {
						EXPECT_EQ(map->world_to_map(map->map_to_world(Vector2(x, y))), Vector2(x, y)) << mode << " " << x << "," << y;
					}
				}
			}
		}
	}
}

TEST_F(TileMapTest, SizesAndTransformsThatDivideByNothingAreRefused) {
	SettingsCounter *counter = memnew(SettingsCounter);
	map->connect("settings_changed", counter, "on_changed");
	EXPECT_REPORT(map->set_cell_size(Vector2(0, 16)), "Condition ' p_size.x < 1 || p_size.y < 1 ' is true.");
	EXPECT_REPORT(map->set_cell_size(Vector2(std::numeric_limits<float>::quiet_NaN(), 16)), "Condition ' !tile_map_finite(p_size.x) || !tile_map_finite(p_size.y) ' is true.");
	EXPECT_REPORT(map->set_quadrant_size(0), "Condition ' p_size < 1 ' is true.");
	EXPECT_REPORT(map->set_quadrant_size(-3), "Condition ' p_size < 1 ' is true.");
	// The determinant is 1 * 4 - 2 * 2 = 0, so both axes lie on one line and no inverse exists for
	// world_to_map.
	EXPECT_REPORT(map->set_custom_transform(Transform2D(1, 2, 2, 4, 0, 0)), "Condition ' !tile_map_finite(det) || !tile_map_finite(p_xform[2].x) || !tile_map_finite(p_xform[2].y) || det == 0 ' is true.");
	// The axes are fine here and the determinant is 1; just the origin is NaN. This shows that the
	// origin is checked on its own.
	EXPECT_REPORT(map->set_custom_transform(Transform2D(1, 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0)), "Condition ' !tile_map_finite(det) || !tile_map_finite(p_xform[2].x) || !tile_map_finite(p_xform[2].y) || det == 0 ' is true.");
	// The fixture leaves these three settings alone, so the values are the class defaults: 64x64
	// cells, quadrants of 16 and the identity transform.
	EXPECT_EQ(map->get_cell_size(), Vector2(64, 64));
	EXPECT_EQ(map->get_quadrant_size(), 16);
	EXPECT_EQ(map->get_custom_transform(), Transform2D());
	// A refused setter must return before it signals. The connection was made before the first
	// call, so an emission from any of the refused calls above would have been counted.
	EXPECT_EQ(counter->count, 0);

	// Old scenes give a square size as one int.
	map->call("_set_old_cell_size", 16);
	EXPECT_EQ(map->get_cell_size(), Vector2(16, 16));
	EXPECT_EQ(int(map->call("_get_old_cell_size")), 16);
	EXPECT_EQ(counter->count, 1);
	EXPECT_REPORT(map->call("_set_old_cell_size", 0), "Condition ' p_size.x < 1 || p_size.y < 1 ' is true.");
	EXPECT_EQ(map->get_cell_size(), Vector2(16, 16));
	// The counter is a plain Object without a reference count, so the test deletes it. Its
	// destructor also drops the connection, which matters because the map lives on until TearDown.
	memdelete(counter);
}

// The stored pair.
TEST_F(TileMapTest, TileDataPacksThreeIntsPerCellInKeyOrder) {
	// The cells are set in the reverse of their stored order. Keys sort by y and then x, so (-1,
	// 0) must come first in the data although it was added last.
	map->set_cell(1, 2, 5, true);
	map->set_cell(-1, 0, 0);
	EXPECT_EQ(int(map->get("format")), 1);
	const PoolVector<int> data = map->get("tile_data");
	ASSERT_EQ(data.size(), 6);
	// The first int of a record holds y in the high 16 bits and x in the low 16. For (-1, 0) that
	// is 0x0000 and 0xFFFF; for (1, 2) it is 0x00020001.
	EXPECT_EQ(uint32_t(data[0]), 0x0000FFFFu);
	EXPECT_EQ(data[1], 0);
	EXPECT_EQ(data[2], 0);
	EXPECT_EQ(uint32_t(data[3]), 0x00020001u);
	// The second int holds the id in its low bits and the x flip in bit 29: 5 + 536870912 =
	// 536870917. The third int is the subtile, which is (0, 0) for both cells.
	EXPECT_EQ(data[4], 5 + (1 << 29));
	EXPECT_EQ(data[5], 0);

	// Negative ids come back with every flag bit set, as saved.
	TileMap *other = memnew(TileMap);
	map->set_cell(3, 3, -4, false, false, false, Vector2(-2, 7));
	// The format has to be set before the data, because it decides how the ints are cut up: three
	// per cell in format 1, two in format 0.
	other->set("format", 1);
	other->set("tile_data", map->get("tile_data"));
	EXPECT_EQ(other->get_cell(1, 2), 5);
	EXPECT_TRUE(other->is_cell_x_flipped(1, 2));
	EXPECT_EQ(other->get_cell(3, 3), -4);
	// The cell was stored without flags, but -4 as a 32-bit int has bits 29 to 31 set, and these
	// are the bits the flags are read from.
	EXPECT_TRUE(other->is_cell_transposed(3, 3));
	EXPECT_EQ(other->get_cell_autotile_coord(3, 3), Vector2(-2, 7));
	memdelete(other);
}

TEST_F(TileMapTest, StoredPropertiesTakeTheirOwnTypesOnly) {
	TileMap *loaded = memnew(TileMap);
	// A fresh map answers format 0, the class default; once it has cells it
	// answers 1 before its data is produced: the data comes in three ints.
	EXPECT_EQ(int(loaded->get("format")), 0);
	loaded->set_cell(0, 0, 1);
	EXPECT_EQ(int(loaded->get("format")), 1);
	// The "format" property and the getter differ here. Adding a cell changes what the property
	// reports, while the format kept in the map stays 0 until it is set or data is read.
	EXPECT_EQ(loaded->get_format(), 0);
	loaded->clear();

	struct Case {
		const char *name;
		Variant value;
	};
	// Values of the wrong type are turned down, not converted: 1.0 and "1" could both pass for 1.
	// The last entry has a name the class does not know.
	const Case refused[] = {
		{ "format", 1.0 },
		{ "format", "1" },
		{ "tile_data", Dictionary() },
		{ "tile_data", 5 },
		{ "nothing", 1 },
	};
	for (const Case &c : refused) {
		// Starts as true so that a set() which leaves the flag alone fails the test. The accepted
		// calls further down start from false for the same reason.
		bool valid = true;
		loaded->set(c.name, c.value, &valid);
		EXPECT_FALSE(valid) << c.name;
	}
	EXPECT_EQ(loaded->get_format(), 0);

	// Without a stored format a plain array is read two ints per cell;
	// afterwards the format is 1.
	Array plain;
	// y is 1 and x is 2, so the pair (0x00010002, 3) puts tile 3 at (2, 1). The second pair puts
	// tile 1 at (4, 0). With two ints per cell there is no subtile, so it reads as (0, 0).
	plain.push_back(0x00010002);
	plain.push_back(3);
	plain.push_back(0x00000004);
	plain.push_back(1);
	bool valid = false;
	loaded->set("tile_data", plain, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(loaded->get_cell(2, 1), 3);
	EXPECT_EQ(loaded->get_cell(4, 0), 1);
	EXPECT_EQ(loaded->get_cell_autotile_coord(2, 1), Vector2());
	EXPECT_EQ(loaded->get_format(), 1);

	loaded->set("format", 0, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(loaded->get_format(), 0);

	// An empty array is valid data. It replaces the cells that were there, so the map ends up
	// empty instead of keeping the two loaded above.
	loaded->set("tile_data", Array(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(loaded->get_used_cells().size(), 0);
	memdelete(loaded);
}

TEST_F(TileMapTest, BrokenTileDataKeepsWholeRecordsAndReportsTheRest) {
	struct Case {
		int format;
		std::vector<int> ints;
		std::vector<std::string> reports;
		int cells;
	};
	// Four ints in format 1 are one record and 1 of 3 ints over; three ints in format 0 are one
	// record and 1 of 2 over. In 0x01000000 just bit 24 is set and in 0x00800000 just bit 23,
	// while a saved id has bits 23 to 28 all equal, as copies of its sign.
	const Case cases[] = {
		{ 1, { 0x00010001, 2, 0, 0x00020002 }, { "Tile data ends in a partial cell record (1 of 3 ints); it is left out." }, 1 },
		{ 0, { 0x00010001, 2, 0x00020002 }, { "Tile data ends in a partial cell record (1 of 2 ints); it is left out." }, 1 },
		// Bits 23-28 of an id disagree: no 24-bit id was saved so.
		{ 1, { 0x00010001, 0x01000000, 0, 0x00020002, 3, 0 }, { "Tile data names 1 tile id(s) outside the 24-bit range; those cells are left out." }, 1 },
		{ 1, { 0x00010001, 0x00800000, 0 }, { "Tile data names 1 tile id(s) outside the 24-bit range; those cells are left out." }, 0 },
		{ 1, {}, {}, 0 },
	};
	for (const Case &c : cases) {
		// A fresh map for each case, since loading changes the stored format and the cells.
		TileMap *loaded = memnew(TileMap);
		loaded->set("format", c.format);
		PoolVector<int> data;
		for (int v : c.ints) {
			data.push_back(v);
		}
		// The capture must exist before the data is set, or the reports would escape it. Its whole
		// list is compared, so the case with no ints also proves that empty data is loaded in
		// silence.
		ReportCapture capture;
		loaded->set("tile_data", data);
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_EQ(loaded->get_used_cells().size(), c.cells);
		memdelete(loaded);
	}
}

TEST_F(TileMapTest, SavedSceneKeepsTheCellsInBothFormats) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	map->set_cell(1, 2, 1, false, true, false, Vector2(3, 4));
	map->set_cell(-7, 0, 0, true);
	map->set_cell_size(Vector2(16, 8));
	map->set_mode(TileMap::MODE_ISOMETRIC);
	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(map), OK);
	struct Case {
		const char *path;
		// The cases are const, but save() is called through this reference as on a modifiable
		// object, which mutable allows.
		mutable Ref<ResourceFormatSaver> saver;
	};
	const Case cases[] = {
		{ "res://map.tscn", memnew(ResourceFormatSaverText) },
		{ "res://map.res", memnew(ResourceFormatSaverBinary) },
	};
	for (const Case &c : cases) {
		ASSERT_EQ(c.saver->save(c.path, packed), OK) << c.path;
		// The last argument asks the loader to bypass the resource cache, so the scene is read
		// from the file just written and not taken from memory.
		Ref<PackedScene> back = ResourceLoader::load(c.path, "", true);
		ASSERT_TRUE(back.is_valid()) << c.path;
		TileMap *copy = Object::cast_to<TileMap>(back->instance());
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(copy->get_cell(1, 2), 1);
		EXPECT_TRUE(copy->is_cell_y_flipped(1, 2));
		EXPECT_EQ(copy->get_cell_autotile_coord(1, 2), Vector2(3, 4));
		EXPECT_EQ(copy->get_cell(-7, 0), 0);
		EXPECT_TRUE(copy->is_cell_x_flipped(-7, 0));
		EXPECT_EQ(copy->get_cell_size(), Vector2(16, 8));
		EXPECT_EQ(copy->get_mode(), TileMap::MODE_ISOMETRIC);
		// The set was built in memory and has no file of its own, so it has to be stored inside
		// the scene. The region of tile 1 shows that its contents came along and not just an empty
		// set.
		ASSERT_TRUE(copy->get_tileset().is_valid()) << c.path;
		EXPECT_EQ(copy->get_tileset()->tile_get_region(1), Rect2(0, 0, 32, 64));
		memdelete(copy);
	}
}

// Drawing, through the recording server.
TEST_F(TileMapTest, EditsInOneFrameCostOneRebuild) {
	enter();
	server->clear_calls();
	for (int i = 0; i < 100; i++) {
		// Fills columns 0 to 9 of rows 0 to 9. With a quadrant size of 16 all 100 cells share
		// quadrant (0, 0), so a single canvas item can hold them.
		map->set_cell(i % 10, i / 10, 0);
	}
	EXPECT_TRUE(map->is_update_pending());
	// The edits have marked the quadrant but drawn nothing. The rebuild is a queued call, and the
	// first edit's call serves the other 99 as well.
	EXPECT_EQ(server->count_calls("canvas_item_create"), 0u);
	MessageQueue::get_singleton()->flush();
	EXPECT_FALSE(map->is_update_pending());
	// One quadrant of plain tiles: one canvas item, drawn once.
	EXPECT_EQ(server->count_calls("canvas_item_create"), 1u);
	const std::vector<RID> items = items_of(0, 0);
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(server->commands[items[0]].size(), 100u);
	EXPECT_EQ(server->item_parent[items[0]], map->get_canvas_item());

	// The same cell again changes nothing.
	server->clear_calls();
	// A cell that already holds this record is left alone. Without that early exit, code that sets
	// unchanged cells each frame would redraw the quadrant each time.
	map->set_cell(0, 0, 0);
	EXPECT_FALSE(map->is_update_pending());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(server->count_calls("canvas_item_create"), 0u);
}

TEST_F(TileMapTest, RunsOfMaterialAndZIndexShareCanvasItems) {
	Ref<ShaderMaterial> a = memnew(ShaderMaterial);
	Ref<ShaderMaterial> b = memnew(ShaderMaterial);
	for (int id = 10; id < 13; id++) {
		set->create_tile(id);
		set->tile_set_texture(id, tile_texture(16, 16));
	}
	set->tile_set_material(10, a);
	set->tile_set_material(11, b);
	set->tile_set_material(12, a);
	// Tiles 10 and 12 share material a, so it is the z index alone that separates them.
	set->tile_set_z_index(12, 3);
	struct Case {
		std::vector<int> ids;
		size_t items;
	};
	// A new canvas item starts when the material or the z index differs from that of the cell
	// before. The sequence 10, 12, 12, 10 has z 0, 3, 3, 0 and gives 3 items. Earlier items are
	// not taken up again, so 10, 11, 10, 11 gives 4. Tiles 0 and 1 differ in texture alone and
	// share one.
	const Case cases[] = {
		{ { 10, 11, 10, 11 }, 4 },
		{ { 10, 10, 11, 11 }, 2 },
		{ { 10, 12, 12, 10 }, 3 },
		{ { 0, 1, 0, 1 }, 1 },
	};
	enter();
	for (const Case &c : cases) {
		map->clear();
		for (size_t i = 0; i < c.ids.size(); i++) {
			map->set_cell(i, 0, c.ids[i]);
		}
		MessageQueue::get_singleton()->flush();
		const std::vector<RID> items = items_of(0, 0);
		EXPECT_EQ(items.size(), c.items);
	}
	// The last z run: the item of tile 12 sits at z 3.
	map->clear();
	map->set_cell(0, 0, 12);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(server->item_z_index[items_of(0, 0)[0]], 3);
}

TEST_F(TileMapTest, QuadrantOriginsAndTileRectanglesFollowTheLayout) {
	enter();
	map->set_cell(0, 0, 0);
	map->set_cell(16, 0, 0);
	MessageQueue::get_singleton()->flush();
	// Cell 16 opens quadrant 1, whose origin is 16 cells of 64 units from the map's own: 1024.
	// Tiles are drawn relative to that origin, which is why the command below starts at 0, 0.
	EXPECT_EQ(server->item_transform[items_of(1, 0)[0]].get_origin(), Vector2(1024, 0));
	// The drawn size is a hair above 16. The recorded text is compared exactly, so a change to
	// that small enlargement has to be carried into the expected strings of this file.
	EXPECT_EQ(server->commands[items_of(1, 0)[0]], std::vector<std::string>{ "texture_rect 0, 0, 16.00001, 16.00001" });

	map->set_mode(TileMap::MODE_ISOMETRIC);
	map->set_cell_size(Vector2(64, 32));
	// There is no flush after the two setters: a layout change rebuilds the quadrants at once. The
	// items are looked up again because the old ones are gone. The origin is the isometric draw
	// offset, half the cell width to the left.
	EXPECT_EQ(server->item_transform[items_of(0, 0)[0]].get_origin(), Vector2(-32, 0));

	map->set_mode(TileMap::MODE_SQUARE);
	map->set_cell_size(Vector2(65, 64));
	map->set_tile_origin(TileMap::TILE_ORIGIN_CENTER);
	// Half of 65 is 32.5, and the origin is rounded down to 32 to stay on whole units. The odd
	// width is there to bring this out.
	EXPECT_EQ(server->item_transform[items_of(0, 0)[0]].get_origin(), Vector2(32, 32));

	// A 32x64 region under each flag combination.
	map->set_tile_origin(TileMap::TILE_ORIGIN_TOP_LEFT);
	map->set_cell_size(Vector2(64, 64));
	set->tile_set_texture_offset(1, Vector2(0, 0));
	struct Case {
		bool fh, fv, tr;
		const char *command;
	};
	// A mirrored axis is drawn with a negative size. The vertical flip and the transposed case
	// also move the tile by its width less its height, 32 - 64 = -32, which appears as -31.999996
	// because of the small enlargement. The source region, the last four numbers, stays the same
	// throughout.
	const Case cases[] = {
		{ false, false, false, "texture_rect_region 0, 0, 32.000011, 64.000008 0, 0, 32, 64" },
		{ true, false, false, "texture_rect_region 0, 0, -32.000011, 64.000008 0, 0, 32, 64" },
		{ false, true, false, "texture_rect_region 0, -31.999996, 32.000011, -64.000008 0, 0, 32, 64" },
		{ true, false, true, "texture_rect_region -31.999996, 0, -32.000011, 64.000008 0, 0, 32, 64" },
	};
	map->clear();
	for (const Case &c : cases) {
		map->set_cell(0, 0, 1, c.fh, c.fv, c.tr);
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(server->commands[items_of(0, 0)[0]], std::vector<std::string>{ c.command }) << c.fh << c.fv << c.tr;
	}
}

TEST_F(TileMapTest, DrawIndicesRunInQuadrantKeyOrder) {
	enter();
	// The quadrants are created as (1, 0), (0, 1), (0, 0), so indices given out in order of
	// creation would fail. Keys sort by y first, which puts (1, 0) ahead of (0, 1).
	map->set_cell(20, 0, 0);
	map->set_cell(0, 20, 0);
	map->set_cell(0, 0, 0);
	MessageQueue::get_singleton()->flush();
	// Counting starts at the smallest int, which keeps the quadrants below the map's child nodes,
	// whose indices start at 0.
	EXPECT_EQ(server->item_draw_index[items_of(0, 0)[0]], INT32_MIN);
	EXPECT_EQ(server->item_draw_index[items_of(1, 0)[0]], INT32_MIN + 1);
	EXPECT_EQ(server->item_draw_index[items_of(0, 1)[0]], INT32_MIN + 2);
}

TEST_F(TileMapTest, ChangedTileSetRebuildsAtOnceAndSignals) {
	SettingsCounter *counter = memnew(SettingsCounter);
	enter();
	map->connect("settings_changed", counter, "on_changed");
	map->set_cell(0, 0, 0);
	MessageQueue::get_singleton()->flush();
	const RID before = items_of(0, 0)[0];
	set->tile_set_texture(0, tile_texture(8, 8));
	// Rebuilt at once, not deferred.
	ASSERT_EQ(items_of(0, 0).size(), 1u);
	// A different RID shows that the item was replaced, not redrawn in place, so code that keeps
	// canvas item RIDs across a change of the set would hold dead ones.
	EXPECT_NE(items_of(0, 0)[0], before);
	EXPECT_EQ(server->commands[items_of(0, 0)[0]], std::vector<std::string>{ "texture_rect 0, 0, 8.00001, 8.00001" });

	map->set_tileset(Ref<TileSet>());
	EXPECT_EQ(map->get_used_cells().size(), 0);
	// Changing a tile inside the set rebuilt the map without this signal. The one emission comes
	// from giving the map another set, which also cleared its cells.
	EXPECT_EQ(counter->count, 1);
	memdelete(counter);
}

// Collision on the physics server.
TEST_F(TileMapTest, QuadrantBodiesCarryTheCellsShapes) {
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	// Extents are half sizes, so this box is 16x16. The shape transform below moves its centre to
	// (8, 8), the middle of a 16x16 cell.
	box->set_extents(Vector2(8, 8));
	set->tile_add_shape(0, box, Transform2D(0, Vector2(8, 8)), true);
	set->tile_set_shape_one_way_margin(0, 0, 2.5);
	enter();
	map->set_cell_size(Vector2(16, 16));
	map->set_cell(1, 0, 0);
	map->set_cell(2, 0, 0, true);
	MessageQueue::get_singleton()->flush();

	const RID body = map->get_quadrant_map().front()->get().body;
	ASSERT_EQ(physics->body_get_shape_count(body), 2);
	// Cell 1 starts at x = 16 and the shape's offset adds 8, giving 24. The flipped cell 2 starts
	// at 32. Mirrored inside a cell of 16, the offset is 8 again, giving 40, so the flip itself
	// shows in the shape's x axis of (-1, 0).
	EXPECT_EQ(physics->body_get_shape_transform(body, 0).get_origin(), Vector2(24, 8));
	// Each body shape carries its cell as metadata. One body serves the whole quadrant, so this is
	// what leads from a shape that was hit back to the cell.
	EXPECT_EQ(Vector2(physics->body_get_shape_metadata(body, 0)), Vector2(1, 0));
	// Flipped: the offset is mirrored inside the cell.
	EXPECT_EQ(physics->body_get_shape_transform(body, 1).get_origin(), Vector2(40, 8));
	EXPECT_EQ(physics->body_get_shape_transform(body, 1)[0], Vector2(-1, 0));
	EXPECT_EQ(Vector2(physics->body_get_shape_metadata(body, 1)), Vector2(2, 0));
	EXPECT_EQ(physics->body_get_space(body), map->get_world_2d()->get_space());

	// Settings reach the bodies without a rebuild.
	map->set_collision_layer_bit(3, true);
	// Bit 3 adds 8 to the default layer, 1.
	EXPECT_EQ(map->get_collision_layer(), 9u);
	EXPECT_TRUE(map->get_collision_layer_bit(3));
	EXPECT_EQ(map->get_quadrant_map().front()->get().body, body);

	map->set_position(Vector2(100, 0));
	// A moved node passes its new transform on when the tree flushes its notifications, so the
	// body has its old position until then.
	tree->flush_transform_notifications();
	EXPECT_EQ(Transform2D(physics->body_get_state(body, Physics2DServer::BODY_STATE_TRANSFORM)).get_origin(), Vector2(100, 0));

	map->get_parent()->remove_child(map);
	// Leaving the tree takes the body out of the space but keeps the body and its shapes. The map
	// is now outside the tree, so TearDown deletes it.
	EXPECT_EQ(physics->body_get_space(body), RID());
	EXPECT_EQ(physics->body_get_shape_count(body), 2);
}

TEST_F(TileMapTest, DecomposedShapesGiveOneBodyShapePerPart) {
	Ref<ConvexPolygonShape2D> l_shape = memnew(ConvexPolygonShape2D);
	Vector<Vector2> points;
	points.push_back(Vector2(0, 0));
	points.push_back(Vector2(16, 0));
	points.push_back(Vector2(16, 8));
	points.push_back(Vector2(8, 8));
	points.push_back(Vector2(8, 16));
	points.push_back(Vector2(0, 16));
	// Six points that form an L with its inner corner at (8, 8). The outline is concave, so a
	// single convex shape cannot cover it and it has to be split into at least two parts.
	l_shape->set_points(points);
	set->tile_set_shape(0, 0, l_shape);
	// Giving the shape to the tile is what makes the parts; they are kept on the shape itself as
	// metadata. The number of parts is read from there, so the test does not depend on how the
	// outline is cut.
	ASSERT_TRUE(l_shape->has_meta("decomposed"));
	const int parts = Array(l_shape->get_meta("decomposed")).size();
	ASSERT_GE(parts, 2);
	enter();
	map->set_cell(3, 4, 0);
	MessageQueue::get_singleton()->flush();
	const RID body = map->get_quadrant_map().front()->get().body;
	ASSERT_EQ(physics->body_get_shape_count(body), parts);
	for (int i = 0; i < parts; i++) {
		// All the parts come from one cell, so each must name (3, 4).
		EXPECT_EQ(Vector2(physics->body_get_shape_metadata(body, i)), Vector2(3, 4));
	}
}

TEST_F(TileMapTest, KinematicMapsRebuildTheirBodies) {
	enter();
	map->set_cell(0, 0, 0);
	// No flush is needed to read the body. The quadrant and its body exist as soon as set_cell
	// returns; it is the drawing and the shapes that wait for the rebuild.
	const RID before = map->get_quadrant_map().front()->get().body;
	EXPECT_EQ(physics->body_get_mode(before), Physics2DServer::BODY_MODE_STATIC);
	map->set_collision_use_kinematic(true);
	const RID after = map->get_quadrant_map().front()->get().body;
	// The mode change replaces the body, so a body RID read before it must be looked up again.
	EXPECT_NE(after, before);
	EXPECT_EQ(physics->body_get_mode(after), Physics2DServer::BODY_MODE_KINEMATIC);
}

TEST_F(TileMapTest, BallDroppedOnATileFloorRestsOnIt) {
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	box->set_extents(Vector2(8, 8));
	set->tile_add_shape(0, box, Transform2D(0, Vector2(8, 8)));
	map->set_cell_size(Vector2(16, 16));
	for (int x = -4; x <= 4; x++) {
		// Row 4 of 16-unit cells covers y from 64 to 80, and columns -4 to 4 cover x from -64 to
		// 80. The ball at x = 8 starts well inside, above the middle of cell 0.
		map->set_cell(x, 4, 0);
	}
	enter();
	RigidBody2D *ball = add<RigidBody2D>(root(), Vector2(8, 0));
	add_circle(ball, 4);
	steps(180);
	// The floor's top is at y = 64; the ball rests with its centre 4 above.
	EXPECT_NEAR(ball->get_position().y, 60, 1.0);
	EXPECT_NEAR(ball->get_position().x, 8, 0.5);
}

// Autotile bitmasks: each subtile is filed under the mask it answers, at a
// coordinate that spells the mask, so a cell's subtile shows the mask asked.
class TileMapBitmaskTest : public TileMapTest {
protected:
	static const int AUTO = 20;

	void make_autotile(TileSet::BitmaskMode p_mode) {
		if (!set->has_tile(AUTO)) {
			set->create_tile(AUTO);
			set->tile_set_texture(AUTO, tile_texture(64, 64));
			set->tile_set_tile_mode(AUTO, TileSet::AUTO_TILE);
		}
		// The tile is reused from one mode to the next, so the old masks have to go first.
		// Otherwise a 2x2 run could find entries that were filed for a 3x3 mode.
		set->autotile_clear_bitmask_map(AUTO);
		set->autotile_set_bitmask_mode(AUTO, p_mode);
		const uint16_t corners = TileSet::BIND_TOPLEFT | TileSet::BIND_TOPRIGHT | TileSet::BIND_BOTTOMLEFT | TileSet::BIND_BOTTOMRIGHT;
		// The masks have nine bits, one per neighbour and one for the centre. Mask 0 is left out,
		// since its coordinate (0, 0) is also what a cell shows when no subtile has been chosen.
		for (int m = 1; m < 512; m++) {
			if (p_mode == TileSet::BITMASK_2X2 && (m & ~corners)) {
				continue;
			}
			// Mask 432 is filed at (16, 13), as 13 * 32 + 16 = 432. mask_at reverses this, so the
			// two must use the same width of 32.
			set->autotile_set_bitmask(AUTO, Vector2(m % 32, m / 32), m);
		}
	}
	int mask_at(int p_x, int p_y) {
		const Vector2 c = map->get_cell_autotile_coord(p_x, p_y);
		return int(c.x) + int(c.y) * 32;
	}
};

TEST_F(TileMapBitmaskTest, MasksFollowEachModesNeighbourRules) {
	struct Case {
		TileSet::BitmaskMode mode;
		std::vector<Vector2> cells;
		Vector2 probe;
		int mask;
	};
	std::vector<Vector2> block;
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 3; x++) {
			block.push_back(Vector2(x, y));
		}
	}
	const std::vector<Vector2> ell = { Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) };
	const std::vector<Vector2> diagonal = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1) };
	// The bits run row by row from the top left: 1, 2, 4, then 8, 16, 32, then 64, 128, 256. The
	// block's corner (0, 0) has neighbours right, below and diagonal: 16 + 32 + 128 + 256 = 432.
	// For the diagonal set the minimal mode drops the corner's 256, because the cell on the right
	// is empty, and the full 3x3 mode keeps it.
	const Case cases[] = {
		{ TileSet::BITMASK_3X3_MINIMAL, { Vector2() }, Vector2(), 16 },
		{ TileSet::BITMASK_3X3, { Vector2() }, Vector2(), 16 },
		{ TileSet::BITMASK_2X2, { Vector2() }, Vector2(), 0 },
		{ TileSet::BITMASK_3X3, block, Vector2(1, 1), 511 },
		{ TileSet::BITMASK_3X3, block, Vector2(0, 0), 432 },
		{ TileSet::BITMASK_2X2, block, Vector2(1, 1), 1 + 4 + 64 + 256 },
		{ TileSet::BITMASK_2X2, block, Vector2(0, 0), 256 },
		{ TileSet::BITMASK_3X3_MINIMAL, ell, Vector2(0, 0), 176 },
		{ TileSet::BITMASK_3X3, ell, Vector2(0, 0), 176 },
		{ TileSet::BITMASK_3X3, diagonal, Vector2(0, 0), 16 + 128 + 256 },
		{ TileSet::BITMASK_3X3_MINIMAL, diagonal, Vector2(0, 0), 16 + 128 },
	};
	for (const Case &c : cases) {
		make_autotile(c.mode);
		map->clear();
		for (const Vector2 &cell : c.cells) {
			map->set_cellv(cell, AUTO);
		}
		map->update_bitmask_region();
		EXPECT_EQ(mask_at(c.probe.x, c.probe.y), c.mask) << c.mode << " " << String(c.probe).utf8().get_data() << " of " << c.cells.size();
	}
}

TEST_F(TileMapBitmaskTest, AreaAndRegionUpdatesReachTheirCellsOnly) {
	make_autotile(TileSet::BITMASK_3X3_MINIMAL);
	for (int x = -3; x <= 5; x++) {
		map->set_cell(x, 0, AUTO);
	}
	// Nothing changes the subtiles until an update asks.
	EXPECT_EQ(mask_at(0, 0), 0);
	map->update_bitmask_area(Vector2(0, 0));
	EXPECT_EQ(mask_at(-1, 0), 16 + 8 + 32);
	// The area is the given cell and its direct neighbours, so -1 to 1 are updated. Cell 1 counts
	// cell 2 as its right neighbour although cell 2 itself keeps the old subtile.
	EXPECT_EQ(mask_at(1, 0), 16 + 8 + 32);
	EXPECT_EQ(mask_at(2, 0), 0);
	map->update_bitmask_region(Vector2(3, 0), Vector2(4, 0));
	// The region 3 to 4 is grown by one on each side and reaches 2 to 5. Cell 5 is the end of the
	// row, so it has a left neighbour and no right one: 16 + 8.
	EXPECT_EQ(mask_at(2, 0), 16 + 8 + 32);
	EXPECT_EQ(mask_at(5, 0), 16 + 8);
	EXPECT_EQ(mask_at(-3, 0), 0);

	// Single tiles reset to (0, 0) without a redraw; atlas tiles keep theirs.
	set->create_tile(30);
	set->tile_set_texture(30, tile_texture(64, 64));
	set->tile_set_tile_mode(30, TileSet::ATLAS_TILE);
	map->set_cell(0, 5, 0, false, false, false, Vector2(2, 3));
	map->set_cell(1, 5, 30, false, false, false, Vector2(2, 3));
	map->update_cell_bitmask(0, 5);
	map->update_cell_bitmask(1, 5);
	EXPECT_EQ(map->get_cell_autotile_coord(0, 5), Vector2());
	EXPECT_EQ(map->get_cell_autotile_coord(1, 5), Vector2(2, 3));

	map->make_bitmask_area_dirty(Vector2(-3, 0));
	// Marking the same area twice must do no harm. The marks change nothing until
	// update_dirty_bitmask runs, and cell -3, the left end of the row, then gets its right
	// neighbour: 16 + 32.
	map->make_bitmask_area_dirty(Vector2(-3, 0));
	map->update_dirty_bitmask();
	EXPECT_EQ(mask_at(-3, 0), 16 + 32);
}

// A region whose corners are no number is no rectangle: like an inverted
// one or the defaults, it updates every used cell and its neighbours.
TEST_F(TileMapBitmaskTest, RegionsWithoutNumbersUpdateEveryUsedCell) {
	make_autotile(TileSet::BITMASK_3X3_MINIMAL);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct {
		Vector2 start;
		Vector2 end;
	} cases[] = {
		{ Vector2(nan, nan), Vector2(nan, nan) },
		{ Vector2(0, 0), Vector2(nan, 3) },
		{ Vector2(nan, 0), Vector2(5, 5) },
		{ Vector2(-5, -5), Vector2(5, nan) },
	};
	for (const auto &c : cases) {
		map->clear();
		map->set_cell(-3, -2, AUTO);
		map->set_cell(-2, -2, AUTO);
		// This cell lies outside every corner given as a number in the cases, even when (5, 5) is
		// grown by one. Its mask of 16 therefore shows that the whole map was updated.
		map->set_cell(7, 9, AUTO);
		map->update_bitmask_region(c.start, c.end);
		const String at = String(c.start) + " " + String(c.end);
		EXPECT_EQ(mask_at(-3, -2), 16 + 32) << at.utf8().get_data();
		EXPECT_EQ(mask_at(-2, -2), 16 + 8) << at.utf8().get_data();
		EXPECT_EQ(mask_at(7, 9), 16) << at.utf8().get_data();
	}
}

// A rectangle far larger than the map (up to the whole cell grid) updates
// the same cells as the rectangle that just holds them: the cells of the
// map inside it, grown by one, and none outside, at the grid's edges too.
TEST_F(TileMapBitmaskTest, HugeRegionsUpdateTheCellsTheyHoldAsTheExactOne) {
	make_autotile(TileSet::BITMASK_3X3_MINIMAL);
	const int lo = TileMap::CELL_COORD_MIN;
	const int hi = TileMap::CELL_COORD_MAX;
	// The mask is the one the cell gets if it is updated. Neighbours past the edge of the grid
	// count as empty, so the cell at (lo, lo) has just its right, lower and diagonal neighbours:
	// 16 + 32 + 128 + 256.
	struct Cell {
		int x, y, mask;
	};
	// A block in the grid's first corner, a pair of cells, a lone cell in
	// the last corner and one far down.
	const Cell cells[] = {
		{ lo, lo, 16 + 32 + 128 + 256 },
		{ lo + 1, lo, 16 + 8 + 128 + 64 },
		{ lo, lo + 1, 16 + 2 + 32 + 4 },
		{ lo + 1, lo + 1, 16 + 2 + 8 + 1 },
		{ 10, 5, 16 + 32 },
		{ 11, 5, 16 + 8 },
		{ hi, hi, 16 },
		{ -5, 20000, 16 },
	};
	const float inf = std::numeric_limits<float>::infinity();
	// The expected rectangle is the region grown by one and cut to the grid. Starting at row 6 it
	// reaches row 5 and the pair there; starting at row 7 it does not. Starting at (12, 6) it
	// takes in (11, 5) but not (10, 5). A region from 40000 lies beyond the grid's 32767 even when
	// grown, so it holds nothing.
	const struct {
		Vector2 start;
		Vector2 end;
		Rect2 holds; // The cells expected to change.
	} cases[] = {
		{ Vector2(-1e9, -1e9), Vector2(1e9, 1e9), Rect2(lo, lo, 65536, 65536) },
		{ Vector2(-inf, -inf), Vector2(inf, inf), Rect2(lo, lo, 65536, 65536) },
		{ Vector2(lo, lo), Vector2(hi, hi), Rect2(lo, lo, 65536, 65536) },
		{ Vector2(0, -1e6), Vector2(1e6, 1e6), Rect2(-1, lo, 1e6, 65536) },
		{ Vector2(-1e6, 0), Vector2(1e6, 1e6), Rect2(lo, -1, 65536, 1e6) },
		{ Vector2(-1e6, 6), Vector2(1e6, 1e6), Rect2(lo, 5, 65536, 1e6) },
		{ Vector2(-1e6, 7), Vector2(1e6, 1e6), Rect2(lo, 6, 65536, 1e6) },
		{ Vector2(12, 6), Vector2(1e6, 1e6), Rect2(11, 5, 1e6, 1e6) },
		{ Vector2(40000, 40000), Vector2(1e6, 1e6), Rect2() },
	};
	for (const auto &c : cases) {
		const String at = String(c.start) + " " + String(c.end);
		SCOPED_TRACE(at.utf8().get_data());
		map->clear();
		for (const Cell &cell : cells) {
			map->set_cell(cell.x, cell.y, AUTO);
		}
		map->update_bitmask_region(c.start, c.end);
		for (const Cell &cell : cells) {
			// has_point leaves out the far edge, which is why the full grid needs a size of 65536:
			// -32768 + 65536 = 32768, so 32767 is still inside. A cell that is not held must keep
			// the 0 it got when this case set it.
			const bool held = c.holds.has_point(Vector2(cell.x, cell.y));
			EXPECT_EQ(mask_at(cell.x, cell.y), held ? cell.mask : 0) << cell.x << "," << cell.y;
		}
	}
}

// Records the cells whose subtile the tile set is asked for, in order.
class TileChoiceRecorder : public StubScriptInstance {
public:
	std::vector<Vector2> asked;

	// Claims just this one method, which is what makes the tile set put its choice of subtile to
	// the script.
	bool has_method(const StringName &p_method) const override { return p_method == "_forward_subtile_selection"; }
	using StubScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		// The fourth argument is the cell. The empty value returned afterwards names no subtile.
		asked.push_back(*p_args[3]);
		return Variant();
	}
};

// Subtiles may be drawn at random, so a region reaches its cells in one
// order whatever its size: column by column, each column top to bottom.
TEST_F(TileMapBitmaskTest, RegionsReachTheirCellsColumnByColumn) {
	make_autotile(TileSet::BITMASK_3X3_MINIMAL);
	// The cells are added out of order, and the wanted order sorts by x and then y. The map's own
	// key order is y and then x, so walking its cells directly would give a different sequence.
	const std::vector<Vector2> cells = { Vector2(2, 0), Vector2(0, 1), Vector2(1, -4), Vector2(0, 0), Vector2(1, 3) };
	const std::vector<Vector2> order = { Vector2(0, 0), Vector2(0, 1), Vector2(1, -4), Vector2(1, 3), Vector2(2, 0) };
	for (const Vector2 &cell : cells) {
		map->set_cellv(cell, AUTO);
	}
	TileChoiceRecorder *recorder = memnew(TileChoiceRecorder);
	set->set_script_instance(recorder);
	// The small region, grown by one, covers x from -1 to 2 and y from -4 to 3 and so just holds
	// all five cells. The other two are far larger than the map, and they must still ask in the
	// same order.
	const struct {
		Vector2 start;
		Vector2 end;
	} cases[] = {
		{ Vector2(0, -3), Vector2(1, 2) },
		{ Vector2(-1e9, -1e9), Vector2(1e9, 1e9) },
		{ Vector2(TileMap::CELL_COORD_MIN, TileMap::CELL_COORD_MIN), Vector2(TileMap::CELL_COORD_MAX, TileMap::CELL_COORD_MAX) },
	};
	for (const auto &c : cases) {
		recorder->asked.clear();
		map->update_bitmask_region(c.start, c.end);
		EXPECT_EQ(recorder->asked, order) << String(c.start).utf8().get_data();
	}
	// Detaches the recorder while the set is still in use by the fixture. The pointer must not be
	// used after this.
	set->set_script_instance(nullptr);
}

} // namespace

namespace {

// Tools that only read maps run without a physics server: quadrants then
// have no body, and nothing reaches for one.
class TileMapWithoutPhysicsTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

TEST_F(TileMapWithoutPhysicsTest, CellsLoadAndLeaveWithoutABody) {
	// The test is about running without a physics server, so it stops here if one was left behind
	// by something else.
	ASSERT_EQ(Physics2DServer::get_singleton(), nullptr);
	TileMap *map = memnew(TileMap);
	PoolVector<int> data;
	data.push_back(0x00010002);
	data.push_back(3);
	data.push_back(0);
	map->set("format", 1);
	map->set("tile_data", data);
	// The setter goes over the existing quadrants, and none of them has a body to pass the layer
	// to.
	map->set_collision_layer(4);
	EXPECT_EQ(map->get_cell(2, 1), 3);
	ASSERT_EQ(map->get_quadrant_map().size(), 1);
	EXPECT_EQ(map->get_quadrant_map().front()->get().body, RID());
	// Erasing the last cell removes the quadrant, which covers the path that would otherwise
	// release its body.
	map->set_cell(2, 1, TileMap::INVALID_CELL);
	EXPECT_EQ(map->get_quadrant_map().size(), 0);
	memdelete(map);
}

} // namespace

namespace {

// Keeps what the tile map tells the rendering server about its items' light
// masks and materials and about the light occluders it owns.
class TileObjectServer : public CanvasRecordingServer {
public:
	// The starting values are ones a complete setup replaces, such as a light mask of -1, so a
	// call the map forgets to make shows up in the test.
	struct Occluder {
		bool attached = false;
		bool has_polygon = false;
		Transform2D transform;
		int light_mask = -1;
	};
	std::map<RID, int> light_mask;
	std::map<RID, bool> use_parent_material;
	std::map<RID, Occluder> occluders;

	void canvas_item_set_light_mask(RID p_item, int p_mask) override { light_mask[p_item] = p_mask; }
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable) override { use_parent_material[p_item] = p_enable; }
	RID canvas_light_occluder_create() override {
		const RID rid = CanvasRecordingServer::canvas_light_occluder_create();
		// Assigning a fresh record clears what an earlier occluder with the same RID might have
		// left.
		occluders[rid] = Occluder();
		return rid;
	}
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) override { occluders[p_occluder].attached = p_canvas.is_valid(); }
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) override { occluders[p_occluder].has_polygon = p_polygon.is_valid(); }
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform) override { occluders[p_occluder].transform = p_xform; }
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) override { occluders[p_occluder].light_mask = p_mask; }
	// Every freed RID comes through here, and erasing one that is no occluder does nothing. The
	// size of the map is therefore the number of occluders alive, which the tests use to see them
	// leave.
	void free(RID p_rid) override {
		occluders.erase(p_rid);
		CanvasRecordingServer::free(p_rid);
	}
};

class TileMapObjectsTest : public SceneTest {
protected:
	TileObjectServer *server = nullptr;
	Physics2DServerSW *physics = nullptr;
	SceneTree *tree = nullptr;
	Ref<TileSet> set;
	TileMap *map = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		// The servers must exist before the tree and the textures, which create objects on them.
		// TearDown goes the other way: set and tree first, then physics, and the rendering server
		// last, since the others still release their RIDs on it.
		server = memnew(TileObjectServer);
		physics = memnew(Physics2DServerSW);
		physics->init();
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		set.instance();
		set->create_tile(0);
		set->tile_set_texture(0, tile_texture(16, 16));
		map = memnew(TileMap);
		map->set_tileset(set);
		map->set_cell_size(Vector2(16, 16));
	}
	void TearDown() override {
		// A map that is still in the tree is deleted with it below, so it is deleted here just
		// when the test has taken it out or never added it.
		if (!map->is_inside_tree()) {
			memdelete(map);
		}
		set = Ref<TileSet>();
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		physics->finish();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}
	std::vector<RID> all_items() {
		std::vector<RID> items;
		for (const Map<TileMap::PosKey, TileMap::Quadrant>::Element *E = map->get_quadrant_map().front(); E; E = E->next()) {
			for (const List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next()) {
				items.push_back(F->get());
			}
		}
		return items;
	}
};

TEST_F(TileMapObjectsTest, OccludersFollowTheMapAndLeaveWithIt) {
	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	set->tile_set_light_occluder(0, occluder);
	set->tile_set_occluder_offset(0, Vector2(2, 3));
	map->set_cell(1, 0, 0);
	map->set_cell(20, 0, 0);
	map->set_position(Vector2(100, 0));
	tree->get_root()->add_child(map);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(server->occluders.size(), 2u);
	for (const auto &e : server->occluders) {
		EXPECT_TRUE(e.second.attached);
		EXPECT_TRUE(e.second.has_polygon);
		EXPECT_EQ(e.second.light_mask, 1);
	}
	std::vector<Vector2> origins;
	for (const auto &e : server->occluders) {
		origins.push_back(e.second.transform.get_origin());
	}
	// The occluders are kept in RID order, which says nothing about position, so they are sorted
	// by x first. Cell 1 is at 16 + 2 + 100 = 118 and cell 20 at 320 + 2 + 100 = 422; y is the
	// occluder's offset of 3.
	std::sort(origins.begin(), origins.end(), [](const Vector2 &a, const Vector2 &b) { return a.x < b.x; });
	EXPECT_EQ(origins, std::vector<Vector2>({ Vector2(118, 3), Vector2(422, 3) }));

	// Settings and moves reach the existing occluders.
	map->set_occluder_light_mask(6);
	map->set_position(Vector2(0, 50));
	tree->flush_transform_notifications();
	ASSERT_EQ(server->occluders.size(), 2u);
	for (const auto &e : server->occluders) {
		EXPECT_EQ(e.second.light_mask, 6);
		// The move to y = 50 plus the offset of 3. The count of two above shows that the occluders
		// were updated, with none added or lost.
		EXPECT_EQ(e.second.transform.get_origin().y, 53);
	}

	tree->get_root()->remove_child(map);
	// Unlike the bodies, the occluders are freed when the map leaves the tree. Coming back
	// therefore needs the deferred rebuild, and the test flushes before it counts again.
	EXPECT_EQ(server->occluders.size(), 0u);
	tree->get_root()->add_child(map);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(server->occluders.size(), 2u);
}

TEST_F(TileMapObjectsTest, LightMaskAndMaterialReachEveryItem) {
	// Columns 0, 20 and 40 fall in quadrants 0, 1 and 2, so there are three items to reach and not
	// just one.
	for (int x = 0; x < 60; x += 20) {
		map->set_cell(x, 0, 0);
	}
	tree->get_root()->add_child(map);
	MessageQueue::get_singleton()->flush();
	const std::vector<RID> items = all_items();
	ASSERT_EQ(items.size(), 3u);
	map->set_light_mask(5);
	Ref<CanvasItemMaterial> material = memnew(CanvasItemMaterial);
	map->set_material(material);
	for (const RID &item : items) {
		EXPECT_EQ(server->light_mask[item], 5);
		// The items are children of the map's canvas item, so with this switch they take the
		// material from it. Clearing the material has to turn the switch off again.
		EXPECT_TRUE(server->use_parent_material[item]);
	}
	map->set_material(Ref<Material>());
	for (const RID &item : items) {
		EXPECT_FALSE(server->use_parent_material[item]);
	}
	// Neither setting rebuilt anything.
	EXPECT_EQ(all_items(), items);
}

TEST_F(TileMapObjectsTest, QuadrantCopiesKeepTheirOwnDirtyLink) {
	SelfList<TileMap::Quadrant>::List dirty;
	TileMap::Quadrant listed;
	dirty.add(&listed.dirty_list);
	TileMap::Quadrant source;
	source.pos = Vector2(4, 5);
	source.canvas_items.push_back(RID());
	source.cells.insert(TileMap::PosKey(1, 2));
	TileMap::Quadrant::Occluder occluder;
	occluder.xform = Transform2D(0, Vector2(7, 7));
	source.occluder_instances[TileMap::PosKey(1, 2)] = occluder;
	// Assignment must copy the data and leave the link alone. The list points at this very object,
	// so overwriting its link with the unlinked one of the source would break the list.
	listed = source;
	EXPECT_TRUE(listed.dirty_list.in_list());
	EXPECT_EQ(dirty.first()->self(), &listed);
	EXPECT_EQ(listed.pos, Vector2(4, 5));
	EXPECT_EQ(listed.canvas_items.size(), 1);
	EXPECT_EQ(listed.cells.size(), 1);
	EXPECT_EQ(listed.occluder_instances[TileMap::PosKey(1, 2)].xform.get_origin(), Vector2(7, 7));
	// A copy made from a listed record starts unlinked.
	TileMap::Quadrant copy(listed);
	EXPECT_FALSE(copy.dirty_list.in_list());
	// The list keeps a pointer to this local record, so the record is taken out before it goes out
	// of scope.
	dirty.remove(&listed.dirty_list);
}

} // namespace
