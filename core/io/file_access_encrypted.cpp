#include "core/io/file_access_encrypted.h"

#include "core/aes256.h"
#include "core/md5.h"

#include <cstring>

// "TUEC" as one little-endian word.
#define COMP_MAGIC 0x43455554

// The content lives in one array indexed by int: its padded size must fit.
static constexpr uint64_t MAX_PLAIN_LENGTH = uint64_t(INT32_MAX) - 15;

static uint64_t padded_size(uint64_t p_length) {
	return (p_length + 15) & ~uint64_t(15);
}

Error FileAccessEncrypted::open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode) {
	FAIL_IF_V(file != NULL, ERR_ALREADY_IN_USE);
	FAIL_IF_V(p_key.size() != 32, ERR_INVALID_PARAMETER);
	FAIL_NULL_V(p_base, ERR_INVALID_PARAMETER);

	pos = 0;
	eof = false;

	if (p_mode == MODE_WRITE_AES256) {
		data.clear();
		writing = true;
		file = p_base;
		mode = p_mode;
		key = p_key;
		return OK;
	}

	FAIL_IF_V(p_mode != MODE_READ, ERR_INVALID_PARAMETER);
	writing = false;
	key = p_key;

	uint32_t magic = p_base->get_32();
	FAIL_IF_V(magic != COMP_MAGIC, ERR_FILE_UNRECOGNIZED);

	// Checked as a number first: a word beyond the modes is no Mode value.
	const uint32_t mode_word = p_base->get_32();
	if (mode_word >= uint32_t(MODE_MAX)) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(mode_word), MODE_MAX, "mode", "MODE_MAX");
		return ERR_FILE_CORRUPT;
	}
	mode = Mode(mode_word);
	FAIL_IF_V(mode == 0, ERR_FILE_CORRUPT);

	unsigned char md5d[16];
	p_base->get_buffer(md5d, 16);
	length = p_base->get_64();
	base = p_base->get_position();
	// The length is checked against the file before anything is allocated;
	// all sums are made in 64 bits.
	FAIL_IF_V(p_base->eof_reached() || length > MAX_PLAIN_LENGTH, ERR_FILE_CORRUPT);
	FAIL_IF_V(p_base->get_len() < base + length, ERR_FILE_CORRUPT);

	int ds = int(padded_size(length));
	FAIL_IF_V(data.resize(ds) != OK, ERR_OUT_OF_MEMORY);

	int blen = ds > 0 ? p_base->get_buffer(data.ptrw(), ds) : 0;
	if (blen != ds) {
		data.clear();
		FAIL_IF_V(blen != ds, ERR_FILE_CORRUPT);
	}

	aes256_context ctx;
	aes256_init(&ctx, key.ptr());
	uint8_t *w = data.ptrw();
	for (int i = 0; i < ds; i += 16) {
		aes256_decrypt_ecb(&ctx, &w[i]);
	}
	aes256_done(&ctx);
	data.resize_shrink(int(length));

	MD5_CTX md5;
	MD5Init(&md5);
	MD5Update(&md5, data.ptrw(), int(length));
	MD5Final(&md5);
	if (String::md5(md5.digest) != String::md5(md5d)) {
		data.clear();
		FAIL_IF_V(String::md5(md5.digest) != String::md5(md5d), ERR_FILE_CORRUPT);
	}

	file = p_base;
	return OK;
}

Error FileAccessEncrypted::open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode) {
	String cs = p_key.md5_text();
	FAIL_IF_V(cs.length() != 32, ERR_INVALID_PARAMETER);
	Vector<uint8_t> key;
	FAIL_IF_V(key.resize(32) != OK, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < 32; i++) {
		key.write_proxy[i] = uint8_t(cs[i]);
	}
	return open_and_parse(p_base, key, p_mode);
}

Error FileAccessEncrypted::_open(const String &p_path, int p_mode_flags) {
	return OK;
}

// The header, the digest of the plain content and the content encrypted in
// 16-byte blocks, its last block padded with zeros.
void FileAccessEncrypted::_store_encrypted() {
	Vector<uint8_t> compressed;
	const uint64_t len = uint64_t(data.size());
	const int ds = int(padded_size(len));
	// Nothing is written rather than a file whose content is cut off.
	FAIL_IF(compressed.resize(ds) != OK);
	uint8_t *c = compressed.ptrw();
	if (ds) {
		memset(c, 0, ds);
		memcpy(c, data.ptr(), len);
	}

	MD5_CTX md5;
	MD5Init(&md5);
	MD5Update(&md5, data.ptrw(), int(len));
	MD5Final(&md5);

	aes256_context ctx;
	aes256_init(&ctx, key.ptr());
	for (int i = 0; i < ds; i += 16) {
		aes256_encrypt_ecb(&ctx, &c[i]);
	}
	aes256_done(&ctx);

	file->store_32(COMP_MAGIC);
	file->store_32(mode);
	file->store_buffer(md5.digest, 16);
	file->store_64(len);
	if (ds) {
		file->store_buffer(compressed.ptr(), ds);
	}

	Error err = file->get_error();
	if (err != OK && err != ERR_FILE_EOF) {
		REPORT_ERROR("Writing an encrypted file failed: its content is incomplete.");
	}
}

void FileAccessEncrypted::close() {
	if (!file) {
		return;
	}

	if (writing) {
		_store_encrypted();
	}

	// Closing the base file reports its own failures (a full disk, a failed
	// final move).
	memdelete(file);
	file = nullptr;
	data.clear();
	writing = false;
}

bool FileAccessEncrypted::is_open() const {
	return file != nullptr;
}

void FileAccessEncrypted::seek(uint64_t p_position) {
	if (p_position > uint32_t(data.size())) {
		p_position = uint32_t(data.size());
	}
	pos = int(p_position);
	eof = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	// Compared unsigned: an offset before the start lands at the end.
	seek(uint64_t(data.size() + p_position));
}

uint64_t FileAccessEncrypted::get_position() const {
	return uint32_t(pos);
}

uint64_t FileAccessEncrypted::get_len() const {
	return uint32_t(data.size());
}

bool FileAccessEncrypted::eof_reached() const {
	return eof;
}

uint8_t FileAccessEncrypted::get_8() {
	FAIL_IF_V(writing, 0);
	if (pos >= data.size()) {
		eof = true;
		return 0;
	}
	uint8_t b = data[pos];
	pos++;
	return b;
}

int FileAccessEncrypted::get_buffer(uint8_t *p_dst, int p_length) {
	FAIL_IF_V(writing, 0);
	if (p_length <= 0) {
		return 0;
	}
	int to_copy = MIN(p_length, data.size() - pos);
	if (to_copy > 0) {
		memcpy(p_dst, data.ptr() + pos, to_copy);
		pos += to_copy;
	} else {
		to_copy = 0;
	}
	if (to_copy < p_length) {
		eof = true;
	}
	return to_copy;
}

Error FileAccessEncrypted::get_error() const {
	return eof ? ERR_FILE_EOF : OK;
}

void FileAccessEncrypted::store_buffer(const uint8_t *p_src, int p_length) {
	FAIL_IF(!writing);
	if (p_length <= 0) {
		return;
	}
	if (pos < data.size()) {
		for (int i = 0; i < p_length; i++) {
			store_8(p_src[i]);
		}
	} else if (pos == data.size()) {
		// The padded content must stay within the array's int size.
		FAIL_IF(uint64_t(pos) + uint64_t(p_length) > MAX_PLAIN_LENGTH);
		FAIL_IF(data.resize(pos + p_length) != OK);
		memcpy(data.ptrw() + pos, p_src, p_length);
		pos += p_length;
	}
}

void FileAccessEncrypted::flush() {
	FAIL_IF(!writing);
	// Encryption happens at close only.
}

void FileAccessEncrypted::store_8(uint8_t p_dest) {
	FAIL_IF(!writing);
	if (pos < data.size()) {
		data.write_proxy[pos] = p_dest;
		pos++;
	} else if (pos == data.size()) {
		FAIL_IF(uint64_t(pos) + 1 > MAX_PLAIN_LENGTH);
		FAIL_IF(data.push_back(p_dest));
		pos++;
	}
}

bool FileAccessEncrypted::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

uint64_t FileAccessEncrypted::_get_modified_time(const String &p_file) {
	return 0;
}

FileAccessEncrypted::~FileAccessEncrypted() {
	if (file) {
		close();
	}
	// The key should not outlive its use in freed memory.
	if (key.size()) {
		memset(key.ptrw(), 0, key.size());
	}
}
