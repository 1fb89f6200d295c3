#pragma once

#include "core/io/resource_loader.h"

class FileAccess;

// The loader of gettext PO files: each file becomes one Translation whose
// locale comes from the header entry's "Language" line.
//
// Only plain entries are read: "msgid" and "msgstr" with quoted strings and
// their quoted continuation lines, comments and blank lines. Contexts and
// plural forms make the whole file fail, as does any line it cannot place;
// a failed file gives ERR_FILE_CORRUPT and no resource.
class TranslationLoaderPO : public ResourceFormatLoader {
	TDCLASS(TranslationLoaderPO, ResourceFormatLoader);

protected:
	static void _bind_methods();

public:
	// Reads the open file, which it always closes and frees.
	static Ref<Resource> load_translation(FileAccess *f, Error *r_error, const String &p_path = String());

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
