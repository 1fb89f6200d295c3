#pragma once

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class ResourceFormatLoaderText;

// Visual script files (.vs) are text resource files: the script's "data"
// dictionary with its nodes as sub-resources. These two give the text
// format the extension; reading and writing are the text format's own.
class ResourceFormatLoaderVisualScript : public ResourceFormatLoader {
	// A text loader of our own, so that .vs files load also where the scene
	// types (which install the shared one) are not registered.
	Ref<ResourceFormatLoaderText> text_loader;

public:
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;

	ResourceFormatLoaderVisualScript();
	~ResourceFormatLoaderVisualScript() override;
};

class ResourceFormatSaverVisualScript : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
};
