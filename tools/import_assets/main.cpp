// tandu-import-assets GAME_DIR: brings the game directory's pictures and
// sounds into the forms the run-time loads (see asset_importer.h), run by
// tools/import-assets. Exit status as ImportAssetsCommand gives it, 2 also
// for a wrong command line.

#include "import_assets_command.h"
#include "import_logger.h"
#include "import_os.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "drivers/register_driver_types.h"
#include "modules/bmp/register_types.h"
#include "modules/hdr/register_types.h"
#include "modules/jpg/register_types.h"
#include "modules/stb_vorbis/register_types.h"
#include "modules/svg/register_types.h"
#include "modules/tga/register_types.h"
#include "modules/webp/register_types.h"
#include "scene/resources/audio_stream_sample.h"
#include "servers/audio_server.h"

#include <cstdio>

namespace {

const char *USAGE = "Usage: tools/import-assets GAME_DIR\n"
					"Brings the pictures (png, jpg, webp, svg, tga, bmp, hdr) and sounds (wav, ogg)\n"
					"of GAME_DIR into .import/ beside FILE.import side files, so scenes and scripts\n"
					"load res://FILE as it is. Only files that changed since the last run are\n"
					"brought in again. Settings: import.cfg files (see the guide).\n";

// The engine's parts the importer uses: the core with the binary saver, the
// image loaders, the two sound streams and the server that holds their data.
struct ImportEngine {
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;
	AudioServer *audio = nullptr;

	ImportEngine() {
		engine = memnew(Engine);
		ClassDB::init();
		register_core_types();
		register_core_driver_types();
		settings = memnew(ProjectSettings);
		queue = memnew(MessageQueue);
		audio = memnew(AudioServer);
		ClassDB::register_class<AudioStreamSample>();
		register_bmp_types();
		register_hdr_types();
		register_jpg_types();
		register_svg_types();
		register_tga_types();
		register_webp_types();
		register_stb_vorbis_types();
	}

	~ImportEngine() {
		unregister_stb_vorbis_types();
		unregister_webp_types();
		unregister_tga_types();
		unregister_svg_types();
		unregister_jpg_types();
		unregister_hdr_types();
		unregister_bmp_types();
		memdelete(audio);
		queue->flush();
		memdelete(queue);
		memdelete(settings);
		unregister_core_driver_types();
		unregister_core_types();
		memdelete(engine);
	}
};

} // namespace

int main(int argc, char *argv[]) {
	if (argc != 2 || String(argv[1]) == "-h" || String(argv[1]) == "--help") {
		fputs(USAGE, argc == 2 ? stdout : stderr);
		return argc == 2 ? 0 : 2;
	}

	ImportOS os;
	os.start_core();
	// Plain output, and a decoder's own reports left to the importer's line.
	Vector<Logger *> loggers;
	loggers.push_back(memnew(ImportLogger));
	os._set_logger(memnew(CompositeLogger(loggers)));
	int status = 0;
	{
		ImportEngine parts;
		ImportAssetsCommand command;
		status = command.run(String::utf8(argv[1]));
	}
	return status;
}
