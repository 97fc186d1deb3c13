# The Wayland window (included by the top CMakeLists.txt). The protocols' client glue is made at
# build time by wayland-scanner from the XML files of the wayland-protocols package: xdg-shell (the
# window), xdg-decoration (a frame drawn by the compositor), viewporter and fractional-scale
# (buffers in the output's own pixels at fractional scales), idle-inhibit (no blanking while
# fullscreen). Where the compositor draws no frame, libdecor draws one.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client wayland-cursor)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
pkg_check_modules(LIBDECOR REQUIRED IMPORTED_TARGET libdecor-0)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_PROTOCOLS_DIR OR NOT WAYLAND_SCANNER)
  message(FATAL_ERROR "krom7316: wayland-protocols or wayland-scanner not found "
                      "(Debian: apt-get install wayland-protocols libwayland-bin, or run tools/packages.sh)")
endif()

set(wl_protocols
  stable/xdg-shell/xdg-shell.xml
  stable/viewporter/viewporter.xml
  staging/fractional-scale/fractional-scale-v1.xml
  unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
  unstable/idle-inhibit/idle-inhibit-unstable-v1.xml)
set(wl_generated_dir ${CMAKE_BINARY_DIR}/platform/wayland/protocols)
set(wl_generated)
foreach(xml ${wl_protocols})
  get_filename_component(name ${xml} NAME_WE)
  set(header ${wl_generated_dir}/${name}-client.h)
  set(glue ${wl_generated_dir}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${glue}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wl_generated_dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${WAYLAND_PROTOCOLS_DIR}/${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${WAYLAND_PROTOCOLS_DIR}/${xml} ${glue}
    DEPENDS ${WAYLAND_PROTOCOLS_DIR}/${xml} VERBATIM)
  list(APPEND wl_generated ${header} ${glue})
endforeach()
# The scanner's glue is C, built on its own without the project's pedantic warnings.
enable_language(C)
add_library(krom_wayland_protocols STATIC ${wl_generated})
set_target_properties(krom_wayland_protocols PROPERTIES LINKER_LANGUAGE C)
target_compile_options(krom_wayland_protocols PRIVATE -w)
target_include_directories(krom_wayland_protocols PUBLIC ${wl_generated_dir})
target_link_libraries(krom_wayland_protocols PUBLIC PkgConfig::WAYLAND)

# The arithmetic of scales and the pixels of the presents, for the unit tests without a compositor.
add_library(krom_platform_wlfit STATIC ${CMAKE_SOURCE_DIR}/platform/wayland/wlfit.cpp
            ${CMAKE_SOURCE_DIR}/platform/wayland/wlpaint.cpp)
target_link_libraries(krom_platform_wlfit PUBLIC krom_platform_desk)

file(GLOB wl_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/wayland/*.cpp)
list(FILTER wl_srcs EXCLUDE REGEX "/wl(fit|paint)\\.cpp$")
add_library(krom_platform_wayland STATIC ${wl_srcs})
target_link_libraries(krom_platform_wayland PUBLIC krom_platform_wlfit krom_wayland_protocols PkgConfig::XKBCOMMON
                      PkgConfig::LIBDECOR krom_platform_desk)
