#include "asset_importer.h"

#include "import_settings.h"
#include "wav_decoder.h"

#include "core/image.h"
#include "core/io/config_file.h"
#include "core/io/image_loader.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_saver.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "core/scoped_owner.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/texture.h"

namespace {

typedef ScopedOwner<FileAccess *, MemdeletePolicy<FileAccess>> OwnedFile;
typedef ScopedOwner<DirAccess *, MemdeletePolicy<DirAccess>> OwnedDir;

// Writes go to this name beside the target and are renamed over it; it keeps
// the target's extension, which picks the resource saver.
String import_part_path(const String &p_path) {
	return p_path.get_basename() + ".part." + p_path.get_extension();
}

bool read_whole_file(const String &p_path, PoolVector<uint8_t> &r_bytes) {
	OwnedFile f(FileAccess::open(p_path, FileAccess::READ));
	if (!f) {
		return false;
	}
	const uint64_t len = f->get_len();
	if (len > uint64_t(INT32_MAX) || r_bytes.resize(int(len)) != OK) {
		return false;
	}
	if (len) {
		PoolVector<uint8_t>::Write w = r_bytes.write();
		if (f->get_buffer(w.ptr(), int(len)) != int(len)) {
			return false;
		}
	}
	return true;
}

// Stream texture file: "TUST", width, custom width, height, custom height
// (16 bits each; no custom size here), flags, then the data format word.
// Pictures of 8-bit channels are stored as one packed PNG per level, the
// rest raw in their own format.
Error write_stream_texture(const String &p_path, const Ref<Image> &p_image, uint32_t p_flags) {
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

	OwnedFile f(FileAccess::open(p_path, FileAccess::WRITE));
	if (!f) {
		return ERR_CANT_CREATE;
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

Error rename_into_place(const String &p_from, const String &p_to) {
	OwnedDir da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	FAIL_IF_V(!da, ERR_CANT_CREATE);
	return da->rename(p_from, p_to);
}

void remove_file(const String &p_path) {
	OwnedDir da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	if (da && da->file_exists(p_path)) {
		da->remove(p_path);
	}
}

} // namespace

AssetImporter::AssetImporter(const String &p_root) :
		root(p_root) {
}

Error AssetImporter::_import_texture(const String &p_source, const String &p_dest, const ImportSettings &p_settings, String &r_why) {
	Ref<Image> image;
	image.instance();
	const Error err = ImageLoader::load_image(p_source, image);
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
		r_why = "cannot write " + p_dest;
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

Error AssetImporter::_import_wav(const String &p_source, const String &p_dest, const ImportSettings &p_settings, String &r_why) {
	PoolVector<uint8_t> bytes;
	if (!read_whole_file(p_source, bytes)) {
		r_why = "cannot be read";
		return ERR_FILE_CANT_READ;
	}
	WavDecoder::Sound sound;
	const Error err = WavDecoder::decode(bytes.read().ptr(), uint64_t(bytes.size()), sound, r_why);
	if (err != OK) {
		return err;
	}
	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(sound.sixteen_bits ? AudioStreamSample::FORMAT_16_BITS : AudioStreamSample::FORMAT_8_BITS);
	sample->set_mix_rate(sound.mix_rate);
	sample->set_stereo(sound.stereo);
	sample->set_data(sound.data);
	if (p_settings.loop) {
		sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
		sample->set_loop_begin(0);
		sample->set_loop_end(sound.frames);
	}
	if (ResourceSaver::save(p_dest, sample) != OK) {
		r_why = "cannot write " + p_dest;
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

Error AssetImporter::_import_ogg(const String &p_source, const String &p_dest, const ImportSettings &p_settings, String &r_why) {
	PoolVector<uint8_t> bytes;
	if (!read_whole_file(p_source, bytes)) {
		r_why = "cannot be read";
		return ERR_FILE_CANT_READ;
	}
	Ref<AudioStreamOGGVorbis> stream;
	stream.instance();
	stream->set_data(bytes);
	if (stream->get_data().size() == 0) {
		r_why = "not an Ogg Vorbis file the decoder takes";
		return ERR_FILE_CORRUPT;
	}
	stream->set_loop(p_settings.loop);
	if (ResourceSaver::save(p_dest, stream) != OK) {
		r_why = "cannot write " + p_dest;
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

AssetImporter::Outcome AssetImporter::import_file(const String &p_relative, String &r_why) {
	const String extension = p_relative.get_extension().to_lower();
	String importer;
	String type;
	String dest_extension;
	List<String> image_extensions;
	ImageLoader::get_recognized_extensions(&image_extensions);
	if (image_extensions.find(extension)) {
		importer = IMPORTER_TEXTURE;
		type = "StreamTexture";
		dest_extension = "stex";
	} else if (extension == "wav") {
		importer = IMPORTER_WAV;
		type = "AudioStreamSample";
		// The binary loader knows a sample by the generic extension only.
		dest_extension = "res";
	} else if (extension == "ogg") {
		importer = IMPORTER_OGG;
		type = "AudioStreamOGGVorbis";
		dest_extension = "oggstr";
	} else {
		return NOT_AN_ASSET;
	}

	ImportSettings settings;
	if (settings.read(root, p_relative, r_why) != OK) {
		return FAILED;
	}

	const String source = root.plus_file(p_relative);
	const String res_path = "res://" + p_relative;
	const String dest_res = ResourceFormatImporter::get_singleton()->get_import_base_path(res_path) + "." + dest_extension;
	const String dest = root.plus_file(dest_res.substr(6, dest_res.length() - 6));
	const String side = source + ".import";
	const String md5 = FileAccess::get_md5(source);
	const String described = settings.describe();

	{
		Ref<ConfigFile> old;
		old.instance();
		if (FileAccess::exists(side) && old->load(side) == OK && String(old->get_value("deps", "source_md5", "")) == md5 && String(old->get_value("deps", "settings", "")) == described && String(old->get_value("remap", "path", "")) == dest_res && String(old->get_value("remap", "importer", "")) == importer && FileAccess::exists(dest)) {
			return UP_TO_DATE;
		}
	}

	{
		OwnedDir da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
		if (!da || da->make_dir_recursive(root.plus_file(IMPORT_DIR)) != OK) {
			r_why = "cannot make the folder " + root.plus_file(IMPORT_DIR);
			return FAILED;
		}
	}

	const String dest_part = import_part_path(dest);
	Error err = ERR_BUG;
	if (importer == IMPORTER_TEXTURE) {
		err = _import_texture(source, dest_part, settings, r_why);
	} else if (importer == IMPORTER_WAV) {
		err = _import_wav(source, dest_part, settings, r_why);
	} else {
		err = _import_ogg(source, dest_part, settings, r_why);
	}
	if (err != OK) {
		remove_file(dest_part);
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
	const String side_part = side + ".part";
	if (side_file->save(side_part) != OK) {
		remove_file(dest_part);
		r_why = "cannot write " + side_part;
		return FAILED;
	}
	if (rename_into_place(dest_part, dest) != OK) {
		remove_file(dest_part);
		remove_file(side_part);
		r_why = "cannot move the import into " + dest;
		return FAILED;
	}
	if (rename_into_place(side_part, side) != OK) {
		remove_file(side_part);
		r_why = "cannot move the side file into " + side;
		return FAILED;
	}
	return IMPORTED;
}

void AssetImporter::_walk(const String &p_relative_dir, Counts &r_counts) {
	const String dir = p_relative_dir.empty() ? root : root.plus_file(p_relative_dir);
	Vector<String> files;
	Vector<String> dirs;
	{
		OwnedDir da(DirAccess::open(dir));
		if (!da) {
			print_error("import-assets: " + dir + ": the folder cannot be read");
			r_counts.failed++;
			return;
		}
		da->list_dir_begin();
		bool is_dir = false;
		for (String name = da->get_next(&is_dir); !name.empty(); name = da->get_next(&is_dir)) {
			if (name.begins_with(".")) {
				continue;
			}
			(is_dir ? dirs : files).push_back(name);
		}
		da->list_dir_end();
	}
	files.sort();
	dirs.sort();

	for (int i = 0; i < files.size(); i++) {
		const String relative = p_relative_dir.empty() ? files[i] : p_relative_dir + "/" + files[i];
		String why;
		switch (import_file(relative, why)) {
			case IMPORTED:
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
			case NOT_AN_ASSET:
				break;
		}
	}
	for (int i = 0; i < dirs.size(); i++) {
		_walk(p_relative_dir.empty() ? dirs[i] : p_relative_dir + "/" + dirs[i], r_counts);
	}
}

AssetImporter::Counts AssetImporter::import_all() {
	Counts counts;
	_walk(String(), counts);
	return counts;
}
