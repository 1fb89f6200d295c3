// "shader" file bytes from the input through the shader loader: marks, NUL
// bytes and malformed UTF-8 included. A loaded shader holds the file's text
// and saving it writes that text back, byte for byte.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"
#include "temp_input_file.h"

#include "core/os/file_access.h"
#include "scene/resources/shader.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(shader_file) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	static tandu_fuzz::TempInputFile input("shader_file.shader");
	static tandu_fuzz::TempInputFile output("shader_file_out.shader");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoaderShader> loader = memnew(ResourceFormatLoaderShader);
	Error err = FAILED;
	Ref<Shader> shader = loader->load(path, "", &err);
	if (shader.is_null() || err != OK) {
		abort(); // A file that opens always gives a shader.
	}
	const String code = shader->get_code();
	Ref<ResourceFormatSaverShader> saver = memnew(ResourceFormatSaverShader);
	const String out_path = output.write(nullptr, 0);
	if (out_path.empty() || saver->save(out_path, shader) != OK) {
		return 0;
	}
	Ref<Shader> again = loader->load(out_path, "", &err);
	if (again.is_null() || again->get_code() != code || again->get_mode() != shader->get_mode()) {
		abort();
	}
	return 0;
}
