# Sourced by the build scripts after they set $top: compile through ccache, keyed on paths
# relative to the checkout, so that a fresh clone reuses what an earlier build of the same
# sources compiled. Without ccache, builds go on as before.
cache_options=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  cache_options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
