#include "drivers/gles2/program_binary_cache_gles2.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/scoped_owner.h"
#include "drivers/gles2/egl_library.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

const char *const ProgramBinaryCacheGLES2::FOLDER_NAME = "shader_cache";

typedef ScopedOwner<DirAccess *, MemdeletePolicy<DirAccess>> ProgramCacheDirOwner;

static const uint8_t FILE_MAGIC[4] = { 'T', 'P', 'B', '1' };
// FNV-1a: cheap enough to run over every program's texts at each build, and
// what it guards against is a changed text or a damaged file, not an
// adversary (who could write the cache folder anyway).
static const uint64_t HASH_START = 14695981039346656037ull;
static const uint64_t HASH_PRIME = 1099511628211ull;

static void _store_u32(uint8_t *r_to, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_to[i] = uint8_t(p_value >> (8 * i));
	}
}

static void _store_u64(uint8_t *r_to, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_to[i] = uint8_t(p_value >> (8 * i));
	}
}

static uint32_t _read_u32(const uint8_t *p_from) {
	uint32_t value = 0;
	for (int i = 3; i >= 0; i--) {
		value = (value << 8) | p_from[i];
	}
	return value;
}

static uint64_t _read_u64(const uint8_t *p_from) {
	uint64_t value = 0;
	for (int i = 7; i >= 0; i--) {
		value = (value << 8) | p_from[i];
	}
	return value;
}

uint64_t ProgramBinaryCacheGLES2::hash_bytes(const uint8_t *p_data, size_t p_size, uint64_t p_hash) {
	for (size_t i = 0; i < p_size; i++) {
		p_hash = (p_hash ^ p_data[i]) * HASH_PRIME;
	}
	return p_hash;
}

Error ProgramBinaryCacheGLES2::parse_file(const uint8_t *p_file, size_t p_size, const Key &p_key, uint32_t &r_format, const uint8_t *&r_binary, uint32_t &r_length, const char *&r_reason) {
	r_binary = nullptr;
	r_length = 0;
	r_format = 0;
	if (p_size < size_t(HEADER_BYTES)) {
		r_reason = "shorter than its header";
		return ERR_FILE_CORRUPT;
	}
	if (memcmp(p_file, FILE_MAGIC, sizeof(FILE_MAGIC)) != 0) {
		r_reason = "not a program binary file of this engine";
		return ERR_FILE_UNRECOGNIZED;
	}
	Key key;
	key.hash = _read_u64(p_file + 4);
	key.length = _read_u64(p_file + 12);
	if (!(key == p_key)) {
		r_reason = "made for other sources or another driver";
		return ERR_FILE_MISSING_DEPENDENCIES;
	}
	const uint32_t format = _read_u32(p_file + 20);
	const uint32_t length = _read_u32(p_file + 24);
	const uint64_t binary_hash = _read_u64(p_file + 28);
	if (length == 0 || length > BINARY_BYTES_MAX || length != p_size - HEADER_BYTES) {
		r_reason = "a binary length that disagrees with the file";
		return ERR_FILE_CORRUPT;
	}
	if (hash_bytes(p_file + HEADER_BYTES, length, HASH_START) != binary_hash) {
		r_reason = "a damaged binary";
		return ERR_FILE_CORRUPT;
	}
	r_format = format;
	r_binary = p_file + HEADER_BYTES;
	r_length = length;
	return OK;
}

Vector<uint8_t> ProgramBinaryCacheGLES2::make_file(const Key &p_key, uint32_t p_format, const uint8_t *p_binary, uint32_t p_length) {
	Vector<uint8_t> file;
	FAIL_IF_V(file.resize(HEADER_BYTES + p_length) != OK, Vector<uint8_t>());
	uint8_t *w = file.ptrw();
	memcpy(w, FILE_MAGIC, sizeof(FILE_MAGIC));
	_store_u64(w + 4, p_key.hash);
	_store_u64(w + 12, p_key.length);
	_store_u32(w + 20, p_format);
	_store_u32(w + 24, p_length);
	_store_u64(w + 28, hash_bytes(p_binary, p_length, HASH_START));
	memcpy(w + HEADER_BYTES, p_binary, p_length);
	return file;
}

static uint64_t _hash_text(const char *p_text, uint64_t p_hash, uint64_t &r_length) {
	const size_t length = p_text ? strlen(p_text) : 0;
	// The length after each text, so that moving text from one piece to the
	// next gives another key.
	uint8_t size[8];
	_store_u64(size, length);
	r_length += length;
	return ProgramBinaryCacheGLES2::hash_bytes(size, sizeof(size), ProgramBinaryCacheGLES2::hash_bytes((const uint8_t *)p_text, length, p_hash));
}

bool ProgramBinaryCacheGLES2::setup(const String &p_dir, const char *p_extensions) {
	enabled = false;
	loaded = 0;
	saved = 0;
	if (!p_extensions || !strstr(p_extensions, "GL_OES_get_program_binary")) {
		return false;
	}
	GLint formats = 0;
	glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
	get_program_binary = (GetProgramBinary)gl_extension_function("glGetProgramBinaryOES");
	program_binary = (ProgramBinary)gl_extension_function("glProgramBinaryOES");
	if (formats <= 0 || !get_program_binary || !program_binary) {
		return false;
	}
	ProgramCacheDirOwner da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	if (!da || da->make_dir_recursive(p_dir) != OK) {
		print_verbose("Program binaries are not kept: the folder " + p_dir + " cannot be made.");
		return false;
	}
	dir = p_dir;

	const GLenum names[DRIVER_STRING_COUNT] = { GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION };
	const char *strings[DRIVER_STRING_COUNT];
	for (int i = 0; i < DRIVER_STRING_COUNT; i++) {
		strings[i] = (const char *)glGetString(names[i]);
	}
	char host[HOST_TEXT_BYTES];
	host_text(host, sizeof(host));
	const Key driver = driver_key(strings, host);
	driver_hash = driver.hash;
	driver_length = driver.length;
	enabled = true;
	return true;
}

// A software driver generates code for the processor it runs on and turns
// down a binary made where the processor offered other features, while its
// strings stay the same: the same machine under valgrind (whose processor
// lacks some), or another machine sharing the home folder. Keyed by the
// strings alone, each such run replaced the other's file and every run of
// either compiled its programs again.
ProgramBinaryCacheGLES2::Key ProgramBinaryCacheGLES2::driver_key(const char *const p_strings[DRIVER_STRING_COUNT], const char *p_host) {
	Key key;
	key.hash = HASH_START;
	for (int i = 0; i < DRIVER_STRING_COUNT; i++) {
		key.hash = _hash_text(p_strings[i], key.hash, key.length);
	}
	key.hash = _hash_text(p_host, key.hash, key.length);
	return key;
}

void ProgramBinaryCacheGLES2::host_text(char *r_text, size_t p_size) {
	FAIL_IF(p_size == 0);
	r_text[0] = '\0';
#if defined(__i386__) || defined(__x86_64__)
	// The basic and the extended feature words (leaves 1 and 7).
	unsigned int a = 0, b = 0, c = 0, d = 0;
	unsigned int b7 = 0, c7 = 0, d7 = 0;
	if (__get_cpuid(1, &a, &b, &c, &d)) {
		if (__get_cpuid_max(0, nullptr) >= 7) {
			unsigned int a7 = 0;
			__cpuid_count(7, 0, a7, b7, c7, d7);
			(void)a7;
		}
		snprintf(r_text, p_size, "x86 %08x %08x %08x %08x %08x", c, d, b7, c7, d7);
	}
#endif
}

ProgramBinaryCacheGLES2::Key ProgramBinaryCacheGLES2::make_key(const char *p_family, const Vector<const char *> &p_vertex, const Vector<const char *> &p_fragment, const char *p_attributes) const {
	Key key;
	key.hash = driver_hash;
	key.length = driver_length;
	key.hash = _hash_text(p_family, key.hash, key.length);
	for (int i = 0; i < p_vertex.size(); i++) {
		key.hash = _hash_text(p_vertex[i], key.hash, key.length);
	}
	// A text between the stages, so that a piece cannot move across.
	key.hash = _hash_text("//fragment", key.hash, key.length);
	for (int i = 0; i < p_fragment.size(); i++) {
		key.hash = _hash_text(p_fragment[i], key.hash, key.length);
	}
	key.hash = _hash_text(p_attributes, key.hash, key.length);
	return key;
}

String ProgramBinaryCacheGLES2::file_path(const Key &p_key) const {
	return dir.plus_file(String::num_uint64(p_key.hash, 16).lpad(16, "0") + ".bin");
}

bool ProgramBinaryCacheGLES2::load(const Key &p_key, GLuint p_program) {
	if (!enabled) {
		return false;
	}
	const String path = file_path(p_key);
	Vector<uint8_t> file;
	const char *reason = "larger than any program binary";
	{
		FileAccessOwner f(FileAccess::open(path, FileAccess::READ));
		if (!f) {
			return false;
		}
		const uint64_t size = f->get_len();
		if (size <= uint64_t(HEADER_BYTES) + BINARY_BYTES_MAX) {
			FAIL_IF_V(file.resize(int(size)) != OK, false);
			if (f->get_buffer(file.ptrw(), int(size)) != int(size)) {
				file.clear();
				reason = "cut short";
			}
		}
	}

	uint32_t format = 0;
	const uint8_t *binary = nullptr;
	uint32_t length = 0;
	if (file.empty() || parse_file(file.ptr(), file.size(), p_key, format, binary, length, reason) != OK) {
		print_verbose("Program binary " + path + " not used: " + String(reason) + ".");
		return false;
	}
	program_binary(p_program, format, binary, GLint(length));
	GLint status = GL_FALSE;
	glGetProgramiv(p_program, GL_LINK_STATUS, &status);
	if (status != GL_TRUE) {
		// A driver can keep its strings across an update and still turn
		// older binaries down: the program is compiled again and the file
		// replaced.
		print_verbose("Program binary " + path + " not used: the driver turned it down.");
		return false;
	}
	loaded++;
	return true;
}

void ProgramBinaryCacheGLES2::save(const Key &p_key, GLuint p_program) {
	if (!enabled) {
		return;
	}
	GLint size = 0;
	glGetProgramiv(p_program, GL_PROGRAM_BINARY_LENGTH_OES, &size);
	if (size <= 0 || uint32_t(size) > BINARY_BYTES_MAX) {
		return;
	}
	Vector<uint8_t> binary;
	FAIL_IF(binary.resize(size) != OK);
	GLsizei written = 0;
	GLenum format = 0;
	get_program_binary(p_program, size, &written, &format, binary.ptrw());
	if (written <= 0 || written > size) {
		return;
	}
	const Vector<uint8_t> file = make_file(p_key, format, binary.ptr(), uint32_t(written));

	// Written whole under a new name, then moved over the file's own name:
	// another run reading meanwhile finds the old file or the new one.
	const String path = file_path(p_key);
	Error err = ERR_FILE_CANT_WRITE;
	{
		FileAccessOwner f(FileAccess::open_replacing(path, &err));
		if (f) {
			f->store_buffer(file.ptr(), file.size());
			f->close();
			err = f->get_error();
		}
	}
	if (err != OK) {
		print_verbose("Program binary " + path + " not kept: it could not be written.");
		return;
	}
	saved++;
}
