#pragma once

#include <webm/reader.h>

#include <cstdint>

class FileAccess;
class String;

// The byte source the WebM parser reads through: a file opened for reading
// when the reader is made. Without a file every read fails, so a parser over
// it finds nothing.
class MkvReader : public webm::Reader {
	FileAccess *file = nullptr;

public:
	explicit MkvReader(const String &p_path);
	~MkvReader() override;
	MkvReader(const MkvReader &) = delete;
	MkvReader &operator=(const MkvReader &) = delete;

	webm::Status Read(std::size_t p_num_to_read, std::uint8_t *p_buffer, std::uint64_t *r_num_actually_read) override;
	webm::Status Skip(std::uint64_t p_num_to_skip, std::uint64_t *r_num_actually_skipped) override;
	std::uint64_t Position() const override;

	// The file's length in both out values (either may be null); -1 without a file.
	int Length(long long *r_total, long long *r_available) const;
};
