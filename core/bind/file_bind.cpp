#include "core/bind/file_bind.h"

#include "core/class_db.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/marshalls.h"
#include "core/method_bind.h"
#include "core/os/file_access.h"

// Files that scripts write compressed carry their own magic, so the engine's
// own compressed files and a script's can't be taken for each other.
static const char *const SCRIPT_COMPRESSED_MAGIC = "TCPF";
static const int SCRIPT_COMPRESSED_BLOCK_SIZE = 4096;

// The longest buffer read that is set aside whole, whatever is left to read.
static const int SCRIPT_READ_WHOLE_MAX = 1 << 20;

int64_t _File::_bytes_left() const {
	const int64_t left = (int64_t)f->get_len() - (int64_t)f->get_position();
	return left > 0 ? left : 0;
}

Error _File::open_encrypted(const String &p_path, ModeFlags p_mode_flags, const Vector<uint8_t> &p_key) {
	// The wrapper would refuse a key of another length only once the file is
	// open, and opening to write has emptied it by then: the key is checked
	// first, with the wrapper's own condition.
	close();
	FAIL_IF_V(p_key.size() != 32, ERR_INVALID_PARAMETER);
	Error err = open(p_path, p_mode_flags);
	if (err) {
		return err;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse(f, p_key, (p_mode_flags == WRITE) ? FileAccessEncrypted::MODE_WRITE_AES256 : FileAccessEncrypted::MODE_READ);
	if (err) {
		memdelete(fae);
		close();
		return err;
	}
	f = fae;
	return OK;
}

Error _File::open_encrypted_pass(const String &p_path, ModeFlags p_mode_flags, const String &p_pass) {
	Error err = open(p_path, p_mode_flags);
	if (err) {
		return err;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse_password(f, p_pass, (p_mode_flags == WRITE) ? FileAccessEncrypted::MODE_WRITE_AES256 : FileAccessEncrypted::MODE_READ);
	if (err) {
		memdelete(fae);
		close();
		return err;
	}
	f = fae;
	return OK;
}

Error _File::open_compressed(const String &p_path, ModeFlags p_mode_flags, CompressionMode p_compress_mode) {
	close();
	// A file being written is compressed only when it is closed: a mode
	// outside the list would be found out there, after the script's data was
	// taken, and the file left unreadable. Reading takes the file's own mode.
	const int compression = int(p_compress_mode);
	if ((p_mode_flags & WRITE) && (compression < int(COMPRESSION_FASTLZ) || compression > int(COMPRESSION_GZIP))) {
		REPORT_ERROR("File.open_compressed: compression mode " + itos(compression) + " is not one of 0 (FastLZ), 1 (deflate), 2 (Zstandard) and 3 (gzip); nothing is opened.");
		return ERR_INVALID_PARAMETER;
	}
	FileAccessCompressed *fac = memnew(FileAccessCompressed);
	fac->configure(SCRIPT_COMPRESSED_MAGIC, compression, SCRIPT_COMPRESSED_BLOCK_SIZE);
	Error err = fac->reopen(p_path, p_mode_flags);
	if (err) {
		memdelete(fac);
		return err;
	}
	f = fac;
	return OK;
}

Error _File::open(const String &p_path, ModeFlags p_mode_flags) {
	close();
	Error err;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (f) {
		f->set_endian_swap(eswap);
	}
	return err;
}

void _File::close() {
	if (f) {
		memdelete(f);
	}
	f = nullptr;
}

bool _File::is_open() const {
	return f != nullptr;
}

String _File::get_path() const {
	FAIL_IF_V(!f, "");
	return f->get_path();
}

String _File::get_path_absolute() const {
	FAIL_IF_V(!f, "");
	return f->get_path_absolute();
}

void _File::seek(int64_t p_position) {
	FAIL_IF(!f);
	// No byte stands before the start: the position stays, with a report,
	// so that the next write is not taken for one at the place asked for.
	FAIL_IF(p_position < 0);
	f->seek((uint64_t)p_position);
}

void _File::seek_end(int64_t p_position) {
	FAIL_IF(!f);
	// As for seek: an offset that leads before the start moves nothing.
	const int64_t length = (int64_t)f->get_len();
	FAIL_IF(p_position < -length);
	f->seek_end(p_position);
}

int64_t _File::get_position() const {
	FAIL_IF_V(!f, 0);
	return f->get_position();
}

int64_t _File::get_len() const {
	FAIL_IF_V(!f, 0);
	return f->get_len();
}

bool _File::eof_reached() const {
	FAIL_IF_V(!f, false);
	return f->eof_reached();
}

uint8_t _File::get_8() const {
	FAIL_IF_V(!f, 0);
	return f->get_8();
}

uint16_t _File::get_16() const {
	FAIL_IF_V(!f, 0);
	return f->get_16();
}

uint32_t _File::get_32() const {
	FAIL_IF_V(!f, 0);
	return f->get_32();
}

uint64_t _File::get_64() const {
	FAIL_IF_V(!f, 0);
	return f->get_64();
}

float _File::get_float() const {
	FAIL_IF_V(!f, 0);
	return f->get_float();
}

double _File::get_double() const {
	FAIL_IF_V(!f, 0);
	return f->get_double();
}

float _File::get_real() const {
	FAIL_IF_V(!f, 0);
	return f->get_real();
}

PoolVector<uint8_t> _File::get_buffer(int p_length) const {
	PoolVector<uint8_t> data;
	FAIL_IF_V(!f, data);
	FAIL_IF_V(p_length < 0, data);
	if (p_length == 0) {
		return data;
	}
	// A length taken from a damaged file can ask for far more than the file
	// holds: past a size any real read stays under, never set aside more than
	// the bytes that are there to read. Up to it the access is asked for the
	// whole length, so that it moves and ends as its own reads of that
	// length do.
	const int64_t left = _bytes_left();
	const int wanted = (left < p_length && p_length > SCRIPT_READ_WHOLE_MAX) ? (int)left : p_length;
	if (wanted > 0) {
		Error err = data.resize(wanted);
		FAIL_IF_V(err != OK, data);

		int len;
		{
			PoolVector<uint8_t>::Write w = data.write();
			len = f->get_buffer(w.ptr(), wanted);
		}
		FAIL_IF_V(len < 0, PoolVector<uint8_t>());

		if (len < wanted) {
			data.resize_shrink(len);
		}
	}
	// Asked for more than was left: try one byte past the end, as a read of
	// the whole length would have, so that the end counts as reached.
	if (wanted < p_length) {
		f->get_8();
	}
	return data;
}

String _File::get_line() const {
	FAIL_IF_V(!f, String());
	return f->get_line();
}

Vector<String> _File::get_csv_line(const String &p_delim) const {
	FAIL_IF_V(!f, Vector<String>());
	return f->get_csv_line(p_delim);
}

String _File::get_as_text() const {
	FAIL_IF_V(!f, String());

	String text;
	const uint64_t original_pos = f->get_position();
	f->seek(0);

	String l = get_line();
	while (!eof_reached()) {
		text += l + "\n";
		l = get_line();
	}
	text += l;

	f->seek(original_pos);
	return text;
}

String _File::get_md5(const String &p_path) const {
	return FileAccess::get_md5(p_path);
}

String _File::get_sha256(const String &p_path) const {
	return FileAccess::get_sha256(p_path);
}

bool _File::get_endian_swap() {
	return eswap;
}

void _File::set_endian_swap(bool p_swap) {
	eswap = p_swap;
	if (f) {
		f->set_endian_swap(p_swap);
	}
}

Error _File::get_error() const {
	if (!f) {
		return ERR_UNCONFIGURED;
	}
	return f->get_error();
}

Variant _File::get_var(bool p_allow_objects) const {
	FAIL_IF_V(!f, Variant());
	uint32_t len = get_32();
	PoolVector<uint8_t> buff = get_buffer((int)len);
	FAIL_IF_V((uint32_t)buff.size() != len, Variant());

	PoolVector<uint8_t>::Read r = buff.read();
	Variant v;
	Error err = decode_variant(v, r.ptr(), len, nullptr, p_allow_objects);
	FAIL_IF_V(err != OK, Variant());
	return v;
}

void _File::store_8(uint8_t p_dest) {
	FAIL_IF(!f);
	f->store_8(p_dest);
}

void _File::store_16(uint16_t p_dest) {
	FAIL_IF(!f);
	f->store_16(p_dest);
}

void _File::store_32(uint32_t p_dest) {
	FAIL_IF(!f);
	f->store_32(p_dest);
}

void _File::store_64(uint64_t p_dest) {
	FAIL_IF(!f);
	f->store_64(p_dest);
}

void _File::store_float(float p_dest) {
	FAIL_IF(!f);
	f->store_float(p_dest);
}

void _File::store_double(double p_dest) {
	FAIL_IF(!f);
	f->store_double(p_dest);
}

void _File::store_real(float p_real) {
	FAIL_IF(!f);
	f->store_real(p_real);
}

void _File::store_buffer(const PoolVector<uint8_t> &p_buffer) {
	FAIL_IF(!f);
	int len = p_buffer.size();
	if (len == 0) {
		return;
	}
	PoolVector<uint8_t>::Read r = p_buffer.read();
	f->store_buffer(r.ptr(), len);
}

void _File::store_line(const String &p_string) {
	FAIL_IF(!f);
	f->store_line(p_string);
}

void _File::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	FAIL_IF(!f);
	f->store_csv_line(p_values, p_delim);
}

void _File::store_string(const String &p_string) {
	FAIL_IF(!f);
	f->store_string(p_string);
}

void _File::store_var(const Variant &p_var, bool p_full_objects) {
	FAIL_IF(!f);
	int len;
	Error err = encode_variant(p_var, nullptr, len, p_full_objects);
	FAIL_IF(err != OK);

	PoolVector<uint8_t> buff;
	FAIL_IF(buff.resize(len) != OK);
	{
		PoolVector<uint8_t>::Write w = buff.write();
		err = encode_variant(p_var, w.ptr(), len, p_full_objects);
	}
	FAIL_IF(err != OK);

	store_32(len);
	store_buffer(buff);
}

void _File::store_pascal_string(const String &p_string) {
	FAIL_IF(!f);
	f->store_pascal_string(p_string);
}

String _File::get_pascal_string() {
	FAIL_IF_V(!f, "");
	return f->get_pascal_string();
}

bool _File::file_exists(const String &p_name) const {
	return FileAccess::exists(p_name);
}

uint64_t _File::get_modified_time(const String &p_file) const {
	return FileAccess::get_modified_time(p_file);
}

void _File::_bind_methods() {
	ClassDB::bind_method("open_encrypted", &_File::open_encrypted);
	ClassDB::bind_method("open_encrypted_with_pass", &_File::open_encrypted_pass);
	ClassDB::bind_method("open_compressed", &_File::open_compressed, 0);

	ClassDB::bind_method("open", &_File::open);
	ClassDB::bind_method("close", &_File::close);
	ClassDB::bind_method("get_path", &_File::get_path);
	ClassDB::bind_method("get_path_absolute", &_File::get_path_absolute);
	ClassDB::bind_method("is_open", &_File::is_open);
	ClassDB::bind_method("seek", &_File::seek);
	ClassDB::bind_method("seek_end", &_File::seek_end, 0);
	ClassDB::bind_method("get_position", &_File::get_position);
	ClassDB::bind_method("get_len", &_File::get_len);
	ClassDB::bind_method("eof_reached", &_File::eof_reached);
	ClassDB::bind_method("get_8", &_File::get_8);
	ClassDB::bind_method("get_16", &_File::get_16);
	ClassDB::bind_method("get_32", &_File::get_32);
	ClassDB::bind_method("get_64", &_File::get_64);
	ClassDB::bind_method("get_float", &_File::get_float);
	ClassDB::bind_method("get_double", &_File::get_double);
	ClassDB::bind_method("get_real", &_File::get_real);
	ClassDB::bind_method("get_buffer", &_File::get_buffer);
	ClassDB::bind_method("get_line", &_File::get_line);
	ClassDB::bind_method("get_csv_line", &_File::get_csv_line, ",");
	ClassDB::bind_method("get_as_text", &_File::get_as_text);
	ClassDB::bind_method("get_md5", &_File::get_md5);
	ClassDB::bind_method("get_sha256", &_File::get_sha256);
	ClassDB::bind_method("get_endian_swap", &_File::get_endian_swap);
	ClassDB::bind_method("set_endian_swap", &_File::set_endian_swap);
	ClassDB::bind_method("get_error", &_File::get_error);
	ClassDB::bind_method("get_var", &_File::get_var, false);

	ClassDB::bind_method("store_8", &_File::store_8);
	ClassDB::bind_method("store_16", &_File::store_16);
	ClassDB::bind_method("store_32", &_File::store_32);
	ClassDB::bind_method("store_64", &_File::store_64);
	ClassDB::bind_method("store_float", &_File::store_float);
	ClassDB::bind_method("store_double", &_File::store_double);
	ClassDB::bind_method("store_real", &_File::store_real);
	ClassDB::bind_method("store_buffer", &_File::store_buffer);
	ClassDB::bind_method("store_line", &_File::store_line);
	ClassDB::bind_method("store_csv_line", &_File::store_csv_line, ",");
	ClassDB::bind_method("store_string", &_File::store_string);
	ClassDB::bind_method("store_var", &_File::store_var, false);

	ClassDB::bind_method("store_pascal_string", &_File::store_pascal_string);
	ClassDB::bind_method("get_pascal_string", &_File::get_pascal_string);

	ClassDB::bind_method("file_exists", &_File::file_exists);
	ClassDB::bind_method("get_modified_time", &_File::get_modified_time);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "endian_swap"), "set_endian_swap", "get_endian_swap");

	BIND_CONSTANT(READ);
	BIND_CONSTANT(WRITE);
	BIND_CONSTANT(READ_WRITE);
	BIND_CONSTANT(WRITE_READ);

	BIND_CONSTANT(COMPRESSION_FASTLZ);
	BIND_CONSTANT(COMPRESSION_DEFLATE);
	BIND_CONSTANT(COMPRESSION_ZSTD);
	BIND_CONSTANT(COMPRESSION_GZIP);
}

_File::_File() {
}

_File::~_File() {
	close();
}
