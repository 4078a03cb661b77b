# Re-runs moc for a target when its file list changed since the last
# configure: a header added to a folder is otherwise not seen by an
# incremental Ninja build (the globs re-run, the moc step does not).
function(qz_refresh_autogen NAME FILES)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${NAME}_files.txt)
  if(EXISTS ${_list})
    file(READ ${_list} _old)
    if(NOT _old STREQUAL "${FILES}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_autogen/timestamp)
    endif()
  endif()
  file(WRITE ${_list} "${FILES}")
endfunction()

# qz_module(NAME DIR [QT comp...] [LINK lib...])
# Builds every .cpp (and .qrc) directly in DIR into a static library NAME.
# New units are picked up by re-running cmake (CONFIGURE_DEPENDS).
function(qz_module NAME DIR)
  cmake_parse_arguments(M "" "" "QT;LINK" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${DIR}/*.h
       ${CMAKE_SOURCE_DIR}/${DIR}/*.qrc)
  list(FILTER _src INCLUDE REGEX "\\.(cpp|qrc)$")
  set(_qt)
  foreach(c ${M_QT})
    list(APPEND _qt Qt6::${c})
  endforeach()
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${DIR}/*.h)
  if(_src)
    qz_refresh_autogen(${NAME} "${_src};${_hdr}")
    add_library(${NAME} STATIC ${_src} ${_hdr})
    target_link_libraries(${NAME} PUBLIC ${_qt} ${M_LINK})
    target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${DIR}/libs.cmake)
      # extra third-party libraries of this folder (e.g. freexl, shapelib)
      include(${CMAKE_SOURCE_DIR}/${DIR}/libs.cmake)
    endif()
  else()
    add_library(${NAME} INTERFACE)
    target_link_libraries(${NAME} INTERFACE ${_qt} ${M_LINK})
    target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# qz_tests(LINK lib... [LABELS l...])
# One test executable per tst_*.cpp in the calling folder.
function(qz_tests)
  cmake_parse_arguments(T "" "" "LINK;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix "${_rel}")
  foreach(t ${_tests})
    get_filename_component(_name ${t} NAME_WE)
    set(_target ${_prefix}_${_name})
    add_executable(${_target} ${t})
    target_link_libraries(${_target} PRIVATE qz_testsupport Qt6::Test ${T_LINK})
    set_target_properties(${_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};QZ_BUILD_APP_DIR=${QZ_APP_DIR}"
      LABELS "${_prefix};${T_LABELS}" TIMEOUT 600)
  endforeach()
endfunction()
