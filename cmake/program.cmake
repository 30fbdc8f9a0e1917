# A program of the project: its main file and libraries, statically linked where
# NAROZE_STATIC asks it, built into the preset's own folder, with the version.
function(naroze_add_program name main)
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_definitions(${name} PRIVATE NAROZE_VERSION="${PROJECT_VERSION}")
  if(NAROZE_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
