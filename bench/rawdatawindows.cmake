# The raw data analyser and file manager benchmark needs the acquisition window library.
if(TARGET bench_rawdatawindows AND TARGET bv_acquisition_ui)
  target_link_libraries(bench_rawdatawindows PRIVATE bv_acquisition_ui)
endif()
