// Soft bodies of the Bullet server built from meshes made from a byte
// stream: any number of vertices (repeated, huge or NaN), index arrays of
// any length with indices past the vertices or negative, or none; then
// pins, tuning values, moves and transforms with any index and value, a
// second mesh while in use, and the visual update into a buffer of the
// mesh's size, while the space steps 10 times. Nothing may crash or hang,
// and no write may leave the buffer.
//
// Layout: the first mesh (vertex count, vertices, index count, indices),
// then up to 24 operations of an operation byte and its values.
#include "fuzz_target.h"

#include "bullet_fuzz_input.h"
#include "core/os/memory.h"
#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/soft_body_dodazo_ruzudu_handler.h"
#include "scene/resources/mesh.h"

#include <vector>

namespace {

constexpr int BULLET_SOFT_FUZZ_MAX_VERTICES = 32;
constexpr int BULLET_SOFT_FUZZ_MAX_INDICES = 72;
constexpr int BULLET_SOFT_FUZZ_OPERATIONS = 24;
constexpr int BULLET_SOFT_FUZZ_STEPS = 10;

Ref<ArrayMesh> bullet_soft_fuzz_mesh(BulletFuzzInput &p_in, int &r_vertex_count) {
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	PoolVector<Vector3> vertices;
	// At least one vertex: a surface needs some.
	r_vertex_count = p_in.byte() % BULLET_SOFT_FUZZ_MAX_VERTICES + 1;
	for (int i = 0; i < r_vertex_count; i++) {
		// Mostly on a small grid, so that positions repeat and merge.
		if (p_in.flag()) {
			vertices.push_back(Vector3(p_in.byte() % 4, 0, p_in.byte() % 4));
		} else {
			vertices.push_back(p_in.vector());
		}
	}
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	const int index_count = p_in.byte() % BULLET_SOFT_FUZZ_MAX_INDICES;
	if (index_count) {
		PoolVector<int> indices;
		for (int i = 0; i < index_count; i++) {
			indices.push_back(int(int8_t(p_in.byte())) % (r_vertex_count + 2));
		}
		arrays[Mesh::ARRAY_INDEX] = indices;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

} // namespace

TANDU_FUZZ_TARGET(bullet_soft_body) {
	BulletFuzzInput in{ data, size };
	BulletPhysicsServer *server = memnew(BulletPhysicsServer);
	PhysicsServer *ps = server;
	server->init();

	const RID space = server->space_create();
	server->space_set_active(space, true);
	const RID floor_shape = server->shape_create(PhysicsServer::SHAPE_PLANE);
	server->shape_set_data(floor_shape, Plane(Vector3(0, 1, 0), -1));
	const RID floor = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
	ps->body_add_shape(floor, floor_shape);
	server->body_set_space(floor, space);

	const RID body = server->soft_body_create(in.flag());
	int vertex_count = 0;
	Ref<ArrayMesh> mesh = bullet_soft_fuzz_mesh(in, vertex_count);
	server->soft_body_set_space(body, space);
	server->soft_body_set_mesh(body, mesh);

	const int stride = 6 * sizeof(float);
	std::vector<uint8_t> buffer;
	SoftBodyDodazoRuzuduHandler handler;
	for (int i = 0; i < BULLET_SOFT_FUZZ_OPERATIONS && in.pos < in.size; i++) {
		const uint8_t op = in.byte();
		const int index = int(int8_t(in.byte()));
		const real_t value = in.number();
		switch (op % 12) {
			case 0: server->soft_body_pin_point(body, index, value > 0); break;
			case 1: server->soft_body_move_point(body, index, in.vector()); break;
			case 2: server->soft_body_set_transform(body, in.transform()); break;
			case 3: server->soft_body_set_total_mass(body, value); break;
			case 4: server->soft_body_set_linear_stiffness(body, value); break;
			case 5: server->soft_body_set_simulation_precision(body, index); break;
			case 6: server->soft_body_set_pressure_coefficient(body, value); break;
			case 7: server->soft_body_set_damping_coefficient(body, value); break;
			case 8: server->soft_body_remove_all_pinned_points(body); break;
			case 9:
				mesh = bullet_soft_fuzz_mesh(in, vertex_count);
				server->soft_body_set_mesh(body, mesh);
				break;
			case 10:
				server->soft_body_set_space(body, in.flag() ? space : RID());
				break;
			default:
				server->soft_body_get_point_global_position(body, index);
				server->soft_body_get_point_offset(body, index);
				server->soft_body_is_point_pinned(body, index);
				break;
		}
		server->step(1.0 / 60.0);
		buffer.assign(size_t(vertex_count) * stride, 0);
		handler.open(RID(), buffer.data(), vertex_count, stride, 0, 3 * sizeof(float));
		server->soft_body_update_visual_server(body, &handler);
		handler.close();
	}
	for (int i = 0; i < BULLET_SOFT_FUZZ_STEPS; i++) {
		server->step(1.0 / 60.0);
	}

	server->free(body);
	server->free(floor);
	server->free(floor_shape);
	server->free(space);
	server->finish();
	memdelete(server);
	return 0;
}
