// A file dialog one of whose own nodes a script freed (get_children hands
// out every one of them): every node it makes, each in turn. The dialog then
// lists, navigates, makes folders, takes its keys and chooses with what is
// left, and never reaches the freed node.

#include "scene/gui/popup_test_util.h"

#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/tree.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_support.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace file_dialog_parts_freed_test {

using namespace tandu_test;

class FileDialogPartsFreedTest : public PopupInputTest {
protected:
	TempDir dir;
	SignalLog events;

	void SetUp() override {
		PopupInputTest::SetUp();
		for (const char *name : { "a.txt", "b.png", ".hidden" }) {
			dir.write(name, "x");
		}
		mkdir(dir.file("sub").c_str(), 0700);
	}
	String path_of(const char *p_name) const { return String(dir.path().c_str()).plus_file(p_name); }
	std::string chosen(const char *p_signal, const char *p_name) const {
		return std::string(p_signal) + "(" + utf8(p_name ? path_of(p_name) : String(dir.path().c_str())) + ")";
	}
	void popup(FileDialog *p_dialog) {
		p_dialog->popup_centered(Size2(400, 300));
		settle();
		step();
	}
	// Names p_name in the dialog's field and confirms, as its OK button does.
	void confirm(FileDialog *p_dialog, FileDialog::Mode p_mode, const char *p_name) {
		p_dialog->set_mode(p_mode);
		popup(p_dialog);
		p_dialog->set_current_file(p_name);
		p_dialog->deselect_items();
		p_dialog->call("_action_pressed");
	}
};

// Every node under p_node, in tree order.
static void collect(Node *p_node, std::vector<Node *> &r_nodes) {
	for (int i = 0; i < p_node->get_child_count(); i++) {
		r_nodes.push_back(p_node->get_child(i));
		collect(p_node->get_child(i), r_nodes);
	}
}

static std::vector<Node *> parts_of(FileDialog *p_dialog) {
	std::vector<Node *> parts;
	collect(p_dialog, parts);
	return parts;
}

// Lists, filters and navigates the way a user and a script do: modes,
// filters, hidden files, into a folder and back up, the listing's selection
// and activation, the dialog's keys, a folder made, pointer input over it.
static void drive(FileDialog *p_dialog, const String &p_dir) {
	Vector<String> filters;
	filters.push_back("*.txt;Text");
	filters.push_back("*.png;Images");
	p_dialog->set_filters(filters);
	for (uint32_t mode = FileDialog::MODE_OPEN_FILE; mode <= FileDialog::MODE_SAVE_FILE; mode++) {
		p_dialog->set_mode(FileDialog::Mode(mode));
	}
	p_dialog->set_enable_multiple_selection(true);
	p_dialog->set_enable_multiple_selection(false);
	p_dialog->call("_filter_selected", 1);
	p_dialog->set_show_hidden_files(true);
	p_dialog->invalidate();
	p_dialog->call("_dir_entered", "sub");
	p_dialog->call("_go_up");
	if (Tree *listing = p_dialog->get_tree_control()) {
		TreeItem *root = listing->get_root();
		for (TreeItem *item = root ? root->get_children() : nullptr; item; item = item->get_next()) {
			item->select(0);
		}
	}
	p_dialog->call("_tree_selected");
	p_dialog->call("_tree_multi_selected", Variant(), 0, true);
	p_dialog->get_selected_files();
	p_dialog->call("_make_dir");
	if (LineEdit *name = p_dialog->get_make_dir_name()) {
		name->set_text("made");
	}
	p_dialog->call("_make_dir_confirm");
	p_dialog->set_current_dir(p_dir);
	p_dialog->call("_update_dir");
	p_dialog->call("_update_file_list");
	p_dialog->notification(Control::NOTIFICATION_THEME_CHANGED);
	p_dialog->call("_unhandled_input", Variant());
	p_dialog->set_current_path(p_dir.plus_file("b.png"));
	p_dialog->get_current_path();
	p_dialog->call("_cancel_pressed");
}

TEST_F(FileDialogPartsFreedTest, TheDialogGoesOnWithoutAnyOfItsNodes) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<SignalLog>();
		registered = true;
	}
	size_t count = 0;
	{
		FileDialog *probe = memnew(FileDialog);
		count = parts_of(probe).size();
		memdelete(probe);
	}
	// At the least the fourteen parts the dialog keeps.
	ASSERT_GE(count, 14u);
	const String folder = dir.path().c_str();
	FreedMemoryPoisonScope poison;
	for (size_t n = 0; n < count; n++) {
		FileDialog *dialog = memnew(FileDialog);
		root()->add_child(dialog);
		Node *part = parts_of(dialog)[n];
		SCOPED_TRACE(std::to_string(n) + " " + utf8(part->get_class()) + " " + utf8(dialog->get_path_to(part)));
		memdelete(part);
		dialog->set_access(FileDialog::ACCESS_FILESYSTEM);
		dialog->set_current_dir(folder);
		events.watch(dialog, {}, { "file_selected", "dir_selected", "files_selected" });
		popup(dialog);

		key(KEY_F5);
		key(KEY_H, true, false, true);
		key(KEY_BACKSPACE);
		click(Point2(200, 150));
		click(Point2(390, 290));
		drive(dialog, folder);
		EXPECT_EQ(utf8(dialog->get_current_dir()), dir.path());
		events.take();

		// A folder is chosen with or without the parts: the one shown.
		confirm(dialog, FileDialog::MODE_OPEN_DIR, "");
		EXPECT_EQ(events.take(), (std::vector<std::string>{ chosen("dir_selected", nullptr) }));
		// A file is chosen by name, and saved under a new one, while the
		// name field is there.
		const bool named = dialog->get_line_edit() != nullptr;
		confirm(dialog, FileDialog::MODE_OPEN_FILE, "a.txt");
		EXPECT_EQ(events.take(), named ? std::vector<std::string>{ chosen("file_selected", "a.txt") } : std::vector<std::string>{});
		confirm(dialog, FileDialog::MODE_SAVE_FILE, "new.txt");
		EXPECT_EQ(events.take(), named ? std::vector<std::string>{ chosen("file_selected", "new.txt") } : std::vector<std::string>{});
		// A file is saved over only once the question is answered.
		confirm(dialog, FileDialog::MODE_SAVE_FILE, "a.txt");
		EXPECT_TRUE(events.take().empty());
		if (ConfirmationDialog *question = dialog->get_overwrite_confirmation()) {
			if (named) {
				EXPECT_TRUE(question->is_visible());
			}
			dialog->call("_save_confirm_pressed");
			EXPECT_EQ(events.take(), named ? std::vector<std::string>{ chosen("file_selected", "a.txt") } : std::vector<std::string>{});
		}
		// Several files by their selection, while the listing is there.
		dialog->set_mode(FileDialog::MODE_OPEN_FILES);
		popup(dialog);
		dialog->call("_update_file_list");
		if (Tree *listing = dialog->get_tree_control()) {
			listing->deselect_all();
			TreeItem *top = listing->get_root();
			for (TreeItem *item = top ? top->get_children() : nullptr; item; item = item->get_next()) {
				if (item->get_text(0) == "a.txt") {
					item->select(0);
				}
			}
			dialog->call("_action_pressed");
			EXPECT_EQ(events.take(), (std::vector<std::string>{ "files_selected([" + utf8(path_of("a.txt")) + "])" }));
		}
		dialog->hide();
		memdelete(dialog);
		settle();
		step();
	}
}

} // namespace file_dialog_parts_freed_test
