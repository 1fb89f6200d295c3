/*
 * Turns a Variant into text for people through one switch on its type, which calls itself for the
 * elements of arrays and for the keys and values of dictionaries. One VariantRecursion is made per
 * conversion and handed down the whole walk, so nesting is bounded and a collection that contains
 * itself ends in a short placeholder. The notation that can be parsed again comes from
 * VariantWriter, which get_construct_string() calls. vformat() stands apart from both and fills a
 * format string from up to five values.
 */
#include "core/variant.h"

#include "core/error_macros.h"
#include "core/object.h"
#include "core/variant_parser.h"

// The display text of a value: for printing and messages, not meant to be read back (the
// text notation is).

struct _VariantStrPair {
	// Both members are finished text, so sorting the pairs never compares the Variants themselves.
	String key;
	String value;

	// The order is by key text alone: "10" comes before "9", and pairs whose keys read the same
	// count as equal whatever their values.
	bool operator<(const _VariantStrPair &p) const {
		return key < p.key;
	}
};

static String _vector2_text(const Vector2 &p_v) {
	return "(" + rtos(p_v.x) + ", " + rtos(p_v.y) + ")";
}

static String _vector3_text(const Vector3 &p_v) {
	return "(" + rtos(p_v.x) + ", " + rtos(p_v.y) + ", " + rtos(p_v.z) + ")";
}

// Leaves out the parentheses, for the Plane, AABB and Transform forms, which join the numbers with
// others on one line.
static String _vector3_plain(const Vector3 &p_v) {
	return rtos(p_v.x) + ", " + rtos(p_v.y) + ", " + rtos(p_v.z);
}

static String _basis_plain(const Basis &p_b) {
	String s;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				s += ", ";
			}
			s += rtos(p_b.rows[i][j]);
		}
	}
	return s;
}

// Starts a fresh depth count. Nested values must go through _stringify() with the same counter:
// converting them with this operator would start over each time and never reach the limit.
Variant::operator String() const {
	VariantRecursion rec;
	return _stringify(rec);
}

String Variant::_stringify(VariantRecursion &p_rec) const {
	switch (type) {
		case NIL:
			return "Null";
		case BOOL:
			return _data._bool ? "True" : "False";
		case INT:
			return itos(_data._int);
		case REAL:
			return rtos(_data._real);
		// No quotes or escapes are added, so inside an array the single string "a, b" looks the
		// same as the two strings a and b.
		case STRING:
			return *_ptr_mem<String>();
		case VECTOR2:
			return _vector2_text(*_ptr_mem<Vector2>());
		case RECT2: {
			const Rect2 &r = *_ptr_mem<Rect2>();
			return "(" + rtos(r.position.x) + ", " + rtos(r.position.y) + ", " + rtos(r.size.x) + ", " + rtos(r.size.y) + ")";
		}
		case VECTOR3:
			return _vector3_text(*_ptr_mem<Vector3>());
		case TRANSFORM2D: {
			const Transform2D &t = *_data._transform2d;
			return "(" + _vector2_text(t.columns[0]) + ", " + _vector2_text(t.columns[1]) + ", " + _vector2_text(t.columns[2]) + ")";
		}
		case PLANE: {
			const Plane &p = *_ptr_mem<Plane>();
			return _vector3_plain(p.normal) + ", " + rtos(p.d);
		}
		case QUAT: {
			const Quat &q = *_ptr_mem<Quat>();
			return "(" + rtos(q.x) + ", " + rtos(q.y) + ", " + rtos(q.z) + ", " + rtos(q.w) + ")";
		}
		case AABB: {
			// The leading :: is needed because inside Variant the plain name AABB means the
			// enumerator in the case label.
			const ::AABB &b = *_data._aabb;
			return _vector3_plain(b.position) + " - " + _vector3_plain(b.size);
		}
		case BASIS: {
			const Basis &b = *_data._basis;
			String s = "(";
			for (int i = 0; i < 3; i++) {
				if (i != 0) {
					s += ", ";
				}
				s += _vector3_text(b.rows[i]);
			}
			return s + ")";
		}
		case TRANSFORM: {
			const Transform &t = *_data._transform;
			return _basis_plain(t.basis) + " - " + _vector3_plain(t.origin);
		}
		case COLOR: {
			const Color &c = *_ptr_mem<Color>();
			return rtos(c.r) + "," + rtos(c.g) + "," + rtos(c.b) + "," + rtos(c.a);
		}
		case NODE_PATH:
			return _ptr_mem<NodePath>()->operator String();
		case OBJECT: {
			Object *obj = _get_obj_checked();
			if (!obj) {
				return "[Object:null]";
			}
			return "[" + obj->get_class() + ":" + itos(obj->get_instance_id()) + "]";
		}
		case DICTIONARY: {
			// A refused enter() returns without leave(); only a successful one is paired with the
			// leave() after the loop.
			if (!p_rec.enter()) {
				return "{...}";
			}
			const Dictionary &d = *_ptr_mem<Dictionary>();
			// Each value with its key: a key changed since it went in (an
			// array) is no longer found by looking it up.
			const Array keys = d.keys();
			const Array values = d.values();

			Vector<_VariantStrPair> pairs;
			for (int i = 0; i < keys.size(); i++) {
				_VariantStrPair sp;
				// Keys use the same counter as values, since a key can itself be a collection.
				sp.key = keys[i]._stringify(p_rec);
				sp.value = values[i]._stringify(p_rec);
				pairs.push_back(sp);
			}
			// Sorted as text, so the integer keys 9 and 10 are shown with 10 first, whichever was
			// inserted first.
			pairs.sort();

			String str = "{";
			for (int i = 0; i < pairs.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += pairs[i].key + ":" + pairs[i].value;
			}
			p_rec.leave();
			return str + "}";
		}
		case ARRAY: {
			if (!p_rec.enter()) {
				return "[...]";
			}
			const Array &a = *_ptr_mem<Array>();
			String str = "[";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += a[i]._stringify(p_rec);
			}
			p_rec.leave();
			return str + "]";
		}
		case POOL_INT_ARRAY: {
			const PoolVector<int> &v = *_ptr_mem<PoolVector<int>>();
			PoolVector<int>::Read r = v.read();
			String str = "[";
			for (int i = 0; i < v.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += itos(r[i]);
			}
			return str + "]";
		}
		case POOL_REAL_ARRAY: {
			const PoolVector<real_t> &v = *_ptr_mem<PoolVector<real_t>>();
			PoolVector<real_t>::Read r = v.read();
			String str = "[";
			for (int i = 0; i < v.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += rtos(r[i]);
			}
			return str + "]";
		}
		case POOL_STRING_ARRAY: {
			const PoolVector<String> &v = *_ptr_mem<PoolVector<String>>();
			PoolVector<String>::Read r = v.read();
			String str = "[";
			for (int i = 0; i < v.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += r[i];
			}
			return str + "]";
		}
		case POOL_VECTOR2_ARRAY: {
			const PoolVector<Vector2> &v = *_ptr_mem<PoolVector<Vector2>>();
			PoolVector<Vector2>::Read r = v.read();
			String str = "[";
			for (int i = 0; i < v.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += _vector2_text(r[i]);
			}
			return str + "]";
		}
		case POOL_VECTOR3_ARRAY: {
			const PoolVector<Vector3> &v = *_ptr_mem<PoolVector<Vector3>>();
			PoolVector<Vector3>::Read r = v.read();
			String str = "[";
			for (int i = 0; i < v.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += _vector3_text(r[i]);
			}
			return str + "]";
		}
		default:
			// RID, PoolByteArray, PoolColorArray (and any number outside the types) show
			// only their type name.
			return "[" + get_type_name(type) + "]";
	}
}

// No resource encoder is passed, so a resource with a file of its own is written by its path and
// other objects property by property.
String Variant::get_construct_string() const {
	String vars;
	VariantWriter::write_to_string(*this, vars, nullptr, nullptr);
	return vars;
}

void Variant::construct_from_string(const String &p_string, Variant &r_value, Object *(*p_obj_construct)(void *, const String &), void *p_construct_ud) {
	// Values are read from text by the text notation's parser, not here.
	r_value = Variant();
}

// The arguments end at the first null, so a null cannot be formatted and hides what follows it:
// with 3, null and 5 only the 3 reaches sprintf().
String vformat(const String &p_text, const Variant &p1, const Variant &p2, const Variant &p3, const Variant &p4, const Variant &p5) {
	Array args;
	const Variant *values[5] = { &p1, &p2, &p3, &p4, &p5 };
	for (int i = 0; i < 5; i++) {
		if (values[i]->get_type() == Variant::NIL) {
			break;
		}
		args.push_back(*values[i]);
	}

	bool error = false;
	String fmt = p_text.sprintf(args, &error);
	// A format that does not fit its arguments gives an empty string, not a partly filled one.
	FAIL_IF_V(error, String());
	return fmt;
}
