/*
 * Turns Variant values into bytes and back. A value is a type word, with the type in its low byte
 * and a form flag in bit 16, then a payload padded to four bytes; containers and whole objects
 * nest further values, so both walks recurse under a depth limit. encode_variant makes one walk do
 * two jobs: with a null buffer it measures, with a buffer it also writes. decode_variant moves a
 * position and a remaining length through the bytes and lists the non-Reference objects it makes,
 * so that a failure part way can free them.
 */
#include "core/io/marshalls.h"

#include "core/class_db.h"
#include "core/io/decoded_objects.h"
#include "core/object_db.h"
#include "core/property_info.h"

void EncodedObjectAsID::_bind_methods() {
	ClassDB::bind_method("set_object_id", &EncodedObjectAsID::set_object_id);
	ClassDB::bind_method("get_object_id", &EncodedObjectAsID::get_object_id);
}

// The id is stored as given, with no look-up: the holder carries a number and does not keep the
// object it names alive.
void EncodedObjectAsID::set_object_id(ObjectID p_id) {
	id = p_id;
}

ObjectID EncodedObjectAsID::get_object_id() const {
	return id;
}

namespace {

// Type word bit 16: a 64-bit int or float, or an object sent by instance id.
constexpr uint32_t ENCODE_FLAG_64 = 1 << 16;
constexpr uint32_t ENCODE_FLAG_OBJECT_AS_ID = 1 << 16;
// The low byte of the type word is the Variant type; the flags above it have to be masked off
// before the type is compared.
constexpr uint32_t ENCODE_MASK = 0xFF;

// NodePath header: bit 31 marks the new form of the name count.
constexpr uint32_t NODE_PATH_NEW_FORMAT = 0x80000000;
// Flag bit 1: one subname more than counted, from an older writer.
constexpr uint32_t NODE_PATH_FLAG_ABSOLUTE = 1;
constexpr uint32_t NODE_PATH_FLAG_EXTRA_SUBNAME = 2;

// Bytes needed to reach the next multiple of four: 5 gives (4 - 1) % 4 = 3, and 8 gives (4 - 0) %
// 4 = 0. The outer remainder is what turns a full 4 into none.
inline int pad4(int64_t p_len) {
	return int((4 - (p_len % 4)) % 4);
}

// Writes `p_count` zero bytes of padding when writing.
void write_padding(uint8_t *&r_buf, int p_count) {
	// A null buffer means the walk only measures. The caller adds the padding to its length
	// itself, so the count is the same in both cases.
	if (r_buf) {
		memset(r_buf, 0, p_count);
		r_buf += p_count;
	}
}

// Writes the byte count without padding, then the UTF-8 bytes, then zeros up to four. "hello"
// takes 4 + 5 + 3 = 12 bytes, with 5 in the count. The position moves only when there is a buffer;
// the length always grows.
void _encode_string(const String &p_string, uint8_t *&buf, int64_t &r_len) {
	CharString utf8 = p_string.utf8();
	int len = utf8.length();
	if (buf) {
		encode_uint32(uint32_t(len), buf);
		buf += 4;
		memcpy(buf, utf8.get_data(), len);
		buf += len;
	}
	r_len += 4 + len;
	int pad = pad4(len);
	write_padding(buf, pad);
	r_len += pad;
}

// Reads one string and moves the caller's position and remaining length past it, padding included.
// r_len is added to and never reset, so a caller can sum several strings. On failure r_string is
// left alone.
Error _decode_string(const uint8_t *&buf, int &len, int *r_len, String &r_string) {
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);

	int32_t strlen = int32_t(decode_uint32(buf));
	int32_t pad = 0;
	// The remainder of a negative count is negative: keep the padding sane
	// until the count itself is refused below.
	if (strlen % 4) {
		// The low two bits are the remainder: a count of 5 gives 4 - 1 = 3. They are never
		// negative, so a count of -1 gives 4 - 3 = 1.
		pad = 4 - (strlen & 3);
	}
	buf += 4;
	len -= 4;

	// Has to come before the sum below: a count close to 2147483647 plus its padding would wrap to
	// a negative number and pass the comparison with len.
	FAIL_IF_V(((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 2147483647 - ((int32_t)pad), ERR_FILE_EOF);
	FAIL_IF_V(strlen < 0 || strlen + pad > len, ERR_FILE_EOF);

	String str;
	// parse_utf8 answers true, or a non-zero error, when it fails, so bytes that are no valid text
	// end the decode here.
	FAIL_IF_V(str.parse_utf8((const char *)buf, strlen), ERR_INVALID_DATA);
	r_string = str;

	// From here strlen includes the padding, so position, remaining length and r_len all move by
	// the same amount: 8 for a text of 5 bytes.
	strlen += pad;
	buf += strlen;
	len -= strlen;
	if (r_len) {
		(*r_len) += 4 + strlen;
	}
	return OK;
}

// Declared ahead because containers and objects call back into these for each nested value. Depth
// starts at 0 and grows by one with each level.
Error _decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth, DecodedObjects &r_made);
Error _encode_variant(const Variant &p_variant, uint8_t *r_buffer, int64_t &r_len, bool p_full_objects, int p_depth);

// A fixed number of floats after the type word.
template <int N>
Error decode_floats(const uint8_t *p_buf, int p_len, int *r_len, real_t (&r_values)[N]) {
	// The length is not checked here: each caller first makes sure that 4 * N bytes are left. N
	// comes from the size of the array passed in.
	for (int i = 0; i < N; i++) {
		r_values[i] = decode_float(p_buf + i * 4);
	}
	if (r_len) {
		(*r_len) += 4 * N;
	}
	return OK;
}

// Whether a property, read back after it took a value, can be holding the
// objects the value made: one that converted the value (an object given as
// a name keeps only its text) holds none. Unknown is taken as may.
static bool _property_may_hold_objects(const Object *p_obj, const String &p_name) {
	// Reading the property back tells whether the object kept the value or turned it into
	// something else. A property that can't be read answers true, so nothing still in use is
	// freed.
	bool valid = false;
	const Variant back = p_obj->get(p_name, &valid);
	if (!valid) {
		return true;
	}
	switch (back.get_type()) {
		// Null proves nothing about where the objects went, so it counts as may hold, like the
		// three types that can carry objects.
		case Variant::NIL:
		case Variant::OBJECT:
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			return true;
		default:
			return false;
	}
}

// The property count and the name-value pairs of an object sent whole;
// values are read with objects allowed, as the object itself was.
Error _decode_object_properties(Object *p_obj, const uint8_t *&buf, int &len, int *r_len, int p_depth, DecodedObjects &r_made) {
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	int32_t count = int32_t(decode_uint32(buf));
	buf += 4;
	len -= 4;
	if (r_len) {
		(*r_len) += 4;
	}
	// Each property is set as soon as it is read, so an object that fails at its third property
	// already has the first two. The caller then lets the whole object go.
	for (int32_t i = 0; i < count; i++) {
		String name;
		Error err = _decode_string(buf, len, r_len, name);
		if (err) {
			return err;
		}
		Variant value;
		// Not set here: a successful _decode_variant starts it at 4, and a failed one returns
		// before it is read.
		int used;
		// Remembers how long the list was, so that the objects made by this one value can be told
		// from those made earlier.
		const int made_before = r_made.size();
		err = _decode_variant(value, buf, len, &used, true, p_depth + 1, r_made);
		if (err) {
			return err;
		}
		// An object from outside never brings code with it.
		const bool no_script = value.get_type() == Variant::NIL || (value.get_type() == Variant::OBJECT && (Object *)value == nullptr);
		// A null script passes, since it brings no code and the encoder writes stored properties
		// that are null as well.
		if (name == "script" && !no_script) {
			REPORT_ERROR("Can't decode the 'script' property of an object of type '" + p_obj->get_class() + "': scripts are never taken from encoded values.");
			return ERR_UNAUTHORIZED;
		}
		buf += used;
		len -= used;
		if (r_len) {
			(*r_len) += used;
		}
		bool taken = false;
		// The setter may refuse the value or convert it; both cases are sorted out just below.
		p_obj->set(name, value, &taken);
		if (!taken || (r_made.size() > made_before && !_property_may_hold_objects(p_obj, name))) {
			// Nothing else will ever reach what the value made.
			value = Variant();
			// Frees only the entries added since made_before. The value is cleared first, so that
			// it no longer refers to an object being freed.
			r_made.free_since(made_before);
		}
	}
	return OK;
}

// The decoder's parts report under the decoder's name: what a caller reads
// names the call it made, whichever part found the fault.
#undef FUNCTION_STR
#define FUNCTION_STR "_decode_variant"

// Vectors, rectangles, planes, quaternions, boxes, bases, transforms and
// colours: a fixed number of floats each.
static Error _decode_math_value(uint32_t type, const uint8_t *buf, int len, int *r_len, Variant &r_variant) {
	// Each case checks the length for its own type before reading. The order of the floats has to
	// match the order in which _encode_variant writes them.
	switch (type & ENCODE_MASK) {
		case Variant::VECTOR2: {
			FAIL_IF_V(len < 4 * 2, ERR_INVALID_DATA);
			real_t v[2];
			decode_floats(buf, len, r_len, v);
			r_variant = Vector2(v[0], v[1]);
		} break;
		case Variant::RECT2: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			real_t v[4];
			decode_floats(buf, len, r_len, v);
			r_variant = Rect2(v[0], v[1], v[2], v[3]);
		} break;
		case Variant::VECTOR3: {
			FAIL_IF_V(len < 4 * 3, ERR_INVALID_DATA);
			real_t v[3];
			decode_floats(buf, len, r_len, v);
			r_variant = Vector3(v[0], v[1], v[2]);
		} break;
		case Variant::TRANSFORM2D: {
			FAIL_IF_V(len < 4 * 6, ERR_INVALID_DATA);
			real_t v[6];
			decode_floats(buf, len, r_len, v);
			Transform2D val;
			// Three pairs of floats, taken in index order: v[0] and v[1] fill val[0], and v[4] and
			// v[5] fill val[2].
			for (int i = 0; i < 3; i++) {
				val[i] = Vector2(v[i * 2], v[i * 2 + 1]);
			}
			r_variant = val;
		} break;
		case Variant::PLANE: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			real_t v[4];
			decode_floats(buf, len, r_len, v);
			r_variant = Plane(v[0], v[1], v[2], v[3]);
		} break;
		case Variant::QUAT: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			real_t v[4];
			decode_floats(buf, len, r_len, v);
			r_variant = Quat(v[0], v[1], v[2], v[3]);
		} break;
		case Variant::AABB: {
			FAIL_IF_V(len < 4 * 6, ERR_INVALID_DATA);
			real_t v[6];
			decode_floats(buf, len, r_len, v);
			r_variant = ::AABB(Vector3(v[0], v[1], v[2]), Vector3(v[3], v[4], v[5]));
		} break;
		case Variant::BASIS: {
			FAIL_IF_V(len < 4 * 9, ERR_INVALID_DATA);
			real_t v[9];
			decode_floats(buf, len, r_len, v);
			Basis val;
			for (int i = 0; i < 3; i++) {
				val[i] = Vector3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
			}
			r_variant = val;
		} break;
		case Variant::TRANSFORM: {
			FAIL_IF_V(len < 4 * 12, ERR_INVALID_DATA);
			real_t v[12];
			decode_floats(buf, len, r_len, v);
			Transform val;
			for (int i = 0; i < 3; i++) {
				val.basis[i] = Vector3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
			}
			// The origin comes after the nine floats of the basis, at indices 9 to 11.
			val.origin = Vector3(v[9], v[10], v[11]);
			r_variant = val;
		} break;

		case Variant::COLOR: {
			FAIL_IF_V(len < 4 * 4, ERR_INVALID_DATA);
			real_t v[4];
			decode_floats(buf, len, r_len, v);
			r_variant = Color(v[0], v[1], v[2], v[3]);
		} break;
		default: {
			// Reached only if _decode_variant passes on a type that has no case here; a new
			// fixed-size type needs a case in both switches.
			FAIL_NOW_V(ERR_BUG);
		}
	}
	return OK;
}

static Error _decode_node_path(const uint8_t *buf, int len, int *r_len, Variant &r_variant) {
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	uint32_t strlen = decode_uint32(buf);
	// Without bit 31 the word is not a count of names in the form read here, and the path is
	// refused.
	if (!(strlen & NODE_PATH_NEW_FORMAT)) {
		FAIL_NOW_V(ERR_INVALID_DATA);
	}
	FAIL_IF_V(len < 12, ERR_INVALID_DATA);

	// Three header words: the count of names with bit 31 removed, the count of subnames, and the
	// flags. A path with two names and one subname starts with 0x80000002, then 1.
	uint32_t namecount = strlen & ~NODE_PATH_NEW_FORMAT;
	uint32_t subnamecount = decode_uint32(buf + 4);
	uint32_t flags = decode_uint32(buf + 8);
	buf += 12;
	len -= 12;
	if (r_len) {
		(*r_len) += 12;
	}

	// Every element takes four bytes at least: a count beyond what is
	// left fails at its first missing element, without looping long.
	uint64_t total = uint64_t(namecount) + subnamecount + ((flags & NODE_PATH_FLAG_EXTRA_SUBNAME) ? 1 : 0);
	Vector<StringName> names;
	Vector<StringName> subnames;
	for (uint64_t i = 0; i < total; i++) {
		String str;
		Error err = _decode_string(buf, len, r_len, str);
		if (err) {
			return err;
		}
		// Names come first and subnames take the rest. With two names, one subname and the
		// extra-subname flag, total is 4, and elements 2 and 3 are subnames.
		if (i < namecount) {
			names.push_back(str);
		} else {
			subnames.push_back(str);
		}
	}
	r_variant = NodePath(names, subnames, flags & NODE_PATH_FLAG_ABSOLUTE);
	return OK;
}

// Reads either form of an object: an eight-byte instance id, or a class name followed by
// properties. Bit 16 of the type word decides which.
static Error _decode_object(uint32_t type, const uint8_t *buf, int len, int *r_len, bool p_allow_objects, int p_depth, DecodedObjects &r_made, Variant &r_variant) {
	if (type & ENCODE_FLAG_OBJECT_AS_ID) {
		// This path needs no permission: it creates nothing but the
		// id holder.
		FAIL_IF_V(len < 8, ERR_INVALID_DATA);
		ObjectID val = decode_uint64(buf);
		if (r_len) {
			(*r_len) += 8;
		}
		// Id 0 stands for no object and gives a null object value, not a holder with id 0.
		if (val == 0) {
			r_variant = (Object *)nullptr;
		} else {
			Ref<EncodedObjectAsID> obj_as_id;
			obj_as_id.instance();
			obj_as_id->set_object_id(val);
			r_variant = obj_as_id;
		}
	} else {
		// Refused before the class name is read, so nothing is instanced unless the caller allowed
		// objects.
		FAIL_IF_V(!p_allow_objects, ERR_UNAUTHORIZED);

		String str;
		Error err = _decode_string(buf, len, r_len, str);
		if (err) {
			return err;
		}

		// An empty class name is how the encoder writes a null object; no property count follows
		// it.
		if (str == String()) {
			r_variant = (Object *)nullptr;
		} else {
			// Making one would take over the live singleton.
			if (ClassDB::is_singleton_class(str)) {
				REPORT_ERROR("Can't decode an object of type '" + str + "': it is the class of an engine singleton.");
				return ERR_UNAUTHORIZED;
			}
			if (ClassDB::class_exists(str) && ClassDB::is_parent_class(str, "Script")) {
				REPORT_ERROR("Can't decode an object of type '" + str + "': scripts are never taken from encoded values.");
				return ERR_UNAUTHORIZED;
			}
			Object *obj = ClassDB::instance(str);
			FAIL_IF_V(!obj, ERR_UNAVAILABLE);
			// Until it is handed over, the instance is ours: a
			// property that fails to decode frees it, with the
			// decode's other objects.
			Reference *ref = Object::cast_to<Reference>(obj);
			REF holder;
			// A Reference is kept alive by holder, and an early return drops it with the count.
			// Any other object has no count, so its id goes into r_made before its properties are
			// read, where a failure can find it.
			if (ref) {
				holder = REF(ref);
			} else {
				r_made.add(obj->get_instance_id());
			}
			err = _decode_object_properties(obj, buf, len, r_len, p_depth, r_made);
			if (err) {
				return err;
			}
			if (ref) {
				r_variant = holder;
			} else {
				r_variant = obj;
			}
		}
	}
	return OK;
}

static Error _decode_dictionary(const uint8_t *buf, int len, int *r_len, bool p_allow_objects, int p_depth, DecodedObjects &r_made, Variant &r_variant) {
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	// Bit 31 is dropped, so the count can't be negative.
	int32_t count = int32_t(decode_uint32(buf) & 0x7FFFFFFF);
	buf += 4;
	len -= 4;
	if (r_len) {
		(*r_len) += 4;
	}

	Dictionary d;
	// Nothing is allocated from the count. Each key and value needs at least its four-byte type
	// word, so a count that is too large fails as soon as the bytes run out.
	for (int i = 0; i < count; i++) {
		Variant key, value;

		// Filled by each successful call and used only after its error check, so one variable
		// serves both key and value.
		int used;
		Error err = _decode_variant(key, buf, len, &used, p_allow_objects, p_depth + 1, r_made);
		FAIL_IF_V(err, err);
		buf += used;
		len -= used;
		if (r_len) {
			(*r_len) += used;
		}

		err = _decode_variant(value, buf, len, &used, p_allow_objects, p_depth + 1, r_made);
		FAIL_IF_V(err, err);
		buf += used;
		len -= used;
		if (r_len) {
			(*r_len) += used;
		}

		d[key] = value;
	}
	r_variant = d;
	return OK;
}

static Error _decode_array(const uint8_t *buf, int len, int *r_len, bool p_allow_objects, int p_depth, DecodedObjects &r_made, Variant &r_variant) {
	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	// Bit 31 is dropped as for dictionaries, and the array grows element by element, so a false
	// count reserves no memory.
	int32_t count = int32_t(decode_uint32(buf) & 0x7FFFFFFF);
	buf += 4;
	len -= 4;
	if (r_len) {
		(*r_len) += 4;
	}

	Array varr;
	for (int i = 0; i < count; i++) {
		int used = 0;
		Variant v;
		Error err = _decode_variant(v, buf, len, &used, p_allow_objects, p_depth + 1, r_made);
		FAIL_IF_V(err, err);
		buf += used;
		len -= used;
		varr.push_back(v);
		if (r_len) {
			(*r_len) += used;
		}
	}
	r_variant = varr;
	return OK;
}

// A count, then the elements packed: bytes padded to four, numbers of four
// bytes each, strings each with their length.
static Error _decode_pool_array(uint32_t type, const uint8_t *buf, int len, int *r_len, Variant &r_variant) {
	switch (type & ENCODE_MASK) {
		case Variant::POOL_BYTE_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			// Checked before the resize, so the array never gets larger than the bytes that are
			// left.
			FAIL_IF_V(count < 0 || count > len, ERR_INVALID_DATA);

			PoolVector<uint8_t> data;
			// An empty array skips the resize and the write access and stays as constructed.
			if (count) {
				FAIL_IF_V(data.resize(count) != OK, ERR_OUT_OF_MEMORY);
				PoolVector<uint8_t>::Write w = data.write();
				memcpy(w.ptr(), buf, count);
			}
			r_variant = data;
			if (r_len) {
				(*r_len) += 4 + count + pad4(count);
			}
		} break;
		case Variant::POOL_INT_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			// Keeps count * 4 within the int range: the largest count allowed is 536870911.
			// Without it a count of 1073741824 would multiply out to 2^32, which can wrap to 0 and
			// pass the next check.
			FAIL_IF_V(((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 > len, ERR_INVALID_DATA);

			PoolVector<int> data;
			if (count) {
				FAIL_IF_V(data.resize(count) != OK, ERR_OUT_OF_MEMORY);
				PoolVector<int>::Write w = data.write();
				for (int32_t i = 0; i < count; i++) {
					// Through uint32_t and back to signed, so 0xFFFFFFFF reads as -1.
					w[i] = int32_t(decode_uint32(&buf[i * 4]));
				}
			}
			r_variant = data;
			if (r_len) {
				(*r_len) += 4 + count * 4;
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			FAIL_IF_V(((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 > len, ERR_INVALID_DATA);

			PoolVector<real_t> data;
			if (count) {
				FAIL_IF_V(data.resize(count) != OK, ERR_OUT_OF_MEMORY);
				PoolVector<real_t>::Write w = data.write();
				for (int32_t i = 0; i < count; i++) {
					w[i] = decode_float(&buf[i * 4]);
				}
			}
			r_variant = data;
			if (r_len) {
				(*r_len) += 4 + count * 4;
			}
		} break;
		case Variant::POOL_STRING_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));

			PoolVector<String> strings;
			buf += 4;
			len -= 4;
			if (r_len) {
				(*r_len) += 4;
			}
			// The elements differ in length, so there is no single size check up front:
			// _decode_string checks each one, moves the position and adds to r_len itself.
			for (int32_t i = 0; i < count; i++) {
				String str;
				Error err = _decode_string(buf, len, r_len, str);
				if (err) {
					return err;
				}
				strings.push_back(str);
			}
			r_variant = strings;
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			// The same guard for eight bytes an element: at most 268435455 elements.
			FAIL_IF_V(((int32_t)count) < 0 || ((int32_t)4 * 2) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 2), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 * 2 > len, ERR_INVALID_DATA);

			PoolVector<Vector2> varray;
			if (count) {
				FAIL_IF_V(varray.resize(count) != OK, ERR_OUT_OF_MEMORY);
				PoolVector<Vector2>::Write w = varray.write();
				for (int32_t i = 0; i < count; i++) {
					// Element i starts at byte i * 8, with x first and y four bytes later.
					w[i] = Vector2(decode_float(buf + i * 8), decode_float(buf + i * 8 + 4));
				}
			}
			r_variant = varray;
			if (r_len) {
				(*r_len) += 4 + count * 4 * 2;
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			// Twelve bytes an element, so at most 178956970 elements.
			FAIL_IF_V(((int32_t)count) < 0 || ((int32_t)4 * 3) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 3), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 * 3 > len, ERR_INVALID_DATA);

			PoolVector<Vector3> varray;
			if (count) {
				FAIL_IF_V(varray.resize(count) != OK, ERR_OUT_OF_MEMORY);
				PoolVector<Vector3>::Write w = varray.write();
				for (int32_t i = 0; i < count; i++) {
					w[i] = Vector3(decode_float(buf + i * 12), decode_float(buf + i * 12 + 4), decode_float(buf + i * 12 + 8));
				}
			}
			r_variant = varray;
			if (r_len) {
				(*r_len) += 4 + count * 4 * 3;
			}
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			// Sixteen bytes an element, so at most 134217727 elements.
			FAIL_IF_V(((int32_t)count) < 0 || ((int32_t)4 * 4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 4), ERR_INVALID_DATA);
			FAIL_IF_V(count < 0 || count * 4 * 4 > len, ERR_INVALID_DATA);

			PoolVector<Color> carray;
			if (count) {
				FAIL_IF_V(carray.resize(count) != OK, ERR_OUT_OF_MEMORY);
				PoolVector<Color>::Write w = carray.write();
				for (int32_t i = 0; i < count; i++) {
					w[i] = Color(decode_float(buf + i * 16), decode_float(buf + i * 16 + 4), decode_float(buf + i * 16 + 8), decode_float(buf + i * 16 + 12));
				}
			}
			r_variant = carray;
			if (r_len) {
				(*r_len) += 4 + count * 4 * 4;
			}
		} break;
		default: {
			FAIL_NOW_V(ERR_BUG);
		}
	}
	return OK;
}

#undef FUNCTION_STR
#define FUNCTION_STR __func__

// Reads one value, type word included, and sets r_len to the bytes it used. The helpers get a
// position just past the type word and add to r_len, which is why it is set here before any of
// them runs. After a failure r_len is no valid length.
Error _decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth, DecodedObjects &r_made) {
	const uint8_t *buf = p_buffer;
	int len = p_len;

	FAIL_IF_V(len < 4, ERR_INVALID_DATA);
	// Depth 0 is the outermost value, and ENCODE_MAX_DEPTH itself is still accepted. The limit
	// keeps deeply nested input from using up the stack.
	FAIL_IF_V(p_depth > ENCODE_MAX_DEPTH, ERR_INVALID_DATA);

	uint32_t type = decode_uint32(buf);

	// Only the low byte is compared, so flag bits do not make a type invalid.
	FAIL_IF_V((type & 0xFF) >= Variant::VARIANT_MAX, ERR_INVALID_DATA);

	buf += 4;
	len -= 4;
	if (r_len) {
		*r_len = 4;
	}

	switch (type & ENCODE_MASK) {
		case Variant::NIL: {
			r_variant = Variant();
		} break;
		case Variant::BOOL: {
			FAIL_IF_V(len < 4, ERR_INVALID_DATA);
			// Any non-zero word reads as true; the encoder writes 1.
			bool val = decode_uint32(buf);
			r_variant = val;
			if (r_len) {
				(*r_len) += 4;
			}
		} break;
		case Variant::INT: {
			if (type & ENCODE_FLAG_64) {
				FAIL_IF_V(len < 8, ERR_INVALID_DATA);
				int64_t val = int64_t(decode_uint64(buf));
				r_variant = val;
				if (r_len) {
					(*r_len) += 8;
				}
			} else {
				FAIL_IF_V(len < 4, ERR_INVALID_DATA);
				int32_t val = int32_t(decode_uint32(buf));
				// Goes through int32_t first to keep the sign: 0xFFFFFFFF becomes -1 and not
				// 4294967295.
				r_variant = int64_t(val);
				if (r_len) {
					(*r_len) += 4;
				}
			}
		} break;
		case Variant::REAL: {
			if (type & ENCODE_FLAG_64) {
				FAIL_IF_V(len < 8, ERR_INVALID_DATA);
				double val = decode_double(buf);
				r_variant = val;
				if (r_len) {
					(*r_len) += 8;
				}
			} else {
				FAIL_IF_V(len < 4, ERR_INVALID_DATA);
				float val = decode_float(buf);
				r_variant = double(val);
				if (r_len) {
					(*r_len) += 4;
				}
			}
		} break;
		case Variant::STRING: {
			String str;
			Error err = _decode_string(buf, len, r_len, str);
			if (err) {
				return err;
			}
			r_variant = str;
		} break;

		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::COLOR:
			// The helpers have already added their bytes to r_len, so their result is returned as
			// it is.
			return _decode_math_value(type, buf, len, r_len, r_variant);
		case Variant::NODE_PATH:
			return _decode_node_path(buf, len, r_len, r_variant);
		// An RID has no payload: the encoder writes the type word alone, and what comes back is an
		// empty RID.
		case Variant::_RID: {
			r_variant = RID();
		} break;
		case Variant::OBJECT:
			return _decode_object(type, buf, len, r_len, p_allow_objects, p_depth, r_made, r_variant);
		case Variant::DICTIONARY:
			return _decode_dictionary(buf, len, r_len, p_allow_objects, p_depth, r_made, r_variant);
		case Variant::ARRAY:
			return _decode_array(buf, len, r_len, p_allow_objects, p_depth, r_made, r_variant);
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			return _decode_pool_array(type, buf, len, r_len, r_variant);
		default: {
			FAIL_NOW_V(ERR_BUG);
		}
	}

	return OK;
}

// Writes one float when writing and counts it either way.
inline void put_float(real_t p_value, uint8_t *&r_buf, int64_t &r_len) {
	if (r_buf) {
		encode_float(p_value, r_buf);
		r_buf += 4;
	}
	r_len += 4;
}

// Writes one word when there is a buffer and counts four bytes either way, so that measuring and
// writing follow the same path.
inline void put_u32(uint32_t p_value, uint8_t *&r_buf, int64_t &r_len) {
	if (r_buf) {
		encode_uint32(p_value, r_buf);
		r_buf += 4;
	}
	r_len += 4;
}

// Under a scope on p_object, which a script freed.
static Error _freed_while_encoded(const Object *p_object) {
	REPORT_ERROR("An object of class " + p_object->get_class() + " was freed by its script while it was being encoded; the value is not encoded.");
	return ERR_INVALID_DATA;
}

// Encodes a nested value at the current position and moves past it.
Error put_nested(const Variant &p_value, uint8_t *&r_buf, int64_t &r_len, bool p_full_objects, int p_depth) {
	// _encode_variant zeroes this before anything else. The nested value is measured from its own
	// start and only then added to the caller's total.
	int64_t len;
	Error err = _encode_variant(p_value, r_buf, len, p_full_objects, p_depth);
	if (err) {
		return err;
	}
	// Each value has to end on a four-byte boundary: the padding of byte and string arrays is
	// worked out from the running length and would be wrong otherwise.
	FAIL_IF_V(len % 4, ERR_BUG);
	r_len += len;
	if (r_buf) {
		r_buf += len;
	}
	return OK;
}

// Encodes one value from its type word on. The form is chosen first, because the flag belongs in
// the type word, which comes before the payload. The buffer has to be large enough already: its
// size is neither passed in nor checked.
Error _encode_variant(const Variant &p_variant, uint8_t *r_buffer, int64_t &r_len, bool p_full_objects, int p_depth) {
	uint8_t *buf = r_buffer;
	r_len = 0;

	// Also what stops an array or dictionary that contains itself, which would otherwise recurse
	// without end.
	FAIL_IF_V(p_depth > ENCODE_MAX_DEPTH, ERR_INVALID_DATA);

	uint32_t flags = 0;
	switch (p_variant.get_type()) {
		case Variant::INT: {
			int64_t val = p_variant;
			// The short form is used whenever the number fits: 2147483647 takes four bytes of
			// payload and 2147483648 takes eight.
			if (val > int64_t(INT32_MAX) || val < int64_t(INT32_MIN)) {
				flags |= ENCODE_FLAG_64;
			}
		} break;
		case Variant::REAL: {
			double d = p_variant;
			float f = float(d);
			// Four bytes only when the round trip through float is exact: 0.5 is, 0.1 is not and
			// takes eight. NaN differs from itself, so it takes eight as well.
			if (double(f) != d) {
				flags |= ENCODE_FLAG_64;
			}
		} break;
		case Variant::OBJECT: {
			if (!p_full_objects) {
				flags |= ENCODE_FLAG_OBJECT_AS_ID;
			}
		} break;
		default: {
		}
	}

	put_u32(uint32_t(p_variant.get_type()) | flags, buf, r_len);

	switch (p_variant.get_type()) {
		case Variant::NIL: {
		} break;
		case Variant::BOOL: {
			put_u32(p_variant.operator bool() ? 1 : 0, buf, r_len);
		} break;
		case Variant::INT: {
			int64_t val = p_variant;
			if (flags & ENCODE_FLAG_64) {
				if (buf) {
					encode_uint64(uint64_t(val), buf);
					buf += 8;
				}
				r_len += 8;
			} else {
				put_u32(uint32_t(int32_t(val)), buf, r_len);
			}
		} break;
		case Variant::REAL: {
			double d = p_variant;
			if (flags & ENCODE_FLAG_64) {
				if (buf) {
					encode_double(d, buf);
					buf += 8;
				}
				r_len += 8;
			} else {
				put_float(float(d), buf, r_len);
			}
		} break;
		case Variant::NODE_PATH: {
			NodePath np = p_variant;
			put_u32(uint32_t(np.get_name_count()) | NODE_PATH_NEW_FORMAT, buf, r_len);
			put_u32(uint32_t(np.get_subname_count()), buf, r_len);
			put_u32(np.is_absolute() ? NODE_PATH_FLAG_ABSOLUTE : 0, buf, r_len);

			int total = np.get_name_count() + np.get_subname_count();
			for (int i = 0; i < total; i++) {
				// One index runs over both lists: with two names, i = 2 is subname 0. The decoder
				// splits them at the same place.
				String str = i < np.get_name_count() ? String(np.get_name(i)) : String(np.get_subname(i - np.get_name_count()));
				_encode_string(str, buf, r_len);
			}
		} break;
		case Variant::STRING: {
			_encode_string(p_variant, buf, r_len);
		} break;

		// Math types.
		case Variant::VECTOR2: {
			Vector2 v = p_variant;
			put_float(v.x, buf, r_len);
			put_float(v.y, buf, r_len);
		} break;
		case Variant::RECT2: {
			Rect2 r = p_variant;
			put_float(r.position.x, buf, r_len);
			put_float(r.position.y, buf, r_len);
			put_float(r.size.x, buf, r_len);
			put_float(r.size.y, buf, r_len);
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_variant;
			put_float(v.x, buf, r_len);
			put_float(v.y, buf, r_len);
			put_float(v.z, buf, r_len);
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D t = p_variant;
			for (int i = 0; i < 3; i++) {
				put_float(t[i].x, buf, r_len);
				put_float(t[i].y, buf, r_len);
			}
		} break;
		case Variant::PLANE: {
			Plane p = p_variant;
			put_float(p.normal.x, buf, r_len);
			put_float(p.normal.y, buf, r_len);
			put_float(p.normal.z, buf, r_len);
			put_float(p.d, buf, r_len);
		} break;
		case Variant::QUAT: {
			Quat q = p_variant;
			put_float(q.x, buf, r_len);
			put_float(q.y, buf, r_len);
			put_float(q.z, buf, r_len);
			put_float(q.w, buf, r_len);
		} break;
		case Variant::AABB: {
			::AABB aabb = p_variant;
			put_float(aabb.position.x, buf, r_len);
			put_float(aabb.position.y, buf, r_len);
			put_float(aabb.position.z, buf, r_len);
			put_float(aabb.size.x, buf, r_len);
			put_float(aabb.size.y, buf, r_len);
			put_float(aabb.size.z, buf, r_len);
		} break;
		case Variant::BASIS: {
			Basis b = p_variant;
			for (int i = 0; i < 3; i++) {
				put_float(b[i].x, buf, r_len);
				put_float(b[i].y, buf, r_len);
				put_float(b[i].z, buf, r_len);
			}
		} break;
		case Variant::TRANSFORM: {
			Transform t = p_variant;
			for (int i = 0; i < 3; i++) {
				put_float(t.basis[i].x, buf, r_len);
				put_float(t.basis[i].y, buf, r_len);
				put_float(t.basis[i].z, buf, r_len);
			}
			put_float(t.origin.x, buf, r_len);
			put_float(t.origin.y, buf, r_len);
			put_float(t.origin.z, buf, r_len);
		} break;

		// Misc types.
		case Variant::COLOR: {
			Color c = p_variant;
			put_float(c.r, buf, r_len);
			put_float(c.g, buf, r_len);
			put_float(c.b, buf, r_len);
			put_float(c.a, buf, r_len);
		} break;
		case Variant::_RID: {
		} break;
		case Variant::OBJECT: {
			if (p_full_objects) {
				Object *obj = p_variant;
				if (!obj) {
					// A null object is a class name of length zero with nothing after it, which
					// the decoder takes as null.
					put_u32(0, buf, r_len);
					break;
				}
				_encode_string(obj->get_class(), buf, r_len);

				// The object's script (its listing, a getter) may free it:
				// the free waits for this scope, and the value is refused,
				// as its count of properties no longer holds.
				const Object::CallOutScope call_out(obj);
				List<PropertyInfo> props;
				obj->get_property_list(&props);
				if (call_out.freed()) {
					return _freed_while_encoded(obj);
				}

				// The count is written before the pairs, so the properties are counted in a pass
				// of their own. Both loops have to use the same storage test, or the decoder would
				// read the wrong number of pairs.
				int pc = 0;
				for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
					if (E->get().usage & PROPERTY_USAGE_STORAGE) {
						pc++;
					}
				}
				put_u32(uint32_t(pc), buf, r_len);

				for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
					if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
						continue;
					}
					_encode_string(E->get().name, buf, r_len);
					// The getter may run script code, so the object is checked again before its
					// value is used.
					Variant value = obj->get(E->get().name);
					if (call_out.freed()) {
						return _freed_while_encoded(obj);
					}
					Error err = put_nested(value, buf, r_len, p_full_objects, p_depth + 1);
					if (err) {
						return err;
					}
					// Encoding the value can run the scripts of nested objects, and those may free
					// this object too.
					if (call_out.freed()) {
						return _freed_while_encoded(obj);
					}
				}
			} else {
				// While measuring, the object is not looked up: the id takes eight bytes whatever
				// it is. A freed or null object is written as 0.
				ObjectID id = 0;
				if (buf) {
					// Only a live object is named: the value checks its object
					// against the registry and gives null for a freed one.
					Object *obj = p_variant;
					if (obj) {
						id = obj->get_instance_id();
					}
					encode_uint64(id, buf);
					buf += 8;
				}
				r_len += 8;
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_variant;
			put_u32(uint32_t(d.size()), buf, r_len);

			// Each value with its key: a key changed since it went in (an
			// array) is no longer found by looking it up.
			const Array keys = d.keys();
			const Array values = d.values();
			for (int i = 0; i < keys.size(); i++) {
				// Keys and values are whole values with type words of their own, written in turn
				// in the order in which _decode_dictionary reads them.
				Error err = put_nested(keys[i], buf, r_len, p_full_objects, p_depth + 1);
				if (err) {
					return err;
				}
				err = put_nested(values[i], buf, r_len, p_full_objects, p_depth + 1);
				if (err) {
					return err;
				}
			}
		} break;
		case Variant::ARRAY: {
			Array v = p_variant;
			put_u32(uint32_t(v.size()), buf, r_len);
			for (int i = 0; i < v.size(); i++) {
				Error err = put_nested(v.get(i), buf, r_len, p_full_objects, p_depth + 1);
				if (err) {
					return err;
				}
			}
		} break;

		// Pool arrays.
		case Variant::POOL_BYTE_ARRAY: {
			PoolVector<uint8_t> data = p_variant;
			int datalen = data.size();
			put_u32(uint32_t(datalen), buf, r_len);
			// An empty array takes no read access and copies nothing; its count word of 0 is the
			// whole payload.
			if (buf && datalen) {
				PoolVector<uint8_t>::Read r = data.read();
				memcpy(buf, r.ptr(), datalen);
			}
			if (buf) {
				buf += datalen;
			}
			r_len += datalen;
			// The words before the data are a multiple of four, so padding the running length also
			// pads the data: for 5 bytes it is 4 + 4 + 5 = 13, and 3 more make 16.
			int pad = pad4(r_len);
			write_padding(buf, pad);
			r_len += pad;
		} break;
		case Variant::POOL_INT_ARRAY: {
			PoolVector<int> data = p_variant;
			int datalen = data.size();
			put_u32(uint32_t(datalen), buf, r_len);
			PoolVector<int>::Read r = data.read();
			for (int i = 0; i < datalen; i++) {
				put_u32(uint32_t(r[i]), buf, r_len);
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			PoolVector<real_t> data = p_variant;
			int datalen = data.size();
			put_u32(uint32_t(datalen), buf, r_len);
			PoolVector<real_t>::Read r = data.read();
			for (int i = 0; i < datalen; i++) {
				put_float(r[i], buf, r_len);
			}
		} break;
		case Variant::POOL_STRING_ARRAY: {
			PoolVector<String> data = p_variant;
			int len = data.size();
			put_u32(uint32_t(len), buf, r_len);
			for (int i = 0; i < len; i++) {
				CharString utf8 = data[i].utf8();
				// Unlike a single string, the count here includes the terminator: "hello" is
				// written as 6, followed by 6 bytes and 2 of padding.
				int bytes = utf8.length() + 1; // With its terminator.
				put_u32(uint32_t(bytes), buf, r_len);
				if (buf) {
					memcpy(buf, utf8.get_data(), bytes - 1);
					buf[bytes - 1] = 0;
					buf += bytes;
				}
				r_len += bytes;
				// The length was a multiple of four before this string, so padding the total pads
				// the string.
				int pad = pad4(r_len);
				write_padding(buf, pad);
				r_len += pad;
			}
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			PoolVector<Vector2> data = p_variant;
			int len = data.size();
			put_u32(uint32_t(len), buf, r_len);
			PoolVector<Vector2>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				put_float(r[i].x, buf, r_len);
				put_float(r[i].y, buf, r_len);
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			PoolVector<Vector3> data = p_variant;
			int len = data.size();
			put_u32(uint32_t(len), buf, r_len);
			PoolVector<Vector3>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				put_float(r[i].x, buf, r_len);
				put_float(r[i].y, buf, r_len);
				put_float(r[i].z, buf, r_len);
			}
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			PoolVector<Color> data = p_variant;
			int len = data.size();
			put_u32(uint32_t(len), buf, r_len);
			PoolVector<Color>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				put_float(r[i].r, buf, r_len);
				put_float(r[i].g, buf, r_len);
				put_float(r[i].b, buf, r_len);
				put_float(r[i].a, buf, r_len);
			}
		} break;
		default: {
			FAIL_NOW_V(ERR_BUG);
		}
	}

	return OK;
}

} // namespace

// Decodes one value and changes r_variant only on success. With r_made the caller gets the list of
// objects that were made; without it a local list serves for clean-up on failure.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, DecodedObjects *r_made) {
	// A null buffer with length 0 gets past this and is refused by _decode_variant, which needs at
	// least four bytes.
	FAIL_IF_V(p_len > 0 && !p_buffer, ERR_INVALID_PARAMETER);
	DecodedObjects own;
	DecodedObjects &made = r_made ? *r_made : own;
	// The caller's list may already hold objects from earlier decodes; a failure here must free
	// only the ones added after this point.
	const int made_before = made.size();
	Variant value;
	const Error err = _decode_variant(value, p_buffer, p_len, r_len, p_allow_objects, 0, made);
	if (err != OK) {
		// A value that stops part way frees the objects it had made so far:
		// nothing holds them.
		value = Variant();
		made.free_since(made_before);
		return err;
	}
	r_variant = value;
	// Only the local list is handed over, as its objects now go out with r_variant. A caller that
	// passed a list keeps its entries and decides about them itself.
	if (!r_made) {
		own.hand_over();
	}
	return OK;
}

// Meant to be called twice: with a null buffer to learn the length, then with a buffer of at least
// that size. r_len stays 0 on any failure.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects) {
	// Measured in 64 bits: containers sharing one large array can add up
	// past the int range, where the caller's buffer would be sized short.
	int64_t len = 0;
	r_len = 0;
	Error err = _encode_variant(p_variant, r_buffer, len, p_full_objects, 0);
	if (err != OK) {
		return err;
	}
	// Checked before the cast to int below, so r_len never receives a shortened length.
	if (len > ENCODE_MAX_LENGTH) {
		REPORT_ERROR("Can't encode a value of " + itos(len) + " bytes: an encoded value holds at most " + itos(ENCODE_MAX_LENGTH) + " bytes.");
		return ERR_OUT_OF_MEMORY;
	}
	r_len = int(len);
	return OK;
}
