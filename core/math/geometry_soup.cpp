// Geometry's triangle-soup routines (voxel wrapping, object separation) and
// atlas packing.
#include "core/math/geometry.h"

#include "core/math/aabb.h"
#include "core/sort_array.h"

namespace {

// Voxel status bits: 2 bits of status, 3 of the flood's last tried step,
// 3 of the way back to the voxel the flood came from.
enum {
	_CELL_SOLID = 1,
	_CELL_EXTERIOR = 2,
	_CELL_STEP_MASK = 0x1C,
	_CELL_STEP_NONE = 0 << 2,
	_CELL_STEP_Y_POS = 1 << 2,
	_CELL_STEP_Y_NEG = 2 << 2,
	_CELL_STEP_X_POS = 3 << 2,
	_CELL_STEP_X_NEG = 4 << 2,
	_CELL_STEP_Z_POS = 5 << 2,
	_CELL_STEP_Z_NEG = 6 << 2,
	_CELL_STEP_DONE = 7 << 2,
	_CELL_PREV_MASK = 0xE0,
	_CELL_PREV_NONE = 0 << 5,
	_CELL_PREV_Y_POS = 1 << 5,
	_CELL_PREV_Y_NEG = 2 << 5,
	_CELL_PREV_X_POS = 3 << 5,
	_CELL_PREV_X_NEG = 4 << 5,
	_CELL_PREV_Z_POS = 5 << 5,
	_CELL_PREV_Z_NEG = 6 << 5,
	_CELL_PREV_FIRST = 7 << 5,
};

// A grid never exceeds this many voxels per axis.
constexpr int MAX_VOXEL_DIVISIONS = 20;
// The box around the soup grows by this on every side.
constexpr real_t WRAP_MARGIN = 0.01f;
// Vertices of linked edges are this close.
constexpr real_t LINK_EPSILON = 0.00001f;

struct VoxelGrid {
	int len_x, len_y, len_z;
	Vector<uint8_t> cells;
	uint8_t &at(int x, int y, int z) { return cells.write_proxy[(x * len_y + y) * len_z + z]; }
	uint8_t get(int x, int y, int z) const { return cells[(x * len_y + y) * len_z + z]; }
};

void _plot_face(VoxelGrid &p_grid, int x, int y, int z, int len_x, int len_y, int len_z, const Vector3 &voxelsize, const Face3 &p_face) {
	AABB aabb(Vector3(x, y, z), Vector3(len_x, len_y, len_z));
	aabb.position = aabb.position * voxelsize;
	aabb.size = aabb.size * voxelsize;

	if (!p_face.intersects_aabb(aabb)) {
		return;
	}
	if (len_x == 1 && len_y == 1 && len_z == 1) {
		p_grid.at(x, y, z) = _CELL_SOLID;
		return;
	}

	int div_x = len_x > 1 ? 2 : 1;
	int div_y = len_y > 1 ? 2 : 1;
	int div_z = len_z > 1 ? 2 : 1;

#define _SPLIT(m_i, m_div, m_v, m_len_v, m_new_v, m_new_len_v) \
	if (m_div == 1) {                                          \
		m_new_v = m_v;                                         \
		m_new_len_v = 1;                                       \
	} else if (m_i == 0) {                                     \
		m_new_v = m_v;                                         \
		m_new_len_v = m_len_v / 2;                             \
	} else {                                                   \
		m_new_v = m_v + m_len_v / 2;                           \
		m_new_len_v = m_len_v - m_len_v / 2;                   \
	}

	int new_x, new_len_x, new_y, new_len_y, new_z, new_len_z;
	for (int i = 0; i < div_x; i++) {
		_SPLIT(i, div_x, x, len_x, new_x, new_len_x);
		for (int j = 0; j < div_y; j++) {
			_SPLIT(j, div_y, y, len_y, new_y, new_len_y);
			for (int k = 0; k < div_z; k++) {
				_SPLIT(k, div_z, z, len_z, new_z, new_len_z);
				_plot_face(p_grid, new_x, new_y, new_z, new_len_x, new_len_y, new_len_z, voxelsize, p_face);
			}
		}
	}
#undef _SPLIT
}

void _mark_outside(VoxelGrid &p_grid, int x, int y, int z) {
	if (p_grid.get(x, y, z) & 3) {
		return; // Nothing to do, already used and/or visited.
	}
	p_grid.at(x, y, z) = _CELL_PREV_FIRST;
	int len_x = p_grid.len_x, len_y = p_grid.len_y, len_z = p_grid.len_z;

	while (true) {
		uint8_t &c = p_grid.at(x, y, z);
		if ((c & _CELL_STEP_MASK) == _CELL_STEP_NONE) {
			// Haven't been in here, mark as outside.
			c |= _CELL_EXTERIOR;
		}

		if ((c & _CELL_STEP_MASK) != _CELL_STEP_DONE) {
			// If not done, increase step.
			c += 1 << 2;
		}

		if ((c & _CELL_STEP_MASK) == _CELL_STEP_DONE) {
			// Go back.
			switch (c & _CELL_PREV_MASK) {
				case _CELL_PREV_FIRST: {
					return;
				}
				case _CELL_PREV_Y_POS: {
					y++;
					FAIL_IF(y >= len_y);
				} break;
				case _CELL_PREV_Y_NEG: {
					y--;
					FAIL_IF(y < 0);
				} break;
				case _CELL_PREV_X_POS: {
					x++;
					FAIL_IF(x >= len_x);
				} break;
				case _CELL_PREV_X_NEG: {
					x--;
					FAIL_IF(x < 0);
				} break;
				case _CELL_PREV_Z_POS: {
					z++;
					FAIL_IF(z >= len_z);
				} break;
				case _CELL_PREV_Z_NEG: {
					z--;
					FAIL_IF(z < 0);
				} break;
				default: {
					FAIL_NOW();
				}
			}
			continue;
		}

		int next_x = x, next_y = y, next_z = z;
		uint8_t prev = 0;
		switch (c & _CELL_STEP_MASK) {
			case _CELL_STEP_Y_POS: {
				next_y++;
				prev = _CELL_PREV_Y_NEG;
			} break;
			case _CELL_STEP_Y_NEG: {
				next_y--;
				prev = _CELL_PREV_Y_POS;
			} break;
			case _CELL_STEP_X_POS: {
				next_x++;
				prev = _CELL_PREV_X_NEG;
			} break;
			case _CELL_STEP_X_NEG: {
				next_x--;
				prev = _CELL_PREV_X_POS;
			} break;
			case _CELL_STEP_Z_POS: {
				next_z++;
				prev = _CELL_PREV_Z_NEG;
			} break;
			case _CELL_STEP_Z_NEG: {
				next_z--;
				prev = _CELL_PREV_Z_POS;
			} break;
			default:
				FAIL_NOW();
		}

		if (next_x < 0 || next_x >= len_x) {
			continue;
		}
		if (next_y < 0 || next_y >= len_y) {
			continue;
		}
		if (next_z < 0 || next_z >= len_z) {
			continue;
		}
		if (p_grid.get(next_x, next_y, next_z) & 3) {
			continue;
		}

		x = next_x;
		y = next_y;
		z = next_z;
		p_grid.at(x, y, z) |= prev;
	}
}

void _build_faces(const VoxelGrid &p_grid, int x, int y, int z, PoolVector<Face3> &p_faces) {
	FAIL_INDEX(x, p_grid.len_x);
	FAIL_INDEX(y, p_grid.len_y);
	FAIL_INDEX(z, p_grid.len_z);

	if (p_grid.get(x, y, z) & _CELL_EXTERIOR) {
		return;
	}

	static const int neighbours[6][3] = {
		{ 1, 0, 0 }, // +X
		{ 0, 1, 0 }, // +Y
		{ 0, 0, 1 }, // +Z
		{ -1, 0, 0 }, // -X
		{ 0, -1, 0 }, // -Y
		{ 0, 0, -1 }, // -Z
	};
	static const int indices[6][4] = {
		{ 7, 6, 4, 5 },
		{ 7, 3, 2, 6 },
		{ 7, 5, 1, 3 },
		{ 0, 2, 3, 1 },
		{ 0, 1, 5, 4 },
		{ 0, 4, 6, 2 },
	};

	for (int i = 0; i < 6; i++) {
		int qx = x + neighbours[i][0];
		int qy = y + neighbours[i][1];
		int qz = z + neighbours[i][2];
		bool plot = false;
		if (qx < 0 || qx >= p_grid.len_x || qy < 0 || qy >= p_grid.len_y || qz < 0 || qz >= p_grid.len_z) {
			plot = true;
		} else if (p_grid.get(qx, qy, qz) & _CELL_EXTERIOR) {
			plot = true;
		}
		if (!plot) {
			continue;
		}
		Vector3 v[4];
		for (int j = 0; j < 4; j++) {
			int c = indices[i][j];
			v[j] = Vector3(x + ((c >> 2) & 1), y + ((c >> 1) & 1), z + (c & 1));
		}
		p_faces.push_back(Face3(v[0], v[1], v[2]));
		p_faces.push_back(Face3(v[2], v[3], v[0]));
	}
}

struct FaceClassify {
	struct Link {
		int face = -1;
		int edge = -1;
	};
	bool valid = false;
	int group = -1;
	Link links[3];
	Face3 face;
};

bool _connect_faces(FaceClassify *p_faces, int len) {
	// Connect faces, error will occur if an edge is shared between more than 2 faces.
	bool error = false;
	for (int i = 0; i < len; i++) {
		for (int j = 0; j < 3; j++) {
			p_faces[i].links[j].face = -1;
			p_faces[i].links[j].edge = -1;
		}
		p_faces[i].group = -1;
	}
	for (int i = 0; i < len && !error; i++) {
		for (int j = i + 1; j < len && !error; j++) {
			for (int k = 0; k < 3 && !error; k++) {
				Vector3 vi1 = p_faces[i].face.vertex[k];
				Vector3 vi2 = p_faces[i].face.vertex[(k + 1) % 3];
				for (int l = 0; l < 3; l++) {
					Vector3 vj2 = p_faces[j].face.vertex[l];
					Vector3 vj1 = p_faces[j].face.vertex[(l + 1) % 3];
					if (vi1.distance_to(vj1) < LINK_EPSILON && vi2.distance_to(vj2) < LINK_EPSILON) {
						if (p_faces[i].links[k].face != -1) {
							REPORT_ERROR("already linked\n");
							error = true;
							break;
						}
						if (p_faces[j].links[l].face != -1) {
							REPORT_ERROR("already linked\n");
							error = true;
							break;
						}
						p_faces[i].links[k].face = j;
						p_faces[i].links[k].edge = l;
						p_faces[j].links[l].face = i;
						p_faces[j].links[l].edge = k;
					}
				}
			}
		}
	}
	for (int i = 0; i < len; i++) {
		p_faces[i].valid = true;
		for (int j = 0; j < 3; j++) {
			if (p_faces[i].links[j].face == -1) {
				p_faces[i].valid = false;
			}
		}
	}
	return error;
}

// Numbers one object, walking its links with an explicit stack: a large
// closed soup would recurse once per face.
bool _group_face(FaceClassify *p_faces, int len, int p_index, int p_group) {
	if (p_faces[p_index].group >= 0) {
		return false;
	}
	Vector<int> stack;
	stack.push_back(p_index);
	p_faces[p_index].group = p_group;
	while (!stack.empty()) {
		int f = stack[stack.size() - 1];
		stack.resize_shrink(stack.size() - 1);
		for (int i = 0; i < 3; i++) {
			int linked = p_faces[f].links[i].face;
			if (linked < 0 || linked >= len) {
				_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, linked, len, "p_faces[p_index].links[i].face", "len");
				break;
			}
			if (p_faces[linked].group < 0) {
				p_faces[linked].group = p_group;
				stack.push_back(linked);
			}
		}
	}
	return true;
}

struct _AtlasWorkRect {
	Vector2i s;
	Vector2i p;
	int idx = 0;
	_FORCE_INLINE_ bool operator<(const _AtlasWorkRect &p_r) const { return s.x > p_r.s.x; }
};

struct _AtlasWorkRectResult {
	Vector<_AtlasWorkRect> result;
	int max_w = 0;
	int max_h = 0;
};

} // namespace

PoolVector<PoolVector<Face3>> Geometry::separate_objects(PoolVector<Face3> p_array) {
	PoolVector<PoolVector<Face3>> objects;
	int len = p_array.size();

	Vector<FaceClassify> fc;
	FAIL_IF_V(fc.resize(len) != OK, PoolVector<PoolVector<Face3>>());
	FaceClassify *_fcptr = fc.ptrw();
	{
		PoolVector<Face3>::Read r = p_array.read();
		for (int i = 0; i < len; i++) {
			_fcptr[i].face = r[i];
		}
	}

	bool error = _connect_faces(_fcptr, len);
	FAIL_IF_V(error, PoolVector<PoolVector<Face3> >());

	// Group connected faces in separate objects.
	int group = 0;
	for (int i = 0; i < len; i++) {
		if (!_fcptr[i].valid) {
			continue;
		}
		if (_group_face(_fcptr, len, i, group)) {
			group++;
		}
	}

	{
		FAIL_IF_V(objects.resize(group) != OK, PoolVector<PoolVector<Face3>>());
		PoolVector<PoolVector<Face3>>::Write obw = objects.write();
		PoolVector<Face3> *group_faces = obw.ptr();
		for (int i = 0; i < len; i++) {
			if (!_fcptr[i].valid) {
				continue;
			}
			if (_fcptr[i].group >= 0 && _fcptr[i].group < group) {
				group_faces[_fcptr[i].group].push_back(_fcptr[i].face);
			}
		}
	}
	return objects;
}

PoolVector<Face3> Geometry::wrap_geometry(PoolVector<Face3> p_array, real_t *r_error) {
	int face_count = p_array.size();
	PoolVector<Face3>::Read facesr = p_array.read();
	const Face3 *faces = facesr.ptr();

	AABB global_aabb;
	for (int i = 0; i < face_count; i++) {
		AABB face_box(faces[i].vertex[0], Vector3());
		face_box.expand_to(faces[i].vertex[1]);
		face_box.expand_to(faces[i].vertex[2]);
		if (i == 0) {
			global_aabb = face_box;
		} else {
			global_aabb.merge_with(face_box);
		}
	}
	global_aabb = global_aabb.grow(WRAP_MARGIN); // Avoid numerical error.

	// Determine amount of cells in grid axis.
	int div_x, div_y, div_z;
	if (global_aabb.size.x / MAX_VOXEL_DIVISIONS < 1.0) {
		div_x = (int)(global_aabb.size.x) + 1;
	} else {
		div_x = MAX_VOXEL_DIVISIONS;
	}
	if (global_aabb.size.y / MAX_VOXEL_DIVISIONS < 1.0) {
		div_y = (int)(global_aabb.size.y) + 1;
	} else {
		div_y = MAX_VOXEL_DIVISIONS;
	}
	if (global_aabb.size.z / MAX_VOXEL_DIVISIONS < 1.0) {
		div_z = (int)(global_aabb.size.z) + 1;
	} else {
		div_z = MAX_VOXEL_DIVISIONS;
	}
	// A non-finite box gives no usable grid.
	FAIL_IF_V(!(div_x >= 1 && div_x <= MAX_VOXEL_DIVISIONS && div_y >= 1 && div_y <= MAX_VOXEL_DIVISIONS && div_z >= 1 && div_z <= MAX_VOXEL_DIVISIONS), PoolVector<Face3>());

	Vector3 voxelsize = global_aabb.size;
	voxelsize.x /= div_x;
	voxelsize.y /= div_y;
	voxelsize.z /= div_z;

	VoxelGrid grid;
	grid.len_x = div_x;
	grid.len_y = div_y;
	grid.len_z = div_z;
	FAIL_IF_V(grid.cells.resize(div_x * div_y * div_z) != OK, PoolVector<Face3>());
	for (int i = 0; i < grid.cells.size(); i++) {
		grid.cells.write_proxy[i] = 0;
	}

	// Plot faces into cells.
	for (int i = 0; i < face_count; i++) {
		Face3 f = faces[i];
		for (int j = 0; j < 3; j++) {
			f.vertex[j] -= global_aabb.position;
		}
		_plot_face(grid, 0, 0, 0, div_x, div_y, div_z, voxelsize, f);
	}

	// Determine which cells connect to the outside by traversing the outside and recursively flood-fill marking.
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			_mark_outside(grid, i, j, 0);
			_mark_outside(grid, i, j, div_z - 1);
		}
	}
	for (int i = 0; i < div_z; i++) {
		for (int j = 0; j < div_y; j++) {
			_mark_outside(grid, 0, j, i);
			_mark_outside(grid, div_x - 1, j, i);
		}
	}
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_z; j++) {
			_mark_outside(grid, i, 0, j);
			_mark_outside(grid, i, div_y - 1, j);
		}
	}

	// Build faces for the inside-outside cell divisors.
	PoolVector<Face3> wrapped_faces;
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			for (int k = 0; k < div_z; k++) {
				_build_faces(grid, i, j, k, wrapped_faces);
			}
		}
	}

	// Transform face vertices to global coords.
	int wrapped_faces_count = wrapped_faces.size();
	PoolVector<Face3>::Write wrapped_facesw = wrapped_faces.write();
	Face3 *wrapped_faces_ptr = wrapped_facesw.ptr();
	for (int i = 0; i < wrapped_faces_count; i++) {
		for (int j = 0; j < 3; j++) {
			Vector3 &v = wrapped_faces_ptr[i].vertex[j];
			v = v * voxelsize;
			v += global_aabb.position;
		}
	}

	if (r_error) {
		*r_error = voxelsize.length();
	}
	return wrapped_faces;
}

void Geometry::make_atlas(const Vector<Vector2i> &p_rects, Vector<Vector2i> &r_result, Vector2i &r_size) {
	// Super simple, almost brute force scanline stacking fitter.
	// It's pretty basic for now, but it tries to make sure that the aspect ratio of the
	// resulting atlas is somehow square. This is necessary because video cards have limits
	// on texture size (usually 2048 or 4096), so the more square a texture, the more chances
	// it will work in every hardware.
	// For example, it will prioritize a 1024x1024 atlas (works everywhere) instead of a
	// 256x8192 atlas (won't work anywhere).

	FAIL_IF(p_rects.size() == 0);

	// A negative side has no place in an atlas, and the stacked heights are
	// summed in ints: no stack is taller than all heights together, so
	// within the int range every sum is.
	int64_t total_h = 0;
	for (int i = 0; i < p_rects.size(); i++) {
		if (p_rects[i].x < 0 || p_rects[i].y < 0) {
			REPORT_ERROR("Atlas rectangle " + itos(i) + " of size (" + itos(p_rects[i].x) + ", " + itos(p_rects[i].y) + ") is refused: a side is negative.");
			return;
		}
		total_h += p_rects[i].y;
	}
	if (total_h > INT32_MAX) {
		REPORT_ERROR("Atlas rectangles " + itos(total_h) + " pixels high together are refused: at most " + itos(INT32_MAX) + ".");
		return;
	}

	Vector<_AtlasWorkRect> wrects;
	FAIL_IF(wrects.resize(p_rects.size()) != OK);
	for (int i = 0; i < p_rects.size(); i++) {
		wrects.write_proxy[i].s = p_rects[i];
		wrects.write_proxy[i].idx = i;
	}
	wrects.sort();
	int widest = wrects[0].s.x;

	Vector<_AtlasWorkRectResult> results;
	for (int i = 0; i <= 12; i++) {
		int w = 1 << i;
		int max_h = 0;
		int max_w = 0;
		if (w < widest) {
			continue;
		}

		Vector<int> hmax;
		FAIL_IF(hmax.resize(w) != OK);
		for (int j = 0; j < w; j++) {
			hmax.write_proxy[j] = 0;
		}

		// Place them.
		int ofs = 0;
		int limit_h = 0;
		for (int j = 0; j < wrects.size(); j++) {
			if (ofs + wrects[j].s.x > w) {
				ofs = 0;
			}
			int from_y = 0;
			for (int k = 0; k < wrects[j].s.x; k++) {
				if (hmax[ofs + k] > from_y) {
					from_y = hmax[ofs + k];
				}
			}
			wrects.write_proxy[j].p.x = ofs;
			wrects.write_proxy[j].p.y = from_y;
			int end_h = from_y + wrects[j].s.y;
			int end_w = ofs + wrects[j].s.x;
			if (ofs == 0) {
				limit_h = end_h;
			}
			for (int k = 0; k < wrects[j].s.x; k++) {
				hmax.write_proxy[ofs + k] = end_h;
			}
			if (end_h > max_h) {
				max_h = end_h;
			}
			if (end_w > max_w) {
				max_w = end_w;
			}
			if (ofs == 0 || end_h > limit_h) { // While h limit not reached, keep stacking.
				ofs += wrects[j].s.x;
			}
		}

		_AtlasWorkRectResult result;
		result.result = wrects;
		result.max_h = max_h;
		result.max_w = max_w;
		results.push_back(result);
	}

	// Find the result with the best aspect ratio.
	int best = -1;
	real_t best_aspect = 1e20;
	for (int i = 0; i < results.size(); i++) {
		real_t h = next_power_of_2(results[i].max_h);
		real_t w = next_power_of_2(results[i].max_w);
		real_t aspect = h > w ? h / w : w / h;
		if (aspect < best_aspect) {
			best = i;
			best_aspect = aspect;
		}
	}

	// No trial (a rectangle wider than 4096, or all widths or heights zero).
	FAIL_IF(best == -1);

	FAIL_IF(r_result.resize(p_rects.size()) != OK);
	for (int i = 0; i < p_rects.size(); i++) {
		r_result.write_proxy[results[best].result[i].idx] = results[best].result[i].p;
	}
	r_size = Vector2i(results[best].max_w, results[best].max_h);
}
