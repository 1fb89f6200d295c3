/*
 * Sets up the core's tables, classes, resource formats and shared objects, and takes them down
 * again at shutdown. register_core_types builds the low-level tables first, then the format
 * handles, the class rows and the heap objects, all kept in the static pointers below.
 * register_core_settings defines project settings, and register_core_singletons publishes the
 * shared objects by name, together with some that are owned elsewhere. unregister_core_types works
 * from the same static pointers, so it needs a completed register_core_types before it, and it
 * removes users before the tables they rely on.
 */
#include "core/register_core_types.h"

#include "core/bind/class_db_bind.h"
#include "core/bind/directory_bind.h"
#include "core/bind/engine_bind.h"
#include "core/bind/file_bind.h"
#include "core/bind/geometry_bind.h"
#include "core/bind/json_bind.h"
#include "core/bind/json_parse_result.h"
#include "core/bind/marshalls_bind.h"
#include "core/bind/mutex_bind.h"
#include "core/bind/os_bind.h"
#include "core/bind/resource_loader_bind.h"
#include "core/bind/resource_saver_bind.h"
#include "core/bind/semaphore_bind.h"
#include "core/bind/thread_bind.h"
#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/func_ref.h"
#include "core/global_constants.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/config_file.h"
#include "core/io/http_client.h"
#include "core/io/image_loader.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "core/io/network_timeouts.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/pck_packer.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/io/translation_loader_po.h"
#include "core/io/xml_parser.h"
#include "core/math/a_star.h"
#include "core/math/expression.h"
#include "core/math/random_number_generator.h"
#include "core/math/triangle_mesh.h"
#include "core/object_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/os/mutex.h"
#include "core/packed_data_container.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/resource_cache.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/translation.h"
#include "core/undo_redo.h"
#include "core/variant_call.h"

// The core's loaders and saver, held from start-up to shutdown. On the heap,
// not in static handles: an exit without the shutdown must not release
// objects after the registries they belong to may be gone.
struct CoreFormats {
	// Each handle owns one count of its format, so the object lives at least until
	// unregister_core_types empties the handle, whoever else holds a count.
	Ref<TranslationLoaderPO> resource_format_po;
	Ref<ResourceFormatSaverBinary> resource_saver_binary;
	Ref<ResourceFormatLoaderBinary> resource_loader_binary;
	Ref<ResourceFormatImporter> resource_format_importer;
	Ref<ResourceFormatLoaderImage> resource_format_image;
};
// Non-null only from register_core_types until unregister_core_types, which deletes the struct and
// clears the pointer.
static CoreFormats *formats = nullptr;

// Owned here: made by register_core_types, deleted by unregister_core_types.
static IP *ip = nullptr;
static _Geometry *_geometry = nullptr;
static _ResourceLoader *_resource_loader = nullptr;
static _ResourceSaver *_resource_saver = nullptr;
static _OS *_os = nullptr;
static _Engine *_engine = nullptr;
static _ClassDB *_classdb = nullptr;
// Counted, yet held and deleted through this pointer like the others.
static _Marshalls *_marshalls = nullptr;
static _JSON *_json = nullptr;

// Records for the pooled arrays: enough for every array a game keeps alive.
static const uint32_t POOL_RECORDS = 65536;

void register_core_types() {
	// These three stand before anything below creates an object. The shutdown does not mirror them
	// one by one: ObjectDB goes first, the cache after the class registry, and the pool at the
	// very end.
	ObjectDB::setup();
	ResourceCache::setup();
	MemoryPool::setup(POOL_RECORDS);

	_global_mutex = Mutex::create(true, "the global lock");

	// The name table has to exist before CoreStringNames and the class registrations put names
	// into it. The shutdown keeps the same dependency by cleaning it up after both.
	StringName::setup();
	ResourceLoader::initialize();

	register_global_constants();
	register_variant_methods();

	CoreStringNames::create();

	formats = memnew(CoreFormats);
	// These are references into the heap struct, not copies of the handles: instance() below fills
	// the very members that the shutdown releases.
	Ref<TranslationLoaderPO> &resource_format_po = formats->resource_format_po;
	Ref<ResourceFormatSaverBinary> &resource_saver_binary = formats->resource_saver_binary;
	Ref<ResourceFormatLoaderBinary> &resource_loader_binary = formats->resource_loader_binary;
	Ref<ResourceFormatImporter> &resource_format_importer = formats->resource_format_importer;
	Ref<ResourceFormatLoaderImage> &resource_format_image = formats->resource_format_image;

	// instance() must come before the add call, which would otherwise be given an empty handle.
	// The new object starts at count 1 and the handle takes over that count, so it is owned here
	// at 1 and not at 2.
	resource_format_po.instance();
	ResourceLoader::add_resource_format_loader(resource_format_po);

	resource_saver_binary.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_binary);
	resource_loader_binary.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_binary);

	resource_format_importer.instance();
	ResourceLoader::add_resource_format_loader(resource_format_importer);

	resource_format_image.instance();
	ResourceLoader::add_resource_format_loader(resource_format_image);

	// The core classes, in their fixed order. Registering a class first
	// enters its ancestors, so Script brings Resource in ahead of its own
	// row.
	ClassDB::register_class<Object>();

	ClassDB::register_virtual_class<Script>();

	ClassDB::register_class<Reference>();
	ClassDB::register_class<WeakRef>();
	ClassDB::register_class<Resource>();
	ClassDB::register_class<Image>();

	ClassDB::register_virtual_class<InputEvent>();
	ClassDB::register_virtual_class<InputEventWithModifiers>();
	ClassDB::register_class<InputEventKey>();
	ClassDB::register_virtual_class<InputEventMouse>();
	ClassDB::register_class<InputEventMouseButton>();
	ClassDB::register_class<InputEventMouseMotion>();
	ClassDB::register_class<InputEventJoypadButton>();
	ClassDB::register_class<InputEventJoypadMotion>();
	ClassDB::register_class<InputEventScreenDrag>();
	ClassDB::register_class<InputEventScreenTouch>();
	ClassDB::register_class<InputEventAction>();
	ClassDB::register_virtual_class<InputEventGesture>();
	ClassDB::register_class<InputEventMagnifyGesture>();
	ClassDB::register_class<InputEventPanGesture>();
	ClassDB::register_class<InputEventMIDI>();

	ClassDB::register_class<FuncRef>();
	ClassDB::register_virtual_class<StreamPeer>();
	ClassDB::register_class<StreamPeerBuffer>();
	ClassDB::register_class<StreamPeerTCP>();
	ClassDB::register_class<TCP_Server>();
	ClassDB::register_class<PacketPeerUDP>();
	ClassDB::register_custom_instance_class<StreamPeerSSL>();
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_class<PacketPeerStream>();
	ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
	ClassDB::register_class<MultiplayerAPI>();
	ClassDB::register_class<MainLoop>();
	ClassDB::register_class<Translation>();
	// Translations save as ".translation" binary files, which load back by it.
	ClassDB::add_resource_base_extension("translation", "Translation");
	ClassDB::register_class<PHashTranslation>();
	ClassDB::register_class<UndoRedo>();
	ClassDB::register_class<HTTPClient>();
	ClassDB::register_class<TriangleMesh>();

	ClassDB::register_virtual_class<ResourceInteractiveLoader>();

	// Only the two base classes get rows. The built-in formats made above are created directly
	// through their handles and have none here.
	ClassDB::register_class<ResourceFormatLoader>();
	ClassDB::register_class<ResourceFormatSaver>();

	// No object of these five is made here, unlike the bind classes whose rows stand in
	// register_core_singletons: each of those gets one shared object below.
	ClassDB::register_class<_File>();
	ClassDB::register_class<_Directory>();
	ClassDB::register_class<_Thread>();
	ClassDB::register_class<_Mutex>();
	ClassDB::register_class<_Semaphore>();

	ClassDB::register_class<XMLParser>();

	ClassDB::register_class<ConfigFile>();

	ClassDB::register_class<PCKPacker>();

	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
	ClassDB::register_class<AStar>();
	ClassDB::register_class<EncodedObjectAsID>();
	ClassDB::register_class<RandomNumberGenerator>();

	ClassDB::register_class<JSONParseResult>();

	// Made by IP's own factory and not by memnew, so the shutdown tests the pointer for null
	// before deleting it.
	ip = IP::create();

	// These objects exist before their classes get rows: register_core_singletons runs later, adds
	// the rows and then publishes the objects made here.
	_geometry = memnew(_Geometry);
	_resource_loader = memnew(_ResourceLoader);
	_resource_saver = memnew(_ResourceSaver);
	_os = memnew(_OS);
	_engine = memnew(_Engine);
	_classdb = memnew(_ClassDB);
	// Stays a plain pointer on purpose of ownership: a Ref made from it would take over the
	// construction's count of 1 and, on letting go, bring it to 0 and destroy the object while
	// this pointer still named it.
	_marshalls = memnew(_Marshalls);
	_json = memnew(_JSON);
}

void register_core_settings() {
	// The packet peer stream sizes its buffers from this when it is made.
	const String max_buffer = "network/limits/packet_peer_stream/max_buffer_po2";
	_GLOBAL_DEF(max_buffer, 16, true);
	// The same local string names the setting in the definition, in the lookup and inside the
	// PropertyInfo, so the three cannot drift apart. The hint reads as minimum 0, maximum 64, step
	// 1, with or_greater admitting larger values.
	ProjectSettings::get_singleton()->set_custom_property_info(max_buffer, PropertyInfo(Variant::INT, max_buffer, PROPERTY_HINT_RANGE, "0,64,1,or_greater"));
	NetworkTimeouts::define_settings();

	// Image loaders read it at each load (the reason for the default is in image_loader.h).
	const String max_decoded = ImageFormatLoader::MAX_DECODED_SIZE_SETTING;
	_GLOBAL_DEF(max_decoded, ImageFormatLoader::DEFAULT_MAX_DECODED_SIZE_MB, true);
	// The range uses the same unit as the default above and starts at 1, so the hint does not
	// offer 0.
	ProjectSettings::get_singleton()->set_custom_property_info(max_decoded, PropertyInfo(Variant::INT, max_decoded, PROPERTY_HINT_RANGE, "1,4096,1,or_greater"));
}

// Adds the class rows first, then publishes one object for each name. ProjectSettings,
// TranslationServer, Input and InputMap are not made in register_core_types, so their owners must
// have created them before this call.
void register_core_singletons() {
	ClassDB::register_class<ProjectSettings>();
	// IP already has a row from register_core_types. Naming a class that is already entered is
	// accepted, as with Resource, which Script brings in before its own row.
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_class<_Geometry>();
	ClassDB::register_class<_ResourceLoader>();
	ClassDB::register_class<_ResourceSaver>();
	ClassDB::register_class<_OS>();
	ClassDB::register_class<_Engine>();
	ClassDB::register_class<_ClassDB>();
	ClassDB::register_class<_Marshalls>();
	ClassDB::register_class<TranslationServer>();
	ClassDB::register_virtual_class<Input>();
	ClassDB::register_class<InputMap>();
	ClassDB::register_class<_JSON>();
	// A class row only: no shared Expression object is published below.
	ClassDB::register_class<Expression>();

	// The order in which the script languages publish them.
	Engine::get_singleton()->add_singleton(Engine::Singleton("ProjectSettings", ProjectSettings::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("IP", IP::get_singleton()));
	// Scripts see the name without the class's leading underscore: "Geometry" stands for the
	// _Geometry object, and the other underscore classes follow the same pattern.
	Engine::get_singleton()->add_singleton(Engine::Singleton("Geometry", _Geometry::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("ResourceLoader", _ResourceLoader::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("ResourceSaver", _ResourceSaver::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("OS", _OS::get_singleton()));
	// The object published as "Engine" is the _Engine made in register_core_types, not the Engine
	// whose list is being filled here.
	Engine::get_singleton()->add_singleton(Engine::Singleton("Engine", _Engine::get_singleton()));
	// Passed from the static pointer, so this line depends directly on register_core_types having
	// run.
	Engine::get_singleton()->add_singleton(Engine::Singleton("ClassDB", _classdb));
	Engine::get_singleton()->add_singleton(Engine::Singleton("Marshalls", _Marshalls::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("TranslationServer", TranslationServer::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("Input", Input::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("InputMap", InputMap::get_singleton()));
	Engine::get_singleton()->add_singleton(Engine::Singleton("JSON", _JSON::get_singleton()));
}

void unregister_core_types(bool p_process_ends) {
	// Deleted directly, the counted _marshalls included: its reference count is not consulted. The
	// class registry and the name table are still standing while these destructors run.
	memdelete(_resource_loader);
	memdelete(_resource_saver);
	memdelete(_os);
	memdelete(_engine);
	memdelete(_classdb);
	memdelete(_marshalls);
	memdelete(_json);
	memdelete(_geometry);
	_resource_loader = nullptr;
	_resource_saver = nullptr;
	_os = nullptr;
	_engine = nullptr;
	_classdb = nullptr;
	_marshalls = nullptr;
	_json = nullptr;
	_geometry = nullptr;

	// Removal comes before unref() because the handle is what identifies the loader; once emptied,
	// it would no longer name anything to remove. The same pairing holds for the four formats
	// after it.
	ResourceLoader::remove_resource_format_loader(formats->resource_format_image);
	formats->resource_format_image.unref();

	ResourceSaver::remove_resource_format_saver(formats->resource_saver_binary);
	formats->resource_saver_binary.unref();

	ResourceLoader::remove_resource_format_loader(formats->resource_loader_binary);
	formats->resource_loader_binary.unref();

	ResourceLoader::remove_resource_format_loader(formats->resource_format_importer);
	formats->resource_format_importer.unref();

	ResourceLoader::remove_resource_format_loader(formats->resource_format_po);
	formats->resource_format_po.unref();

	// All five handles are empty by now, so their destructors release nothing and only the struct
	// itself goes.
	memdelete(formats);
	formats = nullptr;

	if (ip) {
		memdelete(ip);
		ip = nullptr;
	}

	// Follows the removal of the loaders, which still needs the ResourceLoader's list.
	ResourceLoader::finalize();

	// The shared objects, the formats and IP made at start-up have been let go by this point.
	// Lookups by instance id, such as WeakRef::get_ref, belong before this step.
	ObjectDB::cleanup();

	unregister_variant_methods();
	unregister_global_constants();

	// The flag is handed on to the class registry, while the resource cache and CoreStringNames
	// are cleared in both kinds of shutdown.
	ClassDB::cleanup(p_process_ends);
	ResourceCache::clear();
	CoreStringNames::destroy();

	// The records left above still hold their names; the table stays whole
	// and working for them and for the statics destroyed after main.
	if (!p_process_ends) {
		// The classes' cached names go with the table, to be made again in
		// the next one.
		Object::_forget_class_names();
		// Has to follow ClassDB::cleanup and CoreStringNames::destroy, since both let go of names
		// that live in this table.
		StringName::cleanup();
	}

	if (_global_mutex) {
		memdelete(_global_mutex);
		_global_mutex = nullptr;
	}

	// Last of all, so that a pooled array dropped by an earlier step still finds the pool in
	// place.
	MemoryPool::cleanup();
}
