// The configuration file reader over arbitrary bytes, read from a file as
// the engine reads one; what loads is saved and loaded again. Keys are saved
// as they are, so one holding "=" or a quote need not read back the same:
// the second load only has to end cleanly.
#include "fuzz_target.h"
#include "plain_objects.h"
#include "temp_input_file.h"

#include "core/io/config_file.h"
#include "core/object.h"

namespace {

void config_file_free_plain_objects(const Ref<ConfigFile> &p_cf) {
	List<String> sections;
	p_cf->get_sections(&sections);
	for (const List<String>::Element *S = sections.front(); S; S = S->next()) {
		List<String> keys;
		p_cf->get_section_keys(S->get(), &keys);
		for (const List<String>::Element *K = keys.front(); K; K = K->next()) {
			tandu_fuzz::free_plain_objects(p_cf->get_value(S->get(), K->get()));
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(config_file) {
	static tandu_fuzz::TempInputFile in_file("in.cfg");
	static tandu_fuzz::TempInputFile out_file("out.cfg");
	String in_path = in_file.write(data, size);
	// Its path, for the save below to write over.
	String out_path = out_file.write(nullptr, 0);
	if (in_path.empty() || out_path.empty()) {
		return 0;
	}

	Ref<ConfigFile> cf;
	cf.instance();
	Error err = cf->load(in_path);
	if (err == OK && cf->save(out_path) == OK) {
		Ref<ConfigFile> again;
		again.instance();
		again->load(out_path);
		config_file_free_plain_objects(again);
	}
	config_file_free_plain_objects(cf);
	return 0;
}
