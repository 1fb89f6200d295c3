/*
 * Checks the shared code of DodazoRuzudu through a server that records the operations reaching it.
 * Each test calls a helper or a bound script method on a fresh server, then reads back the
 * recorded calls, textures and mesh surfaces to see what the helper passed on. Constructing a
 * server makes it the singleton and defines the rendering settings, so project settings have to
 * exist before the first one. The class must also be registered before its methods, constants and
 * signals can be looked up by name. Project settings are shared by the whole suite, while the
 * recorded calls belong to one test.
 */
#include "servers/visual_server.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/project_settings.h"
#include "support/file_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using tandu_test::RecordingVisualServer;
typedef DodazoRuzudu VS;

namespace {

// Keeps the arguments of the operations the tests look into.
class ArgumentServer : public RecordingVisualServer {
public:
	std::vector<Vector3> immediate_vertices;
	std::vector<std::pair<bool, double>> draws;
	// Shows whether a culling call got as far as the virtual operation, which a refused argument
	// must prevent.
	int cull_queries = 0;

	// An override replaces the recording version in the base class, so each one here has to call
	// _record itself. Without that, count_calls and call_names would miss the operation.
	void immediate_vertex(RID p_immediate, const Vector3 &p_position) override {
		_record("immediate_vertex");
		immediate_vertices.push_back(p_position);
	}
	void draw(bool p_swap_buffers, double p_frame_step) override {
		_record("draw");
		draws.push_back({ p_swap_buffers, p_frame_step });
	}
	// Answers with the number of planes received, then a fixed 7. A caller passing two planes gets
	// { 2, 7 }, which shows both that the planes arrived and that the ids come back in order.
	Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const override {
		_record("instances_cull_convex");
		// The overridden method is const, but the server object in the fixture is not, so casting
		// const away to count the query is well defined.
		const_cast<ArgumentServer *>(this)->cull_queries++;
		Vector<uint64_t> ids;
		ids.push_back(uint64_t(p_planes.size()));
		ids.push_back(7);
		return ids;
	}
};

// gtest builds a new fixture object for each test, so every test starts with its own server, while
// the static settings object lasts for the suite.
class VisualServerTest : public ::testing::Test {
protected:
	// Stays null when project settings already existed before the suite; teardown then leaves the
	// existing object to its owner.
	static ProjectSettings *own_settings;

	// Runs before the first fixture object is built. That order matters because the server member
	// defines its settings in ProjectSettings as it is constructed.
	static void SetUpTestSuite() {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		ClassDB::register_virtual_class<DodazoRuzudu>();
	}

	static void TearDownTestSuite() {
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	ArgumentServer server;
};

ProjectSettings *VisualServerTest::own_settings = nullptr;

TEST_F(VisualServerTest, TheLastServerMadeIsTheSingletonUntilItGoes) {
	EXPECT_EQ(DodazoRuzudu::get_singleton(), &server);
	{
		// The newer server takes over the singleton at once, although the first is still alive.
		RecordingVisualServer second;
		EXPECT_EQ(DodazoRuzudu::get_singleton(), &second);
	}
	// Destroying the second server clears the singleton. It does not hand it back to the first
	// server, which still exists at this point.
	EXPECT_EQ(DodazoRuzudu::get_singleton(), nullptr);
	// With a server present, or without a hook, nothing is made.
	RecordingVisualServer third;
	EXPECT_REPORT(EXPECT_EQ(DodazoRuzudu::create(), nullptr), "Condition ' singleton ' is true. returned: __null");
}

TEST_F(VisualServerTest, ATextureFromAnImageHasItsSizeFormatAndFlags) {
	// A null image is refused before anything is allocated: the caller gets an invalid RID and, as
	// the next check shows, no texture is created.
	EXPECT_REPORT(EXPECT_FALSE(server.texture_create_from_image(Ref<Image>()).is_valid()), "Condition ' !p_image.is_valid() ' is true. returned: RID()");
	EXPECT_EQ(server.count_calls("texture_create"), 0u);

	PoolVector<uint8_t> data;
	// RGB8 takes three bytes per pixel and there are no mipmaps, so the buffer is exactly 64 * 32
	// * 3 = 6144 bytes.
	ASSERT_EQ(data.resize(64 * 32 * 3), OK);
	Ref<Image> image;
	image.instance();
	image->create(64, 32, false, Image::FORMAT_RGB8, data);
	// The 0 entry matters: flags of zero must reach the texture as zero and not be taken as a
	// request for the defaults.
	for (uint32_t flags : { uint32_t(VS::TEXTURE_FLAGS_DEFAULT), 0u, uint32_t(VS::TEXTURE_FLAG_REPEAT | VS::TEXTURE_FLAG_USED_FOR_STREAMING) }) {
		const RID texture = server.texture_create_from_image(image, flags);
		EXPECT_EQ(server.texture_get_width(texture), 64u);
		EXPECT_EQ(server.texture_get_height(texture), 32u);
		EXPECT_EQ(server.texture_get_depth(texture), 0u);
		EXPECT_EQ(server.texture_get_format(texture), Image::FORMAT_RGB8);
		EXPECT_EQ(server.texture_get_type(texture), VS::TEXTURE_TYPE_2D);
		EXPECT_EQ(server.texture_get_flags(texture), flags);
		// Comparing two Refs compares the objects they point to, so this expects the very same
		// image back, not an equal copy.
		EXPECT_EQ(server.texture_get_data(texture, 0), image);
	}
}

TEST_F(VisualServerTest, TheTestTextureIsAWhiteGridWithColouredEdges) {
	const RID texture = server.get_test_texture();
	// The texture is made on the first request and kept. A second request returns the same RID,
	// and the count below stays at one creation.
	EXPECT_EQ(server.get_test_texture(), texture);
	EXPECT_EQ(server.count_calls("texture_create"), 1u);
	EXPECT_EQ(server.texture_get_flags(texture), uint32_t(VS::TEXTURE_FLAGS_DEFAULT));

	const Ref<Image> image = server.texture_get_data(texture, 0);
	ASSERT_TRUE(image.is_valid());
	ASSERT_EQ(image->get_width(), 256);
	ASSERT_EQ(image->get_height(), 256);
	ASSERT_EQ(image->get_format(), Image::FORMAT_RGB8);
	const PoolVector<uint8_t> data = image->get_data();
	struct Pixel {
		int x, y;
		uint8_t r, g, b;
	};
	// In these samples red is off on row 0 and blue is off on column 0, so pixel (0, 0) lacks both
	// and is pure green. The far corner lacks red, and the inner samples are white.
	const Pixel pixels[] = {
		{ 0, 0, 0, 255, 0 },
		{ 5, 0, 0, 255, 255 },
		{ 255, 255, 0, 255, 255 },
		{ 0, 5, 255, 255, 0 },
		{ 1, 1, 255, 255, 255 },
		{ 33, 40, 255, 255, 255 },
		{ 40, 33, 255, 255, 255 },
		{ 100, 100, 255, 255, 255 },
	};
	for (const Pixel &p : pixels) {
		SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
		// Pixels are stored row by row, three bytes each. Pixel (5, 0) starts at byte 15 and pixel
		// (0, 5) at (5 * 256 + 0) * 3 = 3840, so swapping x and y would be noticed.
		const int at = (p.y * 256 + p.x) * 3;
		EXPECT_EQ(data[at], p.r);
		EXPECT_EQ(data[at + 1], p.g);
		EXPECT_EQ(data[at + 2], p.b);
	}
}

TEST_F(VisualServerTest, TheWhiteTextureIsSmallAndWhite) {
	const RID texture = server.get_white_texture();
	EXPECT_EQ(server.get_white_texture(), texture);
	EXPECT_EQ(server.texture_get_width(texture), 4u);
	EXPECT_EQ(server.texture_get_height(texture), 4u);
	EXPECT_EQ(server.texture_get_flags(texture), 7u);
	const Ref<Image> image = server.texture_get_data(texture, 0);
	ASSERT_TRUE(image.is_valid());
	const PoolVector<uint8_t> data = image->get_data();
	// 4 * 4 pixels of three bytes give 48, so the loop below covers the whole image.
	ASSERT_EQ(data.size(), 48);
	for (int i = 0; i < 48; i++) {
		EXPECT_EQ(data[i], 255);
	}
}

TEST_F(VisualServerTest, TheTestCubeHasSixFacesOfTwoTriangles) {
	const RID cube = server.get_test_cube();
	EXPECT_EQ(server.get_test_cube(), cube);
	EXPECT_EQ(server.count_calls("mesh_create"), 1u);
	ASSERT_EQ(server.meshes[cube].size(), 1u);
	const RecordingVisualServer::Surface &s = server.meshes[cube][0];
	EXPECT_EQ(s.format, 0x117u | VS::ARRAY_COMPRESS_DEFAULT);
	// Six faces of two triangles give 36 vertices. At 24 bytes each that is 864 bytes, and 36
	// indices of two bytes make the 72 below.
	EXPECT_EQ(s.vertices.size(), 864);
	EXPECT_EQ(s.indices.size(), 72);
	EXPECT_EQ(s.aabb.position, Vector3(-1, -1, -1));
	// The corners run from -1 to 1, a span of 2 on each axis; the recorded box is 0.00001 larger
	// than that.
	EXPECT_EQ(s.aabb.size, Vector3(2.00001, 2.00001, 2.00001));

	// Reads the surface back from its packed bytes, so the checks below cover both the packing and
	// the unpacking.
	const Array arrays = server.mesh_surface_get_arrays(cube, 0);
	ASSERT_EQ(arrays.size(), VS::ARRAY_MAX);
	const PoolVector<Vector3> vertices = arrays[VS::ARRAY_VERTEX];
	const PoolVector<Vector3> normals = arrays[VS::ARRAY_NORMAL];
	const PoolVector<float> tangents = arrays[VS::ARRAY_TANGENT];
	const PoolVector<int> indices = arrays[VS::ARRAY_INDEX];
	ASSERT_EQ(vertices.size(), 36);
	ASSERT_EQ(indices.size(), 36);
	EXPECT_EQ(arrays[VS::ARRAY_TEX_UV].get_type(), Variant::POOL_VECTOR2_ARRAY);
	// Face 0 from its table row, and every face's normal pointing out.
	EXPECT_EQ(vertices[0], Vector3(1, 1, 1));
	// Each face takes six consecutive vertices for its two triangles. Vertices 0 to 2 are its
	// first three corners and vertex 4 is the fourth, completing the square at x = 1.
	EXPECT_EQ(vertices[1], Vector3(1, 1, -1));
	EXPECT_EQ(vertices[2], Vector3(1, -1, -1));
	EXPECT_EQ(vertices[4], Vector3(1, -1, 1));
	// Face 5, the last one, starts at vertex 5 * 6 = 30.
	EXPECT_EQ(vertices[30], Vector3(1, -1, -1));
	for (int i = 0; i < 36; i++) {
		EXPECT_EQ(indices[i], i);
		// A tangent is four floats per vertex, and the last of the four is the one checked here.
		EXPECT_EQ(tangents[i * 4 + 3], 1.0f);
		EXPECT_EQ(normals[i].length(), 1.0f);
		// The cube is centred on the origin, so an outward normal has a positive dot product with
		// any corner of its face. For vertex 0, (1, 0, 0) with (1, 1, 1) gives 1.
		EXPECT_GT(normals[i].dot(vertices[i]), 0);
	}
}

TEST_F(VisualServerTest, SpheresHaveTheirResolutionAndRadius) {
	struct Case {
		int latitudes, longitudes;
		float radius;
		int vertices;
	};
	// Each latitude and longitude cell becomes two triangles, so the vertex count is latitudes *
	// longitudes * 6: 2 * 4 * 6 = 48 and 8 * 12 * 6 = 576.
	for (const Case &c : { Case{ 1, 1, 1.0f, 6 }, Case{ 2, 4, 2.0f, 48 }, Case{ 8, 12, 0.5f, 576 } }) {
		SCOPED_TRACE(c.vertices);
		const RID sphere = server.make_sphere_mesh(c.latitudes, c.longitudes, c.radius);
		ASSERT_EQ(server.meshes[sphere].size(), 1u);
		const RecordingVisualServer::Surface &s = server.meshes[sphere][0];
		EXPECT_EQ(s.format, 0x3u | VS::ARRAY_COMPRESS_DEFAULT);
		EXPECT_EQ(s.vertices.size(), c.vertices * 16);
		// Spheres are stored without indices, unlike the cube: corners shared by neighbouring
		// triangles are repeated.
		EXPECT_EQ(s.index_count, 0);
		const Array arrays = server.mesh_surface_get_arrays(sphere, 0);
		const PoolVector<Vector3> vertices = arrays[VS::ARRAY_VERTEX];
		const PoolVector<Vector3> normals = arrays[VS::ARRAY_NORMAL];
		ASSERT_EQ(vertices.size(), c.vertices);
		for (int i = 0; i < vertices.size(); i++) {
			EXPECT_NEAR(vertices[i].length(), c.radius, 1e-5);
			// Normals come back as byte steps.
			EXPECT_NEAR(normals[i].length(), 1.0, 0.02);
		}
	}
	RID empty;
	// With zero latitudes there are no vertices and the surface is refused, but the mesh was
	// already created. The caller therefore gets a valid RID for a mesh with no surfaces.
	EXPECT_REPORT(empty = server.make_sphere_mesh(0, 8, 1.0f), "Condition ' array_len == 0 ' is true.");
	EXPECT_TRUE(empty.is_valid());
	EXPECT_EQ(server.meshes[empty].size(), 0u);
}

TEST_F(VisualServerTest, ConveniencesGoThroughTheVirtualOperations) {
	const RID immediate = server.immediate_create();
	// The 2D form forwards to the virtual immediate_vertex with z set to 0, which is why the
	// override above sees it.
	server.immediate_vertex_2d(immediate, Vector2(3, 4));
	EXPECT_EQ(server.immediate_vertices, std::vector<Vector3>{ Vector3(3, 4, 0) });

	// Drops the calls recorded so far, so that the list compared below holds only what
	// instance_create2 does.
	server.clear_calls();
	EXPECT_TRUE(server.instance_create2(RID(), RID()).is_valid());
	// Null RIDs do not shorten the sequence: base and scenario are both still set, in that order.
	EXPECT_EQ(server.call_names(), (std::vector<std::string>{ "instance_create", "instance_set_base", "instance_set_scenario" }));
}

TEST_F(VisualServerTest, TheBindingsCountAndNameWhatScriptsSee) {
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods, so the count covers this class alone.
	// Binding or removing a method means updating the number below.
	ClassDB::get_method_list("DodazoRuzudu", &methods, true);
	EXPECT_EQ(methods.size(), 356);
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.insert(tandu_test::u8(E->get().name));
	}
	for (const char *bound : { "texture_create", "texture_create_from_image", "sky_set_texture", "material_set_param", "mesh_add_surface_from_arrays", "mesh_surface_get_skeleton_aabb",
	                           "multimesh_allocate", "immediate_vertex_2d", "skeleton_allocate", "light_set_param", "gi_probe_is_compressed", "particles_restart", "camera_set_perspective",
	                           "viewport_attach_to_screen", "environment_set_ssao", "instance_create2", "instances_cull_convex", "canvas_item_add_nine_patch", "canvas_light_create",
	                           "canvas_occluder_polygon_set_cull_mode", "black_bars_set_images", "free_rid", "force_draw", "draw", "force_sync", "sync", "texture_debug_usage", "make_sphere_mesh" }) {
		EXPECT_EQ(names.count(bound), 1u) << bound;
	}
	// These must stay invisible to scripts under these names. For instance, scripts release a
	// resource through free_rid, not free.
	for (const char *unbound : { "free", "multimesh_create", "mesh_add_surface", "texture_set_proxy", "canvas_item_add_multiline", "is_low_end", "call_set_use_vsync",
	                             "mesh_surface_make_offsets_from_format", "viewport_set_keep_3d_linear", "_texture_debug_usage_bind" }) {
		EXPECT_EQ(names.count(unbound), 0u) << unbound;
	}

	List<String> constants;
	ClassDB::get_integer_constant_list("DodazoRuzudu", &constants, true);
	EXPECT_EQ(constants.size(), 213);
	EXPECT_EQ(ClassDB::get_integer_constant("DodazoRuzudu", "LIGHT_PARAM_SPECULAR"), 2);
	EXPECT_EQ(ClassDB::get_integer_constant("DodazoRuzudu", "ARRAY_COMPRESS_DEFAULT"), 97280);
	EXPECT_EQ(ClassDB::get_integer_constant("DodazoRuzudu", "INSTANCE_GEOMETRY_MASK"), 30);
	// Starts as true so that the first expectation can only hold if the lookup itself reports the
	// constant as missing.
	bool found = true;
	ClassDB::get_integer_constant("DodazoRuzudu", "LIGHT_PARAM_INDIRECT_ENERGY", &found);
	EXPECT_FALSE(found);
	ClassDB::get_integer_constant("DodazoRuzudu", "ARRAY_FLAG_FREQUENT_UPDATES", &found);
	EXPECT_FALSE(found);

	List<MethodInfo> signals;
	ClassDB::get_signal_list("DodazoRuzudu", &signals, true);
	std::set<std::string> signal_names;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		signal_names.insert(tandu_test::u8(E->get().name));
	}
	// Comparing whole sets also catches an extra signal, not just a missing one.
	EXPECT_EQ(signal_names, (std::set<std::string>{ "frame_pre_draw", "frame_post_draw" }));
}

TEST_F(VisualServerTest, ScriptCallsFillInTheDefaults) {
	// Called without arguments, draw gets its bound defaults, recorded below as { true, 0.0 }. The
	// second call passes both values to show they are not overridden.
	server.call("draw");
	server.call("force_draw", false, 0.5);
	EXPECT_EQ(server.draws, (std::vector<std::pair<bool, double>>{ { true, 0.0 }, { false, 0.5 } }));

	const RID texture = server.texture_create();
	// Six arguments for an operation that also takes flags: the binding has to supply the missing
	// seventh, read back below as 7.
	const Variant args[] = { texture, 8, 8, 0, int(Image::FORMAT_RGB8), int(VS::TEXTURE_TYPE_2D) };
	const Variant *arg_ptrs[] = { &args[0], &args[1], &args[2], &args[3], &args[4], &args[5] };
	Variant::CallError error;
	// This form of call reports its outcome in error, so a wrong argument count or type would show
	// up there.
	server.call("texture_allocate", arg_ptrs, 6, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(server.texture_get_flags(texture), 7u);

	server.call("free_rid", texture);
	EXPECT_EQ(server.freed, std::vector<RID>{ texture });

	EXPECT_EQ(Array(server.call("texture_debug_usage")).size(), 0);
	EXPECT_EQ(Array(server.call("instances_cull_aabb", AABB())).size(), 0);
}

TEST_F(VisualServerTest, ConvexCullingTakesOnlyPlanes) {
	Array planes;
	planes.push_back(Plane(0, 1, 0, 0));
	planes.push_back(Plane(1, 0, 0, 2));
	// The script array is turned into a list of planes before the virtual operation runs. Two
	// planes went in, so the first id is 2.
	const Array ids = server.call("instances_cull_convex", planes);
	EXPECT_EQ(ids.size(), 2);
	EXPECT_EQ(int64_t(ids[0]), 2);
	EXPECT_EQ(int64_t(ids[1]), 7);

	// One element of another type spoils the whole call. The two good planes are not culled
	// against on their own.
	planes.push_back(1);
	Array refused;
	EXPECT_REPORT(refused = server.call("instances_cull_convex", planes), "Condition ' v.get_type() != Variant::PLANE ' is true. returned: Array()");
	EXPECT_EQ(refused.size(), 0);
	// Still one query, from the first call: the refusal came before the server was asked.
	EXPECT_EQ(server.cull_queries, 1);
}

// Searches the full property list, since the hints are kept there and not with the value. An
// unknown key gives a default PropertyInfo, so the hint checks in the caller fail instead of
// reading something invalid.
PropertyInfo setting_info(const String &p_key) {
	List<PropertyInfo> list;
	ProjectSettings::get_singleton()->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == p_key) {
			return E->get();
		}
	}
	return PropertyInfo();
}

TEST_F(VisualServerTest, TheRenderingSettingsHaveTheirDefaultsAndHints) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	struct Case {
		const char *key;
		Variant value;
	};
	// Keys ending in .mobile are settings of their own, with defaults separate from the plain key.
	const Case cases[] = {
		{ "rendering/vram_compression/import_s3tc", true },
		{ "rendering/vram_compression/import_etc", false },
		{ "rendering/quality/directional_shadow/size.mobile", 2048 },
		{ "rendering/quality/shadow_atlas/quadrant_0_subdiv", 1 },
		{ "rendering/quality/shadow_atlas/quadrant_3_subdiv", 4 },
		{ "rendering/quality/shadows/filter_mode.mobile", 0 },
		{ "rendering/quality/shading/force_vertex_shading.mobile", true },
		{ "rendering/quality/depth_prepass/disable_for_vendors", "PowerVR,Mali,Adreno,Apple" },
		{ "rendering/quality/filters/use_nearest_mipmap_filter", false },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(settings->get(c.key) == c.value) << c.key;
	}
	// Definition order is the built-in order.
	EXPECT_LT(settings->get_order("rendering/vram_compression/import_pvrtc"), settings->get_order("rendering/quality/directional_shadow/size"));
	EXPECT_LT(settings->get_order("rendering/quality/depth_prepass/enable"), settings->get_order("rendering/quality/filters/use_nearest_mipmap_filter"));

	const PropertyInfo quadrant = setting_info("rendering/quality/shadow_atlas/quadrant_3_subdiv");
	EXPECT_EQ(quadrant.hint, PROPERTY_HINT_ENUM);
	// The stored value is a position in this list, not a number of shadows. The default of 4 for
	// quadrant 3 therefore selects "64 Shadows", counting "Disabled" as 0.
	EXPECT_EQ(tandu_test::u8(quadrant.hint_string), "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows");
	const PropertyInfo size = setting_info("rendering/quality/directional_shadow/size");
	EXPECT_EQ(size.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(tandu_test::u8(size.hint_string), "256,16384");

	// A value the project set survives a second server's definitions.
	settings->set("rendering/quality/shadows/filter_mode", 2);
	// Constructing another server runs the setting definitions again, which must not put the
	// default back over the 2 set above.
	RecordingVisualServer second;
	EXPECT_EQ(int(settings->get("rendering/quality/shadows/filter_mode")), 2);
	// The settings object outlives this test, so the 2 must not be left for later tests to find.
	settings->set("rendering/quality/shadows/filter_mode", 1);
}

} // namespace

namespace {

TEST_F(VisualServerTest, ConvexShapesBecomeTriangleSurfaces) {
	const RID box = server.mesh_create();
	// The vector gives half extents: the box reaches from -2 to 2 on y and is 6 long on z, as the
	// bounds below show.
	server.mesh_add_surface_from_planes(box, Geometry::build_box_planes(Vector3(1, 2, 3)));
	ASSERT_EQ(server.meshes[box].size(), 1u);
	const RecordingVisualServer::Surface &s = server.meshes[box][0];
	EXPECT_EQ(s.format, 0x3u | VS::ARRAY_COMPRESS_DEFAULT);
	// Six quads of two triangles each.
	EXPECT_EQ(s.vertex_count, 36);
	EXPECT_NEAR(s.aabb.position.y, -2, 1e-4);
	EXPECT_NEAR(s.aabb.size.z, 6, 1e-4);

	Geometry::MeshData data;
	data.vertices.push_back(Vector3(0, 0, 0));
	data.vertices.push_back(Vector3(1, 0, 0));
	data.vertices.push_back(Vector3(0, 1, 0));
	data.vertices.push_back(Vector3(1, 1, 0));
	Geometry::MeshData::Face quad;
	quad.plane = Plane(0, 0, 1, 0);
	// The corners are listed around the outline of the quad. The face is cut into a fan from its
	// first corner, (0, 1, 3) and (0, 3, 2), so vertex 2 is corner 3 and vertex 5 is corner 2.
	for (int i : { 0, 1, 3, 2 }) {
		quad.indices.push_back(i);
	}
	// Two corners cannot form a triangle, so this face adds nothing and the surface keeps the
	// quad's six vertices.
	Geometry::MeshData::Face line;
	line.indices.push_back(0);
	line.indices.push_back(1);
	data.faces.push_back(quad);
	data.faces.push_back(line);
	const RID mesh = server.mesh_create();
	server.mesh_add_surface_from_mesh_data(mesh, data);
	ASSERT_EQ(server.meshes[mesh].size(), 1u);
	const Array arrays = server.mesh_surface_get_arrays(mesh, 0);
	const PoolVector<Vector3> vertices = arrays[VS::ARRAY_VERTEX];
	const PoolVector<Vector3> normals = arrays[VS::ARRAY_NORMAL];
	ASSERT_EQ(vertices.size(), 6);
	EXPECT_EQ(vertices[0], Vector3(0, 0, 0));
	EXPECT_EQ(vertices[1], Vector3(1, 0, 0));
	EXPECT_EQ(vertices[2], Vector3(1, 1, 0));
	EXPECT_EQ(vertices[5], Vector3(0, 1, 0));
	// Every vertex of a face takes the normal of that face's plane.
	EXPECT_EQ(normals[4], Vector3(0, 0, 1));

	// A face naming a corner the data lacks refuses the surface.
	data.faces.ptrw()[1].indices.ptrw()[1] = 4;
	// The bad index, 4 where only 0 to 3 exist, sits in the two-corner face. Indices are thus
	// checked even in a face that yields no triangle.
	EXPECT_REPORT(server.mesh_add_surface_from_mesh_data(mesh, data), "Index f.indices[j]=4 out of size (vertex_count=4)");
	EXPECT_REPORT(server.mesh_add_surface_from_mesh_data(mesh, Geometry::MeshData()), "Condition ' array_len == 0 ' is true.");
	// Neither refused call left a partial surface behind; only the one from the valid data
	// remains.
	EXPECT_EQ(server.meshes[mesh].size(), 1u);
}

} // namespace
