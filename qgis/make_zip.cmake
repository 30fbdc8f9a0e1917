# Stages the plugin's one folder naroze/ and zips it (cmake -P, from the
# qgis-plugin target).
foreach(program IN LISTS WINDOWS_PROGRAMS)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is missing: build the mingw-x64 preset first, "
                        "or name another build with -DNAROZE_WINDOWS64_BUILD=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/naroze/bin/linux-x86_64" "${STAGE}/naroze/bin/windows-x86_64")
file(COPY ${SOURCES} DESTINATION "${STAGE}/naroze")
file(COPY ${LINUX_PROGRAMS} DESTINATION "${STAGE}/naroze/bin/linux-x86_64"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY ${WINDOWS_PROGRAMS} DESTINATION "${STAGE}/naroze/bin/windows-x86_64")
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip naroze
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zipping the plugin failed: ${status}")
endif()
