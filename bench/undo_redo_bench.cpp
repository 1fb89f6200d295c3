// Clearing a long action history against recording it: 4,000 actions of one
// method call each way (a script's "set_meta" on one object), so both paths
// touch the same operations. Clearing should cost no more than recording;
// a clear that moved the whole rest of the history for every action it
// dropped grew with the square of its length.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/undo_redo.h"

namespace {

const int ACTION_COUNT = 4000;

void record(UndoRedo *p_ur, Object *p_target) {
	for (int i = 0; i < ACTION_COUNT; i++) {
		p_ur->create_action("step");
		p_ur->add_do_method(p_target, "set_meta", "step", i);
		p_ur->add_undo_method(p_target, "set_meta", "step", i - 1);
		p_ur->commit_action();
	}
}

// The history reads the clock for every action it makes.
void ensure_engine() {
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
}

void BM_UndoRedoClear(benchmark::State &state) {
	ensure_engine();
	UndoRedo *ur = memnew(UndoRedo);
	Object *target = memnew(Object);
	for (auto _ : state) {
		state.PauseTiming();
		record(ur, target);
		state.ResumeTiming();
		ur->clear_history();
	}
	memdelete(ur);
	memdelete(target);
}

void BM_UndoRedoRecord(benchmark::State &state) {
	ensure_engine();
	UndoRedo *ur = memnew(UndoRedo);
	Object *target = memnew(Object);
	for (auto _ : state) {
		record(ur, target);
		state.PauseTiming();
		ur->clear_history();
		state.ResumeTiming();
	}
	memdelete(ur);
	memdelete(target);
}

} // namespace

TANDU_BENCH_PATHS(UndoRedoHistory, BM_UndoRedoClear, BM_UndoRedoRecord);
