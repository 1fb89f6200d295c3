#include "core/io/resource_format_binary.h"

#include "core/io/file_access_compressed.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"

#include <cstring>

using namespace BinaryResource;

namespace {

// Copies the file of a binary resource with changed dependency paths. It
// reads what the loader reads, so it holds every length and count against
// the file as the loader does.
class DependencyRewriter {
public:
	FileAccessOwner f;
	FileAccessOwner fw;
	uint32_t file_len = 0;
	String path;
	bool corrupt = false;

	uint32_t left() const {
		const uint32_t pos = f->get_position();
		return pos < file_len ? file_len - pos : 0;
	}

	bool fail(const String &p_what) {
		if (!corrupt) {
			REPORT_ERROR("Corrupt binary resource file '" + path + "': " + p_what + ".");
		}
		corrupt = true;
		return false;
	}

	bool read_string(String &r_string) {
		const uint32_t length = f->get_32();
		if (f->eof_reached() || length > left()) {
			return fail("a text runs past the end of the file");
		}
		if (length == 0) {
			r_string = String();
			return true;
		}
		Vector<char> bytes;
		if (bytes.resize(int(length)) != OK) {
			return fail("a text does not fit in memory");
		}
		f->get_buffer((uint8_t *)bytes.ptrw(), int(length));
		r_string = String::utf8(bytes.ptr(), int(length));
		return true;
	}

	bool copy_string() {
		String text;
		if (!read_string(text)) {
			return false;
		}
		ResourceFormatSaverBinaryInstance::save_unicode_string(fw.get(), text);
		return true;
	}

	// A count whose entries each take at least p_min_size bytes.
	bool read_count(uint32_t &r_count, uint32_t p_min_size) {
		r_count = f->get_32();
		if (f->eof_reached() || uint64_t(r_count) * p_min_size > left()) {
			return fail("a table does not fit in the file");
		}
		return true;
	}
};

} // namespace

Error ResourceFormatLoaderBinary::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccessOwner source(FileAccess::open(p_path, FileAccess::READ));
	FAIL_IF_V(!source, ERR_CANT_OPEN);

	const String dir = p_path.get_base_dir();

	DependencyRewriter rw;
	rw.path = p_path;

	uint8_t header[4] = { 0, 0, 0, 0 };
	source->get_buffer(header, 4);
	if (memcmp(header, "RSCC", 4) == 0) {
		// The compressed reader owns the source from here.
		FileAccessCompressed *reader = memnew(FileAccessCompressed);
		rw.f.reset(reader);
		const Error read_err = reader->open_after_magic(source.release());
		if (read_err != OK) {
			return ERR_FILE_CORRUPT;
		}
		FileAccessCompressed *writer = memnew(FileAccessCompressed);
		writer->configure("RSCC", Compression::MODE_ZSTD, COMPRESSION_BLOCK_SIZE);
		// Written beside the file and moved over it when closed whole.
		const Error err = writer->reopen_replacing(p_path);
		rw.fw.reset(writer);
		FAIL_IF_V(err, ERR_FILE_CORRUPT);
	} else if (memcmp(header, "RSRC", 4) == 0) {
		rw.f.reset(source.release());
		FileAccess *fw = FileAccess::open_replacing(p_path);
		FAIL_IF_V(!fw, ERR_CANT_CREATE);
		rw.fw.reset(fw);
		static const uint8_t magic[4] = { 'R', 'S', 'R', 'C' };
		fw->store_buffer(magic, 4);
	} else {
		FAIL_NOW_V(ERR_FILE_UNRECOGNIZED);
	}
	FileAccess *fr = rw.f.get();
	FileAccess *fw = rw.fw.get();
	rw.file_len = fr->get_len();

	const bool big_endian = fr->get_32() != 0;
	const bool use_real64 = fr->get_32() != 0;
	fr->set_endian_swap(big_endian);
	fw->store_32(big_endian ? 1 : 0);
	fw->set_endian_swap(big_endian);
	fw->store_32(use_real64 ? 1 : 0);

	const uint32_t ver_major = fr->get_32();
	const uint32_t ver_minor = fr->get_32();
	const uint32_t ver_format = fr->get_32();
	if (fr->eof_reached()) {
		rw.fail("the header is cut short");
		return ERR_FILE_CORRUPT;
	}

	if (ver_format == 0) {
		// Too old to be patched in place: loaded with the new paths and
		// saved anew.
		rw.f.reset();
		rw.fw.reset();

		REPORT_WARNING("This file is old, so it can't refactor dependencies, opening and resaving: " + p_path);

		Error err;
		FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
		FAIL_IF_V(err != OK, ERR_FILE_CANT_OPEN);

		Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
		ria->local_path = ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->localize_path(p_path) : p_path;
		ria->res_path = ria->local_path;
		ria->remaps = p_map;
		ria->open(f);

		err = ria->poll();
		while (err == OK) {
			err = ria->poll();
		}
		FAIL_IF_V(err != ERR_FILE_EOF, ERR_FILE_CORRUPT);
		Ref<Resource> res = ria->get_resource();
		FAIL_IF_V(!res.is_valid(), ERR_FILE_CORRUPT);
		FAIL_NULL_V(ResourceFormatSaverBinary::singleton, ERR_UNCONFIGURED);
		return ResourceFormatSaverBinary::singleton->save(p_path, res);
	}

	if (ver_format > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		rw.f.reset();
		rw.fw.reset();
		FAIL_NOW_V(ERR_FILE_UNRECOGNIZED);
	}

	fw->store_32(ver_major);
	fw->store_32(ver_minor);
	fw->store_32(ver_format);

	bool ok = rw.copy_string(); // The main resource's class.

	const uint32_t md_at = fr->get_position();
	const uint64_t importmd_ofs = fr->get_64();
	fw->store_64(0);
	for (int i = 0; i < RESERVED_FIELDS; i++) {
		fw->store_32(0);
		fr->get_32();
	}

	uint32_t count = 0;
	ok = ok && rw.read_count(count, 4);
	if (ok) {
		fw->store_32(count);
		for (uint32_t i = 0; ok && i < count; i++) {
			ok = rw.copy_string();
		}
	}

	ok = ok && rw.read_count(count, 8);
	if (ok) {
		fw->store_32(count);
		for (uint32_t i = 0; ok && i < count; i++) {
			String type;
			String dep_path;
			ok = rw.read_string(type) && rw.read_string(dep_path);
			if (!ok) {
				break;
			}
			bool relative = false;
			if (!dep_path.begins_with("res://")) {
				dep_path = dir.plus_file(dep_path).simplify_path();
				relative = true;
			}
			if (p_map.has(dep_path)) {
				dep_path = p_map[dep_path];
			}
			if (relative) {
				dep_path = p_path.path_to_file(dep_path); // From p_path's directory.
				if (dep_path.begins_with("./")) {
					dep_path = dep_path.substr(2, dep_path.length());
				}
			}
			ResourceFormatSaverBinaryInstance::save_unicode_string(fw, type);
			ResourceFormatSaverBinaryInstance::save_unicode_string(fw, dep_path);
		}
	}

	const int64_t size_diff = int64_t(fw->get_position()) - int64_t(fr->get_position());

	ok = ok && rw.read_count(count, 12);
	if (ok) {
		fw->store_32(count);
		for (uint32_t i = 0; ok && i < count; i++) {
			ok = rw.copy_string();
			if (!ok) {
				break;
			}
			const uint64_t offset = fr->get_64();
			if (fr->eof_reached() || offset >= rw.file_len) {
				ok = rw.fail("a resource offset lies outside the file");
				break;
			}
			fw->store_64(uint64_t(int64_t(offset) + size_diff));
		}
	}

	if (!ok || fr->eof_reached()) {
		rw.fail("the tables are cut short");
		rw.f.reset();
		rw.fw.reset();
		return ERR_FILE_CORRUPT;
	}

	// The records and the end marker are copied unchanged.
	uint8_t buffer[4096];
	while (true) {
		const int got = fr->get_buffer(buffer, int(sizeof(buffer)));
		if (got <= 0) {
			break;
		}
		fw->store_buffer(buffer, got);
	}

	// A copy cut short by a read that failed (a damaged block of a
	// compressed file) must not take the file's place.
	const Error read_err = fr->get_error();
	if ((read_err != OK && read_err != ERR_FILE_EOF) || uint64_t(fr->get_position()) < uint64_t(rw.file_len)) {
		rw.fail("its records cannot be read to the end");
		rw.f.reset();
		rw.fw.reset();
		return ERR_FILE_CORRUPT;
	}

	const bool write_failed = fw->get_error() != OK;
	fw->seek(md_at);
	fw->store_64(uint64_t(int64_t(importmd_ofs) + size_diff));

	rw.f.reset();
	if (write_failed) {
		// Freed unclosed with the rewriter, the new file goes and the old
		// one stays.
		return ERR_CANT_CREATE;
	}
	// The new file replaces the old one here, or not at all (a compressing
	// writer compresses and writes its content first).
	fw->close();
	const Error err = fw->get_error();
	return err == OK || err == ERR_FILE_EOF ? OK : ERR_CANT_CREATE;
}
