#pragma once

#include "core/map.h"
#include "core/set.h"
#include "scene/3d/spatial.h"
#include "scene/resources/mesh_library.h"

class Navigation;

// A level laid out as a sparse grid of cells, each holding an item of a
// MeshLibrary in one of 24 axis-aligned orientations. Cells are grouped in
// cubic octants of `octant_size` cells a side; each octant owns a static
// physics body, one multimesh per item drawn in it and the navigation
// registrations of its cells. Cell edits mark octants dirty and queue one
// deferred update per batch; setting changes rebuild every octant. Main
// thread only.
class GridMap : public Spatial {
	TDCLASS(GridMap, Spatial);

public:
	enum {
		INVALID_CELL_ITEM = -1
	};

	// Three signed 16-bit coordinates read as one number: x in bits 0-15,
	// y in 16-31, z in 32-47. Maps of keys run by z's bit pattern, then y's,
	// then x's, so negative coordinates sort after the others.
	union IndexKey {
		struct {
			int16_t x;
			int16_t y;
			int16_t z;
		};
		uint64_t key;

		bool operator<(const IndexKey &p_key) const { return key < p_key.key; }

		IndexKey() { key = 0; }
	};

	// Item id in bits 0-15, orientation in bits 16-20, the rest zero.
	union Cell {
		struct {
			unsigned int item : 16;
			unsigned int rot : 5;
			unsigned int layer : 11;
		};
		uint32_t cell;

		Cell() {
			item = 0;
			rot = 0;
			layer = 0;
		}
	};

	union OctantKey {
		struct {
			int16_t x;
			int16_t y;
			int16_t z;
			int16_t empty;
		};
		uint64_t key;

		bool operator<(const OctantKey &p_key) const { return key < p_key.key; }

		OctantKey() { key = 0; }
	};

	struct Octant {
		struct NavMesh {
			int id = -1;
			Transform transform;
		};
		struct MultimeshInstance {
			RID instance;
			RID multimesh;
		};

		Vector<MultimeshInstance> multimeshes;
		// The octant's cells in key order, each with its entry in the grid
		// map's cell map (entries stay put until erased), so a rebuild reads
		// the cells without looking each one up again.
		Map<IndexKey, Map<IndexKey, Cell>::Element *> cells;
		bool dirty = false;
		RID body;
		Map<IndexKey, NavMesh> navmeshes;
	};

	struct BakedMesh {
		Ref<Mesh> mesh;
		RID instance;
	};

private:
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	Transform cached_global_transform;

	Vector3 cell_size = Vector3(2, 2, 2);
	int octant_size = 8;
	bool center_x = true;
	bool center_y = true;
	bool center_z = true;
	float cell_scale = 1.0;
	Navigation *navigation_node = nullptr;

	bool clip_enabled = false;
	bool clip_from_above = true;
	int clip_level = 0;
	bool rebuilding_octants = false;
	Vector3::Axis clip_axis = Vector3::AXIS_Z;

	Ref<MeshLibrary> mesh_library;

	Map<OctantKey, Octant *> octant_map;
	Map<IndexKey, Cell> cell_map;

	bool update_pending = false;

	Vector<BakedMesh> baked_meshes;

	Transform _cell_transform(const IndexKey &p_key, const Cell &p_cell) const;
	OctantKey _octant_key(const IndexKey &p_key) const;

	// Reports a coordinate past the 16-bit range.
	// Whether a cell's coordinates are in reach; if not, reported as p_call.
	static bool _cell_in_range(const char *p_call, int p_x, int p_y, int p_z);
	// The cell's octant, made (with its body) when missing, marked dirty.
	Octant &_octant_add_cell(Map<IndexKey, Cell>::Element *p_cell);
	void _reset_collision_bits();
	void _update_visibility();
	void _queue_octants_dirty();
	// The full rebuild. With p_regroup (a new octant size, or cells loaded
	// from "data") the cells are sorted into octants anew; otherwise each
	// octant keeps its cells and gets new server objects.
	void _recreate_octant_data(bool p_regroup = false);
	void _renew_octants();
	void _octant_make_body(Octant &r_octant);
	// Drops every octant and its server objects; the cells stay.
	void _drop_octants();
	void _clear_internal();

	bool _octant_update(const OctantKey &p_key);
	void _octant_clean_up(const OctantKey &p_key);
	void _octant_enter_world(const OctantKey &p_key);
	void _octant_exit_world(const OctantKey &p_key);
	void _octant_transform(const OctantKey &p_key);

	void _set_baked_meshes(const Array &p_meshes);
	Array _get_baked_meshes() const;
	bool _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	void set_theme(const Ref<MeshLibrary> &p_theme);
	Ref<MeshLibrary> get_theme() const;
	void set_mesh_library(const Ref<MeshLibrary> &p_mesh_library);
	Ref<MeshLibrary> get_mesh_library() const { return mesh_library; }

	void set_cell_size(const Vector3 &p_size);
	Vector3 get_cell_size() const { return cell_size; }
	// Refuses sizes below 1: the octant of a cell divides by it.
	void set_octant_size(int p_size);
	int get_octant_size() const { return octant_size; }
	void set_center_x(bool p_enable);
	bool get_center_x() const { return center_x; }
	void set_center_y(bool p_enable);
	bool get_center_y() const { return center_y; }
	void set_center_z(bool p_enable);
	bool get_center_z() const { return center_z; }
	void set_cell_scale(float p_scale);
	float get_cell_scale() const { return cell_scale; }

	// Coordinates are stored in 16 bits: |x|, |y|, |z| above 32,767 are
	// refused, so a cell never lands on another one.
	void set_cell_item(int p_x, int p_y, int p_z, int p_item, int p_rot = 0);
	int get_cell_item(int p_x, int p_y, int p_z) const;
	int get_cell_item_orientation(int p_x, int p_y, int p_z) const;

	Vector3 world_to_map(const Vector3 &p_world) const;
	Vector3 map_to_world(int p_x, int p_y, int p_z) const;

	void _update_octants_callback();
	void resource_changed(const RES &p_res);

	void set_clip(bool p_enabled, bool p_from_above = true, int p_level = 0, Vector3::Axis p_axis = Vector3::AXIS_X);

	void clear();

	Array get_used_cells() const;
	Array get_meshes();

	void clear_baked_meshes();
	void make_baked_meshes(bool p_gen_lightmap_uv = false, float p_lightmap_uv_texel_size = 0.1);
	Array get_bake_meshes();
	RID get_bake_mesh_instance(int p_idx);

	// For tests and tools: the octants and what each holds.
	Vector<OctantKey> get_octant_keys() const;
	const Octant *get_octant(const OctantKey &p_key) const;
	int get_baked_mesh_count() const { return baked_meshes.size(); }
	bool is_update_pending() const { return update_pending; }
	Navigation *get_navigation_node() const { return navigation_node; }

	GridMap();
	~GridMap();
};
