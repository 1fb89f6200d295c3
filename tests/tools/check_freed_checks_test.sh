#!/bin/sh
# check_freed_checks_test.sh TOOL: runs tools/check-freed-checks over a
# made-up source tree, one line per case, and checks that it passes or fails
# as each case says. Each case writes one file with the given text (\n and
# \t as in printf; FS stands for the object model's freed-since test, spelt
# in two pieces so that this file holds none); a case may add a line to the
# list. The other files are laid anew for each case.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
check="_freed""_since"
failures=0
# expected result | file | its text | what the case is [| a line the list adds]
while IFS='|' read -r expect file text what list; do
	rm -rf "$dir/scene" "$dir/tests" "$dir/core" "$dir/modules" "$dir/tools"
	mkdir -p "$dir/scene" "$dir/tests" "$dir/core" "$dir/modules" "$dir/tools"
	printf '%s\n' "$list" >"$dir/tools/freed-checks.txt"
	printf '%b\n' "$text" | sed "s/FS/$check/g" >"$dir/$file"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for $what ($file)"
		failures=$((failures + 1))
	fi
done <<'CASES'
pass|scene/b.cpp|void B::f() {\n\tconst CallOutScope call_out(this);\n\temit_signal("changed");\n}|a scope over the call-out
pass|scene/b.cpp|\tbool freed_since_last = true;|a name that only looks like the test
pass|scene/b.cpp|void B::f() {\n\tconst ObjectID id = get_instance_id();\n\tMessageQueue::get_singleton()->push_call(id, "g");\n}|an id handed on, never looked up
pass|scene/b.cpp|class Follow {\n\tObjectID target;\npublic:\n\tvoid set(Object *p) { target = p->get_instance_id(); }\n\tObject *get() const { return ObjectDB::get_instance(target); }\n};|a held reference, not kept from a constructor
pass|scene/b.cpp|// const ObjectID me = get_instance_id(); emit(); if (!ObjectDB::get_instance(me)) {\nconst char *text = "ObjectID me = get_instance_id(); ObjectDB::get_instance(me)";|a watch in a comment and a string
pass|tests/b_test.cpp|TEST(B, Gone) {\n\tconst ObjectID id = b->get_instance_id();\n\tb->go();\n\tEXPECT_EQ(ObjectDB::get_instance(id), nullptr);\n}|a test asserting that its object went
fail|scene/b.cpp|\tif (FS(mark, this)) { return; }|the freed-since test
fail|core/b.h|\tif (FS(mark, this)) { return false; }|the freed-since test in a header
fail|tests/b_test.cpp|\tif (FS(mark, this)) { return; }|the freed-since test in a test
fail|scene/b.cpp|void B::f() {\n\tconst ObjectID me = get_instance_id();\n\temit_signal("changed");\n\tif (!ObjectDB::get_instance(me)) {\n\t\treturn;\n\t}\n}|a local id looked up after a call-out
fail|scene/b.cpp|void B::f(Node *p_child) {\n\tauto child{ p_child->get_instance_id() };\n\tp_child->notification(1);\n\tif (ObjectDB::get_instance(child) == nullptr) {\n\t\treturn;\n\t}\n}|another object's id looked up
fail|scene/b.cpp|static bool still_here(ObjectID p_id) {\n\treturn ObjectDB::get_instance(p_id) != nullptr;\n}\nvoid B::f() {\n\tconst ObjectID me = get_instance_id();\n\temit_signal("changed");\n\tif (!still_here(me)) {\n\t\treturn;\n\t}\n}|a local id asked through a helper
fail|scene/b.cpp|class GoneCheck {\n\tconst ObjectID who;\npublic:\n\texplicit GoneCheck(const Object *p) :\n\t\t\twho(p->get_instance_id()) {}\n\tbool gone() const { return ObjectDB::get_instance(who) == nullptr; }\n};|a renamed watch class
fail|scene/b.cpp|struct Sentry {\n\tObjectID watched;\n\tSentry(Object *p);\n\tbool lost() const;\n};\nSentry::Sentry(Object *p) :\n\t\twatched(p->get_instance_id()) {}\nbool Sentry::lost() const {\n\treturn !ObjectDB::get_instance(watched);\n}|a watch struct defined out of line
fail|scene/b.cpp|void B::f() {\n\temit_signal("changed");\n\tif (!ObjectDB::instance_validate(this)) {\n\t\treturn;\n\t}\n}|an object asking whether it is still an object
fail|scene/b.h|template <class F>\nstatic bool hand_on(const Vector<int> &p_items, ObjectID p_self_id, F p_call) {\n\tfor (int i = 0; i < p_items.size(); i++) {\n\t\tp_call(p_items[i]);\n\t\tif (!ObjectDB::get_instance(p_self_id)) {\n\t\t\treturn false;\n\t\t}\n\t}\n\treturn true;\n}|an id handed in, looked up after a call
fail|scene/b.cpp|class Keep {\n\tuint64_t who;\npublic:\n\texplicit Keep(Object *p) :\n\t\t\twho(p->get_instance_id()) {}\n\tbool gone() const { return ObjectDB::get_instance(who) == nullptr; }\n};|a watch keeping the id as a plain number
pass|scene/b.cpp|static bool lives(const Object *p_object, ObjectID p_id) {\n\treturn p_object && ObjectDB::get_instance(p_id) == p_object;\n}|a helper of an id and a pointer, asked at once
pass|scene/b.cpp|Node *B::part(ObjectID p_id, Node *p_part) const {\n\treturn ObjectDB::get_instance(p_id) == p_part ? p_part : nullptr;\n}|a part looked up by its id
fail|scene/b.cpp|static bool alive(ObjectID p_id, const Object *p_object) {\n\treturn ObjectDB::get_instance(p_id) == p_object;\n}\nvoid B::f() {\n\tconst ObjectID id = get_instance_id();\n\tg();\n\tif (alive(id, this)) {\n\t\tupdate();\n\t}\n}|a self-check through a helper of the id and the object
fail|scene/b.cpp|void B::f() {\n\temit_signal("changed");\n\tupdate();\n}|an emission followed by more of the emitter
fail|scene/b.cpp|void B::f() {\n\tfor (int i = 0; i < 2; i++) {\n\t\temit_signal("changed");\n\t}\n}|an emission in a loop that comes round again
pass|scene/b.cpp|void B::f() {\n\tupdate();\n\tif (changed) {\n\t\temit_signal("changed");\n\t\treturn;\n\t}\n}|an emission that ends the work
pass|scene/b.cpp|void B::_notification(int p_what) {\n\temit_signal("changed");\n\tupdate();\n}|a notification handler, whose dispatch holds the object
pass|scene/b.cpp|void B::f(Node *p_other) {\n\tp_other->emit_signal("changed");\n\tupdate();\n}|another object's emission
pass|core/b.cpp|void B::f() {\n\temit_signal("changed");\n\tupdate();\n}|an emission outside scene
fail|scene/b.cpp|void f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tp_object->update();\n}|a set that may run a script, then more of the object
fail|core/b.cpp|Variant f(Object *p_object, const StringName &p_name) {\n\tList<PropertyInfo> list;\n\tp_object->get_property_list(&list);\n\treturn p_object->get(p_name);\n}|a listing, then a read of the object
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid f(B *p_b) {\n\tp_b->get_script_instance()->call("_go");\n\tp_b->update();\n}|a call of another object's script instance, then more of it
fail|modules/b.cpp|void f(Object *p_object) {\n\tScriptInstance *si = script->instance_create(p_object);\n\tp_object->set_script_instance(si);\n}|an instance made for an object, then more of it
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::f() {\n\tget_script_instance()->call("_input_event");\n\temit_signal("input_event");\n}|a method calling its own script instance, then going on
pass|scene/b.cpp|void f(Object *p_object) {\n\tconst Object::CallOutScope call_out(p_object);\n\tp_object->set("hp", 1);\n\tp_object->update();\n}|a scope on the object over its use
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::f() {\n\tconst CallOutScope call_out(this);\n\tget_script_instance()->call("_input_event");\n\temit_signal("input_event");\n}|a scope on itself over its own script's call
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::_notification(int p_what) {\n\tget_script_instance()->call("_go");\n\tupdate();\n}|a notification handler, whose dispatch holds the object
pass|scene/b.cpp|class R : public Reference {\n\tTDCLASS(R, Reference);\n};\nvoid f(R *p_r) {\n\tp_r->call("go");\n\tp_r->update();\n}|an object that counts references, which a free cannot take
pass|scene/b.cpp|void f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tif (!ObjectDB::instance_validate(p_object)) {\n\t\treturn;\n\t}\n\tp_object->update();\n}|a registry check after the call
pass|scene/b.cpp|void f(Object *p_object, Object *p_other) {\n\tp_object->set("hp", 1);\n\tp_other->update();\n}|nothing more of the object after the call
pass|scene/b.cpp|void f(Vector<int> *p_list) {\n\tp_list->set(0, 1);\n\tp_list->clear();\n}|a container's set, not an object's
pass|tests/b_test.cpp|void f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tp_object->update();\n}|a test going on with the object
pass|scene/b.cpp|void f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tp_object->update();\n}|a function listed with why it is safe|unheld scene/b.cpp f the update reads nothing a script changes
fail|scene/b.cpp|void f(Object *p_object) {\n\tp_object->update();\n}|a listed function that no longer calls into a script|unheld scene/b.cpp f the update reads nothing a script changes
fail|scene/b.cpp|static void attach(Object *p_object) {\n\tconst Object::CallOutScope call_out(p_object);\n\tp_object->notify_parented();\n}\nvoid f(Object *p_object) {\n\tattach(p_object);\n\tp_object->update();\n}|a helper holding a scope on the object it is given, then more of the object
fail|scene/b.cpp|static void apply(Object *p_object) {\n\tp_object->set("hp", 1);\n}\nstatic void through(int p_times, Object *p_object) {\n\tapply(p_object);\n}\nvoid f(Object *p_object) {\n\tthrough(2, p_object);\n\tp_object->update();\n}|a set two helpers down, then more of the object
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::pick() {\n\tget_script_instance()->call("_input_event");\n}\nvoid f(B *p_b) {\n\tp_b->pick();\n\tp_b->update();\n}|a method of another object calling its own script, then more of it
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::pick() {\n\tget_script_instance()->call("_input_event");\n}\nvoid B::click() {\n\tpick();\n\temit_signal("clicked");\n}|a method calling a method of its own that calls its script, then going on
pass|scene/b.cpp|static void apply(Object *p_object, Object *p_other) {\n\tp_object->set("hp", 1);\n}\nvoid f(Object *p_object, Object *p_other) {\n\tapply(p_other, p_object);\n\tp_object->update();\n}|a helper given the object where it calls nothing of it
pass|scene/b.cpp|static Went attach(Object *p_object) {\n\tconst Object::CallOutScope call_out(p_object);\n\tp_object->notification(1);\n\treturn call_out.went();\n}\nvoid f(Object *p_object) {\n\tif (attach(p_object) != Went::ON) {\n\t\treturn;\n\t}\n\tp_object->update();\n}|a helper answering whether the object went
pass|scene/b.cpp|static void apply(Object *p_object) {\n\tp_object->set("hp", 1);\n}\nvoid f() {\n\tObject *made = memnew(Object);\n\tapply(made);\n\tmade->update();\n}|an object made here with no script, given to a helper
pass|scene/b.cpp|static void apply(Object *p_object) {\n\tp_object->set("hp", 1);\n}\nvoid f(Object *p_object) {\n\tconst Object::CallOutScope call_out(p_object);\n\tapply(p_object);\n\tp_object->update();\n}|a scope on the object over a helper's call
pass|scene/b.cpp|#define CHECK_TIME(m_time) \\\n\tFAIL_IF_V(m_time < 0, false); \\\n\tFAIL_IF_V_MSG(m_time > 9, false, "too long")\n\nbool B::f(Object *p_object, float p_time) {\n\tCHECK_TIME(p_time);\n\tp_object->set("hp", 1);\n\treturn p_object->update();\n}|a function after a macro whose last line has no semicolon, listed by its name|unheld scene/b.cpp B::f the update reads nothing a script changes
pass|scene/b.cpp|IMPLEMENT_CLASS(B)\nvoid B::f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tp_object->update();\n}|a function after a macro's call with no semicolon, listed by its name|unheld scene/b.cpp B::f the update reads nothing a script changes
fail|scene/b.cpp|#include "b.h"\n\nnamespace {\nvoid f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tp_object->update();\n}\n}|a function in a namespace after an include, going on after a set
fail|modules/b.cpp|extern "C" void f(Object *p_object) {\n\tp_object->set("hp", 1);\n\tp_object->update();\n}|a function with C linkage going on after a set
fail|scene/a.cpp|\tif (FS(mark, this)) {|a freed-since test that the list would once have counted|scene/a.cpp 1
fail|scene/a.cpp|\tconst CallOutScope call_out(this);|a count left in the list|scene/a.cpp 0
pass|scene/a.cpp|\tconst CallOutScope call_out(this);|a scope, with nothing in the list
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press() {\n\tconst CallOutScope call_out(this);\n\temit_signal("raised");\n\tget_parent()->grab_focus();\n}|a read of the parent after an emission, with a scope never asked
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::_leave() {\n\tnotification(NOTIFICATION_EXIT_CANVAS);\n}\nvoid B::_exit_item() {\n\t_leave();\n\tObject::cast_to<B>(get_parent())->items.erase(C);\n}|a read of the parent after a method of its own that notifies
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::_notification(int p_what) {\n\tnotification(NOTIFICATION_EXIT_WORLD, true);\n\tget_tree()->remove_transform_change(&change);\n}|a notification handler reading its tree after notifying itself
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::f() {\n\tget_script_instance()->call("_go");\n\tdata.viewport->update();\n}|a read of its viewport field after its script ran
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press() {\n\tconst CallOutScope call_out(this);\n\temit_signal("raised");\n\tif (call_out.freed()) {\n\t\treturn;\n\t}\n\tget_parent()->grab_focus();\n}|the scope asked before the parent is read
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press() {\n\tconst CallOutScope call_out(this);\n\temit_signal("raised");\n\tif (is_inside_tree()) {\n\t\tget_tree()->queue_delete(this);\n\t}\n}|whether it is in the tree asked before the tree is read
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press(bool p_close) {\n\tconst CallOutScope call_out(this);\n\tif (p_close) {\n\t\temit_signal("closed");\n\t\treturn;\n\t}\n\tget_parent()->grab_focus();\n}|an emission that leaves, the parent read on another way
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press(bool p_down) {\n\tconst CallOutScope call_out(this);\n\tif (p_down) {\n\t\temit_signal("down");\n\t} else {\n\t\tget_parent()->grab_focus();\n\t}\n}|an emission on one branch, the parent read on the other
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::_notification(int p_what) {\n\tswitch (p_what) {\n\t\tcase 1:\n\t\t\tnotification(2);\n\t\t\tbreak;\n\t\tcase 3:\n\t\t\tget_parent()->update();\n\t\t\tbreak;\n\t}\n}|a notification in one case, the parent read in the next
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::_notification(int p_what) {\n\tnotification(NOTIFICATION_EXIT_WORLD, true);\n\tdata.viewport = nullptr;\n}|a field of where it stood cleared after notifying
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press(Node *p_other) {\n\tconst CallOutScope call_out(this);\n\temit_signal("raised");\n\tp_other->get_parent()->update();\n}|another node's parent read after an emission
pass|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press() {\n\tconst CallOutScope call_out(this);\n\temit_signal("raised");\n\tget_parent()->grab_focus();\n}|a read after an emission, listed with why it is safe|unasked scene/b.cpp B::press the signal has no handler a script can add
fail|scene/b.cpp|class B : public Node {\n\tTDCLASS(B, Node);\n};\nvoid B::press() {\n\tget_parent()->grab_focus();\n}|an unasked function listed that no longer calls out|unasked scene/b.cpp B::press the signal has no handler a script can add
CASES
exit $failures
