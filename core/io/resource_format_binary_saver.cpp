#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/io/file_access_compressed.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"

using namespace BinaryResource;

namespace {

// Properties whose stored value is a resource kept apart from the
// property's current value (the not-persistent usage bit).
const uint32_t USAGE_RESOURCE_NOT_PERSISTENT = 1 << 24;

bool fits_float(double p_value) {
	// Through a volatile store, so that excess precision of the machine's
	// floating-point unit cannot make a double look like a float.
	volatile float narrowed = float(p_value);
	return double(narrowed) == p_value;
}

} // namespace

void ResourceFormatSaverBinaryInstance::_pad_buffer(FileAccess *f, int p_bytes) {
	const int extra = 4 - (p_bytes % 4);
	if (extra < 4) {
		for (int i = 0; i < extra; i++) {
			f->store_8(0);
		}
	}
}

void ResourceFormatSaverBinaryInstance::save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len) {
	const CharString utf8 = p_string.utf8();
	const uint32_t length = uint32_t(utf8.length()) + 1;
	f->store_32(p_bit_on_len ? (length | 0x80000000) : length);
	f->store_buffer((const uint8_t *)utf8.get_data(), int(length));
}

void ResourceFormatSaverBinaryInstance::write_variant(FileAccess *f, const Variant &p_property, Set<Ref<Resource>> &resource_set, Map<Ref<Resource>, int> &external_resources, Map<StringName, int> &string_map, const PropertyInfo &p_hint) {
	_write_variant_nested(f, p_property, resource_set, external_resources, string_map, 0);
}

void ResourceFormatSaverBinaryInstance::_write_variant_nested(FileAccess *f, const Variant &p_property, Set<Ref<Resource>> &resource_set, Map<Ref<Resource>, int> &external_resources, Map<StringName, int> &string_map, int p_depth) {
	switch (p_property.get_type()) {
		case Variant::NIL: {
			f->store_32(VARIANT_NIL);
		} break;
		case Variant::BOOL: {
			f->store_32(VARIANT_BOOL);
			f->store_32(bool(p_property) ? 1 : 0);
		} break;
		case Variant::INT: {
			const int64_t value = p_property;
			if (value >= INT32_MIN && value <= INT32_MAX) {
				f->store_32(VARIANT_INT);
				f->store_32(uint32_t(int32_t(value)));
			} else {
				f->store_32(VARIANT_INT64);
				f->store_64(uint64_t(value));
			}
		} break;
		case Variant::REAL: {
			const double value = p_property;
			if (fits_float(value)) {
				f->store_32(VARIANT_REAL);
				f->store_float(float(value));
			} else {
				f->store_32(VARIANT_DOUBLE);
				f->store_double(value);
			}
		} break;
		case Variant::STRING: {
			f->store_32(VARIANT_STRING);
			save_unicode_string(f, p_property);
		} break;
		case Variant::VECTOR2: {
			f->store_32(VARIANT_VECTOR2);
			const Vector2 v = p_property;
			f->store_float(v.x);
			f->store_float(v.y);
		} break;
		case Variant::RECT2: {
			f->store_32(VARIANT_RECT2);
			const Rect2 v = p_property;
			f->store_float(v.position.x);
			f->store_float(v.position.y);
			f->store_float(v.size.x);
			f->store_float(v.size.y);
		} break;
		case Variant::VECTOR3: {
			f->store_32(VARIANT_VECTOR3);
			const Vector3 v = p_property;
			f->store_float(v.x);
			f->store_float(v.y);
			f->store_float(v.z);
		} break;
		case Variant::PLANE: {
			f->store_32(VARIANT_PLANE);
			const Plane v = p_property;
			f->store_float(v.normal.x);
			f->store_float(v.normal.y);
			f->store_float(v.normal.z);
			f->store_float(v.d);
		} break;
		case Variant::QUAT: {
			f->store_32(VARIANT_QUAT);
			const Quat v = p_property;
			f->store_float(v.x);
			f->store_float(v.y);
			f->store_float(v.z);
			f->store_float(v.w);
		} break;
		case Variant::AABB: {
			f->store_32(VARIANT_AABB);
			const AABB v = p_property;
			f->store_float(v.position.x);
			f->store_float(v.position.y);
			f->store_float(v.position.z);
			f->store_float(v.size.x);
			f->store_float(v.size.y);
			f->store_float(v.size.z);
		} break;
		case Variant::TRANSFORM2D: {
			f->store_32(VARIANT_MATRIX32);
			const Transform2D v = p_property;
			for (int i = 0; i < 3; i++) {
				f->store_float(v.columns[i].x);
				f->store_float(v.columns[i].y);
			}
		} break;
		case Variant::BASIS: {
			f->store_32(VARIANT_MATRIX3);
			const Basis v = p_property;
			for (int i = 0; i < 3; i++) {
				f->store_float(v.rows[i].x);
				f->store_float(v.rows[i].y);
				f->store_float(v.rows[i].z);
			}
		} break;
		case Variant::TRANSFORM: {
			f->store_32(VARIANT_TRANSFORM);
			const Transform v = p_property;
			for (int i = 0; i < 3; i++) {
				f->store_float(v.basis.rows[i].x);
				f->store_float(v.basis.rows[i].y);
				f->store_float(v.basis.rows[i].z);
			}
			f->store_float(v.origin.x);
			f->store_float(v.origin.y);
			f->store_float(v.origin.z);
		} break;
		case Variant::COLOR: {
			f->store_32(VARIANT_COLOR);
			const Color v = p_property;
			f->store_float(v.r);
			f->store_float(v.g);
			f->store_float(v.b);
			f->store_float(v.a);
		} break;
		case Variant::NODE_PATH: {
			f->store_32(VARIANT_NODE_PATH);
			const NodePath np = p_property;
			// The format counts names in 16 bits and sub-names in 15: a longer
			// path cannot be stored, and a cut one would be a different path.
			if (np.get_name_count() > 0xFFFF || np.get_subname_count() > 0x7FFF) {
				REPORT_ERROR("A node path with more than 65535 names or 32767 sub-names cannot be stored; the empty path is written instead.");
				f->store_16(0);
				f->store_16(0);
				break;
			}
			f->store_16(uint16_t(np.get_name_count()));
			uint16_t subname_word = uint16_t(np.get_subname_count());
			if (np.is_absolute()) {
				subname_word |= 0x8000;
			}
			f->store_16(subname_word);
			const int total = np.get_name_count() + np.get_subname_count();
			for (int i = 0; i < total; i++) {
				const StringName name = i < np.get_name_count() ? np.get_name(i) : np.get_subname(i - np.get_name_count());
				const Map<StringName, int>::Element *E = string_map.find(name);
				if (E) {
					f->store_32(uint32_t(E->get()));
				} else {
					save_unicode_string(f, name, true);
				}
			}
		} break;
		case Variant::_RID: {
			f->store_32(VARIANT_RID);
			REPORT_WARNING("Can't save RIDs");
			const RID rid = p_property;
			f->store_32(rid.get_id());
		} break;
		case Variant::OBJECT: {
			f->store_32(VARIANT_OBJECT);
			Ref<Resource> res = p_property;
			if (res.is_null()) {
				f->store_32(OBJECT_EMPTY);
				break;
			}
			if (external_resources.has(res)) {
				f->store_32(OBJECT_EXTERNAL_RESOURCE_INDEX);
				f->store_32(uint32_t(external_resources[res]));
			} else if (resource_set.has(res)) {
				f->store_32(OBJECT_INTERNAL_RESOURCE);
				f->store_32(uint32_t(res->get_subindex()));
			} else {
				f->store_32(OBJECT_EMPTY);
				FAIL_NOW();
			}
		} break;
		case Variant::DICTIONARY: {
			f->store_32(VARIANT_DICTIONARY);
			const Dictionary d = p_property;
			if (p_depth >= MAX_NESTING && d.size()) {
				// A dictionary that holds itself would never end.
				REPORT_ERROR("Arrays and dictionaries nest deeper than " + itos(MAX_NESTING) + " levels; the innermost are stored empty.");
				f->store_32(0);
				break;
			}
			f->store_32(uint32_t(d.size()));
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_write_variant_nested(f, E->get(), resource_set, external_resources, string_map, p_depth + 1);
				_write_variant_nested(f, d[E->get()], resource_set, external_resources, string_map, p_depth + 1);
			}
		} break;
		case Variant::ARRAY: {
			f->store_32(VARIANT_ARRAY);
			const Array a = p_property;
			if (p_depth >= MAX_NESTING && a.size()) {
				REPORT_ERROR("Arrays and dictionaries nest deeper than " + itos(MAX_NESTING) + " levels; the innermost are stored empty.");
				f->store_32(0);
				break;
			}
			f->store_32(uint32_t(a.size()));
			for (int i = 0; i < a.size(); i++) {
				_write_variant_nested(f, a[i], resource_set, external_resources, string_map, p_depth + 1);
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			f->store_32(VARIANT_RAW_ARRAY);
			const PoolVector<uint8_t> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			if (len) {
				PoolVector<uint8_t>::Read r = array.read();
				f->store_buffer(r.ptr(), len);
			}
			_pad_buffer(f, len);
		} break;
		case Variant::POOL_INT_ARRAY: {
			f->store_32(VARIANT_INT_ARRAY);
			const PoolVector<int> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			PoolVector<int>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				f->store_32(uint32_t(r[i]));
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			f->store_32(VARIANT_REAL_ARRAY);
			const PoolVector<real_t> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			PoolVector<real_t>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				f->store_float(r[i]);
			}
		} break;
		case Variant::POOL_STRING_ARRAY: {
			f->store_32(VARIANT_STRING_ARRAY);
			const PoolVector<String> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			PoolVector<String>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				save_unicode_string(f, r[i]);
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			f->store_32(VARIANT_VECTOR3_ARRAY);
			const PoolVector<Vector3> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			PoolVector<Vector3>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				f->store_float(r[i].x);
				f->store_float(r[i].y);
				f->store_float(r[i].z);
			}
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			f->store_32(VARIANT_VECTOR2_ARRAY);
			const PoolVector<Vector2> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			PoolVector<Vector2>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				f->store_float(r[i].x);
				f->store_float(r[i].y);
			}
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			f->store_32(VARIANT_COLOR_ARRAY);
			const PoolVector<Color> array = p_property;
			const int len = array.size();
			f->store_32(uint32_t(len));
			PoolVector<Color>::Read r = array.read();
			for (int i = 0; i < len; i++) {
				f->store_float(r[i].r);
				f->store_float(r[i].g);
				f->store_float(r[i].b);
				f->store_float(r[i].a);
			}
		} break;
		default: {
			// Every type of value has its code above.
			f->store_32(VARIANT_NIL);
			FAIL_NOW();
		}
	}
}

int ResourceFormatSaverBinaryInstance::get_string_index(const String &p_string) {
	const StringName name = p_string;
	const Map<StringName, int>::Element *E = string_map.find(name);
	if (E) {
		return E->get();
	}
	const int index = strings.size();
	string_map[name] = index;
	strings.push_back(name);
	return index;
}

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
				const int index = external_resources.size();
				external_resources[res] = index;
				return;
			}

			if (resource_set.has(res)) {
				return;
			}
			if (collecting.has(res)) {
				// The format stores each resource after everything it refers
				// to; a cycle has no such order.
				REPORT_ERROR("Resources stored in '" + target_path + "' refer to each other in a cycle (through a " + res->get_class() + "); the file is not saved.");
				collect_error = ERR_CYCLIC_LINK;
				return;
			}
			collecting.insert(res);

			List<PropertyInfo> property_list;
			res->get_property_list(&property_list);
			for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				const Variant value = res->get(E->get().name);
				if (E->get().usage & USAGE_RESOURCE_NOT_PERSISTENT) {
					Ref<Resource> sres = value;
					if (sres.is_valid()) {
						NonPersistentKey npk;
						npk.base = res;
						npk.property = E->get().name;
						non_persistent_map[npk] = sres;
						resource_set.insert(sres);
						saved_resources.push_back(sres);
					}
				} else {
					_find_resources(value, false, p_depth);
				}
			}

			collecting.erase(res);
			resource_set.insert(res);
			saved_resources.push_back(res);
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
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_find_resources(E->get(), false, p_depth + 1);
				_find_resources(d[E->get()], false, p_depth + 1);
			}
		} break;
		case Variant::NODE_PATH: {
			const NodePath np = p_variant;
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

Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	FAIL_IF_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	takeover_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");

	target_path = ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->localize_path(p_path) : p_path;

	// Collected before the target is opened: a set of resources that cannot
	// be stored must not cost the file that is there.
	_find_resources(p_resource, true);
	if (collect_error != OK) {
		return collect_error;
	}

	Error err;
	FileAccessOwner file;
	if (p_flags & ResourceSaver::FLAG_COMPRESS) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		file.reset(fac);
		fac->configure("RSCC", Compression::MODE_ZSTD, COMPRESSION_BLOCK_SIZE);
		err = fac->reopen(p_path, FileAccess::WRITE);
	} else {
		file.reset(FileAccess::open(p_path, FileAccess::WRITE, &err));
	}
	FAIL_IF_V(err, err);
	FileAccess *f = file.get();

	if (!(p_flags & ResourceSaver::FLAG_COMPRESS)) {
		static const uint8_t magic_plain[4] = { 'R', 'S', 'R', 'C' };
		f->store_buffer(magic_plain, 4);
	}
	if (big_endian) {
		f->store_32(1);
		f->set_endian_swap(true);
	} else {
		f->store_32(0);
	}
	f->store_32(0); // 64-bit reals: never.
	f->store_32(ENGINE_VERSION_MAJOR);
	f->store_32(ENGINE_VERSION_MINOR);
	f->store_32(FORMAT_VERSION);

	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}

	save_unicode_string(f, p_resource->get_class());
	f->store_64(0); // Import metadata: none.
	for (int i = 0; i < RESERVED_FIELDS; i++) {
		f->store_32(0);
	}

	List<ResourceData> resources;
	for (List<Ref<Resource>>::Element *E = saved_resources.front(); E; E = E->next()) {
		const Ref<Resource> &res = E->get();
		ResourceData &rd = resources.push_back(ResourceData())->get();
		rd.type = res->get_class();

		List<PropertyInfo> property_list;
		res->get_property_list(&property_list);
		for (List<PropertyInfo>::Element *F = property_list.front(); F; F = F->next()) {
			const PropertyInfo &pi = F->get();
			if (skip_editor && pi.name.begins_with("__editor")) {
				continue;
			}
			if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			Property p;
			p.name_idx = get_string_index(pi.name);
			if (pi.usage & USAGE_RESOURCE_NOT_PERSISTENT) {
				NonPersistentKey npk;
				npk.base = res;
				npk.property = pi.name;
				const Map<NonPersistentKey, Ref<Resource>>::Element *N = non_persistent_map.find(npk);
				if (N) {
					p.value = N->get();
				}
			} else {
				p.value = res->get(pi.name);
			}
			const Variant default_value = ClassDB::class_get_default_property_value(res->get_class(), pi.name);
			if (default_value.get_type() != Variant::NIL) {
				bool valid = false;
				Variant result;
				Variant::evaluate(Variant::OP_EQUAL, p.value, default_value, result, valid);
				if (valid && bool(result)) {
					continue;
				}
			}
			p.pi = pi;
			rd.properties.push_back(p);
		}
	}

	f->store_32(uint32_t(strings.size()));
	for (int i = 0; i < strings.size(); i++) {
		save_unicode_string(f, strings[i]);
	}

	// External resources in index order.
	Vector<Ref<Resource>> save_order;
	save_order.resize(external_resources.size());
	for (Map<Ref<Resource>, int>::Element *E = external_resources.front(); E; E = E->next()) {
		save_order.write_proxy[E->get()] = E->key();
	}
	f->store_32(uint32_t(save_order.size()));
	for (int i = 0; i < save_order.size(); i++) {
		save_unicode_string(f, save_order[i]->get_save_class());
		String res_path = save_order[i]->get_path();
		if (relative_paths) {
			// path_to_file works from the directory of the path it is called
			// on; a file beside the target goes by its bare name.
			res_path = target_path.path_to_file(res_path);
			if (res_path.begins_with("./")) {
				res_path = res_path.substr(2, res_path.length());
			}
		}
		save_unicode_string(f, res_path);
	}

	// Internal resources: sub-indices they have are kept where no two
	// collide; the others get new ones above every number taken.
	f->store_32(uint32_t(saved_resources.size()));
	Set<int> used_indices;
	for (List<Ref<Resource>>::Element *E = saved_resources.front(); E; E = E->next()) {
		Ref<Resource> r = E->get();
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
	for (List<Ref<Resource>>::Element *E = saved_resources.front(); E; E = E->next()) {
		Ref<Resource> r = E->get();
		if (r->get_path() == "" || r->get_path().find("::") != -1) {
			if (r->get_subindex() == 0) {
				const int new_index = used_indices.size() ? used_indices.back()->get() + 1 : 1;
				r->set_subindex(new_index);
				used_indices.insert(new_index);
			}
			save_unicode_string(f, "local://" + itos(r->get_subindex()));
			if (takeover_paths) {
				r->set_path(target_path + "::" + itos(r->get_subindex()), true);
			}
		} else {
			save_unicode_string(f, r->get_path());
		}
		offset_positions.push_back(f->get_position());
		f->store_64(0);
	}

	Vector<uint64_t> offsets;
	for (List<ResourceData>::Element *E = resources.front(); E; E = E->next()) {
		const ResourceData &rd = E->get();
		offsets.push_back(f->get_position());
		save_unicode_string(f, rd.type);
		f->store_32(uint32_t(rd.properties.size()));
		for (const List<Property>::Element *F = rd.properties.front(); F; F = F->next()) {
			const Property &p = F->get();
			f->store_32(uint32_t(p.name_idx));
			write_variant(f, p.value, resource_set, external_resources, string_map, p.pi);
		}
	}

	for (int i = 0; i < offsets.size(); i++) {
		f->seek(uint32_t(offset_positions[i]));
		f->store_64(offsets[i]);
	}

	f->seek_end();
	static const uint8_t end_marker[4] = { 'R', 'S', 'R', 'C' };
	f->store_buffer(end_marker, 4);
	// Buffered bytes that cannot be written (a full disk) fail here, not
	// silently at the close after the save has answered.
	f->flush();

	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

ResourceFormatSaverBinary *ResourceFormatSaverBinary::singleton = nullptr;

Error ResourceFormatSaverBinary::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const String local_path = ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->localize_path(p_path) : p_path;
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(local_path, p_resource, p_flags);
}

bool ResourceFormatSaverBinary::recognize(const Ref<Resource> &p_resource) const {
	return true;
}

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
	if (singleton == this) {
		singleton = nullptr;
	}
}
