// The little of SDL's configuration its key headers need: the window's key
// table names keys by SDL's scancodes (USB usages), and no SDL code is
// linked into the Windows programs.
#pragma once

#define SIZEOF_VOIDP 8
#define HAVE_STDARG_H 1
#define HAVE_STDDEF_H 1
#define HAVE_STDINT_H 1
