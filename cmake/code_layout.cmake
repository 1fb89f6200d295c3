# Start-up code side by side. Start-up runs a few MiB of code spread over the
# whole executable (every class's registration binds its methods), and each
# page of code it runs maps the 64 KiB around it: laid out as it is compiled,
# nearly all of the executable's code is resident by the first frame. With
# every function in its own section, lld places the functions start-up runs
# (tools/startup-layout.txt, written by tools/startup-layout from a run of the
# empty project and the demo) first and together. The list only orders: a
# function it does not name goes after them in the usual order, so a stale
# list lays out less well and changes nothing else.
#
# Off in the sanitizer and fuzzing builds, which keep their own link; off when
# lld is missing (the executable then links as compiled).
option(TANDU_STARTUP_LAYOUT "Link the executable with its start-up functions together (needs lld)" ON)
find_program(TANDU_LLD ld.lld)
set(TANDU_STARTUP_LAYOUT_ACTIVE OFF)
if(TANDU_STARTUP_LAYOUT AND TANDU_LLD AND NOT TANDU_SANITIZE AND NOT TANDU_TSAN AND NOT TANDU_FUZZ
		AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
	set(TANDU_STARTUP_LAYOUT_ACTIVE ON)
endif()

# Every link of this build goes by lld: with a section per function the
# default linker takes half as long again as without, lld a sixth of that.
if(TANDU_STARTUP_LAYOUT_ACTIVE)
	add_compile_options(-ffunction-sections)
	add_link_options(-fuse-ld=lld)
endif()

# tandu_startup_layout(<target>): links <target> in the start-up order.
function(tandu_startup_layout target)
	if(NOT TANDU_STARTUP_LAYOUT_ACTIVE)
		return()
	endif()
	set(order ${CMAKE_SOURCE_DIR}/tools/startup-layout.txt)
	target_link_options(${target} PRIVATE
		LINKER:--symbol-ordering-file=${order} LINKER:--no-warn-symbol-ordering)
	set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
endfunction()
