#include "game_packer.h"

#include "core/error_macros.h"
#include "core/io/file_access_pack.h"
#include "core/io/pck_packer.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/sort_array.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

// Folders nest at most this deep in a game: far past any real game's tree,
// and it keeps the walk's recursion well inside the stack.
static const int GAME_DIR_DEPTH_LIMIT = 128;
// The executable and the pack are copied through a buffer of this size.
static const int COPY_BUFFER_SIZE = 65536;

typedef ScopedOwner<DirAccess *, MemdeletePolicy<DirAccess>> DirAccessOwner;

static String _real_path(const String &p_path) {
	char resolved[PATH_MAX];
	if (!realpath(p_path.utf8().get_data(), resolved)) {
		return String();
	}
	return String::utf8(resolved);
}

// A fresh name beside p_path for writing before the rename into place.
static String _temporary_beside(const String &p_path) {
	return p_path + ".part" + itos(getpid());
}

static Error _copy_bytes(FileAccess *p_from, FileAccess *p_to, uint64_t p_length) {
	Vector<uint8_t> buffer;
	FAIL_IF_V(buffer.resize(COPY_BUFFER_SIZE) != OK, ERR_OUT_OF_MEMORY);
	uint8_t *buf = buffer.ptrw();
	while (p_length > 0) {
		const int want = (int)MIN(p_length, (uint64_t)COPY_BUFFER_SIZE);
		const int got = p_from->get_buffer(buf, want);
		if (got <= 0) {
			return ERR_FILE_CANT_READ;
		}
		p_to->store_buffer(buf, got);
		p_length -= got;
	}
	return p_to->get_error() == ERR_FILE_CANT_WRITE ? ERR_FILE_CANT_WRITE : OK;
}

static Error _rename_into_place(const String &p_from, const String &p_to) {
	if (rename(p_from.utf8().get_data(), p_to.utf8().get_data()) != 0) {
		unlink(p_from.utf8().get_data());
		REPORT_ERROR("Could not move the new file into place at '" + p_to + "'.");
		return ERR_CANT_CREATE;
	}
	return OK;
}

GamePacker::GamePacker(const String &p_game_dir) :
		game_dir(p_game_dir) {
	while (game_dir.length() > 1 && game_dir.ends_with("/")) {
		game_dir = game_dir.substr(0, game_dir.length() - 1);
	}
}

Error GamePacker::collect() {
	files.clear();
	left_out.clear();
	FAIL_IF_V_MSG(!FileAccess::exists(game_dir.plus_file("project.tandu")), ERR_FILE_NOT_FOUND, "'" + game_dir + "' holds no project.tandu: it is not a game folder.");
	return _collect_dir("", 0);
}

Error GamePacker::_collect_dir(const String &p_relative, int p_depth) {
	const String dir_path = p_relative.empty() ? game_dir : game_dir.plus_file(p_relative);
	FAIL_IF_V_MSG(p_depth > GAME_DIR_DEPTH_LIMIT, ERR_FILE_CORRUPT, "Folders nest deeper than " + itos(GAME_DIR_DEPTH_LIMIT) + " levels at '" + dir_path + "'.");
	DirAccessOwner dir(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	FAIL_IF_V_MSG(dir->change_dir(dir_path) != OK, ERR_FILE_CANT_OPEN, "Could not open the folder '" + dir_path + "'.");

	struct Entry {
		String name;
		bool is_dir = false;
		bool is_link = false;
		bool operator<(const Entry &p_other) const { return name < p_other.name; }
	};
	Vector<Entry> entries;
	dir->list_dir_begin();
	for (String name = dir->get_next(); !name.empty(); name = dir->get_next()) {
		if (name == "." || name == "..") {
			continue;
		}
		// Hidden entries are a checkout's or an editor's, not the game's;
		// .import/ at the top holds the imported forms the game loads.
		if (name.begins_with(".") && !(p_relative.empty() && name == ".import")) {
			continue;
		}
		Entry entry;
		entry.name = name;
		entry.is_dir = dir->current_is_dir();
		struct stat flags;
		entry.is_link = lstat(dir_path.plus_file(name).utf8().get_data(), &flags) == 0 && S_ISLNK(flags.st_mode);
		entries.push_back(entry);
	}
	dir->list_dir_end();
	entries.sort();

	for (int i = 0; i < entries.size(); i++) {
		const Entry &entry = entries[i];
		const String relative = p_relative.empty() ? entry.name : p_relative.plus_file(entry.name);
		const String path = game_dir.plus_file(relative);
		if (entry.is_link) {
			const String target = _real_path(path);
			if (entry.is_dir) {
				left_out.push_back(relative + ": a link to a folder");
				continue;
			}
			if (target.empty() || !target.begins_with(game_dir + "/")) {
				left_out.push_back(relative + ": a link that leads out of the game folder");
				continue;
			}
		}
		if (entry.is_dir) {
			const Error err = _collect_dir(relative, p_depth + 1);
			if (err != OK) {
				return err;
			}
			continue;
		}
		if (entry.name.get_extension().to_lower() == "pck") {
			continue; // A pack made earlier, not a file of the game.
		}
		PackedFile file;
		file.res_path = "res://" + relative;
		file.source = path;
		files.push_back(file);
	}
	return OK;
}

Error GamePacker::_write_pack_to(const String &p_path) const {
	Ref<PCKPacker> packer;
	packer.instance();
	FAIL_IF_V_MSG(packer->pck_start(p_path, 0) != OK, ERR_CANT_CREATE, "Could not create '" + p_path + "'.");
	for (int i = 0; i < files.size(); i++) {
		const Error err = packer->add_file(files[i].res_path, files[i].source);
		if (err != OK) {
			packer->flush(false); // Closes the output, which the caller removes.
			FAIL_NOW_V_MSG(err, "Could not add '" + files[i].source + "' to the pack (a pack holds files under 2 GiB).");
		}
	}
	return packer->flush(false);
}

Error GamePacker::write_pack(const String &p_out) const {
	const String temporary = _temporary_beside(p_out);
	const Error err = _write_pack_to(temporary);
	if (err != OK) {
		unlink(temporary.utf8().get_data());
		return err;
	}
	return _rename_into_place(temporary, p_out);
}

// The appended form: the executable's bytes, then the pack with each of its
// table's offsets moved by the executable's length (they count from the
// start of the whole file), then the pack's length and the magic again, by
// which the run-time finds the pack at the end of the file.
Error GamePacker::write_executable(const String &p_executable, const String &p_out) const {
	FAIL_IF_V_MSG(_real_path(p_executable).empty(), ERR_FILE_NOT_FOUND, "No executable at '" + p_executable + "'.");
	FAIL_IF_V_MSG(_real_path(p_executable) == _real_path(p_out), ERR_INVALID_PARAMETER, "The output would overwrite the executable '" + p_executable + "'.");
	const String pack_path = _temporary_beside(p_out) + ".pck";
	const String temporary = _temporary_beside(p_out);
	Error err = _write_pack_to(pack_path);
	if (err == OK) {
		FileAccessOwner exe(FileAccess::open(p_executable, FileAccess::READ));
		FileAccessOwner pack(FileAccess::open(pack_path, FileAccess::READ));
		FileAccessOwner out(FileAccess::open(temporary, FileAccess::WRITE));
		if (!exe || !pack || !out) {
			err = ERR_CANT_OPEN;
			REPORT_ERROR("Could not open '" + p_executable + "', the pack or '" + temporary + "'.");
		} else {
			const uint64_t base = exe->get_len();
			const uint64_t pack_length = pack->get_len();
			err = _copy_bytes(exe.get(), out.get(), base);
			if (err == OK) {
				err = _copy_bytes(pack.get(), out.get(), pack_length);
			}
			if (err == OK) {
				// The table, as the packer wrote it: the count after the
				// 84-byte header, then per file its path, offset, size and
				// digest field.
				pack->seek(84);
				const int32_t count = (int32_t)pack->get_32();
				for (int32_t i = 0; i < count; i++) {
					const uint32_t path_length = pack->get_32();
					pack->seek(pack->get_position() + path_length);
					const uint64_t field = pack->get_position();
					const uint64_t offset = pack->get_64();
					out->seek(base + field);
					out->store_64(offset + base);
					pack->seek(pack->get_position() + 8 + 16);
				}
				out->seek_end();
				out->store_64(pack_length);
				out->store_32(PACK_HEADER_MAGIC);
				if (out->get_error() == ERR_FILE_CANT_WRITE) {
					err = ERR_FILE_CANT_WRITE;
				}
			}
			if (err != OK) {
				REPORT_ERROR("Could not write '" + temporary + "'.");
			}
		}
	}
	unlink(pack_path.utf8().get_data());
	if (err != OK) {
		unlink(temporary.utf8().get_data());
		return err;
	}
	chmod(temporary.utf8().get_data(), 0755);
	return _rename_into_place(temporary, p_out);
}
