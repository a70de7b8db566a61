# tarn_resources(TARGET CA_BUNDLE): a library holding the program's resources,
#   extern const unsigned char EMBEDDED_CACERT[]; extern const long long EMBEDDED_CACERT_SIZE;
#   extern const unsigned char EMBEDDED_BRICK[];  extern const long long EMBEDDED_BRICK_SIZE;
# with CA_BUNDLE as the CA bundle and resources/brick.png as the wall picture.
set(TARN_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake")

function(tarn_embed symbol file out)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DSYMBOL=${symbol} -DINPUT=${file} -DOUTPUT=${out} -P "${TARN_EMBED_SCRIPT}"
    DEPENDS "${file}" "${TARN_EMBED_SCRIPT}"
    VERBATIM)
endfunction()

function(tarn_resources target ca_bundle)
  set(folder "${CMAKE_BINARY_DIR}/embedded/${target}")
  tarn_embed(EMBEDDED_CACERT "${ca_bundle}" "${folder}/cacert.cpp")
  tarn_embed(EMBEDDED_BRICK "${CMAKE_SOURCE_DIR}/resources/brick.png" "${folder}/brick.cpp")
  add_library(${target} OBJECT "${folder}/cacert.cpp" "${folder}/brick.cpp")
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
