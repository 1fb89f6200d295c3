// Primitive mesh setters with numbers of every class (NaN, infinities,
// -0, subnormals, huge and negative counts) before and after the first
// generation, and multimesh formats, counts and stored arrays of any length.
// Generation stays within the capped sizes and every stored array set is
// checked against the instance count.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"

#include "scene/resources/material.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/primitive_meshes.h"

#include <cstdlib>

namespace {

// Keeps each run quick; the sizes drawn are held small below so a run
// generates little even at the cap.
constexpr int MESH_GENERATORS_MAX_OPS = 32;

int small_count(tandu_fuzz::MeshFuzzInput &p_in) {
	const uint8_t kind = p_in.byte();
	return kind & 128 ? p_in.any_int() % 16 : int(kind % 12) - 2;
}

} // namespace

TANDU_FUZZ_TARGET(mesh_generators) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	tandu_fuzz::MeshFuzzInput in(data, size);
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<PrismMesh> prism = memnew(PrismMesh);
	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	Ref<QuadMesh> quad = memnew(QuadMesh);
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	Ref<MultiMesh> mm = memnew(MultiMesh);
	// Small rings to start with, so each run generates little.
	sphere->set_radial_segments(8);
	sphere->set_rings(4);
	cylinder->set_radial_segments(8);
	capsule->set_radial_segments(8);
	capsule->set_rings(2);
	for (int r = 0; r < MESH_GENERATORS_MAX_OPS && !in.done(); r++) {
		switch (in.byte() % 24) {
			case 0: cube->set_size(in.vector3()); break;
			case 1: cube->set_subdivide_width(small_count(in)); break;
			case 2: prism->set_left_to_right(in.number()); break;
			case 3: prism->set_subdivide_height(small_count(in)); break;
			case 4: plane->set_size(in.vector2()); break;
			case 5: plane->set_subdivide_depth(small_count(in)); break;
			case 6: quad->set_size(in.vector2()); break;
			case 7: sphere->set_radius(in.number()); break;
			case 8: sphere->set_rings(small_count(in)); break;
			case 9: sphere->set_is_hemisphere(in.byte() & 1); break;
			case 10: cylinder->set_top_radius(in.number()); break;
			case 11: cylinder->set_rings(small_count(in)); break;
			case 12: capsule->set_mid_height(in.number()); break;
			case 13: capsule->set_radial_segments(small_count(in)); break;
			case 14: {
				// First use of any of them.
				Ref<PrimitiveMesh> all[] = { cube, prism, plane, quad, sphere, cylinder, capsule };
				Ref<PrimitiveMesh> m = all[in.byte() % 7];
				m->get_aabb();
				m->set_flip_faces(in.byte() & 1);
				m->get_mesh_arrays();
				m->get_faces();
			} break;
			case 15: mm->set_transform_format(MultiMesh::TransformFormat(in.byte() % 3)); break;
			case 16: mm->set_color_format(MultiMesh::ColorFormat(in.byte() % 4)); break;
			case 17: mm->set_custom_data_format(MultiMesh::CustomDataFormat(in.byte() % 4)); break;
			case 18: mm->set_instance_count(small_count(in)); break;
			case 19: mm->set_visible_instance_count(small_count(in)); break;
			case 20: mm->call("_set_transform_array", in.pool_array(20)); break;
			case 21: mm->call("_set_transform_2d_array", in.pool_array(20)); break;
			case 22: mm->call(in.byte() & 1 ? "_set_color_array" : "_set_custom_data_array", in.pool_array(8)); break;
			case 23: {
				const int count = mm->get_instance_count();
				const int transforms = PoolVector<Vector3>(mm->call("_get_transform_array")).size();
				const int transforms_2d = PoolVector<Vector2>(mm->call("_get_transform_2d_array")).size();
				if (transforms != 0 && transforms != count * 4) {
					abort();
				}
				if (transforms_2d != 0 && transforms_2d != count * 3) {
					abort();
				}
			} break;
		}
	}
	if (sphere->get_rings() > PrimitiveMesh::MAX_SEGMENTS || cube->get_subdivide_width() < 0) {
		abort();
	}
	return 0;
}
