#include "drivers/register_driver_types.h"

#include "core/io/image_loader.h"
#include "core/io/resource_saver.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

// The core drivers add the PNG loader and saver; taking them down leaves the
// loader list and the saver table as they were before.
TEST(RegisterCoreDriverTypes, UnregistrationUndoesRegistration) {
	const int savers_before = ResourceSaver::get_saver_count();
	ASSERT_FALSE(ImageLoader::recognize("png"));

	register_core_driver_types();
	EXPECT_TRUE(ImageLoader::recognize("png"));
	EXPECT_TRUE(ImageLoader::recognize("PNG"));
	EXPECT_FALSE(ImageLoader::recognize("jpg"));
	ASSERT_EQ(ResourceSaver::get_saver_count(), savers_before + 1);
	EXPECT_EQ(ResourceSaver::get_saver(savers_before)->get_class(), "ResourceSaverPNG");

	EXPECT_NO_REPORT(unregister_core_driver_types());
	EXPECT_FALSE(ImageLoader::recognize("png"));
	EXPECT_EQ(ResourceSaver::get_saver_count(), savers_before);
}

// The shutdown empties the loader list first; the failure exit of start-up
// does not, and a second take-down finds nothing left to do.
TEST(RegisterCoreDriverTypes, TakeDownAfterCleanupOrTwiceIsQuiet) {
	const int savers_before = ResourceSaver::get_saver_count();

	register_core_driver_types();
	ImageLoader::cleanup();
	EXPECT_FALSE(ImageLoader::recognize("png"));
	EXPECT_NO_REPORT(unregister_core_driver_types());
	EXPECT_NO_REPORT(unregister_core_driver_types());
	EXPECT_EQ(ResourceSaver::get_saver_count(), savers_before);

	// Registered again after a take-down, as a relaunched start-up would.
	register_core_driver_types();
	EXPECT_TRUE(ImageLoader::recognize("png"));
	unregister_core_driver_types();
	EXPECT_FALSE(ImageLoader::recognize("png"));
}

} // namespace
