# Science maps: the sources under src/maps/, linked with igraph (Leiden
# clustering and force-directed layouts). Maps read projects through the
# commands; only the host uses them.
pkg_check_modules(IGRAPH REQUIRED IMPORTED_TARGET igraph)
vantrel_library(vantrel_maps maps)
target_link_libraries(vantrel_maps PUBLIC vantrel_commands PRIVATE PkgConfig::IGRAPH PkgConfig::SIMDJSON)
