#pragma once

#include "core/error_list.h"
#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/list.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess;

// A decoder of one or more image file formats, known by file extension.
//
// A file's header may claim any size, and the memory for the pixels is taken
// before they are decoded. Every loader therefore checks the claim twice
// before it allocates: against the data that can follow in the file (the
// least a valid encoding of that many pixels takes), and against the decoded
// size the project allows. A refusal reports why.
class ImageFormatLoader {
	friend class ImageLoader;
	friend class ResourceFormatLoaderImage;

public:
	// The most one image may take once decoded, in MiB (of the format the
	// loader makes, without mipmaps). The default holds an 8192 x 8192 RGBA8
	// picture, past the largest texture the devices we run on take, while a
	// 32-bit process keeps the rest of its address space for the game; a tiny
	// file can no longer take a gigabyte and seconds before it is found bad.
	static constexpr const char *MAX_DECODED_SIZE_SETTING = "rendering/limits/images/max_decoded_size_mb";
	static const int DEFAULT_MAX_DECODED_SIZE_MB = 256;

	// The limit in bytes: the setting's value (at least 1 MiB), or the
	// default where there are no project settings.
	static uint64_t get_max_decoded_size();

	// Whether a p_width x p_height image in p_format may be decoded: sides
	// from 1 to the image's limits (else ERR_FILE_CORRUPT) and a size within
	// the setting (else ERR_OUT_OF_MEMORY). Reports why not, naming the file
	// kind (such as "PNG").
	static Error check_decoded_size(const char *p_kind, int64_t p_width, int64_t p_height, Image::Format p_format);
	// Whether a file of p_available bytes may hold the p_needed bytes that
	// the least encoding of its p_width x p_height pixels takes, counted from
	// the file's start: else ERR_FILE_CORRUPT, reported. Checked before the
	// decoded size, as a file too short for its header is corrupt whatever
	// it claims.
	static Error check_data_claim(const char *p_kind, int64_t p_width, int64_t p_height, uint64_t p_needed, uint64_t p_available);

protected:
	// Decodes the open file into the image; ERR_FILE_UNRECOGNIZED passes the
	// file on to the next loader.
	virtual Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) = 0;
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// Letter case ignored.
	bool recognize(const String &p_extension) const;
	// The whole file from its start, for decoders that take bytes in memory;
	// the file is closed afterwards. An empty file is corrupt.
	static Error _read_whole_file(FileAccess *p_fileaccess, PoolVector<uint8_t> &r_bytes);

public:
	virtual ~ImageFormatLoader() {}
};

// The image format loaders of the build, asked in the order they were added.
// The list does not own them: each is deleted by whoever added it.
class ImageLoader {
	friend class ResourceFormatLoaderImage;

	static Vector<ImageFormatLoader *> loader;

public:
	// Decodes the file with the first loader that recognises its extension and
	// does not refuse it. A file passed in stays open and the caller's.
	static Error load_image(String p_file, Ref<Image> p_image, FileAccess *p_custom = nullptr, bool p_force_linear = false, float p_scale = 1.0);
	static void get_recognized_extensions(List<String> *p_extensions);
	// The first loader that claims the extension; null when none does.
	static ImageFormatLoader *recognize(const String &p_extension);
	static Vector<ImageFormatLoader *> &get_image_format_loaders();

	static void add_image_format_loader(ImageFormatLoader *p_loader);
	static void remove_image_format_loader(ImageFormatLoader *p_loader);

	// Empties the list; the loaders themselves are deleted by their owners.
	static void cleanup();
};

// The loader of the engine's image files (extension "image"): the magic
// "TUIM", the inner format's extension as a length-prefixed string, then a
// file of that format, read by the first image loader that claims it.
class ResourceFormatLoaderImage : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderImage, ResourceFormatLoader);

protected:
	static void _bind_methods();

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
