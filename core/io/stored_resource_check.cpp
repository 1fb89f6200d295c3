/*
 * Tracks the resources a saver is in the middle of collecting, and refuses cycles and inner-class
 * scripts with an error that names the target file.
 */
#include "core/io/stored_resource_check.h"

#include "core/error_macros.h"
#include "core/script_language.h"

String StoredResourceCheck::inner_script_text(const Variant &p_value) {
	Ref<Script> script = p_value;
	if (script.is_null() || script->get_enclosing_script().is_null()) {
		return String();
	}
	Ref<Script> outermost = script->get_enclosing_script();
	// Inner classes can be nested, so this climbs until a script has no enclosing one; that
	// script's path is reported.
	while (outermost->get_enclosing_script().is_valid()) {
		outermost = outermost->get_enclosing_script();
	}
	const String path = outermost->get_path();
	return path.empty() ? "an inner class of a script with no file" : "an inner class of '" + path + "'";
}

Error StoredResourceCheck::enter(const Ref<Resource> &p_resource, const String &p_target_path) {
	const String inner = inner_script_text(p_resource);
	if (!inner.empty()) {
		REPORT_ERROR("A script stored in '" + p_target_path + "' is " + inner + ", which a file cannot store on its own; the file is not saved.");
		return ERR_INVALID_DATA;
	}
	if (open.has(p_resource)) {
		const String name = p_resource->get_name();
		const String which = name.empty() ? "a " + p_resource->get_class() : "the " + p_resource->get_class() + " '" + name + "'";
		REPORT_ERROR("Resources stored in '" + p_target_path + "' refer to each other in a cycle (through " + which + "); the file is not saved.");
		return ERR_CYCLIC_LINK;
	}
	// Reached only on success. Call leave only after an OK: after ERR_CYCLIC_LINK it would close a
	// resource that is still being collected further out.
	open.insert(p_resource);
	return OK;
}
