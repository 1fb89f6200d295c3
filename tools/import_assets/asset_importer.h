#pragma once

#include "core/error_list.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess;
class GameFolder;
class ImportSettings;

// Brings a game directory's pictures and sounds into the forms the run-time
// loads, beside the side files its importer loader follows: res://a.png gets
// a.png.import naming res://.import/a.png-<digest>.stex, so a scene names
// res://a.png as it is.
//
// - pictures (every extension the image loaders take): a stream texture of
//   losslessly packed levels (PNG), with the filter, repeat and mipmap flags
//   of the file's settings; pictures of more than 8 bits a channel keep their
//   own pixel format, raw;
// - WAV: a sample stream (binary resource, .res);
// - Ogg Vorbis: an Ogg stream resource holding the file's bytes (.oggstr).
//
// A file is imported as what its first bytes show it is, when that is
// another kind the importer reads than its extension says (a JPEG saved as
// ufo.png), with a warning naming both.
//
// A side file also records the source's MD5 and the settings it was made
// with: a file whose digest and settings match, and whose import is there,
// is left alone. The digest recorded is the one of the bytes the import was
// made from, read once for both. Outputs are written in fresh folders beside
// their places and renamed into them, the import first and the side file
// last, so a file that cannot be read leaves its earlier import, and
// everything else, as it was. A file that was never imported and fails gets
// a side file that records why (and names no import), which the run-time
// reports when the file is loaded.
//
// Nothing is written through a link: a sub-folder or .import that is a
// symbolic link is refused by name (see GameFolder), each folder is opened
// once, from its parent, and walked once, however many names lead to it;
// folders nested deeper than GameFolder::DEPTH_LIMIT are refused by name.
// Only regular files are read: a named pipe, a socket or a device is refused
// as "not a file" before it is opened. Every file is written through the
// descriptor of the fresh folder it is made in (see StagingFolder), so no
// folder swapped for a link meanwhile leads a write out of the game.
class AssetImporter {
	String root;

public:
	// Names the importer writes in side files.
	static constexpr const char *IMPORTER_TEXTURE = "texture";
	static constexpr const char *IMPORTER_WAV = "wav";
	static constexpr const char *IMPORTER_OGG = "ogg_vorbis";
	// Where the imports go, under the game directory.
	static constexpr const char *IMPORT_DIR = ".import";

	enum Outcome {
		IMPORTED,
		UP_TO_DATE,
		NOT_AN_ASSET,
		FAILED
	};

	struct Counts {
		int imported = 0;
		int up_to_date = 0;
		int failed = 0;
	};

	// p_root: the game directory, absolute, without a trailing slash.
	explicit AssetImporter(const String &p_root);
	virtual ~AssetImporter() {}

	// Every file under the root whose kind is known, folders and files in
	// name order; hidden entries (a leading ".") are skipped. Prints one line
	// for each file brought in and one error naming each that failed.
	Counts import_all();

	// One file by its path from the root ("/" separated). On FAILED r_why
	// says what was wrong; r_warning says what a successful import should
	// know (its content is not what its extension says), or stays empty.
	Outcome import_file(const String &p_relative, String &r_why, String &r_warning);

protected:
	// Called between the read that tells whether a file is up to date and
	// the read that imports it: a test saves the file again here, as an
	// editor might at that moment.
	virtual void _between_reads(const String &p_relative) {}
	// Called each time the folders that a file's outputs (its import and
	// side file, or its failure record) are written in are made, before a
	// byte goes into them: a test swaps their names here, as another program
	// might at that moment.
	virtual void _before_writes(const String &p_relative) {}

private:
	// The real folders walked so far, by device and inode.
	Set<String> walked;

	// import_file of p_relative, a file of p_folder.
	Outcome _import_in(const GameFolder &p_folder, const String &p_relative, String &r_why, String &r_warning);
	Error _import_texture(int p_source_fd, const String &p_kind, FileAccess *p_dest, const ImportSettings &p_settings, String &r_md5, String &r_why);
	Error _import_wav(int p_source_fd, FileAccess *p_dest, const String &p_dest_res, const ImportSettings &p_settings, String &r_md5, String &r_why);
	Error _import_ogg(int p_source_fd, FileAccess *p_dest, const String &p_dest_res, const ImportSettings &p_settings, String &r_md5, String &r_why);
	void _record_failure(const GameFolder &p_folder, const String &p_name, const String &p_res_path, const String &p_importer, const String &p_type, const String &p_why);
	// Imports the files of p_folder (p_relative from the root) and lists its
	// sub-folders in r_sub_folders; false when it was walked already or
	// cannot be read (named on standard error).
	bool _walk_folder(const GameFolder &p_folder, const String &p_relative, Vector<String> &r_sub_folders, Counts &r_counts);
};
