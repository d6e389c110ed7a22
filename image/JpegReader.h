// JPEG files to packed DIB blocks, through libjpeg.
#pragma once

#include "GlobalBlock.h"

// Decodes the JPEG file at `path` into a new block (8-bit grey with a grey
// palette, or 24-bit colour), owned by the caller. Null when the file cannot
// be opened ("can't open PATH" on stderr), is no JPEG libjpeg can decode (its
// message on stderr), has another colour space than grey or RGB, is too
// large for a block (refused from its header, before any decoding, with a
// message on stderr), needs more than 128 MiB of libjpeg's own memory or has
// more than 100 scans.
HGLOBAL JpegFileToDib(const char* path);
