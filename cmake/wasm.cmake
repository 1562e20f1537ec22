# WebAssembly specifics (Debian's Emscripten):
#   emcmake cmake -S . -B build-wasm -DQB_WERROR=ON
#   cmake --build build-wasm -j2
# A plain WebAssembly module has no threads of its own: it searches with one.
# QB_WASM_THREADS=ON builds everything with threads instead (Web Workers
# over shared memory), which a page may use only when cross-origin
# isolated; the site's build makes that variant of the browser's module in
# a build of its own (wasm/CMakeLists.txt).
option(QB_WASM_THREADS "Build the WebAssembly module with threads (shared memory)" OFF)
# The search threads of the module with threads: the browser's engine gets
# no more than this however many cores the device has, so that the pool of
# workers made at its start serves every thread it ever asks for.
set(QB_WASM_SEARCH_THREADS 2)
if(QB_WASM_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
  add_compile_definitions(QB_WASM_SEARCH_THREADS=${QB_WASM_SEARCH_THREADS})
endif()

# C++ exceptions as WebAssembly's own, rather than through JavaScript: the
# engine turns any exception into a message, and this keeps the searches as
# fast as code without them.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The endgame driver needs zstd, which Debian packages only for native
# targets: built once from Debian's sources into the build tree, without
# and with threads (the build with threads inside the site's build is given
# its parent's).
set(QB_WASM_ZSTD ${CMAKE_BINARY_DIR}/_deps/zstd CACHE PATH "zstd built for WebAssembly")
if(NOT EXISTS ${QB_WASM_ZSTD}/lib/threads/libzstd.a)
  message(STATUS "Building zstd for WebAssembly from Debian's sources")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/wasm/build-zstd ${QB_WASM_ZSTD} RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "Cannot build zstd for WebAssembly (needs dpkg-dev and deb.debian.org)")
  endif()
endif()
set(ZSTD_INCLUDE_DIR ${QB_WASM_ZSTD}/include CACHE PATH "zstd's headers for WebAssembly")
if(QB_WASM_THREADS)
  set(ZSTD_LIBRARY ${QB_WASM_ZSTD}/lib/threads/libzstd.a CACHE FILEPATH "zstd for WebAssembly")
else()
  set(ZSTD_LIBRARY ${QB_WASM_ZSTD}/lib/libzstd.a CACHE FILEPATH "zstd for WebAssembly")
endif()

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
