#pragma once

#include "core/io/resource_loader.h"

class ResourceImporter;

// The loader that follows import side files: for a source such as
// res://icon.png it reads res://icon.png.import and loads the imported file
// that it names. It also keeps the registry of importers, which stays empty
// in a plain run (the run-time imports nothing); the side-file queries work
// regardless.
//
// Nothing is cached: every query reads the side file anew.
class ResourceFormatImporter : public ResourceFormatLoader {
	TDCLASS(ResourceFormatImporter, ResourceFormatLoader);

public:
	// What one side file says.
	struct PathAndType {
		String path;
		String type;
		String importer;
		Variant metadata;
	};

	// Where the asset import tool records, in the side file of a file it
	// never imported, why it failed (with no path, so nothing loads): the
	// loader registry reports it when the file is asked for.
	static constexpr const char *IMPORT_FAILURE_SECTION = "deps";
	static constexpr const char *IMPORT_FAILURE_KEY = "import_error";
	// The failure recorded in p_path's side file, as it can be shown, or
	// empty. Read as plain text (the record is one quoted text; nothing of
	// the file becomes a value, so an Object() form there makes no object),
	// its control characters escaped and its length cut: a downloaded game
	// may forge it.
	static String get_recorded_failure(const String &p_path);

	// Side files that name further side files are followed to this depth:
	// an import that leads back to a file being imported fails instead of
	// recursing.
	enum {
		MAX_IMPORT_DEPTH = 8
	};

private:
	Vector<Ref<ResourceImporter>> importers;

	static ResourceFormatImporter *singleton;

	// Reads the side file of p_path. The imported path is confined to res://
	// and user:// (relative to the side file's directory); a path that leads
	// elsewhere makes the file corrupt.
	Error _get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid = nullptr) const;

protected:
	static void _bind_methods();

public:
	static ResourceFormatImporter *get_singleton() { return singleton; }

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	bool exists(const String &p_path) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool recognize_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	bool is_import_valid(const String &p_path) const override;
	bool is_imported(const String &p_path) const override;
	int get_import_order(const String &p_path) const override;

	virtual Variant get_resource_metadata(const String &p_path) const;
	virtual bool can_be_imported(const String &p_path) const;

	String get_internal_resource_path(const String &p_path) const;
	void get_internal_resource_path_list(const String &p_path, List<String> *r_paths);
	bool are_import_settings_valid(const String &p_path) const;

	// Importers are asked in the order they were added.
	void add_importer(const Ref<ResourceImporter> &p_importer);
	void remove_importer(const Ref<ResourceImporter> &p_importer);
	Ref<ResourceImporter> get_importer_by_name(const String &p_name) const;
	Ref<ResourceImporter> get_importer_by_extension(const String &p_extension) const;
	void get_importers_for_extension(const String &p_extension, List<Ref<ResourceImporter>> *r_importers);

	String get_import_settings_hash() const;
	String get_import_base_path(const String &p_for_file) const;

	ResourceFormatImporter();
	~ResourceFormatImporter();
};

// A converter of source files into engine resources. The run-time never
// performs an import; it asks importers only for their names, extensions,
// types, priorities and settings.
class ResourceImporter : public Reference {
	TDCLASS(ResourceImporter, Reference);

public:
	virtual String get_importer_name() const = 0;
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// The class of the resources it makes; empty for none.
	virtual String get_resource_type() const = 0;
	virtual float get_priority() const { return 1.0; }
	virtual int get_import_order() const { return 0; }
	virtual bool are_import_settings_valid(const String &p_path) const { return true; }
	virtual String get_import_settings_string() const { return String(); }
};
