/*
 * Turns a fuzz input into visual script nodes, ids, ports, names and argument values, and runs the
 * functions of the script built from them. A target first calls ensure_visual_script_types, so
 * that the node classes are registered and the step limit is set. One VisualScriptFuzzReader is
 * then passed by reference through the helpers, each taking its bytes from the front, so the order
 * of calls decides what every byte means. Once a script sits on an owner object,
 * visual_script_fuzz_call_all spends further bytes on calling its methods.
 */
#pragma once

// Shared by the visual script targets: the module brought up once, a byte
// reader, and the pieces a graph is made of (node kinds, names, values),
// each chosen by one byte so that small inputs reach every case.

#include "scene_types.h"

#include "core/reference.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"

#include <cmath>

namespace tandu_fuzz {

// Graphs may loop for ever, as programs may; a bound keeps each input short.
constexpr int VISUAL_SCRIPT_FUZZ_STEP_LIMIT = 2000;

#ifndef TANDU_LIBFUZZER
// The module's file formats are objects: they go before the object
// database checks for leftovers.
class VisualScriptTypesTeardown : public ::testing::EmptyTestEventListener {
public:
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override {
		unregister_visual_script_types();
		// The limit is a static shared by every instance in the process, so it must not outlive
		// the targets that set it.
		VisualScriptInstance::step_limit = 0;
	}
};
#endif

inline void ensure_visual_script_types() {
	static bool done = false;
	if (done) {
		return;
	}
	// Set before the registration calls, so the types are registered and the listener appended
	// once per process however many inputs run.
	done = true;
	ensure_scene_types();
	register_visual_script_types();
	VisualScriptInstance::step_limit = VISUAL_SCRIPT_FUZZ_STEP_LIMIT;
#ifndef TANDU_LIBFUZZER
	::testing::UnitTest::GetInstance()->listeners().Append(new VisualScriptTypesTeardown);
#endif
}

struct VisualScriptFuzzReader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	// Past the end it answers 0 and leaves the pointer alone, so callers need no length check. An
	// exhausted reader therefore takes case 0 of each switch below: id() gives -1, port() gives
	// 256 and a value is the integer -128.
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	// Small ids mostly, now and then one past the packed key fields.
	int id() {
		switch (byte() % 8) {
			case 0:
				// Gives -1 to -256; the next case gives 16777216 to 16777471, and the remaining
				// six in eight give 0 to 23, few enough for ids to collide and refer to each
				// other.
				return -1 - byte();
			case 1:
				return (1 << 24) + byte();
			default:
				return byte() % 24;
		}
	}
	int port() {
		switch (byte() % 8) {
			case 0:
				// Gives 256 to 511, the first being one more than a byte holds. Ordinary ports are
				// 0 to 5, so a node with few ports is also asked for ones it lacks.
				return 256 + byte();
			case 1:
				return -1;
			default:
				return byte() % 6;
		}
	}
};

inline const char *visual_script_fuzz_name(uint8_t p_byte) {
	static const char *const names[] = { "f", "g", "_process", "total", "1bad", "", "count", "ping", "f " };
	// The count follows the table, but adding a name changes what bytes in saved inputs pick: with
	// nine names, byte 13 gives index 4, "1bad".
	return names[p_byte % (sizeof(names) / sizeof(names[0]))];
}

inline Variant visual_script_fuzz_value(VisualScriptFuzzReader &r) {
	switch (r.byte() % 10) {
		case 0:
			return int(r.byte()) - 128;
		case 1:
			// Steps of 1/16 from -8 to 7.9375; byte 136 gives 0.5.
			return float(r.byte()) / 16 - 8;
		case 2:
			return bool(r.byte() & 1);
		case 3:
			return String(visual_script_fuzz_name(r.byte()));
		case 4: {
			Array a;
			int n = r.byte() % 4;
			for (int i = 0; i < n; i++) {
				a.push_back(int(r.byte()));
			}
			return a;
		}
		case 5:
			return Vector2(r.byte(), r.byte());
		case 6:
			// NaN is unequal even to itself, which reaches comparisons and conditions that
			// ordinary numbers do not.
			return NAN;
		case 7: {
			Dictionary d;
			d["k"] = r.byte();
			return d;
		}
		default:
			return Variant();
	}
}

// A node of any kind the module has, with settings from the input.
inline Ref<VisualScriptNode> visual_script_fuzz_node(VisualScriptFuzzReader &r) {
	// Cases run from 0 to 26, so a remainder of 27 gives a null reference, and callers must check
	// for it before using the node.
	switch (r.byte() % 28) {
		case 0: {
			Ref<VisualScriptFunction> n;
			n.instance();
			n->set("argument_count", r.byte() % 4);
			n->set_stack_less(r.byte() % 5 == 0);
			// Sizes run from -1 to 6, so a negative and a zero size are offered too.
			n->set("stack/size", int(r.byte() % 8) - 1);
			return n;
		}
		case 1: {
			Ref<VisualScriptReturn> n;
			n.instance();
			n->set_enable_return_value(r.byte() & 1);
			return n;
		}
		case 2: {
			Ref<VisualScriptCondition> n;
			n.instance();
			return n;
		}
		case 3: {
			Ref<VisualScriptWhile> n;
			n.instance();
			return n;
		}
		case 4: {
			Ref<VisualScriptIterator> n;
			n.instance();
			return n;
		}
		case 5: {
			Ref<VisualScriptSequence> n;
			n.instance();
			n->set_steps(1 + r.byte() % 4);
			return n;
		}
		case 6: {
			Ref<VisualScriptSwitch> n;
			n.instance();
			// Counts run from -8 to 247, so negative and zero counts reach the property as well.
			n->set("case_count", int(r.byte()) - 8);
			return n;
		}
		case 7: {
			Ref<VisualScriptVariableGet> n;
			n.instance();
			n->set_variable(visual_script_fuzz_name(r.byte()));
			return n;
		}
		case 8: {
			Ref<VisualScriptVariableSet> n;
			n.instance();
			n->set_variable(visual_script_fuzz_name(r.byte()));
			return n;
		}
		case 9: {
			Ref<VisualScriptLocalVar> n;
			n.instance();
			n->set_var_name(visual_script_fuzz_name(r.byte()));
			return n;
		}
		case 10: {
			Ref<VisualScriptLocalVarSet> n;
			n.instance();
			n->set_var_name(visual_script_fuzz_name(r.byte()));
			return n;
		}
		case 11: {
			Ref<VisualScriptOperator> n;
			n.instance();
			n->set_operator(Variant::Operator(r.byte() % Variant::OP_MAX));
			return n;
		}
		case 12: {
			Ref<VisualScriptSelect> n;
			n.instance();
			return n;
		}
		case 13: {
			Ref<VisualScriptConstant> n;
			n.instance();
			n->set_constant_type(Variant::Type(r.byte() % Variant::VARIANT_MAX));
			// Drawn independently of the type above, so the value often does not match it.
			n->set_constant_value(visual_script_fuzz_value(r));
			return n;
		}
		case 14: {
			Ref<VisualScriptMathConstant> n;
			n.instance();
			n->set_math_constant(VisualScriptMathConstant::MathConstant(r.byte() % VisualScriptMathConstant::MATH_CONSTANT_MAX));
			return n;
		}
		case 15: {
			// Calls only what cannot free the owner under the call.
			static const char *const methods[] = { "f", "g", "total", "get_class", "has_method", "emit_signal", "_process" };
			Ref<VisualScriptFunctionCall> n;
			n.instance();
			if (r.byte() % 4 == 0) {
				n->set_call_mode(VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE);
				n->set_basic_type(Variant::VECTOR2);
				n->set_function(r.byte() & 1 ? "normalized" : "length");
			} else {
				// A name added to the table must keep to the rule above it: a method such as
				// "free" would destroy the owner while its script is still running.
				n->set_function(methods[r.byte() % (sizeof(methods) / sizeof(methods[0]))]);
			}
			n->set_validate(r.byte() & 1);
			return n;
		}
		case 19: {
			Ref<VisualScriptIndexGet> n;
			n.instance();
			return n;
		}
		case 20: {
			Ref<VisualScriptIndexSet> n;
			n.instance();
			return n;
		}
		case 21: {
			static const char *const paths[] = { "functions/constructors/Vector2(x, y)", "functions/constructors/int(String)", "functions/constructors/Color(r, g, b)", "functions/constructors/Quat(Vector3)" };
			// The 4 is written out here, so it has to change together with the table.
			return VisualScriptLanguage::get_singleton()->create_node_from_name(paths[r.byte() % 4]);
		}
		case 22: {
			Ref<VisualScriptDeconstruct> n;
			n.instance();
			n->set_deconstruct_type(Variant::Type(r.byte() % Variant::VARIANT_MAX));
			return n;
		}
		case 23: {
			Ref<VisualScriptTypeCast> n;
			n.instance();
			n->set_base_type(r.byte() & 1 ? "Node" : "Reference");
			return n;
		}
		case 24: {
			Ref<VisualScriptSelf> n;
			n.instance();
			return n;
		}
		case 25: {
			// Only member names: a property write can also replace the
			// running script, which no graph here should do to itself.
			Ref<VisualScriptPropertyGet> n;
			n.instance();
			n->set_property(visual_script_fuzz_name(r.byte()));
			n->set_index(r.byte() & 1 ? "x" : "");
			return n;
		}
		case 26: {
			Ref<VisualScriptPropertySet> n;
			n.instance();
			n->set_property(visual_script_fuzz_name(r.byte()));
			n->set_assign_op(VisualScriptPropertySet::AssignOp(r.byte() % VisualScriptPropertySet::ASSIGN_OP_MAX));
			return n;
		}
		case 17: {
			Ref<VisualScriptYield> n;
			n.instance();
			n->set_yield_mode(VisualScriptYield::YieldMode(r.byte() % 4));
			return n;
		}
		case 18: {
			Ref<VisualScriptYieldSignal> n;
			n.instance();
			n->set_signal(r.byte() & 1 ? "script_changed" : visual_script_fuzz_name(r.byte()));
			return n;
		}
		case 16: {
			Ref<VisualScriptEmitSignal> n;
			n.instance();
			n->set_signal(visual_script_fuzz_name(r.byte()));
			return n;
		}
		default:
			return Ref<VisualScriptNode>();
	}
}

// Calls every function of the instance once, with a few values.
inline void visual_script_fuzz_call_all(Object *p_owner, VisualScriptFuzzReader &r) {
	// This pointer is used for every call below, so no called function may replace the owner's
	// script or free the owner.
	ScriptInstance *si = p_owner->get_script_instance();
	if (!si) {
		return;
	}
	List<MethodInfo> methods;
	// The names are collected before the first call, so nothing a call does can disturb the loop.
	si->get_method_list(&methods);
	for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		// A braced list is evaluated left to right, so the same input always gives the same
		// arguments.
		Variant args[3] = { visual_script_fuzz_value(r), visual_script_fuzz_value(r), visual_script_fuzz_value(r) };
		const Variant *argp[3] = { &args[0], &args[1], &args[2] };
		Variant::CallError ce;
		// The count, 0 to 3, ignores what the method declares, so calls with too few or too many
		// arguments are made. The error in ce is not examined, because a refused call is an
		// acceptable outcome.
		Variant result = si->call(E->get().name, argp, r.byte() % 4, ce);
		// A suspended call is resumed once, or dropped.
		Ref<Reference> state = result;
		// The deciding byte is read only when there is something to resume. What resume returns is
		// ignored, so a function that suspends again is not resumed a second time.
		if (state.is_valid() && state->has_method("resume") && (r.byte() & 1)) {
			state->call("resume", Array());
		}
	}
}

} // namespace tandu_fuzz
