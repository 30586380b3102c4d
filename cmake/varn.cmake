# varn_library(<target> [DEPS libs...])
#   A shared library made of every .cpp/.h in the current folder.
function(varn_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} SHARED ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# varn_tests(DEPS libs...)
#   One test executable per tst_*.cpp in the current folder, registered with ctest.
#   Widgets run on the offscreen platform.
function(varn_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support_*.h)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix "${_rel}")
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_exe "${_prefix}_${_name}")
    add_executable(${_exe} ${_t} ${_support})
    target_link_libraries(${_exe} PRIVATE Qt6::Test ${ARG_DEPS})
    target_include_directories(${_exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_definitions(${_exe} PRIVATE VARN_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
    add_test(NAME ${_exe} COMMAND ${_exe})
    set_tests_properties(${_exe} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      TIMEOUT 300)
  endforeach()
endfunction()

# varn_static(<target> [DEPS libs...])
#   A static library made of every .cpp/.h in the current folder (the parts
#   of a program, so tests can link them).
function(varn_static target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${_src})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# varn_kit_library(<target> [DEPS libs...] [DEFINES macros...])
#   A library whose sources (every .cpp/.h/.qrc in the current folder) compile
#   once, into the object library <target>_objects, with hidden visibility.
#   The shared library <target> is linked from those objects and exports only
#   what the public header marks; the static <target>_internal, linked from the
#   same objects, lets the tests reach the library's inner parts. A program
#   links <target>; a test links <target>_internal, never both.
#   DEFINES are the macros the library's own code is compiled with.
function(varn_kit_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;DEFINES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target}_objects OBJECT ${_src})
  set_target_properties(${target}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target}_objects PRIVATE ${ARG_DEFINES})
  target_link_libraries(${target}_objects PUBLIC ${ARG_DEPS})

  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_objects>)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})

  add_library(${target}_internal STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${target}_objects>)
  target_include_directories(${target}_internal PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target}_internal PUBLIC ${ARG_DEFINES})
  target_link_libraries(${target}_internal PUBLIC ${ARG_DEPS})
endfunction()
