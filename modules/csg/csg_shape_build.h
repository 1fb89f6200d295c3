#pragma once

#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/vector.h"
#include "modules/csg/csg.h"

#include <atomic>

class CSGShape;
class Material;
class Thread;

// The steps of a CSG root's rebuild that are plain data, shared by the
// rebuild on the main thread and by a build made ahead on a thread of its
// own: the same code on the same input, so both give the same mesh to the bit.
namespace CSGShapeBuildSteps {

// One brush merged into a shape's own, with the child's operation and
// transform.
struct Part {
	const CSGBrush *brush = nullptr;
	Transform transform;
	int operation = 0;
};

// The combined brush of a shape: p_own (taken; may be null) with each part
// merged in order, the first part taken as it is when there is no own brush.
// Null when there is neither. The caller owns the result.
CSGBrush *combine(CSGBrush *p_own, const Part *p_parts, int p_part_count, float p_snap, CSGWorkers *p_workers);

// The box of a brush's corners; empty for none.
AABB bounds_of(const CSGBrush *p_brush);

// The arrays of a root's mesh: one surface a brush material and a last one
// for faces without, each with smooth normals, UVs and (when asked) tangents;
// and, when asked, the faces for the collision shape.
struct MeshArrays {
	struct Surface {
		PoolVector<Vector3> vertices;
		PoolVector<Vector3> normals;
		PoolVector<Vector2> uvs;
		PoolVector<float> tangents;
		bool have_tangents = false;
		Ref<Material> material;
		int face_count = 0;
	};
	Vector<Surface> surfaces;
	bool have_physics_faces = false;
	PoolVector<Vector3> physics_faces;
};

void build_mesh_arrays(const CSGBrush &p_brush, bool p_tangents, bool p_physics_faces, MeshArrays &r_arrays);

} // namespace CSGShapeBuildSteps

// A CSG root's brushes and mesh arrays made on a thread of its own, from a
// copy of the shapes' inputs taken on the main thread when the root becomes
// ready with its children in place: the merges then run while the rest of
// the scene gets ready, and the root's deferred rebuild takes the result.
//
// Anything that changes what the copy holds (a shape marked dirty, a snap, a
// child moved) outdates the build; the rebuild then merges on the main thread
// as it does without one. Threads: the worker reads and writes only this
// object's items and arrays; the main thread makes the copy before the worker
// starts and reads the results only after joining it. outdate may be called
// at any time from the main thread.
class CSGShapeBuild {
public:
	// Starts a build of p_root's tree, or returns null when there is nothing
	// worth a thread (no merge, one processor) or no thread could start.
	static CSGShapeBuild *start(CSGShape *p_root, bool p_tangents, bool p_physics_faces);

	void outdate() { outdated.store(true, std::memory_order_relaxed); }
	bool is_outdated() const { return outdated.load(std::memory_order_relaxed); }

	// Joins the worker. True when the build was not outdated and finished:
	// each copied shape's combined brush and bounds are then handed to the
	// shape (as its rebuild would have left them) and r_arrays holds the
	// root's mesh arrays.
	bool finish(CSGShape *p_root, bool p_tangents, bool p_physics_faces, CSGShapeBuildSteps::MeshArrays &r_arrays);

	// Builds made ahead that a root took, for tests.
	static int get_taken_count();

	// Where roots build ahead: by default only with a second processor for
	// the worker (on one it would take the main thread's time). Tests choose.
	enum Mode {
		MODE_BY_PROCESSORS,
		MODE_ALWAYS,
		MODE_NEVER,
	};
	static void set_mode(Mode p_mode);

	~CSGShapeBuild();

private:
	struct Item {
		CSGShape *shape = nullptr;
		// The shape's own brush; taken by the merge. Null for none.
		CSGBrush *own = nullptr;
		// A shape whose cached brush is current keeps it: the item merges
		// a copy and hands nothing back.
		bool current = false;
		float snap = 0;
		// The parts merged into this item, by item index (before this one).
		Vector<int> parts;
		Transform transform;
		int operation = 0;
		CSGBrush *result = nullptr;
		AABB bounds;
	};

	Vector<Item> items;
	bool tangents = false;
	bool physics_faces = false;
	bool done = false;
	CSGShapeBuildSteps::MeshArrays arrays;
	// The materials of the copied brushes, released here on the main
	// thread: the worker's brushes may outlive the shapes that gave them.
	Vector<Ref<Material>> materials_held;
	std::atomic<bool> outdated{ false };
	Thread *thread = nullptr;

	int _copy(CSGShape *p_shape);
	void _run();
	static void _work(void *p_self);
};
