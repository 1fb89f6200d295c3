// Soft bodies through the Bullet server: the stored settings, meshes merged
// into nodes, pins as node mass, the visual update, and a cloth pinned at
// two corners stepped beside a plain-Bullet twin built from the same
// triangles with the same material and configuration.
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "scene/3d/soft_body_dodazo_ruzudu_handler.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "servers/physics_direct_space_state.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace bullet_soft_body_test {

typedef PhysicsServer PS;

// One second of simulation is 60 of these steps. The twin world is stepped by the same value,
// since its nodes are compared with the server's after each step.
const real_t STEP = 1.0 / 60.0;

// Builds a one-surface triangle mesh through the ordinary surface call, so the data passes
// whatever checks that call makes. It returns a null reference if the array cannot be sized;
// soft_raw_mesh is the way round for data this path would not carry.
Ref<ArrayMesh> soft_test_mesh(const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices) {
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	PoolVector<Vector3> vertices;
	for (const Vector3 &v : p_vertices) {
		vertices.push_back(v);
	}
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	// With an empty index list the slot stays NIL instead of holding an empty array. The "no index
	// array" case relies on this to get a surface whose format has no index bit.
	if (!p_indices.empty()) {
		PoolVector<int> indices;
		for (int i : p_indices) {
			indices.push_back(i);
		}
		arrays[Mesh::ARRAY_INDEX] = indices;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

// A mesh that hands out its arrays as given, indices the rendering server
// would refuse included, so the soft body's own checks are what is tested.
class SoftRawMesh : public Mesh {
	TDCLASS(SoftRawMesh, Mesh);

public:
	// Must be resized to ARRAY_MAX before a getter below runs, because they index straight into
	// its slots; soft_raw_mesh does this.
	Array arrays;
	// As a server that keeps no copy of vertex data answers.
	bool arrays_kept = true;

	int get_surface_count() const override { return 1; }
	int surface_get_array_len(int) const override { return PoolVector<Vector3>(arrays[ARRAY_VERTEX]).size(); }
	int surface_get_array_index_len(int) const override { return PoolVector<int>(arrays[ARRAY_INDEX]).size(); }
	// An empty Array has size 0 instead of ARRAY_MAX, and that size is what the "arrays not kept"
	// case expects to be reported. The length and format getters still answer from the real
	// arrays, so the surface looks complete until its data is asked for.
	Array surface_get_arrays(int) const override { return arrays_kept ? arrays : Array(); }
	Array surface_get_blend_shape_arrays(int) const override { return Array(); }
	// The index bit depends on the slot's type, not on its length: an index array that is present
	// but empty still counts as indexed, and only a NIL slot clears the bit.
	uint32_t surface_get_format(int) const override { return ARRAY_FORMAT_VERTEX | (arrays[ARRAY_INDEX].get_type() == Variant::NIL ? 0 : ARRAY_FORMAT_INDEX); }
	PrimitiveType surface_get_primitive_type(int) const override { return PRIMITIVE_TRIANGLES; }
	Ref<Material> surface_get_material(int) const override { return Ref<Material>(); }
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int) const override { return StringName(); }
	AABB get_aabb() const override { return AABB(); }
};

// Fills the arrays directly and never calls add_surface_from_arrays, so an index such as 9 with
// four vertices, or -1, reaches the soft body unaltered. Passing false for the last argument makes
// the mesh withhold its arrays.
Ref<Mesh> soft_raw_mesh(const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices, bool p_arrays_kept = true) {
	// The class is registered once per process, on the first call; the flag keeps later tests from
	// registering it again.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<SoftRawMesh>();
		registered = true;
	}
	Ref<SoftRawMesh> mesh = memnew(SoftRawMesh);
	FAIL_IF_V(mesh->arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<Mesh>());
	PoolVector<Vector3> vertices;
	for (const Vector3 &v : p_vertices) {
		vertices.push_back(v);
	}
	mesh->arrays[Mesh::ARRAY_VERTEX] = vertices;
	PoolVector<int> indices;
	for (int i : p_indices) {
		indices.push_back(i);
	}
	mesh->arrays[Mesh::ARRAY_INDEX] = indices;
	mesh->arrays_kept = p_arrays_kept;
	return mesh;
}

// A horizontal cloth of n x n vertices over [0, 1] x [0, 1] at height 0.
void soft_test_grid(int p_n, std::vector<Vector3> &r_vertices, std::vector<int> &r_indices) {
	for (int z = 0; z < p_n; z++) {
		for (int x = 0; x < p_n; x++) {
			r_vertices.push_back(Vector3(real_t(x) / (p_n - 1), 0, real_t(z) / (p_n - 1)));
		}
	}
	for (int z = 0; z + 1 < p_n; z++) {
		for (int x = 0; x + 1 < p_n; x++) {
			const int i = z * p_n + x;
			// Each cell gives two triangles that share the diagonal from i + 1 to i + p_n. For p_n
			// = 3 the first cell gives 0, 3, 1 and 1, 3, 4. A grid has 2 * (p_n - 1) * (p_n - 1)
			// triangles: 8 for 3, 32 for 5.
			r_indices.insert(r_indices.end(), { i, i + p_n, i + 1, i + 1, i + p_n, i + p_n + 1 });
		}
	}
}

// Gives each test its own server with one active space. The recording visual server is a plain
// member, so it exists before SetUp makes the physics server and outlives the one TearDown
// deletes.
class BulletSoftBodies : public ::testing::Test {
protected:
	// Meshes keep their surfaces in the rendering server.
	tandu_test::RecordingVisualServer visual;
	BulletPhysicsServer *server = nullptr;
	// The same object as server, seen through the base interface. It owns nothing; TearDown
	// deletes through server alone.
	PhysicsServer *ps = nullptr;
	RID space;

	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		ps = server;
		server->init();
		space = server->space_create();
		// The space is made active here so that server->step advances the bodies placed in it.
		server->space_set_active(space, true);
	}
	// The order matters: the space is freed while the server can still resolve its handle, then
	// the server finishes, and only then is its memory released.
	void TearDown() override {
		server->free(space);
		server->finish();
		memdelete(server);
	}
	// Reaches the server's own object behind a handle, for checks on Bullet state that the public
	// calls do not show. The Bullet body inside it comes and goes with the mesh, so a pointer to
	// that must be fetched again after a mesh change.
	SoftBodyBullet *soft(RID p_body) const { return server->get_soft_body(p_body); }
};

TEST_F(BulletSoftBodies, NewBodiesKeepTheirSettingsWithoutAMesh) {
	const RID body = server->soft_body_create(false);
	EXPECT_EQ(server->soft_body_get_collision_layer(body), 1u);
	EXPECT_EQ(server->soft_body_get_collision_mask(body), 1u);
	EXPECT_EQ(server->soft_body_get_space(body), RID());
	EXPECT_EQ(server->soft_body_get_simulation_precision(body), 5);
	EXPECT_FLOAT_EQ(server->soft_body_get_total_mass(body), 1);
	EXPECT_FLOAT_EQ(server->soft_body_get_linear_stiffness(body), 0.5);
	EXPECT_FLOAT_EQ(server->soft_body_get_areaAngular_stiffness(body), 0.5);
	EXPECT_FLOAT_EQ(server->soft_body_get_volume_stiffness(body), 0.5);
	EXPECT_FLOAT_EQ(server->soft_body_get_damping_coefficient(body), 0.01);
	EXPECT_EQ(server->soft_body_get_pressure_coefficient(body), 0);
	EXPECT_EQ(server->soft_body_get_pose_matching_coefficient(body), 0);
	EXPECT_EQ(server->soft_body_get_drag_coefficient(body), 0);
	// Zero and negative masses are not stored: the total mass reads 1 after each.
	for (real_t mass : { 0.0, -3.0 }) {
		server->soft_body_set_total_mass(body, mass);
		EXPECT_FLOAT_EQ(server->soft_body_get_total_mass(body), 1);
	}
	// The value is refused before it is stored, so the earlier 0.5 is still read back.
	EXPECT_REPORT(server->soft_body_set_linear_stiffness(body, NAN), "Condition ' !is_finite_bt(p_stiffness) ' is true.");
	EXPECT_FLOAT_EQ(server->soft_body_get_linear_stiffness(body), 0.5);
	// The state operations are not supported, whatever the handle.
	for (RID any : { body, RID() }) {
		// A live handle and an empty one give the same report, and the getter answers with an
		// empty Variant.
		EXPECT_REPORT(EXPECT_EQ(server->soft_body_get_state(any, PS::BODY_STATE_TRANSFORM), Variant()), "soft_body_state is not implemented yet in Bullet backend.");
		EXPECT_REPORT(server->soft_body_set_state(any, PS::BODY_STATE_TRANSFORM, Transform()), "soft_body_state is not implemented yet in Bullet backend.");
	}
	// A body in no space and without a mesh takes a space and leaves it.
	server->soft_body_set_space(body, space);
	EXPECT_EQ(server->soft_body_get_space(body), space);
	// Setting the space the body already has is accepted silently.
	EXPECT_NO_REPORT(server->soft_body_set_space(body, space));
	server->free(body);
	// An asleep start asked for at creation holds once the body is built.
	const RID sleeper = server->soft_body_create(true);
	server->soft_body_set_space(sleeper, space);
	server->soft_body_set_mesh(sleeper, soft_test_mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 2 }));
	// An assertion and not an expectation, because the next line dereferences the pointer.
	ASSERT_NE(soft(sleeper)->get_bt_soft_body(), nullptr);
	EXPECT_EQ(soft(sleeper)->get_bt_soft_body()->getActivationState(), WANTS_DEACTIVATION);
	server->free(sleeper);
	// The handle was freed further up, and another body has been created and freed since. A stale
	// handle must still report and give a zero result of the getter's own type.
	EXPECT_REPORT(EXPECT_EQ(server->soft_body_get_total_mass(body), 0), "Condition ' !body ' is true. returned: 0.f");
	EXPECT_REPORT(EXPECT_EQ(server->soft_body_get_point_global_position(body, 0), Vector3()), "Condition ' !body ' is true. returned: Vector3(0., 0., 0.)");
	EXPECT_REPORT(EXPECT_EQ(server->soft_body_get_vertex_position(body, 0), Vector3()), "Condition ' !body ' is true. returned: pos");
}

TEST_F(BulletSoftBodies, SimulationPrecisionStaysInTheNodesRange) {
	// The precision is the count of every solver pass of a step: one from a
	// file past the range is clamped with a report, before and after the
	// Bullet body exists, and the body's four counts follow.
	const struct {
		int precision;
		// The value expected both from the getter and in the Bullet body after clamping.
		int used;
		const char *report; // nullptr: none
	} cases[] = {
		{ 1, 1, nullptr },
		{ 100, 100, nullptr },
		{ 0, 1, "Soft body simulation precision 0 is outside 1..100; 1 is used." },
		{ -2147483647 - 1, 1, "Soft body simulation precision -2147483648 is outside 1..100; 1 is used." },
		{ 101, 100, "Soft body simulation precision 101 is outside 1..100; 100 is used." },
		{ 2147483647, 100, "Soft body simulation precision 2147483647 is outside 1..100; 100 is used." },
	};
	// The two rounds cover two ways the value travels. Unbuilt, it is stored first and must be
	// applied when the mesh creates the Bullet body; built, the setter itself must write it into
	// the existing body.
	for (bool built : { false, true }) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::to_string(c.precision) + (built ? " built" : " not built"));
			const RID body = server->soft_body_create(false);
			server->soft_body_set_space(body, space);
			if (built) {
				server->soft_body_set_mesh(body, soft_test_mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 2 }));
				ASSERT_NE(soft(body)->get_bt_soft_body(), nullptr);
			}
			if (c.report) {
				EXPECT_REPORT(server->soft_body_set_simulation_precision(body, c.precision), c.report);
			} else {
				EXPECT_NO_REPORT(server->soft_body_set_simulation_precision(body, c.precision));
			}
			EXPECT_EQ(server->soft_body_get_simulation_precision(body), c.used);
			if (!built) {
				server->soft_body_set_mesh(body, soft_test_mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 2 }));
			}
			const btSoftBody *bt = soft(body)->get_bt_soft_body();
			ASSERT_NE(bt, nullptr);
			// Bullet keeps separate counts for the velocity, position, drift and cluster passes.
			// Checking all four catches a setter that updates only some of them.
			EXPECT_EQ(bt->m_cfg.viterations, c.used);
			EXPECT_EQ(bt->m_cfg.piterations, c.used);
			EXPECT_EQ(bt->m_cfg.diterations, c.used);
			EXPECT_EQ(bt->m_cfg.citerations, c.used);
			server->free(body);
		}
	}
}

// Vertices at equal positions must become one node, or a mesh with split corners would fall apart
// along its seams. The indices table records, for each node, the mesh vertices it stands for.
TEST_F(BulletSoftBodies, MeshesBecomeNodesAtDistinctPositions) {
	const std::vector<Vector3> corners = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1) };
	const struct {
		const char *name;
		std::vector<Vector3> vertices;
		std::vector<int> indices;
		int nodes;
		int faces;
		// How many mesh vertices each node carries, in node order. In the split quad, vertices 1
		// and 4 share a position, as do 2 and 3, so the nodes hold {0}, {1, 4}, {2, 3} and {5}:
		// sizes 1, 2, 2, 1. The left-over case has seven indices, which make two whole triangles;
		// the seventh is dropped.
		std::vector<int> shared_node_sizes;
	} cases[] = {
		{ "shared quad", corners, { 0, 2, 1, 1, 2, 3 }, 4, 2, { 1, 1, 1, 1 } },
		{ "split quad", { corners[0], corners[2], corners[1], corners[1], corners[2], corners[3] }, { 0, 1, 2, 3, 4, 5 }, 4, 2, { 1, 2, 2, 1 } },
		{ "left-over index", corners, { 0, 2, 1, 1, 2, 3, 0 }, 4, 2, { 1, 1, 1, 1 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID body = server->soft_body_create(false);
		server->soft_body_set_space(body, space);
		server->soft_body_set_mesh(body, soft_test_mesh(c.vertices, c.indices));
		btSoftBody *bt = soft(body)->get_bt_soft_body();
		ASSERT_NE(bt, nullptr);
		EXPECT_EQ(bt->m_nodes.size(), c.nodes);
		EXPECT_EQ(bt->m_faces.size(), c.faces);
		// This has to stop the test on a mismatch, because the loops below index the table by the
		// expected sizes.
		ASSERT_EQ(soft(body)->get_indices_table().size(), int(c.shared_node_sizes.size()));
		for (int n = 0; n < int(c.shared_node_sizes.size()); n++) {
			EXPECT_EQ(soft(body)->get_indices_table()[n].size(), c.shared_node_sizes[n]) << n;
		}
		for (int n = 0; n < c.nodes; n++) {
			EXPECT_EQ(server->soft_body_get_vertex_position(body, n), server->soft_body_get_point_global_position(body, n));
			// Any vertex of a node would do for the comparison, since they share one position; the
			// first is there for every node. No transform has been set, so global positions equal
			// the mesh's own.
			EXPECT_EQ(server->soft_body_get_point_global_position(body, n), c.vertices[soft(body)->get_indices_table()[n][0]]);
		}
		// A body in the space is one collision object however many nodes it has, and freeing it
		// must take that object out.
		EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 1);
		server->free(body);
		EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 0);
	}
}

TEST_F(BulletSoftBodies, RefusedMeshesLeaveNoBodyBehind) {
	const std::vector<Vector3> corners = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1) };
	const RID body = server->soft_body_create(false);
	server->soft_body_set_space(body, space);
	const struct {
		const char *name;
		// Held as a plain Reference so that the table can also contain an object that is no mesh
		// at all, and a null.
		Ref<Reference> mesh;
		// The exact reports expected, in order. An empty list means the mesh is refused without a
		// word, as for two indices, which make no whole triangle.
		std::vector<std::string> reports;
	} cases[] = {
		{ "no index array", soft_test_mesh(corners, {}), { "Condition ' !(soft_mesh->surface_get_format(0) & DodazoRuzudu::ARRAY_FORMAT_INDEX) ' is true." } },
		{ "index past the vertices", soft_raw_mesh(corners, { 0, 2, 9 }), { "Index indices[i]=9 out of size (vertex_count=4)" } },
		{ "negative index", soft_raw_mesh(corners, { 0, -1, 2 }), { "Index indices[i]=-1 out of size (vertex_count=4)" } },
		{ "not finite", soft_test_mesh({ Vector3(NAN, 0, 0), corners[1], corners[2] }, { 0, 1, 2 }), { "Condition ' !is_finite_bt(vertices[i]) ' is true." } },
		{ "no triangle", soft_test_mesh(corners, { 0, 1 }), {} },
		{ "arrays not kept", soft_raw_mesh(corners, { 0, 2, 1 }, false), { "Condition ' arrays.size() != Mesh::ARRAY_MAX ' is true." } },
		{ "not a mesh", Ref<Reference>(memnew(Reference)), {} },
		{ "null", Ref<Reference>(), {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Every round starts from a body that was really built, so the refusal has something to
		// remove. Without this, a refused mesh that left the previous body in place would pass
		// unnoticed.
		server->soft_body_set_mesh(body, soft_test_mesh(corners, { 0, 2, 1 }));
		ASSERT_NE(soft(body)->get_bt_soft_body(), nullptr);
		{
			// The capture covers the one call only, so its list holds the refusal's reports and
			// nothing from the setup or the checks after it.
			tandu_test::ReportCapture capture;
			server->soft_body_set_mesh(body, c.mesh);
			EXPECT_EQ(capture.messages(), c.reports);
		}
		EXPECT_EQ(soft(body)->get_bt_soft_body(), nullptr);
		EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 0);
		// Nothing is read or written for nodes that no longer exist.
		EXPECT_EQ(server->soft_body_get_point_global_position(body, 0), Vector3());
		// This handler was never opened, so it has no buffer behind it. The update has to end
		// quietly when there is no Bullet body.
		SoftBodyDodazoRuzuduHandler handler;
		EXPECT_NO_REPORT(server->soft_body_update_visual_server(body, &handler));
	}
	server->free(body);
}

TEST_F(BulletSoftBodies, PinsAreNodesOfMassZero) {
	std::vector<Vector3> vertices;
	std::vector<int> indices;
	// In a 3 x 3 grid, index 4 is the centre, while 3 and 5 are the middles of the two edges at x
	// = 0 and x = 1. The positions are all distinct, so node numbers equal vertex numbers.
	soft_test_grid(3, vertices, indices);
	const RID body = server->soft_body_create(false);
	// Pins made before the mesh are applied when it is built.
	server->soft_body_pin_point(body, 3, true);
	// The repeated pin is recorded once, which is why three calls leave a list of two. No node
	// count exists yet to check the indices against.
	server->soft_body_pin_point(body, 3, true);
	server->soft_body_pin_point(body, 5, true);
	EXPECT_EQ(soft(body)->get_pinned_nodes().size(), 2);
	EXPECT_TRUE(server->soft_body_is_point_pinned(body, 3));
	EXPECT_FALSE(server->soft_body_is_point_pinned(body, 4));
	server->soft_body_set_space(body, space);
	server->soft_body_set_mesh(body, soft_test_mesh(vertices, indices));
	btSoftBody *bt = soft(body)->get_bt_soft_body();
	ASSERT_NE(bt, nullptr);
	// m_im is the inverse mass. Zero stands for infinite mass, so neither gravity nor the links
	// move the node.
	EXPECT_EQ(bt->m_nodes[3].m_im, 0);
	EXPECT_EQ(bt->m_nodes[5].m_im, 0);
	EXPECT_GT(bt->m_nodes[4].m_im, 0);
	server->soft_body_pin_point(body, 3, false);
	EXPECT_FALSE(server->soft_body_is_point_pinned(body, 3));
	EXPECT_EQ(soft(body)->get_pinned_nodes().size(), 1);
	server->soft_body_remove_all_pinned_points(body);
	EXPECT_EQ(soft(body)->get_pinned_nodes().size(), 0);
	// Releasing a pin has to write to the live Bullet body as well as clear the list; the node
	// returns with inverse mass 1.
	EXPECT_FLOAT_EQ(bt->m_nodes[5].m_im, 1);
	for (int n = 0; n < bt->m_nodes.size(); n++) {
		EXPECT_FALSE(server->soft_body_is_point_pinned(body, n)) << n;
	}
	// Indices outside the nodes: reported, nothing read or written.
	for (int bad : { -1, 9, 1000 }) {
		// Nine nodes make 0 to 8 valid, so 9 is the first index past the end.
		const std::string message = "Index p_node_index=" + std::to_string(bad) + " out of size (get_node_count()=9)";
		EXPECT_REPORT(server->soft_body_pin_point(body, bad, true), message);
		EXPECT_REPORT(EXPECT_EQ(server->soft_body_get_point_global_position(body, bad), Vector3()), message);
		EXPECT_REPORT(server->soft_body_move_point(body, bad, Vector3(1, 1, 1)), message);
	}
	// A refused pin must not reach the list either, or it would be applied at a later rebuild.
	EXPECT_EQ(soft(body)->get_pinned_nodes().size(), 0);
	server->soft_body_move_point(body, 4, Vector3(0.5, 2, 0.5));
	EXPECT_EQ(server->soft_body_get_point_global_position(body, 4), Vector3(0.5, 2, 0.5));
	// The offset is the node's place in the rest mesh, so it does not follow the move made just
	// above.
	EXPECT_EQ(server->soft_body_get_point_offset(body, 4), vertices[4]);
	server->free(body);
}

// Agreement with the twin depends on the order of the links as well as on the settings, because
// Bullet solves links one after another and each result feeds the next.
TEST_F(BulletSoftBodies, ClothPinnedAtTwoCornersSettlesBesideItsTwin) {
	std::vector<Vector3> vertices;
	std::vector<int> indices;
	const int n = 5;
	soft_test_grid(n, vertices, indices);
	const RID body = server->soft_body_create(false);
	server->soft_body_set_space(body, space);
	// Set before the mesh, so it has to be carried into the body when that is built. The twin's
	// kDP holds the same 0.1.
	server->soft_body_set_damping_coefficient(body, 0.1);
	server->soft_body_set_mesh(body, soft_test_mesh(vertices, indices));
	server->soft_body_pin_point(body, 0, true);
	// Nodes 0 and 4 are the two ends of the row at z = 0, so the cloth hangs from that edge; node
	// 24, checked later, is a free corner on the opposite edge.
	server->soft_body_pin_point(body, n - 1, true);
	btSoftBody *bt = soft(body)->get_bt_soft_body();
	ASSERT_NE(bt, nullptr);

	// The twin: the same triangles (wound the other way, as the body's are),
	// material, configuration and pins in a plain soft world.
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
	// Soft bodies take their gravity from the world info they were created with, so the fall comes
	// from info.m_gravity below and not from this value.
	world.setGravity(btVector3(0, 0, 0));
	btSoftBodyWorldInfo info;
	info.m_broadphase = &broadphase;
	info.m_dispatcher = &dispatcher;
	// Bullet's sparse distance field has to be initialized before a soft body uses this world
	// info.
	info.m_sparsesdf.Initialize();
	info.m_gravity = btVector3(0, -10, 0);
	std::vector<btScalar> positions;
	for (const Vector3 &v : vertices) {
		positions.insert(positions.end(), { v.x, v.y, v.z });
	}
	std::vector<int> triangles;
	for (size_t t = 0; t < indices.size() / 3; t++) {
		// Reverses each triangle: the first one, 0, 5, 1, becomes 1, 5, 0.
		triangles.insert(triangles.end(), { indices[t * 3 + 2], indices[t * 3 + 1], indices[t * 3] });
	}
	// The final false turns off Bullet's shuffling of the links. Shuffled, they would be solved in
	// another order and the two cloths would drift apart.
	btSoftBody *plain = btSoftBodyHelpers::CreateFromTriMesh(info, positions.data(), triangles.data(), int(triangles.size() / 3), false);
	plain->getCollisionShape()->setMargin(0.01);
	btSoftBody::Material *material = plain->appendMaterial();
	// Adds links between nodes two edges apart, which resist folding. They point to the material,
	// so the stiffness assigned on the next line applies to them too.
	plain->generateBendingConstraints(2, material);
	material->m_kLST = material->m_kAST = material->m_kVST = 0.5;
	// Five is the default precision, and 0.5 the default stiffness, that a new server body
	// reports; the body under test leaves both alone.
	plain->m_cfg.viterations = plain->m_cfg.piterations = plain->m_cfg.diterations = plain->m_cfg.citerations = 5;
	plain->m_cfg.kDP = 0.1;
	plain->m_cfg.kDG = 0;
	plain->m_cfg.kPR = 0;
	plain->m_cfg.kMT = 0;
	// The mass is shared out before the pins are set: each of the 25 nodes gets 1/25, and pinning
	// then removes two of them. With the pins first, the whole mass would be spread over the
	// remaining 23 and the free nodes would be heavier than the body's.
	plain->setTotalMass(1, false);
	btSoftBodyHelpers::ReoptimizeLinkOrder(plain);
	plain->updateBounds();
	plain->setMass(0, 0);
	plain->setMass(n - 1, 0);
	world.addSoftBody(plain);

	for (int i = 1; i <= 300; i++) {
		server->step(STEP);
		// With zero substeps Bullet advances by exactly the time given, in one step, with no
		// accumulation or interpolation. That keeps it level with the single server step above.
		world.stepSimulation(STEP, 0, 0);
		for (int node = 0; node < n * n; node++) {
			const btVector3 &a = bt->m_nodes[node].m_x;
			const btVector3 &b = plain->m_nodes[node].m_x;
			// Checked at each of the 300 steps, five seconds in all, and fatal, so a failure names
			// the first step and node that parted instead of the whole trail after it.
			ASSERT_NEAR(a.distance(b), 0, 1e-5) << "node " << node << " step " << i;
		}
	}
	// The pinned corners stayed; the free edge hangs below them, at rest.
	EXPECT_EQ(server->soft_body_get_point_global_position(body, 0), vertices[0]);
	EXPECT_EQ(server->soft_body_get_point_global_position(body, n - 1), vertices[n - 1]);
	EXPECT_LT(server->soft_body_get_point_global_position(body, n * n - 1).y, -0.5);
	// The cloth may still swing slightly, so rest is judged by the fastest node staying under a
	// bound and not by zero speed.
	real_t fastest = 0;
	for (int node = 0; node < n * n; node++) {
		fastest = MAX(fastest, bt->m_nodes[node].m_v.length());
	}
	EXPECT_LT(fastest, 0.5);

	// Back to the rest shape at a new place, at rest.
	server->soft_body_set_transform(body, Transform(Basis(), Vector3(0, 3, 0)));
	// The transform is applied to the rest shape, not to the hanging one: node 24 returns to (1,
	// 3, 1) whatever its sag. Pinned nodes move too, and all velocities are cleared.
	for (int node = 0; node < n * n; node++) {
		EXPECT_EQ(server->soft_body_get_point_global_position(body, node), vertices[node] + Vector3(0, 3, 0)) << node;
		EXPECT_EQ(bt->m_nodes[node].m_v.length(), 0) << node;
	}
	// The world holds a bare pointer to the twin, so it has to be removed before it is deleted,
	// and both must happen before the world goes out of scope.
	world.removeSoftBody(plain);
	delete plain;
	server->free(body);
}

TEST_F(BulletSoftBodies, VisualUpdateWritesEveryVertexOfANode) {
	// Two triangles with unshared corners: the nodes on the diagonal have
	// two vertices each.
	const std::vector<Vector3> vertices = { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1) };
	const RID body = server->soft_body_create(false);
	server->soft_body_set_space(body, space);
	server->soft_body_set_mesh(body, soft_test_mesh(vertices, { 0, 1, 2, 3, 4, 5 }));
	const Vector3 moved(1, 2, 0);
	// When the six vertices merge into four nodes, node 2 is the one at (1, 0, 0) and stands for
	// vertices 2 and 3. Moving it must therefore change two places in the buffer.
	server->soft_body_move_point(body, soft(body)->get_indices_table().size() == 4 ? 2 : 0, moved);

	// Each vertex takes 24 bytes: its position at byte 0 and a second group of three floats at
	// byte 12. Six vertices need 144 bytes.
	const int stride = 6 * sizeof(float);
	std::vector<uint8_t> buffer(vertices.size() * stride, 0);
	SoftBodyDodazoRuzuduHandler handler;
	handler.open(RID(), buffer.data(), int(vertices.size()), stride, 0, 3 * sizeof(float));
	server->soft_body_update_visual_server(body, &handler);
	for (int v = 0; v < int(vertices.size()); v++) {
		float xyz[3];
		memcpy(xyz, &buffer[v * stride], sizeof(xyz));
		Vector3 expected;
		server->soft_body_get_vertex_position(body, 0);
		// Every vertex holds the position of its node.
		for (int node = 0; node < soft(body)->get_indices_table().size(); node++) {
			// The table runs from node to vertices, so the node of a vertex is found by searching
			// the lists.
			if (soft(body)->get_indices_table()[node].find(v) != -1) {
				expected = server->soft_body_get_point_global_position(body, node);
			}
		}
		EXPECT_EQ(Vector3(xyz[0], xyz[1], xyz[2]), expected) << v;
	}
	// The vertices of node 2 (the two copies of (1, 0, 0)) both moved.
	float a[3], b[3];
	memcpy(a, &buffer[2 * stride], sizeof(a));
	memcpy(b, &buffer[3 * stride], sizeof(b));
	EXPECT_EQ(Vector3(a[0], a[1], a[2]), moved);
	EXPECT_EQ(Vector3(b[0], b[1], b[2]), moved);
	// A buffer smaller than the mesh: the writes past it are refused.
	handler.open(RID(), buffer.data(), 2, stride, 0, 3 * sizeof(float));
	{
		tandu_test::ReportCapture capture;
		server->soft_body_update_visual_server(body, &handler);
		// The handler now has room for vertices 0 and 1 only. Vertices 2 to 5 are refused with two
		// reports each, which makes eight.
		EXPECT_EQ(capture.messages().size(), 8u);
	}
	server->free(body);
}

TEST_F(BulletSoftBodies, OnlySoftWorldsTakeSoftBodies) {
	// Settings are created only when the process has none, and only those are deleted at the end;
	// an existing singleton belongs to someone else.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const Variant before = GLOBAL_DEF("physics/3d/active_soft_world", true);
	settings->set("physics/3d/active_soft_world", false);
	// The setting matters while the space is being created, so it is put back straight afterwards
	// and spaces made later are not affected.
	const RID rigid_only = server->space_create();
	settings->set("physics/3d/active_soft_world", before);
	EXPECT_FALSE(server->get_space(rigid_only)->is_using_soft_world());
	const RID body = server->soft_body_create(false);
	server->soft_body_set_mesh(body, soft_test_mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 2 }));
	EXPECT_REPORT(server->soft_body_set_space(body, rigid_only), "This soft body can't be added to non soft world");
	// The body remembers the space it was given although the space did not take it, so the getter
	// and the object count differ here.
	EXPECT_EQ(server->soft_body_get_space(body), rigid_only);
	EXPECT_EQ(server->get_space(rigid_only)->get_num_collision_objects(), 0);
	server->free(body);
	server->free(rigid_only);
	if (own_settings) {
		memdelete(own_settings);
	}
}

TEST_F(BulletSoftBodies, ClothFallsOntoABoxAndRestsOnIt) {
	// A cloth 1 m above the top of a 4 m static box settles on the top,
	// neither sinking in nor staying up.
	std::vector<Vector3> vertices;
	std::vector<int> indices;
	soft_test_grid(5, vertices, indices);
	for (Vector3 &v : vertices) {
		// Centres the cloth over the origin at height 1, well inside the box's top, which reaches
		// from -2 to 2 on both axes.
		v += Vector3(-0.5, 1, -0.5);
	}
	const RID box_shape = server->shape_create(PS::SHAPE_BOX);
	// These are half extents: the box is 4 x 2 x 4, and with its centre at y = -1 its top lies at
	// y = 0.
	server->shape_set_data(box_shape, Vector3(2, 1, 2));
	const RID box = ps->body_create(PS::BODY_MODE_STATIC);
	ps->body_add_shape(box, box_shape);
	server->body_set_state(box, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
	server->body_set_space(box, space);
	const RID cloth = server->soft_body_create(false);
	server->soft_body_set_space(cloth, space);
	server->soft_body_set_mesh(cloth, soft_test_mesh(vertices, indices));
	// 150 steps are 2.5 seconds. A free fall of 1 m takes under half a second, which leaves the
	// rest for settling.
	for (int i = 0; i < 150; i++) {
		server->step(STEP);
	}
	for (int node = 0; node < int(vertices.size()); node++) {
		const Vector3 at = server->soft_body_get_point_global_position(cloth, node);
		// The band around the top at y = 0 leaves room for collision margins; a cloth that fell
		// through or still hovered would be outside it.
		EXPECT_GT(at.y, -0.02) << node;
		EXPECT_LT(at.y, 0.1) << node;
	}
	// Rays find the cloth before the box under it.
	PhysicsDirectSpaceState::RayResult hit;
	// The ray is at x = z = 0.1, between the nodes placed every 0.25, so it has to hit a face and
	// not a node. Failure is fatal because hit would hold no result to check.
	ASSERT_TRUE(server->space_get_direct_state(space)->intersect_ray(Vector3(0.1, 3, 0.1), Vector3(0.1, -3, 0.1), hit));
	EXPECT_EQ(hit.rid, cloth);
	EXPECT_NEAR(hit.position.y, 0, 0.1);
	server->free(cloth);
	server->free(box);
	server->free(box_shape);
}

TEST_F(BulletSoftBodies, ABodyWhoseNodesRunPastEveryFiniteValueStopsAndOthersGoOn) {
	// Values a script may give that the solver turns into inf and then
	// NaN within a few steps. The body so set stays where its bad step
	// began, with a report; a sane cloth in the same space falls freely.
	// How far the stiffness takes the nodes depends on the precision the
	// library was built to compute in: on the 32-bit build they stay finite,
	// and then no report is due. The pressures run away on every build.
	typedef void (BulletPhysicsServer::*Setter)(RID, real_t);
	const struct {
		const char *name;
		Setter set;
		real_t value;
		// Whether a report is required in this build. A pointer size of 8 bytes is used to tell
		// the 64-bit build. Where it is false, reports are allowed but not demanded.
		bool runs_away_here;
	} cases[] = {
		{ "linear stiffness", &BulletPhysicsServer::soft_body_set_linear_stiffness, 1e30, sizeof(void *) == 8 },
		{ "pressure", &BulletPhysicsServer::soft_body_set_pressure_coefficient, 1e30, true },
		{ "pressure", &BulletPhysicsServer::soft_body_set_pressure_coefficient, -1e30, true },
	};
	const std::string report = "A soft body's nodes ran past every finite value in a step; they are stopped where the step began.";
	std::vector<Vector3> vertices;
	std::vector<int> indices;
	soft_test_grid(5, vertices, indices);
	std::vector<Vector3> beside = vertices;
	for (Vector3 &v : beside) {
		// Five metres to the side, so the two cloths do not touch and a fault in one can reach the
		// other only through the shared step.
		v += Vector3(5, 0, 0);
	}
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
		const RID hostile = server->soft_body_create(false);
		server->soft_body_set_space(hostile, space);
		server->soft_body_set_mesh(hostile, soft_test_mesh(vertices, indices));
		(server->*c.set)(hostile, c.value);
		const RID sane = server->soft_body_create(false);
		server->soft_body_set_space(sane, space);
		server->soft_body_set_mesh(sane, soft_test_mesh(beside, indices));

		tandu_test::ReportCapture capture;
		bool finite = true;
		for (int i = 0; i < 60; i++) {
			server->step(STEP);
			for (int node = 0; node < int(vertices.size()); node++) {
				const Vector3 at = server->soft_body_get_point_global_position(hostile, node);
				// Once false it stays false, so a single bad value in any of the 60 steps fails
				// the check even if later positions are finite again.
				finite = finite && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
			}
		}
		EXPECT_TRUE(finite);
		if (c.runs_away_here) {
			EXPECT_FALSE(capture.reports.empty());
		}
		// Holds on every build: whatever was reported during the steps must be this message and no
		// other.
		for (const std::string &message : capture.messages()) {
			EXPECT_EQ(message, report);
		}
		// Bounds are computed again from the nodes as they were left, so this also shows that the
		// stopped body gives the broadphase finite values.
		soft(hostile)->get_bt_soft_body()->updateBounds();
		btVector3 low, high;
		soft(hostile)->get_bt_soft_body()->getAabb(low, high);
		EXPECT_TRUE(std::isfinite(low.x()) && std::isfinite(high.y()));
		// One second of free fall: about 4.9 m down.
		for (int node = 0; node < int(beside.size()); node++) {
			const Vector3 at = server->soft_body_get_point_global_position(sane, node);
			EXPECT_LT(at.y, -3) << node;
		}
		// Both go before the next case, which builds new cloths at the same places.
		server->free(hostile);
		server->free(sane);
	}
}

TEST_F(BulletSoftBodies, ASpaceFreedFirstLetsGoOfItsSoftBodies) {
	// Placed without a mesh, and with one: neither keeps the freed space.
	const RID other = server->space_create();
	const RID bare = server->soft_body_create(false);
	const RID built = server->soft_body_create(false);
	server->soft_body_set_space(bare, other);
	server->soft_body_set_space(built, other);
	server->soft_body_set_mesh(built, soft_test_mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 2 }));
	// Freed while both bodies still belong to it. The space has to clear their pointers, or their
	// later calls would use freed memory.
	server->free(other);
	for (RID body : { bare, built }) {
		EXPECT_EQ(server->soft_body_get_space(body), RID());
		EXPECT_EQ(soft(body)->get_space(), nullptr);
	}
	// Both go on working in another space.
	server->soft_body_set_mesh(bare, soft_test_mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 2 }));
	server->soft_body_set_space(bare, space);
	// This body gets no new mesh: the one it was given in the freed space has to be enough to
	// enter another. The bare body above takes its mesh while in no space, so both orders are
	// covered.
	server->soft_body_set_space(built, space);
	EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 2);
	// A step with both bodies in place shows that the new space can simulate them after the old
	// one is gone.
	server->step(STEP);
	server->free(bare);
	server->free(built);
	EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 0);
}

} // namespace bullet_soft_body_test
