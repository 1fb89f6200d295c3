// Mesh library items from arbitrary bytes, as a resource file's properties
// reach them: names built from the input ("item/<id>/<field>" with ids that
// are negative, huge or not numbers, and fields that do not exist), each set
// to a value of any kind (shapes, meshes, navigation meshes, arrays of odd
// length or with the wrong types, nulls). Every property the library then
// lists for an item must read back; its ids stay non-negative and ordered.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/array.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/mesh_library.h"
#include "servers/physics/physics_server_sw.h"
#include "support/recording_visual_server.h"

#include <cstdlib>

// Property writes per input: enough for several items, few enough to stay quick.
static const int MESH_LIBRARY_FUZZ_MAX_SETS = 64;

static Variant mesh_library_fuzz_value(uint8_t p_kind, uint8_t p_arg, const Ref<Shape> &p_shape) {
	switch (p_kind % 9) {
		case 0: return Variant();
		case 1: return p_shape;
		case 2: return String("name ") + itos(p_arg);
		case 3: return int(int8_t(p_arg));
		case 4: {
			Ref<NavigationMesh> nm;
			nm.instance();
			return nm;
		}
		case 5: {
			Ref<ArrayMesh> mesh;
			mesh.instance();
			return mesh;
		}
		case 6: {
			// Shape lists of any length, pairs in either order.
			Array a;
			for (int i = 0; i < p_arg % 7; i++) {
				a.push_back(i & 1 ? Variant(Transform(Basis(), Vector3(i, 0, 0))) : Variant(p_shape));
			}
			if (p_arg & 0x80) {
				a.invert();
			}
			return a;
		}
		case 7: return Transform();
		default: return Vector3(p_arg, 0, 0);
	}
}

TANDU_FUZZ_TARGET(mesh_library_items) {
	tandu_fuzz::ensure_scene_types();
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	PhysicsServerSW *physics = memnew(PhysicsServerSW);
	physics->init();
	{
		Ref<BoxShape> box;
		box.instance();
		Ref<MeshLibrary> lib;
		lib.instance();
		static const char *fields[] = { "name", "mesh", "shape", "shapes", "navmesh", "preview", "bogus", "" };
		size_t i = 0;
		for (int n = 0; n < MESH_LIBRARY_FUZZ_MAX_SETS && i + 4 <= size; n++, i += 4) {
			String id;
			switch (data[i] & 3) {
				case 0: id = itos(data[i + 1] % 16); break;
				case 1: id = itos(-int(data[i + 1])); break;
				case 2: id = itos(int64_t(data[i + 1]) << 40); break;
				default: id = "x" + itos(data[i + 1]); break;
			}
			const String prefix = (data[i] & 4) ? "items/" : "item/";
			const String name = prefix + id + "/" + fields[(data[i] >> 3) % 8];
			lib->set(name, mesh_library_fuzz_value(data[i + 2], data[i + 3], box));
		}

		const Vector<int> ids = lib->get_item_list();
		for (int k = 0; k < ids.size(); k++) {
			if (ids[k] < 0 || (k > 0 && ids[k] <= ids[k - 1])) {
				abort();
			}
		}
		List<PropertyInfo> props;
		lib->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (!String(E->get().name).begins_with("item/")) {
				continue;
			}
			bool valid = false;
			lib->get(E->get().name, &valid);
			if (!valid) {
				abort();
			}
		}
		lib->get_last_unused_item_id();
		lib->find_item_by_name("name 1");
	}
	physics->finish();
	memdelete(physics);
	memdelete(server);
	return 0;
}
