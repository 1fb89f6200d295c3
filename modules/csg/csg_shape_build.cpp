#include "modules/csg/csg_shape_build.h"

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/oa_hash_map.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "modules/csg/csg_shape.h"
#include "modules/csg/csg_workers.h"
#include "scene/resources/material.h"
#include "scene/resources/tangent_space_kit.h"

#include <cstring>

namespace {

// Smooth normals gather by exact corner position. The bits are hashed as
// they are: the default 3D vector hash goes through the vector's text,
// which took a third of a small sphere's mesh build. -0 equals 0 as a
// key, so it hashes as 0; the final mix
// spreads corners such as (1, 1, 1), whose low bits are all zero.
struct CSGCornerHasher {
	static uint32_t hash(const Vector3 &p_corner) {
		uint32_t h = 5381;
		for (int i = 0; i < 3; i++) {
			const float c = p_corner[i] == 0.0f ? 0.0f : p_corner[i];
			uint32_t bits;
			memcpy(&bits, &c, sizeof(bits));
			h = hash_djb2_one_32(bits, h);
		}
		return hash_one_uint64(h);
	}
};

// One output surface of a root's mesh while it is built.
struct ShapeUpdateSurface {
	CSGShapeBuildSteps::MeshArrays::Surface *out = nullptr;
	int last_added = 0;

	PoolVector<Vector3>::Write verticesw;
	PoolVector<Vector3>::Write normalsw;
	PoolVector<Vector2>::Write uvsw;
	PoolVector<float>::Write tansw_w;
};

int csg_tangent_face_count(const SMikkTSpaceContext *p_context) {
	ShapeUpdateSurface &surface = *static_cast<ShapeUpdateSurface *>(p_context->m_pUserData);
	return surface.out->vertices.size() / 3;
}

int csg_tangent_face_corners(const SMikkTSpaceContext *p_context, int p_face) {
	return 3;
}

void csg_tangent_position(const SMikkTSpaceContext *p_context, float r_position[], int p_face, int p_vert) {
	ShapeUpdateSurface &surface = *static_cast<ShapeUpdateSurface *>(p_context->m_pUserData);
	const Vector3 &v = surface.verticesw[p_face * 3 + p_vert];
	r_position[0] = v.x;
	r_position[1] = v.y;
	r_position[2] = v.z;
}

void csg_tangent_normal(const SMikkTSpaceContext *p_context, float r_normal[], int p_face, int p_vert) {
	ShapeUpdateSurface &surface = *static_cast<ShapeUpdateSurface *>(p_context->m_pUserData);
	const Vector3 &n = surface.normalsw[p_face * 3 + p_vert];
	r_normal[0] = n.x;
	r_normal[1] = n.y;
	r_normal[2] = n.z;
}

void csg_tangent_uv(const SMikkTSpaceContext *p_context, float r_texcoord[], int p_face, int p_vert) {
	ShapeUpdateSurface &surface = *static_cast<ShapeUpdateSurface *>(p_context->m_pUserData);
	const Vector2 &t = surface.uvsw[p_face * 3 + p_vert];
	r_texcoord[0] = t.x;
	r_texcoord[1] = t.y;
}

void csg_tangent_frame(const SMikkTSpaceContext *p_context, const float p_tangent[], const float p_bitangent[], float p_mag_s, float p_mag_t, bool p_orientation_preserving, int p_face, int p_vert) {
	ShapeUpdateSurface &surface = *static_cast<ShapeUpdateSurface *>(p_context->m_pUserData);
	int i = (p_face * 3 + p_vert) * 4;
	Vector3 normal = surface.normalsw[p_face * 3 + p_vert];
	Vector3 tangent(p_tangent[0], p_tangent[1], p_tangent[2]);
	Vector3 bitangent(p_bitangent[0], p_bitangent[1], p_bitangent[2]);
	float d = bitangent.dot(normal.cross(tangent));
	surface.tansw_w[i] = tangent.x;
	surface.tansw_w[i + 1] = tangent.y;
	surface.tansw_w[i + 2] = tangent.z;
	surface.tansw_w[i + 3] = d < 0 ? -1 : 1;
}

// Counted on the main thread only (finish runs there).
int csg_builds_taken = 0;
CSGShapeBuild::Mode csg_build_mode = CSGShapeBuild::MODE_BY_PROCESSORS;

} // namespace

CSGBrush *CSGShapeBuildSteps::combine(CSGBrush *p_own, const Part *p_parts, int p_part_count, float p_snap, CSGWorkers *p_workers) {
	CSGBrush *n = p_own;
	for (int i = 0; i < p_part_count; i++) {
		const Part &part = p_parts[i];
		if (!part.brush) {
			continue;
		}
		if (!n) {
			// The first brush is taken as it is; its operation is not used.
			n = memnew(CSGBrush);
			n->copy_from(*part.brush, part.transform);
			continue;
		}
		CSGBrush *moved = memnew(CSGBrush);
		moved->copy_from(*part.brush, part.transform);
		CSGBrush *merged = memnew(CSGBrush);
		CSGBrushOperation bop;
		bop.parallel.workers = p_workers;
		bop.merge_brushes(CSGBrushOperation::Operation(part.operation), *n, *moved, *merged, p_snap);
		memdelete(n);
		memdelete(moved);
		n = merged;
	}
	return n;
}

AABB CSGShapeBuildSteps::bounds_of(const CSGBrush *p_brush) {
	AABB bounds;
	if (p_brush && p_brush->faces.size()) {
		bounds = AABB(p_brush->faces[0].vertices[0], Vector3());
		for (int i = 0; i < p_brush->faces.size(); i++) {
			for (int j = 0; j < 3; j++) {
				bounds.expand_to(p_brush->faces[i].vertices[j]);
			}
		}
	}
	return bounds;
}

void CSGShapeBuildSteps::build_mesh_arrays(const CSGBrush &p_brush, bool p_tangents, bool p_physics_faces, MeshArrays &r_arrays) {
	const CSGBrush *n = &p_brush;
	// One slot a brush material, and a last one for faces without.
	OAHashMap<Vector3, Vector3, CSGCornerHasher> vec_map;
	Vector<int> face_count;
	FAIL_IF(face_count.resize(n->materials.size() + 1) != OK);
	for (int i = 0; i < face_count.size(); i++) {
		face_count.set(i, 0);
	}

	for (int i = 0; i < n->faces.size(); i++) {
		int mat = n->faces[i].material;
		CONTINUE_IF(mat < -1 || mat >= face_count.size());
		int idx = mat == -1 ? face_count.size() - 1 : mat;
		if (n->faces[i].smooth) {
			const Vector3 *v = n->faces[i].vertices;
			Plane p(v[0], v[1], v[2]);
			for (int j = 0; j < 3; j++) {
				Vector3 sum;
				if (vec_map.lookup(v[j], sum)) {
					vec_map.set(v[j], sum + p.normal);
				} else {
					vec_map.insert(v[j], p.normal);
				}
			}
		}
		face_count.ptrw()[idx]++;
	}

	FAIL_IF(r_arrays.surfaces.resize(face_count.size()) != OK);
	Vector<ShapeUpdateSurface> surfaces;
	FAIL_IF(surfaces.resize(face_count.size()) != OK);
	for (int i = 0; i < face_count.size(); i++) {
		ShapeUpdateSurface &s = surfaces.ptrw()[i];
		s.out = &r_arrays.surfaces.ptrw()[i];
		FAIL_IF(s.out->vertices.resize(face_count[i] * 3) != OK);
		FAIL_IF(s.out->normals.resize(face_count[i] * 3) != OK);
		FAIL_IF(s.out->uvs.resize(face_count[i] * 3) != OK);
		if (p_tangents) {
			FAIL_IF(s.out->tangents.resize(face_count[i] * 3 * 4) != OK);
		}
		s.last_added = 0;
		if (i != face_count.size() - 1) {
			s.out->material = n->materials[i];
		}
		s.verticesw = s.out->vertices.write();
		s.normalsw = s.out->normals.write();
		s.uvsw = s.out->uvs.write();
		if (p_tangents) {
			s.tansw_w = s.out->tangents.write();
		}
	}

	r_arrays.have_physics_faces = p_physics_faces;
	PoolVector<Vector3>::Write physicsw;
	if (p_physics_faces) {
		FAIL_IF(r_arrays.physics_faces.resize(n->faces.size() * 3) != OK);
		physicsw = r_arrays.physics_faces.write();
	}

	for (int i = 0; i < n->faces.size(); i++) {
		const CSGBrush::Face &face = n->faces[i];
		int order[3] = { 0, 1, 2 };
		if (face.invert) {
			SWAP(order[1], order[2]);
		}

		if (p_physics_faces) {
			for (int j = 0; j < 3; j++) {
				physicsw[i * 3 + j] = face.vertices[order[j]];
			}
		}

		int mat = face.material;
		CONTINUE_IF(mat < -1 || mat >= face_count.size());
		int idx = mat == -1 ? face_count.size() - 1 : mat;
		ShapeUpdateSurface &s = surfaces.ptrw()[idx];
		int last = s.last_added;

		Plane p(face.vertices[0], face.vertices[1], face.vertices[2]);
		for (int j = 0; j < 3; j++) {
			Vector3 v = face.vertices[j];
			Vector3 normal = p.normal;
			Vector3 sum;
			if (face.smooth && vec_map.lookup(v, sum)) {
				normal = sum.length() == 0 ? Vector3() : sum.normalized();
			}
			if (face.invert) {
				normal = -normal;
			}
			int k = last + order[j];
			s.verticesw[k] = v;
			s.uvsw[k] = face.uvs[j];
			s.normalsw[k] = normal;
			if (p_tangents) {
				for (int t = 0; t < 4; t++) {
					s.tansw_w[k * 4 + t] = 0;
				}
			}
		}
		s.last_added += 3;
	}

	for (int i = 0; i < surfaces.size(); i++) {
		ShapeUpdateSurface &s = surfaces.ptrw()[i];
		bool have_tangents = false;
		if (p_tangents) {
			SMikkTSpaceInterface mkif;
			mkif.m_getNumFaces = csg_tangent_face_count;
			mkif.m_getNumVerticesOfFace = csg_tangent_face_corners;
			mkif.m_getPosition = csg_tangent_position;
			mkif.m_getNormal = csg_tangent_normal;
			mkif.m_getTexCoord = csg_tangent_uv;
			mkif.m_setTSpaceBasic = nullptr;
			mkif.m_setTSpace = csg_tangent_frame;
			SMikkTSpaceContext msc;
			msc.m_pInterface = &mkif;
			msc.m_pUserData = &s;
			have_tangents = genTangSpaceDefault(&msc);
		}

		s.verticesw = PoolVector<Vector3>::Write();
		s.normalsw = PoolVector<Vector3>::Write();
		s.uvsw = PoolVector<Vector2>::Write();
		s.tansw_w = PoolVector<float>::Write();
		s.out->have_tangents = have_tangents;
		s.out->face_count = s.last_added / 3;
	}
}

// ---------------------------------------------------------------------------
// The build made ahead

CSGShapeBuild *CSGShapeBuild::start(CSGShape *p_root, bool p_tangents, bool p_physics_faces) {
	if (csg_build_mode == MODE_NEVER) {
		return nullptr;
	}
	const OS *os = OS::get_singleton();
	if (csg_build_mode == MODE_BY_PROCESSORS && (!os || os->get_processor_count() < 2)) {
		return nullptr;
	}
	CSGShapeBuild *build = memnew(CSGShapeBuild);
	build->tangents = p_tangents;
	build->physics_faces = p_physics_faces;
	build->_copy(p_root);

	bool merges = false;
	for (int i = 0; i < build->items.size() && !merges; i++) {
		const Item &item = build->items[i];
		merges = !item.current && item.parts.size() >= (item.own ? 1 : 2);
	}
	if (merges) {
		build->thread = Thread::create(_work, build);
	}
	if (!build->thread) {
		memdelete(build);
		return nullptr;
	}
	return build;
}

int CSGShapeBuild::_copy(CSGShape *p_shape) {
	Item item;
	item.shape = p_shape;
	item.snap = p_shape->snap;
	item.transform = p_shape->get_transform();
	item.operation = p_shape->get_operation();
	if (!p_shape->is_dirty) {
		// As the rebuild takes it: the cached brush, children unread.
		item.current = true;
		if (p_shape->cached_brush) {
			item.own = memnew(CSGBrush);
			*item.own = *p_shape->cached_brush;
		}
	} else {
		item.own = p_shape->_build_brush();
	}
	if (item.own) {
		for (int i = 0; i < item.own->materials.size(); i++) {
			materials_held.push_back(item.own->materials[i]);
		}
	}
	if (!item.current) {
		for (int i = 0; i < p_shape->get_child_count(); i++) {
			CSGShape *child = Object::cast_to<CSGShape>(p_shape->get_child(i));
			if (!child || !child->is_visible_in_tree()) {
				continue;
			}
			item.parts.push_back(_copy(child));
		}
	}
	items.push_back(item);
	return items.size() - 1;
}

void CSGShapeBuild::_work(void *p_self) {
	static_cast<CSGShapeBuild *>(p_self)->_run();
}

void CSGShapeBuild::_run() {
	CSGWorkers workers;
	Vector<CSGShapeBuildSteps::Part> parts;
	Item *w = items.ptrw();
	for (int i = 0; i < items.size(); i++) {
		if (is_outdated()) {
			return;
		}
		Item &item = w[i];
		if (item.current) {
			item.result = item.own;
			item.own = nullptr;
			continue;
		}
		FAIL_IF(parts.resize(item.parts.size()) != OK);
		for (int j = 0; j < item.parts.size(); j++) {
			const Item &part = w[item.parts[j]];
			CSGShapeBuildSteps::Part &p = parts.ptrw()[j];
			p.brush = part.result;
			p.transform = part.transform;
			p.operation = part.operation;
		}
		item.result = CSGShapeBuildSteps::combine(item.own, parts.ptr(), parts.size(), item.snap, &workers);
		item.own = nullptr;
		item.bounds = CSGShapeBuildSteps::bounds_of(item.result);
	}
	// The root is copied last.
	if (items.size() && w[items.size() - 1].result && !is_outdated()) {
		CSGShapeBuildSteps::build_mesh_arrays(*w[items.size() - 1].result, tangents, physics_faces, arrays);
		done = true;
	}
}

bool CSGShapeBuild::finish(CSGShape *p_root, bool p_tangents, bool p_physics_faces, CSGShapeBuildSteps::MeshArrays &r_arrays) {
	if (thread) {
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	}
	if (!done || is_outdated() || p_tangents != tangents || p_physics_faces != physics_faces || !items.size() || items[items.size() - 1].shape != p_root) {
		return false;
	}
	Item *w = items.ptrw();
	for (int i = 0; i < items.size(); i++) {
		Item &item = w[i];
		if (item.current) {
			continue;
		}
		CSGShape *shape = item.shape;
		if (shape->cached_brush) {
			memdelete(shape->cached_brush);
		}
		shape->cached_brush = item.result;
		item.result = nullptr;
		shape->brush_bounds = item.bounds;
		shape->is_dirty = false;
	}
	r_arrays = arrays;
	csg_builds_taken++;
	return true;
}

int CSGShapeBuild::get_taken_count() {
	return csg_builds_taken;
}

void CSGShapeBuild::set_mode(Mode p_mode) {
	csg_build_mode = p_mode;
}

CSGShapeBuild::~CSGShapeBuild() {
	if (thread) {
		outdate();
		Thread::wait_to_finish(thread);
		memdelete(thread);
	}
	for (int i = 0; i < items.size(); i++) {
		if (items[i].own) {
			memdelete(items[i].own);
		}
		if (items[i].result) {
			memdelete(items[i].result);
		}
	}
}
