// The importer on a game folder of WAV files: what it records is what it
// imported from, and a sound too long for a sample is refused by its header.

#include "tools/import_assets/asset_importer.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/io/resource_loader.h"
#include "core/md5.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "modules/stb_vorbis/register_types.h"
#include "scene/resources/audio_stream_sample.h"
#include "support/shell_command.h"
#include "support/sample_stream_scope.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

void importer_put(std::string &r_bytes, uint64_t p_value, int p_size) {
	for (int i = 0; i < p_size; i++) {
		r_bytes.push_back(char((p_value >> (8 * i)) & 0xff));
	}
}

// A 16-bit mono WAV at 44.1 kHz holding p_frames frames of a ramp, its data
// chunk claiming their size or, when given, p_claimed bytes.
std::string importer_wav(uint32_t p_frames, int64_t p_claimed = -1) {
	std::string fmt;
	importer_put(fmt, 1, 2);
	importer_put(fmt, 1, 2);
	importer_put(fmt, 44100, 4);
	importer_put(fmt, 44100 * 2, 4);
	importer_put(fmt, 2, 2);
	importer_put(fmt, 16, 2);
	std::string data;
	for (uint32_t i = 0; i < p_frames; i++) {
		importer_put(data, i & 0x7fff, 2);
	}
	std::string chunks = "fmt ";
	importer_put(chunks, fmt.size(), 4);
	chunks += fmt + "data";
	importer_put(chunks, p_claimed < 0 ? data.size() : uint64_t(p_claimed), 4);
	chunks += data;
	std::string file = "RIFF";
	importer_put(file, 4 + chunks.size(), 4);
	return file + "WAVE" + chunks;
}

std::string importer_md5(const std::string &p_bytes) {
	MD5_CTX md5;
	MD5Init(&md5);
	MD5Update(&md5, (unsigned char *)p_bytes.data(), p_bytes.size());
	MD5Final(&md5);
	return String::md5(md5.digest).utf8().get_data();
}

// The bytes this process has read through system calls so far.
uint64_t importer_bytes_read() {
	std::ifstream io("/proc/self/io");
	std::string key;
	uint64_t value = 0;
	while (io >> key >> value) {
		if (key == "rchar:") {
			return value;
		}
	}
	return 0;
}

// Saves the file again, in place, between the importer's two reads.
class SavedAgainImporter : public AssetImporter {
public:
	std::string path;
	std::string bytes;

	explicit SavedAgainImporter(const String &p_root) :
			AssetImporter(p_root) {}

protected:
	void _between_reads(const String &p_relative) override {
		// In place, as an editor saving over the file does: the same file,
		// its length cut to nothing first.
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << bytes;
	}
};

class AssetImporterTest : public ::testing::Test {
protected:
	tandu_test::TempDir dir;
	String root = String::utf8(dir.path().c_str());
	tandu_test::SampleStreamScope sample_streams;

	Ref<ConfigFile> side_file(const std::string &p_name) {
		Ref<ConfigFile> side;
		side.instance();
		EXPECT_EQ(side->load(root.plus_file(String::utf8(p_name.c_str())) + ".import"), OK);
		return side;
	}
};

struct SavedAgainCase {
	const char *name;
	uint32_t frames_before;
	uint32_t frames_after;
};

TEST_F(AssetImporterTest, AFileSavedAgainBetweenItsReadsIsRecordedAsTheBytesItWasImportedFrom) {
	const SavedAgainCase cases[] = {
		{ "saved shorter", 4410, 441 },
		{ "saved longer", 441, 4410 },
	};
	for (const SavedAgainCase &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string name = std::string(c.name).substr(6) + ".wav";
		dir.write(name, importer_wav(c.frames_before));
		SavedAgainImporter importer(root);
		importer.path = dir.file(name);
		importer.bytes = importer_wav(c.frames_after);
		String why, warning;
		ASSERT_EQ(importer.import_file(String::utf8(name.c_str()), why, warning), AssetImporter::IMPORTED) << why.utf8().get_data();

		// The digest and the sound are both those of the file as saved again.
		const Ref<ConfigFile> side = side_file(name);
		EXPECT_EQ(std::string(String(side->get_value("deps", "source_md5", "")).utf8().get_data()), importer_md5(importer.bytes));
		const Ref<AudioStreamSample> sample = ResourceLoader::load(root.plus_file(String(side->get_value("remap", "path", "")).replace_first("res://", "")));
		ASSERT_TRUE(sample.is_valid());
		EXPECT_EQ(sample->get_data().size(), int(c.frames_after * 2));

		// So the next run finds it up to date with the truth.
		AssetImporter again(root);
		EXPECT_EQ(again.import_file(String::utf8(name.c_str()), why, warning), AssetImporter::UP_TO_DATE);
	}
}

struct TooLongCase {
	const char *name;
	uint64_t file_size;
	uint32_t claimed;
};

TEST_F(AssetImporterTest, ASoundTooLongForASampleIsRefusedByItsHeaderBeforeItsBytesAreRead) {
	const TooLongCase cases[] = {
		{ "1.1 GiB, its size in the header", 1181116006ull, 1181116006u - 44 },
		{ "2.5 GiB, its size left unset", 2684354560ull, 0xFFFFFFFFu },
	};
	for (const TooLongCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Sparse: the header, then a hole to the full size.
		const std::string path = dir.write("long.wav", importer_wav(0, c.claimed));
		ASSERT_EQ(truncate(path.c_str(), off_t(c.file_size)), 0);
		AssetImporter importer(root);
		String why, warning;
		const uint64_t read_before = importer_bytes_read();
		EXPECT_EQ(importer.import_file("long.wav", why, warning), AssetImporter::FAILED);
		const uint64_t read = importer_bytes_read() - read_before;
		EXPECT_EQ(std::string(why.utf8().get_data()), "the WAV file's sound is longer than a sample holds");
		// The header and the settings, not the gigabytes.
		EXPECT_LT(read, 1u << 20);
		unlink(path.c_str());
	}
}

// An Ogg file followed by false page starts (each claiming 64 KiB with a
// wrong checksum) is saved up to its last good page: nothing after it
// plays, and every load of the import would check it all again.
TEST_F(AssetImporterTest, AnOggSoundIsSavedUpToItsLastGoodPage) {
	if (!ClassDB::class_exists("AudioStreamOGGVorbis")) {
		register_stb_vorbis_types();
	}
	const std::string wav = dir.write("tone.wav", importer_wav(44100));
	std::string output;
	ASSERT_TRUE(tandu_test::run_command("oggenc -Q -o '" + dir.file("tone.ogg") + "' '" + wav + "'", &output)) << output;
	const std::string clean = tandu_test::read_file(dir.file("tone.ogg"));
	unlink(wav.c_str());
	unlink(dir.file("tone.ogg").c_str());
	std::string false_page = std::string("OggS") + std::string(18, '\0') + "\x01\x02\x03\x04" + std::string(256, '\xff');
	std::string junk;
	for (int i = 0; i < 1000; i++) {
		junk += false_page;
	}
	dir.write("music.ogg", clean + junk);

	AssetImporter importer(root);
	String why, warning;
	ASSERT_EQ(importer.import_file("music.ogg", why, warning), AssetImporter::IMPORTED) << why.utf8().get_data();
	const Ref<ConfigFile> side = side_file("music.ogg");
	const Ref<AudioStreamOGGVorbis> stream = ResourceLoader::load(root.plus_file(String(side->get_value("remap", "path", "")).replace_first("res://", "")));
	ASSERT_TRUE(stream.is_valid());
	const PoolVector<uint8_t> data = stream->get_data();
	ASSERT_EQ(size_t(data.size()), clean.size());
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(data.read().ptr()), clean.size()), clean);
	EXPECT_NEAR(stream->get_length(), 1.0, 0.01);
}

// The process's resident memory now and at its peak, in bytes, from
// /proc/self/status.
uint64_t importer_status_bytes(const char *p_key) {
	std::ifstream status("/proc/self/status");
	std::string line;
	const std::string key = std::string(p_key) + ":";
	while (std::getline(status, line)) {
		if (line.compare(0, key.size(), key) == 0) {
			return std::stoull(line.substr(key.size())) * 1024;
		}
	}
	return 0;
}

TEST_F(AssetImporterTest, ALongSoundImportsInAboutTwiceItsSizeOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizers' allocators keep freed blocks resident";
#endif
	// 128 MiB of 16-bit samples, which a sample keeps as they are: the
	// sample holds one copy and its saver takes another; the file itself is
	// streamed, never held.
	const uint64_t data_bytes = 128u << 20;
	const std::string header = importer_wav(0, int64_t(data_bytes));
	const std::string path = dir.write("long.wav", header);
	ASSERT_EQ(truncate(path.c_str(), off_t(header.size() + data_bytes)), 0);
	// The peak is measured from here (writing 5 resets it).
	std::ofstream clear("/proc/self/clear_refs");
	clear << "5";
	clear.close();
	const uint64_t before = importer_status_bytes("VmRSS");
	ASSERT_LE(importer_status_bytes("VmHWM"), before + (1u << 20));

	AssetImporter importer(root);
	String why, warning;
	ASSERT_EQ(importer.import_file("long.wav", why, warning), AssetImporter::IMPORTED) << why.utf8().get_data();
	const uint64_t peak = importer_status_bytes("VmHWM") - before;
	EXPECT_LT(peak, data_bytes * 5 / 2) << peak;
	EXPECT_GT(peak, data_bytes); // It was measured at all.
}

} // namespace
