// Node settings taken from outside: a node of any catalogue kind whose
// stored properties are set to values of any type (call modes, indices,
// operators, constant ids, default-argument counts, NaN, huge and negative
// numbers), then placed in a small graph, instanced and run once; and a
// script-defined custom node whose step answers with values from the input
// (sequence ports past its outputs, flags, texts, nil).
// Input: one byte per choice.
#include "fuzz_target.h"
#include "visual_script_fuzz_input.h"

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

#include <cmath>
#include <vector>

namespace {

// The largest number the function's argument carries: a million elements of
// the widest pool array stay within a few tens of megabytes.
constexpr int VISUAL_SCRIPT_SETTINGS_MAX_ARGUMENT = 1 << 20;

Variant visual_script_settings_value(tandu_fuzz::VisualScriptFuzzReader &r) {
	switch (r.byte() % 8) {
		case 0:
			return int(r.byte()) - 128;
		case 1:
			return (1 << 30) + int(r.byte());
		case 2:
			return -(1 << 30) - int(r.byte());
		case 3:
			return NAN;
		case 4:
			return INFINITY;
		default:
			return tandu_fuzz::visual_script_fuzz_value(r);
	}
}

#ifndef TANDU_LIBFUZZER
// The script language, when this target brought it up, goes before the
// object database checks for leftovers.
class VisualScriptSettingsTeardown : public ::testing::EmptyTestEventListener {
public:
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override { unregister_rovozazu_types(); }
};
#endif

void ensure_script_language() {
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
	::testing::UnitTest::GetInstance()->listeners().Append(new VisualScriptSettingsTeardown);
#endif
}

Ref<ROVozazu> custom_step_script() {
	ensure_script_language();
	Ref<ROVozazu> script;
	{
		script.instance();
		script->set_source_code(
				"extends Resource\n"
				"var answers = []\n"
				"var outputs_count = 1\n"
				"func _get_output_sequence_port_count():\n\treturn 2\n"
				"func _has_input_sequence_port():\n\treturn true\n"
				"func _get_output_value_port_count():\n\treturn outputs_count\n"
				"func _get_working_memory_size():\n\treturn outputs_count - 2\n"
				"func _step(inputs, outputs, start_mode, working_mem):\n"
				"\tif answers.empty():\n\t\treturn 0\n"
				"\tvar a = answers.pop_front()\n"
				"\tif typeof(a) == TYPE_INT and a == 7:\n\t\toutputs.clear()\n"
				"\treturn a\n");
		// The language may have taken its class table before the module's
		// classes existed (another target brought it up first), so the
		// script extends a class every table holds.
		if (script->reload() != OK) {
			script.unref();
		}
	}
	return script;
}

} // namespace

TANDU_FUZZ_TARGET(visual_script_node_settings) {
	tandu_fuzz::ensure_visual_script_types();
	tandu_fuzz::VisualScriptFuzzReader r{ data, size };

	List<String> names;
	VisualScriptLanguage::get_singleton()->get_registered_node_names(&names);
	std::vector<String> paths;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		paths.push_back(E->get());
	}
	Ref<VisualScriptNode> node;
	if (r.byte() % 6 == 0) {
		Ref<ROVozazu> script = custom_step_script();
		if (script.is_null()) {
			return 0;
		}
		Ref<VisualScriptCustomNode> custom;
		custom.instance();
		custom->set_script(script.get_ref_ptr());
		Array answers;
		for (int i = r.byte() % 6; i > 0; i--) {
			switch (r.byte() % 5) {
				case 0:
					answers.push_back(int(r.byte()) | (int(r.byte() % 32) << 24));
					break;
				case 1:
					answers.push_back("failed in the script");
					break;
				case 2:
					answers.push_back(Variant());
					break;
				case 3:
					answers.push_back(7);
					break;
				default:
					answers.push_back(float(r.byte()) / 3);
					break;
			}
		}
		custom->set("answers", answers);
		custom->set("outputs_count", int(r.byte() % 5) - 1);
		node = custom;
	} else {
		const String &path = paths[r.byte() % paths.size()];
		node = VisualScriptLanguage::get_singleton()->create_node_from_name(path);
		if (node.is_null()) {
			return 0;
		}
		List<PropertyInfo> properties;
		node->get_property_list(&properties);
		std::vector<StringName> settable;
		for (List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			// The node's own settings, not those of every resource.
			if ((E->get().usage & PROPERTY_USAGE_STORAGE) && E->get().name != "script" && E->get().name != "resource_local_to_scene" && E->get().name != "resource_name") {
				settable.push_back(E->get().name);
			}
		}
		for (int i = r.byte() % 6; i > 0 && !settable.empty(); i--) {
			node->set(settable[r.byte() % settable.size()], visual_script_settings_value(r));
		}
	}

	// entry -> node -> (outputs 0 and 1 to a return); every value input
	// from the entry's argument, output 0 returned.
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_function("f");
	Ref<VisualScriptFunction> entry;
	entry.instance();
	entry->add_argument(Variant::NIL, "a");
	vs->add_node("f", 0, entry);
	vs->add_node("f", 1, node);
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 2, ret);
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->sequence_connect("f", 1, 1, 2);
	int inputs = MIN(node->get_input_value_port_count(), 8);
	for (int i = 0; i < inputs; i++) {
		if (r.byte() & 1) {
			vs->data_connect("f", 0, 0, 1, i);
		}
	}
	if (node->get_output_value_port_count() > 0) {
		vs->data_connect("f", 1, 0, 2, 0);
	}
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	// Every input of the node takes this argument, so it is a size to any
	// method that allocates by its argument. A script's own request for
	// memory is honoured (resize(inf) asks for 2^31 bytes and gets them, past
	// the fuzzer's memory limit), so the argument stays within a size the
	// run can afford; the node's settings above keep every extreme.
	Variant arg = visual_script_settings_value(r);
	if (arg.get_type() == Variant::INT || arg.get_type() == Variant::REAL) {
		const double value = arg;
		if (std::abs(value) > VISUAL_SCRIPT_SETTINGS_MAX_ARGUMENT) {
			arg = value > 0 ? VISUAL_SCRIPT_SETTINGS_MAX_ARGUMENT : -VISUAL_SCRIPT_SETTINGS_MAX_ARGUMENT;
		}
	}
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	owner->get_script_instance()->call("f", args, 1, ce);
	// The same argument is the node's base and its arguments, so a call can
	// put an array or a dictionary into itself (a.append(a)). Reference
	// counting frees no cycle, by design: the harness breaks it, as a game
	// that made one would have to.
	if (arg.get_type() == Variant::ARRAY) {
		Array(arg).clear();
	} else if (arg.get_type() == Variant::DICTIONARY) {
		Dictionary(arg).clear();
	}
	return 0;
}
