#pragma once

#include "core/color.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/pool_vector.h"
#include "core/vector.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

class Image;
class MultiMesh;

// Turns the triangles of meshes inside a box into a sparse octree of cells
// whose leaves hold the averaged albedo, emission and normal of the geometry
// through them, with a coverage weight. One baker serves one bake on the
// calling thread and is then discarded; it is a plain object, not scriptable.
//
// Cells live in one flat array addressed by index (appending may move it);
// index 0 is the root and the others follow creation order.
class VoxelLightBaker {
public:
	enum DebugMode {
		DEBUG_ALBEDO,
		DEBUG_LIGHT,
	};

	// Both hold whatever int a baked lightmap's stored settings give; the
	// bake clamps the quality and gathers nothing for an unknown mode.
	enum BakeQuality : int {
		BAKE_QUALITY_LOW,
		BAKE_QUALITY_MEDIUM,
		BAKE_QUALITY_HIGH,
	};

	enum BakeMode : int {
		BAKE_MODE_CONE_TRACE,
		BAKE_MODE_RAY_TRACE,
	};

	static constexpr uint32_t CHILD_NONE = 0xFFFFFFFF;

	// Largest octree depth accepted: 10 levels give 512 leaves along the
	// longest side, the finest subdivision a probe offers; deeper trees from
	// a hand-edited scene would ask for billions of cells.
	static constexpr int MAX_OCTREE_LEVELS = 10;

	// One octree node; every field is 32 bits wide, so the array can be
	// handed out as words.
	struct Cell {
		uint32_t children[8];
		float albedo[3];
		float emission[3];
		float normal[3];
		uint32_t used_sides;
		float alpha;
		int32_t level;

		Cell() {
			for (int i = 0; i < 8; i++) {
				children[i] = CHILD_NONE;
			}
			for (int i = 0; i < 3; i++) {
				albedo[i] = 0;
				emission[i] = 0;
				normal[i] = 0;
			}
			used_sides = 0;
			alpha = 0;
			level = 0;
		}
	};

	// Per-cell light record; filled by light injection, empty while meshes
	// are plotted. Sides follow `aniso_normal`.
	struct Light {
		int x = 0, y = 0, z = 0;
		float side_light[6][3] = {};
		float side_direct_light[6][3] = {};
		int next_leaf = 0;
	};

	// A material's albedo and emission as square grids of
	// `bake_texture_size`² colours, row-major, row 0 the image's top row.
	struct MaterialCache {
		Vector<Color> albedo;
		Vector<Color> emission;
	};

	// The six cube sides of every per-side value: -X, +X, -Y, +Y, -Z, +Z.
	static const Vector3 aniso_normal[6];

	// One texel of the working grid of a lightmap, in cell space. A zero
	// position (or normal) marks a texel that no triangle covers.
	struct LightMap {
		Vector3 light;
		Vector3 position;
		Vector3 normal;
	};

	// A baked lightmap: width x height texels, row-major, three linear
	// floats (R, G, B) per texel, neither clamped nor gamma-encoded.
	struct LightMapData {
		int width = 0;
		int height = 0;
		PoolVector<float> light;
	};

	// Progress of make_lightmap, called on the calling thread once per row:
	// (user data, estimated seconds left, fraction done); true aborts.
	typedef bool (*BakeTimeFunc)(void *p_userdata, float p_secs_left, float p_fraction);

	// Texels of one grid row being gathered, and the random seeds of its
	// ray-traced texels (drawn on the calling thread, one per texel).
	struct LightMapRow {
		LightMap *texels = nullptr;
		const uint32_t *seeds = nullptr;
	};

	// Largest lightmap accepted from a mesh's size hint: a side of 16384
	// texels, 4096 x 4096 texels in all (the working grid then takes 600
	// MB). A hand-edited hint beyond that would exhaust memory.
	static constexpr int MAX_LIGHTMAP_SIDE = 16384;
	static constexpr int64_t MAX_LIGHTMAP_TEXELS = 4096 * 4096;
	// UV2 coordinates are meant to lie in [0, 1); beyond this magnitude a
	// second UV set is broken, and its texel coordinates would overflow.
	static constexpr float MAX_UV2_MAGNITUDE = 1024.0f;

	// make_lightmap's answer when its progress callback asked to stop. The
	// engine's error table has no name for this code; callers report it as
	// an abort by the user.
	static constexpr Error LIGHTMAP_ABORTED = Error(45);

private:
	Vector<Cell> cells;
	int octree_levels = 0;
	int first_leaf = -1;
	Vector<Light> bake_light;
	Map<Ref<Material>, MaterialCache> material_cache;
	int leaf_count = 0;
	AABB bounds;
	AABB octree_bounds;
	int axis_cells[3] = { 0, 0, 0 };
	Transform to_cell_space;
	int scan_grid_width = 4;
	int bake_texture_size = 128;
	float cell_size = 0;
	float propagation = 0.85f;
	float energy = 1.0f;
	BakeQuality bake_quality = BAKE_QUALITY_MEDIUM;
	BakeMode bake_mode = BAKE_MODE_CONE_TRACE;
	int plotted_cell_count = 0;

	MaterialCache _get_material_cache(const Ref<Material> &p_material);
	void _plot_face(int p_idx, int p_level, int p_x, int p_y, int p_z, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, const MaterialCache &p_material, const AABB &p_aabb);
	void _check_init_light();
	void _init_light_plot(int p_idx, int p_level, int p_x, int p_y, int p_z);
	// Marches from p_from along p_light_axis towards the leaf p_leaf and adds
	// the light when the first cell met is that leaf.
	void _march_and_light(int p_leaf, Vector3 p_from, const Vector3 &p_to, const Vector3 &p_light_axis, float p_adv, float p_far, const float *p_light_energy, float p_att, bool p_direct, bool p_start_whole_steps_before);
	void _plot_light_point(bool p_spot, const Vector3 &p_pos, const Vector3 &p_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct);
	void _sample_leaf(int p_idx, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, const MaterialCache &p_material, const AABB &p_aabb);

public:
	Vector<Color> _get_bake_texture(const Ref<Image> &p_image, const Color &p_color_mul, const Color &p_color_add) const;
	void _fixup_plot(int p_idx, int p_level);

	// Starts a new octree over p_bounds with p_levels levels (the root
	// included). Refuses, leaving no octree, a depth outside 1 ...
	// MAX_OCTREE_LEVELS and a box that is not finite or has no extent.
	Error begin_bake(int p_levels, const AABB &p_bounds);
	void plot_mesh(const Transform &p_xform, const Ref<Mesh> &p_mesh, const Vector<Ref<Material>> &p_materials, const Ref<Material> &p_override_material);
	void end_bake();

	// Light injection: every mesh must be plotted before the first of these,
	// which creates one light record per cell.
	void begin_bake_light(BakeQuality p_quality = BAKE_QUALITY_MEDIUM, BakeMode p_bake_mode = BAKE_MODE_CONE_TRACE, float p_propagation = 0.85f, float p_energy = 1.0f);
	void plot_light_directional(const Vector3 &p_direction, const Color &p_color, float p_energy, float p_indirect_energy, bool p_direct);
	void plot_light_omni(const Vector3 &p_pos, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, bool p_direct);
	void plot_light_spot(const Vector3 &p_pos, const Vector3 &p_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct);

	// Outputs of a fixed-up octree. The GI probe data is a 16-word header
	// and 12 words per cell; the capture octree is one 72-byte entry per
	// cell above level p_subdiv and needs the light records.
	PoolVector<int> create_gi_probe_data();
	PoolVector<uint8_t> create_capture_octree(int p_subdiv);

	// Bakes the lightmap of one mesh from the lit octree: every triangle is
	// rasterised in its second UV set into a grid of the mesh's lightmap size
	// hint, each covered texel gathers the light around it (cones or rays by
	// the bake mode), then the grid is blurred (ray mode), gets the direct
	// light of its leaves, and empty texels are filled from their nearest
	// covered neighbour. p_xform maps mesh space into the bake's space.
	// Needs begin_bake_light, the lights and end_bake first. OK with r_data
	// filled; ERR_INVALID_PARAMETER for a surface without vertices, normals
	// or UV2; LIGHTMAP_ABORTED when p_time_func asked to stop. On failure
	// r_data is left as it was.
	Error make_lightmap(const Transform &p_xform, const Ref<Mesh> &p_mesh, LightMapData &r_data, BakeTimeFunc p_time_func = nullptr, void *p_userdata = nullptr);

	// Rasterises one triangle, given in texel-grid UVs, into p_texels:
	// every covered texel of the width x height grid gets the interpolated
	// position and normal. May reorder the corners of p_vtx and p_normal.
	// The UVs must be finite and within MAX_UV2_MAGNITUDE.
	static void _plot_triangle(const Vector2 *p_uv, Vector3 *p_vtx, Vector3 *p_normal, LightMap *p_texels, int p_width, int p_height);
	// Gathers the light of texel p_x of a row (cones or rays by the bake
	// mode, times the energy); an uncovered texel is left alone. Safe to
	// call from several threads at once: it writes only that texel.
	void _lightmap_bake_point(uint32_t p_x, LightMapRow p_row);
	Vector3 _compute_pixel_light_at_pos(const Vector3 &p_pos, const Vector3 &p_normal) const;
	Vector3 _compute_ray_trace_at_pos(const Vector3 &p_pos, const Vector3 &p_normal, uint32_t p_seed) const;
	Vector3 _voxel_cone_trace(const Vector3 &p_pos, const Vector3 &p_direction, float p_aperture) const;
	void _sample_baked_octree_filtered_and_anisotropic(const Vector3 &p_posf, const Vector3 &p_direction, float p_level, Vector3 &r_color, float &r_alpha) const;
	static uint32_t xorshift32(uint32_t *p_state);

	// One cube per leaf, coloured by albedo or by light (which needs the
	// light records); null when the light is asked for without them.
	Ref<MultiMesh> create_debug_multimesh(DebugMode p_mode = DEBUG_ALBEDO);
	void _debug_mesh(int p_idx, int p_level, const AABB &p_aabb, Ref<MultiMesh> &p_multimesh, int &r_idx, DebugMode p_mode);

	uint32_t _find_cell_at_pos(const Cell *p_cells, int p_x, int p_y, int p_z) const;
	// The cell p_level steps below the root that holds the leaf position, or
	// CHILD_NONE where the tree is empty there.
	uint32_t _find_cell_at_level(const Cell *p_cells, int p_x, int p_y, int p_z, int p_level) const;
	static float _get_normal_advance(const Vector3 &p_normal);

	const Vector<Light> &get_bake_light() const { return bake_light; }
	int get_first_leaf() const { return first_leaf; }
	BakeQuality get_bake_quality() const { return bake_quality; }
	BakeMode get_bake_mode() const { return bake_mode; }
	float get_propagation() const { return propagation; }
	float get_energy() const { return energy; }

	float get_cell_size() const { return cell_size; }
	Transform get_to_cell_space_xform() const { return to_cell_space; }

	// Read access for the outputs and for tests.
	const Vector<Cell> &get_cells() const { return cells; }
	int get_octree_levels() const { return octree_levels; }
	int get_leaf_count() const { return leaf_count; }
	int get_plotted_cell_count() const { return plotted_cell_count; }
	AABB get_bounds() const { return bounds; }
	AABB get_octree_bounds() const { return octree_bounds; }
	int get_axis_cells(int p_axis) const { return axis_cells[p_axis]; }
	int get_bake_texture_size() const { return bake_texture_size; }
	// Copy of the cached grids of a material (built on first use).
	MaterialCache get_material_cache(const Ref<Material> &p_material) { return _get_material_cache(p_material); }
	int get_material_cache_size() const { return material_cache.size(); }

	// Separating-axis test of a triangle against an axis-aligned box;
	// touching counts as overlapping.
	static bool fast_tri_box_overlap(const Vector3 &p_box_centre, const Vector3 &p_box_half_size, const Vector3 *p_vertices);

	VoxelLightBaker() {}
};
