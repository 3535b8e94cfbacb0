# The library's folders as layers, one object library each, linked downward
# only (each folder's varnel_add_layer names what it links; the README's
# drawing is checked against them by the test layers.readme_drawing). A folder
# sees its own headers and those of the layers it links, each as
# "folder/Name.h", and nothing above it, so an upward include does not compile.
#
# Each layer's include folder holds one link, named after the folder, to the
# folder itself; the project root is on no layer's include path.

# The public headers a layer below module may use: the records and the kinds,
# not the handler (which only module implements).
set(VARNEL_RECORD_HEADERS ShareDBRecords.h ShareDBKinds.h ShareDBLayouts.h)
set(varnel_record_stage ${PROJECT_BINARY_DIR}/layers/public/VarnelNetDB)
file(MAKE_DIRECTORY ${varnel_record_stage})
foreach(header IN LISTS VARNEL_RECORD_HEADERS)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/include/VarnelNetDB/${header} ${varnel_record_stage}/${header} SYMBOLIC)
endforeach()
add_library(VarnelNetDBRecords INTERFACE)
target_include_directories(VarnelNetDBRecords INTERFACE ${PROJECT_BINARY_DIR}/layers/public)

# The whole public interface, for module.
add_library(VarnelNetDBInterface INTERFACE)
target_include_directories(VarnelNetDBInterface INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)

# varnel_add_layer(<folder> [DEPENDS <targets>...]): the object library
# varnel_<folder> over <folder>/*.cpp, linking <targets> publicly.
function(varnel_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stage ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${stage})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${name} SYMBOLIC)
  add_library(varnel_${name} OBJECT ${sources})
  target_include_directories(varnel_${name} PUBLIC ${stage})
  target_compile_definitions(varnel_${name} PRIVATE VARNELNETDB_BUILDING)
  target_link_libraries(varnel_${name} PUBLIC ${arg_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VARNEL_LAYERS varnel_${name})
endfunction()

# Links the objects of every layer into `target` (the plug-in, and the tests
# that reach the internals).
function(varnel_link_layers target)
  get_property(layers GLOBAL PROPERTY VARNEL_LAYERS)
  target_link_libraries(${target} PRIVATE ${layers})
endfunction()
