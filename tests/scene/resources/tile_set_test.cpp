// Tile sets: the tile table and its "changed" signal, the per-tile values
// and their refusals for missing tiles, shape lists in list and array
// forms, autotile data, and the "<id>/<key>" stored form, through the
// property hooks and through a text resource file.

#include "scene/resources/tile_set.h"

#include "scene/2d/tile_map.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/occluder_polygon_2d.h"
#include "scene/resources/resource_format_text.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_script.h"
#include "support/test_support.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Counts the "changed" signals of the tile set it watches.
class TileChangeCounter : public Object {
	TDCLASS(TileChangeCounter, Object);

public:
	// Runs up until changes() reads it and sets it back to zero, so its value means "signals since
	// the last read", not since the start of the test.
	int count = 0;
	void on_changed() { count++; }
	// SetUp and TearDown connect and disconnect by the string "on_changed", so the method has to
	// be bound under exactly that name.
	static void _bind_methods() { ClassDB::bind_method("on_changed", &TileChangeCounter::on_changed); }
};

// Fixture for the tests below. Each test gets a new, empty tile set whose "changed" signal is
// already wired to the counter, so the signals of the first create_tile count too.
class TileSetTest : public SceneTest {
protected:
	// Textures and occluders own server objects.
	RecordingVisualServer server;
	Ref<TileSet> set = memnew(TileSet);
	// A plain Object has no reference count, unlike the Ref above, so TearDown has to free it by
	// hand.
	TileChangeCounter *counter = memnew(TileChangeCounter);

	void SetUp() override {
		SceneTest::SetUp();
		set->connect("changed", counter, "on_changed");
	}
	void TearDown() override {
		// The set outlives this function, because its Ref goes with the fixture. The connection is
		// therefore cut before the counter is freed, or the set would still point at a dead
		// receiver.
		set->disconnect("changed", counter, "on_changed");
		memdelete(counter);
		SceneTest::TearDown();
	}
	// The changes counted since the last call.
	int changes() {
		// Reading resets the count. Tests also call changes() and drop the result, to throw away
		// the signals of their own setup before the step they want to measure.
		const int n = counter->count;
		counter->count = 0;
		return n;
	}
	// The radius is the mark that tells shapes apart: same_stored_value compares it when a shape
	// has gone through a file and come back as another object.
	static Ref<CircleShape2D> make_shape(float p_radius) {
		Ref<CircleShape2D> shape = memnew(CircleShape2D);
		shape->set_radius(p_radius);
		return shape;
	}
};

TEST_F(TileSetTest, TableKeepsIdsInOrderAndRefusesDuplicates) {
	// An empty table offers 0 as the next id, gives an empty array rather than null, and answers
	// -1 for a name it doesn't hold.
	EXPECT_EQ(set->get_last_unused_tile_id(), 0);
	EXPECT_EQ(set->call("get_tiles_ids"), Variant(Array()));
	EXPECT_EQ(set->find_tile_by_name("grass"), -1);

	set->create_tile(0);
	set->create_tile(5);
	EXPECT_EQ(changes(), 2);
	// The next id is the highest id plus one, 5 + 1 = 6. The gap between 0 and 5 is not reused.
	EXPECT_EQ(set->get_last_unused_tile_id(), 6);
	// Negative ids are accepted and sort before 0, which the order of the id array below confirms.
	set->create_tile(-3);
	Array ids = set->call("get_tiles_ids");
	ASSERT_EQ(ids.size(), 3);
	EXPECT_EQ(int(ids[0]), -3);
	EXPECT_EQ(int(ids[1]), 0);
	EXPECT_EQ(int(ids[2]), 5);

	// Two tiles may share a name. Tile 5 gets it first, yet the search answers 0, so the lowest id
	// wins and not the order of naming. The match is case-sensitive.
	set->tile_set_name(5, "grass");
	set->tile_set_name(0, "grass");
	EXPECT_EQ(set->find_tile_by_name("grass"), 0);
	EXPECT_EQ(set->find_tile_by_name("Grass"), -1);
	changes();

	// A refused create must leave the tile already there as it was: its name stays and no signal
	// goes out.
	EXPECT_REPORT(set->create_tile(5), "Condition ' tile_map.has(p_id) ' is true.");
	EXPECT_EQ(set->tile_get_name(5), "grass");
	EXPECT_EQ(changes(), 0);

	set->remove_tile(0);
	EXPECT_FALSE(set->has_tile(0));
	EXPECT_EQ(changes(), 1);
	EXPECT_REPORT(set->remove_tile(0), "Condition ' !tile_map.has(p_id) ' is true.");
	EXPECT_EQ(changes(), 0);

	// clear() announces itself even when there is nothing left to remove, hence two signals for
	// two calls. Afterwards the next free id is back to 0.
	set->clear();
	set->clear();
	EXPECT_EQ(changes(), 2);
	EXPECT_EQ(set->get_last_unused_tile_id(), 0);
}

TEST_F(TileSetTest, NewTileHoldsTheDefaultsAndRegionsAreWholePixels) {
	set->create_tile(1);
	EXPECT_EQ(set->tile_get_name(1), "");
	EXPECT_TRUE(set->tile_get_texture(1).is_null());
	EXPECT_TRUE(set->tile_get_normal_map(1).is_null());
	EXPECT_EQ(set->tile_get_region(1), Rect2());
	EXPECT_EQ(set->tile_get_modulate(1), Color(1, 1, 1, 1));
	EXPECT_EQ(set->tile_get_tile_mode(1), TileSet::SINGLE_TILE);
	EXPECT_EQ(set->tile_get_z_index(1), 0);
	EXPECT_EQ(set->tile_get_shape_count(1), 0);
	EXPECT_EQ(set->autotile_get_size(1), Size2(64, 64));
	EXPECT_EQ(set->autotile_get_bitmask_mode(1), TileSet::BITMASK_2X2);

	// Region values are cut toward zero, not rounded or floored: 1.9 gives 1, -1.9 gives -1 where
	// a floor would give -2, 10.5 gives 10 and 3.99 gives 3.
	set->tile_set_region(1, Rect2(1.9, -1.9, 10.5, 3.99));
	EXPECT_EQ(set->tile_get_region(1), Rect2(1, -1, 10, 3));
}

// Each setter stores its value unchanged; only the values that change what
// is drawn announce it.
TEST_F(TileSetTest, SettersStoreAndAnnounceAsTheyShould) {
	set->create_tile(2);
	Ref<ImageTexture> texture = memnew(ImageTexture);
	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	Ref<NavigationPolygon> navigation = memnew(NavigationPolygon);
	// One write, the check that it was stored, and the number of "changed" signals it must send.
	struct Case {
		const char *what;
		std::function<void()> write;
		std::function<bool()> stored;
		int emits;
	};
	// The rows run in order on the same tile, so a row may build on the one before: "bitmask 0
	// removes" needs the 5 stored just above it. Tile mode 7 lies outside the enum and z index
	// 99999 outside the range hinted to the editor, and both are stored as given, since these
	// setters check neither.
	const std::vector<Case> cases = {
		{ "name", [&] { set->tile_set_name(2, "rock"); }, [&] { return set->tile_get_name(2) == "rock"; }, 1 },
		{ "texture", [&] { set->tile_set_texture(2, texture); }, [&] { return set->tile_get_texture(2) == texture; }, 1 },
		{ "normal map", [&] { set->tile_set_normal_map(2, texture); }, [&] { return set->tile_get_normal_map(2) == texture; }, 1 },
		{ "offset", [&] { set->tile_set_texture_offset(2, Vector2(3, -4)); }, [&] { return set->tile_get_texture_offset(2) == Vector2(3, -4); }, 1 },
		{ "modulate", [&] { set->tile_set_modulate(2, Color(1, 0, 0, 0.5)); }, [&] { return set->tile_get_modulate(2) == Color(1, 0, 0, 0.5); }, 1 },
		{ "mode out of range", [&] { set->tile_set_tile_mode(2, TileSet::TileMode(7)); }, [&] { return int(set->tile_get_tile_mode(2)) == 7; }, 1 },
		{ "z index", [&] { set->tile_set_z_index(2, 99999); }, [&] { return set->tile_get_z_index(2) == 99999; }, 1 },
		{ "occluder", [&] { set->tile_set_light_occluder(2, occluder); }, [&] { return set->tile_get_light_occluder(2) == occluder; }, 0 },
		{ "occluder offset", [&] { set->tile_set_occluder_offset(2, Vector2(1, 1)); }, [&] { return set->tile_get_occluder_offset(2) == Vector2(1, 1); }, 0 },
		{ "navigation", [&] { set->tile_set_navigation_polygon(2, navigation); }, [&] { return set->tile_get_navigation_polygon(2) == navigation; }, 0 },
		{ "navigation offset", [&] { set->tile_set_navigation_polygon_offset(2, Vector2(2, 2)); }, [&] { return set->tile_get_navigation_polygon_offset(2) == Vector2(2, 2); }, 0 },
		{ "autotile size", [&] { set->autotile_set_size(2, Size2(16, 16)); }, [&] { return set->autotile_get_size(2) == Size2(16, 16); }, 0 },
		{ "autotile spacing", [&] { set->autotile_set_spacing(2, 3); }, [&] { return set->autotile_get_spacing(2) == 3; }, 1 },
		{ "autotile z index 0 kept", [&] { set->autotile_set_z_index(2, Vector2(1, 1), 0); }, [&] { return set->autotile_get_z_index(2, Vector2(1, 1)) == 0; }, 1 },
		{ "bitmask", [&] { set->autotile_set_bitmask(2, Vector2(2, 1), 5); }, [&] { return set->autotile_get_bitmask(2, Vector2(2, 1)) == 5; }, 0 },
		{ "bitmask 0 removes", [&] { set->autotile_set_bitmask(2, Vector2(2, 1), 0); }, [&] { return set->autotile_get_bitmask(2, Vector2(2, 1)) == 0 && !set->get("2/autotile/bitmask_flags").operator Array().size(); }, 0 },
		{ "priority", [&] { set->autotile_set_subtile_priority(2, Vector2(0, 1), 4); }, [&] { return set->autotile_get_subtile_priority(2, Vector2(0, 1)) == 4; }, 0 },
	};
	// Drops the signal of create_tile, which would otherwise be counted against the first row.
	changes();
	for (const Case &c : cases) {
		EXPECT_NO_REPORT(c.write());
		EXPECT_TRUE(c.stored()) << c.what;
		EXPECT_EQ(changes(), c.emits) << c.what;
	}
}

TEST_F(TileSetTest, ATileMaterialIsAShaderMaterialOrNone) {
	set->create_tile(1);
	Ref<ShaderMaterial> shader_material = memnew(ShaderMaterial);
	Ref<CanvasItemMaterial> other = memnew(CanvasItemMaterial);
	struct Case {
		Variant value;
		bool kept;
	};
	// Through the stored form, as a file gives it: another kind of material
	// (or any other value) leaves the tile without one.
	const Case cases[] = {
		{ shader_material, true },
		{ other, false },
		{ Variant(3), false },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(i);
		// Puts a valid material back before each case. A refused value must then show as the
		// material being taken away, not as a tile that had none to begin with.
		set->tile_set_material(1, shader_material);
		bool handled = false;
		set->set("1/material", c.value, &handled);
		// The key counts as handled even when the value is of the wrong kind. The value is
		// replaced by "no material", and set() doesn't fail.
		EXPECT_TRUE(handled);
		EXPECT_EQ(set->tile_get_material(1).is_valid(), c.kept);
		const Variant back = set->get("1/material");
		EXPECT_EQ((Object *)back != nullptr, c.kept);
	}
}

TEST_F(TileSetTest, MissingTilesAndBadValuesAreReported) {
	set->create_tile(1);
	// The text shared by the reports for a missing tile. Getters add the value they fall back to,
	// setters report the bare condition.
	const std::string missing = "Condition ' !tile_map.has(p_id) ' is true.";
	struct Case {
		std::function<void()> call;
		std::string report;
	};
	// The getter rows check both the fallback value and the report that names it. The shape offset
	// row expects Transform2D() in its report, not a vector, and the offset it returns is that
	// identity transform's zero origin. The two autotile getters for z index and priority fall
	// back to 1, not 0.
	const std::vector<Case> cases = {
		{ [&] { EXPECT_EQ(set->tile_get_name(9), ""); }, missing + " returned: String()" },
		{ [&] { EXPECT_EQ(set->tile_get_modulate(9), Color(1, 1, 1)); }, missing + " returned: Color(1, 1, 1)" },
		{ [&] { EXPECT_EQ(set->tile_get_region(9), Rect2()); }, missing + " returned: Rect2()" },
		{ [&] { EXPECT_EQ(set->tile_get_tile_mode(9), TileSet::SINGLE_TILE); }, missing + " returned: SINGLE_TILE" },
		{ [&] { EXPECT_TRUE(set->tile_get_light_occluder(9).is_null()); }, missing + " returned: Ref<OccluderPolygon2D>()" },
		{ [&] { EXPECT_TRUE(set->tile_get_material(9).is_null()); }, missing + " returned: Ref<ShaderMaterial>()" },
		{ [&] { EXPECT_EQ(set->tile_get_shape_transform(9, 0), Transform2D()); }, missing + " returned: Transform2D()" },
		{ [&] { EXPECT_EQ(set->tile_get_shape_offset(9, 0), Vector2()); }, missing + " returned: Transform2D()" },
		{ [&] { EXPECT_EQ(set->tile_get_shape_one_way_margin(9, 0), 0); }, missing + " returned: 0" },
		{ [&] { EXPECT_EQ(set->autotile_get_z_index(9, Vector2()), 1); }, missing + " returned: 1" },
		{ [&] { EXPECT_EQ(set->autotile_get_subtile_priority(9, Vector2()), 1); }, missing + " returned: 1" },
		{ [&] { EXPECT_EQ(set->autotile_get_size(9), Size2()); }, missing + " returned: Size2()" },
		{ [&] { set->tile_set_z_index(9, 1); }, missing },
		{ [&] { set->tile_set_shape(9, 0, make_shape(1)); }, missing },
		{ [&] {
			 // One bad axis is enough to refuse the size, although 32 would be fine, and the
			 // default of 64 by 64 stays whole.
			 set->autotile_set_size(1, Size2(0, 32));
			 EXPECT_EQ(set->autotile_get_size(1), Size2(64, 64));
		 },
				"Condition ' p_size.x <= 0 || p_size.y <= 0 ' is true." },
		{ [&] { set->autotile_set_spacing(1, -1); }, "Condition ' p_spacing < 0 ' is true." },
		{ [&] {
			 // Priority 0 is refused, and reading the subtile gives 1, the priority of a subtile
			 // that has no entry of its own.
			 set->autotile_set_subtile_priority(1, Vector2(), 0);
			 EXPECT_EQ(set->autotile_get_subtile_priority(1, Vector2()), 1);
		 },
				"Condition ' p_priority <= 0 ' is true." },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_REPORT(cases[i].call(), cases[i].report);
	}
	// The refused setters must not have created tile 9 on the way. The property hook behaves
	// differently: writing a "<id>/<key>" name does create the tile.
	EXPECT_FALSE(set->has_tile(9));
}

// Sizes, offsets, regions and subtile coordinates that are no number or
// infinite are refused and the old value stays: a NaN size reached the
// subtile grid's divisions, a NaN region the integer pixels, and a NaN
// coordinate compares equal to every key of the subtile maps.
TEST_F(TileSetTest, NonFiniteSizesOffsetsAndCoordinatesAreRefused) {
	set->create_tile(1);
	// Gives tile 1 values that differ from the defaults, so that a refusal which resets a value is
	// seen as well as one that writes the bad value. The map entries sit at (0, 0), where a NaN
	// key would hit them.
	set->tile_set_texture_offset(1, Vector2(1, 2));
	set->tile_set_region(1, Rect2(0, 0, 64, 64));
	set->tile_add_shape(1, make_shape(1), Transform2D(0, Vector2(3, 4)), false, Vector2(1, 0));
	set->autotile_set_bitmask(1, Vector2(0, 0), 5);
	set->autotile_set_subtile_priority(1, Vector2(0, 0), 2);
	set->autotile_set_z_index(1, Vector2(0, 0), 3);
	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	set->autotile_set_light_occluder(1, occluder, Vector2(0, 0));
	changes();

	const float nan = NAN;
	const float inf = INFINITY;
	// Each vector spoils one component and keeps the other finite, so a check that looks at x
	// alone or y alone lets at least one of them through.
	const Vector2 bad_vectors[] = { Vector2(nan, 1), Vector2(1, inf), Vector2(-inf, 0) };
	// The field named set is the write under test. Inside the lambdas below, set still means the
	// fixture's tile set.
	struct Case {
		const char *what;
		std::function<void(const Vector2 &)> set;
		std::string report;
	};
	// Rows that need a single number derive it from the vector. The margin takes x + y, which
	// gives NaN, infinity and minus infinity for the three vectors. The shape transform takes x as
	// its rotation too, so with (1, inf) the rotation is fine and just the origin is bad. The
	// occluder and navigation rows pass a null resource, so the coordinate has to be refused
	// whatever comes with it.
	const std::vector<Case> cases = {
		{ "texture offset", [&](const Vector2 &v) { set->tile_set_texture_offset(1, v); }, "Condition ' !_is_finite(p_value) ' is true." },
		{ "occluder offset", [&](const Vector2 &v) { set->tile_set_occluder_offset(1, v); }, "Condition ' !_is_finite(p_value) ' is true." },
		{ "navigation offset", [&](const Vector2 &v) { set->tile_set_navigation_polygon_offset(1, v); }, "Condition ' !_is_finite(p_value) ' is true." },
		{ "region position", [&](const Vector2 &v) { set->tile_set_region(1, Rect2(v, Size2(8, 8))); }, "Condition ' !_fits_int(p_region) ' is true." },
		{ "region size", [&](const Vector2 &v) { set->tile_set_region(1, Rect2(Vector2(), v)); }, "Condition ' !_fits_int(p_region) ' is true." },
		{ "shape offset", [&](const Vector2 &v) { set->tile_set_shape_offset(1, 0, v); }, "Condition ' !_is_finite(p_offset) ' is true." },
		{ "shape transform", [&](const Vector2 &v) { set->tile_set_shape_transform(1, 0, Transform2D(v.x, v)); }, "Condition ' !_is_finite(p_offset) ' is true." },
		{ "one-way margin", [&](const Vector2 &v) { set->tile_set_shape_one_way_margin(1, 0, v.x + v.y); }, "Condition ' !_is_finite(p_margin) ' is true." },
		{ "added shape", [&](const Vector2 &v) { set->tile_add_shape(1, make_shape(2), Transform2D(0, v), false, Vector2()); }, "Condition ' !_is_finite(p_transform) || !_is_finite(p_autotile_coord) ' is true." },
		{ "added shape coordinate", [&](const Vector2 &v) { set->tile_add_shape(1, make_shape(2), Transform2D(), false, v); }, "Condition ' !_is_finite(p_transform) || !_is_finite(p_autotile_coord) ' is true." },
		{ "subtile size", [&](const Vector2 &v) { set->autotile_set_size(1, v); }, "Condition ' !_is_finite(p_size) ' is true." },
		{ "icon coordinate", [&](const Vector2 &v) { set->autotile_set_icon_coordinate(1, v); }, "Condition ' !_is_finite(p_coord) ' is true." },
		{ "bitmask", [&](const Vector2 &v) { set->autotile_set_bitmask(1, v, 7); }, "Condition ' !_is_finite(p_coord) ' is true." },
		{ "bitmask removal", [&](const Vector2 &v) { set->autotile_set_bitmask(1, v, 0); }, "Condition ' !_is_finite(p_coord) ' is true." },
		{ "priority", [&](const Vector2 &v) { set->autotile_set_subtile_priority(1, v, 9); }, "Condition ' !_is_finite(p_coord) ' is true." },
		{ "z index", [&](const Vector2 &v) { set->autotile_set_z_index(1, v, 9); }, "Condition ' !_is_finite(p_coord) ' is true." },
		{ "occluder", [&](const Vector2 &v) { set->autotile_set_light_occluder(1, Ref<OccluderPolygon2D>(), v); }, "Condition ' !_is_finite(p_coord) ' is true." },
		{ "navigation polygon", [&](const Vector2 &v) { set->autotile_set_navigation_polygon(1, Ref<NavigationPolygon>(), v); }, "Condition ' !_is_finite(p_coord) ' is true." },
	};
	for (const Case &c : cases) {
		for (const Vector2 &v : bad_vectors) {
			SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v.x) + "," + std::to_string(v.y));
			EXPECT_REPORT(c.set(v), c.report);
		}
	}
	// A region past the integer pixels is refused too.
	EXPECT_REPORT(set->tile_set_region(1, Rect2(0, 0, 1e10f, 8)), "Condition ' !_fits_int(p_region) ' is true.");

	// Nothing changed, nothing was announced.
	EXPECT_EQ(changes(), 0);
	// The first values were set above, while the occluder and navigation offsets were never
	// written and must still read as zero.
	EXPECT_EQ(set->tile_get_texture_offset(1), Vector2(1, 2));
	EXPECT_EQ(set->tile_get_occluder_offset(1), Vector2());
	EXPECT_EQ(set->tile_get_navigation_polygon_offset(1), Vector2());
	EXPECT_EQ(set->tile_get_region(1), Rect2(0, 0, 64, 64));
	// Still one shape: a refused tile_add_shape appends nothing, not even an entry with default
	// values.
	EXPECT_EQ(set->tile_get_shape_count(1), 1);
	EXPECT_EQ(set->tile_get_shape_transform(1, 0), Transform2D(0, Vector2(3, 4)));
	EXPECT_EQ(set->tile_get_shape_one_way_margin(1, 0), 1);
	EXPECT_EQ(set->autotile_get_size(1), Size2(64, 64));
	EXPECT_EQ(set->autotile_get_icon_coordinate(1), Vector2());
	EXPECT_EQ(set->autotile_get_bitmask(1, Vector2(0, 0)), 5);
	// The map sizes catch what the value checks can't, such as an entry stored under an infinite
	// key beside the good one at (0, 0).
	EXPECT_EQ(set->autotile_get_bitmask_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_subtile_priority(1, Vector2(0, 0)), 2);
	EXPECT_EQ(set->autotile_get_priority_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_z_index(1, Vector2(0, 0)), 3);
	EXPECT_EQ(set->autotile_get_z_index_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_light_occluder(1, Vector2(0, 0)), occluder);
}

// Shape lists and autotile maps given whole (from a script or a file) are
// refused when an entry holds no number or an infinite one, and the old list
// or map stays: the same values are refused one by one above.
TEST_F(TileSetTest, NonFiniteShapeListsAndAutotileMapsAreRefusedWhole) {
	set->create_tile(1);
	set->tile_set_tile_mode(1, TileSet::AUTO_TILE);
	Ref<Shape2D> kept = make_shape(1);
	set->tile_add_shape(1, kept, Transform2D(0, Vector2(3, 4)), false, Vector2(1, 0));
	set->autotile_set_subtile_priority(1, Vector2(0, 0), 2);
	set->autotile_set_z_index(1, Vector2(0, 0), 3);
	changes();

	const float nan = NAN;
	const float inf = INFINITY;
	// Builds an array of a good bare shape followed by a dictionary with one bad value. The good
	// entry comes first so that code which copies entries before it checks the rest would be
	// caught with a changed list.
	auto entry = [&](const char *p_key, const Variant &p_value) {
		Dictionary d;
		d["shape"] = make_shape(2);
		d[p_key] = p_value;
		Array shapes;
		shapes.push_back(make_shape(3));
		shapes.push_back(d);
		return shapes;
	};
	// The same idea for the typed list: a good record, then a copy of it in which p_spoil has
	// ruined one field, so that field alone can be the cause of the refusal.
	auto record = [&](std::function<void(TileSet::ShapeData &)> p_spoil) {
		Vector<TileSet::ShapeData> shapes;
		TileSet::ShapeData good;
		good.shape = make_shape(2);
		shapes.push_back(good);
		TileSet::ShapeData bad = good;
		p_spoil(bad);
		shapes.push_back(bad);
		return shapes;
	};
	struct Case {
		const char *what;
		std::function<void()> call;
		std::string report;
	};
	// The condition text shows which path refused. The typed C++ call checks its own parameter,
	// while the array form, reached through call() or the "1/shapes" property, checks the list it
	// has made from the array.
	const std::string list_report = "Condition ' !_is_finite(p_shapes) ' is true.";
	const std::string array_report = "Condition ' !_is_finite(shapes) ' is true.";
	// Transform2D(nan, Vector2()) has a finite origin and its NaN in the rotation columns, so
	// checking the origin alone is not enough. In the stored priorities the first entry (1, 0, 4)
	// is good, and it must not be taken either when the second one is refused.
	const std::vector<Case> cases = {
		{ "list transform", [&] { set->tile_set_shapes(1, record([&](TileSet::ShapeData &s) { s.shape_transform = Transform2D(nan, Vector2()); })); }, list_report },
		{ "list origin", [&] { set->tile_set_shapes(1, record([&](TileSet::ShapeData &s) { s.shape_transform.set_origin(Vector2(inf, 0)); })); }, list_report },
		{ "list coordinate", [&] { set->tile_set_shapes(1, record([&](TileSet::ShapeData &s) { s.autotile_coord = Vector2(0, -inf); })); }, list_report },
		{ "list margin", [&] { set->tile_set_shapes(1, record([&](TileSet::ShapeData &s) { s.one_way_collision_margin = nan; })); }, list_report },
		{ "array transform", [&] { set->call("tile_set_shapes", 1, entry("shape_transform", Transform2D(0, Vector2(nan, 1)))); }, array_report },
		{ "array rotation", [&] { set->call("tile_set_shapes", 1, entry("shape_transform", Transform2D(inf, Vector2()))); }, array_report },
		{ "array offset", [&] { set->call("tile_set_shapes", 1, entry("shape_offset", Vector2(1, inf))); }, array_report },
		{ "array coordinate", [&] { set->call("tile_set_shapes", 1, entry("autotile_coord", Vector2(nan, 0))); }, array_report },
		{ "array margin", [&] { set->call("tile_set_shapes", 1, entry("one_way_margin", inf)); }, array_report },
		{ "stored shapes", [&] { set->set("1/shapes", entry("shape_offset", Vector2(nan, nan))); }, array_report },
		{ "stored priorities", [&] { Array a; a.push_back(Vector3(1, 0, 4)); a.push_back(Vector3(nan, 0, 5)); set->set("1/autotile/priority_map", a); }, "Condition ' !_is_finite(entries) ' is true." },
		{ "stored z indices", [&] { Array a; a.push_back(Vector3(0, inf, 5)); set->set("1/autotile/z_index_map", a); }, "Condition ' !_is_finite(entries) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_REPORT(c.call(), c.report);
	}

	EXPECT_EQ(changes(), 0);
	ASSERT_EQ(set->tile_get_shape_count(1), 1);
	// Compares the object itself and not just the count: a list replaced by one other shape would
	// also have size 1.
	EXPECT_EQ(set->tile_get_shape(1, 0), kept);
	EXPECT_EQ(set->tile_get_shape_transform(1, 0), Transform2D(0, Vector2(3, 4)));
	// Had the good entry (1, 0, 4) of the refused priorities been taken, this size would be 2, or
	// the entry at (0, 0) would be gone.
	EXPECT_EQ(set->autotile_get_priority_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_subtile_priority(1, Vector2(0, 0)), 2);
	EXPECT_EQ(set->autotile_get_z_index_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_z_index(1, Vector2(0, 0)), 3);
}

// The coordinate walks given whole (bitmask flags, occluders, navigation
// polygons) are refused whole when a coordinate holds no number or an
// infinite one, and the old map stays, as the lists and maps above: they
// were cleared and then taken up to the bad entry and past it.
TEST_F(TileSetTest, NonFiniteCoordinateWalksAreRefusedWhole) {
	set->create_tile(1);
	set->tile_set_tile_mode(1, TileSet::AUTO_TILE);
	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	Ref<NavigationPolygon> navigation = memnew(NavigationPolygon);
	// The old entries sit at (5, 5), a coordinate that none of the walks below use. If part of a
	// walk were taken, an entry at (1, 0) or (2, 0) would show up and change the map size.
	set->autotile_set_bitmask(1, Vector2(5, 5), 7);
	set->autotile_set_light_occluder(1, occluder, Vector2(5, 5));
	set->autotile_set_navigation_polygon(1, navigation, Vector2(5, 5));

	const float nan = NAN;
	const float inf = INFINITY;
	// The key after "1/autotile/", a value that is valid for that map, and the coordinate that
	// must sink the whole walk.
	struct Case {
		const char *key;
		Variant good;
		Vector2 bad;
	};
	const Case cases[] = {
		{ "bitmask_flags", 3, Vector2(nan, 0) },
		{ "occluder_map", Ref<OccluderPolygon2D>(memnew(OccluderPolygon2D)), Vector2(0, inf) },
		{ "navpoly_map", Ref<NavigationPolygon>(memnew(NavigationPolygon)), Vector2(-inf, nan) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		// A walk alternates coordinate and value. The bad coordinate sits in the middle pair, so
		// the test covers both the good pair before it, which must not be kept, and the good pair
		// after it, which must not be reached.
		Array walk;
		walk.push_back(Vector2(1, 0));
		walk.push_back(c.good);
		walk.push_back(c.bad);
		walk.push_back(c.good);
		walk.push_back(Vector2(2, 0));
		walk.push_back(c.good);
		EXPECT_REPORT(set->set(String("1/autotile/") + c.key, walk), "Condition ' !_is_finite(coords) ' is true.");
	}
	EXPECT_EQ(set->autotile_get_bitmask_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_bitmask(1, Vector2(5, 5)), 7);
	EXPECT_EQ(set->autotile_get_light_oclusion_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_light_occluder(1, Vector2(5, 5)), occluder);
	EXPECT_EQ(set->autotile_get_navigation_map(1).size(), 1);
	EXPECT_EQ(set->autotile_get_navigation_polygon(1, Vector2(5, 5)), navigation);

	// A good walk replaces the map whole.
	Array walk;
	walk.push_back(Vector2(1, 0));
	walk.push_back(3);
	walk.push_back(Vector2(2, 0));
	walk.push_back(4);
	EXPECT_NO_REPORT(set->set("1/autotile/bitmask_flags", walk));
	// Two entries and not three: the old one at (5, 5) goes when the new walk is accepted.
	EXPECT_EQ(set->autotile_get_bitmask_map(1).size(), 2);
	EXPECT_EQ(set->autotile_get_bitmask(1, Vector2(2, 0)), 4);
}

TEST_F(TileSetTest, ShapeListsGrowAndReadTheirDefaultsBeyondTheEnd) {
	set->create_tile(3);
	Ref<Shape2D> shape = make_shape(2);
	// Writing index 2 of an empty list grows it to three entries. Entries 0 and 1 are filled in
	// with a null shape and the default margin of 1.
	set->tile_set_shape(3, 2, shape);
	ASSERT_EQ(set->tile_get_shape_count(3), 3);
	EXPECT_TRUE(set->tile_get_shape(3, 0).is_null());
	EXPECT_EQ(set->tile_get_shape_one_way_margin(3, 1), 1.0);
	EXPECT_EQ(set->tile_get_shape(3, 2), Ref<Resource>(shape));
	// Two defaults must not be mixed up: an entry filled in by growth reads margin 1, but an index
	// past the end reads 0. Reading past the end reports the defaults and doesn't grow the list.
	EXPECT_EQ(set->tile_get_shape_one_way_margin(3, 5), 0);
	EXPECT_FALSE(set->tile_get_shape_one_way(3, 5));

	set->tile_set_shape_transform(3, 0, Transform2D(0.5, Vector2(1, 1)));
	changes();
	// Setting the offset replaces the origin alone. The rotation of 0.5 stays, and the origin goes
	// from (1, 1) to (4, 8).
	set->tile_set_shape_offset(3, 0, Vector2(4, 8));
	EXPECT_EQ(changes(), 1);
	EXPECT_EQ(set->tile_get_shape_transform(3, 0), Transform2D(0.5, Vector2(4, 8)));

	// A negative index is an index error and changes nothing.
	ReportCapture capture;
	// The captured report is counted, not compared by text, so the wording of the index error is
	// left free.
	set->tile_set_shape(3, -1, shape);
	EXPECT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(set->tile_get_shape_count(3), 3);

	// Appends at index 3, after the three entries already there. Neither this nor the refused
	// write above sends a signal.
	set->tile_add_shape(3, shape, Transform2D(), true, Vector2(1, 2));
	EXPECT_EQ(changes(), 0);
	EXPECT_EQ(set->tile_get_shapes(3)[3].autotile_coord, Vector2(1, 2));
	set->tile_clear_shapes(3);
	// Clearing the shapes of a missing tile must not create that tile.
	set->tile_clear_shapes(42);
	EXPECT_EQ(set->tile_get_shape_count(3), 0);
	EXPECT_FALSE(set->has_tile(42));
}

TEST_F(TileSetTest, ShapeArraysTakeShapesAndDictionaries) {
	set->create_tile(3);
	const Transform2D first(0.25, Vector2(9, 9));
	// Tile 3 gets a transform and a one-way flag on its first shape before the array arrives. They
	// serve as the defaults for a bare shape in the new array, which is what list[0] shows below.
	set->tile_set_shape_transform(3, 0, first);
	set->tile_set_shape_one_way(3, 0, true);
	Ref<Shape2D> a = make_shape(1);
	Ref<Shape2D> b = make_shape(2);
	Ref<Resource> not_a_shape = memnew(Resource);

	// An offset without a transform makes a transform with rotation 0 and that offset. The
	// rotation of 0.25 from the old first shape is not mixed in.
	Dictionary offset_only;
	offset_only["shape"] = b;
	offset_only["shape_offset"] = Vector2(2, 3);
	offset_only["one_way_margin"] = 3;
	// A dictionary whose "shape" is some other resource is still an entry, with a null shape. A
	// margin that is no number, like "wide", falls back to 1.
	Dictionary other_object;
	other_object["shape"] = not_a_shape;
	other_object["one_way_margin"] = "wide";
	// Without a "shape" key the dictionary gives no entry at all, whatever else it holds.
	Dictionary no_shape;
	no_shape["shape_offset"] = Vector2(1, 1);
	Dictionary full;
	full["shape"] = a;
	full["shape_transform"] = Transform2D(1, Vector2(5, 6));
	full["one_way"] = false;
	full["autotile_coord"] = Vector2(2, 0);

	// Seven elements go in and four come out. The number 5, the bare resource that is no shape and
	// the dictionary without a shape are dropped, so a, offset_only, other_object and full become
	// entries 0 to 3.
	Array shapes;
	shapes.push_back(a);
	shapes.push_back(offset_only);
	shapes.push_back(5);
	shapes.push_back(not_a_shape);
	shapes.push_back(no_shape);
	shapes.push_back(other_object);
	shapes.push_back(full);
	changes();
	EXPECT_REPORT(set->call("tile_set_shapes", 3, shapes), "Condition ' true ' is true. Continuing..:");
	EXPECT_EQ(changes(), 0);
	// The array belongs to the caller and must keep its seven elements. Dropped entries are
	// skipped, not erased from it.
	EXPECT_EQ(shapes.size(), 7);

	const Vector<TileSet::ShapeData> list = set->tile_get_shapes(3);
	ASSERT_EQ(list.size(), 4);
	EXPECT_EQ(list[0].shape, Ref<Resource>(a));
	EXPECT_EQ(list[0].shape_transform, first);
	EXPECT_TRUE(list[0].one_way_collision);
	EXPECT_EQ(list[1].shape, Ref<Resource>(b));
	EXPECT_EQ(list[1].shape_transform, Transform2D(0, Vector2(2, 3)));
	EXPECT_EQ(list[1].one_way_collision_margin, 3.0);
	EXPECT_TRUE(list[2].shape.is_null());
	EXPECT_EQ(list[2].one_way_collision_margin, 1.0);
	EXPECT_EQ(list[3].shape_transform, Transform2D(1, Vector2(5, 6)));
	EXPECT_FALSE(list[3].one_way_collision);
	EXPECT_EQ(list[3].autotile_coord, Vector2(2, 0));

	// Reading back gives one dictionary per shape with five keys in a fixed order. There is no
	// "shape_offset" among them, because the origin of "shape_transform" already holds it.
	const Array back = set->call("tile_get_shapes", 3);
	ASSERT_EQ(back.size(), 4);
	const Array keys = Dictionary(back[3]).keys();
	ASSERT_EQ(keys.size(), 5);
	const char *expected_keys[] = { "shape", "shape_transform", "one_way", "one_way_margin", "autotile_coord" };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(String(keys[i]), expected_keys[i]);
	}
}

TEST_F(TileSetTest, StoredNamesAddressTilesByTheirLeadingNumber) {
	bool valid = false;
	// Tile 3 doesn't exist yet. The write creates it and then names it, which makes two signals
	// for one set().
	set->set("3/name", "grass", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(changes(), 2);
	// The tile is created before the key is looked at, so tile 4 exists even though the unknown
	// key "foo" makes set() report failure.
	set->set("4/foo", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(set->has_tile(4));
	// Below "autotile/" an unknown key counts as handled, both here and when it is read back
	// further down, whereas the plain "foo" does not.
	set->set("4/autotile/foo", 1, &valid);
	EXPECT_TRUE(valid);
	// A prefix that is no number reads as 0, so "abc/name" names tile 0. A leading minus is part
	// of the number and leads to tile -2.
	set->set("abc/name", "zero");
	set->set("-2/name", "minus");
	EXPECT_EQ(set->tile_get_name(0), "zero");
	EXPECT_EQ(set->tile_get_name(-2), "minus");

	Variant out = 17;
	EXPECT_NO_REPORT(out = set->get("4/autotile/foo", &valid));
	EXPECT_TRUE(valid);
	// Reading doesn't create tiles. A "<id>/<key>" name with a missing id is reported, while a
	// name without a slash is just not found, with no report.
	EXPECT_REPORT(set->get("9/name", &valid), "Condition ' !tile_map.has(id) ' is true. returned: false");
	EXPECT_FALSE(valid);
	EXPECT_NO_REPORT(set->get("name", &valid));
	EXPECT_FALSE(valid);

	// "is_autotile" can be written but not read: false gives SINGLE_TILE, true gives AUTO_TILE,
	// and get() says the key is invalid.
	set->set("3/is_autotile", false, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(set->tile_get_tile_mode(3), TileSet::SINGLE_TILE);
	set->get("3/is_autotile", &valid);
	EXPECT_FALSE(valid);
	set->set("3/is_autotile", true);
	EXPECT_EQ(set->tile_get_tile_mode(3), TileSet::AUTO_TILE);

	// Keys for a single shape act on shape 0, so writing the offset on an empty list creates that
	// first entry.
	set->set("3/shape_offset", Vector2(6, 7));
	ASSERT_EQ(set->tile_get_shape_count(3), 1);
	EXPECT_EQ(set->tile_get_shape_offset(3, 0), Vector2(6, 7));
}

TEST_F(TileSetTest, AutotileArraysReadWholeEntriesAndLeaveTheCallersArray) {
	set->create_tile(1);
	// A number before any coordinate belongs to (0, 0), so the walk reads as (0, 0) = 1, (1, 0) =
	// 16, (2, 0) = 0, and the string at the end is passed over.
	Array flags;
	flags.push_back(1);
	flags.push_back(Vector2(1, 0));
	flags.push_back(16);
	flags.push_back(Vector2(2, 0));
	flags.push_back(0);
	flags.push_back("junk");
	set->set("1/autotile/bitmask_flags", flags);
	EXPECT_EQ(flags.size(), 6);
	EXPECT_EQ(set->autotile_get_bitmask(1, Vector2(0, 0)), 1);
	EXPECT_EQ(set->autotile_get_bitmask(1, Vector2(1, 0)), 16);
	const Array flags_back = set->get("1/autotile/bitmask_flags");
	// Two pairs remain, since a mask of 0 means no entry and (2, 0) is left out. The stored form
	// writes the coordinate (0, 0) out, even though the input did without it.
	ASSERT_EQ(flags_back.size(), 4);
	EXPECT_EQ(Vector2(flags_back[0]), Vector2(0, 0));
	EXPECT_EQ(int(flags_back[1]), 1);
	EXPECT_EQ(Vector2(flags_back[2]), Vector2(1, 0));
	EXPECT_EQ(int(flags_back[3]), 16);

	// A value that is no array empties the map instead of being refused.
	set->set("1/autotile/bitmask_flags", 5);
	EXPECT_EQ(set->get("1/autotile/bitmask_flags"), Variant(Array()));

	Array priorities;
	priorities.push_back(Vector3(0, 0, 1));
	priorities.push_back(Vector3(1, 0, 2.7));
	set->set("1/autotile/priority_map", priorities);
	EXPECT_EQ(set->autotile_get_subtile_priority(1, Vector2(0, 0)), 1);
	EXPECT_EQ(set->autotile_get_subtile_priority(1, Vector2(1, 0)), 2);
	const Array priorities_back = set->get("1/autotile/priority_map");
	// The entry with priority 1 equals the default and isn't stored, so one entry comes back. The
	// 2.7 was cut to 2.
	ASSERT_EQ(priorities_back.size(), 1);
	EXPECT_EQ(Vector3(priorities_back[0]), Vector3(1, 0, 2));

	Array z_indices;
	// 0.5 is cut to 0, and the entry doesn't appear in the stored map, so just the one with -2
	// comes back.
	z_indices.push_back(Vector3(0, 0, 0.5));
	z_indices.push_back(Vector3(3, 1, -2));
	set->set("1/autotile/z_index_map", z_indices);
	const Array z_back = set->get("1/autotile/z_index_map");
	ASSERT_EQ(z_back.size(), 1);
	EXPECT_EQ(Vector3(z_back[0]), Vector3(3, 1, -2));

	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	Array occluders;
	occluders.push_back(Vector2(2, 2));
	occluders.push_back(occluder);
	// A trailing number is no occluder and is ignored, which leaves one coordinate and one
	// occluder in the stored array.
	occluders.push_back(3);
	set->set("1/autotile/occluder_map", occluders);
	EXPECT_EQ(set->autotile_get_light_occluder(1, Vector2(2, 2)), occluder);
	EXPECT_EQ(Array(set->get("1/autotile/occluder_map")).size(), 2);
}

// A script instance answering the tile set's two hooks with what the test
// gives it; a hook left empty is not defined.
class TileHookInstance : public StubScriptInstance {
public:
	std::function<Variant(const Variant **)> bound;
	std::function<Variant(const Variant **)> forward;
	// Counts the hook calls that were answered, so tests can show that a hook was not asked at
	// all.
	int calls = 0;

	bool has_method(const StringName &p_method) const override {
		return (p_method == "_is_tile_bound" && bound) || (p_method == "_forward_subtile_selection" && forward);
	}
	using StubScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		// Has to come first: calling an empty std::function throws, and past this check a name
		// other than "_is_tile_bound" can be nothing but the selection hook.
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		calls++;
		return p_method == "_is_tile_bound" ? bound(p_args) : forward(p_args);
	}
};

TEST_F(TileSetTest, BindingAsksTheScriptForOtherTilesOnly) {
	// Without a script, a tile is bound to itself and to no other tile.
	EXPECT_TRUE(set->is_tile_bound(3, 3));
	EXPECT_FALSE(set->is_tile_bound(3, 4));
	TileHookInstance *hooks = memnew(TileHookInstance);
	set->set_script_instance(hooks);
	// The answer counts when it is the boolean true. The integer 1 and a null answer leave the
	// tiles unbound.
	const struct {
		Variant answer;
		bool bound;
	} cases[] = { { false, false }, { true, true }, { 1, false }, { Variant(), false } };
	for (const auto &c : cases) {
		hooks->bound = [&](const Variant **p_args) {
			EXPECT_EQ(int(*p_args[0]), 3);
			EXPECT_EQ(int(*p_args[1]), 4);
			return c.answer;
		};
		EXPECT_EQ(set->is_tile_bound(3, 4), c.bound) << Variant::get_type_name(c.answer.get_type()).utf8().get_data();
	}
	// This hook would say no to everything, so a true answer for (3, 3) together with zero calls
	// proves that equal ids are settled before the script is asked.
	hooks->bound = [](const Variant **) { return Variant(false); };
	hooks->calls = 0;
	EXPECT_TRUE(set->is_tile_bound(3, 3));
	EXPECT_EQ(hooks->calls, 0);
	set->set_script_instance(nullptr);
}

// A tile with the given subtile bitmasks and priorities, in that mode.
void make_autotile(TileSet *p_set, TileSet::BitmaskMode p_mode, const std::vector<std::pair<Vector2, int>> &p_masks, const std::vector<std::pair<Vector2, int>> &p_priorities) {
	p_set->create_tile(1);
	p_set->tile_set_tile_mode(1, TileSet::AUTO_TILE);
	p_set->autotile_set_bitmask_mode(1, p_mode);
	// The icon coordinate is the choice when no bitmask matches. (9, 9) is used by no subtile in
	// these tests, so getting it back means "no match".
	p_set->autotile_set_icon_coordinate(1, Vector2(9, 9));
	for (const auto &m : p_masks) {
		p_set->autotile_set_bitmask(1, m.first, m.second);
	}
	for (const auto &p : p_priorities) {
		p_set->autotile_set_subtile_priority(1, p.first, p.second);
	}
}

TEST_F(TileSetTest, SubtileChoiceMatchesBitmasksAndDrawsOnceWhenItMatches) {
	// In 2x2 mode the stored 7 = 1 + 2 + 4 is cut down to its corner bits, 1 + 4 = 5. The request
	// is not cut down, so asking for 5 finds the subtile and asking for 7 finds none.
	make_autotile(set.ptr(), TileSet::BITMASK_2X2, { { Vector2(0, 0), 1 + 2 + 4 }, { Vector2(1, 0), 16 } }, {});
	const struct {
		int bitmask;
		Vector2 chosen;
		int draws;
	} cases[] = {
		// Only the corner bits of a stored 2x2 bitmask count.
		{ 5, Vector2(0, 0), 1 },
		{ 7, Vector2(9, 9), 0 },
		{ 16, Vector2(9, 9), 0 },
		// The centre-only subtile masks to 0 and matches an empty request.
		{ 0, Vector2(1, 0), 1 },
	};
	for (const auto &c : cases) {
		// Takes the first two numbers of the seed in advance and then reseeds. If the choice used
		// one random number, the next one is the second; if it used none, the next one is still
		// the first.
		Math::seed(77);
		const uint32_t first = Math::rand();
		const uint32_t second = Math::rand();
		Math::seed(77);
		EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, c.bitmask), c.chosen) << c.bitmask;
		EXPECT_EQ(Math::rand(), c.draws ? second : first) << c.bitmask;
	}
	// In 3x3 mode the stored bitmask is compared whole, so the requests 7 and 16, which matched
	// nothing above, now find their subtiles.
	set->autotile_set_bitmask_mode(1, TileSet::BITMASK_3X3);
	EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 7), Vector2(0, 0));
	EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 16), Vector2(1, 0));
	EXPECT_REPORT(EXPECT_EQ(set->autotile_get_subtile_for_bitmask(5, 16), Vector2()), "Condition ' !tile_map.has(p_id) ' is true. returned: Vector2()");
}

// Chi-square of the counts of two subtiles of priorities 1 and 3 over
// 100,000 choices, and the same sequence after reseeding alike.
TEST_F(TileSetTest, SubtileChoiceFollowsThePriorities) {
	// The subtile (0, 0) has no priority set and counts as 1, against 3 for (1, 0). The third one
	// has another bitmask and must not be chosen, which the assertion in the loop checks.
	make_autotile(set.ptr(), TileSet::BITMASK_3X3, { { Vector2(0, 0), 16 }, { Vector2(1, 0), 16 }, { Vector2(2, 0), 32 } }, { { Vector2(1, 0), 3 } });
	const int draws = 100000;
	// The fixed seed makes the statistic the same on each run, so the bound below can't fail by
	// bad luck now and then.
	Math::seed(12345);
	int low = 0;
	std::vector<Vector2> sequence;
	for (int i = 0; i < draws; i++) {
		const Vector2 chosen = set->autotile_get_subtile_for_bitmask(1, 16);
		ASSERT_TRUE(chosen == Vector2(0, 0) || chosen == Vector2(1, 0));
		low += chosen == Vector2(0, 0);
		if (i < 64) {
			sequence.push_back(chosen);
		}
	}
	const double expected_low = draws / 4.0;
	const double expected_high = draws * 3.0 / 4.0;
	// With 25,000 and 75,000 expected, a low count of 25,300 gives 300² / 25,000 + 300² / 75,000 =
	// 3.6 + 1.2 = 4.8 and passes, while 25,500 gives 10 + 3.3 = 13.3 and fails.
	const double chi2 = (low - expected_low) * (low - expected_low) / expected_low + (draws - low - expected_high) * (draws - low - expected_high) / expected_high;
	// One degree of freedom: 10.83 is the 0.1% point.
	EXPECT_LT(chi2, 10.83) << low;
	// The first 64 choices must come again after the same seed, which holds only if the choice
	// depends on the generator and nothing else that changes between calls.
	Math::seed(12345);
	for (const Vector2 &v : sequence) {
		EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 16), v);
	}
}

// Priorities up to the int limit (scripts and files set them unchecked
// above 1): one draw picks by the running sum of the matching priorities,
// the subtile the list with every subtile repeated priority times gives.
TEST_F(TileSetTest, SubtileChoiceTakesPrioritiesUpToTheIntLimit) {
	const int max = std::numeric_limits<int>::max();
	// The priorities of subtile (0, 0) and subtile (1, 0). They are not bounds of a range, and low
	// may be the larger one.
	const struct {
		int low;
		int high;
	} cases[] = {
		{ 1, max },
		{ max, 1 },
		{ max, max },
		{ 1000000000, 3 },
	};
	for (const auto &c : cases) {
		// make_autotile creates tile 1 anew, and create_tile refuses an id that is taken, so the
		// tile of the previous case has to go first.
		set->clear();
		make_autotile(set.ptr(), TileSet::BITMASK_3X3, { { Vector2(0, 0), 16 }, { Vector2(1, 0), 16 } }, { { Vector2(0, 0), c.low }, { Vector2(1, 0), c.high } });
		// Added in 64 bits, because the sum of two large priorities passes the int limit: twice
		// 2147483647 is 4294967294.
		const uint64_t total = uint64_t(c.low) + uint64_t(c.high);
		for (int seed = 1; seed <= 8; seed++) {
			Math::seed(seed);
			const uint32_t draw = Math::rand();
			const uint32_t next = Math::rand();
			Math::seed(seed);
			// The remainder of the draw falls into the stretch of one subtile. With 1000000000 and
			// 3 the total is 1000000003, so remainders up to 999999999 give (0, 0) and just the
			// last three give (1, 0).
			const Vector2 expected = draw % total < uint64_t(c.low) ? Vector2(0, 0) : Vector2(1, 0);
			EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 16), expected) << c.low << " " << c.high << " seed " << seed;
			// The generator must stand exactly one number further, however large the priorities
			// are.
			EXPECT_EQ(Math::rand(), next) << c.low << " " << c.high;
		}
	}
}

TEST_F(TileSetTest, SelectionHookSpeaksForTileMapsOnly) {
	make_autotile(set.ptr(), TileSet::BITMASK_3X3, { { Vector2(1, 0), 16 } }, {});
	TileHookInstance *hooks = memnew(TileHookInstance);
	set->set_script_instance(hooks);
	TileMap *map = memnew(TileMap);
	Node *plain = memnew(Node);
	Variant answer = Vector2(7, 7);
	// The hook gets the tile id, the wanted bitmask, the map that asks and the cell position, in
	// that order.
	hooks->forward = [&](const Variant **p_args) {
		EXPECT_EQ(int(*p_args[0]), 1);
		EXPECT_EQ(int(*p_args[1]), 16);
		EXPECT_EQ(Object::cast_to<Node>(*p_args[2]), map);
		EXPECT_EQ(Vector2(*p_args[3]), Vector2(4, 5));
		return answer;
	};
	// The hook's answer is taken as it is, although no subtile of the tile sits at (7, 7).
	EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 16, map, Vector2(4, 5)), Vector2(7, 7));
	// The node given is no TileMap, so the hook is not asked and the bitmask decides. The count of
	// two calls below confirms it.
	EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 16, plain, Vector2(4, 5)), Vector2(1, 0));
	// A null answer means the script has no opinion, and the choice falls back to the bitmask
	// match.
	answer = Variant();
	EXPECT_EQ(set->autotile_get_subtile_for_bitmask(1, 16, map, Vector2(4, 5)), Vector2(1, 0));
	EXPECT_EQ(hooks->calls, 2);
	// The forward lambda refers to locals of this test, so the instance is taken off the set
	// before they go out of scope.
	set->set_script_instance(nullptr);
	memdelete(plain);
	memdelete(map);
}

// A hook that takes the tile set away from the map asking it (the map's
// only holder): the update that called it finishes on the set it started
// with, and the set goes once the update is done.
TEST_F(TileSetTest, HooksThatTakeTheMapsSetAwayLeaveTheUpdateWhole) {
	enum Hook {
		BOUND,
		FORWARD
	};
	for (Hook hook : { BOUND, FORWARD }) {
		// The fixture keeps its own Ref to its tile set, so that set could not die here. This test
		// needs one whose last reference it can give away.
		Ref<TileSet> own = memnew(TileSet);
		make_autotile(own.ptr(), TileSet::BITMASK_3X3, { { Vector2(1, 0), 16 } }, {});
		TileHookInstance *hooks = memnew(TileHookInstance);
		own->set_script_instance(hooks);
		// Keeps the id and not a pointer, because the set is meant to be gone by the end, and
		// looking up an id then gives null where a pointer would dangle.
		const ObjectID id = own->get_instance_id();
		TileMap *map = memnew(TileMap);
		map->set_tileset(own);
		// Two neighbouring cells with different ids are needed for the bound hook: equal ids are
		// bound without asking the script. Tile 1 has the autotile data that leads to the
		// selection hook.
		map->set_cell(0, 0, 1);
		map->set_cell(1, 0, 2);
		// From here on the map holds the one reference that keeps the set alive.
		own = Ref<TileSet>();
		// -1 means the hook never ran, 0 that the set died while it was running, 1 that it was
		// still alive. The check for 1 thus also proves that the hook was called.
		int alive_after = -1;
		// Drops the map's reference in the middle of the update and looks at once whether the set
		// is still there. The null answer leaves the decision to the set's own rules.
		const auto take_away = [&](const Variant **) {
			map->set_tileset(Ref<TileSet>());
			alive_after = ObjectDB::get_instance(id) != nullptr;
			return Variant();
		};
		if (hook == BOUND) {
			hooks->bound = take_away;
		} else {
			hooks->forward = take_away;
		}
		map->update_bitmask_region();
		EXPECT_EQ(alive_after, 1) << hook;
		// The set must also not leak: whatever kept it alive during the update has let go of it by
		// now.
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << hook;
		EXPECT_EQ(map->get_used_cells().size(), 0) << hook;
		memdelete(map);
	}
}

// Stored priorities and z indices beyond the int range read as the nearest
// int (a float beyond it has no int conversion of its own).
TEST_F(TileSetTest, StoredSubtileNumbersBeyondTheIntRangeSaturate) {
	const int max = std::numeric_limits<int>::max();
	const int min = std::numeric_limits<int>::min();
	// The fractions are cut toward zero, 2.9 to 2 and -3.9 to -3. Values of 1e10 and -1e10 end at
	// the largest and smallest int.
	const struct {
		const char *key;
		real_t value;
		int stored;
	} cases[] = {
		{ "1/autotile/priority_map", 1e10, max },
		{ "1/autotile/priority_map", 2.9, 2 },
		{ "1/autotile/z_index_map", 1e10, max },
		{ "1/autotile/z_index_map", -1e10, min },
		{ "1/autotile/z_index_map", -3.9, -3 },
	};
	for (const auto &c : cases) {
		set->clear();
		set->create_tile(1);
		set->tile_set_tile_mode(1, TileSet::AUTO_TILE);
		Array entries;
		entries.push_back(Vector3(2, 1, c.value));
		bool valid = false;
		set->set(c.key, entries, &valid);
		ASSERT_TRUE(valid) << c.key;
		// Both kinds of key share one loop, and the end of the key picks the getter that reads the
		// value back.
		const bool priority = String(c.key).ends_with("priority_map");
		EXPECT_EQ(priority ? set->autotile_get_subtile_priority(1, Vector2(2, 1)) : set->autotile_get_z_index(1, Vector2(2, 1)), c.stored) << c.key << " " << c.value;
	}
}

TEST_F(TileSetTest, BitmaskMapsComeByValueAndAtlasesListEverySubtile) {
	set->create_tile(1);
	set->tile_set_tile_mode(1, TileSet::ATLAS_TILE);
	// With the default subtile size of 64 the region is 160 / 64 = 2.5 columns by one row. The
	// part column counts as a whole one, so the map lists (0, 0), (1, 0) and (2, 0).
	set->tile_set_region(1, Rect2(0, 0, 160, 64));
	set->create_tile(2);
	set->tile_set_tile_mode(2, TileSet::ATLAS_TILE);
	set->tile_set_region(2, Rect2(0, 0, 32, 32));
	set->autotile_set_size(2, Size2(16, 16));
	const Map<Vector2, uint16_t> first = set->autotile_get_bitmask_map(1);
	// Asking for another atlas leaves the first map as it was.
	const Map<Vector2, uint16_t> second = set->autotile_get_bitmask_map(2);
	std::vector<Vector2> keys;
	for (const Map<Vector2, uint16_t>::Element *E = first.front(); E; E = E->next()) {
		keys.push_back(E->key());
		EXPECT_EQ(E->get(), 0);
	}
	EXPECT_EQ(keys, (std::vector<Vector2>{ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) }));
	// 32 by 32 pixels in subtiles of 16 make two columns and two rows, four entries.
	EXPECT_EQ(second.size(), 4);

	// As an autotile, the same tile lists the bitmasks that were stored and no longer the whole
	// grid, so one stored mask makes one entry.
	set->tile_set_tile_mode(2, TileSet::AUTO_TILE);
	set->autotile_set_bitmask(2, Vector2(3, 3), 9);
	EXPECT_EQ(set->autotile_get_bitmask_map(2).size(), 1);
	EXPECT_REPORT(EXPECT_EQ(set->autotile_get_bitmask_map(5).size(), 0), "Condition ' !tile_map.has(p_id) ' is true. returned: dummy");
	EXPECT_REPORT(EXPECT_EQ(set->autotile_get_priority_map(5).size(), 0), "Condition ' !tile_map.has(p_id) ' is true. returned: dummy");

	// A grid too fine to list is refused rather than built.
	set->tile_set_region(1, Rect2(0, 0, 1 << 30, 1 << 30));
	// Pixel-sized subtiles on this region would make 2^30 times 2^30 entries. The map comes back
	// empty with one report.
	set->autotile_set_size(1, Size2(1, 1));
	ReportCapture capture;
	EXPECT_EQ(set->autotile_get_bitmask_map(1).size(), 0);
	EXPECT_EQ(capture.reports.size(), 1u);
}

int count_tile_entries(const Ref<TileSet> &p_set, const char *p_prefix) {
	List<PropertyInfo> list;
	p_set->get_property_list(&list);
	int n = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		// The comparison adds 1 or 0 for each property. The prefix includes the slash, so "3/"
		// doesn't count the entries of a tile 30.
		n += String(E->get().name).begins_with(p_prefix);
	}
	return n;
}

TEST_F(TileSetTest, PropertyListDependsOnTheTileMode) {
	// An autotile lists nine entries more than a single tile and an atlas six more. A mode outside
	// the enum lists the same 19 as a single tile.
	const struct {
		TileSet::TileMode mode;
		int entries;
	} cases[] = { { TileSet::SINGLE_TILE, 19 }, { TileSet::AUTO_TILE, 28 }, { TileSet::ATLAS_TILE, 25 }, { TileSet::TileMode(9), 19 } };
	set->create_tile(3);
	for (const auto &c : cases) {
		set->tile_set_tile_mode(3, c.mode);
		EXPECT_EQ(count_tile_entries(set, "3/"), c.entries) << c.mode;
	}
	List<PropertyInfo> list;
	set->get_property_list(&list);
	bool seen = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "3/shape_transform") {
			EXPECT_EQ(E->get().type, Variant::TRANSFORM2D);
			// Shown in the editor but not stored, so the comparisons of stored entries below pass
			// it over. The transform reaches a file as part of the "shapes" entry.
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_EDITOR));
			seen = true;
		} else if (E->get().name == "3/z_index") {
			// The range is a hint for the editor; tile_set_z_index itself stores values beyond it.
			EXPECT_EQ(E->get().hint_string, "-4096,4096,1");
		}
	}
	// Without this check the test would pass if the property were missing from the list
	// altogether.
	EXPECT_TRUE(seen);
}

// A tile set filled with every kind of value.
Ref<TileSet> make_full_tile_set(const Ref<Shape2D> &p_shape, const Ref<OccluderPolygon2D> &p_occluder) {
	Ref<TileSet> set = memnew(TileSet);
	// A negative id checks that the minus sign survives in the "-1/..." names, in memory and in
	// the text file.
	set->create_tile(-1);
	set->tile_set_name(-1, "plain");
	set->tile_set_modulate(-1, Color(0.5, 0.25, 1, 0.75));
	set->tile_set_region(-1, Rect2(8, 16, 32, 48));
	set->tile_set_texture_offset(-1, Vector2(1, 2));
	set->tile_set_z_index(-1, -7);
	set->tile_set_light_occluder(-1, p_occluder);
	set->tile_set_occluder_offset(-1, Vector2(3, 3));
	set->tile_add_shape(-1, p_shape, Transform2D(0.5, Vector2(4, 4)), true, Vector2(1, 0));
	set->tile_set_shape_one_way_margin(-1, 0, 2.5);

	set->create_tile(7);
	set->tile_set_tile_mode(7, TileSet::AUTO_TILE);
	set->autotile_set_bitmask_mode(7, TileSet::BITMASK_3X3);
	set->autotile_set_size(7, Size2(16, 24));
	set->autotile_set_spacing(7, 2);
	set->autotile_set_icon_coordinate(7, Vector2(1, 1));
	// 325 is 1 + 4 + 64 + 256 and 511 has all nine low bits set, so masks wider than one byte have
	// to survive too.
	set->autotile_set_bitmask(7, Vector2(0, 0), 325);
	set->autotile_set_bitmask(7, Vector2(1, 0), 511);
	set->autotile_set_subtile_priority(7, Vector2(1, 0), 3);
	set->autotile_set_z_index(7, Vector2(0, 1), 2);
	// The same occluder as on tile -1, so that a saved file has one resource used from two places.
	set->autotile_set_light_occluder(7, p_occluder, Vector2(1, 1));

	set->create_tile(8);
	set->tile_set_tile_mode(8, TileSet::ATLAS_TILE);
	set->autotile_set_size(8, Size2(32, 32));
	set->autotile_set_z_index(8, Vector2(2, 0), -1);
	return set;
}

// Whether two stored values hold the same: resources by their kind (a
// loaded file makes new ones), transforms within float text precision.
bool same_stored_value(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	switch (p_a.get_type()) {
		case Variant::OBJECT: {
			const Ref<Resource> a = p_a;
			const Ref<Resource> b = p_b;
			if (a.is_null() || b.is_null()) {
				return a.is_null() == b.is_null();
			}
			// These refs are null for a resource that is no circle, and then the equal class is
			// enough. The class is compared first, so when shape_a is a circle shape_b is one too
			// and can be read.
			const Ref<CircleShape2D> shape_a = a;
			const Ref<CircleShape2D> shape_b = b;
			return a->get_class() == b->get_class() && (shape_a.is_null() || shape_a->get_radius() == shape_b->get_radius());
		}
		case Variant::TRANSFORM2D: {
			const Transform2D a = p_a;
			const Transform2D b = p_b;
			bool same = true;
			for (int i = 0; i < 3; i++) {
				same = same && Math::is_equal_approx(a.columns[i].x, b.columns[i].x, 1e-5f) && Math::is_equal_approx(a.columns[i].y, b.columns[i].y, 1e-5f);
			}
			return same;
		}
		case Variant::ARRAY: {
			const Array a = p_a;
			const Array b = p_b;
			bool same = a.size() == b.size();
			// Stops at the first difference, and doesn't start when the sizes differ, so b is
			// never indexed past its end.
			for (int i = 0; same && i < a.size(); i++) {
				same = same_stored_value(a[i], b[i]);
			}
			return same;
		}
		case Variant::DICTIONARY:
			// Keys and values are compared as arrays, so two dictionaries with the same pairs in
			// another order count as different.
			return same_stored_value(Dictionary(p_a).keys(), Dictionary(p_b).keys()) && same_stored_value(Dictionary(p_a).values(), Dictionary(p_b).values());
		default:
			return p_a == p_b;
	}
}

// Every stored entry read back from a copy holds what the original's does.
void expect_same_stored_entries(const Ref<TileSet> &p_a, const Ref<TileSet> &p_b) {
	List<PropertyInfo> a_list;
	List<PropertyInfo> b_list;
	p_a->get_property_list(&a_list);
	p_b->get_property_list(&b_list);
	// An ASSERT leaves this helper alone and not the test that called it, so the caller goes on
	// with its own checks after a failure here.
	ASSERT_EQ(a_list.size(), b_list.size());
	for (const List<PropertyInfo>::Element *E = a_list.front(); E; E = E->next()) {
		// Looks at stored entries with a slash after the first character, which are the per-tile
		// ones. Properties without a slash, such as those of the resource itself, are passed over.
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && String(E->get().name).find("/") > 0) {
			EXPECT_TRUE(same_stored_value(p_a->get(E->get().name), p_b->get(E->get().name))) << String(E->get().name).utf8().get_data();
		}
	}
}

TEST_F(TileSetTest, StoredEntriesRebuildTheSameSet) {
	Ref<Shape2D> shape = make_shape(3);
	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	Ref<TileSet> original = make_full_tile_set(shape, occluder);
	Ref<TileSet> copy = memnew(TileSet);
	List<PropertyInfo> list;
	original->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && String(E->get().name).find("/") > 0) {
			// The copy starts empty. The first entry of each tile creates it there, and the other
			// entries fill it in, so the list alone has to be enough to rebuild the set.
			copy->set(E->get().name, original->get(E->get().name));
		}
	}
	expect_same_stored_entries(original, copy);
	// The values are handed over directly, with no file between, so the copy must hold the very
	// same occluder and not an equal one.
	EXPECT_EQ(copy->tile_get_light_occluder(-1), occluder);
	EXPECT_EQ(copy->autotile_get_light_occluder(7, Vector2(1, 1)), occluder);
}

TEST_F(TileSetTest, TextResourceRoundTripKeepsEveryTile) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<Shape2D> shape = make_shape(3);
	Ref<OccluderPolygon2D> occluder = memnew(OccluderPolygon2D);
	Ref<TileSet> original = make_full_tile_set(shape, occluder);
	Ref<ResourceFormatSaverText> saver;
	saver.instance();
	ASSERT_EQ(saver->save("res://tiles.tres", original), OK);
	// Starts as a failure, so the check for OK below passes only if the loader has really written
	// its result.
	Error err = FAILED;
	// The true asks the loader to leave the cache aside, so the set is built from the text just
	// written and is not an object already in memory.
	Ref<TileSet> loaded = ResourceLoader::load("res://tiles.tres", "", true, &err);
	// Prints the saved text when loading fails, as the directory is gone once the test has ended.
	ASSERT_EQ(err, OK) << read_file(dir.path() + "/tiles.tres");
	ASSERT_TRUE(loaded.is_valid());
	expect_same_stored_entries(original, loaded);
	// One occluder shared by two tiles stays one resource.
	EXPECT_EQ(loaded->tile_get_light_occluder(-1), loaded->autotile_get_light_occluder(7, Vector2(1, 1)));
	EXPECT_EQ(loaded->autotile_get_bitmask(7, Vector2(1, 0)), 511);
	EXPECT_EQ(loaded->tile_get_tile_mode(8), TileSet::ATLAS_TILE);
}

} // namespace
