#pragma once

#include "core/list.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"

// How a property's hint string is to be read. Values without a name here
// (6, and those above 22) are stated by the classes that use them; the type
// is int so that those are valid values too.
enum PropertyHint : int {
	PROPERTY_HINT_NONE = 0,
	PROPERTY_HINT_RANGE = 1,
	PROPERTY_HINT_EXP_RANGE = 2,
	PROPERTY_HINT_ENUM = 3,
	PROPERTY_HINT_EXP_EASING = 4,
	PROPERTY_HINT_LENGTH = 5,
	PROPERTY_HINT_KEY_ACCEL = 7,
	PROPERTY_HINT_FLAGS = 8,
	PROPERTY_HINT_LAYERS_2D_RENDER = 9,
	PROPERTY_HINT_LAYERS_2D_PHYSICS = 10,
	PROPERTY_HINT_LAYERS_3D_RENDER = 11,
	PROPERTY_HINT_LAYERS_3D_PHYSICS = 12,
	PROPERTY_HINT_FILE = 13,
	PROPERTY_HINT_DIR = 14,
	PROPERTY_HINT_GLOBAL_FILE = 15,
	PROPERTY_HINT_GLOBAL_DIR = 16,
	PROPERTY_HINT_RESOURCE_TYPE = 17,
	PROPERTY_HINT_MULTILINE_TEXT = 18,
	PROPERTY_HINT_PLACEHOLDER_TEXT = 19,
	PROPERTY_HINT_COLOR_NO_ALPHA = 20,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSY = 21,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS = 22,
};

// Usage bits of a property. Further unnamed bits are stated by the classes
// that set or test them (the "__meta__" entry carries 1 << 20).
enum PropertyUsageFlags {
	PROPERTY_USAGE_STORAGE = 1,
	PROPERTY_USAGE_EDITOR = 2,
	PROPERTY_USAGE_NETWORK = 4,
	PROPERTY_USAGE_EDITOR_HELPER = 8,
	PROPERTY_USAGE_CHECKABLE = 16,
	PROPERTY_USAGE_CHECKED = 32,
	PROPERTY_USAGE_INTERNATIONALIZED = 64,
	PROPERTY_USAGE_GROUP = 128,
	PROPERTY_USAGE_CATEGORY = 256,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 2048,
	PROPERTY_USAGE_RESTART_IF_CHANGED = 4096,
	PROPERTY_USAGE_SCRIPT_VARIABLE = 8192,
	// An object property saved even while it holds null.
	PROPERTY_USAGE_KEEP_NULL = 16384,
	// Listed by a script placeholder for a property that shows the script's
	// default value.
	PROPERTY_USAGE_AT_DEFAULT = 1 << 17,
	// The hint string names an enumeration that the value is one of.
	PROPERTY_USAGE_CLASS_IS_ENUM = 1 << 18,
	// A nil type means any value, not only nil.
	PROPERTY_USAGE_NIL_IS_VARIANT = 1 << 19,
	PROPERTY_USAGE_INTERNAL = 1 << 20,
	// Duplication gives the copy its own duplicate of a resource held here.
	PROPERTY_USAGE_DUPLICATE_UNSHARED = 1 << 21,
	// Shown only where the renderer draws it (high-end back ends).
	PROPERTY_USAGE_HIGH_END_GFX = 1 << 22,
	// The value is a resource made on demand, which the object does not keep.
	PROPERTY_USAGE_NON_PERSISTENT_RESOURCE = 1 << 24,
	// The same bit under the name the resource copies use: a sub-resource
	// held here is copied even by a shallow duplicate.
	PROPERTY_USAGE_ALWAYS_DUPLICATE = PROPERTY_USAGE_DUPLICATE_UNSHARED,

	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_NETWORK,
	PROPERTY_USAGE_DEFAULT_INTL = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNATIONALIZED,
	PROPERTY_USAGE_NOEDITOR = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK,
};

// The description of one property, shared by the class registry, scripts
// and the resource formats. A plain value.
struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	String name;
	// Class of an object-typed value.
	StringName class_name;
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	operator Dictionary() const;
	// Reads the keys that are present; the resource-type rule of the
	// constructor is not applied.
	static PropertyInfo from_dict(const Dictionary &p_dict);

	PropertyInfo() {}
	// With PROPERTY_HINT_RESOURCE_TYPE the class name is the hint string, and
	// the given class name is ignored.
	PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName());
};

// One dictionary per description, in list order; null or empty gives an empty array.
Array convert_property_list(const List<PropertyInfo> *p_list);
