// The import side-file reader over arbitrary bytes: every query that reads
// the side file of a source path, which is the input's file name without
// its ".import", and the plain-text read of the import tool's failure record.
#include "fuzz_target.h"
#include "plain_objects.h"
#include "temp_input_file.h"

#include "core/io/resource_importer.h"

TANDU_FUZZ_TARGET(import_file) {
	static tandu_fuzz::TempInputFile input("source.png.import");
	const String side_path = input.write(data, size);
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (side_path.empty() || !importer) {
		return 0;
	}
	const String source = side_path.trim_suffix(".import");

	importer->get_resource_type(source);
	importer->get_internal_resource_path(source);
	importer->is_import_valid(source);
	importer->are_import_settings_valid(source);
	importer->get_import_order(source);
	List<String> paths;
	importer->get_internal_resource_path_list(source, &paths);
	tandu_fuzz::free_plain_objects(importer->get_resource_metadata(source));
	ResourceFormatImporter::get_recorded_failure(source);
	return 0;
}
