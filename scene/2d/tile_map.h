#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/pool_vector.h"
#include "core/self_list.h"
#include "core/vset.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/tile_set.h"

class Navigation2D;

// A sparse grid of tiles from a TileSet. Cells live in an ordered map keyed
// by (y, x); nothing is stored for empty cells. Cells are grouped in square
// quadrants, each drawn by its own canvas items, colliding through its own
// static body and registering its cells' navigation polygons and light
// occluders. A cell change only marks its quadrant dirty: one deferred
// `update_dirty_quadrants` per frame rebuilds the dirty quadrants whole.
//
// Cell coordinates are kept in 16 bits (the saved format packs them so);
// coordinates outside -32768..32767 are refused with a report rather than
// wrapped, since a wrapped cell would sit outside the quadrant that holds it.
class TileMap : public Node2D {
	TDCLASS(TileMap, Node2D);

public:
	// Any int underneath: values from files outside the lists are kept.
	enum Mode : int {
		MODE_SQUARE,
		MODE_ISOMETRIC,
		MODE_CUSTOM
	};

	enum HalfOffset : int {
		HALF_OFFSET_X,
		HALF_OFFSET_Y,
		HALF_OFFSET_DISABLED
	};

	enum TileOrigin : int {
		TILE_ORIGIN_TOP_LEFT,
		TILE_ORIGIN_CENTER,
		TILE_ORIGIN_BOTTOM_LEFT
	};

	enum {
		INVALID_CELL = -1
	};

	// The range a cell coordinate may take: 16 bits signed.
	static const int CELL_COORD_MIN = -32768;
	static const int CELL_COORD_MAX = 32767;

	union PosKey {
		struct {
			int16_t x;
			int16_t y;
		};
		uint32_t key;

		// Rows top to bottom, then columns left to right.
		bool operator<(const PosKey &p_k) const { return (y < p_k.y) || (y == p_k.y && x < p_k.x); }
		bool operator==(const PosKey &p_k) const { return key == p_k.key; }
		bool operator!=(const PosKey &p_k) const { return key != p_k.key; }

		Vector2 to_vector2() const { return Vector2(x, y); }

		PosKey(int16_t p_x, int16_t p_y) {
			x = p_x;
			y = p_y;
		}
		PosKey() {
			x = 0;
			y = 0;
		}
	};

	union Cell {
		struct {
			int32_t id : 24;
			bool flip_h : 1;
			bool flip_v : 1;
			bool transpose : 1;
			int16_t autotile_coord_x : 16;
			int16_t autotile_coord_y : 16;
		};
		uint64_t _u64t;
		Cell() { _u64t = 0; }
	};

	struct Quadrant {
		Vector2 pos;
		List<RID> canvas_items;
		RID body;

		SelfList<Quadrant> dirty_list;

		struct NavPoly {
			int id = 0;
			Transform2D xform;
		};

		struct Occluder {
			RID id;
			Transform2D xform;
		};

		Map<PosKey, NavPoly> navpoly_ids;
		Map<PosKey, Occluder> occluder_instances;

		VSet<PosKey> cells;

		// Copies everything but the dirty link: a record filed in the
		// quadrant map keeps its own place in the dirty list.
		void operator=(const Quadrant &p_q);
		Quadrant(const Quadrant &p_q);
		Quadrant();
	};

private:
	Ref<TileSet> tile_set;
	int cell_size_x = 64;
	int cell_size_y = 64;
	int quadrant_size = 16;
	Mode mode = MODE_SQUARE;
	Transform2D custom_transform;
	HalfOffset half_offset = HALF_OFFSET_DISABLED;
	TileOrigin tile_origin = TILE_ORIGIN_TOP_LEFT;

	Map<PosKey, Cell> tile_map;
	List<PosKey> dirty_bitmask;
	Map<PosKey, Quadrant> quadrant_map;
	SelfList<Quadrant>::List dirty_quadrant_list;

	bool pending_update = false;
	// From the entry to the exit: the tree's handlers of the last exit steps
	// find the map still inside after its quadrants left the world.
	bool in_world = false;
	Rect2 rect_cache;
	Rect2 used_size_cache;
	bool used_size_cache_dirty = true;
	bool quadrant_order_dirty = false;
	bool y_sort_mode = false;
	bool clip_uv = false;
	float fp_adjust = 0.00001;
	float friction = 1.0;
	float bounce = 0.0;
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	bool use_kinematic = false;
	Navigation2D *navigation = nullptr;
	mutable int format = 0;
	int occluder_light_mask = 1;

	int _effective_quadrant_size() const { return y_sort_mode ? 1 : quadrant_size; }
	PosKey _quadrant_key(int p_x, int p_y) const;
	Vector2 _map_to_world(int p_x, int p_y, bool p_ignore_ofs = false) const;

	Map<PosKey, Quadrant>::Element *_create_quadrant(const PosKey &p_qk);
	void _erase_quadrant(Map<PosKey, Quadrant>::Element *p_q);
	void _make_quadrant_dirty(Map<PosKey, Quadrant>::Element *p_q, bool p_update = true);
	void _release_quadrant_objects(Quadrant &r_q);
	void _fix_cell_transform(Transform2D &r_xform, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_size) const;
	void _square_up(Vector2 &r_offset, const Size2 &p_size, const Cell &p_cell) const;
	void _add_cell_objects(Quadrant &r_q, const PosKey &p_key, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_size, int &r_shape_index, const Transform2D &p_nav_rel);

	void _update_quadrant_space(const RID &p_space);
	void _update_quadrant_transform();
	void _update_all_items_material_state();

	Transform2D _navigation_relative_transform() const;
	Navigation2D *_find_navigation() const;
	void _release_quadrant_navigation(Quadrant &r_q);
	void _add_cell_navigation(Quadrant &r_q, const PosKey &p_key, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_size, const Transform2D &p_nav_rel);
	void _update_quadrant_navigation(Quadrant &r_q, const Transform2D &p_nav_rel);

	// Whole records only; what is left over or names a bad id is reported.
	void _set_tile_data(const PoolVector<int> &p_data);
	PoolVector<int> _get_tile_data() const;

	void _set_old_cell_size(int p_size) { set_cell_size(Size2(p_size, p_size)); }
	int _get_old_cell_size() const { return cell_size_x; }

	void _set_celld(const Vector2 &p_pos, const Dictionary &p_data);

	Array _get_used_cells() const { return get_used_cells(); }

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

	void _changed_callback(Object *p_changed, const char *p_prop) override;

public:
	void set_tileset(const Ref<TileSet> &p_tileset);
	Ref<TileSet> get_tileset() const { return tile_set; }

	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }

	void set_half_offset(HalfOffset p_half_offset);
	HalfOffset get_half_offset() const { return half_offset; }

	void set_tile_origin(TileOrigin p_tile_origin);
	TileOrigin get_tile_origin() const { return tile_origin; }

	// Refuses axes that are not finite or have no area: the map's
	// conversions divide by them.
	void set_custom_transform(const Transform2D &p_xform);
	Transform2D get_custom_transform() const { return custom_transform; }

	void set_cell_size(Size2 p_size);
	Size2 get_cell_size() const { return Size2(cell_size_x, cell_size_y); }

	void set_quadrant_size(int p_size);
	int get_quadrant_size() const { return quadrant_size; }

	void set_cell(int p_x, int p_y, int p_tile, bool p_flip_x = false, bool p_flip_y = false, bool p_transpose = false, Vector2 p_autotile_coord = Vector2());
	void set_cellv(const Vector2 &p_pos, int p_tile, bool p_flip_x = false, bool p_flip_y = false, bool p_transpose = false);
	int get_cell(int p_x, int p_y) const;
	int get_cellv(const Vector2 &p_pos) const;
	bool is_cell_x_flipped(int p_x, int p_y) const;
	bool is_cell_y_flipped(int p_x, int p_y) const;
	bool is_cell_transposed(int p_x, int p_y) const;
	void set_cell_autotile_coord(int p_x, int p_y, const Vector2 &p_coord);
	Vector2 get_cell_autotile_coord(int p_x, int p_y) const;

	void update_cell_bitmask(int p_x, int p_y);
	void update_bitmask_area(const Vector2 &p_pos);
	void update_bitmask_region(const Vector2 &p_start = Vector2(), const Vector2 &p_end = Vector2());
	void make_bitmask_area_dirty(const Vector2 &p_pos);
	void update_dirty_bitmask();

	void _clear_quadrants();
	void _recreate_quadrants();
	void update_dirty_quadrants();

	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_use_kinematic(bool p_use_kinematic);
	bool get_collision_use_kinematic() const { return use_kinematic; }
	void set_collision_friction(float p_friction);
	float get_collision_friction() const { return friction; }
	void set_collision_bounce(float p_bounce);
	float get_collision_bounce() const { return bounce; }

	void set_occluder_light_mask(int p_mask);
	int get_occluder_light_mask() const { return occluder_light_mask; }

	void set_y_sort_mode(bool p_enable);
	bool is_y_sort_mode_enabled() const { return y_sort_mode; }
	void set_clip_uv(bool p_enable);
	bool get_clip_uv() const { return clip_uv; }

	Transform2D get_cell_transform() const;
	Vector2 get_cell_draw_offset() const;
	Vector2 map_to_world(const Vector2 &p_pos, bool p_ignore_ofs = false) const;
	Vector2 world_to_map(const Vector2 &p_pos) const;

	Array get_used_cells() const;
	Array get_used_cells_by_id(int p_id) const;
	Rect2 get_used_rect();

	void fix_invalid_tiles();
	void clear();

	void set_light_mask(int p_light_mask) override;
	void set_material(const Ref<Material> &p_material) override;
	void set_use_parent_material(bool p_use_parent_material) override;
	Rect2 _edit_get_rect() const override;

	String get_configuration_warning() const override { return String(); }

	// For tests and tools: the quadrants as they stand.
	const Map<PosKey, Quadrant> &get_quadrant_map() const { return quadrant_map; }
	bool is_update_pending() const { return pending_update; }
	int get_format() const { return format; }

	TileMap();
	~TileMap();
};
