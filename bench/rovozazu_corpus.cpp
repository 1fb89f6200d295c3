/*
 * Compiles a folder tree of scripts and runs those that are main loops, inside a process set up
 * with just enough engine for them. Loading first makes the language ready, then fills in missing
 * physics servers, and only then compiles, keeping each script whose native base is a MainLoop. A
 * round then drives the kept scripts one after another through init, frames and finish, with
 * printing off. The language setup lasts for the whole process, while physics servers made here go
 * with the corpus object.
 */
#include "rovozazu_corpus.h"

#include "bench_engine.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/global_constants.h"
#include "core/message_queue.h"
#include "core/os/main_loop.h"
#include "core/print_string.h"
#include "core/variant_call.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The rendering server the nodes' canvas items live in, on the recording
// back end, as a game's frame would have one.
struct GameWorld {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;

	GameWorld() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		// The recording back end is made current before the server is constructed, and it is a
		// member so that the pointer stays valid as long as this object.
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		bench_ensure_scene_types();
	}
};

// The script files under p_dir, its folders' included, by name.
void find_scripts(const std::string &p_dir, std::vector<std::string> &r_files) {
	DIR *dir = opendir(p_dir.c_str());
	if (!dir) {
		return;
	}
	std::vector<std::string> names;
	while (dirent *entry = readdir(dir)) {
		names.push_back(entry->d_name);
	}
	closedir(dir);
	// readdir gives no fixed order, so sorting makes scripts load and run in the same sequence on
	// every machine.
	std::sort(names.begin(), names.end());
	for (const std::string &name : names) {
		if (name == "." || name == "..") {
			continue;
		}
		const std::string path = p_dir + "/" + name;
		// The name must be longer than the suffix: "a.tu" has 4 characters and is compared from
		// index 1, while a bare ".tu" falls through to the folder test.
		if (name.size() > 3 && name.compare(name.size() - 3, 3, ".tu") == 0) {
			r_files.push_back(path);
		} else if (DIR *sub = opendir(path.c_str())) {
			closedir(sub);
			find_scripts(path, r_files);
		}
	}
}

// Printing off for a scope: the scripts still make every text they print.
struct Silence {
	// Saved before the constructor body clears the flags, so the destructor restores the earlier
	// state even if printing was already off.
	const bool lines = _print_line_enabled;
	const bool errors = _print_error_enabled;
	Silence() {
		_print_line_enabled = false;
		_print_error_enabled = false;
	}
	~Silence() {
		_print_line_enabled = lines;
		_print_error_enabled = errors;
	}
};

} // namespace

void ROVozazuCorpus::ensure_language() {
	static bool ready = false;
	if (ready) {
		return;
	}
	ready = true;
	static GameWorld world;
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	if (!_VariantCall::type_funcs) {
		register_variant_methods();
	}
	if (GlobalConstants::get_global_constant_count() == 0) {
		register_global_constants();
	}
	bench_ensure_core();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<ROVozazu>();
	ClassDB::register_virtual_class<ROVozazuFunctionState>();
	ClassDB::register_virtual_class<ROVozazuNativeClass>();
	if (!ROVozazuLanguage::get_singleton()) {
		static ROVozazuLanguage language;
		language.init();
	}
}

ROVozazuCorpus::~ROVozazuCorpus() {
	// Set only when load made the server, so one that was already current is left alone.
	if (own_physics_2d) {
		own_physics_2d->finish();
		memdelete(own_physics_2d);
	}
	if (own_physics) {
		own_physics->finish();
		memdelete(own_physics);
	}
}

bool ROVozazuCorpus::load(const Vector<String> &p_dirs, String &r_error) {
	ensure_language();
	if (!Physics2DServer::get_singleton()) {
		own_physics_2d = memnew(Physics2DServerSW);
		own_physics_2d->init();
	}
	if (!PhysicsServer::get_singleton()) {
		own_physics = memnew(PhysicsServerSW);
		own_physics->init();
	}
	std::vector<std::string> files;
	for (int i = 0; i < p_dirs.size(); i++) {
		find_scripts(p_dirs[i].utf8().get_data(), files);
	}
	for (const std::string &file : files) {
		std::ifstream in(file);
		std::stringstream text;
		text << in.rdbuf();
		Ref<ROVozazu> script;
		script.instance();
		script->set_source_code(String::utf8(text.str().c_str()));
		if (script->reload() != OK) {
			r_error = "does not compile: " + String::utf8(file.c_str());
			return false;
		}
		// Counts every compiled script, though only main loops are kept to run.
		script_count++;
		if (ClassDB::is_parent_class(script->get_instance_base_type(), "MainLoop")) {
			main_loops.push_back(script);
		}
	}
	if (script_count == 0) {
		r_error = "no scripts found";
		return false;
	}
	return true;
}

void ROVozazuCorpus::run_round() const {
	// A frame's time as the main loop's default of 60 a second gives it.
	const float step = 1.0f / 60.0f;
	Silence silence;
	for (int i = 0; i < main_loops.size(); i++) {
		MainLoop *loop = Object::cast_to<MainLoop>(ClassDB::instance(main_loops[i]->get_instance_base_type()));
		if (!loop) {
			continue;
		}
		loop->set_init_script(main_loops[i]);
		loop->init();
		for (int frame = 0; frame < FRAME_LIMIT; frame++) {
			// A true result ends the loop, and one from iteration skips that frame's idle. If idle
			// first returns true on its fifth call, the break comes at frame 4.
			if (loop->iteration(step) || loop->idle(step)) {
				break;
			}
		}
		loop->finish();
		memdelete(loop);
		// Empties the queue of deferred calls so none carry over into the next script's run.
		MessageQueue::get_singleton()->flush();
	}
}
