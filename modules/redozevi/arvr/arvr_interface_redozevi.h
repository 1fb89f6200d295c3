#pragma once

// AR/VR interfaces supplied by native libraries: an ARVRInterface whose
// operations forward to the C table a library registered (the table is the
// library's, never copied; the library's data pointer goes first to every
// callback). Unbound, every operation reports and gives a neutral answer.

#include "modules/redozevi/include/tandu_native.h"
#include "modules/redozevi/redozevi_code_hold.h"
#include "servers/arvr/arvr_interface.h"

class ARVRInterfaceREDozevi : public ARVRInterface {
	TDCLASS(ARVRInterfaceREDozevi, ARVRInterface);

	const tandu_arvr_interface_redozevi *interface = nullptr;
	void *data = nullptr;
	// The table's library stays mapped while the table is bound.
	REDozeviCodeHold code_hold;

protected:
	static void _bind_methods() {}

public:
	// True when every callback of the table is set: the forwarding calls
	// them without further tests, on the render thread among others.
	static bool is_table_complete(const tandu_arvr_interface_redozevi *p_interface);

	// Binds a table (the previous one is unbound first) and keeps what its
	// constructor answers as the library's data. A table with a null entry
	// is refused with a report, and the interface stays unbound.
	void set_interface(const tandu_arvr_interface_redozevi *p_interface);
	// Hands the data back to the table's destructor and unbinds.
	void cleanup();

	StringName get_name() const override;
	int get_capabilities() const override;
	bool is_initialized() const override;
	bool initialize() override;
	void uninitialize() override;

	bool get_anchor_detection_is_enabled() const override;
	void set_anchor_detection_is_enabled(bool p_enable) override;

	Size2 get_render_targetsize() override;
	bool is_stereo() override;
	Transform get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) override;
	CameraMatrix get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override;
	void commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override;
	void process() override;

	ARVRInterfaceREDozevi();
	~ARVRInterfaceREDozevi();
};
