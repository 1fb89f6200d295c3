#pragma once

#include "core/object.h"

// The engine's performance monitors, read by scripts and the remote debugger
// through the engine singleton "Performance". Only the two frame times are
// pushed in, by the frame loop once a second; every other figure is read from
// its owner when asked. Main thread only.
class Performance : public Object {
	TDCLASS(Performance, Object);

	static Performance *singleton;

	// Seconds: the longest idle step and the longest physics step of the last
	// completed second; 0 until the first second has passed.
	float process_time = 0;
	float physics_process_time = 0;

	int _get_node_count() const;

protected:
	static void _bind_methods();

public:
	// Bound as plain integer constants of the class; scripts pass the number.
	// Signed, so that a negative number from a script stays negative in the
	// range checks and their reports.
	enum Monitor : int {
		TIME_FPS,
		TIME_PROCESS,
		TIME_PHYSICS_PROCESS,
		MEMORY_STATIC,
		MEMORY_DYNAMIC,
		MEMORY_STATIC_MAX,
		MEMORY_DYNAMIC_MAX,
		MEMORY_MESSAGE_BUFFER_MAX,
		OBJECT_COUNT,
		OBJECT_RESOURCE_COUNT,
		OBJECT_NODE_COUNT,
		RENDER_OBJECTS_IN_FRAME,
		RENDER_VERTICES_IN_FRAME,
		RENDER_MATERIAL_CHANGES_IN_FRAME,
		RENDER_SHADER_CHANGES_IN_FRAME,
		RENDER_SURFACE_CHANGES_IN_FRAME,
		RENDER_DRAW_CALLS_IN_FRAME,
		RENDER_VIDEO_MEM_USED,
		RENDER_TEXTURE_MEM_USED,
		RENDER_VERTEX_MEM_USED,
		RENDER_USAGE_VIDEO_MEM_TOTAL,
		PHYSICS_2D_ACTIVE_OBJECTS,
		PHYSICS_2D_COLLISION_PAIRS,
		PHYSICS_2D_ISLAND_COUNT,
		PHYSICS_3D_ACTIVE_OBJECTS,
		PHYSICS_3D_COLLISION_PAIRS,
		PHYSICS_3D_ISLAND_COUNT,
		AUDIO_OUTPUT_LATENCY,
		MONITOR_MAX
	};

	enum MonitorType {
		MONITOR_TYPE_QUANTITY,
		MONITOR_TYPE_MEMORY,
		MONITOR_TYPE_TIME
	};

	static Performance *get_singleton();

	// Counts and byte figures as reals; 0, silently, outside the table.
	float get_monitor(Monitor p_monitor) const;
	// Both report an index error outside the table.
	String get_monitor_name(Monitor p_monitor) const;
	MonitorType get_monitor_type(Monitor p_monitor) const;

	void set_process_time(float p_pt);
	void set_physics_process_time(float p_pt);

	Performance();
	~Performance();
};
