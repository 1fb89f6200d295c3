/*
 * Renders two small 3D scenes through the full server into a real GL window and checks them twice:
 * against a stored image, and at chosen pixels whose colours follow from the scene. Each test
 * wires a viewport, scenario, camera and environment together, places meshes as instances in the
 * scenario, draws, and reads the window. The fixture keeps the shaders its materials use, so that
 * a test can free them after the materials. No lights are placed: colour comes from unshaded
 * materials, reflections, ambient light and fog.
 */
#include "servers/visual/visual_server_raster.h"

#include "core/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "servers/visual/shader_types.h"
#include "support/gl_test_context.h"
#include "support/image_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace visual_server_scene_golden_test {

using tandu_test::GLTestContext;
using tandu_test::Pixels;
typedef DodazoRuzudu VS;

// The rendering server over the GLES2 back end, drawing a 3D view into the
// test context's window.
class ServerSceneGoldenTest : public tandu_test::GLTest {
protected:
	ProjectSettings *own_settings = nullptr;
	DodazoRuzuduRaster *server = nullptr;
	// Materials compile against the shader types the engine makes at start.
	ShaderTypes *types = nullptr;

	void SetUp() override {
		// Made ahead of the skip check, so it exists even for a skipped test; TearDown therefore
		// deletes it outside the server's branch and after everything else.
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		GLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		RasterizerGLES2::make_current();
		server = memnew(DodazoRuzuduRaster);
		tandu_test::ReportCapture quiet; // The renderer line of start-up.
		server->init();
	}

	void TearDown() override {
		if (server) {
			// The server has to finish while the GL context still exists, so this comes before
			// GLTest::TearDown.
			server->finish();
			memdelete(server);
		}
		if (own_settings) {
			memdelete(own_settings);
		}
		GLTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}

	// Answers a material with its own shader. The caller frees the material; the shader goes into
	// shaders, to be freed once no material uses it.
	RID material(const char *p_code) {
		const RID shader = server->shader_create();
		server->shader_set_code(shader, p_code);
		const RID material = server->material_create();
		server->material_set_shader(material, shader);
		shaders.push_back(shader);
		return material;
	}

	std::vector<RID> shaders;
};

// A panorama 32 x 16: sky blue above, a red band around the horizon facing
// +Z, brown ground below.
Ref<Image> panorama() {
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 32; x++) {
			// Columns 12 to 19 are a quarter of the full turn, centred in the picture; rows 5 to 7
			// end right at the horizon, since the ground starts at row 8.
			const bool band = x >= 12 && x < 20 && y >= 5 && y < 8;
			if (y >= 8) {
				bytes.insert(bytes.end(), { 110, 70, 30 });
			} else if (band) {
				bytes.insert(bytes.end(), { 230, 30, 30 });
			} else {
				bytes.insert(bytes.end(), { 60, 120, 210 });
			}
		}
	}
	return tandu_test::make_image(32, 16, Image::FORMAT_RGB8, bytes);
}

// A sky behind a view of two mirror spheres: the left one reflects the sky
// through its radiance, the right one stands in a reflection probe that the
// server renders over its first frames and reflects the green cube beside it.
TEST_F(ServerSceneGoldenTest, SkyAndAReflectionProbeThroughTheServer) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT), 0);
	server->viewport_set_active(viewport, true);
	const RID scenario = server->scenario_create();
	server->viewport_set_scenario(viewport, scenario);
	const RID camera = server->camera_create();
	server->camera_set_perspective(camera, 60, 0.1, 100);
	server->camera_set_transform(camera, Transform(Basis(), Vector3(0, 0, 3)));
	server->viewport_attach_camera(viewport, camera);

	const RID texture = server->texture_create();
	server->texture_allocate(texture, 32, 16, 0, Image::FORMAT_RGB8, VS::TEXTURE_TYPE_2D, VS::TEXTURE_FLAG_FILTER);
	server->texture_set_data(texture, panorama(), 0);
	const RID sky = server->sky_create();
	server->sky_set_texture(sky, texture, 64);
	const RID env = server->environment_create();
	server->environment_set_background(env, VS::ENV_BG_SKY);
	server->environment_set_sky(env, sky);
	// The last argument keeps the sky out of the ambient light, so the sky reaches the spheres
	// only as a reflection.
	server->environment_set_ambient_light(env, Color(0.1, 0.1, 0.1), 1.0, 0.0);
	server->scenario_set_environment(scenario, env);

	const RID sphere = server->make_sphere_mesh(16, 16, 0.6);
	// White and fully metallic: the surface has no diffuse colour of its own and shows what it
	// reflects.
	const RID mirror = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.1; }");
	const RID green = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(0.1, 0.9, 0.2); }");
	// The server owns this mesh and releases it in finish(), so it is missing from the frees at
	// the end.
	const RID cube = server->get_test_cube();

	std::vector<RID> instances;
	// Puts a base into the scenario and remembers the instance for freeing. An empty material
	// leaves the base's own look, as the probe needs.
	auto place = [&](RID p_base, const Transform &p_transform, RID p_material) {
		const RID instance = server->instance_create2(p_base, scenario);
		server->instance_set_transform(instance, p_transform);
		if (p_material.is_valid()) {
			server->instance_geometry_set_material_override(instance, p_material);
		}
		instances.push_back(instance);
	};
	place(sphere, Transform(Basis(), Vector3(-1.6, 0, 0)), mirror);
	place(sphere, Transform(Basis(), Vector3(1, 0, 0)), mirror);
	place(cube, Transform(Basis().scaled(Vector3(0.4, 0.4, 0.4)), Vector3(2.4, 0, 0)), green);

	const RID probe = server->reflection_probe_create();
	// Extents are measured from the centre, so around x = 1 the box spans -1 to 3. The right
	// sphere and the cube at 2.4 are inside; the left sphere, centred at -1.6 with radius 0.6,
	// ends at -1 and stays out.
	server->reflection_probe_set_extents(probe, Vector3(2, 2, 2));
	server->reflection_probe_set_resolution(probe, 32);
	place(probe, Transform(Basis(), Vector3(1, 0, 0)), RID());

	// The probe draws one face a frame, then its rough levels.
	for (int frame = 0; frame < 9; frame++) {
		// Six of the nine frames go to the cube faces, which leaves three for the rough levels.
		// Reading the window sooner could catch an unfinished probe.
		server->draw(true, 0);
	}
	const Pixels &window = os().presented;
	// A mismatch does not end the test, so the pixel checks below still run and tell which part of
	// the picture is off.
	EXPECT_TRUE(tandu_test::matches_golden("servers", "sky_and_reflection_probe", window));
	// The sky above, the ground below.
	const uint8_t *up = window.at(80, 3);
	// Bytes are red, green, blue. The sky is (60, 120, 210), more blue than red; the ground is
	// (110, 70, 30), the reverse.
	EXPECT_GT(up[2], up[0]);
	const uint8_t *down = window.at(80, 116);
	EXPECT_GT(down[0], down[2]);
	// Both mirrors reflect the red band behind the camera; only the one in
	// the probe's box shows the green cube at its right edge.
	for (int x : { 18, 115 }) {
		const uint8_t *band = window.at(x, 57);
		// The band's red is 230, while sky and ground have 60 and 110, so 150 separates them and
		// leaves room for blur.
		EXPECT_GT(band[0], 150) << x;
	}
	const uint8_t *probed = window.at(133, 58);
	// The margin of 60 rules out plain sky, whose green of 120 is exactly 60 above its red. The
	// cube's own colour is about (26, 230, 51), far beyond it.
	EXPECT_GT(probed[1], probed[0] + 60);
	const uint8_t *unprobed = window.at(41, 58);
	// The matching spot on the left sphere: sky has less green than blue, the cube would have far
	// more.
	EXPECT_LT(unprobed[1], unprobed[2]);

	// Instances go first, then the bases and materials they refer to, then the shaders.
	for (const RID &instance : instances) {
		server->free(instance);
	}
	server->free(probe);
	server->free(mirror);
	server->free(green);
	for (const RID &shader : shaders) {
		server->free(shader);
	}
	server->free(sphere);
	server->free(env);
	server->free(sky);
	server->free(texture);
	server->free(camera);
	server->free(scenario);
	server->free(viewport);
}

// The server's test cube far off in depth fog, a transparent test cube over
// it, and a quad skinned by a skeleton whose second bone moved its upper
// edge to the right.
TEST_F(ServerSceneGoldenTest, FogTransparencyAndSkinningThroughTheServer) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT), 0);
	server->viewport_set_active(viewport, true);
	const RID scenario = server->scenario_create();
	server->viewport_set_scenario(viewport, scenario);
	const RID camera = server->camera_create();
	server->camera_set_perspective(camera, 60, 0.1, 100);
	server->camera_set_transform(camera, Transform(Basis(), Vector3(0, 0, 3)));
	server->viewport_attach_camera(viewport, camera);

	const RID env = server->environment_create();
	server->environment_set_background(env, VS::ENV_BG_COLOR);
	server->environment_set_bg_color(env, Color(0, 0, 0.4));
	// With no lights in the scene, this white ambient light is what makes the uncovered test cube
	// visible.
	server->environment_set_ambient_light(env, Color(1, 1, 1), 1.0, 0.0);
	// The fog has the background's colour, so a distant object fades into the background.
	server->environment_set_fog(env, true, Color(0, 0, 0.4, 1), Color(1, 1, 1), 0);
	// Fog builds up between 3 and 12 units from the camera at z = 3. The far cube's centre, at z =
	// -8, is 11 away and nearly swallowed; the quad at z = 0 is where fog only begins.
	server->environment_set_fog_depth(env, true, 3, 12, 1, false, 1);
	server->scenario_set_environment(scenario, env);

	const RID glass = material("shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); ALPHA = 0.5; }");
	const RID plain = material("shader_type spatial; render_mode unshaded, cull_disabled; void fragment() { ALBEDO = vec3(1.0, 1.0, 0.0); }");
	const RID cube = server->get_test_cube();

	// A quad whose upper vertices follow bone 1.
	PoolVector<Vector3> vertices;
	PoolVector<int> bones;
	PoolVector<real_t> weights;
	const Vector3 corners[4] = { Vector3(-0.4, -0.4, 0), Vector3(0.4, -0.4, 0), Vector3(0.4, 0.4, 0), Vector3(-0.4, 0.4, 0) };
	// Two triangles without an index array, so corners 0 and 2 appear twice and six vertices are
	// written.
	const int order[6] = { 0, 2, 1, 0, 3, 2 };
	for (int i : order) {
		vertices.push_back(corners[i]);
		// Corners 2 and 3, at y = 0.4, follow bone 1; the lower two follow bone 0.
		const int bone = corners[i].y > 0 ? 1 : 0;
		for (int j = 0; j < 4; j++) {
			// Each vertex carries four bone and weight entries. The first takes the full weight
			// and the rest are zero, which makes 24 entries in each array for six vertices.
			bones.push_back(j == 0 ? bone : 0);
			weights.push_back(j == 0 ? 1.0 : 0.0);
		}
	}
	Array arrays;
	// The array needs a slot for every kind of vertex data; those not filled in below stay null.
	ASSERT_EQ(arrays.resize(VS::ARRAY_MAX), OK);
	arrays[VS::ARRAY_VERTEX] = vertices;
	arrays[VS::ARRAY_BONES] = bones;
	arrays[VS::ARRAY_WEIGHTS] = weights;
	const RID quad = server->mesh_create();
	server->mesh_add_surface_from_arrays(quad, VS::PRIMITIVE_TRIANGLES, arrays);
	const RID skeleton = server->skeleton_create();
	server->skeleton_allocate(skeleton, 2, false);
	server->skeleton_bone_set_transform(skeleton, 0, Transform());
	// Bone 0 keeps the lower edge in place while bone 1 shifts the upper one by half the quad's
	// width of 0.8. With the instance at x = 1, the lower edge runs from 0.6 to 1.4 and the upper
	// from 1.0 to 1.8.
	server->skeleton_bone_set_transform(skeleton, 1, Transform(Basis(), Vector3(0.4, 0, 0)));

	std::vector<RID> instances;
	auto place = [&](RID p_base, const Transform &p_transform, RID p_material) {
		const RID instance = server->instance_create2(p_base, scenario);
		server->instance_set_transform(instance, p_transform);
		if (p_material.is_valid()) {
			server->instance_geometry_set_material_override(instance, p_material);
		}
		instances.push_back(instance);
		return instance;
	};
	place(cube, Transform(Basis(), Vector3(-1.5, 0, -8)), RID());
	place(cube, Transform(Basis().scaled(Vector3(0.5, 0.5, 0.5)), Vector3(-0.9, 0, 0.5)), glass);
	const RID skinned = place(quad, Transform(Basis(), Vector3(1, 0, 0)), plain);
	// The skeleton belongs to the instance, not the mesh, which is why place answers the instance
	// here.
	server->instance_attach_skeleton(skinned, skeleton);

	server->draw(true, 0);
	const Pixels &window = os().presented;
	EXPECT_TRUE(tandu_test::matches_golden("servers", "fog_transparency_skinning", window));
	// Half red over the background (0, 0, 102) gives (128, 0, 51). Over the far cube red rises to
	// 142: the extra 14 is half of about 28, all that the fog leaves of the cube. The last two
	// rows tell bending from sliding: the lower edge has stayed, and the background shows where
	// the upper left corner used to be.
	struct Expected {
		int x, y;
		int r, g, b;
		const char *what;
	} expected[] = {
		{ 30, 60, 128, 0, 51, "half red over the background" },
		{ 64, 60, 142, 14, 59, "half red over the cube nearly lost in the fog" },
		{ 135, 50, 255, 255, 0, "the quad's upper edge moved right" },
		{ 105, 70, 255, 255, 0, "its lower edge stayed" },
		{ 110, 48, 0, 0, 102, "where its upper left corner was" },
	};
	for (const Expected &x : expected) {
		const uint8_t *p = window.at(x.x, x.y);
		// A tolerance of 3 absorbs rounding in blending, fog and the 8-bit window.
		EXPECT_NEAR(p[0], x.r, 3) << x.what;
		EXPECT_NEAR(p[1], x.g, 3) << x.what;
		EXPECT_NEAR(p[2], x.b, 3) << x.what;
	}

	// The test cube is again left to the server; all else made here is freed, instances before
	// what they use.
	for (const RID &instance : instances) {
		server->free(instance);
	}
	server->free(skeleton);
	server->free(quad);
	server->free(glass);
	server->free(plain);
	for (const RID &shader : shaders) {
		server->free(shader);
	}
	server->free(env);
	server->free(camera);
	server->free(scenario);
	server->free(viewport);
}

} // namespace visual_server_scene_golden_test
