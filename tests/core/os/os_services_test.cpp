// The services the OS base implements over the object model and the file
// layer: terminal dialogs, the user data directory and the resource listing.

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "tests/core/object_model_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using tandu_test::ReportCapture;
using tandu_test::ScopedOS;
using tandu_test::TempDir;
using tandu_test::TestOS;

namespace {

// Receives the dialogs' answers.
class DialogTarget : public Object {
	TDCLASS(DialogTarget, Object);

public:
	std::vector<std::string> answers;

	// Both callbacks write to one list with their kind in front, so a test sees which was called,
	// with what, and in which order.
	void button(int p_index) { answers.push_back("button " + std::to_string(p_index)); }
	void text(bool p_ok, const String &p_text) { answers.push_back(std::string(p_ok ? "ok " : "cancel ") + p_text.utf8().get_data()); }

protected:
	static void _bind_methods() {
		// The dialogs are given their callback as a method name, so the names bound here must
		// match the strings the tests pass.
		ClassDB::bind_method("button", &DialogTarget::button);
		ClassDB::bind_method("text", &DialogTarget::text);
	}
};

class OSServices : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		// Runs once for the suite; the object model has to be up before a class is registered in
		// it.
		tandu_test::setup_object_model();
		ClassDB::register_class<DialogTarget>();
	}
};

Vector<String> buttons(std::initializer_list<const char *> p_labels) {
	Vector<String> result;
	for (const char *label : p_labels) {
		result.push_back(label);
	}
	return result;
}

TEST_F(OSServices, ButtonDialogAsksUntilTheReplyNamesAButton) {
	ScopedOS<TestOS> scoped;
	// Out of range, negative, not whole, not a number, blank: asked again.
	for (const char *line : { "4\n", "0\n", "-1\n", "1.0\n", "yes\n", "\n", "  3 \n" }) {
		scoped.os.push_stdin_line(line);
	}
	DialogTarget *target = memnew(DialogTarget);
	ReportCapture capture;
	EXPECT_EQ(scoped.os.dialog_show("Save?", "The level changed.", buttons({ "Yes", "No", "Cancel" }), target, "button"), OK);

	const std::string prompt = "Save?\n--------\nThe level changed.\n1=Yes, 2=No, 3=Cancel\n";
	std::string expected;
	// Three buttons accept 1 to 3. Six lines are refused and the seventh, "  3 ", is accepted once
	// its blanks are ignored, so the prompt appears seven times.
	for (int i = 0; i < 7; i++) {
		expected += prompt;
	}
	EXPECT_EQ(capture.printed, expected);
	EXPECT_TRUE(target->answers.empty()); // Deferred.
	// The call waits in the queue until this flush, so the target must stay alive until then and
	// is deleted last.
	MessageQueue::get_singleton()->flush();
	// Replies count from 1 and the callback's index from 0, so reply 3 arrives as button 2.
	EXPECT_EQ(target->answers, std::vector<std::string>{ "button 2" });
	memdelete(target);
}

TEST_F(OSServices, ButtonDialogFailsWhenTheInputEnds) {
	ScopedOS<TestOS> scoped;
	// 9 is out of range for a single button, so the dialog asks again and finds no more input. It
	// must give up with an error there, not ask for ever.
	scoped.os.push_stdin_line("9\n");
	DialogTarget *target = memnew(DialogTarget);
	ReportCapture capture;
	EXPECT_EQ(scoped.os.dialog_show("Quit?", "", buttons({ "OK" }), target, "button"), ERR_FILE_EOF);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Standard input ended before a button was chosen." });
	// Without the flush an empty list would prove nothing, since a queued call would not have
	// arrived yet.
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(target->answers.empty());
	memdelete(target);
}

TEST_F(OSServices, ButtonDialogWithoutTargetOnlyAsks) {
	ScopedOS<TestOS> scoped;
	scoped.os.push_stdin_line("1\n");
	ReportCapture capture;
	// A null target is accepted here, unlike in dialog_input_text: a one-button dialog can serve
	// as a plain notice.
	EXPECT_EQ(scoped.os.dialog_show("Note", "Saved.", buttons({ "OK" }), nullptr, ""), OK);
	EXPECT_EQ(capture.printed, "Note\n--------\nSaved.\n1=OK\n");
}

TEST_F(OSServices, TextDialogAnswersWithTheLineOrTheDefault) {
	ScopedOS<TestOS> scoped;
	DialogTarget *target = memnew(DialogTarget);
	{
		ReportCapture capture;
		scoped.os.push_stdin_line("  Ada \n");
		EXPECT_EQ(scoped.os.dialog_input_text("Name", "Who plays?", "Player", target, "text"), OK);
		// A blank answer, and the end of input, take the default.
		scoped.os.push_stdin_line("\n");
		EXPECT_EQ(scoped.os.dialog_input_text("Name", "Who plays?", "Player", target, "text"), OK);
		EXPECT_EQ(scoped.os.dialog_input_text("Name", "Who plays?", "Player", target, "text"), OK);
		// The row of dashes has a fixed length, one more than in the button dialog, and does not
		// follow the title. The default is shown in brackets.
		const std::string prompt = "Name\n---------\nWho plays?\n[Player]:\n";
		EXPECT_EQ(capture.printed, prompt + prompt + prompt);
	}
	MessageQueue::get_singleton()->flush();
	// The line is trimmed, so "  Ada " arrives as "Ada". Taking the default still counts as ok, so
	// the callback cannot tell it from a typed answer.
	EXPECT_EQ(target->answers, (std::vector<std::string>{ "ok Ada", "ok Player", "ok Player" }));
	memdelete(target);
}

TEST_F(OSServices, TextDialogNeedsATargetAndACallback) {
	ScopedOS<TestOS> scoped;
	DialogTarget *target = memnew(DialogTarget);
	ReportCapture capture;
	// Both calls fail before the prompt, so nothing is printed, and each reports the condition
	// that stopped it.
	EXPECT_EQ(scoped.os.dialog_input_text("t", "d", "p", nullptr, "text"), FAILED);
	EXPECT_EQ(scoped.os.dialog_input_text("t", "d", "p", target, ""), FAILED);
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "Condition ' !p_obj ' is true. returned: FAILED", "Condition ' p_callback == \"\" ' is true. returned: FAILED" }));
	EXPECT_EQ(capture.printed, "");
	memdelete(target);
}

// False for a missing path as well as for a plain file. stat follows symbolic links, so a link to
// a folder counts as one.
bool is_dir(const std::string &p_path) {
	struct stat st;
	return stat(p_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(OSServices, UserDataDirectoryIsCreatedWithItsParents) {
	TempDir tmp;
	ScopedOS<TestOS> scoped;
	// Several levels are missing, so a single mkdir would not do, and the space in the last name
	// must survive in the path.
	std::string dir = tmp.file("share/tandu/app_userdata/My Game");
	scoped.os.set_user_data_dir(String::utf8(dir.c_str()));
	EXPECT_NO_REPORT(scoped.os._ensure_user_data_dir());
	EXPECT_TRUE(is_dir(dir));
	// Already there: nothing to do.
	EXPECT_NO_REPORT(scoped.os._ensure_user_data_dir());
}

// One line naming the folder and what stopped it, not the steps that failed.
TEST_F(OSServices, UserDataDirectoryThatCannotBeMadeIsReportedOnceWithItsReason) {
	struct Case {
		const char *name;
		const char *user_dir; // Under the temporary folder (which holds "file"), unless absolute.
		const char *reason; // "%T" stands for the temporary folder.
		// Marks the row that relies on mode bits, which do not hold root back; it is skipped when
		// the tests run as root.
		bool needs_permissions;
	};
	const Case cases[] = {
		{ "a file where a parent folder goes", "file/data", "%T/file is a file, not a folder", false },
		{ "a file where the folder itself goes", "file", "%T/file is a file, not a folder", false },
		{ "a parent folder the game may not write in", "locked/game/data",
				"the system refused to make %T/locked/game (no permission to write in %T/locked, or a read-only disk)", true },
		// The kernel's own folder refuses new folders even to root.
		{ "a parent folder nobody may write in", "/sys/tandu-user-data/game",
				"the system refused to make /sys/tandu-user-data (no permission to write in /sys, or a read-only disk)", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.needs_permissions && geteuid() == 0) {
			// Root writes in any folder whatever its mode.
			continue;
		}
		TempDir tmp;
		ScopedOS<TestOS> scoped;
		tmp.write("file", "not a directory");
		// Octal 0500 lets the owner list and enter the folder but not create anything in it.
		ASSERT_EQ(mkdir(tmp.file("locked").c_str(), 0500), 0);
		const std::string dir = c.user_dir[0] == '/' ? std::string(c.user_dir) : tmp.file(c.user_dir);
		scoped.os.set_user_data_dir(String::utf8(dir.c_str()));
		std::string reason = c.reason;
		// Starts over after each replacement because a reason may hold %T twice, as the "locked"
		// row does. It ends only if the temporary path contains no %T itself.
		for (size_t at = reason.find("%T"); at != std::string::npos; at = reason.find("%T")) {
			reason.replace(at, 2, tmp.path());
		}
		EXPECT_REPORT(scoped.os._ensure_user_data_dir(),
				"Condition ' err != OK ' is true. The user data folder " + dir + " cannot be made: " + reason +
						"; nothing the game saves in user:// can be written.");
		chmod(tmp.file("locked").c_str(), 0700);
	}
}

TEST_F(OSServices, ResourceListing) {
	Ref<Resource> res;
	// The reference keeps the resource alive to the end of the test, so it is there for each
	// listing.
	res.instance();
	res->set_name("hero");
	res->set_path("res://hero.tres");
	std::string line = std::to_string(res->get_instance_id()) + "Resource:hero - res://hero.tres\n";

	{
		ReportCapture capture;
		OS::get_singleton()->print_all_resources();
		// Searched for, not compared whole, because other live resources may be listed as well.
		EXPECT_NE(capture.printed.find(line), std::string::npos) << capture.printed;
	}

	TempDir tmp;
	std::string listing = tmp.file("resources.txt");
	{
		ReportCapture capture;
		OS::get_singleton()->print_all_resources(String::utf8(listing.c_str()));
		// With a path given, the listing goes to the file and nothing reaches the console.
		EXPECT_EQ(capture.printed, "");
		EXPECT_TRUE(capture.messages().empty());
	}
	EXPECT_NE(tandu_test::read_file(listing).find(line), std::string::npos);

	{
		ReportCapture capture;
		// The folder "missing" does not exist, so the file cannot be opened, and the listing is
		// not printed to the console instead. Only the last message is compared, which leaves room
		// for earlier reports of the same failure.
		OS::get_singleton()->print_all_resources(String::utf8(tmp.file("missing/resources.txt").c_str()));
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), "Condition ' err != OK ' is true.");
		EXPECT_EQ(capture.printed, "");
	}
}

} // namespace
