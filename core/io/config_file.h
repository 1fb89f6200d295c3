#pragma once

// Named sections of key-value pairs, read from and written to a sectioned
// text file: "[section]" headers, then "key=value" lines with each value in
// the text notation of values. Sections and keys keep the order of their
// first insertion; no section is ever empty (a section comes with its first
// key and goes with its last), and nil is never stored: setting nil removes
// the key.
//
// Loading merges a file into what the object holds; malformed input stops
// the load with the parser's message and line, keeping what came before.

#include "core/error_list.h"
#include "core/ordered_hash_map.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/variant.h"

class FileAccess;

class ConfigFile : public Reference {
	TDCLASS(ConfigFile, Reference);

	OrderedHashMap<String, OrderedHashMap<String, Variant>> values;

	PoolStringArray _get_sections() const;
	PoolStringArray _get_section_keys(const String &p_section) const;
	// ERR_INVALID_DATA, reported, when a section would not read back whole.
	Error _check_saveable() const;
	void _write_sections(FileAccess *p_file) const;

protected:
	static void _bind_methods();

public:
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	// The default when the section or key is missing; a nil default also
	// reports the miss.
	Variant get_value(const String &p_section, const String &p_key, Variant p_default = Variant()) const;

	bool has_section(const String &p_section) const;
	bool has_section_key(const String &p_section, const String &p_key) const;

	void get_sections(List<String> *r_sections) const;
	void get_section_keys(const String &p_section, List<String> *r_keys) const;

	void erase_section(const String &p_section);

	// ERR_CANT_OPEN when the file cannot be opened, whatever the reason.
	Error load(const String &p_path);
	// The open error, ERR_FILE_CANT_WRITE when writing or closing failed.
	Error save(const String &p_path);
	// The same into a file open for writing, for a writer that opens its
	// own files; the file stays open, its close and the error there the
	// caller's.
	Error save_to_file(FileAccess *p_file);
};
