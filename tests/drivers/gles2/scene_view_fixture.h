/*
 * Draws small 3D scenes offscreen so a test can look at the resulting pixels. A mesh from
 * make_sphere and a material from make_view_material go into the caller's instances, and
 * render_scene_view draws one frame of them and reads it back. Only the render target is freed
 * here; meshes, shaders and materials stay in the storage until the caller frees them.
 */
#pragma once

#include "gles2_test_fixture.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include <cmath>
#include <vector>

// Meshes, materials and a view for the 3D renderer's pixel tests.
namespace tandu_test {
namespace scene_view {

// The cast is unchecked: it holds only while the rasterizer's scene is a RasterizerSceneGLES2.
inline RasterizerSceneGLES2 *scene_renderer_of(RasterizerGLES2 *p_rasterizer) {
	return static_cast<RasterizerSceneGLES2 *>(p_rasterizer->get_scene());
}

// Both callbacks do nothing, so a test that changes or frees the base must bring the instance up
// to date itself.
struct ViewInstance : RasterizerScene::InstanceBase {
	void base_removed() override {}
	void base_changed(bool, bool) override {}
};

// A sphere of p_rings x p_sectors quads with normals and tangents, radius 0.5, wound clockwise seen
// from outside like the engine's meshes.
inline RID make_sphere(RasterizerStorageGLES2 *p_storage, int p_rings = 16, int p_sectors = 24) {
	// Ten interleaved floats a vertex: position, normal, then a tangent whose fourth value is the
	// binormal's sign.
	std::vector<float> data;
	auto point = [&](int p_ring, int p_sector) {
		const float theta = Math_PI * p_ring / p_rings;
		const float phi = 2.0f * Math_PI * p_sector / p_sectors;
		const Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
		// The tangent runs around the vertical axis.
		data.insert(data.end(), { n.x * 0.5f, n.y * 0.5f, n.z * 0.5f, n.x, n.y, n.z, -std::sin(phi), 0.0f, std::cos(phi), 1.0f });
	};
	// Quads share no vertices: 16 rings of 24 sectors give 2304 vertices. At each pole one
	// triangle of the quad collapses to no area.
	for (int r = 0; r < p_rings; r++) {
		for (int s = 0; s < p_sectors; s++) {
			point(r, s);
			point(r + 1, s + 1);
			point(r, s + 1);
			point(r, s);
			point(r + 1, s);
			point(r + 1, s + 1);
		}
	}
	const int count = int(data.size() / 10);
	PoolVector<uint8_t> array;
	EXPECT_EQ(array.resize(data.size() * sizeof(float)), OK);
	memcpy(array.write().ptr(), data.data(), data.size() * sizeof(float));
	RID mesh = p_storage->mesh_create();
	p_storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX | DodazoRuzudu::ARRAY_FORMAT_NORMAL | DodazoRuzudu::ARRAY_FORMAT_TANGENT, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, count, PoolVector<uint8_t>(), 0, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	return mesh;
}

inline RID make_view_material(RasterizerStorageGLES2 *p_storage, const char *p_code, RID &r_shader) {
	r_shader = p_storage->shader_create();
	p_storage->shader_set_code(r_shader, p_code);
	RID material = p_storage->material_create();
	p_storage->material_set_shader(material, r_shader);
	// Shaders go first, since a material is brought up to date against its shader.
	p_storage->update_dirty_shaders();
	p_storage->update_dirty_materials();
	return material;
}

struct SceneView {
	Transform camera;
	CameraMatrix projection;
	int size = 64;
	bool transparent = false;

	SceneView() {
		// The aspect of 1 fits the square target. From 2.5 units away the sphere is about 19 of
		// the 64 pixels wide.
		projection.set_perspective(70, 1, 0.1, 100);
		camera.origin = Vector3(0, 0, 2.5);
	}
};

inline Pixels render_scene_view(RasterizerGLES2 *p_rasterizer, RasterizerStorageGLES2 *p_storage, RasterizerScene::InstanceBase **p_list, int p_count, RID p_env, const SceneView &p_view = SceneView(), RID *p_lights = nullptr, int p_light_count = 0) {
	RasterizerSceneGLES2 *scene = scene_renderer_of(p_rasterizer);
	RID target = p_storage->render_target_create();
	p_storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_view.transparent);
	p_storage->render_target_set_size(target, p_view.size, p_view.size);
	p_rasterizer->begin_frame(0.016);
	p_rasterizer->set_current_render_target(target);
	scene->render_scene(p_view.camera, p_view.projection, false, p_list, p_count, p_lights, p_light_count, nullptr, 0, p_env, RID(), RID(), RID(), 0);
	// The target's own framebuffer is bound for the read, whatever the renderer left bound.
	glBindFramebuffer(GL_FRAMEBUFFER, p_storage->render_target_get(target)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, p_view.size, p_view.size);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	// The target is let go of before it is freed, so the rasterizer does not keep a dead one as
	// current.
	p_rasterizer->set_current_render_target(RID());
	p_storage->free(target);
	return pixels;
}

} // namespace scene_view
} // namespace tandu_test
