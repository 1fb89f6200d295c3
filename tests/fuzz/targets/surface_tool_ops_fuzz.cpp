// Surface tool operation sequences from the input: begin with any
// primitive, attributes, vertices, indices of any int, fans, smooth groups,
// then welding, expanding, normals, tangents and commits, and tools filled
// from arrays of any kind and length; the mesh data tool over the same
// arrays handed out by a mesh as they are. Nothing may be read or written
// outside the tools' lists, and every face of the data tool names a vertex.
#include "fuzz_target.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"
#include "storage_mesh_server.h"

#include "core/class_db.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/surface_tool.h"

#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int SURFACE_TOOL_MAX_OPS = 96;

// A mesh whose one surface is whatever arrays it was given, as a mesh of
// another kind (or a script) could hand out.
class FuzzRawMesh : public ArrayMesh {
	TDCLASS(FuzzRawMesh, ArrayMesh);

public:
	Array arrays;
	Mesh::PrimitiveType primitive = PRIMITIVE_TRIANGLES;

	int get_surface_count() const override { return 1; }
	Array surface_get_arrays(int) const override { return arrays; }
	PrimitiveType surface_get_primitive_type(int) const override { return primitive; }
	uint32_t surface_get_format(int) const override { return ARRAY_FORMAT_VERTEX; }
	Ref<Material> surface_get_material(int) const override { return Ref<Material>(); }
};

} // namespace

TANDU_FUZZ_TARGET(surface_tool_ops) {
	tandu_fuzz::ensure_scene_types();
	if (!tandu_fuzz::storage_mesh_server()) {
		return 0;
	}
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<FuzzRawMesh>();
		registered = true;
	}
	tandu_fuzz::MeshFuzzInput in(data, size);
	Ref<SurfaceTool> st = memnew(SurfaceTool);
	Ref<ArrayMesh> target = memnew(ArrayMesh);
	for (int r = 0; r < SURFACE_TOOL_MAX_OPS && !in.done(); r++) {
		switch (in.byte() % 20) {
			case 0: st->begin(Mesh::PrimitiveType(in.byte() % 7)); break;
			case 1: st->add_vertex(in.vector3()); break;
			case 2: st->add_color(in.color()); break;
			case 3: st->add_normal(in.vector3()); break;
			case 4: st->add_tangent(Plane(in.vector3(), in.number())); break;
			case 5: st->add_uv(in.vector2()); break;
			case 6: st->add_uv2(in.vector2()); break;
			case 7: st->add_bones(in.pool_array(6)); break;
			case 8: st->add_weights(in.pool_array(6)); break;
			case 9: st->add_smooth_group(in.byte() & 1); break;
			case 10: st->add_index(in.any_int()); break;
			case 11: st->add_triangle_fan(in.pool_array(8), in.pool_array(8), in.pool_array(8)); break;
			case 12: st->index(); break;
			case 13: st->deindex(); break;
			case 14: st->generate_normals(in.byte() & 1); break;
			case 15: st->generate_tangents(); break;
			case 16: st->commit(target, in.byte() & 1 ? Mesh::ARRAY_COMPRESS_DEFAULT : 0); break;
			case 17: {
				Array arrays;
				if (arrays.resize(Mesh::ARRAY_MAX) != OK) {
					return 0;
				}
				for (int i = 0; i < Mesh::ARRAY_MAX; i++) {
					arrays[i] = in.pool_array(24);
				}
				st->create_from_triangle_arrays(arrays);
				SurfaceTool::create_vertex_array_from_triangle_arrays(arrays);

				Ref<FuzzRawMesh> raw = memnew(FuzzRawMesh);
				raw->arrays = arrays;
				raw->primitive = Mesh::PrimitiveType(in.byte() % 7);
				Ref<MeshDataTool> mdt = memnew(MeshDataTool);
				if (mdt->create_from_surface(raw, 0) == OK) {
					for (int f = 0; f < mdt->get_face_count(); f++) {
						for (int k = 0; k < 3; k++) {
							const int v = mdt->get_face_vertex(f, k);
							if (v < 0 || v >= mdt->get_vertex_count()) {
								abort();
							}
						}
						mdt->get_face_normal(f);
					}
					mdt->set_vertex_weights(0, Vector<float>());
					mdt->commit_to_surface(target);
				}
				st->append_from(raw, 0, Transform());
			} break;
			case 18:
				if (target->get_surface_count()) {
					st->create_from(target, in.byte() % target->get_surface_count());
				}
				break;
			case 19: st->clear(); break;
		}
	}
	st->commit_to_arrays();
	if (target->get_surface_count() != DodazoRuzudu::get_singleton()->mesh_get_surface_count(target->get_rid())) {
		abort();
	}
	return 0;
}
