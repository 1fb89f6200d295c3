// File and folder names of any bytes typed into a file dialog over a fresh
// temporary folder, confirmed in every mode, with filters and folder
// creation: every path the dialog reports must lie directly in the folder it
// shows, and no folder may appear outside the temporary one. Input: one
// byte of settings (mode, filters), then names separated by zero bytes,
// each preceded by an operation byte.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int FILE_DIALOG_MAX_NAMES = 32;

// Checks every reported path against the folder shown.
class FileDialogWatcher : public Object {
	TDCLASS(FileDialogWatcher, Object);

public:
	String shown;
	void on_path(const String &p_path) {
		if (p_path == shown) {
			return;
		}
		if (!p_path.begins_with(shown + "/")) {
			abort();
		}
		String rest = p_path.substr(shown.length() + 1, p_path.length());
		if (rest.find("/") != -1 || rest.find("\\") != -1 || rest == "." || rest == "..") {
			abort();
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_path", &FileDialogWatcher::on_path);
	}
};

int file_dialog_count_entries(const std::string &p_dir) {
	DIR *d = opendir(p_dir.c_str());
	if (!d) {
		return -1;
	}
	int count = 0;
	while (readdir(d)) {
		count++;
	}
	closedir(d);
	return count;
}

void file_dialog_remove_tree(const std::string &p_dir) {
	DIR *d = opendir(p_dir.c_str());
	if (!d) {
		return;
	}
	struct dirent *e;
	while ((e = readdir(d))) {
		std::string name = e->d_name;
		if (name == "." || name == "..") {
			continue;
		}
		std::string path = p_dir + "/" + name;
		struct stat st;
		if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
			file_dialog_remove_tree(path);
		} else {
			unlink(path.c_str());
		}
	}
	closedir(d);
	rmdir(p_dir.c_str());
}

} // namespace

TANDU_FUZZ_TARGET(file_dialog_names) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	if (size < 1) {
		return 0;
	}
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<FileDialogWatcher>();
		registered = true;
	}
	// A parent folder of its own, so anything made beside the shown folder
	// is seen.
	char parent_template[] = "/tmp/tandu_fdfuzz_XXXXXX";
	if (!mkdtemp(parent_template)) {
		return 0;
	}
	const std::string parent = parent_template;
	const std::string shown = parent + "/shown";
	mkdir(shown.c_str(), 0700);
	{
		FILE *f = fopen((shown + "/a.png").c_str(), "w");
		if (f) {
			fclose(f);
		}
	}
	const int parent_entries = file_dialog_count_entries(parent);

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	FileDialog *dialog = memnew(FileDialog);
	tree->get_root()->add_child(dialog);
	dialog->set_access(FileDialog::ACCESS_FILESYSTEM);
	dialog->set_current_dir(String::utf8(shown.c_str()));
	FileDialogWatcher *watcher = memnew(FileDialogWatcher);
	watcher->shown = String::utf8(shown.c_str());
	dialog->connect("file_selected", watcher, "on_path");
	dialog->connect("dir_selected", watcher, "on_path");
	const uint8_t settings = data[0];
	dialog->set_mode(FileDialog::Mode((settings & 7) % 5));
	if (settings & 8) {
		dialog->add_filter("*.png;Images");
	}
	if (settings & 16) {
		dialog->add_filter("*.txt");
	}

	size_t at = 1;
	for (int n = 0; n < FILE_DIALOG_MAX_NAMES && at < size; n++) {
		const uint8_t op = data[at++];
		size_t end = at;
		while (end < size && data[end] != 0) {
			end++;
		}
		String name;
		name.parse_utf8((const char *)data + at, int(end - at));
		at = end + 1;
		switch (op % 4) {
			case 0:
				dialog->get_line_edit()->set_text(name);
				dialog->call("_action_pressed");
				break;
			case 1:
				dialog->get_make_dir_name()->set_text(name);
				dialog->call("_make_dir_confirm");
				// Creating a folder enters it; go back to the shown one.
				dialog->set_current_dir(String::utf8(shown.c_str()));
				break;
			case 2:
				dialog->get_line_edit()->set_text(name);
				dialog->call("_save_confirm_pressed");
				break;
			case 3:
				dialog->set_mode(FileDialog::Mode(op / 4 % 5));
				break;
		}
		MessageQueue::get_singleton()->flush();
	}
	if (file_dialog_count_entries(parent) != parent_entries) {
		abort(); // A folder was made beside the shown one.
	}

	tree->get_root()->remove_child(dialog);
	memdelete(dialog);
	memdelete(watcher);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	file_dialog_remove_tree(parent);
	return 0;
}
