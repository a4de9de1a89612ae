# What an install run put where, for uninstalling it again: every file it
# installed and every directory it had to create. Included by the install
# scripts (cmake --install, make install) and by uninstall.cmake; CPack's
# staging runs (under a _CPack_Packages folder) keep no record.
#
# One record per destination (DESTDIR + prefix) in the build tree, made
# from the same list CMake writes to install_manifest.txt: every install
# run, CPack's and the staging test's included, rewrites that file, so it
# alone would forget an earlier install to another destination (after
# `make package` it even lists /usr paths that were never installed). Records of the same destination accumulate, so an
# install over an older one still uninstalls both.

function(brevandor_record_path root out)
    string(MD5 key "${root}")
    set(${out} "${BREVANDOR_RECORD_DIR}/${key}.txt" PARENT_SCOPE)
endfunction()

# Entries of an existing record: lists of files and directories.
function(brevandor_record_read path files_out dirs_out)
    set(files "")
    set(dirs "")
    if(EXISTS "${path}")
        file(STRINGS "${path}" lines)
        foreach(line IN LISTS lines)
            if(line MATCHES "^file (.+)$")
                list(APPEND files "${CMAKE_MATCH_1}")
            elseif(line MATCHES "^dir (.+)$")
                list(APPEND dirs "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endif()
    set(${files_out} "${files}" PARENT_SCOPE)
    set(${dirs_out} "${dirs}" PARENT_SCOPE)
endfunction()

function(brevandor_record_write path root files dirs)
    list(REMOVE_DUPLICATES files)
    list(REMOVE_DUPLICATES dirs)
    set(text "root ${root}\n")
    foreach(f IN LISTS files)
        string(APPEND text "file ${f}\n")
    endforeach()
    foreach(d IN LISTS dirs)
        string(APPEND text "dir ${d}\n")
    endforeach()
    get_filename_component(parent "${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(WRITE "${path}" "${text}")
endfunction()

# Without trailing slashes, so PREFIX=/opt/x/ and /opt/x name one record.
function(brevandor_install_root out)
    string(REGEX REPLACE "/+$" "" root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(${out} "${root}" PARENT_SCOPE)
endfunction()

# Before anything is installed: note the directories (given relative to the
# prefix) that do not exist yet, and every missing parent up to the first
# one that does.
function(brevandor_record_begin)
    brevandor_install_root(root)
    if(root MATCHES "/_CPack_Packages/")
        return()
    endif()
    brevandor_record_path("${root}" path)
    brevandor_record_read("${path}" files dirs)
    foreach(rel IN LISTS ARGN)
        set(d "${root}/${rel}")
        while(NOT IS_DIRECTORY "${d}")
            list(APPEND dirs "${d}")
            get_filename_component(up "${d}" DIRECTORY)
            if(up STREQUAL d OR up STREQUAL "")
                break()
            endif()
            set(d "${up}")
        endwhile()
    endforeach()
    brevandor_record_write("${path}" "${root}" "${files}" "${dirs}")
endfunction()

# After the last install rule: add what this run installed.
function(brevandor_record_end)
    brevandor_install_root(root)
    if(root MATCHES "/_CPack_Packages/")
        return()
    endif()
    brevandor_record_path("${root}" path)
    brevandor_record_read("${path}" files dirs)
    # The manifest's paths are those under the prefix, without DESTDIR.
    foreach(f IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        list(APPEND files "$ENV{DESTDIR}${f}")
    endforeach()
    brevandor_record_write("${path}" "${root}" "${files}" "${dirs}")
endfunction()
