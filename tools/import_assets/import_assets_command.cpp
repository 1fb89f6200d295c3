/*
 * Resolves the game directory, imports everything under it and turns the result into an exit
 * status: 2 for an unusable folder, 1 when at least one file failed, 0 otherwise. The command's
 * optional hooks are called while the importer works.
 */
#include "import_assets_command.h"

#include "asset_importer.h"

#include "core/os/dir_access.h"
#include "core/print_string.h"

#include <climits>
#include <cstdlib>

namespace {

// The importer, with the command's hooks at its two moments.
class HookedImporter : public AssetImporter {
	// A reference, so the command must outlive this importer.
	const ImportAssetsCommand &command;

protected:
	void _between_reads(const String &p_relative) override {
		if (command.between_reads) {
			command.between_reads(command.hook_data, p_relative);
		}
	}
	void _before_writes(const String &p_relative) override {
		if (command.before_writes) {
			command.before_writes(command.hook_data, p_relative);
		}
	}

public:
	HookedImporter(const String &p_root, const ImportAssetsCommand &p_command) :
			AssetImporter(p_root), command(p_command) {}
};

} // namespace

int ImportAssetsCommand::run(const String &p_game_dir) {
	char resolved[PATH_MAX];
	// Resolves links in the given path too: GameFolder opens the root with O_NOFOLLOW, which would
	// refuse one.
	if (!realpath(p_game_dir.utf8().get_data(), resolved)) {
		print_error("import-assets: " + p_game_dir + ": no such folder");
		return 2;
	}
	String root = String::utf8(resolved);
	if (!DirAccess::exists(root)) {
		print_error("import-assets: " + root + ": not a folder");
		return 2;
	}
	// The length test keeps a root of "/" from becoming empty.
	while (root.length() > 1 && root.ends_with("/")) {
		root = root.substr(0, root.length() - 1);
	}
	HookedImporter importer(root, *this);
	const AssetImporter::Counts counts = importer.import_all();
	print_line("import-assets: " + itos(counts.imported) + " imported, " + itos(counts.up_to_date) + " up to date, " + itos(counts.failed) + " failed");
	return counts.failed ? 1 : 0;
}
