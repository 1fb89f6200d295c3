// Shadows through the rendering server on the GLES2 back end: the server
// culls each light's casters, works out its shadow cameras and asks the
// renderer for its passes; the window shows the test cube's shadow.

#include "servers/visual/visual_server_raster.h"

#include "core/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "servers/visual/shader_types.h"
#include "support/gl_test_context.h"
#include "support/image_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace visual_server_shadow_golden_test {

using tandu_test::GLTestContext;
using tandu_test::Pixels;
typedef DodazoRuzudu VS;

class ServerShadowTest : public tandu_test::GLTest {
protected:
	ProjectSettings *own_settings = nullptr;
	// Materials compile against the shader types.
	ShaderTypes *own_types = nullptr;
	DodazoRuzuduRaster *server = nullptr;
	RID viewport, scenario, camera, env, mesh, floor, cube;

	void SetUp() override {
		GLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		own_types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
		RasterizerGLES2::make_current();
		server = memnew(DodazoRuzuduRaster);
		tandu_test::ReportCapture quiet; // The renderer line of start-up.
		server->init();

		viewport = server->viewport_create();
		server->viewport_set_size(viewport, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
		server->viewport_attach_to_screen(viewport, Rect2(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT), 0);
		server->viewport_set_active(viewport, true);
		server->viewport_set_shadow_atlas_size(viewport, 1024);
		server->viewport_set_shadow_atlas_quadrant_subdivision(viewport, 0, 1);
		scenario = server->scenario_create();
		server->viewport_set_scenario(viewport, scenario);
		env = server->environment_create();
		server->environment_set_background(env, VS::ENV_BG_COLOR);
		server->environment_set_bg_color(env, Color(0.2, 0.2, 0.3));
		server->environment_set_ambient_light(env, Color(0.15, 0.15, 0.15), 1.0, 0.0);
		server->scenario_set_environment(scenario, env);
		camera = server->camera_create();
		server->camera_set_perspective(camera, 60, 0.1, 50);
		server->camera_set_transform(camera, Transform(Basis(), Vector3(0, 2.4, 3.4)).looking_at(Vector3(0, -0.5, 0), Vector3(0, 1, 0)));
		server->viewport_attach_camera(viewport, camera);

		// The server's test cube, two units wide, as the cube and as a slab
		// under it.
		mesh = server->get_test_cube();
		floor = server->instance_create2(mesh, scenario);
		server->instance_set_transform(floor, Transform(Basis().scaled(Vector3(3, 0.1, 3)), Vector3(0, -0.8, 0)));
		cube = server->instance_create2(mesh, scenario);
		server->instance_set_transform(cube, Transform(Basis(Vector3(0, 1, 0), 0.5).scaled(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.1, 0)));
	}

	void TearDown() override {
		if (server) {
			server->free(cube);
			server->free(floor);
			server->free(camera);
			server->free(env);
			server->free(scenario);
			server->free(viewport);
			server->finish();
			memdelete(server);
		}
		if (own_types) {
			memdelete(own_types);
		}
		if (own_settings) {
			memdelete(own_settings);
		}
		GLTest::TearDown();
	}

	Pixels frame() {
		server->draw(true, 0);
		return os().presented;
	}

	// The shadow darkens some pixels by a clear step and brightens none.
	void expect_shadow(const Pixels &p_shadowed, const Pixels &p_lit, int p_min_pixels) {
		ASSERT_EQ(p_shadowed.width, p_lit.width);
		int darker = 0;
		int brighter = 0;
		for (int y = 0; y < p_lit.height; y++) {
			for (int x = 0; x < p_lit.width; x++) {
				const int a = p_shadowed.at(x, y)[1];
				const int b = p_lit.at(x, y)[1];
				darker += a + 20 < b;
				brighter += a > b + 2;
			}
		}
		EXPECT_GE(darker, p_min_pixels);
		EXPECT_EQ(brighter, 0);
	}
};

// Each light kind and shadow mode casts the test cube's shadow on the slab.
TEST_F(ServerShadowTest, LightKindsAndShadowModes) {
	const Transform sun(Basis(Vector3(0, 1, 0), 2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3());
	const Transform above(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0.6, 2.2, 0.2));
	// Pointing down like the spot light, so that the paraboloid seam (at the
	// rim, where the halves draw large triangles too straight) misses the cube.
	const Transform beside(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0.5, 2.0, 0.1));
	struct Case {
		VS::LightType type;
		Transform transform;
		int mode;
		const char *golden;
	} cases[] = {
		{ VS::LIGHT_DIRECTIONAL, sun, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, "shadow_directional" },
		{ VS::LIGHT_DIRECTIONAL, sun, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, "shadow_directional_2_splits" },
		{ VS::LIGHT_DIRECTIONAL, sun, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, "shadow_directional_4_splits" },
		{ VS::LIGHT_SPOT, above, 0, "shadow_spot" },
		{ VS::LIGHT_OMNI, beside, VS::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID, "shadow_omni_paraboloid" },
		{ VS::LIGHT_OMNI, beside, VS::LIGHT_OMNI_SHADOW_CUBE, "shadow_omni_cube" },
	};
	for (const Case &c : cases) {
		RID light = c.type == VS::LIGHT_DIRECTIONAL ? server->directional_light_create() : c.type == VS::LIGHT_SPOT ? server->spot_light_create() : server->omni_light_create();
		server->light_set_param(light, VS::LIGHT_PARAM_RANGE, 8);
		server->light_set_param(light, VS::LIGHT_PARAM_SPOT_ANGLE, 60);
		server->light_set_param(light, VS::LIGHT_PARAM_ENERGY, c.type == VS::LIGHT_DIRECTIONAL ? 0.6 : 1.0);
		if (c.type == VS::LIGHT_DIRECTIONAL) {
			server->light_directional_set_shadow_mode(light, VS::LightDirectionalShadowMode(c.mode));
		} else if (c.type == VS::LIGHT_OMNI) {
			server->light_omni_set_shadow_mode(light, VS::LightOmniShadowMode(c.mode));
		}
		RID instance = server->instance_create2(light, scenario);
		server->instance_set_transform(instance, c.transform);

		const Pixels lit = frame();
		server->light_set_shadow(light, true);
		const Pixels shadowed = frame();
		EXPECT_TRUE(tandu_test::matches_golden("servers", c.golden, shadowed)) << c.golden;
		expect_shadow(shadowed, lit, 200);

		server->free(instance);
		server->free(light);
	}
}

} // namespace visual_server_shadow_golden_test
