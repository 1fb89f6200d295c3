/*
 * Writes a Variant in the text notation, and can tell beforehand whether the strings in it are
 * short enough for the reader. _write() walks the value and hands each piece of text to a store
 * callback; write_to_string() is the same walk with a callback that appends to a String. A
 * VariantRecursion made by write() or strings_read_back() goes down with the walk to bound the
 * nesting. strings_read_back() is a separate walk that follows the choices of _write(), so a
 * change to what is written, or to where it is cut, has to be matched there.
 */
#include "core/variant_parser.h"

#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"

#include <cfloat>
#include <cmath>

// The smallest magnitude that a double rounds up to infinity when narrowed
// to a 32-bit float: the largest float plus half its last step (2^128 - 2^103).
static const double FLOAT_OVERFLOW_LIMIT = 340282356779733661637539395458142568448.0;

// A double narrowed to 32 bits and widened back, as every real of the
// notation is written. Out-of-range values become infinities by the rounding
// rule, without relying on the conversion of values it does not define.
static double _narrow(double p_value) {
	// Not-a-number would fail both comparisons below and reach the cast, so it is passed on here;
	// rtosfix() then writes it as 0.
	if (std::isnan(p_value)) {
		return p_value;
	}
	// The limit itself is included: it lies halfway between the largest float and 2^128, and a tie
	// rounds to the even side, which here is infinity. A value of 1e39 takes this path and ends up
	// as 1e+400 in the text.
	if (p_value >= FLOAT_OVERFLOW_LIMIT) {
		return INFINITY;
	}
	if (p_value <= -FLOAT_OVERFLOW_LIMIT) {
		return -INFINITY;
	}
	// The value is in range by now, so the cast is defined. It can still round: 0.1 becomes about
	// 0.10000000149, and 1e-50 becomes 0.
	return (double)(float)p_value;
}

// Gives the text of one number. Negative zero also equals 0.0, so it is written as 0 without its
// sign.
String VariantWriter::rtosfix(double p_value) {
	// Not-a-number has no text of its own; it is written as zero.
	if (p_value == 0.0 || std::isnan(p_value)) {
		return "0";
	}
	// Infinities are written as a number beyond every double, which reads
	// back as the same infinity: "inf" would be no number to the reader.
	if (std::isinf(p_value)) {
		return p_value > 0 ? "1e+400" : "-1e+400";
	}
	return rtoss(p_value);
}

// Only the depth limit makes the result an error. That is known after the walk, so by then the
// callback has already received the text, with null in place of each collection or object that lay
// too deep.
Error VariantWriter::write(const Variant &p_variant, StoreStringCallback p_store_string_func, void *p_store_string_ud, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud) {
	VariantRecursion rec;
	_write(p_variant, p_store_string_func, p_store_string_ud, p_encode_res_func, p_encode_res_ud, rec);
	return rec.exceeded ? ERR_INVALID_DATA : OK;
}

// A dictionary entry as the writer sorts it: by its key, the value beside it.
struct _WrittenEntry {
	Variant key;
	Variant value;

	_WrittenEntry() {}
	_WrittenEntry(const Variant &p_key, const Variant &p_value) :
			key(p_key), value(p_value) {}
	// Only the keys are compared, using the ordering of Variant itself; the values just travel
	// along.
	bool operator<(const _WrittenEntry &p_other) const { return key < p_other.key; }
};

// Each case sends its text in order, and the pieces make sense only when joined. Recursive calls
// pass on the same callbacks and the same counter, and a branch where enter() succeeded has to
// reach its leave(), or the values after it would be cut too early.
void VariantWriter::_write(const Variant &p_variant, StoreStringCallback p_store_string_func, void *p_store_string_ud, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud, VariantRecursion &p_rec) {
	void *ud = p_store_string_ud;
	switch (p_variant.get_type()) {
		case Variant::NIL: {
			p_store_string_func(ud, "null");
		} break;
		case Variant::BOOL: {
			p_store_string_func(ud, p_variant.operator bool() ? "true" : "false");
		} break;
		case Variant::INT: {
			p_store_string_func(ud, itos(p_variant.operator int64_t()));
		} break;
		case Variant::REAL: {
			String s = rtosfix(_narrow(p_variant.operator double()));
			// Without a point or an exponent the text would look like an integer. A real whose
			// digits come out as 3 is written as 3.0, while 1e+400 already has its e and is left
			// alone.
			if (s.find(".") == -1 && s.find("e") == -1) {
				s += ".0";
			}
			p_store_string_func(ud, s);
		} break;
		case Variant::STRING: {
			String str = p_variant;
			// The text is escaped because a bare quote inside it would end the literal early.
			p_store_string_func(ud, "\"" + str.c_escape_multiline() + "\"");
		} break;
		case Variant::VECTOR2: {
			Vector2 v = p_variant;
			p_store_string_func(ud, "Vector2( " + rtosfix(v.x) + ", " + rtosfix(v.y) + " )");
		} break;
		case Variant::RECT2: {
			Rect2 r = p_variant;
			p_store_string_func(ud, "Rect2( " + rtosfix(r.position.x) + ", " + rtosfix(r.position.y) + ", " + rtosfix(r.size.x) + ", " + rtosfix(r.size.y) + " )");
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_variant;
			p_store_string_func(ud, "Vector3( " + rtosfix(v.x) + ", " + rtosfix(v.y) + ", " + rtosfix(v.z) + " )");
		} break;
		case Variant::TRANSFORM2D: {
			String s = "Transform2D( ";
			Transform2D m3 = p_variant;
			// Goes column by column, x before y, so the identity is written as Transform2D( 1, 0,
			// 0, 1, 0, 0 ).
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 2; j++) {
					if (i != 0 || j != 0) {
						s += ", ";
					}
					s += rtosfix(m3.columns[i][j]);
				}
			}
			p_store_string_func(ud, s + " )");
		} break;
		case Variant::PLANE: {
			Plane p = p_variant;
			p_store_string_func(ud, "Plane( " + rtosfix(p.normal.x) + ", " + rtosfix(p.normal.y) + ", " + rtosfix(p.normal.z) + ", " + rtosfix(p.d) + " )");
		} break;
		case Variant::QUAT: {
			Quat q = p_variant;
			p_store_string_func(ud, "Quat( " + rtosfix(q.x) + ", " + rtosfix(q.y) + ", " + rtosfix(q.z) + ", " + rtosfix(q.w) + " )");
		} break;
		case Variant::AABB: {
			::AABB aabb = p_variant;
			p_store_string_func(ud, "AABB( " + rtosfix(aabb.position.x) + ", " + rtosfix(aabb.position.y) + ", " + rtosfix(aabb.position.z) + ", " + rtosfix(aabb.size.x) + ", " + rtosfix(aabb.size.y) + ", " + rtosfix(aabb.size.z) + " )");
		} break;
		case Variant::BASIS: {
			String s = "Basis( ";
			Basis m3 = p_variant;
			// Goes row by row, unlike the columns of Transform2D, so the first three numbers are
			// the first row.
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					if (i != 0 || j != 0) {
						s += ", ";
					}
					s += rtosfix(m3.rows[i][j]);
				}
			}
			p_store_string_func(ud, s + " )");
		} break;
		case Variant::TRANSFORM: {
			String s = "Transform( ";
			Transform t = p_variant;
			Basis &m3 = t.basis;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					if (i != 0 || j != 0) {
						s += ", ";
					}
					s += rtosfix(m3.rows[i][j]);
				}
			}
			// The origin follows the nine numbers of the basis, which makes twelve in all.
			s = s + ", " + rtosfix(t.origin.x) + ", " + rtosfix(t.origin.y) + ", " + rtosfix(t.origin.z);
			p_store_string_func(ud, s + " )");
		} break;
		case Variant::COLOR: {
			Color c = p_variant;
			p_store_string_func(ud, "Color( " + rtosfix(c.r) + ", " + rtosfix(c.g) + ", " + rtosfix(c.b) + ", " + rtosfix(c.a) + " )");
		} break;
		case Variant::NODE_PATH: {
			String str = p_variant;
			p_store_string_func(ud, "NodePath(\"" + str.c_escape() + "\")");
		} break;
		case Variant::_RID: {
			// An RID names a server object of this run only: it has no text,
			// so nothing is written (an array holding only one reads back empty).
		} break;
		case Variant::OBJECT: {
			Object *obj = p_variant;
			// A null object is written just like a plain null, so the text does not keep that the
			// value was of object type.
			if (!obj) {
				p_store_string_func(ud, "null");
				break;
			}

			// For an object that is no resource this reference is not valid, and the object is
			// written out property by property below.
			Ref<Resource> res = p_variant;
			if (res.is_valid()) {
				String res_text;
				// The encoder is asked first. If there is none, or it answers with an empty
				// string, the path of the resource is used, and failing that the resource is
				// written out in full like any other object.
				if (p_encode_res_func) {
					res_text = p_encode_res_func(p_encode_res_ud, res);
				}
				if (res_text.empty() && res->get_path().is_resource_file()) {
					// A resource stored in a file of its own.
					res_text = "Resource( \"" + res->get_path() + "\")";
				}
				if (!res_text.empty()) {
					p_store_string_func(ud, res_text);
					break;
				}
			}

			// Only objects written out in full count toward the depth, since a resource written by
			// reference goes no deeper. This is also what ends the walk when an object is reached
			// again through its own properties.
			if (!p_rec.enter()) {
				p_store_string_func(ud, "null");
				break;
			}

			p_store_string_func(ud, "Object(" + obj->get_class() + ",");

			// The object's script (its listing, a getter) may free it: the
			// free waits for this scope, and the text ends the object where
			// it went.
			const Object::CallOutScope call_out(obj);
			List<PropertyInfo> props;
			obj->get_property_list(&props);
			// The comma goes before every property but the first, because filtered properties and
			// an early stop make it impossible to know which one is last. Two stored properties a
			// and b give "a":1,"b":2 between the class name and the closing parenthesis.
			bool first = true;
			for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				if (call_out.freed()) {
					break;
				}
				// Either flag is enough; a property with neither is left out of the text and its
				// getter is not called.
				if (E->get().usage & PROPERTY_USAGE_STORAGE || E->get().usage & PROPERTY_USAGE_SCRIPT_VARIABLE) {
					const Variant value = obj->get(E->get().name);
					// Checked again because the getter itself may have freed the object. Stopping
					// before the comma and the name are sent keeps half an entry out of the text.
					if (call_out.freed()) {
						break;
					}
					if (first) {
						first = false;
					} else {
						p_store_string_func(ud, ",");
					}
					p_store_string_func(ud, "\"" + E->get().name + "\":");
					_write(value, p_store_string_func, ud, p_encode_res_func, p_encode_res_ud, p_rec);
				}
			}
			// The class can still be asked for here, as the object is not really gone until
			// call_out leaves its scope.
			if (call_out.freed()) {
				REPORT_ERROR("An object of class " + obj->get_class() + " was freed by its script while it was being written; the rest of its properties are left out.");
			}

			// Also reached after an early stop, so the parenthesis is closed and leave() matches
			// enter() in either case.
			p_store_string_func(ud, ")\n");
			p_rec.leave();
		} break;
		case Variant::DICTIONARY: {
			if (!p_rec.enter()) {
				p_store_string_func(ud, "null");
				break;
			}

			const Dictionary dict = p_variant;

			// Sorted, so that the text does not depend on insertion order.
			// Each value is taken with its key: a key changed since it went
			// in (an array) is no longer found by looking it up.
			List<_WrittenEntry> entries;
			const Array keys = dict.keys();
			const Array values = dict.values();
			for (int i = 0; i < keys.size(); i++) {
				entries.push_back(_WrittenEntry(keys[i], values[i]));
			}
			// Sorted by the keys themselves, not by their text as the display form does it.
			entries.sort();

			p_store_string_func(ud, "{\n");
			for (List<_WrittenEntry>::Element *E = entries.front(); E; E = E->next()) {
				_write(E->get().key, p_store_string_func, ud, p_encode_res_func, p_encode_res_ud, p_rec);
				p_store_string_func(ud, ": ");
				_write(E->get().value, p_store_string_func, ud, p_encode_res_func, p_encode_res_ud, p_rec);
				// The last entry gets no comma. An empty dictionary comes out as the two braces
				// with two line breaks between them.
				if (E->next()) {
					p_store_string_func(ud, ",\n");
				}
			}
			p_store_string_func(ud, "\n}");
			p_rec.leave();
		} break;
		case Variant::ARRAY: {
			if (!p_rec.enter()) {
				p_store_string_func(ud, "null");
				break;
			}

			p_store_string_func(ud, "[ ");
			Array array = p_variant;
			const int len = array.size();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				// An element that lies too deep is written as null, so it keeps its place and the
				// elements after it do not shift.
				_write(array[i], p_store_string_func, ud, p_encode_res_func, p_encode_res_ud, p_rec);
			}
			p_store_string_func(ud, " ]");
			p_rec.leave();
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			// Pool arrays hold no nested Variants, so this case and the ones below use no depth.
			p_store_string_func(ud, "PoolByteArray( ");
			PoolVector<uint8_t> data = p_variant;
			const int len = data.size();
			PoolVector<uint8_t>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				p_store_string_func(ud, itos(r[i]));
			}
			p_store_string_func(ud, " )");
		} break;
		case Variant::POOL_INT_ARRAY: {
			p_store_string_func(ud, "PoolIntArray( ");
			PoolVector<int> data = p_variant;
			const int len = data.size();
			PoolVector<int>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				p_store_string_func(ud, itos(r[i]));
			}
			p_store_string_func(ud, " )");
		} break;
		case Variant::POOL_REAL_ARRAY: {
			p_store_string_func(ud, "PoolRealArray( ");
			PoolVector<real_t> data = p_variant;
			const int len = data.size();
			PoolVector<real_t>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				p_store_string_func(ud, rtosfix(r[i]));
			}
			p_store_string_func(ud, " )");
		} break;
		case Variant::POOL_STRING_ARRAY: {
			p_store_string_func(ud, "PoolStringArray( ");
			PoolVector<String> data = p_variant;
			const int len = data.size();
			PoolVector<String>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				// Each element is a quoted literal of its own, escaped so that a quote or a comma
				// inside it cannot be taken for the end of the element.
				p_store_string_func(ud, "\"" + r[i].c_escape() + "\"");
			}
			p_store_string_func(ud, " )");
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			p_store_string_func(ud, "PoolVector2Array( ");
			PoolVector<Vector2> data = p_variant;
			const int len = data.size();
			PoolVector<Vector2>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				// The components are written flat, with no mark between vectors: (1, 2) and (3, 4)
				// become 1, 2, 3, 4. The reader has to group them by two, as by three for Vector3
				// and by four for Color.
				p_store_string_func(ud, rtosfix(r[i].x) + ", " + rtosfix(r[i].y));
			}
			p_store_string_func(ud, " )");
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			p_store_string_func(ud, "PoolVector3Array( ");
			PoolVector<Vector3> data = p_variant;
			const int len = data.size();
			PoolVector<Vector3>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				p_store_string_func(ud, rtosfix(r[i].x) + ", " + rtosfix(r[i].y) + ", " + rtosfix(r[i].z));
			}
			p_store_string_func(ud, " )");
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			p_store_string_func(ud, "PoolColorArray( ");
			PoolVector<Color> data = p_variant;
			const int len = data.size();
			PoolVector<Color>::Read r = data.read();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					p_store_string_func(ud, ", ");
				}
				p_store_string_func(ud, rtosfix(r[i].r) + ", " + rtosfix(r[i].g) + ", " + rtosfix(r[i].b) + ", " + rtosfix(r[i].a));
			}
			p_store_string_func(ud, " )");
		} break;
		default: {
		}
	}
}

// p_user_data must point to a String, as write_to_string() passes it; the cast cannot check this.
// Appending keeps the pieces in the order in which _write() sends them.
Error VariantWriter::_write_to_str(void *p_user_data, const String &p_string) {
	String *str = (String *)p_user_data;
	(*str) += p_string;
	return OK;
}

// The old content of r_string is dropped first, since the callback only appends. The string is
// filled even when the result is an error.
Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud) {
	r_string = String();
	return write(p_variant, _write_to_str, &r_string, p_encode_res_func, p_encode_res_ud);
}

// A literal's characters are counted as the reader counts them: an escape
// counts once, so the limit is on the string's own length.
static bool _literal_reads_back(const String &p_text) {
	// A string of exactly the maximum length still passes.
	return p_text.length() <= VariantParser::MAX_STRING_LENGTH;
}

// True means that no string was found too long, not that the text will be complete: what lies past
// the depth limit counts as fine here, and write() reports that case through its Error. With
// p_resources_apart set, resources are taken as stored elsewhere, and neither their paths nor
// their properties are looked at.
bool VariantWriter::strings_read_back(const Variant &p_variant, bool p_resources_apart) {
	VariantRecursion rec;
	return _strings_read_back(p_variant, p_resources_apart, rec);
}

bool VariantWriter::_object_strings_read_back(Object *p_object, bool p_resources_apart, VariantRecursion &p_rec) {
	// As _write() cuts an object past the depth, the walk stops there.
	if (p_rec.exceeded || p_rec.depth >= VariantRecursion::MAX_DEPTH) {
		// The flag makes every later collection and object return at once. Without it, an array
		// that holds itself twice would branch at each level, giving up to 2^MAX_DEPTH visits.
		p_rec.exceeded = true;
		return true;
	}
	// Raised by hand, so each way out after this line has to pass the decrement below. That is why
	// the loop ends through fine and does not return from inside.
	p_rec.depth++;
	const Object::CallOutScope call_out(p_object);
	List<PropertyInfo> props;
	p_object->get_property_list(&props);
	bool fine = true;
	for (List<PropertyInfo>::Element *E = props.front(); fine && E && !call_out.freed(); E = E->next()) {
		// The same filter as in _write(); if the two differed, strings would be judged that are
		// not written, or written without being judged.
		if (E->get().usage & PROPERTY_USAGE_STORAGE || E->get().usage & PROPERTY_USAGE_SCRIPT_VARIABLE) {
			// The name is written as a literal too.
			const Variant value = p_object->get(E->get().name);
			// If the getter freed the object, the value is not walked, as _write() leaves it out
			// too.
			fine = _literal_reads_back(E->get().name) && (call_out.freed() || _strings_read_back(value, p_resources_apart, p_rec));
		}
	}
	p_rec.depth--;
	return fine;
}

bool VariantWriter::_strings_read_back(const Variant &p_variant, bool p_resources_apart, VariantRecursion &p_rec) {
	switch (p_variant.get_type()) {
		case Variant::STRING:
		case Variant::NODE_PATH:
			// The Variant is converted to String for the call, so a node path is measured by its
			// text.
			return _literal_reads_back(p_variant);
		case Variant::POOL_STRING_ARRAY: {
			const PoolVector<String> data = p_variant;
			PoolVector<String>::Read r = data.read();
			for (int i = 0; i < data.size(); i++) {
				if (!_literal_reads_back(r[i])) {
					return false;
				}
			}
			return true;
		}
		case Variant::ARRAY: {
			// Past the depth the writer cuts at, nothing more is written;
			// a collection that holds itself stops the whole walk there.
			if (p_rec.exceeded || p_rec.depth >= VariantRecursion::MAX_DEPTH) {
				p_rec.exceeded = true;
				return true;
			}
			p_rec.depth++;
			const Array array = p_variant;
			bool fine = true;
			for (int i = 0; fine && i < array.size(); i++) {
				// The first string that is too long clears fine and ends the loop, and the depth
				// is still lowered on the way out.
				fine = _strings_read_back(array[i], p_resources_apart, p_rec);
			}
			p_rec.depth--;
			return fine;
		}
		case Variant::DICTIONARY: {
			if (p_rec.exceeded || p_rec.depth >= VariantRecursion::MAX_DEPTH) {
				p_rec.exceeded = true;
				return true;
			}
			p_rec.depth++;
			const Dictionary dict = p_variant;
			const Array keys = dict.keys();
			const Array values = dict.values();
			bool fine = true;
			for (int i = 0; fine && i < keys.size(); i++) {
				// Keys are checked as well, since they are written by the same _write() as the
				// values and may be strings or collections.
				fine = _strings_read_back(keys[i], p_resources_apart, p_rec) && _strings_read_back(values[i], p_resources_apart, p_rec);
			}
			p_rec.depth--;
			return fine;
		}
		case Variant::OBJECT: {
			Object *obj = p_variant;
			if (!obj) {
				return true;
			}
			const Ref<Resource> res = p_variant;
			if (res.is_valid()) {
				if (p_resources_apart) {
					return true;
				}
				// Only the path is written for such a resource, so its properties do not matter.
				// One without a file of its own falls through to the property walk, as it does in
				// _write() when no encoder answers.
				if (res->get_path().is_resource_file()) {
					return _literal_reads_back(res->get_path());
				}
			}
			return _object_strings_read_back(obj, p_resources_apart, p_rec);
		}
		// The remaining types are written without any string literal, so nothing in them can be
		// too long.
		default:
			return true;
	}
}
