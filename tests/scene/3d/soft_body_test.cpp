// The soft body node against a physics server that writes down its soft
// body calls and "simulates" by moving vertex 0: the private mesh copy, the
// frame connection, the transform hand-over, collision settings and the
// release of the server body; and its visual handler's bounds.

#include "scene/2d/canvas_test_util.h"

#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/packed_scene.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include "scene/3d/physics_body.h"
#include "scene/3d/soft_body.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/mesh.h"
#include "servers/physics/physics_server_sw.h"
#include "support/recording_physics_server.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <cstring>
#include <thread>
#include <string>
#include <vector>

using namespace tandu_test;

namespace soft_body_test {

// Appends a short text for the soft body calls it logs, so a test can compare both which calls the
// node made and their order. It simulates nothing: positions come from fixed formulas, and the one
// write to the mesh happens in soft_body_update_visual_server().
class SoftCallServer : public LoggingPhysicsServer {
	TDCLASS(SoftCallServer, LoggingPhysicsServer);

public:
	std::vector<std::string> log;
	RID soft;
	Transform placed;
	int writes_past_the_end = 0;

	// The main loop entry points do nothing, so whatever appears in the log was caused by a node's
	// own calls and not by a running simulation.
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }

	// Ordinary bodies get a valid RID but no log line, so a StaticBody added by a test does not
	// disturb the expected lists.
	RID body_create(BodyMode p_mode, bool p_init_sleeping) override { return _make_rid(); }
	// The RID is kept because body_attach_object_instance_id() and free() also receive other
	// bodies; they log just the calls made for this one. A second soft body would replace it, so
	// the log follows the latest.
	RID soft_body_create(bool p_init_sleeping) override {
		soft = _make_rid();
		log.push_back("create");
		return soft;
	}
	void body_attach_object_instance_id(RID p_body, uint32_t p_id) override {
		if (p_body == soft) {
			log.push_back("attach");
		}
	}
	void free(RID p_rid) override {
		if (p_rid == soft) {
			log.push_back("free");
		}
	}
	// Logs whether a space was given, not which one: "world" for a valid RID when the node enters
	// the tree, "none" when it leaves.
	void soft_body_set_space(RID p_body, RID p_space) override { log.push_back(std::string("space:") + (p_space.is_valid() ? "world" : "none")); }
	void soft_body_set_mesh(RID p_body, const REF &p_mesh) override { log.push_back(std::string("mesh:") + (p_mesh.is_valid() ? "some" : "null")); }
	void soft_body_set_transform(RID p_body, const Transform &p_transform) override {
		placed = p_transform;
		log.push_back("transform");
	}
	void soft_body_set_collision_layer(RID p_body, uint32_t p_layer) override { log.push_back("layer:" + std::to_string(p_layer)); }
	void soft_body_set_ray_pickable(RID p_body, bool p_enable) override { log.push_back(std::string("pickable:") + (p_enable ? "on" : "off")); }
	void soft_body_add_collision_exception(RID p_body, RID p_other) override { log.push_back("except"); }
	void soft_body_pin_point(RID p_body, int p_point, bool p_pin) override { log.push_back((p_pin ? "pin:" : "unpin:") + std::to_string(p_point)); }
	void soft_body_remove_all_pinned_points(RID p_body) override { log.push_back("unpin_all"); }
	// Point i sits at (i, 0, 0) until moved.
	Vector3 soft_body_get_point_global_position(RID p_body, int p_point) override { return Vector3(p_point, 0, 0); }
	// Coordinates are cut to whole numbers to keep the line readable, so tests should use integral
	// positions: point 2 moved to (3, 2, 0) gives "move:2:3,2,0".
	void soft_body_move_point(RID p_body, int p_point, const Vector3 &p_to) override {
		log.push_back("move:" + std::to_string(p_point) + ":" + std::to_string(int(p_to.x)) + "," + std::to_string(int(p_to.y)) + "," + std::to_string(int(p_to.z)));
	}
	// Plays the part of one simulated frame: it moves vertex 0 to (9, 8, 7), points its normal
	// along y and sets new bounds. The handler must be open when this is called, since
	// set_vertex() reports any index while it is closed.
	void soft_body_update_visual_server(RID p_body, SoftBodyDodazoRuzuduHandler *p_handler) override {
		log.push_back("update");
		const float where[3] = { 9, 8, 7 };
		const float up[4] = { 0, 1, 0, 123 }; // A fourth component is not read.
		p_handler->set_vertex(0, where);
		p_handler->set_normal(0, up);
		p_handler->set_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	}
	// Hands over the lines so far and empties the log, so the next check sees just what came
	// after. Tests also call it and drop the result to discard set-up calls.
	std::vector<std::string> take() {
		std::vector<std::string> t = log;
		log.clear();
		return t;
	}
};

// Keeps the order of the stored array, so comparing the result checks the order of the pins as
// well as which points are pinned.
std::vector<int> indices_of(const Variant &p_value) {
	const Array array = p_value;
	std::vector<int> out;
	for (int i = 0; i < array.size(); i++) {
		out.push_back(array[i]);
	}
	return out;
}

Array ints(std::initializer_list<int> p_values) {
	Array out;
	for (int v : p_values) {
		out.push_back(v);
	}
	return out;
}

// Gives each test a recording rendering server, the logging physics server and a live scene tree.
// The servers are made before the tree because nodes call them from their constructors, and
// outlive it because nodes call them again when destroyed.
class SoftBodyTest : public SceneTest {
protected:
	CanvasRecordingServer *server = nullptr;
	SoftCallServer *physics = nullptr;
	SceneTree *tree = nullptr;
	using Lines = std::vector<std::string>;

	Node *root() { return (Node *)tree->get_root(); }

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CanvasRecordingServer);
		physics = memnew(SoftCallServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		// Queued calls are delivered while their nodes still exist, and once more after the tree
		// is gone, before the servers they may reach are deleted.
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}

	// Two triangle surfaces; the first with normals, compressed as meshes
	// are by default.
	static Ref<ArrayMesh> two_surfaces() {
		Ref<ArrayMesh> mesh;
		mesh.instance();
		for (int s = 0; s < 2; s++) {
			Array arrays;
			// Surface arrays are indexed by the Mesh::ARRAY_* constants, so the array needs its
			// full size; slots left null mean the surface lacks that data.
			EXPECT_EQ(arrays.resize(Mesh::ARRAY_MAX), OK);
			PoolVector<Vector3> positions;
			PoolVector<Vector3> normals;
			PoolVector<int> indices;
			for (int i = 0; i < 3; i++) {
				// Surface s gets (0, s, 0), (1, s, 0) and (2, s, 1). The z of 1 on the last vertex
				// keeps the three points off one line, so the triangle has an area.
				positions.push_back(Vector3(i, s, i == 2));
				normals.push_back(Vector3(0, 0, 1));
				indices.push_back(i);
			}
			arrays[Mesh::ARRAY_VERTEX] = positions;
			arrays[Mesh::ARRAY_NORMAL] = normals;
			arrays[Mesh::ARRAY_INDEX] = indices;
			mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
		}
		return mesh;
	}
	static Lines moves(const Lines &p_lines) {
		Lines out;
		for (const std::string &line : p_lines) {
			// rfind() with position 0 can match only at the start of the line, which makes it a
			// prefix test.
			if (line.rfind("move:", 0) == 0) {
				out.push_back(line);
			}
		}
		return out;
	}
	// Emits the signal by hand in place of a real frame. The connected node runs on the calling
	// thread before this returns, so its physics calls are in the log right afterwards.
	static void draw_frame() { DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw"); }
};

TEST_F(SoftBodyTest, WithoutAMeshTheServerGetsNullAndNoFrameIsDrawn) {
	SoftBody *soft = memnew(SoftBody);
	// The server body is made in the node's constructor, before there is a tree or a mesh.
	EXPECT_EQ(physics->take(), (Lines{ "create", "attach" }));
	EXPECT_NE(soft->get_configuration_warning(), "");
	root()->add_child(soft);
	Lines calls = physics->take();
	// Just the first two calls are fixed here: the space comes before the mesh. The settings sent
	// after them are left open.
	EXPECT_EQ(calls[0], "space:world");
	EXPECT_EQ(calls[1], "mesh:null");
	EXPECT_FALSE(DodazoRuzudu::get_singleton()->is_connected("frame_pre_draw", soft, "_draw_soft_mesh"));
	root()->remove_child(soft);
	// Leaving the tree takes the body out of its space but does not free it, so the node can be
	// added again with the same body.
	EXPECT_EQ(physics->take(), (Lines{ "space:none" }));
	// The node owns its server body for its whole life.
	memdelete(soft);
	EXPECT_EQ(physics->take(), (Lines{ "free" }));
}

TEST_F(SoftBodyTest, TheNodeDrawsAPrivateCopyOfSurfaceZeroThatTheServerWrites) {
	Ref<ArrayMesh> original = two_surfaces();
	Ref<Material> override_material = memnew(SpatialMaterial);
	SoftBody *soft = memnew(SoftBody);
	soft->set_mesh(original);
	// Set before the node enters the tree, so the later check shows that swapping in the copy
	// keeps the override.
	soft->set_surface_material(0, override_material);
	root()->add_child(soft);
	Ref<Mesh> copy = soft->get_mesh();
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy.ptr(), original.ptr());
	// The original has two surfaces; the copy made on entering the tree holds one.
	ASSERT_EQ(copy->get_surface_count(), 1);
	const uint32_t format = copy->surface_get_format(0);
	// Positions and normals must be plain floats, since the handler writes three floats straight
	// into the vertex buffer; compressed ones would have another size and layout.
	EXPECT_EQ(format & (Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL), 0u);
	EXPECT_NE(format & Mesh::ARRAY_FORMAT_NORMAL, 0u);
	EXPECT_EQ(soft->get_surface_material(0), override_material);
	EXPECT_EQ(soft->get_configuration_warning(), "");

	// Re-added: the mesh goes to the server again, the connection stays
	// single, the copy is not copied again.
	root()->remove_child(soft);
	root()->add_child(soft);
	EXPECT_EQ(soft->get_mesh(), copy);
	List<Object::Connection> connections;
	DodazoRuzudu::get_singleton()->get_signal_connection_list("frame_pre_draw", &connections);
	int mine = 0;
	for (const List<Object::Connection>::Element *E = connections.front(); E; E = E->next()) {
		// The comparison adds 1 for a connection to this node and 0 for any other, as other
		// objects may listen to the same signal.
		mine += E->get().target == soft;
	}
	EXPECT_EQ(mine, 1);
	physics->take();

	// A drawn frame: the server writes vertex 0 and the bounds; the copy
	// reaches the rendering server in one upload.
	draw_frame();
	EXPECT_EQ(physics->take(), (Lines{ "update" }));
	const PoolVector<uint8_t> bytes = DodazoRuzudu::get_singleton()->mesh_surface_get_array(copy->get_rid(), 0);
	// One vertex with uncompressed data takes at least 24 bytes: 12 for the position and 12 for
	// the normal, which is read from byte 12 below.
	ASSERT_GE(bytes.size(), 24);
	float xyz[3];
	memcpy(xyz, bytes.read().ptr(), sizeof(xyz));
	EXPECT_EQ(Vector3(xyz[0], xyz[1], xyz[2]), Vector3(9, 8, 7));
	memcpy(xyz, bytes.read().ptr() + 12, sizeof(xyz));
	EXPECT_EQ(Vector3(xyz[0], xyz[1], xyz[2]), Vector3(0, 1, 0));
	EXPECT_EQ(DodazoRuzudu::get_singleton()->mesh_get_custom_aabb(copy->get_rid()), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	// From the first frame on it is top-level at the identity.
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(soft->is_set_as_toplevel());
	memdelete(soft);
}

// The rendering server may emit "frame_pre_draw" on its own thread: the
// handler's copy is opened, written by the server and uploaded there, and
// the main thread reads the upload only after that frame (run under
// ThreadSanitizer by `make test-tsan`).
TEST_F(SoftBodyTest, AFrameDrawnOnTheRenderThreadWritesTheCopyThere) {
	SoftBody *soft = memnew(SoftBody);
	soft->set_mesh(two_surfaces());
	root()->add_child(soft);
	Ref<Mesh> copy = soft->get_mesh();
	physics->take();
	// Two frames, so the handler has to open, upload and close again without any help from the
	// main thread.
	std::thread render([] {
		draw_frame();
		draw_frame();
	});
	WITHIN_DEADLINE(render.join());
	// The log and the uploaded bytes have no lock in this test; they may be read here because
	// join() orders everything the thread did before this line.
	EXPECT_EQ(physics->take(), (Lines{ "update", "update" }));
	const PoolVector<uint8_t> bytes = DodazoRuzudu::get_singleton()->mesh_surface_get_array(copy->get_rid(), 0);
	ASSERT_GE(bytes.size(), 12);
	float xyz[3];
	memcpy(xyz, bytes.read().ptr(), sizeof(xyz));
	EXPECT_EQ(Vector3(xyz[0], xyz[1], xyz[2]), Vector3(9, 8, 7));
	MessageQueue::get_singleton()->flush();
	memdelete(soft);
}

TEST_F(SoftBodyTest, TransformsGoToTheServerAndTheNodeStaysAtTheIdentity) {
	SoftBody *soft = memnew(SoftBody);
	root()->add_child(soft);
	physics->take();
	soft->set_translation(Vector3(3, 4, 5));
	MessageQueue::get_singleton()->flush();
	// The move reaches the node as a transform notification. It then passes the transform to the
	// server and resets itself, so (3, 4, 5) is found in the server's record while the node reads
	// identity.
	tree->flush_transform_notifications();
	EXPECT_EQ(physics->placed.origin, Vector3(3, 4, 5));
	EXPECT_EQ(soft->get_transform(), Transform());
	EXPECT_TRUE(soft->is_set_as_toplevel());

	// Collision bits, exceptions, picking.
	EXPECT_EQ(physics->take(), (Lines{ "transform" }));
	soft->set_collision_layer_bit(3, true);
	// The layer starts with bit 0 set, so adding bit 3 gives 1 + 8 = 9.
	EXPECT_EQ(soft->get_collision_layer(), 9u);
	EXPECT_EQ(physics->take(), (Lines{ "layer:9" }));
	// 35 modulo 32 is 3, the bit just set, so this reads true.
	EXPECT_TRUE(soft->get_collision_layer_bit(35));
	StaticBody *wall = memnew(StaticBody);
	root()->add_child(wall);
	Node *plain = memnew(Node);
	root()->add_child(plain);
	physics->take();
	soft->add_collision_exception_with(wall);
	// A null node and a node that is no collision object are refused before the server is called,
	// which is why the log below holds a single "except".
	EXPECT_REPORT(soft->add_collision_exception_with(nullptr), "Parameter ' p_node ' is null.");
	EXPECT_REPORT(soft->add_collision_exception_with(plain), "Condition ' !collision_object ' is true.");
	soft->hide();
	soft->set_ray_pickable(true);
	soft->show();
	// Hiding sends "not pickable"; so does asking while hidden.
	EXPECT_EQ(physics->take(), (Lines{ "except", "pickable:off", "pickable:off", "pickable:on" }));
	// The node remembers the wish to be pickable apart from what it sends: it sent "off" while
	// hidden and "on" when shown.
	EXPECT_TRUE(soft->is_ray_pickable());

	// A scale of 0.96 adds nothing to the warning; 0.9 does (the node
	// resets its transform at once, so the local one is set quietly).
	soft->set_notify_transform(false);
	Node *holder = memnew(Node);
	// Without a mesh the warning is never empty, which would hide whether the scale adds to it.
	soft->set_mesh(two_surfaces());
	soft->set_scale(Vector3(0.96, 1, 1));
	EXPECT_EQ(soft->get_configuration_warning(), "");
	soft->set_scale(Vector3(1, 1, 0.9));
	EXPECT_NE(soft->get_configuration_warning(), "");
	memdelete(holder);
}

TEST_F(SoftBodyTest, TheHandlerWritesOnlyInsideItsOpenBuffer) {
	struct Case {
		bool normals;
		int vertex;
		bool reported;
	};
	// Room for two vertices laid out as position then normal, six floats each.
	float floats[2 * 6] = {};
	const float xyz[3] = { 1, 2, 3 };
	SoftBodyDodazoRuzuduHandler handler;
	// Closed: nothing to write into.
	EXPECT_REPORT(handler.set_vertex(0, xyz), "Index p_vertex=0 out of size (vertex_count=0)");
	// Stride 24 bytes, positions at offset 0 and normals at offset 12. Vertex 1 therefore starts
	// at float 6 and its normal at float 9, so the checks below read x of the position and z of
	// the normal.
	handler.open(RID(), reinterpret_cast<uint8_t *>(floats), 2, 6 * sizeof(float), 0, 3 * sizeof(float));
	EXPECT_REPORT(handler.set_vertex(2, xyz), "Index p_vertex=2 out of size (vertex_count=2)");
	EXPECT_REPORT(handler.set_normal(-1, xyz), "Index p_vertex=-1 out of size (vertex_count=2)");
	handler.set_vertex(1, xyz);
	handler.set_normal(1, xyz);
	// Writing the position again after the normal must leave the normal alone; floats[11] would
	// show an overrun.
	handler.set_vertex(1, xyz);
	handler.close();
	EXPECT_EQ(floats[6], 1);
	EXPECT_EQ(floats[11], 3);
	// close() sets the vertex count back to 0, so the index check also refuses writes to a buffer
	// that is no longer open.
	EXPECT_REPORT(handler.set_normal(1, xyz), "Index p_vertex=1 out of size (vertex_count=0)");

	// Prepared on a surface without normals: a normal would land on the
	// position (offset 0); it is skipped.
	Ref<ArrayMesh> mesh;
	mesh.instance();
	Array arrays;
	ASSERT_EQ(arrays.resize(Mesh::ARRAY_MAX), OK);
	PoolVector<Vector3> positions;
	positions.push_back(Vector3(5, 5, 5));
	positions.push_back(Vector3(6, 6, 6));
	positions.push_back(Vector3(7, 7, 7));
	arrays[Mesh::ARRAY_VERTEX] = positions;
	// The final 0 asks for no compression flags, so the stored position can be read back as three
	// floats.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
	EXPECT_REPORT(handler.prepare(RID(), 0), "Condition ' !p_mesh.is_valid() ' is true.");
	EXPECT_FALSE(handler.is_prepared());
	handler.prepare(mesh->get_rid(), 0);
	ASSERT_TRUE(handler.is_prepared());
	// Without arguments it opens the surface given to prepare(), and the vertex count comes from
	// that surface: 3, as the next report shows.
	handler.open();
	handler.set_normal(0, xyz);
	EXPECT_REPORT(handler.set_vertex(3, xyz), "Index p_vertex=3 out of size (vertex_count=3)");
	handler.close();
	handler.commit_changes();
	const PoolVector<uint8_t> bytes = DodazoRuzudu::get_singleton()->mesh_surface_get_array(mesh->get_rid(), 0);
	float first[3];
	memcpy(first, bytes.read().ptr(), sizeof(first));
	// Had the normal been written at offset 0, the first vertex would read (1, 2, 3) here.
	EXPECT_EQ(Vector3(first[0], first[1], first[2]), Vector3(5, 5, 5));
}

TEST_F(SoftBodyTest, OnTheBuiltInServerParametersReadZeroAndNothingIsReported) {
	// The logging server goes first so that the node finds the built-in one as the current physics
	// server.
	memdelete(physics);
	physics = nullptr;
	PhysicsServerSW *sw = memnew(PhysicsServerSW);
	sw->init();
	SoftBody *soft = nullptr;
	EXPECT_NO_REPORT(soft = memnew(SoftBody));
	EXPECT_NO_REPORT(root()->add_child(soft));
	soft->set_total_mass(3);
	// The value set is not kept by this server, so the getter answers 0 and not 3.
	EXPECT_EQ(soft->get_total_mass(), 0);
	EXPECT_EQ(soft->get_simulation_precision(), 0);
	// The node is deleted while the server still exists, because its destructor frees the server
	// body.
	EXPECT_NO_REPORT(memdelete(soft));
	sw->finish();
	memdelete(sw);
	// TearDown() deletes this pointer, so the test leaves a logging server in place again.
	physics = memnew(SoftCallServer);
}

TEST_F(SoftBodyTest, PinnedPointsThroughTheOperationsAndTheStoredProperties) {
	SoftBody *soft = memnew(SoftBody);
	soft->set_mesh(two_surfaces()); // Three vertices: points 0 to 2.
	root()->add_child(soft);
	physics->take();

	soft->pin_point_toggle(2);
	EXPECT_TRUE(soft->is_point_pinned(2));
	soft->pin_point_toggle(2);
	EXPECT_FALSE(soft->is_point_pinned(2));
	EXPECT_EQ(physics->take(), (Lines{ "pin:2", "unpin:2" }));

	soft->set("pinned_points", ints({ 0, 1, 2 }));
	EXPECT_EQ(physics->take(), (Lines{ "pin:0", "pin:1", "pin:2" }));
	List<PropertyInfo> list;
	soft->get_property_list(&list);
	int attachment_properties = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		attachment_properties += E->get().name.begins_with("attachments/");
	}
	// Three pinned points with three properties each.
	EXPECT_EQ(attachment_properties, 9);
	soft->set("pinned_points", ints({ 0, 2 }));
	// The two lists agree up to the first entry, so point 0 stays pinned. The rest of the old list
	// is unpinned from the end, 2 then 1, and the rest of the new one is pinned.
	EXPECT_EQ(physics->take(), (Lines{ "unpin:2", "unpin:1", "pin:2" }));
	EXPECT_EQ(indices_of(soft->get("pinned_points")), (std::vector<int>{ 0, 2 }));
	soft->set("pinned_points", ints({ 0, 2 }));
	EXPECT_EQ(physics->take(), Lines{});

	// Saved scenes may hold any index: past the points or negative is
	// refused with the index report, and nothing changes.
	EXPECT_REPORT(soft->set("pinned_points", ints({ 0, 3 })), "Index p_point_index=3 out of size (_point_count()=3)");
	EXPECT_REPORT(soft->pin_point(-1, true), "Index p_point_index=-1 out of size (_point_count()=3)");
	EXPECT_EQ(indices_of(soft->get("pinned_points")), (std::vector<int>{ 0, 2 }));
	EXPECT_EQ(physics->take(), Lines{});
	bool valid = true;
	// The number in the path is a position in the pinned list, not a point index. With points 0
	// and 2 pinned the positions are 0 and 1, so 2 is not valid even though point 2 is pinned.
	soft->get("attachments/2/offset", &valid);
	EXPECT_FALSE(valid);

	// Attached to a node at (0, 5, 0): point 2 at (2, 0, 0) keeps the
	// offset (2, -5, 0) and follows the node once the simulation runs.
	Spatial *hook = memnew(Spatial);
	hook->set_name("Hook");
	hook->set_translation(Vector3(0, 5, 0));
	root()->add_child(hook);
	soft->set("attachments/1/spatial_attachment_path", NodePath("../Hook"));
	EXPECT_EQ(Vector3(soft->get("attachments/1/offset")), Vector3(2, -5, 0));
	Node *plain = memnew(Node);
	plain->set_name("Plain");
	root()->add_child(plain);
	// Point 0 is already pinned, so this changes the attachment of entry 0. A plain Node has no
	// transform to measure from, and the offset stays zero.
	soft->pin_point(0, true, NodePath("../Plain"));
	EXPECT_EQ(Vector3(soft->get("attachments/0/offset")), Vector3());
	physics->take();
	draw_frame(); // The first frame starts the simulation.
	physics->take();
	hook->set_translation(Vector3(1, 7, 0));
	// Entry 0 is reported for its plain node, yet entry 1 is still moved: the hook at (1, 7, 0)
	// plus the offset (2, -5, 0) gives (3, 2, 0).
	EXPECT_REPORT(tree->iteration(1.0 / 60), "Spatial node not defined in the pinned point, Softbody undefined behaviour!");
	EXPECT_EQ(moves(physics->take()), (Lines{ "move:2:3,2,0" }));
	// A freed attachment is never used.
	memdelete(hook);
	tree->iteration(1.0 / 60);
	EXPECT_EQ(moves(physics->take()), Lines{});

	soft->reset_softbody_pin();
	// The server's pins are cleared in one call and then sent again from the end of the list, so
	// {0, 2} arrives as 2, 0.
	EXPECT_EQ(physics->take(), (Lines{ "unpin_all", "pin:2", "pin:0" }));
	memdelete(soft);
}

class SoftBodyFileTest : public SoftBodyTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
};

TEST_F(SoftBodyFileTest, PinnedPointsSurviveBothSceneFormats) {
	Node *scene_root = memnew(Spatial);
	scene_root->set_name("Scene");
	Spatial *hook = memnew(Spatial);
	hook->set_name("Hook");
	scene_root->add_child(hook);
	// Packing stores just the nodes owned by the scene root, and an owner must be an ancestor, so
	// this follows add_child().
	hook->set_owner(scene_root);
	SoftBody *soft = memnew(SoftBody);
	soft->set_name("Soft");
	soft->set_mesh(two_surfaces());
	scene_root->add_child(soft);
	soft->set_owner(scene_root);
	// Deliberately not in ascending order, so a format that sorted the points would fail. Entry 0
	// is point 2 here.
	soft->set("pinned_points", ints({ 2, 0 }));
	soft->set("attachments/0/spatial_attachment_path", NodePath("../Hook"));
	// Set after the path, because setting a path can compute an offset of its own.
	soft->set("attachments/0/offset", Vector3(1, 2, 3));

	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(scene_root), OK);
	memdelete(scene_root);
	for (const char *file : { "res://soft.tscn", "res://soft.scn" }) {
		ASSERT_EQ(ResourceSaver::save(file, packed), OK) << file;
		// The binary form through its loader directly, as no extension of
		// this build names it.
		Ref<ResourceFormatLoaderBinary> binary;
		binary.instance();
		Ref<PackedScene> loaded = String(file).ends_with(".scn") ? binary->load(file, file) : ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid()) << file;
		Node *again = loaded->instance();
		ASSERT_NE(again, nullptr) << file;
		// cast_to() gives null for a missing node or another type, so the check below covers both.
		SoftBody *copy = Object::cast_to<SoftBody>(again->get_node(NodePath("Soft")));
		ASSERT_NE(copy, nullptr) << file;
		EXPECT_EQ(indices_of(copy->get("pinned_points")), (std::vector<int>{ 2, 0 })) << file;
		EXPECT_EQ(NodePath(copy->get("attachments/0/spatial_attachment_path")), NodePath("../Hook")) << file;
		// The stored offset wins over one computed while loading.
		EXPECT_EQ(Vector3(copy->get("attachments/0/offset")), Vector3(1, 2, 3)) << file;
		// Entry 1 was pinned without an attachment and must come back with an empty path, not with
		// the hook of entry 0.
		EXPECT_EQ(NodePath(copy->get("attachments/1/spatial_attachment_path")), NodePath()) << file;
		memdelete(again);
	}
}

} // namespace soft_body_test
