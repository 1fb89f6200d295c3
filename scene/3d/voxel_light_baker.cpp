/*
 * Bakes bounced light for a scene. Triangles are voxelised into a sparse octree whose leaves
 * collect albedo, emission and normal; lights are then marched through that octree, and the lit
 * leaves are averaged up into their parents. The calls run in that order: begin_bake, plot_mesh
 * for the meshes, begin_bake_light and the plot_light methods, end_bake, and then the exporters
 * that write probe data, a capture octree, a debug multimesh or a lightmap. The shared state is
 * `cells`, with the root at index 0, and `bake_light`, a parallel array addressed by the same
 * index, which the light code creates on first use.
 */
#include "scene/3d/voxel_light_baker.h"

#include "core/image.h"
#include "core/math/face3.h"
#include "core/math/finite.h"
#include "core/math/plane.h"
#include "core/os/os.h"
#include "core/os/thread_process_array.h"
#include "core/print_string.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/texture.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

// The order is part of the data: entry i is the direction behind side i of a light record. Bounced
// light is filed by the direction a ray travels when it meets the surface, so a floor with normal
// +Y is stored on side 2, (0, -1, 0), and a downward ray with a positive dot on that entry reads
// it back. Reordering the table changes what exported capture data means.
const Vector3 VoxelLightBaker::aniso_normal[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};

// Below this squared distance a point counts as lying on a vertex, so the
// vertex's own UV and normal are used instead of barycentric weights.
static const float VERTEX_SNAP_SQUARED = 1e-10f;

// An averaged leaf normal shorter than this comes from opposing faces that
// cancel out; it carries no direction and is zeroed.
static const float MIN_LEAF_NORMAL = 0.01f;

// --- Triangle / box overlap (separating axes) ---

static inline void _find_min_max(float p_a, float p_b, float p_c, float &r_min, float &r_max) {
	r_min = MIN(p_a, MIN(p_b, p_c));
	r_max = MAX(p_a, MAX(p_b, p_c));
}

// Tests a plane against a box centred on the origin by looking at two opposite corners: vmin lies
// farthest against the normal and vmax farthest along it. If vmin is already in front, or vmax
// still behind, the whole box is on one side. With normal (0, 1, 0), p_d -2 and a half size of 1,
// vmax gives 1 - 2 = -1, so the plane y = 2 misses. Touching counts as overlap.
static bool _plane_box_overlap(const Vector3 &p_normal, float p_d, const Vector3 &p_half) {
	Vector3 vmin, vmax;
	for (int q = 0; q < 3; q++) {
		if (p_normal[q] > 0.0f) {
			vmin[q] = -p_half[q];
			vmax[q] = p_half[q];
		} else {
			vmin[q] = p_half[q];
			vmax[q] = -p_half[q];
		}
	}
	if (p_normal.dot(vmin) + p_d > 0.0f) {
		return false;
	}
	return p_normal.dot(vmax) + p_d >= 0.0f;
}

// Projects the triangle and the box on the axis edge x unit(p_axis) and
// reports whether the axis separates them.
static inline bool _edge_axis_separates(const Vector3 &p_edge, int p_axis, const Vector3 *p_v, const Vector3 &p_half) {
	Vector3 unit;
	unit[p_axis] = 1;
	// An edge parallel to the unit axis gives a zero cross product. The projections and the radius
	// are then all 0, both strict comparisons fail, and the axis separates nothing, so no special
	// case is needed.
	const Vector3 axis = p_edge.cross(unit);
	const float p0 = axis.dot(p_v[0]);
	const float p1 = axis.dot(p_v[1]);
	const float p2 = axis.dot(p_v[2]);
	float mn, mx;
	_find_min_max(p0, p1, p2, mn, mx);
	// Half the length of the box's shadow on this axis. The axis is not normalised, which is fine
	// because the triangle's projections carry the same scale.
	const float rad = Math::abs(axis.x) * p_half.x + Math::abs(axis.y) * p_half.y + Math::abs(axis.z) * p_half.z;
	return mn > rad || mx < -rad;
}

// Looks for a separating axis among thirteen: three edges crossed with three box axes, the box
// axes themselves and the triangle's normal. One that separates settles the answer as no overlap.
// Mere contact counts as overlap, so a face lying on the border of two cells is reported for both.
bool VoxelLightBaker::fast_tri_box_overlap(const Vector3 &p_box_centre, const Vector3 &p_box_half_size, const Vector3 *p_vertices) {
	// With the box centre as origin the box is symmetric on every axis, so its projection is just
	// a radius either side of zero.
	const Vector3 v[3] = { p_vertices[0] - p_box_centre, p_vertices[1] - p_box_centre, p_vertices[2] - p_box_centre };
	const Vector3 e[3] = { v[1] - v[0], v[2] - v[1], v[0] - v[2] };

	for (int i = 0; i < 3; i++) {
		for (int axis = 0; axis < 3; axis++) {
			if (_edge_axis_separates(e[i], axis, v, p_box_half_size)) {
				return false;
			}
		}
	}

	for (int axis = 0; axis < 3; axis++) {
		float mn, mx;
		_find_min_max(v[0][axis], v[1][axis], v[2][axis], mn, mx);
		if (mn > p_box_half_size[axis] || mx < -p_box_half_size[axis]) {
			return false;
		}
	}

	// For a triangle with no area the normal is zero and the plane test passes, which leaves the
	// decision to the twelve axes tested before it.
	const Vector3 normal = e[0].cross(e[1]);
	return _plane_box_overlap(normal, -normal.dot(v[0]), p_box_half_size);
}

// --- Material grids ---

Vector<Color> VoxelLightBaker::_get_bake_texture(const Ref<Image> &p_image, const Color &p_color_mul, const Color &p_color_add) const {
	// Turns an image into a square grid of bake_texture_size texels, each being image *
	// p_color_mul + p_color_add per channel. A fixed size lets _sample_leaf index albedo and
	// emission with one texel number, whatever the size of the source images.
	const int size = bake_texture_size;
	Vector<Color> ret;
	FAIL_IF_V(ret.resize(size * size) != OK, Vector<Color>());
	Color *w = ret.ptrw();

	// Without an image p_color_mul plays no part and the grid is filled with p_color_add. Callers
	// that have a plain colour therefore pass it as the added colour, not as the multiplier.
	if (p_image.is_null() || p_image->empty()) {
		for (int i = 0; i < size * size; i++) {
			w[i] = p_color_add;
		}
		return ret;
	}

	// The material's own image is never changed.
	Ref<Image> image = p_image->duplicate();
	if (image->is_compressed()) {
		image->decompress();
	}
	image->convert(Image::FORMAT_RGBA8);
	image->resize(size, size, Image::INTERPOLATE_CUBIC);

	PoolVector<uint8_t> data = image->get_data();
	// Conversion and resizing are checked by their result, because the loop below reads size *
	// size * 4 bytes and would run past the data if either had not taken place.
	if (image->get_format() != Image::FORMAT_RGBA8 || image->get_width() != size || image->get_height() != size || data.size() < size * size * 4) {
		// No decoder for this format: bake as if no image were set, so the
		// grid keeps its size.
		for (int i = 0; i < size * size; i++) {
			w[i] = p_color_add;
		}
		return ret;
	}
	PoolVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < size * size; i++) {
		const uint8_t *px = &r[i * 4];
		// For example, a byte of 128 with a multiplier of 0.5 and nothing added gives 0.5 * 128 /
		// 255, about 0.25. Alpha comes straight from the image and is neither multiplied nor added
		// to.
		w[i] = Color(p_color_mul.r * px[0] / 255.0f + p_color_add.r,
				p_color_mul.g * px[1] / 255.0f + p_color_add.g,
				p_color_mul.b * px[2] / 255.0f + p_color_add.b,
				px[3] / 255.0f);
	}
	return ret;
}

static Ref<Image> _texture_image(const Ref<Texture> &p_texture) {
	if (p_texture.is_null()) {
		return Ref<Image>();
	}
	return p_texture->get_data();
}

// Returns the two colour grids of a material, building them on the first request and keeping them
// until begin_bake clears the cache. A material edited in the middle of a bake therefore keeps its
// first look. A null material is a valid key as well and gets the same entry as a material of
// another type: white albedo and no emission.
VoxelLightBaker::MaterialCache VoxelLightBaker::_get_material_cache(const Ref<Material> &p_material) {
	Map<Ref<Material>, MaterialCache>::Element *found = material_cache.find(p_material);
	if (found) {
		return found->get();
	}

	MaterialCache mc;
	Ref<SpatialMaterial> mat = p_material;
	if (mat.is_valid()) {
		Ref<Texture> albedo_tex = mat->get_texture(SpatialMaterial::TEXTURE_ALBEDO);
		if (albedo_tex.is_valid()) {
			mc.albedo = _get_bake_texture(_texture_image(albedo_tex), mat->get_albedo(), Color(0, 0, 0));
		} else {
			mc.albedo = _get_bake_texture(Ref<Image>(), Color(1, 1, 1), mat->get_albedo());
		}

		const Color e = mat->get_emission();
		const float energy_mul = mat->get_emission_energy();
		const Ref<Image> emission_img = _texture_image(mat->get_texture(SpatialMaterial::TEXTURE_EMISSION));
		// With the add operator a texel becomes (texture + colour) * energy, so a material without
		// an emission texture still emits its plain colour. Otherwise it is texture * colour *
		// energy, and without a texture that grid is black.
		if (mat->get_emission_operator() == SpatialMaterial::EMISSION_OP_ADD) {
			mc.emission = _get_bake_texture(emission_img, Color(1, 1, 1) * energy_mul, e * energy_mul);
		} else {
			mc.emission = _get_bake_texture(emission_img, e * energy_mul, Color(0, 0, 0));
		}
	} else {
		mc.albedo = _get_bake_texture(Ref<Image>(), Color(0, 0, 0), Color(1, 1, 1));
		mc.emission = _get_bake_texture(Ref<Image>(), Color(0, 0, 0), Color(0, 0, 0));
	}

	material_cache.insert(p_material, mc);
	return mc;
}

// --- Octree ---

Error VoxelLightBaker::begin_bake(int p_levels, const AABB &p_bounds) {
	// The old tree is dropped before the arguments are checked. A refused call thus leaves `cells`
	// empty, which is the state plot_mesh and end_bake test for.
	cells.clear();
	material_cache.clear();
	leaf_count = 0;
	plotted_cell_count = 0;

	FAIL_IF_V_MSG(p_levels < 1 || p_levels > MAX_OCTREE_LEVELS, ERR_INVALID_PARAMETER, "Octree depth must lie between 1 and " + itos(MAX_OCTREE_LEVELS) + ", got " + itos(p_levels) + ".");
	FAIL_IF_V_MSG(!is_finite(p_bounds), ERR_INVALID_PARAMETER, "Bake bounds must be finite.");
	const int longest = p_bounds.get_longest_axis_index();
	const float length = p_bounds.size[longest];
	// Written as a negated comparison, so zero and negative lengths are refused together. The
	// length is a divisor once the cell space transform is inverted below.
	FAIL_IF_V_MSG(!(length > 0), ERR_INVALID_PARAMETER, "Bake bounds must have a positive extent.");

	bounds = p_bounds;
	octree_levels = p_levels;
	// The root exists from here on, even if no triangle is ever plotted; the recursive walks start
	// at index 0 and rely on it.
	cells.push_back(Cell());

	octree_bounds = p_bounds;
	// The root is level 0 and leaves sit at level p_levels - 1, so the longest axis has
	// 2^(p_levels - 1) leaves: 8 levels give 128.
	axis_cells[longest] = 1 << (p_levels - 1);
	for (int i = 0; i < 3; i++) {
		if (i == longest) {
			continue;
		}
		// Halves the cell count while half the length would still hold this side. With a longest
		// side of 8 in 64 cells and a side of 3, one halving gives s = 4 and n = 32; the next
		// would leave 2, which is too short. Length and count shrink together, so s / n stays the
		// leaf size of the longest axis.
		int n = axis_cells[longest];
		float s = length;
		// n stops at 1: a side thinner than one leaf still gets one.
		while (n > 1 && s * 0.5f >= p_bounds.size[i]) {
			s *= 0.5f;
			n >>= 1;
		}
		axis_cells[i] = n;
		octree_bounds.size[i] = s;
	}

	// World to cell space in two steps: the inverse of to_bounds maps the longest side to 0..1,
	// and to_grid stretches that to leaf units. The scale is the same on all three axes, so a
	// distance can be converted by one factor, as _plot_light_point does with the light's radius.
	Transform to_bounds;
	to_bounds.basis.scale(Vector3(length, length, length));
	to_bounds.origin = p_bounds.position;
	Transform to_grid;
	to_grid.basis.scale(Vector3(axis_cells[longest], axis_cells[longest], axis_cells[longest]));
	to_cell_space = to_grid * to_bounds.affine_inverse();
	cell_size = length / axis_cells[longest];
	return OK;
}

// UV and normal at a point of the triangle: a vertex's own values on a
// vertex, barycentric weights elsewhere.
static void _interpolate(const Vector3 &p_pos, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, Vector2 &r_uv, Vector3 &r_normal) {
	for (int i = 0; i < 3; i++) {
		// On a corner its own values are copied, which avoids rounding in the weights and picks
		// exactly the texel the corner names.
		if (p_pos.distance_squared_to(p_vtx[i]) < VERTEX_SNAP_SQUARED) {
			r_uv = p_uv[i];
			r_normal = p_normal[i];
			return;
		}
	}
	const Vector3 v0 = p_vtx[1] - p_vtx[0];
	const Vector3 v1 = p_vtx[2] - p_vtx[0];
	const Vector3 v2 = p_pos - p_vtx[0];
	const float d00 = v0.dot(v0);
	const float d01 = v0.dot(v1);
	const float d11 = v1.dot(v1);
	const float d20 = v2.dot(v0);
	const float d21 = v2.dot(v1);
	// The barycentric weights solve a two by two system by dot products. For corners (0, 0, 0),
	// (4, 0, 0), (0, 4, 0) and the point (1, 1, 0), d00 and d11 are 16, d01 is 0, d20 and d21 are
	// 4 and denom is 256, so v and w are 64 / 256 = 0.25 and u is 0.5.
	const float denom = d00 * d11 - d01 * d01;
	// Corners on one line or on one spot make the system unsolvable; the first corner then stands
	// for the whole triangle.
	if (denom == 0) {
		r_uv = p_uv[0];
		r_normal = p_normal[0];
		return;
	}
	const float v = (d11 * d20 - d01 * d21) / denom;
	const float w = (d00 * d21 - d01 * d20) / denom;
	const float u = 1.0f - v - w;
	r_uv = p_uv[0] * u + p_uv[1] * v + p_uv[2] * w;
	Vector3 n = p_normal[0] * u + p_normal[1] * v + p_normal[2] * w;
	const float len = n.length();
	// Corner normals that cancel out, or a mesh without normals, end as the zero vector. Callers
	// read that as "no direction" and put the face normal in its place.
	r_normal = len == 0 ? Vector3() : n / len;
	// Corners near the float limit overflow the weights; fall back to the
	// first vertex's UV and to the face normal rather than store NaN.
	if (!is_finite(r_uv)) {
		r_uv = p_uv[0];
	}
	if (!is_finite(r_normal)) {
		r_normal = Vector3();
	}
}

static int _texel_index(const Vector2 &p_uv, int p_size) {
	if (!is_finite(p_uv)) {
		return 0;
	}
	// UVs repeat outside 0..1. With p_size 128, (-0.25, 1.5) wraps to (0.75, 0.5), which is column
	// 96 and row 64, so index 64 * 128 + 96 = 8288. The clamp below catches a tiny negative UV
	// whose wrapped value rounds up to 1.0 and would land one texel past the end.
	int tx = int(Math::fposmod(p_uv.x, 1.0f) * p_size);
	int ty = int(Math::fposmod(p_uv.y, 1.0f) * p_size);
	tx = CLAMP(tx, 0, p_size - 1);
	ty = CLAMP(ty, 0, p_size - 1);
	return ty * p_size + tx;
}

// Adds one triangle's share to a leaf. The leaf is cut into scan_grid_width squared columns along
// the axis the face is most square to, and each column the triangle touches takes one sample. Sums
// are added to the cell rather than assigned, because several triangles can share a leaf; `alpha`
// gathers the covered fraction, and _fixup_plot later divides by it.
void VoxelLightBaker::_sample_leaf(int p_idx, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, const MaterialCache &p_material, const AABB &p_aabb) {
	const int size = bake_texture_size;
	const Color *albedo = p_material.albedo.ptr();
	const Color *emission = p_material.emission.ptr();

	Vector3 face_normal = (p_vtx[0] - p_vtx[2]).cross(p_vtx[0] - p_vtx[1]);
	const float fn_len = face_normal.length();
	face_normal = fn_len == 0 ? Vector3() : face_normal / fn_len;
	if (!is_finite(face_normal)) {
		face_normal = Vector3(); // the cross product overflowed
	}
	const Plane plane(face_normal, face_normal.dot(p_vtx[0]));
	const Face3 face(p_vtx[0], p_vtx[1], p_vtx[2]);

	// The columns run along the largest component of the face normal, where the triangle shows its
	// widest outline and so meets the most columns. Ties keep the lower axis, and a zero normal
	// ends up on x.
	int axis = 0;
	for (int i = 1; i < 3; i++) {
		if (Math::abs(face_normal[i]) > Math::abs(face_normal[axis])) {
			axis = i;
		}
	}
	const int ax1 = (axis + 1) % 3;
	const int ax2 = (axis + 2) % 3;
	Vector3 axis_vec;
	axis_vec[axis] = 1;
	Vector3 t1;
	t1[ax1] = p_aabb.size[ax1] / scan_grid_width;
	Vector3 t2;
	t2[ax2] = p_aabb.size[ax2] / scan_grid_width;

	float albedo_sum[3] = { 0, 0, 0 };
	float emission_sum[3] = { 0, 0, 0 };
	Vector3 normal_sum;
	int hits = 0;

	const float depth = p_aabb.size[axis];
	for (int i = 0; i < scan_grid_width; i++) {
		for (int j = 0; j < scan_grid_width; j++) {
			const Vector3 from = p_aabb.position + t1 * i + t2 * j;
			const Vector3 half = (t1 + t2 + axis_vec * depth) * 0.5f;
			// The column's own box is tested, not the whole leaf, so the number of hits measures
			// how much of the leaf's cross section the triangle covers.
			if (!fast_tri_box_overlap(from + half, half, p_vtx)) {
				continue;
			}
			// The segment runs through the middle of the column and begins one full depth before
			// the leaf, so a steep plane that leaves the leaf close to the column's centre line
			// can still be crossed.
			Vector3 ray_from = from + (t1 + t2) * 0.5f - axis_vec * depth;
			Vector3 ray_to = ray_from + axis_vec * depth * 2;
			// Orients the segment so that it starts on the side the face normal points to and runs
			// against the normal.
			if (face_normal.dot(ray_from - ray_to) < 0) {
				SWAP(ray_from, ray_to);
			}
			Vector3 point;
			if (!plane.intersects_segment(ray_from, ray_to, &point)) {
				// The column touches the triangle although its centre line misses the plane within
				// the segment. The end nearer to the plane is projected onto it instead, so the
				// column still yields a sample.
				const float d_from = Math::abs(plane.distance_to(ray_from));
				const float d_to = Math::abs(plane.distance_to(ray_to));
				point = d_from < d_to ? plane.project(ray_from) : plane.project(ray_to);
			}
			// The plane reaches beyond the triangle. Pulling the point back to the nearest place
			// on the face keeps the barycentric weights within the triangle, so no texel outside
			// its UV area is read.
			point = face.get_closest_point_to(point);

			Vector2 uv;
			Vector3 normal;
			_interpolate(point, p_vtx, p_normal, p_uv, uv, normal);
			if (normal == Vector3()) {
				normal = face_normal;
			}
			const int texel = _texel_index(uv, size);
			albedo_sum[0] += albedo[texel].r;
			albedo_sum[1] += albedo[texel].g;
			albedo_sum[2] += albedo[texel].b;
			emission_sum[0] += emission[texel].r;
			emission_sum[1] += emission[texel].g;
			emission_sum[2] += emission[texel].b;
			normal_sum += normal;
			hits++;
		}
	}

	// Sums and hit count are scaled by the same factor, so dividing by alpha later gives a mean
	// weighted by coverage. On a grid of 4 by 4, a red face on 8 columns and a blue one on 16 give
	// alpha 0.5 + 1.0 = 1.5, and the leaf ends one third red and two thirds blue.
	const float k = 1.0f / (scan_grid_width * scan_grid_width);
	Cell &cell = cells.write_proxy[p_idx];
	if (hits == 0) {
		// Touches the leaf between the sample columns: one sample at the
		// point nearest the leaf's centre.
		const Vector3 point = face.get_closest_point_to(p_aabb.position + p_aabb.size * 0.5f);
		Vector2 uv;
		Vector3 normal;
		_interpolate(point, p_vtx, p_normal, p_uv, uv, normal);
		if (normal == Vector3()) {
			normal = face_normal;
		}
		const int texel = _texel_index(uv, size);
		albedo_sum[0] = albedo[texel].r;
		albedo_sum[1] = albedo[texel].g;
		albedo_sum[2] = albedo[texel].b;
		emission_sum[0] = emission[texel].r;
		emission_sum[1] = emission[texel].g;
		emission_sum[2] = emission[texel].b;
		normal_sum = normal;
		// The fallback weighs as much as one column. It also keeps alpha above zero for a leaf
		// that a triangle has reached, which the later division needs.
		hits = 1;
	}
	for (int c = 0; c < 3; c++) {
		cell.albedo[c] += albedo_sum[c] * k;
		cell.emission[c] += emission_sum[c] * k;
		cell.normal[c] += normal_sum[c] * k;
	}
	cell.alpha += hits * k;
}

// Walks down from a cell to the leaves that the triangle overlaps and creates missing cells on the
// way, so space without geometry costs no memory. p_x, p_y and p_z are the grid coordinates of the
// cell's low corner and p_aabb is its box; both must be moved together from child to child.
void VoxelLightBaker::_plot_face(int p_idx, int p_level, int p_x, int p_y, int p_z, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, const MaterialCache &p_material, const AABB &p_aabb) {
	if (p_level == octree_levels - 1) {
		_sample_leaf(p_idx, p_vtx, p_normal, p_uv, p_material, p_aabb);
		return;
	}

	// Width of a child in leaf units. In a tree of 8 levels it is 64 below the root and 1 for the
	// children at leaf level.
	const int half = (1 << (octree_levels - 1)) >> (p_level + 1);
	for (int i = 0; i < 8; i++) {
		AABB child_box = p_aabb;
		child_box.size *= 0.5f;
		int x = p_x;
		int y = p_y;
		int z = p_z;
		// Bits 1, 2 and 4 of a child number select the upper half on x, y and z.
		// _find_cell_at_level, _init_light_plot and _debug_mesh use the same numbering, so it has
		// to change in all of them or in none.
		if (i & 1) {
			child_box.position.x += child_box.size.x;
			x += half;
		}
		if (i & 2) {
			child_box.position.y += child_box.size.y;
			y += half;
		}
		if (i & 4) {
			child_box.position.z += child_box.size.z;
			z += half;
		}
		// Shorter axes have fewer cells than the cube the tree divides, so children that begin
		// past an axis' last cell are not created.
		if (x < 0 || x >= axis_cells[0] || y < 0 || y >= axis_cells[1] || z < 0 || z >= axis_cells[2]) {
			continue;
		}
		if (!fast_tri_box_overlap(child_box.position + child_box.size * 0.5f, child_box.size * 0.5f, p_vtx)) {
			continue;
		}
		// Cells are reached by index here because push_back may move the array. The new index is
		// the size before the append, which also means that a child has a higher index than its
		// parent.
		uint32_t child = cells[p_idx].children[i];
		if (child == CHILD_NONE) {
			child = cells.size();
			cells.write_proxy[p_idx].children[i] = child;
			Cell cell;
			cell.level = p_level + 1;
			cells.push_back(cell);
		}
		_plot_face(child, p_level + 1, x, y, z, p_vtx, p_normal, p_uv, p_material, child_box);
	}
}

// Voxelises the triangle surfaces of a mesh, placed in the world by p_xform. It can be called for
// many meshes between begin_bake and the first light, and each call adds to the same tree.
// Surfaces of other primitive types are skipped.
void VoxelLightBaker::plot_mesh(const Transform &p_xform, const Ref<Mesh> &p_mesh, const Vector<Ref<Material>> &p_materials, const Ref<Material> &p_override_material) {
	FAIL_IF(p_mesh.is_null());
	FAIL_IF(cells.empty()); // begin_bake refused or was not called.

	for (int s = 0; s < p_mesh->get_surface_count(); s++) {
		if (p_mesh->surface_get_primitive_type(s) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		Ref<Material> src_material;
		// The override wins over the material given for the surface, and that one over the mesh's
		// own. A null entry in the list, or a list shorter than the surface count, falls through
		// to the mesh.
		if (p_override_material.is_valid()) {
			src_material = p_override_material;
		} else if (s < p_materials.size() && p_materials[s].is_valid()) {
			src_material = p_materials[s];
		} else {
			src_material = p_mesh->surface_get_material(s);
		}
		const MaterialCache material = _get_material_cache(src_material);

		const Array a = p_mesh->surface_get_arrays(s);
		// A mesh whose arrays were not kept (or a broken one) gives fewer.
		if (a.size() != Mesh::ARRAY_MAX) {
			if (p_mesh->surface_get_array_len(s) > 0) {
				REPORT_ERROR("Surface " + itos(s) + " of the mesh gives back no arrays, so it is left out of the bake.");
			}
			continue;
		}
		const PoolVector<Vector3> vertices = a[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector2> uvs = a[Mesh::ARRAY_TEX_UV];
		const PoolVector<Vector3> normals = a[Mesh::ARRAY_NORMAL];
		const PoolVector<int> indices = a[Mesh::ARRAY_INDEX];
		const PoolVector<Vector3>::Read vr = vertices.read();
		const PoolVector<Vector2>::Read uvr = uvs.read();
		const PoolVector<Vector3>::Read nr = normals.read();
		const PoolVector<int>::Read ir = indices.read();
		const int vcount = vertices.size();
		const bool use_uv = uvs.size() > 0;
		const bool use_normal = normals.size() > 0;
		const bool indexed = indices.size() > 0;
		// Integer division leaves out one or two trailing corners that do not make up a triangle.
		const int tri_count = indexed ? indices.size() / 3 : vcount / 3;

		for (int j = 0; j < tri_count; j++) {
			Vector3 vtx[3];
			Vector3 normal[3];
			Vector2 uv[3];
			bool valid = true;
			for (int k = 0; k < 3; k++) {
				const int idx = indexed ? ir[j * 3 + k] : j * 3 + k;
				// Indices outside the arrays would read past them; such a
				// triangle is dropped.
				if (idx < 0 || idx >= vcount || (use_uv && idx >= uvs.size()) || (use_normal && idx >= normals.size())) {
					valid = false;
					break;
				}
				vtx[k] = p_xform.xform(vr[idx]);
				// Non-finite UVs and normals read as zero: no texel or
				// direction can come from them.
				if (use_uv) {
					uv[k] = uvr[idx];
					if (!is_finite(uv[k])) {
						uv[k] = Vector2();
					}
				}
				if (use_normal) {
					normal[k] = p_xform.basis.xform(nr[idx]);
					const float len = normal[k].length();
					// The basis may scale, so the length is taken out again. A zero normal stays
					// zero here and gives way to the face normal when it is sampled.
					normal[k] = len == 0 ? Vector3() : normal[k] / len;
					if (!is_finite(normal[k])) {
						normal[k] = Vector3();
					}
				}
			}
			// A non-finite corner passes every overlap test and would fill
			// the whole tree.
			if (!valid || !is_finite(vtx[0]) || !is_finite(vtx[1]) || !is_finite(vtx[2])) {
				continue;
			}
			// Drops triangles that miss the requested bounds at the cost of one test, before any
			// cell is visited or created for them.
			if (!fast_tri_box_overlap(bounds.position + bounds.size * 0.5f, bounds.size * 0.5f, vtx)) {
				continue;
			}
			_plot_face(0, 0, 0, 0, 0, vtx, normal, uv, material, octree_bounds);
		}
	}
	plotted_cell_count = cells.size();
}

// Completes a subtree depth first, so a parent reads finished children. Leaves turn their sums
// into means; inner cells get the average fill of their children and, once light records exist,
// their averaged light and emission. In a lit bake it runs twice: before the lights, so that
// leaves have a usable albedo and normal, and in end_bake, so that inner cells receive the light.
void VoxelLightBaker::_fixup_plot(int p_idx, int p_level) {
	Cell &cell = cells.write_proxy[p_idx];
	if (p_level == octree_levels - 1) {
		leaf_count++;
		// Only a one-level tree's root can be a leaf that nothing touched;
		// it stays zero instead of becoming 0 / 0.
		const float alpha = cell.alpha;
		if (alpha != 0) {
			for (int i = 0; i < 3; i++) {
				cell.albedo[i] /= alpha;
				cell.emission[i] /= alpha;
				cell.normal[i] /= alpha;
			}
		}
		Vector3 n(cell.normal[0], cell.normal[1], cell.normal[2]);
		const float len = n.length();
		n = len < MIN_LEAF_NORMAL ? Vector3() : n / len;
		cell.normal[0] = n.x;
		cell.normal[1] = n.y;
		cell.normal[2] = n.z;
		// Coverage has served its purpose as a divisor, and from here on a leaf counts as solid.
		// Setting it to 1 also makes a second pass harmless, as the means are then divided by 1.
		cell.alpha = 1.0f;
		return;
	}

	// Inner cells are cleared before summing, so repeated passes do not pile up. Albedo and normal
	// stay zero on these levels; light and emission are what the cone sampler reads there.
	for (int i = 0; i < 3; i++) {
		cell.emission[i] = 0;
		cell.normal[i] = 0;
		cell.albedo[i] = 0;
	}
	// Without light records inner cells keep zero emission and get an alpha and nothing more.
	const bool lit = !bake_light.empty();
	if (lit) {
		Light &light = bake_light.write_proxy[p_idx];
		for (int s = 0; s < 6; s++) {
			for (int c = 0; c < 3; c++) {
				light.side_light[s][c] = 0;
			}
		}
	}

	float alpha_sum = 0;
	int children_found = 0;
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cells[p_idx].children[i];
		if (child == CHILD_NONE) {
			continue;
		}
		_fixup_plot(child, p_level + 1);
		// The recursion may not move `cells` (no appends), but re-read
		// through the index anyway: cells are addressed by index only.
		alpha_sum += cells[child].alpha;
		if (lit) {
			Light &light = bake_light.write_proxy[p_idx];
			const Light &child_light = bake_light[child];
			for (int s = 0; s < 6; s++) {
				for (int c = 0; c < 3; c++) {
					light.side_light[s][c] += child_light.side_light[s][c];
				}
			}
			Cell &parent = cells.write_proxy[p_idx];
			for (int c = 0; c < 3; c++) {
				parent.emission[c] += cells[child].emission[c];
			}
		}
		children_found++;
	}

	Cell &parent = cells.write_proxy[p_idx];
	// Divided by eight, not by the children found, so missing children count as empty space: two
	// solid children give 0.25. Cones use this as the opacity of a coarse cell.
	parent.alpha = alpha_sum * 0.125f;
	if (lit && children_found) {
		// Propagation selects how much empty children dim their parent. At 0 the sum is divided by
		// 8, at 1 by the children that exist; with two children and 0.5 the divisor is 5. Higher
		// values let light carry further through coarse levels.
		const float divisor = Math::lerp(8.0f, float(children_found), propagation);
		Light &light = bake_light.write_proxy[p_idx];
		for (int s = 0; s < 6; s++) {
			for (int c = 0; c < 3; c++) {
				light.side_light[s][c] /= divisor;
			}
		}
		for (int c = 0; c < 3; c++) {
			parent.emission[c] /= divisor;
		}
	}
}

// Closes the bake by averaging light up the tree. It belongs after the last plotted light, since
// light added to a leaf later would not reach the parents.
void VoxelLightBaker::end_bake() {
	FAIL_IF(cells.empty());
	// Counted afresh: after the lights' own fix-up this pass would count
	// every leaf twice.
	leaf_count = 0;
	_fixup_plot(0, 0);
}

// --- Light injection ---

// A light axis component below this is taken as zero: no clip plane for it.
static const float CLIP_AXIS_EPSILON = 0.00001f;
// Pull of a light's target point from the leaf centre towards the light, so
// the march meets the leaf on its lit side rather than a neighbour's.
static const float TARGET_PULL = 0.47f;
// An omni or spot leaf whose normal faces the light less than this is unlit.
static const float MIN_FACING = 0.001f;

// Gives each light record the grid coordinates of its cell and strings the leaves into a list
// through next_leaf. Each leaf is put in front of the previous head, and the first one keeps the
// initial -1 as its end mark. The plot_light methods walk this list instead of the whole tree.
void VoxelLightBaker::_init_light_plot(int p_idx, int p_level, int p_x, int p_y, int p_z) {
	Light &light = bake_light.write_proxy[p_idx];
	light.x = p_x;
	light.y = p_y;
	light.z = p_z;
	if (p_level == octree_levels - 1) {
		light.next_leaf = first_leaf;
		first_leaf = p_idx;
		return;
	}
	const int half = (1 << (octree_levels - 1)) >> (p_level + 1);
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cells[p_idx].children[i];
		if (child == CHILD_NONE) {
			continue;
		}
		_init_light_plot(child, p_level + 1, p_x + ((i & 1) ? half : 0), p_y + ((i & 2) ? half : 0), p_z + ((i & 4) ? half : 0));
	}
}

// Creates the light records on first use and does nothing when they exist or when there are no
// cells, so each plot_light method can call it freely. The fix-up has to come before any light is
// injected, because until then leaves hold raw sums instead of a mean albedo and a unit normal.
void VoxelLightBaker::_check_init_light() {
	if (!bake_light.empty() || cells.empty()) {
		return;
	}
	leaf_count = 0;
	_fixup_plot(0, 0);
	FAIL_IF(bake_light.resize(cells.size()) != OK);
	print_line("bake light size: " + itos(bake_light.size()));
	first_leaf = -1;
	_init_light_plot(0, 0, 0, 0, 0);
}

// Stores settings that take effect at different times: propagation in end_bake, and quality, mode
// and energy while make_lightmap gathers. Injecting the lights uses none of them.
void VoxelLightBaker::begin_bake_light(BakeQuality p_quality, BakeMode p_bake_mode, float p_propagation, float p_energy) {
	_check_init_light();
	bake_quality = p_quality;
	bake_mode = p_bake_mode;
	propagation = p_propagation;
	energy = p_energy;
}

uint32_t VoxelLightBaker::_find_cell_at_pos(const Cell *p_cells, int p_x, int p_y, int p_z) const {
	return _find_cell_at_level(p_cells, p_x, p_y, p_z, octree_levels - 1);
}

// Descends from the root by comparing the position with the middle of the current cell. With 4
// levels, (5, 1, 0) takes child 1 at half 4, child 0 at half 2 and child 3 at half 1. The result
// is CHILD_NONE outside the cube or where the branch ends before p_level; level 0 gives the root.
// p_level must not exceed octree_levels - 1.
uint32_t VoxelLightBaker::_find_cell_at_level(const Cell *p_cells, int p_x, int p_y, int p_z, int p_level) const {
	const int size = 1 << (octree_levels - 1);
	if (p_x < 0 || p_x >= size || p_y < 0 || p_y >= size || p_z < 0 || p_z >= size) {
		return CHILD_NONE;
	}
	int half = size / 2;
	int ofs_x = 0, ofs_y = 0, ofs_z = 0;
	uint32_t cell = 0;
	for (int i = 0; i < p_level; i++) {
		int child = 0;
		if (p_x >= ofs_x + half) {
			child |= 1;
			ofs_x += half;
		}
		if (p_y >= ofs_y + half) {
			child |= 2;
			ofs_y += half;
		}
		if (p_z >= ofs_z + half) {
			child |= 4;
			ofs_z += half;
		}
		cell = p_cells[cell].children[child];
		if (cell == CHILD_NONE) {
			return CHILD_NONE;
		}
		half >>= 1;
	}
	return cell;
}

// Returns the step length that moves exactly one cell along the direction's largest axis: (0.6,
// 0.8, 0) gives 1.25, a step of (0.75, 1, 0). A march with it passes no layer of cells on that
// axis. A zero vector gives infinity, which _plot_light_point relies on to skip a leaf that sits
// right on the light.
float VoxelLightBaker::_get_normal_advance(const Vector3 &p_normal) {
	const Vector3 a = p_normal.abs();
	if (a.x >= a.y && a.x >= a.z) {
		return 1.0f / a.x;
	}
	if (a.y >= a.z) {
		return 1.0f / a.y;
	}
	return 1.0f / a.z;
}

static float _sign_or_one(float p_v) {
	return p_v < 0 ? -1.0f : 1.0f;
}

// Sends a ray from the light side towards one leaf and lights that leaf if it is the first
// occupied cell on the way; any other cell met first shadows it. p_light_axis is the unit
// direction of travel and p_adv its one-cell step. A negative p_far clips at the end of each axis'
// own cells rather than at one common distance.
void VoxelLightBaker::_march_and_light(int p_leaf, Vector3 p_from, const Vector3 &p_to, const Vector3 &p_light_axis, float p_adv, float p_far, const float *p_light_energy, float p_att, bool p_direct, bool p_start_whole_steps_before) {
	for (int c = 0; c < 3; c++) {
		if (Math::abs(p_light_axis[c]) < CLIP_AXIS_EPSILON) {
			continue;
		}
		Vector3 n;
		n[c] = 1;
		// Moves a distant start up to the plane one cell outside the grid on the side the light
		// comes from: -1 for travel towards plus, far + 1 for travel towards minus. Without it a
		// far light would march through long stretches of nothing.
		const float far = p_far < 0 ? float(axis_cells[c]) : p_far;
		const Plane plane(n, p_light_axis[c] < 0 ? far + 1 : -1);
		plane.intersects_segment(p_from, p_to, &p_from);
	}
	float distance = (p_to - p_from).length();
	// Makes the distance a whole number of steps, so the march lands on the target itself and does
	// not straddle it. With distance 7.3 and step 1.25, rounding up gives 7.5 and rounding down
	// 6.25. A directional light may start further out; a point light rounds down so the march does
	// not begin behind it.
	if (p_start_whole_steps_before) {
		distance += p_adv - Math::fmod(distance, p_adv);
	} else {
		distance -= Math::fmod(distance, p_adv);
	}
	p_from = p_to - p_light_axis * distance;
	// A non-finite start (a light at infinity, NaN settings) would march
	// forever or index with garbage.
	if (!std::isfinite(distance) || !is_finite(p_from)) {
		return;
	}

	const Cell *cell_ptr = cells.ptr();
	// Past this a coordinate lies outside the grid whatever its cast gives.
	const float limit = float(1 << (octree_levels - 1)) + 1;
	uint32_t found = CHILD_NONE;
	// The limit of one step below zero allows one more look after the target, in case rounding
	// stopped the march just short of the leaf.
	while (distance > -p_adv) {
		const Vector3 f = p_from.floor();
		if (Math::abs(f.x) < limit && Math::abs(f.y) < limit && Math::abs(f.z) < limit) {
			found = _find_cell_at_pos(cell_ptr, int(f.x), int(f.y), int(f.z));
			if (found != CHILD_NONE) {
				break;
			}
		}
		p_from += p_light_axis * p_adv;
		distance -= p_adv;
	}
	if (found != uint32_t(p_leaf)) {
		return;
	}

	const Cell &cell = cell_ptr[p_leaf];
	Light &light = bake_light.write_proxy[p_leaf];
	const Vector3 normal(cell.normal[0], cell.normal[1], cell.normal[2]);
	for (int i = 0; i < 6; i++) {
		// Bounced light depends on the surface's own normal: a floor with normal +Y fills side 2
		// fully and the others not at all. A leaf without a direction gets the full amount on all
		// six sides.
		const float facing = normal == Vector3() ? 1.0f : MAX(0.0f, aniso_normal[i].dot(-normal));
		// Direct light is filed the opposite way, by the direction towards the light: a beam going
		// straight down lands on side 3, (0, 1, 0). make_lightmap reads it with the texel's
		// normal, so the two arrays must not be mixed up.
		const float direct_facing = MAX(0.0f, aniso_normal[i].dot(-p_light_axis));
		for (int ch = 0; ch < 3; ch++) {
			light.side_light[i][ch] += p_light_energy[ch] * cell.albedo[ch] * facing * p_att;
			if (p_direct) {
				// Albedo is left out here, as this is the light arriving at the surface and not
				// the part it sends on.
				light.side_direct_light[i][ch] += p_light_energy[ch] * direct_facing * p_att;
			}
		}
	}
}

void VoxelLightBaker::plot_light_directional(const Vector3 &p_direction, const Color &p_color, float p_energy, float p_indirect_energy, bool p_direct) {
	_check_init_light();
	// Normalised here: a scaled light's direction would shrink the march
	// step without bound and never reach the target.
	const float len = p_direction.length();
	if (bake_light.empty() || !std::isfinite(len) || len == 0) {
		return;
	}
	const Vector3 light_axis = p_direction / len;
	const float light_energy[3] = { p_color.r * p_energy * p_indirect_energy, p_color.g * p_energy * p_indirect_energy, p_color.b * p_energy * p_indirect_energy };
	const float adv = _get_normal_advance(light_axis);
	// A little over the grid's diagonal, so stepping back this far from any leaf lands outside the
	// occupied cells.
	const float max_len = Vector3(axis_cells[0], axis_cells[1], axis_cells[2]).length() * 1.1f;

	for (int idx = first_leaf; idx >= 0; idx = bake_light[idx].next_leaf) {
		const Light &l = bake_light[idx];
		Vector3 to(l.x + 0.5f, l.y + 0.5f, l.z + 0.5f);
		for (int c = 0; c < 3; c++) {
			// Pulls the target against the direction of travel on each axis, towards the faces of
			// the leaf that the light meets first. It stays inside the leaf, because 0.47 is less
			// than half a cell.
			to[c] += TARGET_PULL * -_sign_or_one(light_axis[c]);
		}
		const Vector3 from = to - light_axis * max_len;
		_march_and_light(idx, from, to, light_axis, adv, -1, light_energy, 1.0f, p_direct, true);
	}
}

void VoxelLightBaker::plot_light_omni(const Vector3 &p_pos, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, bool p_direct) {
	_plot_light_point(false, p_pos, Vector3(), p_color, p_energy, p_indirect_energy, p_radius, p_attenuation, 0, 0, p_direct);
}

void VoxelLightBaker::plot_light_spot(const Vector3 &p_pos, const Vector3 &p_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct) {
	_plot_light_point(true, p_pos, p_axis, p_color, p_energy, p_indirect_energy, p_radius, p_attenuation, p_spot_angle, p_spot_attenuation, p_direct);
}

// The omni light is a spot light without the cone: its target is pulled
// towards the light, the spot's is the leaf centre.
void VoxelLightBaker::_plot_light_point(bool p_spot, const Vector3 &p_pos, const Vector3 &p_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct) {
	_check_init_light();
	const bool spot = p_spot;
	const Vector3 light_pos = to_cell_space.xform(p_pos) + Vector3(0.5f, 0.5f, 0.5f);
	// The transform scales all axes alike, so the length of one transformed unit vector converts
	// the radius to cells.
	const float local_radius = p_radius * to_cell_space.basis.xform(Vector3(0, 0, 1)).length();
	if (bake_light.empty() || !is_finite(light_pos) || !std::isfinite(local_radius)) {
		return;
	}
	Vector3 spot_axis;
	if (spot) {
		spot_axis = to_cell_space.basis.xform(p_axis);
		const float len = spot_axis.length();
		if (!std::isfinite(len) || len == 0) {
			return;
		}
		spot_axis /= len;
	}
	const float light_energy[3] = { p_color.r * p_energy * p_indirect_energy, p_color.g * p_energy * p_indirect_energy, p_color.b * p_energy * p_indirect_energy };
	const float size = float(1 << (octree_levels - 1));

	for (int idx = first_leaf; idx >= 0; idx = bake_light[idx].next_leaf) {
		const Light &l = bake_light[idx];
		Vector3 to(l.x + 0.5f, l.y + 0.5f, l.z + 0.5f);
		if (!spot) {
			for (int c = 0; c < 3; c++) {
				to[c] += TARGET_PULL * _sign_or_one(light_pos[c] - to[c]);
			}
		}
		Vector3 light_axis = to - light_pos;
		const float axis_len = light_axis.length();
		// A target that coincides with the light has no direction. The zero axis makes the step
		// infinite, and the radius test below then drops the leaf.
		light_axis = axis_len == 0 ? Vector3() : light_axis / axis_len;
		const float adv = _get_normal_advance(light_axis);

		const Cell &cell = cells[idx];
		const Vector3 normal(cell.normal[0], cell.normal[1], cell.normal[2]);
		// Surfaces turned away from the light are dropped before the costly march. A leaf without
		// a normal is lit from any side.
		if (normal != Vector3() && normal.dot(-light_axis) < MIN_FACING) {
			continue;
		}
		float att = 1.0f;
		if (spot) {
			// Clamped: rounding can push the cosine past 1, and acos of
			// that is NaN.
			const float angle = Math::acos(CLAMP(light_axis.dot(-spot_axis), -1.0f, 1.0f)) * 57.29577951308232f;
			if (angle > p_spot_angle) {
				continue;
			}
			// A zero cone keeps only the leaves on its axis, at the edge factor.
			att = Math::pow(p_spot_angle > 0 ? 1.0f - angle / p_spot_angle : 0.0f, p_spot_attenuation);
		}
		const float dist = (to - light_pos).length();
		if (!(dist + adv <= local_radius)) {
			continue;
		}
		// Falls from 1 at the light to 0 at the radius, with one step added to the distance. At
		// dist 4, step 1, radius 10 and an attenuation of 2 the factor is (1 - 0.5)^2 = 0.25. The
		// test above has already ensured that the radius is positive here.
		att *= Math::pow(1.0f - CLAMP((dist + adv) / local_radius, 0.0f, 1.0f), p_attenuation);
		_march_and_light(idx, light_pos, to, light_axis, adv, size, light_energy, att, p_direct, false);
	}
}

// --- GI probe data and capture octree ---

// Words of the probe data's header and of each cell; the rendering server
// reads the same layout.
static const int GI_PROBE_HEADER_WORDS = 16;
// Eight child indices, then one packed word each for albedo, emission, normal and level with
// alpha.
static const int GI_PROBE_CELL_WORDS = 12;
// Emission stored as a direction and an intensity, 8.0 being full.
static const float GI_PROBE_EMISSION_RANGE = 8.0f;
// Capture light is fixed point: 1.0 is 1024.
static const float CAPTURE_LIGHT_SCALE = 1024.0f;
// Six sides of three 16-bit channels take 36 bytes, alpha 4 and eight child indices 32.
static const int CAPTURE_ENTRY_BYTES = 72;

// Limits a value to 0..255 before the cast, because converting a negative or oversized float to an
// unsigned integer is undefined in C++.
static uint32_t _to_byte(float p_v) {
	// NaN clamps to 0 too.
	return p_v >= 255.0f ? 255u : (p_v > 0 ? uint32_t(p_v) : 0u);
}

// Writes the tree as 32-bit words: a header with depth, grid size, cell count and leaf count, then
// one fixed record per cell in index order, so child numbers can be stored unchanged. Call it
// after end_bake, which sets the leaf count and averages the cells. Light records are not
// included, just material data.
PoolVector<int> VoxelLightBaker::create_gi_probe_data() {
	PoolVector<int> data;
	FAIL_IF_V(data.resize(GI_PROBE_HEADER_WORDS + GI_PROBE_CELL_WORDS * cells.size()) != OK, PoolVector<int>());
	PoolVector<int>::Write w = data.write();
	for (int i = 0; i < GI_PROBE_HEADER_WORDS; i++) {
		w[i] = 0;
	}
	w[1] = octree_levels;
	w[2] = axis_cells[0];
	w[3] = axis_cells[1];
	w[4] = axis_cells[2];
	w[5] = cells.size();
	w[6] = leaf_count;

	for (int i = 0; i < cells.size(); i++) {
		const Cell &c = cells[i];
		int *o = &w[GI_PROBE_HEADER_WORDS + GI_PROBE_CELL_WORDS * i];
		for (int k = 0; k < 8; k++) {
			o[k] = int(c.children[k]);
		}
		o[8] = int((_to_byte(c.albedo[0] * 255) << 16) | (_to_byte(c.albedo[1] * 255) << 8) | _to_byte(c.albedo[2] * 255));

		const Vector3 e(c.emission[0], c.emission[1], c.emission[2]);
		const float l = e.length();
		uint32_t emission_word = 0;
		if (l > 0 && std::isfinite(l)) {
			const Vector3 d = e / l;
			const uint32_t intensity = _to_byte(MIN(l / GI_PROBE_EMISSION_RANGE, 1.0f) * 255);
			// Direction in the three upper bytes, intensity in the lowest. An emission of (4, 0,
			// 0) has length 4, so its direction is (1, 0, 0) and its intensity 4 / 8 * 255 = 127,
			// giving 0xFF00007F. Lengths above 8 are stored as 8.
			emission_word = (_to_byte(d.x * 255) << 24) | (_to_byte(d.y * 255) << 16) | (_to_byte(d.z * 255) << 8) | intensity;
		}
		o[9] = int(emission_word);

		// Maps each component from -1..1 to a byte: -1 becomes 0, 1 becomes 255 and 0 becomes 127,
		// so a cell without a normal holds 127 three times.
		o[10] = int((_to_byte((c.normal[0] * 0.5f + 0.5f) * 255) << 16) | (_to_byte((c.normal[1] * 0.5f + 0.5f) * 255) << 8) | _to_byte((c.normal[2] * 0.5f + 0.5f) * 255));

		const float a = c.alpha * 65535;
		const uint32_t alpha = a >= 65535 ? 65535u : (a > 0 ? uint32_t(a) : 0u);
		// The level takes the upper half of the word and the fill the lower: level 3 with alpha
		// 0.5 gives 0x00037FFF.
		o[11] = int(((uint32_t(c.level) & 0xFFFF) << 16) | alpha);
	}
	return data;
}

// Writes the lowest byte first whatever the machine's own byte order, so the layout is the same
// everywhere.
static void _put_u32(uint8_t *p_dst, uint32_t p_v) {
	p_dst[0] = p_v & 0xFF;
	p_dst[1] = (p_v >> 8) & 0xFF;
	p_dst[2] = (p_v >> 16) & 0xFF;
	p_dst[3] = (p_v >> 24) & 0xFF;
}

// Exports the upper p_subdiv levels, or the whole tree if it is shallower, as fixed-size byte
// entries. Cells that are kept get new consecutive numbers in their old order, so the root stays
// entry 0 and the child links must be translated. Inner cells carry light only once end_bake has
// averaged it.
PoolVector<uint8_t> VoxelLightBaker::create_capture_octree(int p_subdiv) {
	FAIL_IF_V_MSG(bake_light.size() != cells.size() || cells.empty(), PoolVector<uint8_t>(), "The capture octree needs the light records: plot the lights first.");
	const int limit = MIN(octree_levels, p_subdiv);

	Vector<int> entry_of;
	FAIL_IF_V(entry_of.resize(cells.size()) != OK, PoolVector<uint8_t>());
	Vector<int> kept;
	for (int i = 0; i < cells.size(); i++) {
		if (cells[i].level < limit) {
			entry_of.write_proxy[i] = kept.size();
			kept.push_back(i);
		} else {
			// -1 turns into 0xFFFFFFFF when it is written below, the same mark as for a missing
			// child. Cells on the last level kept therefore look like leaves to a reader.
			entry_of.write_proxy[i] = -1;
		}
	}

	PoolVector<uint8_t> out;
	FAIL_IF_V(out.resize(kept.size() * CAPTURE_ENTRY_BYTES) != OK, PoolVector<uint8_t>());
	PoolVector<uint8_t>::Write w = out.write();
	for (int n = 0; n < kept.size(); n++) {
		const int src = kept[n];
		const Cell &c = cells[src];
		const Light &light = bake_light[src];
		uint8_t *e = &w[n * CAPTURE_ENTRY_BYTES];
		for (int s = 0; s < 6; s++) {
			for (int k = 0; k < 3; k++) {
				// Emission has no direction, so it is added to all six sides. A sum of 0.5 is
				// stored as 512, bytes 0x00 0x02, and anything from about 64 upwards is held at
				// 65535.
				const float v = (light.side_light[s][k] + c.emission[k]) * CAPTURE_LIGHT_SCALE;
				const uint32_t q = v >= 65535.0f ? 65535u : (v > 0 ? uint32_t(v) : 0u);
				e[(s * 3 + k) * 2] = q & 0xFF;
				e[(s * 3 + k) * 2 + 1] = q >> 8;
			}
		}
		uint32_t alpha_bits;
		memcpy(&alpha_bits, &c.alpha, 4);
		_put_u32(e + 36, alpha_bits);
		for (int k = 0; k < 8; k++) {
			const uint32_t child = c.children[k];
			_put_u32(e + 40 + k * 4, child == CHILD_NONE ? 0xFFFFFFFFu : uint32_t(entry_of[child]));
		}
	}
	return out;
}

// --- Debug view ---

void VoxelLightBaker::_debug_mesh(int p_idx, int p_level, const AABB &p_aabb, Ref<MultiMesh> &p_multimesh, int &r_idx, DebugMode p_mode) {
	if (p_level == octree_levels - 1) {
		Transform xform;
		xform.origin = p_aabb.position + p_aabb.size * 0.5f;
		// The instanced cube spans -1 to 1, two units, so half the leaf's size scales it to
		// exactly fill the leaf.
		xform.basis.scale(p_aabb.size * 0.5f);
		Color color(0, 0, 0, 1);
		const Cell &cell = cells[p_idx];
		if (p_mode == DEBUG_ALBEDO) {
			color = Color(cell.albedo[0], cell.albedo[1], cell.albedo[2], 1);
		} else {
			const Light &light = bake_light[p_idx];
			for (int s = 0; s < 6; s++) {
				color.r += light.side_light[s][0] + light.side_direct_light[s][0];
				color.g += light.side_light[s][1] + light.side_direct_light[s][1];
				color.b += light.side_light[s][2] + light.side_direct_light[s][2];
			}
		}
		p_multimesh->set_instance_transform(r_idx, xform);
		p_multimesh->set_instance_color(r_idx, color);
		// The counter is passed by reference through the recursion, so consecutive leaves take
		// consecutive instances. The multimesh must hold at least as many instances as the walk
		// finds leaves.
		r_idx++;
		return;
	}
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cells[p_idx].children[i];
		if (child == CHILD_NONE || child >= uint32_t(plotted_cell_count)) {
			continue;
		}
		AABB child_box = p_aabb;
		child_box.size *= 0.5f;
		if (i & 1) {
			child_box.position.x += child_box.size.x;
		}
		if (i & 2) {
			child_box.position.y += child_box.size.y;
		}
		if (i & 4) {
			child_box.position.z += child_box.size.z;
		}
		_debug_mesh(child, p_level + 1, child_box, p_multimesh, r_idx, p_mode);
	}
}

// Builds one coloured cube per leaf, showing either albedo or the sum of bounced and direct light
// over the six sides. The light mode needs light records. The instance count comes from
// leaf_count, which the fix-up pass sets, so this belongs after end_bake.
Ref<MultiMesh> VoxelLightBaker::create_debug_multimesh(DebugMode p_mode) {
	Ref<MultiMesh> mm;
	FAIL_IF_V(p_mode == DEBUG_LIGHT && bake_light.size() == 0, mm);
	FAIL_IF_V(cells.empty(), mm);
	mm.instance();
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	mm->set_color_format(MultiMesh::COLOR_8BIT);
	mm->set_instance_count(leaf_count);

	Ref<ArrayMesh> mesh;
	mesh.instance();
	{
		Array arr;
		FAIL_IF_V(arr.resize(Mesh::ARRAY_MAX) != OK, Ref<MultiMesh>());
		PoolVector<Vector3> vertices;
		PoolVector<Color> colors;
		for (int i = 0; i < 6; i++) {
			// Corners as (axis c, axis c + 1, axis c + 2) of face i, c = i mod 3.
			static const float corners[2][4][3] = {
				{ { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },
				{ { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
			};
			Vector3 face_points[4];
			for (int j = 0; j < 4; j++) {
				for (int k = 0; k < 3; k++) {
					// One corner table serves three axes by rotation: for face 4 the triple starts
					// at axis 1, then goes on to 2 and 0. Faces 0 to 2 lie on the positive side, 3
					// to 5 on the negative, where the corners run the other way round so that
					// these faces point outwards too.
					face_points[j][(i + k) % 3] = corners[i < 3 ? 0 : 1][j][k];
				}
			}
			for (int t : { 0, 1, 2, 2, 3, 0 }) {
				vertices.push_back(face_points[t]);
				colors.push_back(Color(1, 1, 1, 1));
			}
		}
		arr[Mesh::ARRAY_VERTEX] = vertices;
		arr[Mesh::ARRAY_COLOR] = colors;
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arr);
	}
	{
		Ref<SpatialMaterial> fsm;
		fsm.instance();
		fsm->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
		fsm->set_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
		// Unshaded, so the colours on screen are the baked values and do not get lit a second time
		// by the scene.
		fsm->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
		fsm->set_albedo(Color(1, 1, 1, 1));
		mesh->surface_set_material(0, fsm);
	}
	mm->set_mesh(mesh);

	int idx = 0;
	_debug_mesh(0, 0, octree_bounds, mm, idx, p_mode);
	return mm;
}

// --- Lightmaps ---

// Gathering cones per quality, in the texel's tangent space (z along the
// normal), with their weights; the aperture is the tangent of the half angle.
struct LightmapConeSet {
	int count;
	float aperture;
	Vector3 directions[10];
	// The weights of a set add up to about 1, so surroundings of equal brightness keep that
	// brightness whichever quality is chosen.
	float weights[10];
};

// Constant-initialised, so several threads may read them from the start.
static const LightmapConeSet LIGHTMAP_CONES[3] = {
	{ 4, 1.0f,
			{ Vector3(0.707107f, 0, 0.707107f), Vector3(0, 0.707107f, 0.707107f), Vector3(-0.707107f, 0, 0.707107f), Vector3(0, -0.707107f, 0.707107f) },
			{ 0.25f, 0.25f, 0.25f, 0.25f } },
	{ 6, 0.577f,
			{ Vector3(0, 0, 1), Vector3(0.866025f, 0, 0.5f), Vector3(0.267617f, 0.823639f, 0.5f), Vector3(-0.700629f, 0.509037f, 0.5f), Vector3(-0.700629f, -0.509037f, 0.5f), Vector3(0.267617f, -0.823639f, 0.5f) },
			{ 0.25f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f } },
	{ 10, 0.404f,
			{ Vector3(0.8781648f, 0, 0.47835815f), Vector3(0.53697544f, 0.6794205f, 0.50004524f), Vector3(-0.19849436f, 0.84299046f, 0.4999671f), Vector3(-0.7856197f, 0.36391205f, 0.50036967f), Vector3(-0.7856197f, -0.36391205f, 0.50036967f), Vector3(-0.19849436f, -0.84299046f, 0.4999671f), Vector3(0.53697544f, -0.6794205f, 0.50004524f), Vector3(-0.4451657f, 0, 0.8954482f), Vector3(0.19124007f, 0.39355746f, 0.8991884f), Vector3(0.19124007f, -0.39355746f, 0.8991884f) },
			{ 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.133333f, 0.133333f, 0.13333f } },
};

// Random rays per texel for each quality.
static const int LIGHTMAP_RAYS[3] = { 48, 128, 512 };
// Half-angle spread of the random rays around the normal: 80 degrees.
static const float RAY_SPREAD = 1.3962634f;
// A cone starts this many cells away from its texel, past the texel's own
// surface cells.
static const float CONE_START_DISTANCE = 2.5f;
// Front-to-back blending of a cone stops once it is this opaque.
static const float CONE_OPAQUE_ALPHA = 0.95f;
// Blur weights of the ray-traced lightmap for offsets 0, 1, 2 and 3.
static const float BLUR_KERNEL[4] = { 0.214607f, 0.189879f, 0.131514f, 0.071303f };
// Empty texels are filled from covered ones at most this many rows and
// columns away.
static const int GAP_FILL_RADIUS = 3;

// Texel coordinate of a UV2 component; the caller has bounded it, so the
// product fits an int.
static inline int _uv_to_texel(float p_uv, int p_size) {
	return int(p_uv * p_size);
}

// Rasterises one face into the lightmap and stores in each texel the cell-space position and the
// normal interpolated there; light is gathered later. It reorders p_vtx and p_normal in place
// along with the sorted corners. Where faces overlap in UV2, the one plotted last owns the texel.
void VoxelLightBaker::_plot_triangle(const Vector2 *p_uv, Vector3 *p_vtx, Vector3 *p_normal, LightMap *p_texels, int p_width, int p_height) {
	int x[3], y[3];
	for (int k = 0; k < 3; k++) {
		x[k] = _uv_to_texel(p_uv[k].x, p_width);
		y[k] = _uv_to_texel(p_uv[k].y, p_height);
	}
	// Sort by row; corners on equal rows keep their given order.
	const int order[3][2] = { { 1, 2 }, { 0, 1 }, { 1, 2 } };
	for (int s = 0; s < 3; s++) {
		const int a = order[s][0], b = order[s][1];
		if (y[a] > y[b]) {
			SWAP(x[a], x[b]);
			SWAP(y[a], y[b]);
			SWAP(p_vtx[a], p_vtx[b]);
			SWAP(p_normal[a], p_normal[b]);
		}
	}

	// xf follows the long edge from the top corner to the bottom one, xt the two short edges in
	// turn. The added 1 counts the rows an edge covers and keeps a flat edge from dividing by
	// zero.
	const double dx_far = double(x[2] - x[0]) / (y[2] - y[0] + 1);
	const double dx_upper = double(x[1] - x[0]) / (y[1] - y[0] + 1);
	const double dx_low = double(x[2] - x[1]) / (y[2] - y[1] + 1);
	double xf = x[0];
	double xt = x[0] + dx_upper;
	int first_row = y[0];
	if (first_row < 0) {
		// Rows above the image are skipped at once rather than stepped
		// through: the span ends as they stand at row 0.
		xf = x[0] + dx_far * -y[0];
		// For rows -4, -1 and 5 there are four rows to skip: three on the upper edge plus the one
		// step xt already had, so 4 * dx_upper, and then 1 * dx_low. That is where the loop would
		// have stood at row 0.
		xt = x[0] + dx_upper * (1 + MIN(0, y[1]) - y[0]) + dx_low * MAX(0, -y[1]);
		first_row = 0;
	}

	const Vector2 e0(x[1] - x[0], y[1] - y[0]);
	const Vector2 e1(x[2] - x[0], y[2] - y[0]);
	const float d00 = e0.dot(e0);
	const float d01 = e0.dot(e1);
	const float d11 = e1.dot(e1);
	const float denom = d00 * d11 - d01 * d01;

	auto plot = [&](int p_xi, int p_yi) {
		LightMap &texel = p_texels[p_yi * p_width + p_xi];
		// The three corners fall on one line or one texel, so no weights exist. The first corner
		// is used, which lets faces smaller than a texel still mark it as covered.
		if (denom == 0) {
			texel.position = p_vtx[0];
			texel.normal = p_normal[0];
			return;
		}
		const Vector2 p(p_xi - x[0], p_yi - y[0]);
		const float d20 = p.dot(e0);
		const float d21 = p.dot(e1);
		const float v = (d11 * d20 - d01 * d21) / denom;
		const float w = (d00 * d21 - d01 * d20) / denom;
		const float u = 1.0f - v - w;
		texel.position = p_vtx[0] * u + p_vtx[1] * v + p_vtx[2] * w;
		texel.normal = p_normal[0] * u + p_normal[1] * v + p_normal[2] * w;
	};

	const int last_row = MIN(y[2], p_height - 1);
	for (int yi = first_row; yi <= last_row; yi++) {
		// One of these two loops does the work, depending on which edge is on the left; when both
		// ends meet they write the same texel with the same values. Starts and ends are held to
		// the image, so nothing outside the grid is written.
		for (int xi = (xf > 0 ? int(xf) : 0); xi <= (xt < p_width ? xt : p_width - 1); xi++) {
			plot(xi, yi);
		}
		for (int xi = (xf < p_width ? int(xf) : p_width - 1); xi >= (xt > 0 ? xt : 0); xi--) {
			plot(xi, yi);
		}
		xf += dx_far;
		xt += yi < y[1] ? dx_upper : dx_low;
	}
}

// Advances the caller's own state and touches nothing shared, so several threads can draw numbers
// at once and a given seed repeats its sequence. A state of 0 maps to 0, so a varying sequence
// needs a non-zero seed.
uint32_t VoxelLightBaker::xorshift32(uint32_t *p_state) {
	uint32_t x = *p_state;
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	*p_state = x;
	return x;
}

// The basis whose rows are tangent, bitangent and normal, transposed: it
// takes a tangent-space direction (z along the normal) to cell space.
static Basis _tangent_frame(const Vector3 &p_normal) {
	// The helper vector must not be parallel to the normal, or the cross product would vanish;
	// near the z axis it therefore switches to y.
	const Vector3 ref = Math::abs(p_normal.z) < 0.999f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
	const Vector3 tangent = ref.cross(p_normal).normalized();
	const Vector3 bitangent = tangent.cross(p_normal).normalized();
	return Basis(tangent, bitangent, p_normal).transposed();
}

// Reads colour and opacity at a point for a sample about 2^p_level cells wide. The eight
// neighbours are blended on two adjacent tree levels, and the two results are then mixed, so a
// widening cone changes level without visible jumps. p_posf is in cell space and is clamped to the
// grid.
void VoxelLightBaker::_sample_baked_octree_filtered_and_anisotropic(const Vector3 &p_posf, const Vector3 &p_direction, float p_level, Vector3 &r_color, float &r_alpha) const {
	const int size = 1 << (octree_levels - 1);
	const int max_level = octree_levels - 1;
	Vector3 pos = p_posf;
	for (int i = 0; i < 3; i++) {
		pos[i] = CLAMP(pos[i], 0.0f, float(size - 1));
	}

	const float level = max_level - p_level;
	int target_level;
	float level_filter;
	if (level <= 0.0f) {
		target_level = 0;
		level_filter = 0;
	} else {
		// Rounds up to the finer level and mixes in the next coarser one by the remainder. With 8
		// levels and p_level 1.5 the level is 5.5, so levels 6 and 5, with cells 2 and 4 wide, are
		// mixed half and half.
		target_level = int(Math::ceil(level));
		level_filter = target_level - level;
	}

	float weights[6];
	for (int i = 0; i < 6; i++) {
		// Sides facing along the ray count by their cosine. A ray straight down takes side 2
		// alone, the one where floors keep their bounced light.
		weights[i] = MAX(0.0f, p_direction.dot(aniso_normal[i]));
	}

	const Cell *cells_ptr = cells.ptr();
	const Light *light_ptr = bake_light.ptr();
	Vector3 color[2][8];
	float alpha[2][8];
	for (int c = 0; c < 2; c++) {
		const int lvl = MAX(0, target_level - c);
		const int step = size >> lvl;
		for (int n = 0; n < 8; n++) {
			int x = int(pos.x) + ((n & 1) ? step : 0);
			int y = int(pos.y) + ((n & 2) ? step : 0);
			int z = int(pos.z) + ((n & 4) ? step : 0);
			x = CLAMP(x, 0, size - 1);
			y = CLAMP(y, 0, size - 1);
			z = CLAMP(z, 0, size - 1);

			const uint32_t cell = _find_cell_at_level(cells_ptr, x, y, z, lvl);
			if (cell == CHILD_NONE) {
				// Empty space takes part in the blend as black with no opacity, so light and fill
				// fade out together at the edge of geometry.
				alpha[c][n] = 0;
				color[c][n] = Vector3();
				continue;
			}
			alpha[c][n] = cells_ptr[cell].alpha;
			Vector3 col;
			for (int i = 0; i < 6; i++) {
				col += Vector3(light_ptr[cell].side_light[i][0], light_ptr[cell].side_light[i][1], light_ptr[cell].side_light[i][2]) * weights[i];
			}
			color[c][n] = col + Vector3(cells_ptr[cell].emission[0], cells_ptr[cell].emission[1], cells_ptr[cell].emission[2]);
		}
	}

	Vector3 blended_color[2];
	float blended_alpha[2];
	for (int c = 0; c < 2; c++) {
		const float cell_size_c = float(size >> MAX(0, target_level - c));
		// Position within the cell as 0..1 on each axis, used as the blend factor towards the
		// neighbour at x, y or z plus one step.
		const Vector3 frac = Vector3(Math::fmod(pos.x, cell_size_c), Math::fmod(pos.y, cell_size_c), Math::fmod(pos.z, cell_size_c)) / cell_size_c;
		Vector3 cx[4];
		float ax[4];
		for (int k = 0; k < 4; k++) {
			cx[k] = color[c][k * 2].linear_interpolate(color[c][k * 2 + 1], frac.x);
			ax[k] = Math::lerp(alpha[c][k * 2], alpha[c][k * 2 + 1], frac.x);
		}
		const Vector3 cy0 = cx[0].linear_interpolate(cx[1], frac.y);
		const Vector3 cy1 = cx[2].linear_interpolate(cx[3], frac.y);
		blended_color[c] = cy0.linear_interpolate(cy1, frac.z);
		blended_alpha[c] = Math::lerp(Math::lerp(ax[0], ax[1], frac.y), Math::lerp(ax[2], ax[3], frac.y), frac.z);
	}
	r_color = blended_color[0].linear_interpolate(blended_color[1], level_filter);
	r_alpha = Math::lerp(blended_alpha[0], blended_alpha[1], level_filter);
}

// Walks outwards from a texel and takes coarser samples as the cone widens. With an aperture of 1
// the first sample at distance 2.5 is 5 cells wide, and the next step is 2.5 long. It ends when
// the cone is nearly opaque or has travelled the length of the cube's diagonal.
Vector3 VoxelLightBaker::_voxel_cone_trace(const Vector3 &p_pos, const Vector3 &p_direction, float p_aperture) const {
	const float size = float(1 << (octree_levels - 1));
	const float max_distance = Vector3(size, size, size).length();
	float dist = CONE_START_DISTANCE;
	float alpha = 0;
	Vector3 color;
	while (dist < max_distance && alpha < CONE_OPAQUE_ALPHA) {
		const float diameter = MAX(1.0f, 2.0f * p_aperture * dist);
		Vector3 scolor;
		float salpha;
		_sample_baked_octree_filtered_and_anisotropic(p_pos + dist * p_direction, p_direction, std::log2(diameter), scolor, salpha);
		// What is still unblocked in front of this sample: at an alpha of 0.6 a further sample
		// contributes 40 percent, so near surfaces hide those behind them.
		const float a = 1.0f - alpha;
		color += scolor * a;
		alpha += a * salpha;
		dist += diameter * 0.5f;
	}
	return color;
}

Vector3 VoxelLightBaker::_compute_pixel_light_at_pos(const Vector3 &p_pos, const Vector3 &p_normal) const {
	const LightmapConeSet &cones = LIGHTMAP_CONES[CLAMP(int(bake_quality), 0, 2)];
	const Basis frame = _tangent_frame(p_normal);
	Vector3 light;
	for (int i = 0; i < cones.count; i++) {
		const Vector3 dir = frame.xform(cones.directions[i]).normalized();
		light += _voxel_cone_trace(p_pos, dir, cones.aperture) * cones.weights[i];
	}
	return light;
}

// Gathers light with random rays, each reading the first occupied cell it meets. p_pos is in cell
// space, and the same seed gives the same result. Misses add nothing but still count in the final
// division, so open surroundings darken the texel.
Vector3 VoxelLightBaker::_compute_ray_trace_at_pos(const Vector3 &p_pos, const Vector3 &p_normal, uint32_t p_seed) const {
	const int samples = LIGHTMAP_RAYS[CLAMP(int(bake_quality), 0, 2)];
	const int size = 1 << (octree_levels - 1);
	const Basis frame = _tangent_frame(p_normal);
	const Cell *cells_ptr = cells.ptr();
	const Light *light_ptr = bake_light.ptr();
	uint32_t state = p_seed;
	Vector3 accum;
	for (int r = 0; r < samples; r++) {
		// The tilt away from the normal is drawn evenly in angle between -80 and 80 degrees, and
		// the turn around the normal over a full circle. Staying below 90 degrees keeps rays off
		// the texel's own plane.
		const float angle1 = ((xorshift32(&state) % 65535) / 65535.0f * 2.0f - 1.0f) * RAY_SPREAD;
		const float angle2 = (xorshift32(&state) % 65535) / 65535.0f * float(Math_TAU);
		const Vector3 local(-Math::sin(angle2) * Math::sin(angle1), Math::cos(angle2) * Math::sin(angle1), Math::cos(angle1));
		const Vector3 direction = frame.xform(local).normalized();
		const Vector3 advance = direction * _get_normal_advance(direction);
		// Starts one and a half steps out, past the cell that holds the texel's own surface, which
		// would otherwise be the first hit.
		Vector3 q = p_pos + advance * 1.5f;
		uint32_t cell = CHILD_NONE;
		while (cell == CHILD_NONE) {
			// Truncation towards zero: -1 < q < 0 still reads cell 0. The
			// range is tested on the float, so NaN or a huge value misses.
			if (!(q.x > -1.0f && q.x < size && q.y > -1.0f && q.y < size && q.z > -1.0f && q.z < size)) {
				break;
			}
			cell = _find_cell_at_pos(cells_ptr, int(q.x), int(q.y), int(q.z));
			q += advance;
		}
		if (cell == CHILD_NONE) {
			continue;
		}
		for (int i = 0; i < 6; i++) {
			const float amount = direction.dot(aniso_normal[i]);
			if (amount > 0) {
				accum += Vector3(light_ptr[cell].side_light[i][0], light_ptr[cell].side_light[i][1], light_ptr[cell].side_light[i][2]) * amount;
			}
		}
		accum += Vector3(cells_ptr[cell].emission[0], cells_ptr[cell].emission[1], cells_ptr[cell].emission[2]);
	}
	return accum / float(samples);
}

// Work for one texel of a row, run by several threads at once. It reads the shared tree and writes
// nothing but its own texel, so no lock is needed. A position of exactly zero marks a texel that
// no face reached.
void VoxelLightBaker::_lightmap_bake_point(uint32_t p_x, LightMapRow p_row) {
	LightMap &texel = p_row.texels[p_x];
	// Barycentric weights of a sliver triangle can carry corners near the
	// float limit past it: such a texel gathers nothing.
	if (texel.position == Vector3() || !is_finite(texel.position)) {
		return;
	}
	switch (bake_mode) {
		case BAKE_MODE_CONE_TRACE:
			texel.light = _compute_pixel_light_at_pos(texel.position, texel.normal) * energy;
			break;
		case BAKE_MODE_RAY_TRACE:
			texel.light = _compute_ray_trace_at_pos(texel.position, texel.normal, p_row.seeds ? p_row.seeds[p_x] : 0) * energy;
			break;
		default:
			// Another mode gathers nothing; the direct light still comes.
			break;
	}
}

// Coverage is told by the normal, which stays zero where no face was plotted. The blur and the gap
// fill both depend on it, so light must not be used as the sign: a covered texel may be black.
static inline bool _texel_covered(const VoxelLightBaker::LightMap &p_texel) {
	return p_texel.normal != Vector3();
}

// Bakes the light falling on one mesh into a texel grid laid out by its UV2. In order: plot the
// faces, gather bounced light row by row, blur if rays were used, add direct light, fill the gaps
// and hand over the result. r_data is set at the very end, so an error or an abort leaves it
// untouched.
Error VoxelLightBaker::make_lightmap(const Transform &p_xform, const Ref<Mesh> &p_mesh, LightMapData &r_data, BakeTimeFunc p_time_func, void *p_userdata) {
	FAIL_IF_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	FAIL_IF_V_MSG(cells.empty() || bake_light.size() != cells.size(), ERR_UNCONFIGURED, "Lightmaps need a lit octree: begin_bake, the meshes, begin_bake_light and end_bake come first.");

	const Vector2 hint = p_mesh->get_lightmap_size_hint();
	// A hint that is not finite, or far too large, is refused before the
	// conversion to int; a non-positive side gives an empty lightmap.
	FAIL_IF_V_MSG(!(hint.x < MAX_LIGHTMAP_SIDE + 1) || !(hint.y < MAX_LIGHTMAP_SIDE + 1), ERR_INVALID_PARAMETER, "Lightmap size hint must be finite and at most " + itos(MAX_LIGHTMAP_SIDE) + " texels a side.");
	const int width = hint.x > 0 ? int(hint.x) : 0;
	const int height = hint.y > 0 ? int(hint.y) : 0;
	// The product is formed in 64 bits, so the check itself cannot overflow. Once it has passed,
	// width * height is usable as an int for the sizes below.
	FAIL_IF_V_MSG(int64_t(width) * height > MAX_LIGHTMAP_TEXELS, ERR_INVALID_PARAMETER, "Lightmap size hint must hold at most " + itos(MAX_LIGHTMAP_TEXELS) + " texels.");

	Vector<LightMap> grid;
	FAIL_IF_V(grid.resize(width * height) != OK, ERR_OUT_OF_MEMORY);
	LightMap *texels = grid.ptrw();

	// From the mesh straight to cell space, so that the texels hold positions the octree look-ups
	// take without further conversion.
	const Transform xform = to_cell_space * p_xform;

	for (int s = 0; s < p_mesh->get_surface_count(); s++) {
		const Array arrays = p_mesh->surface_get_arrays(s);
		FAIL_IF_V_MSG(arrays.size() != Mesh::ARRAY_MAX, ERR_INVALID_PARAMETER, "Surface " + itos(s) + " of the mesh gives no arrays to bake a lightmap from.");
		const PoolVector<Vector3> vertices = arrays[Mesh::ARRAY_VERTEX];
		FAIL_IF_V(vertices.size() == 0, ERR_INVALID_PARAMETER);
		const PoolVector<Vector3> normals = arrays[Mesh::ARRAY_NORMAL];
		FAIL_IF_V(normals.size() == 0, ERR_INVALID_PARAMETER);
		const PoolVector<Vector2> uv2 = arrays[Mesh::ARRAY_TEX_UV2];
		FAIL_IF_V(uv2.size() == 0, ERR_INVALID_PARAMETER);
		const PoolVector<int> indices = arrays[Mesh::ARRAY_INDEX];

		const PoolVector<Vector3>::Read vr = vertices.read();
		const PoolVector<Vector3>::Read nr = normals.read();
		const PoolVector<Vector2>::Read uvr = uv2.read();
		const PoolVector<int>::Read ir = indices.read();
		// Only the UV2 entries that faces use are read; the shortest of the
		// three arrays bounds the corners a face may name.
		const int vcount = MIN(vertices.size(), MIN(normals.size(), uv2.size()));
		const bool indexed = indices.size() > 0;
		const int face_count = (indexed ? indices.size() : vertices.size()) / 3;

		for (int f = 0; f < face_count; f++) {
			Vector2 uv[3];
			Vector3 vtx[3];
			Vector3 normal[3];
			bool valid = true;
			for (int k = 0; k < 3; k++) {
				const int v = indexed ? ir[f * 3 + k] : f * 3 + k;
				// A corner past the arrays drops its face.
				if (v < 0 || v >= vcount) {
					valid = false;
					break;
				}
				uv[k] = uvr[v];
				// NaN would become INT_MIN rows, a huge UV an overflowing
				// texel coordinate: the second UV set is broken.
				FAIL_IF_V_MSG(!(Math::abs(uv[k].x) <= MAX_UV2_MAGNITUDE) || !(Math::abs(uv[k].y) <= MAX_UV2_MAGNITUDE), ERR_INVALID_PARAMETER, "Lightmap UV2 of surface " + itos(s) + " must be finite and within " + rtos(MAX_UV2_MAGNITUDE) + ".");
				vtx[k] = xform.xform(vr[v]);
				normal[k] = xform.basis.xform(nr[v]).normalized();
				if (!is_finite(normal[k])) {
					normal[k] = Vector3();
				}
				// A corner that is not finite has no place in the octree.
				if (!is_finite(vtx[k])) {
					valid = false;
				}
			}
			if (valid) {
				_plot_triangle(uv, vtx, normal, texels, width, height);
			}
		}
	}

	// Gathering, one row at a time; the rows' threads exist only for that row.
	const uint64_t begin = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	Vector<uint32_t> seeds;
	if (bake_mode == BAKE_MODE_RAY_TRACE && width > 0) {
		FAIL_IF_V(seeds.resize(width) != OK, ERR_OUT_OF_MEMORY);
	}
	int lines = 0;
	// One set of workers serves every row: rows still run one after the
	// other, each with index 0 on this thread first.
	ThreadArrayWorkers *workers = width > 0 && height > 0 ? memnew(ThreadArrayWorkers) : nullptr;
	for (int i = 0; i < height && width > 0; i++) {
		LightMapRow row;
		row.texels = &texels[i * width];
		if (seeds.size()) {
			// The engine's generator is not for several threads at once:
			// each texel's seed is drawn here, before the row starts.
			uint32_t *sw = seeds.ptrw();
			for (int j = 0; j < width; j++) {
				sw[j] = Math::rand();
			}
			row.seeds = seeds.ptr();
		}
		// Does not return until the row is finished, so the seeds can be drawn anew for the next
		// row while no worker reads them.
		thread_process_array(width, this, &VoxelLightBaker::_lightmap_bake_point, row, workers);

		lines = MAX(lines, i);
		if (p_time_func) {
			const uint64_t now = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
			const uint64_t elapsed = now - begin;
			// Mean time per row times the rows left. At row 19 of 100 after 19 seconds that is 1 *
			// (100 - 19 - 1) = 80 seconds. Row 0 has no rows to average over and reports 0.
			const float remaining = lines < 1 ? 0 : (elapsed * 0.000001f / lines) * (height - lines - 1);
			const float fraction = lines * (1.0f / height);
			// A true result from the callback cancels the bake; the workers have to be released
			// here, since this return bypasses the regular clean-up.
			if (p_time_func(p_userdata, remaining, fraction)) {
				memdelete(workers);
				return LIGHTMAP_ABORTED;
			}
		}
	}
	if (workers) {
		memdelete(workers);
	}

	// Smooths the noise of the random rays. It runs before direct light is added, so shadow edges
	// from direct light are not softened.
	if (bake_mode == BAKE_MODE_RAY_TRACE) {
		// Separable blur inside the covered area: horizontally into a
		// scratch copy, then vertically back into the texels.
		Vector<Vector3> scratch;
		FAIL_IF_V(scratch.resize(width * height) != OK, ERR_OUT_OF_MEMORY);
		Vector3 *tmp = scratch.ptrw();
		for (int i = 0; i < height; i++) {
			for (int j = 0; j < width; j++) {
				const LightMap &texel = texels[i * width + j];
				if (!_texel_covered(texel)) {
					continue;
				}
				Vector3 sum = texel.light * BLUR_KERNEL[0];
				float weight = BLUR_KERNEL[0];
				for (int dir = -1; dir <= 1; dir += 2) {
					for (int o = 1; o <= 3; o++) {
						const int col = j + o * dir;
						if (col < 0 || col >= width || !_texel_covered(texels[i * width + col])) {
							// Stops at the first uncovered texel and does not look past it, so
							// light does not bleed between parts of the surface that merely lie
							// near each other in UV2.
							break;
						}
						sum += texels[i * width + col].light * BLUR_KERNEL[o];
						weight += BLUR_KERNEL[o];
					}
				}
				// Dividing by the weights actually used keeps the brightness where the kernel is
				// cut off; a lone texel keeps its own value exactly.
				tmp[i * width + j] = sum / weight;
			}
		}
		for (int i = 0; i < height; i++) {
			for (int j = 0; j < width; j++) {
				LightMap &texel = texels[i * width + j];
				if (!_texel_covered(texel)) {
					continue;
				}
				Vector3 sum = tmp[i * width + j] * BLUR_KERNEL[0];
				float weight = BLUR_KERNEL[0];
				for (int dir = -1; dir <= 1; dir += 2) {
					for (int o = 1; o <= 3; o++) {
						const int row = i + o * dir;
						if (row < 0 || row >= height || !_texel_covered(texels[row * width + j])) {
							break;
						}
						sum += tmp[row * width + j] * BLUR_KERNEL[o];
						weight += BLUR_KERNEL[o];
					}
				}
				texel.light = sum / weight;
			}
		}
	}

	// Direct light of the eight leaves around each covered texel, not scaled
	// by the energy.
	const int size = 1 << (octree_levels - 1);
	const Cell *cells_ptr = cells.ptr();
	const Light *light_ptr = bake_light.ptr();
	for (int t = 0; t < width * height; t++) {
		LightMap &texel = texels[t];
		if (texel.position == Vector3()) {
			continue;
		}
		// Tested on the floats first: int() of a position far off the grid
		// would overflow.
		bool inside = true;
		int base[3];
		for (int c = 0; c < 3; c++) {
			if (!(texel.position[c] >= 1.0f && texel.position[c] < size + 1)) {
				inside = false;
				break;
			}
			// Together with the 0 or 1 added below, this covers the cell of the position and the
			// one before it: 5.3 gives base 4 and the cells 4 and 5.
			base[c] = int(texel.position[c]) - 1;
			if (base[c] >= size) {
				inside = false;
			}
		}
		if (!inside) {
			continue;
		}
		Vector3 sum;
		int found = 0;
		for (int k = 0; k < 8; k++) {
			const uint32_t leaf = _find_cell_at_pos(cells_ptr, base[0] + (k & 1), base[1] + ((k >> 1) & 1), base[2] + ((k >> 2) & 1));
			if (leaf == CHILD_NONE) {
				continue;
			}
			for (int l = 0; l < 6; l++) {
				// Matches how direct light was stored, by the direction towards the light: a texel
				// with normal +Y reads side 3 in full.
				const float amount = MAX(0.0f, texel.normal.dot(aniso_normal[l]));
				sum += Vector3(light_ptr[leaf].side_direct_light[l][0], light_ptr[leaf].side_direct_light[l][1], light_ptr[leaf].side_direct_light[l][2]) * amount;
			}
			found++;
		}
		if (found) {
			// Averages over the leaves that exist, so empty neighbours do not darken the texel.
			texel.light += sum / float(found);
		}
	}

	// Gap fill: each empty texel copies its nearest covered neighbour; among
	// equally near ones the last in scan order. Filled texels are no source.
	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			LightMap &texel = texels[i * width + j];
			if (_texel_covered(texel)) {
				continue;
			}
			float best = 1e20f;
			int source = -1;
			for (int r = i - GAP_FILL_RADIUS; r <= i + GAP_FILL_RADIUS; r++) {
				for (int c = j - GAP_FILL_RADIUS; c <= j + GAP_FILL_RADIUS; c++) {
					if ((r == i && c == j) || r < 0 || r >= height || c < 0 || c >= width) {
						continue;
					}
					if (!_texel_covered(texels[r * width + c])) {
						continue;
					}
					const float d = Vector2(i - r, j - c).length();
					if (d <= best) {
						best = d;
						source = r * width + c;
					}
				}
			}
			if (source >= 0) {
				// Light alone is copied; the normal stays zero, so the texel still counts as
				// uncovered in later searches. The filled border gives texture filtering something
				// other than black to mix in at the edge of a covered area.
				texel.light = texels[source].light;
			}
		}
	}

	// Filled aside, so a failed allocation leaves the result as it was.
	PoolVector<float> light;
	FAIL_IF_V(light.resize(width * height * 3) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<float>::Write w = light.write();
		for (int t = 0; t < width * height; t++) {
			// Three floats per texel, row by row from row 0. No clamping takes place, so values
			// above 1 are kept.
			w[t * 3 + 0] = texels[t].light.x;
			w[t * 3 + 1] = texels[t].light.y;
			w[t * 3 + 2] = texels[t].light.z;
		}
	}
	r_data.width = width;
	r_data.height = height;
	r_data.light = light;
	return OK;
}
