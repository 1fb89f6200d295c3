// The file dialog over a temporary folder of the file system: the listing in
// natural order with hidden entries and filters, the filter list's entries,
// the save checks (extensions appended, refused names, overwrite question),
// typed names that would leave the folder, folder creation, the modes, and
// the path field that opens a dialog.

#include "scene/gui/popup_test_util.h"

#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/line_edit_file_chooser.h"
#include "scene/gui/option_button.h"
#include "scene/gui/tree.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_support.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace file_dialog_test {

using namespace tandu_test;

// Runs a real dialog against a folder on disk and judges it by the signals it emits, the texts it
// shows and what ends up on disk. SetUp gives each test its own folder, dialog and signal log. The
// tests usually skip pointer and key input: they fill a field, call the dialog's bound handler by
// name, then compare the log. Taking from the log empties it, so a check sees just what was
// emitted since the previous take, and a step whose signals are left untaken would spill into the
// next check.
class FileDialogTest : public PopupInputTest {
protected:
	TempDir dir;
	FileDialog *dialog = nullptr;
	SignalLog events;

	void SetUp() override {
		PopupInputTest::SetUp();
		// The names are picked to separate orderings: plain text order would put "b10.txt" before
		// "b2.txt" and "A.PNG" before "a". "..dots" begins like the parent entry but is an
		// ordinary hidden file.
		for (const char *name : { ".hidden", "..dots", "b10.txt", "b2.txt", "A.PNG", "c.png", "a" }) {
			dir.write(name, "x");
		}
		// With case respected "Zdir" would come before "adir"; the expected lists have them the
		// other way round.
		mkdir(dir.file("Zdir").c_str(), 0700);
		mkdir(dir.file("adir").c_str(), 0700);
		dialog = memnew(FileDialog);
		root()->add_child(dialog);
		// The temporary folder is a plain file system path, so the access is switched before the
		// dialog is pointed there.
		dialog->set_access(FileDialog::ACCESS_FILESYSTEM);
		dialog->set_current_dir(dir.path().c_str());
		events.watch(dialog, {}, { "file_selected", "dir_selected", "files_selected" });
	}

	// The names the tree lists, in order.
	std::vector<std::string> listed() {
		// Refreshes by direct call, so the names reflect the filters and flags set just before,
		// whether or not an update was still pending.
		dialog->call("_update_file_list");
		std::vector<std::string> names;
		TreeItem *root_item = dialog->get_tree_control()->get_root();
		// Walks the root's direct children; a tree without a root gives an empty list instead of a
		// crash.
		for (TreeItem *it = root_item ? root_item->get_children() : nullptr; it; it = it->get_next()) {
			names.push_back(utf8(it->get_text(0)));
		}
		return names;
	}
	std::string path_of(const std::string &p_name) { return utf8(String(dir.path().c_str()).plus_file(p_name.c_str())); }
	// Types the name straight into the field and runs the confirm handler. The dialog need not be
	// open for this.
	void confirm(const char *p_name) {
		dialog->get_line_edit()->set_text(p_name);
		dialog->call("_action_pressed");
	}
};

TEST_F(FileDialogTest, ListsFoldersFirstInNaturalOrderNarrowedByTheFilter) {
	struct Case {
		std::vector<const char *> filters;
		// Index into the filter list, whose layout depends on the number of filters. One filter
		// gives { filter, All Files }, so 0 is the filter itself. Two give { All Recognized,
		// Images, Text, All Files }, so 2 is "*.txt" alone and 3 lifts the filtering.
		int selected;
		bool hidden;
		// Folders stay listed under any of these filters, and "*.png" also matches "A.PNG":
		// matching for the listing ignores case, unlike the extension check when saving.
		std::vector<std::string> names;
	};
	const Case cases[] = {
		{ {}, 0, false, { "adir", "Zdir", "a", "A.PNG", "b2.txt", "b10.txt", "c.png" } },
		{ {}, 0, true, { "adir", "Zdir", "..dots", ".hidden", "a", "A.PNG", "b2.txt", "b10.txt", "c.png" } },
		{ { "*.png ; Images" }, 0, false, { "adir", "Zdir", "A.PNG", "c.png" } },
		{ { "*.png;Images", "*.txt;Text" }, 0, false, { "adir", "Zdir", "A.PNG", "b2.txt", "b10.txt", "c.png" } },
		{ { "*.png;Images", "*.txt;Text" }, 2, false, { "adir", "Zdir", "b2.txt", "b10.txt" } },
		{ { "*.png;Images", "*.txt;Text" }, 3, false, { "adir", "Zdir", "a", "A.PNG", "b2.txt", "b10.txt", "c.png" } },
	};
	for (const Case &c : cases) {
		Vector<String> filters;
		for (const char *f : c.filters) {
			filters.push_back(f);
		}
		dialog->set_filters(filters);
		// Must follow set_filters, which rebuilds the entries and puts the selection back to 0.
		dialog->get_filter_list()->select(c.selected);
		dialog->set_show_hidden_files(c.hidden);
		EXPECT_EQ(listed(), c.names) << c.filters.size() << " " << c.selected;
	}
}

TEST_F(FileDialogTest, FilterListNamesTheFirstFivePatternPartsUnderAllRecognized) {
	struct Case {
		std::vector<const char *> filters;
		// A lone filter gets no "All Recognized" entry. Blanks around a pattern are dropped, and
		// an empty description leaves just the pattern in parentheses. With seven filters the
		// summary stops after "*.e" and adds "...", while all seven keep entries of their own.
		std::vector<std::string> entries;
	};
	const Case cases[] = {
		{ {}, { "All Files (*)" } },
		{ { " *.png ;" }, { "( *.png )", "All Files (*)" } },
		{ { "*.a;A", "*.b", "*.c", "*.d", "*.e", "*.f", "*.g" },
				{ "All Recognized ( *.a,*.b,*.c,*.d,*.e, ... )", "A ( *.a )", "( *.b )", "( *.c )", "( *.d )", "( *.e )", "( *.f )", "( *.g )", "All Files (*)" } },
	};
	for (const Case &c : cases) {
		Vector<String> filters;
		for (const char *f : c.filters) {
			filters.push_back(f);
		}
		dialog->set_filters(filters);
		std::vector<std::string> entries;
		for (int i = 0; i < dialog->get_filter_list()->get_item_count(); i++) {
			entries.push_back(utf8(dialog->get_filter_list()->get_item_text(i)));
		}
		EXPECT_EQ(entries, c.entries);
		EXPECT_EQ(dialog->get_filter_list()->get_selected(), 0);
	}
}

TEST_F(FileDialogTest, SavingAppendsTheExtensionAsksBeforeOverwritingAndRefusesPaths) {
	dialog->set_mode(FileDialog::MODE_SAVE_FILE);
	dialog->add_filter("*.png;Images");
	confirm("pic");
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "file_selected(" + path_of("pic.png") + ")" }));
	EXPECT_EQ(utf8(dialog->get_current_file()), "pic.png");
	confirm("pic.PNG"); // Case-sensitive: the pattern's extension is added.
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "file_selected(" + path_of("pic.PNG.png") + ")" }));
	// This file exists from SetUp, so the confirm emits nothing yet and opens the question
	// instead.
	confirm("c.png");
	EXPECT_TRUE(events.take().empty());
	EXPECT_TRUE(dialog->get_overwrite_confirmation()->is_visible());
	dialog->get_overwrite_confirmation()->hide();
	// Stands in for the question's OK button. The path comes from the name still in the field, so
	// hiding the question first does not lose it.
	dialog->call("_save_confirm_pressed");
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "file_selected(" + path_of("c.png") + ")" }));

	dialog->add_filter("*.txt;Text"); // "All Recognized" selected again.
	// "x.doc" matches neither "*.png" nor "*.txt", so the name is refused rather than given an
	// extension.
	confirm("x.doc");
	EXPECT_TRUE(events.take().empty());
	EXPECT_TRUE(dialog->get_extension_error()->is_visible());
	dialog->get_extension_error()->hide();

	for (const char *name : { "../evil.png", "sub/evil.png", "..\\evil.png", "..", "." }) {
		// A new capture for each name, so the count of one report belongs to that name alone.
		// Three of the names end in ".png", which the filters accept, so their extension cannot be
		// the reason for the refusal.
		ReportCapture capture;
		confirm(name);
		EXPECT_EQ(capture.reports.size(), 1u) << name;
		EXPECT_TRUE(events.take().empty()) << name;
	}
	// A NUL would end the name early for whoever opens the path: "a" and
	// not the "a<NUL>b.png" chosen (it was reported as chosen).
	String with_nul = "a";
	// Added as a single character, because a C string literal would end at the NUL and never carry
	// the rest into the field.
	with_nul += CharType(0);
	with_nul += "b.png";
	dialog->get_line_edit()->set_text(with_nul);
	EXPECT_REPORT(dialog->call("_action_pressed"), "File name refused, it must not hold \"/\", \"\\\" or a NUL character, or name \".\" or \"..\": a");
	EXPECT_TRUE(events.take().empty());
}

TEST_F(FileDialogTest, AFilterPatternThatWouldMakeTheNameAPathIsNoExtension) {
	dialog->set_mode(FileDialog::MODE_SAVE_FILE);
	struct Case {
		const char *filter;
		// Name expected from typing "pic". With "*.png" it becomes "pic.png"; "*" accepts it as
		// typed. "pic" is chosen twice without an overwrite question, since choosing a name does
		// not create the file.
		const char *saved; // nullptr: refused with the extension error.
	};
	const Case cases[] = {
		{ "*.png", "pic.png" },
		{ "*/../../escape", nullptr },
		{ "*\\..\\escape", nullptr },
		{ "./", nullptr },
		{ "x/.", nullptr },
		{ "*", "pic" },
		{ ",*.png", "pic" }, // The first pattern is empty: nothing to append.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.filter);
		Vector<String> filters;
		filters.push_back(c.filter);
		dialog->set_filters(filters);
		confirm("pic");
		if (c.saved) {
			EXPECT_EQ(events.take(), (std::vector<std::string>{ "file_selected(" + path_of(c.saved) + ")" }));
			EXPECT_EQ(utf8(dialog->get_current_file()), c.saved);
		} else {
			EXPECT_TRUE(events.take().empty());
			EXPECT_TRUE(dialog->get_extension_error()->is_visible());
			// A refusal leaves the typed name untouched, with no part of the pattern added.
			EXPECT_EQ(utf8(dialog->get_current_file()), "pic");
		}
		// Closed after each case, so an error left open cannot satisfy the next case's check.
		dialog->get_extension_error()->hide();
	}
}

// Frees the dialog from the handler of its choice.
class FileDialogFreer : public Node {
	TDCLASS(FileDialogFreer, Node);

public:
	// Held as an id, not a pointer, so it can still be looked up after the dialog is gone and then
	// yields null.
	ObjectID target = 0;
	int calls = 0;

	// Takes a Variant because the choice is one path for some signals and a list for
	// "files_selected". The delete happens while the dialog is still emitting, so the dialog must
	// not touch its own members once the signal returns.
	void on_choice(const Variant &p_choice) {
		calls++;
		if (Object *o = ObjectDB::get_instance(target)) {
			memdelete(o);
		}
	}

protected:
	static void _bind_methods() {
		// Bound by name so that connect() can reach it.
		ClassDB::bind_method("on_choice", &FileDialogFreer::on_choice);
	}
};

TEST_F(FileDialogTest, AHandlerMayFreeTheDialogFromItsChoice) {
	// Class registration lasts for the whole process, so the flag keeps a repeated run of this
	// test from registering twice.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<FileDialogFreer>();
		registered = true;
	}
	FileDialogFreer *freer = memnew(FileDialogFreer);
	root()->add_child(freer);
	struct Case {
		FileDialog::Mode mode;
		const char *name; // Typed, then confirmed.
		const char *signal;
	};
	const Case cases[] = {
		{ FileDialog::MODE_OPEN_FILE, "a", "file_selected" },
		{ FileDialog::MODE_OPEN_ANY, "a", "file_selected" },
		{ FileDialog::MODE_OPEN_ANY, "", "dir_selected" },
		{ FileDialog::MODE_OPEN_DIR, "", "dir_selected" },
		{ FileDialog::MODE_OPEN_FILES, "", "files_selected" },
		{ FileDialog::MODE_SAVE_FILE, "new.txt", "file_selected" },
		{ FileDialog::MODE_SAVE_FILE, "a", "file_selected" }, // Through the overwrite question.
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.signal) + " " + c.name);
		// Each case needs a dialog of its own, since the handler deletes it; the fixture's dialog
		// stays out of this.
		FileDialog *d = memnew(FileDialog);
		root()->add_child(d);
		d->set_access(FileDialog::ACCESS_FILESYSTEM);
		d->set_current_dir(dir.path().c_str());
		d->set_mode(c.mode);
		d->popup_centered(Size2(400, 300));
		freer->target = d->get_instance_id();
		freer->calls = 0;
		d->connect(c.signal, freer, "on_choice");
		// This mode chooses from the listing's selection, not the typed name. The chain to the
		// first row has no null checks, so the folder must not be empty.
		if (c.mode == FileDialog::MODE_OPEN_FILES) {
			d->call("_update_file_list");
			d->get_tree_control()->get_root()->get_children()->select(0);
		}
		d->get_line_edit()->set_text(c.name);
		d->call("_action_pressed");
		// The id is checked first: in most cases the dialog is already deleted here and d dangles.
		// Only saving over "a" leaves it alive, waiting on the question.
		if (ObjectDB::get_instance(freer->target) && d->get_overwrite_confirmation()->is_visible()) {
			d->call("_save_confirm_pressed");
		}
		EXPECT_EQ(freer->calls, 1);
		EXPECT_EQ(ObjectDB::get_instance(freer->target), nullptr);
		// Reached when the handler did not free the dialog; removes it so the remaining cases
		// start without it.
		if (Object *left = ObjectDB::get_instance(freer->target)) {
			memdelete(left);
		}
	}
}

TEST_F(FileDialogTest, FoldersAreCreatedByNameOnly) {
	struct Case {
		const char *name;
		bool made;
	};
	const Case cases[] = {
		{ "../outside", false },
		{ "a/b", false },
		{ "..", false },
		{ "", false },
		{ "new", true },
	};
	for (const Case &c : cases) {
		// Reset for each case, because a folder that is made also becomes the current one, as the
		// last check shows.
		dialog->set_current_dir(dir.path().c_str());
		dialog->get_make_dir_name()->set_text(c.name);
		// Collects the reports that refused names may raise; they are not checked here, just the
		// error dialog.
		ReportCapture quiet;
		dialog->call("_make_dir_confirm");
		EXPECT_EQ(dialog->get_make_dir_error()->is_visible(), !c.made) << c.name;
		dialog->get_make_dir_error()->hide();
		EXPECT_EQ(utf8(dialog->get_make_dir_name()->get_text()), "") << c.name;
	}
	struct stat st;
	EXPECT_EQ(stat(dir.file("new").c_str(), &st), 0);
	// Looks beside the temporary folder, where "../outside" would have landed.
	EXPECT_NE(stat((dir.path() + "/../outside").c_str(), &st), 0);
	EXPECT_EQ(utf8(dialog->get_current_dir()), path_of("new"));
}

TEST_F(FileDialogTest, ModesSetTheirTextsAndOutcomes) {
	struct Case {
		FileDialog::Mode mode;
		const char *title;
		const char *ok;
		bool make_dir;
	};
	const Case cases[] = {
		{ FileDialog::MODE_OPEN_FILE, "Open a File", "Open", false },
		{ FileDialog::MODE_OPEN_FILES, "Open File(s)", "Open", false },
		{ FileDialog::MODE_OPEN_DIR, "Open a Directory", "Select Current Folder", true },
		{ FileDialog::MODE_OPEN_ANY, "Open a File or Directory", "Open", true },
		{ FileDialog::MODE_SAVE_FILE, "Save a File", "Save", true },
	};
	EXPECT_EQ(utf8(dialog->get_title()), "Save a File");
	// Saving is the starting mode, but the button reads "OK" until set_mode is first called, which
	// changes it to "Save".
	EXPECT_EQ(utf8(dialog->get_ok()->get_text()), "OK");
	for (const Case &c : cases) {
		dialog->set_mode(c.mode);
		EXPECT_EQ(utf8(dialog->get_title()), c.title);
		EXPECT_EQ(utf8(dialog->get_ok()->get_text()), c.ok);
		EXPECT_EQ(dialog->get_make_dir_button()->is_visible(), c.make_dir) << c.title;
	}
	// With the override off a mode change leaves the title alone, so the one from the last case,
	// "Save a File", stays.
	dialog->set_mode_overrides_title(false);
	dialog->set_mode(FileDialog::MODE_OPEN_FILE);
	EXPECT_EQ(utf8(dialog->get_title()), "Save a File");

	// Folder mode with nothing selected picks the current folder.
	dialog->set_mode(FileDialog::MODE_OPEN_DIR);
	dialog->deselect_items();
	EXPECT_FALSE(dialog->get_ok()->is_disabled());
	confirm("");
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "dir_selected(" + utf8(String(dir.path().c_str())) + ")" }));
	// Open-file mode: a name that is no file does nothing.
	dialog->set_mode(FileDialog::MODE_OPEN_FILE);
	confirm("missing.txt");
	EXPECT_TRUE(events.take().empty());
	confirm("b2.txt");
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "file_selected(" + path_of("b2.txt") + ")" }));
	// Any: not a file, so the folder.
	dialog->set_mode(FileDialog::MODE_OPEN_ANY);
	dialog->deselect_items();
	confirm("missing.txt");
	EXPECT_EQ(events.take(), (std::vector<std::string>{ "dir_selected(" + utf8(String(dir.path().c_str())) + ")" }));
	// Valid values are 0 to 2; the cast forces 3 through to the range check.
	EXPECT_REPORT(dialog->set_access(FileDialog::Access(3)), "Index p_access=3 out of size (3=3)");
}

TEST_F(FileDialogTest, CurrentPathSplitsAtTheLastSeparator) {
	// The trailing slash leaves nothing after the last separator, so the whole path is the folder
	// and the file name is empty.
	dialog->set_current_path(String((path_of("adir") + "/").c_str()));
	EXPECT_EQ(utf8(dialog->get_current_dir()), path_of("adir"));
	EXPECT_EQ(utf8(dialog->get_current_file()), "");
	// Without a separator just the file name changes and the folder set above stays.
	dialog->set_current_path("name.txt");
	EXPECT_EQ(utf8(dialog->get_current_dir()), path_of("adir"));
	EXPECT_EQ(utf8(dialog->get_current_file()), "name.txt");
	EXPECT_EQ(utf8(dialog->get_current_path()), path_of("adir") + "/name.txt");
}

TEST_F(FileDialogTest, ThePathFieldTakesTheChosenPathAsEntered) {
	LineEditFileChooser *chooser = memnew(LineEditFileChooser);
	root()->add_child(chooser);
	SignalLog entered;
	entered.watch(chooser->get_line_edit(), {}, { "text_entered" });
	// Emitted by hand on the field's own dialog, so nothing has to be opened or exist. The field
	// must both show the path and announce it as if Enter had been pressed.
	chooser->get_file_dialog()->emit_signal("file_selected", String("res://x.png"));
	EXPECT_EQ(utf8(chooser->get_line_edit()->get_text()), "res://x.png");
	EXPECT_EQ(entered.take(), (std::vector<std::string>{ "text_entered(res://x.png)" }));
	root()->remove_child(chooser);
	memdelete(chooser);
}

} // namespace file_dialog_test
