/*
 * Shows one folder at a time through dir_access and turns what the user picks or types into one of
 * three signals. Changes of folder, filter or hidden-file setting go through invalidate(), which
 * rereads the folder at once when the dialog is visible and otherwise leaves it to _post_popup().
 * update_file_list() stores a name and a folder flag in each row, and the selection handlers read
 * them back. Confirming runs _action_pressed(), which checks the name and ends in _choose(). The
 * child controls are reached through holders that may come back null, so each use tests for that
 * first.
 */
#include "scene/gui/file_dialog.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/dir_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/tool_button.h"
#include "scene/gui/tree.h"
#include "scene/resources/texture.h"

// Hooks shared by all dialogs, and null unless set. This one is asked for an icon for each file
// row while the listing is built.
FileDialog::GetIconFunc FileDialog::get_icon_func = nullptr;
// Called at the end of the constructor; its counterpart is called at the start of the destructor.
FileDialog::RegisterFunc FileDialog::register_func = nullptr;
FileDialog::RegisterFunc FileDialog::unregister_func = nullptr;
// Copied into each dialog as it is constructed, so a change reaches only the dialogs made
// afterwards.
bool FileDialog::default_show_hidden_files = false;

namespace {
// Sorts names in the listing's natural order.
struct FileDialogNaturalLess {
	// Equal names compare as not less, which the sort needs from its ordering.
	bool operator()(const String &p_a, const String &p_b) const { return p_a.naturalnocasecmp_to(p_b) < 0; }
};
} // namespace

// Emits a choice and closes the dialog, unless a handler freed the dialog
// meanwhile; false then, and nothing of it may be touched.
void FileDialog::_choose(const StringName &p_signal, const Variant &p_choice) {
	// The scope must exist before the signal goes out, as it is what can still be asked once the
	// dialog may be gone. Hiding comes after the signal, so a directly connected handler still
	// finds the dialog open.
	const CallOutScope call_out(this);
	emit_signal(p_signal, p_choice);
	if (!call_out.freed()) {
		hide();
	}
}

// A typed name must stay inside the folder shown: no separators, and not
// the folder itself or its parent. Nor a NUL character, which would end the
// name early for whoever opens the path chosen.
bool FileDialog::_name_is_safe(const String &p_name) {
	// "a/b" and ".." are refused, while "..." and "a..b" pass. An empty name passes too, so
	// callers that need a name test for that themselves.
	for (int i = 0; i < p_name.length(); i++) {
		if (p_name[i] == 0) {
			return false;
		}
	}
	return p_name.find("/") == -1 && p_name.find("\\") == -1 && p_name != "." && p_name != "..";
}

void FileDialog::_report_unsafe_name(const String &p_name) {
	REPORT_ERROR("File name refused, it must not hold \"/\", \"\\\" or a NUL character, or name \".\" or \"..\": " + p_name);
}

// A missing field and an empty one both give the empty string, and callers treat them alike.
String FileDialog::_typed_name() const {
	LineEdit *field = file.get();
	return field ? field->get_text() : String();
}

void FileDialog::_set_typed_name(const String &p_name) {
	if (LineEdit *field = file.get()) {
		field->set_text(p_name);
	}
}

// Gives the chosen entry and the number of entries, numbered as update_filters() builds them.
// Without the list it works out the same count and takes the last entry, all files: three filters
// give 3 + 1 + 1 = 5 entries and choice 4, one filter gives 2 and choice 1, none gives 1 and
// choice 0.
void FileDialog::_filter_choice(int &r_selected, int &r_count) const {
	if (OptionButton *list = filter.get()) {
		r_selected = list->get_selected();
		r_count = list->get_item_count();
		return;
	}
	r_count = filters.size() + (filters.size() > 1 ? 1 : 0) + 1;
	r_selected = r_count - 1;
}

// This getter and those after it may return null, since the part can be freed apart from the
// dialog; callers test the result as the methods here do.
VBoxContainer *FileDialog::get_vbox() const {
	return vbox.get();
}

LineEdit *FileDialog::get_line_edit() const {
	return file.get();
}

Tree *FileDialog::get_tree_control() const {
	return tree.get();
}

OptionButton *FileDialog::get_filter_list() const {
	return filter.get();
}

Button *FileDialog::get_make_dir_button() const {
	return makedir.get();
}

LineEdit *FileDialog::get_make_dir_name() const {
	return makedirname.get();
}

ConfirmationDialog *FileDialog::get_make_dir_dialog() const {
	return makedialog.get();
}

AcceptDialog *FileDialog::get_make_dir_error() const {
	return mkdirerr.get();
}

AcceptDialog *FileDialog::get_extension_error() const {
	return exterr.get();
}

ConfirmationDialog *FileDialog::get_overwrite_confirmation() const {
	return confirm_save.get();
}

void FileDialog::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// Icons come from the theme, so they are fetched when the dialog enters the tree.
		if (ToolButton *button = refresh.get()) {
			button->set_button_icon(get_icon("reload"));
		}
		if (ToolButton *button = dir_up.get()) {
			button->set_button_icon(get_icon("parent_folder"));
		}
	}
	if (p_what == NOTIFICATION_POPUP_HIDE) {
		// Undoes what _post_popup() turned on, so a closed dialog does not react to keys.
		set_process_unhandled_input(false);
	}
}

void FileDialog::_unhandled_input(const Ref<InputEvent> &p_event) {
	// The reference is null when the event is not a key event, which the test below relies on.
	Ref<InputEventKey> k = p_event;
	// Only the dialog on top takes its keys: a dialog opened over it has them.
	if (k.is_null() || !is_window_modal_on_top() || !k->is_pressed()) {
		return;
	}
	bool handled = true;
	switch (k->get_scancode()) {
		case KEY_BACKSPACE: {
			// Goes up by way of _dir_entered(), so the typed name is cleared as well; the parent
			// folder button, through _go_up(), keeps it.
			_dir_entered("..");
		} break;
		case KEY_F5: {
			invalidate();
		} break;
		case KEY_H: {
			// Only the command combination toggles hidden files. A plain H stays unhandled and
			// goes on to others.
			if (k->get_command()) {
				set_show_hidden_files(!show_hidden_files);
			} else {
				handled = false;
			}
		} break;
		default: {
			handled = false;
		}
	}
	// Accepting the event stops it from travelling further, so that is done only for keys used
	// here.
	if (handled) {
		accept_event();
	}
}

void FileDialog::set_enable_multiple_selection(bool p_enable) {
	if (Tree *list = tree.get()) {
		// This lasts until the next set_mode(), which sets the selection mode again from the
		// dialog's mode.
		list->set_select_mode(p_enable ? Tree::SELECT_MULTI : Tree::SELECT_SINGLE);
	}
}

Vector<String> FileDialog::get_selected_files() const {
	Vector<String> list;
	Tree *listing = tree.get();
	if (!listing) {
		return list;
	}
	// The walk begins at the root and moves from one selected row to the next until null. Folder
	// rows are included, and each name is joined to the folder shown now.
	TreeItem *item = listing->get_root();
	while ((item = listing->get_next_selected(item))) {
		list.push_back(dir_access->get_current_dir().plus_file(item->get_text(0)));
	}
	return list;
}

// Brings the folder field and the drive list in line with dir_access, without rereading the
// listing. It also clears the selection, so calling it after a refresh leaves no row selected,
// while calling it before lets the refresh select one.
void FileDialog::update_dir() {
	if (LineEdit *field = dir.get()) {
		field->set_text(dir_access->get_current_dir());
	}
	OptionButton *drive_list = drives.get();
	// The drive list is hidden when the access has no drives to offer, and then there is no entry
	// to select.
	if (drive_list && drive_list->is_visible()) {
		drive_list->select(dir_access->get_current_drive());
	}
	deselect_items();
}

void FileDialog::_dir_entered(String p_dir) {
	// The outcome is not tested here: update_dir() afterwards writes the folder dir_access reports
	// into the field, whatever was typed.
	dir_access->change_dir(p_dir);
	// Cleared before the refresh, because update_file_list() selects the file whose name stands in
	// the field.
	_set_typed_name("");
	invalidate();
	update_dir();
}

void FileDialog::_file_entered(const String &p_file) {
	// Enter in the name field does what the OK button does; the name is read from the field there.
	_action_pressed();
}

void FileDialog::_save_confirm_pressed() {
	// The name may have changed since the question was asked, or gone
	// with its field: no name saves nothing, as in _action_pressed.
	const String name = _typed_name();
	if (name == "") {
		return;
	}
	if (!_name_is_safe(name)) {
		_report_unsafe_name(name);
		return;
	}
	// The path is built again from the field, where _action_pressed() has already put any
	// extension it added.
	String f = dir_access->get_current_dir().plus_file(name);
	_choose("file_selected", f);
}

void FileDialog::_post_popup() {
	// The base class's step may run handlers that free this dialog, so no member is touched until
	// the scope has been asked.
	const CallOutScope scope(this);
	ConfirmationDialog::_post_popup();
	if (scope.freed()) {
		return;
	}
	// A refresh put off by invalidate() while the dialog was hidden is done now, before focus is
	// given to the rows.
	if (invalidated) {
		update_file_list();
		invalidated = false;
	}
	// The name field or the listing takes the keys, whichever is left.
	LineEdit *field = file.get();
	Tree *listing = tree.get();
	// Saving starts with typing a name, the other modes with picking a row. If only one of the two
	// controls is left, it gets the focus in any mode.
	if (field && (mode == MODE_SAVE_FILE || !listing)) {
		field->grab_focus();
	} else if (listing) {
		listing->grab_focus();
	}
	set_process_unhandled_input(true);
	// The refresh selects a first row by itself. Clearing that here makes the OK button stand for
	// the folder shown until the user picks another.
	if (mode == MODE_OPEN_DIR) {
		deselect_items();
	}
}

// Runs for the OK button, for Enter in the name field and when a file row is activated. Each way
// out either emits one signal through _choose() or leaves the dialog open for another try.
void FileDialog::_action_pressed() {
	Tree *listing = tree.get();
	// Several files are confirmed by their selection alone; the name box is
	// not read.
	if (mode == MODE_OPEN_FILES) {
		// Starting from null finds the first selected row; each later call goes on from the row
		// before.
		TreeItem *ti = listing ? listing->get_next_selected(nullptr) : nullptr;
		String fbase = dir_access->get_current_dir();
		PoolVector<String> files;
		while (ti) {
			files.push_back(fbase.plus_file(ti->get_text(0)));
			ti = listing->get_next_selected(ti);
		}
		// With nothing selected no signal is sent and the dialog stays open.
		if (files.size()) {
			_choose("files_selected", files);
		}
		return;
	}

	// A typed name is a name in the folder shown, never a path.
	const String name = _typed_name();
	if ((mode != MODE_OPEN_DIR && mode != MODE_OPEN_ANY) || name != "") {
		if (!_name_is_safe(name)) {
			_report_unsafe_name(name);
			return;
		}
	}

	// No name names no file: saving would hand out the folder's own path
	// as the file to write. So it is too for a dialog whose name field is
	// gone.
	if (mode == MODE_SAVE_FILE && name == "") {
		return;
	}

	// An empty name can get this far in the open modes, and f is then no file name but the folder.
	String f = dir_access->get_current_dir().plus_file(name);

	// An existing file is chosen as it is; in the folder modes the selected
	// folder, or failing one the folder shown, is chosen.
	if ((mode == MODE_OPEN_ANY || mode == MODE_OPEN_FILE) && dir_access->file_exists(f)) {
		_choose("file_selected", f);
		// Nothing may follow _choose(), since a handler may have freed the dialog.
		return;
	} else if (mode == MODE_OPEN_ANY || mode == MODE_OPEN_DIR) {
		String path = dir_access->get_current_dir();
		// The folder is handed out with forward slashes, whichever separators the current folder
		// came with.
		path = path.replace("\\", "/");
		TreeItem *item = listing ? listing->get_selected() : nullptr;
		if (item) {
			Dictionary d = item->get_metadata(0);
			if (d.has("dir") && bool(d["dir"])) {
				path = path.plus_file(d["name"]);
			}
		}
		_choose("dir_selected", path);
		return;
	}

	// MODE_OPEN_FILE with a name that is no existing file falls through to the end: no signal is
	// sent and the dialog stays open.
	if (mode == MODE_SAVE_FILE) {
		bool valid = false;
		// A saved name must match the filter chosen, and gets the filter's
		// first extension when it matches none.
		int selected = 0;
		int count = 0;
		_filter_choice(selected, count);
		// The last entry is always the one for all files. This test comes first because without
		// filters it is also entry 0.
		if (selected == count - 1) {
			valid = true; // All files.
		} else if (filters.size() > 1 && selected == 0) {
			// All recognized.
			for (int i = 0; i < filters.size() && !valid; i++) {
				// A filter reads "patterns;description", so "*.png,*.jpg;Images" gives
				// "*.png,*.jpg" here, which the inner loop splits at the commas. One match in any
				// filter is enough, and in this case no extension is added to a name that matches
				// none.
				String flt = filters[i].get_slice(";", 0);
				for (int j = 0; j < flt.get_slice_count(","); j++) {
					String str = flt.get_slice(",", j).strip_edges();
					if (f.match(str)) {
						valid = true;
						break;
					}
				}
			}
		} else {
			// With several filters entry 0 is the summary, so entry 2 stands for filters[1]. A
			// single filter has no summary, and entry 0 is filters[0].
			int idx = selected;
			if (filters.size() > 1) {
				idx--;
			}
			if (idx >= 0 && idx < filters.size()) {
				String flt = filters[idx].get_slice(";", 0);
				int filter_slice_count = flt.get_slice_count(",");
				for (int j = 0; j < filter_slice_count; j++) {
					String str = flt.get_slice(",", j).strip_edges();
					if (f.match(str)) {
						valid = true;
						break;
					}
				}
				// "*.png" gives ".png": the pattern without its star. A pattern
				// that would make the name a path ("*/../x") is no extension.
				if (!valid && filter_slice_count > 0) {
					String str = flt.get_slice(",", 0).strip_edges();
					// The name "photo" under "*.png" becomes "photo.png". The joined name is
					// checked again, since the typed part was checked without this ending.
					const String named = name + str.substr(1, str.length() - 1);
					if (_name_is_safe(named)) {
						f = dir_access->get_current_dir().plus_file(named);
						// The field must hold the completed name, because _save_confirm_pressed()
						// reads it again after the overwrite question.
						_set_typed_name(named);
						valid = true;
					}
				}
			} else {
				// A choice that points at no filter puts no limit on the name.
				valid = true;
			}
		}

		if (!valid) {
			if (AcceptDialog *error = exterr.get()) {
				error->popup_centered_minsize(Size2(250, 80));
			}
			// The dialog stays open behind the message, with the typed name still in its field.
			return;
		}

		// Saving over a file asks first; the answer comes back through
		// _save_confirm_pressed. With the question gone nothing is saved over.
		if (dir_access->file_exists(f)) {
			if (ConfirmationDialog *question = confirm_save.get()) {
				question->set_text(RTR("File Exists, Overwrite?"));
				question->popup_centered(Size2(200, 80));
			}
		} else {
			_choose("file_selected", f);
		}
	}
}

void FileDialog::_cancel_pressed() {
	// A cancelled name is dropped, so the dialog opens with an empty name field next time unless
	// one is set in between.
	_set_typed_name("");
	invalidate();
	hide();
}

bool FileDialog::_is_open_should_be_disabled() {
	// In these two modes the button stays usable and _action_pressed() decides what the choice
	// means.
	if (mode == MODE_OPEN_ANY || mode == MODE_SAVE_FILE) {
		return false;
	}
	Tree *listing = tree.get();
	TreeItem *ti = listing ? listing->get_next_selected(listing->get_root()) : nullptr;
	// Nothing selected: only the folder mode can confirm (its current folder).
	if (!ti) {
		return mode != MODE_OPEN_DIR;
	}
	Dictionary d = ti->get_metadata(0);
	// A folder cannot be confirmed as a file, nor a file as a folder. Folders stand before files
	// in the listing, so a folder among several selected rows is the first one found, and looking
	// at one row is enough.
	return ((mode == MODE_OPEN_FILE || mode == MODE_OPEN_FILES) && bool(d["dir"])) || (mode == MODE_OPEN_DIR && !bool(d["dir"]));
}

void FileDialog::_go_up() {
	dir_access->change_dir("..");
	// Rereads the folder directly and not through invalidate(). update_dir() follows and clears
	// the row this selects.
	update_file_list();
	update_dir();
}

void FileDialog::deselect_items() {
	if (Tree *listing = tree.get()) {
		listing->deselect_all();
	}
	{
		// Must come after the rows are deselected, because the answer depends on the selection.
		if (Button *ok_button = get_ok()) {
			ok_button->set_disabled(_is_open_should_be_disabled());
		}
		// Puts back the caption that _tree_selected() may have changed to "Select This Folder".
		// The other modes keep the caption they have.
		switch (mode) {
			case MODE_OPEN_FILE:
			case MODE_OPEN_FILES:
				if (Button *ok_button = get_ok()) {
					ok_button->set_text(RTR("Open"));
				}
				break;
			case MODE_OPEN_DIR:
				if (Button *ok_button = get_ok()) {
					ok_button->set_text(RTR("Select Current Folder"));
				}
				break;
			default:
				break;
		}
	}
}

void FileDialog::_tree_multi_selected(Object *p_object, int p_cell, bool p_selected) {
	// The signal's arguments are not needed, as the selected row is looked up again.
	_tree_selected();
}

void FileDialog::_tree_selected() {
	Tree *listing = tree.get();
	TreeItem *ti = listing ? listing->get_selected() : nullptr;
	if (!ti) {
		return;
	}
	Dictionary d = ti->get_metadata(0);
	// Picking a file copies its name into the name field, where _action_pressed() will read it.
	// Picking a folder leaves the name as it is.
	if (!bool(d["dir"])) {
		_set_typed_name(d["name"]);
	} else if (mode == MODE_OPEN_DIR) {
		if (Button *ok_button = get_ok()) {
			ok_button->set_text(RTR("Select This Folder"));
		}
	}
	// The button depends on the row just selected, so its state is worked out anew on each change.
	if (Button *ok_button = get_ok()) {
		ok_button->set_disabled(_is_open_should_be_disabled());
	}
}

// Opens the row when it is a folder, and confirms the dialog when it is a file.
void FileDialog::_tree_item_activated() {
	Tree *listing = tree.get();
	TreeItem *ti = listing ? listing->get_selected() : nullptr;
	if (!ti) {
		return;
	}
	Dictionary d = ti->get_metadata(0);
	if (bool(d["dir"])) {
		dir_access->change_dir(d["name"]);
		// The save mode is left out, so a name already typed survives the move to another folder.
		if (mode == MODE_OPEN_FILE || mode == MODE_OPEN_FILES || mode == MODE_OPEN_DIR || mode == MODE_OPEN_ANY) {
			_set_typed_name("");
		}
		// Deferred: the item activated belongs to the list this would clear.
		call_deferred("_update_file_list");
		call_deferred("_update_dir");
	} else {
		_action_pressed();
	}
}

// An empty result means that all files are shown. With the filters "*.png,*.jpg;Images" and
// "*.txt", entry 0 gives all three patterns, entry 1 the first two, entry 2 "*.txt", and entry 3,
// the last, gives none.
Vector<String> FileDialog::_patterns_in_force() const {
	Vector<String> patterns;
	int selected = 0;
	int count = 0;
	_filter_choice(selected, count);
	if (selected == count - 1) {
		return patterns;
	}
	if (filters.size() > 1 && selected == 0) {
		for (int i = 0; i < filters.size(); i++) {
			String f = filters[i].get_slice(";", 0);
			for (int j = 0; j < f.get_slice_count(","); j++) {
				patterns.push_back(f.get_slice(",", j).strip_edges());
			}
		}
		return patterns;
	}
	// Steps over the summary entry, which exists only with more than one filter.
	int idx = filters.size() > 1 ? selected - 1 : selected;
	if (idx >= 0 && idx < filters.size()) {
		String f = filters[idx].get_slice(";", 0);
		for (int j = 0; j < f.get_slice_count(","); j++) {
			patterns.push_back(f.get_slice(",", j).strip_edges());
		}
	}
	return patterns;
}

// Rebuilds all rows: reads the folder, sorts, filters the files, inserts the rows and then
// selects. Row pointers from before the call must not be used after it.
void FileDialog::update_file_list() {
	Tree *listing = tree.get();
	if (!listing) {
		return;
	}
	listing->clear();
	TreeItem *root = listing->create_item();
	// Fetched once and shared by all the folder rows.
	Ref<Texture> folder = get_icon("folder");
	List<String> files;
	List<String> dirs;

	// Reading must be closed by list_dir_end(). An empty name marks the end of the folder.
	dir_access->list_dir_begin();
	bool is_dir = false;
	String item;
	while ((item = dir_access->get_next(&is_dir)) != "") {
		if (item == "." || item == "..") {
			continue;
		}
		// Asks about the entry get_next() gave last, so this has to happen before the next one is
		// read.
		if (show_hidden_files || !dir_access->current_is_hidden()) {
			if (!is_dir) {
				files.push_back(item);
			} else {
				dirs.push_back(item);
			}
		}
	}
	dir_access->list_dir_end();

	// Folders first, then files, each in natural order (file2 before file10).
	dirs.sort_custom<FileDialogNaturalLess>();
	files.sort_custom<FileDialogNaturalLess>();

	const Vector<String> patterns = _patterns_in_force();
	const String typed = _typed_name();
	String base_dir = dir_access->get_current_dir();

	// The files shown, and which of them start selected: the one named in
	// the box stays selected across a refresh.
	Vector<String> shown;
	Vector<bool> selected;
	for (List<String>::Element *E = files.front(); E; E = E->next()) {
		const String &name = E->get();
		// Without patterns each file matches. Otherwise the first pattern that fits ends the
		// search, with letter case ignored.
		bool match = patterns.size() == 0;
		String match_str;
		for (int i = 0; i < patterns.size(); i++) {
			if (name.matchn(patterns[i])) {
				match_str = patterns[i];
				match = true;
				break;
			}
		}
		if (match) {
			shown.push_back(name);
			// Besides the typed name, a pattern without wildcards selects its file: the filter
			// "Makefile" selects the file of exactly that name.
			selected.push_back(typed == name || match_str == name);
		}
	}

	// Entries go in at the front, the last first: the tree keeps its children
	// in a singly linked list that an append walks (a folder of 20,000 files
	// took seconds to list).
	Vector<TreeItem *> file_items;
	// Sized beforehand because the loop fills it from the end. The same index in shown, selected
	// and file_items means the same file.
	FAIL_IF(file_items.resize(shown.size()) != OK);
	for (int i = shown.size() - 1; i >= 0; i--) {
		const String &name = shown[i];
		// Index 0 is the front: for a, b, c the rows go in as c, b, a and end up as a, b, c.
		TreeItem *ti = listing->create_item(root, 0);
		file_items.write_proxy[i] = ti;
		// The slot stays null, and the selecting pass below skips it.
		if (!ti) {
			continue;
		}
		ti->set_text(0, name);
		if (get_icon_func) {
			Ref<Texture> icon = get_icon_func(base_dir.plus_file(name));
			ti->set_icon(0, icon);
		}
		// When choosing a folder, files are shown for orientation but cannot be
		// selected.
		if (mode == MODE_OPEN_DIR) {
			ti->set_custom_color(0, get_color("files_disabled"));
			ti->set_selectable(0, false);
		}
		// This dictionary is what the selection, activation and confirm steps read back, so each
		// row needs both keys.
		Dictionary d;
		d["name"] = name;
		d["dir"] = false;
		ti->set_metadata(0, d);
	}
	Vector<String> dir_names;
	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		dir_names.push_back(E->get());
	}
	// Folders are inserted after the files and also at the front, which places them above all the
	// files.
	for (int i = dir_names.size() - 1; i >= 0; i--) {
		TreeItem *ti = listing->create_item(root, 0);
		if (!ti) {
			continue;
		}
		ti->set_text(0, dir_names[i]);
		ti->set_icon(0, folder);
		Dictionary d;
		d["name"] = dir_names[i];
		d["dir"] = true;
		ti->set_metadata(0, d);
	}
	// Selected in listing order, as if each had been selected when added.
	for (int i = 0; i < file_items.size(); i++) {
		if (selected[i] && file_items[i]) {
			file_items[i]->select(0);
		}
	}

	// Something is always selected, so the keyboard has a place to start.
	if (listing->get_root() && listing->get_root()->get_children() && listing->get_selected() == nullptr) {
		// The first row is a folder if one is shown. An empty listing has no row, and then nothing
		// is selected.
		listing->get_root()->get_children()->select(0);
	}
}

void FileDialog::_filter_selected(int) {
	// The entry's number is not needed, since _patterns_in_force() asks the filter list itself.
	update_file_list();
}

// Entry order is a rule shared with _filter_choice(), _patterns_in_force() and _action_pressed():
// the summary first, only with more than one filter, then the filters in order, then all files
// last.
void FileDialog::update_filters() {
	OptionButton *list = filter.get();
	if (!list) {
		return;
	}
	list->clear();
	if (filters.size() > 1) {
		String all_filters;
		// The summary entry names the first few filters, then "...", so that the
		// option button stays about as wide as its other entries.
		const int max_filters = 5;
		// Seven filters give the patterns of the first five followed by ", ..."; exactly five give
		// no dots.
		for (int i = 0; i < MIN(max_filters, filters.size()); i++) {
			String flt = filters[i].get_slice(";", 0);
			if (i > 0) {
				all_filters += ",";
			}
			all_filters += flt;
		}
		if (max_filters < filters.size()) {
			all_filters += ", ...";
		}
		list->add_item(RTR("All Recognized") + " ( " + all_filters + " )");
	}
	for (int i = 0; i < filters.size(); i++) {
		// "*.png ; Images" becomes "Images ( *.png )" with the description translated, and a bare
		// "*.png" becomes "( *.png )".
		String flt = filters[i].get_slice(";", 0).strip_edges();
		// A filter without ";" has no description.
		String desc = filters[i].find(";") == -1 ? String() : filters[i].get_slice(";", 1).strip_edges();
		if (desc.length()) {
			list->add_item(String(tr(desc)) + " ( " + flt + " )");
		} else {
			list->add_item("( " + flt + " )");
		}
	}
	list->add_item(RTR("All Files (*)"));
}

void FileDialog::clear_filters() {
	filters.clear();
	// The filter list is rebuilt before the refresh, because the refresh reads the chosen entry
	// from it. add_filter() and set_filters() keep the same order.
	update_filters();
	invalidate();
}

void FileDialog::add_filter(const String &p_filter) {
	filters.push_back(p_filter);
	update_filters();
	invalidate();
}

void FileDialog::set_filters(const Vector<String> &p_filters) {
	filters = p_filters;
	update_filters();
	invalidate();
}

Vector<String> FileDialog::get_filters() const {
	return filters;
}

// The folder field, which a user may have edited; without it the folder
// shown.
String FileDialog::get_current_dir() const {
	LineEdit *field = dir.get();
	return field ? field->get_text() : dir_access->get_current_dir();
}

String FileDialog::get_current_file() const {
	return _typed_name();
}

String FileDialog::get_current_path() const {
	// Joins the two fields as they stand; whether such a file exists is not checked.
	return get_current_dir().plus_file(_typed_name());
}

void FileDialog::set_current_dir(const String &p_dir) {
	dir_access->change_dir(p_dir);
	// Done before the refresh, so the row the refresh selects is not cleared again.
	update_dir();
	invalidate();
}

void FileDialog::set_current_file(const String &p_file) {
	// Set first, so that the refresh below finds the name and selects its row.
	_set_typed_name(p_file);
	update_dir();
	invalidate();
	// The name before the extension is selected, ready to be typed over.
	int lp = p_file.find_last(".");
	LineEdit *field = file.get();
	// "photo.tar.gz" has its last dot at 9, so "photo.tar" is selected. A name without a dot gets
	// neither selection nor focus.
	if (lp != -1 && field) {
		field->select(0, lp);
		// Focus can be taken only inside the tree, while the name may be set before the dialog is
		// added to it.
		if (field->is_inside_tree()) {
			field->grab_focus();
		}
	}
}

void FileDialog::set_current_path(const String &p_path) {
	// An empty path leaves both folder and file as they were.
	if (!p_path.size()) {
		return;
	}
	// Either separator splits the folder from the file.
	int pos = MAX(p_path.find_last("/"), p_path.find_last("\\"));
	if (pos == -1) {
		set_current_file(p_path);
	} else {
		String dir_part = p_path.substr(0, pos);
		String file_part = p_path.substr(pos + 1, p_path.length());
		// The folder goes first, so that the file's row is looked for in the new folder's listing.
		set_current_dir(dir_part);
		set_current_file(file_part);
	}
}

void FileDialog::set_mode_overrides_title(bool p_override) {
	// Takes effect at the next set_mode(); a title already set is not changed here.
	mode_overrides_title = p_override;
}

bool FileDialog::is_mode_overriding_title() const {
	return mode_overrides_title;
}

void FileDialog::set_mode(Mode p_mode) {
	mode = p_mode;
	// Shown where a folder can be made.
	if (Button *button = makedir.get()) {
		button->set_visible(mode != MODE_OPEN_FILE && mode != MODE_OPEN_FILES);
	}
	switch (mode) {
		case MODE_OPEN_FILE:
			if (Button *ok_button = get_ok()) {
				ok_button->set_text(RTR("Open"));
			}
			// With the override off, a title set by the owner survives a change of mode.
			if (mode_overrides_title) {
				set_title(RTR("Open a File"));
			}
			break;
		case MODE_OPEN_FILES:
			if (Button *ok_button = get_ok()) {
				ok_button->set_text(RTR("Open"));
			}
			if (mode_overrides_title) {
				set_title(RTR("Open File(s)"));
			}
			break;
		case MODE_OPEN_DIR:
			if (Button *ok_button = get_ok()) {
				ok_button->set_text(RTR("Select Current Folder"));
			}
			if (mode_overrides_title) {
				set_title(RTR("Open a Directory"));
			}
			break;
		case MODE_OPEN_ANY:
			if (Button *ok_button = get_ok()) {
				ok_button->set_text(RTR("Open"));
			}
			if (mode_overrides_title) {
				set_title(RTR("Open a File or Directory"));
			}
			break;
		case MODE_SAVE_FILE:
			if (Button *ok_button = get_ok()) {
				ok_button->set_text(RTR("Save"));
			}
			if (mode_overrides_title) {
				set_title(RTR("Save a File"));
			}
			break;
	}
	if (Tree *listing = tree.get()) {
		// Several rows can be selected only when several files are opened; the other modes take
		// one.
		listing->set_select_mode(mode == MODE_OPEN_FILES ? Tree::SELECT_MULTI : Tree::SELECT_SINGLE);
	}
}

FileDialog::Mode FileDialog::get_mode() const {
	return mode;
}

void FileDialog::set_access(Access p_access) {
	// Has to come before the old handle is deleted: the switch below has no branch for other
	// values, and dir_access would be left pointing at freed memory.
	FAIL_INDEX(p_access, 3);
	if (access == p_access) {
		return;
	}
	// The dialog owns this handle. The current folder is kept in it, so the folder shown is not
	// carried over to the new access.
	memdelete(dir_access);
	switch (p_access) {
		case ACCESS_FILESYSTEM:
			dir_access = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
			break;
		case ACCESS_RESOURCES:
			dir_access = DirAccess::create(DirAccess::ACCESS_RESOURCES);
			break;
		case ACCESS_USERDATA:
			dir_access = DirAccess::create(DirAccess::ACCESS_USERDATA);
			break;
	}
	// Set before _update_drives(), which uses it to decide whether drives are offered.
	access = p_access;
	_update_drives();
	invalidate();
	update_filters();
	update_dir();
}

void FileDialog::invalidate() {
	// A hidden dialog reads its folder when it next opens, not on every
	// change made while it is closed.
	if (is_visible_in_tree()) {
		update_file_list();
		invalidated = false;
	} else {
		// _post_popup() finds this flag and rereads the folder then, so many changes to a closed
		// dialog cost one read.
		invalidated = true;
	}
}

FileDialog::Access FileDialog::get_access() const {
	return access;
}

void FileDialog::_make_dir_confirm() {
	LineEdit *name_field = makedirname.get();
	const String name = name_field ? name_field->get_text() : String();
	// Starts as a failure, so a refused name shows the same message as a folder that could not be
	// made.
	Error err = ERR_INVALID_PARAMETER;
	// A folder name is one name: "a/b", "..\x" or ".." would leave the
	// folder shown.
	if (_name_is_safe(name) && name != "") {
		err = dir_access->make_dir(name);
	}
	if (err == OK) {
		// The new folder is entered at once, and the listing and the folder field follow it.
		dir_access->change_dir(name);
		invalidate();
		update_filters();
		update_dir();
	} else if (AcceptDialog *error = mkdirerr.get()) {
		error->popup_centered_minsize(Size2(250, 50));
	}
	if (name_field) {
		// Emptied after success and failure alike, so the next question starts with no name.
		name_field->set_text("");
	}
}

void FileDialog::_make_dir() {
	// The name field lives inside the question: without the question there
	// is no field either.
	ConfirmationDialog *question = makedialog.get();
	if (!question) {
		return;
	}
	question->popup_centered_minsize(Size2(250, 80));
	// The field takes the focus once the question is open, so a name can be typed straight away.
	if (LineEdit *name_field = makedirname.get()) {
		name_field->grab_focus();
	}
}

void FileDialog::_select_drive(int p_idx) {
	OptionButton *drive_list = drives.get();
	if (!drive_list) {
		return;
	}
	// The entry's text is the drive's name from dir_access, as _update_drives() put it there, and
	// serves as the folder to change to.
	String d = drive_list->get_item_text(p_idx);
	dir_access->change_dir(d);
	_set_typed_name("");
	invalidate();
	update_dir();
}

void FileDialog::_update_drives() {
	OptionButton *drive_list = drives.get();
	if (!drive_list) {
		return;
	}
	int dc = dir_access->get_drive_count();
	if (dc == 0 || access != ACCESS_FILESYSTEM) {
		drive_list->hide();
	} else {
		// Emptied first, as this runs again whenever the access changes. Entries are added in
		// drive order, so the number of the current drive is also its entry.
		drive_list->clear();
		drive_list->show();
		for (int i = 0; i < dir_access->get_drive_count(); i++) {
			drive_list->add_item(dir_access->get_drive(i));
		}
		drive_list->select(dir_access->get_current_drive());
	}
}

void FileDialog::set_show_hidden_files(bool p_show) {
	show_hidden_files = p_show;
	invalidate();
}

bool FileDialog::is_showing_hidden_files() const {
	return show_hidden_files;
}

void FileDialog::set_default_show_hidden_files(bool p_show) {
	default_show_hidden_files = p_show;
}

// The names given here are the ones connect() and call_deferred() look up as text, so a renamed
// method must be renamed in those strings too.
void FileDialog::_bind_methods() {
	ClassDB::bind_method("_unhandled_input", &FileDialog::_unhandled_input);
	ClassDB::bind_method("_tree_multi_selected", &FileDialog::_tree_multi_selected);
	ClassDB::bind_method("_tree_selected", &FileDialog::_tree_selected);
	ClassDB::bind_method("_tree_item_activated", &FileDialog::_tree_item_activated);
	ClassDB::bind_method("_dir_entered", &FileDialog::_dir_entered);
	ClassDB::bind_method("_file_entered", &FileDialog::_file_entered);
	ClassDB::bind_method("_action_pressed", &FileDialog::_action_pressed);
	ClassDB::bind_method("_cancel_pressed", &FileDialog::_cancel_pressed);
	ClassDB::bind_method("_filter_selected", &FileDialog::_filter_selected);
	ClassDB::bind_method("_save_confirm_pressed", &FileDialog::_save_confirm_pressed);

	ClassDB::bind_method("clear_filters", &FileDialog::clear_filters);
	ClassDB::bind_method("add_filter", &FileDialog::add_filter);
	ClassDB::bind_method("set_filters", &FileDialog::set_filters);
	ClassDB::bind_method("get_filters", &FileDialog::get_filters);
	ClassDB::bind_method("get_current_dir", &FileDialog::get_current_dir);
	ClassDB::bind_method("get_current_file", &FileDialog::get_current_file);
	ClassDB::bind_method("get_current_path", &FileDialog::get_current_path);
	ClassDB::bind_method("set_current_dir", &FileDialog::set_current_dir);
	ClassDB::bind_method("set_current_file", &FileDialog::set_current_file);
	ClassDB::bind_method("set_current_path", &FileDialog::set_current_path);
	ClassDB::bind_method("set_mode_overrides_title", &FileDialog::set_mode_overrides_title);
	ClassDB::bind_method("is_mode_overriding_title", &FileDialog::is_mode_overriding_title);
	ClassDB::bind_method("set_mode", &FileDialog::set_mode);
	ClassDB::bind_method("get_mode", &FileDialog::get_mode);
	ClassDB::bind_method("get_vbox", &FileDialog::get_vbox);
	ClassDB::bind_method("get_line_edit", &FileDialog::get_line_edit);
	ClassDB::bind_method("set_access", &FileDialog::set_access);
	ClassDB::bind_method("get_access", &FileDialog::get_access);
	ClassDB::bind_method("set_show_hidden_files", &FileDialog::set_show_hidden_files);
	ClassDB::bind_method("is_showing_hidden_files", &FileDialog::is_showing_hidden_files);
	ClassDB::bind_method("_select_drive", &FileDialog::_select_drive);
	ClassDB::bind_method("_make_dir", &FileDialog::_make_dir);
	ClassDB::bind_method("_make_dir_confirm", &FileDialog::_make_dir_confirm);
	ClassDB::bind_method("_update_file_list", &FileDialog::_update_file_list);
	ClassDB::bind_method("_update_dir", &FileDialog::_update_dir);
	ClassDB::bind_method("_go_up", &FileDialog::_go_up);
	ClassDB::bind_method("deselect_items", &FileDialog::deselect_items);
	ClassDB::bind_method("invalidate", &FileDialog::invalidate);

	// A confirmed choice sends one of these: files_selected in MODE_OPEN_FILES, dir_selected for a
	// folder, and file_selected for a single file opened or saved.
	ADD_SIGNAL(MethodInfo("file_selected", PropertyInfo(Variant::STRING, "path")));
	ADD_SIGNAL(MethodInfo("files_selected", PropertyInfo(Variant::POOL_STRING_ARRAY, "paths")));
	ADD_SIGNAL(MethodInfo("dir_selected", PropertyInfo(Variant::STRING, "dir")));

	BIND_ENUM_CONSTANT(MODE_OPEN_FILE);
	BIND_ENUM_CONSTANT(MODE_OPEN_FILES);
	BIND_ENUM_CONSTANT(MODE_OPEN_DIR);
	BIND_ENUM_CONSTANT(MODE_OPEN_ANY);
	BIND_ENUM_CONSTANT(MODE_SAVE_FILE);

	BIND_ENUM_CONSTANT(ACCESS_RESOURCES);
	BIND_ENUM_CONSTANT(ACCESS_USERDATA);
	BIND_ENUM_CONSTANT(ACCESS_FILESYSTEM);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "mode_overrides_title"), "set_mode_overrides_title", "is_mode_overriding_title");
	// The hint names the values by position from 0, so its order has to follow the enum's.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Open File,Open Files,Open Folder,Open Any,Save"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "access", PROPERTY_HINT_ENUM, "Resources,User data,File system"), "set_access", "get_access");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_STRING_ARRAY, "filters"), "set_filters", "get_filters");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_hidden_files"), "set_show_hidden_files", "is_showing_hidden_files");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_dir"), "set_current_dir", "get_current_dir");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_file"), "set_current_file", "get_current_file");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_path"), "set_current_path", "get_current_path");
}

FileDialog::FileDialog() {
	show_hidden_files = default_show_hidden_files;
	mode_overrides_title = true;

	VBoxContainer *vbox_part = memnew(VBoxContainer);
	add_child(vbox_part);

	// Set directly together with the matching title, since the parts set_mode() adjusts are not
	// made yet.
	mode = MODE_SAVE_FILE;
	set_title(RTR("Save a File"));

	HBoxContainer *hbc = memnew(HBoxContainer);

	ToolButton *dir_up_part = memnew(ToolButton);
	dir_up_part->set_tooltip(RTR("Go to parent folder."));
	hbc->add_child(dir_up_part);
	dir_up_part->connect("pressed", this, "_go_up");

	Label *path_label = memnew(Label);
	path_label->set_text(RTR("Path:"));
	hbc->add_child(path_label);
	LineEdit *dir_part = memnew(LineEdit);
	hbc->add_child(dir_part);
	dir_part->set_h_size_flags(SIZE_EXPAND_FILL);

	ToolButton *refresh_part = memnew(ToolButton);
	refresh_part->set_tooltip(RTR("Refresh"));
	refresh_part->connect("pressed", this, "_update_file_list");
	hbc->add_child(refresh_part);

	OptionButton *drives_part = memnew(OptionButton);
	hbc->add_child(drives_part);
	drives_part->connect("item_selected", this, "_select_drive");

	Button *makedir_part = memnew(Button);
	makedir_part->set_text(RTR("Create Folder"));
	makedir_part->connect("pressed", this, "_make_dir");
	hbc->add_child(makedir_part);
	vbox_part->add_child(hbc);

	Tree *tree_part = memnew(Tree);
	// The root only carries the rows; the folder's entries are its children.
	tree_part->set_hide_root(true);
	vbox_part->add_margin_child(RTR("Directories & Files:"), tree_part, true);

	// The first row already belongs to the box, so the variable is free to build the second.
	hbc = memnew(HBoxContainer);
	Label *file_label = memnew(Label);
	file_label->set_text(RTR("File:"));
	hbc->add_child(file_label);
	LineEdit *file_part = memnew(LineEdit);
	file_part->set_stretch_ratio(4);
	file_part->set_h_size_flags(SIZE_EXPAND_FILL);
	hbc->add_child(file_part);
	OptionButton *filter_part = memnew(OptionButton);
	filter_part->set_stretch_ratio(3);
	filter_part->set_h_size_flags(SIZE_EXPAND_FILL);
	filter_part->set_clip_text(true);
	hbc->add_child(filter_part);
	vbox_part->add_child(hbc);

	connect("confirmed", this, "_action_pressed");
	// The selection signals are deferred, so their handler runs after the tree has finished its
	// own change. Activation below is direct, and its handler defers the refresh itself.
	tree_part->connect("multi_selected", this, "_tree_multi_selected", varray(), CONNECT_DEFERRED);
	tree_part->connect("cell_selected", this, "_tree_selected", varray(), CONNECT_DEFERRED);
	tree_part->connect("item_activated", this, "_tree_item_activated", varray());
	tree_part->connect("nothing_selected", this, "deselect_items");
	dir_part->connect("text_entered", this, "_dir_entered");
	file_part->connect("text_entered", this, "_file_entered");
	filter_part->connect("item_selected", this, "_filter_selected");

	ConfirmationDialog *confirm_save_part = memnew(ConfirmationDialog);
	confirm_save_part->set_as_toplevel(true);
	add_child(confirm_save_part);
	confirm_save_part->connect("confirmed", this, "_save_confirm_pressed");

	ConfirmationDialog *makedialog_part = memnew(ConfirmationDialog);
	makedialog_part->set_title(RTR("Create Folder"));
	VBoxContainer *makevb = memnew(VBoxContainer);
	makedialog_part->add_child(makevb);
	LineEdit *makedirname_part = memnew(LineEdit);
	makevb->add_margin_child(RTR("Name:"), makedirname_part);
	add_child(makedialog_part);
	// Enter in this field confirms the question, as its OK button does.
	makedialog_part->register_text_enter(makedirname_part);
	makedialog_part->connect("confirmed", this, "_make_dir_confirm");

	AcceptDialog *mkdirerr_part = memnew(AcceptDialog);
	mkdirerr_part->set_text(RTR("Could not create folder."));
	add_child(mkdirerr_part);

	AcceptDialog *exterr_part = memnew(AcceptDialog);
	exterr_part->set_text(RTR("Must use a valid extension."));
	add_child(exterr_part);

	// Each part is held once made; it is used only through its holder after.
	vbox = vbox_part;
	dir_up = dir_up_part;
	dir = dir_part;
	refresh = refresh_part;
	drives = drives_part;
	makedir = makedir_part;
	tree = tree_part;
	file = file_part;
	filter = filter_part;
	confirm_save = confirm_save_part;
	makedialog = makedialog_part;
	makedirname = makedirname_part;
	mkdirerr = mkdirerr_part;
	exterr = exterr_part;

	// The calls below need this handle and the filled holders; before that they would find no
	// parts to fill.
	dir_access = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	access = ACCESS_RESOURCES;
	_update_drives();
	update_filters();
	update_dir();

	// Pressing OK must not close the dialog by itself, as _action_pressed() may refuse the choice.
	// _choose() hides it once a choice has been sent.
	set_hide_on_ok(false);
	// The folder is not read yet; the first opening does that.
	invalidated = true;
	// Comes last, so the hook receives a dialog with its parts and folder access ready.
	if (register_func) {
		register_func(this);
	}
}

FileDialog::~FileDialog() {
	// The hook runs first, while dir_access is still there. The controls are child nodes and are
	// not deleted by hand.
	if (unregister_func) {
		unregister_func(this);
	}
	memdelete(dir_access);
}
