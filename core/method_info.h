#pragma once

#include "core/list.h"
#include "core/property_info.h"
#include "core/vector.h"

enum MethodFlags {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_NOSCRIPT = 4,
	METHOD_FLAG_CONST = 8,
	METHOD_FLAG_REVERSE = 16,
	METHOD_FLAG_VIRTUAL = 32,
	METHOD_FLAG_FROM_SCRIPT = 64,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

// The description of one method or signal. A plain value; descriptions
// order by id, then by name.
struct MethodInfo {
	String name;
	PropertyInfo return_value;
	uint32_t flags = METHOD_FLAGS_DEFAULT;
	int id = 0;
	List<PropertyInfo> args;
	Vector<Variant> default_args;

	bool operator==(const MethodInfo &p_method) const { return id == p_method.id; }
	bool operator<(const MethodInfo &p_method) const { return id == p_method.id ? (name < p_method.name) : (id < p_method.id); }

	operator Dictionary() const;
	// The key "id" is not read: the result's id is 0.
	static MethodInfo from_dict(const Dictionary &p_dict);

	MethodInfo() {}
	explicit MethodInfo(Variant::Type p_ret_type) { return_value.type = p_ret_type; }
	MethodInfo(const String &p_name) :
			name(p_name) {}
	MethodInfo(const char *p_name) :
			name(p_name) {}
	MethodInfo(Variant::Type p_ret_type, const String &p_name) :
			name(p_name) { return_value.type = p_ret_type; }
	MethodInfo(const PropertyInfo &p_ret, const String &p_name) :
			name(p_name), return_value(p_ret) {}

	// Name (and return description) followed by one to five argument
	// descriptions, appended in the order given.
	template <class... P>
	MethodInfo(const String &p_name, const PropertyInfo &p_arg1, const P &...p_args) :
			name(p_name) {
		_add_args(p_arg1, p_args...);
	}
	template <class... P>
	MethodInfo(Variant::Type p_ret_type, const String &p_name, const PropertyInfo &p_arg1, const P &...p_args) :
			name(p_name) {
		return_value.type = p_ret_type;
		_add_args(p_arg1, p_args...);
	}
	template <class... P>
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_arg1, const P &...p_args) :
			name(p_name), return_value(p_ret) {
		_add_args(p_arg1, p_args...);
	}

private:
	template <class... P>
	void _add_args(const P &...p_args) {
		static_assert(sizeof...(P) <= 5, "a method description takes at most five arguments");
		(args.push_back(p_args), ...);
	}
};
