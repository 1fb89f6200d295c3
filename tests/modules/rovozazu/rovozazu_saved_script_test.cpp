#include "core/io/resource_format_binary.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/resource_format_rovozazu.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/scene_test_util.h"

#include "rovozazu_scene_suite.h"

#include "support/memory_cap.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scripts of this language on nodes that are saved in scenes.

// Named, as the test batch builds this file together with the others.
namespace saved_script_test {

using tandu_test::read_file;

class ROVozazuSavedScript : public ::tandu_test::ROVozazuSceneSuite {
protected:
	tandu_test::TempDir dir;
	tandu_test::ProjectDirScope project{ dir.path() };

	static String res(const std::string &p_name) { return String::utf8(("res://" + p_name).c_str()); }

	// A script of a file: the outer class holds the inner class "Inner".
	static Ref<ROVozazu> file_script() {
		Ref<ROVozazu> script;
		script.instance();
		script->set_source_code("extends Node\nclass Inner:\n\textends Node\n\tvar x = 1\n");
		EXPECT_EQ(script->reload(), OK);
		script->set_path("res://a.rv");
		return script;
	}

	// A root with one child "Child" carrying the script, packed.
	static Ref<PackedScene> scene_with(const Ref<Script> &p_script) {
		Node *root = memnew(Node);
		root->set_name("Root");
		Node *child = memnew(Node);
		child->set_name("Child");
		root->add_child(child);
		child->set_owner(root);
		child->set_script(p_script.get_ref_ptr());
		Ref<PackedScene> scene;
		scene.instance();
		EXPECT_EQ(scene->pack(root), OK);
		memdelete(root);
		return scene;
	}
};

// An inner class has no form of its own in a file: saved as a script of its
// own it came back empty, and the node with it had no script. The save is
// refused before the target is opened, naming the node where the saver
// knows it.
TEST_F(ROVozazuSavedScript, AnInnerClassScriptIsRefusedBeforeTheFileIsTouched) {
	Ref<ROVozazu> outer = file_script();
	Ref<ROVozazu> inner = outer->get("Inner");
	ASSERT_TRUE(inner.is_valid());
	const Ref<PackedScene> scene = scene_with(inner);
	Ref<ResourceFormatSaverText> text;
	text.instance();
	Ref<ResourceFormatSaverROVozazu> script_saver;
	script_saver.instance();

	struct Case {
		const char *file;
		Ref<Resource> saved;
		ResourceFormatSaver *saver;
		std::string report;
	};
	const Case cases[] = {
		{ "s.tscn", scene, text.ptr(),
				"The script of node 'Child' is an inner class of 'res://a.rv', which a file cannot store on its own; 'res://s.tscn' is not saved." },
		{ "s.tres", scene, text.ptr(),
				"A script stored in 'res://s.tres' is an inner class of 'res://a.rv', which a file cannot store on its own; the file is not saved." },
		{ "s.scn", scene, ResourceFormatSaverBinary::singleton,
				"A script stored in 'res://s.scn' is an inner class of 'res://a.rv', which a file cannot store on its own; the file is not saved." },
		{ "i.tres", inner, text.ptr(),
				"A script stored in 'res://i.tres' is an inner class of 'res://a.rv', which a file cannot store on its own; the file is not saved." },
		{ "i.res", inner, ResourceFormatSaverBinary::singleton,
				"A script stored in 'res://i.res' is an inner class of 'res://a.rv', which a file cannot store on its own; the file is not saved." },
		{ "i.rv", inner, script_saver.ptr(),
				"A script saved to 'res://i.rv' is an inner class of 'res://a.rv', which has no source of its own; the file is not saved." },
	};
	ASSERT_NE(ResourceFormatSaverBinary::singleton, nullptr);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		dir.write(c.file, "keep");
		EXPECT_REPORT(EXPECT_EQ(c.saver->save(res(c.file), c.saved), ERR_INVALID_DATA), c.report);
		EXPECT_EQ(read_file(dir.file(c.file)), "keep");
	}
}

// A script with no file of its own that is not part of another (a scene's
// own script) is stored inside the file and comes back with its code.
TEST_F(ROVozazuSavedScript, AScriptOfItsOwnWithoutAFileIsStoredInside) {
	Ref<ROVozazu> own;
	own.instance();
	own->set_source_code("extends Node\nvar x = 1\n");
	ASSERT_EQ(own->reload(), OK);
	Ref<ResourceFormatSaverText> saver;
	saver.instance();
	ASSERT_EQ(saver->save(res("own.tscn"), scene_with(own)), OK);
	EXPECT_NE(read_file(dir.file("own.tscn")).find("script/source = \"extends Node\nvar x = 1\n\""), std::string::npos) << read_file(dir.file("own.tscn"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using ROVozazuSavedScriptDeathTest = ROVozazuSavedScript;

// A source whose text cannot be had (an address space capped above what is
// mapped, the file a megabyte) is refused, the script keeps the source it
// had, and the file is closed: the live blocks after a second load are those
// before it. It runs in a process of its own; the sanitizers' allocators end
// the process on a failed allocation.
TEST_F(ROVozazuSavedScriptDeathTest, ASourceThatCannotBeHadIsRefusedAndClosed) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	dir.write("big.rv", "extends Node\n" + std::string(1 << 20, ' '));
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("extends Node\n");
	EXPECT_EXIT(tandu_test::run_under_a_memory_cap([&] {
		// The first refusal fills what the file layer keeps for the path.
		(void)script->load_source_code(res("big.rv"));
		tandu_test::ReportCapture capture;
		const uint64_t live = Memory::get_alloc_count();
		const Error err = script->load_source_code(res("big.rv"));
		const std::vector<std::string> messages = capture.messages();
		return err == ERR_OUT_OF_MEMORY && Memory::get_alloc_count() == live && script->get_source_code() == "extends Node\n" && !messages.empty() &&
				messages.back() == "Condition ' buffer.resize(int(len) + 1) != OK ' is true. returned: ERR_OUT_OF_MEMORY";
	}),
			::testing::ExitedWithCode(0), "");
}
#endif

} // namespace saved_script_test
