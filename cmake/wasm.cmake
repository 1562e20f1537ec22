# WebAssembly specifics (Debian's Emscripten):
#   emcmake cmake -S . -B build-wasm -DQB_WERROR=ON
#   cmake --build build-wasm -j2
# One search thread: a plain WebAssembly module has no threads of its own.

# C++ exceptions as WebAssembly's own, rather than through JavaScript: the
# engine turns any exception into a message, and this keeps the searches as
# fast as code without them.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The endgame driver needs zstd, which Debian packages only for native
# targets: built once from Debian's sources into the build tree.
set(QB_WASM_ZSTD ${CMAKE_BINARY_DIR}/_deps/zstd)
if(NOT EXISTS ${QB_WASM_ZSTD}/lib/libzstd.a)
  message(STATUS "Building zstd for WebAssembly from Debian's sources")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/wasm/build-zstd ${QB_WASM_ZSTD} RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "Cannot build zstd for WebAssembly (needs dpkg-dev and deb.debian.org)")
  endif()
endif()
set(ZSTD_INCLUDE_DIR ${QB_WASM_ZSTD}/include CACHE PATH "zstd's headers for WebAssembly")
set(ZSTD_LIBRARY ${QB_WASM_ZSTD}/lib/libzstd.a CACHE FILEPATH "zstd for WebAssembly")

# The build uses the data the native build made (weights, book, databases):
# they are the same files whichever machine reads them.
set(QB_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "The native build whose engines/ data is packed in")

# The move generator joins the results of its jump directions with a bitwise
# or on purpose, so that every direction is tried; Clang asks for a logical
# one, which would stop at the first.
add_compile_options(-Wno-bitwise-instead-of-logical)

# One module, linked statically: position-independent code would only cost
# speed.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# What the C++ library of Debian's Emscripten lacks of C++20, in wasm/compat/.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/wasm/compat)
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/wasm/compat/library_gaps.h")

# Emscripten's linker runs JavaScript helpers that need Debian's Node modules
# (acorn); a Node installed from elsewhere does not look for them there.
if(EXISTS /usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
