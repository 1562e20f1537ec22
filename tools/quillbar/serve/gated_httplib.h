// The HTTP library as the server uses it: its connections come through the
// head gate (head_gate.h), each with its request head arrived whole.
// Every file that uses the library includes it through this header, so that
// all see the same code.
#pragma once

#include <sys/socket.h>  // the real accept(), declared before the renaming

#include "head_gate.h"

#define accept(listener, address, length) gated_accept(listener, address, length)
#include <httplib.h>
#undef accept
