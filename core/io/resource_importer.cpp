/*
 * Turns a source path into the file that its ".import" side file names, and loads that file in the
 * source's place. Queries about one source go through _get_path_and_type, which parses the side
 * file, picks a path for this platform and confines it; loading and dependency queries then hand
 * the result back to ResourceLoader. Since that may lead to a further side file, a per-thread
 * depth counter bounds the nesting. Separately, get_recorded_failure scans a side file as raw
 * bytes for the import tool's error text, using the helpers at the top. The list of importers
 * serves the extension, type, priority and settings queries, and the side-file reader does not
 * consult it.
 */
#include "core/io/resource_importer.h"

#include "core/class_db.h"
#include "core/hex_digit.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/set.h"
#include "core/shown_bytes.h"
#include "core/sort_array.h"
#include "core/utf8_sequence.h"
#include "core/variant_parser.h"

#include <cstdio>
#include <cstring>

// Null until an instance is built; the constructor stores itself here and the destructor clears
// it.
ResourceFormatImporter *ResourceFormatImporter::singleton = nullptr;

namespace {

// How many side-file redirections this thread is inside.
thread_local int import_depth = 0;

// Raises import_depth for the life of a scope, so that whichever way the nested load or dependency
// query returns, the count comes down again.
struct ImportDepth {
	ImportDepth() { import_depth++; }
	~ImportDepth() { import_depth--; }
};

// A failure record is the import tool's one sentence, naming a file or a
// setting; past this many characters a record (which a downloaded game's side
// file may forge) would only flood the terminal, so it is cut.
const int IMPORT_FAILURE_SHOWN_LENGTH = 1024;
// The tool's side files are a few short lines: the record is looked for in
// this many first bytes of one, whatever its size.
const int IMPORT_FAILURE_READ_LENGTH = 64 * 1024;

// The character of a quoted text at p_text[r_pos], decoded as the text
// notation writes it (escapes, then UTF-8); r_pos moves past it. -1 for a
// byte that begins no UTF-8 character (r_pos moves past that byte).
int64_t literal_char(const uint8_t *p_text, int p_length, int &r_pos) {
	// A backslash that is the last byte has nothing to escape: it skips this block and is returned
	// below as itself.
	if (p_text[r_pos] == '\\' && r_pos + 1 < p_length) {
		r_pos++;
		// Pairs of an escape letter and the character it stands for, hence the step of two; the
		// literal's closing zero ends the loop.
		static const char escapes[] = "b\bt\tn\nf\fr\r";
		for (int e = 0; escapes[e]; e += 2) {
			if (p_text[r_pos] == escapes[e]) {
				r_pos++;
				return escapes[e + 1];
			}
		}
		if (p_text[r_pos] == 'u' && r_pos + 4 < p_length) {
			uint32_t code = 0;
			int j = 1;
			for (; j <= 4 && hex_digit_value(p_text[r_pos + j]) >= 0; j++) {
				code = (code << 4) | uint32_t(hex_digit_value(p_text[r_pos + j]));
			}
			if (j == 5) {
				r_pos += 5;
				return code;
			}
		}
		// \" and \\, as any other escaped character, stand for that character.
	}
	// The position moves past the lead byte before any test, so a -1 return still makes progress
	// and the caller's loop cannot stall on a bad byte.
	const uint8_t lead = p_text[r_pos++];
	const int count = Utf8Sequence::continuation_count(lead);
	if (count == 0) {
		return lead;
	}
	// The last test stops a sequence that the buffer cuts short: a lead that needs two more bytes
	// but is the last byte has r_pos equal to p_length, and p_length + 2 is past the end.
	if (count < 0 || Utf8Sequence::is_overlong_lead(lead) || r_pos + count > p_length) {
		return -1;
	}
	for (int j = 0; j < count; j++) {
		if (!Utf8Sequence::is_continuation(p_text[r_pos + j])) {
			return -1;
		}
	}
	// r_pos is already one past the lead, while decode takes the address of the lead itself.
	const uint32_t code = Utf8Sequence::decode(p_text + r_pos - 1, count);
	if (Utf8Sequence::is_overlong(code, count) || !Utf8Sequence::is_scalar(code)) {
		return -1;
	}
	// Continuation bytes are consumed only once the whole character has passed; after a refusal
	// they are read again one by one, each as a possible start.
	r_pos += count;
	return code;
}

// The quoted text that starts at p_text[p_pos] (past its opening quote),
// made showable and cut.
String shown_literal(const uint8_t *p_text, int p_length, int p_pos) {
	String shown;
	// An escaped quote does not end the text, because literal_char consumes the backslash and the
	// quote together. A text without a closing quote ends with the buffer.
	for (int i = p_pos; i < p_length && p_text[i] != '"';) {
		// Tested before a character is added, so the last one may carry the text a little past the
		// limit; the dots are added on top of that.
		if (shown.length() >= IMPORT_FAILURE_SHOWN_LENGTH) {
			return shown + "...";
		}
		// Kept now because literal_char moves i on, and the byte is needed below to show what
		// could not be decoded.
		const uint8_t byte = p_text[i];
		const int64_t code = literal_char(p_text, p_length, i);
		if (code == 0) {
			break; // Text holds no character 0: the record ends there.
		}
		if (code < 0) {
			// Holds a backslash, an x, two hex digits and the closing zero: the byte 0xff becomes
			// the four characters \xff.
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\x%02x", unsigned(byte));
			shown += escaped;
		} else {
			append_shown_char(shown, uint32_t(code));
		}
	}
	return shown;
}

// A line break is left out on purpose of the scan: get_recorded_failure uses it to tell where a
// line ends.
bool is_blank(uint8_t p_c) {
	return p_c == ' ' || p_c == '\t' || p_c == '\r';
}

// Whether p_text[p_from, p_to) is p_word once the blanks at its ends go.
bool is_word_between_blanks(const uint8_t *p_text, int p_from, int p_to, const char *p_word) {
	// For "[ deps ]" the caller passes the range holding " deps "; both ends move inwards until
	// four bytes remain, which match "deps".
	while (p_from < p_to && is_blank(p_text[p_from])) {
		p_from++;
	}
	while (p_to > p_from && is_blank(p_text[p_to - 1])) {
		p_to--;
	}
	const int length = int(strlen(p_word));
	// The lengths are compared first, so memcmp reads no byte outside the range.
	return p_to - p_from == length && memcmp(p_text + p_from, p_word, length) == 0;
}

} // namespace

// Walks the lines by hand, remembering whether the latest header was the failure section, and
// returns at the first matching key in it. An unreadable side file, a missing record or a value
// that is no quoted text gives an empty string, which ResourceLoader::_load takes as "nothing
// recorded".
String ResourceFormatImporter::get_recorded_failure(const String &p_path) {
	const String side = p_path + ".import";
	if (!FileAccess::exists(side)) {
		return String();
	}
	FileAccessOwner file(FileAccess::open(side, FileAccess::READ));
	if (!file) {
		return String();
	}
	Vector<uint8_t> bytes;
	// The minimum is taken in 64 bits and before the cast, so a huge file length cannot wrap round
	// to a small or negative int.
	if (bytes.resize(int(MIN(file->get_len(), uint64_t(IMPORT_FAILURE_READ_LENGTH)))) != OK) {
		return String();
	}
	const int got = file->get_buffer(bytes.ptrw(), bytes.size());
	// The read may bring fewer bytes than asked for; the scan goes by what arrived, and a negative
	// count becomes an empty text.
	const int length = MAX(got, 0);
	const uint8_t *text = bytes.ptr();
	bool in_section = false;
	for (int i = 0; i < length;) {
		// One line: a header, or a key and its value.
		while (i < length && is_blank(text[i])) {
			i++;
		}
		if (i < length && text[i] == '[') {
			const int name = ++i;
			// Stopping at the line break as well keeps a header without its closing bracket from
			// swallowing the lines after it.
			while (i < length && text[i] != ']' && text[i] != '\n') {
				i++;
			}
			// Assigned at each header rather than just set, so a key of the same name in a later
			// section is not taken for the record.
			in_section = is_word_between_blanks(text, name, i, IMPORT_FAILURE_SECTION);
		} else {
			const int key = i;
			while (i < length && text[i] != '=' && text[i] != '\n') {
				i++;
			}
			if (in_section && i < length && text[i] == '=' && is_word_between_blanks(text, key, i, IMPORT_FAILURE_KEY)) {
				// Starts past the equals sign and skips the blanks before the value.
				for (i++; i < length && is_blank(text[i]); i++) {
				}
				// The first matching key decides: if its value does not open with a quote, the
				// scan ends with nothing instead of looking for another.
				return i < length && text[i] == '"' ? shown_literal(text, length, i + 1) : String();
			}
		}
		// The rest of the line, a quoted text in it read whole (it may hold
		// line breaks).
		for (bool quoted = false; i < length && (quoted || text[i] != '\n'); i++) {
			if (quoted && text[i] == '\\') {
				// Together with the loop's own step this passes the backslash and the character
				// after it, so an escaped quote does not toggle the state.
				i++;
			} else if (text[i] == '"') {
				quoted = !quoted;
			}
		}
		// Steps over the line break. At the end of the buffer i merely passes length, which ends
		// the outer loop.
		i++;
	}
	return String();
}

// Reads key by key until the file ends or a section other than "remap" begins. r_valid, when
// given, becomes false if the side file cannot be opened, and otherwise starts as true until a
// "valid" key sets it. The file is held by a plain pointer, so each way out after the opening must
// delete it and free the objects the stream collected.
Error ResourceFormatImporter::_get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid) const {
	Error err;
	FileAccess *f = FileAccess::open(p_path + ".import", FileAccess::READ, &err);
	if (!f) {
		if (r_valid) {
			*r_valid = false;
		}
		return err;
	}

	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;

	if (r_valid) {
		*r_valid = true;
	}

	int lines = 0;
	String error_text;
	bool path_found = false; // The first usable path key wins.
	Error result = OK;

	while (true) {
		// Both are emptied before each read because they tell the two outcomes apart below: a
		// non-empty assign means a key, an empty one a section header. A leftover key name would
		// make the next header look like that key again.
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		// Applies to keys, not headers; an error from here is reported and cleaned up just like a
		// parse error.
		if (err == OK && assign != String()) {
			err = VariantParser::check_value_end(&stream, assign, error_text);
		}
		if (err == ERR_FILE_EOF) {
			break;
		} else if (err != OK) {
			REPORT_ERROR("ResourceFormatImporter::load - " + p_path + ".import:" + itos(lines) + " error: " + error_text);
			VariantParser::free_plain_objects(stream.take_plain_objects());
			memdelete(f);
			return err;
		}

		if (assign != String()) {
			// With the keys path.s3tc and then path.etc2 on a system that has just the feature
			// etc2, the slice after the dot is "s3tc" for the first, which is passed over, and
			// "etc2" for the second, which is stored. Any path key after that is ignored.
			if (!path_found && assign.begins_with("path.") && r_path_and_type.path == String()) {
				const String feature = assign.get_slicec('.', 1);
				if (OS::get_singleton()->has_feature(feature)) {
					r_path_and_type.path = value;
					path_found = true;
				}
			} else if (!path_found && assign == "path") {
				r_path_and_type.path = value;
				path_found = true;
			} else if (assign == "type") {
				r_path_and_type.type = value;
			} else if (assign == "importer") {
				r_path_and_type.importer = value;
			} else if (assign == "metadata") {
				r_path_and_type.metadata = value;
			} else if (assign == "valid") {
				if (r_valid) {
					*r_valid = value;
				}
			}
		} else if (next_tag.name != "remap") {
			// Any other section ends what the loader reads.
			if (r_path_and_type.path == String() || r_path_and_type.type == String()) {
				// This is the outcome for a file whose import failed: its "remap" section names no
				// path and the "deps" section follows. load then returns nothing, and
				// ResourceLoader::_load goes on to fetch the recorded failure.
				result = ERR_FILE_CORRUPT;
			}
			break;
		}
	}
	// Plain objects that Object() forms made are this read's alone: nothing
	// of a side file outlives it (a metadata value holding one then holds
	// a freed, null object), so reading one again and again leaks nothing.
	VariantParser::free_plain_objects(stream.take_plain_objects());
	memdelete(f);

	if (result == OK && r_path_and_type.path != String()) {
		// Relative paths count from the source's folder. The confined form replaces the written
		// one, so callers compare and load a simplified path.
		const String confined = ResourceLoader::confine_path(r_path_and_type.path, p_path.get_base_dir());
		if (confined == String()) {
			REPORT_ERROR("Import file '" + p_path + ".import' names a file outside res:// and user://: '" + r_path_and_type.path + "'.");
			// Emptied so that no caller can go on with the refused path, even one that ignores the
			// error.
			r_path_and_type.path = String();
			return ERR_FILE_CORRUPT;
		}
		r_path_and_type.path = confined;
	}
	return result;
}

// Hands over to ResourceLoader::_load, not load, so the nested step makes no loading map entry and
// does no cache lookup; the guard against loops therefore has to be here. The source goes along as
// the original path, which is what later error messages name.
Ref<Resource> ResourceFormatImporter::load(const String &p_path, const String &p_original_path, Error *r_error) {
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return Ref<Resource>();
	}

	// A side file that leads back to its own source, directly or through
	// other side files, would load itself without end.
	if (pat.path == p_path.simplify_path() || import_depth >= MAX_IMPORT_DEPTH) {
		REPORT_ERROR("Import file '" + p_path + ".import' leads back to a file being imported: '" + pat.path + "'.");
		if (r_error) {
			*r_error = ERR_CYCLIC_LINK;
		}
		return Ref<Resource>();
	}

	ImportDepth depth;
	return ResourceLoader::_load(pat.path, p_path, pat.type, false, r_error);
}

bool ResourceFormatImporter::exists(const String &p_path) const {
	const String side_file = p_path + ".import";
	// A no from side_file_may_exist settles the matter without asking for the file itself.
	return FileAccess::side_file_may_exist(side_file) && FileAccess::exists(side_file);
}

bool ResourceFormatImporter::recognize_path(const String &p_path, const String &p_for_type) const {
	// The side file decides, not the extension, so a source is recognised even with no importer
	// registered. p_for_type plays no part.
	return exists(p_path);
}

bool ResourceFormatImporter::is_imported(const String &p_path) const {
	return recognize_path(p_path);
}

bool ResourceFormatImporter::can_be_imported(const String &p_path) const {
	// The base form compares the extension with those of the registered importers, so this asks
	// whether a file could be imported, while is_imported asks whether it has a side file. With no
	// importers it is false.
	return ResourceFormatLoader::recognize_path(p_path);
}

void ResourceFormatImporter::get_recognized_extensions(List<String> *p_extensions) const {
	// Keeps the order in which extensions are first met: importers listing png, jpg and png, svg
	// give png, jpg, svg. What the caller's list held beforehand is not compared.
	Set<String> found;
	for (int i = 0; i < importers.size(); i++) {
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (!found.has(F->get())) {
				p_extensions->push_back(F->get());
				found.insert(F->get());
			}
		}
	}
}

void ResourceFormatImporter::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}

	Set<String> found;
	for (int i = 0; i < importers.size(); i++) {
		const String res_type = importers[i]->get_resource_type();
		// An importer that makes no resource has no class to compare with the asked one.
		if (res_type == String()) {
			continue;
		}
		// The importer's class goes first and the asked type second, so an importer that makes a
		// subclass of p_type is counted in.
		if (!ClassDB::is_parent_class(res_type, p_type)) {
			continue;
		}

		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (!found.has(F->get())) {
				p_extensions->push_back(F->get());
				found.insert(F->get());
			}
		}
	}
}

bool ResourceFormatImporter::handles_type(const String &p_type) const {
	for (int i = 0; i < importers.size(); i++) {
		const String res_type = importers[i]->get_resource_type();
		if (res_type == String()) {
			continue;
		}
		if (ClassDB::is_parent_class(res_type, p_type)) {
			return true;
		}
	}
	return false;
}

String ResourceFormatImporter::get_resource_type(const String &p_path) const {
	// ResourceLoader::get_resource_type asks each loader without testing recognize_path first, so
	// paths with no side file do arrive here; this turns them away before any file is opened.
	if (!FileAccess::side_file_may_exist(p_path + ".import")) {
		return "";
	}
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		return "";
	}
	return pat.type;
}

Variant ResourceFormatImporter::get_resource_metadata(const String &p_path) const {
	if (!FileAccess::side_file_may_exist(p_path + ".import")) {
		return Variant();
	}
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		return Variant();
	}
	// Any plain object that the metadata was read with has been freed by now, as
	// _get_path_and_type frees them before it returns.
	return pat.metadata;
}

// Gives the one path that suits this platform; get_internal_resource_path_list gives those for all
// platforms.
String ResourceFormatImporter::get_internal_resource_path(const String &p_path) const {
	if (!FileAccess::side_file_may_exist(p_path + ".import")) {
		return String();
	}
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		return String();
	}
	return pat.path;
}

// Collects each "path" and "path.*" key without asking for the feature, so the list covers
// variants this platform would not load. Paths found before a parse error stay in the list.
void ResourceFormatImporter::get_internal_resource_path_list(const String &p_path, List<String> *r_paths) {
	Error err;
	FileAccess *f = FileAccess::open(p_path + ".import", FileAccess::READ, &err);
	if (!f) {
		return;
	}

	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;

	int lines = 0;
	String error_text;
	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == OK && assign != String()) {
			err = VariantParser::check_value_end(&stream, assign, error_text);
		}
		if (err == ERR_FILE_EOF) {
			break;
		} else if (err != OK) {
			REPORT_ERROR("ResourceFormatImporter::get_internal_resource_path_list - " + p_path + ".import:" + itos(lines) + " error: " + error_text);
			// Leaves the loop rather than the method, so that the two cleanup steps at the end
			// still run.
			break;
		}

		if (assign != String()) {
			if (assign.begins_with("path.") || assign == "path") {
				const String confined = ResourceLoader::confine_path(value, p_path.get_base_dir());
				if (confined == String()) {
					REPORT_ERROR("Import file '" + p_path + ".import' names a file outside res:// and user://: '" + String(value) + "'.");
					// One refused path costs just that entry, unlike in _get_path_and_type, where
					// it fails the whole side file.
					continue;
				}
				r_paths->push_back(confined);
			}
		} else if (next_tag.name != "remap") {
			break;
		}
	}
	VariantParser::free_plain_objects(stream.take_plain_objects());
	memdelete(f);
}

void ResourceFormatImporter::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		return;
	}
	// The same guard as in load, and needed for the same reason: ResourceLoader::get_dependencies
	// comes back to this method when the imported path has a side file of its own.
	if (pat.path == p_path.simplify_path() || import_depth >= MAX_IMPORT_DEPTH) {
		REPORT_ERROR("Import file '" + p_path + ".import' leads back to a file being imported: '" + pat.path + "'.");
		return;
	}

	ImportDepth depth;
	ResourceLoader::get_dependencies(pat.path, p_dependencies, p_add_types);
}

bool ResourceFormatImporter::is_import_valid(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	_get_path_and_type(p_path, pat, &valid);
	// The answer rests on the flag and not on the returned error: a missing side file gives false,
	// a well-formed one without a "valid" key gives true.
	return valid;
}

bool ResourceFormatImporter::are_import_settings_valid(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	_get_path_and_type(p_path, pat, &valid);
	if (!valid) {
		return false;
	}

	for (int i = 0; i < importers.size(); i++) {
		// An importer that is not registered has no say, so with an empty registry the side file's
		// own flag decides alone.
		if (importers[i]->get_importer_name() == pat.importer) {
			if (!importers[i]->are_import_settings_valid(p_path)) {
				return false;
			}
		}
	}
	return true;
}

int ResourceFormatImporter::get_import_order(const String &p_path) const {
	Ref<ResourceImporter> importer;

	// A side file names its importer, and that choice outranks the extension. If it cannot be read
	// or names an unregistered importer, the order is 0; the extension is not tried instead.
	if (FileAccess::exists(p_path + ".import")) {
		PathAndType pat;
		Error err = _get_path_and_type(p_path, pat);
		if (err == OK) {
			importer = get_importer_by_name(pat.importer);
		}
	} else {
		importer = get_importer_by_extension(p_path.get_extension().to_lower());
	}

	if (importer.is_valid()) {
		return importer->get_import_order();
	}
	return 0;
}

// The registry of importers.

void ResourceFormatImporter::add_importer(const Ref<ResourceImporter> &p_importer) {
	// The loops over importers call into every entry without a null test, so a null one must not
	// get in.
	FAIL_IF(p_importer.is_null());
	importers.push_back(p_importer);
}

void ResourceFormatImporter::remove_importer(const Ref<ResourceImporter> &p_importer) {
	importers.erase(p_importer);
}

// The first one added wins when two share a name; callers test the returned reference, which is
// null for an unknown name.
Ref<ResourceImporter> ResourceFormatImporter::get_importer_by_name(const String &p_name) const {
	for (int i = 0; i < importers.size(); i++) {
		if (importers[i]->get_importer_name() == p_name) {
			return importers[i];
		}
	}
	return Ref<ResourceImporter>();
}

void ResourceFormatImporter::get_importers_for_extension(const String &p_extension, List<Ref<ResourceImporter>> *r_importers) {
	// Only the asked extension is lowered, so "PNG" finds an importer that lists "png", while one
	// that lists "PNG" is not found.
	const String extension = p_extension.to_lower();
	for (int i = 0; i < importers.size(); i++) {
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (extension == F->get()) {
				r_importers->push_back(importers[i]);
			}
		}
	}
}

Ref<ResourceImporter> ResourceFormatImporter::get_importer_by_extension(const String &p_extension) const {
	Ref<ResourceImporter> importer;
	// Starting at 0 with a strict comparison means that an importer of priority 0 or less is not
	// chosen here, and that ties go to the one added first: of priorities 1, 2 and 2, the second
	// importer wins.
	float priority = 0;
	const String extension = p_extension.to_lower();

	for (int i = 0; i < importers.size(); i++) {
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (extension == F->get() && importers[i]->get_priority() > priority) {
				importer = importers[i];
				priority = importers[i]->get_priority();
			}
		}
	}
	return importer;
}

namespace {

// Gives the settings hash an order that depends on names and not on when importers were added.
struct SortImporterByName {
	bool operator()(const Ref<ResourceImporter> &p_a, const Ref<ResourceImporter> &p_b) const {
		return p_a->get_importer_name() < p_b->get_importer_name();
	}
};

} // namespace

String ResourceFormatImporter::get_import_settings_hash() const {
	// Sorts a copy, because the order of importers itself decides ties in the lookups above.
	Vector<Ref<ResourceImporter>> sorted_importers = importers;
	if (sorted_importers.size() > 1) {
		SortArray<Ref<ResourceImporter>, SortImporterByName> sorter;
		sorter.sort(sorted_importers.ptrw(), sorted_importers.size());
	}

	String hash;
	for (int i = 0; i < sorted_importers.size(); i++) {
		// Importer "a" with settings "x" and "b" with none give ":a:x:b:", whichever was added
		// first. A changed setting, or an importer added or removed, changes the text and with it
		// the hash.
		hash += ":" + sorted_importers[i]->get_importer_name() + ":" + sorted_importers[i]->get_import_settings_string();
	}
	return hash.md5_text();
}

String ResourceFormatImporter::get_import_base_path(const String &p_for_file) const {
	return "res://.import/" + p_for_file.get_file() + "-" + p_for_file.md5_text();
}

void ResourceFormatImporter::_bind_methods() {
}

ResourceFormatImporter::ResourceFormatImporter() {
	// The newest instance takes over as the singleton.
	singleton = this;
}

ResourceFormatImporter::~ResourceFormatImporter() {
	// An older instance that dies after a newer one was built must leave the newer one's
	// registration alone.
	if (singleton == this) {
		singleton = nullptr;
	}
}
