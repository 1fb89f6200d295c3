// Scripts on the nodes of a live scene tree: a small tree of nodes, GUI
// controls, containers and timers, several of them given a script whose
// callbacks (_ready, _enter_tree, _exit_tree, the process calls,
// _notification, _get_minimum_size, the input calls, _draw and a signal
// handler) run statements picked from a menu by the input: freeing nodes
// and the tree, adding, removing, moving and reparenting children,
// connecting, disconnecting and emitting signals, pausing, changing the
// scene, deferred calls, odd node paths, odd property values, coroutines.
// Then frames and input events run, and the tree is freed. The script
// machine's budget and the caps below bound the time of one input.
//
// Input: the node count; per node its type, parent and place; a mask of
// the scripted nodes; per script a mask of its callbacks and the signals
// the harness connects to its handler, per callback a count byte and four
// bytes per statement; then one operation byte and one operand byte per
// frame or event.
#include "fuzz_target.h"
#include "fuzz_bytes.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/gui/control.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/2d/node_2d.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#ifndef TANDU_LIBFUZZER
#include <gtest/gtest.h>
#endif

namespace {

constexpr int SCRIPTED_TREE_MAX_NODES = 8;
constexpr int SCRIPTED_TREE_MAX_STATEMENTS = 40;
constexpr int SCRIPTED_TREE_MAX_OPERATIONS = 24;
// Script calls and loop rounds one input may spend.
constexpr int64_t SCRIPTED_TREE_BUDGET = 3000;

const char *const NODE_TYPES[] = { "Node", "Node2D", "Control", "HBoxContainer", "VBoxContainer", "GridContainer",
	"CenterContainer", "MarginContainer", "PanelContainer", "ScrollContainer", "TabContainer", "HSplitContainer",
	"Timer", "Button", "Label", "LineEdit", "CheckBox", "ItemList", "Panel", "OptionButton", "SpinBox", "TextEdit",
	"RichTextLabel", "AcceptDialog", "ConfirmationDialog", "WindowDialog", "GraphEdit", "FileDialog", "Tabs",
	"ColorPicker" };

// The callbacks the engine calls, in the order of the input's mask bits.
const char *const CALLBACKS[] = {
	"func _ready():",
	"func _enter_tree():",
	"func _exit_tree():",
	"func _process(delta):",
	"func _physics_process(delta):",
	"func _notification(what):",
	"func _get_minimum_size():",
	"func _gui_input(event):",
	"func _on_sig(a = null, b = null, c = null):",
	"func _input(event):",
	"func _unhandled_input(event):",
	"func _draw():",
};
constexpr int CALLBACK_NOTIFICATION = 5;
constexpr int CALLBACK_MINIMUM_SIZE = 6;
constexpr int CALLBACK_HANDLER = 8;

// None of them has children of its own.
const char *const NEW_NODES[] = { "Node.new()", "Control.new()", "Timer.new()", "Button.new()", "Node2D.new()",
	"HBoxContainer.new()", "Label.new()", "VBoxContainer.new()" };
const char *const SIGNALS[] = { "poke", "tree_exiting", "tree_exited", "tree_entered", "ready", "renamed", "pressed",
	"timeout", "resized", "sort_children", "visibility_changed", "minimum_size_changed", "gui_input", "focus_entered",
	"mouse_entered", "draw", "item_rect_changed", "tab_changed", "text_changed", "toggled" };
const char *const CONNECT_FLAGS[] = { "0", "1", "4", "5" };
const char *const ODD_INTS[] = { "-1", "0", "1", "2", "100", "-100", "2147483647", "-2147483648" };
const char *const DEFERRED_CALLS[] = { "\"free\"", "\"queue_free\"", "\"_on_sig\"", "\"raise\"", "\"request_ready\"",
	"\"_ready\"", "\"add_child\", Node.new()", "\"remove_child\", self", "\"set_name\", \"n1\"", "\"propagate_call\", \"_on_sig\"" };
const char *const PATHS[] = { "\"\"", "\".\"", "\"..\"", "\"../..\"", "\"/root\"", "\"/root/n0\"", "\"n1\"", "\"./n2/..\"",
	"\"//\"", "\"/\"", "\":x\"", "\"..:name\"", "\"%n1\"", "\"@\"", "\"n0/n1/n2\"", "\"../../../../../..\"", "\"/root/..\"",
	"\"..//..\"", "\"n3:rect_size:x\"", "\"/root/n0/n1/n2/n3\"" };
const char *const PROPERTIES[] = { "visible", "rect_min_size", "rect_size", "rect_position", "rect_scale", "rect_rotation",
	"modulate", "position", "scale", "rotation", "wait_time", "autostart", "one_shot", "text", "name",
	"size_flags_horizontal", "size_flags_stretch_ratio", "anchor_left", "anchor_right", "margin_right", "margin_bottom",
	"columns", "mouse_filter", "focus_mode", "pause_mode", "z_index", "current_tab", "split_offset", "scroll_vertical",
	"rect_clip_content", "owner", "script", "custom_constants/separation", "custom_constants/margin_left", "theme",
	"disabled", "toggle_mode", "pressed", "max_length", "tab_align" };
const char *const VALUES[] = { "0", "-1", "1", "1e30", "-1e30", "NAN", "INF", "-INF", "Vector2(NAN, 1)",
	"Vector2(-1e20, 1e20)", "Vector2(-5, -5)", "Vector2(100000, 3)", "\"\"", "\"x/y\"", "null", "Color(2, -1, NAN)",
	"9223372036854775807", "-2147483648", "true", "self", "get_parent()", "[]", "{}", "Rect2(1, 2, 3, 4)" };
const char *const NAMES[] = { "\"\"", "\"n0\"", "\"n1\"", "\"a/b\"", "\"@x\"", "\".\"", "\"..\"", "\"root\"", "\":\"",
	"\"%\"", "\"n2\"", "\"a b\"" };
const char *const SELF_CALLS[] = { "show", "hide", "raise", "grab_focus", "update", "minimum_size_changed",
	"queue_sort", "release_focus", "grab_click_focus", "accept_event", "request_ready", "show_modal", "_ready",
	"_process", "set_as_toplevel", "get_minimum_size" };
const char *const TIMES[] = { "0", "-1", "0.001", "INF", "NAN", "0.02" };
const char *const NOTIFICATIONS[] = { "0", "1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "27",
	"29", "30", "31", "40", "43", "45", "50", "1000", "-1" };
const char *const PROPAGATED[] = { "\"_on_sig\"", "\"hide\"", "\"raise\"", "\"update\"" };
const char *const GROUP_CALLS[] = { "\"queue_free\"", "\"_on_sig\"", "\"free\"", "\"hide\"", "\"raise\"", "\"set_process\", true" };
const char *const KEPT_CALLS[] = { "queue_free", "free", "_on_sig", "get_name", "get_parent", "raise" };
const char *const MINIMUM_SIZES[] = { "Vector2(10, 10)", "Vector2(-5, 1e30)", "Vector2(NAN, INF)", "null", "\"x\"", "3",
	"Vector2(0, 0)", "Vector2(300, 2)" };
// What _notification acts on: any notification, or one of these.
const char *const WATCHED_NOTIFICATIONS[] = { "1", "10", "11", "12", "13", "16", "17", "18", "19", "27", "30", "31",
	"40", "43", "50" };

template <class T, size_t N>
const T &pick(const T (&p_table)[N], uint8_t p_byte) {
	return p_table[p_byte % N];
}

// Picks node k among those a script can reach: itself, its parent, its
// next sibling, its first child, the root, the current scene, a node by name.
// A sibling or a child may be one of a control's own parts (a scroll bar,
// a dialog's button).
const char *const PICK_FUNCTION =
		"func _pick(k):\n"
		"\tif k == 0:\n\t\treturn self\n"
		"\tif k == 1:\n\t\treturn get_parent()\n"
		"\tif k == 2:\n"
		"\t\tvar p = get_parent()\n"
		"\t\tif p == null:\n\t\t\treturn null\n"
		"\t\treturn p.get_child((get_index() + 1) % p.get_child_count())\n"
		"\tif k == 3:\n"
		"\t\tif get_child_count() == 0:\n\t\t\treturn null\n"
		"\t\treturn get_child(0)\n"
		"\tvar t = get_tree()\n"
		"\tif t == null:\n\t\treturn null\n"
		"\tif k == 4:\n\t\treturn t.root\n"
		"\tif k == 5:\n\t\treturn t.current_scene\n"
		"\treturn t.root.find_node(\"n%d\" % (k - 6), true, false)\n";
constexpr int PICKS = 6 + SCRIPTED_TREE_MAX_NODES;

std::string num(int p_value) {
	return std::to_string(p_value);
}

// How a callback calls its statement functions: through a variable holding
// self, plainly, or through self.
const char *const CALL_FORMS[] = { "me.", "", "self." };

// The body of one statement function: a node t picked, then one action.
// The byte that picks t also picks how the callback calls the function.
std::string statement_body(tandu_fuzz::FuzzBytes &r_in, const char *&r_call_form) {
	const uint8_t kind = r_in.byte();
	const uint8_t a = r_in.byte();
	const uint8_t b = r_in.byte();
	const uint8_t c = r_in.byte();
	r_call_form = pick(CALL_FORMS, a / PICKS);
	std::string s = "\tvar t = _pick(" + num(a % PICKS) + ")\n\tif t == null:\n\t\treturn\n";
	const std::string u = "\tvar u = _pick(" + num(b % PICKS) + ")\n\tif u == null:\n\t\treturn\n";
	switch (kind % 27) {
		case 0:
			return s + "\tt.free()\n";
		case 1:
			return s + "\tt.queue_free()\n";
		case 2:
			return s + "\tt.add_child(" + pick(NEW_NODES, b) + ")\n";
		case 3:
			// Reparenting.
			return s + u + "\tvar p = u.get_parent()\n\tif p != null:\n\t\tp.remove_child(u)\n\tt.add_child(u)\n";
		case 4:
			if (c & 1) {
				return s + "\tvar p = t.get_parent()\n\tif p != null:\n\t\tp.remove_child(t)\n";
			}
			return s + "\tif t.get_child_count() > 0:\n\t\tt.remove_child(t.get_child(" + num(c % 3) + " % t.get_child_count()))\n";
		case 5:
			if (c & 1) {
				return s + "\tt.raise()\n";
			}
			return s + "\tif t.get_child_count() > 0:\n\t\tt.move_child(t.get_child(" + num(c % 3) + " % t.get_child_count()), " + pick(ODD_INTS, b) + ")\n";
		case 6:
			return s + u + "\tt.connect(\"" + pick(SIGNALS, c) + "\", u, \"_on_sig\", [], " + pick(CONNECT_FLAGS, c / 20) + ")\n";
		case 7:
			if (c & 0x80) {
				return s + u + "\tt.disconnect(\"" + pick(SIGNALS, c) + "\", u, \"_on_sig\")\n";
			}
			return s + u + "\tif t.is_connected(\"" + pick(SIGNALS, c) + "\", u, \"_on_sig\"):\n\t\tt.disconnect(\"" + pick(SIGNALS, c) + "\", u, \"_on_sig\")\n";
		case 8:
			return s + "\tt.emit_signal(\"" + pick(SIGNALS, c) + "\"" + ((b & 1) ? ", t" : "") + ")\n";
		case 9:
			return s + "\tt.set_process(" + num(b & 1) + ")\n\tt.set_physics_process(" + num((b >> 1) & 1) + ")\n\tt.set_process_input(" + num((b >> 2) & 1) + ")\n";
		case 10:
			return s + "\tget_tree().paused = " + ((b & 1) ? "true" : "false") + "\n\tt.pause_mode = " + num(c % 3) + "\n";
		case 11:
			switch (b % 4) {
				case 0:
					return s + "\tvar sc = PackedScene.new()\n\tvar n = " + pick(NEW_NODES, c) + "\n\tsc.pack(n)\n\tn.free()\n\tget_tree().change_scene_to(sc)\n";
				case 1:
					return s + "\tvar sc = PackedScene.new()\n\tsc.pack(t)\n\tget_tree().change_scene_to(sc)\n";
				case 2:
					return s + "\tget_tree().change_scene_to(null)\n";
				default:
					return s + "\tvar sc = PackedScene.new()\n\tvar n = Control.new()\n\tvar m = Button.new()\n\tn.add_child(m)\n\tm.owner = n\n\tsc.pack(n)\n\tn.free()\n\tget_tree().change_scene_to(sc)\n\tget_tree().change_scene_to(sc)\n";
			}
		case 12:
			return s + "\tt.call_deferred(" + pick(DEFERRED_CALLS, b) + ")\n";
		case 13:
			if (c & 2) {
				return s + "\tvar n = t.get_node(" + pick(PATHS, b) + ")\n\tif n != null and " + num(c & 1) + ":\n\t\tn.queue_free()\n";
			}
			return s + "\tvar n = t.get_node_or_null(" + pick(PATHS, b) + ")\n\tif n != null and " + num(c & 1) + ":\n\t\tn.free()\n";
		case 14:
			return s + "\tt.set(\"" + pick(PROPERTIES, b) + "\", " + pick(VALUES, c) + ")\n";
		case 15:
			return s + "\tt.name = " + pick(NAMES, b) + "\n";
		case 16:
			return s + "\tt.call(\"" + pick(SELF_CALLS, b) + "\")\n";
		case 17:
			if (c & 1) {
				return s + "\tt.call(\"stop\")\n";
			}
			return s + "\tt.call(\"start\", " + pick(TIMES, b) + ")\n";
		case 18:
			return s + "\tt.propagate_notification(" + pick(NOTIFICATIONS, b) + ")\n";
		case 19:
			return s + "\tt.propagate_call(" + pick(PROPAGATED, b) + ")\n";
		case 20:
			// The children, parts too, go to the new node.
			return s + "\tt.replace_by(" + pick(NEW_NODES, b) + ")\n";
		case 21:
			return s + "\tt.add_to_group(\"g\")\n\tget_tree().call_group_flags(" + num(c % 8) + ", \"g\", " + pick(GROUP_CALLS, b) + ")\n";
		case 22:
			return s + "\tt.set_script(null)\n";
		case 23:
			// A node kept between calls, used later whether or not it is
			// still there.
			if (c & 1) {
				return s + "\tkeep = t\n";
			}
			return "\tif keep != null:\n\t\tkeep.call(\"" + std::string(pick(KEPT_CALLS, b)) + "\")\n";
		case 24:
			switch (c % 3) {
				case 0:
					s += "\tyield(t, \"" + std::string(pick(SIGNALS, b)) + "\")\n";
					break;
				case 1:
					s += "\tyield(get_tree(), \"idle_frame\")\n";
					break;
				default:
					s += "\tyield(get_tree().create_timer(" + std::string(pick(TIMES, b)) + "), \"timeout\")\n";
					break;
			}
			return s + "\tvar v = _pick(" + num((b >> 3) % PICKS) + ")\n\tif v != null:\n\t\tv.queue_free()\n";
		case 25:
			return s + "\tget_tree().free()\n";
		default:
			return s + "\tt.emit_signal(\"poke\", " + pick(VALUES, b) + ")\n";
	}
}

// One script: its callbacks, each calling its statements, each statement a
// function of its own so that a statement that fails ends only itself.
std::string script_source(tandu_fuzz::FuzzBytes &r_in, int &r_statements, uint16_t &r_callbacks) {
	std::string source = "extends Node\nsignal poke(a)\nvar keep = null\n";
	source += PICK_FUNCTION;
	std::string functions;
	const uint16_t callbacks = uint16_t((r_in.byte() << 8) | r_in.byte());
	r_callbacks = callbacks;
	int index = 0;
	for (int i = 0; i < int(sizeof(CALLBACKS) / sizeof(CALLBACKS[0])); i++) {
		if (!(callbacks & (1 << i))) {
			continue;
		}
		const uint8_t count_byte = r_in.byte();
		source += std::string(CALLBACKS[i]) + "\n";
		if (i == CALLBACK_NOTIFICATION && (count_byte & 0x80)) {
			source += "\tif what != " + std::string(pick(WATCHED_NOTIFICATIONS, count_byte >> 2)) + ":\n\t\treturn\n";
		}
		const int count = 1 + (count_byte & 3) % 3;
		// A statement may free the node, or drop its script, while the
		// callback still has calls to make.
		source += "\tvar me = self\n";
		for (int k = 0; k < count && r_statements < SCRIPTED_TREE_MAX_STATEMENTS; k++, r_statements++) {
			const std::string name = "_s" + num(index++);
			const char *call_form = "";
			functions += "func " + name + "():\n" + statement_body(r_in, call_form);
			source += "\t" + std::string(call_form) + name + "()\n";
		}
		if (i == CALLBACK_MINIMUM_SIZE) {
			source += "\treturn " + std::string(pick(MINIMUM_SIZES, count_byte >> 2)) + "\n";
		} else {
			source += "\tpass\n";
		}
	}
	return source + functions;
}

#ifndef TANDU_LIBFUZZER
// The script language, when this target brought it up, goes before the
// object database checks for leftovers.
class ScriptedTreeTeardown : public ::testing::EmptyTestEventListener {
public:
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override { unregister_rovozazu_types(); }
};
#endif

void ensure_scripted_tree_language() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	if (ROVozazuLanguage::get_singleton()) {
		return;
	}
	register_rovozazu_types();
	ROVozazuLanguage::get_singleton()->init();
#ifndef TANDU_LIBFUZZER
	::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedTreeTeardown);
#endif
}

std::vector<ObjectID> &found_nodes() {
	static std::vector<ObjectID> nodes;
	return nodes;
}

void collect_node(Object *p_object) {
	if (Object::cast_to<Node>(p_object)) {
		found_nodes().push_back(p_object->get_instance_id());
	}
}

// The nodes alive now.
std::vector<ObjectID> live_nodes() {
	found_nodes().clear();
	ObjectDB::debug_objects(collect_node);
	std::vector<ObjectID> nodes;
	nodes.swap(found_nodes());
	return nodes;
}

Node *live_node(ObjectID p_id) {
	return p_id ? Object::cast_to<Node>(ObjectDB::get_instance(p_id)) : nullptr;
}

// Frees the nodes this input made that nothing owns: those the scripts took
// out of the tree and left, and those they made and never added.
void free_left_nodes(const std::unordered_set<ObjectID> &p_before) {
	for (int round = 0; round < 8; round++) {
		bool freed = false;
		for (ObjectID id : live_nodes()) {
			Node *n = live_node(id);
			if (n && !p_before.count(id) && !n->get_parent()) {
				memdelete(n);
				freed = true;
			}
		}
		MessageQueue::get_singleton()->flush();
		if (!freed) {
			break;
		}
	}
}

Ref<InputEvent> input_event(uint8_t p_kind, uint8_t p_arg) {
	const Vector2 pos((p_arg % 16) * 16 + 4, (p_arg / 16) * 16 + 4);
	switch (p_kind) {
		case 0: {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(1 + (p_arg & 1));
			mb->set_pressed(!(p_arg & 2));
			mb->set_doubleclick(p_arg & 4);
			mb->set_position(pos);
			mb->set_global_position(pos);
			return mb;
		}
		case 1: {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_position(pos);
			mm->set_global_position(pos);
			mm->set_button_mask(p_arg & 3);
			return mm;
		}
		default: {
			static const uint32_t keys[] = { KEY_TAB, KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_A, KEY_ESCAPE, KEY_BACKSPACE };
			Ref<InputEventKey> k;
			k.instance();
			const uint32_t code = keys[p_arg % (sizeof(keys) / sizeof(keys[0]))];
			k->set_scancode(code);
			k->set_unicode(code == KEY_A ? 'a' : 0);
			k->set_shift(p_arg & 0x80);
			k->set_pressed(!(p_arg & 0x40));
			return k;
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(scripted_tree) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	ensure_scripted_tree_language();
	tandu_fuzz::FuzzBytes in = { data, size, 0 };

	std::unordered_set<ObjectID> before;
	for (ObjectID id : live_nodes()) {
		before.insert(id);
	}

	SceneTree *scene = memnew(SceneTree);
	const ObjectID scene_id = scene->get_instance_id();
	scene->init();
	Viewport *root = scene->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	// The nodes, made and scripted outside the tree so that it sees them
	// enter: the first is the current scene and holds the others.
	const int count = 2 + in.byte() % (SCRIPTED_TREE_MAX_NODES - 1);
	// Held by id: the scripts' callbacks may free any of them.
	std::vector<ObjectID> nodes;
	std::vector<int> parents;
	for (int i = 0; i < count; i++) {
		const uint8_t type = in.byte();
		const uint8_t parent = in.byte();
		const uint8_t place = in.byte();
		Node *n = Object::cast_to<Node>(ClassDB::instance(pick(NODE_TYPES, type)));
		n->set_name("n" + itos(i));
		if (Control *c = Object::cast_to<Control>(n)) {
			c->set_position(Vector2((place % 8) * 32, (place / 8 % 8) * 32));
			c->set_size(Vector2(16 + (place % 5) * 24, 16 + (place / 5 % 5) * 24));
		} else if (Node2D *n2 = Object::cast_to<Node2D>(n)) {
			n2->set_position(Vector2(place, place / 2));
		} else if (Timer *t = Object::cast_to<Timer>(n)) {
			t->set_wait_time((place % 4 + 1) * 0.01);
			t->set_autostart(place & 4);
			t->set_one_shot(place & 8);
		}
		nodes.push_back(n->get_instance_id());
		parents.push_back(i == 0 ? -1 : parent % i);
	}

	// Children into their parents before the scripts are given, as a
	// loaded scene is put together; the scripts' callbacks run from the
	// scene's entering the tree on.
	for (int i = 1; i < count; i++) {
		Node *parent = live_node(nodes[parents[i]]);
		Node *child = live_node(nodes[i]);
		if (parent && child && !child->get_parent()) {
			parent->add_child(child);
		}
	}

	ROVozazuFunction::instruction_budget = SCRIPTED_TREE_BUDGET;
	// Each script lives only through its node's instance: a node that frees
	// itself or drops its script mid call frees the script with it.
	const uint8_t scripted = in.byte();
	int statements = 0;
	for (int i = 0; i < count; i++) {
		if (!(scripted & (1 << i))) {
			continue;
		}
		const uint8_t connections = in.byte();
		uint16_t callbacks = 0;
		Node *n = live_node(nodes[i]);
		Ref<ROVozazu> script;
		script.instance();
		script->set_source_code(String::utf8(script_source(in, statements, callbacks).c_str()));
		if (script->reload() != OK) {
			// The statements are made to compile; one that does not is a
			// mistake of this harness.
			fprintf(stderr, "scripted_tree: a made script does not compile:\n%s\n", script->get_source_code().utf8().get_data());
			abort();
		}
		if (!n) {
			continue;
		}
		n->set_script(script.get_ref_ptr());
		if (callbacks & (1 << CALLBACK_HANDLER)) {
			// The handler hears some of the node's own signals and the tree's.
			static const char *const own[] = { "timeout", "pressed", "resized", "tree_exiting", "ready", "sort_children", "item_selected", "tab_changed" };
			for (int k = 0; k < 8; k++) {
				if ((connections & (1 << k)) && ClassDB::has_signal(n->get_class_name(), own[k])) {
					n->connect(own[k], n, "_on_sig");
				}
			}
			if (connections & 0x80) {
				scene->connect("node_removed", n, "_on_sig");
			}
			if (connections & 0x40) {
				scene->connect("idle_frame", n, "_on_sig");
			}
		}
	}

	const ObjectID top_id = nodes[0];
	const ObjectID root_id = root->get_instance_id();
	Node *top = live_node(top_id);
	if (top && !top->get_parent()) {
		// Added from a frame's flush of the message queue, as a game adds
		// its scenes, so that the callbacks of entering run inside a step of
		// the tree, which refuses to be freed by them.
		root->call_deferred("add_child", top);
		scene->idle(0.0f);
	}
	// The callbacks of entering may have freed the tree, and the root with it.
	top = live_node(top_id);
	if (ObjectDB::get_instance(scene_id) && top && top->get_parent() == live_node(root_id)) {
		scene->set_current_scene(top);
	}

	for (int op = 0; op < SCRIPTED_TREE_MAX_OPERATIONS && in.at < in.size; op++) {
		if (!ObjectDB::get_instance(scene_id)) {
			break;
		}
		const uint8_t kind = in.byte();
		const uint8_t arg = in.byte();
		switch (kind % 8) {
			case 0: {
				static const float steps[] = { 0.016f, 0.0f, 0.5f, 1.0f };
				scene->idle(steps[arg % 4]);
			} break;
			case 1:
				scene->iteration(1.0f / 60);
				break;
			case 2:
			case 3:
			case 4:
				scene->input_event(input_event(kind % 8 - 2, arg));
				break;
			case 5:
				MessageQueue::get_singleton()->flush();
				break;
			case 6:
				scene->iteration(1.0f / 60);
				scene->idle(0.016f);
				break;
			default:
				if (Viewport *vp = Object::cast_to<Viewport>(ObjectDB::get_instance(root_id))) {
					vp->set_size(Size2(64 + arg, 64 + (arg * 7) % 256));
				}
				break;
		}
	}

	MessageQueue::get_singleton()->flush();
	if (ObjectDB::get_instance(scene_id)) {
		scene->iteration(1.0f / 60);
		scene->idle(0.016f);
	}
	MessageQueue::get_singleton()->flush();
	if (ObjectDB::get_instance(scene_id)) {
		scene->finish();
		memdelete(scene);
	}
	MessageQueue::get_singleton()->flush();
	free_left_nodes(before);
	ROVozazuFunction::instruction_budget = -1;
	return 0;
}
