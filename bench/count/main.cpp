// The script language's workloads run a fixed number of times, for
// instruction counts under callgrind (`valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect=tandu_vm_count_work`), which the
// benchmark binary cannot give: it links the peers' libraries, and one of
// them tests the processor's rounding modes before main in a way valgrind
// does not model. This program links only what compiling and running the
// scripts needs, and counts the same work on any load.
//
//   tandu-vm-count corpus [rounds]     the script corpus (rovozazu_corpus.h)
//   tandu-vm-count corpus_general [rounds]
//                                      the same compiled to the general
//                                      opcodes alone (what the forms buy)
//   tandu-vm-count <row> [rounds]      one of the benchmark's rows: fib27,
//                                      int_loop, ... sort, nodes_process,
//                                      set_position, sprites_each, sprites_loop
#include "rovozazu_corpus.h"
#include "rovozazu_vm_programs.h"
#include "spread_nodes.h"

#include "core/image.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_short_forms.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/sprite.h"
#include "scene/resources/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace rovozazu_vm_programs;

namespace {

Ref<ROVozazu> compile_script(const char *p_source) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(p_source);
	if (script->reload() != OK) {
		fprintf(stderr, "tandu-vm-count: a row's script does not compile\n");
		_exit(1);
	}
	return script;
}

std::function<void(Sprite *)> textured() {
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create(16, 16, Image::FORMAT_RGBA8);
	return [texture](Sprite *p_sprite) { p_sprite->set_texture(texture); };
}

void process_all(const std::vector<Object *> &p_objects) {
	static const StringName process = "_process";
	const Variant delta = GAME_DELTA;
	const Variant *args[] = { &delta };
	for (Object *o : p_objects) {
		o->get_script_instance()->call_multilevel(process, args, 1);
	}
}

} // namespace

// The counted work: callgrind collects inside this call only, so the set-up
// (the engine, the compilation of every script) is left out of the count.
extern "C" __attribute__((noinline)) void tandu_vm_count_work(const std::function<void()> *p_round, int p_rounds) {
	for (int i = 0; i < p_rounds; i++) {
		(*p_round)();
	}
}

int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr, "usage: tandu-vm-count corpus|<row> [rounds]\n");
		return 2;
	}
	const char *workload = argv[1];
	const int rounds = argc > 2 ? atoi(argv[2]) : 1;
	if (rounds < 1) {
		fprintf(stderr, "tandu-vm-count: rounds must be a positive number\n");
		return 2;
	}
	ROVozazuCorpus::ensure_language();
	std::function<void()> round;
	ROVozazuCorpus corpus;
	Variant object;
	Ref<ROVozazu> script;
	std::vector<Object *> objects;
	Array sprites;
	for (int i = 0; i < program_count; i++) {
		if (strcmp(workload, programs[i].name) == 0) {
			script = compile_script(programs[i].rovozazu);
			Variant::CallError ce;
			object = script->_new(nullptr, 0, ce);
			round = [&object]() { object.call("run"); };
		}
	}
	if (round) {
	} else if (strcmp(workload, "corpus") == 0 || strcmp(workload, "corpus_general") == 0) {
		Vector<String> dirs;
		dirs.push_back(String(TANDU_SOURCE_DIR) + "/tests/data/scripts/vm");
		String error;
		ROVozazuShortForms::choosing = strcmp(workload, "corpus") == 0;
		const bool loaded = corpus.load(dirs, error);
		ROVozazuShortForms::choosing = true;
		if (!loaded) {
			fprintf(stderr, "tandu-vm-count: %s\n", error.utf8().get_data());
			_exit(1);
		}
		printf("corpus: %d scripts, %d main loops run\n", corpus.get_script_count(), corpus.get_main_loop_count());
		round = [&corpus]() { corpus.run_round(); };
	} else if (strcmp(workload, "nodes_process") == 0) {
		script = compile_script(mover_script);
		for (Node2D *n : make_spread<Node2D>(GAME_NODES, script, [](Node2D *) {})) {
			objects.push_back(n);
		}
		round = [&objects]() { process_all(objects); };
	} else if (strcmp(workload, "sprites_each") == 0) {
		script = compile_script(sprite_mover_script);
		for (Sprite *s : make_spread<Sprite>(SPRITE_COUNT, script, textured())) {
			objects.push_back(s);
		}
		round = [&objects]() { process_all(objects); };
	} else if (strcmp(workload, "sprites_loop") == 0) {
		script = compile_script(sprite_loop_script);
		Node *mover = memnew(Node);
		mover->set_script(script.get_ref_ptr());
		for (Sprite *s : make_spread<Sprite>(SPRITE_COUNT, Ref<ROVozazu>(), textured())) {
			sprites.push_back(s);
		}
		mover->set("sprites", sprites);
		objects.push_back(mover);
		round = [&objects]() { process_all(objects); };
	} else if (strcmp(workload, "set_position") == 0) {
		script = compile_script(set_position_script);
		Node2D *node = memnew(Node2D);
		node->set_script(script.get_ref_ptr());
		objects.push_back(node);
		round = [node]() {
			Variant::CallError ce;
			node->get_script_instance()->call("run", nullptr, 0, ce);
		};
	} else {
		fprintf(stderr, "tandu-vm-count: no workload named '%s'\n", workload);
		_exit(2);
	}
	tandu_vm_count_work(&round, rounds);
	// The process ends here: what the rows made goes with it, as the engine
	// state they share was never meant to be taken down piecemeal.
	fflush(stdout);
	_exit(0);
}
