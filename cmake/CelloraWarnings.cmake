# Warnings for the project's own targets; kept at zero.
function(cellora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
    if(CELLORA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
