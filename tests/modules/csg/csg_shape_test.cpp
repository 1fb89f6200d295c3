// The CSG nodes: primitive brushes and their face counts, combined brushes
// of a tree of shapes, coalesced rebuilds, the root's mesh surfaces and its
// collision body, the mesh brush and the polygon extrusion's three modes.
#include "scene/3d/visual_3d_test_util.h"

#include "modules/csg/csg_shape.h"
#include "modules/csg/csg_shape_build.h"
#include "modules/csg/csg_workers.h"
#include "modules/csg/register_types.h"

#include "scene/3d/path.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/mesh.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"
#include "support/outline_test_util.h"
#include "scene/resources/spatial_material.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace csg_shape_test {

using namespace tandu_test;

// The volume a closed soup of outward faces bounds (see the brush test).
double faces_volume(const PoolVector<Vector3> &p_faces) {
	// Each triangle and the origin span a tetrahedron whose signed volume is a sixth of the triple
	// product. For an outward face in this winding the product is negative, hence the minus. The
	// default box's face (1, 1, 1), (1, 1, -1), (1, -1, -1) gives -4, so its 12 faces add up to
	// 48, and 48 / 6 is the volume 8. The origin may lie anywhere, but the soup must be closed for
	// the sum to mean a volume.
	double v = 0;
	PoolVector<Vector3>::Read r = p_faces.read();
	// A tail of fewer than three corners is left out, and an empty array sums to 0.
	for (int i = 0; i + 2 < p_faces.size(); i += 3) {
		v -= r[i].dot(r[i + 1].cross(r[i + 2]));
	}
	return v / 6;
}

Vector<Vector2> outline(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> out;
	for (const Vector2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

// Needs at least one corner, since the first is read without a check.
AABB faces_bounds(const PoolVector<Vector3> &p_faces) {
	PoolVector<Vector3>::Read r = p_faces.read();
	// The box starts as a point at the first corner. Starting from a default box would draw the
	// origin into the bounds.
	AABB box(r[0], Vector3());
	for (int i = 1; i < p_faces.size(); i++) {
		box.expand_to(r[i]);
	}
	return box;
}

// Fixture of a scene tree with a physics server beside it. Tests change shapes, then either call
// get_brush_faces(), which builds the brush at once, or step(), which lets the root's deferred
// rebuild run and set its mesh and body.
class CSGShapeTest : public Scene3DTreeTest {
protected:
	// Owned by the fixture: made for each test in SetUp() and deleted in TearDown().
	PhysicsServerSW *physics = nullptr;

	void SetUp() override {
		// SetUp() runs before each test but the class registry lasts as long as the process, so
		// the types are registered the first time only.
		static bool registered = false;
		if (!registered) {
			register_csg_types();
			registered = true;
		}
		// Before the tree, so its world gets a space.
		physics = memnew(PhysicsServerSW);
		physics->init();
		Scene3DTreeTest::SetUp();
	}
	void TearDown() override {
		// The reverse of the order in SetUp(): the tree goes while the server still runs, because
		// the root shapes' bodies and the world's space live in that server.
		Scene3DTreeTest::TearDown();
		physics->finish();
		memdelete(physics);
	}

	// Makes a node with its defaults and hands it to p_parent, or to the tree's root when that is
	// null. The parent then owns it, so a test need not free it. The node is already in the tree
	// when a test calls its setters, so these act as changes to a live shape.
	template <class T>
	T *add(Node *p_parent = nullptr) {
		T *node = memnew(T);
		(p_parent ? p_parent : root())->add_child(node);
		return node;
	}

	// The instance's base as the root draws it, after the deferred rebuild.
	Ref<ArrayMesh> mesh_of(CSGShape *p_shape) {
		// A root shape answers with two entries, the mesh being the second. An inner shape answers
		// with none, which gives a null reference here. Call step() first, or the mesh is the one
		// from before the latest changes.
		Array meshes = p_shape->get_meshes();
		return meshes.size() == 2 ? Ref<ArrayMesh>(meshes[1]) : Ref<ArrayMesh>();
	}
};

TEST_F(CSGShapeTest, ClassesRegisterAndTheBasesCannotBeMade) {
	EXPECT_FALSE(ClassDB::can_instance("CSGShape"));
	EXPECT_FALSE(ClassDB::can_instance("CSGPrimitive"));
	// Each of these must be both creatable by name and derived from the base, since a class can be
	// registered under the wrong parent and still be made.
	for (const char *name : { "CSGMesh", "CSGSphere", "CSGBox", "CSGCylinder", "CSGTorus", "CSGPolygon", "CSGCombiner" }) {
		EXPECT_TRUE(ClassDB::can_instance(name)) << name;
		EXPECT_TRUE(ClassDB::is_parent_class(name, "CSGShape")) << name;
	}
	EXPECT_TRUE(ClassDB::is_parent_class("CSGShape", "VisualInstance"));
	// The number is pinned as well as the name: reordering the enum would keep the name valid and
	// change what a stored number means.
	EXPECT_EQ(int(ClassDB::get_integer_constant("CSGShape", "OPERATION_SUBTRACTION")), 2);
}

// Each shape stands directly under the tree's root, so it is the root of its own brush and those
// of earlier cases don't merge with it.
TEST_F(CSGShapeTest, PrimitivesBuildClosedBrushesOfTheirFaceCounts) {
	struct Case {
		const char *name;
		// A function and not a node, so that a shape is made only when its case comes up.
		std::function<CSGShape *()> make;
		// Triangles, not corners. A sphere has 2 x segments x (rings - 1): 2 x 12 x 5 = 120 by
		// default. A cylinder has four a side, two on the wall and one on each end, so 8 sides
		// give 32; a cone keeps two of them, 16. A spin has two for each outline point and step, 4
		// x 2 x 8 = 64. A half spin doesn't close on itself, so its two ends add a cap of two
		// triangles each.
		int faces;
		double volume; // Negative: not checked.
	} cases[] = {
		{ "default box", [&] { return add<CSGBox>(); }, 12, 8 },
		{ "box 1x2x3", [&] { CSGBox *b = add<CSGBox>(); b->set_width(1); b->set_height(2); b->set_depth(3); return b; }, 12, 6 },
		{ "default sphere", [&] { return add<CSGSphere>(); }, 120, -1 },
		{ "sphere of 2 segments", [&] { CSGSphere *s = add<CSGSphere>(); s->set_radial_segments(2); return s; }, 2 * 4 * 5, -1 },
		{ "default cylinder", [&] { return add<CSGCylinder>(); }, 32, -1 },
		{ "cone", [&] { CSGCylinder *c = add<CSGCylinder>(); c->set_cone(true); return c; }, 16, -1 },
		{ "default torus", [&] { return add<CSGTorus>(); }, 96, -1 },
		{ "default polygon", [&] { return add<CSGPolygon>(); }, 12, 1 },
		{ "full spin", [&] { CSGPolygon *p = add<CSGPolygon>(); p->set_polygon(outline({ Vector2(1, 0), Vector2(1, 1), Vector2(2, 1), Vector2(2, 0) })); p->set_mode(CSGPolygon::MODE_SPIN); return p; }, 16 * 4, -1 },
		{ "half spin", [&] { CSGPolygon *p = add<CSGPolygon>(); p->set_polygon(outline({ Vector2(1, 0), Vector2(1, 1), Vector2(2, 1), Vector2(2, 0) })); p->set_mode(CSGPolygon::MODE_SPIN); p->set_spin_degrees(180); return p; }, 16 * 4 + 4, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CSGShape *shape = c.make();
		PoolVector<Vector3> faces = shape->get_brush_faces();
		// Three corners to a triangle, with none shared between triangles.
		EXPECT_EQ(faces.size(), c.faces * 3);
		double volume = faces_volume(faces);
		// A positive volume shows the winding: the same solid turned inside out has the same face
		// count but a negative sum.
		EXPECT_GT(volume, 0) << "faces point out";
		if (c.volume >= 0) {
			EXPECT_NEAR(volume, c.volume, 1e-4);
		}
		shape->queue_delete();
	}

	// Shapes of known extents.
	CSGCylinder *cylinder = add<CSGCylinder>();
	// The cylinder is centred on its origin, so a height of 1 runs from -0.5 to 0.5.
	AABB box = faces_bounds(cylinder->get_brush_faces());
	EXPECT_NEAR(box.position.y, -0.5, 1e-5);
	EXPECT_NEAR(box.size.y, 1, 1e-5);
	CSGSphere *sphere = add<CSGSphere>();
	PoolVector<Vector3> sf = sphere->get_brush_faces();
	EXPECT_NEAR(sf.read()[0].y, -1, 1e-5) << "the first face touches the south pole";
	CSGPolygon *polygon = add<CSGPolygon>();
	box = faces_bounds(polygon->get_brush_faces());
	// The extrusion goes from z = 0 towards -z by the depth, so with a depth of 1 the box starts
	// at -1 and ends at 0.
	EXPECT_NEAR(box.position.z, -1, 1e-5);
	EXPECT_NEAR(box.size.z, 1, 1e-5);

	// The reverse outline gives the same solid.
	CSGPolygon *reversed = add<CSGPolygon>();
	reversed->set_polygon(outline({ Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 0) }));
	// A build that took the outline's winding as given would turn every face inwards here and give
	// -1.
	EXPECT_NEAR(faces_volume(reversed->get_brush_faces()), 1, 1e-4);
}

TEST_F(CSGShapeTest, APolygonPastItsLimitIsLeftEmptyWithTheNodesName) {
	CSGPolygon *polygon = add<CSGPolygon>();
	// The report quotes the node's name, which tells the polygon apart from others in a scene.
	polygon->set_name("Ridge");
	const int limit = CSGPolygon::MAX_POLYGON_POINTS;
	// The limit is for outlines that are not convex. The round rings of the spin and sweep tests
	// below are convex and build with as many as 17,000 points.
	const Vector<Vector2> outline = tandu_test::round_outline(limit + 2, 1, 0.9);
	polygon->set_polygon(outline);
	EXPECT_REPORT(EXPECT_EQ(polygon->get_brush_faces().size(), 0), "CSGPolygon \"Ridge\" has " + std::to_string(limit + 2) + " points, more than the " + std::to_string(limit) + " an outline that is not convex may have: it is left empty.");
	// The setter takes the outline as it is and the refusal comes with the build, so the stored
	// points stay whole.
	EXPECT_EQ(polygon->get_polygon().size(), limit + 2);
}

// A refused outline is told once, however many builds meet it: the build
// made ahead at the root's ready and the rebuild after it both build the
// polygon's brush. A new outline refused is told again, once.
TEST_F(CSGShapeTest, ARefusedPolygonIsToldOnceForEachOutline) {
	// The cases cover the three grounds for refusing an outline: its size, a coordinate that is no
	// finite number, and edges that cross. Each is met alone and under a combiner, with and
	// without a build ahead.
	const int limit = CSGPolygon::MAX_POLYGON_POINTS;
	const std::string too_many = "CSGPolygon \"Ridge\" has " + std::to_string(limit + 2) + " points, more than the " + std::to_string(limit) + " an outline that is not convex may have: it is left empty.";
	Vector<Vector2> not_finite = outline({ Vector2(0, 0), Vector2(0, 1), Vector2(INFINITY, 1) });
	struct Case {
		const char *name;
		Vector<Vector2> outline;
		// The whole text of the report, matched by equality further down.
		std::string told;
	} cases[] = {
		{ "too many points", round_outline(limit + 2, 1, 0.9), too_many },
		{ "a point not finite", not_finite, "Condition ' !is_finite(polygon) ' is true. returned: __null" },
		{ "an outline that crosses itself", outline({ Vector2(0, 0), Vector2(1, 1), Vector2(1, 0), Vector2(0, 1) }), "Condition ' !Triangulate::triangulate(final_polygon, triangles) || triangles.size() < 3 ' is true. returned: __null" },
	};
	// With MODE_ALWAYS the outline is met by the build ahead and again by the rebuild; with
	// MODE_NEVER by the rebuild alone. The count of reports must be the same for both.
	const CSGShapeBuild::Mode modes[] = { CSGShapeBuild::MODE_ALWAYS, CSGShapeBuild::MODE_NEVER };
	for (const CSGShapeBuild::Mode mode : modes) {
		CSGShapeBuild::set_mode(mode);
		for (const Case &c : cases) {
			// Alone, the polygon is itself the root that builds. Under a combiner it is an inner
			// shape whose brush the combiner's build asks for.
			for (const bool under_combiner : { false, true }) {
				SCOPED_TRACE(std::string(c.name) + (under_combiner ? ", under a combiner" : ", alone") + (mode == CSGShapeBuild::MODE_ALWAYS ? ", built ahead" : ", not built ahead"));
				CSGCombiner *combiner = under_combiner ? memnew(CSGCombiner) : nullptr;
				CSGPolygon *polygon = memnew(CSGPolygon);
				polygon->set_name("Ridge");
				polygon->set_polygon(c.outline);
				// Starts before the node enters the tree, since a build ahead begins as the root
				// becomes ready and could report before a later capture listens.
				ReportCapture capture;
				if (combiner) {
					// Both children are in place before the combiner enters the tree, and the box
					// gives it a second brush, so that there is a merge to build ahead.
					combiner->add_child(polygon);
					combiner->add_child(memnew(CSGBox));
					root()->add_child(combiner);
				} else {
					root()->add_child(polygon);
				}
				step();
				// A new depth makes the polygon's brush out of date while its outline stays the
				// same. The next build meets the refused outline again and must stay silent about
				// it.
				polygon->set_depth(2);
				polygon->get_brush_faces();
				step();
				const std::vector<std::string> once = capture.messages();
				// Counts the one text instead of comparing the whole list, so other reports of an
				// empty shape don't matter here.
				EXPECT_EQ(std::count(once.begin(), once.end(), c.told), 1);

				// Equal points, but set anew: it is the setting of an outline that allows the next
				// report, not a difference in its points. The capture still holds the first
				// report, so the total becomes 2.
				polygon->set_polygon(c.outline);
				polygon->get_brush_faces();
				step();
				const std::vector<std::string> twice = capture.messages();
				EXPECT_EQ(std::count(twice.begin(), twice.end(), c.told), 2);
				// Deleting the combiner deletes the polygon with it, so just one of the two is
				// freed here. The cast gives both arms of the choice the type Node *.
				memdelete(combiner ? static_cast<Node *>(combiner) : polygon);
				step();
			}
		}
	}
	// The mode is static and would carry over into the tests that follow.
	CSGShapeBuild::set_mode(CSGShapeBuild::MODE_BY_PROCESSORS);
}

// Two policies meet here. The sphere's counts are quietly moved to the nearest allowed value,
// while the other setters report a value out of range and keep the one they had.
TEST_F(CSGShapeTest, SettersKeepTheirBoundsAndReportRefusals) {
	CSGSphere *sphere = add<CSGSphere>();
	sphere->set_radial_segments(2);
	EXPECT_EQ(sphere->get_radial_segments(), 4);
	sphere->set_rings(-5);
	EXPECT_EQ(sphere->get_rings(), 1);
	// The face count 2 x segments x (rings - 1) is 2 x 4 x 0 here.
	EXPECT_EQ(sphere->get_brush_faces().size(), 0) << "one ring: an empty brush";
	// With a single ring the product of the counts is 0 faces, so only the cap on the segments
	// themselves cuts this value, not the cap on faces.
	sphere->set_radial_segments(1 << 30);
	EXPECT_EQ(sphere->get_radial_segments(), int(CSGSphere::MAX_RADIAL_SEGMENTS));
	EXPECT_REPORT(sphere->set_radius(0), "Condition ' p_radius <= 0 ' is true.");
	// The default radius is still there after the refusal.
	EXPECT_EQ(sphere->get_radius(), 1);

	CSGCylinder *cylinder = add<CSGCylinder>();
	EXPECT_REPORT(cylinder->set_sides(2), "Condition ' p_sides < 3 ' is true.");
	EXPECT_EQ(cylinder->get_sides(), 8);
	CSGTorus *torus = add<CSGTorus>();
	EXPECT_REPORT(torus->set_ring_sides(1), "Condition ' p_ring_sides < 3 ' is true.");
	torus->set_inner_radius(3);
	torus->set_outer_radius(2);
	// The two radii may come in either order: the smaller one serves as the inner, so the faces
	// still point outwards with 3 inside and 2 outside.
	double swapped = faces_volume(torus->get_brush_faces());
	EXPECT_GT(swapped, 0);
	torus->set_outer_radius(3);
	EXPECT_EQ(torus->get_brush_faces().size(), 0) << "equal radii: no brush";

	CSGPolygon *polygon = add<CSGPolygon>();
	// Both ends of the range are allowed: the condition refuses what is below 0.01 or above 360,
	// so the full turn of 360 passes.
	EXPECT_REPORT(polygon->set_spin_degrees(0.005), "Condition ' p_spin_degrees < 0.01 || p_spin_degrees > 360 ' is true.");
	EXPECT_REPORT(polygon->set_spin_degrees(400), "Condition ' p_spin_degrees < 0.01 || p_spin_degrees > 360 ' is true.");
	EXPECT_REPORT(polygon->set_depth(0.0001), "Condition ' p_depth < 0.001 ' is true.");
	EXPECT_REPORT(polygon->set_spin_sides(2), "Condition ' p_spin_sides < 3 ' is true.");
	EXPECT_REPORT(polygon->set_path_interval(0), "Condition ' p_interval < 0.001 ' is true.");
	// A bow tie crosses itself: nothing is built.
	polygon->set_polygon(outline({ Vector2(0, 0), Vector2(1, 1), Vector2(1, 0), Vector2(0, 1) }));
	// Takes up the reports of the two refused outlines below, whose texts are checked in the test
	// of refused polygons.
	tandu_test::ReportCapture capture;
	EXPECT_EQ(polygon->get_brush_faces().size(), 0);
	// The setter stores a NaN corner without complaint; the build is what turns the outline down.
	polygon->set_polygon(outline({ Vector2(0, 0), Vector2(NAN, 1), Vector2(1, 0) }));
	EXPECT_EQ(polygon->get_brush_faces().size(), 0);

	CSGBox *box = add<CSGBox>();
	// Zero is a valid snap, unlike a radius or depth of zero.
	box->set_snap(0);
	EXPECT_FLOAT_EQ(box->get_snap(), 0);
}

// A depth, spin angle or path interval that is no number slipped past the
// lower bounds (NaN compares false): a NaN interval swept the outline into
// the face cap at one spot. They are refused and the old value kept.
TEST_F(CSGShapeTest, PolygonLengthsThatAreNoNumberAreRefused) {
	// One polygon serves every case, which works only because a refused value leaves it as it was.
	CSGPolygon *polygon = add<CSGPolygon>();
	struct Case {
		std::function<void()> set;
		const char *report;
	};
	const Case cases[] = {
		{ [&] { polygon->set_depth(NAN); }, "Condition ' !std::isfinite(p_depth) ' is true." },
		{ [&] { polygon->set_depth(INFINITY); }, "Condition ' !std::isfinite(p_depth) ' is true." },
		{ [&] { polygon->set_spin_degrees(NAN); }, "Condition ' !std::isfinite(p_spin_degrees) ' is true." },
		{ [&] { polygon->set_path_interval(NAN); }, "Condition ' !std::isfinite(p_interval) ' is true." },
		{ [&] { polygon->set_path_interval(INFINITY); }, "Condition ' !std::isfinite(p_interval) ' is true." },
	};
	// All three values are read after each case, so a setter that refused its own value but
	// touched another one would show too.
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(i);
		EXPECT_REPORT(cases[i].set(), cases[i].report);
		EXPECT_EQ(polygon->get_depth(), 1);
		EXPECT_EQ(polygon->get_spin_degrees(), 360);
		EXPECT_FLOAT_EQ(polygon->get_path_interval(), 1);
	}
}

// A size that is no number is refused and the old one kept: the brush
// refused its NaN corners only when the root was rebuilt, and a torus with
// a NaN radius built nothing without a word.
TEST_F(CSGShapeTest, PrimitiveSizesThatAreNoNumberAreRefused) {
	// The four nodes are shared by the cases below. Each case leaves its node at the old size, so
	// the order of the cases doesn't matter.
	CSGBox *box = add<CSGBox>();
	CSGSphere *sphere = add<CSGSphere>();
	CSGCylinder *cylinder = add<CSGCylinder>();
	CSGTorus *torus = add<CSGTorus>();
	struct Case {
		// The node behind the two functions, kept as the base class so that the loop can ask any
		// of them for its faces.
		CSGShape *shape;
		std::function<void(float)> set;
		std::function<float()> get;
		const char *report;
	};
	const Case cases[] = {
		{ box, [&](float v) { box->set_width(v); }, [&] { return box->get_width(); }, "Condition ' !is_finite(p_width) ' is true." },
		{ box, [&](float v) { box->set_height(v); }, [&] { return box->get_height(); }, "Condition ' !is_finite(p_height) ' is true." },
		{ box, [&](float v) { box->set_depth(v); }, [&] { return box->get_depth(); }, "Condition ' !is_finite(p_depth) ' is true." },
		{ sphere, [&](float v) { sphere->set_radius(v); }, [&] { return sphere->get_radius(); }, "Condition ' !is_finite(p_radius) ' is true." },
		{ cylinder, [&](float v) { cylinder->set_radius(v); }, [&] { return cylinder->get_radius(); }, "Condition ' !is_finite(p_radius) ' is true." },
		{ cylinder, [&](float v) { cylinder->set_height(v); }, [&] { return cylinder->get_height(); }, "Condition ' !is_finite(p_height) ' is true." },
		{ torus, [&](float v) { torus->set_inner_radius(v); }, [&] { return torus->get_inner_radius(); }, "Condition ' !is_finite(p_inner_radius) ' is true." },
		{ torus, [&](float v) { torus->set_outer_radius(v); }, [&] { return torus->get_outer_radius(); }, "Condition ' !is_finite(p_outer_radius) ' is true." },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		// Both the value and the face count are taken before the bad values are tried, so the loop
		// needs no table of defaults.
		const float before = c.get();
		const int faces = c.shape->get_brush_faces().size();
		// Both infinities are tried beside NaN: a lower bound alone would let +INFINITY through,
		// and NaN passes any plain comparison that asks for a refusal.
		for (float bad : { NAN, INFINITY, -INFINITY }) {
			SCOPED_TRACE(std::to_string(i) + " " + std::to_string(bad));
			EXPECT_REPORT(c.set(bad), c.report);
			EXPECT_EQ(c.get(), before);
			// The build afterwards must be silent as well as unchanged, which shows that the bad
			// size never reached the brush.
			EXPECT_NO_REPORT(EXPECT_EQ(c.shape->get_brush_faces().size(), faces));
		}
	}
}

// Each count has its cap, and so has their product, the faces: the setter
// that would pass it is cut to the most that fit, with one report, and the
// brush has that many faces.
TEST_F(CSGShapeTest, TessellationsAreCutToTheFaceCap) {
	// The sphere and the torus keep their counts from one case to the next, so the cases depend on
	// their order.
	CSGSphere *sphere = add<CSGSphere>();
	CSGTorus *torus = add<CSGTorus>();
	// The torus reports the same text as the sphere, since both test their product under the same
	// names.
	const std::string sphere_cut = "Condition ' _face_count() > MAX_FACES ' is true.";
	struct Case {
		const char *what;
		std::function<void()> set;
		std::function<int()> count;
		int expected;
		std::function<CSGShape *()> shape;
		int faces;
	};
	// The setter called last is the one that is cut. Sphere rings: 1024 segments make 2,048 faces
	// a ring step, and 65536 / 2048 + 1 = 33 rings. Sphere segments past: 101 rings make 200 faces
	// a segment, and 65536 / 200 = 327 segments, or 65,400 faces. Each case lowers one count
	// before raising the other, because 101 rings on the 1024 segments left behind would already
	// pass the cap and report once more.
	const Case cases[] = {
		{ "sphere rings", [&] { sphere->set_radial_segments(1 << 30); sphere->set_rings(1 << 30); }, [&] { return sphere->get_rings(); }, 65536 / 2048 + 1, [&] { return sphere; }, 65536 },
		{ "sphere segments", [&] { sphere->set_radial_segments(1024); }, [&] { return sphere->get_radial_segments(); }, 1024, [&] { return sphere; }, 65536 },
		{ "sphere segments past", [&] { sphere->set_radial_segments(4); sphere->set_rings(101); sphere->set_radial_segments(1000); }, [&] { return sphere->get_radial_segments(); }, 65536 / 200, [&] { return sphere; }, 2 * (65536 / 200) * 100 },
		{ "torus sides", [&] { torus->set_ring_sides(1 << 30); torus->set_sides(1 << 30); }, [&] { return torus->get_sides(); }, 32, [&] { return torus; }, 65536 },
		{ "torus ring sides", [&] { torus->set_ring_sides(3); torus->set_sides(100); torus->set_ring_sides(1000); }, [&] { return torus->get_ring_sides(); }, 327, [&] { return torus; }, 2 * 100 * 327 },
	};
	// One entry for each case above, in the same order. The second is 0 because 1024 segments with
	// the 33 rings left by the first case give exactly 65,536 faces, and the cap refuses only what
	// is more.
	const int reports[] = { 1, 0, 1, 1, 1 };
	for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(c.what);
		// A new capture for each case, so the messages of an earlier one aren't counted again.
		tandu_test::ReportCapture capture;
		c.set();
		EXPECT_EQ(c.count(), c.expected);
		EXPECT_EQ(int(capture.messages().size()), reports[i]);
		for (const std::string &m : capture.messages()) {
			EXPECT_EQ(m, sphere_cut);
		}
		// The stored counts are what the brush is built from, so the cut shows in its faces as
		// well as in the getter.
		EXPECT_EQ(c.shape()->get_brush_faces().size(), c.faces * 3);
	}
}

// A spin's side faces are its outline's points times its steps: a build
// whose product would pass the cap takes the most steps that fit, never
// fewer than three, with one report; the stored count stays.
TEST_F(CSGShapeTest, ASpinOfManyPointsIsCutToTheFaceCap) {
	const std::string cut = "Condition ' int64_t(n) * 2 * sides > MAX_SPIN_FACES ' is true.";
	struct Case {
		int points;
		int sides;
		// The steps the build takes, which differ from the count asked for once the cap cuts in.
		int built_sides;
	};
	// Each step costs two faces a point, so 32 points at 1024 steps make 65,536. With 33 points a
	// step costs 66, and 65536 / 66 allows 992. With 4096 points it costs 8,192, which allows 8.
	// With 12,000 points it costs 24,000 and only 2 would fit, so the minimum of three wins and
	// 72,000 faces are built.
	const Case cases[] = {
		{ 32, 1024, 1024 }, // at the cap
		{ 33, 1024, CSGPolygon::MAX_SPIN_FACES / 66 },
		{ 4096, 1024, 8 },
		{ 12000, 64, 3 }, // even three steps pass it
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.points);
		CSGPolygon *polygon = add<CSGPolygon>();
		Vector<Vector2> ring;
		for (int i = 0; i < c.points; i++) {
			const double a = Math_PI * 2 * i / c.points;
			// A circle of radius 1 around x = 2 stays clear of the axis it turns about. No side
			// face collapses to a line, and the full turn needs no caps, so the faces are exactly
			// two for each point and step.
			ring.push_back(Vector2(2 + std::cos(a), std::sin(a)));
		}
		polygon->set_polygon(ring);
		polygon->set_mode(CSGPolygon::MODE_SPIN);
		polygon->set_spin_sides(c.sides);
		tandu_test::ReportCapture capture;
		EXPECT_EQ(polygon->get_brush_faces().size(), 2 * c.points * c.built_sides * 3);
		// The whole list is compared, so a cut build says this one thing and an uncut build says
		// nothing.
		EXPECT_EQ(capture.messages(), c.built_sides == c.sides ? std::vector<std::string>() : std::vector<std::string>{ cut });
		// Unlike the sphere's setters, the cut is made in the build only. With a smaller outline
		// later on the node can use its full count again.
		EXPECT_EQ(polygon->get_spin_sides(), c.sides);
	}
}

// The cap here is on points x 2 x steps. When it is passed, the curve is divided into fewer steps
// instead of being cut short, and never into fewer than two.
TEST_F(CSGShapeTest, ASweepOfManyPointsTakesFewerLongerStepsOverTheSameCurve) {
	const std::string cut = "Condition ' int64_t(n) * 2 * splits > MAX_PATH_FACES ' is true.";
	Path *path = add<Path>();
	path->get_curve()->clear_points();
	path->get_curve()->add_point(Vector3(0, 0, 0));
	path->get_curve()->add_point(Vector3(64, 0, 0));
	struct Case {
		int points;
		float interval;
		int built_splits;
	};
	// At 512 points a step costs 1,024 faces, so 64 steps give 65,536. At 4096 points it costs
	// 8,192, so 8 steps fit of the 64,000 asked for. At 17,000 points it costs 34,000 and only one
	// would fit, so the minimum of two is used and 68,000 side faces are built.
	const Case cases[] = {
		{ 512, 1, 64 }, // 64 steps of 512 points: at the cap
		{ 4096, 0.001f, 8 }, // 64,000 steps asked
		{ 17000, 1, 2 }, // even two steps pass it
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.points);
		CSGPolygon *polygon = add<CSGPolygon>();
		Vector<Vector2> ring;
		for (int i = 0; i < c.points; i++) {
			const double a = Math_PI * 2 * i / c.points;
			ring.push_back(Vector2(std::cos(a), std::sin(a)));
		}
		polygon->set_polygon(ring);
		polygon->set_mode(CSGPolygon::MODE_PATH);
		polygon->set_path_interval(c.interval);
		// The path is found by a node path relative to the polygon, so both must be in the tree by
		// now.
		polygon->set_path_node(polygon->get_path_to(path));
		tandu_test::ReportCapture capture;
		PoolVector<Vector3> faces = polygon->get_brush_faces();
		// The sides, and the two end caps of a convex outline.
		EXPECT_EQ(faces.size(), (2 * c.points * c.built_splits + 2 * (c.points - 2)) * 3);
		// A build that wasn't cut has steps x interval reaching the curve's length: 64 x 1 is 64.
		// The other two cases give 0.008 and 2, which marks them as cut and due one report.
		EXPECT_EQ(capture.messages(), c.built_splits * c.interval >= 64 ? std::vector<std::string>() : std::vector<std::string>{ cut });
		// The cut sweep still reaches the curve's end.
		EXPECT_NEAR(faces_bounds(faces).size.x, 64, 1e-3);
		// The interval asked for stays stored; only the build used longer steps.
		EXPECT_FLOAT_EQ(polygon->get_path_interval(), c.interval);
	}
}

TEST_F(CSGShapeTest, ACombinerMergesItsChildrenInOrderWithTheirOperations) {
	// A default box is 2 units wide around its centre and so spans -1 to 1. The box B below, 1
	// unit wide around (0.9, 0.8, 0.7), starts at (0.4, 0.3, 0.2), which leaves 0.6, 0.7 and 0.8
	// of it inside A: a volume of 0.336.
	CSGCombiner *combiner = add<CSGCombiner>();
	CSGBox *a = add<CSGBox>(combiner);
	CSGBox *b = add<CSGBox>(combiner);
	b->set_operation(CSGShape::OPERATION_SUBTRACTION);
	b->set_width(1);
	b->set_height(1);
	b->set_depth(1);
	b->set_translation(Vector3(0.9, 0.8, 0.7));
	// A shape is a root when its parent is not itself a CSG shape. Only the root builds the merged
	// result.
	EXPECT_TRUE(combiner->is_root_shape());
	EXPECT_FALSE(a->is_root_shape());

	// B's corner in A: 0.6 x 0.7 x 0.8 of it is cut away.
	EXPECT_NEAR(faces_volume(combiner->get_brush_faces()), 8 - 0.6 * 0.7 * 0.8, 1e-3);

	// The first child's own operation is never applied.
	a->set_operation(CSGShape::OPERATION_INTERSECTION);
	EXPECT_NEAR(faces_volume(combiner->get_brush_faces()), 8 - 0.6 * 0.7 * 0.8, 1e-3);

	// The same corner, now as the only part kept: 0.336 of the 8.
	b->set_operation(CSGShape::OPERATION_INTERSECTION);
	EXPECT_NEAR(faces_volume(combiner->get_brush_faces()), 0.6 * 0.7 * 0.8, 1e-3);

	b->set_visible(false);
	EXPECT_NEAR(faces_volume(combiner->get_brush_faces()), 8, 1e-4) << "hidden children take no part";

	// Inner shapes draw nothing and hold no mesh.
	step();
	EXPECT_TRUE(mesh_of(combiner).is_valid());
	EXPECT_EQ(a->get_meshes().size(), 0);
	// The inner box still has an instance in the visual server, but no base is set on it, so there
	// is nothing to draw.
	EXPECT_FALSE(server->instance_base[a->get_instance()].is_valid());
}

// Each change marks the root as needing a rebuild, and the rebuild is deferred. However many
// changes come before the next flush, the root is rebuilt once.
TEST_F(CSGShapeTest, ChangesBeforeAFlushRebuildTheRootOnce) {
	CSGCombiner *combiner = add<CSGCombiner>();
	CSGBox *a = add<CSGBox>(combiner);
	CSGSphere *b = add<CSGSphere>(combiner);
	b->set_operation(CSGShape::OPERATION_SUBTRACTION);
	step();
	RID instance = combiner->get_instance();
	// A rebuild sets the base of the root's instance once, so the count of these calls stands for
	// the count of rebuilds.
	auto rebuilds = [&] { return server->count(instance, "instance_set_base base"); };
	size_t before = rebuilds();
	EXPECT_GE(before, 1u);

	// Five changes on two children. Hiding and showing again ends where it began, yet it must add
	// no second rebuild.
	b->set_translation(Vector3(0.5, 0, 0));
	b->set_radius(0.8);
	a->set_width(3);
	b->set_visible(false);
	b->set_visible(true);
	step();
	EXPECT_EQ(rebuilds(), before + 1);

	combiner->set_snap(0.01);
	step();
	// The snap does count for a build made ahead: the test of those builds below shows one set
	// aside when it changes.
	EXPECT_EQ(rebuilds(), before + 1) << "the snap alone rebuilds nothing";
	EXPECT_FLOAT_EQ(combiner->get_snap(), 0.01);

	// Leaving the parent marks it dirty; the child becomes a root of its own.
	combiner->remove_child(b);
	// remove_child() doesn't free the sphere, so the same node can be added again elsewhere.
	root()->add_child(b);
	step();
	// One more rebuild for the combiner that lost a child; the sphere's own rebuild goes to its
	// own instance and isn't counted here.
	EXPECT_EQ(rebuilds(), before + 2);
	EXPECT_TRUE(b->is_root_shape());
	EXPECT_TRUE(mesh_of(b).is_valid());
}

TEST_F(CSGShapeTest, TheRootsMeshHasASurfaceAMaterialAndTheUnmaterialedLast) {
	Ref<Material> red = memnew(SpatialMaterial);
	Ref<Material> blue = memnew(SpatialMaterial);
	// The box without a material is added between the two that have one, so that its surface
	// coming last can't be a result of the order of the children.
	CSGCombiner *combiner = add<CSGCombiner>();
	CSGBox *a = add<CSGBox>(combiner);
	a->set_material(red);
	CSGBox *b = add<CSGBox>(combiner);
	b->set_translation(Vector3(3, 0, 0));
	CSGBox *c = add<CSGBox>(combiner);
	c->set_material(blue);
	c->set_translation(Vector3(-3, 0, 0));
	step();

	Ref<ArrayMesh> mesh = mesh_of(combiner);
	ASSERT_TRUE(mesh.is_valid());
	ASSERT_EQ(mesh->get_surface_count(), 3);
	EXPECT_EQ(mesh->surface_get_material(0), red);
	EXPECT_EQ(mesh->surface_get_material(1), blue);
	EXPECT_TRUE(mesh->surface_get_material(2).is_null());
	for (int i = 0; i < 3; i++) {
		Array arrays = mesh->surface_get_arrays(i);
		// 12 faces of three corners each, with no index sharing them. A tangent takes four floats
		// a corner.
		EXPECT_EQ(PoolVector<Vector3>(arrays[Mesh::ARRAY_VERTEX]).size(), 36);
		EXPECT_EQ(PoolVector<float>(arrays[Mesh::ARRAY_TANGENT]).size(), 36 * 4) << "tangents by default";
	}
	EXPECT_EQ(server->instance_base[combiner->get_instance()], mesh->get_rid());

	// A material whose faces are all cut away leaves no surface behind.
	c->set_operation(CSGShape::OPERATION_INTERSECTION);
	// The tangents are switched off together with the operation, so the next step shows the empty
	// mesh and the one after that shows surfaces without tangents.
	combiner->set_calculate_tangents(false);
	step();
	mesh = mesh_of(combiner);
	// An empty result is still a mesh, with no surfaces in it, and not a null reference.
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(mesh->get_surface_count(), 0) << "three boxes apart intersect in nothing";
	c->set_operation(CSGShape::OPERATION_UNION);
	// Subtracting a box that touches nothing leaves the red one whole, but the unmaterialed box
	// adds no faces of its own any more, so its surface is gone.
	b->set_operation(CSGShape::OPERATION_SUBTRACTION);
	step();
	mesh = mesh_of(combiner);
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_material(0), red);
	EXPECT_EQ(mesh->surface_get_material(1), blue);
	EXPECT_EQ(Variant(mesh->surface_get_arrays(0)[Mesh::ARRAY_TANGENT]).get_type(), Variant::NIL);
}

TEST_F(CSGShapeTest, SmoothNormalsAverageAtSharedCornersAndInvertedFacesTurn) {
	CSGSphere *sphere = add<CSGSphere>();
	step();
	Ref<ArrayMesh> mesh = mesh_of(sphere);
	ASSERT_TRUE(mesh.is_valid());
	Array arrays = mesh->surface_get_arrays(0);
	PoolVector<Vector3> v = arrays[Mesh::ARRAY_VERTEX];
	PoolVector<Vector3> n = arrays[Mesh::ARRAY_NORMAL];
	ASSERT_EQ(v.size(), n.size());
	// Smooth: a corner's normal leans along its position from the centre.
	for (int i = 0; i < v.size(); i++) {
		// 0.95 allows about 18 degrees. The normals are averaged from the flat faces of a coarse
		// sphere, so they only come near the direction from the centre.
		EXPECT_GT(n.read()[i].dot(v.read()[i].normalized()), 0.95) << i;
	}

	CSGBox *box = add<CSGBox>();
	// The move doesn't show in the corners read below: a root's mesh is in the root's own space,
	// so the +X side stays at x = 1.
	box->set_translation(Vector3(5, 0, 0));
	box->set_invert_faces(true);
	step();
	mesh = mesh_of(box);
	ASSERT_TRUE(mesh.is_valid());
	arrays = mesh->surface_get_arrays(0);
	v = arrays[Mesh::ARRAY_VERTEX];
	n = arrays[Mesh::ARRAY_NORMAL];
	// The +X side's first face, written 0, 2, 1 with its normal turned in.
	EXPECT_EQ(v.read()[0], Vector3(1, 1, 1));
	EXPECT_EQ(v.read()[1], Vector3(1, -1, -1));
	EXPECT_EQ(v.read()[2], Vector3(1, 1, -1));
	EXPECT_TRUE(approx(n.read()[0], Vector3(-1, 0, 0)));
}

// A root built with the module's workers has the mesh of one built on its
// own thread, to the bit. The shared workers are started only by a merge big
// enough to pay for their start (two 4,032-face spheres), not by the demo's
// box minus a 528-face sphere, whose steps they take once running.
TEST_F(CSGShapeTest, ARootBuiltOnWorkersHasTheMeshOfOneBuiltAlone) {
	Ref<Material> red = memnew(SpatialMaterial);
	// Builds one solid from fresh nodes, copies out its surfaces and frees it, so that no shape of
	// one build is left to rebuild during the next. p_big picks sizes that are worth starting the
	// workers for.
	auto build = [&](bool p_big) {
		CSGCombiner *combiner = add<CSGCombiner>();
		if (p_big) {
			CSGSphere *ball = add<CSGSphere>(combiner);
			ball->set_material(red);
			ball->set_radial_segments(64);
			ball->set_rings(32);
		} else {
			CSGBox *block = add<CSGBox>(combiner);
			block->set_material(red);
		}
		CSGSphere *scoop = add<CSGSphere>(combiner);
		scoop->set_operation(CSGShape::OPERATION_SUBTRACTION);
		scoop->set_translation(Vector3(0.6, 0.6, 0.6));
		scoop->set_radius(p_big ? 0.9 : 1.1);
		scoop->set_radial_segments(p_big ? 64 : 24);
		scoop->set_rings(p_big ? 32 : 12);
		CSGCylinder *axle = add<CSGCylinder>(combiner);
		axle->set_operation(CSGShape::OPERATION_SUBTRACTION);
		axle->set_radius(0.35);
		axle->set_height(3);
		axle->set_sides(16);
		step();
		// The arrays are taken before the combiner is deleted, as its mesh may go with it.
		std::vector<Array> surfaces;
		Ref<ArrayMesh> mesh = mesh_of(combiner);
		for (int i = 0; mesh.is_valid() && i < mesh->get_surface_count(); i++) {
			surfaces.push_back(mesh->surface_get_arrays(i));
		}
		combiner->queue_delete();
		step();
		return surfaces;
	};
	// Raw bytes and not float comparison, which would take -0 for 0 and so miss a difference in
	// the bits. The type says which array the Variant holds; reading it as another would convert
	// it or leave it empty.
	auto bytes = [](const Variant &p_array, int p_type) {
		std::string out;
		if (p_type == Mesh::ARRAY_TANGENT) {
			PoolVector<float> a = p_array;
			// The lock that read() returns lives until the end of the statement, so the bytes are
			// copied while the pointer still holds.
			out.assign(reinterpret_cast<const char *>(a.read().ptr()), a.size() * sizeof(float));
		} else if (p_type == Mesh::ARRAY_TEX_UV) {
			PoolVector<Vector2> a = p_array;
			out.assign(reinterpret_cast<const char *>(a.read().ptr()), a.size() * sizeof(Vector2));
		} else {
			PoolVector<Vector3> a = p_array;
			out.assign(reinterpret_cast<const char *>(a.read().ptr()), a.size() * sizeof(Vector3));
		}
		return out;
	};
	auto expect_same = [&](const std::vector<Array> &p_alone, const std::vector<Array> &p_spread, const char *p_name) {
		// ASSERT leaves only this lambda, not the test. It is needed because the loop below
		// indexes both lists by the size of the first.
		ASSERT_EQ(p_alone.size(), 2u) << p_name << ": the material's surface and the unmaterialed one";
		ASSERT_EQ(p_spread.size(), p_alone.size()) << p_name;
		for (size_t i = 0; i < p_alone.size(); i++) {
			for (int type : { Mesh::ARRAY_VERTEX, Mesh::ARRAY_NORMAL, Mesh::ARRAY_TEX_UV, Mesh::ARRAY_TANGENT }) {
				const std::string a = bytes(p_alone[i][type], type);
				// Two missing arrays would compare as equal, so the first must have something in
				// it.
				EXPECT_FALSE(a.empty()) << p_name << " surface " << i << " array " << type;
				EXPECT_TRUE(a == bytes(p_spread[i][type], type)) << p_name << " surface " << i << " array " << type;
			}
		}
	};

	// The workers are shared by the whole process. cleanup() ends whatever an earlier test left,
	// and setup(0) leaves none, so both reference builds run on the calling thread.
	CSGWorkers::cleanup();
	CSGWorkers::setup(0);
	const std::vector<Array> big_alone = build(true);
	const std::vector<Array> small_alone = build(false);
	EXPECT_EQ(CSGWorkers::get_shared_spread_count(), 0);
	CSGWorkers::cleanup();
	CSGWorkers::setup(3);
	// The small build comes first on purpose: the workers are set up but not yet started, and this
	// merge must not be the one to start them.
	const std::vector<Array> small_first = build(false);
	EXPECT_EQ(CSGWorkers::get_shared_spread_count(), 0) << "too small to start the workers";
	const std::vector<Array> big_spread = build(true);
	// Kept as the base for the next check, since the count goes on growing over the builds.
	const int after_big = CSGWorkers::get_shared_spread_count();
	EXPECT_GE(after_big, 3) << "the spheres' merge spread at every step";
	const std::vector<Array> small_spread = build(false);
	EXPECT_GT(CSGWorkers::get_shared_spread_count(), after_big) << "running workers take smaller steps";
	CSGWorkers::cleanup();
	// setup() without a number puts the default back for the tests that follow.
	CSGWorkers::setup();

	// The small solid is compared twice, because it was built once before the workers ran and once
	// with their help.
	expect_same(big_alone, big_spread, "spheres");
	expect_same(small_alone, small_first, "box, first");
	expect_same(small_alone, small_spread, "box, workers running");
}

// A root added with its shapes in place builds them ahead on a thread of its
// own; the deferred rebuild takes that build only when nothing it copied
// changed in between, and the mesh and collision faces are those of a
// rebuild on the main thread either way.
TEST_F(CSGShapeTest, ARootBuiltAheadHasTheMeshOfOneBuiltAtItsRebuild) {
	// Each case builds the same solid in two ways, makes the same change to both before the
	// rebuild, and compares the results to the bit. The taken count tells which way was used,
	// which the equal meshes could not.
	Ref<Material> red = memnew(SpatialMaterial);
	// Plain pointers into the tree, which owns the nodes. They are kept so that a case can reach
	// the shape it changes.
	struct Shapes {
		CSGCombiner *combiner = nullptr;
		CSGBox *block = nullptr;
		CSGSphere *scoop = nullptr;
		CSGCylinder *axle = nullptr;
	};
	// The demo's block: a box less a sphere, with an axle through it.
	auto make = [&](bool p_in_place) {
		Shapes s;
		s.combiner = memnew(CSGCombiner);
		s.combiner->set_use_collision(true);
		// Entering the tree empty means that the root is ready before it has shapes, so it has
		// nothing to build ahead. With p_in_place it enters last, with its shapes already there,
		// and the build starts at once.
		if (!p_in_place) {
			root()->add_child(s.combiner);
		}
		s.block = memnew(CSGBox);
		s.block->set_material(red);
		s.scoop = memnew(CSGSphere);
		s.scoop->set_operation(CSGShape::OPERATION_SUBTRACTION);
		s.scoop->set_translation(Vector3(0.6, 0.6, 0.6));
		s.scoop->set_radius(1.1);
		s.scoop->set_radial_segments(24);
		s.scoop->set_rings(12);
		s.axle = memnew(CSGCylinder);
		s.axle->set_radius(0.35);
		s.axle->set_height(3);
		s.axle->set_sides(16);
		s.combiner->add_child(s.block);
		s.combiner->add_child(s.scoop);
		s.combiner->add_child(s.axle);
		if (p_in_place) {
			root()->add_child(s.combiner);
		}
		return s;
	};
	struct Built {
		std::vector<Array> surfaces;
		PoolVector<Vector3> collision_faces;
	};
	auto built = [&](const Shapes &p_shapes) {
		Built out;
		Ref<ArrayMesh> mesh = mesh_of(p_shapes.combiner);
		for (int i = 0; mesh.is_valid() && i < mesh->get_surface_count(); i++) {
			out.surfaces.push_back(mesh->surface_get_arrays(i));
		}
		RID body = p_shapes.combiner->get_collision_body();
		// If the body is missing or doesn't have exactly one shape, the faces stay empty, and the
		// comparison below fails on that.
		if (body.is_valid() && physics->body_get_shape_count(body) == 1) {
			out.collision_faces = physics->shape_get_data(physics->body_get_shape(body, 0));
		}
		return out;
	};
	// The arrays' bytes, so that equal means equal to the bit.
	auto bytes = [](const Variant &p_array) {
		std::string out;
		if (p_array.get_type() == Variant::POOL_REAL_ARRAY) {
			PoolVector<float> a = p_array;
			out.assign(reinterpret_cast<const char *>(a.read().ptr()), a.size() * sizeof(float));
		} else if (p_array.get_type() == Variant::POOL_VECTOR2_ARRAY) {
			PoolVector<Vector2> a = p_array;
			out.assign(reinterpret_cast<const char *>(a.read().ptr()), a.size() * sizeof(Vector2));
		} else {
			PoolVector<Vector3> a = p_array;
			out.assign(reinterpret_cast<const char *>(a.read().ptr()), a.size() * sizeof(Vector3));
		}
		return out;
	};
	auto expect_same = [&](const Built &p_expected, const Built &p_built) {
		ASSERT_EQ(p_expected.surfaces.size(), 2u) << "the material's surface and the unmaterialed one";
		ASSERT_EQ(p_built.surfaces.size(), p_expected.surfaces.size());
		for (size_t i = 0; i < p_expected.surfaces.size(); i++) {
			for (int type : { Mesh::ARRAY_VERTEX, Mesh::ARRAY_NORMAL, Mesh::ARRAY_TEX_UV, Mesh::ARRAY_TANGENT }) {
				const std::string expected = bytes(p_expected.surfaces[i][type]);
				EXPECT_FALSE(expected.empty()) << "surface " << i << " array " << type;
				EXPECT_TRUE(expected == bytes(p_built.surfaces[i][type])) << "surface " << i << " array " << type;
			}
		}
		const std::string expected_faces = bytes(p_expected.collision_faces);
		// Without this check two roots that both lack a collision body would pass as equal.
		EXPECT_FALSE(expected_faces.empty());
		EXPECT_TRUE(expected_faces == bytes(p_built.collision_faces)) << "collision faces";
	};

	struct Case {
		const char *name;
		// Made between the root's ready and its rebuild.
		std::function<void(Shapes &)> change;
		// Whether the rebuild uses the build made ahead. If not, it must merge again on the main
		// thread from the shapes as they now are.
		bool taken;
	} cases[] = {
		{ "no change", [](Shapes &) {}, true },
		{ "a radius", [](Shapes &s) { s.scoop->set_radius(0.9); }, false },
		{ "a shape moved", [](Shapes &s) { s.scoop->set_translation(Vector3(0.5, 0.6, 0.6)); }, false },
		{ "a shape hidden", [](Shapes &s) { s.axle->set_visible(false); }, false },
		{ "an operation", [](Shapes &s) { s.axle->set_operation(CSGShape::OPERATION_SUBTRACTION); }, false },
		{ "the children's order", [](Shapes &s) { s.combiner->move_child(s.axle, 1); }, false },
		{ "the snap", [](Shapes &s) { s.combiner->set_snap(0.05); }, false },
		{ "a shape removed", [](Shapes &s) { s.combiner->remove_child(s.axle); memdelete(s.axle); s.axle = nullptr; }, false },
		{ "the brush asked for", [](Shapes &s) { s.combiner->get_brush_faces(); }, false },
	};
	// Forces the build ahead, so the result doesn't hang on how many processors the machine has.
	CSGShapeBuild::set_mode(CSGShapeBuild::MODE_ALWAYS);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Built shape by shape in the tree, the root's ready has no merge
		// to go ahead with: the rebuild merges on the main thread.
		const int taken_before = CSGShapeBuild::get_taken_count();
		Shapes alone = make(false);
		// The change comes before the step, while the rebuild is still waiting. After the step it
		// would only cause an ordinary second rebuild.
		c.change(alone);
		step();
		const Built expected = built(alone);
		// The reference must come from the main thread, or the comparison would set one build
		// ahead against another.
		EXPECT_EQ(CSGShapeBuild::get_taken_count(), taken_before);
		alone.combiner->queue_delete();
		step();

		Shapes ahead = make(true);
		c.change(ahead);
		step();
		EXPECT_EQ(CSGShapeBuild::get_taken_count(), taken_before + (c.taken ? 1 : 0));
		// Compared for every case, taken or not: a stale build used by mistake shows as a mesh
		// without the change.
		expect_same(expected, built(ahead));
		ahead.combiner->queue_delete();
		step();
	}

	// A root freed before its rebuild lets its build go unfinished.
	const int taken_before = CSGShapeBuild::get_taken_count();
	Shapes freed = make(true);
	// Freed at once and not queued, so the node is gone while its build may still run and its
	// deferred rebuild is still pending. The step then flushes with no root left to take the
	// build.
	memdelete(freed.combiner);
	step();
	EXPECT_EQ(CSGShapeBuild::get_taken_count(), taken_before);

	CSGShapeBuild::set_mode(CSGShapeBuild::MODE_BY_PROCESSORS);
}

// Corners meet by exact position: one written with -0 meets one written
// with 0, and a corner a float step away stays apart with its own plane.
TEST_F(CSGShapeTest, SmoothNormalsMeetAtCornersEqualAsNumbers) {
	const Vector3 up_face[3] = { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0) };
	// The smallest float above 0. A comparison with any tolerance would join it to the origin, and
	// exact comparison keeps it apart.
	const float apart = std::nextafter(0.0f, 1.0f);
	struct Case {
		Vector3 shared;
		bool meets;
	} cases[] = {
		{ Vector3(0, 0, 0), true },
		{ Vector3(-0.0f, -0.0f, -0.0f), true },
		{ Vector3(0, apart, 0), false },
	};
	for (const Case &c : cases) {
		// Two smooth faces, the floor (normal +Y) and a wall (normal +Z),
		// the wall's first corner being the case's spelling of the origin.
		Array arrays;
		ASSERT_EQ(arrays.resize(Mesh::ARRAY_MAX), OK);
		PoolVector<Vector3> v, n;
		for (const Vector3 &p : up_face) {
			v.push_back(p);
		}
		// The wall also shares the corner (1, 0, 0) with the floor in every case. Only the origin
		// is checked below, as it is the corner that the cases spell differently.
		v.push_back(c.shared);
		v.push_back(Vector3(1, 0, 0));
		v.push_back(Vector3(0, 1, 0));
		// Corner normals that differ make a face smooth.
		for (int i = 0; i < 6; i++) {
			// Within a face the three normals are (0, 1, 0), then one leaning to x, then one
			// leaning to z. Their values don't matter for the result, only that they differ.
			n.push_back(Vector3(i % 3 == 1, 1, i % 3 == 2).normalized());
		}
		arrays[Mesh::ARRAY_VERTEX] = v;
		arrays[Mesh::ARRAY_NORMAL] = n;
		Ref<ArrayMesh> source = memnew(ArrayMesh);
		source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
		CSGMesh *node = add<CSGMesh>();
		node->set_mesh(source);
		step();
		Ref<ArrayMesh> mesh = mesh_of(node);
		ASSERT_TRUE(mesh.is_valid());
		Array out = mesh->surface_get_arrays(0);
		PoolVector<Vector3> ov = out[Mesh::ARRAY_VERTEX];
		PoolVector<Vector3> on = out[Mesh::ARRAY_NORMAL];
		ASSERT_EQ(on.size(), 6);
		// Each face's plane normal, and what a shared origin averages to.
		Plane floor_plane(ov.read()[0], ov.read()[1], ov.read()[2]);
		// The planes are taken from the corners as built, so the check doesn't depend on the order
		// in which the build writes them.
		Plane wall_plane(ov.read()[3], ov.read()[4], ov.read()[5]);
		ASSERT_FALSE(approx(floor_plane.normal, wall_plane.normal));
		// The planes stand at right angles, so the average lies at 45 degrees to both: components
		// of 0.707 where a plane's own normal has 1 and 0. That gap is far wider than the
		// tolerance of 0.02.
		const Vector3 both = (floor_plane.normal + wall_plane.normal).normalized();
		// The origin's corner on each face, wherever the build put it.
		for (int face = 0; face < 2; face++) {
			const Vector3 own = face == 0 ? floor_plane.normal : wall_plane.normal;
			int origin = -1;
			for (int j = 0; j < 3; j++) {
				const Vector3 p = ov.read()[face * 3 + j];
				// The bound on y lets in the corner a float step above 0 and keeps out the wall's
				// (0, 1, 0). The exact tests on x and z keep out the other corners.
				if (p.x == 0 && p.z == 0 && p.y < 0.5f) {
					origin = face * 3 + j;
				}
			}
			ASSERT_NE(origin, -1) << face;
			// Normals are stored compressed to a byte a component.
			EXPECT_TRUE(approx(on.read()[origin], c.meets ? both : own, 0.02f)) << "face " << face << " shared " << c.shared.y << " meets " << c.meets;
		}
		node->queue_delete();
		step();
	}
}

TEST_F(CSGShapeTest, ARootKeepsAStaticBodyOfItsFacesThatRaysHit) {
	// A slab with a hole bored through it along Y.
	CSGCombiner *combiner = add<CSGCombiner>();
	// Only a root keeps a body, and it is built along with the mesh at the rebuild.
	combiner->set_use_collision(true);
	CSGBox *slab = add<CSGBox>(combiner);
	slab->set_width(4);
	slab->set_height(0.5);
	slab->set_depth(4);
	CSGCylinder *hole = add<CSGCylinder>(combiner);
	hole->set_operation(CSGShape::OPERATION_SUBTRACTION);
	hole->set_radius(0.8);
	// Taller than the slab's 0.5, so the cylinder's ends stick out on both sides and the hole goes
	// all the way through.
	hole->set_height(2);
	hole->set_sides(16);
	step();

	RID body = combiner->get_collision_body();
	ASSERT_TRUE(body.is_valid());
	EXPECT_EQ(physics->body_get_mode(body), PhysicsServer::BODY_MODE_STATIC);
	EXPECT_EQ(physics->body_get_space(body), root()->get_world()->get_space());
	// The body carries the root's id, which is what a ray hit hands back as the collider.
	EXPECT_EQ(physics->body_get_object_instance_id(body), uint32_t(combiner->get_instance_id()));

	PhysicsDirectSpaceState *space = physics->space_get_direct_state(root()->get_world()->get_space());
	ASSERT_TRUE(space);
	PhysicsDirectSpaceState::RayResult hit;
	EXPECT_FALSE(space->intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0), hit)) << "through the hole";
	// At x = 1.5 the ray is outside the hole's radius of 0.8 and within the slab's half width of
	// 2. It meets the top at half the height, y = 0.25.
	ASSERT_TRUE(space->intersect_ray(Vector3(1.5, 5, 0.2), Vector3(1.5, -5, 0.2), hit)) << "beside it";
	EXPECT_NEAR(hit.position.y, 0.25, 1e-3);
	EXPECT_EQ(hit.collider_id, combiner->get_instance_id());

	// Inner shapes keep no body and hide their collision settings.
	slab->set_use_collision(true);
	// The setting is accepted on an inner shape but makes no body, because the slab's faces are
	// already part of the combiner's.
	EXPECT_FALSE(slab->get_collision_body().is_valid());
	for (const PropertyInfo &p : properties_of(slab)) {
		if (p.name == "collision_layer" || p.name == "use_collision") {
			EXPECT_EQ(p.usage, PROPERTY_USAGE_NOEDITOR) << utf8(p.name);
		}
	}
	// A box with no CSG parent is a root, and collision is off by default, so its layers are
	// hidden for that reason and not for being an inner shape.
	for (const PropertyInfo &p : properties_of(add<CSGBox>())) {
		if (p.name == "collision_mask") {
			EXPECT_EQ(p.usage, PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL) << "hidden while collision is off";
		}
	}

	combiner->set_collision_layer_bit(3, true);
	// Bit 3 is worth 8 and joins the default layer 1, which makes 9. The live body has it at once,
	// with no step in between.
	EXPECT_EQ(physics->body_get_collision_layer(body), 9u);
	combiner->set_use_collision(false);
	// Switching collision off frees the body straight away, so the id in body must not be used
	// after this.
	EXPECT_FALSE(combiner->get_collision_body().is_valid());
}

// Two boxes whose surfaces meet in one plane, combined as the root's two
// children and read back through the root's collision body and its faces.
// Each ray runs down (or along x) and names where it first meets the body,
// or that it passes.
struct CSGFlushCase {
	const char *name;
	// Sizes are width, height and depth; positions are the boxes' centres.
	Vector3 size_a, at_a, size_b, at_b;
	CSGShape::Operation operation;
	int faces; // -1: not known in closed form.
	double volume;
	struct Ray {
		// to is an offset from the start and not an end point: the loop adds it to from.
		Vector3 from, to;
		bool hits;
		// Read only when hits is true.
		Vector3 at;
	};
	std::vector<Ray> rays;
};

TEST_F(CSGShapeTest, SurfacesInOnePlaneCountOnceByTheirFacing) {
	const Vector3 cube(2, 2, 2);
	const Vector3 down(0, -10, 0);
	// Two cubes sharing a face have 24 triangles, of which the two on each side of the shared
	// plane vanish, leaving 20 and a volume of 16. The ray starting inside at x = 0 must pass x =
	// 1, where that face was, and meet the far side at x = 3 from within. The notch takes 1 from 4
	// x 2 x 4 = 32, and its floor lies at y = 0. Where a face is cut around an opening or a
	// touching box, the triangle count is left as -1.
	const CSGFlushCase cases[] = {
		{ "a box minus itself is empty", cube, Vector3(), cube, Vector3(), CSGShape::OPERATION_SUBTRACTION, 0, 0,
				{ { Vector3(0.3, 5, 0.2), down, false, Vector3() }, { Vector3(-5, 0.1, 0.2), Vector3(10, 0, 0), false, Vector3() } } },
		{ "a box and itself is the box", cube, Vector3(), cube, Vector3(), CSGShape::OPERATION_INTERSECTION, 12, 8,
				{ { Vector3(0.3, 5, 0.2), down, true, Vector3(0.3, 1, 0.2) }, { Vector3(-5, 0.1, 0.2), Vector3(10, 0, 0), true, Vector3(-1, 0.1, 0.2) } } },
		{ "a box with itself is the box", cube, Vector3(), cube, Vector3(), CSGShape::OPERATION_UNION, 12, 8,
				{ { Vector3(0.3, 5, 0.2), down, true, Vector3(0.3, 1, 0.2) }, { Vector3(0.3, -5, 0.2), Vector3(0, 10, 0), true, Vector3(0.3, -1, 0.2) } } },
		{ "two boxes sharing a face unite without it", cube, Vector3(), cube, Vector3(2, 0, 0), CSGShape::OPERATION_UNION, 20, 16,
				{ { Vector3(0, 0.1, 0.2), Vector3(5, 0, 0), true, Vector3(3, 0.1, 0.2) }, { Vector3(2, 0.1, 0.2), Vector3(-5, 0, 0), true, Vector3(-1, 0.1, 0.2) },
						{ Vector3(1, 5, 0.2), down, true, Vector3(1, 1, 0.2) } } },
		{ "two boxes sharing a face meet in no volume", cube, Vector3(), cube, Vector3(2, 0, 0), CSGShape::OPERATION_INTERSECTION, 0, 0,
				{ { Vector3(1, 5, 0.2), down, false, Vector3() } } },
		{ "a box flush with the top cut out leaves a notch", Vector3(4, 2, 4), Vector3(), Vector3(1, 1, 1), Vector3(0, 0.5, 0), CSGShape::OPERATION_SUBTRACTION, -1, 31,
				{ { Vector3(0.1, 5, 0.2), down, true, Vector3(0.1, 0, 0.2) }, { Vector3(1.5, 5, 0.2), down, true, Vector3(1.5, 1, 0.2) },
						{ Vector3(0.1, 0.5, 0.2), Vector3(5, 0, 0), true, Vector3(0.5, 0.5, 0.2) } } },
		{ "a box resting on top cuts nothing away", Vector3(4, 2, 4), Vector3(), Vector3(1, 1, 1), Vector3(0, 1.5, 0), CSGShape::OPERATION_SUBTRACTION, -1, 32,
				{ { Vector3(0.1, 5, 0.2), down, true, Vector3(0.1, 1, 0.2) }, { Vector3(1.5, 5, 0.2), down, true, Vector3(1.5, 1, 0.2) } } },
	};
	for (const CSGFlushCase &c : cases) {
		SCOPED_TRACE(c.name);
		CSGCombiner *combiner = add<CSGCombiner>();
		combiner->set_use_collision(true);
		CSGBox *a = add<CSGBox>(combiner);
		a->set_width(c.size_a.x);
		a->set_height(c.size_a.y);
		a->set_depth(c.size_a.z);
		a->set_translation(c.at_a);
		CSGBox *b = add<CSGBox>(combiner);
		b->set_width(c.size_b.x);
		b->set_height(c.size_b.y);
		b->set_depth(c.size_b.z);
		b->set_translation(c.at_b);
		b->set_operation(c.operation);
		step();

		const PoolVector<Vector3> faces = combiner->get_brush_faces();
		if (c.faces >= 0) {
			EXPECT_EQ(faces.size() / 3, c.faces);
		}
		// The volume is checked even where the face count isn't, and it also catches a coplanar
		// face kept twice or dropped.
		EXPECT_NEAR(faces.size() ? faces_volume(faces) : 0.0, c.volume, 1e-3);

		PhysicsDirectSpaceState *space = physics->space_get_direct_state(root()->get_world()->get_space());
		ASSERT_TRUE(space);
		for (const CSGFlushCase::Ray &ray : c.rays) {
			PhysicsDirectSpaceState::RayResult hit;
			const bool hits = space->intersect_ray(ray.from, ray.from + ray.to, hit);
			EXPECT_EQ(hits, ray.hits) << "ray from " << ray.from.x << ", " << ray.from.y << ", " << ray.from.z;
			// The point is compared only when both sides say hit; a mismatch has already been
			// reported by the line above.
			if (hits && ray.hits) {
				EXPECT_LT(hit.position.distance_to(ray.at), 1e-3) << "ray from " << ray.from.x << ", " << ray.from.y << ", " << ray.from.z << " meets " << hit.position.x << ", " << hit.position.y << ", " << hit.position.z;
			}
		}
		// All the cases stand in one place in one space, so a body left over from this one would
		// stop the next one's rays. The step carries out the queued deletion.
		combiner->queue_delete();
		step();
	}
}

TEST_F(CSGShapeTest, AMeshBrushTakesTriangleSurfacesAndRebuildsWhenTheMeshChanges) {
	auto surface = [](const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices, bool p_normals) {
		Array arrays;
		// EXPECT and not ASSERT, because ASSERT returns without a value and this lambda must
		// return the arrays.
		EXPECT_EQ(arrays.resize(Mesh::ARRAY_MAX), OK);
		PoolVector<Vector3> v, n;
		for (const Vector3 &p : p_vertices) {
			v.push_back(p);
			// The direction from the origin gives corner normals that differ within a face, which
			// is what makes it count as smooth.
			n.push_back(p.normalized());
		}
		arrays[Mesh::ARRAY_VERTEX] = v;
		if (p_normals) {
			arrays[Mesh::ARRAY_NORMAL] = n;
		}
		if (!p_indices.empty()) {
			PoolVector<int> idx;
			for (int i : p_indices) {
				idx.push_back(i);
			}
			arrays[Mesh::ARRAY_INDEX] = idx;
		}
		return arrays;
	};
	Ref<ArrayMesh> source = memnew(ArrayMesh);
	// An indexed triangle with smooth normals, then two plain ones, one past
	// its vertices' end (dropped, never read past the array).
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, surface({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }, { 0, 2, 1 }, true));
	// Seven corners without an index: two whole triangles, and a last corner that begins a third
	// one and has no partners.
	source->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, surface({ Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1), Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2), Vector3(5, 5, 5) }, {}, false));
	// A surface of lines in the same mesh is passed over and doesn't stop the triangle surfaces
	// from being used.
	source->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, surface({ Vector3(), Vector3(1, 1, 1) }, {}, false));

	CSGMesh *node = add<CSGMesh>();
	EXPECT_EQ(node->get_brush_faces().size(), 0);
	node->set_mesh(source);
	PoolVector<Vector3> faces = node->get_brush_faces();
	// One indexed triangle and two plain ones, so 3 x 3 corners.
	ASSERT_EQ(faces.size(), 9);
	EXPECT_EQ(faces.read()[1], Vector3(0, 1, 0)) << "the index order";
	EXPECT_EQ(faces.read()[3], Vector3(0, 0, 1));

	step();
	RID instance = node->get_instance();
	size_t before = server->count(instance, "instance_set_base base");
	// The node listens to the mesh's changed signal, so an edit to the resource rebuilds the root
	// without another set_mesh().
	source->emit_changed();
	step();
	EXPECT_EQ(server->count(instance, "instance_set_base base"), before + 1);

	Ref<ArrayMesh> lines = memnew(ArrayMesh);
	lines->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, surface({ Vector3(), Vector3(1, 1, 1) }, {}, false));
	node->set_mesh(lines);
	EXPECT_EQ(node->get_brush_faces().size(), 0);
	// Asking for the faces was silent; it is the root's rebuild that reports the empty brush.
	EXPECT_REPORT(step(), "Condition ' !n ' is true.");
}

TEST_F(CSGShapeTest, APolygonSweptAlongAPathPlacesOneRingAnInterval) {
	Path *path = add<Path>();
	path->get_curve()->clear_points();
	path->get_curve()->add_point(Vector3(0, 0, 0));
	path->get_curve()->add_point(Vector3(3, 0, 0));

	CSGPolygon *polygon = add<CSGPolygon>();
	// A unit square around the origin, so the path runs through the middle of the solid and the
	// volume equals the path's length.
	polygon->set_polygon(outline({ Vector2(-0.5, -0.5), Vector2(-0.5, 0.5), Vector2(0.5, 0.5), Vector2(0.5, -0.5) }));
	polygon->set_mode(CSGPolygon::MODE_PATH);
	// Without a path there is nothing to sweep along, and the brush is empty.
	EXPECT_EQ(polygon->get_brush_faces().size(), 0) << "no path node yet";
	polygon->set_path_node(polygon->get_path_to(path));

	// 3 units at interval 1: three segments of 2 x 4 faces and two caps of 2.
	PoolVector<Vector3> faces = polygon->get_brush_faces();
	EXPECT_EQ(faces.size(), (3 * 8 + 4) * 3);
	AABB box = faces_bounds(faces);
	EXPECT_NEAR(box.position.x, 0, 1e-4);
	EXPECT_NEAR(box.size.x, 3, 1e-4);
	EXPECT_NEAR(faces_volume(faces), 3, 1e-3);

	polygon->set_path_joined(true);
	// A joined sweep leaves out the caps, which takes the four end triangles off the 28.
	EXPECT_EQ(polygon->get_brush_faces().size(), 3 * 8 * 3) << "joined: no caps";
	polygon->set_path_joined(false);

	// Editing the curve rebuilds the root; a second rebuild connects nothing twice.
	step();
	RID instance = polygon->get_instance();
	size_t before = server->count(instance, "instance_set_base base");
	path->get_curve()->set_point_position(1, Vector3(0.5, 0, 0));
	step();
	// The brush was built several times above. If each build had connected to the curve again, one
	// edit could reach the node more than once; the root is still rebuilt a single time.
	EXPECT_EQ(server->count(instance, "instance_set_base base"), before + 1);
	// A short curve still gets two segments, the last rings at its end.
	EXPECT_EQ(polygon->get_brush_faces().size(), (2 * 8 + 4) * 3);

	// Modes hide the other modes' settings.
	for (const PropertyInfo &p : properties_of(polygon)) {
		if (p.name == "depth" || p.name == "spin_sides") {
			// No usage flags at all, so the setting is neither shown nor stored in this mode. The
			// hidden collision settings of an inner shape differ, as they keep
			// PROPERTY_USAGE_NOEDITOR.
			EXPECT_EQ(p.usage, 0u) << utf8(p.name);
		}
		if (p.name == "path_interval") {
			EXPECT_NE(p.usage, 0u);
		}
	}
}

} // namespace csg_shape_test
