# ccache keyed on paths relative to the checkout, so a fresh clone elsewhere on the
# same machine reuses the objects of an earlier one.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
	set(_launcher ${CMAKE_COMMAND} -E env
		CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
		CCACHE_NOHASHDIR=1
		CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
		# ccache leaves the prefix-map options out of its hash: key the objects on
		# the file that sets them, so that changing a map cannot reuse stale names.
		CCACHE_EXTRAFILES=${CMAKE_SOURCE_DIR}/cmake/flags.cmake
		${CCACHE_PROGRAM})
	set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
	set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
