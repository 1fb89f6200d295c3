#include "platform/sailfish/executable_pages.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace executable_pages_test {

uintptr_t executable_base() {
	uintptr_t base = 0;
	dl_iterate_phdr([](struct dl_phdr_info *p_info, size_t, void *p_base) -> int {
		*static_cast<uintptr_t *>(p_base) = p_info->dlpi_addr;
		return 1;
	},
			&base);
	return base;
}

uintptr_t page_size() {
	return uintptr_t(sysconf(_SC_PAGESIZE));
}

// Whether the page is mapped in this process (the kernel's page map; mincore
// would tell whether the file's page is cached, mapped here or not).
bool mapped_here(uintptr_t p_address) {
	const int fd = open("/proc/self/pagemap", O_RDONLY);
	uint64_t entry = 0;
	const bool read_ok = fd >= 0 && pread(fd, &entry, sizeof(entry), off_t(p_address / page_size() * sizeof(entry))) == ssize_t(sizeof(entry));
	if (fd >= 0) {
		close(fd);
	}
	return read_ok && (entry >> 63) == 1;
}

__attribute__((noinline)) int executable_pages_probe(int p_value) {
	__asm__ volatile("");
	return p_value * 3 + 1;
}

int writable_value = 41;

// This test binary is a position-independent executable like the engine's:
// the table found must be its relative relocations, each of which left the
// load base plus its addend at its target (the first ones are the start-up
// tables and constant data, which nothing writes again).
TEST(ExecutablePagesTest, FindsTheRelocationTableTheLoaderApplied) {
	uintptr_t start = 0;
	size_t size = 0;
	ASSERT_TRUE(ExecutablePages::find_relocations(start, size));
	ASSERT_GT(size, 0u);
#if defined(__x86_64__)
	EXPECT_EQ(size % sizeof(ElfW(Rela)), 0u);
	const uintptr_t base = executable_base();
	const ElfW(Rela) *relocations = reinterpret_cast<const ElfW(Rela) *>(start);
	int checked = 0;
	for (size_t i = 0; i < size / sizeof(ElfW(Rela)) && checked < 16; i++) {
		if (ELF64_R_TYPE(relocations[i].r_info) == R_X86_64_RELATIVE) {
			const uintptr_t target = *reinterpret_cast<const uintptr_t *>(base + relocations[i].r_offset);
			EXPECT_EQ(target, base + relocations[i].r_addend) << "relocation " << i;
			checked++;
		}
	}
	EXPECT_EQ(checked, 16);
#elif defined(__i386__)
	// Relocations without addends: the addend was the target's own word in
	// the file, so the loader's work shows as an address inside this binary.
	EXPECT_EQ(size % sizeof(ElfW(Rel)), 0u);
	const uintptr_t base = executable_base();
	const ElfW(Rel) *relocations = reinterpret_cast<const ElfW(Rel) *>(start);
	int checked = 0;
	for (size_t i = 0; i < size / sizeof(ElfW(Rel)) && checked < 16; i++) {
		if (ELF32_R_TYPE(relocations[i].r_info) == R_386_RELATIVE) {
			const uintptr_t target = *reinterpret_cast<const uintptr_t *>(base + relocations[i].r_offset);
			EXPECT_GE(target, base) << "relocation " << i;
			checked++;
		}
	}
	EXPECT_EQ(checked, 16);
#endif
}

// Released, the pages leave the process; read or run again, they hold the
// same bytes: the relocation table and a stretch of this binary's own code
// (its pages around a function, which is called after). Whether a page left
// is read in the middle of the table only: touching a page maps the 64 KiB
// around it again, and code near the released stretch runs all the time.
TEST(ExecutablePagesTest, ReleasedPagesLeaveAndComeBackUnchanged) {
	uintptr_t relocations = 0;
	size_t relocations_size = 0;
	ASSERT_TRUE(ExecutablePages::find_relocations(relocations, relocations_size));
	const uintptr_t probe = reinterpret_cast<uintptr_t>(&executable_pages_probe);
	struct Case {
		const char *name;
		uintptr_t start;
		size_t size;
		bool never_touched; // nothing reads or runs it while the test looks
	};
	const Case cases[] = {
		{ "relocation table", relocations, relocations_size, true },
		{ "code", (probe & ~(page_size() - 1)) - page_size(), 3 * page_size(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<unsigned char> before(reinterpret_cast<const unsigned char *>(c.start), reinterpret_cast<const unsigned char *>(c.start) + c.size);
		const uintptr_t first_whole = (c.start + page_size() - 1) & ~(page_size() - 1);
		const uintptr_t end_whole = (c.start + c.size) & ~(page_size() - 1);
		ASSERT_LT(first_whole, end_whole) << "the range spans no whole page";
		const uintptr_t middle = first_whole + ((end_whole - first_whole) / 2 & ~(page_size() - 1));
		if (c.never_touched) {
			ASSERT_GE(middle - first_whole, 65536u) << "the table is too small to look into";
			EXPECT_TRUE(mapped_here(middle)); // just read
		}

		EXPECT_EQ(ExecutablePages::release(c.start, c.size), end_whole - first_whole);
		if (c.never_touched) {
			EXPECT_FALSE(mapped_here(middle));
		}

		EXPECT_EQ(executable_pages_probe(5), 16);
		EXPECT_EQ(memcmp(before.data(), reinterpret_cast<const void *>(c.start), c.size), 0);
		EXPECT_TRUE(mapped_here(middle));
	}
	EXPECT_EQ(ExecutablePages::release_relocations(), ExecutablePages::release(relocations, relocations_size));
}

// Memory the process wrote, or that no file holds, is never dropped: the
// writes stay.
TEST(ExecutablePagesTest, LeavesWritableAndForeignMemoryAlone) {
	const std::unique_ptr<unsigned char[]> heap(new unsigned char[4 * 4096]);
	memset(heap.get(), 0x5a, 4 * 4096);
	writable_value = 42;
	const uintptr_t probe = reinterpret_cast<uintptr_t>(&executable_pages_probe);
	struct Case {
		const char *name;
		uintptr_t start;
		size_t size;
	};
	const Case cases[] = {
		{ "a written global", reinterpret_cast<uintptr_t>(&writable_value) & ~(page_size() - 1), page_size() },
		{ "heap", reinterpret_cast<uintptr_t>(heap.get()), 4 * 4096 },
		{ "code running into the end of the address space", probe, SIZE_MAX - probe },
		{ "nothing", probe, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(ExecutablePages::release(c.start, c.size), 0u);
	}
	EXPECT_EQ(writable_value, 42);
	for (int i = 0; i < 4 * 4096; i++) {
		ASSERT_EQ(heap[i], 0x5a) << i;
	}
}

} // namespace executable_pages_test
