# One shared library per deliverable, its sources gathered from the listed folders,
# so adding a file to a module needs no edit of the build files.
function(qv_module name)
  cmake_parse_arguments(QV "" "" "DIRS;LINKS;PRIVATE_LINKS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS QV_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QV_LINKS} PRIVATE ${QV_PRIVATE_LINKS})
endfunction()

# The folders directly below the current source folder, into the variable named: a library
# whose every sub-folder joins it (the client's libraries, each folder a row of its Layers table).
function(qv_child_dirs out)
  set(dirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(d IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${d})
      list(APPEND dirs ${d})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test folder; every test becomes its own CTest case so
# `ctest -j` spreads them over the cores. Each case is labelled with its program
# (`ctest -L QVPCBaseTests`).
function(qv_test_suite name dir)
  cmake_parse_arguments(QV "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${QV_LINKS} GTest::gtest GTest::gmock)
  if(NOT EXISTS ${dir}/main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${name} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
