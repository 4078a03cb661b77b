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
# Builds every .cpp (and .qrc) directly in DIR into the module NAME.
# New units are picked up by re-running cmake (CONFIGURE_DEPENDS).
# With shared libraries, every module's objects go into the project's one
# shared library qz, and NAME is the name programs and tests link: qz with
# the module's Qt components. One library instead of two dozen: the program
# starts measurably faster (the dynamic loader maps, relocates and
# initialises each library apart), and a module still names what it needs.
# A folder's libs.cmake links its third-party libraries to
# ${QZ_MODULE_TARGET}, the target the module's sources build in.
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
    if(QZ_SHARED_LIBS)
      set(QZ_MODULE_TARGET ${NAME}_objects)
      add_library(${QZ_MODULE_TARGET} OBJECT ${_src} ${_hdr})
      # The modules it stands on give it their headers' requirements only;
      # their objects are linked into qz once, by their own modules.
      set(_uses)
      foreach(l ${M_LINK})
        if(l MATCHES "^qz_")
          list(APPEND _uses ${l}_objects)
        else()
          list(APPEND _uses ${l})
        endif()
      endforeach()
      target_link_libraries(${QZ_MODULE_TARGET} PUBLIC ${_qt} ${_uses})
      target_link_libraries(qz PRIVATE ${QZ_MODULE_TARGET})
      # Nothing outside replaces the library's own functions, so the
      # compiler may inline and call them directly (see qz's link options).
      target_compile_options(${QZ_MODULE_TARGET} PRIVATE -fno-semantic-interposition)
      add_library(${NAME} INTERFACE)
      target_link_libraries(${NAME} INTERFACE qz ${_qt} ${M_LINK})
      target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    else()
      set(QZ_MODULE_TARGET ${NAME})
      add_library(${NAME} STATIC ${_src} ${_hdr})
      target_link_libraries(${NAME} PUBLIC ${_qt} ${M_LINK})
    endif()
    # Moc must look again when a header comes or goes: an incremental build
    # would otherwise miss the Q_OBJECT of a header added later.
    qz_refresh_autogen(${QZ_MODULE_TARGET} "${_src};${_hdr}")
    if(QZ_LIB_PCH)
      target_precompile_headers(${QZ_MODULE_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/LibPch.h)
    endif()
    target_include_directories(${QZ_MODULE_TARGET} PUBLIC ${CMAKE_SOURCE_DIR})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${DIR}/libs.cmake)
      # extra third-party libraries of this folder (e.g. freexl, shapelib)
      include(${CMAKE_SOURCE_DIR}/${DIR}/libs.cmake)
    endif()
    if(QZ_SHARED_LIBS)
      # Whoever links the module gets the headers of the third-party
      # libraries its own headers include (its public ones); qz links them.
      get_target_property(_public ${QZ_MODULE_TARGET} INTERFACE_LINK_LIBRARIES)
      list(FILTER _public EXCLUDE REGEX "^qz_.*_objects$|^\\$<LINK_ONLY:")
      target_link_libraries(${NAME} INTERFACE ${_public})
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
  set(_pch_owner "")
  foreach(t ${_tests})
    get_filename_component(_name ${t} NAME_WE)
    set(_target ${_prefix}_${_name})
    # The test's own QObject is moc'ed from its file alone. Automoc would
    # follow every project and Qt header the test includes, about ten
    # seconds of CPU a test and most of a clean build's time; the test
    # classes need none of it (same output).
    set(_mocdir ${CMAKE_CURRENT_BINARY_DIR}/${_target}_moc)
    set(_moc ${_mocdir}/${_name}.moc)
    add_custom_command(OUTPUT ${_moc}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_mocdir}
      COMMAND Qt6::moc ${t} -o ${_moc}
      DEPENDS ${t} Qt6::moc
      COMMENT "Moc ${_name}.cpp"
      VERBATIM)
    set_source_files_properties(${_moc} PROPERTIES HEADER_FILE_ONLY ON SKIP_AUTOMOC ON)
    add_executable(${_target} ${t} ${_moc})
    set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
    target_include_directories(${_target} PRIVATE ${_mocdir})
    target_link_libraries(${_target} PRIVATE qz_testsupport Qt6::Test ${T_LINK})
    # The tests of one folder share one precompiled header: same flags, same
    # source folder, so the first test's header serves the others.
    if(QZ_TEST_PCH)
      if(_pch_owner STREQUAL "")
        target_precompile_headers(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TestPch.h)
        set(_pch_owner ${_target})
      else()
        target_precompile_headers(${_target} REUSE_FROM ${_pch_owner})
      endif()
    endif()
    set_target_properties(${_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};QZ_BUILD_APP_DIR=${QZ_APP_DIR}"
      LABELS "${_prefix};${T_LABELS}" TIMEOUT 600)
    if(_target IN_LIST QZ_LONG_TESTS)
      set_tests_properties(${_target} PROPERTIES COST 1000)
    endif()
  endforeach()
endfunction()

# qz_module_target(NAME OUT): the target the module NAME's sources build in,
# for what a folder adds to the module after qz_module (resources).
function(qz_module_target NAME OUT)
  if(TARGET ${NAME}_objects)
    set(${OUT} ${NAME}_objects PARENT_SCOPE)
  else()
    set(${OUT} ${NAME} PARENT_SCOPE)
  endif()
endfunction()
