#include "core/engine.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/version.h"

#include <cmath>

// The credits compiled into the build. Their texts are the build's own
// choice; their shapes (the keys, the order, one record per component and
// part) are what scripts and the about box read.

static const char *const _author_lead_developers[] = { "The Tandu Engine developers", nullptr };
static const char *const _author_project_managers[] = { nullptr };
static const char *const _author_founders[] = { nullptr };
static const char *const _author_developers[] = { nullptr };

static const char *const _donor_platinum_sponsors[] = { nullptr };
static const char *const _donor_gold_sponsors[] = { nullptr };
static const char *const _donor_mini_sponsors[] = { nullptr };
static const char *const _donor_gold_donors[] = { nullptr };
static const char *const _donor_silver_donors[] = { nullptr };
static const char *const _donor_bronze_donors[] = { nullptr };

struct _ComponentPart {
	const char *license;
	const char *const *files;
	int file_count;
	const char *const *copyright_statements;
	int copyright_count;
};

struct _Component {
	const char *name;
	const _ComponentPart *parts;
	int part_count;
};

static const char *const _tandu_files[] = { "*" };
static const char *const _tandu_copyright[] = { "2019, The Tandu Engine contributors." };
static const _ComponentPart _tandu_parts[] = { { "Expat", _tandu_files, 1, _tandu_copyright, 1 } };

static const char *const _zlib_files[] = { "zlib" };
static const char *const _zlib_copyright[] = { "1995-2017, Jean-loup Gailly and Mark Adler" };
static const _ComponentPart _zlib_parts[] = { { "Zlib", _zlib_files, 1, _zlib_copyright, 1 } };

static const _Component _copyright_info[] = {
	{ "Tandu Engine", _tandu_parts, 1 },
	{ "zlib", _zlib_parts, 1 },
};

static const char _expat_text[] =
		"Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the \"Software\"), "
		"to deal in the Software without restriction, including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, "
		"and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following conditions:\n\n"
		"The above copyright notice and this permission notice shall be included in all copies or substantial portions of the Software.\n\n"
		"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, "
		"FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER "
		"LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS "
		"IN THE SOFTWARE.";

static const char _zlib_text[] =
		"This software is provided 'as-is', without any express or implied warranty. In no event will the authors be held liable for any damages arising "
		"from the use of this software.\n\n"
		"Permission is granted to anyone to use this software for any purpose, including commercial applications, and to alter it and redistribute it "
		"freely, subject to the following restrictions:\n\n"
		"1. The origin of this software must not be misrepresented; you must not claim that you wrote the original software. If you use this software in "
		"a product, an acknowledgment in the product documentation would be appreciated but is not required.\n"
		"2. Altered source versions must be plainly marked as such, and must not be misrepresented as being the original software.\n"
		"3. This notice may not be removed or altered from any source distribution.";

static const char *const _license_names[] = { "Expat", "Zlib" };
static const char *const _license_bodies[] = { _expat_text, _zlib_text };

static const char _engine_license_text[] =
		"Copyright (c) 2019 The Tandu Engine contributors.\n\n";

Engine *Engine::singleton = nullptr;

void Engine::set_iterations_per_second(int p_ips) {
	// Zero steps a second would make the step length infinite (a division by
	// zero in the frame timer); the least rate is one step a second.
	iterations_per_second = p_ips < 1 ? 1 : p_ips;
}

int Engine::get_iterations_per_second() const {
	return iterations_per_second;
}

void Engine::set_target_fps(int p_fps) {
	target_fps = p_fps > 0 ? p_fps : 0;
}

float Engine::get_target_fps() const {
	return target_fps;
}

void Engine::set_physics_jitter_fix(float p_threshold) {
	// Also NaN, which compares false.
	if (!(p_threshold >= 0)) {
		p_threshold = 0;
	}
	physics_jitter_fix = p_threshold;
}

float Engine::get_physics_jitter_fix() const {
	return physics_jitter_fix;
}

void Engine::set_frame_delay(uint32_t p_msec) {
	frame_delay = p_msec;
}

uint32_t Engine::get_frame_delay() const {
	return frame_delay;
}

void Engine::set_time_scale(float p_scale) {
	// The frame multiplies every step by it: infinity or NaN would spread
	// through every physics and idle step from then on.
	FAIL_IF(!std::isfinite(p_scale));
	time_scale = p_scale;
}

float Engine::get_time_scale() const {
	return time_scale;
}

void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
	singleton_ptrs[p_singleton.name] = p_singleton.ptr;
	// A null publication has no class to guard.
	if (p_singleton.ptr) {
		const StringName cls = p_singleton.ptr->get_class_name();
		if (!singleton_classes.find(cls)) {
			singleton_classes.push_back(cls);
		}
	}
}

Object *Engine::get_singleton_object(const String &p_name) const {
	const Map<StringName, Object *>::Element *E = singleton_ptrs.find(p_name);
	FAIL_IF_V(!E, NULL);
	return E->get();
}

bool Engine::has_singleton(const String &p_name) const {
	return singleton_ptrs.has(p_name);
}

void Engine::get_singletons(List<Singleton> *p_singletons) {
	for (List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		p_singletons->push_back(E->get());
	}
}

bool Engine::is_singleton_class(const StringName &p_class) const {
	if (singleton_classes.empty()) {
		return false;
	}
	// One walk up the class's ancestors, each compared with every published
	// class (names compare by pointer), instead of a walk per published class:
	// scenes and resources ask this for every object they make.
	for (StringName cls = p_class; cls; cls = ClassDB::get_parent_class_nocheck(cls)) {
		for (const List<StringName>::Element *E = singleton_classes.front(); E; E = E->next()) {
			if (E->get() == cls) {
				return true;
			}
		}
	}
	return false;
}

Dictionary Engine::get_version_info() const {
	Dictionary dict;
	dict["major"] = VERSION_MAJOR;
	dict["minor"] = VERSION_MINOR;
	dict["patch"] = VERSION_PATCH;
	// One byte each for major, minor and patch.
	dict["hex"] = (VERSION_MAJOR << 16) | (VERSION_MINOR << 8) | VERSION_PATCH;
	dict["status"] = VERSION_STATUS;
	dict["build"] = VERSION_BUILD;
	dict["year"] = VERSION_YEAR;

	String hash = VERSION_HASH;
	dict["hash"] = hash.empty() ? String("unknown") : hash;

	String stringver = String(dict["major"]) + "." + String(dict["minor"]);
	if ((int)dict["patch"] != 0) {
		stringver += "." + String(dict["patch"]);
	}
	stringver += "-" + String(dict["status"]) + " (" + String(dict["build"]) + ")";
	dict["string"] = stringver;

	return dict;
}

static Array _array_from_names(const char *const *p_names) {
	Array arr;
	for (int i = 0; p_names[i]; i++) {
		arr.push_back(String::utf8(p_names[i]));
	}
	return arr;
}

Dictionary Engine::get_author_info() const {
	Dictionary dict;
	dict["lead_developers"] = _array_from_names(_author_lead_developers);
	dict["project_managers"] = _array_from_names(_author_project_managers);
	dict["founders"] = _array_from_names(_author_founders);
	dict["developers"] = _array_from_names(_author_developers);
	return dict;
}

Dictionary Engine::get_donor_info() const {
	Dictionary dict;
	dict["platinum_sponsors"] = _array_from_names(_donor_platinum_sponsors);
	dict["gold_sponsors"] = _array_from_names(_donor_gold_sponsors);
	dict["mini_sponsors"] = _array_from_names(_donor_mini_sponsors);
	dict["gold_donors"] = _array_from_names(_donor_gold_donors);
	dict["silver_donors"] = _array_from_names(_donor_silver_donors);
	dict["bronze_donors"] = _array_from_names(_donor_bronze_donors);
	return dict;
}

Array Engine::get_copyright_info() const {
	Array components;
	for (const _Component &cp : _copyright_info) {
		Dictionary component_dict;
		component_dict["name"] = String::utf8(cp.name);
		Array parts;
		for (int i = 0; i < cp.part_count; i++) {
			const _ComponentPart &cpp = cp.parts[i];
			Dictionary part_dict;
			Array files;
			for (int j = 0; j < cpp.file_count; j++) {
				files.push_back(String::utf8(cpp.files[j]));
			}
			Array copyrights;
			for (int j = 0; j < cpp.copyright_count; j++) {
				copyrights.push_back(String::utf8(cpp.copyright_statements[j]));
			}
			part_dict["files"] = files;
			part_dict["copyright"] = copyrights;
			part_dict["license"] = String::utf8(cpp.license);
			parts.push_back(part_dict);
		}
		component_dict["parts"] = parts;
		components.push_back(component_dict);
	}
	return components;
}

Dictionary Engine::get_license_info() const {
	Dictionary licenses;
	for (size_t i = 0; i < sizeof(_license_names) / sizeof(_license_names[0]); i++) {
		licenses[String::utf8(_license_names[i])] = String::utf8(_license_bodies[i]);
	}
	return licenses;
}

String Engine::get_license_text() const {
	return String::utf8(_engine_license_text) + String::utf8(_expat_text);
}

Engine::Engine() {
	singleton = this;
}

Engine::~Engine() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
