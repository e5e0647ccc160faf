# The triangulation benchmark runs beside CGAL's 2-D Delaunay triangulation (Debian libcgal-dev,
# header-only), which only the benchmark build compiles.
if(TARGET bench_tin AND TARGET bv_processing)
  target_link_libraries(bench_tin PRIVATE bv_processing)
  find_package(CGAL QUIET)
  if(CGAL_FOUND)
    target_link_libraries(bench_tin PRIVATE CGAL::CGAL)
    target_compile_definitions(bench_tin PRIVATE BV_BENCH_CGAL=1)
  endif()
endif()
