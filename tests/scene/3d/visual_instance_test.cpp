// Visual and geometry instances, mesh and multimesh instances: what reaches
// the render instance and when, per-surface materials and blend-shape
// weights as stored properties, skeleton binding and the debug tangents.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/collision_shape.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/position_3d.h"
#include "scene/3d/skeleton.h"
#include "scene/resources/world.h"
#include "scene/resources/spatial_material.h"

namespace visual_instance_test {

using namespace tandu_test;

// A mesh with named blend shapes and a surface count the test sets; its
// surfaces' arrays are the test's too.
class ShapeMesh : public Mesh {
	TDCLASS(ShapeMesh, Mesh);

public:
	// A name's position here is its blend-shape index: with Smile pushed before Blink, Smile is 0,
	// whatever order a property list shows them in.
	Vector<String> shapes;
	// One Array per surface, each with ARRAY_MAX slots. A slot left NIL counts as an absent array
	// in the length and format getters below.
	Vector<Array> surfaces;

	int get_surface_count() const override { return surfaces.size(); }
	Array surface_get_arrays(int p_surface) const override { return surfaces[p_surface]; }
	int get_blend_shape_count() const override { return shapes.size(); }
	StringName get_blend_shape_name(int p_index) const override { return shapes[p_index]; }
	// A fixed box of side 2 around the origin, whatever the surfaces hold, so tests can work out
	// boxes without filling in vertices.
	AABB get_aabb() const override { return AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)); }
	// The counts and format of the arrays the test gave.
	int surface_get_array_len(int p_surface) const override { return PoolVector<Vector3>(surfaces[p_surface][ARRAY_VERTEX]).size(); }
	int surface_get_array_index_len(int p_surface) const override { return PoolVector<int>(surfaces[p_surface][ARRAY_INDEX]).size(); }
	Array surface_get_blend_shape_arrays(int) const override { return Array(); }
	// Sets bit i for each slot i that holds something: slots 0 and 2 filled give 1 + 4 = 5, and a
	// fresh surface from add_surfaces gives 0.
	uint32_t surface_get_format(int p_surface) const override {
		uint32_t format = 0;
		for (int i = 0; i < ARRAY_MAX; i++) {
			format |= surfaces[p_surface][i].get_type() == Variant::NIL ? 0 : 1u << i;
		}
		return format;
	}
	// Triangles, but for a surface whose vertices make no whole triangles
	// (points then): the mesh's triangle mesh takes every triangle surface
	// whole or none.
	PrimitiveType surface_get_primitive_type(int p_surface) const override { return surface_get_array_len(p_surface) % 3 ? PRIMITIVE_POINTS : PRIMITIVE_TRIANGLES; }
	Ref<Material> surface_get_material(int) const override { return Ref<Material>(); }

	// Appends empty surfaces and then signals the change once, so a listener sees the final count
	// and not the steps between. Writing to surfaces directly sends no such signal.
	void add_surfaces(int p_count) {
		for (int i = 0; i < p_count; i++) {
			Array a;
			EXPECT_EQ(a.resize(ARRAY_MAX), OK);
			surfaces.push_back(a);
		}
		emit_changed();
	}
};

// Adds ShapeMesh to the tree fixture, which supplies the root, the recording server and step().
class VisualInstanceTest : public Scene3DTreeTest {
protected:
	void SetUp() override {
		Scene3DTreeTest::SetUp();
		// SetUp runs before each test, but the class is registered once per process, hence a
		// static flag and not a member.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ShapeMesh>();
			registered = true;
		}
	}

	// The names go in before add_surfaces, so the change signal goes out when shapes and surfaces
	// are both complete.
	Ref<ShapeMesh> shape_mesh(int p_surfaces, std::vector<const char *> p_shapes = {}) {
		Ref<ShapeMesh> m;
		m.instance();
		for (const char *s : p_shapes) {
			m->shapes.push_back(s);
		}
		m->add_surfaces(p_surfaces);
		return m;
	}
};

TEST_F(VisualInstanceTest, EnteringSendsScenarioAndVisibilityThenTheTransformAtTheFlush) {
	MeshInstance *mi = memnew(MeshInstance);
	RID inst = mi->get_instance();
	EXPECT_EQ(mi->get_layer_mask(), 1u);
	// The render instance exists as soon as the node does, but it has no scenario until the node
	// enters the tree.
	EXPECT_EQ(server->instance_scenario.count(inst), 0u);

	// Moved while still outside the tree, so the count of 0 after add_child covers both this move
	// and the entry itself.
	mi->set_translation(Vector3(1, 2, 3));
	root()->add_child(mi);
	EXPECT_EQ(server->instance_scenario[inst], root()->find_world()->get_scenario());
	EXPECT_TRUE(server->instance_visible[inst]);
	EXPECT_EQ(server->count(inst, "instance_set_transform"), 0u) << "never from inside the call that moved it";

	// Ten moves in one frame: one transform at the flush, the last one.
	for (int i = 0; i < 10; i++) {
		mi->set_translation(Vector3(i, 0, 0));
	}
	// One frame passes here; i ran from 0 to 9, so the transform sent has its origin at x = 9.
	step();
	EXPECT_EQ(server->count(inst, "instance_set_transform"), 1u);
	EXPECT_EQ(server->instance_transform[inst].origin, Vector3(9, 0, 0));

	root()->remove_child(mi);
	// Leaving the tree sends an invalid scenario, which takes the instance out of the world;
	// dropping the skeleton is the last call sent.
	EXPECT_FALSE(server->instance_scenario[inst].is_valid());
	EXPECT_EQ(server->lines_of(inst).back(), "instance_attach_skeleton none");
	// After remove_child no parent owns the node, so the test frees it itself.
	memdelete(mi);
}

TEST_F(VisualInstanceTest, VisibilityFollowsEverySpatialAncestor) {
	Spatial *a = memnew(Spatial);
	Spatial *b = memnew(Spatial);
	MeshInstance *mi = memnew(MeshInstance);
	root()->add_child(a);
	a->add_child(b);
	b->add_child(mi);
	const RID inst = mi->get_instance();
	struct Case {
		Spatial *node;
		bool visible;
		bool expected;
	};
	// The rows run in order on the same nodes and each starts from the state the last one left, so
	// moving or removing a row changes what the later ones expect.
	const Case cases[] = {
		{ a, false, false },
		{ b, false, false },
		{ a, true, false }, // b still hides it
		{ b, true, true },
		{ mi, false, false },
		{ mi, true, true },
	};
	for (const Case &c : cases) {
		c.node->set_visible(c.visible);
		EXPECT_EQ(server->instance_visible[inst], c.expected);
	}
	// Deleting the top node takes b and the mesh instance with it.
	a->queue_delete();
}

TEST_F(VisualInstanceTest, SettersSendWhatTheServerMustHear) {
	// The node never enters the tree in this test, so these settings must reach the server without
	// it.
	MeshInstance *mi = memnew(MeshInstance);
	const RID inst = mi->get_instance();
	Ref<SpatialMaterial> mat;
	mat.instance();
	// The material's own server handle, whichever it has.
	const std::string sent_mat = mat->get_rid().is_valid() ? "material" : "none";
	struct Case {
		std::function<void()> call;
		std::vector<std::string> sent;
	};
	// The rows build on each other. Bit 31 joins the default mask 1: 2147483648 + 1 = 2147483649.
	// The draw range goes out whole each time, so the hysteresis row repeats the 40 set before it.
	// Setting a flag to the value it has sends nothing, while setting the same override twice
	// sends it twice.
	const std::vector<Case> cases = {
		{ [&] { mi->set_layer_mask_bit(31, true); }, { "instance_set_layer_mask 2147483649" } },
		{ [&] { mi->set_layer_mask(5); }, { "instance_set_layer_mask 5" } },
		{ [&] { mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true); }, { "instance_geometry_set_flag 0 true" } },
		{ [&] { mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true); }, {} },
		{ [&] { mi->set_cast_shadows_setting(GeometryInstance::SHADOW_CASTING_SETTING_SHADOWS_ONLY); }, { "instance_geometry_set_cast_shadows_setting 3" } },
		{ [&] { mi->set_lod_max_distance(40); }, { "instance_geometry_set_draw_range 0 40 0 0" } },
		{ [&] { mi->set_lod_min_hysteresis(2); }, { "instance_geometry_set_draw_range 0 40 2 0" } },
		{ [&] { mi->set_extra_cull_margin(1.5); }, { "instance_set_extra_visibility_margin 1.5" } },
		{ [&] { mi->set_material_override(Ref<Material>()); }, { "instance_geometry_set_material_override none" } },
		{ [&] { mi->set_material_override(mat); mi->set_material_override(mat); }, { "instance_geometry_set_material_override " + sent_mat, "instance_geometry_set_material_override " + sent_mat } },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(i);
		// Cleared before each call, so the comparison is with exactly what this call sent, and an
		// empty list means silence.
		server->lines.clear();
		cases[i].call();
		EXPECT_EQ(server->lines_of(inst), cases[i].sent);
	}
	server->lines.clear();
	// Layers run from 0 to 31, so 32 and -1 are the nearest values outside on either side.
	EXPECT_REPORT(mi->set_layer_mask_bit(32, true), "Index p_layer=32 out of size (32=32)");
	EXPECT_REPORT(mi->set_layer_mask_bit(-1, true), "Index p_layer=-1 out of size (32=32)");
	EXPECT_REPORT(mi->set_extra_cull_margin(-1), "Condition ' p_margin < 0 ' is true.");
	// The value 2 equals FLAG_MAX, one past the last flag. The getter must both report it and
	// answer false.
	EXPECT_REPORT(EXPECT_FALSE(mi->get_flag(GeometryInstance::Flags(2))), "Index p_flag=2 out of size (FLAG_MAX=2)");
	EXPECT_EQ(server->lines_of(inst), std::vector<std::string>{});
	// The refused calls changed nothing: the margin 1.5 and the mask 5 are still those left by the
	// table above.
	EXPECT_FLOAT_EQ(mi->get_extra_cull_margin(), 1.5f);
	EXPECT_EQ(mi->get_layer_mask(), 5u);
	memdelete(mi);
}

TEST_F(VisualInstanceTest, TransformedBoxOfARotatedUnitCube) {
	MeshInstance *mi = memnew(MeshInstance);
	Ref<ShapeMesh> m = shape_mesh(1);
	mi->set_mesh(m);
	root()->add_child(mi);
	mi->rotate_y(Math_PI / 4);
	// Half the side is 1, and at 45 degrees the x and z half extents become cos 45 + sin 45 =
	// 1.41421, so both sides grow to 2.82843. The turn is about y, so the height stays 2.
	const AABB box = mi->get_transformed_aabb();
	EXPECT_NEAR(box.size.x, 2 * 1.41421f, 1e-4);
	EXPECT_NEAR(box.size.z, 2 * 1.41421f, 1e-4);
	EXPECT_NEAR(box.size.y, 2, 1e-4);
	mi->queue_delete();
}

TEST_F(VisualInstanceTest, SurfaceMaterialsAndWeightsFollowTheMesh) {
	MeshInstance *mi = memnew(MeshInstance);
	const RID inst = mi->get_instance();
	Ref<ShapeMesh> m = shape_mesh(3, { "Smile", "Blink" });
	Ref<SpatialMaterial> mat;
	mat.instance();
	// The leading space is needed because this is appended straight after the surface number in
	// the expected line.
	const std::string sent_mat = mat->get_rid().is_valid() ? " material" : " none";
	mi->set_mesh(m);
	EXPECT_EQ(mi->get_surface_material_count(), 3);

	// Listed after the registered ones: the shapes sorted, then the surfaces.
	const std::vector<PropertyInfo> props = properties_of(mi);
	std::vector<std::string> dynamic;
	for (const PropertyInfo &p : props) {
		const std::string n = utf8(p.name);
		// Searching backwards from position 0 can match only at the start, so this is a prefix
		// test.
		if (n.rfind("blend_shapes/", 0) == 0 || n.rfind("material/", 0) == 0) {
			dynamic.push_back(n);
		}
	}
	EXPECT_EQ(dynamic, (std::vector<std::string>{ "blend_shapes/Blink", "blend_shapes/Smile", "material/0", "material/1", "material/2" }));

	struct Case {
		const char *name;
		Variant value;
		// Whether set() reports the name as one it handles. This is separate from the value: a
		// non-finite weight is refused with a report, yet its name is still taken.
		bool taken;
		std::vector<std::string> sent;
		std::vector<std::string> reports = {};
	};
	const std::string not_finite = "Condition ' !is_finite(weight) ' is true.";
	// With three surfaces the valid numbers are 0 to 2. Text after a second slash is ignored, but
	// a missing number, trailing letters or a number too large for an int make the name unknown.
	// Smile goes out as index 0, its place in the mesh, although Blink is listed first.
	const Case cases[] = {
		{ "material/1", mat, true, { "instance_set_surface_material 1" + sent_mat } },
		{ "material/2/extra", mat, true, { "instance_set_surface_material 2" + sent_mat } },
		{ "material/7", mat, false, {} },
		{ "material/-1", mat, false, {} },
		{ "material/99999999999999999999", mat, false, {} },
		{ "material/", mat, false, {} },
		{ "material/1x", mat, false, {} },
		{ "blend_shapes/Smile", 2.5, true, { "instance_set_blend_shape_weight 0 2.5" } },
		{ "blend_shapes/Frown", 1.0, false, {} },
		// A weight that is no number would reach every drawn vertex: refused,
		// the old weight kept.
		{ "blend_shapes/Smile", NAN, true, {}, { not_finite } },
		{ "blend_shapes/Smile", -INFINITY, true, {}, { not_finite } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		server->lines.clear();
		// Starts false, so a row that expects true passes only if set() writes the answer.
		bool valid = false;
		EXPECT_REPORTS(mi->set(c.name, c.value, &valid), c.reports);
		EXPECT_EQ(valid, c.taken);
		EXPECT_EQ(server->lines_of(inst), c.sent);
	}
	EXPECT_EQ(mi->get_surface_material_count(), 3) << "no name grows the list";
	EXPECT_EQ(Object::cast_to<Material>(mi->get("material/1").operator Object *()), mat.ptr());
	// Still the 2.5 from the table, although NAN and minus infinity were tried after it.
	EXPECT_FLOAT_EQ(float(mi->get("blend_shapes/Smile")), 2.5f);

	// The mesh grows a surface: overrides stay.
	m->add_surfaces(1);
	// The count follows the mesh from 3 to 4 with no second set_mesh.
	EXPECT_EQ(mi->get_surface_material_count(), 4);
	EXPECT_EQ(mi->get_surface_material(1), Ref<Material>(mat));
	// The same mesh again keeps everything; another mesh drops everything.
	mi->set_mesh(m);
	EXPECT_EQ(mi->get_surface_material(1), Ref<Material>(mat));
	// The new mesh has four surfaces too, so the empty entry at 1 shows that the override was
	// dropped and not merely cut off by a shorter list. It has no blend shapes, so Smile stops
	// being a property.
	mi->set_mesh(shape_mesh(4));
	EXPECT_TRUE(mi->get_surface_material(1).is_null());
	// Starts true, so the check passes only if get() clears it.
	bool valid = true;
	mi->get("blend_shapes/Smile", &valid);
	EXPECT_FALSE(valid);
	EXPECT_REPORT(mi->set_surface_material(4, mat), "Index p_surface=4 out of size (materials.size()=4)");
	memdelete(mi);
}

TEST_F(VisualInstanceTest, SkeletonAtTheDefaultPathIsAttachedOnEntry) {
	Skeleton *sk = memnew(Skeleton);
	MeshInstance *mi = memnew(MeshInstance);
	// The mesh instance is already below the skeleton when the skeleton is added to the root, so
	// one add_child brings both into the tree.
	sk->add_child(mi);
	root()->add_child(sk);
	EXPECT_EQ(server->instance_skeleton[mi->get_instance()], sk->get_skeleton());

	Spatial *plain = memnew(Spatial);
	MeshInstance *other = memnew(MeshInstance);
	plain->add_child(other);
	// A parent that is no skeleton is an ordinary case: nothing is reported, and no skeleton call
	// is sent, not even one with an empty handle.
	EXPECT_NO_REPORT(root()->add_child(plain));
	EXPECT_EQ(server->instance_skeleton.count(other->get_instance()), 0u);
	sk->queue_delete();
	plain->queue_delete();
}

TEST_F(VisualInstanceTest, DebugTangentsDrawSixPointsAVertexAndSkipShortArrays) {
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_name("Rock");
	Ref<ShapeMesh> m = shape_mesh(2);
	PoolVector<Vector3> verts, norms;
	PoolVector<float> tangents;
	for (int i = 0; i < 3; i++) {
		verts.push_back(Vector3(i, 0, 0));
		norms.push_back(Vector3(0, 1, 0));
		// Four floats a vertex: the direction (1, 0, 0) and then the sign w = 1, so three vertices
		// need twelve.
		for (float f : { 1.0f, 0.0f, 0.0f, 1.0f }) {
			tangents.push_back(f);
		}
	}
	// The arrays are filled in before set_mesh, since these writes do not signal a change.
	m->surfaces.write_proxy[0][Mesh::ARRAY_VERTEX] = verts;
	m->surfaces.write_proxy[0][Mesh::ARRAY_NORMAL] = norms;
	m->surfaces.write_proxy[0][Mesh::ARRAY_TANGENT] = tangents;
	// Surface 1: four vertices but normals for three.
	PoolVector<Vector3> more = verts;
	more.push_back(Vector3(9, 9, 9));
	m->surfaces.write_proxy[1][Mesh::ARRAY_VERTEX] = more;
	m->surfaces.write_proxy[1][Mesh::ARRAY_NORMAL] = norms;
	m->surfaces.write_proxy[1][Mesh::ARRAY_TANGENT] = tangents;
	mi->set_mesh(m);
	root()->add_child(mi);

	// The short surface is reported and skipped, but surface 0 is still drawn, so a child must
	// appear all the same.
	EXPECT_REPORT(mi->create_debug_tangents(), "Surface 1 has fewer normals or tangents than vertices; no debug tangents drawn for it.");
	ASSERT_EQ(mi->get_child_count(), 1);
	MeshInstance *child = Object::cast_to<MeshInstance>(mi->get_child(0));
	ASSERT_TRUE(child);
	EXPECT_EQ(utf8(child->get_name()), "DebugTangents");
	EXPECT_EQ(child->get_owner(), nullptr);
	const Array lines = child->get_mesh()->surface_get_arrays(0);
	const PoolVector<Vector3> points = lines[Mesh::ARRAY_VERTEX];
	// Each vertex gets three lines of two points, for normal, tangent and binormal, so three
	// vertices give 18 and surface 1 adds none. Vertex 0 lies at the origin, so its odd points 1,
	// 3 and 5 are the line ends, each 0.04 along its axis.
	EXPECT_EQ(points.size(), 6 * 3);
	// Normal up, tangent along x, binormal = normalize(n x t) * w.
	EXPECT_EQ(points[1], Vector3(0, 0.04f, 0));
	EXPECT_EQ(points[3], Vector3(0.04f, 0, 0));
	EXPECT_TRUE(approx(points[5], Vector3(0, 0, -0.04f)));

	// The collision tools add a static body named after the node; without
	// a mesh they refuse.
	mi->set_name("Rock");
	// Surface 0 has three vertices and counts as triangles; surface 1 has four, and 4 % 3 = 1
	// makes it points, so the collision shape comes from surface 0 alone.
	mi->create_trimesh_collision();
	// Child 0 is still the debug tangents mesh, so the static body is child 1.
	ASSERT_EQ(mi->get_child_count(), 2);
	EXPECT_EQ(utf8(mi->get_child(1)->get_name()), "Rock_col");
	ASSERT_EQ(mi->get_child(1)->get_child_count(), 1);
	EXPECT_TRUE(Object::cast_to<CollisionShape>(mi->get_child(1)->get_child(0)));
	MeshInstance *bare = memnew(MeshInstance);
	EXPECT_REPORT(bare->create_convex_collision(), "Condition ' !static_body ' is true.");
	memdelete(bare);
	mi->queue_delete();
}

TEST_F(VisualInstanceTest, MultimeshIsTheBaseEachTimeItIsSet) {
	MultiMeshInstance *mmi = memnew(MultiMeshInstance);
	const RID inst = mmi->get_instance();
	EXPECT_FALSE(mmi->get_base().is_valid());
	EXPECT_EQ(mmi->get_aabb(), AABB());
	Ref<MultiMesh> mm;
	mm.instance();
	mmi->set_multimesh(mm);
	mmi->set_multimesh(mm);
	// Setting the same multimesh again is not skipped: the base is sent once for each call.
	EXPECT_EQ(server->count(inst, "instance_set_base base"), 2u);
	EXPECT_EQ(mmi->get_base(), mm->get_rid());
	EXPECT_EQ(mmi->get_faces(3).size(), 0);
	// A null multimesh clears the base on the server as well, by sending an invalid handle.
	mmi->set_multimesh(Ref<MultiMesh>());
	EXPECT_FALSE(server->instance_base[inst].is_valid());
	memdelete(mmi);

	Position3D *p = memnew(Position3D);
	root()->add_child(p);
	p->set_translation(Vector3(1, 2, 3));
	// Read without a step(): the node's own global transform is current at once, while the render
	// server hears of moves only at the flush.
	EXPECT_EQ(p->get_global_transform().origin, Vector3(1, 2, 3));
	p->queue_delete();
}

} // namespace visual_instance_test
