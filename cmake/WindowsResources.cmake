# The manifest and version resource of each Windows program, from one template
# of each (cmake/windows/): Explorer's Properties show who made it and which
# version it is, and Windows runs it with the user's rights rather than
# guessing from its name.
#
# wordbench_windows_resources(TARGET DESCRIPTION text [ICON file] [MANIFEST_PARTS file])
#   DESCRIPTION     what the program is, in the manifest and the version resource
#   ICON            the program's icon, as IDI_WORDBENCH of the target's Resource.h
#   MANIFEST_PARTS  what the program's manifest says besides the common part
# The program's name is the target's. Compiled apart from its sources: the
# compiler's warning options mean nothing to the resource compiler.
enable_language(RC)

set(_wordbench_windows_templates "${CMAKE_CURRENT_LIST_DIR}/windows")

function(wordbench_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;ICON;MANIFEST_PARTS" "")
    set(name ${target})
    set(description "${arg_DESCRIPTION}")
    set(parts "")
    set(depends "")
    if(arg_MANIFEST_PARTS)
        file(READ "${arg_MANIFEST_PARTS}" parts)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_MANIFEST_PARTS}")
    endif()
    set(icon "")
    if(arg_ICON)
        set(icon "#include \"Resource.h\"\n\nIDI_WORDBENCH ICON \"${arg_ICON}\"\n")
        list(APPEND depends "${arg_ICON}")
    endif()
    set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    configure_file("${_wordbench_windows_templates}/program.manifest.in" "${manifest}" @ONLY)
    configure_file("${_wordbench_windows_templates}/program.rc.in" "${rc}" @ONLY)
    list(APPEND depends "${manifest}")
    add_library(${target}_resources OBJECT "${rc}")
    target_include_directories(${target}_resources PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${depends}")
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_resources>)
    if(MSVC)
        # The manifest is ours, embedded with the other resources.
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()
