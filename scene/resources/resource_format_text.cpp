#include "scene/resources/resource_format_text.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resources_being_read.h"
#include "core/near_name.h"
#include "core/script_call_site.h"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/resource_cache.h"
#include "scene/resources/node_tag_fields.h"
#include "scene/resources/packed_scene.h"

// The newest text format this loader reads.
#define FORMAT_VERSION 2

ResourceFormatLoaderText *ResourceFormatLoaderText::singleton = nullptr;

namespace {

// What a reference that leads back to a sub-resource still being read reports.
String _cycle_text(const String &p_path) {
	return "Reference leads back to a sub-resource still being loaded (a cycle of references): " + p_path;
}

// The objects a value holds, through its arrays and dictionaries (keys too).
// False when the value nests deeper than the parser reads or holds more than
// p_budget values in all, so that shared containers cannot make the walk
// endless: the caller then cannot tell what is held.
bool _collect_held_objects(const Variant &p_value, Set<ObjectID> &r_ids, int &p_budget, int p_depth = 0) {
	if (p_depth > VariantParser::MAX_NESTING || --p_budget < 0) {
		return false;
	}
	switch (p_value.get_type()) {
		case Variant::OBJECT: {
			Object *obj = p_value;
			if (obj) {
				r_ids.insert(obj->get_instance_id());
			}
		} break;
		case Variant::ARRAY: {
			const Array values = p_value;
			for (int i = 0; i < values.size(); i++) {
				if (!_collect_held_objects(values[i], r_ids, p_budget, p_depth + 1)) {
					return false;
				}
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary values = p_value;
			const Array keys = values.keys();
			for (int i = 0; i < keys.size(); i++) {
				if (!_collect_held_objects(keys[i], r_ids, p_budget, p_depth + 1) || !_collect_held_objects(values[keys[i]], r_ids, p_budget, p_depth + 1)) {
					return false;
				}
			}
		} break;
		default:
			break;
	}
	return true;
}

} // namespace

// Unknown classes are told apart first, so that the file's one parse-error
// report is the only one. A published singleton's class is refused: making
// one would take over the live singleton.
Ref<Resource> ResourceInteractiveLoaderText::_instance_resource(const String &p_type) {
	Object *obj = ClassDB::class_exists(p_type) && !ClassDB::is_singleton_class(p_type) ? ClassDB::instance(p_type) : nullptr;
	if (!obj) {
		error_message = "Can't create sub resource of type: " + p_type;
		_report_parse_error();
		load_error = ERR_FILE_CORRUPT;
		return Ref<Resource>();
	}
	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		memdelete(obj);
		error_message = "Can't create sub resource of type, because not a resource: " + p_type;
		_report_parse_error();
		load_error = ERR_FILE_CORRUPT;
		return Ref<Resource>();
	}
	return Ref<Resource>(r);
}

// A tag's type is what the scene expects of the file; what the file holds
// wins (it is loaded and used as that), but a mismatch is most often a path
// pointing at the wrong file, so it is named where it is.
void ResourceInteractiveLoaderText::_warn_if_not_declared_type(const Ref<Resource> &p_res, const String &p_path, const String &p_type) {
	if (p_type.empty() || !ClassDB::class_exists(p_type) || ClassDB::is_parent_class(p_res->get_class(), p_type)) {
		return;
	}
	REPORT_WARNING("External resource \"" + p_path + "\" is declared as " + p_type + " but holds " + p_res->get_class() + " (" + target_path + ":" + itos(line) + "); it is loaded as " + p_res->get_class() + ".");
}

void ResourceInteractiveLoaderText::_report_parse_error() {
	REPORT_ERROR(target_path + ":" + itos(line) + " - Parse Error: " + error_message);
}

// A property the resource does not have is dropped, as a node's is, with a
// warning that names the resource, the property and the line.
void ResourceInteractiveLoaderText::_set_or_warn(Resource *p_res, const String &p_which, const String &p_property, const Variant &p_value, int p_line, int p_objects_mark) {
	bool valid = false;
	{
		// The registry's report of a value the property cannot take names
		// the line.
		struct Site {
			const String *path;
			int line;
		} const where = { &target_path, p_line };
		const CallSiteScope site_scope(
				[](const void *p_where) {
					const Site &w = *static_cast<const Site *>(p_where);
					return *w.path + ":" + itos(w.line);
				},
				&where);
		p_res->set(p_property, p_value, &valid);
	}
	if (!valid) {
		REPORT_WARNING(p_which + p_res->get_class() + " has no property \"" + p_property + "\" (" + target_path + ":" + itos(p_line) + "); its value is dropped." + did_you_mean_property(p_res, p_property));
		// The dropped value's plain objects (Object() forms) are held by
		// nothing else.
		text_stream.free_plain_objects_since(p_objects_mark);
		return;
	}
	const String misfit = Resource::describe_misfit(p_res->get_class_name(), p_property, p_value);
	if (!misfit.empty()) {
		REPORT_WARNING(p_which + p_res->get_class() + ": property \"" + p_property + "\" " + misfit + " (" + target_path + ":" + itos(p_line) + "); its value is dropped.");
	} else {
		const String unnamed = Resource::describe_unnamed_value(p_res, p_property, p_value);
		if (!unnamed.empty()) {
			REPORT_WARNING(p_which + p_res->get_class() + ": property \"" + p_property + "\" " + unnamed + " (" + target_path + ":" + itos(p_line) + ").");
		}
	}
	if (text_stream.plain_object_count() > p_objects_mark) {
		// A setter may take the value in another form (a number read from
		// it) or accept and ignore it: the plain objects the property does
		// not give back are held by nothing. Where it cannot be read back,
		// the objects stay, as the resource may keep them.
		bool readable = false;
		const Variant stored = p_res->get(p_property, &readable);
		Set<ObjectID> kept;
		int budget = 1 << 20;
		if (readable && _collect_held_objects(stored, kept, budget)) {
			text_stream.free_plain_objects_since(p_objects_mark, kept);
		}
	}
}

Error ResourceInteractiveLoaderText::_parse_sub_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return reinterpret_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_sub_resource(p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_ext_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return reinterpret_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_ext_resource(p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return reinterpret_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_resource(p_stream, r_res, r_line, r_err_str);
}

String ResourceInteractiveLoaderText::_confine_path(const String &p_path) {
	const String path = ResourceLoader::confine_path(p_path, source_path.get_base_dir());
	if (path.empty()) {
		error_message = "Path '" + p_path + "' leads outside res:// and user://";
	}
	return path;
}

// Resource("path"): a file named by its path, from this file's folder when
// relative.
Error ResourceInteractiveLoaderText::_parse_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_STRING) {
		r_err_str = "Expected string as argument for Resource().";
		return ERR_PARSE_ERROR;
	}
	if (!references_disabled) {
		const String path = _confine_path(token.value);
		if (path.empty()) {
			r_err_str = error_message;
			return ERR_PARSE_ERROR;
		}
		r_res = ResourceLoader::load(path);
		if (r_res.is_null()) {
			r_err_str = "Can't load resource at path: '" + path + "'.";
			return ERR_PARSE_ERROR;
		}
		if (ResourcesBeingRead::has(r_res.ptr())) {
			r_res = Ref<Resource>();
			r_err_str = _cycle_text(path);
			return ERR_PARSE_ERROR;
		}
	}
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_sub_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}

	int index = token.value;
	String path = source_path + "::" + itos(index);

	if (path == reading_sub_path) {
		r_err_str = "Sub-resource refers to itself: " + path;
		return ERR_PARSE_ERROR;
	}

	if (references_disabled) {
		r_res = Ref<Resource>();
	} else {
		const Map<int, Resource *>::Element *given = sub_resources.find(index);
		r_res = given ? Ref<Resource>(given->get()) : ResourceCache::get_ref(path);
		if (r_res.is_null()) {
			r_err_str = "Can't load cached sub-resource: " + path;
			return ERR_PARSE_ERROR;
		}
	}

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_ext_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}

	int id = token.value;

	if (references_disabled) {
		r_res = Ref<Resource>();
	} else {
		if (!external_table.has(id)) {
			r_err_str = "Can't load cached ext-resource #" + itos(id);
			return ERR_PARSE_ERROR;
		}

		// Confined when its tag was read.
		const String path = external_table[id].path;
		const String type = external_table[id].type;

		r_res = ResourceLoader::load(path, type);
		if (r_res.is_null()) {
			REPORT_WARNING("Couldn't load external resource: " + path);
		}
		if (ResourcesBeingRead::has(r_res.ptr())) {
			r_res = Ref<Resource>();
			r_err_str = _cycle_text(path);
			return ERR_PARSE_ERROR;
		}
	}

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Ref<PackedScene> ResourceInteractiveLoaderText::_parse_node_tag(VariantParser::ResourceParser &p_parser) {
	Ref<PackedScene> packed_scene;
	packed_scene.instance();
	Ref<SceneState> state = packed_scene->get_state();

	// However the reading ends, the state owns the plain objects read for
	// the scene (its values and its sub-resources hold them): they go with
	// it, at once when the scene is dropped for an error.
	struct HandOver {
		VariantParser::Stream &stream;
		SceneState *state;
		~HandOver() { state->own_plain_objects(stream.take_plain_objects()); }
	} hand_over{ text_stream, state.ptr() };

	// The node tags read from here on give their fields to node_fields as
	// they are read; the first one, read before, has them in its map.
	NodeTagFields node_fields;
	VariantParser::FieldSink *sink = node_tags_read_whole ? nullptr : &node_fields;
	bool fields_in_sink = false;
	const String &node_tag = node_fields.get_tag_name();

	while (true) {
		if (pending_tag.name == node_tag) {
			if (!fields_in_sink) {
				node_fields.take_tag(pending_tag);
			}
			NodeTagFields &f = node_fields;
			int parent = -1;
			int owner = -1;
			int type = -1;
			int name = -1;
			int instance = -1;
			int index = -1;

			if (f.has(NodeTagFields::FIELD_NAME)) {
				name = f.add_to_state(NodeTagFields::FIELD_NAME, state.ptr());
			}

			if (f.has(NodeTagFields::FIELD_PARENT)) {
				parent = f.add_to_state(NodeTagFields::FIELD_PARENT, state.ptr());
			}

			if (f.has(NodeTagFields::FIELD_TYPE)) {
				type = f.add_to_state(NodeTagFields::FIELD_TYPE, state.ptr());
			} else {
				type = SceneState::TYPE_FROM_INSTANCE;
			}

			if (f.has(NodeTagFields::FIELD_INSTANCE)) {
				instance = state->add_value(f.get_value(NodeTagFields::FIELD_INSTANCE));
				if (state->get_node_count() == 0 && parent == -1) {
					state->set_base_scene(instance);
					instance = -1;
				}
			}

			if (f.has(NodeTagFields::FIELD_INSTANCE_PLACEHOLDER)) {
				String path = f.get_value(NodeTagFields::FIELD_INSTANCE_PLACEHOLDER);
				if (state->get_node_count() == 0) {
					error_message = "Instance Placeholder can't be used for inheritance.";
					load_error = ERR_FILE_CORRUPT;
					_report_parse_error();
					return Ref<PackedScene>();
				}
				instance = state->add_value(path) | SceneState::FLAG_PLACEHOLDER_INSTANCE;
			}

			if (f.has(NodeTagFields::FIELD_OWNER)) {
				owner = f.add_to_state(NodeTagFields::FIELD_OWNER, state.ptr());
			} else if (parent != -1 && !(type == SceneState::TYPE_FROM_INSTANCE && instance == -1)) {
				owner = 0;
			}

			if (f.has(NodeTagFields::FIELD_INDEX)) {
				index = f.get_value(NodeTagFields::FIELD_INDEX);
			}

			int node_id = state->add_node(parent, owner, type, name, instance, index, line);

			if (f.has(NodeTagFields::FIELD_GROUPS)) {
				Array groups = f.get_value(NodeTagFields::FIELD_GROUPS);
				for (int i = 0; i < groups.size(); i++) {
					state->add_node_group(node_id, f.add_name_to_state(groups[i], state.ptr()));
				}
			}

			while (true) {
				String assign;
				Variant value;
				int assign_line = 0;
				Error err = VariantParser::parse_tag_assign_eof(&text_stream, line, error_message, pending_tag, assign, value, &p_parser, false, &assign_line, sink);
				if (err == OK && !assign.empty()) {
					err = VariantParser::check_value_end(&text_stream, assign, error_message);
				}
				if (err) {
					if (err == ERR_FILE_EOF) {
						load_error = ERR_FILE_EOF;
						return packed_scene;
					}
					load_error = err;
					_report_parse_error();
					return Ref<PackedScene>();
				}
				if (!assign.empty()) {
					int nameidx = node_fields.add_name_to_state(assign, state.ptr());
					int valueidx = state->add_value(value);
					state->add_node_property(node_id, nameidx, valueidx, assign_line);
				} else if (!pending_tag.name.empty()) {
					// A node tag read here gave its fields to the sink.
					fields_in_sink = sink != nullptr;
					break;
				}
			}
		} else if (pending_tag.name == "connection") {
			const Map<String, Variant> &f = pending_tag.fields;
			const char *required[] = { "from", "to", "signal", "method" };
			for (const char *r : required) {
				if (!f.has(r)) {
					load_error = ERR_FILE_CORRUPT;
					error_message = String("missing '") + r + "' field from connection tag";
					_report_parse_error();
					return Ref<PackedScene>();
				}
			}

			NodePath from = f["from"];
			NodePath to = f["to"];
			StringName method = f["method"];
			StringName signal = f["signal"];
			int flags = Object::CONNECT_PERSIST;
			Array binds;
			if (f.has("flags")) {
				flags = f["flags"];
			}
			if (f.has("binds")) {
				binds = f["binds"];
			}

			Vector<int> bind_ints;
			for (int i = 0; i < binds.size(); i++) {
				bind_ints.push_back(state->add_value(binds[i]));
			}

			int method_idx = state->add_name(method);
			int signal_idx = state->add_name(signal);
			int to_idx = state->add_node_path(to.simplified());
			int from_idx = state->add_node_path(from.simplified());
			state->add_connection(from_idx, to_idx, signal_idx, method_idx, flags, bind_ints, line);

			Error err = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &p_parser);
			fields_in_sink = false;
			if (err) {
				if (err == ERR_FILE_EOF) {
					load_error = ERR_FILE_EOF;
					return packed_scene;
				}
				load_error = err;
				_report_parse_error();
				return Ref<PackedScene>();
			}
		} else if (pending_tag.name == "editable") {
			if (!pending_tag.fields.has("path")) {
				error_message = "missing 'path' field from editable tag";
				load_error = ERR_FILE_CORRUPT;
				_report_parse_error();
				return Ref<PackedScene>();
			}

			NodePath path = pending_tag.fields["path"];
			state->add_editable_instance(path.simplified());

			Error err = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &p_parser);
			fields_in_sink = false;
			if (err) {
				if (err == ERR_FILE_EOF) {
					load_error = ERR_FILE_EOF;
					return packed_scene;
				}
				load_error = err;
				_report_parse_error();
				return Ref<PackedScene>();
			}
		} else {
			load_error = ERR_FILE_CORRUPT;
			error_message = "Unknown tag in file: " + pending_tag.name;
			_report_parse_error();
			return Ref<PackedScene>();
		}
	}
}

void ResourceInteractiveLoaderText::set_local_path(const String &p_local_path) {
	target_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderText::get_resource() {
	// A load that failed part-way hands out nothing.
	if (load_error != ERR_FILE_EOF) {
		return Ref<Resource>();
	}
	return main_resource;
}

Error ResourceInteractiveLoaderText::poll() {
	if (load_error != OK) {
		return load_error;
	}

	if (pending_tag.name == "ext_resource") {
		const Map<String, Variant> &f = pending_tag.fields;
		const char *missing = !f.has("path") ? "path" : !f.has("type") ? "type" : !f.has("id") ? "id" : nullptr;
		if (missing) {
			load_error = ERR_FILE_CORRUPT;
			error_message = String("Missing '") + missing + "' in external resource tag";
			_report_parse_error();
			return load_error;
		}

		const String path = _confine_path(f["path"]);
		String type = f["type"];
		int index = f["id"];
		if (path.empty()) {
			load_error = ERR_FILE_CORRUPT;
			_report_parse_error();
			return load_error;
		}

		Error res_err = OK;
		Ref<Resource> res = ResourceLoader::load(path, type, false, &res_err);
		// Handed back a resource still being read, this file would close a
		// cycle of references that is never freed: it fails whatever the
		// flag. A nested load refused as a cycle gave nothing, and like any
		// dependency that did not load fails the file only under the flag.
		const bool refused_as_cycle = res_err == ERR_CYCLIC_LINK && ResourceLoader::get_abort_on_missing_resources();
		if (refused_as_cycle || ResourcesBeingRead::has(res.ptr())) {
			// The file exists; it can't be finished before this one.
			load_error = ERR_CYCLIC_LINK;
			error_message = "[ext_resource] leads back to a file being loaded (a cycle of references): " + path;
			_report_parse_error();
			return load_error;
		}
		if (res.is_null()) {
			if (ResourceLoader::get_abort_on_missing_resources()) {
				load_error = ERR_FILE_CORRUPT;
				error_message = "[ext_resource] referenced nonexistent resource at: " + path;
				_report_parse_error();
				return load_error;
			}
			ResourceLoader::notify_dependency_error(source_path, path, type);
		} else {
			keep_alive.push_back(res);
			_warn_if_not_declared_type(res, path, type);
		}

		ExtResource er;
		er.path = path;
		er.type = type;
		external_table[index] = er;

		load_error = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &reference_callbacks);
		if (load_error) {
			_report_parse_error();
		}
		steps_done++;
		return load_error;
	}

	if (pending_tag.name == "sub_resource") {
		const Map<String, Variant> &f = pending_tag.fields;
		if (!f.has("type") || !f.has("id")) {
			load_error = ERR_FILE_CORRUPT;
			error_message = String("Missing '") + (f.has("type") ? "id" : "type") + "' in sub_resource tag";
			_report_parse_error();
			return load_error;
		}

		String type = f["type"];
		int id = f["id"];
		String path = source_path + "::" + itos(id);

		Ref<Resource> res;
		// One still alive from an older copy of the file is held from here:
		// the copy may be freed on another thread while this one is read.
		// One that thread is destroying counts as not cached.
		Ref<Resource> cached = ResourceCache::get_ref(path);
		if (cached.is_null()) {
			res = _instance_resource(type);
			if (res.is_null()) {
				return load_error;
			}
			keep_alive.push_back(res);
			// Another thread's copy entering first leaves this one uncached,
			// its references resolving to it all the same.
			res->_set_path_or_holder(path);
			sub_ids_defined.insert(id);
			sub_resources[id] = res.ptr();
		} else {
			keep_alive.push_back(cached);
			if (!sub_resources.has(id)) {
				sub_resources[id] = cached.ptr();
			}
		}
		if (cached.is_valid() && sub_ids_defined.has(id)) {
			REPORT_WARNING("Sub-resource id " + itos(id) + " is defined again at " + source_path + ":" + itos(line) + "; the values of this definition are dropped and its references find the first.");
		}

		steps_done++;

		// Only a sub-resource made here is being built; a cached one keeps
		// its own values and its lines are dropped. A value that comes back
		// to it is refused (ResourcesBeingRead).
		ResourcesBeingRead reading(res.ptr());

		reading_sub_path = path;
		while (true) {
			String assign;
			Variant value;
			int assign_line = 0;
			const int objects_mark = text_stream.plain_object_count();
			load_error = VariantParser::parse_tag_assign_eof(&text_stream, line, error_message, pending_tag, assign, value, &reference_callbacks, false, &assign_line);
			if (load_error == OK && assign != String()) {
				load_error = VariantParser::check_value_end(&text_stream, assign, error_message);
			}
			if (load_error) {
				reading_sub_path = String();
				_report_parse_error();
				return load_error;
			}
			if (assign != String()) {
				if (res.is_valid()) {
					_set_or_warn(res.ptr(), "Sub-resource " + itos(id) + " of type ", assign, value, assign_line, objects_mark);
				} else {
					// The cached resource keeps its own values.
					text_stream.free_plain_objects_since(objects_mark);
				}
			} else if (pending_tag.name != String()) {
				reading_sub_path = String();
				load_error = OK;
				return OK;
			}
		}
	}

	if (pending_tag.name == "resource") {
		if (scene_file) {
			error_message = "found the 'resource' tag on a scene file!";
			_report_parse_error();
			load_error = ERR_FILE_CORRUPT;
			return load_error;
		}

		main_resource = _instance_resource(resource_class);
		if (main_resource.is_null()) {
			return load_error;
		}
		steps_done++;

		while (true) {
			String assign;
			Variant value;
			int assign_line = 0;
			const int objects_mark = text_stream.plain_object_count();
			load_error = VariantParser::parse_tag_assign_eof(&text_stream, line, error_message, pending_tag, assign, value, &reference_callbacks, false, &assign_line);
			if (load_error == OK && assign != String()) {
				load_error = VariantParser::check_value_end(&text_stream, assign, error_message);
			}
			if (load_error) {
				if (load_error == ERR_FILE_EOF) {
					// Another copy of the file read beside this one (a
					// step-wise load) may enter first: this one stays uncached.
					main_resource->_set_path_or_holder(target_path);
					main_resource->set_as_translation_remapped(remap_translation);
					return load_error;
				}
				_report_parse_error();
				return load_error;
			}
			if (assign != String()) {
				_set_or_warn(main_resource.ptr(), "Resource of type ", assign, value, assign_line, objects_mark);
			} else if (pending_tag.name != String()) {
				error_message = "Extra tag found when parsing main resource file";
				_report_parse_error();
				load_error = ERR_FILE_CORRUPT;
				return load_error;
			}
		}
	}

	if (pending_tag.name == "node") {
		if (!scene_file) {
			error_message = "found the 'node' tag on a resource file!";
			_report_parse_error();
			load_error = ERR_FILE_CORRUPT;
			return load_error;
		}

		Ref<PackedScene> packed_scene = _parse_node_tag(reference_callbacks);
		if (!packed_scene.is_valid()) {
			return load_error;
		}
		load_error = ERR_FILE_EOF;
		main_resource = packed_scene;
		packed_scene->_set_path_or_holder(target_path);
		packed_scene->get_state()->report_unbound_viewport_textures();
		return load_error;
	}

	error_message = "Unknown tag in file: " + pending_tag.name;
	_report_parse_error();
	load_error = ERR_FILE_CORRUPT;
	return load_error;
}

int ResourceInteractiveLoaderText::get_stage() const {
	return steps_done;
}

int ResourceInteractiveLoaderText::get_stage_count() const {
	return steps_total;
}

void ResourceInteractiveLoaderText::set_translation_remapped(bool p_remapped) {
	remap_translation = p_remapped;
}

void ResourceInteractiveLoaderText::open(FileAccess *p_f, bool p_skip_first_tag) {
	load_error = OK;
	line = 1;
	file = p_f;
	text_stream.set_file(p_f);
	scene_file = false;
	references_disabled = false;
	steps_done = 0;

	reference_callbacks.user_data = this;
	reference_callbacks.ext_resource_func = _parse_ext_resources;
	reference_callbacks.sub_resource_func = _parse_sub_resources;
	reference_callbacks.resource_func = _parse_resources;

	VariantParser::Tag tag;
	Error err = VariantParser::parse_tag(&text_stream, line, error_message, tag);
	if (err) {
		load_error = err;
		if (err == ERR_FILE_EOF) {
			load_error = ERR_FILE_CORRUPT;
			error_message = "The file is empty: it holds no 'tu_scene' or 'tu_resource' tag";
		}
		_report_parse_error();
		return;
	}

	if (tag.fields.has("format")) {
		int fmt = tag.fields["format"];
		if (fmt > FORMAT_VERSION) {
			error_message = "Saved with newer format version";
			_report_parse_error();
			load_error = ERR_PARSE_ERROR;
			return;
		}
	}

	if (tag.name == "tu_scene") {
		scene_file = true;
	} else if (tag.name == "tu_resource") {
		if (!tag.fields.has("type")) {
			error_message = "Missing 'type' field in 'tu_resource' tag";
			_report_parse_error();
			load_error = ERR_PARSE_ERROR;
			return;
		}
		resource_class = tag.fields["type"];
	} else {
		error_message = "Unrecognized file type: " + tag.name;
		_report_parse_error();
		load_error = ERR_PARSE_ERROR;
		return;
	}

	steps_total = tag.fields.has("load_steps") ? int(tag.fields["load_steps"]) : 0;

	if (!p_skip_first_tag) {
		err = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &reference_callbacks);
		if (err) {
			if (err == ERR_FILE_EOF) {
				error_message = "Unexpected end of file";
			}
			_report_parse_error();
			load_error = ERR_FILE_CORRUPT;
		}
	}
}

String ResourceInteractiveLoaderText::recognize(FileAccess *p_f) {
	error_message = "";
	line = 1;
	file = p_f;
	text_stream.set_file(p_f);

	VariantParser::Tag tag;
	Error err = VariantParser::parse_tag(&text_stream, line, error_message, tag);
	if (err) {
		_report_parse_error();
		return "";
	}

	if (tag.fields.has("format")) {
		int fmt = tag.fields["format"];
		if (fmt > FORMAT_VERSION) {
			error_message = "Saved with newer format version";
			_report_parse_error();
			return "";
		}
	}

	if (tag.name == "tu_scene") {
		return "PackedScene";
	}
	if (tag.name != "tu_resource") {
		return "";
	}
	if (!tag.fields.has("type")) {
		error_message = "Missing 'type' field in 'tu_resource' tag";
		_report_parse_error();
		return "";
	}
	return tag.fields["type"];
}

void ResourceInteractiveLoaderText::get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types) {
	open(p_f);
	references_disabled = true;
	Error error = load_error;
	FAIL_IF(error != OK);

	while (pending_tag.name == "ext_resource") {
		const Map<String, Variant> &f = pending_tag.fields;
		const char *missing = !f.has("path") ? "path" : !f.has("type") ? "type" : !f.has("id") ? "id" : nullptr;
		if (missing) {
			load_error = ERR_FILE_CORRUPT;
			error_message = String("Missing '") + missing + "' in external resource tag";
			_report_parse_error();
			return;
		}

		String path = _confine_path(f["path"]);
		String type = f["type"];
		if (path.empty()) {
			// Nothing outside the project is a dependency.
			load_error = ERR_FILE_CORRUPT;
			_report_parse_error();
			return;
		}
		if (p_add_types && type != String()) {
			path += "::" + type;
		}
		p_dependencies->push_back(path);

		Error err = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &reference_callbacks);
		if (err) {
			print_line(error_message + " - " + itos(line));
			error_message = "Unexpected end of file";
			_report_parse_error();
			load_error = ERR_FILE_CORRUPT;
			return;
		}
	}
}

// A name, path or text written between double quotes in a tag. A backslash
// or a double quote in it would end the text early or start an escape on
// reading: both are escaped, and nothing else, so the usual names and paths
// are written as they are.
static String _quoted(const String &p_text) {
	return "\"" + p_text.c_escape_multiline() + "\"";
}

// A group name between double quotes, escaped as ever with c_escape but for
// BEL and VT: the value reader knows no "\a" or "\v" (files holding them
// read them as "a" and "v", and still do), so those two are written as the
// "\u" escapes it reads back as the characters.
static String _group_text(const String &p_group) {
	String text;
	int from = 0;
	for (int i = 0; i < p_group.length(); i++) {
		const CharType c = p_group[i];
		if (c == '\a' || c == '\v') {
			text += p_group.substr(from, i - from).c_escape();
			text += c == '\a' ? "\\u0007" : "\\u000b";
			from = i + 1;
		}
	}
	return "\"" + text + p_group.substr(from, p_group.length() - from).c_escape() + "\"";
}

// Where the stream stands in the file, counting the character it holds back.
static uint32_t _stream_position(const VariantParser::StreamFile &p_stream) {
	return p_stream.get_position();
}

Error ResourceInteractiveLoaderText::rename_dependencies(FileAccess *p_f, const String &p_path, const Map<String, String> &p_map) {
	open(p_f, true);
	Error error = load_error;
	FAIL_IF_V(error != OK, error);
	references_disabled = true;

	String base_path = source_path.get_base_dir();
	uint32_t tag_end = _stream_position(text_stream);
	FileAccess *fw = nullptr;

	while (true) {
		Error err = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &reference_callbacks);
		if (err != OK) {
			if (fw) {
				memdelete(fw);
			}
			error = load_error = ERR_FILE_CORRUPT;
			FAIL_NOW_V(error);
		}

		if (pending_tag.name != "ext_resource") {
			if (!fw) {
				return OK;
			}
			// Everything after the last external reference is kept as it was.
			file->seek(tag_end);
			text_stream.pushed_back = 0;
			uint8_t c = file->get_8();
			while (!file->eof_reached()) {
				fw->store_8(c);
				c = file->get_8();
			}
			file->close();

			// The new file replaces the old one here, or not at all.
			fw->close();
			bool all_ok = fw->get_error() == OK;
			memdelete(fw);
			return all_ok ? OK : ERR_CANT_CREATE;
		}

		if (!fw) {
			// Written beside the file and moved over it once whole; freed
			// unclosed on a failure, it leaves the file as it was.
			fw = FileAccess::open_replacing(p_path);
			if (!fw) {
				return ERR_CANT_CREATE;
			}
			if (scene_file) {
				fw->store_line("[tu_scene load_steps=" + itos(steps_total) + " format=" + itos(FORMAT_VERSION) + "]\n");
			} else {
				fw->store_line("[tu_resource type=\"" + resource_class + "\" load_steps=" + itos(steps_total) + " format=" + itos(FORMAT_VERSION) + "]\n");
			}
		}

		const Map<String, Variant> &f = pending_tag.fields;
		if (!f.has("path") || !f.has("id") || !f.has("type")) {
			memdelete(fw);
			error = load_error = ERR_FILE_CORRUPT;
			FAIL_NOW_V(error);
		}

		String path = f["path"];
		int index = f["id"];
		String type = f["type"];

		bool relative = false;
		if (path.find("://") == -1 && path.is_rel_path()) {
			path = base_path.plus_file(path).simplify_path();
			relative = true;
		}
		if (p_map.has(path)) {
			path = p_map[path];
		}
		if (relative) {
			String rel = source_path.path_to_file(path);
			if (rel != String()) {
				path = rel;
			}
		}

		fw->store_line("[ext_resource path=" + _quoted(path) + " type=\"" + type + "\" id=" + itos(index) + "]");
		tag_end = _stream_position(text_stream);
	}
}

ResourceInteractiveLoaderText::ResourceInteractiveLoaderText() {
}

ResourceInteractiveLoaderText::~ResourceInteractiveLoaderText() {
	// A resource file's plain objects stay with its values once it loaded
	// whole; a load that failed or stopped part-way frees what it made, and
	// so does a file that ended before its main resource (no values hold
	// them any more).
	Vector<ObjectID> made = text_stream.take_plain_objects();
	if (load_error != ERR_FILE_EOF || main_resource.is_null()) {
		VariantParser::free_plain_objects(made);
	}
	if (file) {
		memdelete(file);
	}
}

// The format loader.

Ref<ResourceInteractiveLoader> ResourceFormatLoaderText::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V(err != OK, Ref<ResourceInteractiveLoader>());

	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	String path = p_original_path != "" ? p_original_path : p_path;
	ria->source_path = ProjectSettings::get_singleton()->localize_path(path);
	ria->target_path = ria->source_path;
	ria->open(f);
	return ria;
}

void ResourceFormatLoaderText::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	if (p_type == "PackedScene") {
		p_extensions->push_back("tscn");
	} else {
		p_extensions->push_back("tres");
	}
}

void ResourceFormatLoaderText::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tscn");
	p_extensions->push_back("tres");
}

bool ResourceFormatLoaderText::handles_type(const String &p_type) const {
	return true;
}

void ResourceFormatLoaderText::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		FAIL_NOW();
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::get_singleton()->localize_path(p_path);
	ria->target_path = ria->source_path;
	ria->get_dependencies(f, p_dependencies, p_add_types);
}

Error ResourceFormatLoaderText::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		FAIL_NOW_V(ERR_CANT_OPEN);
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::get_singleton()->localize_path(p_path);
	ria->target_path = ria->source_path;
	return ria->rename_dependencies(f, p_path, p_map);
}

String ResourceFormatLoaderText::get_resource_type(const String &p_path) const {
	String ext = p_path.get_extension().to_lower();
	if (ext == "tscn") {
		return "PackedScene";
	} else if (ext != "tres") {
		return String();
	}

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::get_singleton()->localize_path(p_path);
	ria->target_path = ria->source_path;
	return ria->recognize(f);
}

// The writer.

ResourceFormatSaverText *ResourceFormatSaverText::singleton = nullptr;

String _valprop(const String &p_name) {
	for (int i = 0; i < p_name.length(); i++) {
		CharType c = p_name[i];
		// Read bare, a ";" starts a comment and a "[" where the name begins
		// starts the next tag.
		if (c == '=' || c == '"' || c < 33 || c > 126 || c == ';' || (i == 0 && c == '[')) {
			return "\"" + p_name.c_escape_multiline() + "\"";
		}
	}
	return p_name;
}

bool ResourceFormatSaverTextInstance::NonPersistentKey::operator<(const NonPersistentKey &p_key) const {
	return owner_resource == p_key.owner_resource ? property_name < p_key.property_name : owner_resource < p_key.owner_resource;
}

String ResourceFormatSaverTextInstance::_write_resources(void *p_ud, const Ref<Resource> &p_resource) {
	return reinterpret_cast<ResourceFormatSaverTextInstance *>(p_ud)->_write_resource(p_resource);
}

String ResourceFormatSaverTextInstance::_write_resource(const Ref<Resource> &p_resource) {
	if (external_ids.has(p_resource)) {
		return "ExtResource( " + itos(external_ids[p_resource] + 1) + " )";
	}
	if (sub_resource_ids.has(p_resource)) {
		return "SubResource( " + itos(sub_resource_ids[p_resource]) + " )";
	}
	if (p_resource->get_path().length() && p_resource->get_path().find("::") == -1) {
		if (p_resource->get_path() == localized_path) {
			return "null";
		}
		String path = p_resource->get_path();
		if (flag_relative_paths) {
			path = localized_path.path_to_file(path);
		}
		return "Resource( " + _quoted(path) + " )";
	}
	FAIL_NOW_V("null");
}

namespace {
struct PropertyNameOrder {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};
} // namespace

void ResourceFormatSaverTextInstance::_refuse_long_string() {
	REPORT_ERROR("A string in '" + localized_path + "' is longer than the " + itos(VariantParser::MAX_STRING_LENGTH) + " characters loading takes; the file is not saved.");
	collect_error = ERR_INVALID_DATA;
}

void ResourceFormatSaverTextInstance::_find_resources(const Variant &p_variant, bool p_main, int p_depth) {
	if (collect_error != OK) {
		return;
	}
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			Ref<Resource> res = p_variant;
			if (res.is_null()) {
				// Written where it stands, in the general form, with the
				// strings its properties hold.
				if (p_variant.operator Object *() && !VariantWriter::strings_read_back(p_variant, true)) {
					_refuse_long_string();
				}
				return;
			}
			if (external_ids.has(res)) {
				return;
			}
			if (!p_main && !flag_bundle_resources && res->get_path().length() && res->get_path().find("::") == -1) {
				if (res->get_path() == localized_path) {
					REPORT_ERROR("Circular reference to resource being saved found: '" + localized_path + "' will be null next time it's loaded.");
					return;
				}
				int idx = external_ids.size();
				external_ids[res] = idx;
				return;
			}
			if (resource_set.has(res)) {
				return;
			}
			collect_error = searching.enter(res, localized_path);
			if (collect_error != OK) {
				return;
			}

			// Each property is a value of its own, but a scene's nodes are
			// written apart from its bundle: their values sit in a list of
			// the bundle's dictionary, two levels the file does not hold.
			const int property_depth = p_main && scene.is_valid() ? -2 : 0;
			List<PropertyInfo> property_list;
			res->get_property_list(&property_list);
			property_list.sort_custom<PropertyNameOrder>();
			for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				Variant v = res->get(E->get().name);
				if (E->get().usage & PROPERTY_USAGE_NON_PERSISTENT_RESOURCE) {
					Ref<Resource> sres = v;
					if (sres.is_valid()) {
						NonPersistentKey npk;
						npk.owner_resource = res;
						npk.property_name = E->get().name;
						non_persistent_values[npk] = sres;
						resource_set.insert(sres);
						write_list.push_back(sres);
					}
				} else {
					_find_resources(v, false, property_depth);
				}
			}

			searching.leave(res);
			resource_set.insert(res);
			write_list.push_back(res);
		} break;
		case Variant::ARRAY: {
			if (!_enter_container(p_depth)) {
				return;
			}
			Array varray = p_variant;
			for (int i = 0; i < varray.size(); i++) {
				_find_resources(varray[i], false, p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			if (!_enter_container(p_depth)) {
				return;
			}
			const Dictionary d = p_variant;
			// The values as they are: looking a key up again misses a key
			// changed since it went in (an array), and inserted it. Keys
			// too: a resource key not collected would be written null.
			const Array keys = d.keys();
			const Array values = d.values();
			for (int i = 0; i < values.size(); i++) {
				_find_resources(keys[i], false, p_depth + 1);
				_find_resources(values[i], false, p_depth + 1);
			}
		} break;
		case Variant::STRING:
		case Variant::NODE_PATH:
		case Variant::POOL_STRING_ARRAY: {
			// The reader refuses a longer literal: saved, the file would not
			// load.
			if (!VariantWriter::strings_read_back(p_variant)) {
				_refuse_long_string();
			}
		} break;
		default: {
		}
	}
}

Error ResourceFormatSaverTextInstance::_check_node_scripts() const {
	// Collecting would refuse these too, but only a scene's records know
	// which node has the script.
	if (scene.is_null()) {
		return OK;
	}
	Ref<SceneState> state = scene->get_state();
	for (int i = 0; i < state->get_node_count(); i++) {
		for (int j = 0; j < state->get_node_property_count(i); j++) {
			if (state->get_node_property_name(i, j) != CoreStringNames::get_singleton()->script) {
				continue;
			}
			const String inner = StoredResourceCheck::inner_script_text(state->get_node_property_value(i, j));
			if (!inner.empty()) {
				REPORT_ERROR("The script of node '" + String(state->get_node_path(i).simplified()) + "' is " + inner + ", which a file cannot store on its own; '" + localized_path + "' is not saved.");
				return ERR_INVALID_DATA;
			}
		}
	}
	return OK;
}

Error ResourceFormatSaverTextInstance::_check_node_instances() const {
	// The saver registry asks this before any saver; a caller of this saver
	// alone is answered the same.
	return scene.is_null() ? OK : scene->get_state()->check_self_instancing(localized_path);
}

bool ResourceFormatSaverTextInstance::_enter_container(int p_depth) {
	// The reader takes no deeper value; the writer would cut it to null.
	if (p_depth < VariantParser::MAX_NESTING) {
		return true;
	}
	REPORT_ERROR("Arrays and dictionaries in '" + localized_path + "' nest deeper than " + itos(VariantParser::MAX_NESTING) + " levels; the file is not saved.");
	collect_error = ERR_INVALID_DATA;
	return false;
}

void ResourceFormatSaverTextInstance::_write_value(const Variant &p_value) {
	String vars;
	VariantWriter::write_to_string(p_value, vars, _write_resources, this);
	file->store_string(vars);
}

Error ResourceFormatSaverTextInstance::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	if (p_path.ends_with(".tscn")) {
		scene = p_resource;
	}

	localized_path = ProjectSettings::get_singleton()->localize_path(p_path);
	flag_relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	flag_bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	flag_omit_editor_properties = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	flag_replace_subresource_paths = p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS;
	if (!p_path.begins_with("res://")) {
		flag_replace_subresource_paths = false;
	}

	// Collected before the target is opened: resources the file cannot
	// hold must not cost the file that is there.
	collect_error = _check_node_scripts();
	if (collect_error == OK) {
		collect_error = _check_node_instances();
	}
	if (collect_error != OK) {
		return collect_error;
	}
	_find_resources(p_resource, true);
	if (collect_error != OK) {
		return collect_error;
	}

	Error err;
	file.reset(FileAccess::open_replacing(p_path, &err));
	FAIL_IF_V(err, ERR_CANT_OPEN);
	FileAccess *f = file.get();

	if (scene.is_valid()) {
		Ref<SceneState> state = scene->get_state();
		for (int i = 0; i < state->get_node_count(); i++) {
			if (state->is_node_instance_placeholder(i)) {
				continue;
			}
			Ref<PackedScene> instance = state->get_node_instance(i);
			if (instance.is_valid() && !external_ids.has(instance)) {
				int index = external_ids.size();
				external_ids[instance] = index;
			}
		}
	}

	{
		String title = scene.is_valid() ? "[tu_scene " : "[tu_resource ";
		if (scene.is_null()) {
			title += "type=\"" + p_resource->get_class() + "\" ";
		}
		int load_steps = write_list.size() + external_ids.size();
		if (load_steps > 1) {
			title += "load_steps=" + itos(load_steps) + " ";
		}
		title += "format=" + itos(FORMAT_VERSION) + "";
		f->store_string(title);
		f->store_line("]\n");
	}

	{
		Vector<Ref<Resource>> sorted;
		FAIL_IF_V(sorted.resize(external_ids.size()) != OK, ERR_OUT_OF_MEMORY);
		for (Map<Ref<Resource>, int>::Element *E = external_ids.front(); E; E = E->next()) {
			sorted.write_proxy[E->get()] = E->key();
		}
		for (int i = 0; i < sorted.size(); i++) {
			String p = sorted[i]->get_path();
			f->store_string("[ext_resource path=" + _quoted(p) + " type=\"" + sorted[i]->get_save_class() + "\" id=" + itos(i + 1) + "]\n");
		}
		if (sorted.size()) {
			f->store_line(String());
		}
	}

	Set<int> used_ids;
	Set<int> written_ids;
	for (List<Ref<Resource>>::Element *E = write_list.front(); E && E->next(); E = E->next()) {
		Ref<Resource> res = E->get();
		if (res->get_path() == "" || res->get_path().find("::") != -1) {
			if (res->get_subindex() != 0) {
				if (used_ids.has(res->get_subindex())) {
					res->set_subindex(0);
				} else {
					used_ids.insert(res->get_subindex());
				}
			}
		}
	}

	for (List<Ref<Resource>>::Element *E = write_list.front(); E; E = E->next()) {
		Ref<Resource> res = E->get();
		bool main = E->next() == nullptr;

		if (main && scene.is_valid()) {
			break;
		}

		if (main) {
			f->store_line("[resource]");
		} else {
			// A sub-resource numbered by an earlier save of another file
			// may carry an id already written here; ids must be unique.
			if (res->get_subindex() == 0 || written_ids.has(res->get_subindex())) {
				int new_subindex = used_ids.empty() ? 1 : used_ids.back()->get() + 1;
				res->set_subindex(new_subindex);
				used_ids.insert(new_subindex);
			}
			int idx = res->get_subindex();
			used_ids.insert(idx);
			written_ids.insert(idx);
			f->store_line("[sub_resource type=\"" + res->get_class() + "\" id=" + itos(idx) + "]");
			if (flag_replace_subresource_paths) {
				res->set_path(p_path + "::" + itos(idx), true);
			}
			sub_resource_ids[res] = idx;
		}

		List<PropertyInfo> property_list;
		res->get_property_list(&property_list);
		for (List<PropertyInfo>::Element *PE = property_list.front(); PE; PE = PE->next()) {
			if (flag_omit_editor_properties && PE->get().name.begins_with("__editor")) {
				continue;
			}
			if (!(PE->get().usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			String name = PE->get().name;
			Variant value;
			if (PE->get().usage & PROPERTY_USAGE_NON_PERSISTENT_RESOURCE) {
				NonPersistentKey npk;
				npk.owner_resource = res;
				npk.property_name = name;
				if (non_persistent_values.has(npk)) {
					value = non_persistent_values[npk];
				}
			} else {
				value = res->get(name);
			}

			Variant default_value = ClassDB::class_get_default_property_value(res->get_class(), name);
			if (default_value.get_type() != Variant::NIL && bool(Variant::evaluate(Variant::OP_EQUAL, value, default_value))) {
				continue;
			}
			if (PE->get().type == Variant::OBJECT && value.is_zero() && !(PE->get().usage & PROPERTY_USAGE_KEEP_NULL)) {
				continue;
			}

			f->store_string(_valprop(name) + " = ");
			_write_value(value);
			f->store_string("\n");
		}

		if (E->next()) {
			f->store_line(String());
		}
	}

	if (scene.is_valid()) {
		Ref<SceneState> state = scene->get_state();
		for (int i = 0; i < state->get_node_count(); i++) {
			StringName type = state->get_node_type(i);
			StringName name = state->get_node_name(i);
			int index = state->get_node_index(i);
			NodePath path = state->get_node_path(i, true);
			NodePath owner = state->get_node_owner_path(i);
			Ref<PackedScene> instance = state->get_node_instance(i);
			String instance_placeholder = state->get_node_instance_placeholder(i);
			Vector<StringName> groups = state->get_node_groups(i);

			String header = "[node";
			header += " name=" + _quoted(name);
			if (type != StringName()) {
				header += " type=\"" + String(type) + "\"";
			}
			if (path != NodePath()) {
				header += " parent=" + _quoted(path.simplified());
			}
			if (owner != NodePath() && owner != NodePath(".")) {
				header += " owner=" + _quoted(owner.simplified());
			}
			if (index >= 0) {
				header += " index=\"" + itos(index) + "\"";
			}
			if (groups.size()) {
				String sgroups = " groups=[\n";
				for (int j = 0; j < groups.size(); j++) {
					sgroups += _group_text(groups[j]) + ",\n";
				}
				sgroups += "]";
				header += sgroups;
			}

			f->store_string(header);

			if (instance_placeholder != String()) {
				f->store_string(" instance_placeholder=");
				_write_value(instance_placeholder);
			}
			if (instance.is_valid()) {
				f->store_string(" instance=");
				_write_value(instance);
			}

			f->store_line("]");

			for (int j = 0; j < state->get_node_property_count(i); j++) {
				f->store_string(_valprop(String(state->get_node_property_name(i, j))) + " = ");
				_write_value(state->get_node_property_value(i, j));
				f->store_string("\n");
			}

			if (i < state->get_node_count() - 1) {
				f->store_line(String());
			}
		}

		for (int i = 0; i < state->get_connection_count(); i++) {
			String connstr = "[connection";
			connstr += " signal=" + _quoted(state->get_connection_signal(i));
			connstr += " from=" + _quoted(state->get_connection_source(i).simplified());
			connstr += " to=" + _quoted(state->get_connection_target(i).simplified());
			connstr += " method=" + _quoted(state->get_connection_method(i));
			int flags = state->get_connection_flags(i);
			if (flags != Object::CONNECT_PERSIST) {
				connstr += " flags=" + itos(flags);
			}

			Array binds = state->get_connection_binds(i);
			f->store_string(connstr);
			if (binds.size()) {
				f->store_string(" binds= ");
				_write_value(binds);
			}
			f->store_line("]");
		}

		Vector<NodePath> editable_instances = state->get_editable_instances();
		for (int i = 0; i < editable_instances.size(); i++) {
			f->store_line("\n[editable path=" + _quoted(editable_instances[i]) + "]");
		}
	}

	// The new file replaces the old one here, or not at all.
	f->close();
	Error ferr = f->get_error();
	file.reset();
	if (ferr != OK && ferr != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

ResourceFormatSaverTextInstance::ResourceFormatSaverTextInstance() {
}

ResourceFormatSaverTextInstance::~ResourceFormatSaverTextInstance() {
}

Error ResourceFormatSaverText::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	if (p_path.ends_with(".sct") && p_resource->get_class() != "PackedScene") {
		return ERR_FILE_UNRECOGNIZED;
	}
	ResourceFormatSaverTextInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

bool ResourceFormatSaverText::recognize(const Ref<Resource> &p_resource) const {
	return true;
}

void ResourceFormatSaverText::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (p_resource->get_class() == "PackedScene") {
		p_extensions->push_back("tscn");
	} else {
		p_extensions->push_back("tres");
	}
}

// Conversion to the binary format.

Error ResourceInteractiveLoaderText::_parse_sub_resource_dummys(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return _parse_sub_resource_dummy((DummyReadData *)p_self, p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_ext_resource_dummys(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return _parse_ext_resource_dummy((DummyReadData *)p_self, p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_sub_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	int id = token.value;

	if (!p_data->sub_resources_by_id.has(id)) {
		Ref<DummyResource> dr;
		dr.instance();
		dr->set_subindex(id);
		p_data->sub_resources_by_id[id] = dr;
		p_data->sub_resource_set.insert(dr);
	}
	r_res = p_data->sub_resources_by_id[id];

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_ext_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	int id = token.value;

	FAIL_IF_V(!p_data->rev_external_resources.has(id), ERR_PARSE_ERROR);
	r_res = p_data->rev_external_resources[id];

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// The records are copied from the scratch file to the target through a
// buffer of this size, on the stack.
static const int TEXT_TO_BINARY_COPY_BUFFER = 4096;

static void bs_save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len = false) {
	CharString utf8 = p_string.utf8();
	if (p_bit_on_len) {
		f->store_32((utf8.length() + 1) | 0x80000000);
	} else {
		f->store_32(utf8.length() + 1);
	}
	f->store_buffer((const uint8_t *)utf8.get_data(), utf8.length() + 1);
}

Error ResourceInteractiveLoaderText::save_as_binary(FileAccess *p_f, const String &p_path) {
	if (load_error) {
		return load_error;
	}

	// Written beside the target and moved over it once whole; freed
	// unclosed on a failure, it leaves the target as it was.
	FileAccess *wf = FileAccess::open_replacing(p_path);
	if (!wf) {
		return ERR_CANT_OPEN;
	}

	// The dummies live until the end of the conversion, however it ends.
	DummyReadData dummy_read;
	VariantParser::ResourceParser rp_new;
	rp_new.ext_resource_func = _parse_ext_resource_dummys;
	rp_new.sub_resource_func = _parse_sub_resource_dummys;
	rp_new.user_data = &dummy_read;

	// Both files are freed on every way out; the output, unclosed, leaves
	// the target as it was.
	struct Files {
		FileAccess *wf = nullptr;
		FileAccess *wf2 = nullptr;
		~Files() {
			if (wf2) {
				memdelete(wf2);
			}
			if (wf) {
				memdelete(wf);
			}
		}
	} files;
	files.wf = wf;

	static const uint8_t header[4] = { 'R', 'S', 'R', 'C' };
	wf->store_buffer(header, 4);
	wf->store_32(0); // Little-endian.
	wf->store_32(0); // 32-bit reals.
	wf->store_32(3);
	wf->store_32(1);
	wf->store_32(3); // Binary format version.

	bs_save_unicode_string(wf, scene_file ? "PackedScene" : resource_class);
	wf->store_64(0); // No metadata.
	for (int i = 0; i < 14; i++) {
		wf->store_32(0);
	}
	wf->store_32(0); // Empty string table.

	uint32_t ext_res_count_pos = wf->get_position();
	wf->store_32(0);

	while (pending_tag.name == "ext_resource") {
		const Map<String, Variant> &f = pending_tag.fields;
		const char *missing = !f.has("path") ? "path" : !f.has("type") ? "type" : !f.has("id") ? "id" : nullptr;
		if (missing) {
			load_error = ERR_FILE_CORRUPT;
			error_message = String("Missing '") + missing + "' in external resource tag";
			_report_parse_error();
			return ERR_FILE_CORRUPT;
		}

		String path = f["path"];
		String type = f["type"];
		int index = f["id"];

		bs_save_unicode_string(wf, type);
		bs_save_unicode_string(wf, path);

		int lindex = dummy_read.external_indices.size();
		Ref<DummyResource> dr;
		dr.instance();
		dr->set_path("res://dummy" + itos(lindex));
		dummy_read.external_indices[dr] = lindex;
		dummy_read.rev_external_resources[index] = dr;

		load_error = VariantParser::parse_tag(&text_stream, line, error_message, pending_tag, &rp_new);
		if (load_error) {
			_report_parse_error();
			return load_error;
		}
	}

	uint32_t end = wf->get_position();
	wf->seek(ext_res_count_pos);
	wf->store_32(dummy_read.external_indices.size());
	wf->seek(end);

	uint32_t sub_res_count_pos = wf->get_position();
	wf->store_32(0);

	// The records wait in a scratch file beside the target until the table
	// before them is complete; however the conversion ends, it is removed
	// with its access.
	FileAccess *wf2 = FileAccess::open_scratch(p_path);
	if (!wf2) {
		return ERR_CANT_OPEN;
	}
	files.wf2 = wf2;

	Vector<uint32_t> local_offsets;
	Vector<uint32_t> local_pointers_pos;

	while (pending_tag.name == "sub_resource" || pending_tag.name == "resource") {
		String type;
		int id = -1;
		bool main_res;

		if (pending_tag.name == "sub_resource") {
			const Map<String, Variant> &f = pending_tag.fields;
			if (!f.has("type") || !f.has("id")) {
				load_error = ERR_FILE_CORRUPT;
				error_message = String("Missing '") + (f.has("type") ? "id" : "type") + "' in sub_resource tag";
				_report_parse_error();
				return ERR_FILE_CORRUPT;
			}
			type = f["type"];
			id = f["id"];
			main_res = false;
		} else {
			type = resource_class;
			id = 0;
			main_res = true;
		}

		local_offsets.push_back(wf2->get_position());

		bs_save_unicode_string(wf, "local://" + itos(id));
		local_pointers_pos.push_back(wf->get_position());
		wf->store_64(0); // Offset, set at the end.

		bs_save_unicode_string(wf2, type);
		uint32_t propcount_ofs = wf2->get_position();
		wf2->store_32(0);

		int prop_count = 0;

		while (true) {
			String assign;
			Variant value;

			load_error = VariantParser::parse_tag_assign_eof(&text_stream, line, error_message, pending_tag, assign, value, &rp_new);
			if (load_error == OK && assign != String()) {
				load_error = VariantParser::check_value_end(&text_stream, assign, error_message);
			}
			if (load_error) {
				if (main_res && load_error == ERR_FILE_EOF) {
					pending_tag.name = "";
					break;
				}
				_report_parse_error();
				return load_error;
			}

			if (assign != String()) {
				Map<StringName, int> empty_string_map;
				bs_save_unicode_string(wf2, assign, true);
				ResourceFormatSaverBinaryInstance::write_variant(wf2, value, dummy_read.sub_resource_set, dummy_read.external_indices, empty_string_map);
				prop_count++;
			} else if (pending_tag.name != String()) {
				load_error = OK;
				break;
			} else {
				load_error = ERR_FILE_CORRUPT;
				error_message = "Premature end of file while parsing [sub_resource]";
				_report_parse_error();
				return ERR_FILE_CORRUPT;
			}
		}

		wf2->seek(propcount_ofs);
		wf2->store_32(prop_count);
		wf2->seek_end();
	}

	if (pending_tag.name == "node") {
		if (!scene_file) {
			error_message += "found the 'node' tag on a resource file!";
			_report_parse_error();
			load_error = ERR_FILE_CORRUPT;
			return ERR_FILE_CORRUPT;
		}
		Ref<PackedScene> packed_scene = _parse_node_tag(rp_new);
		if (!packed_scene.is_valid()) {
			return load_error;
		}
		load_error = OK;

		bs_save_unicode_string(wf, "local://0");
		local_pointers_pos.push_back(wf->get_position());
		wf->store_64(0);

		local_offsets.push_back(wf2->get_position());
		bs_save_unicode_string(wf2, "PackedScene");
		uint32_t propcount_ofs = wf2->get_position();
		wf2->store_32(0);

		int prop_count = 0;
		List<PropertyInfo> props;
		packed_scene->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			Map<StringName, int> empty_string_map;
			bs_save_unicode_string(wf2, E->get().name, true);
			ResourceFormatSaverBinaryInstance::write_variant(wf2, packed_scene->get(E->get().name), dummy_read.sub_resource_set, dummy_read.external_indices, empty_string_map);
			prop_count++;
		}

		wf2->seek(propcount_ofs);
		wf2->store_32(prop_count);
		wf2->seek_end();
		// The scene's state refers to the dummies: let it go before them.
		packed_scene->clear();
	}

	// A full disk shows here at the latest; the target is left as it was.
	wf2->flush();
	if (wf2->get_error() == ERR_FILE_CANT_WRITE) {
		return ERR_CANT_CREATE;
	}

	uint32_t offset_from = wf->get_position();
	wf->seek(sub_res_count_pos);
	wf->store_32(local_offsets.size());
	for (int i = 0; i < local_offsets.size(); i++) {
		wf->seek(local_pointers_pos[i]);
		wf->store_64(local_offsets[i] + offset_from);
	}
	wf->seek_end();

	uint8_t buffer[TEXT_TO_BINARY_COPY_BUFFER];
	wf2->seek(0);
	while (true) {
		const int got = wf2->get_buffer(buffer, TEXT_TO_BINARY_COPY_BUFFER);
		if (got <= 0) {
			break;
		}
		wf->store_buffer(buffer, got);
	}
	if (wf2->get_position() != wf2->get_len()) {
		return ERR_CANT_CREATE; // The records could not be read back whole.
	}
	memdelete(wf2);
	files.wf2 = nullptr;

	wf->store_buffer(header, 4);
	wf->close();
	return wf->get_error() == OK ? OK : ERR_CANT_CREATE;
}

Error ResourceFormatLoaderText::convert_file_to_binary(const String &p_src_path, const String &p_dst_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_src_path, FileAccess::READ, &err);
	FAIL_IF_V(err != OK, ERR_CANT_OPEN);

	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	String path = ProjectSettings::get_singleton()->localize_path(p_src_path);
	ria->source_path = path;
	ria->target_path = path;
	ria->open(f);
	return ria->save_as_binary(f, p_dst_path);
}
