// Loading and saving a binary resource of N properties and N sub-resources
// against reading and writing the same bytes with fread and fwrite: the
// I/O floor that the format's decoding and encoding add to.
//
// Loading is also set against making the same objects by direct calls from
// a table in memory: the same classes created, the same names and values
// set the same way, and the same paths and sub-indices the load gives them
// (so both enter and leave the resource cache alike). The file's opening,
// reading and decoding are what the load adds to this floor.
//
// Saving is also set against asking the same objects for their stored
// properties and values once each, as the saver must, and writing the
// file's bytes with one fwrite: the floor of the work a save cannot skip.
// The saver's encoding, its name table, the default-value checks and the
// sub-index bookkeeping are what it adds.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_resources.h"
#include "bench_temp_dir.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_format_binary.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/resource_cache.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int COUNT = 256;

// Stores whatever is set on it, in the order first set.
class BenchResource : public Resource {
	TDCLASS(BenchResource, Resource);

	std::vector<std::pair<StringName, Variant>> props;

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
			p_list->push_back(PropertyInfo(p.second.get_type(), p.first, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		}
	}
};

struct Fixture {
	std::string dir;
	std::string engine_path;
	std::string plain_path;
	std::string bytes;
	Ref<BenchResource> resource;
	Ref<ResourceFormatLoaderBinary> loader;
	// What the file holds, as direct calls would set it: the main resource's
	// properties but the sub-resource array, and each sub-resource's.
	std::vector<std::pair<StringName, Variant>> main_table;
	std::vector<std::vector<std::pair<StringName, Variant>>> sub_tables;
	const StringName subs_name = "subs";
	// The paths and sub-indices a load gives the objects.
	String main_path;
	std::vector<String> sub_paths;
	std::vector<int> sub_indices;

	Fixture() {
		bench_ensure_core();
		ClassDB::register_class<BenchResource>();
		loader.instance();

		std::string pattern = bench_temp_path("resource-XXXXXX");
		dir = mkdtemp(&pattern[0]);
		engine_path = dir + "/engine.res";
		plain_path = dir + "/plain.bin";

		// N properties of the common kinds, and N sub-resources of a few
		// properties each, reached through one array.
		resource.instance();
		Array subs;
		for (int i = 0; i < COUNT; i++) {
			const String n = itos(i);
			switch (i % 4) {
				case 0:
					resource->set("int_" + n, i * 1000);
					break;
				case 1:
					resource->set("text_" + n, "value number " + n);
					break;
				case 2:
					resource->set("vec_" + n, Vector3(i, i * 0.5f, -i));
					break;
				default: {
					PoolVector<real_t> reals;
					for (int k = 0; k < 16; k++) {
						reals.push_back(k * 0.25f + i);
					}
					resource->set("reals_" + n, reals);
				}
			}
			Ref<BenchResource> sub;
			sub.instance();
			sub->set("index", i);
			sub->set("name", "sub " + n);
			sub->set("color", Color(0.1f, 0.2f, 0.3f, 1));
			subs.push_back(sub);
			sub_tables.push_back({ { "index", i }, { "name", "sub " + n }, { "color", Color(0.1f, 0.2f, 0.3f, 1) } });
		}
		List<PropertyInfo> props;
		resource->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				main_table.emplace_back(E->get().name, resource->get(E->get().name));
			}
		}
		resource->set("subs", subs);

		save();
		FILE *f = fopen(engine_path.c_str(), "rb");
		bytes.resize(1 << 24);
		bytes.resize(fread(&bytes[0], 1, bytes.size(), f));
		fclose(f);
		f = fopen(plain_path.c_str(), "wb");
		fwrite(bytes.data(), 1, bytes.size(), f);
		fclose(f);

		// Loaded once to learn the paths; released before any case runs, so
		// that the cache holds none of them.
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(String::utf8(engine_path.c_str()));
		while (ril->poll() == OK) {
		}
		Ref<Resource> loaded = ril->get_resource();
		main_path = loaded->get_path();
		Array loaded_subs = loaded->get(subs_name);
		for (int i = 0; i < loaded_subs.size(); i++) {
			Ref<Resource> sub = loaded_subs[i];
			sub_paths.push_back(sub->get_path());
			sub_indices.push_back(sub->get_subindex());
		}
	}

	~Fixture() {
		unlink(engine_path.c_str());
		unlink(plain_path.c_str());
		rmdir(dir.c_str());
	}

	Error save() {
		ResourceFormatSaverBinaryInstance saver;
		return saver.save(String::utf8(engine_path.c_str()), resource);
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void binary_resource_save(benchmark::State &state) {
	Fixture &fx = fixture();
	for (auto _ : state) {
		benchmark::DoNotOptimize(fx.save());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(fx.bytes.size()));
}

void fwrite_same_bytes(benchmark::State &state) {
	Fixture &fx = fixture();
	for (auto _ : state) {
		FILE *f = fopen(fx.plain_path.c_str(), "wb");
		fwrite(fx.bytes.data(), 1, fx.bytes.size(), f);
		fclose(f);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(fx.bytes.size()));
}

void binary_resource_load(benchmark::State &state) {
	Fixture &fx = fixture();
	const String path = String::utf8(fx.engine_path.c_str());
	for (auto _ : state) {
		Ref<ResourceInteractiveLoader> ril = fx.loader->load_interactive(path);
		Error err;
		while ((err = ril->poll()) == OK) {
		}
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(ril->get_resource().ptr());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(fx.bytes.size()));
}

void fread_same_bytes(benchmark::State &state) {
	Fixture &fx = fixture();
	std::string buffer(fx.bytes.size(), '\0');
	for (auto _ : state) {
		FILE *f = fopen(fx.plain_path.c_str(), "rb");
		benchmark::DoNotOptimize(fread(&buffer[0], 1, buffer.size(), f));
		fclose(f);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(fx.bytes.size()));
}

// What a save cannot skip: every object's stored properties and their
// values asked for, and the file's bytes written.
void gather_properties_and_fwrite(benchmark::State &state) {
	Fixture &fx = fixture();
	Array subs = fx.resource->get(fx.subs_name);
	std::vector<Object *> objects;
	objects.push_back(fx.resource.ptr());
	for (int i = 0; i < subs.size(); i++) {
		Object *sub = subs[i];
		objects.push_back(sub);
	}
	for (auto _ : state) {
		int64_t gathered = 0;
		for (Object *object : objects) {
			List<PropertyInfo> props;
			object->get_property_list(&props);
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				if (E->get().usage & PROPERTY_USAGE_STORAGE) {
					const Variant value = object->get(E->get().name);
					gathered += value.get_type();
				}
			}
		}
		benchmark::DoNotOptimize(gathered);
		FILE *f = fopen(fx.plain_path.c_str(), "wb");
		fwrite(fx.bytes.data(), 1, fx.bytes.size(), f);
		fclose(f);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(fx.bytes.size()));
}

// The objects a load makes, made by direct calls from the tables.
void build_same_objects(benchmark::State &state) {
	Fixture &fx = fixture();
	for (auto _ : state) {
		Ref<BenchResource> made;
		made.instance();
		made->set_path(fx.main_path);
		Array subs;
		for (size_t i = 0; i < fx.sub_tables.size(); i++) {
			const auto &table = fx.sub_tables[i];
			Ref<BenchResource> sub;
			sub.instance();
			sub->set_path(fx.sub_paths[i]);
			sub->set_subindex(fx.sub_indices[i]);
			for (const auto &p : table) {
				sub->set(p.first, p.second);
			}
			subs.push_back(sub);
		}
		for (const auto &p : fx.main_table) {
			made->set(p.first, p.second);
		}
		made->set(fx.subs_name, subs);
		benchmark::DoNotOptimize(made.ptr());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(fx.bytes.size()));
}

} // namespace

TANDU_BENCH_FLOOR(binary_resource_load_vs_objects_256, binary_resource_load, build_same_objects);
TANDU_BENCH_FLOOR(binary_resource_save_256, binary_resource_save, fwrite_same_bytes);
TANDU_BENCH_FLOOR(binary_resource_save_vs_gather_256, binary_resource_save, gather_properties_and_fwrite);
TANDU_BENCH_FLOOR(binary_resource_load_256, binary_resource_load, fread_same_bytes);
