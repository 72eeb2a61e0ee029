# The web page of a program: emscripten's JavaScript with the wasm inlined
# (its single-file output), put into our own page template. Emscripten's
# own HTML step is not used: its minifier fails on this toolchain.

set(PERCEPT_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
# Debian's emscripten runs its JavaScript optimizer with Debian's acorn.
set(PERCEPT_NODE_PATH /usr/share/nodejs CACHE PATH "Where emscripten's node finds acorn")

function(percept_web_page target)
  set(fonts)
  foreach(f rowmant.jhf rowmans.jhf)
    # Where the font search looks: the system's Hershey directory.
    list(APPEND fonts "--embed-file=${PERCEPT_HERSHEY_DIR}/${f}@${PERCEPT_HERSHEY_DIR}/${f}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PERCEPT_HERSHEY_DIR}/${f})
  endforeach()
  target_link_options(${target} PRIVATE
    -sASYNCIFY=1
    -sEXIT_RUNTIME=1
    # The page calls main itself (ccall async), to learn when it returns.
    -sINVOKE_RUN=0
    "-sEXPORTED_FUNCTIONS=['_main','_malloc']"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','allocateUTF8']"
    -sSINGLE_FILE=1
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
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=$<TARGET_FILE:${target}> -DTEMPLATE=${PERCEPT_WEB_DIR}/page.html
            -DPAGE=${page} -P ${PERCEPT_WEB_DIR}/inline_page.cmake
    DEPENDS ${target} ${PERCEPT_WEB_DIR}/page.html ${PERCEPT_WEB_DIR}/inline_page.cmake
    COMMENT "Writing ${target}.html")
  add_custom_target(${target}_page ALL DEPENDS ${page})
endfunction()
