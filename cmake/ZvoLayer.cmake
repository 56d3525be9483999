# One static library per layer, made of every source file in its folder, so that
# adding a file needs no edit here.
function(zvo_layer name)
  cmake_parse_arguments(L "" "" "LINK;PRIVATE_INCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/CMakeFiles/")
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
  target_include_directories(test_${layer} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(layer STREQUAL "framework" OR layer STREQUAL "sii")
    set(main zvo_testmain_gui)
  else()
    set(main zvo_testmain_core)
  endif()
  target_link_libraries(test_${layer} PRIVATE ${layer} zvo_testsupport ${main} GTest::gtest GTest::gmock Qt6::Test)
  target_compile_options(test_${layer} PRIVATE -Wall -Wextra)
  gtest_discover_tests(test_${layer}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
               TIMEOUT 600)
endfunction()
