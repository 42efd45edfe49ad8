# Warning flags shared by every target of the project.
function(tam_warnings target)
  if(MSVC)
    # A native Visual Studio build: MSVC's own flags; the project's warning set is GCC's.
    target_compile_options(${target} PRIVATE /W3 /utf-8)
    if(TAM_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(MINGW)
    # GCC 12 reports -Wrestrict on std::string internals at -O3 (a known false positive).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TAM_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
