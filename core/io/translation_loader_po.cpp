/*
 * Reads a PO file line by line into a Translation. A small state machine tracks whether quoted
 * text belongs to a msgid or a msgstr; an entry is stored only when the next msgid or the end of
 * the file shows that it is complete. The entry with an empty msgid is the header, kept aside and
 * searched for the locale once the file is read. The file object belongs to load_translation from
 * the moment load passes it on.
 */
#include "core/io/translation_loader_po.h"

#include "core/os/file_access.h"
#include "core/translation.h"

namespace {

// Which half of an entry a quoted line adds to; STATUS_NONE lasts until the first msgid, and
// quoted text is refused there.
enum Status {
	STATUS_NONE,
	STATUS_READING_ID,
	STATUS_READING_STRING,
};

// The quoted string at the start of the line, up to its closing quote (the
// first quote not directly after a backslash); false when it has none.
bool _quoted_text(const String &p_line, String &r_text) {
	const String l = p_line.substr(1, p_line.length());
	const int len = l.length();
	for (int i = 0; i < len; i++) {
		if (l[i] == '"' && (i == 0 || l[i - 1] != '\\')) {
			r_text = l.substr(0, i);
			return true;
		}
	}
	return false;
}

} // namespace

Ref<Resource> TranslationLoaderPO::load_translation(FileAccess *f, Error *r_error, const String &p_path) {
	// Frees the file on every way out.
	struct FileCloser {
		FileAccess *f;
		~FileCloser() {
			if (f) {
				memdelete(f);
			}
		}
	} closer{ f };

	// Set up front, so that every failing return below leaves this error; only the end of the
	// function changes it to OK.
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	FAIL_NULL_V(f, RES());

	Status status = STATUS_NONE;
	String msg_id;
	String msg_str;
	String config;
	bool skip_this = false;
	bool skip_next = false;

	Ref<Translation> translation;
	translation.instance();
	int line = 0;

	// Files the entry just read. The first non-empty header is kept, even when marked fuzzy; other
	// fuzzy entries are dropped.
	auto finish_entry = [&]() {
		if (msg_id.empty()) {
			if (config.empty()) {
				config = msg_str;
			}
		} else if (!skip_this) {
			translation->add_message(msg_id, msg_str);
		}
	};

	while (true) {
		String l = f->get_line().strip_edges();
		const bool is_eof = f->eof_reached();
		line++;

		if (is_eof && l.empty()) {
			// A msgid with no msgstr after it: the file ends in the middle of an entry.
			if (status == STATUS_READING_ID) {
				FAIL_NOW_V(RES());
			}
			break;
		}

		// Contexts and plural forms are valid PO, just not kept by a
		// translation here: name the entry, so the file is not taken for a
		// damaged one.
		const char *unsupported = l.begins_with("msgctxt") ? "a message context (msgctxt)" : (l.begins_with("msgid_plural") || l.begins_with("msgstr[")) ? "plural forms (msgid_plural, msgstr[N])" : nullptr;
		// Has to come before the keyword tests below: "msgid_plural" also begins with "msgid", and
		// "msgstr[" with "msgstr".
		if (unsupported) {
			FAIL_NOW_V_MSG(RES(), p_path + ":" + itos(line) + " has " + unsupported + ", which translations do not support; the file is not loaded.");
		}

		if (l.begins_with("msgid")) {
			if (status == STATUS_READING_ID) {
				FAIL_NOW_V(RES());
			}
			if (status == STATUS_READING_STRING) {
				finish_entry();
			}
			l = l.substr(5, l.length()).strip_edges();
			status = STATUS_READING_ID;
			msg_id = "";
			msg_str = "";
			// A fuzzy comment stands before the entry it marks, so the flag moves from next to
			// this when the msgid arrives.
			skip_this = skip_next;
			skip_next = false;
		}

		if (l.begins_with("msgstr")) {
			if (status != STATUS_READING_ID) {
				FAIL_NOW_V(RES());
			}
			l = l.substr(6, l.length()).strip_edges();
			status = STATUS_READING_STRING;
		}

		// Also reached with a bare keyword, whose text then follows on continuation lines.
		if (l.empty() || l.begins_with("#")) {
			if (l.find("fuzzy") != -1) {
				skip_next = true;
			}
			continue;
		}

		if (!l.begins_with("\"") || status == STATUS_NONE) {
			FAIL_NOW_V(RES());
		}

		String text;
		if (!_quoted_text(l, text)) {
			FAIL_NOW_V(RES());
		}
		text = text.c_unescape();
		if (status == STATUS_READING_ID) {
			msg_id += text;
		} else {
			msg_str += text;
		}

		// A last line without a line break reports the end of file along with its text, so it is
		// handled before leaving.
		if (is_eof) {
			break;
		}
	}

	memdelete(f);
	// Keeps the closer from deleting the file a second time.
	closer.f = nullptr;

	// No msgid follows the last entry to finish it.
	if (status == STATUS_READING_STRING) {
		finish_entry();
	}

	if (config.empty()) {
		FAIL_NOW_V(RES());
	}

	const Vector<String> configs = config.split("\n");
	for (int i = 0; i < configs.size(); i++) {
		const String c = configs[i].strip_edges();
		const int p = c.find(":");
		// "Language: de" splits at 8 into "Language" and "de"; lines without a colon are passed
		// over.
		if (p == -1) {
			continue;
		}
		const String prop = c.substr(0, p).strip_edges();
		const String value = c.substr(p + 1, c.length()).strip_edges();
		if (prop == "X-Language" || prop == "Language") {
			translation->set_locale(value);
		}
	}

	if (r_error) {
		*r_error = OK;
	}
	return translation;
}

Ref<Resource> TranslationLoaderPO::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// Holds only if the open fails; load_translation then sets its own result.
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF_V(!f, RES());
	return load_translation(f, r_error, p_original_path.empty() ? p_path : p_original_path);
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return p_type == "Translation";
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "po") {
		return "Translation";
	}
	return "";
}

void TranslationLoaderPO::_bind_methods() {
}
