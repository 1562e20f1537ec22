# Writes the static site: the board's page set to use the engine in the
# browser, the site's own scripts, the WebAssembly module and the engine's
# data, gzip-compressed, with the list the worker loads it by.
#   cmake -DSITE=... -DPAGE=... -DSITE_SOURCES=... -DMODULE_DIR=... -DENGINES=... -DVERSION=... -P site.cmake
set(data_items weights_v3.bin weights_nk_v3.bin Quillbar.odb)
file(GLOB databases RELATIVE ${ENGINES} ${ENGINES}/db/*)
list(APPEND data_items ${databases})

file(MAKE_DIRECTORY ${SITE}/data)
file(GLOB page_files RELATIVE ${PAGE} ${PAGE}/*.js ${PAGE}/*.css ${PAGE}/help.html)
foreach(f ${page_files})
  configure_file(${PAGE}/${f} ${SITE}/${f} COPYONLY)
endforeach()
foreach(f engine_client.js worker.js manifest.webmanifest icon.svg)
  configure_file(${SITE_SOURCES}/${f} ${SITE}/${f} COPYONLY)
endforeach()
foreach(f quillbar-web.js quillbar-web.wasm)
  configure_file(${MODULE_DIR}/${f} ${SITE}/${f} COPYONLY)
endforeach()

# The page as `quillbar serve` sends it, made to work from any folder of any
# host (relative addresses), to use the engine in the browser, and to be
# installable; the engine's manual is a page of the site.
file(READ ${PAGE}/index.html page)
string(REPLACE "<html lang=\"en\">" "<html lang=\"en\" data-engine=\"worker\">" page "${page}")
string(REPLACE "href=\"/help\"" "href=\"manual.html\"" page "${page}")
string(REPLACE "href=\"/" "href=\"" page "${page}")
string(REPLACE "src=\"/" "src=\"" page "${page}")
string(REPLACE "<title>" "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n<link rel=\"icon\" href=\"icon.svg\">\n<meta name=\"theme-color\" content=\"#7a4a1e\">\n<title>" page "${page}")
file(WRITE ${SITE}/index.html "${page}")
file(READ ${PAGE}/help.html help)
string(REPLACE "href=\"/help\"" "href=\"manual.html\"" help "${help}")
string(REPLACE "href=\"/\"" "href=\"./\"" help "${help}")
file(WRITE ${SITE}/help.html "${help}")
set(shell_files ./ index.html manual.html data/files.json ${page_files} engine_client.js worker.js
                manifest.webmanifest icon.svg quillbar-web.js quillbar-web.wasm)
if(EXISTS ${ENGINES}/QuillbarHelp.htm)
  configure_file(${ENGINES}/QuillbarHelp.htm ${SITE}/manual.html COPYONLY)
else()
  file(WRITE ${SITE}/manual.html "<!doctype html><title>Quillbar</title><p>The engine's manual comes with the native build.</p>\n")
endif()

# The data, each file gzip-compressed once (it changes only with the build).
set(list "")
foreach(item ${data_items})
  set(packed ${SITE}/data/${item}.gz)
  if(NOT EXISTS ${packed} OR ${ENGINES}/${item} IS_NEWER_THAN ${packed})
    get_filename_component(folder ${packed} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND gzip -9 -n -c ${ENGINES}/${item} OUTPUT_FILE ${packed} RESULT_VARIABLE zipped)
    if(NOT zipped EQUAL 0)
      message(FATAL_ERROR "cannot compress ${ENGINES}/${item}")
    endif()
  endif()
  file(SIZE ${packed} size)
  file(SIZE ${ENGINES}/${item} bytes)
  string(APPEND list "  {\"name\": \"${item}\", \"file\": \"${item}.gz\", \"size\": ${size}, \"bytes\": ${bytes}},\n")
endforeach()
string(REGEX REPLACE ",\n$" "\n" list "${list}")
file(WRITE ${SITE}/data/files.json "[\n${list}]\n")

list(TRANSFORM shell_files PREPEND "'")
list(TRANSFORM shell_files APPEND "'")
string(REPLACE ";" ", " SITE_FILES "${shell_files}")
set(QB_VERSION ${VERSION})
configure_file(${SITE_SOURCES}/sw.js.in ${SITE}/sw.js @ONLY)
