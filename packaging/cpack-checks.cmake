# Read by CPack before it builds a package. The Debian package's Depends
# comes from dpkg-shlibdeps, which CPack's Debian generator runs only where
# dpkg-shlibdeps and file are installed; without them it would quietly build a
# package that declares no dependency at all, so it stops instead.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool dpkg-shlibdeps:dpkg-dev file:file)
        string(REPLACE ":" ";" tool ${tool})
        list(GET tool 0 program)
        list(GET tool 1 package)
        find_program(found_${program} ${program})
        if(NOT found_${program})
            message(FATAL_ERROR "A Debian package needs ${program} to fill in its Depends; "
                                "install it with: apt-get install ${package}")
        endif()
    endforeach()
endif()
