// Text pictures (XPM bodies) from arbitrary bytes split into lines.
#include "fuzz_target.h"
#include "image_fuzz_util.h"

#include <string>
#include <vector>

// Splits the input at newlines, drops zero bytes, which would end a line early, and gives the
// image constructor a null-terminated array of line pointers.
TANDU_FUZZ_TARGET(image_xpm) {
	std::vector<std::string> lines(1);
	for (size_t i = 0; i < size; i++) {
		if (data[i] == '\n') {
			lines.emplace_back();
		} else if (data[i] != 0) {
			lines.back().push_back((char)data[i]);
		}
	}
	// Taken only once all lines are complete, since growth can move their characters.
	std::vector<const char *> pointers;
	for (const std::string &line : lines) {
		pointers.push_back(line.c_str());
	}
	pointers.push_back(nullptr);
	Ref<Image> image = memnew(Image(pointers.data()));
	tandu_fuzz::check_image(image);
	return 0;
}
