#pragma once

// minizip callbacks over an engine file access held in a caller's variable:
// the archive is opened, read and written through the file layer, so zip
// files can be made and read wherever files can. The allocation pair gives
// zlib engine memory, cleared.

#include <minizip/ioapi.h>

class FileAccess;

// A filled callback record whose opaque value is p_file, the address of the
// caller's file access variable; the open callback stores the file there and
// the close callback deletes it and sets it to null.
zlib_filefunc_def zipio_create_io_from_file(FileAccess **p_file);

void *zipio_open(void *p_opaque, const char *p_fname, int p_mode);
uLong zipio_read(void *p_opaque, void *p_stream, void *p_buf, uLong p_size);
uLong zipio_write(void *p_opaque, void *p_stream, const void *p_buf, uLong p_size);
long zipio_tell(voidpf p_opaque, voidpf p_stream);
long zipio_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin);
int zipio_close(voidpf p_opaque, voidpf p_stream);
int zipio_testerror(voidpf p_opaque, voidpf p_stream);

voidpf zipio_alloc(voidpf p_opaque, uInt p_items, uInt p_size);
void zipio_free(voidpf p_opaque, voidpf p_address);
