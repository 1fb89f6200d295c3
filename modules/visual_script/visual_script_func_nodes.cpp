/*
 * Lets a visual script call methods, set and get properties and emit signals. A node here keeps
 * the settings the editor shows and works out its ports from them, asking ClassDB, Variant's type
 * tables or the script itself. Its instance() copies those settings into a runtime object, whose
 * step() reads the input pointers, does the work and writes the output pointers. Ports and step
 * share one layout: where a mode takes a base value, that base is input 0 and the arguments or the
 * new value follow it. Setters that change a setting end in ports_changed_notify(), after any
 * cached type or argument list has been refreshed. The last function registers the node kinds by
 * name, with a ready-made call node for the methods of the built-in types.
 */
#include "modules/visual_script/visual_script_func_nodes.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/method_bind.h"
#include "core/resource_cache.h"
#include "core/translation.h"
#include "core/ustring.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "scene/main/node.h"

// The class whose methods the node looks up: the script's own base type in
// self mode, else the stored base type (in node-path mode it stands for the
// class of the node at the path, which is not looked up here).
StringName VisualScriptFunctionCall::_get_base_type() const {
	// A self node that is not yet in a script has nothing to ask, so it falls through to the
	// stored type, which _update_method_cache filled from the script when it last ran in self
	// mode.
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			return vs->get_instance_base_type();
		}
	}
	return base_type;
}

// Counts the arguments before any are left to their defaults. Built-in types answer from Variant's
// tables and engine classes from the method bind; when ClassDB does not know the method, the
// cached signature decides, which is how a script's own method gets its ports.
int VisualScriptFunctionCall::_get_argument_count() const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return Variant::get_method_argument_types(basic_type, function).size();
	}
	MethodBind *mb = ClassDB::get_method(_get_base_type(), function);
	if (mb) {
		// A vararg method has no fixed upper count, so it gets a set number of extra arguments.
		// _update_method_cache adds the same number to the cache and to use_default_args, and the
		// two must stay equal or the extra ports would not cancel out.
		return mb->get_argument_count() + (mb->is_vararg() ? VARARG_EXTRA_ARGUMENTS : 0);
	}
	return method_cache.args.size();
}

// The output follows the input: a node that is not stepped in sequence has no sequence ports at
// all and serves only as a source of values.
int VisualScriptFunctionCall::get_output_sequence_port_count() const {
	return has_input_sequence_port() ? 1 : 0;
}

bool VisualScriptFunctionCall::has_input_sequence_port() const {
	// A const call changes nothing, so it needs no place in the flow and can be evaluated where
	// its value is wanted. Instance mode is left out of this test and keeps its sequence ports
	// even for a const method.
	if ((method_cache.flags & METHOD_FLAG_CONST) && call_mode != CALL_MODE_INSTANCE) {
		return false;
	}
	if (call_mode == CALL_MODE_BASIC_TYPE && Variant::is_method_const(basic_type, function)) {
		return false;
	}
	return true;
}

// Adds up the ports in the order step() reads them: the base, the peer id, then the arguments not
// left to defaults. In instance mode with a to-id remote call, a method of 3 arguments with 1
// default in use gives 1 + 1 + (3 - 1) = 4 ports.
int VisualScriptFunctionCall::get_input_value_port_count() const {
	int base = (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) ? 1 : 0;
	if (rpc_call_mode == RPC_RELIABLE_TO_ID || rpc_call_mode == RPC_UNRELIABLE_TO_ID) {
		base++;
	}
	int arguments = _get_argument_count();
	// Built-in types keep a port for each argument, whatever use_default_args says; in the other
	// modes the last arguments lose their ports first, since the call passes the leading ones.
	if (call_mode != CALL_MODE_BASIC_TYPE) {
		arguments -= use_default_args;
	}
	// use_default_args can be larger than the argument count, for example when it was stored for
	// another method. With 1 argument and 3 defaults the difference is -2, and the floor keeps it
	// from eating the base and peer ports.
	return base + MAX(arguments, 0);
}

// Instance mode has one port more than the others: port 0 passes the object on and the result, if
// there is one, moves to port 1. step() depends on this, reading a count of 2 as "pass and result"
// and a count of 1 as "pass only".
int VisualScriptFunctionCall::get_output_value_port_count() const {
	int count = 0;
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		bool returns = false;
		// The returned type is dropped here; the call is made for its third parameter, which
		// reports whether the method returns anything.
		Variant::get_method_return_type(basic_type, function, &returns);
		count = returns ? 1 : 0;
	} else {
		MethodBind *mb = ClassDB::get_method(_get_base_type(), function);
		// A method only a script knows is taken to return a value.
		count = (!mb || mb->has_return()) ? 1 : 0;
	}
	return count + (call_mode == CALL_MODE_INSTANCE ? 1 : 0);
}

// Takes the fixed leading ports off one by one. After the base is handled the index is shifted
// down, so in instance mode with a to-id call port 1 becomes 0 and is named "peer_id". The
// argument ports get a blank, untyped description.
PropertyInfo VisualScriptFunctionCall::get_input_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) {
		if (p_idx == 0) {
			if (call_mode == CALL_MODE_INSTANCE) {
				return PropertyInfo(Variant::OBJECT, "instance");
			}
			return PropertyInfo(basic_type, Variant::get_type_name(basic_type).to_lower());
		}
		p_idx--;
	}
	if (rpc_call_mode == RPC_RELIABLE_TO_ID || rpc_call_mode == RPC_UNRELIABLE_TO_ID) {
		if (p_idx == 0) {
			return PropertyInfo(Variant::INT, "peer_id");
		}
	}
	return PropertyInfo();
}

// The title shows what the call is aimed at, in the form that suits the mode: a bracketed path, a
// class, a built-in type or a singleton name before the function. In self mode the function stands
// alone.
String VisualScriptFunctionCall::get_caption() const {
	switch (call_mode) {
		case CALL_MODE_SELF:
			return "  " + String(function) + "()";
		case CALL_MODE_NODE_PATH:
			return " [" + String(base_path.simplified()) + "]." + String(function) + "()";
		case CALL_MODE_INSTANCE:
			return "  " + String(base_type) + "." + String(function) + "()";
		case CALL_MODE_BASIC_TYPE:
			return Variant::get_type_name(basic_type) + "." + String(function) + "()";
		case CALL_MODE_SINGLETON:
			return String(singleton) + ":" + String(function) + "()";
	}
	return String();
}

String VisualScriptFunctionCall::get_text() const {
	return rpc_call_mode != RPC_DISABLED ? "RPC" : "";
}

VisualScriptNode::TypeGuess VisualScriptFunctionCall::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	// Port 0 in instance mode is the input object passed through, so whatever is known about the
	// input holds for the output as well, which is more exact than the declared port type.
	if (p_output == 0 && call_mode == CALL_MODE_INSTANCE) {
		return p_inputs[0];
	}
	return VisualScriptNode::guess_output_type(p_inputs, p_output);
}

// Refreshes method_cache and use_default_args from the current target. It first finds an engine
// class and, where there is one, a script, then prefers the class's method bind over the script's
// method. When neither knows the function, both fields keep their old values, so a stored
// signature survives a target that cannot be looked up now.
void VisualScriptFunctionCall::_update_method_cache() {
	StringName type;
	Ref<Script> script;
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			type = vs->get_instance_base_type();
			// The script's base type is also written to the stored field, so that the saved node
			// still names its class when it is read without its script.
			base_type = type;
			script = vs;
		}
	} else if (call_mode == CALL_MODE_INSTANCE) {
		type = base_type;
		if (base_script != String()) {
			// The editor's hook, where one is installed, gets a chance to bring the script into
			// the cache. The cache is asked again afterwards because the request may not have
			// succeeded; without the script the old signature is kept.
			if (!ResourceCache::has(base_script) && ScriptServer::edit_request_func) {
				ScriptServer::edit_request_func(base_script);
			}
			if (!ResourceCache::has(base_script)) {
				return;
			}
			script = Ref<Resource>(ResourceCache::get(base_script));
		}
	} else if (call_mode == CALL_MODE_SINGLETON) {
		Object *obj = visual_script_find_engine_singleton(singleton);
		if (obj) {
			// A singleton may carry a script, so both its class and that script are searched for
			// the function.
			type = obj->get_class();
			script = obj->get_script();
		}
	}

	MethodBind *mb = ClassDB::get_method(type, function);
	if (mb) {
		// Starts with every defaulted argument left to its default, so a newly chosen method shows
		// ports only for what it requires.
		use_default_args = mb->get_default_argument_count();
		// The cache is built anew, so flags and arguments of the method chosen before cannot
		// linger, above all the const flag, which would take the sequence ports away.
		method_cache = MethodInfo();
		for (int i = 0; i < mb->get_argument_count(); i++) {
			// Blank entries are enough, because the port count reads only how many there are.
			method_cache.args.push_back(PropertyInfo());
		}
		if (mb->is_const()) {
			method_cache.flags |= METHOD_FLAG_CONST;
		}
		if (mb->is_vararg()) {
			for (int i = 0; i < VARARG_EXTRA_ARGUMENTS; i++) {
				method_cache.args.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
			}
			// The extra arguments count as defaults at first and so have no ports. With 1 fixed
			// argument and N extra, the count is 1 + N and N are left out, which leaves 1 port;
			// lowering use_default_args brings the extra ones out.
			use_default_args += VARARG_EXTRA_ARGUMENTS;
		}
	} else if (script.is_valid() && script->has_method(function)) {
		// The script supplies the whole signature, const flag included, and again all its
		// defaulted arguments start without ports.
		method_cache = script->get_method_info(function);
		use_default_args = method_cache.default_args.size();
	}
}

void VisualScriptFunctionCall::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_base_script(const String &p_path) {
	if (base_script == p_path) {
		return;
	}
	base_script = p_path;
	ports_changed_notify();
}

// The function is not looked up again here; the port methods ask Variant with the new type each
// time they are called. Code that builds a node should set the type before the function, since
// set_function reads it for the defaults.
void VisualScriptFunctionCall::set_basic_type(Variant::Type p_type) {
	if (basic_type == p_type) {
		return;
	}
	basic_type = p_type;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_singleton(const StringName &p_type) {
	if (singleton == p_type) {
		return;
	}
	singleton = p_type;
	// Asked straight, so a name the engine does not know is reported when
	// it is set, not only when a call runs into it.
	Object *obj = Engine::get_singleton() ? Engine::get_singleton()->get_singleton_object(singleton) : nullptr;
	// Taking over the object's class makes _get_base_type() answer for the singleton, so argument
	// and return lookups need no case of their own. If the name is unknown the earlier base type
	// stays.
	if (obj) {
		base_type = obj->get_class();
	}
	ports_changed_notify();
}

// Needs the mode and the target to be set already, as it uses them to find the method. It also
// replaces use_default_args when the method is found, so a wanted amount has to be set after the
// function.
void VisualScriptFunctionCall::set_function(const StringName &p_type) {
	if (function == p_type) {
		return;
	}
	function = p_type;
	// Built-in types have no entry in method_cache to refresh; their signature is read from
	// Variant's tables whenever it is needed, and only the number of defaults is stored.
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		use_default_args = Variant::get_method_default_arguments(basic_type, function).size();
	} else {
		_update_method_cache();
	}
	// Notifies last, so that whoever reads the ports in answer sees the new method's arguments and
	// not the old one's.
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	ports_changed_notify();
}

// Any mode is stored; one no constant names has a self node's ports, no
// caption, and fails its step (it names no target to call).
void VisualScriptFunctionCall::set_call_mode(CallMode p_mode) {
	if (call_mode == p_mode) {
		return;
	}
	call_mode = p_mode;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_use_default_args(int p_amount) {
	// Negative would add ports the method does not have.
	FAIL_IF(p_amount < 0);
	if (use_default_args == p_amount) {
		return;
	}
	use_default_args = p_amount;
	ports_changed_notify();
}

// Any remote mode is stored; one no constant names sends reliably to all.
void VisualScriptFunctionCall::set_rpc_call_mode(RPCCallMode p_mode) {
	if (rpc_call_mode == p_mode) {
		return;
	}
	rpc_call_mode = p_mode;
	ports_changed_notify();
}

// Restores a stored signature. It matters for methods known only to a script: their port count
// comes from this cache, so the connections of a loaded node still have ports to attach to.
void VisualScriptFunctionCall::_set_argument_cache(const Dictionary &p_cache) {
	method_cache = MethodInfo::from_dict(p_cache);
}

Dictionary VisualScriptFunctionCall::_get_argument_cache() const {
	return method_cache;
}

// Shapes the property list to the call mode, so only settings that have a meaning in it are
// offered. A usage of 0 takes a property out of both the editor and storage, while base_type is
// hidden but still stored, since the other modes look methods up through it too.
void VisualScriptFunctionCall::_validate_property(PropertyInfo &p_property) const {
	const String name = p_property.name;
	const uint32_t hidden_stored = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	if (name == "base_type" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = hidden_stored;
	} else if (name == "base_script" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = 0;
	} else if (name == "basic_type" && call_mode != CALL_MODE_BASIC_TYPE) {
		p_property.usage = 0;
	} else if (name == "node_path" && call_mode != CALL_MODE_NODE_PATH) {
		p_property.usage = 0;
	} else if (name == "rpc_call_mode" && call_mode == CALL_MODE_BASIC_TYPE) {
		p_property.usage = 0;
	} else if (name == "singleton") {
		if (call_mode != CALL_MODE_SINGLETON) {
			p_property.usage = 0;
		} else {
			// The choices are gathered each time the list is asked for, so singletons registered
			// since the last time are included. Without an engine object the list is left empty.
			List<Engine::Singleton> singletons;
			if (Engine::get_singleton()) {
				Engine::get_singleton()->get_singletons(&singletons);
			}
			String names;
			for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
				if (names != String()) {
					names += ",";
				}
				names += String(E->get().name);
			}
			p_property.hint = PROPERTY_HINT_ENUM;
			p_property.hint_string = names;
		}
	} else if (name == "use_default_args") {
		p_property.hint = PROPERTY_HINT_RANGE;
		int defaults = 0;
		bool found = false;
		if (call_mode == CALL_MODE_BASIC_TYPE) {
			Variant::CallError ce;
			// Built-in types are asked through a default value, since has_method is a question to
			// a value and not to a type.
			found = Variant::construct(basic_type, nullptr, 0, ce).has_method(function);
			defaults = Variant::get_method_default_arguments(basic_type, function).size();
		} else if (MethodBind *mb = ClassDB::get_method(_get_base_type(), function)) {
			found = true;
			defaults = mb->get_default_argument_count();
		}
		// Without any defaulted argument there is nothing to choose, so the property disappears.
		if (!found || defaults == 0) {
			p_property.usage = 0;
		} else {
			// The range ends at the number of defaulted arguments: a method with 2 of them gives
			// "0,2,1", that is 0 to 2 in steps of 1.
			p_property.hint_string = "0," + itos(defaults) + ",1";
		}
	}
}

// Exposes the setters and getters to scripts and declares the stored properties. The names given
// to ADD_PROPERTY are what saved scenes contain, so renaming one loses the value in existing
// files.
void VisualScriptFunctionCall::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptFunctionCall::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptFunctionCall::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptFunctionCall::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptFunctionCall::get_base_script);
	ClassDB::bind_method("set_basic_type", &VisualScriptFunctionCall::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptFunctionCall::get_basic_type);
	ClassDB::bind_method("set_singleton", &VisualScriptFunctionCall::set_singleton);
	ClassDB::bind_method("get_singleton", &VisualScriptFunctionCall::get_singleton);
	ClassDB::bind_method("set_function", &VisualScriptFunctionCall::set_function);
	ClassDB::bind_method("get_function", &VisualScriptFunctionCall::get_function);
	ClassDB::bind_method("set_call_mode", &VisualScriptFunctionCall::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptFunctionCall::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptFunctionCall::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptFunctionCall::get_base_path);
	ClassDB::bind_method("set_use_default_args", &VisualScriptFunctionCall::set_use_default_args);
	ClassDB::bind_method("get_use_default_args", &VisualScriptFunctionCall::get_use_default_args);
	ClassDB::bind_method("_set_argument_cache", &VisualScriptFunctionCall::_set_argument_cache);
	ClassDB::bind_method("_get_argument_cache", &VisualScriptFunctionCall::_get_argument_cache);
	ClassDB::bind_method("set_rpc_call_mode", &VisualScriptFunctionCall::set_rpc_call_mode);
	ClassDB::bind_method("get_rpc_call_mode", &VisualScriptFunctionCall::get_rpc_call_mode);
	ClassDB::bind_method("set_validate", &VisualScriptFunctionCall::set_validate);
	ClassDB::bind_method("get_validate", &VisualScriptFunctionCall::get_validate);

	// Builds a file filter from all script languages registered at this moment, such as
	// "*.gd,*.vs". It runs once, when the class is bound, so a language added later does not show
	// up in it.
	String extensions;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		List<String> list;
		ScriptServer::get_language(i)->get_recognized_extensions(&list);
		for (List<String>::Element *E = list.front(); E; E = E->next()) {
			if (extensions != String()) {
				extensions += ",";
			}
			extensions += "*." + E->get();
		}
	}
	String types;
	// An enum hint maps a position to a value, so the names must run through all types from 0
	// without a gap for the chosen entry to equal the Variant::Type number.
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (i > 0) {
			types += ",";
		}
		types += Variant::get_type_name(Variant::Type(i));
	}

	// The hint values without a published name: 24 names a class, 25 a
	// node path relative to the edited node.
	const PropertyHint hint_class_name = PropertyHint(24);
	const PropertyHint hint_node_path_to_edited_node = PropertyHint(25);
	// The order of declaration matters wherever properties are restored in it: the mode, the
	// target and the stored signature come before "function", whose setter reads them, and
	// "use_default_args" comes after it, because that setter overwrites the amount.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "call_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance,Basic Type,Singleton"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", hint_class_name, "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, extensions), "set_base_script", "get_base_script");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "singleton"), "set_singleton", "get_singleton");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, types), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", hint_node_path_to_edited_node), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "argument_cache", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_argument_cache", "_get_argument_cache");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "function"), "set_function", "get_function");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "use_default_args"), "set_use_default_args", "get_use_default_args");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "validate"), "set_validate", "get_validate");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rpc_call_mode", PROPERTY_HINT_ENUM, "Disabled,Reliable,Unreliable,ReliableToID,UnreliableToID"), "set_rpc_call_mode", "get_rpc_call_mode");

	BIND_ENUM_CONSTANT(CALL_MODE_SELF);
	BIND_ENUM_CONSTANT(CALL_MODE_NODE_PATH);
	BIND_ENUM_CONSTANT(CALL_MODE_INSTANCE);
	BIND_ENUM_CONSTANT(CALL_MODE_BASIC_TYPE);
	BIND_ENUM_CONSTANT(CALL_MODE_SINGLETON);
	BIND_ENUM_CONSTANT(RPC_DISABLED);
	BIND_ENUM_CONSTANT(RPC_RELIABLE);
	BIND_ENUM_CONSTANT(RPC_UNRELIABLE);
	BIND_ENUM_CONSTANT(RPC_RELIABLE_TO_ID);
	BIND_ENUM_CONSTANT(RPC_UNRELIABLE_TO_ID);
}

// The runtime half of the call node. It carries copies of the settings, taken once in instance(),
// so a running step does not look at the node resource and later edits to the resource do not
// reach it.
class VisualScriptNodeInstanceFunctionCall : public VisualScriptNodeInstance {
public:
	VisualScriptFunctionCall::CallMode call_mode = VisualScriptFunctionCall::CALL_MODE_SELF;
	NodePath node_path;
	// Inputs after the base, which in the to-id remote modes include the peer id as the first.
	int input_args = 0;
	// When false, an error from the call itself is cleared and the flow goes on.
	bool validate = true;
	// Number of output value ports, 0 to 2; in instance mode a 2 means that the call's result is
	// wanted on port 1.
	int returns = 0;
	VisualScriptFunctionCall::RPCCallMode rpc_mode = VisualScriptFunctionCall::RPC_DISABLED;
	StringName function;
	StringName singleton;
	VisualScriptFunctionCall *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	// Sends the call to remote peers through the node; the first call input
	// is the peer id in the to-id modes. Takes the mode and the function as
	// copies: a local call of the function may free this node with its
	// script's instance while rpcp still reads the name.
	static void _rpc(Node *p_node, VisualScriptFunctionCall::RPCCallMode p_mode, const StringName &p_function, const Variant **p_args, int p_argcount) {
		// The to-id and unreliable properties are independent, so the four remote modes come down
		// to two flags. A mode outside the constants sets neither.
		bool to_id = p_mode == VisualScriptFunctionCall::RPC_RELIABLE_TO_ID || p_mode == VisualScriptFunctionCall::RPC_UNRELIABLE_TO_ID;
		bool unreliable = p_mode == VisualScriptFunctionCall::RPC_UNRELIABLE || p_mode == VisualScriptFunctionCall::RPC_UNRELIABLE_TO_ID;
		// Peer 0 addresses all peers, and stays in place unless a to-id mode supplies another.
		int peer = 0;
		if (to_id && p_argcount > 0) {
			// The peer id is taken off the front so that it is not passed to the function. Inputs
			// (7, "hit") with a count of 2 become peer 7 and the single argument "hit".
			peer = *p_args[0];
			p_args++;
			p_argcount--;
		}
		p_node->rpcp(peer, unreliable, p_function, p_args, p_argcount);
	}

	// Works in three stages: find the target for the modes that have no base input, make the local
	// or remote call, then pass the instance on and settle the error. The return value is 0 on
	// every path, which continues at the first sequence output; failures are told through r_error
	// and r_error_str.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Read before the call: it may free this node with its script's
		// instance, and what follows it must read none of its members.
		const VisualScriptFunctionCall::CallMode call_mode = this->call_mode;
		const bool validate = this->validate;
		const StringName function = this->function;
		const int output_port_count = get_output_port_count();
		bool has_base = call_mode == VisualScriptFunctionCall::CALL_MODE_INSTANCE || call_mode == VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE;
		// With a base in input 0 the arguments start one pointer further on.
		const Variant **args = has_base ? p_inputs + 1 : p_inputs;
		// Never past the ports this instance was given.
		const int input_args = MAX(0, MIN(this->input_args, get_input_port_count() - (has_base ? 1 : 0)));
		// Writing a result is tied to the outputs this instance really has, so a count taken from
		// the node cannot lead past the end of p_outputs.
		const int returns = MIN(this->returns, output_port_count);
		if (has_base && get_input_port_count() < 1) {
			return 0;
		}
		Object *target = nullptr;
		switch (call_mode) {
			case VisualScriptFunctionCall::CALL_MODE_SELF:
				target = instance->get_owner_ptr();
				break;
			case VisualScriptFunctionCall::CALL_MODE_NODE_PATH: {
				// Paths are resolved relative to the script's owner, which only works when the
				// owner is a Node in the first place.
				Node *owner = Object::cast_to<Node>(instance->get_owner_ptr());
				if (!owner) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Base object is not a Node!";
					return 0;
				}
				target = owner->get_node(node_path);
				if (!target) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Path does not lead Node!";
					return 0;
				}
			} break;
			case VisualScriptFunctionCall::CALL_MODE_SINGLETON:
				// Looked up by name on each step; no pointer to the singleton is kept between
				// steps.
				target = visual_script_engine_singleton(singleton);
				if (!target) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Invalid singleton name: '" + String(singleton) + "'";
					return 0;
				}
				break;
			// These two modes take their target from input 0, which is read further down, so
			// target stays null for them and must not be used.
			case VisualScriptFunctionCall::CALL_MODE_INSTANCE:
			case VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE:
				break;
			default:
				// A mode no constant names has no target to call.
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = "Invalid call mode " + itos(int(call_mode)) + ": it names no target.";
				return 0;
		}

		// A remote call goes through a Node, either the base input or the resolved target;
		// anything else sends nothing. It yields no result, so the result port is not written in
		// this branch.
		if (rpc_mode != VisualScriptFunctionCall::RPC_DISABLED) {
			Object *through = has_base ? p_inputs[0]->operator Object *() : target;
			if (Node *n = Object::cast_to<Node>(through)) {
				_rpc(n, rpc_mode, function, args, input_args);
			}
		} else if (has_base) {
			// The call works on a local copy. For a type held by value, such as Vector2, a method
			// that modifies its base changes this copy and leaves the input as it was.
			Variant base = *p_inputs[0];
			Variant result = base.call(function, args, input_args, r_error);
			// The result's port depends on the mode: a built-in type has it on port 0, an instance
			// on port 1 because port 0 is kept for the object. In instance mode a count of 1 means
			// that the method returns nothing.
			if (call_mode == VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE && returns) {
				*p_outputs[0] = result;
			} else if (call_mode == VisualScriptFunctionCall::CALL_MODE_INSTANCE && returns == 2) {
				*p_outputs[1] = result;
			}
		} else {
			Variant result = target->call(function, args, input_args, r_error);
			if (returns) {
				*p_outputs[0] = result;
			}
		}
		// The object is handed on after remote calls as well as local ones, so calls on the same
		// object can be chained either way.
		if (call_mode == VisualScriptFunctionCall::CALL_MODE_INSTANCE && output_port_count > 0) {
			*p_outputs[0] = *p_inputs[0];
		}
		// Only errors of the call itself can still be pending at this point. A bad path, an
		// unknown singleton or an invalid mode has already returned above and is reported even
		// with validation off.
		if (!validate) {
			r_error.error = Variant::CallError::CALL_OK;
			r_error_str = String();
		}
		return 0;
	}
};

// Freezes the settings and the port counts for the run. The counts come from the same methods the
// graph uses for its ports, so step() and the connections agree on the layout.
VisualScriptNodeInstance *VisualScriptFunctionCall::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceFunctionCall *instance = memnew(VisualScriptNodeInstanceFunctionCall);
	instance->node = this;
	instance->instance = p_instance;
	instance->singleton = singleton;
	instance->function = function;
	instance->call_mode = call_mode;
	instance->returns = get_output_value_port_count();
	instance->node_path = base_path;
	// The base is passed separately and is taken off here. An instance call with a peer id and 2
	// arguments has 4 inputs, which gives 3: the peer id and both arguments.
	instance->input_args = get_input_value_port_count() - ((call_mode == CALL_MODE_BASIC_TYPE || call_mode == CALL_MODE_INSTANCE) ? 1 : 0);
	instance->rpc_mode = rpc_call_mode;
	instance->validate = validate;
	return instance;
}

// Property set and get share their call modes and property-list rules.

// "*." and each extension the script languages recognise, joined by ",".
static String _script_file_patterns() {
	String patterns;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		List<String> list;
		ScriptServer::get_language(i)->get_recognized_extensions(&list);
		for (List<String>::Element *E = list.front(); E; E = E->next()) {
			if (patterns != String()) {
				patterns += ",";
			}
			patterns += "*." + E->get();
		}
	}
	return patterns;
}

// Type names joined by "," in the order of their numbers, so that an entry's place in an enum hint
// is the Variant::Type it stands for.
static String _all_type_names() {
	String types;
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (i > 0) {
			types += ",";
		}
		types += Variant::get_type_name(Variant::Type(i));
	}
	return types;
}

// Mode 1 gives "On Scene Node". Any mode outside the three targets is answered with the type name,
// so basic type mode with Vector2 reads "On Vector2".
static String _property_node_text(int p_call_mode, Variant::Type p_basic_type) {
	static const char *const targets[3] = { "Self", "Scene Node", "Instance" };
	if (p_call_mode >= 0 && p_call_mode < 3) {
		return String("On ") + targets[p_call_mode];
	}
	return "On " + Variant::get_type_name(p_basic_type);
}

// The type of the member p_index of a default value of p_type (Nil when it
// has none).
static Variant::Type _member_type(Variant::Type p_type, const StringName &p_index) {
	// Building a default value and reading the member from it finds the type without a table of
	// members. A Vector2 starts as (0, 0), so "x" gives a real number.
	Variant::CallError ce;
	Variant value = Variant::construct(p_type, nullptr, 0, ce);
	return value.get(String(p_index)).get_type();
}

// The editor hints of the two property nodes (steps 1-6 of their rules);
// p_index_type is the type whose members "index" offers.
static void _validate_property_node_property(const VisualScriptNode *p_node, PropertyInfo &p_property, int p_call_mode, Variant::Type p_basic_type, const StringName &p_base_type, const String &p_base_script, Variant::Type p_index_type) {
	// Both property nodes share this function though each has its own CallMode enum, so the mode
	// arrives as an int. These numbers have to match the values of both enums.
	const int mode_self = 0, mode_node_path = 1, mode_instance = 2, mode_basic_type = 3;
	const String name = p_property.name;
	// Hidden but still stored outside instance mode, because the stored class helps to describe
	// the property in the other modes.
	if (name == "base_type" && p_call_mode != mode_instance) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	} else if (name == "base_script" && p_call_mode != mode_instance) {
		p_property.usage = 0;
	} else if (name == "basic_type" && p_call_mode != mode_basic_type) {
		p_property.usage = 0;
	} else if (name == "node_path" && p_call_mode != mode_node_path) {
		p_property.usage = 0;
	} else if (name == "property") {
		// Hint values without a published name: 30 properties of a built-in
		// type, 31 of a class, 33 of a script by instance id.
		if (p_call_mode == mode_basic_type) {
			p_property.hint = PropertyHint(30);
			p_property.hint_string = Variant::get_type_name(p_basic_type);
		} else if (p_call_mode == mode_self) {
			// In self mode the property is offered from the script being edited, named by its
			// instance id. Without a script no hint is set and the name is typed in freely.
			Ref<VisualScript> vs = p_node->get_visual_script();
			if (vs.is_valid()) {
				p_property.hint = PropertyHint(33);
				p_property.hint_string = itos(vs->get_instance_id());
			}
		} else if (p_call_mode == mode_instance) {
			// The class is the fallback hint; it is replaced below when the script at the given
			// path can be reached, since a script can offer its own properties besides those of
			// its class.
			p_property.hint = PropertyHint(31);
			p_property.hint_string = p_base_type;
			if (p_base_script != String()) {
				// A script that is not cached is requested through the editor's hook, if one is
				// set, and the cache is checked once more because the request may fail.
				if (!ResourceCache::has(p_base_script) && ScriptServer::edit_request_func) {
					ScriptServer::edit_request_func(p_base_script);
				}
				if (ResourceCache::has(p_base_script)) {
					Ref<Script> script = Ref<Resource>(ResourceCache::get(p_base_script));
					if (script.is_valid()) {
						p_property.hint = PropertyHint(33);
						p_property.hint_string = itos(script->get_instance_id());
					}
				}
			}
		} else if (p_call_mode == mode_node_path) {
			p_property.hint = PropertyHint(31);
			p_property.hint_string = p_base_type;
		}
	} else if (name == "index") {
		Variant::CallError ce;
		Variant value = Variant::construct(p_index_type, nullptr, 0, ce);
		List<PropertyInfo> members;
		value.get_property_list(&members);
		String options;
		for (List<PropertyInfo>::Element *E = members.front(); E; E = E->next()) {
			// Each name is added with a comma before it, so the list begins with an empty entry
			// that stands for no index. A Vector2 gives ",x,y".
			options += "," + E->get().name;
		}
		p_property.type = Variant::STRING;
		p_property.hint = PROPERTY_HINT_ENUM;
		p_property.hint_string = options;
		// A type without members has nothing to index, so the property is taken away.
		if (members.empty()) {
			p_property.usage = 0;
		}
	}
}

// Property set.

static const char *const assign_op_caption[VisualScriptPropertySet::ASSIGN_OP_MAX] = {
	"Set", "Add", "Subtract", "Multiply", "Divide", "Mod", "ShiftLeft", "ShiftRight", "BitAnd", "BitOr", "BitXor"
};

// Runs parallel to assign_op_caption and is indexed by AssignOp; both tables need a new entry in
// the same place when an operation is added. The first entry belongs to plain assignment, which
// _combine handles without evaluating an operator.
static const Variant::Operator assign_op_operator[VisualScriptPropertySet::ASSIGN_OP_MAX] = {
	Variant::OP_MAX, Variant::OP_ADD, Variant::OP_SUBTRACT, Variant::OP_MULTIPLY, Variant::OP_DIVIDE, Variant::OP_MODULE,
	Variant::OP_SHIFT_LEFT, Variant::OP_SHIFT_RIGHT, Variant::OP_BIT_AND, Variant::OP_BIT_OR, Variant::OP_BIT_XOR
};

// Keeps the stored class in step with the script in self mode. In other modes the class is the
// user's own choice and is left alone; without a script the last known one remains.
void VisualScriptPropertySet::_update_base_type() {
	if (call_mode != CALL_MODE_SELF) {
		return;
	}
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid()) {
		base_type = vs->get_instance_base_type();
	}
}

// Input 0 is the base in the two modes that have one, and any other port is the new value. That
// port takes the cached type of the property, narrowed to the member when an index is set: a
// Vector2 property with index "x" asks for a real number.
PropertyInfo VisualScriptPropertySet::get_input_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) {
		if (p_idx == 0) {
			if (call_mode == CALL_MODE_INSTANCE) {
				return PropertyInfo(Variant::OBJECT, "instance");
			}
			return PropertyInfo(basic_type, Variant::get_type_name(basic_type).to_lower());
		}
	}
	PropertyInfo pinfo = type_cache;
	pinfo.name = "value";
	if (index != StringName()) {
		pinfo.type = _member_type(pinfo.type, index);
	}
	return pinfo;
}

// The modes with a base input hand it on after the set: a built-in value as "out", already
// changed, and an object as "pass".
PropertyInfo VisualScriptPropertySet::get_output_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return PropertyInfo(basic_type, "out");
	}
	if (call_mode == CALL_MODE_INSTANCE) {
		return PropertyInfo(Variant::OBJECT, "pass", PropertyHint(24), base_type);
	}
	return PropertyInfo();
}

// Joins the operation, the property and the member, as in "Add position.x".
String VisualScriptPropertySet::get_caption() const {
	String caption = String(assign_op_caption[assign_op]) + " " + String(property);
	if (index != StringName()) {
		caption += "." + String(index);
	}
	return caption;
}

String VisualScriptPropertySet::get_text() const {
	return _property_node_text(call_mode, basic_type);
}

VisualScriptNode::TypeGuess VisualScriptPropertySet::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	// The object passed through is the input itself, so the input's type guess is carried over.
	if (p_output == 0 && call_mode == CALL_MODE_INSTANCE) {
		return p_inputs[0];
	}
	return VisualScriptNode::guess_output_type(p_inputs, p_output);
}

void VisualScriptPropertySet::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptPropertySet::set_base_script(const String &p_path) {
	if (base_script == p_path) {
		return;
	}
	base_script = p_path;
	ports_changed_notify();
}

void VisualScriptPropertySet::set_basic_type(Variant::Type p_type) {
	if (basic_type == p_type) {
		return;
	}
	basic_type = p_type;
	_update_base_type();
	ports_changed_notify();
}

// The index named a member of the old property, and the new one may have no such member, so it is
// cleared. Code that wants both must set the property first and the index second.
void VisualScriptPropertySet::set_property(const StringName &p_type) {
	if (property == p_type) {
		return;
	}
	property = p_type;
	index = StringName();
	ports_changed_notify();
}

void VisualScriptPropertySet::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	_update_base_type();
	ports_changed_notify();
}

// Any mode is stored; one no constant names has a self node's ports and
// its step sets nothing.
void VisualScriptPropertySet::set_call_mode(CallMode p_mode) {
	if (call_mode == p_mode) {
		return;
	}
	call_mode = p_mode;
	_update_base_type();
	ports_changed_notify();
}

void VisualScriptPropertySet::set_index(const StringName &p_type) {
	if (index == p_type) {
		return;
	}
	index = p_type;
	ports_changed_notify();
}

void VisualScriptPropertySet::set_assign_op(AssignOp p_op) {
	// The value is used as an index into the caption and operator tables, so one outside them is
	// refused here and the old operation stays.
	FAIL_INDEX(p_op, ASSIGN_OP_MAX);
	if (assign_op == p_op) {
		return;
	}
	assign_op = p_op;
	ports_changed_notify();
}

// The whole PropertyInfo is stored as a dictionary, hint included, so the value port can be
// described without looking the property up.
void VisualScriptPropertySet::_set_type_cache(const Dictionary &p_type) {
	type_cache = PropertyInfo::from_dict(p_type);
}

Dictionary VisualScriptPropertySet::_get_type_cache() const {
	return type_cache;
}

void VisualScriptPropertySet::_validate_property(PropertyInfo &p_property) const {
	_validate_property_node_property(this, p_property, call_mode, basic_type, base_type, base_script, type_cache.type);
}

void VisualScriptPropertySet::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptPropertySet::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptPropertySet::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptPropertySet::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptPropertySet::get_base_script);
	ClassDB::bind_method("set_basic_type", &VisualScriptPropertySet::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptPropertySet::get_basic_type);
	ClassDB::bind_method("_set_type_cache", &VisualScriptPropertySet::_set_type_cache);
	ClassDB::bind_method("_get_type_cache", &VisualScriptPropertySet::_get_type_cache);
	ClassDB::bind_method("set_property", &VisualScriptPropertySet::set_property);
	ClassDB::bind_method("get_property", &VisualScriptPropertySet::get_property);
	ClassDB::bind_method("set_call_mode", &VisualScriptPropertySet::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptPropertySet::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptPropertySet::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptPropertySet::get_base_path);
	ClassDB::bind_method("set_index", &VisualScriptPropertySet::set_index);
	ClassDB::bind_method("get_index", &VisualScriptPropertySet::get_index);
	ClassDB::bind_method("set_assign_op", &VisualScriptPropertySet::set_assign_op);
	ClassDB::bind_method("get_assign_op", &VisualScriptPropertySet::get_assign_op);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "set_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance,Basic Type"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", PropertyHint(24), "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, _script_file_patterns()), "set_base_script", "get_base_script");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "type_cache", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_type_cache", "_get_type_cache");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, _all_type_names()), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", PropertyHint(25)), "set_base_path", "get_base_path");
	// "property" stands before "index" because its setter clears the index; restored the other way
	// round, the index would be lost.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "property"), "set_property", "get_property");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "index"), "set_index", "get_index");
	// The names must follow the order of the AssignOp values, as the enum hint stores the position
	// chosen.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "assign_op", PROPERTY_HINT_ENUM, "Assign,Add,Sub,Mul,Div,Mod,ShiftLeft,ShiftRight,BitAnd,BitOr,Bitxor"), "set_assign_op", "get_assign_op");

	BIND_ENUM_CONSTANT(CALL_MODE_SELF);
	BIND_ENUM_CONSTANT(CALL_MODE_NODE_PATH);
	BIND_ENUM_CONSTANT(CALL_MODE_INSTANCE);
	BIND_ENUM_CONSTANT(CALL_MODE_BASIC_TYPE);
	BIND_ENUM_CONSTANT(ASSIGN_OP_NONE);
	BIND_ENUM_CONSTANT(ASSIGN_OP_ADD);
	BIND_ENUM_CONSTANT(ASSIGN_OP_SUB);
	BIND_ENUM_CONSTANT(ASSIGN_OP_MUL);
	BIND_ENUM_CONSTANT(ASSIGN_OP_DIV);
	BIND_ENUM_CONSTANT(ASSIGN_OP_MOD);
	BIND_ENUM_CONSTANT(ASSIGN_OP_SHIFT_LEFT);
	BIND_ENUM_CONSTANT(ASSIGN_OP_SHIFT_RIGHT);
	BIND_ENUM_CONSTANT(ASSIGN_OP_BIT_AND);
	BIND_ENUM_CONSTANT(ASSIGN_OP_BIT_OR);
	BIND_ENUM_CONSTANT(ASSIGN_OP_BIT_XOR);
}

// The runtime half of the set node. A plain set writes the input directly; with an index or an
// operation it reads the old value, changes it in _combine and writes the whole value back.
class VisualScriptNodeInstancePropertySet : public VisualScriptNodeInstance {
public:
	VisualScriptPropertySet::CallMode call_mode = VisualScriptPropertySet::CALL_MODE_SELF;
	NodePath node_path;
	StringName property;
	StringName index;
	VisualScriptPropertySet::AssignOp assign_op = VisualScriptPropertySet::ASSIGN_OP_NONE;
	// True when the old value has to be read first, that is, with an index or an operation other
	// than plain assignment.
	bool needs_get = false;
	VisualScriptPropertySet *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	// The old value s combined with the input a, by the index and the
	// assign op.
	void _combine(Variant &r_old, const Variant &p_value) {
		bool valid;
		// Setting a member needs no reading of its old value, only the whole it sits in, so this
		// case is finished early.
		if (index != StringName() && assign_op == VisualScriptPropertySet::ASSIGN_OP_NONE) {
			r_old.set_named(index, p_value, &valid);
			return;
		}
		// Works on the member or on the whole value and puts the result back where it came from.
		// With index "x", Add, an old value of (3, 4) and an input of 2, w goes from 3 to 5 and
		// r_old becomes (5, 4).
		Variant w = index != StringName() ? r_old.get_named(index, &valid) : r_old;
		if (assign_op != VisualScriptPropertySet::ASSIGN_OP_NONE) {
			w = Variant::evaluate(assign_op_operator[assign_op], w, p_value);
		} else {
			w = p_value;
		}
		if (index != StringName()) {
			r_old.set_named(index, w, &valid);
		} else {
			r_old = w;
		}
	}

	// Changing a member of what get() returned would not reach the object for types held by value,
	// so the changed value is handed back through set(). This also lets the object's setter run
	// once, with the complete new value.
	void _write(Object *p_object, const Variant &p_value, bool *r_valid) {
		// The set reads the name to its end, and may free this node on the
		// way.
		const StringName property = this->property;
		if (!needs_get) {
			p_object->set(property, p_value, r_valid);
			return;
		}
		Variant old = p_object->get(property, r_valid);
		_combine(old, p_value);
		p_object->set(property, old, r_valid);
	}

	// The same steps for a Variant. Only r_value is changed, so the caller has to pass it on for
	// the change to be seen.
	void _write(Variant &r_value, const Variant &p_value, bool *r_valid) {
		if (!needs_get) {
			r_value.set_named(property, p_value, r_valid);
			return;
		}
		Variant old = r_value.get_named(property, r_valid);
		_combine(old, p_value);
		r_value.set_named(property, old, r_valid);
	}

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Read before the set: it may free the object, and this node with
		// its script's instance (whose members the inputs may point at), and
		// still report the property invalid.
		const StringName property = this->property;
		// Stays false until a write reports success.
		bool valid = false;
		switch (call_mode) {
			case VisualScriptPropertySet::CALL_MODE_SELF:
			case VisualScriptPropertySet::CALL_MODE_NODE_PATH: {
				Object *object = instance->get_owner_ptr();
				if (call_mode == VisualScriptPropertySet::CALL_MODE_NODE_PATH) {
					Node *owner = Object::cast_to<Node>(object);
					if (!owner) {
						r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
						r_error_str = "Base object is not a Node!";
						return 0;
					}
					// The path is resolved on each step, so the same step can reach another node
					// once the scene tree has changed.
					object = owner->get_node(node_path);
					if (!object) {
						r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
						r_error_str = "Path does not lead Node!";
						return 0;
					}
				}
				// The class name and the value are taken beforehand only for the error text, which
				// is put together after the set.
				const String object_class = object->get_class();
				const Variant value = *p_inputs[0];
				_write(object, value, &valid);
				if (!valid) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Invalid set value '" + String(value) + "' on property '" + String(property) + "' of type " + object_class;
				}
			} break;
			case VisualScriptPropertySet::CALL_MODE_INSTANCE:
			case VisualScriptPropertySet::CALL_MODE_BASIC_TYPE: {
				// The set works on this local copy and the output port then receives it. For a
				// built-in value that output is the only place the change appears; for an object
				// the copy refers to the same object, so the object itself is changed.
				Variant v = *p_inputs[0];
				const Variant value = *p_inputs[1];
				_write(v, value, &valid);
				if (!valid) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Invalid set value '" + String(value) + "' (" + Variant::get_type_name(value.get_type()) + ") on property '" + String(property) + "' of type " + Variant::get_type_name(v.get_type());
				}
				*p_outputs[0] = v;
			} break;
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptPropertySet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstancePropertySet *instance = memnew(VisualScriptNodeInstancePropertySet);
	instance->node = this;
	instance->instance = p_instance;
	instance->property = property;
	instance->call_mode = call_mode;
	instance->node_path = base_path;
	instance->assign_op = assign_op;
	instance->index = index;
	// Worked out once, so that plain sets skip the read: position with no index and no operation
	// gives false, while position.x or "Add position" gives true.
	instance->needs_get = index != StringName() || assign_op != ASSIGN_OP_NONE;
	return instance;
}

// Property get.

void VisualScriptPropertyGet::_update_base_type() {
	if (call_mode != CALL_MODE_SELF) {
		return;
	}
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid()) {
		base_type = vs->get_instance_base_type();
	}
}

// Finds the type of the property for the output port. Built-in types are searched through the
// members of a default value; otherwise ClassDB is asked with the stored class, then the script's
// property list. When the property is not found, the type known before stays, so a stored one is
// not lost.
void VisualScriptPropertyGet::_update_cache() {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		Variant::CallError ce;
		Variant value = Variant::construct(basic_type, nullptr, 0, ce);
		List<PropertyInfo> members;
		value.get_property_list(&members);
		for (List<PropertyInfo>::Element *E = members.front(); E; E = E->next()) {
			if (E->get().name == String(property)) {
				type_cache = E->get().type;
				return;
			}
		}
		return;
	}
	Ref<Script> script;
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			// The class has to be refreshed before the ClassDB lookup below, which uses base_type
			// in all the modes that reach it.
			base_type = vs->get_instance_base_type();
			script = vs;
		}
	} else if (call_mode == CALL_MODE_INSTANCE && base_script != String()) {
		if (!ResourceCache::has(base_script) && ScriptServer::edit_request_func) {
			ScriptServer::edit_request_func(base_script);
		}
		// The script could not be brought in, so the cached type is kept as it is.
		if (!ResourceCache::has(base_script)) {
			return;
		}
		script = Ref<Resource>(ResourceCache::get(base_script));
	}
	bool valid = false;
	// An engine property takes precedence; the script is searched only when the class does not
	// declare the name.
	Variant::Type type = ClassDB::get_property_type(base_type, property, &valid);
	if (valid) {
		type_cache = type;
		return;
	}
	if (script.is_valid()) {
		// The script's own declaration of the property.
		List<PropertyInfo> properties;
		script->get_script_property_list(&properties);
		for (List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			if (E->get().name == String(property)) {
				type_cache = E->get().type;
				return;
			}
		}
	}
}

// Only the two modes with a base value have an input port; in the others the target comes from the
// owner or the path.
PropertyInfo VisualScriptPropertyGet::get_input_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_INSTANCE) {
		return PropertyInfo(Variant::OBJECT, "instance");
	}
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return PropertyInfo(basic_type, Variant::get_type_name(basic_type).to_lower());
	}
	return PropertyInfo();
}

// With an index the port carries the member: a Vector2 property with index "x" gives a real number
// named "value.x".
PropertyInfo VisualScriptPropertyGet::get_output_value_port_info(int p_idx) const {
	if (index != StringName()) {
		return PropertyInfo(_member_type(type_cache, index), "value." + String(index));
	}
	return PropertyInfo(type_cache, "value");
}

String VisualScriptPropertyGet::get_text() const {
	return _property_node_text(call_mode, basic_type);
}

void VisualScriptPropertyGet::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_base_script(const String &p_path) {
	if (base_script == p_path) {
		return;
	}
	base_script = p_path;
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_basic_type(Variant::Type p_type) {
	if (basic_type == p_type) {
		return;
	}
	basic_type = p_type;
	ports_changed_notify();
}

// The type is looked up with the mode and target as they stand now, so these should be set before
// the property; their own setters do not run the lookup.
void VisualScriptPropertyGet::set_property(const StringName &p_type) {
	if (property == p_type) {
		return;
	}
	property = p_type;
	_update_cache();
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	_update_base_type();
	ports_changed_notify();
}

// Any mode is stored; one no constant names has no input to read from, and
// its step answers nothing with an invalid property.
void VisualScriptPropertyGet::set_call_mode(CallMode p_mode) {
	if (call_mode == p_mode) {
		return;
	}
	call_mode = p_mode;
	_update_base_type();
	ports_changed_notify();
}

// The cached type stays that of the whole property; the member's type is derived from it when the
// port is described.
void VisualScriptPropertyGet::set_index(const StringName &p_type) {
	if (index == p_type) {
		return;
	}
	index = p_type;
	_update_cache();
	ports_changed_notify();
}

// The cached type decides which members "index" offers.
void VisualScriptPropertyGet::_validate_property(PropertyInfo &p_property) const {
	_validate_property_node_property(this, p_property, call_mode, basic_type, base_type, base_script, type_cache);
}

void VisualScriptPropertyGet::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptPropertyGet::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptPropertyGet::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptPropertyGet::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptPropertyGet::get_base_script);
	ClassDB::bind_method("set_basic_type", &VisualScriptPropertyGet::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptPropertyGet::get_basic_type);
	ClassDB::bind_method("_set_type_cache", &VisualScriptPropertyGet::_set_type_cache);
	ClassDB::bind_method("_get_type_cache", &VisualScriptPropertyGet::_get_type_cache);
	ClassDB::bind_method("set_property", &VisualScriptPropertyGet::set_property);
	ClassDB::bind_method("get_property", &VisualScriptPropertyGet::get_property);
	ClassDB::bind_method("set_call_mode", &VisualScriptPropertyGet::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptPropertyGet::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptPropertyGet::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptPropertyGet::get_base_path);
	ClassDB::bind_method("set_index", &VisualScriptPropertyGet::set_index);
	ClassDB::bind_method("get_index", &VisualScriptPropertyGet::get_index);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "set_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance,Basic Type"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", PropertyHint(24), "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, _script_file_patterns()), "set_base_script", "get_base_script");
	// Stored as the bare type number, unlike the set node's dictionary, since the output port
	// needs no more than the type.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type_cache", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_type_cache", "_get_type_cache");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, _all_type_names()), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", PropertyHint(25)), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "property"), "set_property", "get_property");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "index", PROPERTY_HINT_ENUM), "set_index", "get_index");

	BIND_ENUM_CONSTANT(CALL_MODE_SELF);
	BIND_ENUM_CONSTANT(CALL_MODE_NODE_PATH);
	BIND_ENUM_CONSTANT(CALL_MODE_INSTANCE);
	BIND_ENUM_CONSTANT(CALL_MODE_BASIC_TYPE);
}

// The runtime half of the get node. It holds copies of the settings and reads the property anew on
// each step.
class VisualScriptNodeInstancePropertyGet : public VisualScriptNodeInstance {
public:
	VisualScriptPropertyGet::CallMode call_mode = VisualScriptPropertyGet::CALL_MODE_SELF;
	NodePath node_path;
	StringName property;
	StringName index;
	VisualScriptPropertyGet *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid = false;
		// Set only in node path mode, where the error message can then name the node.
		Node *target = nullptr;
		if (call_mode == VisualScriptPropertyGet::CALL_MODE_SELF) {
			*p_outputs[0] = instance->get_owner_ptr()->get(property, &valid);
		} else if (call_mode == VisualScriptPropertyGet::CALL_MODE_NODE_PATH) {
			Node *owner = Object::cast_to<Node>(instance->get_owner_ptr());
			if (!owner) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = RTR("Base object is not a Node!");
				return 0;
			}
			target = owner->get_node(node_path);
			if (!target) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = RTR("Path does not lead Node!");
				return 0;
			}
			*p_outputs[0] = target->get(property, &valid);
		} else if (call_mode == VisualScriptPropertyGet::CALL_MODE_INSTANCE || call_mode == VisualScriptPropertyGet::CALL_MODE_BASIC_TYPE) {
			Variant v = *p_inputs[0];
			*p_outputs[0] = v.get(String(property), &valid);
		} else {
			// A mode no constant names has no input 0 to read.
			*p_outputs[0] = Variant();
		}
		// The whole value is already in the output and is replaced by its member: (3, 4) with
		// index "x" leaves 3.
		if (index != StringName()) {
			*p_outputs[0] = p_outputs[0]->get_named(index);
		}
		// Reports the lookup of the property itself. The output has been written by now even when
		// the lookup failed.
		if (!valid) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			if (target) {
				r_error_str = vformat(RTR("Invalid index property name '%s' in node %s."), String(property), String(target->get_name()));
			} else {
				r_error_str = RTR("Invalid index property name.");
			}
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptPropertyGet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstancePropertyGet *instance = memnew(VisualScriptNodeInstancePropertyGet);
	instance->node = this;
	instance->instance = p_instance;
	instance->property = property;
	instance->call_mode = call_mode;
	instance->node_path = base_path;
	instance->index = index;
	return instance;
}

// Signal emission.

int VisualScriptEmitSignal::get_input_value_port_count() const {
	// The ports mirror the script's declaration of the signal, read each time they are asked for.
	// Outside a script, or with a name it does not declare, there are none.
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_null() || !vs->has_custom_signal(name)) {
		return 0;
	}
	return vs->custom_signal_get_argument_count(name);
}

PropertyInfo VisualScriptEmitSignal::get_input_value_port_info(int p_idx) const {
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_null() || !vs->has_custom_signal(name)) {
		return PropertyInfo();
	}
	return PropertyInfo(vs->custom_signal_get_argument_type(name, p_idx), vs->custom_signal_get_argument_name(name, p_idx));
}

void VisualScriptEmitSignal::set_signal(const StringName &p_type) {
	if (name == p_type) {
		return;
	}
	name = p_type;
	ports_changed_notify();
}

void VisualScriptEmitSignal::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "signal") {
		return;
	}
	// Offers the signals the script declares at the moment. Outside a script the list is empty.
	p_property.hint = PROPERTY_HINT_ENUM;
	String names;
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid()) {
		List<StringName> sigs;
		vs->get_custom_signal_list(&sigs);
		for (List<StringName>::Element *E = sigs.front(); E; E = E->next()) {
			if (names != String()) {
				names += ",";
			}
			names += String(E->get());
		}
	}
	p_property.hint_string = names;
}

void VisualScriptEmitSignal::_bind_methods() {
	ClassDB::bind_method("set_signal", &VisualScriptEmitSignal::set_signal);
	ClassDB::bind_method("get_signal", &VisualScriptEmitSignal::get_signal);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "signal"), "set_signal", "get_signal");
}

// The runtime half of the emit node. It keeps the signal's name and argument count as they were
// when the instance was made.
class VisualScriptNodeInstanceEmitSignal : public VisualScriptNodeInstance {
public:
	VisualScriptEmitSignal *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	int argcount = 0;
	StringName name;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The signal is emitted by the script's owner and the inputs are its arguments, unchanged.
		// The smaller of the two counts keeps the call within the ports this instance has, even if
		// the declared arguments differ from them.
		instance->get_owner_ptr()->emit_signal(name, p_inputs, MIN(argcount, get_input_port_count()));
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptEmitSignal::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceEmitSignal *instance = memnew(VisualScriptNodeInstanceEmitSignal);
	instance->node = this;
	instance->instance = p_instance;
	instance->name = name;
	instance->argcount = get_input_value_port_count();
	return instance;
}

// Builds a preset call node from its registered name alone. "functions/by_type/Vector2/length"
// splits into 4 parts, of which part 2 is the type and part 3 the method. A name with fewer parts
// or an unknown type yields a null reference.
static Ref<VisualScriptNode> create_basic_type_call_node(const String &p_name) {
	Vector<String> path = p_name.split("/");
	FAIL_IF_V(path.size() < 4, Ref<VisualScriptNode>());
	String base_type = path[2];
	String method = path[3];

	Ref<VisualScriptFunctionCall> node;
	node.instance();
	// VARIANT_MAX is no real type and so serves as "not found" after the search.
	Variant::Type type = Variant::VARIANT_MAX;
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (Variant::get_type_name(Variant::Type(i)) == base_type) {
			type = Variant::Type(i);
			break;
		}
	}
	FAIL_IF_V(type == Variant::VARIANT_MAX, Ref<VisualScriptNode>());
	// The order counts: set_function reads the mode and the type to find the method's defaults, so
	// both must be in place before it.
	node->set_call_mode(VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE);
	node->set_basic_type(type);
	node->set_function(method);
	return node;
}

// Makes the node kinds available by name. The language singleton is used straight away, so it must
// exist before this is called.
void register_visual_script_func_nodes() {
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	language->add_register_func("functions/call", create_node_generic<VisualScriptFunctionCall>);
	language->add_register_func("functions/set", create_node_generic<VisualScriptPropertySet>);
	language->add_register_func("functions/get", create_node_generic<VisualScriptPropertyGet>);
	language->add_register_func("functions/emit_signal", create_node_generic<VisualScriptEmitSignal>);
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		Variant::Type t = Variant::Type(i);
		String type_name = Variant::get_type_name(t);
		Variant::CallError ce;
		// Methods are listed by a value, not by a type, so a default value of each type is built
		// to ask.
		Variant value = Variant::construct(t, nullptr, 0, ce);
		List<MethodInfo> methods;
		value.get_method_list(&methods);
		for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			// One creator serves all these entries, because it gets the registered name and reads
			// the type and method back from it. The number and order of the parts here must match
			// what create_basic_type_call_node splits.
			language->add_register_func("functions/by_type/" + type_name + "/" + E->get().name, create_basic_type_call_node);
		}
	}
}
