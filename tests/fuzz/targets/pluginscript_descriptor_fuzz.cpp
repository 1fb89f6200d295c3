// Script-language descriptors as a library might fill them: texts of any
// bytes or none, lists of any length with or without their null, mandatory
// entries present or not, and compilations whose manifests carry whatever
// names, types and network modes the input says. Registration must refuse
// or accept without reading past a list, and a registered language, its
// scripts and their instances must run and go without leaks or stray reads.
#include "fuzz_bytes.h"
#include "fuzz_target.h"

#include "core/object.h"
#include "core/reference.h"
#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"
#include "modules/redozevi/pluginscript/register_types.h"
#include "modules/redozevi/redozevi_api.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using DescriptorInput = tandu_fuzz::FuzzBytes;

DescriptorInput *descriptor_input = nullptr;

// Texts live until the input is done, where they were made (a deque does
// not move its elements): the language may point at them.
struct DescriptorTexts {
	std::deque<std::string> texts;
	std::deque<std::vector<const char *>> lists;

	const char *text(DescriptorInput &p_in) {
		uint8_t kind = p_in.byte();
		if (kind % 7 == 0) {
			return nullptr;
		}
		std::string t;
		for (int n = kind % 13; n > 0; n--) {
			t.push_back((char)(p_in.byte() | 1));
		}
		texts.push_back(t);
		return texts.back().c_str();
	}
	// A list of texts; without its null the array ends exactly at the
	// bound, so any read past it is an out-of-bounds read.
	const char **list(DescriptorInput &p_in) {
		uint8_t kind = p_in.byte();
		if (kind % 5 == 0) {
			return nullptr;
		}
		std::vector<const char *> entries;
		bool endless = kind % 5 == 1;
		size_t count = endless ? PluginScriptLanguage::MAX_LIST_ENTRIES : p_in.byte() % 6;
		for (size_t i = 0; i < count; i++) {
			entries.push_back(endless ? "w" : text(p_in));
			if (!entries.back()) {
				entries.back() = "x";
			}
		}
		if (!endless) {
			entries.push_back(nullptr);
		}
		lists.push_back(entries);
		return lists.back().data();
	}
};

void *d_init() { return descriptor_input; }
void d_finish(void *) {}
void d_constant(void *, const tandu_string *, const tandu_variant *) {}

void d_dict_set(Dictionary &r_dict, const char *p_key, DescriptorInput &p_in) {
	uint8_t kind = p_in.byte() % 4;
	if (kind == 0) {
		return;
	}
	r_dict[p_key] = kind == 1 ? Variant() : (kind == 2 ? Variant(p_in.number()) : Variant("word"));
}

// A manifest of up to a few entries of each kind, with names that meet.
tandu_pluginscript_script_manifest d_script_init(void *p_data, const tandu_string *, const tandu_string *, tandu_error *r_error) {
	DescriptorInput &in = *static_cast<DescriptorInput *>(p_data);
	static const char *const names[] = { "a", "b", "", "Reference", "Object", "res://nowhere.fuzz" };
	tandu_pluginscript_script_manifest manifest;
	memset(&manifest, 0, sizeof(manifest));
	manifest.data = in.byte() % 3 ? &in : nullptr;
	new (&redozevi_value<StringName>(&manifest.name)) StringName("fuzz");
	manifest.is_tool = in.byte() % 2;
	new (&redozevi_value<StringName>(&manifest.base)) StringName(in.byte() % 2 ? "" : names[in.byte() % 6]);
	new (&redozevi_value<Dictionary>(&manifest.member_lines)) Dictionary();
	Array *tables[3] = {
		new (&redozevi_value<Array>(&manifest.methods)) Array(),
		new (&redozevi_value<Array>(&manifest.signals)) Array(),
		new (&redozevi_value<Array>(&manifest.properties)) Array(),
	};
	for (Array *table : tables) {
		for (int n = in.byte() % 4; n > 0; n--) {
			if (in.byte() % 6 == 0) {
				table->push_back(in.number());
				continue;
			}
			Dictionary entry;
			entry["name"] = names[in.byte() % 3];
			d_dict_set(entry, "type", in);
			d_dict_set(entry, "usage", in);
			d_dict_set(entry, "rpc_mode", in);
			d_dict_set(entry, "rset_mode", in);
			table->push_back(entry);
		}
	}
	*r_error = in.byte() % 5 == 0 ? 43 : 0;
	return manifest;
}

void d_script_finish(void *) {}
void *d_instance_init(void *p_data, tandu_object *) {
	DescriptorInput *in = descriptor_input;
	return in && in->byte() % 4 == 0 ? nullptr : (p_data ? p_data : in);
}
void d_instance_finish(void *) {}
tandu_bool d_set(void *, const tandu_string *, const tandu_variant *) { return 1; }
tandu_bool d_get(void *, const tandu_string *, tandu_variant *) { return 0; }
tandu_variant d_call(void *, const tandu_string_name *, const tandu_variant **, int, tandu_variant_call_error *r_error) {
	r_error->error = 1;
	return redozevi_result<tandu_variant>(Variant());
}
void d_notification(void *, int) {}

} // namespace

TANDU_FUZZ_TARGET(pluginscript_descriptor) {
	static bool registered = false;
	if (!registered) {
		register_pluginscript_types();
		registered = true;
	}
	DescriptorInput in;
	in.data = data;
	in.size = size;
	descriptor_input = &in;
	{
		DescriptorTexts texts;
		tandu_pluginscript_language_desc desc;
		memset(&desc, 0, sizeof(desc));
		desc.name = texts.text(in);
		desc.type = texts.text(in);
		desc.extension = texts.text(in);
		desc.recognized_extensions = texts.list(in);
		desc.reserved_words = texts.list(in);
		desc.comment_delimiters = texts.list(in);
		desc.string_delimiters = texts.list(in);
		// Each mandatory entry is there unless its bit says otherwise.
		uint32_t missing = (uint32_t)in.number();
		missing = missing % 8 == 0 ? missing : 0;
		desc.init = missing & (1u << 3) ? nullptr : d_init;
		desc.finish = missing & (1u << 4) ? nullptr : d_finish;
		desc.add_global_constant = missing & (1u << 5) ? nullptr : d_constant;
		desc.script_desc.init = missing & (1u << 6) ? nullptr : d_script_init;
		desc.script_desc.finish = missing & (1u << 7) ? nullptr : d_script_finish;
		desc.script_desc.instance_desc.init = missing & (1u << 8) ? nullptr : d_instance_init;
		desc.script_desc.instance_desc.finish = missing & (1u << 9) ? nullptr : d_instance_finish;
		desc.script_desc.instance_desc.set_prop = missing & (1u << 10) ? nullptr : d_set;
		desc.script_desc.instance_desc.get_prop = missing & (1u << 11) ? nullptr : d_get;
		desc.script_desc.instance_desc.call_method = missing & (1u << 12) ? nullptr : d_call;
		desc.script_desc.instance_desc.notification = missing & (1u << 13) ? nullptr : d_notification;

		const int languages = ScriptServer::get_language_count();
		tandu_pluginscript_register_language(&desc);
		ScriptLanguage *language = ScriptServer::get_language_count() > languages ? ScriptServer::get_language(languages) : nullptr;
		if (language) {
			language->init();
			List<String> words;
			language->get_reserved_words(&words);
			language->get_comment_delimiters(&words);
			language->get_string_delimiters(&words);
			language->get_recognized_extensions(&words);
			language->get_name();
			language->get_extension();
			language->debug_get_error();
			for (int round = 0; round < 3 && in.at < in.size; round++) {
				Ref<PluginScript> script = Ref<PluginScript>(static_cast<PluginScript *>(language->create_script()));
				script->set_source_code("source");
				script->reload(in.byte() % 2);
				List<PropertyInfo> properties;
				List<MethodInfo> methods;
				script->get_script_property_list(&properties);
				script->get_script_method_list(&methods);
				script->get_script_signal_list(&methods);
				script->get_rpc_mode("a");
				script->get_rset_mode("b");
				if (script->can_instance()) {
					Ref<Reference> owner;
					owner.instance();
					ScriptInstance *instance = script->instance_create(owner.ptr());
					if (instance) {
						owner->get_property_list(&properties);
						Variant::CallError error;
						owner->call("a", nullptr, 0, error);
						owner->set("a", 1);
						owner->get("b");
					}
				}
				script->reload(true);
			}
			language->finish();
		}
		unregister_pluginscript_types();
	}
	descriptor_input = nullptr;
	return 0;
}
