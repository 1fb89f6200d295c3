#pragma once

#include "core/error_list.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

// Linked programs kept from one run to the next where the driver offers
// GL_OES_get_program_binary, so that start-up does not pay the driver's
// compiler and linker again for a program it has seen. One file per program
// version in a folder of the user's cache directory, named by its key: a 64-bit
// hash of everything that makes the program (its family, its stage texts
// with their defines and custom code, its attribute locations), of the
// driver's vendor, renderer and version strings and of the processor
// features the process sees, together with the length of all that text. A file is written whole under a temporary name and then
// renamed, so a reader finds an old file or a new one, never half of one.
// A missing file, one of another key, a corrupt one or a binary the driver
// turns down only means compiling as before, with one verbose line.
//
// The file (all numbers little-endian):
//   magic "TPB1", the key's hash (8 bytes) and text length (8), the binary's
//   format (4) and length (4), a 64-bit hash of the binary (8), the binary.
//
// Runs on the thread that owns the GL context.
class ProgramBinaryCacheGLES2 {
public:
	struct Key {
		uint64_t hash = 0;
		uint64_t length = 0;
		bool operator==(const Key &p_other) const { return hash == p_other.hash && length == p_other.length; }
	};

	static const int HEADER_BYTES = 4 + 8 + 8 + 4 + 4 + 8;
	// The largest binary a file may hold: a bound on the length read from a
	// file before anything is allocated (the driver's binaries of the
	// engine's programs are tens of KiB).
	static const uint32_t BINARY_BYTES_MAX = 16 * 1024 * 1024;
	static const char *const FOLDER_NAME;

	// What a file holds, read without GL: the binary's place in p_file.
	// Anything else than a whole, consistent file of p_key is refused with
	// the reason in r_reason.
	static Error parse_file(const uint8_t *p_file, size_t p_size, const Key &p_key, uint32_t &r_format, const uint8_t *&r_binary, uint32_t &r_length, const char *&r_reason);
	static Vector<uint8_t> make_file(const Key &p_key, uint32_t p_format, const uint8_t *p_binary, uint32_t p_length);
	static uint64_t hash_bytes(const uint8_t *p_data, size_t p_size, uint64_t p_hash);

	// The driver strings a key starts from: vendor, renderer, version and
	// shading language version.
	static const int DRIVER_STRING_COUNT = 4;
	// The part of every key that names the driver: its strings and p_host,
	// a text of the processor features this process sees (host_text()).
	static Key driver_key(const char *const p_strings[DRIVER_STRING_COUNT], const char *p_host);
	// The processor's feature words as this process reads them, as text
	// into r_text (empty where the engine reads none).
	static void host_text(char *r_text, size_t p_size);
	// Room for host_text: "x86" and five feature words of eight digits.
	static const int HOST_TEXT_BYTES = 64;

	// Turned on in p_dir (made when missing) when the driver offers program
	// binaries in at least one format; off otherwise, when every call below
	// does nothing.
	bool setup(const String &p_dir, const char *p_extensions);
	bool is_enabled() const { return enabled; }

	// The key of a program from its family name, its stage texts and a text
	// of its attribute locations.
	Key make_key(const char *p_family, const Vector<const char *> &p_vertex, const Vector<const char *> &p_fragment, const char *p_attributes) const;

	// Gives p_program the binary kept under p_key; true when it then links.
	bool load(const Key &p_key, GLuint p_program);
	// Keeps the binary of the linked p_program under p_key.
	void save(const Key &p_key, GLuint p_program);

	// Loads and saves made since setup, for tests and the verbose lines.
	int loaded = 0;
	int saved = 0;

	String file_path(const Key &p_key) const;

private:
	typedef void(GL_APIENTRYP GetProgramBinary)(GLuint p_program, GLsizei p_buf_size, GLsizei *r_length, GLenum *r_format, void *r_binary);
	typedef void(GL_APIENTRYP ProgramBinary)(GLuint p_program, GLenum p_format, const void *p_binary, GLint p_length);

	bool enabled = false;
	String dir;
	// The hash of the driver strings, where every key's hash starts.
	uint64_t driver_hash = 0;
	uint64_t driver_length = 0;
	GetProgramBinary get_program_binary = nullptr;
	ProgramBinary program_binary = nullptr;
};
