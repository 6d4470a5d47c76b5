#pragma once

#include <libintl.h>

// User-visible texts are looked up in the application's message domain. No translations ship
// yet, so every text reads as written; the lookup is there so that they can.
#define TOLVA_TEXT_DOMAIN "tolva-md"

#ifndef _
#define _(text) dgettext(TOLVA_TEXT_DOMAIN, text)
#endif
#ifndef N_
#define N_(text) text
#endif
