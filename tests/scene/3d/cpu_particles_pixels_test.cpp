// A seeded one-shot burst of 16 CPU particles, unshaded quads coloured per
// particle, handed over as the node's multimesh buffer and drawn by the GLES2
// renderer: each quad lands where the step put its particle, the frame
// matches its golden, and a second seeded run gives the same pixels.

#include "scene/3d/cpu_particles.h"

#include "core/math/math_funcs.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/scene_test_util.h"
#include "../../drivers/gles2/scene_view_fixture.h"
#include "support/storage_mesh_server.h"

using namespace tandu_test;
using namespace tandu_test::scene_view;

namespace cpu_particles_pixels_test {

const int BURST_SIZE = 16;
// The ortho view spans [-VIEW_EXTENT, VIEW_EXTENT] on both axes.
const float VIEW_EXTENT = 2;

class CPUParticlesPixelsTest : public GLES2Test {
protected:
	StorageMeshServer *server = nullptr;

	void SetUp() override {
		ensure_scene_types();
		GLES2Test::SetUp();
		if (!storage) {
			return;
		}
		server = memnew(StorageMeshServer(storage));
	}
	void TearDown() override {
		if (server) {
			memdelete(server);
		}
		GLES2Test::TearDown();
	}

	// A burst in the view's plane: flattened, all emitted at once, spread
	// all round, moving one step at random speeds and hues.
	CPUParticles *make_burst(const Ref<Mesh> &p_quad) {
		Math::seed(20261219);
		CPUParticles *p = memnew(CPUParticles);
		p->set_amount(BURST_SIZE);
		p->set_one_shot(true);
		p->set_explosiveness_ratio(1);
		p->set_particle_flag(CPUParticles::FLAG_DISABLE_Z, true);
		p->set_spread(180);
		p->set_gravity(Vector3());
		p->set_param(CPUParticles::PARAM_INITIAL_LINEAR_VELOCITY, 6);
		p->set_param_randomness(CPUParticles::PARAM_INITIAL_LINEAR_VELOCITY, 0.8f);
		p->set_param(CPUParticles::PARAM_HUE_VARIATION, 0.5f);
		p->set_param_randomness(CPUParticles::PARAM_HUE_VARIATION, 1);
		p->set_color(Color(1, 0.3, 0.1));
		p->set_mesh(p_quad);
		p->step(0.001f);
		p->step(0.25f);
		p->fill_buffer();
		p->call("_update_render_thread");
		return p;
	}

	Pixels draw(CPUParticles *p_particles, RID p_material) {
		RasterizerSceneGLES2 *scene = scene_renderer_of(rasterizer);
		RID env = scene->environment_create();
		scene->environment_set_background(env, DodazoRuzudu::ENV_BG_COLOR);
		scene->environment_set_bg_color(env, Color(0, 0, 0));
		ViewInstance instance;
		instance.base_type = DodazoRuzudu::INSTANCE_MULTIMESH;
		instance.base = p_particles->get_multimesh();
		instance.material_override = p_material;
		RasterizerScene::InstanceBase *list[1] = { &instance };
		SceneView view;
		view.size = 128;
		view.projection.set_orthogonal(-VIEW_EXTENT, VIEW_EXTENT, -VIEW_EXTENT, VIEW_EXTENT, 0.1, 10);
		Pixels pixels = render_scene_view(rasterizer, storage, list, 1, env, view);
		scene->free(env);
		return pixels;
	}
};

TEST_F(CPUParticlesPixelsTest, SeededBurstLandsWhereTheStepPutsIt) {
	Ref<QuadMesh> quad;
	quad.instance();
	quad->set_size(Vector2(0.16, 0.16));
	RID shader;
	RID material = make_view_material(storage, "shader_type spatial; render_mode unshaded, cull_disabled; void fragment() { ALBEDO = COLOR.rgb; }", shader);

	CPUParticles *burst = make_burst(quad);
	Pixels pixels = draw(burst, material);
	EXPECT_TRUE(matches_golden("scene", "cpu_particles_burst", pixels));

	// Every particle's centre is drawn in its own colour (the colours pass
	// through the 8-bit instance colour and the sRGB-free unshaded path).
	const PoolVector<CPUParticles::Particle> ps = burst->get_particles();
	int inside = 0;
	for (int i = 0; i < BURST_SIZE; i++) {
		const CPUParticles::Particle p = ps[i];
		ASSERT_TRUE(p.active) << i;
		const Vector3 o = p.transform.origin;
		EXPECT_EQ(o.z, 0.0f);
		if (std::fabs(o.x) > VIEW_EXTENT - 0.1f || std::fabs(o.y) > VIEW_EXTENT - 0.1f) {
			continue;
		}
		inside++;
		const int x = int((o.x / VIEW_EXTENT * 0.5f + 0.5f) * 128);
		const int y = int((0.5f - o.y / VIEW_EXTENT * 0.5f) * 128);
		const uint8_t *px = pixels.at(x, y);
		const Color c = p.color;
		EXPECT_NEAR(px[0], CLAMP(c.r, 0.0f, 1.0f) * 255, 12) << i << " at " << x << "," << y;
		EXPECT_NEAR(px[1], CLAMP(c.g, 0.0f, 1.0f) * 255, 12) << i;
		EXPECT_NEAR(px[2], CLAMP(c.b, 0.0f, 1.0f) * 255, 12) << i;
	}
	EXPECT_GE(inside, 8);
	// Away from every particle, the background.
	EXPECT_EQ(pixels.at(0, 0)[0], 0);

	// The same seed, the same frame.
	memdelete(burst);
	burst = make_burst(quad);
	Pixels again = draw(burst, material);
	EXPECT_EQ(again.rgba, pixels.rgba);
	memdelete(burst);

	storage->free(material);
	storage->free(shader);
}

} // namespace cpu_particles_pixels_test
