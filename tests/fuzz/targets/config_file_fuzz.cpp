// The configuration file reader over arbitrary bytes, read from a file as
// the engine reads one; what loads is saved and loaded again. Keys are saved
// as they are, so one holding "=" or a quote need not read back the same:
// the second load only has to end cleanly.
#include "fuzz_target.h"

#include "core/io/config_file.h"
#include "core/object.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string scratch_path(const char *p_name) {
	const char *tmp = getenv("TMPDIR");
	return std::string(tmp && *tmp ? tmp : "/tmp") + "/tandu-fuzz-" + std::to_string(getpid()) + "-" + p_name;
}

// Plain objects made by Object() forms belong to whoever read them.
void free_plain_objects(const Variant &p_value, int p_depth) {
	if (p_depth > VariantRecursion::MAX_DEPTH + 1) {
		return;
	}
	switch (p_value.get_type()) {
		case Variant::OBJECT: {
			Object *obj = p_value;
			if (obj && !Object::cast_to<Reference>(obj)) {
				memdelete(obj);
			}
		} break;
		case Variant::ARRAY: {
			Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				free_plain_objects(a[i], p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				free_plain_objects(E->get(), p_depth + 1);
				free_plain_objects(d[E->get()], p_depth + 1);
			}
		} break;
		default:
			break;
	}
}

void free_plain_objects(const Ref<ConfigFile> &p_cf) {
	List<String> sections;
	p_cf->get_sections(&sections);
	for (const List<String>::Element *S = sections.front(); S; S = S->next()) {
		List<String> keys;
		p_cf->get_section_keys(S->get(), &keys);
		for (const List<String>::Element *K = keys.front(); K; K = K->next()) {
			free_plain_objects(p_cf->get_value(S->get(), K->get()), 0);
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(config_file) {
	static const std::string in_path = scratch_path("in.cfg");
	static const std::string out_path = scratch_path("out.cfg");
	FILE *f = fopen(in_path.c_str(), "wb");
	if (!f) {
		return 0;
	}
	if (size) {
		fwrite(data, 1, size, f);
	}
	fclose(f);

	Ref<ConfigFile> cf;
	cf.instance();
	Error err = cf->load(String::utf8(in_path.c_str()));
	if (err == OK && cf->save(String::utf8(out_path.c_str())) == OK) {
		Ref<ConfigFile> again;
		again.instance();
		again->load(String::utf8(out_path.c_str()));
		free_plain_objects(again);
	}
	free_plain_objects(cf);
	remove(in_path.c_str());
	remove(out_path.c_str());
	return 0;
}
