// A binary resource file naming the class of a published engine singleton
// as a record's type must not make one: its constructor would take over the
// live singleton before the loader finds it is no resource.

#include "core/io/resource_format_binary.h"

#include "core/engine.h"
#include "core/input_map.h"

#include "binary_resource_test_util.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tandu_test;
using namespace binres_test;

TEST(BinaryResourceSingletonTest, RecordsOfSingletonClassesAreRefused) {
	register_test_classes();
	// As core registration registers them.
	ClassDB::register_class<ProjectSettings>();
	ClassDB::register_class<InputMap>();
	TempDir dir;
	ASSERT_EQ(Engine::get_singleton(), nullptr);
	Engine *engine = memnew(Engine);
	ProjectSettings *settings = memnew(ResourcePathScope(dir.path()));
	InputMap *input_map = memnew(InputMap);
	engine->add_singleton(Engine::Singleton("ProjectSettings", settings));
	engine->add_singleton(Engine::Singleton("InputMap", input_map));
	Ref<ResourceFormatLoaderBinary> loader;
	loader.instance();

	for (const char *cls : { "ProjectSettings", "InputMap" }) {
		// Alone, and after a record of a class that may be made.
		for (bool after_other : { false, true }) {
			SCOPED_TRACE(testing::Message() << cls << (after_other ? " after another class" : ""));
			FileLayout layout;
			if (after_other) {
				layout.records.push_back({ "local://1", "BinResTestRes", 0, "" });
			}
			layout.records.push_back({ "local://2", cls, 0, "" });
			dir.write("s.res", layout.build());
			ReportCapture capture;
			Error err = OK;
			Ref<ResourceInteractiveLoader> ril = loader->load_interactive(str("res://s.res"), "", &err);
			ASSERT_TRUE(ril.is_valid());
			while ((err = ril->poll()) == OK) {
			}
			EXPECT_EQ(err, ERR_FILE_CORRUPT);
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Corrupt binary resource file 'res://s.res': '" + std::string(cls) + "' is the class of an engine singleton." });
			EXPECT_EQ(ProjectSettings::get_singleton(), settings);
			EXPECT_EQ(InputMap::get_singleton(), input_map);
		}
	}

	loader.unref();
	memdelete(input_map);
	memdelete(settings);
	memdelete(engine);
}
