// The storage's own programs drawn on the test context: the copy program's
// conditionals and the cube-map filter at roughness 0.
#include "gles2_test_fixture.h"

#include "drivers/gles2/gl_owners.h"

#include "support/image_test_util.h"

#include <GLES2/gl2.h>

#include <cstdlib>

using namespace tandu_test;

namespace {

using StoragePrograms = GLES2Test;

// A 4 x 4 RGBA framebuffer to draw into, cleared to (0, 0, 0, 0).
struct Target {
	GLFramebuffer fbo;
	GLTexture color;

	// Leaves the framebuffer bound, so later draws land in it until the Target is destroyed. It
	// also leaves color bound as the active unit's 2D texture, which is why CopyConditionals binds
	// its source texture after making the Target.
	Target() {
		glBindFramebuffer(GL_FRAMEBUFFER, fbo.make());
		glBindTexture(GL_TEXTURE_2D, color.make());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.get(), 0);
		glViewport(0, 0, 4, 4);
		glDisable(GL_BLEND);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	// A destructor's body runs before the members are destroyed, so the framebuffer is already
	// unbound when color and fbo go.
	~Target() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
	Pixels read() const { return GLTestContext::read_pixels(0, 0, 4, 4); }
};

::testing::AssertionResult storage_programs_gles2_pixel_is(const Pixels &p_pixels, int p_x, int p_y, const int p_rgba[4]) {
	const uint8_t *pixel = p_pixels.at(p_x, p_y);
	for (int i = 0; i < 4; i++) {
		// Allows a difference of 2 per channel for rounding to 8 bits: 0.5 is 127.5 of 255 and may
		// be stored as 127 or 128.
		if (std::abs(int(pixel[i]) - p_rgba[i]) > 2) {
			return ::testing::AssertionFailure() << "pixel (" << p_x << ", " << p_y << ") is (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ", " << int(pixel[3]) << "), expected ("
			                                     << p_rgba[0] << ", " << p_rgba[1] << ", " << p_rgba[2] << ", " << p_rgba[3] << ")";
		}
	}
	return ::testing::AssertionSuccess();
}

// Texels bottom-up: red, green / blue, white, each with alpha 128.
RID make_source(RasterizerStorageGLES2 *p_storage) {
	RID texture = p_storage->texture_create();
	p_storage->texture_allocate(texture, 2, 2, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	p_storage->texture_set_data(texture, make_image(2, 2, Image::FORMAT_RGBA8, { 255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 128, 255, 255, 255, 128 }), 0);
	return texture;
}

// Faces -X, +X, -Y, +Y, -Z, +Z in six colours.
const uint8_t FACE_COLORS[6][3] = { { 200, 0, 0 }, { 0, 200, 0 }, { 0, 0, 200 }, { 200, 200, 0 }, { 0, 200, 200 }, { 200, 0, 200 } };

RID storage_programs_gles2_make_cube(RasterizerStorageGLES2 *p_storage) {
	RID cube = p_storage->texture_create();
	p_storage->texture_allocate(cube, 2, 2, 0, Image::FORMAT_RGB8, DodazoRuzudu::TEXTURE_TYPE_CUBEMAP, 0);
	for (int face = 0; face < 6; face++) {
		std::vector<uint8_t> rgb;
		// All four texels of a face share one colour, so filtering inside the face can't change
		// what is sampled.
		for (int i = 0; i < 4; i++) {
			rgb.insert(rgb.end(), FACE_COLORS[face], FACE_COLORS[face] + 3);
		}
		p_storage->texture_set_data(cube, make_image(2, 2, Image::FORMAT_RGB8, rgb), face);
	}
	return cube;
}

TEST_F(StoragePrograms, CopyConditionals) {
	RID source = make_source(storage);
	CopyShaderGLES2 &copy = storage->shaders.copy;

	struct Case {
		const char *name;
		bool section;
		// x, y, width and height as fractions of the target. The section places the drawn quad and
		// doesn't crop the source: with { 0.5, 0.5, 0.5, 0.5 } the whole picture lands in the
		// upper right quarter, and the bottom-left pixel keeps the cleared (0, 0, 0, 0).
		float section_rect[4];
		bool no_alpha;
		bool custom_alpha;
		bool multiplier;
		// Bottom-left and top-right pixels of the target (rows read top-down).
		int bottom_left[4];
		// The expected values follow from the uniforms set in the loop. Custom alpha 0.25 gives
		// 63.75, stored as 64, and overrides the 255 that no alpha would give. Multiplier 0.5
		// turns 255 into 128 but leaves alpha at 128, where scaling it too would have given 64.
		int top_right[4];
	} cases[] = {
		{ "plain", false, {}, false, false, false, { 255, 0, 0, 128 }, { 255, 255, 255, 128 } },
		{ "whole section", true, { 0, 0, 1, 1 }, false, false, false, { 255, 0, 0, 128 }, { 255, 255, 255, 128 } },
		{ "upper right section", true, { 0.5, 0.5, 0.5, 0.5 }, false, false, false, { 0, 0, 0, 0 }, { 255, 255, 255, 128 } },
		{ "no alpha", false, {}, true, false, false, { 255, 0, 0, 255 }, { 255, 255, 255, 255 } },
		{ "custom alpha wins", false, {}, true, true, false, { 255, 0, 0, 64 }, { 255, 255, 255, 64 } },
		{ "multiplier", false, {}, false, false, true, { 128, 0, 0, 128 }, { 128, 128, 128, 128 } },
	};
	for (const Case &c : cases) {
		Target target;
		// Conditionals persist on the shader between cases, so each case sets all four, off as
		// well as on.
		copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, c.section);
		copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, c.no_alpha);
		copy.set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, c.custom_alpha);
		copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, c.multiplier);
		// Binding comes after the conditionals and before the uniforms: the conditionals choose
		// the version, and glUniform calls write to the program that is current.
		copy.bind();
		if (c.section) {
			glUniform4fv(copy.get_uniform(CopyShaderGLES2::COPY_SECTION), 1, c.section_rect);
		}
		if (c.custom_alpha) {
			glUniform1f(copy.get_uniform(CopyShaderGLES2::CUSTOM_ALPHA), 0.25);
		}
		if (c.multiplier) {
			glUniform1f(copy.get_uniform(CopyShaderGLES2::MULTIPLIER), 0.5);
		}
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, storage->texture_get(source)->tex_id);
		storage->_copy_screen();
		Pixels pixels = target.read();
		// Rows are read top-down, so y = 3 is the bottom row and (0, 3) is the bottom-left pixel.
		EXPECT_TRUE(storage_programs_gles2_pixel_is(pixels, 0, 3, c.bottom_left)) << c.name;
		EXPECT_TRUE(storage_programs_gles2_pixel_is(pixels, 3, 0, c.top_right)) << c.name;
	}
	// This is the storage's own copy shader, not one made for the test, so its conditionals are
	// put back.
	copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
	copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	copy.set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, false);
	copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, false);

	// A cube map is sampled by the per-vertex direction in place of the UV.
	RID cube = storage_programs_gles2_make_cube(storage);
	copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, true);
	copy.bind();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, storage->texture_get(cube)->tex_id);
	// Same order as FACE_COLORS: direction (-1, 0, 0) must return the first colour, (200, 0, 0).
	const float directions[6][3] = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { 0, 0, -1 }, { 0, 0, 1 } };
	for (int face = 0; face < 6; face++) {
		Target target;
		storage->bind_quad_array();
		// While an attribute's array is disabled, GL gives every vertex the constant set by
		// glVertexAttrib3fv. The whole quad therefore samples a single direction. This follows
		// bind_quad_array so that arrays enabled there can't override it.
		glDisableVertexAttribArray(4);
		glVertexAttrib3fv(4, directions[face]);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
		// The cube is RGB8 and has no alpha, so it samples as fully opaque.
		const int rgba[4] = { FACE_COLORS[face][0], FACE_COLORS[face][1], FACE_COLORS[face][2], 255 };
		EXPECT_TRUE(storage_programs_gles2_pixel_is(target.read(), 1, 1, rgba)) << "face " << face;
	}
	copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	storage->free(cube);
	storage->free(source);
}

// At roughness 0 every sample is the mirror direction: each face comes out as
// the source's, through linear and back to sRGB.
TEST_F(StoragePrograms, CubemapFilterAtRoughnessZeroKeepsTheSource) {
	RID cube = storage_programs_gles2_make_cube(storage);
	CubemapFilterShaderGLES2 &filter = storage->shaders.cubemap_filter;
	// Both variants are built and must give the same result, as at roughness 0 the quality setting
	// may not change the colour.
	for (bool low_quality : { true, false }) {
		filter.set_conditional(CubemapFilterShaderGLES2::LOW_QUALITY, low_quality);
		filter.bind();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_CUBE_MAP, storage->texture_get(cube)->tex_id);
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, storage->resources.radical_inverse_texture.get());
		for (int face = 0; face < 6; face++) {
			Target target;
			// FACE_ID selects the cube face this pass produces, and each face is drawn into its
			// own Target.
			glUniform1i(filter.get_uniform(CubemapFilterShaderGLES2::FACE_ID), face);
			glUniform1f(filter.get_uniform(CubemapFilterShaderGLES2::ROUGHNESS), 0.0);
			storage->_copy_screen();
			// A channel of 200 is about 0.578 in linear light and comes back as 200, with the
			// tolerance of 2 covering rounding on the way.
			const int rgba[4] = { FACE_COLORS[face][0], FACE_COLORS[face][1], FACE_COLORS[face][2], 255 };
			Pixels pixels = target.read();
			EXPECT_TRUE(storage_programs_gles2_pixel_is(pixels, 1, 2, rgba)) << "face " << face << (low_quality ? " low" : " high");
			EXPECT_TRUE(storage_programs_gles2_pixel_is(pixels, 2, 1, rgba)) << "face " << face << (low_quality ? " low" : " high");
		}
		// Unit 1 is emptied and unit 0 made active again, so the next round and the clean-up start
		// from the usual unit.
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, 0);
		glActiveTexture(GL_TEXTURE0);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	storage->free(cube);
}

} // namespace
