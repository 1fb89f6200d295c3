// Stored mesh-instance properties: "material/" and "blend_shapes/" names
// with indices in range, past the surfaces, negative, huge and not numbers,
// and shape names that exist or not, set in any order around mesh changes.
// Input: records of an op byte and an argument byte. The surface list must
// always match the mesh, whatever the names asked for.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/mesh_instance.h"
#include "support/recording_visual_server.h"
#include "scene/resources/spatial_material.h"

#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int MESH_INSTANCE_MAX_RECORDS = 128;

const char *const MATERIAL_SUFFIXES[] = { "0", "1", "2", "7", "-1", "", "x", "99999999999999999999", "1/extra", "01", " 1", "2147483648" };

} // namespace

TANDU_FUZZ_TARGET(mesh_instance_props) {
	tandu_fuzz::ensure_scene_types();
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		MeshInstance *mi = memnew(MeshInstance);
		Ref<SpatialMaterial> material;
		material.instance();
		size_t at = 0;
		auto byte = [&]() { return at < size ? data[at++] : uint8_t(0); };
		for (int r = 0; r < MESH_INSTANCE_MAX_RECORDS && at < size; r++) {
			const uint8_t op = byte();
			const uint8_t arg = byte();
			switch (op % 5) {
				case 0: {
					// A mesh of arg % 4 triangle surfaces.
					Ref<ArrayMesh> mesh;
					mesh.instance();
					for (int s = 0; s < arg % 4; s++) {
						Array arrays;
						if (arrays.resize(Mesh::ARRAY_MAX) != OK) {
							continue;
						}
						PoolVector<Vector3> v;
						v.push_back(Vector3());
						v.push_back(Vector3(1, 0, 0));
						v.push_back(Vector3(0, 1, 0));
						arrays[Mesh::ARRAY_VERTEX] = v;
						mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
					}
					mi->set_mesh(arg & 128 ? Ref<Mesh>() : Ref<Mesh>(mesh));
				} break;
				case 1:
					mi->set("material/" + String(MATERIAL_SUFFIXES[arg % 12]), arg & 128 ? Variant() : Variant(material));
					break;
				case 2:
					mi->get("material/" + String(MATERIAL_SUFFIXES[arg % 12]));
					break;
				case 3:
					mi->set("blend_shapes/" + itos(arg), arg * 0.1f);
					break;
				default:
					mi->set_surface_material(int(int8_t(arg)), material);
					break;
			}
			const int expected = mi->get_mesh().is_valid() ? mi->get_mesh()->get_surface_count() : 0;
			if (mi->get_surface_material_count() != expected) {
				abort();
			}
		}
		List<PropertyInfo> props;
		mi->get_property_list(&props);
		mi->create_debug_tangents();
		memdelete(mi);
		MessageQueue::get_singleton()->flush();
	}
	memdelete(server);
	return 0;
}
