#pragma once

#include "core/image.h"
#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "modules/bmp/image_loader_bmp.h"
#include "modules/hdr/image_loader_hdr.h"
#include "modules/jpg/image_loader_jpg.h"
#include "modules/svg/image_loader_svg.h"
#include "modules/tga/image_loader_tga.h"
#include "modules/webp/image_loader_webp.h"
#include "support/image_test_util.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tandu_test {

// Every image loader of the build in the registry while the test runs, in
// start-up order.
class ImageCodecTest : public ::testing::Test {
protected:
	ImageLoaderPNG png;
	ImageLoaderBMP bmp;
	ImageLoaderHDR hdr;
	ImageLoaderJPG jpg;
	ImageLoaderSVG svg;
	ImageLoaderTGA tga;
	ImageLoaderWEBP webp;

	void SetUp() override {
		for (ImageFormatLoader *loader : std::initializer_list<ImageFormatLoader *>{ &png, &bmp, &hdr, &jpg, &svg, &tga, &webp }) {
			ImageLoader::add_image_format_loader(loader);
		}
	}
	void TearDown() override { ImageLoader::cleanup(); }

	static String path(const std::string &p_name) {
		return String::utf8(data_path("images/" + p_name).c_str());
	}

	static Ref<Image> load(const String &p_path, Error *r_error = nullptr) {
		Ref<Image> image;
		image.instance();
		const Error err = image->load(p_path);
		if (r_error) {
			*r_error = err;
		}
		return image;
	}
};

// What a shell command printed (binary safe).
inline std::string command_output(const std::string &p_command) {
	std::string out;
	tandu_test::run_command(p_command, &out);
	return out;
}

// ImageMagick's RGBA8 reading of a file, row by row, turned upright by the
// file's own orientation.
inline std::vector<uint8_t> magick_rgba(const std::string &p_file) {
	const std::string out = command_output("convert '" + p_file + "' -auto-orient -depth 8 rgba:-");
	return std::vector<uint8_t>(out.begin(), out.end());
}

// Largest difference between two equal-sized byte arrays; 256 when the
// sizes differ.
inline int max_difference(const std::vector<uint8_t> &p_a, const std::vector<uint8_t> &p_b) {
	if (p_a.size() != p_b.size()) {
		return 256;
	}
	int worst = 0;
	for (size_t i = 0; i < p_a.size(); i++) {
		worst = std::max(worst, std::abs(int(p_a[i]) - int(p_b[i])));
	}
	return worst;
}

} // namespace tandu_test
