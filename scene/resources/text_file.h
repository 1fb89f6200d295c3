#pragma once

#include "core/resource.h"

// The whole content of one plain text file, with the path it came from so
// that it can be read again.
class TextFile : public Resource {
	TDCLASS(TextFile, Resource);

	String text;
	String file_path;

public:
	virtual bool has_text() const;
	virtual String get_text() const;
	virtual void set_text(const String &p_code);
	void reload_from_file() override;

	// Leaves the text and path as they were when it fails.
	Error load_text(const String &p_path);
};
