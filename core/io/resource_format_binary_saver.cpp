/*
 * Serialises a resource and whatever it has to embed into one binary file. A save first walks the
 * property values from the main resource, gathers them and sorts the resources met into external
 * references and embedded records; only then is the target opened. _write next lays down the
 * header, the name table, the external list, the internal list with placeholder offsets and the
 * records, and patches the offsets at the end. The stages share the name table, the two resource
 * collections and the gathered property lists, so each table must be complete before it is
 * written. Bytes pass through Output, a growing block buffer that also applies the file's byte
 * order.
 */
#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/io/file_access_compressed.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"

#include <cstring>

using namespace BinaryResource;

namespace {

// Properties whose stored value is a resource kept apart from the
// property's current value (the not-persistent usage bit).
const uint32_t USAGE_RESOURCE_NOT_PERSISTENT = 1 << 24;

// Decides whether a real is stored in 4 bytes or 8 without losing anything: 0.5 survives the trip
// through float and goes as VARIANT_REAL, while 0.1 comes back different and goes as
// VARIANT_DOUBLE.
bool fits_float(double p_value) {
	// Through a volatile store, so that excess precision of the machine's
	// floating-point unit cannot make a double look like a float.
	volatile float narrowed = float(p_value);
	// NaN equals nothing, itself included, so it answers false here and is stored as a double.
	return double(narrowed) == p_value;
}

// put_pool_words treats the arrays' memory as a plain run of 32-bit words. A build with 64-bit
// reals, or with padding inside the element types below, would write a different layout, so it
// must not compile.
static_assert(sizeof(int) == 4 && sizeof(real_t) == 4, "pool arrays are written as 32-bit words");
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Color) == 16, "pool array elements are packed 32-bit words");

// Looks at the first byte of a 16-bit 1 in memory: it is 1 where the low byte comes first and 0
// where the high byte does.
bool saving_machine_is_big_endian() {
	const uint16_t probe = 1;
	uint8_t first;
	memcpy(&first, &probe, 1);
	return first == 0;
}

// A pool array of 32-bit words: its count, then the words, copied as they
// lie in memory when the file's byte order is the machine's.
template <class T>
void put_pool_words(ResourceFormatSaverBinaryInstance::Output &p_out, const Variant &p_value) {
	const PoolVector<T> array = p_value;
	const int len = array.size();
	p_out.put_32(uint32_t(len));
	if (!len) {
		return;
	}
	// The read access must stay alive as long as bytes is used, since bytes points into the memory
	// it gives access to.
	typename PoolVector<T>::Read r = array.read();
	const uint8_t *bytes = (const uint8_t *)r.ptr();
	if (p_out.is_big_endian() == saving_machine_is_big_endian()) {
		// In slices, so that no byte count overflows an int.
		constexpr int slice = 1 << 20;
		for (int i = 0; i < len; i += slice) {
			const int n = MIN(slice, len - i);
			p_out.put_bytes(bytes + int64_t(i) * int64_t(sizeof(T)), n * int(sizeof(T)));
		}
		return;
	}
	// With differing byte orders each word is turned on its own by put_32. The count is in words,
	// not elements: ten Vector3 values of 12 bytes make 30 words. It is 64 bits wide because
	// elements times words can exceed an int.
	const int64_t words = int64_t(len) * int64_t(sizeof(T) / 4);
	for (int64_t w = 0; w < words; w++) {
		uint32_t word;
		// Copied out rather than read through a cast pointer, which keeps clear of alignment and
		// aliasing rules.
		memcpy(&word, bytes + w * 4, 4);
		p_out.put_32(word);
	}
}

// "local://" and the index as itos writes it, NUL-terminated in r_text (32
// bytes); answers the length without the NUL.
int format_local_path(int p_index, char *r_text) {
	memcpy(r_text, "local://", 8);
	int n = 8;
	uint32_t index = uint32_t(p_index);
	if (p_index < 0) {
		r_text[n++] = '-';
		// Negated as unsigned, so that the lowest int works too: -2147483648 becomes 2147483648,
		// which an int could not hold.
		index = 0u - index;
	}
	char digits[10];
	int d = 0;
	do {
		digits[d++] = char('0' + index % 10);
		index /= 10;
	} while (index);
	while (d) {
		r_text[n++] = digits[--d];
	}
	r_text[n] = 0;
	return n;
}

} // namespace

// Written starts at the file's present position, not at zero, so positions taken from here are
// offsets in the whole file even when something already stands before the first byte put.
ResourceFormatSaverBinaryInstance::Output::Output(
FileAccess *p_file, bool p_big_endian) :
		file(p_file),
		big_endian(p_big_endian),
		written(p_file->get_position()) {
}

// Frees the block without writing it. Whoever owns an Output must call flush before it goes out of
// scope, or the buffered tail is lost.
ResourceFormatSaverBinaryInstance::Output::~Output() {
	if (data) {
		Memory::free_static(data);
	}
}

// Keeps the rule the class rests on: written is the file offset of data[0], and the used bytes
// behind it are not in the file yet. Both change together here. A failed store is not noticed at
// this point; _write asks the file for its error at the end.
void ResourceFormatSaverBinaryInstance::Output::_write_block() {
	if (used > 0) {
		file->store_buffer(data, used);
		written += uint64_t(used);
		used = 0;
	}
}

// Takes the bytes that need more than a plain append. While the block is below full size it is
// doubled from 256 bytes: with 200 used of 256, another 100 bytes make it grow to 512. If the
// memory cannot be had, the old block stays valid and the code below goes on with it, down to a
// capacity of zero, where everything goes straight to the file.
void ResourceFormatSaverBinaryInstance::Output::_put_slow(const uint8_t *p_bytes, int p_length) {
	if (capacity < WRITE_BLOCK_SIZE) {
		int grown = capacity ? capacity : 256;
		while (grown < used + p_length && grown < WRITE_BLOCK_SIZE) {
			grown *= 2;
		}
		grown = MIN(grown, int(WRITE_BLOCK_SIZE));
		uint8_t *moved = (uint8_t *)Memory::realloc_static(data, size_t(grown));
		if (moved) {
			data = moved;
			capacity = grown;
			if (p_length <= capacity - used) {
				memcpy(data + used, p_bytes, size_t(p_length));
				used += p_length;
				return;
			}
		}
	}
	// The block is full: what fits completes it, and the rest starts the
	// next one, or goes to the file at once when it would fill it again.
	const int taken = MAX(0, MIN(p_length, capacity - used));
	if (taken) {
		memcpy(data + used, p_bytes, size_t(taken));
		used += taken;
	}
	_write_block();
	const int left = p_length - taken;
	// The block was just emptied, so writing past it keeps the bytes in order. Written must
	// advance here as well, as these bytes never count in used.
	if (left >= capacity) {
		file->store_buffer(p_bytes + taken, left);
		written += uint64_t(left);
	} else if (left > 0) {
		memcpy(data, p_bytes + taken, size_t(left));
		used = left;
	}
}

// Overwrites eight bytes that were put earlier; the position must lie wholly within what has been
// put, because nothing is extended here. The value is laid out by hand in the file's byte order,
// so 0x0102 starts with 02 01 in a little-endian file and ends with 01 02 in a big-endian one.
void ResourceFormatSaverBinaryInstance::Output::patch_64(uint64_t p_position, uint64_t p_value) {
	uint8_t b[8];
	for (int i = 0; i < 8; i++) {
		b[big_endian ? 7 - i : i] = uint8_t(p_value >> (8 * i));
	}
	// The word may straddle the end of what was handed to the file.
	int in_file = 0;
	for (int i = 0; i < 8; i++) {
		const uint64_t at = p_position + uint64_t(i);
		if (at >= written) {
			data[at - written] = b[i];
		} else {
			in_file++;
		}
	}
	// The bytes already in the file are always the first ones of the word. With written at 100 and
	// a position of 96, b[0] to b[3] go to the file and b[4] to b[7] went to data[0] to data[3].
	// The seek to the end is needed because later blocks are appended at the file's current
	// position.
	if (in_file) {
		file->seek(p_position);
		file->store_buffer(b, in_file);
		file->seek_end();
	}
}

void ResourceFormatSaverBinaryInstance::Output::flush() {
	_write_block();
}

// Fills up to the next multiple of four: after 5 bytes come 3 zeros. After 8 bytes the sum gives
// 4, which means already aligned, and nothing is written.
void ResourceFormatSaverBinaryInstance::_pad_buffer(Output &p_out, int p_bytes) {
	static const uint8_t zeros[4] = { 0, 0, 0, 0 };
	const int extra = 4 - (p_bytes % 4);
	if (extra < 4) {
		p_out.put_bytes(zeros, extra);
	}
}

// The stored length counts the closing NUL, so "abc" is written as 4 and an empty string as 1
// followed by the NUL. p_bit_on_len sets the top bit of that length, which marks a name spelled
// out where a table index could stand instead.
void ResourceFormatSaverBinaryInstance::save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len) {
	const CharString utf8 = p_string.utf8();
	const uint32_t length = uint32_t(utf8.length()) + 1;
	f->store_32(p_bit_on_len ? (length | 0x80000000) : length);
	f->store_buffer((const uint8_t *)utf8.get_data(), int(length));
}

void ResourceFormatSaverBinaryInstance::save_unicode_string(Output &p_out, const String &p_string, bool p_bit_on_len) {
	// Names, class names and paths are mostly plain ASCII: their UTF-8 form
	// is their characters narrowed, written without a converted copy.
	const int len = p_string.length();
	const CharType *text = p_string.ptr();
	int ascii = 0;
	// The cast to unsigned matters where the character type is signed: a negative value becomes a
	// huge one and ends the ASCII run instead of passing for a small code.
	while (ascii < len && uint32_t(text[ascii]) < 0x80) {
		ascii++;
	}
	if (ascii == len) {
		const uint32_t length = uint32_t(len) + 1;
		p_out.put_32(p_bit_on_len ? (length | 0x80000000) : length);
		uint8_t chunk[256];
		// Must give the same bytes as the general path below: length with NUL, characters, NUL.
		// The characters are narrowed in pieces of 256, so a name of 300 goes out as 256 and 44
		// without any allocation.
		for (int i = 0; i < len; i += int(sizeof(chunk))) {
			const int n = MIN(int(sizeof(chunk)), len - i);
			for (int k = 0; k < n; k++) {
				chunk[k] = uint8_t(text[i + k]);
			}
			p_out.put_bytes(chunk, n);
		}
		const uint8_t nul = 0;
		p_out.put_bytes(&nul, 1);
		return;
	}
	const CharString utf8 = p_string.utf8();
	const uint32_t length = uint32_t(utf8.length()) + 1;
	p_out.put_32(p_bit_on_len ? (length | 0x80000000) : length);
	p_out.put_bytes((const uint8_t *)utf8.get_data(), int(length));
}

// Writes a single value outside a full save. The caller supplies the tables that references and
// names are looked up in, and the byte order follows what is set on the file. The flush is
// required, since the local Output drops its block when it is destroyed.
void ResourceFormatSaverBinaryInstance::write_variant(FileAccess *f, const Variant &p_property, Set<Ref<Resource>> &resource_set, Map<Ref<Resource>, int> &external_resources, Map<StringName, int> &string_map, const PropertyInfo &p_hint) {
	Output out(f, f->get_endian_swap());
	_write_variant_nested(out, p_property, resource_set, external_resources, string_map, 0);
	out.flush();
}

// Writes a type tag followed by that type's payload, and calls itself for the contents of arrays
// and dictionaries. It only looks things up: names, external indices and sub-indices must be
// settled before, because the tables in front of the records cannot take new entries by then.
void ResourceFormatSaverBinaryInstance::_write_variant_nested(Output &p_out, const Variant &p_property, Set<Ref<Resource>> &resource_set, Map<Ref<Resource>, int> &external_resources, Map<StringName, int> &string_map, int p_depth) {
	switch (p_property.get_type()) {
		case Variant::NIL: {
			p_out.put_32(VARIANT_NIL);
		} break;
		case Variant::BOOL: {
			p_out.put_32(VARIANT_BOOL);
			p_out.put_32(bool(p_property) ? 1 : 0);
		} break;
		case Variant::INT: {
			const int64_t value = p_property;
			// Small integers take the 32-bit form; 3000000000 is above INT32_MAX and gets the
			// 64-bit tag.
			if (value >= INT32_MIN && value <= INT32_MAX) {
				p_out.put_32(VARIANT_INT);
				p_out.put_32(uint32_t(int32_t(value)));
			} else {
				p_out.put_32(VARIANT_INT64);
				p_out.put_64(uint64_t(value));
			}
		} break;
		case Variant::REAL: {
			const double value = p_property;
			if (fits_float(value)) {
				p_out.put_32(VARIANT_REAL);
				p_out.put_float(float(value));
			} else {
				p_out.put_32(VARIANT_DOUBLE);
				p_out.put_double(value);
			}
		} break;
		case Variant::STRING: {
			p_out.put_32(VARIANT_STRING);
			save_unicode_string(p_out, p_property);
		} break;
		case Variant::VECTOR2: {
			p_out.put_32(VARIANT_VECTOR2);
			const Vector2 v = p_property;
			p_out.put_float(v.x);
			p_out.put_float(v.y);
		} break;
		case Variant::RECT2: {
			p_out.put_32(VARIANT_RECT2);
			const Rect2 v = p_property;
			p_out.put_float(v.position.x);
			p_out.put_float(v.position.y);
			p_out.put_float(v.size.x);
			p_out.put_float(v.size.y);
		} break;
		case Variant::VECTOR3: {
			p_out.put_32(VARIANT_VECTOR3);
			const Vector3 v = p_property;
			p_out.put_float(v.x);
			p_out.put_float(v.y);
			p_out.put_float(v.z);
		} break;
		case Variant::PLANE: {
			p_out.put_32(VARIANT_PLANE);
			const Plane v = p_property;
			p_out.put_float(v.normal.x);
			p_out.put_float(v.normal.y);
			p_out.put_float(v.normal.z);
			p_out.put_float(v.d);
		} break;
		case Variant::QUAT: {
			p_out.put_32(VARIANT_QUAT);
			const Quat v = p_property;
			p_out.put_float(v.x);
			p_out.put_float(v.y);
			p_out.put_float(v.z);
			p_out.put_float(v.w);
		} break;
		case Variant::AABB: {
			p_out.put_32(VARIANT_AABB);
			const AABB v = p_property;
			p_out.put_float(v.position.x);
			p_out.put_float(v.position.y);
			p_out.put_float(v.position.z);
			p_out.put_float(v.size.x);
			p_out.put_float(v.size.y);
			p_out.put_float(v.size.z);
		} break;
		case Variant::TRANSFORM2D: {
			p_out.put_32(VARIANT_MATRIX32);
			const Transform2D v = p_property;
			for (int i = 0; i < 3; i++) {
				p_out.put_float(v.columns[i].x);
				p_out.put_float(v.columns[i].y);
			}
		} break;
		case Variant::BASIS: {
			p_out.put_32(VARIANT_MATRIX3);
			const Basis v = p_property;
			for (int i = 0; i < 3; i++) {
				p_out.put_float(v.rows[i].x);
				p_out.put_float(v.rows[i].y);
				p_out.put_float(v.rows[i].z);
			}
		} break;
		case Variant::TRANSFORM: {
			p_out.put_32(VARIANT_TRANSFORM);
			const Transform v = p_property;
			for (int i = 0; i < 3; i++) {
				p_out.put_float(v.basis.rows[i].x);
				p_out.put_float(v.basis.rows[i].y);
				p_out.put_float(v.basis.rows[i].z);
			}
			p_out.put_float(v.origin.x);
			p_out.put_float(v.origin.y);
			p_out.put_float(v.origin.z);
		} break;
		case Variant::COLOR: {
			p_out.put_32(VARIANT_COLOR);
			const Color v = p_property;
			p_out.put_float(v.r);
			p_out.put_float(v.g);
			p_out.put_float(v.b);
			p_out.put_float(v.a);
		} break;
		case Variant::NODE_PATH: {
			p_out.put_32(VARIANT_NODE_PATH);
			const NodePath np = p_property;
			// The format counts names in 16 bits and sub-names in 15: a longer
			// path cannot be stored, and a cut one would be a different path.
			if (np.get_name_count() > 0xFFFF || np.get_subname_count() > 0x7FFF) {
				REPORT_ERROR("A node path with more than 65535 names or 32767 sub-names cannot be stored; the empty path is written instead.");
				p_out.put_16(0);
				p_out.put_16(0);
				break;
			}
			p_out.put_16(uint16_t(np.get_name_count()));
			uint16_t subname_word = uint16_t(np.get_subname_count());
			if (np.is_absolute()) {
				subname_word |= 0x8000;
			}
			p_out.put_16(subname_word);
			const int total = np.get_name_count() + np.get_subname_count();
			// Names and sub-names form one run: with 2 names and 1 sub-name, i = 2 fetches
			// sub-name 0. The counts written above are what lets them be split again.
			for (int i = 0; i < total; i++) {
				const StringName name = i < np.get_name_count() ? np.get_name(i) : np.get_subname(i - np.get_name_count());
				// Values that went through _find_resources have their names in the table. Those
				// from _gather_late or write_variant may not, so the name is then written in place
				// with the marked length.
				const Map<StringName, int>::Element *E = string_map.find(name);
				if (E) {
					p_out.put_32(uint32_t(E->get()));
				} else {
					save_unicode_string(p_out, name, true);
				}
			}
		} break;
		case Variant::_RID: {
			p_out.put_32(VARIANT_RID);
			REPORT_WARNING("Can't save RIDs");
			const RID rid = p_property;
			p_out.put_32(rid.get_id());
		} break;
		case Variant::OBJECT: {
			p_out.put_32(VARIANT_OBJECT);
			Ref<Resource> res = p_property;
			if (res.is_null()) {
				p_out.put_32(OBJECT_EMPTY);
				break;
			}
			if (external_resources.has(res)) {
				p_out.put_32(OBJECT_EXTERNAL_RESOURCE_INDEX);
				p_out.put_32(uint32_t(external_resources[res]));
			} else if (resource_set.has(res)) {
				p_out.put_32(OBJECT_INTERNAL_RESOURCE);
				p_out.put_32(uint32_t(res->get_subindex()));
			} else {
				// A resource in neither collection, such as one reached only through the
				// properties of a late-gathered resource, still gets a complete value, so that
				// what follows it in the record stays readable.
				p_out.put_32(OBJECT_EMPTY);
				FAIL_NOW();
			}
		} break;
		case Variant::DICTIONARY: {
			p_out.put_32(VARIANT_DICTIONARY);
			const Dictionary d = p_property;
			if (p_depth >= MAX_NESTING && d.size()) {
				// A dictionary that holds itself would never end.
				REPORT_ERROR("Arrays and dictionaries nest deeper than " + itos(MAX_NESTING) + " levels; the innermost are stored empty.");
				p_out.put_32(0);
				break;
			}
			p_out.put_32(uint32_t(d.size()));
			// Each value with its key: a key changed since it went in (an
			// array) is no longer found by looking it up.
			const Array keys = d.keys();
			const Array values = d.values();
			for (int i = 0; i < keys.size(); i++) {
				_write_variant_nested(p_out, keys[i], resource_set, external_resources, string_map, p_depth + 1);
				_write_variant_nested(p_out, values[i], resource_set, external_resources, string_map, p_depth + 1);
			}
		} break;
		case Variant::ARRAY: {
			p_out.put_32(VARIANT_ARRAY);
			const Array a = p_property;
			// The outermost value has depth 0. _find_resources refuses a whole save at this same
			// limit, so the cut here is for values that did not pass through it. Empty containers
			// are let through at any depth, as they lead no deeper.
			if (p_depth >= MAX_NESTING && a.size()) {
				REPORT_ERROR("Arrays and dictionaries nest deeper than " + itos(MAX_NESTING) + " levels; the innermost are stored empty.");
				p_out.put_32(0);
				break;
			}
			p_out.put_32(uint32_t(a.size()));
			for (int i = 0; i < a.size(); i++) {
				_write_variant_nested(p_out, a[i], resource_set, external_resources, string_map, p_depth + 1);
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			p_out.put_32(VARIANT_RAW_ARRAY);
			const PoolVector<uint8_t> array = p_property;
			const int len = array.size();
			p_out.put_32(uint32_t(len));
			if (len) {
				PoolVector<uint8_t>::Read r = array.read();
				p_out.put_bytes(r.ptr(), len);
			}
			// The count written above is the true length; the zeros are not part of it. An array
			// of 5 bytes takes 4 + 5 + 3 bytes after its tag.
			_pad_buffer(p_out, len);
		} break;
		case Variant::POOL_INT_ARRAY: {
			p_out.put_32(VARIANT_INT_ARRAY);
			put_pool_words<int>(p_out, p_property);
		} break;
		case Variant::POOL_REAL_ARRAY: {
			p_out.put_32(VARIANT_REAL_ARRAY);
			put_pool_words<real_t>(p_out, p_property);
		} break;
		case Variant::POOL_STRING_ARRAY: {
			p_out.put_32(VARIANT_STRING_ARRAY);
			const PoolVector<String> array = p_property;
			const int len = array.size();
			p_out.put_32(uint32_t(len));
			PoolVector<String>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				save_unicode_string(p_out, r[i]);
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			p_out.put_32(VARIANT_VECTOR3_ARRAY);
			put_pool_words<Vector3>(p_out, p_property);
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			p_out.put_32(VARIANT_VECTOR2_ARRAY);
			put_pool_words<Vector2>(p_out, p_property);
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			p_out.put_32(VARIANT_COLOR_ARRAY);
			put_pool_words<Color>(p_out, p_property);
		} break;
		default: {
			// Every type of value has its code above.
			p_out.put_32(VARIANT_NIL);
			FAIL_NOW();
		}
	}
}

// Answers the name's place in the table and appends it when new. The index is the size before the
// append, so strings[index] is the name and the first one gets 0. Names must not be added once
// _write has written the table.
int ResourceFormatSaverBinaryInstance::get_string_index(const StringName &p_string) {
	const Map<StringName, int>::Element *E = string_map.find(p_string);
	if (E) {
		return E->get();
	}
	const int index = strings.size();
	string_map[p_string] = index;
	strings.push_back(p_string);
	return index;
}

// Walks a value and whatever it refers to, filling the external list, the internal list and the
// name table. The first error is kept in collect_error and turns the calls that follow into
// no-ops; _collect then returns it. An embedded resource is appended after its properties have
// been walked, which puts the main resource last in saved_resources.
void ResourceFormatSaverBinaryInstance::_find_resources(const Variant &p_variant, bool p_main, int p_depth) {
	if (collect_error != OK) {
		return;
	}
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			Ref<Resource> res = p_variant;
			if (res.is_null() || external_resources.has(res)) {
				return;
			}

			if (!p_main && !bundle_resources && res->get_path().length() && res->get_path().find("::") == -1) {
				if (res->get_path() == target_path) {
					REPORT_ERROR("Circular reference to resource being saved found: '" + target_path + "' will be null next time it's loaded.");
					return;
				}
				// Taken in a statement of its own, because the subscript below adds an entry and
				// would change the size.
				const int index = external_resources.size();
				external_resources[res] = index;
				return;
			}

			if (resource_set.has(res)) {
				return;
			}
			// The resource joins resource_set only after its properties are done. A chain of
			// references that leads back to it meanwhile is therefore not stopped by the test
			// above and comes to this call.
			collect_error = collecting.enter(res, target_path);
			if (collect_error != OK) {
				return;
			}

			// The stored properties are asked for once, here, and written
			// from what was gathered.
			SavedResource saved;
			saved.resource = res;
			saved.gathered = true;
			List<PropertyInfo> property_list;
			res->get_property_list(&property_list);
			// Sized once for every listed property, cut to the stored ones.
			FAIL_IF(saved.properties.resize(property_list.size()) != OK);
			Property *stored = saved.properties.ptrw();
			int count = 0;
			for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				const PropertyInfo &pi = E->get();
				if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				// The reference stays valid through the recursion below, since nested calls fill
				// SavedResource objects of their own and this vector is not resized before the
				// loop ends.
				Property &p = stored[count++];
				p.name = pi.name;
				p.usage = pi.usage;
				p.value = res->get(p.name);
				if (pi.usage & USAGE_RESOURCE_NOT_PERSISTENT) {
					// The resource such a property makes is stored as it is
					// now; its own properties are asked for when it is written.
					Ref<Resource> sres = p.value;
					p.value = Variant();
					if (sres.is_valid()) {
						p.value = sres;
						// Entered at once, so that the owner's reference is written as an internal
						// one. The entry carries no properties yet; _write has _gather_late fetch
						// them.
						resource_set.insert(sres);
						SavedResource made;
						made.resource = sres;
						saved_resources.push_back(made);
					}
				} else {
					_find_resources(p.value, false, p_depth);
				}
			}
			saved.properties.resize_shrink(count);

			collecting.leave(res);
			resource_set.insert(res);
			saved_resources.push_back(saved);
		} break;
		case Variant::ARRAY: {
			const Array a = p_variant;
			if (a.size() && p_depth >= MAX_NESTING) {
				REPORT_ERROR("Arrays and dictionaries in '" + target_path + "' nest deeper than " + itos(MAX_NESTING) + " levels; the file is not saved.");
				collect_error = ERR_INVALID_DATA;
				return;
			}
			for (int i = 0; i < a.size(); i++) {
				_find_resources(a[i], false, p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_variant;
			if (d.size() && p_depth >= MAX_NESTING) {
				REPORT_ERROR("Arrays and dictionaries in '" + target_path + "' nest deeper than " + itos(MAX_NESTING) + " levels; the file is not saved.");
				collect_error = ERR_INVALID_DATA;
				return;
			}
			const Array keys = d.keys();
			const Array values = d.values();
			for (int i = 0; i < keys.size(); i++) {
				_find_resources(keys[i], false, p_depth + 1);
				_find_resources(values[i], false, p_depth + 1);
			}
		} break;
		case Variant::NODE_PATH: {
			const NodePath np = p_variant;
			// Entering the names now lets the records store a 32-bit index instead of the text
			// each time a path uses them.
			for (int i = 0; i < np.get_name_count(); i++) {
				get_string_index(np.get_name(i));
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				get_string_index(np.get_subname(i));
			}
		} break;
		default: {
		}
	}
}

// Fills in an entry whose properties were not asked for during collection. It must run before the
// name table is written, as _write enters the property names right afterwards.
void ResourceFormatSaverBinaryInstance::_gather_late(SavedResource &r_saved) {
	// A resource made by a not-persistent property: it was not collected,
	// so its own not-persistent properties have nothing to store.
	const Ref<Resource> &res = r_saved.resource;
	List<PropertyInfo> property_list;
	res->get_property_list(&property_list);
	for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Property p;
		p.name = pi.name;
		p.usage = pi.usage;
		if (!(pi.usage & USAGE_RESOURCE_NOT_PERSISTENT)) {
			p.value = res->get(p.name);
		}
		r_saved.properties.push_back(p);
	}
	r_saved.gathered = true;
}

Error ResourceFormatSaverBinaryInstance::_collect(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	FAIL_IF_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	takeover_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");

	// Resource paths are compared with this one to find a reference to the file being saved, so it
	// has to be in the same project-local form.
	target_path = ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->localize_path(p_path) : p_path;

	// Collected before the target is opened: a set of resources that cannot
	// be stored must not cost the file that is there.
	_find_resources(p_resource, true);
	return collect_error;
}

// Nothing at the target is touched until collection has succeeded. The new content goes to a
// replacing file, which takes the old one's place at close.
Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	Error err = _collect(p_path, p_resource, p_flags);
	if (err != OK) {
		return err;
	}
	FileAccessOwner file;
	if (p_flags & ResourceSaver::FLAG_COMPRESS) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		file.reset(fac);
		fac->configure("RSCC", Compression::MODE_ZSTD, COMPRESSION_BLOCK_SIZE);
		err = fac->reopen_replacing(p_path);
	} else {
		file.reset(FileAccess::open_replacing(p_path, &err));
	}
	FAIL_IF_V(err, err);
	err = _write(file.get(), p_resource, p_flags);
	// ERR_FILE_EOF is a leftover of positioning or reading and does not count as a failed write.
	// Running out of memory in _write leaves by the return below, while a store that failed goes
	// on to close.
	const bool write_failed = file->get_error() != OK && file->get_error() != ERR_FILE_EOF;
	if (err != OK && !write_failed) {
		// Given up for another reason: freed unclosed, the new file goes
		// and the old one stays.
		return err;
	}
	// The new file replaces the old one here, or not at all: a failed
	// write is told here, naming the file.
	file->close();
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

// Writes at the current position of a file the caller keeps: it is neither closed nor replaced
// here. p_path still matters, as it is the base for relative paths and for spotting references to
// the target.
Error ResourceFormatSaverBinaryInstance::save_to_file(FileAccess *p_file, const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	FAIL_NULL_V(p_file, ERR_INVALID_PARAMETER);
	FAIL_IF_V_MSG(p_flags & ResourceSaver::FLAG_COMPRESS, ERR_INVALID_PARAMETER, "A compressed resource is saved by path only.");
	const Error err = _collect(p_path, p_resource, p_flags);
	return err != OK ? err : _write(p_file, p_resource, p_flags);
}

Error ResourceFormatSaverBinaryInstance::_write(FileAccess *f, const Ref<Resource> &p_resource, uint32_t p_flags) {
	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	Output out(f);

	// A compressed file gets its opening mark from the writer, which save configured with "RSCC".
	if (!(p_flags & ResourceSaver::FLAG_COMPRESS)) {
		static const uint8_t magic_plain[4] = { 'R', 'S', 'R', 'C' };
		out.put_bytes(magic_plain, 4);
	}
	// The byte-order word itself is always little-endian.
	out.put_32(big_endian ? 1 : 0);
	out.set_big_endian(big_endian);
	out.put_32(0); // 64-bit reals: never.
	out.put_32(ENGINE_VERSION_MAJOR);
	out.put_32(ENGINE_VERSION_MINOR);
	out.put_32(FORMAT_VERSION);

	save_unicode_string(out, p_resource->get_class());
	out.put_64(0); // Import metadata: none.
	for (int i = 0; i < RESERVED_FIELDS; i++) {
		out.put_32(0);
	}

	// What each record stores: the gathered properties but those equal to
	// their class defaults (and editor ones when asked), names entered in
	// the table in the order first met.
	for (List<SavedResource>::Element *E = saved_resources.front(); E; E = E->next()) {
		SavedResource &saved = E->get();
		if (!saved.gathered) {
			_gather_late(saved);
		}
		saved.type = saved.resource->get_class();
		// The class's defaults, by the name the object already holds.
		const StringName &class_name = saved.resource->get_class_name();
		Property *props = saved.properties.ptrw();
		for (int i = 0; i < saved.properties.size(); i++) {
			Property &p = props[i];
			if (skip_editor && String(p.name).begins_with("__editor")) {
				continue;
			}
			// The name is entered before the comparison with the default, so a property left out
			// of the record can still have its name in the table.
			const int name_idx = get_string_index(p.name);
			const Variant default_value = ClassDB::class_get_default_property_value(class_name, p.name);
			// A class without a known default gives NIL, and the property is then stored whatever
			// its value. The same holds when the two values cannot be compared, since valid stays
			// false.
			if (default_value.get_type() != Variant::NIL) {
				bool valid = false;
				Variant result;
				Variant::evaluate(Variant::OP_EQUAL, p.value, default_value, result, valid);
				if (valid && bool(result)) {
					continue;
				}
			}
			// A name_idx of zero or more is the mark by which the record loop picks the stored
			// properties, so it must be set for exactly those counted in stored_count.
			p.name_idx = name_idx;
			saved.stored_count++;
		}
	}

	out.put_32(uint32_t(strings.size()));
	for (int i = 0; i < strings.size(); i++) {
		save_unicode_string(out, strings[i]);
	}

	// External resources in index order.
	Vector<Ref<Resource>> save_order;
	FAIL_IF_V(save_order.resize(external_resources.size()) != OK, ERR_OUT_OF_MEMORY);
	// The map runs in the order of its keys, not of the indices handed out. The indices are dense
	// from 0, so each slot of save_order is filled once.
	for (Map<Ref<Resource>, int>::Element *E = external_resources.front(); E; E = E->next()) {
		save_order.write_proxy[E->get()] = E->key();
	}
	out.put_32(uint32_t(save_order.size()));
	for (int i = 0; i < save_order.size(); i++) {
		save_unicode_string(out, save_order[i]->get_save_class());
		String res_path = save_order[i]->get_path();
		if (relative_paths) {
			// path_to_file works from the directory of the path it is called
			// on; a file beside the target goes by its bare name.
			res_path = target_path.path_to_file(res_path);
			if (res_path.begins_with("./")) {
				res_path = res_path.substr(2, res_path.length());
			}
		}
		save_unicode_string(out, res_path);
	}

	// Internal resources: sub-indices they have are kept where no two
	// collide; the others get new ones above every number taken.
	out.put_32(uint32_t(saved_resources.size()));
	Set<int> used_indices;
	// This pass must finish before any new number is given, or a new one could take a number held
	// further down the list. With sub-indices 2, 2 and 0, the first keeps 2, the second is reset
	// to 0, and the next pass gives 3 and 4. The numbers are set on the resources themselves.
	for (List<SavedResource>::Element *E = saved_resources.front(); E; E = E->next()) {
		Ref<Resource> r = E->get().resource;
		if (r->get_path() == "" || r->get_path().find("::") != -1) {
			if (r->get_subindex() != 0) {
				if (used_indices.has(r->get_subindex())) {
					r->set_subindex(0);
				} else {
					used_indices.insert(r->get_subindex());
				}
			}
		}
	}

	Vector<uint64_t> offset_positions;
	FAIL_IF_V(offset_positions.resize(saved_resources.size()) != OK, ERR_OUT_OF_MEMORY);
	{
		uint64_t *positions = offset_positions.ptrw();
		int r = 0;
		for (List<SavedResource>::Element *E = saved_resources.front(); E; E = E->next(), r++) {
			Ref<Resource> res = E->get().resource;
			if (res->get_path() == "" || res->get_path().find("::") != -1) {
				if (res->get_subindex() == 0) {
					// The set is ordered, so its last element is the highest number taken.
					// Counting starts at 1 because 0 stands for a resource without a sub-index.
					const int new_index = used_indices.size() ? used_indices.back()->get() + 1 : 1;
					res->set_subindex(new_index);
					used_indices.insert(new_index);
				}
				char local[32];
				const int n = format_local_path(res->get_subindex(), local);
				out.put_32(uint32_t(n) + 1);
				out.put_bytes((const uint8_t *)local, n + 1);
				if (takeover_paths) {
					res->set_path(target_path + "::" + itos(res->get_subindex()), true);
				}
			} else {
				save_unicode_string(out, res->get_path());
			}
			// The record's place is not known yet, so the position of this word is remembered and
			// a zero holds its room. Both vectors follow the order of saved_resources, which ties
			// entry r here to record r below.
			positions[r] = out.get_position();
			out.put_64(0);
		}
	}

	Vector<uint64_t> offsets;
	FAIL_IF_V(offsets.resize(saved_resources.size()) != OK, ERR_OUT_OF_MEMORY);
	{
		uint64_t *record_offsets = offsets.ptrw();
		int r = 0;
		for (List<SavedResource>::Element *E = saved_resources.front(); E; E = E->next(), r++) {
			const SavedResource &saved = E->get();
			record_offsets[r] = out.get_position();
			save_unicode_string(out, saved.type);
			out.put_32(uint32_t(saved.stored_count));
			const Property *props = saved.properties.ptr();
			for (int i = 0; i < saved.properties.size(); i++) {
				if (props[i].name_idx >= 0) {
					out.put_32(uint32_t(props[i].name_idx));
					_write_variant_nested(out, props[i].value, resource_set, external_resources, string_map, 0);
				}
			}
		}
	}

	// Some of these words may have left the buffer and others may still be in it; patch_64 handles
	// both. It is done before the final flush, while the Output still knows where its block
	// begins.
	for (int i = 0; i < offsets.size(); i++) {
		out.patch_64(offset_positions[i], offsets[i]);
	}

	static const uint8_t end_marker[4] = { 'R', 'S', 'R', 'C' };
	out.put_bytes(end_marker, 4);
	// The order counts: this hands the last block to the file object, and the call below makes the
	// file object pass on its own buffer. The error check comes after both, as the stores before
	// it report nothing themselves.
	out.flush();
	// Buffered bytes that cannot be written (a full disk) fail here, not
	// silently at the close after the save has answered.
	f->flush();

	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

ResourceFormatSaverBinary *ResourceFormatSaverBinary::singleton = nullptr;

// Each save uses a fresh instance, so its tables and collections start out empty and nothing
// carries over from an earlier save.
Error ResourceFormatSaverBinary::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const String local_path = ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->localize_path(p_path) : p_path;
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(local_path, p_resource, p_flags);
}

bool ResourceFormatSaverBinary::recognize(const Ref<Resource> &p_resource) const {
	return true;
}

// The resource's own extension comes first and "res" is added as a general one, but not twice when
// they are the same. The resource must not be null.
void ResourceFormatSaverBinary::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	const String base = p_resource->get_base_extension().to_lower();
	p_extensions->push_back(base);
	if (base != "res") {
		p_extensions->push_back("res");
	}
}

ResourceFormatSaverBinary::ResourceFormatSaverBinary() {
	singleton = this;
}

ResourceFormatSaverBinary::~ResourceFormatSaverBinary() {
	// A newer saver may have taken over the pointer. If A and then B are built, destroying A
	// leaves B in place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
