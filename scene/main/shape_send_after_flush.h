#pragma once

#include "core/error_macros.h"
#include "core/message_queue.h"
#include "scene/scene_string_names.h"

// Shape settings that a collision object changes while its physics server
// flushes its queries (a handler of the flush changes them) reach the
// server once the flush is over: the server takes no such change then.
// However many changes come, one direct call sends every shape's settings
// as they are when it runs, and queues itself again if a flush runs then.
// The 2D and 3D collision objects (T) share it; each gives, to this class
// as a friend:
//   bool shape_send_pending       a send is queued;
//   bool _in_physics_flush()      this thread is in its server's flush;
//   void _send_shape_settings()   every shape's settings to the server.
// Included only where T's changes are made, so T's header stays light.
template <class T>
class ShapeSendAfterFlush {
	// The method a script may define in place of the direct call.
	static const StringName &_name() {
		return SceneStringNames::get_singleton()->_send_disabled_shapes;
	}

	static void _run(Object *p_object) {
		T *owner = static_cast<T *>(p_object);
		owner->shape_send_pending = false;
		if (!defer(owner)) {
			owner->_send_shape_settings();
		}
	}

public:
	// True where the caller is in its server's flush: the send is queued,
	// once, and the caller sends nothing now.
	static bool defer(T *p_owner) {
		if (!p_owner->_in_physics_flush()) {
			return false;
		}
		if (p_owner->shape_send_pending) {
			return true;
		}
		static const int direct_call = MessageQueue::register_direct_call(&_run, &_name);
		MessageQueue *queue = MessageQueue::get_singleton();
		FAIL_IF_V(!queue || direct_call < 0, true);
		if (queue->push_direct_call(p_owner->get_instance_id(), direct_call) == OK) {
			p_owner->shape_send_pending = true;
		}
		return true;
	}
};
