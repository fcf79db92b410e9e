# Finding what the build links. A library that is missing stops the configure
# step with the Debian package that brings it, instead of a linker error later.
# tools/install-deps.sh installs every package named here.

function(zolt_missing what packages)
  message(FATAL_ERROR "${what} was not found: install the Debian package ${packages} "
                      "(tools/install-deps.sh installs everything the build needs).")
endfunction()

# find_package that names the package to install when it fails.
macro(zolt_find_package name packages)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    zolt_missing("${name}" "${packages}")
  endif()
endmacro()

# Qt modules, each with its own package. A macro: Qt's package sets variables
# that its own functions (qt_add_resources among them) read later.
macro(zolt_find_qt)
  foreach(_zolt_qt_c ${ARGN})
    find_package(Qt6 QUIET COMPONENTS ${_zolt_qt_c})
    if(NOT Qt6${_zolt_qt_c}_FOUND)
      if(_zolt_qt_c STREQUAL "Svg")
        zolt_missing("Qt6 ${_zolt_qt_c}" qt6-svg-dev)
      elseif(_zolt_qt_c MATCHES "^Multimedia")
        zolt_missing("Qt6 ${_zolt_qt_c}" qt6-multimedia-dev)
      else()
        zolt_missing("Qt6 ${_zolt_qt_c}" "qt6-base-dev libgl-dev libxkbcommon-dev")
      endif()
    endif()
  endforeach()
  find_package(Qt6 REQUIRED COMPONENTS ${ARGN})
endmacro()

# Libraries a pkg-config module links (its "Libs:" line) that are not installed.
# pkg_check_modules leaves such a library as a bare name for the linker.
set(_zolt_lib_package_jpeg libjpeg-dev)
set(_zolt_lib_package_png libpng-dev)
set(_zolt_lib_package_png16 libpng-dev)
set(_zolt_lib_package_expat libexpat1-dev)
set(_zolt_lib_package_X11 libx11-dev)
set(_zolt_lib_package_freetype libfreetype-dev)
set(_zolt_lib_package_z zlib1g-dev)
function(zolt_check_pkg_libs prefix module_package)
  foreach(_lib IN LISTS ${prefix}_LINK_LIBRARIES)
    if(NOT IS_ABSOLUTE "${_lib}" AND NOT _lib MATCHES "^-")
      if(DEFINED _zolt_lib_package_${_lib})
        zolt_missing("lib${_lib} (linked by ${module_package})" "${_zolt_lib_package_${_lib}}")
      else()
        zolt_missing("lib${_lib} (linked by ${module_package})" "that provides lib${_lib}.so")
      endif()
    endif()
  endforeach()
endfunction()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  zolt_missing("pkg-config" pkg-config)
endif()
