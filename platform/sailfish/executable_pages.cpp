#include "platform/sailfish/executable_pages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

// The first and the last function of the code only start-up runs, in the
// link's order (tools/startup-layout.txt names them there); never called.
extern "C" __attribute__((noinline, used)) void tandu_setup_code_begin() {
	__asm__ volatile("");
}
extern "C" __attribute__((noinline, used)) void tandu_setup_code_end() {
	__asm__ volatile("");
}

namespace {

struct ExecutableRange {
	uintptr_t start = 0;
	size_t size = 0;
	bool inside = false; // in a read-only segment loaded from the file
	uintptr_t relocations = 0;
	size_t relocations_size = 0;
};

bool inside_read_only_segment(const struct dl_phdr_info *p_info, uintptr_t p_start, size_t p_size) {
	for (int i = 0; i < p_info->dlpi_phnum; i++) {
		const ElfW(Phdr) &segment = p_info->dlpi_phdr[i];
		const uintptr_t begin = p_info->dlpi_addr + segment.p_vaddr;
		if (segment.p_type == PT_LOAD && !(segment.p_flags & PF_W) && p_start >= begin && p_size <= segment.p_filesz && p_start - begin <= segment.p_filesz - p_size) {
			return true;
		}
	}
	return false;
}

// The first object the loader reports is the executable.
int look_at_executable(struct dl_phdr_info *p_info, size_t p_info_size, void *p_range) {
	ExecutableRange *range = static_cast<ExecutableRange *>(p_range);
	range->inside = inside_read_only_segment(p_info, range->start, range->size);
	const ElfW(Dyn) *dynamic = nullptr;
	for (int i = 0; i < p_info->dlpi_phnum; i++) {
		if (p_info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
			dynamic = reinterpret_cast<const ElfW(Dyn) *>(p_info->dlpi_addr + p_info->dlpi_phdr[i].p_vaddr);
		}
	}
	// 64-bit x86 relocates with addends (RELA), 32-bit x86 without (REL);
	// an executable has the one table of its machine.
	for (const ElfW(Dyn) *entry = dynamic; entry && entry->d_tag != DT_NULL; entry++) {
		if (entry->d_tag == DT_RELA || entry->d_tag == DT_REL) {
			range->relocations = entry->d_un.d_ptr;
		} else if (entry->d_tag == DT_RELASZ || entry->d_tag == DT_RELSZ) {
			range->relocations_size = entry->d_un.d_val;
		}
	}
	// The loader rewrites the address entries of a writable dynamic section
	// to run-time addresses; an unrewritten one is relative to the load base.
	if (range->relocations && range->relocations < p_info->dlpi_addr) {
		range->relocations += p_info->dlpi_addr;
	}
	return 1;
}

} // namespace

bool ExecutablePages::find_relocations(uintptr_t &r_start, size_t &r_size) {
	ExecutableRange range;
	dl_iterate_phdr(look_at_executable, &range);
	r_start = range.relocations;
	r_size = range.relocations_size;
	if (!r_start || !r_size) {
		return false;
	}
	range.start = r_start;
	range.size = r_size;
	dl_iterate_phdr(look_at_executable, &range);
	return range.inside;
}

size_t ExecutablePages::release_relocations() {
	uintptr_t start = 0;
	size_t size = 0;
	return find_relocations(start, size) ? release(start, size) : 0;
}

bool ExecutablePages::find_setup_code(uintptr_t &r_start, size_t &r_size) {
	const uintptr_t begin = reinterpret_cast<uintptr_t>(&tandu_setup_code_begin);
	const uintptr_t end = reinterpret_cast<uintptr_t>(&tandu_setup_code_end);
	r_start = begin;
	r_size = end > begin ? end - begin : 0;
	return r_size > 0;
}

size_t ExecutablePages::release_setup_code() {
	uintptr_t start = 0;
	size_t size = 0;
	return find_setup_code(start, size) ? release(start, size) : 0;
}

size_t ExecutablePages::release(uintptr_t p_start, size_t p_size) {
	ExecutableRange range;
	range.start = p_start;
	range.size = p_size;
	dl_iterate_phdr(look_at_executable, &range);
	if (!range.inside) {
		return 0;
	}
	const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
	const uintptr_t first = (p_start + page - 1) & ~(page - 1);
	const uintptr_t end = (p_start + p_size) & ~(page - 1);
	if (end <= first || madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED) != 0) {
		return 0;
	}
	return end - first;
}
