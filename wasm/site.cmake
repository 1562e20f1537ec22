# Writes the static site: the board's page set to use the engine in the
# browser, the site's own scripts, the WebAssembly module and the engine's
# data, gzip-compressed, with the list the worker loads it by.
#   cmake -DSITE=... -DPAGE=... -DSITE_SOURCES=... -DMODULE_DIR=... -DTHREADED_MODULE_DIR=...
#         -DENGINES=... -DVERSION=... -P site.cmake
set(data_items weights_v3.bin weights_nk_v3.bin Quillbar.odb)
# The endgame tables up to 5 pieces load with the engine; the 6-piece ones,
# where the native build has them, are an offer the player may take (their
# own list). A table's name counts its pieces: bMKwMK, men and kings a side.
set(six_piece_tables "")
file(GLOB databases RELATIVE ${ENGINES} ${ENGINES}/db/*)
foreach(table ${databases})
  if(table MATCHES "b([0-9])([0-9])w([0-9])([0-9])[.]")
    math(EXPR pieces "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2} + ${CMAKE_MATCH_3} + ${CMAKE_MATCH_4}")
    if(pieces EQUAL 6)
      list(APPEND six_piece_tables ${table})
      continue()
    endif()
  endif()
  list(APPEND data_items ${table})
endforeach()

file(MAKE_DIRECTORY ${SITE}/data)
file(GLOB page_files RELATIVE ${PAGE} ${PAGE}/*.js ${PAGE}/*.css ${PAGE}/help.html)
foreach(f ${page_files})
  configure_file(${PAGE}/${f} ${SITE}/${f} COPYONLY)
endforeach()
set(site_scripts engine_client.js six_piece_offer.js worker.js data_files.js six_piece_tables.js)
foreach(f ${site_scripts} manifest.webmanifest icon.svg)
  configure_file(${SITE_SOURCES}/${f} ${SITE}/${f} COPYONLY)
endforeach()
foreach(f quillbar-web.js quillbar-web.wasm)
  configure_file(${MODULE_DIR}/${f} ${SITE}/${f} COPYONLY)
endforeach()
# The module with threads: its script, its code and the script of the
# workers that run its threads.
set(threaded_module quillbar-web-threads.js quillbar-web-threads.wasm quillbar-web-threads.worker.js)
foreach(f ${threaded_module})
  configure_file(${THREADED_MODULE_DIR}/${f} ${SITE}/${f} COPYONLY)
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
# What the service worker keeps from the start for playing offline: the page
# reloads isolated once it is there (engine_client.js), so the module with
# threads is the one it will load; the one without is kept when a page
# loads it through the service worker (a browser that does not isolate).
set(shell_files ./ index.html manual.html data/files.json data/tables6.json ${page_files} ${site_scripts}
                manifest.webmanifest icon.svg ${threaded_module})
if(EXISTS ${ENGINES}/QuillbarHelp.htm)
  configure_file(${ENGINES}/QuillbarHelp.htm ${SITE}/manual.html COPYONLY)
else()
  file(WRITE ${SITE}/manual.html "<!doctype html><title>Quillbar</title><p>The engine's manual comes with the native build.</p>\n")
endif()

# The data, each file gzip-compressed once (it changes only with the build),
# listed with its sizes in LIST_FILE (data/): what the worker loads it by.
function(pack_data items list_file)
  set(list "")
  foreach(item ${items})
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
  file(WRITE ${SITE}/data/${list_file} "[\n${list}]\n")
endfunction()
pack_data("${data_items}" files.json)
pack_data("${six_piece_tables}" tables6.json)

list(TRANSFORM shell_files PREPEND "'")
list(TRANSFORM shell_files APPEND "'")
string(REPLACE ";" ", " SITE_FILES "${shell_files}")
set(QB_VERSION ${VERSION})
configure_file(${SITE_SOURCES}/sw.js.in ${SITE}/sw.js @ONLY)
