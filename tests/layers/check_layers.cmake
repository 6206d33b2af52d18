# Fails when a source file includes across the layers the wrong way.
#   cmake -DROOT=<project root> -P check_layers.cmake
#
# The layers, from the top: the front ends (sim/, web/), the device shell
# (shell/), the system (app/ library/ home/ prompter/ remote/ settings/
# videos/), the platform layer (platform/foundation, ui, services) and the
# back ends (platform/sim, platform/linux). A folder may include what lies
# below it, never what lies above or beside it where that is forbidden here.

if(NOT ROOT)
    message(FATAL_ERROR "give -DROOT=<project root>")
endif()

set(system_folders app library home prompter remote settings videos)
set(back_ends platform/sim platform/linux)
set(front_ends sim web)

# rule(<name> FOLDERS <folders that may not...> FORBIDDEN <...include these prefixes>)
set(rules "")
macro(rule name)
    cmake_parse_arguments(RULE "" "" "FOLDERS;FORBIDDEN" ${ARGN})
    list(APPEND rules ${name})
    set(rule_${name}_folders ${RULE_FOLDERS})
    set(rule_${name}_forbidden ${RULE_FORBIDDEN})
endmacro()

rule(system_uses_back_end_or_front_end FOLDERS ${system_folders} FORBIDDEN ${back_ends} ${front_ends} shell)
rule(platform_uses_system FOLDERS platform FORBIDDEN ${system_folders} ${front_ends} shell)
rule(store_uses_screen FOLDERS library FORBIDDEN app home prompter remote settings videos)
rule(remote_uses_prompter FOLDERS remote FORBIDDEN prompter)
rule(shell_uses_back_end_or_front_end FOLDERS shell FORBIDDEN ${back_ends} ${front_ends})
rule(headless_uses_browser FOLDERS sim FORBIDDEN web)
rule(browser_uses_headless FOLDERS web FORBIDDEN sim)

set(failures 0)
foreach(rule IN LISTS rules)
    foreach(folder IN LISTS rule_${rule}_folders)
        file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
        foreach(source IN LISTS sources)
            file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
                foreach(forbidden IN LISTS rule_${rule}_forbidden)
                    if(included MATCHES "^${forbidden}/")
                        file(RELATIVE_PATH where "${ROOT}" "${source}")
                        message(STATUS "forbidden include, ${rule}: ${where} includes \"${included}\"")
                        math(EXPR failures "${failures} + 1")
                    endif()
                endforeach()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} include(s) cross the layers the wrong way")
endif()
message(STATUS "layers: every include goes down the layers")
