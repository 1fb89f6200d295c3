/*
 * Keeps a sparse grid of cells in tile_map and groups them into quadrants, each owning the canvas
 * items, physics body, navigation polygons and light occluders made for its cells. The cells are
 * the lasting data; quadrants are derived and can be thrown away and rebuilt at any time with
 * _clear_quadrants and _recreate_quadrants. A cell edit only queues its quadrant, and
 * update_dirty_quadrants later rebuilds the queued ones in one pass, provided the map is in the
 * tree and has a tile set. Most settings rebuild everything, while physics and light masks are
 * pushed to the existing server objects. Autotile updates choose a cell's subtile from its
 * neighbours and then queue its quadrant in the same way.
 */
#include "scene/2d/tile_map.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "core/sort_array.h"
#include "scene/2d/navigation_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

// The largest cell side taken: a cell at the far edge of the 16-bit grid
// then still lies within about 2^35 px, where a float keeps whole pixels
// apart well enough to place a quad; the editor offers up to 8192.
static const int TILE_MAP_CELL_SIZE_MAX = 1 << 20;

// Stored tile ids are 24-bit values sign-extended into the 29 bits below
// the flags: bits 23 to 28 agree in every id the saver writes.
static const uint32_t TILE_MAP_ID_MASK = (1u << 29) - 1;
static const uint32_t TILE_MAP_ID_SIGN_BITS = 0x3Fu << 23;

static bool tile_map_finite(real_t p_value) {
	return is_finite(p_value);
}

// The tile id as the cell's 24-bit field keeps it.
static int32_t tile_map_id24(int p_tile) {
	// Shifting up and back down copies bit 23 into the top byte: 5 stays 5, while 0x00FFFFFE
	// becomes 0xFFFFFE00 and then -2.
	return int32_t(uint32_t(p_tile) << 8) >> 8;
}

// Coordinates from callers are tested before a PosKey is built from them; the saved form has just
// 16 bits for each.
static bool tile_map_coord_ok(int p_v) {
	return p_v >= TileMap::CELL_COORD_MIN && p_v <= TileMap::CELL_COORD_MAX;
}

// ---------------------------------------------------------------------------
// Quadrant record

TileMap::Quadrant::Quadrant() :
		dirty_list(this) {
}

// The list node is built anew instead of copied: it has to point at its own quadrant, and the copy
// starts outside the dirty list. _create_quadrant depends on this when it stores its local
// quadrant in the map.
TileMap::Quadrant::Quadrant(const Quadrant &p_q) :
		dirty_list(this) {
	*this = p_q;
}

// Copies handles, not the server objects behind them: afterwards both quadrants name the same body
// and canvas items, and only one of them may free these. dirty_list is left out, so assignment
// does not change whether the target is queued.
void TileMap::Quadrant::operator=(const Quadrant &p_q) {
	pos = p_q.pos;
	canvas_items.clear();
	for (const List<RID>::Element *E = p_q.canvas_items.front(); E; E = E->next()) {
		canvas_items.push_back(E->get());
	}
	body = p_q.body;
	cells = p_q.cells;
	navpoly_ids.clear();
	for (const Map<PosKey, NavPoly>::Element *E = p_q.navpoly_ids.front(); E; E = E->next()) {
		navpoly_ids.insert(E->key(), E->get());
	}
	occluder_instances.clear();
	for (const Map<PosKey, Occluder>::Element *E = p_q.occluder_instances.front(); E; E = E->next()) {
		occluder_instances.insert(E->key(), E->get());
	}
}

// ---------------------------------------------------------------------------
// Coordinates

TileMap::PosKey TileMap::_quadrant_key(int p_x, int p_y) const {
	const int qs = _effective_quadrant_size();
	return PosKey(p_x / qs, p_y / qs);
}

// Maps cell coordinates to map space, with the columns as the steps to the next cell in x and in
// y. For an isometric 64x32 cell they are (32, 16) and (-32, 16), so cell (1, 1) lands at (0, 32).
Transform2D TileMap::get_cell_transform() const {
	switch (mode) {
		case MODE_SQUARE: {
			Transform2D m;
			m[0] *= cell_size_x;
			m[1] *= cell_size_y;
			return m;
		}
		case MODE_ISOMETRIC: {
			Transform2D m;
			m[0] = Vector2(cell_size_x * 0.5, cell_size_y * 0.5);
			m[1] = Vector2(cell_size_x * -0.5, cell_size_y * 0.5);
			return m;
		}
		case MODE_CUSTOM:
			return custom_transform;
	}
	return Transform2D();
}

// The distance from a cell's origin to the upper left corner of its bounds. An isometric cell's
// origin is its top corner, so the bounds start half a width to the left. For a custom transform
// the minimum starts at zero and only negative parts count: axes (10, -4) and (-6, 8) give (-6,
// -4).
Vector2 TileMap::get_cell_draw_offset() const {
	switch (mode) {
		case MODE_SQUARE:
			return Vector2();
		case MODE_ISOMETRIC:
			return Vector2(-cell_size_x * 0.5, 0);
		case MODE_CUSTOM: {
			Vector2 min;
			min.x = MIN(custom_transform[0].x, min.x);
			min.y = MIN(custom_transform[0].y, min.y);
			min.x = MIN(custom_transform[1].x, min.x);
			min.y = MIN(custom_transform[1].y, min.y);
			return min;
		}
	}
	return Vector2();
}

// Half offsets shift every second row or column by half a step along the cell's own axis. With
// square 64x64 cells and HALF_OFFSET_X, cell (2, 3) lies at (128 + 32, 192) = (160, 192). The test
// on the lowest bit holds for negative odd numbers as well.
Vector2 TileMap::_map_to_world(int p_x, int p_y, bool p_ignore_ofs) const {
	const Transform2D cell = get_cell_transform();
	Vector2 ret = cell.xform(Vector2(p_x, p_y));
	if (!p_ignore_ofs) {
		switch (half_offset) {
			case HALF_OFFSET_X:
				if (p_y & 1) {
					ret += cell[0] * 0.5;
				}
				break;
			case HALF_OFFSET_Y:
				if (p_x & 1) {
					ret += cell[1] * 0.5;
				}
				break;
			default: {
			}
		}
	}
	return ret;
}

Vector2 TileMap::map_to_world(const Vector2 &p_pos, bool p_ignore_ofs) const {
	return _map_to_world(Math::truncate_to_int(p_pos.x), Math::truncate_to_int(p_pos.y), p_ignore_ofs);
}

Vector2 TileMap::world_to_map(const Vector2 &p_pos) const {
	// Undoes _map_to_world: first the cell transform, then the half offset. Continuing its
	// example, the point (170, 202) becomes about (2.66, 3.16); row 3 is odd, so x drops to 2.16
	// and the floor gives cell (2, 3). The inverse needs a transform with a nonzero determinant,
	// which set_cell_size and set_custom_transform ensure.
	Vector2 ret = get_cell_transform().affine_inverse().xform(p_pos);
	switch (half_offset) {
		case HALF_OFFSET_X: {
			const int y = Math::truncate_to_int(ret.y);
			// Truncation goes towards zero, so at or below zero the number one lower is tested:
			// -0.5 truncates to 0, and 0 - 1 = -1 is odd, matching the row the point lies in.
			if (ret.y > 0 ? (y & 1) : ((y - 1) & 1)) {
				ret.x -= 0.5;
			}
		} break;
		case HALF_OFFSET_Y: {
			const int x = Math::truncate_to_int(ret.x);
			if (ret.x > 0 ? (x & 1) : ((x - 1) & 1)) {
				ret.y -= 0.5;
			}
		} break;
		default: {
		}
	}
	// Pulls positions that round-off put a hair before a border into the
	// cell the border starts.
	ret += Vector2(0.00005, 0.00005);
	return ret.floor();
}

// ---------------------------------------------------------------------------
// Cells

void TileMap::set_cell(int p_x, int p_y, int p_tile, bool p_flip_x, bool p_flip_y, bool p_transpose, Vector2 p_autotile_coord) {
	FAIL_IF(!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y));
	// A cell keeps 24 bits of its id; one that keeps INVALID_CELL would be
	// used yet read as empty.
	FAIL_IF(p_tile != INVALID_CELL && tile_map_id24(p_tile) == INVALID_CELL);

	const PosKey pk(p_x, p_y);
	Map<PosKey, Cell>::Element *E = tile_map.find(pk);
	// Erasing a cell that is not there changes nothing and must not bring a quadrant into being.
	if (!E && p_tile == INVALID_CELL) {
		return;
	}

	const PosKey qk = _quadrant_key(p_x, p_y);
	if (p_tile == INVALID_CELL) {
		tile_map.erase(E);
		Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
		FAIL_IF(!Q);
		Quadrant &q = Q->get();
		q.cells.erase(pk);
		// A quadrant lives only as long as it holds cells; erasing the last one frees its body and
		// canvas items at once instead of queuing an empty rebuild.
		if (q.cells.size() == 0) {
			_erase_quadrant(Q);
		} else {
			_make_quadrant_dirty(Q);
		}
		used_size_cache_dirty = true;
		return;
	}

	Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
	if (!E) {
		E = tile_map.insert(pk, Cell());
		// The first cell of a quadrant creates it. The cell has to be listed in the quadrant too,
		// since the rebuild walks q.cells and not the whole map.
		if (!Q) {
			Q = _create_quadrant(qk);
		}
		Q->get().cells.insert(pk);
	} else {
		// A used cell is expected to have its quadrant. After _clear_quadrants that is no longer
		// so, and _recreate_quadrants must run before used cells are edited again.
		FAIL_IF(!Q);
		const Cell &c = E->get();
		// Compares with the values as the cell would keep them, the id cut to 24 bits and the
		// coordinates to 16, so writing the same cell twice is seen as no change and costs no
		// quadrant rebuild.
		if (c.id == tile_map_id24(p_tile) && c.flip_h == p_flip_x && c.flip_v == p_flip_y && c.transpose == p_transpose && c.autotile_coord_x == (int16_t)Math::truncate_to_int(p_autotile_coord.x) && c.autotile_coord_y == (int16_t)Math::truncate_to_int(p_autotile_coord.y)) {
			return;
		}
	}

	Cell &c = E->get();
	c.id = p_tile;
	c.flip_h = p_flip_x;
	c.flip_v = p_flip_y;
	c.transpose = p_transpose;
	c.autotile_coord_x = (int16_t)Math::truncate_to_int(p_autotile_coord.x);
	c.autotile_coord_y = (int16_t)Math::truncate_to_int(p_autotile_coord.y);

	_make_quadrant_dirty(Q);
	used_size_cache_dirty = true;
}

void TileMap::set_cellv(const Vector2 &p_pos, int p_tile, bool p_flip_x, bool p_flip_y, bool p_transpose) {
	set_cell(Math::truncate_to_int(p_pos.x), Math::truncate_to_int(p_pos.y), p_tile, p_flip_x, p_flip_y, p_transpose);
}

void TileMap::_set_celld(const Vector2 &p_pos, const Dictionary &p_data) {
	// Reading through the non-const dictionary adds missing keys to the
	// caller's dictionary, as scripts that pass one rely on.
	Dictionary data = p_data;
	// The vertical flip is read from the key "flip_y" and the subtile from "auto_coord"; a script
	// has to use these exact names.
	set_cell(Math::truncate_to_int(p_pos.x), Math::truncate_to_int(p_pos.y), data["id"], data["flip_h"], data["flip_y"], data["transpose"], data["auto_coord"]);
}

int TileMap::get_cell(int p_x, int p_y) const {
	// Positions outside the grid read as empty, so update_cell_bitmask can ask for the neighbours
	// of a border cell without checks of its own.
	if (!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return INVALID_CELL;
	}
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	if (!E) {
		return INVALID_CELL;
	}
	return E->get().id;
}

int TileMap::get_cellv(const Vector2 &p_pos) const {
	return get_cell(Math::truncate_to_int(p_pos.x), Math::truncate_to_int(p_pos.y));
}

bool TileMap::is_cell_x_flipped(int p_x, int p_y) const {
	if (!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return false;
	}
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	return E && E->get().flip_h;
}

bool TileMap::is_cell_y_flipped(int p_x, int p_y) const {
	if (!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return false;
	}
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	return E && E->get().flip_v;
}

bool TileMap::is_cell_transposed(int p_x, int p_y) const {
	if (!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return false;
	}
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	return E && E->get().transpose;
}

// Changes the subtile alone and does nothing for an empty cell. The used rectangle stays valid
// because no cell is added or removed.
void TileMap::set_cell_autotile_coord(int p_x, int p_y, const Vector2 &p_coord) {
	if (!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return;
	}
	const PosKey pk(p_x, p_y);
	Map<PosKey, Cell>::Element *E = tile_map.find(pk);
	if (!E) {
		return;
	}
	Cell &c = E->get();
	c.autotile_coord_x = (int16_t)Math::truncate_to_int(p_coord.x);
	c.autotile_coord_y = (int16_t)Math::truncate_to_int(p_coord.y);

	Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(_quadrant_key(p_x, p_y));
	if (Q) {
		_make_quadrant_dirty(Q);
	}
}

Vector2 TileMap::get_cell_autotile_coord(int p_x, int p_y) const {
	if (!tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return Vector2();
	}
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	if (!E) {
		return Vector2();
	}
	return Vector2(E->get().autotile_coord_x, E->get().autotile_coord_y);
}

void TileMap::clear() {
	// Releases the derived server objects along with the cells; the tile set and the settings
	// stay.
	_clear_quadrants();
	tile_map.clear();
	used_size_cache_dirty = true;
}

void TileMap::fix_invalid_tiles() {
	if (tile_set.is_null()) {
		return;
	}
	Map<PosKey, Cell>::Element *E = tile_map.front();
	while (E) {
		// The successor is taken first because set_cell may erase E, and its links cannot be
		// followed after that.
		Map<PosKey, Cell>::Element *next = E->next();
		if (!tile_set->has_tile(E->get().id)) {
			set_cell(E->key().x, E->key().y, INVALID_CELL);
		}
		E = next;
	}
}

Array TileMap::get_used_cells() const {
	Array a;
	// The array is sized once and then filled by index; if that fails, the caller gets an empty
	// array.
	FAIL_IF_V(a.resize(tile_map.size()) != OK, Array());
	int i = 0;
	for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		a[i++] = E->key().to_vector2();
	}
	return a;
}

Array TileMap::get_used_cells_by_id(int p_id) const {
	Array a;
	for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		if (E->get().id == p_id) {
			a.push_back(E->key().to_vector2());
		}
	}
	return a;
}

// The rectangle is in cells, not pixels, and is recomputed only after an edit. The keys span the
// distance between the first and last cell, so one is added to count both: cells 2 to 5 span 3 and
// give a width of 4.
Rect2 TileMap::get_used_rect() {
	if (used_size_cache_dirty) {
		if (tile_map.size() > 0) {
			used_size_cache = Rect2(tile_map.front()->key().x, tile_map.front()->key().y, 0, 0);
			for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
				used_size_cache.expand_to(Vector2(E->key().x, E->key().y));
			}
			used_size_cache.size += Vector2(1, 1);
		} else {
			used_size_cache = Rect2();
		}
		used_size_cache_dirty = false;
	}
	return used_size_cache;
}

// ---------------------------------------------------------------------------
// Stored tile data

PoolVector<int> TileMap::_get_tile_data() const {
	PoolVector<int> data;
	// Each cell takes three ints, 12 bytes: x and y in 16 bits each, then the id with the flip
	// flags, then the two subtile coordinates. _set_tile_data reads the same offsets, so the
	// layout must change in both places.
	FAIL_IF_V(data.resize(tile_map.size() * 3) != OK, PoolVector<int>());
	{
	PoolVector<int>::Write w = data.write();
	int idx = 0;
	for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		uint8_t *ptr = (uint8_t *)&w[idx];
		encode_uint16(E->key().x, &ptr[0]);
		encode_uint16(E->key().y, &ptr[2]);
		// The flags sit above the id in bits 29 to 31. For example, tile 5 flipped horizontally is
		// stored as 0x20000005.
		uint32_t val = E->get().id;
		if (E->get().flip_h) {
			val |= (1u << 29);
		}
		if (E->get().flip_v) {
			val |= (1u << 30);
		}
		if (E->get().transpose) {
			val |= (1u << 31);
		}
		encode_uint32(val, &ptr[4]);
		encode_uint16(E->get().autotile_coord_x, &ptr[8]);
		encode_uint16(E->get().autotile_coord_y, &ptr[10]);
		idx += 3;
	}
	}
	// The data is always written in the three-int layout.
	const_cast<TileMap *>(this)->format = 1;
	return data;
}

void TileMap::_set_tile_data(const PoolVector<int> &p_data) {
	const int c = p_data.size();
	PoolVector<int>::Read r = p_data.read();
	// The record length comes from format, so format has to be set before the data: two ints per
	// cell in the older layout, three for format 1.
	const int stride = format == 1 ? 3 : 2;

	clear();

	if (c % stride) {
		// A trailing piece is reported and skipped: 7 ints at three per record give 2 cells and 1
		// int left over. The loop condition below keeps reads inside whole records.
		REPORT_ERROR("Tile data ends in a partial cell record (" + itos(c % stride) + " of " + itos(stride) + " ints); it is left out.");
	}
	int bad_ids = 0;
	for (int i = 0; i + stride <= c; i += stride) {
		const uint8_t *ptr = (const uint8_t *)&r[i];
		// The 16 bits are read unsigned, and storing them in an int16_t brings negative
		// coordinates back: 0xFFFF becomes -1.
		const int16_t x = decode_uint16(&ptr[0]);
		const int16_t y = decode_uint16(&ptr[2]);
		const uint32_t v = decode_uint32(&ptr[4]);
		const uint32_t id_bits = v & TILE_MAP_ID_MASK;
		const uint32_t sign_bits = id_bits & TILE_MAP_ID_SIGN_BITS;
		if (sign_bits != 0 && sign_bits != TILE_MAP_ID_SIGN_BITS) {
			bad_ids++;
			continue;
		}
		const bool flip_h = v & (1u << 29);
		const bool flip_v = v & (1u << 30);
		const bool transpose = v & (1u << 31);
		// Two-int records carry no subtile, so those cells get (0, 0).
		int16_t coord_x = 0;
		int16_t coord_y = 0;
		if (stride == 3) {
			coord_x = decode_uint16(&ptr[8]);
			coord_y = decode_uint16(&ptr[10]);
		}
		// The flags are already masked off, and the cell's 24-bit field restores the sign: id bits
		// 0x1FFFFFFE become -2. Going through set_cell also creates and queues the quadrants.
		set_cell(x, y, int(id_bits), flip_h, flip_v, transpose, Vector2(coord_x, coord_y));
	}
	if (bad_ids) {
		REPORT_ERROR("Tile data names " + itos(bad_ids) + " tile id(s) outside the 24-bit range; those cells are left out.");
	}
	// The cells are now held in a form that is saved with three ints, so later data is read that
	// way unless format is set again.
	format = 1;
}

// A known name with a value of the wrong type is answered with false, just like an unknown name,
// and changes nothing.
bool TileMap::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "format") {
		if (p_value.get_type() == Variant::INT) {
			format = p_value;
			return true;
		}
	} else if (p_name == "tile_data") {
		if (p_value.is_array()) {
			_set_tile_data(p_value);
			return true;
		}
	}
	return false;
}

bool TileMap::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "format") {
		// "tile_data" always comes out in the three-int layout, so a map
		// with cells answers 1 whether or not its data has been produced
		// yet. An empty map answers its own format: a fresh map's 0 is the
		// class default that savers compare with, so a map with cells always
		// stores its format beside its data.
		r_ret = tile_map.empty() ? format : 1;
		return true;
	} else if (p_name == "tile_data") {
		r_ret = _get_tile_data();
		return true;
	}
	return false;
}

void TileMap::_get_property_list(List<PropertyInfo> *p_list) const {
	const uint32_t usage = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK | PROPERTY_USAGE_INTERNAL;
	// format is listed ahead of tile_data because _set_tile_data uses it to choose the record
	// length; data restored first would be cut up with the wrong stride.
	p_list->push_back(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_NONE, "", usage));
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "tile_data", PROPERTY_HINT_NONE, "", usage));
}

// ---------------------------------------------------------------------------
// Settings

void TileMap::set_tileset(const Ref<TileSet> &p_tileset) {
	// The old set must be unhooked while tile_set still refers to it, or its changes would go on
	// rebuilding this map.
	if (tile_set.is_valid()) {
		tile_set->disconnect("changed", this, "_recreate_quadrants");
		tile_set->remove_change_receptor(this);
	}

	_clear_quadrants();
	tile_set = p_tileset;

	if (tile_set.is_valid()) {
		tile_set->connect("changed", this, "_recreate_quadrants");
		tile_set->add_change_receptor(this);
	} else {
		// Taking the tile set away also drops the cells, not just their quadrants; setting a new
		// one later starts from an empty map.
		clear();
	}

	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::_changed_callback(Object *p_changed, const char *p_prop) {
	if (tile_set.is_valid() && tile_set.ptr() == p_changed) {
		emit_signal("settings_changed");
	}
}

void TileMap::set_cell_size(Size2 p_size) {
	FAIL_IF(!tile_map_finite(p_size.x) || !tile_map_finite(p_size.y));
	// A side of at least one keeps the cell transform invertible for world_to_map. Fractions are
	// dropped when the size is stored, so 16.9 becomes 16.
	FAIL_IF(p_size.x < 1 || p_size.y < 1);
	FAIL_IF(p_size.x > TILE_MAP_CELL_SIZE_MAX || p_size.y > TILE_MAP_CELL_SIZE_MAX);

	_clear_quadrants();
	cell_size_x = int(p_size.x);
	cell_size_y = int(p_size.y);
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_quadrant_size(int p_size) {
	FAIL_IF(p_size < 1);

	// The size decides which quadrant a cell belongs to, so existing keys mean nothing under a new
	// size and all cells are grouped again.
	_clear_quadrants();
	quadrant_size = p_size;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_mode(Mode p_mode) {
	// The mode enters every cell position. Quadrants are discarded and built again from tile_map,
	// which itself is not touched; the setters below that follow this pattern work the same way.
	_clear_quadrants();
	mode = p_mode;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_half_offset(HalfOffset p_half_offset) {
	_clear_quadrants();
	half_offset = p_half_offset;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_tile_origin(TileOrigin p_tile_origin) {
	_clear_quadrants();
	tile_origin = p_tile_origin;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_custom_transform(const Transform2D &p_xform) {
	// Each axis component takes part in the determinant, so a NaN or infinite one makes it
	// non-finite, and one test covers all four. The origin does not enter it and is tested
	// separately. Zero is refused because world_to_map needs the inverse.
	const real_t det = p_xform.basis_determinant();
	FAIL_IF(!tile_map_finite(det) || !tile_map_finite(p_xform[2].x) || !tile_map_finite(p_xform[2].y) || det == 0);

	_clear_quadrants();
	custom_transform = p_xform;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_y_sort_mode(bool p_enable) {
	_clear_quadrants();
	y_sort_mode = p_enable;
	// Sorting by y is done by DodazoRuzudu among the children of the map's canvas item, which
	// include the quadrants' items.
	DodazoRuzudu::get_singleton()->canvas_item_set_sort_children_by_y(get_canvas_item(), y_sort_mode);
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_clip_uv(bool p_enable) {
	// An unchanged value returns here and saves rebuilding the whole map.
	if (clip_uv == p_enable) {
		return;
	}
	_clear_quadrants();
	clip_uv = p_enable;
	_recreate_quadrants();
}

void TileMap::set_collision_use_kinematic(bool p_use_kinematic) {
	// A body's mode is set only when its quadrant is created, so changing it takes a rebuild.
	// Layer, mask, friction and bounce are pushed to the existing bodies instead.
	_clear_quadrants();
	use_kinematic = p_use_kinematic;
	_recreate_quadrants();
}

void TileMap::set_collision_layer(uint32_t p_layer) {
	// The value is stored first, so quadrants created later take it in _create_quadrant, and the
	// loop brings the existing bodies up to date.
	collision_layer = p_layer;
	if (Physics2DServer *ps = Physics2DServer::get_singleton()) {
		for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
			ps->body_set_collision_layer(E->get().body, collision_layer);
		}
	}
}

void TileMap::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	if (Physics2DServer *ps = Physics2DServer::get_singleton()) {
		for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
			ps->body_set_collision_mask(E->get().body, collision_mask);
		}
	}
}

void TileMap::set_collision_layer_bit(int p_bit, bool p_value) {
	// Bits run from 0 to 31; a shift by 32 or more would be undefined. The result goes through
	// set_collision_layer so that the bodies follow.
	FAIL_INDEX(p_bit, 32);
	uint32_t layer = collision_layer;
	if (p_value) {
		layer |= 1u << p_bit;
	} else {
		layer &= ~(1u << p_bit);
	}
	set_collision_layer(layer);
}

bool TileMap::get_collision_layer_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, 32, false);
	return collision_layer & (1u << p_bit);
}

void TileMap::set_collision_mask_bit(int p_bit, bool p_value) {
	FAIL_INDEX(p_bit, 32);
	uint32_t mask = collision_mask;
	if (p_value) {
		mask |= 1u << p_bit;
	} else {
		mask &= ~(1u << p_bit);
	}
	set_collision_mask(mask);
}

bool TileMap::get_collision_mask_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (1u << p_bit);
}

void TileMap::set_collision_friction(float p_friction) {
	friction = p_friction;
	if (Physics2DServer *ps = Physics2DServer::get_singleton()) {
		for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
			ps->body_set_param(E->get().body, Physics2DServer::BODY_PARAM_FRICTION, p_friction);
		}
	}
}

void TileMap::set_collision_bounce(float p_bounce) {
	bounce = p_bounce;
	if (Physics2DServer *ps = Physics2DServer::get_singleton()) {
		for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
			ps->body_set_param(E->get().body, Physics2DServer::BODY_PARAM_BOUNCE, p_bounce);
		}
	}
}

void TileMap::set_occluder_light_mask(int p_mask) {
	occluder_light_mask = p_mask;
	// Updates the occluders that exist now; those made by later rebuilds read the stored mask in
	// _add_cell_objects.
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (Map<PosKey, Quadrant::Occluder>::Element *F = E->get().occluder_instances.front(); F; F = F->next()) {
			DodazoRuzudu::get_singleton()->canvas_light_occluder_set_light_mask(F->get().id, occluder_light_mask);
		}
	}
}

void TileMap::set_light_mask(int p_light_mask) {
	CanvasItem::set_light_mask(p_light_mask);
	// The tiles are drawn by the quadrants' own canvas items, not by the map's item, so the mask
	// must be handed to each of them.
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next()) {
			DodazoRuzudu::get_singleton()->canvas_item_set_light_mask(F->get(), get_light_mask());
		}
	}
}

void TileMap::set_material(const Ref<Material> &p_material) {
	CanvasItem::set_material(p_material);
	_update_all_items_material_state();
}

void TileMap::set_use_parent_material(bool p_use_parent_material) {
	CanvasItem::set_use_parent_material(p_use_parent_material);
	_update_all_items_material_state();
}

void TileMap::_update_all_items_material_state() {
	// The quadrants' items are children of the map's item. They take the parent's material when
	// the map has one itself or passes on that of its own parent. update_dirty_quadrants uses the
	// same rule for new items.
	const bool use_parent = get_use_parent_material() || get_material().is_valid();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next()) {
			DodazoRuzudu::get_singleton()->canvas_item_set_use_parent_material(F->get(), use_parent);
		}
	}
}

Rect2 TileMap::_edit_get_rect() const {
	const_cast<TileMap *>(this)->update_dirty_quadrants();
	return rect_cache;
}

// ---------------------------------------------------------------------------
// Quadrants

Map<TileMap::PosKey, TileMap::Quadrant>::Element *TileMap::_create_quadrant(const PosKey &p_qk) {
	Transform2D xform;
	const int qs = _effective_quadrant_size();
	// The quadrant's origin is the position of the cell at its key times the quadrant size, moved
	// by the draw offset and the tile origin. Canvas items and the body are placed there, and the
	// cells are then positioned relative to it.
	Vector2 q = _map_to_world(p_qk.x * qs, p_qk.y * qs);
	q += get_cell_draw_offset();
	if (tile_origin == TILE_ORIGIN_CENTER) {
		q += Size2(cell_size_x / 2, cell_size_y / 2);
	} else if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
		q.y += cell_size_y;
	}
	xform.set_origin(q);

	Quadrant quadrant;
	quadrant.pos = q;

	// Without a physics server (tools that only read maps) quadrants have
	// no body; every body call below is skipped then.
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps) {
		// A new quadrant may fall anywhere in key order, so the draw indices have to be handed out
		// again at the next update.
		quadrant_order_dirty = true;
		return quadrant_map.insert(p_qk, quadrant);
	}
	quadrant.body = ps->body_create();
	ps->body_set_mode(quadrant.body, use_kinematic ? Physics2DServer::BODY_MODE_KINEMATIC : Physics2DServer::BODY_MODE_STATIC);
	// Ties the body to this map's instance id, so that a physics result can be traced back to the
	// node.
	ps->body_attach_object_instance_id(quadrant.body, get_instance_id());
	ps->body_set_collision_layer(quadrant.body, collision_layer);
	ps->body_set_collision_mask(quadrant.body, collision_mask);
	ps->body_set_param(quadrant.body, Physics2DServer::BODY_PARAM_FRICTION, friction);
	ps->body_set_param(quadrant.body, Physics2DServer::BODY_PARAM_BOUNCE, bounce);
	// Not in the last steps of leaving the tree either (the tree's
	// node_removed and tree_changed), where the map is still inside but its
	// quadrants left the world: the next entry makes them again.
	if (in_world) {
		xform = get_global_transform() * xform;
		RID space = get_world_2d()->get_space();
		ps->body_set_space(quadrant.body, space);
	}
	// Outside the world this is the position within the map alone; entering the tree replaces it
	// with the global one through _update_quadrant_transform.
	ps->body_set_state(quadrant.body, Physics2DServer::BODY_STATE_TRANSFORM, xform);

	quadrant_order_dirty = true;
	return quadrant_map.insert(p_qk, quadrant);
}

// Frees what a rebuild makes again: canvas items stay with the caller.
void TileMap::_release_quadrant_objects(Quadrant &r_q) {
	_release_quadrant_navigation(r_q);
	for (Map<PosKey, Quadrant::Occluder>::Element *E = r_q.occluder_instances.front(); E; E = E->next()) {
		DodazoRuzudu::get_singleton()->free(E->get().id);
	}
	r_q.occluder_instances.clear();
}

void TileMap::_erase_quadrant(Map<PosKey, Quadrant>::Element *p_q) {
	Quadrant &q = p_q->get();
	if (Physics2DServer *ps = Physics2DServer::get_singleton()) {
		ps->free(q.body);
	}
	for (List<RID>::Element *E = q.canvas_items.front(); E; E = E->next()) {
		DodazoRuzudu::get_singleton()->free(E->get());
	}
	q.canvas_items.clear();
	// The list node is part of the quadrant, so it has to leave the dirty list before the map
	// entry is destroyed, or the list would point at freed memory.
	if (q.dirty_list.in_list()) {
		dirty_quadrant_list.remove(&q.dirty_list);
	}
	_release_quadrant_objects(q);
	quadrant_map.erase(p_q);
}

void TileMap::_make_quadrant_dirty(Map<PosKey, Quadrant>::Element *p_q, bool p_update) {
	Quadrant &q = p_q->get();
	// A quadrant is queued once, however many of its cells change.
	if (!q.dirty_list.in_list()) {
		dirty_quadrant_list.add(&q.dirty_list);
	}
	// One deferred call serves all edits made before it runs: the first sets pending_update and
	// the rest stop here. Outside the tree no call is queued, as entering the tree rebuilds
	// everything. With p_update false the caller runs the update itself, as _recreate_quadrants
	// does.
	if (pending_update) {
		return;
	}
	pending_update = true;
	if (!is_inside_tree()) {
		return;
	}
	if (p_update) {
		MessageQueue::get_singleton()->push_call(this, "update_dirty_quadrants");
	}
}

void TileMap::_clear_quadrants() {
	// Taking the first entry each time avoids holding an iterator across the erase.
	while (quadrant_map.size()) {
		_erase_quadrant(quadrant_map.front());
	}
}

void TileMap::_recreate_quadrants() {
	_clear_quadrants();
	for (Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		const PosKey qk = _quadrant_key(E->key().x, E->key().y);
		Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
		if (!Q) {
			Q = _create_quadrant(qk);
			dirty_quadrant_list.add(&Q->get().dirty_list);
		}
		Q->get().cells.insert(E->key());
		_make_quadrant_dirty(Q, false);
	}
	// The rebuild happens at once rather than through the message queue; it is skipped when
	// nothing is pending, as with an empty map.
	update_dirty_quadrants();
}

// The square-up correction: a tile taller than wide (or wider than tall)
// that is flipped across its long side keeps its corner on the cell's.
void TileMap::_square_up(Vector2 &r_offset, const Size2 &p_size, const Cell &p_cell) const {
	// Example: a 16x32 tile flipped vertically without transposing moves down by 32 - 16 = 16.
	// Square tiles match neither branch and never move.
	if (p_size.y > p_size.x) {
		if ((p_cell.flip_h && (p_cell.flip_v || p_cell.transpose)) || (p_cell.flip_v && !p_cell.transpose)) {
			r_offset.y += p_size.y - p_size.x;
		}
	} else if (p_size.y < p_size.x) {
		if ((p_cell.flip_v && (p_cell.flip_h || p_cell.transpose)) || (p_cell.flip_h && !p_cell.transpose)) {
			r_offset.x += p_size.x - p_size.y;
		}
	}
}

// Applies a cell's transpose and flips to the transform of a shape, navigation polygon or
// occluder, so that these follow the drawn tile. The offset starts from the tile origin, is
// squared up, and is then swapped and mirrored along with the axes before it is added to the
// origin.
void TileMap::_fix_cell_transform(Transform2D &r_xform, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_size) const {
	Size2 s = p_size;
	Vector2 offset = p_offset;

	if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
		offset.y += cell_size_y;
	} else if (tile_origin == TILE_ORIGIN_CENTER) {
		offset += Size2(cell_size_x / 2, cell_size_y / 2);
	}

	_square_up(offset, s, p_cell);

	// Transposing comes before the flips, and the size is swapped too because the flips below
	// measure from the far edge of the transposed tile.
	if (p_cell.transpose) {
		SWAP(r_xform.columns[0].x, r_xform.columns[0].y);
		SWAP(r_xform.columns[1].x, r_xform.columns[1].y);
		SWAP(offset.x, offset.y);
		SWAP(s.x, s.y);
	}

	if (p_cell.flip_h) {
		r_xform.columns[0].x = -r_xform.columns[0].x;
		r_xform.columns[1].x = -r_xform.columns[1].x;
		// Mirroring measures the offset from the opposite edge: on a tile 32 wide, an offset of 10
		// becomes 22.
		if (tile_origin == TILE_ORIGIN_TOP_LEFT || tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
			offset.x = s.x - offset.x;
		} else if (tile_origin == TILE_ORIGIN_CENTER) {
			offset.x = s.x - offset.x / 2;
		}
	}
	if (p_cell.flip_v) {
		r_xform.columns[0].y = -r_xform.columns[0].y;
		r_xform.columns[1].y = -r_xform.columns[1].y;
		if (tile_origin == TILE_ORIGIN_TOP_LEFT) {
			offset.y = s.y - offset.y;
		} else if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
			offset.y += s.y;
		} else if (tile_origin == TILE_ORIGIN_CENTER) {
			offset.y += s.y;
		}
	}
	r_xform.columns[2] += offset;
}

// Rebuilds each queued quadrant from its cells: the old server objects are released, then every
// cell is drawn and gets its shapes, navigation polygon and occluder. It returns at once when
// nothing is pending, so callers such as _edit_get_rect can call it freely.
void TileMap::update_dirty_quadrants() {
	if (!pending_update) {
		return;
	}
	// The queued quadrants stay in the dirty list here and only the flag is cleared, so a later
	// edit or a rebuild can start an update again.
	if (!is_inside_tree() || tile_set.is_null()) {
		pending_update = false;
		return;
	}

	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	Physics2DServer *ps = Physics2DServer::get_singleton();
	const Vector2 tofs = get_cell_draw_offset();
	const Transform2D nav_rel = _navigation_relative_transform();
	const Color self_modulate = get_self_modulate();
	const bool use_parent = get_use_parent_material() || get_material().is_valid();

	while (dirty_quadrant_list.first()) {
		Quadrant &q = *dirty_quadrant_list.first()->self();

		for (List<RID>::Element *E = q.canvas_items.front(); E; E = E->next()) {
			vs->free(E->get());
		}
		q.canvas_items.clear();
		if (ps) {
			// Clearing the shapes makes the body's shape indices start from zero again, which
			// shape_idx below counts on.
			ps->body_clear_shapes(q.body);
		}
		_release_quadrant_objects(q);

		RID prev_canvas_item;
		RID prev_material;
		int prev_z_index = 0;
		int shape_idx = 0;

		// A quadrant's cells of one row are neighbours in the cell map's
		// order: each row costs one search, the rest of it is a walk.
		Map<PosKey, Cell>::Element *E = nullptr;
		for (int i = 0; i < q.cells.size(); i++) {
			const PosKey key = q.cells[i];
			E = E ? E->next() : nullptr;
			if (!E || E->key() != key) {
				E = tile_map.find(key);
			}
			if (!E) {
				continue;
			}
			const Cell &c = E->get();
			const int id = c.id;
			if (!tile_set->has_tile(id)) {
				continue;
			}
			Ref<Texture> tex = tile_set->tile_get_texture(id);
			Vector2 tile_ofs = tile_set->tile_get_texture_offset(id);

			const Vector2 wofs = _map_to_world(key.x, key.y);
			// Relative to the quadrant's origin, since the canvas item and the body are already
			// placed there.
			const Vector2 offset = wofs - q.pos + tofs;

			// A tile without a texture is passed over completely: it gets no shapes, navigation
			// polygon or occluder either.
			if (tex.is_null()) {
				continue;
			}

			Ref<Material> mat = tile_set->tile_get_material(id);
			const RID mat_rid = mat.is_valid() ? mat->get_rid() : RID();
			int z_index = tile_set->tile_get_z_index(id);
			const TileSet::TileMode tile_mode = tile_set->tile_get_tile_mode(id);
			const Vector2 coord(c.autotile_coord_x, c.autotile_coord_y);
			// For autotiles and atlas tiles the subtile's own z index is added to the tile's.
			if (tile_mode == TileSet::AUTO_TILE || tile_mode == TileSet::ATLAS_TILE) {
				z_index += tile_set->autotile_get_z_index(id, coord);
			}

			RID canvas_item;
			// Consecutive cells share one canvas item as long as material and z index stay the
			// same. Cells with z 0, 0, 1, 0 therefore need three items: only the cell just before
			// is compared, which keeps the drawing order.
			if (prev_canvas_item == RID() || prev_material != mat_rid || prev_z_index != z_index) {
				canvas_item = vs->canvas_item_create();
				if (mat.is_valid()) {
					vs->canvas_item_set_material(canvas_item, mat_rid);
				}
				vs->canvas_item_set_parent(canvas_item, get_canvas_item());
				vs->canvas_item_set_use_parent_material(canvas_item, use_parent);
				Transform2D xform;
				xform.set_origin(q.pos);
				vs->canvas_item_set_transform(canvas_item, xform);
				vs->canvas_item_set_light_mask(canvas_item, get_light_mask());
				vs->canvas_item_set_z_index(canvas_item, z_index);

				q.canvas_items.push_back(canvas_item);
				prev_canvas_item = canvas_item;
				prev_material = mat_rid;
			} else {
				canvas_item = prev_canvas_item;
			}

			Rect2 r = tile_set->tile_get_region(id);
			// Finds the subtile inside the tile's region. With subtiles of 16x16, a spacing of 2
			// and coordinate (3, 1), the region start moves by (18 * 3, 18 * 1) = (54, 18).
			if (tile_mode == TileSet::AUTO_TILE || tile_mode == TileSet::ATLAS_TILE) {
				const int spacing = tile_set->autotile_get_spacing(id);
				r.size = tile_set->autotile_get_size(id);
				r.position += (r.size + Vector2(spacing, spacing)) * coord;
			}

			Size2 s;
			// An empty region stands for the whole texture, both for the size here and for the
			// choice of draw call below.
			if (r == Rect2()) {
				s = tex->get_size();
			} else {
				s = r.size;
			}

			Rect2 rect;
			rect.position = offset.floor();
			rect.size = s;
			rect.size.x += fp_adjust;
			rect.size.y += fp_adjust;

			// Both sides were enlarged by the same fp_adjust, so the difference that _square_up
			// works with is still that of the tile.
			_square_up(tile_ofs, rect.size, c);

			if (c.transpose) {
				SWAP(tile_ofs.x, tile_ofs.y);
			}
			// A negative size mirrors the quad, and the tile's offset has to change sign with it.
			// The transpose swap above comes first, so the flips act on the already swapped axes.
			if (c.flip_h) {
				rect.size.x = -rect.size.x;
				tile_ofs.x = -tile_ofs.x;
			}
			if (c.flip_v) {
				rect.size.y = -rect.size.y;
				tile_ofs.y = -tile_ofs.y;
			}

			Vector2 center_ofs;
			if (tile_origin == TILE_ORIGIN_TOP_LEFT) {
				rect.position += tile_ofs;
			} else if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
				rect.position += tile_ofs;
				if (c.transpose) {
					if (c.flip_h) {
						rect.position.x -= cell_size_x;
					} else {
						rect.position.x += cell_size_x;
					}
				} else {
					if (c.flip_v) {
						rect.position.y -= cell_size_y;
					} else {
						rect.position.y += cell_size_y;
					}
				}
			} else if (tile_origin == TILE_ORIGIN_CENTER) {
				rect.position += tile_ofs;
				if (c.flip_h) {
					rect.position.x -= cell_size_x / 2;
				} else {
					rect.position.x += cell_size_x / 2;
				}
				if (c.flip_v) {
					rect.position.y -= cell_size_y / 2;
				} else {
					rect.position.y += cell_size_y / 2;
				}
			}

			Ref<Texture> normal_map = tile_set->tile_get_normal_map(id);
			Color modulate = tile_set->tile_get_modulate(id);
			// A canvas item's self modulate does not reach its children, and the tiles are drawn
			// by child items, so it is multiplied into each tile's colour here.
			modulate = Color(modulate.r * self_modulate.r, modulate.g * self_modulate.g, modulate.b * self_modulate.b, modulate.a * self_modulate.a);
			if (r == Rect2()) {
				tex->draw_rect(canvas_item, rect, false, modulate, c.transpose, normal_map);
			} else {
				tex->draw_rect_region(canvas_item, rect, r, modulate, c.transpose, normal_map, clip_uv);
			}

			_add_cell_objects(q, key, c, offset, s, shape_idx, nav_rel);

			prev_z_index = z_index;
		}

		// The quadrant leaves the list only when it is finished; this removal is also what lets
		// the loop end.
		dirty_quadrant_list.remove(dirty_quadrant_list.first());
		quadrant_order_dirty = true;
	}

	pending_update = false;

	if (quadrant_order_dirty) {
		// Quadrants draw in key order: every item of the map is renumbered,
		// from the lowest index up.
		int index = INT32_MIN;
		for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
			for (List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next()) {
				vs->canvas_item_set_draw_index(F->get(), index++);
			}
		}
		quadrant_order_dirty = false;
	}
}

// Collision shapes, navigation polygon and light occluder of one cell.
void TileMap::_add_cell_objects(Quadrant &r_q, const PosKey &p_key, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_size, int &r_shape_index, const Transform2D &p_nav_rel) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	const int id = p_cell.id;
	const TileSet::TileMode tile_mode = tile_set->tile_get_tile_mode(id);
	const Vector2 coord(p_cell.autotile_coord_x, p_cell.autotile_coord_y);
	const Vector2 cell_pos = p_key.to_vector2();

	// Without a physics server the list is empty and the loop does nothing, while navigation and
	// occluders are still added below.
	const Vector<TileSet::ShapeData> shapes = ps ? tile_set->tile_get_shapes(id) : Vector<TileSet::ShapeData>();
	for (int j = 0; j < shapes.size(); j++) {
		const TileSet::ShapeData &sd = shapes[j];
		if (sd.shape.is_null()) {
			continue;
		}
		// Shapes of an autotile or atlas tile belong to one subtile each; a single tile takes all
		// of its shapes.
		if (tile_mode != TileSet::SINGLE_TILE && sd.autotile_coord != coord) {
			continue;
		}
		Transform2D xform;
		// The shape's own offset goes through _fix_cell_transform so that it is flipped with the
		// tile. Only the rest of its transform is multiplied in afterwards, or the offset would
		// count twice.
		xform.set_origin(p_offset.floor());
		_fix_cell_transform(xform, p_cell, sd.shape_transform.get_origin(), p_size);
		xform *= sd.shape_transform.untranslated();

		// A shape may carry a list of convex parts in its metadata, and these are then added in
		// its place. Empty entries are skipped without using up an index.
		if (sd.shape->has_meta("decomposed")) {
			const Array parts = sd.shape->get_meta("decomposed");
			for (int k = 0; k < parts.size(); k++) {
				Ref<ConvexPolygonShape2D> part = parts[k];
				if (part.is_null()) {
					continue;
				}
				ps->body_add_shape(r_q.body, part->get_rid(), xform);
				// Attaches the cell's position to the shape, so a collision can be traced to a
				// cell. The index must match the order of body_add_shape calls, hence one
				// increment for each shape added.
				ps->body_set_shape_metadata(r_q.body, r_shape_index, cell_pos);
				ps->body_set_shape_as_one_way_collision(r_q.body, r_shape_index, sd.one_way_collision, sd.one_way_collision_margin);
				r_shape_index++;
			}
		} else {
			ps->body_add_shape(r_q.body, sd.shape->get_rid(), xform);
			ps->body_set_shape_metadata(r_q.body, r_shape_index, cell_pos);
			ps->body_set_shape_as_one_way_collision(r_q.body, r_shape_index, sd.one_way_collision, sd.one_way_collision_margin);
			r_shape_index++;
		}
	}

	_add_cell_navigation(r_q, p_key, p_cell, p_offset, p_size, p_nav_rel);

	Ref<OccluderPolygon2D> occluder;
	if (tile_mode == TileSet::AUTO_TILE || tile_mode == TileSet::ATLAS_TILE) {
		occluder = tile_set->autotile_get_light_occluder(id, coord);
	} else {
		occluder = tile_set->tile_get_light_occluder(id);
	}
	if (occluder.is_valid()) {
		const Vector2 occluder_ofs = tile_set->tile_get_occluder_offset(id);
		Transform2D xform;
		// Occluders are placed relative to the map rather than the body, so the quadrant's
		// position is added back.
		xform.set_origin(p_offset.floor() + r_q.pos);
		_fix_cell_transform(xform, p_cell, occluder_ofs, p_size);

		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		RID orid = vs->canvas_light_occluder_create();
		vs->canvas_light_occluder_set_transform(orid, get_global_transform() * xform);
		vs->canvas_light_occluder_set_polygon(orid, occluder->get_rid());
		vs->canvas_light_occluder_attach_to_canvas(orid, get_canvas());
		vs->canvas_light_occluder_set_light_mask(orid, occluder_light_mask);
		Quadrant::Occluder oc;
		// The transform within the map is kept so that _update_quadrant_transform can combine it
		// with a new global transform without visiting the cells.
		oc.xform = xform;
		oc.id = orid;
		r_q.occluder_instances[p_key] = oc;
	}
}

void TileMap::_update_quadrant_space(const RID &p_space) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps) {
		return;
	}
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		// An empty RID takes the bodies out of any space, which is how leaving the tree uses this.
		ps->body_set_space(E->get().body, p_space);
	}
}

void TileMap::_update_quadrant_transform() {
	if (!is_inside_tree()) {
		return;
	}
	const Transform2D global_transform = get_global_transform();
	const Transform2D nav_rel = _navigation_relative_transform();

	// Moving the map rebuilds nothing: bodies, navigation polygons and occluders get the new
	// transform combined with their stored local one. Canvas items need no update, as they are
	// children of the map's item and move with it.
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Quadrant &q = E->get();
		Transform2D xform;
		xform.set_origin(q.pos);
		xform = global_transform * xform;
		if (Physics2DServer *ps = Physics2DServer::get_singleton()) {
			ps->body_set_state(q.body, Physics2DServer::BODY_STATE_TRANSFORM, xform);
		}

		_update_quadrant_navigation(q, nav_rel);

		for (Map<PosKey, Quadrant::Occluder>::Element *F = q.occluder_instances.front(); F; F = F->next()) {
			DodazoRuzudu::get_singleton()->canvas_light_occluder_set_transform(F->get().id, global_transform * F->get().xform);
		}
	}
}

void TileMap::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The order matters: _create_quadrant reads in_world, and the rebuild needs navigation
			// to register polygons. pending_update is set first so that the update inside
			// _recreate_quadrants is not turned away.
			in_world = true;
			navigation = _find_navigation();
			pending_update = true;
			_recreate_quadrants();
			update_dirty_quadrants();
			RID space = get_world_2d()->get_space();
			_update_quadrant_transform();
			_update_quadrant_space(space);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Cleared first, so that a quadrant created from here on is not put into the world
			// being left.
			in_world = false;
			_update_quadrant_space(RID());
			for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
				// Must run while navigation is still set: once it is null,
				// _release_quadrant_navigation does nothing and the polygons would stay
				// registered. Bodies and canvas items are kept.
				_release_quadrant_objects(E->get());
			}
			navigation = nullptr;
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_update_quadrant_transform();
		} break;
	}
}

// ---------------------------------------------------------------------------
// Autotile bitmasks

void TileMap::update_cell_bitmask(int p_x, int p_y) {
	if (tile_set.is_null() || !tile_map_coord_ok(p_x) || !tile_map_coord_ok(p_y)) {
		return;
	}
	const PosKey p(p_x, p_y);
	Map<PosKey, Cell>::Element *E = tile_map.find(p);
	if (!E) {
		return;
	}
	// The set's hooks may take it from this map: the update goes on with
	// the set it started with, kept until the update is done.
	Ref<TileSet> ts = tile_set;
	const int id = get_cell(p_x, p_y);
	const TileSet::TileMode tile_mode = ts->tile_get_tile_mode(id);
	if (tile_mode == TileSet::SINGLE_TILE) {
		// A single tile has no subtiles, so its coordinate goes back to (0, 0) and no neighbour is
		// looked at.
		E->get().autotile_coord_x = 0;
		E->get().autotile_coord_y = 0;
		return;
	}
	// Atlas tiles keep the subtile they were given; only autotiles choose one from their
	// neighbours.
	if (tile_mode != TileSet::AUTO_TILE) {
		return;
	}

	// Asks the tile set whether a neighbour connects to this tile; beyond the grid edge get_cell
	// supplies INVALID_CELL.
	auto bound = [&](int x, int y) { return ts->is_tile_bound(id, get_cell(x, y)); };

	uint16_t mask = 0;
	const TileSet::BitmaskMode bitmask_mode = ts->autotile_get_bitmask_mode(id);
	// In these modes a corner counts only together with the two sides that meet there: with the
	// upper left and upper cells bound but the left one empty, the top left bit stays clear.
	if (bitmask_mode == TileSet::BITMASK_2X2 || bitmask_mode == TileSet::BITMASK_3X3_MINIMAL) {
		if (bound(p_x - 1, p_y - 1) && bound(p_x, p_y - 1) && bound(p_x - 1, p_y)) {
			mask |= TileSet::BIND_TOPLEFT;
		}
		if (bound(p_x + 1, p_y - 1) && bound(p_x, p_y - 1) && bound(p_x + 1, p_y)) {
			mask |= TileSet::BIND_TOPRIGHT;
		}
		if (bound(p_x - 1, p_y + 1) && bound(p_x, p_y + 1) && bound(p_x - 1, p_y)) {
			mask |= TileSet::BIND_BOTTOMLEFT;
		}
		if (bound(p_x + 1, p_y + 1) && bound(p_x, p_y + 1) && bound(p_x + 1, p_y)) {
			mask |= TileSet::BIND_BOTTOMRIGHT;
		}
	} else {
		// In the remaining mode each corner is judged by its diagonal cell alone.
		if (bound(p_x - 1, p_y - 1)) {
			mask |= TileSet::BIND_TOPLEFT;
		}
		if (bound(p_x + 1, p_y - 1)) {
			mask |= TileSet::BIND_TOPRIGHT;
		}
		if (bound(p_x - 1, p_y + 1)) {
			mask |= TileSet::BIND_BOTTOMLEFT;
		}
		if (bound(p_x + 1, p_y + 1)) {
			mask |= TileSet::BIND_BOTTOMRIGHT;
		}
	}
	// The 2x2 mode describes a tile by its corners only, so sides and centre are left out of its
	// mask.
	if (bitmask_mode != TileSet::BITMASK_2X2) {
		if (bound(p_x, p_y - 1)) {
			mask |= TileSet::BIND_TOP;
		}
		if (bound(p_x - 1, p_y)) {
			mask |= TileSet::BIND_LEFT;
		}
		if (bound(p_x + 1, p_y)) {
			mask |= TileSet::BIND_RIGHT;
		}
		if (bound(p_x, p_y + 1)) {
			mask |= TileSet::BIND_BOTTOM;
		}
		// The centre: the cell itself.
		mask |= 16;
	}

	const Vector2 coord = ts->autotile_get_subtile_for_bitmask(id, mask, this, Vector2(p_x, p_y));
	// The tile set's script may have changed the map: find the cell again.
	E = tile_map.find(p);
	if (!E) {
		return;
	}
	E->get().autotile_coord_x = (int16_t)Math::truncate_to_int(coord.x);
	E->get().autotile_coord_y = (int16_t)Math::truncate_to_int(coord.y);

	Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(_quadrant_key(p_x, p_y));
	// The hook may also have cleared the quadrants, so a missing one is tolerated here.
	if (Q) {
		_make_quadrant_dirty(Q);
	}
}

// Whether a block around the position can touch the cell grid; the loops
// below then count within int's range.
static bool tile_map_area_ok(const Vector2 &p_pos) {
	// The two extra cells admit a position just outside the grid, whose block can still touch the
	// border. NaN fails every comparison and is refused.
	const real_t reach = TileMap::CELL_COORD_MAX + 2;
	return p_pos.x >= -reach && p_pos.x <= reach && p_pos.y >= -reach && p_pos.y <= reach;
}

void TileMap::update_bitmask_area(const Vector2 &p_pos) {
	if (!tile_map_area_ok(p_pos)) {
		return;
	}
	// Covers the cell and its eight neighbours, since a change in one cell alters the mask of
	// each: for (5, 5), both loops run from 4 to 6. Empty cells and those off the grid are
	// dismissed in update_cell_bitmask.
	for (int x = int(p_pos.x - 1); x <= p_pos.x + 1; x++) {
		for (int y = int(p_pos.y - 1); y <= p_pos.y + 1; y++) {
			update_cell_bitmask(x, y);
		}
	}
}

// Cells column by column, each column top to bottom: the order a region's
// walk reaches them.
struct _ColumnOrder {
	bool operator()(const TileMap::PosKey &p_a, const TileMap::PosKey &p_b) const {
		return p_a.x < p_b.x || (p_a.x == p_b.x && p_a.y < p_b.y);
	}
};

void TileMap::update_bitmask_region(const Vector2 &p_start, const Vector2 &p_end) {
	// A rectangle only when its corners are in order and apart: an inverted
	// one, the defaults and corners that are no number update every used cell.
	if (!(p_start.x <= p_end.x && p_start.y <= p_end.y && p_start != p_end)) {
		const Array used = get_used_cells();
		// Runs over a copy of the positions, so a tile set hook that edits the map cannot upset
		// the loop.
		for (int i = 0; i < used.size(); i++) {
			update_bitmask_area(used[i]);
		}
		return;
	}
	// Columns from int(start - 1) while at most end + 1, clipped to the cell
	// grid: a region beyond it holds no cells.
	const int x0 = MAX(Math::truncate_to_int(p_start.x - 1), CELL_COORD_MIN);
	const int y0 = MAX(Math::truncate_to_int(p_start.y - 1), CELL_COORD_MIN);
	// The end may be clipped to one below the grid's minimum. A region entirely to the left of the
	// grid then gets x1 < x0 and ends at the test below, instead of shrinking onto the border
	// column.
	const int x1 = int(Math::floor(CLAMP(p_end.x + 1, real_t(CELL_COORD_MIN - 1), real_t(CELL_COORD_MAX))));
	const int y1 = int(Math::floor(CLAMP(p_end.y + 1, real_t(CELL_COORD_MIN - 1), real_t(CELL_COORD_MAX))));
	if (x0 > x1 || y0 > y1) {
		return;
	}
	// Only used cells change, so a region with more cells than the map
	// (the whole grid is 4.3e9) walks the map's cells inside it instead,
	// in the same column-by-column order. A cell that a tile set hook adds
	// during that walk is not reached; one it removes is skipped.
	const int64_t area = int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1);
	if (area <= int64_t(tile_map.size())) {
		for (int x = x0; x <= x1; x++) {
			for (int y = y0; y <= y1; y++) {
				update_cell_bitmask(x, y);
			}
		}
		return;
	}
	// The keys are collected before any update, because a hook may erase cells and an iterator
	// into tile_map would not survive that.
	Vector<PosKey> inside;
	for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		const PosKey &k = E->key();
		if (k.x >= x0 && k.x <= x1 && k.y >= y0 && k.y <= y1) {
			inside.push_back(k);
		}
	}
	inside.sort_custom<_ColumnOrder>();
	for (int i = 0; i < inside.size(); i++) {
		update_cell_bitmask(inside[i].x, inside[i].y);
	}
}

// Only notes the 3x3 block; the masks are recomputed when update_dirty_bitmask is called, so
// several overlapping edits can share one pass.
void TileMap::make_bitmask_area_dirty(const Vector2 &p_pos) {
	if (!tile_map_area_ok(p_pos)) {
		return;
	}
	for (int x = int(p_pos.x - 1); x <= p_pos.x + 1; x++) {
		for (int y = int(p_pos.y - 1); y <= p_pos.y + 1; y++) {
			if (!tile_map_coord_ok(x) || !tile_map_coord_ok(y)) {
				continue;
			}
			const PosKey p(x, y);
			// A cell already waiting is not added again, so neighbouring edits do not update the
			// cells they share twice.
			if (dirty_bitmask.find(p) == nullptr) {
				dirty_bitmask.push_back(p);
			}
		}
	}
}

void TileMap::update_dirty_bitmask() {
	while (dirty_bitmask.size() > 0) {
		// The entry stays in the list while it is updated, so marking the same cell again during
		// its own update adds nothing.
		update_cell_bitmask(dirty_bitmask[0].x, dirty_bitmask[0].y);
		dirty_bitmask.pop_front();
	}
}

// ---------------------------------------------------------------------------
// Navigation

// The nearest Navigation2D above, through Node2D parents only.
Navigation2D *TileMap::_find_navigation() const {
	Node *c = const_cast<TileMap *>(this);
	while (c) {
		Navigation2D *nav = Object::cast_to<Navigation2D>(c);
		if (nav) {
			return nav;
		}
		// A parent that is not a Node2D casts to null and ends the search, because the relative
		// transform could not be followed through it.
		c = Object::cast_to<Node2D>(c->get_parent());
	}
	return nullptr;
}

Transform2D TileMap::_navigation_relative_transform() const {
	return navigation ? get_relative_transform_to_parent(navigation) : Transform2D();
}

void TileMap::_release_quadrant_navigation(Quadrant &r_q) {
	// The ids mean something only to the navigation node that issued them, so without one the list
	// is left as it is.
	if (navigation) {
		for (Map<PosKey, Quadrant::NavPoly>::Element *E = r_q.navpoly_ids.front(); E; E = E->next()) {
			navigation->navpoly_remove(E->get().id);
		}
		r_q.navpoly_ids.clear();
	}
}

void TileMap::_add_cell_navigation(Quadrant &r_q, const PosKey &p_key, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_size, const Transform2D &p_nav_rel) {
	if (!navigation) {
		return;
	}
	const int id = p_cell.id;
	const TileSet::TileMode tile_mode = tile_set->tile_get_tile_mode(id);
	Ref<NavigationPolygon> navpoly;
	Vector2 navpoly_ofs;
	// An autotile's polygon belongs to the subtile and takes no extra offset; a single tile brings
	// its own.
	if (tile_mode == TileSet::AUTO_TILE || tile_mode == TileSet::ATLAS_TILE) {
		navpoly = tile_set->autotile_get_navigation_polygon(id, Vector2(p_cell.autotile_coord_x, p_cell.autotile_coord_y));
	} else {
		navpoly = tile_set->tile_get_navigation_polygon(id);
		navpoly_ofs = tile_set->tile_get_navigation_polygon_offset(id);
	}
	if (navpoly.is_null()) {
		return;
	}
	Transform2D xform;
	// Relative to the map, like the occluders, so the quadrant's position is added. p_nav_rel then
	// carries it into the navigation node's space.
	xform.set_origin(p_offset.floor() + r_q.pos);
	_fix_cell_transform(xform, p_cell, navpoly_ofs, p_size);

	Quadrant::NavPoly np;
	np.id = navigation->navpoly_add(navpoly, p_nav_rel * xform);
	// Kept within the map's space, so that a moved map only has to multiply it by the new relative
	// transform.
	np.xform = xform;
	r_q.navpoly_ids[p_key] = np;
}

void TileMap::_update_quadrant_navigation(Quadrant &r_q, const Transform2D &p_nav_rel) {
	if (!navigation) {
		return;
	}
	for (Map<PosKey, Quadrant::NavPoly>::Element *E = r_q.navpoly_ids.front(); E; E = E->next()) {
		navigation->navpoly_set_transform(E->get().id, p_nav_rel * E->get().xform);
	}
}

// ---------------------------------------------------------------------------
// Bindings

void TileMap::_bind_methods() {
	ClassDB::bind_method("set_tileset", &TileMap::set_tileset);
	ClassDB::bind_method("get_tileset", &TileMap::get_tileset);

	ClassDB::bind_method("set_mode", &TileMap::set_mode);
	ClassDB::bind_method("get_mode", &TileMap::get_mode);

	ClassDB::bind_method("set_half_offset", &TileMap::set_half_offset);
	ClassDB::bind_method("get_half_offset", &TileMap::get_half_offset);

	ClassDB::bind_method("set_custom_transform", &TileMap::set_custom_transform);
	ClassDB::bind_method("get_custom_transform", &TileMap::get_custom_transform);

	ClassDB::bind_method("set_cell_size", &TileMap::set_cell_size);
	ClassDB::bind_method("get_cell_size", &TileMap::get_cell_size);

	ClassDB::bind_method("_set_old_cell_size", &TileMap::_set_old_cell_size);
	ClassDB::bind_method("_get_old_cell_size", &TileMap::_get_old_cell_size);

	ClassDB::bind_method("set_quadrant_size", &TileMap::set_quadrant_size);
	ClassDB::bind_method("get_quadrant_size", &TileMap::get_quadrant_size);

	ClassDB::bind_method("set_tile_origin", &TileMap::set_tile_origin);
	ClassDB::bind_method("get_tile_origin", &TileMap::get_tile_origin);

	ClassDB::bind_method("set_clip_uv", &TileMap::set_clip_uv);
	ClassDB::bind_method("get_clip_uv", &TileMap::get_clip_uv);

	ClassDB::bind_method("set_y_sort_mode", &TileMap::set_y_sort_mode);
	ClassDB::bind_method("is_y_sort_mode_enabled", &TileMap::is_y_sort_mode_enabled);

	ClassDB::bind_method("set_collision_use_kinematic", &TileMap::set_collision_use_kinematic);
	ClassDB::bind_method("get_collision_use_kinematic", &TileMap::get_collision_use_kinematic);

	ClassDB::bind_method("set_collision_layer", &TileMap::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &TileMap::get_collision_layer);

	ClassDB::bind_method("set_collision_mask", &TileMap::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &TileMap::get_collision_mask);

	ClassDB::bind_method("set_collision_layer_bit", &TileMap::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &TileMap::get_collision_layer_bit);

	ClassDB::bind_method("set_collision_mask_bit", &TileMap::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &TileMap::get_collision_mask_bit);

	ClassDB::bind_method("set_collision_friction", &TileMap::set_collision_friction);
	ClassDB::bind_method("get_collision_friction", &TileMap::get_collision_friction);

	ClassDB::bind_method("set_collision_bounce", &TileMap::set_collision_bounce);
	ClassDB::bind_method("get_collision_bounce", &TileMap::get_collision_bounce);

	ClassDB::bind_method("set_occluder_light_mask", &TileMap::set_occluder_light_mask);
	ClassDB::bind_method("get_occluder_light_mask", &TileMap::get_occluder_light_mask);

	// The trailing values are defaults for the last arguments: a script may leave out the flips,
	// the transpose and the subtile. They must be kept in step with the parameters.
	ClassDB::bind_method("set_cell", &TileMap::set_cell, false, false, false, Vector2());
	ClassDB::bind_method("set_cellv", &TileMap::set_cellv, false, false, false);
	ClassDB::bind_method("_set_celld", &TileMap::_set_celld);
	ClassDB::bind_method("get_cell", &TileMap::get_cell);
	ClassDB::bind_method("get_cellv", &TileMap::get_cellv);
	ClassDB::bind_method("is_cell_x_flipped", &TileMap::is_cell_x_flipped);
	ClassDB::bind_method("is_cell_y_flipped", &TileMap::is_cell_y_flipped);
	ClassDB::bind_method("is_cell_transposed", &TileMap::is_cell_transposed);

	ClassDB::bind_method("get_cell_autotile_coord", &TileMap::get_cell_autotile_coord);

	ClassDB::bind_method("fix_invalid_tiles", &TileMap::fix_invalid_tiles);
	ClassDB::bind_method("clear", &TileMap::clear);

	ClassDB::bind_method("get_used_cells", &TileMap::_get_used_cells);
	ClassDB::bind_method("get_used_cells_by_id", &TileMap::get_used_cells_by_id);
	ClassDB::bind_method("get_used_rect", &TileMap::get_used_rect);

	ClassDB::bind_method("map_to_world", &TileMap::map_to_world, false);
	ClassDB::bind_method("world_to_map", &TileMap::world_to_map);

	ClassDB::bind_method("_clear_quadrants", &TileMap::_clear_quadrants);
	// This method and update_dirty_quadrants are reached by name, from the tile set's "changed"
	// signal and from the message queue. Renaming a binding without its string would break those
	// calls.
	ClassDB::bind_method("_recreate_quadrants", &TileMap::_recreate_quadrants);
	ClassDB::bind_method("update_dirty_quadrants", &TileMap::update_dirty_quadrants);

	ClassDB::bind_method("update_bitmask_area", &TileMap::update_bitmask_area);
	ClassDB::bind_method("update_bitmask_region", &TileMap::update_bitmask_region, Vector2(), Vector2());

	ClassDB::bind_method("_set_tile_data", &TileMap::_set_tile_data);
	ClassDB::bind_method("_get_tile_data", &TileMap::_get_tile_data);

	// An enum hint numbers its names from zero in the order written, so the strings here must list
	// the modes in the order of the enum's values, as must those for half offset and tile origin.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Square,Isometric,Custom"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "tile_set", PROPERTY_HINT_RESOURCE_TYPE, "TileSet"), "set_tileset", "get_tileset");

	ADD_GROUP("Cell", "cell_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "cell_size", PROPERTY_HINT_RANGE, "1,8192,1"), "set_cell_size", "get_cell_size");
	// The range guides the editor only; the setter itself refuses nothing but sizes below one, so
	// scripts can go past 128.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_quadrant_size", PROPERTY_HINT_RANGE, "1,128,1"), "set_quadrant_size", "get_quadrant_size");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "cell_custom_transform"), "set_custom_transform", "get_custom_transform");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_half_offset", PROPERTY_HINT_ENUM, "Offset X,Offset Y,Disabled"), "set_half_offset", "get_half_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_tile_origin", PROPERTY_HINT_ENUM, "Top Left,Center,Bottom Left"), "set_tile_origin", "get_tile_origin");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_y_sort"), "set_y_sort_mode", "is_y_sort_mode_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_clip_uv"), "set_clip_uv", "get_clip_uv");

	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collision_use_kinematic", PROPERTY_HINT_NONE, ""), "set_collision_use_kinematic", "get_collision_use_kinematic");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "collision_friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_collision_friction", "get_collision_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "collision_bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_collision_bounce", "get_collision_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");

	ADD_GROUP("Occluder", "occluder_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "occluder_light_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_occluder_light_mask", "get_occluder_light_mask");

	ADD_SIGNAL(MethodInfo("settings_changed"));

	BIND_CONSTANT(INVALID_CELL);

	BIND_CONSTANT(MODE_SQUARE);
	BIND_CONSTANT(MODE_ISOMETRIC);
	BIND_CONSTANT(MODE_CUSTOM);

	BIND_CONSTANT(HALF_OFFSET_X);
	BIND_CONSTANT(HALF_OFFSET_Y);
	BIND_CONSTANT(HALF_OFFSET_DISABLED);

	BIND_CONSTANT(TILE_ORIGIN_TOP_LEFT);
	BIND_CONSTANT(TILE_ORIGIN_CENTER);
	BIND_CONSTANT(TILE_ORIGIN_BOTTOM_LEFT);
}

TileMap::TileMap() {
	// Transform notifications are off by default. Without this, bodies, occluders and navigation
	// polygons would stay behind when the map moves.
	set_notify_transform(true);
}

TileMap::~TileMap() {
	if (tile_set.is_valid()) {
		tile_set->remove_change_receptor(this);
	}
	// The server objects are known only by their handles and are not freed with the map's memory,
	// so the quadrants have to release them here.
	_clear_quadrants();
	tile_map.clear();
}
