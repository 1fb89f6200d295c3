#pragma once

#include "core/reference.h"

// What an engine class name evaluates to in a script: `Node`, `Texture`.
// Scripts call `new()` on it, read the class's integer constants as its
// properties (`File.READ`), and the parser reads its name for export hints.
class ROVozazuNativeClass : public Reference {
	TDCLASS(ROVozazuNativeClass, Reference);

	StringName name;

protected:
	static void _bind_methods();
	bool _get(const StringName &p_name, Variant &r_ret) const;
	bool _set(const StringName &p_name, const Variant &p_value) { return false; }

public:
	const StringName &get_name() const { return name; }
	Variant _new();
	Object *instance();

	ROVozazuNativeClass(const StringName &p_name = StringName());
};
