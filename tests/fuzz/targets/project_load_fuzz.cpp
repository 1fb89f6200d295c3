// The resource loaders started as a game starts them, from a project
// directory: the input is the project's main scene, then a ".remap" side file.
// Whatever it names, every file loaded must lie in res:// or user://; a valid
// resource waits outside the project, at a fixed absolute path that seeds
// name (/dev/shm/tandu-fuzz-outside.tres, or under /tmp) and beside the
// project (../outside/outside.tres), so that a way out is a finding.
#include "fuzz_target.h"
#include "resource_path_scope.h"
#include "scene_types.h"

#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A directory of this process holding project/ and outside/, removed at exit.
class FuzzProject {
	std::string root;

	static void write(const std::string &p_path, const uint8_t *p_data, size_t p_size) {
		FILE *f = fopen(p_path.c_str(), "wb");
		if (f) {
			if (p_size) {
				fwrite(p_data, 1, p_size, f);
			}
			fclose(f);
		}
	}

public:
	std::string project;
	std::string outside;
	std::string fixed_outside;

	FuzzProject() {
		std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		root = base + "/tandu-fuzz-project-" + std::to_string(getpid());
		project = root + "/project";
		outside = root + "/outside/outside.tres";
		fixed_outside = base + "/tandu-fuzz-outside.tres";
		mkdir(root.c_str(), 0700);
		mkdir(project.c_str(), 0700);
		mkdir((project + "/sub").c_str(), 0700);
		mkdir((root + "/outside").c_str(), 0700);
		static const char bait[] = "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"bait\"\n";
		static const char inside[] = "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"inside\"\n";
		write(outside, (const uint8_t *)bait, sizeof(bait) - 1);
		write(fixed_outside, (const uint8_t *)bait, sizeof(bait) - 1);
		write(project + "/sub/inside.tres", (const uint8_t *)inside, sizeof(inside) - 1);
	}
	~FuzzProject() {
		for (const std::string &file : { project + "/main.tscn", project + "/remapped.tres.remap", project + "/sub/inside.tres", outside, fixed_outside }) {
			unlink(file.c_str());
		}
		rmdir((project + "/sub").c_str());
		rmdir(project.c_str());
		rmdir((root + "/outside").c_str());
		rmdir(root.c_str());
	}

	void put(const char *p_name, const uint8_t *p_data, size_t p_size) {
		write(project + "/" + p_name, p_data, p_size);
	}
};

bool escaped = false;

void check_loaded(const Ref<Resource> &p_resource, const String &p_path) {
	const String path = p_path.simplify_path();
	if (!path.begins_with("res://") && !path.begins_with("user://")) {
		escaped = true;
	}
	// The resource outside the project, under whatever path it came.
	if (p_resource.is_valid() && p_resource->get_name() == "bait") {
		escaped = true;
	}
}

} // namespace

TANDU_FUZZ_TARGET(project_load) {
	tandu_fuzz::ensure_scene_types();
	static FuzzProject project;
	project.put("main.tscn", data, size);
	project.put("remapped.tres.remap", data, size);

	tandu_fuzz::ResourcePathScope scope(project.project);
	const bool abort_on_missing = ResourceLoader::get_abort_on_missing_resources();
	ResourceLoader::set_abort_on_missing_resources(false);
	ResourceLoader::set_load_callback(check_loaded);
	escaped = false;
	{
		Ref<PackedScene> scene = ResourceLoader::load("res://main.tscn", "", true);
		if (scene.is_valid()) {
			Node *n = scene->instance();
			if (n) {
				memdelete(n);
			}
		}
		// The side file of a path, read as the loader reads it.
		const String remapped = ResourceLoader::path_remap("res://remapped.tres");
		if (!remapped.begins_with("res://") && !remapped.begins_with("user://")) {
			escaped = true;
		}
		Ref<Resource> res = ResourceLoader::load("res://remapped.tres", "", true);
	}
	ResourceLoader::set_load_callback(nullptr);
	ResourceLoader::set_abort_on_missing_resources(abort_on_missing);
	MessageQueue::get_singleton()->flush();
	if (escaped) {
		abort();
	}
	return 0;
}
