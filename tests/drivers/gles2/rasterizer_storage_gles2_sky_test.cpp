#include "gles2_test_fixture.h"

#include "drivers/gles2/gl_owners.h"

#include "support/image_test_util.h"

#include <GLES2/gl2.h>

#include <cstdlib>

using namespace tandu_test;

namespace {

using StorageGLES2Skies = GLES2Test;

// One level of one face of a cube map, read through a framebuffer (the
// context is newer than ES 2, which attaches level 0 only).
Pixels read_cube_face(GLuint p_cube, int p_face, int p_level, int p_size) {
	static const GLenum faces[6] = {
		GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
		GL_TEXTURE_CUBE_MAP_POSITIVE_X,
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
		GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
		GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
	};
	GLFramebuffer fbo;
	glBindFramebuffer(GL_FRAMEBUFFER, fbo.make());
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faces[p_face], p_cube, p_level);
	Pixels pixels;
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
		pixels = GLTestContext::read_pixels(0, 0, p_size, p_size);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return pixels;
}

::testing::AssertionResult near_color(const uint8_t *p_pixel, const uint8_t p_expected[3], int p_tolerance) {
	for (int i = 0; i < 3; i++) {
		if (std::abs(int(p_pixel[i]) - int(p_expected[i])) > p_tolerance) {
			return ::testing::AssertionFailure() << "pixel (" << int(p_pixel[0]) << ", " << int(p_pixel[1]) << ", " << int(p_pixel[2]) << ") expected ("
			                                     << int(p_expected[0]) << ", " << int(p_expected[1]) << ", " << int(p_expected[2]) << ")";
		}
	}
	return ::testing::AssertionSuccess();
}

RID make_panorama(RasterizerStorageGLES2 *p_storage, int p_width, int p_height, const std::vector<uint8_t> &p_rgb) {
	RID texture = p_storage->texture_create();
	p_storage->texture_allocate(texture, p_width, p_height, 0, Image::FORMAT_RGB8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER);
	p_storage->texture_set_data(texture, make_image(p_width, p_height, Image::FORMAT_RGB8, p_rgb), 0);
	return texture;
}

// A radiance size gives a cube map of half that size and one level per
// halving; a panorama of one colour stays that colour at every roughness.
TEST_F(StorageGLES2Skies, LevelsFollowTheRadianceSize) {
	const uint8_t color[3] = { 200, 120, 40 };
	std::vector<uint8_t> rgb;
	for (int i = 0; i < 8 * 4; i++) {
		rgb.insert(rgb.end(), color, color + 3);
	}
	RID panorama = make_panorama(storage, 8, 4, rgb);

	struct Case {
		int radiance_size;
		int levels;
	} cases[] = { { 256, 8 }, { 64, 6 }, { 2, 1 } };
	for (const Case &c : cases) {
		RID sky = storage->sky_create();
		storage->sky_set_texture(sky, panorama, c.radiance_size);
		const GLuint radiance = storage->sky_get(sky)->radiance.get();
		ASSERT_NE(radiance, 0u);
		int size = c.radiance_size / 2;
		for (int level = 0; level < c.levels; level++, size /= 2) {
			for (int face = 0; face < 6; face++) {
				Pixels pixels = read_cube_face(radiance, face, level, size);
				ASSERT_EQ(pixels.width, size) << "level " << level;
				EXPECT_TRUE(near_color(pixels.at(size / 2, size / 2), color, 3)) << "size " << c.radiance_size << " level " << level << " face " << face;
				EXPECT_TRUE(near_color(pixels.at(0, 0), color, 3)) << "size " << c.radiance_size << " level " << level << " face " << face;
			}
		}
		EXPECT_EQ(size, 0);
		storage->free(sky);
	}

	// Below 2 the cube map has no texel and nothing is drawn.
	RID sky = storage->sky_create();
	EXPECT_NO_REPORT(storage->sky_set_texture(sky, panorama, 1));
	EXPECT_NE(storage->sky_get(sky)->radiance.get(), 0u);
	storage->free(sky);
	storage->free(panorama);
}

// Level 0 projects the panorama onto the faces -X, +X, -Y, +Y, -Z, +Z in
// that order.
TEST_F(StorageGLES2Skies, FacesLookTheirWay) {
	// Columns by longitude (u 0 faces +Z, 0.25 +X, 0.5 -Z, 0.75 -X), the top
	// row up and the bottom row down.
	const uint8_t up[3] = { 250, 0, 0 };
	const uint8_t down[3] = { 0, 0, 250 };
	const uint8_t pos_x[3] = { 0, 250, 0 };
	const uint8_t neg_x[3] = { 250, 250, 0 };
	const uint8_t pos_z[3] = { 0, 250, 250 };
	const uint8_t neg_z[3] = { 250, 0, 250 };
	const uint8_t *columns[8] = { pos_z, pos_x, pos_x, neg_z, neg_z, neg_x, neg_x, pos_z };
	std::vector<uint8_t> rgb;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			const uint8_t *c = y == 0 ? up : y == 3 ? down : columns[x];
			rgb.insert(rgb.end(), c, c + 3);
		}
	}
	RID panorama = make_panorama(storage, 8, 4, rgb);
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, panorama, 32);

	const uint8_t *faces[6] = { neg_x, pos_x, down, up, neg_z, pos_z };
	for (int face = 0; face < 6; face++) {
		Pixels pixels = read_cube_face(storage->sky_get(sky)->radiance.get(), face, 0, 16);
		ASSERT_EQ(pixels.width, 16);
		EXPECT_TRUE(near_color(pixels.at(8, 8), faces[face], 3)) << "face " << face;
		// Filtered from level 0 at roughness 0.2, the lobe stays within the
		// face's own colour region.
		Pixels filtered = read_cube_face(storage->sky_get(sky)->radiance.get(), face, 1, 8);
		ASSERT_EQ(filtered.width, 8);
		EXPECT_TRUE(near_color(filtered.at(4, 4), faces[face], 12)) << "face " << face;
	}
	storage->free(sky);
	storage->free(panorama);
}

TEST_F(StorageGLES2Skies, PanoramaReplacedAndCleared) {
	RID panorama = make_panorama(storage, 2, 1, { 10, 20, 30, 10, 20, 30 });
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, panorama, 8);
	const GLuint first = storage->sky_get(sky)->radiance.get();
	EXPECT_TRUE(glIsTexture(first));

	// The same panorama again builds a new map over the old one's grave.
	storage->sky_set_texture(sky, panorama, 8);
	const GLuint second = storage->sky_get(sky)->radiance.get();
	EXPECT_TRUE(glIsTexture(second));
	EXPECT_EQ(storage->sky_get(sky)->panorama, panorama);

	storage->sky_set_texture(sky, RID(), 8);
	EXPECT_EQ(storage->sky_get(sky)->radiance.get(), 0u);
	EXPECT_FALSE(glIsTexture(second));
	EXPECT_FALSE(storage->sky_get(sky)->panorama.is_valid());

	// A handle that names no texture is refused instead of bound.
	RID freed = make_panorama(storage, 1, 1, { 1, 2, 3 });
	storage->free(freed);
	EXPECT_REPORTS(storage->sky_set_texture(sky, freed, 8), "Condition ' !texture ' is true.");
	EXPECT_EQ(storage->sky_get(sky)->radiance.get(), 0u);
	EXPECT_REPORTS(storage->sky_set_texture(panorama, panorama, 8), "Condition ' !sky ' is true.");

	storage->sky_set_texture(sky, panorama, 8);
	const GLuint last = storage->sky_get(sky)->radiance.get();
	EXPECT_TRUE(storage->free(sky));
	EXPECT_FALSE(glIsTexture(last));
	storage->free(panorama);
}

// GI probes and particles keep nothing here and answer with fixed values.
TEST_F(StorageGLES2Skies, InactiveKindsAnswerFixedValues) {
	EXPECT_FALSE(storage->gi_probe_create().is_valid());
	EXPECT_FALSE(storage->gi_probe_dynamic_data_create(4, 4, 4, RasterizerStorage::GI_PROBE_UNCOMPRESSED).is_valid());
	RID any = storage->texture_create();
	storage->gi_probe_set_energy(any, 3);
	EXPECT_EQ(storage->gi_probe_get_energy(any), 0.0f);
	EXPECT_EQ(storage->gi_probe_get_bounds(any), AABB());
	EXPECT_EQ(storage->gi_probe_get_to_cell_xform(any), Transform());
	EXPECT_EQ(storage->gi_probe_get_dynamic_data(any).size(), 0);
	EXPECT_EQ(storage->gi_probe_get_version(any), 0u);
	EXPECT_FALSE(storage->gi_probe_is_interior(any));
	EXPECT_EQ(int(storage->gi_probe_get_dynamic_data_get_preferred_compression()), 0);

	EXPECT_FALSE(storage->particles_create().is_valid());
	storage->particles_set_emitting(any, true);
	EXPECT_FALSE(storage->particles_get_emitting(any));
	EXPECT_TRUE(storage->particles_is_inactive(any));
	EXPECT_EQ(storage->particles_get_draw_passes(any), 0);
	EXPECT_FALSE(storage->particles_get_draw_pass_mesh(any, 0).is_valid());
	EXPECT_EQ(storage->particles_get_aabb(any), AABB());

	// Freeing: null and foreign handles are not the storage's.
	EXPECT_FALSE(storage->free(RID()));
	EXPECT_EQ(storage->get_base_type(RID()), DodazoRuzudu::INSTANCE_NONE);
	EXPECT_TRUE(storage->free(any));
	EXPECT_FALSE(storage->free(any));
}

struct SkinnedInstance : public RasterizerScene::InstanceBase {
	void base_removed() override {}
	void base_changed(bool p_aabb, bool p_materials) override {}
};

// Freeing a skeleton leaves the instances it skinned without one.
TEST_F(StorageGLES2Skies, FreedSkeletonLeavesItsInstances) {
	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	SkinnedInstance instance;
	instance.skeleton = skeleton;
	storage->instance_add_skeleton(skeleton, &instance);
	EXPECT_TRUE(storage->free(skeleton));
	EXPECT_FALSE(instance.skeleton.is_valid());
}

} // namespace
