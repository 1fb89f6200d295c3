/*
 * Turns a method's description into a Dictionary and back; both directions must use the same key
 * strings.
 */
#include "core/method_info.h"

#include "core/array.h"
#include "core/dictionary.h"

MethodInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["args"] = convert_property_list(&args);
	Array da;
	// Copied in stored order, which from_dict() keeps by appending.
	for (int i = 0; i < default_args.size(); i++) {
		da.push_back(default_args[i]);
	}
	d["default_args"] = da;
	d["flags"] = flags;
	d["id"] = id;
	Dictionary r = return_value;
	d["return"] = r;
	return d;
}

// An absent key leaves its field as MethodInfo's constructor set it, so a partial dictionary is
// accepted. "id" is not read, so a round trip does not carry it over.
MethodInfo MethodInfo::from_dict(const Dictionary &p_dict) {
	MethodInfo mi;
	if (p_dict.has("name")) {
		mi.name = p_dict["name"];
	}
	if (p_dict.has("args")) {
		Array args = p_dict["args"];
		for (int i = 0; i < args.size(); i++) {
			Dictionary d = args[i];
			mi.args.push_back(PropertyInfo::from_dict(d));
		}
	}
	if (p_dict.has("default_args")) {
		Array defargs = p_dict["default_args"];
		for (int i = 0; i < defargs.size(); i++) {
			mi.default_args.push_back(defargs[i]);
		}
	}
	if (p_dict.has("return")) {
		mi.return_value = PropertyInfo::from_dict(p_dict["return"]);
	}
	if (p_dict.has("flags")) {
		mi.flags = p_dict["flags"];
	}
	return mi;
}
