# ccache with a cache outside the clone; __DATE__ in juce_core needs time_macros sloppiness.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  if(NOT DEFINED ENV{CCACHE_DIR})
    set(VANDRA_CCACHE_DIR "$ENV{HOME}/.cache/vandra-ccache")
  else()
    set(VANDRA_CCACHE_DIR "$ENV{CCACHE_DIR}")
  endif()
  set(VANDRA_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_DIR=${VANDRA_CCACHE_DIR}
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
      CCACHE_MAXSIZE=5G
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${VANDRA_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VANDRA_CCACHE_LAUNCHER})
endif()
