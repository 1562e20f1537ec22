// Connections wait here, holding no worker, until their request head has
// arrived whole. The HTTP library gives each connection one of its workers
// at once and reads the head there with no bound on its time or its size:
// a few clients sending a header byte a second, or idle connections, held
// every worker and stalled the server for everyone, and a head of many
// megabytes was read and kept.
//
// The library takes its connections through accept(); gated_httplib.h
// routes that call here, so that the library is handed only connections
// whose head waits whole in the socket. The gate looks at those bytes
// without taking them (MSG_PEEK) and leaves them for the library to read.
// A head that is not whole within HEAD_TIME is answered 408, one longer
// than HEAD_BYTES 431; an idle connection is closed without a word, as a
// browser's spare connection may be.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>

namespace host::web {

constexpr std::chrono::seconds HEAD_TIME{10};
constexpr std::size_t HEAD_BYTES = 32 * 1024;

}  // namespace host::web

// accept() for the server's listening socket: the next connection whose
// request head has arrived whole, blocking until there is one. -1 with errno
// set when the listening socket fails or is closed. The address is not
// filled in. One listening socket, on one thread, per process.
int gated_accept(int listener, sockaddr* address, socklen_t* length);
