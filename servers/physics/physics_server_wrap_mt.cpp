#include "servers/physics/physics_server_wrap_mt.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/project_settings.h"

void PhysicsServerWrapMT::init() {
	wrapped_server->init();
}

void PhysicsServerWrapMT::step(real_t p_step) {
	command_queue.catch_up();
	CommandQueueMT::RunningScope stepping(command_queue);
	wrapped_server->step(p_step);
}

void PhysicsServerWrapMT::sync() {
	command_queue.catch_up();
	wrapped_server->sync();
}

void PhysicsServerWrapMT::flush_queries() {
	command_queue.catch_up();
	wrapped_server->flush_queries();
}

void PhysicsServerWrapMT::finish() {
	command_queue.catch_up();
	command_queue.serve_while_waiting(0);
	_free_made_ahead();
	wrapped_server->finish();
}

int PhysicsServerWrapMT::_next_batch(MadeAhead &r_ahead) {
	const int batch = MAX(r_ahead.next_batch, MAX(pool_size, 1));
	r_ahead.next_batch = MIN(batch * 2, MAX(MADE_AHEAD_MAX, pool_size));
	return batch;
}

// A kind the server refuses (a shape type it has not) is not made ahead:
// its one failure, reported once, is what the thread gets, as without a
// batch.
int PhysicsServerWrapMT::_make_bodies_ahead(BodyMode p_mode) {
	Vector<RID> made;
	for (int i = _next_batch(bodies_ahead[p_mode]); i > 0; i--) {
		made.push_back(wrapped_server->body_create(p_mode, false));
		if (!made[made.size() - 1].is_valid()) {
			break;
		}
	}
	_add_ahead(bodies_ahead[p_mode], made);
	return 0;
}

int PhysicsServerWrapMT::_make_shapes_ahead(ShapeType p_type) {
	Vector<RID> made;
	for (int i = _next_batch(shapes_ahead[p_type]); i > 0; i--) {
		made.push_back(wrapped_server->shape_create(p_type));
		if (!made[made.size() - 1].is_valid()) {
			break;
		}
	}
	_add_ahead(shapes_ahead[p_type], made);
	return 0;
}

// The server is called with no lock held (it may wait for a thread that
// waits for this lock); only the lists are changed under it.
void PhysicsServerWrapMT::_add_ahead(MadeAhead &r_ahead, const Vector<RID> &p_made) {
	MutexLock lock(pool_mutex);
	for (int i = 0; i < p_made.size(); i++) {
		r_ahead.rids.push_back(p_made[i]);
	}
}

RID PhysicsServerWrapMT::_take_ahead(MadeAhead &r_ahead, int (PhysicsServerWrapMT::*p_refill)(int), int p_kind) {
	// The lock guards the lists only: it is let go while the refill is
	// waited for, as the pools' is. Another thread may take the refill
	// first; each refill adds at least one, so a turn that finds the list
	// empty again asks again.
	while (true) {
		{
			MutexLock lock(pool_mutex);
			if (!r_ahead.rids.empty()) {
				const RID rid = r_ahead.rids.front()->get();
				r_ahead.rids.pop_front();
				return rid;
			}
		}
		int ret = -1;
		command_queue.push_and_ret(this, p_refill, p_kind, &ret);
		// The refill never ran: the queue could not wait (it reported why)
		// or was shut down.
		FAIL_IF_V(ret != 0, RID());
	}
}

void PhysicsServerWrapMT::_free_made_ahead() {
	const auto free_all = [this](MadeAhead *p_kinds, int p_count) {
		for (int i = 0; i < p_count; i++) {
			for (const List<RID>::Element *E = p_kinds[i].rids.front(); E; E = E->next()) {
				if (E->get().is_valid()) {
					wrapped_server->free(E->get());
				}
			}
			p_kinds[i].rids.clear();
		}
	};
	free_all(bodies_ahead, BODY_MODES);
	free_all(shapes_ahead, SHAPE_TYPES);
}

RID PhysicsServerWrapMT::_queue_ret(RID (PhysicsServer::*p_method)(BodyMode, bool), const BodyMode &p_mode, const bool &p_init_sleeping) const {
	// A body made asleep, or of a mode the server refuses, is made as asked.
	if (p_method != &PhysicsServer::body_create || _is_server_thread() || p_init_sleeping || p_mode < 0 || p_mode >= BODY_MODES) {
		return _queue_ret<RID (PhysicsServer::*)(BodyMode, bool), BodyMode, bool>(p_method, p_mode, p_init_sleeping);
	}
	PhysicsServerWrapMT *self = const_cast<PhysicsServerWrapMT *>(this);
	return self->_take_ahead(self->bodies_ahead[p_mode], &PhysicsServerWrapMT::_refill_bodies, p_mode);
}

RID PhysicsServerWrapMT::_queue_ret(RID (PhysicsServer::*p_method)(ShapeType), const ShapeType &p_type) const {
	if (p_method != &PhysicsServer::shape_create || _is_server_thread() || p_type < 0 || p_type >= SHAPE_TYPES) {
		return _queue_ret<RID (PhysicsServer::*)(ShapeType), ShapeType>(p_method, p_type);
	}
	PhysicsServerWrapMT *self = const_cast<PhysicsServerWrapMT *>(this);
	return self->_take_ahead(self->shapes_ahead[p_type], &PhysicsServerWrapMT::_refill_shapes, p_type);
}

#define WRAP_MT_CLASS PhysicsServerWrapMT
#define WRAP_MT_SERVER PhysicsServer
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_wrap_mt_methods.inc"

PhysicsServerWrapMT::PhysicsServerWrapMT(PhysicsServer *p_contained) :
		PhysicsServer(Wrapping()),
		command_queue(false),
		main_thread(Thread::get_caller_id()) {
	wrapped_server = p_contained;
	pool_mutex = Mutex::create(true, "the 3D physics server wrapper's RID pools");
	ProjectSettings *settings = ProjectSettings::get_singleton();
	pool_size = settings ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 0;
	// A thread the main thread joins may wait for an answer only the main
	// thread gives.
	command_queue.serve_while_waiting(main_thread);
}

PhysicsServerWrapMT::~PhysicsServerWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
