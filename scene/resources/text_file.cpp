/*
 * Keeps a text file's content as one string, read whole as UTF-8 by load_text; reload_from_file
 * repeats that with the remembered path, replacing whatever set_text put there.
 */
#include "scene/resources/text_file.h"

#include "core/os/file_access.h"

bool TextFile::has_text() const {
	return text != "";
}

String TextFile::get_text() const {
	return text;
}

void TextFile::set_text(const String &p_code) {
	text = p_code;
}

void TextFile::reload_from_file() {
	load_text(file_path);
}

Error TextFile::load_text(const String &p_path) {
	PoolVector<uint8_t> sourcef;
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V(err, err);

	int64_t len = f->get_len();
	// A buffer read takes an int length.
	if (len >= 0x7FFFFFFF) {
		f->close();
		memdelete(f);
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	if (sourcef.resize(len + 1) != OK) {
		f->close();
		memdelete(f);
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	PoolVector<uint8_t>::Write w = sourcef.write();
	int64_t r = f->get_buffer(w.ptr(), int(len));
	f->close();
	memdelete(f);
	FAIL_IF_V(r != len, ERR_CANT_OPEN);
	// parse_utf8 gets no length, so this zero, in the extra byte allocated above, marks the end;
	// an empty file becomes a lone terminator.
	w[len] = 0;

	String s;
	if (s.parse_utf8((const char *)w.ptr())) {
		FAIL_NOW_V(ERR_INVALID_DATA);
	}
	text = s;
	file_path = p_path;
	return OK;
}
