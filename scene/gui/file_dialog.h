#pragma once

#include "core/held_object.h"
#include "scene/gui/confirmation_dialog.h"

class AcceptDialog;
class Button;
class DirAccess;
class LineEdit;
class OptionButton;
class Texture;
class ToolButton;
class Tree;
class TreeItem;
class VBoxContainer;

// Picks a file, several files, a folder, either, or a name to save under,
// from the project's resources, the user data or the file system. It lists
// the current folder of its own directory access in a tree narrowed by the
// selected filter, creates folders, asks before overwriting and reports the
// choice through signals; it never opens or writes a file itself.
//
// Typed names are names, not paths: a file or folder name holding "/", "\"
// or a NUL character, or naming "." or "..", is refused, so nothing typed
// leaves the folder shown.
class FileDialog : public ConfirmationDialog {
	TDCLASS(FileDialog, ConfirmationDialog);

public:
	enum Access : uint32_t {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM
	};

	enum Mode : uint32_t {
		MODE_OPEN_FILE,
		MODE_OPEN_FILES,
		MODE_OPEN_DIR,
		MODE_OPEN_ANY,
		MODE_SAVE_FILE
	};

	typedef Ref<Texture> (*GetIconFunc)(const String &);
	typedef void (*RegisterFunc)(FileDialog *);

	static GetIconFunc get_icon_func;
	static RegisterFunc register_func;
	static RegisterFunc unregister_func;

private:
	// The dialog's parts. A script may free any of them (the getters and
	// get_children hand them out): the dialog then goes on without it, each
	// use asking its holder first. Without the name field the name is empty,
	// without the listing nothing is selected, without the filter list all
	// files are shown, and without the overwrite question an existing file
	// is not saved over.
	HeldObject<ConfirmationDialog> makedialog;
	HeldObject<LineEdit> makedirname;
	HeldObject<Button> makedir;
	Access access = ACCESS_RESOURCES;
	HeldObject<VBoxContainer> vbox;
	Mode mode = MODE_SAVE_FILE;
	HeldObject<LineEdit> dir;
	HeldObject<OptionButton> drives;
	HeldObject<Tree> tree;
	HeldObject<LineEdit> file;
	HeldObject<AcceptDialog> mkdirerr;
	HeldObject<AcceptDialog> exterr;
	HeldObject<OptionButton> filter;
	DirAccess *dir_access = nullptr;
	HeldObject<ConfirmationDialog> confirm_save;
	HeldObject<ToolButton> dir_up;
	HeldObject<ToolButton> refresh;
	Vector<String> filters;
	bool mode_overrides_title = true;
	bool show_hidden_files = false;
	bool invalidated = true;

	static bool default_show_hidden_files;

	// The name typed, empty without its field; the name set, if the field
	// is there.
	String _typed_name() const;
	void _set_typed_name(const String &p_name);
	// The filter list's entry chosen and its length: "All Recognized" (with
	// two filters or more), each filter, then "All Files", which is what a
	// dialog without its list goes by.
	void _filter_choice(int &r_selected, int &r_count) const;
	void update_dir();
	void update_file_list();
	void update_filters();
	Vector<String> _patterns_in_force() const;
	bool _is_open_should_be_disabled();
	void _update_drives();
	static bool _name_is_safe(const String &p_name);
	static void _report_unsafe_name(const String &p_name);
	// Tells the choice and closes; the work of the caller ends with it.
	void _choose(const StringName &p_signal, const Variant &p_choice);

	void _tree_multi_selected(Object *p_object, int p_cell, bool p_selected);
	void _tree_selected();
	void _tree_item_activated();
	void _dir_entered(String p_dir);
	void _file_entered(const String &p_file);
	void _action_pressed();
	void _save_confirm_pressed();
	void _cancel_pressed();
	void _filter_selected(int);
	void _make_dir();
	void _make_dir_confirm();
	void _select_drive(int p_idx);
	void _go_up();
	void _update_file_list() { update_file_list(); }
	void _update_dir() { update_dir(); }
	void _unhandled_input(const Ref<InputEvent> &p_event);

protected:
	void _post_popup() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void clear_filters();
	void add_filter(const String &p_filter);
	void set_filters(const Vector<String> &p_filters);
	Vector<String> get_filters() const;

	void set_enable_multiple_selection(bool p_enable);
	Vector<String> get_selected_files() const;

	String get_current_dir() const;
	String get_current_file() const;
	String get_current_path() const;
	void set_current_dir(const String &p_dir);
	void set_current_file(const String &p_file);
	void set_current_path(const String &p_path);

	void set_mode_overrides_title(bool p_override);
	bool is_mode_overriding_title() const;

	void set_mode(Mode p_mode);
	Mode get_mode() const;

	VBoxContainer *get_vbox() const;
	// Each null once freed.
	LineEdit *get_line_edit() const;
	// The listing, the filter list and the error dialogs, for tests and
	// tools that drive the dialog.
	Tree *get_tree_control() const;
	OptionButton *get_filter_list() const;
	Button *get_make_dir_button() const;
	LineEdit *get_make_dir_name() const;
	ConfirmationDialog *get_make_dir_dialog() const;
	AcceptDialog *get_extension_error() const;
	AcceptDialog *get_make_dir_error() const;
	ConfirmationDialog *get_overwrite_confirmation() const;

	void set_access(Access p_access);
	Access get_access() const;

	void set_show_hidden_files(bool p_show);
	bool is_showing_hidden_files() const;

	static void set_default_show_hidden_files(bool p_show);

	void invalidate();
	void deselect_items();

	FileDialog();
	~FileDialog();
};
