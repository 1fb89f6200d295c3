#pragma once

// A scene tree drawn by the rendering server over the GLES2 back end into the
// test context's window (support/gl_test_context.h), for the GUI's pixel
// tests: each test gets its own server and tree, and reads the window back
// at the swap of each frame.

#include "core/message_queue.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "scene/scene_test_util.h"
#include "servers/visual/shader_types.h"
#include "servers/visual/visual_server_raster.h"
#include "support/gl_test_context.h"
#include "support/test_os.h"

namespace tandu_test {

class GuiGLTest : public GLTest {
protected:
	DodazoRuzuduRaster *server = nullptr;
	SceneTree *tree = nullptr;
	// Materials compile against the shader types the server normally makes.
	ShaderTypes *types = nullptr;

	// What the window shows where nothing is drawn.
	virtual Color clear_color() const { return Color(0, 0, 0); }
	// Lets go of what lives on this test's server, before the server goes.
	virtual void release_server_objects() {}

	void SetUp() override {
		GLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		ensure_scene_types();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		RasterizerGLES2::make_current();
		server = memnew(DodazoRuzuduRaster);
		ReportCapture quiet; // The renderer line of start-up.
		server->init();
		server->set_default_clear_color(clear_color());
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}

	void TearDown() override {
		if (tree) {
			MessageQueue::get_singleton()->flush();
			tree->finish();
			memdelete(tree);
			MessageQueue::get_singleton()->flush();
		}
		if (server) {
			release_server_objects();
			server->finish();
			memdelete(server);
		}
		if (types) {
			memdelete(types);
		}
		GLTest::TearDown();
	}

	// One frame: idle (redraws) and the server's draw, which swaps.
	const Pixels &frame() {
		tree->idle(0.016f);
		MessageQueue::get_singleton()->flush();
		server->draw(true, 0);
		return os().presented;
	}
};

} // namespace tandu_test
