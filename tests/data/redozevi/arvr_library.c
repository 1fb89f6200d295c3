/* An AR/VR interface for the tests: a stereo headset with scripted poses.
 * Each eye sits 0.05 world-scaled units beside the camera; the projection
 * is a fixed frustum marked by eye; one controller, added when the headset
 * initialises, follows a script of poses, buttons and an axis frame by
 * frame in process. Tests steer what initialise answers and which eyes are
 * blitted; the frame counter and the last blit are readable. */
#include "tandu_native.h"

#include <stdlib.h>
#include <string.h>

static const tandu_core_api_struct *core;
static const tandu_arvr_api_struct *arvr;

static int constructed, destructed;
static tandu_bool initialize_answer = 1;
/* Bit 0: blit the mono eye, 1: the left eye, 2: the right eye. */
static int blit_eyes = 7;
static int commits;
static tandu_bool print_texid;

struct headset {
	tandu_object *owner;
	tandu_bool initialized;
	tandu_bool anchors;
	int frame;
	int controller;
};

static struct headset *last_headset;

static void *hs_new(tandu_object *p_owner) {
	struct headset *h = (struct headset *)calloc(1, sizeof(struct headset));
	h->owner = p_owner;
	constructed++;
	last_headset = h;
	return h;
}

static void hs_delete(void *p_data) {
	if (last_headset == p_data) {
		last_headset = NULL;
	}
	free(p_data);
	destructed++;
}

static tandu_string hs_name(const void *p_data) {
	(void)p_data;
	return core->tandu_string_chars_to_utf8("Scripted headset");
}

static tandu_string hs_name_b(const void *p_data) {
	(void)p_data;
	return core->tandu_string_chars_to_utf8("Second headset");
}

static tandu_int hs_capabilities(const void *p_data) { (void)p_data; return 2; /* stereo */ }
static tandu_bool hs_anchors(const void *p_data) { return ((const struct headset *)p_data)->anchors; }
static void hs_set_anchors(void *p_data, tandu_bool p_enable) { ((struct headset *)p_data)->anchors = p_enable; }
static tandu_bool hs_stereo(const void *p_data) { (void)p_data; return 1; }
static tandu_bool hs_is_initialized(const void *p_data) { return ((const struct headset *)p_data)->initialized; }

static tandu_bool hs_initialize(void *p_data) {
	struct headset *h = (struct headset *)p_data;
	if (!initialize_answer) {
		return 0;
	}
	if (!h->initialized) {
		h->initialized = 1;
		h->frame = 0;
		h->controller = arvr->tandu_arvr_add_controller("Scripted wand", 1, 1, 1);
	}
	return 1;
}

static void hs_uninitialize(void *p_data) {
	struct headset *h = (struct headset *)p_data;
	if (h->initialized) {
		arvr->tandu_arvr_remove_controller(h->controller);
		h->controller = 0;
		h->initialized = 0;
	}
}

static tandu_vector2 hs_size(const void *p_data) {
	tandu_vector2 size;
	(void)p_data;
	core->tandu_vector2_new(&size, 64, 48);
	return size;
}

static tandu_transform hs_eye(void *p_data, tandu_int p_eye, tandu_transform *p_camera) {
	tandu_transform eye;
	tandu_vector3 offset;
	float side = p_eye == 1 ? -0.05f : p_eye == 2 ? 0.05f : 0.0f;
	(void)p_data;
	core->tandu_vector3_new(&offset, side * arvr->tandu_arvr_get_worldscale(), 0, 0);
	eye = core->tandu_transform_translated(p_camera, &offset);
	return eye;
}

static void hs_projection(void *p_data, tandu_real *r_projection, tandu_int p_eye, tandu_real p_aspect, tandu_real p_near, tandu_real p_far) {
	(void)p_data;
	/* Column-major over the identity the engine handed in. */
	r_projection[0] = 1.0f / p_aspect;
	r_projection[8] = p_eye == 1 ? 0.1f : p_eye == 2 ? -0.1f : 0.0f;
	r_projection[10] = -(p_far + p_near) / (p_far - p_near);
	r_projection[11] = -1.0f;
	r_projection[14] = -2.0f * p_far * p_near / (p_far - p_near);
	r_projection[15] = 0.0f;
}

static tandu_int last_blit_eye = -1;
static tandu_rect2 last_blit_rect;

static void hs_commit(void *p_data, tandu_int p_eye, tandu_rid *p_render_target, tandu_rect2 *p_screen_rect) {
	(void)p_data;
	commits++;
	if (print_texid) {
		tandu_string line = core->tandu_string_chars_to_utf8(arvr->tandu_arvr_get_texid(p_render_target) ? "eye texture: named" : "eye texture: none");
		core->tandu_print(&line);
		core->tandu_string_destroy(&line);
		print_texid = 0;
	}
	if (blit_eyes & (1 << p_eye)) {
		last_blit_eye = p_eye;
		last_blit_rect = *p_screen_rect;
		arvr->tandu_arvr_blit(p_eye, p_render_target, p_screen_rect);
	}
}

/* The controller's script: frame 1 moves it, frame 2 presses button 1,
 * frame 3 moves axis 2 to -0.5, frame 4 releases the button. */
static void hs_process(void *p_data) {
	struct headset *h = (struct headset *)p_data;
	h->frame++;
	if (!h->controller) {
		return;
	}
	if (h->frame == 1) {
		tandu_transform pose;
		tandu_basis basis;
		tandu_vector3 origin;
		core->tandu_basis_new(&basis);
		core->tandu_vector3_new(&origin, 0.25f, 1.5f, -0.5f);
		core->tandu_transform_new(&pose, &basis, &origin);
		arvr->tandu_arvr_set_controller_transform(h->controller, &pose, 1, 1);
	} else if (h->frame == 2) {
		arvr->tandu_arvr_set_controller_button(h->controller, 1, 1);
	} else if (h->frame == 3) {
		arvr->tandu_arvr_set_controller_axis(h->controller, 2, -0.5f, 1);
	} else if (h->frame == 4) {
		arvr->tandu_arvr_set_controller_button(h->controller, 1, 0);
	}
}

#define HEADSET_ENTRIES hs_new, hs_delete, hs_name, hs_capabilities, hs_anchors, hs_set_anchors, hs_stereo, hs_is_initialized, \
	hs_initialize, hs_uninitialize, hs_size, hs_eye, hs_projection, hs_commit, hs_process

static const tandu_arvr_interface_redozevi table_headset = { { 1, 1 }, HEADSET_ENTRIES };
static const tandu_arvr_interface_redozevi table_second = { { 10, 7 }, hs_new, hs_delete, hs_name_b, hs_capabilities, hs_anchors, hs_set_anchors,
	hs_stereo, hs_is_initialized, hs_initialize, hs_uninitialize, hs_size, hs_eye, hs_projection, hs_commit, hs_process };
static const tandu_arvr_interface_redozevi table_major_0 = { { 0, 9 }, HEADSET_ENTRIES };
static const tandu_arvr_interface_redozevi table_major_11 = { { 11, 0 }, HEADSET_ENTRIES };
static const tandu_arvr_interface_redozevi table_no_process = { { 1, 1 }, hs_new, hs_delete, hs_name, hs_capabilities, hs_anchors, hs_set_anchors,
	hs_stereo, hs_is_initialized, hs_initialize, hs_uninitialize, hs_size, hs_eye, hs_projection, hs_commit, NULL };
static const tandu_arvr_interface_redozevi table_no_constructor = { { 1, 1 }, NULL, hs_delete, hs_name, hs_capabilities, hs_anchors, hs_set_anchors,
	hs_stereo, hs_is_initialized, hs_initialize, hs_uninitialize, hs_size, hs_eye, hs_projection, hs_commit, hs_process };

static void arvr_find(const tandu_core_api_struct *p_core) {
	unsigned i;
	core = p_core;
	for (i = 0; i < core->num_extensions; i++) {
		if (core->extensions[i]->type == TANDU_API_EXT_ARVR) {
			arvr = (const tandu_arvr_api_struct *)core->extensions[i];
		}
	}
}

/* Loaded as a game loads it: registers the headset, and says once whether
 * the first eye it commits has a GPU texture. */
void tandu_redozevi_init(tandu_init_options *p_options) {
	arvr_find(p_options->api_struct);
	print_texid = 1;
	arvr->tandu_arvr_register_interface(&table_headset);
}

void tandu_redozevi_terminate(tandu_terminate_options *p_options) { (void)p_options; }

void tandu_redozevi_singleton(void) {}

/* For the tests, which hand the tables in directly. */
void arvr_use(const tandu_core_api_struct *p_core) { arvr_find(p_core); }

/* Registers one of the tables: 0 the headset, 1 a second one (version
 * 10.7), 2 and 3 versions 0 and 11, 4 one without process, 5 one without
 * constructor. */
void arvr_register(int p_which) {
	const tandu_arvr_interface_redozevi *tables[] = { &table_headset, &table_second, &table_major_0, &table_major_11, &table_no_process, &table_no_constructor };
	arvr->tandu_arvr_register_interface(tables[p_which]);
}

const tandu_arvr_interface_redozevi *arvr_headset_table(void) { return &table_headset; }

void arvr_steer(tandu_bool p_initialize_answer, int p_blit_eyes) {
	initialize_answer = p_initialize_answer;
	blit_eyes = p_blit_eyes;
	print_texid = 0;
}

int arvr_objects_alive(void) { return constructed - destructed; }
int arvr_commits(void) { return commits; }
int arvr_controller(void) { return last_headset ? last_headset->controller : -1; }
tandu_object *arvr_owner(void) { return last_headset ? last_headset->owner : NULL; }

/* The last blit asked for: its eye, and its rectangle (x, y, w, h). */
int arvr_last_blit(float *r_rect) {
	memcpy(r_rect, &last_blit_rect, sizeof(float) * 4);
	return last_blit_eye;
}

/* The entries as a library calls them, for the tests. */
tandu_int arvr_add_controller(const char *p_name, tandu_int p_hand) { return arvr->tandu_arvr_add_controller(p_name, p_hand, 1, 1); }
void arvr_remove_controller(tandu_int p_id) { arvr->tandu_arvr_remove_controller(p_id); }
void arvr_press(tandu_int p_id, tandu_int p_button, tandu_bool p_pressed) { arvr->tandu_arvr_set_controller_button(p_id, p_button, p_pressed); }
void arvr_axis(tandu_int p_id, tandu_int p_axis, float p_value, tandu_bool p_can_be_negative) { arvr->tandu_arvr_set_controller_axis(p_id, p_axis, p_value, p_can_be_negative); }
float arvr_rumble(tandu_int p_id) { return arvr->tandu_arvr_get_controller_rumble(p_id); }
float arvr_worldscale(void) { return arvr->tandu_arvr_get_worldscale(); }
void arvr_reference_frame(float *r_transform) {
	tandu_transform frame = arvr->tandu_arvr_get_reference_frame();
	memcpy(r_transform, &frame, sizeof(float) * 12);
}
void arvr_blit(tandu_int p_eye, float p_x, float p_y, float p_w, float p_h) {
	tandu_rid rid;
	tandu_rect2 rect;
	core->tandu_rid_new(&rid);
	core->tandu_rect2_new(&rect, p_x, p_y, p_w, p_h);
	arvr->tandu_arvr_blit(p_eye, &rid, &rect);
}
