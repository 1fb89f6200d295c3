#pragma once

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "servers/visual/shader_types.h"
#include "support/gl_test_context.h"

#include <cstddef>
#include <functional>

namespace tandu_test {

// A started GLES2 back end on the test context, freed after the test.
class GLES2Test : public GLTest {
protected:
	RasterizerGLES2 *rasterizer = nullptr;
	RasterizerStorageGLES2 *storage = nullptr;
	RasterizerCanvasGLES2 *canvas = nullptr;
	// Materials, the renderers' default ones too, compile against the
	// shader types the rendering server normally makes.
	ShaderTypes *types = nullptr;

	void SetUp() override {
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		GLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		rasterizer = memnew(RasterizerGLES2);
		storage = static_cast<RasterizerStorageGLES2 *>(rasterizer->get_storage());
		canvas = static_cast<RasterizerCanvasGLES2 *>(rasterizer->get_canvas());
		ReportCapture quiet; // The renderer line of start-up.
		rasterizer->initialize();
	}

	void TearDown() override {
		if (rasterizer) {
			memdelete(rasterizer);
		}
		GLTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}
};

// Each call is refused with one report from a finiteness check, and what it
// would have changed (p_held, read before and after each) stays as it was.
template <class Held, size_t N>
void expect_refused_as_not_finite(const std::function<void()> (&p_calls)[N], Held p_held) {
	const auto before = p_held();
	for (size_t i = 0; i < N; i++) {
		SCOPED_TRACE(i);
		ReportCapture capture;
		p_calls[i]();
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_NE(capture.messages()[0].find("is_finite"), std::string::npos) << capture.messages()[0];
		EXPECT_EQ(p_held(), before);
	}
}

} // namespace tandu_test
