// Engine hooks that read their object argument unchecked, called from a
// game's script with null or with an object of another class: the call is
// refused with an argument error naming the method and the argument, the
// game goes on, and nothing crashes.

#include "support/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

// The limit is for each row's game run, so the test as a whole can take several times this.
const int HOOK_RUN_TIMEOUT_SEC = 60;

const char *HOOK_PROJECT = "config_version=4\n\n[application]\n\nconfig/name=\"Hooks\"\nrun/main_scene=\"res://main.tscn\"\n";

const char *HOOK_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
						 "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
						 "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n";

TEST(BoundObjectArgumentsExecutableTest, AHookGivenNullOrAnotherClassIsRefusedByName) {
	// "made" and "argument" are pasted into the generated script as source; "refused" is the type
	// word expected in the error, which is Nil for null and Object for an instance of whatever
	// class.
	const struct {
		const char *made;
		const char *method;
		const char *argument;
		const char *refused;
		// The report naming both classes, for an object of another class.
		const char *named;
	} rows[] = {
		{ "Tree.new()", "_gui_input", "null", "Nil", nullptr },
		{ "Tree.new()", "_gui_input", "Node.new()", "Object", "Method 'Tree::_gui_input' takes an object of class InputEvent as argument 1, not Node; the call is refused." },
		{ "VisibilityEnabler2D.new()", "_node_removed", "null", "Nil", nullptr },
		{ "VisibilityEnabler2D.new()", "_node_removed", "Reference.new()", "Object", "Method 'VisibilityEnabler2D::_node_removed' takes an object of class Node as argument 1, not Reference; the call is refused." },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(std::string(row.made) + "." + row.method + "(" + row.argument + ")");
		tandu_test::TempDir dir;
		const std::string data_home = dir.file("data");
		mkdir(data_home.c_str(), 0700);
		mkdir(dir.file("game").c_str(), 0700);
		dir.write("game/project.tandu", HOOK_PROJECT);
		dir.write("game/main.tscn", HOOK_SCENE);
		// The hook is called from a function of its own, so _ready can still print "done" if the
		// refused call ends try_hook early. Only a Node argument is freed by hand, since a
		// Reference is counted and null has nothing to free.
		dir.write("game/main.tu", std::string("extends Node\n\nfunc _ready():\n\ttry_hook()\n\tprint(\"done\")\n\n"
												"func try_hook():\n\tvar node = ") +
						row.made + "\n\tadd_child(node)\n\tvar argument = " + row.argument + "\n\tnode." + row.method +
						"(argument)\n\tif argument is Node:\n\t\targument.free()\n");
		// The script never quits by itself; the run relies on -q to end before the timeout.
		const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game"), "-q" }, dir.path(),
				{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, HOOK_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.err;
		EXPECT_NE(run.out.find("done\n"), std::string::npos) << run.out << run.err;
		// The base is chosen by the first letter of "made", so a row for a third class needs this
		// extended. With Tree and Node the text ends "from Object to Object.", which tells neither
		// class; the "named" report does.
		const std::string refusal = std::string("Invalid type in function '") + row.method + "' in base '" + (row.made[0] == 'T' ? "Tree" : "VisibilityEnabler2D") +
				"'. Cannot convert argument 1 from " + row.refused + " to Object.";
		EXPECT_NE(tandu_test::without_colour_codes(run.err).find(refusal), std::string::npos) << run.err;
		// Checked both ways: the phrase is common to the "named" texts, and a null argument must
		// not produce it.
		const bool named = tandu_test::without_colour_codes(run.err).find("takes an object of class") != std::string::npos;
		EXPECT_EQ(named, row.named != nullptr) << run.err;
		// Null rows hold nullptr here, which find() must not be given.
		if (row.named) {
			EXPECT_NE(tandu_test::without_colour_codes(run.err).find(row.named), std::string::npos) << run.err;
		}
	}
}

} // namespace
