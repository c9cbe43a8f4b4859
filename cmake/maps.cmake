# Science maps: the sources under src/maps/, linked with igraph (Leiden
# clustering and force-directed layouts).
pkg_check_modules(IGRAPH REQUIRED IMPORTED_TARGET igraph)
file(GLOB MAPS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/maps/*.cpp)
target_sources(vantrel PRIVATE ${MAPS_SOURCES})
target_link_libraries(vantrel PUBLIC PkgConfig::IGRAPH)
