/*
 * Keeps a table of tiles keyed by integer id, where one record holds a tile's drawing values, its
 * list of collision shapes and the per-subtile maps of its autotile. Scripts and engine code reach
 * a record through the tile_* and autotile_* calls. Loading and saving reach it through _set and
 * _get, which split names such as "3/texture" into an id and a key and mostly hand the value to
 * the same setters. _get_property_list decides, by tile mode, which keys are offered and saved.
 * Vectors and transforms are tested for finite numbers before they enter a record, and lists are
 * checked whole before the old one is replaced.
 */
#include "scene/resources/tile_set.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/math/fits_int.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/script_language.h"
#include "scene/main/node.h"
#include "scene/resources/convex_polygon_shape_2d.h"

// The z index range offered for a tile, the canvas item's own limits.
static const int TILE_Z_INDEX_MIN = -4096;
// Both limits serve just the editor's range hint built in _get_property_list; tile_set_z_index
// itself stores any int.
static const int TILE_Z_INDEX_MAX = 4096;

// Autotile entries are saved but kept apart from the plain tile entries.
static const uint32_t TILE_AUTOTILE_USAGE = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

// Only the corner bits of a stored bitmask count in the 2x2 mode.
static const uint16_t TILE_CORNER_BITS = TileSet::BIND_TOPLEFT | TileSet::BIND_TOPRIGHT | TileSet::BIND_BOTTOMLEFT | TileSet::BIND_BOTTOMRIGHT;

// The most subtiles an atlas lists: a 16,384 px texture, the largest a GLES2
// device takes, cut in 64 px subtiles gives 256 x 256. A finer grid (a huge
// region read from a file, say) is refused instead of filling memory.
static const int64_t TILE_ATLAS_MAX_SUBTILES = 65536;

// Sizes, offsets and subtile coordinates from scripts and files may be no
// number or infinite; a tile refuses them rather than let them reach the
// subtile grid's divisions, the integer pixels of its region or the subtile
// maps, where a NaN key compares equal to every other.
static bool _is_finite(real_t p_value) {
	return is_finite(p_value);
}

static bool _is_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

static bool _is_finite(const Transform2D &p_value) {
	return is_finite(p_value);
}

static bool _is_finite(const Vector3 &p_value) {
	return is_finite(p_value);
}

// Tests the numeric members of a shape entry that can hold a NaN or an infinity. The shape
// reference and the one-way flag cannot, so they are left out.
static bool _is_finite(const TileSet::ShapeData &p_shape) {
	return _is_finite(p_shape.shape_transform) && _is_finite(p_shape.autotile_coord) && _is_finite(p_shape.one_way_collision_margin);
}

// Lists given whole are taken or refused whole, so a bad entry leaves the
// old list rather than a part of the new one.
template <class T>
static bool _is_finite(const Vector<T> &p_values) {
	// An empty list passes, so giving one is a valid way to clear a tile's shapes.
	for (int i = 0; i < p_values.size(); i++) {
		if (!_is_finite(p_values[i])) {
			return false;
		}
	}
	return true;
}

// Whether every component of a region truncates to a 32-bit pixel count.
static bool _fits_int(const Rect2 &p_region) {
	// tile_set_region casts these four values with int(), and in C++ converting a float outside
	// the range of int is undefined. One bad component refuses the whole region: a width of 3e9
	// fails even when the other three are small.
	const real_t values[] = { p_region.position.x, p_region.position.y, p_region.size.x, p_region.size.y };
	for (real_t v : values) {
		if (!fits_int32(v)) {
			return false;
		}
	}
	return true;
}

// ---------------------------------------------------------------------------
// Tile table

void TileSet::create_tile(int p_id) {
	// An id already in use is refused rather than reset, so a repeated call cannot wipe the values
	// of an existing tile.
	FAIL_IF(tile_map.has(p_id));
	tile_map[p_id] = TileData();
	emit_changed();
}

// Drops the whole record, shapes and autotile maps included. References handed out by the map
// getters, such as autotile_get_priority_map, point into that record and end with it.
void TileSet::remove_tile(int p_id) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map.erase(p_id);
	emit_changed();
}

void TileSet::clear() {
	tile_map.clear();
	emit_changed();
}

bool TileSet::has_tile(int p_id) const {
	return tile_map.has(p_id);
}

// Appends to r_tiles without clearing it first. The map is ordered by key, so the ids come out
// ascending.
void TileSet::get_tile_list(List<int> *r_tiles) const {
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		r_tiles->push_back(E->key());
	}
}

Array TileSet::_get_tiles_ids() const {
	Array ids;
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		ids.push_back(E->key());
	}
	return ids;
}

// One past the highest id, not the first gap: ids 0, 3 and 7 give 8, and an empty table gives 0.
// This relies on the map being ordered, which makes back() the largest key.
int TileSet::get_last_unused_tile_id() const {
	return tile_map.size() ? tile_map.back()->key() + 1 : 0;
}

// A linear walk in id order, so among tiles that share a name the lowest id wins. No match gives
// -1.
int TileSet::find_tile_by_name(const String &p_name) const {
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return E->key();
		}
	}
	return -1;
}

// ---------------------------------------------------------------------------
// Plain per-tile values

// Values are stored as given: no range test on modes, z indices or offsets.
// The occluder and navigation values change nothing drawn, so they do not
// announce a change.

void TileSet::tile_set_name(int p_id, const String &p_value) {
	// This test has to come before operator[], here and in the setters below. Operator[] adds a
	// record for a missing key, which create_tile relies on, so without the test a mistyped id
	// would silently create a default tile.
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].name = p_value;
	emit_changed();
}

String TileSet::tile_get_name(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), String());
	return tile_map[p_id].name;
}

void TileSet::tile_set_texture(int p_id, const Ref<Texture> &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].texture = p_value;
	emit_changed();
}

Ref<Texture> TileSet::tile_get_texture(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<Texture>());
	return tile_map[p_id].texture;
}

void TileSet::tile_set_normal_map(int p_id, const Ref<Texture> &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].normal_map = p_value;
	emit_changed();
}

Ref<Texture> TileSet::tile_get_normal_map(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<Texture>());
	return tile_map[p_id].normal_map;
}

void TileSet::tile_set_texture_offset(int p_id, const Vector2 &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_value));
	tile_map[p_id].offset = p_value;
	emit_changed();
}

Vector2 TileSet::tile_get_texture_offset(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].offset;
}

void TileSet::tile_set_material(int p_id, const Ref<ShaderMaterial> &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].material = p_value;
	emit_changed();
}

Ref<ShaderMaterial> TileSet::tile_get_material(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<ShaderMaterial>());
	return tile_map[p_id].material;
}

void TileSet::tile_set_modulate(int p_id, const Color &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].modulate = p_value;
	emit_changed();
}

Color TileSet::tile_get_modulate(int p_id) const {
	// White is the neutral value for a colour that multiplies the texture, so a missing tile reads
	// as untinted.
	FAIL_IF_V(!tile_map.has(p_id), Color(1, 1, 1));
	return tile_map[p_id].modulate;
}

void TileSet::tile_set_tile_mode(int p_id, TileMode p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].tile_mode = p_value;
	emit_changed();
}

TileSet::TileMode TileSet::tile_get_tile_mode(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), SINGLE_TILE);
	return tile_map[p_id].tile_mode;
}

void TileSet::tile_set_z_index(int p_id, int p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].z_index = p_value;
	emit_changed();
}

int TileSet::tile_get_z_index(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), 0);
	return tile_map[p_id].z_index;
}

void TileSet::tile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].occluder = p_value;
}

Ref<OccluderPolygon2D> TileSet::tile_get_light_occluder(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<OccluderPolygon2D>());
	return tile_map[p_id].occluder;
}

void TileSet::tile_set_occluder_offset(int p_id, const Vector2 &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_value));
	tile_map[p_id].occluder_offset = p_value;
}

Vector2 TileSet::tile_get_occluder_offset(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].occluder_offset;
}

void TileSet::tile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].navigation_polygon = p_value;
}

Ref<NavigationPolygon> TileSet::tile_get_navigation_polygon(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<NavigationPolygon>());
	return tile_map[p_id].navigation_polygon;
}

void TileSet::tile_set_navigation_polygon_offset(int p_id, const Vector2 &p_value) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_value));
	tile_map[p_id].navigation_polygon_offset = p_value;
}

Vector2 TileSet::tile_get_navigation_polygon_offset(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].navigation_polygon_offset;
}

// Stores the region in whole pixels. The casts cut toward zero, so a position of 10.7 becomes 10
// and -0.5 becomes 0, and tile_get_region returns the cut values rather than those given. Zero and
// negative sizes are stored too; autotile_get_bitmask_map copes with them when it counts columns
// and rows.
void TileSet::tile_set_region(int p_id, const Rect2 &p_region) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_fits_int(p_region));
	TileRegion &region = tile_map[p_id].region;
	region.x = int(p_region.position.x);
	region.y = int(p_region.position.y);
	region.width = int(p_region.size.x);
	region.height = int(p_region.size.y);
	emit_changed();
}

Rect2 TileSet::tile_get_region(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Rect2());
	const TileRegion &region = tile_map[p_id].region;
	return Rect2(region.x, region.y, region.width, region.height);
}

// ---------------------------------------------------------------------------
// Collision shapes

// Shape indices are p_index here, the name a refused index is reported by;
// scripts know them as shape_id.

// The shape entry at p_index of an existing tile, growing the list with
// default entries to reach it; null (after a report) when the list cannot
// grow that far.
TileSet::ShapeData *TileSet::_grow_shapes(int p_id, int p_index) {
	// The caller must already have checked that the tile exists and that p_index is not negative:
	// a negative index would pass the size test below and address memory before the list. With two
	// shapes and p_index 4, the list grows to five, and entries 2 and 3 stay defaults without a
	// shape.
	Vector<ShapeData> &shapes = tile_map[p_id].shapes_data;
	if (p_index >= shapes.size()) {
		FAIL_IF_V(shapes.resize(p_index + 1) != OK, nullptr);
	}
	// ptrw() first gives this list its own storage if it is shared with a copy, so the write does
	// not show in vectors returned earlier by tile_get_shapes. The pointer holds until the list is
	// next resized or replaced, so callers use it at once.
	return &shapes.ptrw()[p_index];
}

// The shape entry at p_index, or null outside the list; the getters report
// a negative index themselves.
const TileSet::ShapeData *TileSet::_find_shape(int p_id, int p_index) const {
	const Vector<ShapeData> &shapes = tile_map[p_id].shapes_data;
	// An index past the end is an ordinary answer, not an error: the getters turn the null into a
	// default value, so a script may ask for a shape that was never set.
	return p_index >= 0 && p_index < shapes.size() ? &shapes[p_index] : nullptr;
}

void TileSet::tile_set_shape(int p_id, int p_index, const Ref<Shape2D> &p_shape) {
	FAIL_IF(!tile_map.has(p_id));
	// The bound refuses negative indices and INT32_MAX itself, so the p_index + 1 that
	// _grow_shapes computes cannot overflow an int. The other shape setters keep the same bound
	// for the same reason.
	FAIL_INDEX(p_index, INT32_MAX);
	ShapeData *entry = _grow_shapes(p_id, p_index);
	if (!entry) {
		return;
	}
	entry->shape = p_shape;
	// The convex parts are worked out from the points the shape has at this moment. A null shape,
	// which empties the entry, passes through without effect.
	_decompose_convex_shape(p_shape);
	emit_changed();
}

Ref<Shape2D> TileSet::tile_get_shape(int p_id, int p_index) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<Shape2D>());
	FAIL_INDEX_V(p_index, INT32_MAX, Ref<Shape2D>());
	const ShapeData *shape = _find_shape(p_id, p_index);
	return shape ? shape->shape : Ref<Shape2D>();
}

void TileSet::tile_set_shape_transform(int p_id, int p_index, const Transform2D &p_offset) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_offset));
	FAIL_INDEX(p_index, INT32_MAX);
	ShapeData *entry = _grow_shapes(p_id, p_index);
	if (!entry) {
		return;
	}
	entry->shape_transform = p_offset;
	emit_changed();
}

Transform2D TileSet::tile_get_shape_transform(int p_id, int p_index) const {
	FAIL_IF_V(!tile_map.has(p_id), Transform2D());
	FAIL_INDEX_V(p_index, INT32_MAX, Transform2D());
	const ShapeData *shape = _find_shape(p_id, p_index);
	return shape ? shape->shape_transform : Transform2D();
}

// Changes the origin alone by reading the current transform, moving it and writing it back, so
// rotation and scale survive. An entry that does not exist yet reads as the identity, and the
// write then grows the list to hold it. The checks on tile, index and finite numbers are those of
// the two calls used.
void TileSet::tile_set_shape_offset(int p_id, int p_index, const Vector2 &p_offset) {
	Transform2D transform = tile_get_shape_transform(p_id, p_index);
	transform.set_origin(p_offset);
	tile_set_shape_transform(p_id, p_index, transform);
}

Vector2 TileSet::tile_get_shape_offset(int p_id, int p_index) const {
	return tile_get_shape_transform(p_id, p_index).get_origin();
}

void TileSet::tile_set_shape_one_way(int p_id, int p_index, bool p_one_way) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_INDEX(p_index, INT32_MAX);
	ShapeData *entry = _grow_shapes(p_id, p_index);
	if (!entry) {
		return;
	}
	entry->one_way_collision = p_one_way;
	emit_changed();
}

bool TileSet::tile_get_shape_one_way(int p_id, int p_index) const {
	FAIL_IF_V(!tile_map.has(p_id), false);
	FAIL_INDEX_V(p_index, INT32_MAX, false);
	const ShapeData *shape = _find_shape(p_id, p_index);
	return shape ? shape->one_way_collision : false;
}

void TileSet::tile_set_shape_one_way_margin(int p_id, int p_index, float p_margin) {
	FAIL_IF(!tile_map.has(p_id));
	// The margin is tested before the list may grow, so a refused value does not leave new empty
	// entries behind.
	FAIL_IF(!_is_finite(p_margin));
	FAIL_INDEX(p_index, INT32_MAX);
	ShapeData *entry = _grow_shapes(p_id, p_index);
	if (!entry) {
		return;
	}
	entry->one_way_collision_margin = p_margin;
	emit_changed();
}

float TileSet::tile_get_shape_one_way_margin(int p_id, int p_index) const {
	FAIL_IF_V(!tile_map.has(p_id), 0);
	FAIL_INDEX_V(p_index, INT32_MAX, 0);
	const ShapeData *shape = _find_shape(p_id, p_index);
	return shape ? shape->one_way_collision_margin : 0;
}

// Appends an entry, whose index is the old shape count: with two shapes already there, the new one
// is number 2. The margin is not a parameter and keeps the default of ShapeData;
// tile_set_shape_one_way_margin sets it afterwards. The coordinate says which subtile of an
// autotile or atlas the shape belongs to.
void TileSet::tile_add_shape(int p_id, const Ref<Shape2D> &p_shape, const Transform2D &p_transform, bool p_one_way, const Vector2 &p_autotile_coord) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_transform) || !_is_finite(p_autotile_coord));
	ShapeData shape;
	shape.shape = p_shape;
	shape.shape_transform = p_transform;
	shape.one_way_collision = p_one_way;
	shape.autotile_coord = p_autotile_coord;
	tile_map[p_id].shapes_data.push_back(shape);
}

int TileSet::tile_get_shape_count(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), 0);
	return tile_map[p_id].shapes_data.size();
}

void TileSet::tile_set_shapes(int p_id, const Vector<ShapeData> &p_shapes) {
	FAIL_IF(!tile_map.has(p_id));
	// The check comes before the assignment, so one entry with a NaN leaves the tile's old shapes
	// in place.
	FAIL_IF(!_is_finite(p_shapes));
	tile_map[p_id].shapes_data = p_shapes;
	// Handles the shapes one by one, null ones included, since _decompose_convex_shape returns at
	// once for anything that is not a convex polygon.
	for (int i = 0; i < p_shapes.size(); i++) {
		_decompose_convex_shape(p_shapes[i].shape);
	}
	emit_changed();
}

// Returns by value, so changing the result does not change the tile; write it back with
// tile_set_shapes.
Vector<TileSet::ShapeData> TileSet::tile_get_shapes(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Vector<ShapeData>());
	return tile_map[p_id].shapes_data;
}

// Nothing reaches this for a missing tile; it stays a no-op then rather
// than adding a record.
void TileSet::tile_clear_shapes(int p_id) {
	Map<int, TileData>::Element *E = tile_map.find(p_id);
	if (E) {
		E->get().shapes_data.clear();
	}
}

// Bare shapes take the transform and one-way flag of the tile's first shape;
// dictionaries say what they hold and fall back to the same.
void TileSet::_tile_set_shapes(int p_id, const Array &p_shapes) {
	FAIL_IF(!tile_map.has(p_id));
	// Both defaults must be read before the list is replaced at the end, because they come from
	// the tile's current shape 0. A tile without shapes gives the identity transform and false.
	const Transform2D default_transform = tile_get_shape_transform(p_id, 0);
	const bool default_one_way = tile_get_shape_one_way(p_id, 0);
	Vector<ShapeData> shapes;
	// Dictionary entries are decomposed once the whole list is accepted.
	Vector<Ref<Shape2D>> decomposed;
	for (int i = 0; i < p_shapes.size(); i++) {
		const Variant &element = p_shapes[i];
		ShapeData shape;
		if (element.get_type() == Variant::OBJECT) {
			Ref<Shape2D> resource = element;
			// A null object, or one that is no Shape2D, is passed over without an entry, so the
			// stored list can be shorter than the given one and later shapes move to lower
			// indices.
			if (resource.is_null()) {
				continue;
			}
			shape.shape = resource;
			shape.shape_transform = default_transform;
			shape.one_way_collision = default_one_way;
		} else if (element.get_type() == Variant::DICTIONARY) {
			const Dictionary d = element;
			// A dictionary is of no use without an object under "shape"; it is skipped and the
			// rest of the list is still read.
			if (!d.has("shape") || d["shape"].get_type() != Variant::OBJECT) {
				continue;
			}
			// Unlike a bare element, an object here that is not a Shape2D yields a null shape
			// while the entry is kept with its placement values.
			shape.shape = Ref<Shape2D>(d["shape"]);
			decomposed.push_back(shape.shape);
			// A full transform wins over a plain offset when both are present. An offset of (8, 4)
			// alone becomes a transform with no rotation and its origin at (8, 4). A value of the
			// wrong type counts as absent, so the next choice applies.
			if (d.has("shape_transform") && d["shape_transform"].get_type() == Variant::TRANSFORM2D) {
				shape.shape_transform = d["shape_transform"];
			} else if (d.has("shape_offset") && d["shape_offset"].get_type() == Variant::VECTOR2) {
				shape.shape_transform = Transform2D(0, (Vector2)d["shape_offset"]);
			} else {
				shape.shape_transform = default_transform;
			}
			if (d.has("one_way") && d["one_way"].get_type() == Variant::BOOL) {
				shape.one_way_collision = d["one_way"];
			} else {
				shape.one_way_collision = default_one_way;
			}
			// Integers are accepted as well as floats, since a script that writes 4 passes an int.
			// Without a usable value the margin stays at the default of ShapeData, not at that of
			// the first shape.
			if (d.has("one_way_margin") && (d["one_way_margin"].get_type() == Variant::INT || d["one_way_margin"].get_type() == Variant::REAL)) {
				shape.one_way_collision_margin = d["one_way_margin"];
			}
			if (d.has("autotile_coord") && d["autotile_coord"].get_type() == Variant::VECTOR2) {
				shape.autotile_coord = d["autotile_coord"];
			}
		} else {
			// Reached by an element that is neither object nor dictionary; just that element is
			// dropped, not the list.
			CONTINUE_IF(true);
		}
		shapes.push_back(shape);
	}
	// Nothing outside this function has changed up to here. The test must stay ahead of the
	// decomposition, which writes to shapes that other tiles may share, and ahead of the
	// assignment, so that a refused list leaves both as they were.
	FAIL_IF(!_is_finite(shapes));
	for (int i = 0; i < decomposed.size(); i++) {
		_decompose_convex_shape(decomposed[i]);
	}
	tile_map[p_id].shapes_data = shapes;
}

// A concave polygon stored as a convex shape collides as its convex parts:
// the tile map adds the parts listed in the shape's "decomposed" entry in
// its place. The entry lives on the shape, shared by every tile using it.
void TileSet::_decompose_convex_shape(const Ref<Shape2D> &p_shape) {
	// The cast gives null for other kinds of shape, such as circles and rectangles, as well as for
	// an empty reference, so callers may pass any shape.
	Ref<ConvexPolygonShape2D> convex = p_shape;
	if (convex.is_null()) {
		return;
	}
	const Vector<Vector<Vector2>> parts = Geometry::decompose_polygon_in_convex(convex->get_points());
	// More than one part means the outline was concave. An L-shaped outline, for instance, cannot
	// be covered by a single convex polygon and ends up as two or more parts.
	if (parts.size() > 1) {
		Array shapes;
		for (int i = 0; i < parts.size(); i++) {
			Ref<ConvexPolygonShape2D> part = memnew(ConvexPolygonShape2D);
			part->set_points(parts[i]);
			shapes.push_back(part);
		}
		convex->set_meta("decomposed", shapes);
	} else {
		// Replaces the parts recorded when the outline was still concave; if they stayed, a shape
		// since made convex would go on colliding as its old pieces.
		convex->set_meta("decomposed", Variant());
	}
}

Array TileSet::_tile_get_shapes(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Array());
	// Builds dictionaries with the same keys that _tile_set_shapes reads, so a saved list loads
	// back as it was. The five keys are written for each entry, and the fallback to the first
	// shape therefore does not come into play on reading. An offset is not written because the
	// transform already contains it.
	Array shapes;
	const Vector<ShapeData> &data = tile_map[p_id].shapes_data;
	for (int i = 0; i < data.size(); i++) {
		Dictionary d;
		d["shape"] = data[i].shape;
		d["shape_transform"] = data[i].shape_transform;
		d["one_way"] = data[i].one_way_collision;
		d["one_way_margin"] = data[i].one_way_collision_margin;
		d["autotile_coord"] = data[i].autotile_coord;
		shapes.push_back(d);
	}
	return shapes;
}

// ---------------------------------------------------------------------------
// Autotile data

void TileSet::autotile_set_bitmask_mode(int p_id, BitmaskMode p_mode) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].autotile_data.bitmask_mode = p_mode;
	emit_changed();
}

TileSet::BitmaskMode TileSet::autotile_get_bitmask_mode(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), BITMASK_2X2);
	return tile_map[p_id].autotile_data.bitmask_mode;
}

void TileSet::autotile_set_size(int p_id, const Size2 &p_size) {
	FAIL_IF(!tile_map.has(p_id));
	// This test is needed besides the next one, since a NaN compares false with <= 0 and would get
	// past it.
	FAIL_IF(!_is_finite(p_size));
	// A positive size together with a spacing that is never negative keeps size + spacing above
	// zero, and autotile_get_bitmask_map divides the region by that sum.
	FAIL_IF(p_size.x <= 0 || p_size.y <= 0);
	tile_map[p_id].autotile_data.size = p_size;
}

Size2 TileSet::autotile_get_size(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Size2());
	return tile_map[p_id].autotile_data.size;
}

void TileSet::autotile_set_spacing(int p_id, int p_spacing) {
	FAIL_IF(!tile_map.has(p_id));
	// A negative spacing could cancel the subtile size: 16 px subtiles with a spacing of -16 would
	// make the subtile grid divide by zero.
	FAIL_IF(p_spacing < 0);
	tile_map[p_id].autotile_data.spacing = p_spacing;
	emit_changed();
}

int TileSet::autotile_get_spacing(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), 0);
	return tile_map[p_id].autotile_data.spacing;
}

void TileSet::autotile_set_icon_coordinate(int p_id, const Vector2 &p_coord) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_coord));
	tile_map[p_id].autotile_data.icon_coord = p_coord;
	emit_changed();
}

Vector2 TileSet::autotile_get_icon_coordinate(int p_id) const {
	FAIL_IF_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].autotile_data.icon_coord;
}

void TileSet::autotile_set_bitmask(int p_id, const Vector2 &p_coord, uint16_t p_flag) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_coord));
	// An empty mask is stored as no entry, and autotile_get_bitmask reads a missing entry as 0.
	// Subtiles without bits are therefore absent when autotile_get_subtile_for_bitmask walks the
	// map.
	if (p_flag == 0) {
		tile_map[p_id].autotile_data.flags.erase(p_coord);
	} else {
		tile_map[p_id].autotile_data.flags[p_coord] = p_flag;
	}
}

uint16_t TileSet::autotile_get_bitmask(int p_id, const Vector2 &p_coord) const {
	FAIL_IF_V(!tile_map.has(p_id), 0);
	const Map<Vector2, uint16_t>::Element *E = tile_map[p_id].autotile_data.flags.find(p_coord);
	return E ? E->get() : 0;
}

void TileSet::autotile_clear_bitmask_map(int p_id) {
	FAIL_IF(!tile_map.has(p_id));
	tile_map[p_id].autotile_data.flags.clear();
}

void TileSet::autotile_set_subtile_priority(int p_id, const Vector2 &p_coord, int p_priority) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_coord));
	// Priorities start at 1 because the subtile choice adds them up as unsigned weights; a
	// negative one would turn into a huge weight there.
	FAIL_IF(p_priority <= 0);
	tile_map[p_id].autotile_data.priority_map[p_coord] = p_priority;
}

int TileSet::autotile_get_subtile_priority(int p_id, const Vector2 &p_coord) const {
	FAIL_IF_V(!tile_map.has(p_id), 1);
	const Map<Vector2, int>::Element *E = tile_map[p_id].autotile_data.priority_map.find(p_coord);
	// A subtile without an entry weighs 1, so a set whose priorities were never touched is chosen
	// from evenly.
	return E ? E->get() : 1;
}

void TileSet::autotile_set_z_index(int p_id, const Vector2 &p_coord, int p_z_index) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_coord));
	tile_map[p_id].autotile_data.z_index_map[p_coord] = p_z_index;
	emit_changed();
}

int TileSet::autotile_get_z_index(int p_id, const Vector2 &p_coord) const {
	FAIL_IF_V(!tile_map.has(p_id), 1);
	const Map<Vector2, int>::Element *E = tile_map[p_id].autotile_data.z_index_map.find(p_coord);
	return E ? E->get() : 0;
}

void TileSet::autotile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder, const Vector2 &p_coord) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_coord));
	// A null occluder removes the entry, so the map holds real objects and a coordinate without
	// one reads back as null.
	if (p_light_occluder.is_null()) {
		tile_map[p_id].autotile_data.occluder_map.erase(p_coord);
	} else {
		tile_map[p_id].autotile_data.occluder_map[p_coord] = p_light_occluder;
	}
}

Ref<OccluderPolygon2D> TileSet::autotile_get_light_occluder(int p_id, const Vector2 &p_coord) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<OccluderPolygon2D>());
	const Map<Vector2, Ref<OccluderPolygon2D>>::Element *E = tile_map[p_id].autotile_data.occluder_map.find(p_coord);
	return E ? E->get() : Ref<OccluderPolygon2D>();
}

void TileSet::autotile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon, const Vector2 &p_coord) {
	FAIL_IF(!tile_map.has(p_id));
	FAIL_IF(!_is_finite(p_coord));
	// As with the occluders, null removes the entry rather than storing an empty one.
	if (p_navigation_polygon.is_null()) {
		tile_map[p_id].autotile_data.navpoly_map.erase(p_coord);
	} else {
		tile_map[p_id].autotile_data.navpoly_map[p_coord] = p_navigation_polygon;
	}
}

Ref<NavigationPolygon> TileSet::autotile_get_navigation_polygon(int p_id, const Vector2 &p_coord) const {
	FAIL_IF_V(!tile_map.has(p_id), Ref<NavigationPolygon>());
	const Map<Vector2, Ref<NavigationPolygon>>::Element *E = tile_map[p_id].autotile_data.navpoly_map.find(p_coord);
	return E ? E->get() : Ref<NavigationPolygon>();
}

// ---------------------------------------------------------------------------
// Binding and subtile choice

bool TileSet::is_tile_bound(int p_drawn_id, int p_neighbor_id) {
	// A tile binds to itself without the script being asked, so a script can add bindings between
	// different tiles but not undo this one.
	if (p_drawn_id == p_neighbor_id) {
		return true;
	}
	ScriptInstance *script = get_script_instance();
	if (script && script->has_method("_is_tile_bound")) {
		// The ids go to the script in the order drawn, neighbour, so it may answer differently for
		// the two directions. An answer that is not a boolean counts as not bound.
		const Variant bound = script->call("_is_tile_bound", p_drawn_id, p_neighbor_id);
		return bound.get_type() == Variant::BOOL && bool(bound);
	}
	return false;
}

// A 2x2 autotile compares the corner bits of its stored masks only.
bool TileSet::_subtile_matches(const AutotileData &p_data, uint16_t p_stored, uint16_t p_bitmask) {
	// Just the stored mask is reduced, not p_bitmask. In 2x2 mode a stored TOPLEFT | TOP is
	// compared as TOPLEFT, and the caller has to pass a mask of corner bits alone, since a side
	// bit in it could never match.
	if (p_data.bitmask_mode == BITMASK_2X2) {
		p_stored &= TILE_CORNER_BITS;
	}
	return p_stored == p_bitmask;
}

Vector2 TileSet::autotile_get_subtile_for_bitmask(int p_id, uint16_t p_bitmask, const Node *p_tilemap_node, const Vector2 &p_tile_location) {
	FAIL_IF_V(!tile_map.has(p_id), Vector2());
	ScriptInstance *script = get_script_instance();
	// The script's choice comes before the stored masks, but it is asked only when a node of class
	// TileMap is given. A call without a node goes straight to the masks.
	if (p_tilemap_node && p_tilemap_node->get_class() == "TileMap" && script && script->has_method("_forward_subtile_selection")) {
		const Variant chosen = script->call("_forward_subtile_selection", p_id, p_bitmask, Variant((Object *)p_tilemap_node), p_tile_location);
		// An answer of another type, null included, means the script made no choice, and the
		// normal selection goes on.
		if (chosen.get_type() == Variant::VECTOR2) {
			return chosen;
		}
	}
	const AutotileData &data = tile_map[p_id].autotile_data;
	// One draw picks a matching subtile with probability priority / sum of
	// the priorities: the draw, modulo that sum, falls in the subtile's run
	// of the running sum, as in a list that repeats each subtile priority
	// times (which priorities near the int limit could not be made into).
	uint64_t total = 0;
	for (const Map<Vector2, uint16_t>::Element *E = data.flags.front(); E; E = E->next()) {
		if (_subtile_matches(data, E->get(), p_bitmask)) {
			// The sum is 64 bits wide because two priorities of 2,000,000,000 already exceed what
			// an int can hold.
			total += autotile_get_subtile_priority(p_id, E->key());
		}
	}
	// No stored mask matches, so the icon subtile stands in. The return also keeps the modulo
	// below from dividing by zero.
	if (total == 0) {
		return data.icon_coord;
	}
	// With matching priorities 1, 3 and 2 the sum is 6. A draw of 4 is not below 1 and becomes 3,
	// is not below 3 and becomes 0, then is below 2, so the third subtile is taken. Draws 0, 1 to
	// 3, and 4 to 5 pick the first, second and third.
	uint64_t pick = Math::rand() % total;
	for (const Map<Vector2, uint16_t>::Element *E = data.flags.front(); E; E = E->next()) {
		// Has to be the same test as in the summing pass, with the same priorities. Then pick
		// starts below the total and must fall inside some run, so the return after the loop
		// serves only as a formal end.
		if (!_subtile_matches(data, E->get(), p_bitmask)) {
			continue;
		}
		const uint64_t priority = autotile_get_subtile_priority(p_id, E->key());
		if (pick < priority) {
			return E->key();
		}
		pick -= priority;
	}
	return data.icon_coord;
}

// Returns a copy, unlike the map getters below, because the map of an atlas is built on each call
// and belongs to no tile.
Map<Vector2, uint16_t> TileSet::autotile_get_bitmask_map(int p_id) const {
	static const Map<Vector2, uint16_t> dummy;
	FAIL_IF_V(!tile_map.has(p_id), dummy);
	const TileData &tile = tile_map[p_id];
	if (tile.tile_mode != ATLAS_TILE) {
		return tile.autotile_data.flags;
	}
	// Every subtile of an atlas, a partial last column or row included.
	Map<Vector2, uint16_t> atlas;
	const Size2 size = tile.autotile_data.size;
	const float spacing = tile.autotile_data.spacing;
	// A fractional count is wanted here. A region 66 px wide with 32 px subtiles and a spacing of
	// 2 gives 66 / 34, about 1.94, and the loop runs for columns 0 and 1: the last column needs no
	// spacing after it. A width of 100 without spacing gives 3.125 and so a fourth, partial
	// column.
	const float columns = tile.region.width / (size.x + spacing);
	const float rows = tile.region.height / (size.y + spacing);
	// A region of zero or negative width has no subtiles. Written as a negation, the test is also
	// true for a NaN. A height of zero or less needs no test of its own, because the inner loop
	// then adds nothing.
	if (!(columns > 0)) {
		return atlas;
	}
	// Rounding up gives the exact number of passes of the loops below. A grid of 256 x 256 is
	// 65,536 and passes; 257 x 256 is 65,792 and returns the empty map before anything is filled.
	FAIL_IF_V(Math::ceil(columns) * Math::ceil(rows) > TILE_ATLAS_MAX_SUBTILES, atlas);
	for (int i = 0; i < columns; i++) {
		for (int j = 0; j < rows; j++) {
			// Atlas subtiles carry no binding bits, so the value is 0 and the keys are what the
			// caller uses.
			atlas[Vector2(i, j)] = 0;
		}
	}
	return atlas;
}

const Map<Vector2, int> &TileSet::autotile_get_priority_map(int p_id) const {
	// The method returns a reference, so a missing tile needs an empty map that outlives the call.
	// For an existing tile the reference leads into its record and is valid until the tile is
	// removed or the set cleared. The three getters below work the same way.
	static const Map<Vector2, int> dummy;
	FAIL_IF_V(!tile_map.has(p_id), dummy);
	return tile_map[p_id].autotile_data.priority_map;
}

const Map<Vector2, int> &TileSet::autotile_get_z_index_map(int p_id) const {
	static const Map<Vector2, int> dummy;
	FAIL_IF_V(!tile_map.has(p_id), dummy);
	return tile_map[p_id].autotile_data.z_index_map;
}

const Map<Vector2, Ref<OccluderPolygon2D>> &TileSet::autotile_get_light_oclusion_map(int p_id) const {
	static const Map<Vector2, Ref<OccluderPolygon2D>> dummy;
	FAIL_IF_V(!tile_map.has(p_id), dummy);
	return tile_map[p_id].autotile_data.occluder_map;
}

const Map<Vector2, Ref<NavigationPolygon>> &TileSet::autotile_get_navigation_map(int p_id) const {
	static const Map<Vector2, Ref<NavigationPolygon>> dummy;
	FAIL_IF_V(!tile_map.has(p_id), dummy);
	return tile_map[p_id].autotile_data.navpoly_map;
}

// ---------------------------------------------------------------------------
// Stored form: "<id>/<key>" per tile value

// The id before the first "/" (text without digits reads as tile 0) and the
// key after it; false without a "/".
static bool _tile_property_name(const StringName &p_name, int &r_id, String &r_key) {
	const String name = p_name;
	const int slash = name.find("/");
	if (slash == -1) {
		return false;
	}
	// Only the first slash splits the name: "12/autotile/spacing" gives id 12 and the key
	// "autotile/spacing". The slash position limits how far the number is read.
	r_id = String::to_int(name.c_str(), slash);
	// The length asked for is more than what remains, so the key is simply the rest of the name.
	r_key = name.substr(slash + 1, name.length());
	return true;
}

// A flat array of coordinates, each followed by its values; the walk works
// on the caller's array without taking elements off it. The map is taken or
// refused whole: a coordinate that is no number leaves the old map (p_clear
// is not called) rather than a part of the new one.
template <class T, class C, class F>
static void _read_coordinate_walk(const Variant &p_value, C p_clear, F p_store) {
	// The list [(0, 0), 5, (1, 0), 7, 9] gives 5 to (0, 0), then 7 and 9 in turn to (1, 0), where
	// the later one replaces the earlier. A value ahead of any coordinate goes to (0, 0), which is
	// where coord starts.
	const Array values = p_value;
	Vector<Vector2> coords;
	Vector<Variant> taken;
	Vector2 coord;
	for (int i = 0; i < values.size(); i++) {
		const Variant &element = values[i];
		if (element.get_type() == Variant::VECTOR2) {
			coord = element;
		} else if (T::accepts(element)) {
			coords.push_back(coord);
			taken.push_back(element);
		}
	}
	FAIL_IF(!_is_finite(coords));
	// Clearing waits until the coordinates have passed, but it happens even when nothing was
	// collected, so an empty array empties the map.
	p_clear();
	for (int i = 0; i < coords.size(); i++) {
		p_store(coords[i], taken[i]);
	}
}

// Tells the walk which elements are values when reading bitmask flags. The test is on the exact
// type, so a float is passed over and not rounded.
struct _TileIntElement {
	static bool accepts(const Variant &p_v) { return p_v.get_type() == Variant::INT; }
};

// The same for occluders and navigation polygons. A null object still counts as a value; the
// setter it reaches then removes the entry for its coordinate.
struct _TileObjectElement {
	static bool accepts(const Variant &p_v) { return p_v.get_type() == Variant::OBJECT; }
};

template <class V>
static Array _write_coordinate_walk(const Map<Vector2, V> &p_map) {
	// Writes each coordinate followed by its value, the layout _read_coordinate_walk takes in. The
	// map is ordered, so the same content gives the same array each time.
	Array values;
	for (const typename Map<Vector2, V>::Element *E = p_map.front(); E; E = E->next()) {
		values.push_back(E->key());
		values.push_back(E->get());
	}
	return values;
}

// Entries whose value passes p_keep, as (x, y, value).
static Array _write_vector3_map(const Map<Vector2, int> &p_map, bool (*p_keep)(int)) {
	Array values;
	for (const Map<Vector2, int>::Element *E = p_map.front(); E; E = E->next()) {
		if (p_keep(E->get())) {
			values.push_back(Vector3(E->key().x, E->key().y, E->get()));
		}
	}
	return values;
}

// 1 is what autotile_get_subtile_priority answers for a coordinate without an entry, so leaving
// such entries out of the saved form loses nothing.
static bool _tile_priority_stored(int p_value) {
	return p_value > 1;
}

// Likewise 0 is what autotile_get_z_index answers for a coordinate without an entry.
static bool _tile_z_index_stored(int p_value) {
	return p_value != 0;
}

// The (x, y, value) entries of a priority map (values above 1 kept) or a z
// index map (values other than 0 kept); a coordinate that is no number would
// compare equal to every key, so such a map is refused whole.
static void _read_vector3_map(const Array &p_values, bool p_priority, Map<Vector2, int> &r_map) {
	// Collects the entries first, so that the finite test covers the complete list before the old
	// map is touched.
	Vector<Vector3> entries;
	for (int i = 0; i < p_values.size(); i++) {
		entries.push_back(p_values[i]);
	}
	FAIL_IF(!_is_finite(entries));
	r_map.clear();
	for (int i = 0; i < entries.size(); i++) {
		const Vector3 &entry = entries[i];
		// In a priority map (2, 3, 5) stores 5 for subtile (2, 3), while (2, 3, 1) is dropped
		// since 1 is the default anyway. This also keeps zero and negative weights out, as the
		// setter does, because the value is written straight into the map here.
		if (p_priority ? entry.z > 1 : entry.z != 0) {
			r_map[Vector2(entry.x, entry.y)] = Math::truncate_to_int(entry.z);
		}
	}
}

// Packed arrays are accepted alongside plain ones, since they convert to an Array element by
// element. The range test relies on the pool array types standing next to each other in the
// Variant type enum.
static bool _is_array_value(const Variant &p_value) {
	return p_value.get_type() == Variant::ARRAY || (p_value.get_type() >= Variant::POOL_BYTE_ARRAY && p_value.get_type() <= Variant::POOL_COLOR_ARRAY);
}

bool TileSet::_set_autotile(int p_id, const String &p_key, const Variant &p_value) {
	// _set has created the tile by now if it was missing, so this lookup finds an existing record.
	// The reference stays good while the setters below run, because they change the same record
	// and do not remove it.
	AutotileData &data = tile_map[p_id].autotile_data;
	// A value that is no array is read as an empty one, so for the keys that hold a map it clears
	// the map.
	const Variant array_value = _is_array_value(p_value) ? p_value : Variant(Array());
	if (p_key == "bitmask_mode") {
		autotile_set_bitmask_mode(p_id, BitmaskMode(int(p_value)));
	} else if (p_key == "icon_coordinate") {
		autotile_set_icon_coordinate(p_id, p_value);
	} else if (p_key == "tile_size") {
		autotile_set_size(p_id, p_value);
	} else if (p_key == "spacing") {
		autotile_set_spacing(p_id, p_value);
	} else if (p_key == "bitmask_flags") {
		_read_coordinate_walk<_TileIntElement>(array_value, [&]() { data.flags.clear(); }, [&](const Vector2 &p_coord, const Variant &p_v) {
			// The cast keeps the low 16 bits. Going through the setter means a stored 0 leaves no
			// entry, just as it does for a script.
			autotile_set_bitmask(p_id, p_coord, uint16_t(int(p_v)));
		});
	} else if (p_key == "occluder_map") {
		_read_coordinate_walk<_TileObjectElement>(array_value, [&]() { data.occluder_map.clear(); }, [&](const Vector2 &p_coord, const Variant &p_v) {
			autotile_set_light_occluder(p_id, Ref<OccluderPolygon2D>(p_v), p_coord);
		});
	} else if (p_key == "navpoly_map") {
		_read_coordinate_walk<_TileObjectElement>(array_value, [&]() { data.navpoly_map.clear(); }, [&](const Vector2 &p_coord, const Variant &p_v) {
			autotile_set_navigation_polygon(p_id, Ref<NavigationPolygon>(p_v), p_coord);
		});
	} else if (p_key == "priority_map") {
		// The flag selects which entries are kept: true for priorities above 1, false for z
		// indices other than 0.
		_read_vector3_map(array_value, true, data.priority_map);
	} else if (p_key == "z_index_map") {
		_read_vector3_map(array_value, false, data.z_index_map);
	}
	// Unknown autotile keys are accepted and ignored.
	return true;
}

// The reading side of _set_autotile, with the same keys and layouts. An unknown key answers true
// here as well, leaving r_ret as it came.
bool TileSet::_get_autotile(const AutotileData &p_data, const String &p_key, Variant &r_ret) const {
	if (p_key == "bitmask_mode") {
		r_ret = int(p_data.bitmask_mode);
	} else if (p_key == "icon_coordinate") {
		r_ret = p_data.icon_coord;
	} else if (p_key == "tile_size") {
		r_ret = p_data.size;
	} else if (p_key == "spacing") {
		r_ret = p_data.spacing;
	} else if (p_key == "bitmask_flags") {
		// Written out by hand rather than through _write_coordinate_walk so that each mask becomes
		// a plain int, the one type _TileIntElement accepts when the list is read back.
		Array values;
		for (const Map<Vector2, uint16_t>::Element *E = p_data.flags.front(); E; E = E->next()) {
			values.push_back(E->key());
			values.push_back(int(E->get()));
		}
		r_ret = values;
	} else if (p_key == "occluder_map") {
		r_ret = _write_coordinate_walk(p_data.occluder_map);
	} else if (p_key == "navpoly_map") {
		r_ret = _write_coordinate_walk(p_data.navpoly_map);
	} else if (p_key == "priority_map") {
		r_ret = _write_vector3_map(p_data.priority_map, _tile_priority_stored);
	} else if (p_key == "z_index_map") {
		r_ret = _write_vector3_map(p_data.z_index_map, _tile_z_index_stored);
	}
	return true;
}

bool TileSet::_set(const StringName &p_name, const Variant &p_value) {
	int id = 0;
	String key;
	// A name without a slash is no tile value, and false says that this class does not handle it.
	if (!_tile_property_name(p_name, id, key)) {
		return false;
	}
	// The first value seen for an id creates its tile, so a stored set needs no separate list of
	// ids and its values may come in any order.
	if (!tile_map.has(id)) {
		create_tile(id);
	}
	if (key == "name") {
		tile_set_name(id, p_value);
	} else if (key == "texture") {
		tile_set_texture(id, p_value);
	} else if (key == "normal_map") {
		tile_set_normal_map(id, p_value);
	} else if (key == "tex_offset") {
		tile_set_texture_offset(id, p_value);
	} else if (key == "material") {
		tile_set_material(id, p_value);
	} else if (key == "modulate") {
		tile_set_modulate(id, p_value);
	} else if (key == "region") {
		tile_set_region(id, p_value);
	} else if (key == "tile_mode") {
		tile_set_tile_mode(id, TileMode(int(p_value)));
	} else if (key == "is_autotile") {
		// The older form of the tile mode.
		if (p_value) {
			tile_set_tile_mode(id, AUTO_TILE);
		}
	} else if (key == "occluder_offset") {
		tile_set_occluder_offset(id, p_value);
	} else if (key == "occluder") {
		tile_set_light_occluder(id, p_value);
	} else if (key == "navigation_offset") {
		tile_set_navigation_polygon_offset(id, p_value);
	} else if (key == "navigation") {
		tile_set_navigation_polygon(id, p_value);
	} else if (key == "shape_offset") {
		// This key and the other "shape..." keys for a single value address entry 0 of the same
		// list that "shapes" replaces as a whole.
		tile_set_shape_offset(id, 0, p_value);
	} else if (key == "shape_transform") {
		tile_set_shape_transform(id, 0, p_value);
	} else if (key == "shape") {
		tile_set_shape(id, 0, p_value);
	} else if (key == "shape_one_way") {
		tile_set_shape_one_way(id, 0, p_value);
	} else if (key == "shape_one_way_margin") {
		tile_set_shape_one_way_margin(id, 0, p_value);
	} else if (key == "shapes") {
		_tile_set_shapes(id, p_value);
	} else if (key == "z_index") {
		tile_set_z_index(id, p_value);
	} else if (key.begins_with("autotile/")) {
		// The prefix "autotile/" is 9 characters long, so "autotile/spacing" goes on as "spacing".
		return _set_autotile(id, key.substr(9, key.length()), p_value);
	} else {
		return false;
	}
	// True says that the key is known, not that the value was taken: a setter may have refused it
	// and kept the old one.
	return true;
}

bool TileSet::_get(const StringName &p_name, Variant &r_ret) const {
	int id = 0;
	String key;
	if (!_tile_property_name(p_name, id, key)) {
		return false;
	}
	// Reading does not create a tile, in contrast to _set. The test also guards the lookup after
	// it.
	FAIL_IF_V(!tile_map.has(id), false);
	const TileData &tile = tile_map[id];
	if (key == "name") {
		r_ret = tile.name;
	} else if (key == "texture") {
		r_ret = tile.texture;
	} else if (key == "normal_map") {
		r_ret = tile.normal_map;
	} else if (key == "tex_offset") {
		r_ret = tile.offset;
	} else if (key == "material") {
		r_ret = tile.material;
	} else if (key == "modulate") {
		r_ret = tile.modulate;
	} else if (key == "region") {
		r_ret = tile_get_region(id);
	} else if (key == "tile_mode") {
		r_ret = int(tile.tile_mode);
	} else if (key == "occluder_offset") {
		r_ret = tile.occluder_offset;
	} else if (key == "occluder") {
		r_ret = tile.occluder;
	} else if (key == "navigation_offset") {
		r_ret = tile.navigation_polygon_offset;
	} else if (key == "navigation") {
		r_ret = tile.navigation_polygon;
	} else if (key == "shape_offset") {
		// The single-shape keys show entry 0 and fall back to defaults when the tile has no
		// shapes.
		r_ret = tile_get_shape_offset(id, 0);
	} else if (key == "shape_transform") {
		r_ret = tile_get_shape_transform(id, 0);
	} else if (key == "shape") {
		r_ret = tile_get_shape(id, 0);
	} else if (key == "shape_one_way") {
		r_ret = tile_get_shape_one_way(id, 0);
	} else if (key == "shape_one_way_margin") {
		r_ret = tile_get_shape_one_way_margin(id, 0);
	} else if (key == "shapes") {
		r_ret = _tile_get_shapes(id);
	} else if (key == "z_index") {
		r_ret = tile.z_index;
	} else if (key.begins_with("autotile/")) {
		// The record is passed along, so _get_autotile needs no lookup of its own.
		return _get_autotile(tile.autotile_data, key.substr(9, key.length()), r_ret);
	} else {
		return false;
	}
	return true;
}

void TileSet::_get_property_list(List<PropertyInfo> *p_list) const {
	// Gives the hint text "-4096,4096,1", the last number being the step. It is built once because
	// it is the same for each tile.
	const String z_range = itos(TILE_Z_INDEX_MIN) + "," + itos(TILE_Z_INDEX_MAX) + ",1";
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		const String pre = itos(E->key()) + "/";
		const TileMode mode = E->get().tile_mode;
		// Masks and priorities matter just to autotiles, while the subtile grid, its icon and its
		// per-subtile maps also serve atlases. Keys not listed for a mode are not saved with it,
		// although the data stays in the record and shows again if the mode is changed back.
		const bool autotile = mode == AUTO_TILE;
		const bool grid = mode == AUTO_TILE || mode == ATLAS_TILE;
		p_list->push_back(PropertyInfo(Variant::STRING, pre + "name"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "tex_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial"));
		p_list->push_back(PropertyInfo(Variant::COLOR, pre + "modulate"));
		p_list->push_back(PropertyInfo(Variant::RECT2, pre + "region"));
		// Enum labels stand for values by their position, so their order must follow that of
		// TileMode. The same goes for the bitmask modes below.
		p_list->push_back(PropertyInfo(Variant::INT, pre + "tile_mode", PROPERTY_HINT_ENUM, "SINGLE_TILE,AUTO_TILE,ATLAS_TILE"));
		if (autotile) {
			p_list->push_back(PropertyInfo(Variant::INT, pre + "autotile/bitmask_mode", PROPERTY_HINT_ENUM, "2X2,3X3 (minimal),3X3", TILE_AUTOTILE_USAGE));
			p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "autotile/bitmask_flags", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
		}
		if (grid) {
			p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "autotile/icon_coordinate", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
			p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "autotile/tile_size", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
			p_list->push_back(PropertyInfo(Variant::INT, pre + "autotile/spacing", PROPERTY_HINT_RANGE, "0,256,1", TILE_AUTOTILE_USAGE));
			p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "autotile/occluder_map", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
			p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "autotile/navpoly_map", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
		}
		if (autotile) {
			p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "autotile/priority_map", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
		}
		if (grid) {
			p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "autotile/z_index_map", PROPERTY_HINT_NONE, "", TILE_AUTOTILE_USAGE));
		}
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "occluder_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "occluder", PROPERTY_HINT_RESOURCE_TYPE, "OccluderPolygon2D"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "navigation_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "navigation", PROPERTY_HINT_RESOURCE_TYPE, "NavigationPolygon"));
		// The five single-shape keys are for the editor only. They view entry 0, which "shapes"
		// already saves, so storing them too would write the first shape twice.
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "shape_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM2D, pre + "shape_transform", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::BOOL, pre + "shape_one_way", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::REAL, pre + "shape_one_way_margin", PROPERTY_HINT_RANGE, "0,128,0.01", PROPERTY_USAGE_EDITOR));
		// The counterpart of the keys above: saved but not shown, and holding the complete list of
		// shapes.
		p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "shapes", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::INT, pre + "z_index", PROPERTY_HINT_RANGE, z_range));
	}
}

// ---------------------------------------------------------------------------
// Script surface

void TileSet::_bind_methods() {
	ClassDB::bind_method("create_tile", &TileSet::create_tile);
	ClassDB::bind_method("remove_tile", &TileSet::remove_tile);
	ClassDB::bind_method("clear", &TileSet::clear);
	ClassDB::bind_method("get_last_unused_tile_id", &TileSet::get_last_unused_tile_id);
	ClassDB::bind_method("find_tile_by_name", &TileSet::find_tile_by_name);
	// Scripts get the variant that returns an Array, since get_tile_list fills a List passed by
	// pointer.
	ClassDB::bind_method("get_tiles_ids", &TileSet::_get_tiles_ids);

	ClassDB::bind_method("tile_set_name", &TileSet::tile_set_name);
	ClassDB::bind_method("tile_get_name", &TileSet::tile_get_name);
	ClassDB::bind_method("tile_set_texture", &TileSet::tile_set_texture);
	ClassDB::bind_method("tile_get_texture", &TileSet::tile_get_texture);
	ClassDB::bind_method("tile_set_normal_map", &TileSet::tile_set_normal_map);
	ClassDB::bind_method("tile_get_normal_map", &TileSet::tile_get_normal_map);
	ClassDB::bind_method("tile_set_material", &TileSet::tile_set_material);
	ClassDB::bind_method("tile_get_material", &TileSet::tile_get_material);
	ClassDB::bind_method("tile_set_modulate", &TileSet::tile_set_modulate);
	ClassDB::bind_method("tile_get_modulate", &TileSet::tile_get_modulate);
	ClassDB::bind_method("tile_set_texture_offset", &TileSet::tile_set_texture_offset);
	ClassDB::bind_method("tile_get_texture_offset", &TileSet::tile_get_texture_offset);
	ClassDB::bind_method("tile_set_region", &TileSet::tile_set_region);
	ClassDB::bind_method("tile_get_region", &TileSet::tile_get_region);
	ClassDB::bind_method("tile_set_tile_mode", &TileSet::tile_set_tile_mode);
	ClassDB::bind_method("tile_get_tile_mode", &TileSet::tile_get_tile_mode);
	ClassDB::bind_method("tile_set_navigation_polygon", &TileSet::tile_set_navigation_polygon);
	ClassDB::bind_method("tile_get_navigation_polygon", &TileSet::tile_get_navigation_polygon);
	ClassDB::bind_method("tile_set_navigation_polygon_offset", &TileSet::tile_set_navigation_polygon_offset);
	ClassDB::bind_method("tile_get_navigation_polygon_offset", &TileSet::tile_get_navigation_polygon_offset);
	ClassDB::bind_method("tile_set_light_occluder", &TileSet::tile_set_light_occluder);
	ClassDB::bind_method("tile_get_light_occluder", &TileSet::tile_get_light_occluder);
	ClassDB::bind_method("tile_set_occluder_offset", &TileSet::tile_set_occluder_offset);
	ClassDB::bind_method("tile_get_occluder_offset", &TileSet::tile_get_occluder_offset);
	ClassDB::bind_method("tile_set_z_index", &TileSet::tile_set_z_index);
	ClassDB::bind_method("tile_get_z_index", &TileSet::tile_get_z_index);

	ClassDB::bind_method("tile_set_shape", &TileSet::tile_set_shape);
	ClassDB::bind_method("tile_get_shape", &TileSet::tile_get_shape);
	ClassDB::bind_method("tile_set_shape_offset", &TileSet::tile_set_shape_offset);
	ClassDB::bind_method("tile_get_shape_offset", &TileSet::tile_get_shape_offset);
	ClassDB::bind_method("tile_set_shape_transform", &TileSet::tile_set_shape_transform);
	ClassDB::bind_method("tile_get_shape_transform", &TileSet::tile_get_shape_transform);
	ClassDB::bind_method("tile_set_shape_one_way", &TileSet::tile_set_shape_one_way);
	ClassDB::bind_method("tile_get_shape_one_way", &TileSet::tile_get_shape_one_way);
	ClassDB::bind_method("tile_set_shape_one_way_margin", &TileSet::tile_set_shape_one_way_margin);
	ClassDB::bind_method("tile_get_shape_one_way_margin", &TileSet::tile_get_shape_one_way_margin);
	// The two values are the defaults of the last parameters, one-way and subtile coordinate, so
	// scripts may call this with just id, shape and transform.
	ClassDB::bind_method("tile_add_shape", &TileSet::tile_add_shape, false, Vector2());
	ClassDB::bind_method("tile_get_shape_count", &TileSet::tile_get_shape_count);
	// Under these public names scripts reach the versions that work on arrays of dictionaries; the
	// C++ methods of the same name take and return a Vector of ShapeData.
	ClassDB::bind_method("tile_set_shapes", &TileSet::_tile_set_shapes);
	ClassDB::bind_method("tile_get_shapes", &TileSet::_tile_get_shapes);

	ClassDB::bind_method("autotile_clear_bitmask_map", &TileSet::autotile_clear_bitmask_map);
	ClassDB::bind_method("autotile_set_icon_coordinate", &TileSet::autotile_set_icon_coordinate);
	ClassDB::bind_method("autotile_get_icon_coordinate", &TileSet::autotile_get_icon_coordinate);
	ClassDB::bind_method("autotile_set_subtile_priority", &TileSet::autotile_set_subtile_priority);
	ClassDB::bind_method("autotile_get_subtile_priority", &TileSet::autotile_get_subtile_priority);
	ClassDB::bind_method("autotile_set_z_index", &TileSet::autotile_set_z_index);
	ClassDB::bind_method("autotile_get_z_index", &TileSet::autotile_get_z_index);
	ClassDB::bind_method("autotile_set_light_occluder", &TileSet::autotile_set_light_occluder);
	ClassDB::bind_method("autotile_get_light_occluder", &TileSet::autotile_get_light_occluder);
	ClassDB::bind_method("autotile_set_navigation_polygon", &TileSet::autotile_set_navigation_polygon);
	ClassDB::bind_method("autotile_get_navigation_polygon", &TileSet::autotile_get_navigation_polygon);
	ClassDB::bind_method("autotile_set_bitmask", &TileSet::autotile_set_bitmask);
	ClassDB::bind_method("autotile_get_bitmask", &TileSet::autotile_get_bitmask);
	ClassDB::bind_method("autotile_set_bitmask_mode", &TileSet::autotile_set_bitmask_mode);
	ClassDB::bind_method("autotile_get_bitmask_mode", &TileSet::autotile_get_bitmask_mode);
	ClassDB::bind_method("autotile_set_spacing", &TileSet::autotile_set_spacing);
	ClassDB::bind_method("autotile_get_spacing", &TileSet::autotile_get_spacing);
	ClassDB::bind_method("autotile_set_size", &TileSet::autotile_set_size);
	ClassDB::bind_method("autotile_get_size", &TileSet::autotile_get_size);

	BIND_CONSTANT(SINGLE_TILE);
	BIND_CONSTANT(AUTO_TILE);
	BIND_CONSTANT(ATLAS_TILE);
	BIND_CONSTANT(BITMASK_2X2);
	BIND_CONSTANT(BITMASK_3X3_MINIMAL);
	BIND_CONSTANT(BITMASK_3X3);
	// The BIND_ values are single bits that scripts combine with "or" to form the masks given to
	// autotile_set_bitmask.
	BIND_CONSTANT(BIND_TOPLEFT);
	BIND_CONSTANT(BIND_TOP);
	BIND_CONSTANT(BIND_TOPRIGHT);
	BIND_CONSTANT(BIND_LEFT);
	BIND_CONSTANT(BIND_RIGHT);
	BIND_CONSTANT(BIND_BOTTOMLEFT);
	BIND_CONSTANT(BIND_BOTTOM);
	BIND_CONSTANT(BIND_BOTTOMRIGHT);
}
