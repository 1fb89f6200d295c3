#include "asset_importer.h"

#include "bytes_file.h"
#include "descriptor_file.h"
#include "game_folder.h"
#include "import_logger.h"
#include "import_settings.h"
#include "staging_folder.h"
#include "wav_decoder.h"

#include "core/image.h"
#include "core/io/config_file.h"
#include "core/io/image_loader.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/md5.h"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "core/scoped_owner.h"
#include "core/shown_bytes.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "modules/stb_vorbis/ogg_vorbis_decoder.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/texture.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A source file is read in pieces of this size: large enough that the
// system calls cost nothing beside the reading, small beside any sound.
const uint32_t READ_PIECE = 1 << 20;
// The first bytes of a file, which tell what it is.
const int SNIFF_BYTES = 32;

struct OwnedFd {
	int fd = -1;
	OwnedFd() {}
	~OwnedFd() {
		if (fd >= 0) {
			close(fd);
		}
	}
	OwnedFd(const OwnedFd &) = delete;
	OwnedFd &operator=(const OwnedFd &) = delete;
};

String errno_text() {
	return String::utf8(strerror(errno));
}

// Reads up to p_size bytes at p_position, as many as there are.
int64_t read_some(int p_fd, uint64_t p_position, uint8_t *p_to, uint32_t p_size) {
	uint32_t done = 0;
	while (done < p_size) {
		const ssize_t n = pread(p_fd, p_to + done, p_size - done, off_t(p_position + done));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0) {
			return -1;
		}
		if (n == 0) {
			break;
		}
		done += uint32_t(n);
	}
	return done;
}

bool read_exactly(void *p_fd, uint64_t p_position, uint8_t *p_to, uint32_t p_size) {
	return read_some(*(const int *)p_fd, p_position, p_to, p_size) == int64_t(p_size);
}

String digest_text(MD5_CTX &p_md5) {
	MD5Final(&p_md5);
	return String::md5(p_md5.digest);
}

// The MD5 of the whole file, as it is now.
Error digest_file(int p_fd, String &r_md5) {
	Vector<uint8_t> piece;
	FAIL_IF_V(piece.resize(READ_PIECE) != OK, ERR_OUT_OF_MEMORY);
	MD5_CTX md5;
	MD5Init(&md5);
	for (uint64_t pos = 0;;) {
		const int64_t n = read_some(p_fd, pos, piece.ptrw(), READ_PIECE);
		if (n < 0) {
			return ERR_FILE_CANT_READ;
		}
		if (n == 0) {
			break;
		}
		MD5Update(&md5, piece.ptrw(), uint32_t(n));
		pos += uint64_t(n);
	}
	r_md5 = digest_text(md5);
	return OK;
}

// The whole file in memory with the digest of those very bytes.
Error read_whole_file(int p_fd, PoolVector<uint8_t> &r_bytes, String &r_md5, String &r_why) {
	struct stat st;
	if (fstat(p_fd, &st) != 0) {
		r_why = "cannot be read (" + errno_text() + ")";
		return ERR_FILE_CANT_READ;
	}
	if (uint64_t(st.st_size) > uint64_t(INT32_MAX)) {
		r_why = "the file is larger than the importer reads (2 GiB)";
		return ERR_FILE_CANT_READ;
	}
	const uint32_t size = uint32_t(st.st_size);
	if (r_bytes.resize(int(size)) != OK) {
		r_why = "out of memory";
		return ERR_OUT_OF_MEMORY;
	}
	uint8_t extra;
	{
		PoolVector<uint8_t>::Write w = r_bytes.write();
		if (read_some(p_fd, 0, w.ptr(), size) != int64_t(size) || read_some(p_fd, size, &extra, 1) != 0) {
			r_why = "the file changed while it was read (run the import again when it is saved)";
			return ERR_FILE_CANT_READ;
		}
		MD5_CTX md5;
		MD5Init(&md5);
		if (size) {
			MD5Update(&md5, w.ptr(), size);
		}
		r_md5 = digest_text(md5);
	}
	return OK;
}

// The kind of file its first bytes show ("png", "jpg", "webp", "bmp",
// "hdr", "wav", "ogg"), or "" when they show none of those. SVG and TGA
// have no signature to tell them by; their extension is taken at its word.
String kind_of_content(const uint8_t *p_bytes, int p_size) {
	const auto starts = [&](const char *p_magic, int p_at = 0) {
		const int n = int(strlen(p_magic));
		return p_size >= p_at + n && memcmp(p_bytes + p_at, p_magic, n) == 0;
	};
	if (starts("\x89PNG\r\n\x1a\n")) {
		return "png";
	}
	if (starts("\xff\xd8\xff")) {
		return "jpg";
	}
	if (starts("RIFF") && starts("WEBP", 8)) {
		return "webp";
	}
	if (starts("RIFF") && starts("WAVE", 8)) {
		return "wav";
	}
	if (starts("OggS")) {
		return "ogg";
	}
	if (starts("#?RADIANCE") || starts("#?RGBE")) {
		return "hdr";
	}
	// "BM" alone is two bytes any file may start with: the size of the
	// header that follows the file header must be one of the known ones.
	if (starts("BM") && p_size >= 18) {
		const uint32_t header = uint32_t(p_bytes[14]) | (uint32_t(p_bytes[15]) << 8) | (uint32_t(p_bytes[16]) << 16) | (uint32_t(p_bytes[17]) << 24);
		if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124) {
			return "bmp";
		}
	}
	return String();
}

// What an extension says a file is, in the names kind_of_content uses.
String kind_of_extension(const String &p_extension) {
	const String extension = p_extension.to_lower();
	return extension == "jpeg" ? String("jpg") : extension;
}

String kind_name(const String &p_kind) {
	static const char *const names[][2] = { { "png", "PNG" }, { "jpg", "JPEG" }, { "webp", "WebP" }, { "bmp", "BMP" }, { "hdr", "Radiance HDR" }, { "wav", "WAV" }, { "ogg", "Ogg Vorbis" } };
	for (const auto &name : names) {
		if (p_kind == name[0]) {
			return name[1];
		}
	}
	return p_kind.to_upper();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_utf8(const char *p_name) {
	const unsigned char *c = (const unsigned char *)p_name;
	while (*c) {
		int follow = 0;
		uint32_t code = 0;
		uint32_t least = 0;
		if (*c < 0x80) {
			c++;
			continue;
		} else if ((*c & 0xe0) == 0xc0) {
			follow = 1;
			code = *c & 0x1f;
			least = 0x80;
		} else if ((*c & 0xf0) == 0xe0) {
			follow = 2;
			code = *c & 0x0f;
			least = 0x800;
		} else if ((*c & 0xf8) == 0xf0) {
			follow = 3;
			code = *c & 0x07;
			least = 0x10000;
		} else {
			return false;
		}
		c++;
		for (int i = 0; i < follow; i++, c++) {
			if ((*c & 0xc0) != 0x80) {
				return false;
			}
			code = (code << 6) | (*c & 0x3f);
		}
		if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
			return false;
		}
	}
	return true;
}

// Stream texture file: "TUST", width, custom width, height, custom height
// (16 bits each; no custom size here), flags, then the data format word.
// Pictures of 8-bit channels are stored as one packed PNG per level, the
// rest raw in their own format.
Error write_stream_texture(FileAccess *f, const Ref<Image> &p_image, uint32_t p_flags) {
	const Image::Format format = p_image->get_format();
	const bool packed = format == Image::FORMAT_L8 || format == Image::FORMAT_LA8 || format == Image::FORMAT_RGB8 || format == Image::FORMAT_RGBA8;
	uint32_t data_format = uint32_t(format);
	if (p_image->has_mipmaps()) {
		data_format |= StreamTexture::FORMAT_BIT_HAS_MIPMAPS;
	}
	if (packed) {
		data_format |= StreamTexture::FORMAT_BIT_LOSSLESS;
	}

	Vector<PoolVector<uint8_t>> levels;
	if (packed) {
		FAIL_NULL_V(Image::lossless_packer, ERR_UNAVAILABLE);
		const int count = p_image->get_mipmap_count() + 1;
		const PoolVector<uint8_t> all = p_image->get_data();
		for (int i = 0; i < count; i++) {
			int ofs, size, w, h;
			p_image->get_mipmap_offset_size_and_dimensions(i, ofs, size, w, h);
			PoolVector<uint8_t> level_data;
			FAIL_IF_V(level_data.resize(size) != OK, ERR_OUT_OF_MEMORY);
			memcpy(level_data.write().ptr(), all.read().ptr() + ofs, size);
			Ref<Image> level;
			level.instance();
			level->create(w, h, false, format, level_data);
			const PoolVector<uint8_t> blob = Image::lossless_packer(level);
			FAIL_IF_V(blob.size() == 0, ERR_CANT_CREATE);
			levels.push_back(blob);
		}
	}

	f->store_buffer((const uint8_t *)"TUST", 4);
	f->store_16(uint16_t(p_image->get_width()));
	f->store_16(0);
	f->store_16(uint16_t(p_image->get_height()));
	f->store_16(0);
	f->store_32(p_flags);
	f->store_32(data_format);
	if (packed) {
		f->store_32(uint32_t(levels.size()));
		for (int i = 0; i < levels.size(); i++) {
			f->store_32(uint32_t(levels[i].size()));
			f->store_buffer(levels[i].read().ptr(), levels[i].size());
		}
	} else {
		const PoolVector<uint8_t> data = p_image->get_data();
		f->store_buffer(data.read().ptr(), data.size());
	}
	return f->get_error() == OK ? OK : ERR_FILE_CANT_WRITE;
}

// What the run-time does instead with a file of p_extension (lower case)
// that other tools import and this importer leaves as it is, so that a
// user who gave one learns it was not taken; empty for every other file.
static String skipped_kind_note(const String &p_extension) {
	if (p_extension == "csv") {
		return "translation tables in CSV are not imported; give the texts as a .po file named in the project setting locale/translations";
	}
	if (p_extension == "obj" || p_extension == "gltf" || p_extension == "glb" || p_extension == "dae" || p_extension == "fbx") {
		return "3D scene files are not imported; build the scene from meshes in a .tscn";
	}
	return String();
}

// Whether the importer takes files of p_extension (lower case).
bool is_asset_extension(const String &p_extension) {
	if (p_extension == "wav" || p_extension == "ogg") {
		return true;
	}
	List<String> image_extensions;
	ImageLoader::get_recognized_extensions(&image_extensions);
	return image_extensions.find(p_extension) != nullptr;
}

// Saves p_resource, as the binary saver writes it, into p_dest: the file
// to be found at p_dest_res.
Error save_binary_resource(FileAccess *p_dest, const String &p_dest_res, const Ref<Resource> &p_resource, String &r_why) {
	ResourceFormatSaverBinaryInstance saver;
	if (saver.save_to_file(p_dest, p_dest_res, p_resource) != OK) {
		r_why = "cannot write";
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

// One folder of a walk, held open while its sub-folders are walked.
struct WalkLevel {
	GameFolder folder;
	String relative;
	Vector<String> sub_folders;
	int next = 0;
};

} // namespace

AssetImporter::AssetImporter(const String &p_root) :
		root(p_root) {
}

Error AssetImporter::_import_texture(int p_source_fd, const String &p_kind, FileAccess *p_dest, const ImportSettings &p_settings, String &r_md5, String &r_why) {
	PoolVector<uint8_t> bytes;
	Error err = read_whole_file(p_source_fd, bytes, r_md5, r_why);
	if (err != OK) {
		return err;
	}
	Ref<Image> image;
	image.instance();
	{
		// The loader goes by the extension of the name it is given.
		BytesFile file(bytes);
		ImportLogger::Quiet quiet;
		err = ImageLoader::load_image("source." + p_kind, image, &file);
	}
	if (err != OK || image->empty()) {
		r_why = "the picture cannot be read (corrupt, or not what its extension says)";
		return err != OK ? err : ERR_FILE_CORRUPT;
	}
	if (image->get_width() > 0xffff || image->get_height() > 0xffff) {
		r_why = "the picture is larger than a stream texture holds";
		return ERR_INVALID_DATA;
	}
	uint32_t flags = 0;
	if (p_settings.filter) {
		flags |= Texture::FLAG_FILTER;
	}
	if (p_settings.repeat) {
		flags |= Texture::FLAG_REPEAT;
	}
	if (p_settings.mipmaps) {
		flags |= Texture::FLAG_MIPMAPS;
		if (image->generate_mipmaps() != OK) {
			r_why = "mipmaps cannot be made for a picture in the " + Image::get_format_name(image->get_format()) + " format";
			return ERR_UNAVAILABLE;
		}
	}
	if (write_stream_texture(p_dest, image, flags) != OK) {
		r_why = "cannot write";
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

Error AssetImporter::_import_wav(int p_source_fd, FileAccess *p_dest, const String &p_dest_res, const ImportSettings &p_settings, String &r_md5, String &r_why) {
	struct stat st;
	if (fstat(p_source_fd, &st) != 0) {
		r_why = "cannot be read (" + errno_text() + ")";
		return ERR_FILE_CANT_READ;
	}
	// The header first: a sound too long for a sample is refused before its
	// bytes are read. Then the whole file once, for its digest and its sound.
	WavDecoder decoder;
	int fd = p_source_fd;
	Error err = decoder.begin(read_exactly, &fd, uint64_t(st.st_size), r_why);
	if (err != OK) {
		return err;
	}
	Vector<uint8_t> piece;
	if (piece.resize(READ_PIECE) != OK) {
		r_why = "out of memory";
		return ERR_OUT_OF_MEMORY;
	}
	MD5_CTX md5;
	MD5Init(&md5);
	for (uint64_t pos = 0;;) {
		const int64_t n = read_some(p_source_fd, pos, piece.ptrw(), READ_PIECE);
		if (n < 0) {
			r_why = "cannot be read (" + errno_text() + ")";
			return ERR_FILE_CANT_READ;
		}
		if (n == 0) {
			break;
		}
		MD5Update(&md5, piece.ptrw(), uint32_t(n));
		err = decoder.feed(pos, piece.ptr(), uint64_t(n), r_why);
		if (err != OK) {
			return err;
		}
		pos += uint64_t(n);
	}
	WavDecoder::Sound sound;
	err = decoder.finish(sound, r_why);
	if (err != OK) {
		return err;
	}
	r_md5 = digest_text(md5);

	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(sound.sixteen_bits ? AudioStreamSample::FORMAT_16_BITS : AudioStreamSample::FORMAT_8_BITS);
	sample->set_mix_rate(sound.mix_rate);
	sample->set_stereo(sound.stereo);
	sample->set_data(sound.data);
	// The sample holds its own copy from here on.
	sound.data = PoolVector<uint8_t>();
	if (p_settings.loop) {
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_begin(0);
		sample->set_loop_end(sound.frames);
	}
	return save_binary_resource(p_dest, p_dest_res, sample, r_why);
}

Error AssetImporter::_import_ogg(int p_source_fd, FileAccess *p_dest, const String &p_dest_res, const ImportSettings &p_settings, String &r_md5, String &r_why) {
	PoolVector<uint8_t> bytes;
	Error err = read_whole_file(p_source_fd, bytes, r_md5, r_why);
	if (err != OK) {
		return err;
	}
	// Saved up to its last good page, as far as the decoders are given it:
	// what follows plays no sound, and each load of the import then checks
	// the pages alone, not a tail of junk a hostile file can make slow.
	uint64_t pages_end = 0;
	{
		PoolVector<uint8_t>::Read r = bytes.read();
		pages_end = OggVorbisDecoder::find_pages(bytes.size() ? r.ptr() : nullptr, uint64_t(bytes.size())).end;
	}
	if (pages_end < uint64_t(bytes.size())) {
		FAIL_IF_V(bytes.resize(int(pages_end)) != OK, ERR_OUT_OF_MEMORY);
	}
	Ref<AudioStreamOGGVorbis> stream;
	stream.instance();
	{
		ImportLogger::Quiet quiet;
		stream->set_data(bytes);
	}
	if (stream->get_data().size() == 0) {
		r_why = "not an Ogg Vorbis file the decoder takes";
		return ERR_FILE_CORRUPT;
	}
	stream->set_loop(p_settings.loop);
	return save_binary_resource(p_dest, p_dest_res, stream, r_why);
}

void AssetImporter::_record_failure(const GameFolder &p_folder, const String &p_name, const String &p_res_path, const String &p_importer, const String &p_type, const String &p_why) {
	// Only where no import was made yet: an earlier import stays in use.
	const String side = p_folder.get_path() + "/" + p_name + ".import";
	if (FileAccess::exists(side)) {
		Ref<ConfigFile> old;
		old.instance();
		if (old->load(side) != OK || !old->has_section_key(ResourceFormatImporter::IMPORT_FAILURE_SECTION, ResourceFormatImporter::IMPORT_FAILURE_KEY)) {
			return;
		}
	}
	// No path: the importer loader finds nothing to load, and the loader
	// registry reports the recorded failure.
	Ref<ConfigFile> record;
	record.instance();
	record->set_value("remap", "importer", p_importer);
	record->set_value("remap", "type", p_type);
	record->set_value("remap", "valid", false);
	record->set_value(ResourceFormatImporter::IMPORT_FAILURE_SECTION, "source_file", p_res_path);
	record->set_value(ResourceFormatImporter::IMPORT_FAILURE_SECTION, ResourceFormatImporter::IMPORT_FAILURE_KEY, p_why);
	StagingFolder staging;
	String why;
	if (staging.make(p_folder, why) != OK) {
		return;
	}
	_before_writes(p_res_path.trim_prefix("res://"));
	int fd = -1;
	if (staging.create_file("side", fd, why) != OK) {
		return;
	}
	DescriptorFile side_file(fd);
	const Error err = record->save_to_file(&side_file);
	side_file.close();
	if (err == OK && side_file.get_error() == OK) {
		staging.move_into_place("side", p_name + ".import", why);
	}
}

AssetImporter::Outcome AssetImporter::import_file(const String &p_relative, String &r_why, String &r_warning) {
	if (!is_asset_extension(p_relative.get_extension().to_lower())) {
		return NOT_AN_ASSET;
	}
	GameFolder folder;
	if (folder.open(root, p_relative.get_base_dir(), false, r_why) != OK) {
		return FAILED;
	}
	return _import_in(folder, p_relative, r_why, r_warning);
}

AssetImporter::Outcome AssetImporter::_import_in(const GameFolder &p_folder, const String &p_relative, String &r_why, String &r_warning) {
	const String extension = p_relative.get_extension().to_lower();
	if (!is_asset_extension(extension)) {
		return NOT_AN_ASSET;
	}

	// The run-time opens the file by its whole path and finds its side file
	// by name: both must fit the system's limits.
	const String file_name = p_relative.get_file();
	if ((file_name + ".import").utf8().length() > NAME_MAX) {
		r_why = "the name is too long: with \".import\" after it, it passes the system's limit of " + itos(NAME_MAX) + " bytes, so it cannot have a side file";
		return FAILED;
	}
	if ((root.plus_file(p_relative) + ".import").utf8().length() >= PATH_MAX) {
		r_why = "the path is too long: with \".import\" after it, it passes the system's limit of " + itos(PATH_MAX - 1) + " bytes, so the engine cannot load it";
		return FAILED;
	}

	ImportSettings settings;
	if (settings.read(root, p_relative, r_why) != OK) {
		return FAILED;
	}

	// Only a regular file is read: a named pipe would block the open, a
	// device may act on it. So the entry is looked at before it is opened
	// (a link to a file is followed, as the walk takes it), and what was
	// opened is looked at again, should the name have changed in between:
	// O_NONBLOCK keeps a pipe swapped in meanwhile from blocking the open,
	// O_NOCTTY a terminal from becoming the command's.
	const GameFolder &folder = p_folder;
	const CharString name = file_name.utf8();
	struct stat st;
	if (fstatat(folder.get_fd(), name.get_data(), &st, 0) != 0) {
		r_why = "cannot be read (" + errno_text() + ")";
		return FAILED;
	}
	if (!S_ISREG(st.st_mode)) {
		r_why = "not a file";
		return FAILED;
	}
	OwnedFd source;
	source.fd = openat(folder.get_fd(), name.get_data(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (source.fd < 0 || fstat(source.fd, &st) != 0) {
		r_why = "cannot be read (" + errno_text() + ")";
		return FAILED;
	}
	if (!S_ISREG(st.st_mode)) {
		r_why = "not a file";
		return FAILED;
	}

	// What the file is, by its content where that tells, else by its name.
	uint8_t head[SNIFF_BYTES];
	const int64_t head_size = read_some(source.fd, 0, head, SNIFF_BYTES);
	if (head_size < 0) {
		r_why = "cannot be read (" + errno_text() + ")";
		return FAILED;
	}
	const String named_kind = kind_of_extension(extension);
	const String content_kind = kind_of_content(head, int(head_size));
	String kind = named_kind;
	String warning;
	if (!content_kind.empty() && content_kind != named_kind) {
		kind = content_kind;
		warning = "its content is " + kind_name(kind) + ", not " + kind_name(named_kind) + " as its extension says: imported as " + kind_name(kind);
	}

	String importer;
	String type;
	String dest_extension;
	if (kind == "wav") {
		importer = IMPORTER_WAV;
		type = "AudioStreamSample";
		// The binary loader knows a sample by the generic extension only.
		dest_extension = "res";
	} else if (kind == "ogg") {
		importer = IMPORTER_OGG;
		type = "AudioStreamOGGVorbis";
		dest_extension = "oggstr";
	} else {
		importer = IMPORTER_TEXTURE;
		type = "StreamTexture";
		dest_extension = "stex";
	}

	const String res_path = "res://" + p_relative;
	const String dest_res = ResourceFormatImporter::get_singleton()->get_import_base_path(res_path) + "." + dest_extension;
	const String dest_name = dest_res.get_file();
	const String dest = root.plus_file(IMPORT_DIR).plus_file(dest_name);
	const String side = folder.get_path() + "/" + file_name + ".import";
	const String described = settings.describe();

	{
		// A sound too long for a sample is refused by its header, before its
		// digest is taken.
		if (kind == "wav") {
			WavDecoder header;
			int fd = source.fd;
			const Error err = header.begin(read_exactly, &fd, uint64_t(st.st_size), r_why);
			if (err != OK) {
				_record_failure(folder, file_name, res_path, importer, type, r_why);
				return FAILED;
			}
		}
		String md5;
		if (digest_file(source.fd, md5) != OK) {
			r_why = "cannot be read (" + errno_text() + ")";
			return FAILED;
		}
		Ref<ConfigFile> old;
		old.instance();
		if (FileAccess::exists(side) && old->load(side) == OK && String(old->get_value("deps", "source_md5", "")) == md5 && String(old->get_value("deps", "settings", "")) == described && String(old->get_value("remap", "path", "")) == dest_res && String(old->get_value("remap", "importer", "")) == importer && FileAccess::exists(dest)) {
			return UP_TO_DATE;
		}
	}

	_between_reads(p_relative);

	GameFolder imports;
	if (imports.open(root, IMPORT_DIR, true, r_why) != OK) {
		return FAILED;
	}
	StagingFolder import_staging;
	if (import_staging.make(imports, r_why) != OK) {
		return FAILED;
	}
	StagingFolder side_staging;
	if (side_staging.make(folder, r_why) != OK) {
		return FAILED;
	}
	_before_writes(p_relative);

	// The staged name keeps the extension the import has.
	const String staged = "import." + dest_extension;
	int staged_fd = -1;
	if (import_staging.create_file(staged, staged_fd, r_why) != OK) {
		return FAILED;
	}
	// The digest of the bytes the import is made from.
	String md5;
	Error err = ERR_BUG;
	{
		DescriptorFile staged_file(staged_fd);
		if (importer == IMPORTER_TEXTURE) {
			err = _import_texture(source.fd, kind == named_kind ? extension : kind, &staged_file, settings, md5, r_why);
		} else if (importer == IMPORTER_WAV) {
			err = _import_wav(source.fd, &staged_file, dest_res, settings, md5, r_why);
		} else {
			err = _import_ogg(source.fd, &staged_file, dest_res, settings, md5, r_why);
		}
		staged_file.close();
		if (err == OK && staged_file.get_error() != OK) {
			err = ERR_FILE_CANT_WRITE;
		}
	}
	if (err == ERR_FILE_CANT_WRITE) {
		r_why = "cannot write " + dest;
		return FAILED;
	}
	if (err != OK) {
		_record_failure(folder, file_name, res_path, importer, type, r_why);
		return FAILED;
	}

	// What the importer loader reads comes first, in [remap]; [deps] is ours.
	Ref<ConfigFile> side_file;
	side_file.instance();
	side_file->set_value("remap", "importer", importer);
	side_file->set_value("remap", "type", type);
	side_file->set_value("remap", "path", dest_res);
	side_file->set_value("deps", "source_file", res_path);
	side_file->set_value("deps", "source_md5", md5);
	side_file->set_value("deps", "settings", described);
	Array dest_files;
	dest_files.push_back(dest_res);
	side_file->set_value("deps", "dest_files", dest_files);
	int side_fd = -1;
	if (side_staging.create_file("side", side_fd, r_why) != OK) {
		return FAILED;
	}
	{
		DescriptorFile staged_side(side_fd);
		err = side_file->save_to_file(&staged_side);
		staged_side.close();
		if (err != OK || staged_side.get_error() != OK) {
			r_why = "cannot write " + side;
			return FAILED;
		}
	}
	if (import_staging.move_into_place(staged, dest_name, r_why) != OK) {
		return FAILED;
	}
	if (side_staging.move_into_place("side", file_name + ".import", r_why) != OK) {
		return FAILED;
	}
	r_warning = warning;
	return IMPORTED;
}

bool AssetImporter::_walk_folder(const GameFolder &p_folder, const String &p_relative, Vector<String> &r_sub_folders, Counts &r_counts) {
	const String shown_dir = p_relative.empty() ? String("res://") : "res://" + p_relative + "/";
	// Each real folder once, whatever names lead to it.
	const String identity = itos(int64_t(p_folder.get_device())) + ":" + itos(int64_t(p_folder.get_inode()));
	if (walked.has(identity)) {
		return false;
	}
	walked.insert(identity);

	Vector<String> files;
	{
		DIR *d = fdopendir(dup(p_folder.get_fd()));
		if (!d) {
			print_error("import-assets: " + shown_dir + ": the folder cannot be read");
			r_counts.failed++;
			return false;
		}
		for (struct dirent *e = readdir(d); e; e = readdir(d)) {
			const char *name = e->d_name;
			if (name[0] == '.') {
				continue;
			}
			struct stat st;
			if (fstatat(p_folder.get_fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
				continue;
			}
			bool is_dir = S_ISDIR(st.st_mode);
			if (S_ISLNK(st.st_mode)) {
				struct stat target;
				is_dir = fstatat(p_folder.get_fd(), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
			}
			if (!is_utf8(name)) {
				// A res:// path is text: the engine cannot name this one.
				const String shown = shown_bytes(name);
				if (is_dir || is_asset_extension(shown.get_extension().to_lower())) {
					print_error("import-assets: " + shown_dir + shown + ": the name is not UTF-8 text, so no res:// path names it: rename it");
					r_counts.failed++;
				}
				continue;
			}
			const String entry = String::utf8(name);
			if (is_dir && S_ISLNK(st.st_mode)) {
				// A link to a folder is not followed: the folder is walked
				// under its own name when it is in the game, and refused
				// when it leads out of it.
				char real[PATH_MAX];
				const String link_path = p_folder.get_path() + "/" + entry;
				const bool inside = realpath(link_path.utf8().get_data(), real) && (String::utf8(real) == root || String::utf8(real).begins_with(root + "/"));
				if (!inside) {
					print_error("import-assets: " + shown_dir + entry + " is a symbolic link to a folder outside the game: refused, the importer writes only in the game's own folders");
					r_counts.failed++;
				}
				continue;
			}
			(is_dir ? r_sub_folders : files).push_back(entry);
		}
		closedir(d);
	}
	files.sort();
	r_sub_folders.sort();

	for (int i = 0; i < files.size(); i++) {
		const String relative = p_relative.empty() ? files[i] : p_relative + "/" + files[i];
		String why;
		String warning;
		switch (_import_in(p_folder, relative, why, warning)) {
			case IMPORTED:
				if (!warning.empty()) {
					print_error("import-assets: res://" + relative + ": warning: " + warning);
				}
				print_line("imported res://" + relative);
				r_counts.imported++;
				break;
			case UP_TO_DATE:
				r_counts.up_to_date++;
				break;
			case FAILED:
				print_error("import-assets: res://" + relative + ": " + why);
				r_counts.failed++;
				break;
			case NOT_AN_ASSET: {
				const String note = skipped_kind_note(relative.get_extension().to_lower());
				if (!note.empty()) {
					print_line("skipped res://" + relative + ": " + note);
				}
			} break;
		}
	}
	return true;
}

AssetImporter::Counts AssetImporter::import_all() {
	Counts counts;
	walked.clear();
	// Depth first, folders and files in name order, without recursion: a
	// level per folder open, each opened from its parent's, and a nest past
	// the limit refused where it passes it.
	WalkLevel levels[GameFolder::DEPTH_LIMIT + 1];
	String why;
	if (levels[0].folder.open(root, String(), false, why) != OK) {
		print_error("import-assets: " + why);
		counts.failed++;
		return counts;
	}
	if (!_walk_folder(levels[0].folder, String(), levels[0].sub_folders, counts)) {
		return counts;
	}
	for (int depth = 0; depth >= 0;) {
		WalkLevel &level = levels[depth];
		if (level.next == level.sub_folders.size()) {
			level.folder.close();
			depth--;
			continue;
		}
		const String &name = level.sub_folders[level.next++];
		const String relative = level.relative.empty() ? name : level.relative + "/" + name;
		if (depth == GameFolder::DEPTH_LIMIT) {
			print_error("import-assets: res://" + relative + ": folders nest deeper than " + itos(GameFolder::DEPTH_LIMIT) + " levels: left out, with everything in it");
			counts.failed++;
			continue;
		}
		WalkLevel &child = levels[depth + 1];
		child.relative = relative;
		child.sub_folders.clear();
		child.next = 0;
		if (child.folder.open_in(level.folder, name, why) != OK) {
			print_error("import-assets: " + why);
			counts.failed++;
			continue;
		}
		if (_walk_folder(child.folder, relative, child.sub_folders, counts)) {
			depth++;
		} else {
			child.folder.close();
		}
	}
	return counts;
}
