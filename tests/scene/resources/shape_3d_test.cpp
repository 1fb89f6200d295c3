// The 3D shape resources on the software 3D physics server: the data each
// kind pushes, who hears of a change, the margin, the debug lines and the
// debug mesh built from them, the polygon and height-map kinds' rules, and
// every kind through the text and binary resource files.

#include "scene/scene_test_util.h"

#include "core/dictionary.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/cylinder_shape.h"
#include "scene/resources/height_map_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/sphere_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <functional>

using namespace tandu_test;

namespace shape_3d_test {

// Counts the owner notices and "changed" signals of the resources it watches.
class ShapeListener : public Object {
	TDCLASS(ShapeListener, Object);

public:
	// Totals since the last reset(), summed over all watched resources, so a test that wants
	// counts for one shape must reset first and watch nothing else.
	int owner_notices = 0;
	int changes = 0;
	void resource_changed(const RES &p_resource) { owner_notices++; }
	void on_changed() { changes++; }
	// The "changed" connection names its target as a string, so the handlers have to be bound here
	// and the class registered (see SetUp) before a watched resource can reach them.
	static void _bind_methods() {
		ClassDB::bind_method("resource_changed", &ShapeListener::resource_changed);
		ClassDB::bind_method("on_changed", &ShapeListener::on_changed);
	}
	// Listens on two separate channels, the owner list and the "changed" signal, because some
	// setters use one without the other. A test that calls this ends with
	// unregister_owner(&listener); the signal connection is not undone by hand.
	void watch(Ref<Resource> p_resource) {
		p_resource->register_owner(this);
		p_resource->connect("changed", this, "on_changed");
	}
	void reset() { owner_notices = changes = 0; }
};

// Gives each test its own software physics server. Shapes are locals of the test bodies, so they
// are released before TearDown deletes the server that holds their data.
class Shape3DTest : public SceneTest {
protected:
	PhysicsServerSW *physics = nullptr;
	// A member rather than a local, so it outlives the shapes of a test body that are still
	// connected to it.
	ShapeListener listener;

	void SetUp() override {
		SceneTest::SetUp();
		// The fixture is built anew for each test but the class registry lasts for the whole
		// process, so the static flag keeps the registration to one time.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ShapeListener>();
			registered = true;
		}
		// Shapes are created without being handed a server, so it has to be up before a test makes
		// its first one.
		physics = memnew(PhysicsServerSW);
		physics->init();
	}
	void TearDown() override {
		// Undoes SetUp in reverse: the server finishes while it still exists, then is deleted, and
		// the scene base goes last.
		physics->finish();
		memdelete(physics);
		SceneTest::TearDown();
	}
	// Reads back what the server holds for the shape's handle, not the shape's own fields. As
	// text, a vector, a number, a plane and a dictionary can all be compared by the same line.
	std::string data(const Ref<Shape> &p_shape) { return utf8(String(physics->shape_get_data(p_shape->get_rid()))); }
};

// For points that come out of a computation and may miss the exact value by rounding; elsewhere
// the tests compare exactly.
bool near(const Vector3 &p_a, const Vector3 &p_b) {
	return p_a.distance_to(p_b) < 1e-5;
}

// Must stay the same conversion as in data(), since the tests compare the two results as strings.
std::string text(const Variant &p_value) {
	return utf8(String(p_value));
}

// The order of the arguments matters: the dictionary keeps its keys as inserted and prints them
// so, and the result is compared as text. Swapping the two pairs would fail against the server's
// data.
Dictionary pair(const char *p_a, const Variant &p_va, const char *p_b, const Variant &p_vb) {
	Dictionary d;
	d[p_a] = p_va;
	d[p_b] = p_vb;
	return d;
}

TEST_F(Shape3DTest, NewShapesPushTheirDefaults) {
	struct Case {
		// A factory, so that each shape is made inside its own turn of the loop and released at
		// the end of it.
		std::function<Ref<Shape>()> make;
		Variant pushed;
	};
	const Case cases[] = {
		{ [] { return Ref<Shape>(memnew(BoxShape)); }, Vector3(1, 1, 1) },
		{ [] { return Ref<Shape>(memnew(SphereShape)); }, real_t(1) },
		{ [] { return Ref<Shape>(memnew(CapsuleShape)); }, pair("radius", 1.0, "height", 1.0) },
		{ [] { return Ref<Shape>(memnew(PlaneShape)); }, Plane(0, 1, 0, 0) },
		{ [] { return Ref<Shape>(memnew(RayShape)); }, pair("length", 1.0, "slips_on_slope", false) },
	};
	for (const Case &c : cases) {
		Ref<Shape> shape = c.make();
		SCOPED_TRACE(utf8(shape->get_class()));
		EXPECT_EQ(data(shape), text(c.pushed));
		EXPECT_FLOAT_EQ(shape->get_margin(), 0.04);
		// All five kinds answer with the same save class and extension, although get_class()
		// differs between them.
		EXPECT_EQ(shape->get_save_class(), "Shape");
		EXPECT_EQ(shape->get_base_extension(), "shape");
	}
	// The dictionaries hold their keys in the pushed order.
	Ref<CapsuleShape> capsule = memnew(CapsuleShape);
	Dictionary d = physics->shape_get_data(capsule->get_rid());
	EXPECT_EQ(text(d.keys()), "[radius, height]");

	// This server has no cylinder: the resource keeps an empty handle and its
	// fields; the server reports each push.
	Ref<CylinderShape> cylinder;
	// The variable is declared outside the macro so that the shape made inside it can be used
	// afterwards.
	EXPECT_REPORT(cylinder = Ref<CylinderShape>(memnew(CylinderShape)), "Method/Function Failed, returning: RID()");
	EXPECT_FALSE(cylinder->get_rid().is_valid());
	cylinder->set_height(3);
	EXPECT_FLOAT_EQ(cylinder->get_height(), 3);

	// The polygon kinds push nothing until their first data.
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	EXPECT_REPORT(physics->shape_get_data(convex->get_rid()), "Condition ' !shape->is_configured() ' is true. returned: Variant()");
	Ref<ConcavePolygonShape> concave = memnew(ConcavePolygonShape);
	// get_faces() asks the server instead of a copy in the resource, so an unset shape gives the
	// same report as a direct read, and an empty array.
	EXPECT_REPORT(EXPECT_EQ(concave->get_faces().size(), 0), "Condition ' !shape->is_configured() ' is true. returned: Variant()");
}

TEST_F(Shape3DTest, SettersPushAndTellTheirOwnersEvenWhenUnchanged) {
	struct Case {
		std::function<Ref<Shape>()> make;
		const char *setter;
		Variant value;
		Variant pushed;
		int changes; // "changed" signals per set
	};
	// The second box row sets the default again and still expects a notice. Radius 0 and a plane
	// normal of length 2 go through as given, neither refused nor normalized. The two ray rows are
	// the ones that also expect a "changed" signal.
	const Case cases[] = {
		{ [] { return Ref<Shape>(memnew(BoxShape)); }, "set_extents", Vector3(2, 0.5, 1), Vector3(2, 0.5, 1), 0 },
		{ [] { return Ref<Shape>(memnew(BoxShape)); }, "set_extents", Vector3(1, 1, 1), Vector3(1, 1, 1), 0 },
		{ [] { return Ref<Shape>(memnew(SphereShape)); }, "set_radius", 3.0, real_t(3), 0 },
		{ [] { return Ref<Shape>(memnew(CapsuleShape)); }, "set_height", 4.0, pair("radius", 1.0, "height", 4.0), 0 },
		{ [] { return Ref<Shape>(memnew(CapsuleShape)); }, "set_radius", 0.0, pair("radius", 0.0, "height", 1.0), 0 },
		{ [] { return Ref<Shape>(memnew(PlaneShape)); }, "set_plane", Plane(0, 0, 2, 5), Plane(0, 0, 2, 5), 0 },
		{ [] { return Ref<Shape>(memnew(RayShape)); }, "set_length", 7.0, pair("length", 7.0, "slips_on_slope", false), 1 },
		{ [] { return Ref<Shape>(memnew(RayShape)); }, "set_slips_on_slope", true, pair("length", 1.0, "slips_on_slope", true), 1 },
	};
	for (const Case &c : cases) {
		Ref<Shape> shape = c.make();
		SCOPED_TRACE(utf8(shape->get_class()) + "." + c.setter);
		// The listener is shared by all rows, so its counts start again from zero here.
		listener.reset();
		listener.watch(shape);
		shape->call(c.setter, c.value);
		// For the capsule and the ray the whole dictionary is pushed, so the field that was not
		// set must still show its default.
		EXPECT_EQ(data(shape), text(c.pushed));
		// Derives the getter from the setter's name, "set_radius" giving "get_radius". A new row
		// needs a setter and getter named in this way.
		EXPECT_EQ(text(shape->call(String(c.setter).replace("set_", "get_"))), text(c.value));
		EXPECT_EQ(listener.owner_notices, 1);
		EXPECT_EQ(listener.changes, c.changes);
		shape->unregister_owner(&listener);
	}
}

TEST_F(Shape3DTest, TheMarginIsStoredAndSentWithoutNotice) {
	Ref<BoxShape> box = memnew(BoxShape);
	listener.watch(box);
	box->set_margin(0.5);
	EXPECT_FLOAT_EQ(box->get_margin(), 0.5);
	EXPECT_EQ(listener.owner_notices, 0);
	EXPECT_EQ(listener.changes, 0);
	// The same value read by property name, which checks the binding as well as the getter.
	EXPECT_FLOAT_EQ(Variant(box->get("margin")), 0.5);
	box->unregister_owner(&listener);
}

TEST_F(Shape3DTest, DebugLinesOfThePrimitives) {
	struct Case {
		std::function<Ref<Shape>()> make;
		int points;
	};
	// Points come in pairs, two to a line segment: the box has 12 edges and so 24 points, the
	// plane 4 sides and a normal, so 10, and the ray a single segment.
	const Case cases[] = {
		{ [] { return Ref<Shape>(memnew(BoxShape)); }, 24 },
		{ [] { return Ref<Shape>(memnew(SphereShape)); }, 2166 },
		{ [] { return Ref<Shape>(memnew(CapsuleShape)); }, 2888 },
		{ [] { return Ref<Shape>(memnew(PlaneShape)); }, 10 },
		{ [] { return Ref<Shape>(memnew(RayShape)); }, 2 },
	};
	for (const Case &c : cases) {
		Ref<Shape> shape = c.make();
		SCOPED_TRACE(utf8(shape->get_class()));
		EXPECT_EQ(shape->_gen_debug_mesh_lines().size(), c.points);
	}
	Ref<CylinderShape> cylinder;
	EXPECT_REPORT(cylinder = Ref<CylinderShape>(memnew(CylinderShape)), "Method/Function Failed, returning: RID()");
	// The lines come from the resource's own fields, so they are drawn even though the server gave
	// no handle. 1448 points are 724 segments: 4 sides, and 720 for the two rings.
	const Vector<Vector3> rings = cylinder->_gen_debug_mesh_lines();
	EXPECT_EQ(rings.size(), 1448);
	// Rings at y = +-1; the side lines are the only vertical segments.
	int sides = 0;
	for (int i = 0; i < rings.size(); i += 2) {
		EXPECT_NEAR(Math::abs(rings[i].y), 1, 1e-6);
		// Exact comparison is enough, as both ends of a ring segment carry the same y.
		if (rings[i].y != rings[i + 1].y) {
			sides++;
			EXPECT_EQ(rings[i].x, rings[i + 1].x);
		}
	}
	EXPECT_EQ(sides, 4);

	Ref<SphereShape> sphere = memnew(SphereShape);
	const Vector<Vector3> circles = sphere->_gen_debug_mesh_lines();
	// The first segment starts on the z axis and spans one degree: sin 1° is 0.017452406 and cos
	// 1° is 0.9998477.
	EXPECT_EQ(circles[0], Vector3(0, 0, 1));
	EXPECT_NEAR(circles[1].x, 0.017452406, 1e-7);
	EXPECT_NEAR(circles[1].z, 0.9998477, 1e-7);
	EXPECT_EQ(circles[1].y, 0);

	Ref<CapsuleShape> capsule = memnew(CapsuleShape);
	real_t low = 0, high = 0;
	const Vector<Vector3> outline = capsule->_gen_debug_mesh_lines();
	for (int i = 0; i < outline.size(); i++) {
		low = MIN(low, outline[i].z);
		high = MAX(high, outline[i].z);
	}
	// The capsule lies along z and its height leaves out the caps: half of height 1 plus radius 1
	// gives 1.5 to either side.
	EXPECT_NEAR(low, -1.5, 1e-5);
	EXPECT_NEAR(high, 1.5, 1e-5);

	Ref<BoxShape> box = memnew(BoxShape);
	// Three different extents, so that a mix-up of axes would show in the corners.
	box->set_extents(Vector3(1, 2, 3));
	const Vector<Vector3> edges = box->_gen_debug_mesh_lines();
	EXPECT_EQ(edges[0], Vector3(1, -2, -3));
	EXPECT_EQ(edges[1], Vector3(-1, -2, -3));

	Ref<PlaneShape> plane = memnew(PlaneShape);
	// The outline of a square reaching 10 units from the centre, four segments, then the normal as
	// a segment 3 units long.
	const Vector3 square[] = { Vector3(10, 0, -10), Vector3(10, 0, 10), Vector3(10, 0, 10), Vector3(-10, 0, 10), Vector3(-10, 0, 10),
		Vector3(-10, 0, -10), Vector3(-10, 0, -10), Vector3(10, 0, -10), Vector3(0, 0, 0), Vector3(0, 3, 0) };
	const Vector<Vector3> got = plane->_gen_debug_mesh_lines();
	// An assertion that stops the test, since the loop below indexes ten entries.
	ASSERT_EQ(got.size(), 10);
	for (int i = 0; i < 10; i++) {
		EXPECT_TRUE(near(got[i], square[i])) << i << " " << utf8(String(got[i]));
	}
	// A distance of 5 along the normal lifts the whole drawing: the corner goes from y 0 to 5 and
	// the tip of the normal from 3 to 8.
	plane->set_plane(Plane(0, 1, 0, 5));
	const Vector<Vector3> raised = plane->_gen_debug_mesh_lines();
	EXPECT_TRUE(near(raised[0], Vector3(10, 5, -10)));
	EXPECT_TRUE(near(raised[8], Vector3(0, 5, 0)));
	EXPECT_TRUE(near(raised[9], Vector3(0, 8, 0)));

	Ref<RayShape> ray = memnew(RayShape);
	ray->set_length(4);
	EXPECT_EQ(ray->_gen_debug_mesh_lines()[1], Vector3(0, 0, 4));
}

TEST_F(Shape3DTest, TheDebugMeshIsBuiltOnceAndVerticesAreAppended) {
	// Meshes keep their surfaces in the rendering server.
	RecordingVisualServer server;
	// Declared after the rendering server, so that the box and its mesh are released before the
	// server is.
	Ref<BoxShape> box = memnew(BoxShape);
	Ref<ArrayMesh> mesh = box->get_debug_mesh();
	ASSERT_TRUE(mesh.is_valid());
	// The first call builds the mesh and the shape keeps it; the second must return that same
	// object.
	EXPECT_EQ(box->get_debug_mesh(), mesh);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_primitive_type(0), Mesh::PRIMITIVE_LINES);
	// No scene tree runs: the surface has no material.
	EXPECT_TRUE(mesh->surface_get_material(0).is_null());
	const PoolVector<Vector3> built = mesh->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(built.size(), 24);
	EXPECT_EQ(built[0], Vector3(1, -1, -1));

	// A change leaves the mesh as it was; the appended vertices follow it.
	box->set_extents(Vector3(2, 2, 2));
	EXPECT_EQ(box->get_debug_mesh(), mesh);
	EXPECT_EQ(PoolVector<Vector3>(mesh->surface_get_arrays(0)[Mesh::ARRAY_VERTEX])[0], Vector3(1, -1, -1));
	PoolVector<Vector3> array;
	for (int i = 0; i < 4; i++) {
		array.push_back(Vector3(i, i, i));
	}
	// This path generates the lines afresh from the current extents, unlike the kept mesh. The 24
	// points go after the 4 already there, each moved by the transform: (2, -2, -2) becomes (12,
	// -2, -2) at index 4.
	box->add_vertices_to_array(array, Transform(Basis(), Vector3(10, 0, 0)));
	ASSERT_EQ(array.size(), 28);
	EXPECT_EQ(array[3], Vector3(3, 3, 3));
	EXPECT_EQ(array[4], Vector3(12, -2, -2));
	EXPECT_EQ(array[5], Vector3(8, -2, -2));

	// A shape without lines: an empty mesh, an untouched array.
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	// Three points span no volume, so there is no hull whose edges could be drawn.
	PoolVector<Vector3> three;
	three.push_back(Vector3(0, 0, 0));
	three.push_back(Vector3(1, 0, 0));
	three.push_back(Vector3(0, 1, 0));
	{
		// The server reports the flat cloud in its own words.
		ReportCapture quiet;
		// Captured in a block of its own, so that reports from the checks below are not swallowed
		// too.
		convex->set_points(three);
	}
	EXPECT_TRUE(convex->_gen_debug_mesh_lines().empty());
	EXPECT_EQ(convex->get_debug_mesh()->get_surface_count(), 0);
	convex->add_vertices_to_array(array, Transform());
	EXPECT_EQ(array.size(), 28);
}

TEST_F(Shape3DTest, ConvexPointsKeepTheirOrderAndDrawEachHullEdgeOnce) {
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	listener.watch(convex);
	EXPECT_TRUE(convex->_gen_debug_mesh_lines().empty());
	PoolVector<Vector3> cube;
	for (int i = 0; i < 8; i++) {
		// The three low bits of i give x, y and z, so i = 5 becomes (1, 0, 1) and the eight values
		// cover all corners of a unit cube.
		cube.push_back(Vector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
	}
	convex->set_points(cube);
	// The convex kind both emits "changed" and tells its owners, where the concave kind below does
	// only the latter.
	EXPECT_EQ(listener.changes, 1);
	EXPECT_EQ(listener.owner_notices, 1);
	EXPECT_EQ(text(convex->get_points()), text(cube));
	const Vector<Vector3> lines = convex->_gen_debug_mesh_lines();
	// Every line joins two corners one unit apart, and no edge comes twice.
	ASSERT_EQ(lines.size(), 24);
	for (int i = 0; i < lines.size(); i += 2) {
		// Length 1 rules out the diagonals of the faces, which are about 1.414 long and would
		// appear if the faces were drawn as triangles.
		EXPECT_NEAR(lines[i].distance_to(lines[i + 1]), 1, 1e-5);
		for (int j = 0; j < i; j += 2) {
			// An edge met from its other face may run the opposite way, so both directions count
			// as the same edge.
			EXPECT_FALSE((lines[i] == lines[j] && lines[i + 1] == lines[j + 1]) || (lines[i] == lines[j + 1] && lines[i + 1] == lines[j]));
		}
	}
	convex->unregister_owner(&listener);
}

TEST_F(Shape3DTest, ConcaveFacesLiveInTheServerAndDrawSharedEdgesOnce) {
	Ref<ConcavePolygonShape> concave = memnew(ConcavePolygonShape);
	listener.watch(concave);
	PoolVector<Vector3> faces;
	// Two triangles, three points each, that share the edge between (1, 0, 0) and (0, 1, 0).
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0) }) {
		faces.push_back(p);
	}
	concave->set_faces(faces);
	EXPECT_EQ(text(concave->get_faces()), text(faces));
	EXPECT_EQ(listener.owner_notices, 1);
	EXPECT_EQ(listener.changes, 0);
	// Six triangle edges less the shared one make five segments. They follow the order of the
	// vectors, not of the faces: the greater end comes first in each, and the segments are sorted,
	// so a change in how edges are collected shows up here.
	const Vector3 expected[] = { Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0),
		Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0) };
	const Vector<Vector3> lines = concave->_gen_debug_mesh_lines();
	ASSERT_EQ(lines.size(), 10);
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(lines[i], expected[i]) << i;
	}

	// Four entries: the server refuses and keeps the triangles; owners hear
	// of it all the same.
	PoolVector<Vector3> four = faces;
	// Resizing the copy leaves faces at six entries, so it can still serve as the expected value
	// below. Four is not a multiple of 3, which is what the server refuses.
	ASSERT_EQ(four.resize(4), OK);
	EXPECT_REPORT(concave->set_faces(four), "Condition ' src_face_count % 3 ' is true.");
	EXPECT_EQ(text(concave->get_faces()), text(faces));
	// The counts were not reset, so this is the first accepted set plus the refused one.
	EXPECT_EQ(listener.owner_notices, 2);
	EXPECT_EQ(listener.changes, 0);
	concave->unregister_owner(&listener);
}

TEST_F(Shape3DTest, HeightMapSizesAndHeights) {
	// Every push is refused by this server, which wants a cell size.
	const char *const no_cell_size = "Condition ' !d.has(\"cell_size\") ' is true.";
	Ref<HeightMapShape> map;
	EXPECT_REPORT(map = Ref<HeightMapShape>(memnew(HeightMapShape)), no_cell_size);
	listener.watch(map);
	EXPECT_EQ(text(map->get_map_data()), "[0, 0, 0, 0]");
	// A new map is 2 by 2 points, one cell centred on the origin. Point by point, the line to the
	// next point along x comes first, then the one along z, where such a neighbour exists.
	const Vector3 square[] = { Vector3(-0.5, 0, -0.5), Vector3(0.5, 0, -0.5), Vector3(-0.5, 0, -0.5), Vector3(-0.5, 0, 0.5),
		Vector3(0.5, 0, -0.5), Vector3(0.5, 0, 0.5), Vector3(-0.5, 0, 0.5), Vector3(0.5, 0, 0.5) };
	const Vector<Vector3> lines = map->_gen_debug_mesh_lines();
	ASSERT_EQ(lines.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(lines[i], square[i]) << i;
	}

	// One change and the state expected after it. The steps share one map, so each starts from
	// where the one before left off and their order matters.
	struct Step {
		std::function<void()> change;
		const char *data;
		real_t min, max;
		int notices;
	};
	auto heights = [](std::initializer_list<real_t> p_values) {
		PoolRealArray a;
		for (real_t v : p_values) {
			a.push_back(v);
		}
		return a;
	};
	// The lambdas hold a bare pointer, which stays valid as map keeps the resource alive to the
	// end of the test.
	HeightMapShape *m = map.ptr();
	// Width 3 by depth 2 makes six heights; going back to width 2 keeps the first four. The same
	// width, a size below 1 and five heights for a 2 by 2 map change nothing. Depth 3 then adds
	// two zeros, yet the minimum remains 1: resizing does not measure the heights, set_map_data
	// does, which gives -2 and 7 in the last step.
	const Step steps[] = {
		{ [m] { m->set_map_width(3); }, "[0, 0, 0, 0, 0, 0]", 0, 0, 1 },
		{ [m, heights] { m->set_map_data(heights({ 1, 2, 3, 4, 5, 6 })); }, "[1, 2, 3, 4, 5, 6]", 1, 6, 1 },
		// Rows are not laid out again, and the extremes stay.
		{ [m] { m->set_map_width(2); }, "[1, 2, 3, 4]", 1, 6, 1 },
		{ [m] { m->set_map_width(2); }, "[1, 2, 3, 4]", 1, 6, 0 },
		{ [m] { m->set_map_width(0); }, "[1, 2, 3, 4]", 1, 6, 0 },
		{ [m] { m->set_map_width(-3); }, "[1, 2, 3, 4]", 1, 6, 0 },
		{ [m] { m->set_map_depth(0); }, "[1, 2, 3, 4]", 1, 6, 0 },
		{ [m, heights] { m->set_map_data(heights({ 1, 2, 3, 4, 5 })); }, "[1, 2, 3, 4]", 1, 6, 0 },
		{ [m] { m->set_map_depth(3); }, "[1, 2, 3, 4, 0, 0]", 1, 6, 1 },
		{ [m, heights] { m->set_map_data(heights({ -2, 7, 3, 4, 0, 0 })); }, "[-2, 7, 3, 4, 0, 0]", -2, 7, 1 },
	};
	for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
		SCOPED_TRACE(i);
		listener.reset();
		// Accepted changes are pushed (and refused); the rest are silent.
		if (steps[i].notices) {
			// The change runs inside the macro, once per step in either branch; running it again
			// would alter the state the next step builds on.
			EXPECT_REPORT(steps[i].change(), no_cell_size);
		} else {
			EXPECT_NO_REPORT(steps[i].change());
		}
		EXPECT_EQ(text(map->get_map_data()), steps[i].data);
		EXPECT_EQ(map->get_min_height(), steps[i].min);
		EXPECT_EQ(map->get_max_height(), steps[i].max);
		EXPECT_EQ(listener.owner_notices, steps[i].notices);
	}
	// A large width is accepted as it is. The depth is still 3 from the steps above, hence 15000
	// heights.
	EXPECT_REPORT(map->set_map_width(5000), no_cell_size);
	EXPECT_EQ(map->get_map_data().size(), 5000 * 3);
	map->unregister_owner(&listener);
}

TEST_F(Shape3DTest, EveryKindKeepsItsDataThroughTextAndBinaryFiles) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatSaverText> text_saver = memnew(ResourceFormatSaverText);
	Ref<ResourceFormatSaverBinary> binary_saver = memnew(ResourceFormatSaverBinary);

	Ref<BoxShape> box = memnew(BoxShape);
	// The values set here differ from the defaults, since a property lost on the way would come
	// back as its default and pass unnoticed.
	box->set_extents(Vector3(1, 2, 3));
	box->set_margin(0.25);
	Ref<SphereShape> sphere = memnew(SphereShape);
	sphere->set_radius(2.5);
	Ref<CapsuleShape> capsule = memnew(CapsuleShape);
	capsule->set_radius(0.5);
	capsule->set_height(3);
	Ref<PlaneShape> plane = memnew(PlaneShape);
	plane->set_plane(Plane(1, 0, 0, 4));
	Ref<RayShape> ray = memnew(RayShape);
	ray->set_length(9);
	ray->set_slips_on_slope(true);
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	PoolVector<Vector3> tetra;
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }) {
		tetra.push_back(p);
	}
	convex->set_points(tetra);
	Ref<ConcavePolygonShape> concave = memnew(ConcavePolygonShape);
	// Both ends of the range are included, so this takes points 0, 1 and 2: one triangle, a count
	// the server accepts.
	concave->set_faces(tetra.subarray(0, 2));
	// This server refuses every height-map push (no cell size), and a fresh
	// concave shape, which the savers ask for the default faces, holds no
	// data to give; quiet.
	ReportCapture quiet;
	Ref<HeightMapShape> map = memnew(HeightMapShape);
	// The size has to come before the heights: six values are taken by a map of 3 by 2 but refused
	// by the initial 2 by 2.
	map->set_map_width(3);
	PoolRealArray heights;
	for (real_t v : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.5f }) {
		heights.push_back(v);
	}
	map->set_map_data(heights);

	const Ref<Resource> resources[] = { box, sphere, capsule, plane, ray, convex, concave, map };
	for (const char *ext : { "tres", "res" }) {
		for (const Ref<Resource> &r : resources) {
			const String path = "res://" + r->get_class() + "." + ext;
			SCOPED_TRACE(utf8(path));
			const bool as_text = String(ext) == "tres";
			ASSERT_EQ(as_text ? text_saver->save(path, r) : binary_saver->save(path, r), OK);
			Error err = FAILED;
			// The third argument bypasses the resource cache, so the file is really read and the
			// result is a second object rather than the one just saved.
			Ref<Resource> loaded = ResourceLoader::load(path, "", true, &err);
			ASSERT_EQ(err, OK);
			ASSERT_TRUE(loaded.is_valid());
			EXPECT_EQ(loaded->get_class(), r->get_class());
			List<PropertyInfo> props;
			r->get_property_list(&props);
			// Walks the original's own property list, so a new stored property is covered without
			// a change here. Properties without the storage flag are not written to the file and
			// are skipped.
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				const PropertyInfo &pi = E->get();
				if (pi.usage & PROPERTY_USAGE_STORAGE) {
					EXPECT_EQ(text(loaded->get(pi.name)), text(r->get(pi.name))) << utf8(pi.name);
				}
			}
			Ref<Shape> shape = loaded;
			ASSERT_TRUE(shape.is_valid());
			// Different handles show that the loaded shape has server data of its own, so the
			// comparison below is not of one entry with itself.
			EXPECT_NE(shape->get_rid(), r->get_rid());
			if (r != map) {
				// The height map's server shape refuses the pushed form (no cell size).
				EXPECT_EQ(data(shape), data(r));
			}
		}
	}
	// The capture took in all reports since it was declared, so the two expected messages are
	// named here and any other fails the test.
	for (const ErrorReport &report : quiet.reports) {
		EXPECT_TRUE(report.message == "Condition ' !d.has(\"cell_size\") ' is true." || report.message == "Condition ' !shape->is_configured() ' is true. returned: Variant()") << report.message;
	}
}

} // namespace shape_3d_test
