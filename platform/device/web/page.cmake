# The web page of a program: emscripten's JavaScript and its wasm, put into
# our own page template by inline_page.mjs. Emscripten's own HTML step is
# not used (its minifier fails on this toolchain), nor its single-file
# output: that makes the browser compile the wasm's base64 as script and
# fetch it from a data: URL: 15 ms of 80 to the first picture.

set(PERCEPT_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
# Debian's emscripten runs its JavaScript optimizer with Debian's acorn.
set(PERCEPT_NODE_PATH /usr/share/nodejs CACHE PATH "Where emscripten's node finds acorn")
find_program(PERCEPT_NODE NAMES node nodejs REQUIRED)

function(percept_web_page target)
  set(fonts)
  foreach(f rowmant.jhf rowmans.jhf)
    # Where the font search looks: the system's Hershey directory.
    list(APPEND fonts "--embed-file=${PERCEPT_HERSHEY_DIR}/${f}@${PERCEPT_HERSHEY_DIR}/${f}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PERCEPT_HERSHEY_DIR}/${f})
  endforeach()
  # Asyncify instruments every function that may be on the stack while a key
  # is awaited, and takes any that makes an indirect call for one. The
  # library's functions in asyncify_remove.txt (printf, strtof, operator new,
  # libc++...) make such calls but never lead to a key read: left alone, the
  # wasm is a quarter smaller and the first picture comes sooner. The
  # program's own functions are still found by the analysis.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PERCEPT_WEB_DIR}/asyncify_remove.txt)
  target_link_options(${target} PRIVATE
    -sASYNCIFY=1
    -sASYNCIFY_REMOVE=@${PERCEPT_WEB_DIR}/asyncify_remove.txt
    -sEXIT_RUNTIME=1
    # The page calls main itself (ccall async), to learn when it returns.
    -sINVOKE_RUN=0
    "-sEXPORTED_FUNCTIONS=['_main','_malloc']"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','allocateUTF8']"
    -sMODULARIZE=1
    -sEXPORT_NAME=createPercept
    -sENVIRONMENT=web
    -sMALLOC=emmalloc
    -sDYNAMIC_EXECUTION=0
    -sFILESYSTEM=1
    ${fonts})
  set_target_properties(${target} PROPERTIES
    SUFFIX ".js"
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${PERCEPT_NODE_PATH}")

  set(page ${CMAKE_BINARY_DIR}/${target}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${PERCEPT_NODE} ${PERCEPT_WEB_DIR}/inline_page.mjs ${PERCEPT_WEB_DIR}/page.html
            $<TARGET_FILE:${target}> $<TARGET_FILE_DIR:${target}>/${target}.wasm ${page}
    DEPENDS ${target} ${PERCEPT_WEB_DIR}/page.html ${PERCEPT_WEB_DIR}/inline_page.mjs
    COMMENT "Writing ${target}.html")
  add_custom_target(${target}_page ALL DEPENDS ${page})
endfunction()
