/* A video decoder for the tests. Its files start with "TVID" and a frame
 * count byte; frame n (10 per second, 4x2 pixels) is a solid colour with
 * red n*20, green 100, blue 200; the sound is a 440 Hz stereo sine at
 * 8000 Hz. Tests steer the sizes it answers to check the engine's limits. */
#include "tandu_native.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define WIDTH 4
#define HEIGHT 2

static const tandu_core_api_struct *core;
static const tandu_videodecoder_api_struct *video;

static int audio_answer = 1024;
static int frame_bytes = WIDTH * HEIGHT * 4;
static int channels = 2;
static float picture_width = WIDTH, picture_height = HEIGHT;
/* While set, frames are handed out without the position moving on, up to
 * a limit, after which there are none. */
static int stuck_frames = -1;
static int frames_handed;
static int constructed, destructed;

struct decoder {
	void *file;
	int frames, next;
	float position;
	long sample;
	int track;
	tandu_pool_byte_array frame;
};

static void *dec_new(tandu_object *p_owner) {
	struct decoder *d = (struct decoder *)calloc(1, sizeof(struct decoder));
	(void)p_owner;
	core->tandu_pool_byte_array_new(&d->frame);
	constructed++;
	return d;
}

static void dec_delete(void *p_data) {
	struct decoder *d = (struct decoder *)p_data;
	core->tandu_pool_byte_array_destroy(&d->frame);
	free(d);
	destructed++;
}

static const char *dec_name(void) { return "test frames"; }
static const char *name_b(void) { return "test frames b"; }

static const char *extensions[] = { "tvid", "tvs", "TVX" };
static const char **dec_extensions(int *r_count) { *r_count = 3; return extensions; }
static const char *extensions_b[] = { "tvs" };
static const char **dec_extensions_b(int *r_count) { *r_count = 1; return extensions_b; }

static int open_anything;

static tandu_bool dec_open(void *p_data, void *p_file) {
	struct decoder *d = (struct decoder *)p_data;
	uint8_t header[5];
	if (open_anything) {
		d->file = p_file;
		d->frames = 3;
		return 1;
	}
	if (video->tandu_videodecoder_file_read(p_file, header, 5) != 5 || memcmp(header, "TVID", 4) != 0) {
		return 0;
	}
	d->file = p_file;
	d->frames = header[4];
	return 1;
}

static float dec_length(const void *p_data) { return ((const struct decoder *)p_data)->frames * 0.1f; }
static float dec_position(const void *p_data) { return ((const struct decoder *)p_data)->position; }
static void dec_seek(void *p_data, float p_time) {
	struct decoder *d = (struct decoder *)p_data;
	d->next = (int)(p_time * 10.0f + 0.5f);
	d->position = d->next * 0.1f;
}
static void dec_track(void *p_data, int p_track) { ((struct decoder *)p_data)->track = p_track; }
static void dec_update(void *p_data, float p_delta) { (void)p_data; (void)p_delta; }

static tandu_pool_byte_array *dec_frame(void *p_data) {
	struct decoder *d = (struct decoder *)p_data;
	int i;
	frames_handed++;
	if (stuck_frames >= 0 && frames_handed > stuck_frames) {
		return NULL;
	}
	if (d->next >= d->frames) {
		return NULL;
	}
	core->tandu_pool_byte_array_resize(&d->frame, frame_bytes);
	for (i = 0; i < frame_bytes; i++) {
		static const uint8_t rest[3] = { 100, 200, 255 };
		core->tandu_pool_byte_array_set(&d->frame, i, (uint8_t)(i % 4 == 0 ? d->next * 20 : rest[i % 4 - 1]));
	}
	if (stuck_frames < 0) {
		d->next++;
		d->position = d->next * 0.1f;
	}
	return &d->frame;
}

/* Writes as many frames as the capacity allows, answers what it is told. */
static int dec_audio(void *p_data, float *r_buffer, int p_frames) {
	struct decoder *d = (struct decoder *)p_data;
	int i;
	for (i = 0; i < p_frames; i++) {
		float v = (float)sin(2.0 * 3.14159265358979 * 440.0 * (double)(d->sample + i) / 8000.0);
		r_buffer[2 * i] = v;
		r_buffer[2 * i + 1] = v;
	}
	d->sample += audio_answer < p_frames ? audio_answer : p_frames;
	return audio_answer;
}

static int dec_channels(const void *p_data) { (void)p_data; return channels; }
static int dec_rate(const void *p_data) { (void)p_data; return 8000; }
static int rate_b(const void *p_data) { (void)p_data; return 22050; }
static tandu_vector2 dec_size(const void *p_data) {
	tandu_vector2 v;
	(void)p_data;
	core->tandu_vector2_new(&v, picture_width, picture_height);
	return v;
}

static const tandu_videodecoder_interface_redozevi table_a = { { 0, 1, 0 }, dec_new, dec_delete, dec_name, dec_extensions, dec_open,
	dec_length, dec_position, dec_seek, dec_track, dec_update, dec_frame, dec_audio, dec_channels, dec_rate, dec_size };
static const tandu_videodecoder_interface_redozevi table_b = { { 0, 1, 0 }, dec_new, dec_delete, name_b, dec_extensions_b, dec_open,
	dec_length, dec_position, dec_seek, dec_track, dec_update, dec_frame, dec_audio, dec_channels, rate_b, dec_size };
static const tandu_videodecoder_interface_redozevi table_broken = { { 0, 1, 0 }, dec_new, dec_delete, dec_name, dec_extensions, dec_open,
	dec_length, dec_position, dec_seek, dec_track, dec_update, NULL, dec_audio, dec_channels, dec_rate, dec_size };

static const char *extensions_init[] = { "tvi" };
static const char **dec_extensions_init(int *r_count) { *r_count = 1; return extensions_init; }
static int rate_init(const void *p_data) { (void)p_data; return 11025; }
static const tandu_videodecoder_interface_redozevi table_init = { { 0, 1, 0 }, dec_new, dec_delete, dec_name, dec_extensions_init, dec_open,
	dec_length, dec_position, dec_seek, dec_track, dec_update, dec_frame, dec_audio, dec_channels, rate_init, dec_size };

/* Loaded as a game loads it: finds the video extension in the core table's
 * list and registers the "tvi" decoder. */
void tandu_redozevi_init(tandu_init_options *p_options) {
	unsigned i;
	core = p_options->api_struct;
	for (i = 0; i < core->num_extensions; i++) {
		if (core->extensions[i]->type == TANDU_API_EXT_VIDEODECODER) {
			video = (const tandu_videodecoder_api_struct *)core->extensions[i];
			video->tandu_videodecoder_register_decoder(&table_init);
		}
	}
}

void tandu_redozevi_terminate(tandu_terminate_options *p_options) { (void)p_options; }

/* Listed among a game's singletons, it has nothing more to start. */
void tandu_redozevi_singleton(void) {}

/* Registers the decoders as a library's init entry would. */
void video_register(const tandu_core_api_struct *p_core, const tandu_videodecoder_api_struct *p_video) {
	core = p_core;
	video = p_video;
	video->tandu_videodecoder_register_decoder(&table_a);
	video->tandu_videodecoder_register_decoder(&table_b);
	video->tandu_videodecoder_register_decoder(&table_broken);
}

void video_steer(int p_audio_answer, int p_frame_bytes) {
	audio_answer = p_audio_answer;
	frame_bytes = p_frame_bytes;
}

/* The channel count and picture size the decoder claims. */
void video_steer_format(int p_channels, float p_width, float p_height) {
	channels = p_channels;
	picture_width = p_width;
	picture_height = p_height;
}

/* Frames then come without the position moving, up to the limit given
 * (-1: as usual); answers the frames handed out since the last call. */
int video_steer_stuck(int p_limit) {
	int handed = frames_handed;
	stuck_frames = p_limit;
	frames_handed = 0;
	return handed;
}

/* While set, every file is taken without being read. */
void video_steer_open_anything(int p_enable) { open_anything = p_enable; }

int video_objects_alive(void) { return constructed - destructed; }
