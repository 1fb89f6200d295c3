/*
 * Answers a monitor number with its current figure, display name or unit type. The number selects
 * a case in get_monitor, which asks the owning engine part at the moment of the call, while names
 * and types come from a table indexed by the same number. The enum, the table, the switch and the
 * bound constants therefore have to change together when a monitor is added. The one instance
 * registers itself on construction, and the getters change no state.
 */
#include "main/performance.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/resource_cache.h"
#include "scene/main/scene_tree.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

// Null before the constructor runs and again after the destructor, so callers outside that span
// get null from get_singleton.
Performance *Performance::singleton = nullptr;

// Name and type of each monitor, in Monitor order.
static const struct {
	// Rows are matched to the enum by position alone. A surplus row fails to compile, but a
	// missing one does not: the rows after the gap shift up by one and the last entry is left with
	// a null name.
	const char *name;
	Performance::MonitorType type;
} monitor_table[Performance::MONITOR_MAX] = {
	{ "time/fps", Performance::MONITOR_TYPE_QUANTITY },
	{ "time/process", Performance::MONITOR_TYPE_TIME },
	{ "time/physics_process", Performance::MONITOR_TYPE_TIME },
	{ "memory/static", Performance::MONITOR_TYPE_MEMORY },
	{ "memory/dynamic", Performance::MONITOR_TYPE_MEMORY },
	{ "memory/static_max", Performance::MONITOR_TYPE_MEMORY },
	{ "memory/dynamic_max", Performance::MONITOR_TYPE_MEMORY },
	{ "memory/msg_buf_max", Performance::MONITOR_TYPE_MEMORY },
	{ "object/objects", Performance::MONITOR_TYPE_QUANTITY },
	{ "object/resources", Performance::MONITOR_TYPE_QUANTITY },
	{ "object/nodes", Performance::MONITOR_TYPE_QUANTITY },
	{ "raster/objects_drawn", Performance::MONITOR_TYPE_QUANTITY },
	{ "raster/vertices_drawn", Performance::MONITOR_TYPE_QUANTITY },
	{ "raster/mat_changes", Performance::MONITOR_TYPE_QUANTITY },
	{ "raster/shader_changes", Performance::MONITOR_TYPE_QUANTITY },
	{ "raster/surface_changes", Performance::MONITOR_TYPE_QUANTITY },
	{ "raster/draw_calls", Performance::MONITOR_TYPE_QUANTITY },
	{ "video/video_mem", Performance::MONITOR_TYPE_MEMORY },
	{ "video/texture_mem", Performance::MONITOR_TYPE_MEMORY },
	{ "video/vertex_mem", Performance::MONITOR_TYPE_MEMORY },
	{ "video/video_mem_max", Performance::MONITOR_TYPE_MEMORY },
	{ "physics_2d/active_objects", Performance::MONITOR_TYPE_QUANTITY },
	{ "physics_2d/collision_pairs", Performance::MONITOR_TYPE_QUANTITY },
	{ "physics_2d/islands", Performance::MONITOR_TYPE_QUANTITY },
	{ "physics_3d/active_objects", Performance::MONITOR_TYPE_QUANTITY },
	{ "physics_3d/collision_pairs", Performance::MONITOR_TYPE_QUANTITY },
	{ "physics_3d/islands", Performance::MONITOR_TYPE_QUANTITY },
	{ "audio/output_latency", Performance::MONITOR_TYPE_TIME },
};

// Scripts can reach only get_monitor; the names, the types and the two setters stay with C++
// callers.
void Performance::_bind_methods() {
	ClassDB::bind_method("get_monitor", &Performance::get_monitor);

	// Each constant is bound separately, so a new monitor has no named constant in scripts until
	// it gets a line here.
	BIND_ENUM_CONSTANT(TIME_FPS);
	BIND_ENUM_CONSTANT(TIME_PROCESS);
	BIND_ENUM_CONSTANT(TIME_PHYSICS_PROCESS);
	BIND_ENUM_CONSTANT(MEMORY_STATIC);
	BIND_ENUM_CONSTANT(MEMORY_DYNAMIC);
	BIND_ENUM_CONSTANT(MEMORY_STATIC_MAX);
	BIND_ENUM_CONSTANT(MEMORY_DYNAMIC_MAX);
	BIND_ENUM_CONSTANT(MEMORY_MESSAGE_BUFFER_MAX);
	BIND_ENUM_CONSTANT(OBJECT_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_RESOURCE_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_NODE_COUNT);
	BIND_ENUM_CONSTANT(RENDER_OBJECTS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_VERTICES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_MATERIAL_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_SHADER_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_SURFACE_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_DRAW_CALLS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_VIDEO_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_TEXTURE_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_VERTEX_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_USAGE_VIDEO_MEM_TOTAL);
	BIND_ENUM_CONSTANT(PHYSICS_2D_ACTIVE_OBJECTS);
	BIND_ENUM_CONSTANT(PHYSICS_2D_COLLISION_PAIRS);
	BIND_ENUM_CONSTANT(PHYSICS_2D_ISLAND_COUNT);
	BIND_ENUM_CONSTANT(PHYSICS_3D_ACTIVE_OBJECTS);
	BIND_ENUM_CONSTANT(PHYSICS_3D_COLLISION_PAIRS);
	BIND_ENUM_CONSTANT(PHYSICS_3D_ISLAND_COUNT);
	BIND_ENUM_CONSTANT(AUDIO_OUTPUT_LATENCY);
	// Bound as well, so that a script can loop over the monitors from 0 to MONITOR_MAX - 1.
	BIND_ENUM_CONSTANT(MONITOR_MAX);
}

Performance *Performance::get_singleton() {
	return singleton;
}

// Only a scene tree has nodes; any other main loop counts none.
int Performance::_get_node_count() const {
	// The OS singleton is used without a null test, so it must exist before the node count is
	// asked for.
	SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
	return tree ? tree->get_node_count() : 0;
}

// Shared by the raster and video monitors, so that the test for a missing server stands in one
// place.
static float _render_info(DodazoRuzudu::RenderInfo p_info) {
	DodazoRuzudu *server = DodazoRuzudu::get_singleton();
	return server ? float(server->get_render_info(p_info)) : 0;
}

// The 2D and 3D servers each declare their own ProcessInfo type, which is why each has its own
// helper.
static float _physics_2d_info(Physics2DServer::ProcessInfo p_info) {
	Physics2DServer *server = Physics2DServer::get_singleton();
	return server ? float(server->get_process_info(p_info)) : 0;
}

static float _physics_3d_info(PhysicsServer::ProcessInfo p_info) {
	PhysicsServer *server = PhysicsServer::get_singleton();
	return server ? float(server->get_process_info(p_info)) : 0;
}

// The float result holds whole numbers exactly only up to 16777216. Larger figures are rounded:
// between 1 GiB and 2 GiB, for example, a byte count moves in steps of 128.
float Performance::get_monitor(Monitor p_monitor) const {
	// A server or singleton that does not exist (yet, or in this run) reads 0.
	switch (p_monitor) {
		// The braces give the local pointer its own scope; without them the later case labels
		// would jump past its initialisation, which C++ rejects.
		case TIME_FPS: {
			Engine *engine = Engine::get_singleton();
			return engine ? engine->get_frames_per_second() : 0;
		}
		// The two frame times are returned as last set; asking neither measures nor resets them.
		case TIME_PROCESS:
			return process_time;
		case TIME_PHYSICS_PROCESS:
			return physics_process_time;
		case MEMORY_STATIC:
			return float(Memory::get_mem_usage());
		case MEMORY_DYNAMIC:
			return float(MemoryPool::total_memory);
		case MEMORY_STATIC_MAX:
			return float(Memory::get_mem_max_usage());
		case MEMORY_DYNAMIC_MAX:
			return float(MemoryPool::max_memory);
		case MEMORY_MESSAGE_BUFFER_MAX: {
			MessageQueue *queue = MessageQueue::get_singleton();
			return queue ? float(queue->get_max_buffer_usage()) : 0;
		}
		// The object and resource counts come from static calls, so there is no instance to test
		// for null here.
		case OBJECT_COUNT:
			return float(ObjectDB::get_object_count());
		case OBJECT_RESOURCE_COUNT:
			return float(ResourceCache::get_cached_resource_count());
		case OBJECT_NODE_COUNT:
			return float(_get_node_count());
		case RENDER_OBJECTS_IN_FRAME:
			// Monitors are paired with the server's constants by name, never by arithmetic on
			// their numbers, because the two enums are numbered independently.
			return _render_info(DodazoRuzudu::INFO_OBJECTS_IN_FRAME);
		case RENDER_VERTICES_IN_FRAME:
			return _render_info(DodazoRuzudu::INFO_VERTICES_IN_FRAME);
		case RENDER_MATERIAL_CHANGES_IN_FRAME:
			return _render_info(DodazoRuzudu::INFO_MATERIAL_CHANGES_IN_FRAME);
		case RENDER_SHADER_CHANGES_IN_FRAME:
			return _render_info(DodazoRuzudu::INFO_SHADER_CHANGES_IN_FRAME);
		case RENDER_SURFACE_CHANGES_IN_FRAME:
			return _render_info(DodazoRuzudu::INFO_SURFACE_CHANGES_IN_FRAME);
		case RENDER_DRAW_CALLS_IN_FRAME:
			return _render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME);
		// The memory monitors are not in the server's order.
		case RENDER_VIDEO_MEM_USED:
			return _render_info(DodazoRuzudu::INFO_VIDEO_MEM_USED);
		case RENDER_TEXTURE_MEM_USED:
			return _render_info(DodazoRuzudu::INFO_TEXTURE_MEM_USED);
		case RENDER_VERTEX_MEM_USED:
			return _render_info(DodazoRuzudu::INFO_VERTEX_MEM_USED);
		case RENDER_USAGE_VIDEO_MEM_TOTAL:
			return _render_info(DodazoRuzudu::INFO_USAGE_VIDEO_MEM_TOTAL);
		case PHYSICS_2D_ACTIVE_OBJECTS:
			return _physics_2d_info(Physics2DServer::INFO_ACTIVE_OBJECTS);
		case PHYSICS_2D_COLLISION_PAIRS:
			return _physics_2d_info(Physics2DServer::INFO_COLLISION_PAIRS);
		case PHYSICS_2D_ISLAND_COUNT:
			return _physics_2d_info(Physics2DServer::INFO_ISLAND_COUNT);
		case PHYSICS_3D_ACTIVE_OBJECTS:
			return _physics_3d_info(PhysicsServer::INFO_ACTIVE_OBJECTS);
		case PHYSICS_3D_COLLISION_PAIRS:
			return _physics_3d_info(PhysicsServer::INFO_COLLISION_PAIRS);
		case PHYSICS_3D_ISLAND_COUNT:
			return _physics_3d_info(PhysicsServer::INFO_ISLAND_COUNT);
		case AUDIO_OUTPUT_LATENCY: {
			AudioServer *server = AudioServer::get_singleton();
			// Without an audio server the latency reads 0, which a caller cannot tell from a real
			// latency of 0.
			return server ? float(server->get_output_latency()) : 0;
		}
		// Takes MONITOR_MAX itself and numbers such as -1. It also takes a monitor that was added
		// to the enum without a case above, which then reads 0 with no error.
		default:
			return 0;
	}
}

String Performance::get_monitor_name(Monitor p_monitor) const {
	// The check must come before the lookup, as the number indexes the array directly. Both -1 and
	// MONITOR_MAX give an empty string.
	FAIL_INDEX_V(p_monitor, MONITOR_MAX, String());
	return monitor_table[p_monitor].name;
}

Performance::MonitorType Performance::get_monitor_type(Monitor p_monitor) const {
	// The fallback is also a valid type, so the result alone does not tell a caller that the
	// number was out of range.
	FAIL_INDEX_V(p_monitor, MONITOR_MAX, MONITOR_TYPE_QUANTITY);
	return monitor_table[p_monitor].type;
}

// Replaces the previous value as it stands; finding the longest step of the second is left to the
// caller.
void Performance::set_process_time(float p_pt) {
	process_time = p_pt;
}

void Performance::set_physics_process_time(float p_pt) {
	physics_process_time = p_pt;
}

Performance::Performance() {
	// The newest instance wins: constructing a second one redirects get_singleton to it.
	singleton = this;
}

Performance::~Performance() {
	// Left pointing at a deleted object, the singleton would hand the
	// shutdown's later steps freed memory.
	if (singleton == this) {
		// The test above keeps the pointer when a later instance has already taken it over.
		singleton = nullptr;
	}
}
