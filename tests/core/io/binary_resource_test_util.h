#pragma once

// Shared by the binary resource tests: resource classes with free-form
// stored properties, a project whose res:// is a temporary directory, and a
// writer of binary resource files built straight from the layout, so that
// the saver's output can be compared byte by byte with an independent
// encoding and the loader can be handed files the saver would never write.

#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/project_settings.h"

#include "support/file_test_util.h"
#include "support/test_support.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Stores whatever is set on it, listed in the order first set; every
// property is stored unless its usage is changed.
class BinResTestRes : public Resource {
	TDCLASS(BinResTestRes, Resource);

public:
	std::vector<std::pair<StringName, Variant>> props;
	std::vector<std::pair<StringName, uint32_t>> usages;

	void set_usage(const StringName &p_name, uint32_t p_usage) { usages.emplace_back(p_name, p_usage); }

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		for (auto &p : props) {
			if (p.first == p_name) {
				p.second = p_value;
				return true;
			}
		}
		props.emplace_back(p_name, p_value);
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		for (const auto &p : props) {
			if (p.first == p_name) {
				r_ret = p.second;
				return true;
			}
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (const auto &p : props) {
			uint32_t usage = PROPERTY_USAGE_STORAGE;
			for (const auto &u : usages) {
				if (u.first == p.first) {
					usage = u.second;
				}
			}
			p_list->push_back(PropertyInfo(p.second.get_type(), p.first, PROPERTY_HINT_NONE, "", usage));
		}
	}
};

// Two fixed properties with class defaults: "count" (5) and "__editor_note"
// ("").
class BinResDefaultsRes : public Resource {
	TDCLASS(BinResDefaultsRes, Resource);

public:
	int count = 5;
	String editor_note;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name) == "count") {
			count = p_value;
			return true;
		}
		if (String(p_name) == "__editor_note") {
			editor_note = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (String(p_name) == "count") {
			r_ret = count;
			return true;
		}
		if (String(p_name) == "__editor_note") {
			r_ret = editor_note;
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "count", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		p_list->push_back(PropertyInfo(Variant::STRING, "__editor_note", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
};

namespace binres_test {

using tandu_test::str;

inline void register_test_classes() {
	static bool done = false;
	if (!done) {
		ClassDB::register_class<BinResTestRes>();
		ClassDB::register_class<BinResDefaultsRes>();
		done = true;
	}
}

// Project settings whose res:// is the given directory, for one scope.
class ResourcePathScope : public ProjectSettings {
public:
	explicit ResourcePathScope(const std::string &p_path) {
		resource_path = str(p_path);
	}
};

// Bytes in a file's byte order.
struct Bytes {
	std::string b;
	bool big_endian = false;

	Bytes &u16(uint16_t p_value) {
		for (int i = 0; i < 2; i++) {
			b += char(big_endian ? (p_value >> (8 * (1 - i))) : (p_value >> (8 * i)));
		}
		return *this;
	}
	Bytes &u32(uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			b += char(big_endian ? (p_value >> (8 * (3 - i))) : (p_value >> (8 * i)));
		}
		return *this;
	}
	Bytes &u64(uint64_t p_value) {
		for (int i = 0; i < 8; i++) {
			b += char(big_endian ? (p_value >> (8 * (7 - i))) : (p_value >> (8 * i)));
		}
		return *this;
	}
	Bytes &f32(float p_value) {
		uint32_t bits;
		memcpy(&bits, &p_value, 4);
		return u32(bits);
	}
	Bytes &f64(double p_value) {
		uint64_t bits;
		memcpy(&bits, &p_value, 8);
		return u64(bits);
	}
	// Length (with the zero byte), text, zero byte.
	Bytes &str(const std::string &p_text) {
		u32(uint32_t(p_text.size() + 1));
		b += p_text;
		b += '\0';
		return *this;
	}
	Bytes &raw(const std::string &p_bytes) {
		b += p_bytes;
		return *this;
	}
};

// A whole file, laid out from its parts.
struct FileLayout {
	bool big_endian = false;
	uint32_t engine_major = 3;
	uint32_t format = 3;
	std::string type = "BinResTestRes";
	std::vector<std::string> names;
	std::vector<std::pair<std::string, std::string>> external; // type, path
	struct Record {
		std::string path;
		std::string type = "BinResTestRes";
		uint32_t count = 0;
		std::string properties; // Already encoded.
	};
	std::vector<Record> records;

	// Encoding helpers in this file's byte order.
	Bytes bytes() const {
		Bytes b;
		b.big_endian = big_endian;
		return b;
	}

	std::string build() const {
		Bytes out;
		out.raw("RSRC");
		out.u32(big_endian ? 1 : 0);
		out.big_endian = big_endian;
		out.u32(0).u32(engine_major).u32(1).u32(format);
		out.str(type).u64(0);
		for (int i = 0; i < 14; i++) {
			out.u32(0);
		}
		out.u32(uint32_t(names.size()));
		for (const std::string &n : names) {
			out.str(n);
		}
		out.u32(uint32_t(external.size()));
		for (const auto &e : external) {
			out.str(e.first).str(e.second);
		}
		out.u32(uint32_t(records.size()));
		std::vector<size_t> placeholders;
		for (const Record &r : records) {
			out.str(r.path);
			placeholders.push_back(out.b.size());
			out.u64(0);
		}
		for (size_t i = 0; i < records.size(); i++) {
			Bytes offset;
			offset.big_endian = big_endian;
			offset.u64(out.b.size());
			out.b.replace(placeholders[i], 8, offset.b);
			out.str(records[i].type).u32(records[i].count).raw(records[i].properties);
		}
		out.raw("RSRC");
		return out.b;
	}
};

inline uint32_t le32(const std::string &p_bytes, size_t p_at) {
	const uint8_t *b = (const uint8_t *)p_bytes.data() + p_at;
	return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

inline uint64_t le64(const std::string &p_bytes, size_t p_at) {
	return uint64_t(le32(p_bytes, p_at)) | (uint64_t(le32(p_bytes, p_at + 4)) << 32);
}

} // namespace binres_test
