# tandu_add_library(<target> DIRS <dir>... [DEPS <target>...] [ALONE <file>...])
#
# One static library per area of the source tree, made of every .cpp and .c file
# under the given directories (globbed, so adding a file needs no edit here).
# An area with no sources yet becomes an interface library with the same links.
# Files named by ALONE (relative to the source tree) are compiled on their own:
# those heavy enough that a batch holding them would be the build's longest
# compile, while on their own they run beside the rest.
function(tandu_add_library target)
	cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE;ALONE" ${ARGN})
	set(sources "")
	foreach(dir ${ARG_DIRS})
		file(GLOB_RECURSE found CONFIGURE_DEPENDS
			${CMAKE_SOURCE_DIR}/${dir}/*.cpp
			${CMAKE_SOURCE_DIR}/${dir}/*.c)
		list(APPEND sources ${found})
	endforeach()
	foreach(dir ${ARG_EXCLUDE})
		list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
	endforeach()

	if(sources)
		if(TANDU_ENGINE_BATCH_SIZE GREATER 1)
			# C++ files in batches (cmake/tandu_batches.cmake); C files alone.
			set(batched ${sources})
			list(FILTER batched INCLUDE REGEX "\\.cpp$")
			foreach(file ${ARG_ALONE})
				list(REMOVE_ITEM batched ${CMAKE_SOURCE_DIR}/${file})
			endforeach()
			tandu_batches(${target} ${TANDU_ENGINE_BATCH_SIZE} batches ${batched})
			list(APPEND sources ${batches})
		endif()
		add_library(${target} STATIC ${sources})
		target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
		target_link_libraries(${target} PUBLIC ${ARG_DEPS})
	else()
		add_library(${target} INTERFACE)
		target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
		target_link_libraries(${target} INTERFACE ${ARG_DEPS})
	endif()
endfunction()
