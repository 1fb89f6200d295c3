/*
 * Brings the whole module up and takes it down again. Registration adds the two classes, the
 * library loader and saver, the call registry and the sub-modules, and starts the singleton
 * libraries last, because their code may use any of these at once. Unregistration terminates those
 * libraries first, then undoes the sub-modules in reverse order, and frees the registry once they
 * are gone. The static references keep the objects that must be handed back at removal.
 */
#include "modules/redozevi/register_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "modules/redozevi/arvr/register_types.h"
#include "modules/redozevi/nativescript/register_types.h"
#include "modules/redozevi/net/register_types.h"
#include "modules/redozevi/pluginscript/register_types.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/videodecoder/register_types.h"

// The libraries "redozevi/singletons" lists, started at registration and
// terminated at unregistration, in the setting's order.
static Vector<Ref<REDozevi>> singleton_tunatives;
static Ref<REDozeviLibraryResourceLoader> resource_loader_tunlib;
static Ref<REDozeviLibraryResourceSaver> resource_saver_tunlib;

// The built-in call type: the procedure takes the argument array and
// returns a variant.
static tandu_variant redozevi_standard_varcall(void *p_procedure, tandu_array *p_arguments) {
	typedef tandu_variant (*VarCall)(tandu_array *);
	// The address carries no type, so the procedure must really have this signature; nothing here
	// can check it.
	return reinterpret_cast<VarCall>(p_procedure)(p_arguments);
}

// Loads and initialises each listed library, then calls its singleton entry. One that fails is
// skipped and the others still start.
static void redozevi_start_singletons() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	Array singletons;
	if (settings && settings->has_setting("redozevi/singletons")) {
		singletons = settings->get("redozevi/singletons");
	}
	FAIL_IF(singleton_tunatives.resize(singletons.size()) != OK);
	for (int i = 0; i < singletons.size(); i++) {
		String path = singletons[i];
		Ref<REDozeviLibrary> library = ResourceLoader::load(path);

		Ref<REDozevi> native;
		native.instance();
		native->set_library(library);
		// Stored before initialize(), so each setting entry keeps its index; one that did not
		// start is passed over at unregistration by is_initialized().
		singleton_tunatives.set(i, native);
		if (!native->initialize()) {
			continue;
		}
		void *singleton_address = nullptr;
		Error err = native->get_symbol(library->get_symbol_prefix() + "redozevi_singleton", singleton_address, true);
		if (err != OK || !singleton_address) {
			REPORT_ERROR("No tandu_redozevi_singleton in \"" + library->get_current_library_path() + "\" found");
			// The library stays initialised without its singleton entry, and is still terminated
			// at unregistration.
			continue;
		}
		typedef void (*SingletonFunc)();
		reinterpret_cast<SingletonFunc>(singleton_address)();
	}
}

void register_redozevi_types() {
	ClassDB::register_class<REDozeviLibrary>();
	ClassDB::register_class<REDozevi>();

	resource_loader_tunlib.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_tunlib);
	resource_saver_tunlib.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_tunlib);

	// Created ahead of the sub-modules and singletons, which may add call types of their own.
	REDozeviCallRegistry::singleton = memnew(REDozeviCallRegistry);
	REDozeviCallRegistry::singleton->register_native_call_type("standard_varcall", &redozevi_standard_varcall);

	// The sub-modules whose classes are built, in their order: networking,
	// native scripts, video decoders.
	register_net_types();
	register_nativescript_types();
	register_pluginscript_types();
	register_videodecoder_types();
	register_arvr_types();

	redozevi_start_singletons();
}

void unregister_redozevi_types() {
	for (int i = 0; i < singleton_tunatives.size(); i++) {
		if (singleton_tunatives[i].is_valid() && singleton_tunatives[i]->is_initialized()) {
			singleton_tunatives.ptrw()[i]->terminate();
		}
	}
	// Drops the references while the sub-modules and the registry still exist.
	singleton_tunatives.clear();

	unregister_arvr_types();
	unregister_videodecoder_types();
	unregister_pluginscript_types();
	unregister_nativescript_types();
	unregister_net_types();

	if (REDozeviCallRegistry::singleton) {
		memdelete(REDozeviCallRegistry::singleton);
		REDozeviCallRegistry::singleton = nullptr;
	}

	if (resource_loader_tunlib.is_valid()) {
		ResourceLoader::remove_resource_format_loader(resource_loader_tunlib);
		resource_loader_tunlib.unref();
	}
	if (resource_saver_tunlib.is_valid()) {
		ResourceSaver::remove_resource_format_saver(resource_saver_tunlib);
		resource_saver_tunlib.unref();
	}
}
