// Geometry's plane sets, convex meshes, triangle soups and atlas packing.
#include "core/math/geometry.h"

#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/sort_array.h"

void Geometry::MeshData::optimize_vertices() {
	Map<int, int> vtx_remap;

	for (int i = 0; i < faces.size(); i++) {
		Face &f = faces.write_proxy[i];
		for (int j = 0; j < f.indices.size(); j++) {
			int idx = f.indices[j];
			if (!vtx_remap.has(idx)) {
				int ni = vtx_remap.size();
				vtx_remap[idx] = ni;
			}
			f.indices.write_proxy[j] = vtx_remap[idx];
		}
	}
	for (int i = 0; i < edges.size(); i++) {
		Edge &e = edges.write_proxy[i];
		if (!vtx_remap.has(e.a)) {
			int ni = vtx_remap.size();
			vtx_remap[e.a] = ni;
		}
		if (!vtx_remap.has(e.b)) {
			int ni = vtx_remap.size();
			vtx_remap[e.b] = ni;
		}
		e.a = vtx_remap[e.a];
		e.b = vtx_remap[e.b];
	}

	Vector<Vector3> new_vertices;
	FAIL_IF(new_vertices.resize(vtx_remap.size()) != OK);
	for (int i = 0; i < vertices.size(); i++) {
		if (vtx_remap.has(i)) {
			new_vertices.write_proxy[vtx_remap[i]] = vertices[i];
		}
	}
	vertices = new_vertices;
}

PoolVector<Plane> Geometry::build_box_planes(const Vector3 &p_extents) {
	PoolVector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(-1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(0, 1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, -1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, 0, 1), p_extents.z));
	planes.push_back(Plane(Vector3(0, 0, -1), p_extents.z));
	return planes;
}

namespace {

// Direction i of a ring of p_count around the axis: component u = axis + 1
// is the cosine, v = axis + 2 the sine (cyclically).
Vector3 ring_direction(int p_i, int p_count, Vector3::Axis p_axis) {
	double step = (1.0 / p_count) * 6.283185307179586;
	Vector3 dir;
	dir[(p_axis + 1) % 3] = Math::cos(step * p_i);
	dir[(p_axis + 2) % 3] = Math::sin(step * p_i);
	return dir;
}

// The shared ring of latitude planes of spheres and capsules, for one
// longitude. p_offset moves the planes along the axis (half the capsule's height).
void push_latitude_planes(PoolVector<Plane> &r_planes, const Vector3 &p_normal, const Vector3 &p_axis, real_t p_radius, int p_lats, real_t p_offset) {
	Vector3 mirror = Vector3(1, 1, 1) - p_axis * 2; // -1 on the axis, +1 elsewhere
	real_t step = 1.0f / p_lats;
	for (int j = 1; j <= p_lats; j++) {
		Vector3 angle = p_normal.linear_interpolate(p_axis, step * j).normalized();
		Vector3 pos = angle * p_radius + p_axis * p_offset;
		r_planes.push_back(Plane(pos, angle));
		r_planes.push_back(Plane(pos * mirror, angle * mirror));
	}
}

// A plane set's size is the caller's sides times latitudes: a million sides
// or latitudes from a script asked for gigabytes (and the count of a
// capsule's planes passed the int range). Past this many, no set is made.
const int64_t MAX_PLANE_SET = 1048576;

bool plane_set_fits(int64_t p_count) {
	if (p_count > MAX_PLANE_SET) {
		REPORT_ERROR("A set of " + itos(p_count) + " planes is refused: at most " + itos(MAX_PLANE_SET) + " are made.");
		return false;
	}
	return true;
}

// Planes per side (or longitude) of a sphere or capsule: the wall and two per latitude.
int64_t planes_per_ring_direction(int p_lats) {
	return 1 + 2 * int64_t(MAX(p_lats, 0));
}

} // namespace

PoolVector<Plane> Geometry::build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis) {
	PoolVector<Plane> planes;
	if (!plane_set_fits(int64_t(MAX(p_sides, 0)) + 2)) {
		return planes;
	}
	for (int i = 0; i < p_sides; i++) {
		planes.push_back(Plane(ring_direction(i, p_sides, p_axis), p_radius));
	}
	Vector3 axis;
	axis[p_axis] = 1.0;
	planes.push_back(Plane(axis, p_height * 0.5f));
	planes.push_back(Plane(-axis, p_height * 0.5f));
	return planes;
}

PoolVector<Plane> Geometry::build_sphere_planes(real_t p_radius, int p_lats, int p_lons, Vector3::Axis p_axis) {
	PoolVector<Plane> planes;
	if (!plane_set_fits(int64_t(MAX(p_lons, 0)) * planes_per_ring_direction(p_lats))) {
		return planes;
	}
	Vector3 axis;
	axis[p_axis] = 1.0;
	for (int i = 0; i < p_lons; i++) {
		Vector3 normal = ring_direction(i, p_lons, p_axis);
		planes.push_back(Plane(normal, p_radius));
		push_latitude_planes(planes, normal, axis, p_radius, p_lats, 0);
	}
	return planes;
}

PoolVector<Plane> Geometry::build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	PoolVector<Plane> planes;
	if (!plane_set_fits(int64_t(MAX(p_sides, 0)) * planes_per_ring_direction(p_lats))) {
		return planes;
	}
	Vector3 axis;
	axis[p_axis] = 1.0;
	for (int i = 0; i < p_sides; i++) {
		Vector3 normal = ring_direction(i, p_sides, p_axis);
		planes.push_back(Plane(normal, p_radius));
		push_latitude_planes(planes, normal, axis, p_radius, p_lats, p_height * 0.5f);
	}
	return planes;
}

Geometry::MeshData Geometry::build_convex_mesh(const PoolVector<Plane> &p_planes) {
	MeshData mesh;

	// Half the side of the start square laid on each plane; clipping by the
	// other planes cuts it down to the face.
	const real_t square_half_size = 1024;
	// Corners closer than this share one vertex.
	const real_t weld_distance = 0.001f;

	PoolVector<Plane>::Read rd = p_planes.read();
	const Plane *planes = rd.ptr();
	int plane_count = p_planes.size();

	for (int i = 0; i < plane_count; i++) {
		const Plane &p = planes[i];
		Vector3 ref = Vector3(0.0, 1.0, 0.0);
		if (Math::abs(p.normal.dot(ref)) > 0.95f) {
			ref = Vector3(0.0, 0.0, 1.0);
		}
		Vector3 right = p.normal.cross(ref).normalized();
		Vector3 up = p.normal.cross(right).normalized();

		Vector<Vector3> vertices;
		Vector3 center = p.get_any_point();
		// Clockwise seen from outside.
		vertices.push_back(center - up * square_half_size + right * square_half_size);
		vertices.push_back(center - up * square_half_size - right * square_half_size);
		vertices.push_back(center + up * square_half_size - right * square_half_size);
		vertices.push_back(center + up * square_half_size + right * square_half_size);

		for (int j = 0; j < plane_count; j++) {
			if (j == i) {
				continue;
			}
			const Plane &q = planes[j];
			// Nearly parallel planes facing the same way never clip each other.
			if (q.normal.dot(p.normal) > 0.95f) {
				continue;
			}
			if (vertices.size() < 3) {
				break;
			}

			Vector<Vector3> new_vertices;
			int vertex_count = vertices.size();
			const Vector3 *vp = vertices.ptr();
			for (int k = 0; k < vertex_count; k++) {
				int k_n = (k + 1) % vertex_count;
				const Vector3 &edge0_A = vp[k];
				const Vector3 &edge1_A = vp[k_n];
				real_t dist0 = q.distance_to(edge0_A);
				real_t dist1 = q.distance_to(edge1_A);
				if (dist0 <= 0) {
					new_vertices.push_back(edge0_A);
				}
				if (dist0 * dist1 < 0) {
					Vector3 rel = edge1_A - edge0_A;
					real_t den = q.normal.dot(rel);
					if (Math::abs(den) < (real_t)CMP_EPSILON) {
						continue;
					}
					real_t t = -dist0 / den;
					new_vertices.push_back(edge0_A + rel * t);
				}
			}
			vertices = new_vertices;
		}

		if (vertices.size() < 3) {
			continue;
		}

		MeshData::Face face;
		face.plane = p;
		for (int j = 0; j < vertices.size(); j++) {
			int idx = -1;
			for (int k = 0; k < mesh.vertices.size(); k++) {
				if (mesh.vertices[k].distance_to(vertices[j]) < weld_distance) {
					idx = k;
					break;
				}
			}
			if (idx == -1) {
				idx = mesh.vertices.size();
				mesh.vertices.push_back(vertices[j]);
			}
			face.indices.push_back(idx);
		}
		mesh.faces.push_back(face);

		for (int j = 0; j < face.indices.size(); j++) {
			int a = face.indices[j];
			int b = face.indices[(j + 1) % face.indices.size()];
			bool found = false;
			for (int k = 0; k < mesh.edges.size(); k++) {
				const MeshData::Edge &e = mesh.edges[k];
				if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) {
					found = true;
					break;
				}
			}
			if (found) {
				continue;
			}
			MeshData::Edge edge;
			edge.a = a;
			edge.b = b;
			mesh.edges.push_back(edge);
		}
	}
	return mesh;
}
