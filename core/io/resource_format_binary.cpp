#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/io/resources_being_read.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/resource_cache.h"

#include <cstring>

using namespace BinaryResource;

namespace {

static_assert(sizeof(float) == 4, "pool arrays are read as blocks of 32-bit words");
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Color) == 16, "pool array elements are packed 32-bit words");

bool machine_is_big_endian() {
	const uint16_t probe = 1;
	uint8_t first;
	memcpy(&first, &probe, 1);
	return first == 0;
}

void swap_words(uint8_t *p_data, uint64_t p_words) {
	for (uint64_t i = 0; i < p_words; i++) {
		uint8_t *w = p_data + i * 4;
		SWAP(w[0], w[3]);
		SWAP(w[1], w[2]);
	}
}

String localize(const String &p_path) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	return ps ? ps->localize_path(p_path) : p_path;
}


// Makes room for entry p_index of a table of p_count entries, doubling the
// table as its entries are read; false when it does not fit in memory.
template <typename T>
bool room_for_entry(Vector<T> &r_table, uint32_t p_index, uint32_t p_count) {
	// Small tables, the usual ones, take their whole count at once (the
	// small-limits build grows every table of more than two entries).
#ifndef TANDU_SMALL_LIMITS
	const uint32_t FIRST_ROOM = 256;
#else
	const uint32_t FIRST_ROOM = 2;
#endif
	if (p_index < uint32_t(r_table.size())) {
		return true;
	}
	const uint32_t grown = MIN(p_count, MAX(FIRST_ROOM, uint32_t(r_table.size()) * 2));
	return r_table.resize(int(grown)) == OK;
}

} // namespace

uint32_t ResourceInteractiveLoaderBinary::_bytes_left() const {
	const uint64_t pos = _position();
	const uint64_t left = pos < file_len ? file_len - pos : 0;
	// Buffers and arrays are sized with int: nothing larger is ever read.
	return left < 0x7FFFFFFF ? uint32_t(left) : 0x7FFFFFFF;
}

void ResourceInteractiveLoaderBinary::_drop_block() {
	block_start = f->get_position();
	block_read = 0;
	block_end = 0;
}

void ResourceInteractiveLoaderBinary::_seek(uint64_t p_position) {
	read_past_end = false;
	// Records usually follow one another: a position inside the block needs
	// no file access.
	if (p_position >= block_start && p_position - block_start <= uint64_t(block_end)) {
		block_read = int(p_position - block_start);
		return;
	}
	f->seek(p_position);
	_drop_block();
}

_FORCE_INLINE_ int ResourceInteractiveLoaderBinary::_read(uint8_t *p_dst, int p_length) {
	if (p_length <= block_end - block_read) {
		if (p_length > 0) {
			memcpy(p_dst, block.ptr() + block_read, p_length);
			block_read += p_length;
		}
		return p_length > 0 ? p_length : 0;
	}
	return _read_slow(p_dst, p_length);
}

int ResourceInteractiveLoaderBinary::_read_slow(uint8_t *p_dst, int p_length) {
	// What the block still holds, then the next block (or, for data larger
	// than a block, the file straight into p_dst).
	int done = block_end - block_read;
	if (done > 0) {
		memcpy(p_dst, block.ptr() + block_read, done);
	}
	block_start += uint64_t(block_end);
	block_read = 0;
	block_end = 0;
	const int wanted = p_length - done;
	if (wanted >= READ_BLOCK_SIZE) {
		const int got = f->get_buffer(p_dst + done, wanted);
		if (got > 0) {
			block_start += uint64_t(got);
			done += got;
		}
	} else if (block.size() >= READ_BLOCK_SIZE || block.resize(READ_BLOCK_SIZE) == OK) {
		const int got = f->get_buffer(block.ptrw(), READ_BLOCK_SIZE);
		block_end = got > 0 ? got : 0;
		const int taken = MIN(wanted, block_end);
		if (taken > 0) {
			memcpy(p_dst + done, block.ptr(), taken);
		}
		block_read = taken;
		done += taken;
	}
	if (done < p_length) {
		memset(p_dst + done, 0, p_length - done);
		read_past_end = true;
	}
	return done;
}

_FORCE_INLINE_ uint16_t ResourceInteractiveLoaderBinary::_get_16() {
	uint8_t b[2];
	_read(b, 2);
	return big_endian ? uint16_t((b[0] << 8) | b[1]) : uint16_t(b[0] | (b[1] << 8));
}

_FORCE_INLINE_ uint32_t ResourceInteractiveLoaderBinary::_get_32() {
	uint8_t b[4];
	_read(b, 4);
	if (big_endian) {
		return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
	}
	return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

_FORCE_INLINE_ uint64_t ResourceInteractiveLoaderBinary::_get_64() {
	// Two words, the low one first in the file's order.
	const uint64_t first = _get_32();
	const uint64_t second = _get_32();
	return big_endian ? (first << 32) | second : (second << 32) | first;
}

_FORCE_INLINE_ float ResourceInteractiveLoaderBinary::_get_float() {
	const uint32_t bits = _get_32();
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

_FORCE_INLINE_ double ResourceInteractiveLoaderBinary::_get_double() {
	const uint64_t bits = _get_64();
	double value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

Error ResourceInteractiveLoaderBinary::_corrupt(const String &p_what) {
	REPORT_ERROR("Corrupt binary resource file '" + local_path + "': " + p_what + ".");
	return ERR_FILE_CORRUPT;
}

bool ResourceInteractiveLoaderBinary::_read_string_bytes(uint32_t p_length, String &r_string) {
	if (p_length == 0) {
		r_string = String();
		return true;
	}
	if (p_length > _bytes_left()) {
		_corrupt("a text of " + itos(p_length) + " bytes runs past the end of the file");
		return false;
	}
	// Decoding stops at the first zero byte and never reads past the length.
	if (int(p_length) <= block_end - block_read) {
		const uint8_t *text = block.ptr() + block_read;
		block_read += int(p_length);
		// Names, class names and paths are mostly plain ASCII: each byte is
		// its character, without the two passes of the UTF-8 decoder. Such a
		// text usually ends in its zero byte, so it is copied as it is
		// checked into a block of that length, written in place (a block
		// r_string shares is let go first, not copied).
		if (text[0] == 0) {
			r_string = String();
			return true;
		}
		if (text[0] < 0x80) {
			r_string = String();
			if (r_string.resize(int(p_length)) != OK) {
				_corrupt("a text of " + itos(p_length) + " bytes does not fit in memory");
				return false;
			}
			CharType *dst = r_string.ptrw();
			int ascii = 0;
			while (ascii < int(p_length) && text[ascii] && text[ascii] < 0x80) {
				dst[ascii] = CharType(text[ascii]);
				ascii++;
			}
			if (ascii == int(p_length) - 1 && text[ascii] == 0) {
				dst[ascii] = 0;
				return true;
			}
			if (ascii == int(p_length) || text[ascii] == 0) {
				// Cut short by an earlier zero byte, or no zero byte at all.
				if (r_string.resize(ascii + 1) != OK) {
					_corrupt("a text of " + itos(p_length) + " bytes does not fit in memory");
					return false;
				}
				r_string.ptrw()[ascii] = 0;
				return true;
			}
		}
		r_string = String::utf8((const char *)text, int(p_length));
		return true;
	}
	// Where the file's length is only claimed, a long text is read in
	// doubling steps, as arrays are.
	uint32_t done = 0;
	uint32_t step = length_is_claimed ? MIN(p_length, uint32_t(CLAIMED_FIRST_READ)) : p_length;
	while (true) {
		if (uint32_t(str_buf.size()) < step && str_buf.resize(int(step)) != OK) {
			_corrupt("a text of " + itos(p_length) + " bytes does not fit in memory");
			return false;
		}
		if (_read((uint8_t *)str_buf.ptrw() + done, int(step - done)) != int(step - done)) {
			_corrupt("a text is cut short");
			return false;
		}
		done = step;
		if (done == p_length) {
			break;
		}
		step = uint32_t(MIN(uint64_t(p_length), uint64_t(step) * 2));
	}
	r_string = String::utf8(str_buf.ptr(), int(p_length));
	return true;
}

bool ResourceInteractiveLoaderBinary::_read_internal_path(IntResource &r_entry) {
	const uint32_t length = _get_32();
	if (read_past_end) {
		_corrupt("a text length is cut short");
		return false;
	}
	r_entry.local_index = -1;
	// "local://", 1 to 9 digits without a leading zero, and the zero byte:
	// read as its number where it lies, without a string made for it.
	if (length >= LOCAL_PREFIX_LENGTH + 2 && length <= LOCAL_PREFIX_LENGTH + 10 && length <= uint32_t(block_end - block_read)) {
		const uint8_t *text = block.ptr() + block_read;
		const int digits_length = int(length) - LOCAL_PREFIX_LENGTH - 1;
		const uint8_t *digits = text + LOCAL_PREFIX_LENGTH;
		bool plain = memcmp(text, "local://", LOCAL_PREFIX_LENGTH) == 0 && text[length - 1] == 0 && (digits[0] != '0' || digits_length == 1);
		int value = 0;
		for (int i = 0; plain && i < digits_length; i++) {
			plain = digits[i] >= '0' && digits[i] <= '9';
			value = value * 10 + int(digits[i] - '0');
		}
		if (plain) {
			block_read += int(length);
			r_entry.path = String();
			r_entry.local_index = value;
			return true;
		}
	}
	if (!_read_string_bytes(length, r_entry.path)) {
		return false;
	}
	int index = 0;
	if (_local_index(r_entry.path, index)) {
		r_entry.local_index = index;
	}
	return true;
}

bool ResourceInteractiveLoaderBinary::_read_table_name(StringName &r_name) {
	const uint32_t length = _get_32();
	if (read_past_end) {
		_corrupt("a text length is cut short");
		return false;
	}
	// A plain ASCII name ending in its zero byte is interned from the bytes
	// where they lie, without a string made for it first (as bytes: where
	// char is unsigned, a UTF-8 byte is above 0 too, and interning it as
	// it lies would give each byte a character of its own).
	if (length > 0 && length <= uint32_t(block_end - block_read)) {
		const uint8_t *text = block.ptr() + block_read;
		uint32_t ascii = 0;
		while (ascii < length && text[ascii] && text[ascii] < 0x80) {
			ascii++;
		}
		if (ascii < length && text[ascii] == 0) {
			block_read += int(length);
			r_name = ascii ? StringName((const char *)text) : StringName();
			return true;
		}
	}
	String name;
	if (!_read_string_bytes(length, name)) {
		return false;
	}
	r_name = name;
	return true;
}

bool ResourceInteractiveLoaderBinary::_read_record_type() {
	const uint32_t length = _get_32();
	if (read_past_end) {
		_corrupt("a text length is cut short");
		return false;
	}
	// The same class as the record before: its bytes are compared where
	// they lie, and the name, its interned form and the verdict stay.
	const bool in_block = length <= uint32_t(block_end - block_read);
	if (record_class_verdict != RECORD_CLASS_UNKNOWN && length > 0 && length == uint32_t(record_type_bytes.size()) && in_block && memcmp(block.ptr() + block_read, record_type_bytes.ptr(), length) == 0) {
		block_read += int(length);
		return true;
	}
	record_type_bytes.clear();
	if (in_block && length > 1) {
		const uint8_t *text = block.ptr() + block_read;
		uint32_t ascii = 0;
		while (ascii < length - 1 && text[ascii] && text[ascii] < 0x80) {
			ascii++;
		}
		if (ascii == length - 1 && text[ascii] == 0 && record_type_bytes.resize(int(length)) == OK) {
			memcpy(record_type_bytes.ptrw(), text, length);
		}
	}
	String t;
	if (!_read_string_bytes(length, t)) {
		record_type_bytes.clear();
		return false;
	}
	if (record_class_verdict == RECORD_CLASS_UNKNOWN || t != record_type) {
		record_type = t;
		record_class = t;
		if (ClassDB::is_singleton_class(record_class)) {
			record_class_verdict = RECORD_CLASS_SINGLETON;
		} else if (ClassDB::class_exists(record_class) && ClassDB::can_instance(record_class)) {
			record_class_verdict = RECORD_CLASS_CREATABLE;
		} else {
			record_class_verdict = RECORD_CLASS_REFUSED;
		}
	}
	return true;
}

bool ResourceInteractiveLoaderBinary::_read_string(String &r_string) {
	const uint32_t length = _get_32();
	if (read_past_end) {
		_corrupt("a text length is cut short");
		return false;
	}
	return _read_string_bytes(length, r_string);
}

_FORCE_INLINE_ bool ResourceInteractiveLoaderBinary::_find_name(StringName &r_inline, const StringName *&r_name) {
	const uint32_t word = _get_32();
	// What the saver writes: an index into the name table.
	if (word < uint32_t(string_map.size()) && !read_past_end) {
		r_name = &string_map[int(word)];
		return true;
	}
	return _find_name_slow(word, r_inline, r_name);
}

bool ResourceInteractiveLoaderBinary::_find_name_slow(uint32_t p_word, StringName &r_inline, const StringName *&r_name) {
	if (read_past_end) {
		_corrupt("a name is cut short");
		return false;
	}
	if (p_word & 0x80000000) {
		String text;
		if (!_read_string_bytes(p_word & 0x7FFFFFFF, text)) {
			return false;
		}
		r_inline = text;
		r_name = &r_inline;
		return true;
	}
	_corrupt("name index " + itos(p_word) + " is outside the name table of " + itos(string_map.size()) + " entries");
	return false;
}

bool ResourceInteractiveLoaderBinary::_read_name(StringName &r_name) {
	StringName inline_name;
	const StringName *found = nullptr;
	if (!_find_name(inline_name, found)) {
		return false;
	}
	r_name = *found;
	return true;
}

String ResourceInteractiveLoaderBinary::_resolve_dependency_path(const String &p_path) {
	// A file may only lead into the project or the user data: anything else
	// is refused before it reaches the file system.
	String path = ResourceLoader::confine_path(p_path, localize(res_path.get_base_dir()));
	if (path.empty()) {
		REPORT_ERROR("Binary resource file '" + local_path + "' refers to '" + p_path + "', which is outside res:// and user://.");
		return String();
	}
	if (remaps.has(path)) {
		path = remaps[path];
	}
	return path;
}

Error ResourceInteractiveLoaderBinary::_parse_object(Variant &r_v) {
	const uint32_t kind = _get_32();
	if (read_past_end) {
		return _corrupt("an object reference is cut short");
	}
	switch (kind) {
		case OBJECT_EMPTY: {
			r_v = Variant();
		} break;
		case OBJECT_EXTERNAL_RESOURCE: {
			String ext_type;
			String ext_path;
			if (!_read_string(ext_type) || !_read_string(ext_path)) {
				return ERR_FILE_CORRUPT;
			}
			const String path = _resolve_dependency_path(ext_path);
			Ref<Resource> res;
			if (!path.empty()) {
				res = ResourceLoader::load(path, ext_type);
			}
			if (res.is_null()) {
				REPORT_WARNING("Couldn't load resource: " + (path.empty() ? ext_path : path));
			}
			r_v = res;
		} break;
		case OBJECT_INTERNAL_RESOURCE: {
			const uint32_t index = _get_32();
			if (read_past_end) {
				return _corrupt("an object reference is cut short");
			}
			// One this load made is what the cache holds under the path the
			// reference names, without the way through the loader.
			if (Resource *made = _get_made(index)) {
				r_v = Ref<Resource>(made);
				break;
			}
			const String path = res_path + "::" + itos(index);
			Ref<Resource> res = ResourceLoader::load(path);
			if (res.is_null()) {
				REPORT_WARNING("Couldn't load resource: " + path);
			}
			r_v = res;
		} break;
		case OBJECT_EXTERNAL_RESOURCE_INDEX: {
			const uint32_t index = _get_32();
			if (read_past_end) {
				return _corrupt("an object reference is cut short");
			}
			if (index >= uint32_t(external_resources.size())) {
				REPORT_WARNING("Broken external resource! (index out of size)");
				r_v = Variant();
				break;
			}
			const ExtResource &ext = external_resources[int(index)];
			const String path = _resolve_dependency_path(ext.path);
			Ref<Resource> res;
			if (!path.empty()) {
				res = ResourceLoader::load(path, ext.type);
			}
			if (res.is_null()) {
				REPORT_WARNING("Couldn't load resource: " + (path.empty() ? ext.path : path));
			}
			r_v = res;
		} break;
		default: {
			FAIL_NOW_V(ERR_FILE_CORRUPT);
		}
	}
	if (r_v.get_type() == Variant::OBJECT && ResourcesBeingRead::any()) {
		const Ref<Resource> held = r_v;
		// Only a file the saver would never write does this (it refuses
		// cycles): by its own sub-index, or by a path that names it.
		if (record_being_read && held.ptr() == record_being_read) {
			r_v = Variant();
			return _corrupt("a resource refers to itself");
		}
		// Files that refer to each other: what a load through the cache
		// gives for the way back, a null reference, and the load goes on.
		if (ResourcesBeingRead::has(held.ptr())) {
			REPORT_ERROR("Binary resource file '" + local_path + "' refers back to '" + held->get_path() + "', which is still being loaded: the reference is left empty.");
			r_v = Ref<Resource>();
		}
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_image(Variant &r_v) {
	const uint32_t encoding = _get_32();
	if (read_past_end) {
		return _corrupt("image data is cut short");
	}
	Ref<Image> image;
	image.instance();
	if (encoding == 0) {
		r_v = image;
		return OK;
	}

	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t mipmaps = 0;
	uint32_t format = 0;
	if (encoding == 1) {
		width = _get_32();
		height = _get_32();
		mipmaps = _get_32();
		format = _get_32();
		if (!read_past_end && (format >> 24) != 0) {
			REPORT_ERROR("Format version for encoded binary image is too new");
			return ERR_PARSE_ERROR;
		}
	}
	const uint32_t length = _get_32();
	if (read_past_end) {
		return _corrupt("image data is cut short");
	}
	if (length > _bytes_left()) {
		return _corrupt("image data of " + itos(length) + " bytes runs past the end of the file");
	}
	PoolVector<uint8_t> data;
	const Error err = _read_pool_array(data, length, "image data");
	if (err != OK) {
		return err;
	}
	// Padded to whole words.
	uint8_t padding[3];
	_read(padding, int((4 - length % 4) % 4));

	if (encoding == 1) {
		// create() checks the size, the format and the byte count itself and
		// leaves the image empty when they disagree.
		if ((format & 0xFFFFFF) < uint32_t(Image::FORMAT_MAX) && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
			image->create(int(width), int(height), mipmaps != 0, Image::Format(format & 0xFFFFFF), data);
		}
	} else if (encoding == 2 || encoding == 3) {
		Ref<Image> (*unpacker)(const PoolVector<uint8_t> &) = encoding == 2 ? Image::lossless_unpacker : Image::lossy_unpacker;
		if (unpacker && data.size()) {
			Ref<Image> unpacked = unpacker(data);
			if (unpacked.is_valid()) {
				image = unpacked;
			}
		}
	}
	r_v = image;
	return OK;
}

template <typename T>
Error ResourceInteractiveLoaderBinary::_read_pool_array(PoolVector<T> &r_array, uint32_t p_count, const char *p_what) {
	const uint64_t element_size = sizeof(T);
	// Word arrays whose file order is not the machine's are swapped word by
	// word once read; bytes have no order.
	const bool swap = element_size > 1 && big_endian != machine_is_big_endian();
	uint64_t made = p_count;
	if (length_is_claimed) {
		made = MIN(uint64_t(p_count), MAX(uint64_t(1), uint64_t(CLAIMED_FIRST_READ) / element_size));
	}
	uint64_t done = 0;
	while (true) {
		if (r_array.resize(int(made)) != OK) {
			return _corrupt(String(p_what) + " of " + itos(p_count) + " elements does not fit in memory");
		}
		if (made > done) {
			typename PoolVector<T>::Write w = r_array.write();
			uint8_t *bytes = (uint8_t *)w.ptr() + done * element_size;
			const uint64_t length = (made - done) * element_size;
			_read(bytes, int(length));
			if (swap) {
				swap_words(bytes, length / 4);
			}
		}
		if (read_past_end) {
			return _corrupt(String(p_what) + " of " + itos(p_count) + " elements is cut short");
		}
		done = made;
		if (done == p_count) {
			return OK;
		}
		made = MIN(uint64_t(p_count), done * 2);
	}
}

Error ResourceInteractiveLoaderBinary::_parse_pool_words(Variant &r_v, int p_code) {
	const uint32_t count = _get_32();
	if (read_past_end) {
		return _corrupt("an array count is cut short");
	}
	uint32_t components = 1;
	switch (p_code) {
		case VARIANT_VECTOR2_ARRAY:
			components = 2;
			break;
		case VARIANT_VECTOR3_ARRAY:
			components = 3;
			break;
		case VARIANT_COLOR_ARRAY:
			components = 4;
			break;
		default:
			break;
	}
	// 64-bit arithmetic: the product cannot wrap, also on 32-bit machines.
	const uint64_t words = uint64_t(count) * components;
	if (words * 4 > _bytes_left()) {
		return _corrupt("an array of " + itos(count) + " elements runs past the end of the file");
	}
	// Read as one block straight into the array's storage (in doubling
	// steps where the file's length is only claimed); the words are turned
	// into the machine's order afterwards when the file's differs.
	auto fill = [&](auto &p_array) -> Error {
		const Error err = _read_pool_array(p_array, count, "an array");
		if (err != OK) {
			return err;
		}
		r_v = p_array;
		return OK;
	};

	switch (p_code) {
		case VARIANT_INT_ARRAY: {
			PoolVector<int> array;
			return fill(array);
		}
		case VARIANT_REAL_ARRAY: {
			PoolVector<real_t> array;
			return fill(array);
		}
		case VARIANT_VECTOR2_ARRAY: {
			PoolVector<Vector2> array;
			return fill(array);
		}
		case VARIANT_VECTOR3_ARRAY: {
			PoolVector<Vector3> array;
			return fill(array);
		}
		default: {
			PoolVector<Color> array;
			return fill(array);
		}
	}
}

Error ResourceInteractiveLoaderBinary::_parse_variant(Variant &r_v, int p_depth) {
	const uint32_t code = _get_32();
	if (read_past_end) {
		return _corrupt("a value is cut short");
	}

	switch (code) {
		case VARIANT_NIL: {
			r_v = Variant();
		} break;
		case VARIANT_BOOL: {
			r_v = _get_32() != 0;
		} break;
		case VARIANT_INT: {
			r_v = int64_t(int32_t(_get_32()));
		} break;
		case VARIANT_INT64: {
			r_v = int64_t(_get_64());
		} break;
		case VARIANT_REAL: {
			r_v = _get_float();
		} break;
		case VARIANT_DOUBLE: {
			r_v = _get_double();
		} break;
		case VARIANT_STRING: {
			String text;
			if (!_read_string(text)) {
				return ERR_FILE_CORRUPT;
			}
			r_v = text;
		} break;
		case VARIANT_VECTOR2: {
			Vector2 v;
			v.x = _get_float();
			v.y = _get_float();
			r_v = v;
		} break;
		case VARIANT_RECT2: {
			Rect2 v;
			v.position.x = _get_float();
			v.position.y = _get_float();
			v.size.x = _get_float();
			v.size.y = _get_float();
			r_v = v;
		} break;
		case VARIANT_VECTOR3: {
			Vector3 v;
			v.x = _get_float();
			v.y = _get_float();
			v.z = _get_float();
			r_v = v;
		} break;
		case VARIANT_PLANE: {
			Plane v;
			v.normal.x = _get_float();
			v.normal.y = _get_float();
			v.normal.z = _get_float();
			v.d = _get_float();
			r_v = v;
		} break;
		case VARIANT_QUAT: {
			Quat v;
			v.x = _get_float();
			v.y = _get_float();
			v.z = _get_float();
			v.w = _get_float();
			r_v = v;
		} break;
		case VARIANT_AABB: {
			AABB v;
			v.position.x = _get_float();
			v.position.y = _get_float();
			v.position.z = _get_float();
			v.size.x = _get_float();
			v.size.y = _get_float();
			v.size.z = _get_float();
			r_v = v;
		} break;
		case VARIANT_MATRIX32: {
			Transform2D v;
			for (int i = 0; i < 3; i++) {
				v.columns[i].x = _get_float();
				v.columns[i].y = _get_float();
			}
			r_v = v;
		} break;
		case VARIANT_MATRIX3: {
			Basis v;
			for (int i = 0; i < 3; i++) {
				v.rows[i].x = _get_float();
				v.rows[i].y = _get_float();
				v.rows[i].z = _get_float();
			}
			r_v = v;
		} break;
		case VARIANT_TRANSFORM: {
			Transform v;
			for (int i = 0; i < 3; i++) {
				v.basis.rows[i].x = _get_float();
				v.basis.rows[i].y = _get_float();
				v.basis.rows[i].z = _get_float();
			}
			v.origin.x = _get_float();
			v.origin.y = _get_float();
			v.origin.z = _get_float();
			r_v = v;
		} break;
		case VARIANT_COLOR: {
			Color v;
			v.r = _get_float();
			v.g = _get_float();
			v.b = _get_float();
			v.a = _get_float();
			r_v = v;
		} break;
		case VARIANT_NODE_PATH: {
			const uint32_t name_count = _get_16();
			const uint32_t subname_word = _get_16();
			if (read_past_end) {
				return _corrupt("a node path is cut short");
			}
			const bool absolute = (subname_word & 0x8000) != 0;
			uint32_t subname_count = subname_word & 0x7FFF;
			if (ver_format < FORMAT_VERSION) {
				subname_count++;
			}
			if (uint64_t(name_count + subname_count) * 4 > _bytes_left()) {
				return _corrupt("a node path of " + itos(name_count + subname_count) + " names runs past the end of the file");
			}
			Vector<StringName> names;
			Vector<StringName> subnames;
			for (uint32_t i = 0; i < name_count + subname_count; i++) {
				StringName name;
				if (!_read_name(name)) {
					return ERR_FILE_CORRUPT;
				}
				if (i < name_count) {
					names.push_back(name);
				} else {
					subnames.push_back(name);
				}
			}
			r_v = NodePath(names, subnames, absolute);
		} break;
		case VARIANT_RID: {
			// A server's handle cannot outlive the server: only its number.
			r_v = int64_t(_get_32());
		} break;
		case VARIANT_OBJECT: {
			const Error err = _parse_object(r_v);
			if (err != OK) {
				return err;
			}
		} break;
		case VARIANT_DICTIONARY: {
			const uint32_t count = _get_32() & 0x7FFFFFFF;
			if (read_past_end) {
				return _corrupt("a dictionary count is cut short");
			}
			// Each entry takes at least two value codes.
			if (uint64_t(count) * 8 > _bytes_left()) {
				return _corrupt("a dictionary of " + itos(count) + " entries runs past the end of the file");
			}
			if (count && p_depth >= MAX_NESTING) {
				return _corrupt("arrays and dictionaries nest deeper than " + itos(MAX_NESTING) + " levels");
			}
			Dictionary d;
			for (uint32_t i = 0; i < count; i++) {
				Variant key;
				Variant value;
				Error err = _parse_variant(key, p_depth + 1);
				if (err == OK) {
					err = _parse_variant(value, p_depth + 1);
				}
				// The inner fault has been reported; one report per fault.
				if (err != OK) {
					return ERR_FILE_CORRUPT;
				}
				d[key] = value;
			}
			r_v = d;
		} break;
		case VARIANT_ARRAY: {
			const uint32_t count = _get_32() & 0x7FFFFFFF;
			if (read_past_end) {
				return _corrupt("an array count is cut short");
			}
			if (uint64_t(count) * 4 > _bytes_left()) {
				return _corrupt("an array of " + itos(count) + " elements runs past the end of the file");
			}
			if (count && p_depth >= MAX_NESTING) {
				return _corrupt("arrays and dictionaries nest deeper than " + itos(MAX_NESTING) + " levels");
			}
			// Grown element by element: memory follows what the file really
			// holds, not what nested counts claim. Each element is read into
			// its place (nothing else holds this array while it is filled).
			Array a;
			for (uint32_t i = 0; i < count; i++) {
				a.push_back(Variant());
				if (a.size() != int(i) + 1) {
					return _corrupt("an array of " + itos(count) + " elements does not fit in memory");
				}
				if (_parse_variant(a.ptrw()[i], p_depth + 1) != OK) {
					return ERR_FILE_CORRUPT;
				}
			}
			r_v = a;
		} break;
		case VARIANT_RAW_ARRAY: {
			const uint32_t count = _get_32();
			if (read_past_end) {
				return _corrupt("an array count is cut short");
			}
			if (count > _bytes_left()) {
				return _corrupt("a byte array of " + itos(count) + " bytes runs past the end of the file");
			}
			PoolVector<uint8_t> array;
			const Error err = _read_pool_array(array, count, "a byte array");
			if (err != OK) {
				return err;
			}
			uint8_t padding[3];
			_read(padding, int((4 - count % 4) % 4));
			r_v = array;
		} break;
		case VARIANT_INT_ARRAY:
		case VARIANT_REAL_ARRAY:
		case VARIANT_VECTOR2_ARRAY:
		case VARIANT_VECTOR3_ARRAY:
		case VARIANT_COLOR_ARRAY: {
			const Error err = _parse_pool_words(r_v, int(code));
			if (err != OK) {
				return err;
			}
		} break;
		case VARIANT_STRING_ARRAY: {
			const uint32_t count = _get_32();
			if (read_past_end) {
				return _corrupt("an array count is cut short");
			}
			if (uint64_t(count) * 4 > _bytes_left()) {
				return _corrupt("a text array of " + itos(count) + " elements runs past the end of the file");
			}
			PoolVector<String> array;
			// Each text takes at least its length word.
			uint32_t made = length_is_claimed ? MIN(count, uint32_t(CLAIMED_FIRST_READ / 4)) : count;
			uint32_t i = 0;
			while (true) {
				if (array.resize(int(made)) != OK) {
					return _corrupt("a text array of " + itos(count) + " elements does not fit in memory");
				}
				{
					PoolVector<String>::Write w = array.write();
					for (; i < made; i++) {
						if (!_read_string(w[i])) {
							return ERR_FILE_CORRUPT;
						}
					}
				}
				if (made == count) {
					break;
				}
				made = uint32_t(MIN(uint64_t(count), uint64_t(made) * 2));
			}
			r_v = array;
		} break;
		case VARIANT_IMAGE: {
			const Error err = _parse_image(r_v);
			if (err != OK) {
				return err;
			}
		} break;
		default: {
			FAIL_NOW_V(ERR_FILE_CORRUPT);
		}
	}

	if (read_past_end) {
		return _corrupt("a value is cut short");
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::parse_variant(Variant &r_v) {
	FAIL_NULL_V(f, ERR_UNCONFIGURED);
	Variant value;
	const Error err = _parse_variant(value, 0);
	if (err == OK) {
		r_v = value;
	}
	return err;
}

void ResourceInteractiveLoaderBinary::_set_made(uint32_t p_subindex, Resource *p_resource) {
	if (p_subindex < uint32_t(made_by_small_index.size())) {
		made_by_small_index.write_proxy[int(p_subindex)] = p_resource;
	} else {
		made_by_index.set(uint64_t(p_subindex) + 1, p_resource);
	}
}

Resource *ResourceInteractiveLoaderBinary::_get_made(uint32_t p_subindex) const {
	if (p_subindex < uint32_t(made_by_small_index.size())) {
		return made_by_small_index[int(p_subindex)];
	}
	Resource *const *made = made_by_index.getptr(uint64_t(p_subindex) + 1);
	return made ? *made : nullptr;
}

void ResourceInteractiveLoaderBinary::set_local_path(const String &p_local_path) {
	res_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderBinary::get_resource() {
	return resource;
}

int ResourceInteractiveLoaderBinary::get_stage() const {
	return stage;
}

int ResourceInteractiveLoaderBinary::get_stage_count() const {
	return external_resources.size() + internal_resources.size();
}

void ResourceInteractiveLoaderBinary::set_translation_remapped(bool p_remapped) {
	translation_remapped = p_remapped;
}

// Whether p_path is "local://" and a number written as itos writes it (no
// sign, no leading zero, at most 9 digits so that it fits an int); its value.
bool ResourceInteractiveLoaderBinary::_local_index(const String &p_path, int &r_index) {
	static const char prefix[] = "local://";
	static_assert(sizeof(prefix) - 1 == LOCAL_PREFIX_LENGTH, "prefix length");
	const int len = p_path.length();
	if (len <= LOCAL_PREFIX_LENGTH || len > LOCAL_PREFIX_LENGTH + 9) {
		return false;
	}
	const CharType *text = p_path.ptr();
	for (int i = 0; i < LOCAL_PREFIX_LENGTH; i++) {
		if (text[i] != CharType(prefix[i])) {
			return false;
		}
	}
	const CharType *digits = text + LOCAL_PREFIX_LENGTH;
	if (digits[0] == '0' && len > LOCAL_PREFIX_LENGTH + 1) {
		return false;
	}
	int value = 0;
	for (int i = 0; i < len - LOCAL_PREFIX_LENGTH; i++) {
		if (digits[i] < '0' || digits[i] > '9') {
			return false;
		}
		value = value * 10 + int(digits[i] - '0');
	}
	r_index = value;
	return true;
}

Error ResourceInteractiveLoaderBinary::poll() {
	if (error != OK) {
		return error;
	}

	int s = stage;

	if (s < external_resources.size()) {
		const ExtResource &ext = external_resources[s];
		// Relative paths are relative to this file, as when they are used in
		// values: loaded any other way they would name another file.
		const String path = _resolve_dependency_path(ext.path);
		Ref<Resource> res;
		if (!path.empty()) {
			res = ResourceLoader::load(path, ext.type);
		}
		if (res.is_null()) {
			if (ResourceLoader::get_abort_on_missing_resources()) {
				error = ERR_FILE_MISSING_DEPENDENCIES;
				FAIL_NOW_V(error);
			}
			ResourceLoader::notify_dependency_error(local_path, path.empty() ? ext.path : path, ext.type);
		} else {
			resource_cache.push_back(res);
		}
		stage++;
		return error;
	}

	s -= external_resources.size();

	if (s >= internal_resources.size()) {
		error = ERR_BUG;
		FAIL_IF_V(s >= internal_resources.size(), error);
	}

	const bool main = s == (internal_resources.size() - 1);

	String path;
	int subindex = 0;
	// Whether references by index reach this record: its path is the one
	// such a reference names.
	bool indexed = false;
	if (!main) {
		const IntResource &ir = internal_resources[s];
		if (ir.local_index >= 0) {
			// What a saved file holds: "local://" and a plain number. The
			// path is made in one piece, without the steps below.
			if (sub_path_prefix.empty() || sub_path_base != res_path) {
				sub_path_base = res_path;
				sub_path_prefix = res_path + "::";
			}
			subindex = ir.local_index;
			// The prefix and the number's digits, written into one block of
			// the right size.
			char digits[10];
			int digits_length = 0;
			uint32_t rest = uint32_t(subindex);
			do {
				digits[digits_length++] = char('0' + rest % 10);
				rest /= 10;
			} while (rest);
			const int prefix_length = sub_path_prefix.length();
			if (path.resize(prefix_length + digits_length + 1) != OK) {
				error = ERR_OUT_OF_MEMORY;
				return error;
			}
			CharType *dst = path.ptrw();
			memcpy(dst, sub_path_prefix.ptr(), sizeof(CharType) * size_t(prefix_length));
			for (int i = 0; i < digits_length; i++) {
				dst[prefix_length + i] = CharType(digits[digits_length - 1 - i]);
			}
			dst[prefix_length + digits_length] = 0;
			indexed = true;
		} else {
			path = ir.path;
			if (path.begins_with("local://")) {
				path = path.replace_first("local://", "");
				subindex = path.to_int();
				indexed = subindex >= 0 && path == itos(subindex);
				path = res_path + "::" + path;
			}
		}
		// A text whose block is shared keeps its hash: held twice, the path
		// is hashed once for the look-up here, the one in set_path and the
		// cache's entry.
		path_holder = path;
		// Already alive: references to it resolve to the cached one, held
		// from here, so that its other holders letting go before the
		// references are read cannot leave them empty.
		Ref<Resource> cached = ResourceCache::get_ref(path);
		if (cached.is_valid()) {
			if (indexed) {
				_set_made(uint32_t(subindex), cached.ptr());
			}
			resource_cache.push_back(cached);
			stage++;
			error = OK;
			return error;
		}
	} else if (!ResourceCache::has(res_path)) {
		path = res_path;
	}

	// Offsets were checked against the file when the table was read.
	_seek(internal_resources[s].offset);

	// A file's records are mostly of a few classes in runs: the class name
	// is decoded, interned and checked once a run, not once a record.
	if (!_read_record_type()) {
		error = ERR_FILE_CORRUPT;
		return error;
	}
	const String &t = record_type;
	const StringName &class_name = record_class;

	// Making one would take over the live singleton.
	if (record_class_verdict == RECORD_CLASS_SINGLETON) {
		error = _corrupt("'" + t + "' is the class of an engine singleton");
		return error;
	}

	// Asked first, so that a name the registry does not know is one report.
	Object *obj = record_class_verdict == RECORD_CLASS_CREATABLE ? ClassDB::instance(class_name) : nullptr;
	if (!obj) {
		error = ERR_FILE_CORRUPT;
		_corrupt("'" + t + "' is not a class this engine can create");
		return error;
	}

	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		error = ERR_FILE_CORRUPT;
		memdelete(obj);
		FAIL_IF_V(!r, ERR_FILE_CORRUPT);
	}

	Ref<Resource> res(r);
	// A read beside another of the same file (a step-wise load): where the
	// other copy entered the cache first, this one stays uncached.
	r->_set_path_or_holder(path);
	r->set_subindex(subindex);
	// Its references reach it even where the path was taken meanwhile (a
	// resource being destroyed still held it): the record read is whole.
	if (indexed) {
		_set_made(uint32_t(subindex), r);
	}

	const uint32_t property_count = _get_32();
	if (read_past_end) {
		error = _corrupt("a property count is cut short");
		return error;
	}
	// Each property takes at least a name word and a value code.
	if (uint64_t(property_count) * 8 > _bytes_left()) {
		error = _corrupt("a resource of " + itos(property_count) + " properties runs past the end of the file");
		return error;
	}

	StringName inline_name;
	// A value of another file that comes back to this record, still being
	// read, is refused (ResourcesBeingRead).
	struct ReadingScope {
		const Resource *&reading;
		ResourcesBeingRead mark;
		ReadingScope(const Resource *&p_reading, const Resource *p_record) :
				reading(p_reading), mark(p_record) {
			reading = p_record;
		}
		~ReadingScope() {
			reading = nullptr;
		}
	} reading_scope(record_being_read, r);
	for (uint32_t i = 0; i < property_count; i++) {
		// Names from the table are used where they are, without a copy.
		const StringName *found = nullptr;
		if (!_find_name(inline_name, found)) {
			error = ERR_FILE_CORRUPT;
			return error;
		}
		const StringName &name = *found;
		if (name == StringName()) {
			error = ERR_FILE_CORRUPT;
			FAIL_NOW_V(ERR_FILE_CORRUPT);
		}
		Variant value;
		error = _parse_variant(value, 0);
		if (error != OK) {
			return error;
		}
		res->set(name, value);
	}

	stage++;
	resource_cache.push_back(res);

	if (main) {
		f.reset();
		block.clear();
		resource = res;
		resource->set_as_translation_remapped(translation_remapped);
		error = ERR_FILE_EOF;
	} else {
		error = OK;
	}
	return OK;
}

bool ResourceInteractiveLoaderBinary::_open_header(FileAccess *p_f, bool p_quiet) {
	error = OK;
	f.reset(p_f);

	uint8_t header[4] = { 0, 0, 0, 0 };
	f->get_buffer(header, 4);
	if (memcmp(header, "RSCC", 4) == 0) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		// The container owns the file from here, also when it refuses it
		// (it reports why).
		const Error err = fac->open_after_magic(f.release());
		f.reset(fac);
		if (err != OK) {
			f.reset();
			error = err == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : ERR_FILE_CORRUPT;
			return false;
		}
	} else if (memcmp(header, "RSRC", 4) != 0) {
		error = ERR_FILE_UNRECOGNIZED;
		if (!p_quiet) {
			REPORT_ERROR("Method/Function Failed.");
		}
		return false;
	}

	length_is_claimed = memcmp(header, "RSCC", 4) == 0;
	_drop_block();
	read_past_end = false;
	big_endian = false;
	big_endian = _get_32() != 0;
	_get_32(); // 64-bit reals: every real here is 32-bit.
	file_len = f->get_len();

	const uint32_t ver_major = _get_32();
	_get_32(); // Engine minor version.
	ver_format = _get_32();

	if (ver_format > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		f.reset();
		error = ERR_FILE_UNRECOGNIZED;
		if (!p_quiet) {
			REPORT_ERROR("Method/Function Failed.");
		}
		return false;
	}
	if (read_past_end) {
		error = ERR_FILE_CORRUPT;
		if (!p_quiet) {
			_corrupt("the header is cut short");
		}
		return false;
	}

	const uint32_t type_length = _get_32();
	if (read_past_end || type_length > _bytes_left()) {
		error = ERR_FILE_CORRUPT;
		if (!p_quiet) {
			_corrupt("the header is cut short");
		}
		return false;
	}
	if (!_read_string_bytes(type_length, type)) {
		error = ERR_FILE_CORRUPT;
		return false;
	}
	importmd_ofs = _get_64();
	for (int i = 0; i < RESERVED_FIELDS; i++) {
		_get_32();
	}
	if (read_past_end) {
		error = ERR_FILE_CORRUPT;
		if (!p_quiet) {
			_corrupt("the header is cut short");
		}
		return false;
	}
	return true;
}

void ResourceInteractiveLoaderBinary::open(FileAccess *p_f) {
	if (!_open_header(p_f, false)) {
		return;
	}

	// Every count is held against the bytes left before anything is read
	// for it (each entry takes at least its length words), and the tables
	// grow as their entries are read, not to the counts: the length of a
	// compressed file's content is only a claim until its blocks are
	// decompressed, gigabytes in a few kilobytes.
	uint32_t count = _get_32();
	if (read_past_end || uint64_t(count) * 4 > _bytes_left()) {
		error = _corrupt("the name table does not fit in the file");
		return;
	}
	StringName *names = nullptr;
	for (uint32_t i = 0; i < count; i++) {
		if (i == uint32_t(string_map.size())) {
			if (!room_for_entry(string_map, i, count)) {
				error = _corrupt("the name table does not fit in memory");
				return;
			}
			names = string_map.ptrw();
		}
		if (!_read_table_name(names[i])) {
			error = ERR_FILE_CORRUPT;
			return;
		}
	}

	count = _get_32();
	if (read_past_end || uint64_t(count) * 8 > _bytes_left()) {
		error = _corrupt("the external resource table does not fit in the file");
		return;
	}
	for (uint32_t i = 0; i < count; i++) {
		if (!room_for_entry(external_resources, i, count)) {
			error = _corrupt("the external resource table does not fit in memory");
			return;
		}
		ExtResource &er = external_resources.write_proxy[int(i)];
		if (!_read_string(er.type) || !_read_string(er.path)) {
			error = ERR_FILE_CORRUPT;
			return;
		}
	}

	count = _get_32();
	if (read_past_end || uint64_t(count) * 12 > _bytes_left()) {
		error = _corrupt("the internal resource table does not fit in the file");
		return;
	}
	if (count == 0) {
		// The last entry is the main resource: without one there is nothing
		// to load.
		error = _corrupt("it stores no resource");
		return;
	}
	for (uint32_t i = 0; i < count; i++) {
		if (!room_for_entry(internal_resources, i, count)) {
			error = _corrupt("the internal resource table does not fit in memory");
			return;
		}
		IntResource &ir = internal_resources.write_proxy[int(i)];
		if (!_read_internal_path(ir)) {
			error = ERR_FILE_CORRUPT;
			return;
		}
		ir.offset = _get_64();
		if (read_past_end) {
			break;
		}
		if (ir.offset >= file_len) {
			error = _corrupt("a resource offset (" + itos(int64_t(ir.offset)) + ") lies outside the file");
			return;
		}
	}

	if (read_past_end) {
		error = ERR_FILE_CORRUPT;
		REPORT_ERROR("Method/Function Failed.");
		return;
	}

	// The table was read whole, so this follows what the file holds too.
	if (made_by_small_index.resize(int(count) + 1) != OK) {
		error = _corrupt("the internal resource table does not fit in memory");
		return;
	}
	memset(made_by_small_index.ptrw(), 0, sizeof(Resource *) * (size_t(count) + 1));
}

String ResourceInteractiveLoaderBinary::recognize(FileAccess *p_f) {
	if (!_open_header(p_f, true)) {
		return String();
	}
	return type;
}

void ResourceInteractiveLoaderBinary::get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types) {
	open(p_f);
	if (error != OK) {
		return;
	}
	for (int i = 0; i < external_resources.size(); i++) {
		String dep = external_resources[i].path;
		if (p_add_types && external_resources[i].type != String()) {
			dep += "::" + external_resources[i].type;
		}
		p_dependencies->push_back(dep);
	}
}

ResourceInteractiveLoaderBinary::~ResourceInteractiveLoaderBinary() {
}

Ref<ResourceInteractiveLoader> ResourceFormatLoaderBinary::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V(err != OK, Ref<ResourceInteractiveLoader>());

	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	const String path = p_original_path != "" ? p_original_path : p_path;
	ria->local_path = localize(path);
	ria->res_path = ria->local_path;
	ria->open(f);
	return ria;
}

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	List<String> extensions;
	ClassDB::get_extensions_for_type(p_type, &extensions);
	extensions.sort();
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		p_extensions->push_back(E->get().to_lower());
	}
}

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	extensions.sort();
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		p_extensions->push_back(E->get().to_lower());
	}
}

bool ResourceFormatLoaderBinary::handles_type(const String &p_type) const {
	return true;
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->local_path = localize(p_path);
	ria->res_path = ria->local_path;
	return ria->recognize(f);
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF(!f);

	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->local_path = localize(p_path);
	ria->res_path = ria->local_path;
	ria->get_dependencies(f, p_dependencies, p_add_types);
}
