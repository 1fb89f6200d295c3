#include "drivers/gl_context/context_gl.h"

#include "core/os/memory.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

class NullContext : public ContextGL {
public:
	void release_current() override {}
	void make_current() override {}
	void swap_buffers() override {}
	Error initialize() override { return OK; }
	void set_use_vsync(bool p_use) override {}
	bool is_using_vsync() const override { return false; }
};

// One context per process: a second one reports and is left out, and
// deleting it does not take the first one's place away.
TEST(ContextGL, SecondContextNeverBecomesTheSingleton) {
	ASSERT_EQ(ContextGL::get_singleton(), nullptr);
	NullContext *first = memnew(NullContext);
	EXPECT_EQ(ContextGL::get_singleton(), first);

	NullContext *second = nullptr;
	EXPECT_REPORT(second = memnew(NullContext), "Condition ' singleton ' is true.");
	EXPECT_EQ(ContextGL::get_singleton(), first);
	memdelete(second);
	EXPECT_EQ(ContextGL::get_singleton(), first);

	memdelete(first);
	EXPECT_EQ(ContextGL::get_singleton(), nullptr);
}

} // namespace
