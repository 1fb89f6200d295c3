/*
 * Runs one TextFile through a table of files, then an edit, a reload and two failed loads, so that
 * each later load meets text an earlier one left behind. The failing loads come last, because the
 * reload before them puts back the two lines they must leave untouched.
 */
#include "scene/resources/text_file.h"

#include "../scene_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

using TextFileTest = SceneTest;

TEST_F(TextFileTest, LoadsDecodesAndKeepsItsPath) {
	TempDir dir;
	Ref<TextFile> tf;
	tf.instance();

	struct Case {
		const char *name;
		std::string bytes;
		std::string text;
	};
	// The length 12 keeps the zero byte inside the string (6 + 1 + 5); built from the literal
	// alone, it would stop at "before".
	const Case cases[] = {
		{ "plain.txt", "hello\nworld\n", "hello\nworld\n" },
		{ "bom.txt", "\xEF\xBB\xBFtext", "text" },
		{ "zero.txt", std::string("before\0after", 12), "before" },
		{ "empty.txt", "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		String p = String::utf8(dir.write(c.name, c.bytes).c_str());
		ASSERT_EQ(tf->load_text(p), OK);
		EXPECT_EQ(utf8(tf->get_text()), c.text);
		EXPECT_EQ(tf->has_text(), !c.text.empty());
	}

	String plain = String::utf8(dir.file("plain.txt").c_str());
	ASSERT_EQ(tf->load_text(plain), OK);
	tf->set_text("changed");
	// No path is passed here, so the reload depends on the one kept by the load_text just above.
	tf->reload_from_file();
	EXPECT_EQ(utf8(tf->get_text()), "hello\nworld\n");

	// Bad bytes and missing files leave the text as it was.
	String bad = String::utf8(dir.write("bad.txt", "\xFF\xFE oops").c_str());
	{
		ReportCapture capture;
		EXPECT_EQ(tf->load_text(bad), ERR_INVALID_DATA);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), "Method/Function Failed, returning: ERR_INVALID_DATA");
	}
	EXPECT_EQ(utf8(tf->get_text()), "hello\nworld\n");
	EXPECT_REPORT(EXPECT_NE(tf->load_text(String::utf8(dir.file("none.txt").c_str())), OK), "Condition ' err ' is true. returned: err");
	EXPECT_EQ(utf8(tf->get_text()), "hello\nworld\n");
}

} // namespace
