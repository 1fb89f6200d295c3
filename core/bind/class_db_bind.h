/*
 * Declares the questions a script can put to the class registry. Classes, signals, methods and
 * constants are looked up by name, while the property pair works on a live object. Every query is
 * const.
 */
#pragma once

#include "core/object.h"

// Script-facing class registry, published as the singleton ClassDB: turns
// the registry's answers into script values. Keeps no state.
class _ClassDB : public Object {
	TDCLASS(_ClassDB, Object);

protected:
	static void _bind_methods();

public:
	PoolStringArray get_class_list() const;
	PoolStringArray get_inheriters_from_class(const StringName &p_class) const;
	StringName get_parent_class(const StringName &p_class) const;
	bool class_exists(const StringName &p_class) const;
	bool is_parent_class(const StringName &p_class, const StringName &p_inherits) const;
	bool can_instance(const StringName &p_class) const;
	Variant instance(const StringName &p_class) const;

	bool has_signal(StringName p_class, StringName p_signal) const;
	Dictionary get_signal(StringName p_class, StringName p_signal) const;
	// Default arguments are not part of a method pointer, so this one serves C++ callers; a
	// script's default has to be given again at binding.
	Array get_signal_list(StringName p_class, bool p_no_inheritance = false) const;

	Array get_property_list(StringName p_class, bool p_no_inheritance = false) const;
	Variant get_property(Object *p_object, const StringName &p_property) const;
	// Const covers this wrapper alone: p_object is the one that may change.
	Error set_property(Object *p_object, const StringName &p_property, const Variant &p_value) const;

	bool has_method(StringName p_class, StringName p_method, bool p_no_inheritance = false) const;
	Array get_method_list(StringName p_class, bool p_no_inheritance = false) const;

	PoolStringArray get_integer_constant_list(const StringName &p_class, bool p_no_inheritance = false) const;
	bool has_integer_constant(const StringName &p_class, const StringName &p_name) const;
	// A plain int can't say that the name is unknown; has_integer_constant answers that.
	int get_integer_constant(const StringName &p_class, const StringName &p_name) const;
	StringName get_category(const StringName &p_node) const;

	bool is_class_enabled(StringName p_class) const;
};
