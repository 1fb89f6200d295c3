#include "core/io/config_file.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/utf8_sequence.h"
#include "core/variant_parser.h"

PoolStringArray ConfigFile::_get_sections() const {
	List<String> s;
	get_sections(&s);
	PoolStringArray arr;
	for (const List<String>::Element *E = s.front(); E; E = E->next()) {
		arr.push_back(E->get());
	}
	return arr;
}

PoolStringArray ConfigFile::_get_section_keys(const String &p_section) const {
	List<String> s;
	get_section_keys(p_section, &s);
	PoolStringArray arr;
	for (const List<String>::Element *E = s.front(); E; E = E->next()) {
		arr.push_back(E->get());
	}
	return arr;
}

void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		// Erasing: a section goes with its last key.
		if (!values.has(p_section)) {
			return;
		}
		values[p_section].erase(p_key);
		if (values[p_section].empty()) {
			values.erase(p_section);
		}
	} else {
		if (!values.has(p_section)) {
			values[p_section] = OrderedHashMap<String, Variant>();
		}
		values[p_section][p_key] = p_value;
	}
}

Variant ConfigFile::get_value(const String &p_section, const String &p_key, Variant p_default) const {
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement section = values.find(p_section);
	OrderedHashMap<String, Variant>::ConstElement value;
	if (section) {
		value = section.get().find(p_key);
	}
	if (!value) {
		if (p_default.get_type() == Variant::NIL) {
			FAIL_NOW_V(p_default);
		}
		return p_default;
	}
	return value.get();
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement section = values.find(p_section);
	if (!section) {
		return false;
	}
	return section.get().has(p_key);
}

void ConfigFile::get_sections(List<String> *r_sections) const {
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.front(); E; E = E.next()) {
		r_sections->push_back(E.key());
	}
}

void ConfigFile::get_section_keys(const String &p_section, List<String> *r_keys) const {
	FAIL_IF(!values.has(p_section));
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement section = values.find(p_section);
	for (OrderedHashMap<String, Variant>::ConstElement E = section.get().front(); E; E = E.next()) {
		r_keys->push_back(E.key());
	}
}

void ConfigFile::erase_section(const String &p_section) {
	values.erase(p_section);
}

namespace {

// The most of a key that a refusal shows: enough to find it, short of a
// log line of any length (a key may be as long as a value).
const int CONFIG_KEY_SHOWN = 64;

// Whether a key written as it is reads back as itself: the reader drops
// white space and control characters from an unquoted key, ends it at "=",
// takes ";" for a comment and a quote for a quoted key, and "[" before any
// key character for a header. Such keys are written quoted (in the notation's
// string form, which the reader takes back whole); all others as they are.
bool config_key_reads_back(const String &p_key) {
	const int len = p_key.length();
	if (len && p_key[0] == '[') {
		return false;
	}
	for (int i = 0; i < len; i++) {
		const CharType c = p_key[i];
		// Past ASCII: an unquoted key is read one byte per character, so
		// its UTF-8 bytes would come back as that many Latin-1 characters.
		if (c <= 32 || c == '=' || c == ';' || c == '"' || c > 127) {
			return false;
		}
	}
	return true;
}

// A header's name as save wrote it. Headers have no quoted form and are
// read one byte per character, while save writes them in UTF-8: a name whose
// characters are bytes forming well-formed UTF-8 is decoded. Any other name
// (written by hand in another encoding) stays as read.
String config_header_name(const String &p_raw) {
	const int len = p_raw.length();
	CharString bytes;
	FAIL_IF_V(bytes.resize(len + 1) != OK, String());
	bool ascii = true;
	for (int i = 0; i < len; i++) {
		const CharType c = p_raw[i];
		if (c > 255) {
			return p_raw;
		}
		ascii = ascii && c < 128;
		bytes.set(i, char(c));
	}
	if (ascii) {
		return p_raw;
	}
	const uint8_t *src = (const uint8_t *)bytes.ptr();
	String decoded;
	for (int i = 0; i < len;) {
		const int count = Utf8Sequence::continuation_count(src[i]);
		if (count == 0) {
			decoded += CharType(src[i]);
			i++;
			continue;
		}
		if (count < 0 || i + count >= len) {
			return p_raw;
		}
		for (int j = 1; j <= count; j++) {
			if (!Utf8Sequence::is_continuation(src[i + j])) {
				return p_raw;
			}
		}
		const uint32_t value = Utf8Sequence::decode(src + i, count);
		if (Utf8Sequence::is_overlong(value, count) || !Utf8Sequence::is_scalar(value)) {
			return p_raw;
		}
		decoded += CharType(value);
		i += count + 1;
	}
	return decoded;
}

// Why a section cannot be written so that it reads back whole, or empty
// when it can. A header has no quoted form: it takes every character up to
// "]" and drops the blanks (code 32 or less) at both ends. The empty key is
// dropped on reading, quoted or not.
String config_section_unsaveable(const String &p_name, const OrderedHashMap<String, Variant> &p_keys) {
	const int len = p_name.length();
	if (p_name.find_char(']') != -1) {
		return "a ']' in its name would end the header.";
	}
	if (len && (p_name[0] <= 32 || p_name[len - 1] <= 32)) {
		return "blanks at the ends of its name are dropped on reading.";
	}
	if (p_keys.has(String())) {
		return "it holds the empty key, which reading drops.";
	}
	for (OrderedHashMap<String, Variant>::ConstElement E = p_keys.front(); E; E = E.next()) {
		if (!VariantWriter::strings_read_back(E.key()) || !VariantWriter::strings_read_back(E.get())) {
			return "key \"" + E.key().left(CONFIG_KEY_SHOWN).c_escape() + "\" holds a string longer than " + itos(VariantParser::MAX_STRING_LENGTH) + " characters, which loading refuses.";
		}
	}
	return String();
}

void config_write_section(FileAccess *p_file, const String &p_name, const OrderedHashMap<String, Variant> &p_keys, bool p_first) {
	if (!p_first) {
		p_file->store_string("\n");
	}
	p_file->store_string("[" + p_name + "]\n\n");

	for (OrderedHashMap<String, Variant>::ConstElement F = p_keys.front(); F; F = F.next()) {
		String vstr;
		VariantWriter::write_to_string(F.get(), vstr);
		String key = F.key();
		if (!config_key_reads_back(key)) {
			String quoted;
			VariantWriter::write_to_string(key, quoted);
			key = quoted;
		}
		p_file->store_string(key + "=" + vstr + "\n");
	}
}

} // namespace

Error ConfigFile::_check_saveable() const {
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.front(); E; E = E.next()) {
		const String problem = config_section_unsaveable(E.key(), E.get());
		if (!problem.empty()) {
			FAIL_NOW_V_MSG(ERR_INVALID_DATA, "Section \"" + E.key().c_escape() + "\" cannot be saved: " + problem);
		}
	}
	return OK;
}

void ConfigFile::_write_sections(FileAccess *p_file) const {
	// The empty-named section reads back only before the first named header
	// (a later "[]" changes nothing and its keys would join the section
	// before it), so it goes first.
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement unnamed = values.find(String());
	bool first = true;
	if (unnamed) {
		config_write_section(p_file, unnamed.key(), unnamed.get(), first);
		first = false;
	}
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.front(); E; E = E.next()) {
		if (E.key().empty()) {
			continue;
		}
		config_write_section(p_file, E.key(), E.get(), first);
		first = false;
	}
}

Error ConfigFile::save(const String &p_path) {
	// Refused before the file is opened, so that the file saved last stays.
	Error err = _check_saveable();
	if (err != OK) {
		return err;
	}

	FileAccess *file = FileAccess::open_replacing(p_path, &err);
	if (err) {
		if (file) {
			memdelete(file);
		}
		return err;
	}
	_write_sections(file);

	// A full disk or a failed final move shows only now: report it rather
	// than claim the file was saved.
	file->close();
	err = file->get_error();
	memdelete(file);
	return err == OK || err == ERR_FILE_EOF ? OK : ERR_FILE_CANT_WRITE;
}

Error ConfigFile::save_to_file(FileAccess *p_file) {
	FAIL_NULL_V(p_file, ERR_INVALID_PARAMETER);
	const Error err = _check_saveable();
	if (err != OK) {
		return err;
	}
	_write_sections(p_file);
	const Error file_error = p_file->get_error();
	return file_error == OK || file_error == ERR_FILE_EOF ? OK : ERR_FILE_CANT_WRITE;
}

Error ConfigFile::load(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return ERR_CANT_OPEN;
	}

	// A leading UTF-8 byte-order mark (some editors write one) is no part
	// of the text, as in every text the engine decodes; read as bytes it
	// would join the first header or key.
	uint8_t mark[3];
	if (!(f->get_buffer(mark, 3) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)) {
		f->seek(0);
	}

	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;

	int lines = 0;
	String error_text;
	String section;

	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == OK && assign != String()) {
			err = VariantParser::check_value_end(&stream, assign, error_text);
		}
		if (err == ERR_FILE_EOF) {
			memdelete(f);
			return OK;
		} else if (err != OK) {
			REPORT_ERROR("ConfgFile::load - " + p_path + ":" + itos(lines) + " error: " + error_text);
			memdelete(f);
			return err;
		}

		if (assign != String()) {
			set_value(section, assign, value);
		} else if (next_tag.name != String()) {
			section = config_header_name(next_tag.name);
		}
	}
}

void ConfigFile::_bind_methods() {
	ClassDB::bind_method("set_value", &ConfigFile::set_value);
	ClassDB::bind_method("get_value", &ConfigFile::get_value, Variant());
	ClassDB::bind_method("has_section", &ConfigFile::has_section);
	ClassDB::bind_method("has_section_key", &ConfigFile::has_section_key);
	ClassDB::bind_method("get_sections", &ConfigFile::_get_sections);
	ClassDB::bind_method("get_section_keys", &ConfigFile::_get_section_keys);
	ClassDB::bind_method("erase_section", &ConfigFile::erase_section);
	ClassDB::bind_method("load", &ConfigFile::load);
	ClassDB::bind_method("save", &ConfigFile::save);
}
