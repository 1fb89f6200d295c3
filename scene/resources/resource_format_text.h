#pragma once

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stored_resource_check.h"
#include "core/scoped_owner.h"
#include "core/set.h"
#include "core/variant_parser.h"

class FileAccess;
class PackedScene;

// Reads text scenes ("tscn") and resources ("tres"): a header tag, external
// and embedded resources, then the main resource or the node section. One
// poll handles one tag; every malformed file ends in one parse-error report
// naming the file and line.
class ResourceInteractiveLoaderText : public ResourceInteractiveLoader {
	TDCLASS(ResourceInteractiveLoaderText, ResourceInteractiveLoader);

public:
	struct ExtResource {
		String path;
		String type;
	};

	// Stands in for the resources a conversion to binary refers to without
	// loading them.
	class DummyResource : public Resource {
	};

	struct DummyReadData {
		Map<Ref<Resource>, int> external_indices;
		Map<int, Ref<Resource>> rev_external_resources;
		Set<Ref<Resource>> sub_resource_set;
		Map<int, Ref<Resource>> sub_resources_by_id;
	};

private:
	friend class ResourceFormatLoaderText;

	static Error _parse_sub_resource_dummys(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_ext_resource_dummys(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_sub_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_ext_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);

	bool remap_translation = false;
	String source_path;
	String target_path;
	String error_message;
	FileAccess *file = nullptr;
	VariantParser::StreamFile text_stream;
	bool scene_file = false;
	String resource_class;
	bool references_disabled = false;
	Map<int, ExtResource> external_table;
	int steps_total = 0;
	int steps_done = 0;
	VariantParser::Tag pending_tag;
	int line = 1;
	VariantParser::ResourceParser reference_callbacks;
	List<Ref<Resource>> keep_alive;
	// The sub-resource ids this load defined: a later tag with one of them
	// finds its own file's resource in the cache, and its values are lost.
	Set<int> sub_ids_defined;
	// What each sub_resource id of this file gave, held by keep_alive:
	// references resolve to it even where the cache's entry went meanwhile
	// (an older copy of the file being freed on another thread erases it).
	Map<int, Resource *> sub_resources;
	Error load_error = OK;
	Ref<Resource> main_resource;
	// The sub-resource whose property lines are being read: a reference to
	// it from there would make it hold itself.
	String reading_sub_path;
	// Node tags read whole into a tag's map, as every other tag is, instead
	// of field by field: the slower reading, kept as the oracle of the
	// faster one.
	bool node_tags_read_whole = false;

	void _warn_if_not_declared_type(const Ref<Resource> &p_res, const String &p_path, const String &p_type);
	void _report_parse_error();
	void _set_or_warn(Resource *p_res, const String &p_which, const String &p_property, const Variant &p_value, int p_line, int p_objects_mark);
	// The resource of a file's tag, or null with the parse error reported.
	Ref<Resource> _instance_resource(const String &p_type);

	static Error _parse_sub_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_ext_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	Error _parse_sub_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	Error _parse_ext_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	Error _parse_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	// The file a path in this file leads to (see ResourceLoader::confine_path);
	// empty, with error_message set, when it leads outside the project and
	// the user's data.
	String _confine_path(const String &p_path);

	Ref<PackedScene> _parse_node_tag(VariantParser::ResourceParser &p_parser);

public:
	void set_local_path(const String &p_local_path) override;
	Ref<Resource> get_resource() override;
	Error poll() override;
	int get_stage() const override;
	int get_stage_count() const override;
	void set_translation_remapped(bool p_remapped) override;
	// Reads node tags whole (see node_tags_read_whole); for comparing the two
	// readings.
	void set_node_tags_read_whole(bool p_whole) { node_tags_read_whole = p_whole; }

	void open(FileAccess *p_f, bool p_skip_first_tag = false);
	String recognize(FileAccess *p_f);
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types);
	Error rename_dependencies(FileAccess *p_f, const String &p_path, const Map<String, String> &p_map);
	Error save_as_binary(FileAccess *p_f, const String &p_path);

	ResourceInteractiveLoaderText();
	~ResourceInteractiveLoaderText();
};

class ResourceFormatLoaderText : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderText, ResourceFormatLoader);

public:
	static ResourceFormatLoaderText *singleton;

	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;

	static Error convert_file_to_binary(const String &p_src_path, const String &p_dst_path);

	ResourceFormatLoaderText() { singleton = this; }
};

// The state of one text save.
class ResourceFormatSaverTextInstance {
	String localized_path;
	Ref<PackedScene> scene;

	bool flag_relative_paths = false;
	bool flag_bundle_resources = false;
	bool flag_omit_editor_properties = false;
	bool flag_replace_subresource_paths = false;

	// Opened to replace the target; freed unclosed when the save gives up,
	// which leaves the target as it was.
	ScopedOwner<FileAccess *, MemdeletePolicy<FileAccess>> file;

	struct NonPersistentKey {
		Ref<Resource> owner_resource;
		StringName property_name;
		bool operator<(const NonPersistentKey &p_key) const;
	};

	Map<NonPersistentKey, Ref<Resource>> non_persistent_values;
	Set<Ref<Resource>> resource_set;
	List<Ref<Resource>> write_list;
	Map<Ref<Resource>, int> external_ids;
	Map<Ref<Resource>, int> sub_resource_ids;
	// Resources whose properties are being searched: a resource reached
	// again from inside itself is a cycle no file can hold.
	StoredResourceCheck searching;
	// Set when collecting met what the file cannot hold; the save fails.
	Error collect_error = OK;

	// p_depth: arrays and dictionaries around the value inside the one
	// value of the file it is written in.
	void _find_resources(const Variant &p_variant, bool p_main = false, int p_depth = 0);
	// Reports a string the reader would refuse and fails the collection.
	void _refuse_long_string();
	// ERR_INVALID_DATA, with a report naming the node, when a node of the
	// scene has a script that the file cannot store.
	Error _check_node_scripts() const;
	// ERR_CYCLIC_LINK, with a report naming the node, when a node of the
	// scene instances (or inherits) the very file being written: that file
	// would name itself and no longer load.
	Error _check_node_instances() const;
	// False, failing the save, for an array or dictionary p_depth levels
	// inside its value that the text notation cannot read back.
	bool _enter_container(int p_depth);
	static String _write_resources(void *p_ud, const Ref<Resource> &p_resource);
	String _write_resource(const Ref<Resource> &p_resource);
	void _write_value(const Variant &p_value);

public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	// Out of line, where the file access is a whole type.
	ResourceFormatSaverTextInstance();
	~ResourceFormatSaverTextInstance();
};

class ResourceFormatSaverText : public ResourceFormatSaver {
	TDCLASS(ResourceFormatSaverText, ResourceFormatSaver);

public:
	static ResourceFormatSaverText *singleton;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverText() { singleton = this; }
};

// Property names as written in front of " = ": quoted when they hold
// characters that the reader would not take as part of a bare name.
String _valprop(const String &p_name);
