# Third-party libraries, all from Debian's -dev packages (tools/debian-packages.txt).
# Each becomes a tandu::<name> target so the areas link them by one name.
find_package(PkgConfig REQUIRED)

function(tandu_pkg name module)
	pkg_check_modules(_pkg_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
	add_library(tandu::${name} ALIAS PkgConfig::_pkg_${name})
endfunction()

# A library without a pkg-config file: found by its library and header names.
function(tandu_find name library header)
	find_library(_lib_${name} NAMES ${library} REQUIRED)
	find_path(_inc_${name} NAMES ${header} REQUIRED)
	add_library(tandu::${name} INTERFACE IMPORTED GLOBAL)
	set_target_properties(tandu::${name} PROPERTIES
		INTERFACE_LINK_LIBRARIES ${_lib_${name}}
		INTERFACE_INCLUDE_DIRECTORIES ${_inc_${name}})
endfunction()

# The headers of a library without linking it, for the libraries the engine
# opens when a feature first needs them (drivers/unix/system_library.h).
function(tandu_headers_of name)
	add_library(tandu::${name}_headers INTERFACE IMPORTED GLOBAL)
	set_target_properties(tandu::${name}_headers PROPERTIES
		INTERFACE_INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:tandu::${name},INTERFACE_INCLUDE_DIRECTORIES>"
		INTERFACE_COMPILE_OPTIONS "$<TARGET_PROPERTY:tandu::${name},INTERFACE_COMPILE_OPTIONS>")
endfunction()

tandu_pkg(sdl2 sdl2)
tandu_pkg(wayland_client wayland-client)
tandu_pkg(wayland_server wayland-server)
tandu_pkg(glib glib-2.0)
tandu_headers_of(glib)
tandu_pkg(gles2 glesv2)
tandu_pkg(egl egl)
# EGL is opened by the renderer (drivers/gles2/egl_library.h), not linked.
tandu_headers_of(egl)
tandu_pkg(pulse libpulse)
tandu_pkg(freetype freetype2)
tandu_headers_of(freetype)
tandu_pkg(png libpng)
tandu_pkg(zlib zlib)
tandu_pkg(zstd libzstd)
tandu_pkg(minizip minizip)
tandu_pkg(websockets libwebsockets)
tandu_headers_of(websockets)
tandu_pkg(openssl openssl)
tandu_headers_of(openssl)
tandu_pkg(enet libenet)
tandu_pkg(miniupnpc miniupnpc)
tandu_headers_of(miniupnpc)
tandu_pkg(bullet bullet)
tandu_pkg(pcre2_32 libpcre2-32)
tandu_headers_of(pcre2_32)
tandu_pkg(webp libwebp)
tandu_headers_of(webp)
# libsquish's pkg-config file names a nonexistent include directory.
tandu_find(squish squish squish.h)
tandu_headers_of(squish)
tandu_pkg(ogg ogg)
tandu_pkg(vorbis vorbis)
tandu_pkg(vorbisfile vorbisfile)
tandu_headers_of(vorbisfile)
tandu_pkg(theora theoradec)
tandu_headers_of(theora)
tandu_pkg(vpx vpx)
tandu_headers_of(vpx)
tandu_pkg(opus opus)
tandu_pkg(stb stb)
tandu_pkg(jpeg libjpeg)
tandu_headers_of(jpeg)
tandu_pkg(rsvg librsvg-2.0)
tandu_headers_of(rsvg)

tandu_find(mbedcrypto mbedcrypto mbedtls/md5.h)
tandu_find(mbedx509 mbedx509 mbedtls/x509_crt.h)
tandu_find(mbedtls mbedtls mbedtls/ssl.h)
set_property(TARGET tandu::mbedtls APPEND PROPERTY INTERFACE_LINK_LIBRARIES tandu::mbedx509 tandu::mbedcrypto)
tandu_headers_of(mbedtls)
tandu_find(webm webm webm/webm_parser.h)

# tandu_link_archive(<name> <archive> [<dependency>...]): links tandu::<name>
# from the static archive its -dev package ships beside the shared object,
# with the archive's own dependencies after it; the shared object when the
# archive is missing. Every shared object the executable names is one more
# file for the loader to map, relocate and search at each start, before main;
# nothing else start-up loads needs these three (the GL driver opens zlib
# later, as it does for any program). Debian builds the archives
# position-independent, so they link into any of this build's programs.
function(tandu_link_archive name archive)
	find_library(_archive_${name} NAMES ${archive})
	if(NOT _archive_${name})
		return()
	endif()
	get_target_property(target tandu::${name} ALIASED_TARGET)
	if(NOT target)
		set(target tandu::${name})
	endif()
	set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${_archive_${name}} ${ARGN})
endfunction()

# The fuzz targets' shared engine library keeps the shared objects: the
# PNG archive is not position-independent after all (pngerror.o refers to
# stderr directly), and those targets' start-up is not what counts.
if(NOT TANDU_FUZZ)
	tandu_link_archive(zlib libz.a)
	tandu_link_archive(png libpng16.a tandu::zlib m)
	tandu_link_archive(minizip libminizip.a tandu::zlib)
endif()
# mbed TLS's crypto library stays shared: libmbedtls and libmbedx509, opened
# by the first TLS use, need the shared one, and one process then held two
# copies of the crypto code and its state, with contexts passed between them.
