#pragma once

#include "core/map.h"
#include "core/math/transform_2d.h"
#include "core/resource.h"
#include "core/vector.h"
#include "scene/resources/material.h"
#include "scene/resources/navigation_polygon.h"
#include "scene/resources/occluder_polygon_2d.h"
#include "scene/resources/shape_2d.h"
#include "scene/resources/texture.h"

// A library of tile definitions filed under caller-chosen ids (any int, gaps
// and negatives allowed). Every pass over several tiles walks them in
// ascending id order, which is also the order they are saved in. A tile set
// binds no fixed properties: each tile is saved as "<id>/<key>" entries
// through the property hooks, so the stored form is the file format.
//
// A tile's material is a `ShaderMaterial`: a value of any other kind, from a
// script or a file, is kept as no material.
class Node;

class TileSet : public Resource {
	TDCLASS(TileSet, Resource);

public:
	// Any int: values from a file outside the lists are stored as given.
	enum TileMode : int {
		SINGLE_TILE,
		AUTO_TILE,
		ATLAS_TILE
	};

	enum BitmaskMode : int {
		BITMASK_2X2,
		BITMASK_3X3_MINIMAL,
		BITMASK_3X3
	};

	enum AutotileBindings {
		BIND_TOPLEFT = 1,
		BIND_TOP = 2,
		BIND_TOPRIGHT = 4,
		BIND_LEFT = 8,
		BIND_RIGHT = 32,
		BIND_BOTTOMLEFT = 64,
		BIND_BOTTOM = 128,
		BIND_BOTTOMRIGHT = 256
	};

	struct ShapeData {
		Ref<Shape2D> shape;
		Transform2D shape_transform;
		Vector2 autotile_coord;
		bool one_way_collision = false;
		float one_way_collision_margin = 1.0;
	};

	struct AutotileData {
		BitmaskMode bitmask_mode = BITMASK_2X2;
		Size2 size = Size2(64, 64);
		int spacing = 0;
		Vector2 icon_coord;
		Map<Vector2, uint16_t> flags;
		Map<Vector2, Ref<OccluderPolygon2D>> occluder_map;
		Map<Vector2, Ref<NavigationPolygon>> navpoly_map;
		Map<Vector2, int> priority_map;
		Map<Vector2, int> z_index_map;
	};

private:
	// The region is kept in whole pixels: setters truncate toward zero.
	struct TileRegion {
		int x = 0;
		int y = 0;
		int width = 0;
		int height = 0;
	};

	struct TileData {
		String name;
		Ref<Texture> texture;
		Ref<Texture> normal_map;
		Vector2 offset;
		TileRegion region;
		Vector<ShapeData> shapes_data;
		Vector2 occluder_offset;
		Ref<OccluderPolygon2D> occluder;
		Vector2 navigation_polygon_offset;
		Ref<NavigationPolygon> navigation_polygon;
		Ref<ShaderMaterial> material;
		TileMode tile_mode = SINGLE_TILE;
		Color modulate = Color(1, 1, 1, 1);
		AutotileData autotile_data;
		int z_index = 0;
	};

	Map<int, TileData> tile_map;

	ShapeData *_grow_shapes(int p_id, int p_index);
	const ShapeData *_find_shape(int p_id, int p_index) const;
	Array _tile_get_shapes(int p_id) const;
	void _tile_set_shapes(int p_id, const Array &p_shapes);
	Array _get_tiles_ids() const;
	void _decompose_convex_shape(const Ref<Shape2D> &p_shape);
	static bool _subtile_matches(const AutotileData &p_data, uint16_t p_stored, uint16_t p_bitmask);

	bool _set_autotile(int p_id, const String &p_key, const Variant &p_value);
	bool _get_autotile(const AutotileData &p_data, const String &p_key, Variant &r_ret) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void create_tile(int p_id);
	void remove_tile(int p_id);
	void clear();
	bool has_tile(int p_id) const;
	void get_tile_list(List<int> *r_tiles) const;
	int get_last_unused_tile_id() const;
	int find_tile_by_name(const String &p_name) const;

	void tile_set_name(int p_id, const String &p_name);
	String tile_get_name(int p_id) const;
	void tile_set_texture(int p_id, const Ref<Texture> &p_texture);
	Ref<Texture> tile_get_texture(int p_id) const;
	void tile_set_normal_map(int p_id, const Ref<Texture> &p_normal_map);
	Ref<Texture> tile_get_normal_map(int p_id) const;
	void tile_set_texture_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_texture_offset(int p_id) const;
	void tile_set_region(int p_id, const Rect2 &p_region);
	Rect2 tile_get_region(int p_id) const;
	void tile_set_material(int p_id, const Ref<ShaderMaterial> &p_material);
	Ref<ShaderMaterial> tile_get_material(int p_id) const;
	void tile_set_modulate(int p_id, const Color &p_modulate);
	Color tile_get_modulate(int p_id) const;
	void tile_set_tile_mode(int p_id, TileMode p_tile_mode);
	TileMode tile_get_tile_mode(int p_id) const;
	void tile_set_z_index(int p_id, int p_z_index);
	int tile_get_z_index(int p_id) const;
	void tile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder);
	Ref<OccluderPolygon2D> tile_get_light_occluder(int p_id) const;
	void tile_set_occluder_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_occluder_offset(int p_id) const;
	void tile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon);
	Ref<NavigationPolygon> tile_get_navigation_polygon(int p_id) const;
	void tile_set_navigation_polygon_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_navigation_polygon_offset(int p_id) const;

	// Setters at or beyond the end of the shape list first grow it with
	// default entries; getters there answer the defaults without a report.
	void tile_set_shape(int p_id, int p_shape_id, const Ref<Shape2D> &p_shape);
	Ref<Shape2D> tile_get_shape(int p_id, int p_shape_id) const;
	void tile_set_shape_transform(int p_id, int p_shape_id, const Transform2D &p_offset);
	Transform2D tile_get_shape_transform(int p_id, int p_shape_id) const;
	void tile_set_shape_offset(int p_id, int p_shape_id, const Vector2 &p_offset);
	Vector2 tile_get_shape_offset(int p_id, int p_shape_id) const;
	void tile_set_shape_one_way(int p_id, int p_shape_id, bool p_one_way);
	bool tile_get_shape_one_way(int p_id, int p_shape_id) const;
	void tile_set_shape_one_way_margin(int p_id, int p_shape_id, float p_margin);
	float tile_get_shape_one_way_margin(int p_id, int p_shape_id) const;
	void tile_add_shape(int p_id, const Ref<Shape2D> &p_shape, const Transform2D &p_transform, bool p_one_way = false, const Vector2 &p_autotile_coord = Vector2());
	int tile_get_shape_count(int p_id) const;
	void tile_set_shapes(int p_id, const Vector<ShapeData> &p_shapes);
	Vector<ShapeData> tile_get_shapes(int p_id) const;
	void tile_clear_shapes(int p_id);

	void autotile_set_bitmask_mode(int p_id, BitmaskMode p_mode);
	BitmaskMode autotile_get_bitmask_mode(int p_id) const;
	void autotile_set_size(int p_id, const Size2 &p_size);
	Size2 autotile_get_size(int p_id) const;
	void autotile_set_spacing(int p_id, int p_spacing);
	int autotile_get_spacing(int p_id) const;
	void autotile_set_icon_coordinate(int p_id, const Vector2 &p_coord);
	Vector2 autotile_get_icon_coordinate(int p_id) const;
	// Bitmask 0 removes the subtile's entry.
	void autotile_set_bitmask(int p_id, const Vector2 &p_coord, uint16_t p_flag);
	uint16_t autotile_get_bitmask(int p_id, const Vector2 &p_coord) const;
	void autotile_clear_bitmask_map(int p_id);
	void autotile_set_subtile_priority(int p_id, const Vector2 &p_coord, int p_priority);
	int autotile_get_subtile_priority(int p_id, const Vector2 &p_coord) const;
	void autotile_set_z_index(int p_id, const Vector2 &p_coord, int p_z_index);
	int autotile_get_z_index(int p_id, const Vector2 &p_coord) const;
	// A null occluder or polygon removes the subtile's entry.
	void autotile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder, const Vector2 &p_coord);
	Ref<OccluderPolygon2D> autotile_get_light_occluder(int p_id, const Vector2 &p_coord) const;
	void autotile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon, const Vector2 &p_coord);
	Ref<NavigationPolygon> autotile_get_navigation_polygon(int p_id, const Vector2 &p_coord) const;

	// Whether a cell of the drawn tile joins a neighbour holding the other
	// id: always for the same id, else as the script's "_is_tile_bound" says.
	bool is_tile_bound(int p_drawn_id, int p_neighbor_id);
	// The subtile for a cell: the script's "_forward_subtile_selection" for a
	// tile map when it answers a coordinate, else a matching subtile drawn
	// by priority with one engine-wide random number, else the icon.
	Vector2 autotile_get_subtile_for_bitmask(int p_id, uint16_t p_bitmask, const Node *p_tilemap_node = nullptr, const Vector2 &p_tile_location = Vector2());
	// By value: an atlas's map is built for the call, so maps asked for one
	// after another stay valid together.
	Map<Vector2, uint16_t> autotile_get_bitmask_map(int p_id) const;
	const Map<Vector2, int> &autotile_get_priority_map(int p_id) const;
	const Map<Vector2, int> &autotile_get_z_index_map(int p_id) const;
	const Map<Vector2, Ref<OccluderPolygon2D>> &autotile_get_light_oclusion_map(int p_id) const;
	const Map<Vector2, Ref<NavigationPolygon>> &autotile_get_navigation_map(int p_id) const;
};

