# Warnings for our own code only; third-party headers come in as system includes.
function(quenta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# quenta_library(NAME [SHARED] SOURCES... LINKS ... [PUBLIC_HEADERS ...]): one library per folder.
# With PUBLIC_HEADERS only those headers are visible to the targets that link it (copied into an
# include folder of the build); the folder's other headers stay private to the library.
function(quenta_library name)
  cmake_parse_arguments(Q "SHARED" "" "SOURCES;LINKS;PUBLIC_HEADERS" ${ARGN})
  if(Q_SHARED)
    add_library(${name} SHARED ${Q_SOURCES})
  else()
    add_library(${name} STATIC ${Q_SOURCES})
  endif()
  if(Q_PUBLIC_HEADERS)
    set(public_dir ${CMAKE_BINARY_DIR}/include/${name})
    foreach(header IN LISTS Q_PUBLIC_HEADERS)
      configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_dir}/${header} COPYONLY)
    endforeach()
    target_include_directories(${name} PUBLIC ${public_dir} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${Q_LINKS})
  quenta_warnings(${name})
endfunction()

# quenta_test(NAME SOURCES... LINKS ...): a GoogleTest program registered with CTest, with the
# condition wait of tests/support.
function(quenta_test name)
  cmake_parse_arguments(Q "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_LINKS} quenta_test_waits GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  quenta_warnings(${name})
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${Q_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# quenta_picture_render_target(TARGET FOLDER): a target that renders every SVG source of FOLDER into
# the PNG beside it with the resources' renderer. The PNGs are kept in the tree; run it after editing.
function(quenta_picture_render_target target folder)
  set(pairs)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.svg)
  foreach(svg IN LISTS sources)
    string(REGEX REPLACE "\\.svg$" ".png" png ${svg})
    list(APPEND pairs ${svg} ${png})
  endforeach()
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:quenta_render_pictures> ${pairs}
    DEPENDS quenta_render_pictures
    COMMENT "Rendering the pictures of ${folder} from their SVG sources")
endfunction()

# quenta_add_folders(BASE folder...): adds each folder (relative to BASE) in the order given. A
# folder under BASE with a CMakeLists.txt that is not in the list stops the configuration, so no
# folder is ever left out of the build without a word.
macro(quenta_add_folders base)
  set(_quenta_listed ${ARGN})
  file(GLOB_RECURSE _quenta_found RELATIVE ${base} ${base}/*/CMakeLists.txt)
  foreach(_quenta_file IN LISTS _quenta_found)
    get_filename_component(_quenta_dir ${_quenta_file} DIRECTORY)
    if(NOT _quenta_dir IN_LIST _quenta_listed)
      message(FATAL_ERROR "${base}/${_quenta_dir} has a CMakeLists.txt but is not listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
  foreach(_quenta_dir IN LISTS _quenta_listed)
    add_subdirectory(${base}/${_quenta_dir})
  endforeach()
endmacro()
