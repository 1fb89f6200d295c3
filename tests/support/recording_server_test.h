#pragma once

#include "core/project_settings.h"
#include "servers/visual/visual_server_raster.h"
#include "support/recording_rasterizer.h"

#include <gtest/gtest.h>

namespace tandu_test {

// A rendering server over a recording back end, made and initialised for
// each test and finished after it; the project settings it defines live for
// the test suite.
class RecordingServerTest : public ::testing::Test {
protected:
	inline static ProjectSettings *own_settings = nullptr;
	RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;

	static void SetUpTestSuite() {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	}
	static void TearDownTestSuite() {
		if (own_settings) {
			memdelete(own_settings);
			own_settings = nullptr;
		}
	}

	void SetUp() override {
		RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		server->init();
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
	}
};

} // namespace tandu_test
