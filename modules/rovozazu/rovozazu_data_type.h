#pragma once

#include "core/property_info.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/variant.h"

// The run-time form of a declared type: of a typed member, argument or
// return value. The machine checks and converts values against it.
struct ROVozazuDataType {
	enum Kind {
		UNINITIALIZED,
		BUILTIN,
		NATIVE,
		SCRIPT,
		ROVOZAZU,
	};

	bool has_type = false;
	Kind kind = UNINITIALIZED;
	Variant::Type builtin_type = Variant::NIL;
	StringName native_type;
	Ref<Script> script_type;
	// In place of script_type where the type is the class that holds it (a
	// list node's `var next: Item`): a count there would keep the class
	// alive through its own tables for good. The class outlives its tables.
	Script *own_script = nullptr;

	const Script *get_script() const { return script_type.is_valid() ? script_type.ptr() : own_script; }

	// Whether the value fits; with implicit conversion, values that convert
	// strictly to a built-in type fit it too.
	bool is_type(const Variant &p_variant, bool p_allow_implicit_conversion = false) const;
	operator PropertyInfo() const;
};
