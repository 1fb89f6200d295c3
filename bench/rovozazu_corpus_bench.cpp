// The script corpus (rovozazu_corpus.h: the language's test scripts, not
// written for the benchmark) run in this process, each script as its main
// loop to its end, one round an iteration: compiled with the compiler's short
// forms, against the same scripts compiled to the general opcodes
// alone. The ratio is what the forms buy on code nobody shaped for them, the
// measure a form is weighed by. bench/count runs the same workload for
// instruction counts.
#include "bench_pair.h"
#include "rovozazu_corpus.h"

#include "modules/rovozazu/rovozazu_short_forms.h"

namespace {

void run_corpus(benchmark::State &state, bool p_short_forms) {
	ROVozazuCorpus corpus;
	Vector<String> dirs;
	dirs.push_back(String(TANDU_BENCH_SOURCE_DIR) + "/tests/data/scripts/vm");
	ROVozazuShortForms::choosing = p_short_forms;
	String error;
	const bool loaded = corpus.load(dirs, error);
	ROVozazuShortForms::choosing = true;
	if (!loaded) {
		state.SkipWithError(error.utf8().get_data());
		return;
	}
	for (auto _ : state) {
		corpus.run_round();
	}
}

void corpus_short_forms(benchmark::State &state) {
	run_corpus(state, true);
}

void corpus_general_opcodes(benchmark::State &state) {
	run_corpus(state, false);
}

} // namespace

TANDU_BENCH_PATHS(rovozazu_vm_corpus_short_forms_vs_general, corpus_short_forms, corpus_general_opcodes);
