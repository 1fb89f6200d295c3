/*
 * Turns a back-end's byte operations into typed values, text, CSV records and digests, and decides
 * which back-end or pack serves a path. A static call such as open picks the creator by path
 * prefix, tags the new object with its access type, and hands the path to the virtual _open. The
 * creator table is shared by all of these calls and must be filled through make_default first.
 * Reads and writes mirror each other, so a file comes back right only when both sides use the same
 * byte order and the same sequence of calls.
 */
#include "core/os/file_access.h"

#include "core/io/file_access_pack.h"
#include "core/md5.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/sha256.h"

#include <cstring>

FileAccess::CreateFunc FileAccess::create_func[ACCESS_MAX] = { nullptr, nullptr, nullptr };
FileAccess::FileCloseFailNotify FileAccess::close_fail_notify = nullptr;
bool FileAccess::backup_save = false;

// The directory res:// stands for; "" without settings or project directory.
static String _get_file_resource_path() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->get_resource_path() : String();
}

// The digests read in steps of this size, into a buffer on the stack.
static const int DIGEST_STEP = 32768;
// A step shorter than this ends the digest loop: only the last read of a
// file comes back short.
static const int DIGEST_SHORT_STEP = 4096;

FileAccess *FileAccess::create(AccessType p_access) {
	// Compared unsigned, so negative types are refused too.
	if ((unsigned int)p_access >= (unsigned int)ACCESS_MAX) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, (int)p_access, ACCESS_MAX, "p_access", "ACCESS_MAX");
		return nullptr;
	}

	// Before the platform installs its back-ends there is nothing to make.
	FAIL_NULL_V(create_func[p_access], nullptr);
	FileAccess *ret = create_func[p_access]();
	ret->_set_access_type(p_access);
	return ret;
}

FileAccess *FileAccess::create_for_path(const String &p_path) {
	// The whole prefix has to match: "res:/a" with one slash goes to the plain file system.
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	} else if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

FileAccess::CreateFunc FileAccess::get_create_func(AccessType p_access) {
	return create_func[p_access];
}

// Each null return stores an error in r_error first, when one is given, and a success stores OK,
// so a caller may test either.
FileAccess *FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Only the four modes open anything: a pack served a packed file for
	// any other number without the write bit (0, 4, 5), as if to read it.
	if (p_mode_flags != READ && p_mode_flags != WRITE && p_mode_flags != READ_WRITE && p_mode_flags != WRITE_READ) {
		if (r_error) {
			*r_error = ERR_INVALID_PARAMETER;
		}
		return nullptr;
	}

	// Writes always go to the back-ends; a pack can only be read.
	if (!(p_mode_flags & WRITE) && PackedData::get_singleton()) {
		// A file found in a pack hides a real one of the same path. Null lets the open go on to
		// the back-ends.
		FileAccess *ret = PackedData::get_singleton()->open_from_packs(p_path);
		if (ret) {
			// A packed file whose container or entry could not be opened is a
			// failed open, not a success that reads nothing.
			Error err = ret->is_open() ? OK : ERR_FILE_CANT_OPEN;
			if (r_error) {
				*r_error = err;
			}
			if (err != OK) {
				memdelete(ret);
				return nullptr;
			}
			return ret;
		}
	}

	// READ_WRITE (3) and WRITE_READ (7) both contain the WRITE bit (2), so of the four modes only
	// READ skips this check and asks the packs above.
	if ((p_mode_flags & WRITE) && !_may_write(p_path, r_error)) {
		return nullptr;
	}

	FileAccess *ret = create_for_path(p_path);
	if (!ret) {
		if (r_error) {
			*r_error = ERR_UNAVAILABLE;
		}
		return nullptr;
	}
	Error err = ret->_open(p_path, p_mode_flags);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(ret);
		ret = nullptr;
	}
	return ret;
}

bool FileAccess::_may_write(const String &p_path, Error *r_error) {
	// A game run from its pack has no directory behind res://: written
	// there, the file would land wherever the game was started from.
	if (p_path.begins_with("res://") && ProjectSettings::get_singleton() && ProjectSettings::get_singleton()->is_resource_tree_read_only()) {
		REPORT_ERROR("Can't write '" + p_path + "': the game runs from a pack, and res:// is read-only.");
		if (r_error) {
			*r_error = ERR_FILE_NO_PERMISSION;
		}
		return false;
	}
	return true;
}

FileAccess *FileAccess::open_replacing(const String &p_path, Error *r_error) {
	if (!_may_write(p_path, r_error)) {
		return nullptr;
	}
	FileAccess *ret = create_for_path(p_path);
	if (!ret) {
		if (r_error) {
			*r_error = ERR_UNAVAILABLE;
		}
		return nullptr;
	}
	Error err = ret->reopen_replacing(p_path);
	// Only ERR_UNAVAILABLE leads to a direct write. Any other error is returned, so a replacing
	// open that failed for a real reason never touches the target itself.
	if (err == ERR_UNAVAILABLE) {
		err = ret->_open(p_path, WRITE);
	}
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(ret);
		ret = nullptr;
	}
	return ret;
}

FileAccess *FileAccess::open_scratch(const String &p_beside, Error *r_error) {
	if (!_may_write(p_beside, r_error)) {
		return nullptr;
	}
	FileAccess *ret = create_for_path(p_beside);
	// A missing back-end gives the same error as one that cannot make scratch files. There is no
	// fallback as in open_replacing, because p_beside only names the folder and must not be opened
	// for writing.
	Error err = ret ? ret->reopen_scratch(p_beside) : ERR_UNAVAILABLE;
	if (r_error) {
		*r_error = err;
	}
	if (err != OK && ret) {
		memdelete(ret);
		ret = nullptr;
	}
	return ret;
}

bool FileAccess::exists(const String &p_name) {
	if (PackedData::get_singleton() && PackedData::get_singleton()->has_packed_path(p_name)) {
		return true;
	}
	// Outside the packs the test is a real open, so a file that is there but cannot be read counts
	// as missing.
	FileAccess *f = open(p_name, READ);
	if (!f) {
		return false;
	}
	memdelete(f);
	return true;
}

bool FileAccess::side_file_may_exist(const String &p_path) {
	if (PackedData::get_singleton() && PackedData::get_singleton()->has_packed_path(p_path)) {
		return true;
	}
	FileAccess *fa = create_for_path(p_path);
	if (!fa) {
		// With no back-end to ask, nothing is known, and only a certain absence may be reported as
		// false.
		return true;
	}
	const bool may_exist = fa->_side_file_may_exist(p_path);
	memdelete(fa);
	return may_exist;
}

uint64_t FileAccess::get_modified_time(const String &p_file) {
	if (PackedData::get_singleton() && PackedData::get_singleton()->has_packed_path(p_file)) {
		// Packed files report 0, the same value as a missing back-end gives, so 0 must not be
		// taken for a real time.
		return 0;
	}
	FileAccess *fa = create_for_path(p_file);
	FAIL_IF_V(!fa, 0);

	uint64_t mt = fa->_get_modified_time(p_file);
	memdelete(fa);
	return mt;
}

void FileAccess::_set_access_type(AccessType p_access) {
	access_type = p_access;
}

// Goes straight to the back-end, without the pack lookup of open. The access type stays as it was,
// so p_path has to belong to the same tree for fix_path to map it.
Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return _open(p_path, p_mode_flags);
}

String FileAccess::fix_path(const String &p_path) const {
	// Done before the prefix tests, so a prefix written with backslashes is recognised as well.
	String r_path = p_path.replace("\\", "/");

	switch (access_type) {
		case ACCESS_RESOURCES: {
			if (ProjectSettings::get_singleton() && r_path.begins_with("res://")) {
				String resource_path = _get_file_resource_path();
				if (resource_path != "") {
					return r_path.replace("res:/", resource_path);
				}
				return r_path.replace("res://", "");
			}
		} break;
		case ACCESS_USERDATA: {
			if (r_path.begins_with("user://")) {
				String data_dir = OS::get_singleton()->get_user_data_dir();
				if (data_dir != "") {
					return r_path.replace("user:/", data_dir);
				}
				return r_path.replace("user://", "");
			}
		} break;
		case ACCESS_FILESYSTEM:
		case ACCESS_MAX:
			break;
	}
	return r_path;
}

// Typed reads: each is built from two calls of the next narrower read, low
// half first unless the byte order is swapped.

uint16_t FileAccess::get_16() {
	// The two reads stay separate statements because their order decides the value. Bytes 34 12
	// (hex) give 0x1234, or 0x3412 when swapped.
	uint8_t a = get_8();
	uint8_t b = get_8();
	if (endian_swap) {
		SWAP(a, b);
	}
	uint16_t res = b;
	res <<= 8;
	res |= a;
	return res;
}

uint32_t FileAccess::get_32() {
	uint16_t a = get_16();
	uint16_t b = get_16();
	// get_16 has already swapped the bytes inside each half, so exchanging the halves completes
	// the reversal: 12 34 56 78 gives 0x1234 and 0x5678, then 0x12345678. A back-end that
	// overrides get_16 must therefore honour the swap itself.
	if (endian_swap) {
		SWAP(a, b);
	}
	uint32_t res = b;
	res <<= 16;
	res |= a;
	return res;
}

uint64_t FileAccess::get_64() {
	uint32_t a = get_32();
	uint32_t b = get_32();
	if (endian_swap) {
		SWAP(a, b);
	}
	uint64_t res = b;
	res <<= 32;
	res |= a;
	return res;
}

float FileAccess::get_float() {
	uint32_t bits = get_32();
	float value;
	// Copying the bits avoids reading an integer through a float pointer, and going through get_32
	// applies the byte order to floats too.
	memcpy(&value, &bits, sizeof(value));
	return value;
}

double FileAccess::get_double() {
	uint64_t bits = get_64();
	double value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

real_t FileAccess::get_real() {
	// The flag must match how the file was written: it decides whether 8 or 4 bytes are consumed,
	// and a wrong choice shifts every later read.
	if (read_reals_as_double) {
		return get_double();
	}
	return get_float();
}

int FileAccess::get_buffer(uint8_t *p_dst, int p_length) {
	int i = 0;
	// The fallback for back-ends without a block read, at one virtual call per byte. A zero or
	// negative length stores nothing and returns 0.
	for (i = 0; i < p_length && !eof_reached(); i++) {
		p_dst[i] = get_8();
	}
	return i;
}

bool FileAccess::CharBuffer::grow() {
	// Asking for one more than is written forces real growth: with 256 bytes held, 257 rounds up
	// to 512.
	if (vector.resize(next_power_of_2(1 + written)) != OK) {
		return false;
	}
	if (buffer == stack_buffer) {
		// First move off the inline array.
		memcpy(vector.ptrw(), buffer, written);
	}
	// Fetched again after each resize, which may have moved the storage.
	buffer = vector.ptrw();
	capacity = vector.size();
	return true;
}

void FileAccess::CharBuffer::push_back(char p_char) {
	if (written >= capacity) {
		FAIL_IF(!grow());
	}
	buffer[written++] = p_char;
}

String FileAccess::get_line() {
	CharBuffer line;

	uint8_t c = get_8();
	// A byte counts only if the end is still not reached after reading it. The loop thus needs a
	// back-end that raises the flag on a read past the end, not on reading the last byte.
	while (!eof_reached()) {
		if (c == '\n' || c == '\0') {
			line.push_back(0);
			// A blank line gives an empty string, and so does a call at the end of the file, so
			// callers must tell them apart by eof_reached.
			return String::utf8(line.get_data());
		} else if (c != '\r') {
			line.push_back(c);
		}
		c = get_8();
	}
	line.push_back(0);
	return String::utf8(line.get_data());
}

String FileAccess::get_token() {
	CharString token;

	uint8_t c = get_8();
	while (!eof_reached()) {
		// Spaces and all control bytes separate tokens. Leading ones are skipped, and the one that
		// ends a token is consumed. Since c is unsigned, the bytes of multi-byte UTF-8 characters
		// count as text.
		if (c <= ' ') {
			if (token.length()) {
				break;
			}
		} else {
			token += (char)c;
		}
		c = get_8();
	}
	return String::utf8(token.get_data());
}

Vector<String> FileAccess::get_csv_line(const String &p_delim) {
	FAIL_IF_V(p_delim.length() != 1, Vector<String>());

	// Only the quotes of each new line are counted: counting the whole
	// record again after every line made a record left open by a stray quote
	// quadratic in the file's length (40,000 lines took half a minute).
	String l;
	int qc = 0;
	// An odd count means a quoted field runs on into the next line. The line a,"b has one quote,
	// so c",d is read as well, and the fields are a, then b and c with a line break between them,
	// then d. Doubled quotes add two and leave the parity alone. The end of the file also ends an
	// unclosed record.
	do {
		if (eof_reached()) {
			break;
		}
		const String line = get_line();
		const CharType *chars = line.ptr();
		for (int i = 0; i < line.length(); i++) {
			if (chars[i] == '"') {
				qc++;
			}
		}
		l += line + "\n";
	} while (qc % 2);

	// get_line strips the line break and the loop puts one back after each line, so the last one
	// does not belong to the record.
	l = l.substr(0, l.length() - 1);

	Vector<String> strings;
	bool in_quote = false;
	String current;
	for (int i = 0; i < l.length(); i++) {
		CharType c = l[i];
		CharType s[2] = { 0, 0 };

		if (!in_quote && c == p_delim[0]) {
			strings.push_back(current);
			current = String();
		} else if (c == '"') {
			if (l[i + 1] == '"') {
				// A doubled quote stands for one quote, inside quotes or not.
				s[0] = '"';
				current += s;
				i++;
			} else {
				in_quote = !in_quote;
			}
		} else {
			s[0] = c;
			current += s;
		}
	}
	// No delimiter follows the last field, so it is added here. A blank line yields one empty
	// field, and "a," yields two fields.
	strings.push_back(current);
	return strings;
}

String FileAccess::get_as_utf8_string() {
	Vector<uint8_t> sourcef;
	const uint64_t len = get_len();
	// The limit leaves room for the terminator, so len + 1 still fits an int.
	FAIL_IF_V(len > (uint64_t)INT32_MAX - 1, String());
	FAIL_IF_V(sourcef.resize(int(len) + 1) != OK, String());

	uint8_t *w = sourcef.ptrw();
	const int r = get_buffer(w, int(len));
	FAIL_IF_V(r != int(len), String());
	// parse_utf8 is given no length and needs this zero to know where to stop.
	w[len] = 0;

	String s;
	// parse_utf8 returns true on failure, so text that cannot be decoded gives an empty string,
	// just as an empty file does.
	if (s.parse_utf8((const char *)w)) {
		return String();
	}
	return s;
}

void FileAccess::store_16(uint16_t p_dest) {
	uint8_t a = p_dest & 0xFF;
	uint8_t b = p_dest >> 8;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_8(a);
	store_8(b);
}

void FileAccess::store_32(uint32_t p_dest) {
	uint16_t a = p_dest & 0xFFFF;
	uint16_t b = p_dest >> 16;
	// Mirrors get_32, with store_16 swapping inside each half. 0x12345678 is written as 78 56 34
	// 12, or as 12 34 56 78 when swapped.
	if (endian_swap) {
		SWAP(a, b);
	}
	store_16(a);
	store_16(b);
}

void FileAccess::store_64(uint64_t p_dest) {
	uint32_t a = p_dest & 0xFFFFFFFF;
	uint32_t b = p_dest >> 32;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_32(a);
	store_32(b);
}

void FileAccess::store_float(float p_dest) {
	uint32_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_32(bits);
}

void FileAccess::store_double(double p_dest) {
	uint64_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_64(bits);
}

void FileAccess::store_real(real_t p_real) {
	store_float(p_real);
}

void FileAccess::store_string(const String &p_string) {
	if (p_string.length() == 0) {
		return;
	}
	// The converted copy has to outlive the write, which uses its memory. The length is in bytes,
	// not characters, and neither a length nor a terminator is stored.
	CharString cs = p_string.utf8();
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

void FileAccess::store_line(const String &p_line) {
	store_string(p_line);
	store_8('\n');
}

void FileAccess::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	FAIL_IF(p_delim.length() != 1);

	String line = "";
	int size = p_values.size();
	for (int i = 0; i < size; ++i) {
		String value = p_values[i];
		// A delimiter, quote or line break would split or alter the field on reading, so such a
		// value is wrapped and its quotes doubled: a"b is stored as "a""b".
		if (value.find("\"") != -1 || value.find(p_delim) != -1 || value.find("\n") != -1) {
			value = "\"" + value.replace("\"", "\"\"") + "\"";
		}
		if (i < size - 1) {
			value += p_delim;
		}
		line += value;
	}
	store_line(line);
}

void FileAccess::store_pascal_string(const String &p_string) {
	CharString cs = p_string.utf8();
	// The prefix counts UTF-8 bytes and follows the byte order setting, so the reader needs the
	// same setting.
	store_32(cs.length());
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

String FileAccess::get_pascal_string() {
	uint32_t sl = get_32();
	// The prefix comes from the file: it may not promise more bytes than
	// remain, so a damaged length never sizes a buffer.
	const uint64_t position = get_position();
	const uint64_t len = get_len();
	// The comparison keeps the unsigned subtraction from wrapping when the position lies past the
	// end.
	const uint64_t remaining = position < len ? len - position : 0;
	// With 10 bytes left, a prefix of 11 gives an empty string. The position stays just after the
	// prefix and is not moved back.
	FAIL_IF_V(sl > remaining, String());

	CharString cs;
	FAIL_IF_V(cs.resize(sl + 1) != OK, String());
	int read = get_buffer((uint8_t *)cs.ptrw(), sl);
	// The terminator goes after the bytes really read, so a short read never exposes the unfilled
	// rest of the buffer.
	cs.set(read > 0 ? read : 0, 0);

	String ret;
	ret.parse_utf8(cs.ptr());
	return ret;
}

void FileAccess::store_buffer(const uint8_t *p_src, int p_length) {
	for (int i = 0; i < p_length; i++) {
		store_8(p_src[i]);
	}
}

// Feeds the open file to p_update in digest steps; see DIGEST_SHORT_STEP.
template <class F>
static void _feed_digest(FileAccess *p_file, F p_update) {
	unsigned char step[DIGEST_STEP];
	while (true) {
		int br = p_file->get_buffer(step, DIGEST_STEP);
		if (br <= 0) {
			break;
		}
		p_update(step, br);
		// A file of 100,000 bytes takes three full steps and one of 1,696, which ends the loop
		// here. One of 40,000 leaves 7,232 for the second step, too many to stop at, so a further
		// read has to come back empty.
		if (br < DIGEST_SHORT_STEP) {
			break;
		}
	}
}

String FileAccess::get_md5(const String &p_file) {
	FileAccess *f = open(p_file, READ);
	if (!f) {
		// An empty string means the file could not be opened. An empty file still gets a digest,
		// that of no bytes.
		return String();
	}

	MD5_CTX md5;
	MD5Init(&md5);
	_feed_digest(f, [&md5](unsigned char *p_data, int p_len) { MD5Update(&md5, p_data, p_len); });
	MD5Final(&md5);
	memdelete(f);

	return String::md5(md5.digest);
}

// All files feed one running digest as if joined end to end, so their order matters but the
// boundaries between them do not. A file that cannot be opened is left out and the rest are still
// digested.
String FileAccess::get_multiple_md5(const Vector<String> &p_file) {
	MD5_CTX md5;
	MD5Init(&md5);

	for (int i = 0; i < p_file.size(); i++) {
		FileAccess *f = open(p_file[i], READ);
		CONTINUE_IF(!f);

		_feed_digest(f, [&md5](unsigned char *p_data, int p_len) { MD5Update(&md5, p_data, p_len); });
		memdelete(f);
	}

	MD5Final(&md5);
	return String::md5(md5.digest);
}

String FileAccess::get_sha256(const String &p_file) {
	FileAccess *f = open(p_file, READ);
	if (!f) {
		return String();
	}

	sha256_context sha256;
	sha256_init(&sha256);
	_feed_digest(f, [&sha256](unsigned char *p_data, int p_len) { sha256_hash(&sha256, p_data, p_len); });
	unsigned char hash[32];
	sha256_done(&sha256, hash);
	memdelete(f);

	return String::hex_encode_buffer(hash, 32);
}

Vector<uint8_t> FileAccess::get_file_as_array(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, READ);
	FAIL_IF_V(!f, Vector<uint8_t>());

	Vector<uint8_t> data;
	const uint64_t len = f->get_len();
	if (len > (uint64_t)INT32_MAX || data.resize(int(len)) != OK) {
		// The failure macro below returns from the function, so the file must be freed before it.
		// The empty array returned then looks the same as that of an empty file.
		memdelete(f);
		FAIL_NOW_V(Vector<uint8_t>());
	}
	f->get_buffer(data.ptrw(), int(len));
	memdelete(f);
	return data;
}
