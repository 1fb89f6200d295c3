// A visual script's stored "data" dictionary taken from outside: base type,
// variables and signals of any shape (entries that are not dictionaries,
// bad names, type codes out of range), functions whose node lists hold
// ids past the key fields, negative ids, values that are not nodes and
// partial records, and connections naming missing nodes and ports; loaded
// with _set_data, attached to an object and every function called.
// Input: one byte per choice.
#include "fuzz_target.h"
#include "visual_script_fuzz_input.h"

#include "scene/main/node.h"

TANDU_FUZZ_TARGET(visual_script_data) {
	tandu_fuzz::ensure_visual_script_types();
	tandu_fuzz::VisualScriptFuzzReader r{ data, size };

	Dictionary d;
	if (r.byte() & 1) {
		d["base_type"] = r.byte() & 1 ? "Node" : "Reference";
	}
	Array variables;
	for (int i = r.byte() % 5; i > 0; i--) {
		if (r.byte() % 6 == 0) {
			variables.push_back(tandu_fuzz::visual_script_fuzz_value(r));
			continue;
		}
		Dictionary v;
		v["name"] = tandu_fuzz::visual_script_fuzz_name(r.byte());
		v["type"] = int(r.byte()) - 100;
		v["default_value"] = tandu_fuzz::visual_script_fuzz_value(r);
		if (r.byte() & 1) {
			v["export"] = tandu_fuzz::visual_script_fuzz_value(r);
		}
		variables.push_back(v);
	}
	d["variables"] = variables;
	Array signals;
	for (int i = r.byte() % 3; i > 0; i--) {
		Dictionary s;
		s["name"] = tandu_fuzz::visual_script_fuzz_name(r.byte());
		Array args;
		for (int j = r.byte() % 5; j > 0; j--) {
			args.push_back(r.byte() & 1 ? Variant("a") : Variant(int(r.byte()) - 20));
		}
		s["arguments"] = args;
		signals.push_back(s);
	}
	d["signals"] = signals;
	Array functions;
	for (int i = r.byte() % 4; i > 0; i--) {
		if (r.byte() % 8 == 0) {
			functions.push_back(tandu_fuzz::visual_script_fuzz_value(r));
			continue;
		}
		Dictionary f;
		f["name"] = tandu_fuzz::visual_script_fuzz_name(r.byte());
		f["function_id"] = r.id();
		if (r.byte() & 1) {
			f["scroll"] = tandu_fuzz::visual_script_fuzz_value(r);
		}
		Array nodes;
		for (int j = r.byte() % 12; j > 0; j--) {
			nodes.push_back(r.id());
			nodes.push_back(Vector2(r.byte(), r.byte()));
			if (r.byte() % 10 == 0) {
				nodes.push_back(tandu_fuzz::visual_script_fuzz_value(r));
			} else {
				nodes.push_back(tandu_fuzz::visual_script_fuzz_node(r));
			}
		}
		if (r.byte() % 6 == 0) {
			nodes.push_back(r.id());
		}
		f["nodes"] = nodes;
		Array sequence;
		for (int j = r.byte() % 16; j > 0; j--) {
			sequence.push_back(r.id());
			sequence.push_back(r.port());
			sequence.push_back(r.id());
		}
		f["sequence_connections"] = sequence;
		Array value_connections;
		for (int j = r.byte() % 16; j > 0; j--) {
			value_connections.push_back(r.id());
			value_connections.push_back(r.port());
			value_connections.push_back(r.id());
			value_connections.push_back(r.port());
		}
		if (r.byte() % 6 == 0) {
			value_connections.push_back(1);
		}
		f["data_connections"] = value_connections;
		functions.push_back(f);
	}
	d["functions"] = functions;

	Ref<VisualScript> vs;
	vs.instance();
	vs->set("data", d);
	// What loaded saves and loads again without loss.
	Dictionary saved = vs->get("data");
	Ref<VisualScript> again;
	again.instance();
	again->set("data", saved);
	if (Variant(Dictionary(again->get("data"))).hash() != Variant(saved).hash()) {
		abort();
	}

	if (vs->get_instance_base_type() == StringName("Node")) {
		Node *owner = memnew(Node);
		owner->set_script(vs.get_ref_ptr());
		tandu_fuzz::visual_script_fuzz_call_all(owner, r);
		memdelete(owner);
	} else {
		Ref<Reference> owner;
		owner.instance();
		owner->set_script(vs.get_ref_ptr());
		tandu_fuzz::visual_script_fuzz_call_all(owner.ptr(), r);
	}
	return 0;
}
