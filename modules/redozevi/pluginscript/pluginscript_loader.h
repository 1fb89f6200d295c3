#pragma once

// The source files of one plug-in language, read and written as plain UTF-8
// text under the language's own extension; compiling is the script's reload.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class PluginScriptLanguage;

class ResourceFormatLoaderPluginScript : public ResourceFormatLoader {
	// The language owns this loader and outlives it.
	PluginScriptLanguage *_language;

public:
	explicit ResourceFormatLoaderPluginScript(PluginScriptLanguage *p_language) :
			_language(p_language) {}

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverPluginScript : public ResourceFormatSaver {
	PluginScriptLanguage *_language;

public:
	explicit ResourceFormatSaverPluginScript(PluginScriptLanguage *p_language) :
			_language(p_language) {}

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
};
