# The web map kinds of the map window: Qt WebEngine and WebChannel, and
# Leaflet from Debian's libjs-leaflet. Missing pieces stop the configuration, so
# that the web map and its tests are never dropped unnoticed; with
# ZOLT_WEB_MAP=OFF the program is built with the drawn map kinds only.

option(ZOLT_WEB_MAP "Build the web map kinds of the map window (Qt WebEngine)" ON)
set(ZOLT_HAS_WEB_MAP OFF)
if(ZOLT_WEB_MAP)
  find_package(Qt6 QUIET COMPONENTS WebEngineWidgets WebChannel)
  find_path(ZOLT_LEAFLET_DIR leaflet.js PATHS /usr/share/javascript/leaflet NO_DEFAULT_PATH)
  if(Qt6WebEngineWidgets_FOUND AND Qt6WebChannel_FOUND AND ZOLT_LEAFLET_DIR)
    set(ZOLT_HAS_WEB_MAP ON)
  else()
    message(FATAL_ERROR "Qt WebEngine, Qt WebChannel or Leaflet was not found "
                        "(install qt6-webengine-dev qt6-webchannel-dev libjs-leaflet, "
                        "or configure with -DZOLT_WEB_MAP=OFF to build without the web map).")
  endif()
else()
  message(STATUS "Building without the web map (ZOLT_WEB_MAP=OFF).")
endif()

# The page, its style and script, and Leaflet's files copied beside them into
# one resource; the page loads nothing from anywhere else but the tiles.
function(zolt_add_web_map target)
  set(_dir "${CMAKE_BINARY_DIR}/webmap")
  set(_src "${CMAKE_SOURCE_DIR}/resources/map/web")
  set(_files map.html map.css map.js)
  foreach(_f ${_files})
    configure_file("${_src}/${_f}" "${_dir}/${_f}" COPYONLY)
  endforeach()
  configure_file("${ZOLT_LEAFLET_DIR}/leaflet.min.js" "${_dir}/leaflet/leaflet.js" COPYONLY)
  configure_file("${ZOLT_LEAFLET_DIR}/leaflet.css" "${_dir}/leaflet/leaflet.css" COPYONLY)
  list(APPEND _files leaflet/leaflet.js leaflet/leaflet.css)
  file(GLOB _images RELATIVE "${ZOLT_LEAFLET_DIR}" "${ZOLT_LEAFLET_DIR}/images/*.png")
  foreach(_f ${_images})
    configure_file("${ZOLT_LEAFLET_DIR}/${_f}" "${_dir}/leaflet/${_f}" COPYONLY)
    list(APPEND _files "leaflet/${_f}")
  endforeach()
  set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/map/web\">\n")
  foreach(_f ${_files})
    string(APPEND _qrc "        <file>${_f}</file>\n")
  endforeach()
  string(APPEND _qrc "    </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT "${_dir}/webmap.qrc" CONTENT "${_qrc}")
  target_sources(${target} PRIVATE "${_dir}/webmap.qrc")
  target_link_libraries(${target} PUBLIC Qt6::WebEngineWidgets Qt6::WebChannel)
  target_compile_definitions(${target} PUBLIC ZOLT_WEB_MAP=1)
endfunction()
