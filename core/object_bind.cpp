// The script-facing interface of Object: what every object answers.

#include "core/class_db.h"
#include "core/object.h"

// Registers with ClassDB what a script can reach on any object: methods, one signal and constants.
// The string is the name scripts use and the member pointer is what runs, so a member may be
// renamed freely while a changed string breaks the scripts that call it. Methods with a fixed
// signature go through bind_method, where trailing values are defaults for the last parameters;
// those taking any number of values go through bind_vararg_method with a MethodInfo.
void Object::_bind_methods() {
	ClassDB::bind_method("get_class", &Object::get_class);
	ClassDB::bind_method("is_class", &Object::is_class);
	ClassDB::bind_method("set", &Object::_set_bind);
	ClassDB::bind_method("get", &Object::_get_bind);
	ClassDB::bind_method("set_indexed", &Object::_set_indexed_bind);
	ClassDB::bind_method("get_indexed", &Object::_get_indexed_bind);
	ClassDB::bind_method("get_property_list", &Object::_get_property_list_bind);
	ClassDB::bind_method("get_method_list", &Object::_get_method_list_bind);
	ClassDB::bind_method("notification", &Object::notification, false);
	ClassDB::bind_method("get_instance_id", &Object::get_instance_id);

	ClassDB::bind_method("set_script", &Object::set_script);
	ClassDB::bind_method("get_script", &Object::get_script);

	ClassDB::bind_method("set_meta", &Object::set_meta);
	ClassDB::bind_method("get_meta", &Object::get_meta);
	ClassDB::bind_method("has_meta", &Object::has_meta);
	ClassDB::bind_method("get_meta_list", &Object::_get_meta_list_bind);

	ClassDB::bind_method("add_user_signal", &Object::_add_user_signal, Array());
	ClassDB::bind_method("has_user_signal", &Object::_has_user_signal);

	{
		// Describes the fixed leading argument alone; the values a script passes after the
		// signal's name have no entry here.
		MethodInfo mi("emit_signal", PropertyInfo(Variant::STRING, "signal"));
		// Both hand their values on (the handlers and the target are found
		// again by id): what a script makes and passes through them to be
		// freed goes whole.
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "emit_signal", &Object::_emit_signal, mi)->set_forwarding();
	}
	{
		MethodInfo mi("call", PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call", &Object::_call_bind, mi)->set_forwarding();
	}
	{
		MethodInfo mi("call_deferred", PropertyInfo(Variant::STRING, "method"));
		// Carries no forwarding mark, unlike emit_signal and call: the deferred call runs after
		// this one has returned, so its values must last until then.
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_deferred", &Object::_call_deferred_bind, mi);
	}

	ClassDB::bind_method("set_deferred", &Object::set_deferred);
	// Takes the arguments as one Array, so a fixed signature is enough where call needs a variable
	// one.
	ClassDB::bind_method("callv", &Object::callv);
	ClassDB::bind_method("has_method", &Object::has_method);
	ClassDB::bind_method("get_signal_list", &Object::_get_signal_list);
	ClassDB::bind_method("get_signal_connection_list", &Object::_get_signal_connection_list);
	ClassDB::bind_method("get_incoming_connections", &Object::_get_incoming_connections);

	// The defaults fill the last two parameters in order: connect(signal, target, method) runs
	// with no extra bound values and flags 0, an ordinary immediate connection.
	ClassDB::bind_method("connect", &Object::connect, Array(), 0);
	ClassDB::bind_method("disconnect", &Object::disconnect);
	ClassDB::bind_method("is_connected", &Object::is_connected);

	ClassDB::bind_method("set_block_signals", &Object::set_block_signals);
	ClassDB::bind_method("is_blocking_signals", &Object::is_blocking_signals);
	ClassDB::bind_method("property_list_changed_notify", &Object::property_list_changed_notify);

	ClassDB::bind_method("set_message_translation", &Object::set_message_translation);
	ClassDB::bind_method("can_translate_messages", &Object::can_translate_messages);
	ClassDB::bind_method("tr", &Object::tr);

	ClassDB::bind_method("is_queued_for_deletion", &Object::is_queued_for_deletion);

	// Registers a description with no member function behind it, so this entry by itself runs
	// nothing.
	ClassDB::add_virtual_method("Object", MethodInfo("free"), false);

	ADD_SIGNAL(MethodInfo("script_changed"));

	BIND_CONSTANT(NOTIFICATION_POSTINITIALIZE);
	BIND_CONSTANT(NOTIFICATION_PREDELETE);

	// Bits for the flags parameter of connect, which a script may combine, as in CONNECT_DEFERRED
	// | CONNECT_ONESHOT.
	BIND_ENUM_CONSTANT(CONNECT_DEFERRED);
	BIND_ENUM_CONSTANT(CONNECT_PERSIST);
	BIND_ENUM_CONSTANT(CONNECT_ONESHOT);
	BIND_ENUM_CONSTANT(CONNECT_REFERENCE_COUNTED);
}
