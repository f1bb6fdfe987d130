# Warnings for our own code only; third-party headers come in as system includes.
function(quenta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# quenta_library(NAME [SHARED] SOURCES... LINKS ... PUBLIC_HEADERS ...): one library per folder.
# Only the PUBLIC_HEADERS (paths relative to the folder) are visible to the targets that link it:
# each gets a forwarding header of the same name in an include folder of the build. The folder's
# other headers stay private to the library and to the tests that name it with INTERNALS.
function(quenta_library name)
  cmake_parse_arguments(Q "SHARED" "" "SOURCES;LINKS;PUBLIC_HEADERS" ${ARGN})
  if(NOT Q_PUBLIC_HEADERS)
    message(FATAL_ERROR "quenta_library(${name}): list the headers other targets include as PUBLIC_HEADERS")
  endif()
  if(Q_SHARED)
    add_library(${name} SHARED ${Q_SOURCES})
  else()
    add_library(${name} STATIC ${Q_SOURCES})
  endif()
  # Forwarding rather than copying keeps one file per header: a test that sees both the public
  # folder and the source folder includes it once, and edits need no new configuration.
  set(public_dir ${CMAKE_BINARY_DIR}/include/${name})
  set(public_files)
  foreach(header IN LISTS Q_PUBLIC_HEADERS)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "quenta_library(${name}): public header ${header} does not exist")
    endif()
    get_filename_component(file_name ${header} NAME)
    file(CONFIGURE OUTPUT ${public_dir}/${file_name} CONTENT "#include \"${source}\"\n" @ONLY)
    list(APPEND public_files ${public_dir}/${file_name})
  endforeach()
  # A header taken off the list stops being visible at once.
  file(GLOB forwarded ${public_dir}/*)
  list(REMOVE_ITEM forwarded ${public_files})
  if(forwarded)
    file(REMOVE ${forwarded})
  endif()
  target_include_directories(${name} PUBLIC ${public_dir} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_LINKS})
  quenta_warnings(${name})
endfunction()

# quenta_internals(TEST LIBRARY...): TEST reaches the private headers of each LIBRARY, as the
# library's own tests may.
function(quenta_internals test)
  foreach(library IN LISTS ARGN)
    get_target_property(folder ${library} SOURCE_DIR)
    target_include_directories(${test} PRIVATE ${folder})
  endforeach()
endfunction()

# quenta_test(NAME SOURCES... LINKS ... [INTERNALS library...]): a GoogleTest program registered
# with CTest, with the condition wait of tests/support. INTERNALS names the libraries whose private
# headers the test includes (its own library's, never another's).
function(quenta_test name)
  cmake_parse_arguments(Q "" "TIMEOUT" "SOURCES;LINKS;INTERNALS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_LINKS} quenta_test_waits GTest::gtest GTest::gtest_main Threads::Threads)
  if(Q_INTERNALS)
    quenta_internals(${name} ${Q_INTERNALS})
  endif()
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
