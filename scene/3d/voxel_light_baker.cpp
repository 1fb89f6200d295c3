#include "scene/3d/voxel_light_baker.h"

#include "core/image.h"
#include "core/math/face3.h"
#include "core/math/plane.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/texture.h"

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

static bool _vec3_is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// --- Triangle / box overlap (separating axes) ---

static inline void _find_min_max(float p_a, float p_b, float p_c, float &r_min, float &r_max) {
	r_min = MIN(p_a, MIN(p_b, p_c));
	r_max = MAX(p_a, MAX(p_b, p_c));
}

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
	const Vector3 axis = p_edge.cross(unit);
	const float p0 = axis.dot(p_v[0]);
	const float p1 = axis.dot(p_v[1]);
	const float p2 = axis.dot(p_v[2]);
	float mn, mx;
	_find_min_max(p0, p1, p2, mn, mx);
	const float rad = Math::abs(axis.x) * p_half.x + Math::abs(axis.y) * p_half.y + Math::abs(axis.z) * p_half.z;
	return mn > rad || mx < -rad;
}

bool VoxelLightBaker::fast_tri_box_overlap(const Vector3 &p_box_centre, const Vector3 &p_box_half_size, const Vector3 *p_vertices) {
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

	const Vector3 normal = e[0].cross(e[1]);
	return _plane_box_overlap(normal, -normal.dot(v[0]), p_box_half_size);
}

// --- Material grids ---

Vector<Color> VoxelLightBaker::_get_bake_texture(const Ref<Image> &p_image, const Color &p_color_mul, const Color &p_color_add) const {
	const int size = bake_texture_size;
	Vector<Color> ret;
	ret.resize(size * size);
	Color *w = ret.ptrw();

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
	cells.clear();
	material_cache.clear();
	leaf_count = 0;
	plotted_cell_count = 0;

	FAIL_IF_V_MSG(p_levels < 1 || p_levels > MAX_OCTREE_LEVELS, ERR_INVALID_PARAMETER, "Octree depth must lie between 1 and " + itos(MAX_OCTREE_LEVELS) + ", got " + itos(p_levels) + ".");
	FAIL_IF_V_MSG(!_vec3_is_finite(p_bounds.position) || !_vec3_is_finite(p_bounds.size), ERR_INVALID_PARAMETER, "Bake bounds must be finite.");
	const int longest = p_bounds.get_longest_axis_index();
	const float length = p_bounds.size[longest];
	FAIL_IF_V_MSG(!(length > 0), ERR_INVALID_PARAMETER, "Bake bounds must have a positive extent.");

	bounds = p_bounds;
	octree_levels = p_levels;
	cells.push_back(Cell());

	octree_bounds = p_bounds;
	axis_cells[longest] = 1 << (p_levels - 1);
	for (int i = 0; i < 3; i++) {
		if (i == longest) {
			continue;
		}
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
	const float denom = d00 * d11 - d01 * d01;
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
	r_normal = len == 0 ? Vector3() : n / len;
}

static int _texel_index(const Vector2 &p_uv, int p_size) {
	int tx = int(Math::fposmod(p_uv.x, 1.0f) * p_size);
	int ty = int(Math::fposmod(p_uv.y, 1.0f) * p_size);
	tx = CLAMP(tx, 0, p_size - 1);
	ty = CLAMP(ty, 0, p_size - 1);
	return ty * p_size + tx;
}

void VoxelLightBaker::_sample_leaf(int p_idx, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, const MaterialCache &p_material, const AABB &p_aabb) {
	const int size = bake_texture_size;
	const Color *albedo = p_material.albedo.ptr();
	const Color *emission = p_material.emission.ptr();

	Vector3 face_normal = (p_vtx[0] - p_vtx[2]).cross(p_vtx[0] - p_vtx[1]);
	const float fn_len = face_normal.length();
	face_normal = fn_len == 0 ? Vector3() : face_normal / fn_len;
	const Plane plane(face_normal, face_normal.dot(p_vtx[0]));
	const Face3 face(p_vtx[0], p_vtx[1], p_vtx[2]);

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
			if (!fast_tri_box_overlap(from + half, half, p_vtx)) {
				continue;
			}
			Vector3 ray_from = from + (t1 + t2) * 0.5f - axis_vec * depth;
			Vector3 ray_to = ray_from + axis_vec * depth * 2;
			if (face_normal.dot(ray_from - ray_to) < 0) {
				SWAP(ray_from, ray_to);
			}
			Vector3 point;
			if (!plane.intersects_segment(ray_from, ray_to, &point)) {
				const float d_from = Math::abs(plane.distance_to(ray_from));
				const float d_to = Math::abs(plane.distance_to(ray_to));
				point = d_from < d_to ? plane.project(ray_from) : plane.project(ray_to);
			}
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
		hits = 1;
	}
	for (int c = 0; c < 3; c++) {
		cell.albedo[c] += albedo_sum[c] * k;
		cell.emission[c] += emission_sum[c] * k;
		cell.normal[c] += normal_sum[c] * k;
	}
	cell.alpha += hits * k;
}

void VoxelLightBaker::_plot_face(int p_idx, int p_level, int p_x, int p_y, int p_z, const Vector3 *p_vtx, const Vector3 *p_normal, const Vector2 *p_uv, const MaterialCache &p_material, const AABB &p_aabb) {
	if (p_level == octree_levels - 1) {
		_sample_leaf(p_idx, p_vtx, p_normal, p_uv, p_material, p_aabb);
		return;
	}

	const int half = (1 << (octree_levels - 1)) >> (p_level + 1);
	for (int i = 0; i < 8; i++) {
		AABB child_box = p_aabb;
		child_box.size *= 0.5f;
		int x = p_x;
		int y = p_y;
		int z = p_z;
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
		if (x < 0 || x >= axis_cells[0] || y < 0 || y >= axis_cells[1] || z < 0 || z >= axis_cells[2]) {
			continue;
		}
		if (!fast_tri_box_overlap(child_box.position + child_box.size * 0.5f, child_box.size * 0.5f, p_vtx)) {
			continue;
		}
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

void VoxelLightBaker::plot_mesh(const Transform &p_xform, const Ref<Mesh> &p_mesh, const Vector<Ref<Material>> &p_materials, const Ref<Material> &p_override_material) {
	FAIL_IF(p_mesh.is_null());
	FAIL_IF(cells.empty()); // begin_bake refused or was not called.

	for (int s = 0; s < p_mesh->get_surface_count(); s++) {
		if (p_mesh->surface_get_primitive_type(s) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		Ref<Material> src_material;
		if (p_override_material.is_valid()) {
			src_material = p_override_material;
		} else if (s < p_materials.size() && p_materials[s].is_valid()) {
			src_material = p_materials[s];
		} else {
			src_material = p_mesh->surface_get_material(s);
		}
		const MaterialCache material = _get_material_cache(src_material);

		const Array a = p_mesh->surface_get_arrays(s);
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
				if (use_uv) {
					uv[k] = uvr[idx];
				}
				if (use_normal) {
					normal[k] = p_xform.basis.xform(nr[idx]);
					const float len = normal[k].length();
					normal[k] = len == 0 ? Vector3() : normal[k] / len;
				}
			}
			// A non-finite corner passes every overlap test and would fill
			// the whole tree.
			if (!valid || !_vec3_is_finite(vtx[0]) || !_vec3_is_finite(vtx[1]) || !_vec3_is_finite(vtx[2])) {
				continue;
			}
			if (!fast_tri_box_overlap(bounds.position + bounds.size * 0.5f, bounds.size * 0.5f, vtx)) {
				continue;
			}
			_plot_face(0, 0, 0, 0, 0, vtx, normal, uv, material, octree_bounds);
		}
	}
	plotted_cell_count = cells.size();
}

void VoxelLightBaker::_fixup_plot(int p_idx, int p_level) {
	Cell &cell = cells.write_proxy[p_idx];
	if (p_level == octree_levels - 1) {
		leaf_count++;
		const float alpha = cell.alpha;
		for (int i = 0; i < 3; i++) {
			cell.albedo[i] /= alpha;
			cell.emission[i] /= alpha;
			cell.normal[i] /= alpha;
		}
		Vector3 n(cell.normal[0], cell.normal[1], cell.normal[2]);
		const float len = n.length();
		n = len < MIN_LEAF_NORMAL ? Vector3() : n / len;
		cell.normal[0] = n.x;
		cell.normal[1] = n.y;
		cell.normal[2] = n.z;
		cell.alpha = 1.0f;
		return;
	}

	for (int i = 0; i < 3; i++) {
		cell.emission[i] = 0;
		cell.normal[i] = 0;
		cell.albedo[i] = 0;
	}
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
	parent.alpha = alpha_sum * 0.125f;
	if (lit && children_found) {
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

void VoxelLightBaker::end_bake() {
	FAIL_IF(cells.empty());
	_fixup_plot(0, 0);
}
