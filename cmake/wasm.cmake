# The WebAssembly build's finishing: the module made able to wait for input
# in a page (binaryen's Asyncify around fd_read), the Node launcher beside
# it, the trap probe for the end-to-end tests, and the page in web/.
find_program(WASM_OPT wasm-opt REQUIRED)
find_program(NODE node REQUIRED)

# A stack of 1 MiB at the bottom of linear memory: running out of it moves
# the stack pointer below 0, which every engine traps as an access out of
# bounds, and the exported pointer lets the host tell that from any other.
# -O0 last on the link line: clang would otherwise run wasm-opt itself,
# which drops the names that the reports' offsets are looked up by.
set(calcomb_wasm_link_options -Wl,--stack-first -Wl,-z,stack-size=1048576 -Wl,--export=__stack_pointer
    -Wl,--strip-debug -O0)

include(${PROJECT_SOURCE_DIR}/tests/trap_probe.cmake)

# What can never be on the stack at a read in the program: the writing, the
# formatting, the software type and the run-time errors (which end the run).
# Left out of Asyncify, they run as they are; anything not named here stays
# instrumented, so a new routine on the way to a read is always safe, only
# slower. (binaryen warns of a name that matches nothing: the list is the
# program's, and the trap probe keeps the whole instrumentation.)
set(calcomb_asyncify_removed
    "console::write*" "console::ShortText console::format_real_impl::*" "console::format_real_impl::*"
    "console::(anonymous namespace)::append*" "platform::writeBytes*" "platform::exitProcess*"
    "platform::jumpOnStack*" "platform::raiseException*" "platform::soft::*" "platform::SoftExtended::*"
    "runtime::ioCheck*"
    "runtime::runError*" "runtime::haltProgram*" "runtime::trapResume*" "runtime::answerCommandLine*"
    "runtime::(anonymous namespace)::*" "calcombException*")
list(JOIN calcomb_asyncify_removed "," calcomb_asyncify_removelist)
set(calcomb_asyncify_calcomb --pass-arg=asyncify-removelist@${calcomb_asyncify_removelist})
set(calcomb_asyncify_trap_probe)

foreach(program calcomb trap_probe)
  set_target_properties(${program} PROPERTIES SUFFIX .wasm)
  target_link_options(${program} PRIVATE ${calcomb_wasm_link_options})
  # In place, after the link: Asyncify lets the page's host unwind the stack
  # at a read that must wait and wind it up again once a line is typed.
  # Inlining is on: a call site is marked where it stands, and the names kept
  # name the function it ended up in. A routine with one caller is inlined
  # only while small: the engines optimise routine by routine, and take a
  # small hot one (the formatter's loops) much sooner than the large routine
  # it would become part of. Then, last of all, the call sites become the
  # constants that reports give (tools/wasm-finish): nothing may move the
  # code after that.
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${WASM_OPT} $<TARGET_FILE:${program}> -o $<TARGET_FILE:${program}>
            --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read
            ${calcomb_asyncify_${program}} -O3 --one-caller-inline-max-function-size=200 --debuginfo
    COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tools/wasm-finish $<TARGET_FILE:${program}>
    VERBATIM)
  # The same launcher for each: it runs the module named as itself.
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/launcher.mjs
            $<TARGET_FILE_DIR:${program}>/${program}.mjs
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/engine.mjs $<TARGET_FILE_DIR:${program}>
    VERBATIM)
endforeach()

# The page: static files that any server can serve as they stand, and that
# load nothing from any other site. xterm.js and its fit addon come from npm
# (npm ci); Node draws the icons and writes the service worker's file list
# and build key.
set(calcomb_xterm ${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm)
set(calcomb_xterm_fit ${PROJECT_SOURCE_DIR}/node_modules/@xterm/addon-fit)
find_program(CALCOMB_NODE node)
if(EXISTS ${calcomb_xterm}/lib/xterm.mjs AND EXISTS ${calcomb_xterm_fit}/lib/addon-fit.mjs AND CALCOMB_NODE)
  set(calcomb_web ${PROJECT_BINARY_DIR}/web)
  file(GLOB calcomb_page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page/*)
  set(calcomb_page_sources ${calcomb_page_files} ${PROJECT_SOURCE_DIR}/web/engine.mjs
      ${calcomb_xterm}/lib/xterm.mjs ${calcomb_xterm}/css/xterm.css ${calcomb_xterm_fit}/lib/addon-fit.mjs)
  set(calcomb_page_finish ${PROJECT_SOURCE_DIR}/web/finish_page.mjs ${PROJECT_SOURCE_DIR}/web/service_worker.js)
  add_custom_command(OUTPUT ${calcomb_web}/index.html
    BYPRODUCTS ${calcomb_web}/sw.js ${calcomb_web}/icon-192.png ${calcomb_web}/icon-512.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${calcomb_web}
    COMMAND ${CMAKE_COMMAND} -E copy ${calcomb_page_sources} ${calcomb_web}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:calcomb> ${calcomb_web}
    COMMAND ${CALCOMB_NODE} ${PROJECT_SOURCE_DIR}/web/finish_page.mjs ${calcomb_web}
    DEPENDS ${calcomb_page_sources} ${calcomb_page_finish} calcomb
    COMMENT "The web page in ${calcomb_web}"
    VERBATIM)
  add_custom_target(web_page ALL DEPENDS ${calcomb_web}/index.html)
else()
  message(STATUS "calcomb: xterm.js, its fit addon or node not found, the web page left out (npm ci installs them)")
endif()

# The domain digest: the module, finished as the program is but for Asyncify
# (it reads nothing), and its launcher, which runs it on every core in
# Node's worker threads (web/domain_digest.mjs).
set_target_properties(domain_digest PROPERTIES SUFFIX .wasm)
target_link_options(domain_digest PRIVATE ${calcomb_wasm_link_options})
add_custom_command(TARGET domain_digest POST_BUILD
  COMMAND ${WASM_OPT} $<TARGET_FILE:domain_digest> -o $<TARGET_FILE:domain_digest> -O3 --debuginfo
  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tools/wasm-finish $<TARGET_FILE:domain_digest>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/domain_digest.mjs
          $<TARGET_FILE_DIR:domain_digest>/domain_digest.mjs
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/engine.mjs $<TARGET_FILE_DIR:domain_digest>
  VERBATIM)

# The software type's fast layer against its exact routines, as compiled for
# the module (tests/platform/fast_layer_main.cpp): a plain WASI program,
# which tools/run-tests runs under Node through the same launcher. It raises
# nothing, so its call sites need no finishing.
add_executable(fast_layer_check ${PROJECT_SOURCE_DIR}/tests/platform/fast_layer_main.cpp)
target_link_libraries(fast_layer_check PRIVATE calcomb_lib)
target_include_directories(fast_layer_check PRIVATE ${PROJECT_SOURCE_DIR}/tests)
set_target_properties(fast_layer_check PROPERTIES SUFFIX .wasm)
target_link_options(fast_layer_check PRIVATE ${calcomb_wasm_link_options})
add_custom_command(TARGET fast_layer_check POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/launcher.mjs
          $<TARGET_FILE_DIR:fast_layer_check>/fast_layer_check.mjs
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/engine.mjs $<TARGET_FILE_DIR:fast_layer_check>
  VERBATIM)
