// The binary resource loader's queries of a file by path over arbitrary
// bytes: its resource type, its dependencies, and the rewrite of its
// dependency paths, which reads the header and tables as the loader does and
// copies the rest. The seeds are files written by the binary saver, plain,
// big-endian and compressed, some with external dependencies.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "core/io/resource_format_binary.h"

TANDU_FUZZ_TARGET(resource_binary_queries) {
	static tandu_fuzz::TempInputFile input("queries.res");
	// Where the rewrite puts its copy; removed with the input at exit.
	static tandu_fuzz::TempInputFile copy("queries.res.depren");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoaderBinary> loader = memnew(ResourceFormatLoaderBinary);

	loader->get_resource_type(path);
	List<String> dependencies;
	loader->get_dependencies(path, &dependencies, true);

	// Relative dependencies are resolved against the file's own directory
	// when they are renamed.
	Map<String, String> renames;
	renames["res://ext.res"] = "res://renamed/ext.res";
	renames[path.get_base_dir().plus_file("ext.res")] = "res://renamed/near.res";
	// Format-0 files are loaded and saved anew: dependencies that do not
	// load leave their references empty instead of ending that load.
	const bool abort_on_missing = ResourceLoader::get_abort_on_missing_resources();
	ResourceLoader::set_abort_on_missing_resources(false);
	loader->rename_dependencies(path, renames);
	ResourceLoader::set_abort_on_missing_resources(abort_on_missing);
	return 0;
}
