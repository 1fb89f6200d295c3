/*
 * Keeps the interfaces, the trackers, the primary interface, the world scale and the re-centring
 * frame behind one singleton. The lists are touched under lists_lock for short stretches, and
 * signals are emitted after it is released, so handlers run without it and may call back in.
 * Trackers are held as bare pointers that leave through remove_tracker, while interfaces are held
 * by reference. Each drawn frame runs _process first and _mark_commit later, and the gap between
 * their two clock readings is the frame time.
 */
#include "servers/arvr_server.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "servers/arvr/arvr_positional_tracker.h"

#include <cmath>

ARVRServer *ARVRServer::singleton = nullptr;

ARVRServer *ARVRServer::get_singleton() {
	return singleton;
}

void ARVRServer::set_world_scale(float p_world_scale) {
	// NaN fails every ordered comparison, so the test against 0 alone would let it through. A
	// refused value leaves the old scale in place.
	FAIL_IF(!std::isfinite(p_world_scale) || p_world_scale <= 0);
	world_scale = p_world_scale;
}

// Builds the frame that moves the current head position to the origin, by inverting the head pose
// after the parts to be preserved have been taken out of it. Without a primary interface the old
// frame stays.
void ARVRServer::center_on_hmd(RotationMode p_rotation_mode, bool p_keep_height) {
	Ref<ARVRInterface> primary = get_primary_interface();
	if (primary.is_null()) {
		return;
	}

	// The head pose free of the previous centring.
	reference_frame = Transform();
	Transform head = primary->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform());
	Basis basis = head.basis;
	Vector3 origin = head.origin;

	if (p_rotation_mode == RESET_BUT_KEEP_TILT) {
		// basis[row][2] reads the head's z axis. Dropping its y part leaves only the heading, so
		// the frame does not cancel the head's tilt.
		Vector3 z(basis[0][2], 0, basis[2][2]);
		z = z.length() == 0 ? Vector3() : z.normalized();
		// Horizontal and at right angles to z: z = (0, 0, 1) gives x = (1, 0, 0), and z = (1, 0,
		// 0) gives x = (0, 0, -1).
		Vector3 x(z.z, 0, -z.x);
		x = x.length() == 0 ? Vector3() : x.normalized();
		basis.set_axis(0, x);
		basis.set_axis(1, Vector3(0, 1, 0));
		basis.set_axis(2, z);
	} else if (p_rotation_mode == DONT_RESET_ROTATION) {
		basis = Basis();
	}

	if (p_keep_height) {
		// Height removed here is not subtracted by the frame. With DONT_RESET_ROTATION and the
		// head at (1, 1.7, 2), the frame translates by (-1, 0, -2) and the head lands at (0, 1.7,
		// 0).
		origin.y = 0;
	}

	// The transpose equals the inverse only for an orthonormal basis, so the head pose must carry
	// no scale.
	Basis inverse = basis.transposed();
	reference_frame = Transform(inverse, -inverse.xform(origin));
}

Transform ARVRServer::get_hmd_transform() {
	Ref<ARVRInterface> primary = get_primary_interface();
	if (primary.is_null()) {
		return Transform();
	}
	return primary->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform());
}

void ARVRServer::add_interface(const Ref<ARVRInterface> &p_interface) {
	FAIL_IF(p_interface.is_null());
	{
		MutexLock lock(lists_lock);
		for (int i = 0; i < interfaces.size(); i++) {
			if (interfaces[i] == p_interface) {
				REPORT_ERROR("Interface was already added");
				return;
			}
		}
		interfaces.push_back(p_interface);
	}
	emit_signal("interface_added", p_interface->get_name());
}

void ARVRServer::remove_interface(const Ref<ARVRInterface> &p_interface) {
	FAIL_IF(p_interface.is_null());
	int idx = -1;
	{
		MutexLock lock(lists_lock);
		for (int i = 0; i < interfaces.size(); i++) {
			if (interfaces[i] == p_interface) {
				idx = i;
				break;
			}
		}
	}
	FAIL_IF(idx == -1);

	print_verbose("ARVR: Removed interface" + String(p_interface->get_name()));
	// Emitted before the removal, so handlers still find the interface in the list.
	emit_signal("interface_removed", p_interface->get_name());

	MutexLock lock(lists_lock);
	// The handler may have changed the list: remove by identity again.
	for (int i = 0; i < interfaces.size(); i++) {
		if (interfaces[i] == p_interface) {
			interfaces.remove(i);
			break;
		}
	}
}

int ARVRServer::get_interface_count() const {
	MutexLock lock(lists_lock);
	return interfaces.size();
}

Ref<ARVRInterface> ARVRServer::get_interface(int p_index) const {
	MutexLock lock(lists_lock);
	FAIL_INDEX_V(p_index, interfaces.size(), Ref<ARVRInterface>());
	return interfaces[p_index];
}

Ref<ARVRInterface> ARVRServer::find_interface(const String &p_name) const {
	int idx = -1;
	Ref<ARVRInterface> found;
	{
		MutexLock lock(lists_lock);
		for (int i = 0; i < interfaces.size(); i++) {
			if (String(interfaces[i]->get_name()) == p_name) {
				idx = i;
				// The reference is taken under the lock, so the interface stays alive even if it
				// leaves the list before the caller gets it.
				found = interfaces[i];
				break;
			}
		}
	}
	FAIL_IF_V(idx == -1, NULL);
	return found;
}

Array ARVRServer::get_interfaces() const {
	Array ret;
	MutexLock lock(lists_lock);
	for (int i = 0; i < interfaces.size(); i++) {
		Dictionary iface;
		// The id is the list position that get_interface takes; removing an earlier interface
		// shifts it.
		iface["id"] = i;
		iface["name"] = interfaces[i]->get_name();
		ret.push_back(iface);
	}
	return ret;
}

void ARVRServer::add_tracker(ARVRPositionalTracker *p_tracker) {
	FAIL_NULL(p_tracker);
	{
		MutexLock lock(lists_lock);
		trackers.push_back(p_tracker);
	}
	emit_signal("tracker_added", p_tracker->get_name(), int(p_tracker->get_type()), p_tracker->get_tracker_id());
}

void ARVRServer::remove_tracker(ARVRPositionalTracker *p_tracker) {
	FAIL_NULL(p_tracker);
	int idx = -1;
	{
		MutexLock lock(lists_lock);
		idx = trackers.find(p_tracker);
	}
	FAIL_IF(idx == -1);

	emit_signal("tracker_removed", p_tracker->get_name(), int(p_tracker->get_type()), p_tracker->get_tracker_id());

	MutexLock lock(lists_lock);
	// Searched again because a handler, running without the lock, may have removed the tracker or
	// shifted its index.
	idx = trackers.find(p_tracker);
	if (idx != -1) {
		trackers.remove(idx);
	}
}

int ARVRServer::get_tracker_count() const {
	MutexLock lock(lists_lock);
	return trackers.size();
}

ARVRPositionalTracker *ARVRServer::get_tracker(int p_index) const {
	MutexLock lock(lists_lock);
	FAIL_INDEX_V(p_index, trackers.size(), nullptr);
	// The lock no longer covers this bare pointer after the return: it is valid only until the
	// tracker's owner frees it.
	return trackers[p_index];
}

bool ARVRServer::has_tracker(const ARVRPositionalTracker *p_tracker) const {
	MutexLock lock(lists_lock);
	for (int i = 0; i < trackers.size(); i++) {
		if (trackers[i] == p_tracker) {
			return true;
		}
	}
	return false;
}

ARVRPositionalTracker *ARVRServer::find_by_type_and_id(TrackerType p_tracker_type, int p_tracker_id) const {
	// Id 0 is what a tracker holds until its type is set, so it identifies no tracker.
	FAIL_IF_V(p_tracker_id == 0, NULL);
	MutexLock lock(lists_lock);
	for (int i = 0; i < trackers.size(); i++) {
		// Types are compared for equality, not as bit masks, so TRACKER_ANY_KNOWN does not match a
		// controller.
		if (trackers[i]->get_type() == p_tracker_type && trackers[i]->get_tracker_id() == p_tracker_id) {
			return trackers[i];
		}
	}
	return nullptr;
}

bool ARVRServer::is_tracker_id_in_use_for_type(TrackerType p_tracker_type, int p_tracker_id) const {
	MutexLock lock(lists_lock);
	for (int i = 0; i < trackers.size(); i++) {
		if (trackers[i]->get_type() == p_tracker_type && trackers[i]->get_tracker_id() == p_tracker_id) {
			return true;
		}
	}
	return false;
}

int ARVRServer::get_free_tracker_id_for_type(TrackerType p_tracker_type) const {
	// Controller ids 1 and 2 are the left and right hands.
	int tracker_id = p_tracker_type == TRACKER_CONTROLLER ? 3 : 1;
	// Counts up past the ids held by registered trackers: with controllers 3 and 4 in the list the
	// result is 5. Nothing is reserved, so two trackers given the same type before either is added
	// get the same id.
	while (is_tracker_id_in_use_for_type(p_tracker_type, tracker_id)) {
		tracker_id++;
	}
	return tracker_id;
}

Ref<ARVRInterface> ARVRServer::get_primary_interface() const {
	MutexLock lock(lists_lock);
	return primary_interface;
}

void ARVRServer::set_primary_interface(const Ref<ARVRInterface> &p_primary_interface) {
	FAIL_IF(p_primary_interface.is_null());
	{
		MutexLock lock(lists_lock);
		if (primary_interface != p_primary_interface) {
			primary_interface = p_primary_interface;
		}
	}
	print_verbose("ARVR: Primary interface set to: " + String(p_primary_interface->get_name()));
}

void ARVRServer::clear_primary_interface_if(const Ref<ARVRInterface> &p_primary_interface) {
	Ref<ARVRInterface> released;
	{
		MutexLock lock(lists_lock);
		// Clears only while the given interface is still the primary one, so a late call for a
		// former primary leaves its successor alone.
		if (primary_interface.is_null() || primary_interface != p_primary_interface) {
			return;
		}
		// Released outside the lock: the last reference may destroy it.
		released = primary_interface;
		primary_interface.unref();
	}
	print_verbose("ARVR: Clearing primary interface");
}

void ARVRServer::_process() {
	last_process_usec = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	// A copy, so the main thread may add and remove interfaces meanwhile.
	Vector<Ref<ARVRInterface>> processing;
	{
		MutexLock lock(lists_lock);
		processing = interfaces;
	}
	for (int i = 0; i < processing.size(); i++) {
		Ref<ARVRInterface> arvr_interface = processing[i];
		if (arvr_interface->is_initialized()) {
			arvr_interface->process();
		}
	}
}

void ARVRServer::_mark_commit() {
	last_commit_usec = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	// The difference is unsigned and needs _process to have run first: readings of 1000000 and
	// 1004000 give 4000.
	last_frame_usec = last_commit_usec - last_process_usec;
}

void ARVRServer::_bind_methods() {
	ClassDB::bind_method("get_world_scale", &ARVRServer::get_world_scale);
	ClassDB::bind_method("set_world_scale", &ARVRServer::set_world_scale);
	ClassDB::bind_method("get_reference_frame", &ARVRServer::get_reference_frame);
	ClassDB::bind_method("center_on_hmd", &ARVRServer::center_on_hmd);
	ClassDB::bind_method("get_hmd_transform", &ARVRServer::get_hmd_transform);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "world_scale"), "set_world_scale", "get_world_scale");

	ClassDB::bind_method("get_interface_count", &ARVRServer::get_interface_count);
	ClassDB::bind_method("get_interface", &ARVRServer::get_interface);
	ClassDB::bind_method("get_interfaces", &ARVRServer::get_interfaces);
	ClassDB::bind_method("find_interface", &ARVRServer::find_interface);
	ClassDB::bind_method("get_tracker_count", &ARVRServer::get_tracker_count);
	ClassDB::bind_method("get_tracker", &ARVRServer::get_tracker);

	ClassDB::bind_method("get_primary_interface", &ARVRServer::get_primary_interface);
	ClassDB::bind_method("set_primary_interface", &ARVRServer::set_primary_interface);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "primary_interface"), "set_primary_interface", "get_primary_interface");

	ClassDB::bind_method("get_last_process_usec", &ARVRServer::get_last_process_usec);
	ClassDB::bind_method("get_last_commit_usec", &ARVRServer::get_last_commit_usec);
	ClassDB::bind_method("get_last_frame_usec", &ARVRServer::get_last_frame_usec);

	BIND_CONSTANT(TRACKER_CONTROLLER);
	BIND_CONSTANT(TRACKER_BASESTATION);
	BIND_CONSTANT(TRACKER_ANCHOR);
	BIND_CONSTANT(TRACKER_ANY_KNOWN);
	BIND_CONSTANT(TRACKER_UNKNOWN);
	BIND_CONSTANT(TRACKER_ANY);

	BIND_CONSTANT(RESET_FULL_ROTATION);
	BIND_CONSTANT(RESET_BUT_KEEP_TILT);
	BIND_CONSTANT(DONT_RESET_ROTATION);

	ADD_SIGNAL(MethodInfo("interface_added", PropertyInfo(Variant::STRING, "interface_name")));
	ADD_SIGNAL(MethodInfo("interface_removed", PropertyInfo(Variant::STRING, "interface_name")));
	ADD_SIGNAL(MethodInfo("tracker_added", PropertyInfo(Variant::STRING, "tracker_name"), PropertyInfo(Variant::INT, "type"), PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("tracker_removed", PropertyInfo(Variant::STRING, "tracker_name"), PropertyInfo(Variant::INT, "type"), PropertyInfo(Variant::INT, "id")));
}

ARVRServer::ARVRServer() {
	singleton = this;
	lists_lock = Mutex::create(true);
}

ARVRServer::~ARVRServer() {
	primary_interface.unref();
	// Released one at a time from the front: an interface destroyed here may
	// still call back into the server, which is still the singleton.
	while (true) {
		// Declared outside the locked block, so the reference is dropped after the lock is
		// released, at the end of each pass.
		Ref<ARVRInterface> front;
		{
			MutexLock lock(lists_lock);
			if (interfaces.size() == 0) {
				break;
			}
			front = interfaces[0];
			interfaces.remove(0);
		}
	}
	{
		MutexLock lock(lists_lock);
		// Only the pointers are forgotten; the trackers belong to their drivers.
		trackers.clear();
	}
	if (lists_lock) {
		memdelete(lists_lock);
		lists_lock = nullptr;
	}
	singleton = nullptr;
}
