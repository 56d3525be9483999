# Under Ninja, AUTOMOC reruns only when a file it scanned before has changed, so a new
# Q_OBJECT file found by the glob would go without its moc until the build folder is wiped.
# When the glob finds other files than last time, the autogen stamp goes and AUTOMOC reruns.
function(zvo_autogen_follows_glob target)
  list(JOIN ARGN "\n" listing)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${file})
    file(READ ${file} previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${file} "${listing}")
  endif()
endfunction()

# One static library per layer, made of every source file in its folder, so that
# adding a file needs no edit here.
function(zvo_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "LINK;PRIVATE_INCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/CMakeFiles/")
  if(L_EXCLUDE)
    # Sources that are not the library's (the programs' own mains).
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A layer with no code yet still exists, so that the ones above can link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${L_LINK})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  zvo_autogen_follows_glob(${name} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${L_LINK})
  if(L_PRIVATE_INCLUDE)
    target_include_directories(${name} PRIVATE ${L_PRIVATE_INCLUDE})
  endif()
  if(NOT ZVO_FUZZ)
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  endif()
endfunction()

# One GoogleTest executable per layer, made of every test file in its folder.
function(zvo_layer_tests layer)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${layer} ${srcs})
  zvo_autogen_follows_glob(test_${layer} ${srcs})
  target_include_directories(test_${layer} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(layer STREQUAL "framework" OR layer STREQUAL "sii" OR layer STREQUAL "app")
    set(main zvo_testmain_gui)
  else()
    set(main zvo_testmain_core)
  endif()
  set(lib ${layer})
  if(layer STREQUAL "app")
    set(lib zovrasii_app)
  endif()
  target_link_libraries(test_${layer} PRIVATE ${lib} zvo_testsupport ${main} GTest::gtest GTest::gmock Qt6::Test)
  target_compile_options(test_${layer} PRIVATE -Wall -Wextra)
  gtest_discover_tests(test_${layer}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
               TIMEOUT 600)
endfunction()
