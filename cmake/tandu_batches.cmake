# tandu_batches(<name> <size> <out-var> <source>...)
#
# Compiles .cpp files in batches: each batch is one compilation that includes
# up to <size> files of one directory, so the engine headers (and a test's
# framework templates) and the debug info they bring are made once per batch
# instead of once per file, which is where most of a file's compile time goes.
# The rule that follows: a file's own file-level names (anonymous namespace,
# static, macros) are not used by another file of its directory
# (tools/check-batches checks it with the tests).
#
# Sorts the sources, groups them by directory and writes one batch file per
# <size> of them under the build directory; sets <out-var> to the batch files.
# A batch is rewritten only when its list changes, so adding a file rebuilds
# the batches of its directory from it onwards and no others.
#
# The batches are written here rather than by CMake's own unity build because
# they include the files by paths relative to the checkout: the batch's text
# is then the same in every clone, and ccache reuses its object across clones.
#
# GCC counts a batched file as a header and warns about every type of its
# anonymous namespace used by a class outside it (a test fixture's test, say);
# in a batch that is how the file was written, so its batches go without it.
function(tandu_batches name size out_var)
	set(sources ${ARGN})
	list(SORT sources)
	set(dirs "")
	foreach(source ${sources})
		get_filename_component(dir "${source}" DIRECTORY)
		list(APPEND dirs "${dir}")
	endforeach()
	list(REMOVE_DUPLICATES dirs)
	set(batches "")
	foreach(dir ${dirs})
		file(RELATIVE_PATH rel_dir ${CMAKE_SOURCE_DIR} ${dir})
		string(REGEX REPLACE "[^A-Za-z0-9]" "_" stem "${rel_dir}")
		set(index 0)
		set(count 0)
		set(content "")
		set(dir_sources ${sources})
		list(FILTER dir_sources INCLUDE REGEX "^${dir}/[^/]+$")
		list(LENGTH dir_sources left)
		foreach(source ${dir_sources})
			file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
			string(APPEND content "#include \"${rel}\"\n")
			math(EXPR count "${count} + 1")
			math(EXPR left "${left} - 1")
			if(count EQUAL size OR left EQUAL 0)
				set(batch ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}/${stem}_${index}.cpp)
				file(CONFIGURE OUTPUT ${batch} CONTENT "// Made by cmake/tandu_batches.cmake: files compiled as one.\n${content}")
				list(APPEND batches ${batch})
				math(EXPR index "${index} + 1")
				set(count 0)
				set(content "")
			endif()
		endforeach()
	endforeach()
	# The files stay listed for editors, compiled through their batch.
	set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
	if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
		set_source_files_properties(${batches} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
	endif()
	set(${out_var} ${batches} PARENT_SCOPE)
endfunction()
